// The game in its window: a town on level land in the normal view, then the underground view switched on and off
// with its key, where the surface shows as the outline of its tiles.
#include <gtest/gtest.h>

#include <filesystem>

#include "bauer/wegbauer.h"
#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "support/flat_world.h"
#include "support/game_window.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "velcity.h"
#include "velversion.h"
#include "velworld.h"

namespace {

constexpr scr_size SCREEN = {704, 560};

class UndergroundViewGame : public game_window_test_t {
protected:
	UndergroundViewGame() : game_window_test_t(SCREEN, VELU_PROGRAM_DIR "../test/drawing/game/") {}

	/// A village on level land, saved where the game looks for it.
	void save_world()
	{
		run_isolated([&] {
			load_default_pakset();
			ASSERT_FALSE(HasFailure());
			const way_desc_t *road = way_builder_t::get_desc("city_road");
			ASSERT_NE(road, nullptr);
			settings_t sets = env_t::default_settings;
			sets.size_x = 24;
			sets.size_y = 16;
			sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
			karte_t world;
			world.init(&sets, flat_grid(sets).data());
			world.set_city_road(road);
			auto *city = new stadt_t(world.get_public_player(), koord(12, 8), 1);
			world.add_city(city);
			city->finish_rd();
			world.get_viewport()->change_world_position(koord(12, 8));
			std::filesystem::create_directories(user_folder + "save");
			ASSERT_TRUE(world.save((user_folder + "save/underground.sve").c_str(), false, SAVEGAME_VERSION, true));
		});
	}

	/// The pixels of the map between the menu and the status bar that are not black.
	int lit_pixels() const
	{
		int n = 0;
		for (scr_coord_val y = 40; y < SCREEN.h - 40; y += 2) {
			for (scr_coord_val x = 0; x < SCREEN.w; x += 2) {
				n += (server.get_pixel({x, y}) & 0xFFFFFF) != 0;
			}
		}
		return n;
	}
};

TEST_F(UndergroundViewGame, TheKeyUShowsTheSurfaceAsTheOutlineOfItsTiles)
{
	ASSERT_FALSE(server.get_display().empty()) << "no Xvfb";
	save_world();
	ASSERT_FALSE(HasFailure());
	const auto game = start_game("underground", {SCREEN.w / 2, SCREEN.h / 2});
	ASSERT_FALSE(HasFailure());
	xdotool("mousemove 690 520");
	shot("normal");
	const int normal = lit_pixels();
	EXPECT_GT(normal, 20000) << "the land fills the view";

	key("U");
	EXPECT_TRUE(wait_until([&] { return lit_pixels() < normal / 4; })) << "the land goes";
	xdotool("sleep 0.5");
	shot("underground");
	// Every tile's outline: two lines of a pixel through each tile's 64 x 32 pixels.
	const int outlined = lit_pixels();
	EXPECT_GT(outlined, 1500) << "the outline of the surface";
	EXPECT_LT(outlined, normal / 4) << "and no land";

	key("U");
	EXPECT_TRUE(wait_until([&] { return lit_pixels() > normal * 9 / 10; }));
	shot("normal_again");
	EXPECT_EQ(game->quit(60), 0);
}

} // namespace
