/*
 * Raises, lowers and flattens land on a 12 by 12 map and checks what moved, what stayed and what
 * it cost player 0. The fixture supplies the measurements: a snapshot of the tiles to compare
 * before and after, a scan of the grid points for the steepest step, and the account balance.
 * Heights belong to grid points, the corners that neighbouring tiles share, so changing one point
 * alters up to four tiles.
 */
#include <gmock/gmock.h>

#include "boden/grund.h"
#include "descriptor/ground_desc.h"
#include "player/velplayer.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class TerraformTest : public world_test_t {
protected:
	// The flag is static and outlives the fixture, so the destructor leaves it true for the tests
	// that run later in the process.
	TerraformTest() : world_test_t(12, 12) { ground_desc_t::double_grounds = false; }
	~TerraformTest() override { ground_desc_t::double_grounds = true; }

	/// Height and slope of every tile, row by row.
	std::vector<std::pair<int, int>> terrain() const
	{
		std::vector<std::pair<int, int>> tiles;
		for (sint16 y = 0; y < world->get_size().y; y++) {
			for (sint16 x = 0; x < world->get_size().x; x++) {
				tiles.emplace_back(surface(x, y)->get_hoehe(), surface(x, y)->get_grund_hang());
			}
		}
		return tiles;
	}

	sint64 balance() const { return world->get_player(0)->get_finance()->get_account_balance(); }

	/// The largest difference of the heights of neighbouring grid points.
	int steepest() const
	{
		int most = 0;
		// Points run up to and including the size, 13 by 13 for 12 by 12 tiles. Comparing each
		// point with its right and lower neighbour covers every adjacent pair once; diagonals are
		// not compared.
		for (sint16 y = 0; y <= world->get_size().y; y++) {
			for (sint16 x = 0; x <= world->get_size().x; x++) {
				const int h = world->get_grid_hgt(koord(x, y));
				if (x < world->get_size().x) {
					most = std::max(most, std::abs(h - world->get_grid_hgt(koord(x + 1, y))));
				}
				if (y < world->get_size().y) {
					most = std::max(most, std::abs(h - world->get_grid_hgt(koord(x, y + 1))));
				}
			}
		}
		return most;
	}
};

TEST_F(TerraformTest, RaisingOneGridPointChangesTheFourTilesAroundIt)
{
	const auto before = terrain();
	const sint8 h = surface(5, 5)->get_hoehe();
	// Starting from a non-null text lets the check below prove that a successful raise sets err to
	// null.
	const char *err = "unset";
	EXPECT_EQ(world->grid_raise(world->get_player(0), koord(5, 5), err), 1);
	EXPECT_EQ(err, nullptr);
	EXPECT_EQ(world->get_grid_hgt(koord(5, 5)), h + 1);
	// Point (5, 5) is the south-east corner of tile (4, 4) and the north-west corner of tile (5,
	// 5): each tile gets one raised corner, and its height stays h because the other three do not
	// move.
	const std::tuple<sint16, sint16, slope_t::type> changed[] = {{4, 4, slope_t::southeast}, {5, 4, slope_t::southwest},
	    {4, 5, slope_t::northeast}, {5, 5, slope_t::northwest}};
	auto expected = before;
	for (const auto &[x, y, slope] : changed) {
		expected[y * 12 + x].second = slope;
		EXPECT_EQ(surface(x, y)->get_hoehe(), h) << x << "," << y;
	}
	EXPECT_EQ(terrain(), expected);
	EXPECT_EQ(world->max_hgt(koord(4, 4)), h + 1);
	EXPECT_EQ(world->min_hgt(koord(4, 4)), h);
}

TEST_F(TerraformTest, RepeatedRaisingSpreadsUntilNeighboursDifferByOneLevel)
{
	const char *err;
	for (int i = 0; i < 4; i++) {
		EXPECT_GT(world->grid_raise(world->get_player(0), koord(6, 6), err), 0);
		EXPECT_EQ(err, nullptr);
		EXPECT_LE(steepest(), 1);
	}
	// Untouched land lies one level above the groundwater. The four raises build a hill that loses
	// one level per grid step: base + 4 at the top, base + 1 three points away, base at four.
	const sint8 base = world->get_groundwater() + 1;
	EXPECT_EQ(world->get_grid_hgt(koord(6, 6)), base + 4);
	EXPECT_EQ(world->get_grid_hgt(koord(6, 3)), base + 1);
	EXPECT_EQ(world->get_grid_hgt(koord(6, 2)), base);
	for (int i = 0; i < 4; i++) {
		EXPECT_GT(world->grid_lower(world->get_player(0), koord(6, 6), err), 0);
		EXPECT_LE(steepest(), 1);
	}
	EXPECT_EQ(world->get_grid_hgt(koord(6, 6)), base);
}

TEST_F(TerraformTest, ABuiltTileCannotMoveAndNothingChanges)
{
	// Grid point (4, 4) is a corner of tile (3, 3), so raising it would tilt the tile under the
	// building.
	surface(3, 3)->obj_add(new test_obj_t(obj_t::gebaeude));
	const auto before = terrain();
	const char *err = nullptr;
	EXPECT_EQ(world->grid_raise(world->get_player(0), koord(4, 4), err), 0);
	ASSERT_NE(err, nullptr);
	EXPECT_STREQ(err, "");
	EXPECT_EQ(terrain(), before);
	EXPECT_FALSE(world->can_flatten_tile(world->get_player(0), koord(3, 3), surface(3, 3)->get_hoehe() + 1));
	// Trees and the cursor do not hold the land.
	surface(8, 8)->obj_add(new test_obj_t(obj_t::baum));
	EXPECT_TRUE(world->is_plan_height_changeable(8, 8));
	// A position off the map counts as changeable.
	EXPECT_TRUE(world->is_plan_height_changeable(-1, 3));
}

TEST_F(TerraformTest, FlatteningBooksTheCostOfTheLevelsChanged)
{
	player_t *player = world->get_player(0);
	const sint8 h = surface(5, 5)->get_hoehe();
	const sint64 start = balance();
	EXPECT_TRUE(world->flatten_tile(player, koord(5, 5), h));
	EXPECT_EQ(balance(), start);

	const auto before = terrain();
	EXPECT_TRUE(world->can_flatten_tile(player, koord(5, 5), h + 1));
	EXPECT_EQ(terrain(), before);
	EXPECT_EQ(balance(), start);

	EXPECT_TRUE(world->flatten_tile(player, koord(5, 5), h + 1));
	EXPECT_EQ(surface(5, 5)->get_hoehe(), h + 1);
	EXPECT_EQ(surface(5, 5)->get_grund_hang(), slope_t::flat);
	EXPECT_LE(steepest(), 1);
	// One level at the four corners of the tile and at the twelve corners its neighbours share with it.
	const sint64 cost = world->get_settings().cost_alter_land;
	EXPECT_LT(balance(), start);
	// The balance falls while the quotient is positive, so the cost setting is itself negative.
	// Sixteen corner levels, divided by four and rounded up, make 19 / 4 = 4 units.
	EXPECT_EQ((balance() - start) % cost, 0);
	EXPECT_EQ((balance() - start) / cost, (4 + 12 + 3) / 4);
}

TEST_F(TerraformTest, HeightQueriesAtTheMapEdge)
{
	const koord last = world->get_size_max();
	EXPECT_EQ(world->min_hgt(last), world->get_grid_hgt(last + koord(1, 1)));
	// Off the map, height queries answer with the groundwater level.
	EXPECT_EQ(world->max_hgt(koord(-3, -3)), world->get_groundwater());
	sint8 h[8][4];
	world->get_neighbour_heights(koord(0, 0), h);
	// The north-west neighbour lies off the map; its corner shared with tile (0, 0) is the grid point (0, 0).
	EXPECT_EQ(h[0][1], std::max(world->get_grid_hgt(koord(0, 0)), world->get_water_hgt(koord(0, 0))));
	EXPECT_EQ(h[0][3], world->get_groundwater());
	sint8 height = 0;
	EXPECT_EQ(world->recalc_natural_slope(koord(5, 5), height), slope_t::flat);
	EXPECT_EQ(height, surface(5, 5)->get_hoehe());
}

} // namespace
