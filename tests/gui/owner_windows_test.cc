// A company's windows go with the company: a window left open would draw its title in the colour of a player that
// is gone. Companies go when they are removed and when a world is loaded (every client of a network game loads
// the game again whenever another client joins).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/gui_window_fixture.h"
#include "gui/money_frame.h"
#include "gui/schedule_list.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/test_support.h"
#include "velversion.h"
#include "velworld.h"

namespace {

class OwnerWindows : public window_test_t {
protected:
	OwnerWindows()
	{
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 8;
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		win_set_world(world.get());
	}
	~OwnerWindows() override
	{
		destroy_all_win(true);
		win_set_world(nullptr);
		world.reset();
	}

	temp_dir_t dir;
	std::unique_ptr<karte_t> world;
};

TEST_F(OwnerWindows, CloseWhenTheCompanyGoes)
{
	const std::string game = dir.path("game.sve");
	for (const auto &[name, company_goes] : {
	         std::pair<const char *, std::function<void(karte_t &)>>{"removed",
	             [](karte_t &w) { ASSERT_TRUE(w.change_player_tool(3, 2, 0, true, true)); }},
	         {"loaded", [&](karte_t &w) { ASSERT_TRUE(w.load(game.c_str())); }}}) {
		SCOPED_TRACE(name);
		ASSERT_TRUE(world->change_player_tool(1, 2, 1, true, true));
		ASSERT_TRUE(world->save(game.c_str(), false, SAVEGAME_VERSION, false));
		player_t *company = world->get_player(2);
		const ptrdiff_t finances = 0x4711, lines = 0x4712, other = 0x4713;
		create_win(new money_frame_t(company), w_info, finances);
		create_win(new schedule_list_gui_t(company), w_info, lines);
		create_win(new test_frame_t("nobody's"), w_info, other);
		company_goes(*world);
		EXPECT_EQ(win_get_magic(finances), nullptr);
		EXPECT_EQ(win_get_magic(lines), nullptr);
		EXPECT_NE(win_get_magic(other), nullptr) << "a window without a company stays";
		// What is still open draws with the players there are.
		display_all_win();
		destroy_all_win(true);
		if (world->get_player(2)) {
			ASSERT_TRUE(world->change_player_tool(3, 2, 0, true, true));
		}
	}
}

} // namespace
