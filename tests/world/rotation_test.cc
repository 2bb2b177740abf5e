/*
 * Checks on a small map that quarter turns carry grounds, heights, texts and objects to their new
 * places, and that four turns bring back the start. The turning tests set marks, turn the world
 * and compare with places worked out by hand. Beside them, ground texts must survive a growing
 * map, tearing down a map marked as uncleanly rotated must turn it first, and water must take a
 * dock but refuse a bus stop.
 */
#include <gmock/gmock.h>

#include "boden/brueckenboden.h"
#include "boden/monorailboden.h"
#include "boden/wasser.h"
#include "support/test_support.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class RotationTest : public world_test_t {
protected:
	// With unequal sides a turn has to swap width and height; a square map would hide a mix-up.
	RotationTest() : world_test_t(5, 3) {}
};

TEST_F(RotationTest, AQuarterTurnMovesSquaresHeightsAndObjects)
{
	// Mark the north-west corner: a tree, a text, a climate, a grid height and a water height.
	grund_t *corner = surface(0, 0);
	auto *tree = new test_obj_t(obj_t::baum, 8, 4);
	tree->set_pos(corner->get_pos());
	corner->obj_add(tree);
	corner->set_text("NW");
	corner->set_grund_hang(slope_t::southwest);
	world->access(koord(0, 0))->set_climate(desert_climate);
	// Grid heights belong to the corner points of squares, one more than the squares along each
	// side, so (1, 0) goes to (3 - 0, 1) = (3, 1). A water height belongs to a square, so (4, 2)
	// goes to (3 - 1 - 2, 4) = (0, 4).
	world->set_grid_hgt(koord(1, 0), 6);
	world->set_water_hgt(koord(4, 2), -5);

	world->rotate90();
	EXPECT_EQ(world->get_size(), koord(3, 5));
	EXPECT_EQ(world->get_settings().rotation, 1);
	// (x, y) goes to (height - 1 - y, x) on the old map.
	grund_t *moved = surface(2, 0);
	// The turn moves the ground itself, so pointers taken before it still serve afterwards.
	ASSERT_EQ(moved, corner);
	EXPECT_EQ(moved->get_pos().get_2d(), koord(2, 0));
	EXPECT_EQ(world->access(koord(2, 0))->get_climate(), desert_climate);
	EXPECT_STREQ(moved->get_text(), "NW");
	EXPECT_EQ(moved->get_grund_hang(), slope_t::northwest) << "each corner one place on";
	EXPECT_EQ(tree->get_pos().get_2d(), koord(2, 0));
	EXPECT_EQ(tree->get_xoff(), -8);
	EXPECT_EQ(world->get_grid_hgt(koord(3, 1)), 6);
	EXPECT_EQ(world->get_water_hgt(koord(0, 4)), -5);

	// The corner goes on from (2, 0) over (4, 2) and (0, 4) back to (0, 0).
	for (int i = 0; i < 3; i++) {
		world->rotate90();
	}
	EXPECT_EQ(world->get_size(), koord(5, 3));
	EXPECT_EQ(surface(0, 0), corner);
	EXPECT_EQ(corner->get_grund_hang(), slope_t::southwest);
	EXPECT_STREQ(corner->get_text(), "NW");
	EXPECT_EQ(world->get_grid_hgt(koord(1, 0)), 6);
	EXPECT_EQ(world->get_settings().rotation, 0);
}

TEST_F(RotationTest, TextsKeepTheirGroundsWhenTheMapGrows)
{
	const struct {
		sint16 x, y;
		sint8 z;
		const char *text;
	} texts[] = {{0, 0, 0, "corner"}, {4, 2, -3, "low"}, {2, 1, 12, "high"}, {3, 0, -128, "deepest"}};
	// These grounds are never put on the world's squares, so the test owns them.
	std::vector<std::unique_ptr<boden_t>> grounds;
	for (const auto &t : texts) {
		grounds.push_back(std::make_unique<boden_t>(koord3d(t.x, t.y, t.z), slope_t::flat));
		grounds.back()->set_text(t.text);
	}
	grund_t::enlarge_map(40, 30);
	for (size_t i = 0; i < std::size(texts); i++) {
		EXPECT_STREQ(grounds[i]->get_text(), texts[i].text) << i;
	}
	grounds.clear();
	grund_t::clear_ground_texts();
}

TEST_F(RotationTest, AMapThatCannotBeTornDownIsTurnedFirst)
{
	log_capture_t log;
	world->set_unclean_rotation();
	world->destroy();
	EXPECT_THAT(log.text(), HasSubstr("rotating"));
	EXPECT_LT(log.text().find("rotating"), log.text().find("label clear"));
	EXPECT_FALSE(world->is_unclean_rotation());
}

TEST_F(RotationTest, WaterAndBridgeDecksTurnBackAfterFourTurns)
{
	for (const sint16 x : {1, 2}) {
		world->access(koord(x, 1))->kartenboden_setzen(new wasser_t(koord3d(x, 1, 0)), false);
	}
	auto *water = static_cast<wasser_t *>(surface(1, 1));
	// Worked out once both squares are water. A quarter turn leaves (1, 1) in place and takes its
	// neighbour (2, 1) to (1, 2), so east becomes south.
	water->recalc_ribis();
	const ribi_t::ribi before = water->get_weg_ribi(water_wt);
	EXPECT_EQ(before, ribi_t::east);
	const sint8 z = water->get_hoehe();
	auto *deck = new brueckenboden_t(koord3d(1, 1, z + 2), slope_t::flat, slope_t::rising_north);
	world->access(koord(1, 1))->boden_hinzufuegen(deck);
	world->rotate90();
	EXPECT_EQ(water->get_weg_ribi(water_wt), ribi_t::south);
	EXPECT_EQ(deck->get_weg_hang(), slope_t::rising_east);
	for (int i = 0; i < 3; i++) {
		world->rotate90();
	}
	EXPECT_EQ(water->get_weg_ribi(water_wt), before);
	EXPECT_EQ(deck->get_weg_hang(), slope_t::rising_north);
}

TEST_F(RotationTest, OnlyDocksStandOnWater)
{
	halthandle_t bus = haltestelle_t::create(world->get_player(0), haltestelle_t::busstop);
	halthandle_t dock = haltestelle_t::create(world->get_player(0), haltestelle_t::dock);
	grund_t *land = surface(3, 1);
	land->clear_flag(grund_t::dirty);
	land->set_halt(bus);
	EXPECT_TRUE(land->is_halt());
	EXPECT_EQ(land->get_halt(), bus);
	EXPECT_FALSE(land->ist_natur());
	land->set_halt(halthandle_t());
	EXPECT_FALSE(land->is_halt());
	EXPECT_TRUE(land->get_flag(grund_t::dirty));

	world->access(koord(4, 1))->kartenboden_setzen(new wasser_t(koord3d(4, 1, 0)), false);
	grund_t *sea = surface(4, 1);
	// Cleared first, so the flag found below shows that even the refused stop marks the ground
	// dirty.
	sea->clear_flag(grund_t::dirty);
	sea->set_halt(bus);
	EXPECT_FALSE(sea->is_halt()) << "a bus stop does not";
	EXPECT_FALSE(sea->get_halt().is_bound());
	EXPECT_TRUE(sea->get_flag(grund_t::dirty));
	sea->set_halt(dock);
	EXPECT_EQ(sea->get_halt(), dock);
}

} // namespace
