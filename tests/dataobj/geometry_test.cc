/*
 * Pins the tables and small calculations behind map positions, directions, slopes and rectangles
 * to values written out by hand. Slopes are numbers from 0 to 80 and directions are sets of four
 * bits, so most tests walk the whole range and compare each entry. The rest cover text output, the
 * order of random draws, routes and cutting one rectangle out of another.
 */
#include <gmock/gmock.h>
#include <map>

#include "dataobj/koord3d.h"
#include "dataobj/rect.h"
#include "utils/velrandom.h"

using namespace testing;

namespace {

// Walks the slopes in rising order, which is why one caller can compare with ElementsAre while
// lists in another order need UnorderedElementsAre.
std::vector<int> slopes_with(uint32 flag)
{
	std::vector<int> slopes;
	for (int slope = 0; slope <= 80; slope++) {
		if (slope_t::flags[slope] & flag) {
			slopes.push_back(slope);
		}
	}
	return slopes;
}

TEST(Geometry, SlopeFlags)
{
	EXPECT_THAT(slopes_with(2), UnorderedElementsAre(0, 4, 8, 36, 72, 40, 80, 44, 76));
	EXPECT_THAT(slopes_with(4), UnorderedElementsAre(0, 12, 24, 28, 56, 40, 80, 52, 68));
	EXPECT_THAT(slopes_with(8), UnorderedElementsAre(4, 8, 12, 24, 28, 36, 56, 72, 44, 52, 68, 76));
	EXPECT_THAT(slopes_with(16), ElementsAre(40, 41, 43, 44, 49, 50, 52, 53, 67, 68, 70, 71, 76, 77, 79, 80));
	const int without_double_step[] = {0, 1, 3, 4, 9, 10, 12, 13, 27, 28, 30, 31, 33, 34, 36, 37, 39, 40, 80};
	// The size of 62 together with none of the 19 listed slopes means that the flag is set on
	// exactly the other slopes.
	EXPECT_THAT(slopes_with(1), AllOf(SizeIs(81 - 19), Each(Not(AnyOfArray(without_double_step)))));
}

TEST(Geometry, StraightSlopesRiseTowardOneSide)
{
	// Slopes not listed here have no side and must give 0. Each side has two slopes, the second
	// double the first: 4 and 8, 12 and 24 and so on.
	const std::map<int, int> side_of = {{4, 4}, {8, 4}, {12, 2}, {24, 2}, {28, 8}, {56, 8}, {36, 1}, {72, 1}};
	for (slope_t::type slope = 0; slope <= 80; slope++) {
		const ribi_t::ribi side = side_of.contains(slope) ? side_of.at(slope) : 0;
		EXPECT_EQ(ribi_type(slope), side);
		EXPECT_EQ(koord::from_hang[slope], koord::from_ribi[side]);
		for (ribi_t::ribi to = 0; to < 16; to++) {
			// One step for a simple slope and two for a double one, but only toward its own side.
			// Testing side first keeps slopes without a side at 0 when `to` is 0 as well.
			const int steps = side && to == side ? 1 + slope_t::is_doubles(slope) : 0;
			EXPECT_EQ(get_sloping_upwards(slope, to), steps) << int(slope) << " toward " << int(to);
		}
	}
	// Only the direction of the offset counts, not its length of 7; a diagonal has no straight
	// slope and gives 0.
	EXPECT_EQ(slope_type(koord(0, -7)), 36);
	EXPECT_EQ(slope_type(koord(1, 1)), 0);
}

TEST(Geometry, DirectionTablesAgreeWithTheOffsets)
{
	// An entry is the sum of the offsets of its bits, so opposite bits cancel: 7 = 1 + 2 + 4
	// leaves only (1, 0).
	const koord offsets[16] = {{0, 0}, {0, -1}, {1, 0}, {1, -1}, {0, 1}, {0, 0}, {1, 1}, {1, 0}, {-1, 0}, {-1, -1},
	    {0, 0}, {0, -1}, {-1, 1}, {-1, 0}, {0, 1}, {0, 0}};
	const uint32 flags[16] = {0, 3, 5, 24, 3, 18, 24, 32, 5, 24, 20, 32, 24, 32, 32, 32};
	for (ribi_t::ribi set = 0; set < 16; set++) {
		SCOPED_TRACE(int(set));
		EXPECT_EQ(koord::from_ribi[set], offsets[set]);
		EXPECT_EQ(ribi_t::flags[set], flags[set]);
		EXPECT_EQ(koord::from_ribi[ribi_t::backward(set)], -offsets[set]);
		EXPECT_EQ(ribi_t::doppelr[set], ribi_t::is_straight(set) ? set | ribi_t::backward(set) : 0);
		if (ribi_t::is_single(set) || ribi_t::is_curve(set)) {
			// Neither the length of 5 tiles nor the height of 3 may change the direction.
			EXPECT_EQ(ribi_type(koord3d(offsets[set] * 5, 3)), set);
			// Opposite directions have numbers that differ just in the bit of value 4.
			EXPECT_EQ(ribi_t::dirs[set] ^ 4, ribi_t::dirs[ribi_t::backward(set)]);
		}
	}
	const int perpendicular[][3] = {{1, 2, 1}, {5, 10, 1}, {1, 4, 0}, {2, 3, 0}, {3, 12, 1}, {3, 3, 0}, {3, 1, 0}};
	for (const auto [x, y, expected] : perpendicular) {
		EXPECT_EQ(ribi_t::is_perpendicular(x, y), expected) << x << " " << y;
	}
}

TEST(Geometry, PositionsAsText)
{
	EXPECT_STREQ(koord(-1, 5).get_str(), "-1,5");
	EXPECT_STREQ(koord(3, 4).get_fullstr(), "(3,4)");
	EXPECT_STREQ(koord::invalid.get_fullstr(), "koord invalid");
	EXPECT_STREQ(koord3d(-1, -1, 0).get_str(), "-1,-1,0");
	EXPECT_STREQ(koord3d(-32768, -32768, -128).get_fullstr(), "(-32768,-32768,-128)");
	EXPECT_STREQ(koord3d::invalid.get_str(), "koord3d invalid");
}

TEST(Geometry, ARandomPositionDrawsXFirst)
{
	// The same seed is set twice to replay the draws. C++ leaves the order in which function
	// arguments are evaluated open, so x and y have to be drawn in separate steps to give the same
	// position everywhere.
	setvelrand(9, KEEP_SEED);
	const koord pos = koord::koord_random(1000, 500);
	setvelrand(9, KEEP_SEED);
	EXPECT_EQ(uint32(pos.x), velrand(1000));
	EXPECT_EQ(uint32(pos.y), velrand(500));
}

TEST(Geometry, RouteDirectionsTurnWithTheMap)
{
	koord3d_vector_t route;
	route.append({1, 1, 0});
	EXPECT_EQ(route.get_ribi(0), 0);
	route.append({2, 1, 1});
	route.append({2, 5, 1});
	EXPECT_EQ(route.get_ribi(0), ribi_t::east);
	EXPECT_EQ(route.get_ribi(1), ribi_t::southwest);
	// The short form counts only neighbours one tile away: west is next to this tile, but the tile
	// to the south is 4 away.
	EXPECT_EQ(route.get_short_ribi(1), ribi_t::west);
	EXPECT_EQ(route.get_short_ribi(2), 0);
	route.rotate90(9);
	// A quarter turn maps (x, y) to (9 - y, x), so (2, 5) becomes (4, 2); the height stays.
	EXPECT_EQ(route[2], koord3d(4, 2, 1));
	EXPECT_EQ(route.get_ribi(1), ribi_t::northwest);
}

TEST(Geometry, RectangleDifference)
{
	const rect_t area({10, 20}, 8, 6);
	// The bands are compared in order: above, left, right, below. For the hole at (12, 21) the
	// bands above and below take the full width of 8, and those at the sides only its 2 rows. The
	// rectangle at x = 18 merely touches, as the area ends at 17.
	const std::pair<rect_t, std::vector<rect_t>> cases[] = {
	    {{{0, 0}, 99, 99}, {}},
	    {{{18, 20}, 5, 5}, {area}},
	    {{{12, 21}, 3, 2}, {{{10, 20}, 8, 1}, {{10, 21}, 2, 2}, {{15, 21}, 3, 2}, {{10, 23}, 8, 3}}},
	    {{{5, 15}, 8, 8}, {{{13, 20}, 5, 3}, {{10, 23}, 8, 3}}},
	};
	for (const auto &[other, expected] : cases) {
		rect_t bands[rect_t::MAX_FRAGMENTS];
		EXPECT_EQ(std::vector(bands, bands + area.fragment_difference(other, bands)), expected);
	}
	rect_t touching = area;
	touching.mask({{18, 20}, 5, 5});
	EXPECT_EQ(touching, rect_t());
}

} // namespace
