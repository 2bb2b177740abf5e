// Where a map keeps its squares and grounds.

#include <gtest/gtest.h>

#include "dataobj/loadsave.h"
#include "support/memory_support.h"
#include "support/test_support.h"
#include "tpl/freelist.h"
#include "velversion.h"
#include "world_support.h"

namespace {

/// The smallest map whose squares take a mapping of their own.
class WorldMemoryTest : public world_test_t {
protected:
	WorldMemoryTest() : world_test_t(512, sint16(own_pages_from / (512 * sizeof(planquadrat_t)))) {}
};

TEST_F(WorldMemoryTest, ANewMapKeepsItsSquaresAndGroundsInMappingsOfTheirOwnAlsoTurnedAndTheNextMap)
{
	const auto check = [this](const char *when) {
		const koord last = world->get_size() - koord(1, 1);
		EXPECT_TRUE(in_fenced_mapping(world->access(koord(0, 0)))) << when;
		EXPECT_TRUE(in_fenced_mapping(world->access(last))) << when;
		EXPECT_TRUE(in_fenced_mapping(surface(0, 0))) << when;
		EXPECT_TRUE(in_fenced_mapping(surface(last.x, last.y))) << when;
	};
	check("new");
	world->rotate90();
	check("turned");
	// Another new map in the same process, from the memory of the first.
	make_world(512, world->get_size().x);
	check("the next map");
}

TEST_F(WorldMemoryTest, AGameLoadedOverAMapOfItsSizeTakesTheMemoryOfItsSquaresAndOneOfAnotherSizeLeavesNone)
{
	const temp_dir_t folder;
	const sint16 rows = world->get_size().y;
	const auto save = [this, &folder](const char *name) {
		loadsave_t file;
		EXPECT_TRUE(file.wr_open(folder.path(name).c_str(), loadsave_t::binary, 0, "pak/", SAVEGAME_VERSION));
		world->save(&file, true);
		EXPECT_EQ(file.close(), nullptr);
	};
	const auto load = [this, &folder](const char *name) {
		loadsave_t file;
		ASSERT_TRUE(file.rd_open(folder.path(name).c_str()));
		ASSERT_TRUE(world->load(&file));
		EXPECT_EQ(file.close(), nullptr);
	};
	// What the mappings of the map hold beside the pool's chunks.
	const auto mapped = [] { return pages_in_use() - freelist_t::map_pool_reserve(); };
	make_world(512, sint16(rows + 1));
	save("taller.sve");
	make_world(512, rows);
	surface(3, 4)->set_text("Here");
	save("game.sve");
	const planquadrat_t *squares = world->access(koord(0, 0));
	load("game.sve");
	EXPECT_EQ(world->access(koord(0, 0)), squares) << "the squares of the map before";
	EXPECT_STREQ(surface(3, 4)->get_text(), "Here");
	EXPECT_EQ(surface(4, 3)->get_text(), nullptr);
	// Torn down, the map keeps the memory of its squares for the next one.
	const size_t with_map = mapped();
	world->destroy();
	EXPECT_EQ(mapped(), with_map);
	load("game.sve");
	EXPECT_EQ(world->access(koord(0, 0)), squares);
	EXPECT_EQ(mapped(), with_map);
	load("taller.sve");
	ASSERT_EQ(world->get_size().y, rows + 1);
	const size_t taller_over_other = mapped();
	load("taller.sve");
	EXPECT_EQ(mapped(), taller_over_other) << "nothing of the shorter map is kept";
	EXPECT_TRUE(in_fenced_mapping(world->access(world->get_size() - koord(1, 1))));
}

} // namespace
