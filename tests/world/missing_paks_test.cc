/*
 * Checks how the world reports object kinds that a saved game names but the loaded pak set lacks.
 * One test fills the static table of karte_t by hand and compares the report text. The other saves
 * three buildings, rebuilds the registry with one of them and loads the game again. Windows,
 * registry and table outlive a single world, so the fixture clears the first two after a test.
 */
#include <gmock/gmock.h>

#include "bauer/hausbauer.h"
#include "dataobj/loadsave.h"
#include "gui/help_frame.h"
#include "gui/velwin.h"
#include "obj/gebaeude.h"
#include "obj/scenery_fixture.h"
#include "support/test_support.h"
#include "velversion.h"

using namespace testing;

namespace {

class MissingPaksTest : public scenery_world_t {
protected:
	~MissingPaksTest() override
	{
		// The windows go while the world still exists, and the world goes before the descriptors
		// that its buildings point to.
		destroy_all_win(true);
		world.reset();
		hausbauer_t::reset();
	}

	/// A one-tile building kind with one image.
	const building_desc_t *building(const char *name)
	{
		return one_tile_attraction(name);
	}

	void place(const building_desc_t *desc, sint16 x, sint16 y)
	{
		grund_t *gr = surface(x, y);
		auto *b = new gebaeude_t(gr->get_pos(), nullptr, desc->get_tile(0, 0, 0));
		b->set_tile(desc->get_tile(0, 0, 0), false);
		ASSERT_TRUE(gr->obj_add(b));
	}

	temp_dir_t dir;
};

TEST_F(MissingPaksTest, TheReportListsSevereThenVisualObjects)
{
	karte_t::add_missing_paks("Tower", karte_t::MISSING_BUILDING);
	// The same name under a second kind must not give a second line: the report below names Tower
	// once.
	karte_t::add_missing_paks("Tower", karte_t::MISSING_WAY);
	karte_t::add_missing_paks("Mill", karte_t::MISSING_FACTORY);
	// Severe first, visual second, each name on its own line.
	EXPECT_EQ(karte_t::get_missing_paks_text(),
	    "<title>Missing pakfiles</title>\n"
	    "<h1>Pak which may cause severe errors:</h1><br>\n<br>\nMill<br>\n<br>\n"
	    "<h1>Pak which may cause visual errors:</h1><br>\n<br>\nTower<br>\n<br>\n");
}

TEST_F(MissingPaksTest, LoadingGoesOnAndListsWhatThePakSetLacks)
{
	place(building("Hall"), 2, 2);
	place(building("Barn"), 4, 5);
	place(building("Kept"), 6, 6);
	const std::string path = dir.path("game.sve");
	ASSERT_TRUE(world->save(path.c_str(), false, SAVEGAME_VERSION, true));
	// From here on the registry knows Kept alone, so the Hall and Barn in the file find no
	// descriptor.
	hausbauer_t::reset();
	const building_desc_t *kept = building("Kept");

	log_capture_t log;
	ASSERT_TRUE(world->load(path.c_str()));
	const auto &table = karte_t::get_missing_paks();
	EXPECT_EQ(table.get_count(), 2u);
	EXPECT_EQ(table.get("Hall"), karte_t::MISSING_BUILDING);
	EXPECT_EQ(table.get("Barn"), karte_t::MISSING_BUILDING);
	EXPECT_EQ(surface(2, 2)->suche_obj(obj_t::gebaeude), nullptr);
	const auto *still = static_cast<const gebaeude_t *>(surface(6, 6)->suche_obj(obj_t::gebaeude));
	ASSERT_NE(still, nullptr);
	// Comparing pointers shows that the building uses the descriptor registered after the reset.
	EXPECT_EQ(still->get_tile()->building, kept);

	const std::string text = karte_t::get_missing_paks_text();
	EXPECT_THAT(text, HasSubstr("<h1>Pak which may cause visual errors:</h1><br>\n<br>\n"));
	EXPECT_THAT(text, HasSubstr("Hall<br>\n"));
	EXPECT_THAT(text, HasSubstr("Barn<br>\n"));
	EXPECT_THAT(text, Not(HasSubstr("severe")));
	EXPECT_THAT(log.text(), Not(HasSubstr("may cause errors"))) << "only severe ones are logged";
	auto *window = dynamic_cast<help_frame_t *>(win_get_magic(magic_pakset_info_t));
	ASSERT_NE(window, nullptr);
	EXPECT_STREQ(window->get_name(), "Missing pakfiles");

	// A game without missing objects opens no such window.
	destroy_all_win(true);
	// Hall and Barn were dropped by the load, so this file names Kept alone. The empty table
	// afterwards also shows that a load forgets the entries of the one before.
	ASSERT_TRUE(world->save(path.c_str(), false, SAVEGAME_VERSION, true));
	ASSERT_TRUE(world->load(path.c_str()));
	EXPECT_TRUE(karte_t::get_missing_paks().empty());
	EXPECT_EQ(win_get_magic(magic_pakset_info_t), nullptr);
}

} // namespace
