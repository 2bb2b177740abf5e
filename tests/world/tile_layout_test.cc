// The layouts of what every tile holds: sizes kept for the memory of large maps, and packed fields that must still
// hold their whole range.
#include <gmock/gmock.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "boden/boden.h"
#include "boden/wasser.h"
#include "obj/baum.h"
#include "obj/scenery_fixture.h"
#include "tpl/freelist.h"
#include "velplan.h"

using namespace testing;

namespace {

// A map of 1024 x 1024 tiles holds a million squares and grounds and one and a half million trees.
static_assert(sizeof(planquadrat_t) == 16);
static_assert(sizeof(boden_t) == 32 && sizeof(wasser_t) == 32);
static_assert(sizeof(obj_t) == 16);
static_assert(sizeof(baum_t) == 20 && freelist_t::fits<baum_t>);

class TileLayoutTest : public scenery_world_t {
protected:
	TileLayoutTest()
	{
		for (sint16 y = 0; y < world->get_size().y; y++) {
			for (sint16 x = 0; x < world->get_size().x; x++) {
				world->set_climate(koord(x, y), temperate_climate, false);
			}
		}
		oak = tree_kind("oak", 4, 1 << temperate_climate, 3, 1000);
		baum_t::successfully_loaded();
	}

	tree_desc_t *oak;
};

TEST_F(TileLayoutTest, PositionsWithoutTheirPaddingKeepEveryValue)
{
	const koord3d positions[] = {koord3d(0, 0, 0), koord3d(32767, -32768, 127), koord3d(-32768, 32767, -128),
	    koord3d::invalid, koord3d(1023, 511, -1)};
	for (const koord3d &pos : positions) {
		SCOPED_TRACE(pos.get_str());
		boden_t ground(pos, slope_t::flat);
		EXPECT_EQ(ground.get_pos(), pos);
		EXPECT_EQ(ground.get_hoehe(), pos.z);
		test_obj_t obj(obj_t::label, -128, 127);
		obj.set_flag(obj_t::not_on_map);
		obj.set_pos(pos);
		obj.set_owner_nr(14);
		EXPECT_EQ(obj.get_pos(), pos);
		EXPECT_EQ(obj.get_xoff(), -128);
		EXPECT_EQ(obj.get_yoff(), 127);
		EXPECT_EQ(obj.get_owner_nr(), 14);
		EXPECT_TRUE(obj.get_flag(obj_t::not_on_map));
		EXPECT_TRUE(obj.get_flag(obj_t::dirty));
	}
}

TEST_F(TileLayoutTest, AGroundImageKeepsEveryNumberAnImageTableReaches)
{
	// 24 bits: numbers from 2^24 - 1 on are none, which no table of images reaches.
	const std::tuple<image_id, image_id> cases[] = {{0, 0}, {1, 1}, {0x123456, 0x123456}, {0xFFFFFE, 0xFFFFFE},
	    {0xFFFFFF, IMG_EMPTY}, {0x1000000, IMG_EMPTY}, {IMG_EMPTY, IMG_EMPTY}};
	boden_t ground(koord3d(1, 1, 0), slope_t::flat);
	EXPECT_EQ(ground.get_image(), IMG_EMPTY);
	for (const auto &[set, kept] : cases) {
		SCOPED_TRACE(set);
		ground.set_image(set);
		EXPECT_EQ(ground.get_image(), kept);
	}
}

TEST_F(TileLayoutTest, TreesInTheirSmallNodesFollowTheirGroundsThroughFourTurns)
{
	// Trees planted side by side take neighbouring nodes, which their list keeps without an array; each keeps what
	// it was given while the others change.
	setvelrand(7, 0);
	for (sint16 x = 0; x < world->get_size().x; x++) {
		ASSERT_EQ(baum_t::plant_tree_on_coordinate(koord(x, 0), 3, 3), 3);
	}
	struct tree_state_t {
		koord3d pos;
		uint32 age;
		uint8 zoff;
	};
	const auto states = [&] {
		std::vector<tree_state_t> all;
		for (sint16 x = 0; x < world->get_size().x; x++) {
			const grund_t *gr = world->lookup_kartenboden(koord(x, 0));
			for (uint8 i = 0; i < gr->get_objlist().get_top(); i++) {
				const auto *tree = static_cast<const baum_t *>(gr->obj_bei(i));
				EXPECT_EQ(tree->get_typ(), obj_t::baum);
				EXPECT_EQ(tree->get_pos(), gr->get_pos());
				EXPECT_EQ(tree->get_desc(), oak);
				all.push_back({tree->get_pos(), tree->get_age(), tree->get_zoff()});
			}
		}
		return all;
	};
	const std::vector<tree_state_t> before = states();
	ASSERT_EQ(before.size(), size_t(3 * world->get_size().x));
	// The row turns into a column and back; every tree follows its ground.
	for (int turn = 0; turn < 4; turn++) {
		world->rotate90();
		for (sint16 i = 0; i < world->get_size().x; i++) {
			const koord k = turn == 0 ? koord(world->get_size().x - 1, i)
			              : turn == 1 ? koord(sint16(world->get_size().x - 1 - i), world->get_size().y - 1)
			              : turn == 2 ? koord(0, sint16(world->get_size().y - 1 - i))
			                          : koord(i, 0);
			const grund_t *gr = world->lookup_kartenboden(k);
			ASSERT_EQ(gr->get_objlist().get_top(), 3);
			// Side by side, as they were planted: a list without an array, also when the turn sorted it anew.
			EXPECT_TRUE(gr->get_objlist().is_inline());
			for (uint8 j = 0; j < 3; j++) {
				EXPECT_EQ(gr->obj_bei(j)->get_pos(), gr->get_pos());
			}
		}
	}
	// The turns may sort the trees of a tile anew.
	const auto sorted = [](std::vector<tree_state_t> all) {
		std::vector<std::tuple<sint16, sint16, sint8, uint32, uint8>> keys;
		for (const tree_state_t &t : all) {
			keys.emplace_back(t.pos.x, t.pos.y, t.pos.z, t.age, t.zoff);
		}
		std::sort(keys.begin(), keys.end());
		return keys;
	};
	EXPECT_EQ(sorted(states()), sorted(before));
}

TEST_F(TileLayoutTest, ATreeKeepsEveryAgeItsPlantingMonthCanHold)
{
	for (const sint32 age : {0, 703, 704, 65535}) {
		SCOPED_TRACE(age);
		baum_t tree(world->lookup_kartenboden(koord(2, 2))->get_pos(), 0, age, slope_t::flat);
		tree.set_flag(obj_t::not_on_map);
		EXPECT_EQ(tree.get_age(), uint32(age));
		EXPECT_EQ(tree.get_tree_id(), 0);
		EXPECT_LT(tree.get_season(), 5);
	}
}

} // namespace
