/*
 * Pins down the order in which a place search visits offsets and how it uses its area and tile
 * tests. all_offsets() drains a list into a vector, so the square around a point and the larger
 * field around a rectangle can be compared as whole sequences. The search tests then override one
 * virtual test of the finder at a time, one answering from a set and one recording its calls, so
 * that no terrain decides the outcome.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "finder/placefinder.h"
#include "world/world_support.h"

namespace {

// Uses the list up: the list itself remembers how far it has come, so draining it again needs a
// restart() first.
std::vector<koord> all_offsets(pos_list_t &list)
{
	std::vector<koord> out;
	koord k(0, 0);
	while (list.get_next_pos(k)) {
		out.push_back(k);
	}
	return out;
}

TEST(RingOrder, RadiusThreeGivesTheSquareByDistance)
{
	pos_list_t list(3);
	const std::vector<koord> got = all_offsets(list);
	// Radius 3 spans 2 * 3 + 1 = 7 tiles each way, hence 49. It must be an ASSERT, because the
	// iterator ranges below rely on that many elements.
	ASSERT_EQ(got.size(), 49u);
	const std::vector<koord> first = {{0, 0}, {0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1},
	    {0, 2}, {0, -2}, {2, 0}, {-2, 0}, {1, 2}, {1, -2}, {-1, 2}, {-1, -2}, {2, 1}, {2, -1}, {-2, 1}, {-2, -1},
	    {2, 2}, {2, -2}, {-2, 2}, {-2, -2}, {0, 3}, {0, -3}, {3, 0}, {-3, 0}};
	EXPECT_EQ(std::vector<koord>(got.begin(), got.begin() + first.size()), first);
	EXPECT_EQ(std::vector<koord>(got.end() - 4, got.end()), (std::vector<koord>{{3, 3}, {3, -3}, {-3, 3}, {-3, -3}}));
	// (7, 7) lies outside the radius, so a write by the exhausted list would show.
	koord k(7, 7);
	EXPECT_FALSE(list.get_next_pos(k));
	EXPECT_EQ(k, koord(7, 7)) << "an exhausted list leaves the offset alone";
	EXPECT_FALSE(list.get_pos(k));
}

TEST(RingOrder, SmallRadiiAndAnyPointBeforeTheAxisOfTheNextRow)
{
	const struct {
		sint16 radius;
		size_t count;
	} cases[] = {{0, 1}, {1, 9}, {2, 25}, {5, 121}};
	for (const auto &[radius, count] : cases) {
		pos_list_t list(radius);
		EXPECT_EQ(all_offsets(list).size(), count) << radius;
	}
	// (3, 4) and (4, 3) lie as far as (0, 5) and (5, 0), but need no new row.
	pos_list_t list(6);
	const std::vector<koord> got = all_offsets(list);
	// A missing offset gets the index got.size(), behind all found ones, so losing (3, 4) or (4,
	// 3) fails the comparison.
	const auto index = [&](koord k) { return std::find(got.begin(), got.end(), k) - got.begin(); };
	EXPECT_LT(index({3, 4}), index({0, 5}));
	EXPECT_LT(index({4, 3}), index({5, 0}));
}

TEST(RingOrder, FarFromTheCentreEveryOffsetComesOnceAndNeverNearer)
{
	constexpr sint16 radius = 300;
	pos_list_t list(radius);
	std::vector<bool> seen(size_t(2 * radius + 1) * (2 * radius + 1));
	koord k(0, 0);
	sint32 last = 0;
	size_t count = 0;
	while (list.get_next_pos(k)) {
		// These bounds must hold before the index is formed: (-300, -300) maps to 0 and (300, 300)
		// to 600 + 600 * 601 = 361200, the last element of seen.
		ASSERT_LE(std::abs(k.x), radius);
		ASSERT_LE(std::abs(k.y), radius);
		const size_t i = size_t(k.x + radius) + size_t(k.y + radius) * (2 * radius + 1);
		ASSERT_FALSE(seen[i]) << k.x << "," << k.y;
		seen[i] = true;
		const sint32 d = sint32(k.x) * k.x + sint32(k.y) * k.y;
		ASSERT_GE(d, last);
		last = d;
		count++;
	}
	// 601 * 601. With no repeats and nothing out of bounds, the full count proves that no offset
	// was left out.
	EXPECT_EQ(count, 361201u);
}

TEST(RectangleOrder, OriginsSlideAcrossTheAxes)
{
	// Radius 1 around a 2 x 3 rectangle lets x run from -2 to 1 and y from -3 to 1, which makes 20
	// origins. The first six are those whose rectangle covers (0, 0).
	pos_list_wh_t list(1, 2, 3);
	const std::vector<koord> expected = {{-1, -2}, {0, -2}, {-1, -1}, {0, -1}, {-1, 0}, {0, 0}, {-1, 1}, {0, 1},
	    {-1, -3}, {0, -3}, {1, -2}, {1, -1}, {1, 0}, {-2, -2}, {-2, -1}, {-2, 0}, {1, 1}, {1, -3}, {-2, 1}, {-2, -3}};
	EXPECT_EQ(all_offsets(list), expected);
	// A single tile gives the ring itself.
	pos_list_wh_t tiles(5, 1, 1);
	pos_list_t ring(5);
	EXPECT_EQ(all_offsets(tiles), all_offsets(ring));
	// A restart for another size starts over.
	list.restart(1, 1);
	EXPECT_EQ(all_offsets(list).size(), 9u);
}

/// Accepts only the listed origins with the listed sizes.
class listed_finder_t : public placefinder_t {
public:
	using placefinder_t::placefinder_t;
	bool is_area_ok(koord pos, sint16 w, sint16 h, climate_bits) const override
	{
		// Counts turned attempts too, as each orientation is a call of its own.
		tested++;
		return accepted.count({pos.x, pos.y, w, h}) > 0;
	}
	std::set<std::tuple<sint16, sint16, sint16, sint16>> accepted;
	mutable int tested = 0;
};

class PlaceFinderTest : public world_test_t {
protected:
	PlaceFinderTest() : world_test_t(32, 32) {}
};

TEST_F(PlaceFinderTest, TheStartFirstThenTheNearestFittingPlace)
{
	const struct {
		const char *what;
		std::set<std::tuple<sint16, sint16, sint16, sint16>> accepted;
		sint16 w, h;
		// The flag's value before the call, where true allows the turned area, and the value
		// expected afterwards.
		bool turn_in, turn_out;
		bool pass_r;
		koord result;
		int tests; // 0: not looked at
	} cases[] = {
	    {"the start fits", {{10, 10, 2, 3}}, 2, 3, false, false, true, {10, 10}, 1},
	    // The start, then (-1, -2), (0, -2) and (-1, -1) of the rectangles around it.
	    {"the rectangles that hold the start come next", {{9, 9, 2, 3}}, 2, 3, false, false, true, {9, 9}, 4},
	    {"only the turned area fits at the start", {{10, 10, 3, 2}}, 2, 3, true, true, true, {10, 10}, 2},
	    {"nothing fits anywhere", {}, 2, 3, true, true, true, koord::invalid, 0},
	    {"a square is never turned and a later fit clears the flag", {{11, 10, 2, 2}}, 2, 2, true, false, true,
	        {11, 10}, 0},
	    {"a square start keeps the flag", {{10, 10, 2, 2}}, 2, 2, true, true, true, {10, 10}, 1},
	    {"without a flag", {{8, 10, 1, 1}}, 1, 1, false, false, false, {8, 10}, 0},
	};
	for (const auto &[what, accepted, w, h, turn_in, turn_out, pass_r, result, tests] : cases) {
		// A fresh finder per case starts the count of tests at zero.
		listed_finder_t finder(world.get(), 8);
		finder.accepted = accepted;
		bool r = turn_in;
		EXPECT_EQ(finder.find_place(koord(10, 10), w, h, ALL_CLIMATES, pass_r ? &r : nullptr), result) << what;
		EXPECT_EQ(r, turn_out) << what;
		if (tests > 0) {
			EXPECT_EQ(finder.tested, tests) << what;
		}
	}
}

TEST_F(PlaceFinderTest, TheBaseAreaTestNeedsTheOriginOnTheMapAndAsksEveryTile)
{
	class counting_t : public placefinder_t {
	public:
		using placefinder_t::placefinder_t;
		bool is_tile_ok(koord, koord d, climate_bits) const override
		{
			order.push_back(d);
			return true;
		}
		mutable std::vector<koord> order;
	} finder(world.get());
	EXPECT_FALSE(finder.is_area_ok(koord(-1, 0), 2, 2, ALL_CLIMATES));
	EXPECT_FALSE(finder.is_area_ok(koord(0, 32), 2, 2, ALL_CLIMATES));
	EXPECT_TRUE(finder.order.empty());
	// The area reaches (32, 32), beyond the last tile (31, 31); the overridden tile test accepts
	// that.
	EXPECT_TRUE(finder.is_area_ok(koord(31, 31), 2, 2, ALL_CLIMATES)) << "only the origin must lie on the map";
	// Tiles are asked from the far corner back to the origin, x running fastest.
	EXPECT_EQ(finder.order, (std::vector<koord>{{1, 1}, {0, 1}, {1, 0}, {0, 0}}));
	// A width of zero leaves no tile that could refuse, so the area passes.
	EXPECT_TRUE(finder.is_area_ok(koord(3, 3), 0, 4, ALL_CLIMATES));
	// The search stores the size for the boundary test.
	finder.find_place(koord(5, 5), 3, 3, ALL_CLIMATES);
	// Column 0 is enough, even though row 5 is outside a height of 3.
	EXPECT_TRUE(finder.is_boundary_tile(koord(0, 5)));
	EXPECT_FALSE(finder.is_boundary_tile(koord(1, 1)));
	EXPECT_TRUE(finder.is_boundary_tile(koord(2, 1)));
}

} // namespace
