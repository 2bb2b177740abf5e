/*
 * Checks which layout a city building gets from the roads around its site, and when a random
 * number is drawn for that choice. A table of building sizes, layout counts and road tiles is run
 * through orient_city_building(), each row in a new world. A second test compares the random
 * sequence after a call with the sequence without one.
 */
#include <gmock/gmock.h>

#include "descriptor/building_desc.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "ways/way_support.h"

namespace {

class CityOrientTest : public way_world_test_t {
protected:
	CityOrientTest() : way_world_test_t(12, 12) {}

	const building_desc_t *house(koord size, uint8 layouts)
	{
		auto desc = std::make_unique<building_desc_t>();
		desc->type = building_desc_t::residential;
		desc->size = size;
		desc->layouts = layouts;
		// The fixture owns the descriptors. The vector holds pointers to them, so those handed out
		// earlier stay valid when it grows.
		descs_kept.push_back(std::move(desc));
		return descs_kept.back().get();
	}

	void roads(std::initializer_list<koord> tiles)
	{
		for (const koord k : tiles) {
			// These roads are open in all directions, so only their position matters for the
			// choice.
			build(k.x, k.y, road, ribi_t::all);
		}
	}

	std::vector<std::unique_ptr<building_desc_t>> descs_kept;
};

TEST_F(CityOrientTest, HousesFaceTheirRoad)
{
	struct row_t {
		koord size;
		uint8 layouts;
		std::vector<koord> roads;
		// For a single tile at (5, 5), a road to the south gives 0, east 1, north 2 and west 3. -1
		// means that the building cannot be placed.
		int layout;
	};
	const koord k(5, 5);
	const std::vector<row_t> rows = {
	    {{1, 1}, 1, {{5, 6}}, 0},
	    {{1, 1}, 4, {{5, 6}}, 0},
	    {{1, 1}, 4, {{6, 5}}, 1},
	    {{1, 1}, 4, {{5, 4}}, 2},
	    {{1, 1}, 4, {{4, 5}}, 3},
	    // roads south and east: the corner for 8 layouts, folded for 4
	    {{1, 1}, 8, {{5, 6}, {6, 5}}, 4},
	    {{1, 1}, 4, {{5, 6}, {6, 5}}, 0},
	    // a two-tile house with the road along its north side, and one too large for the extent
	    {{2, 1}, 4, {{4, 4}, {5, 4}, {6, 4}, {7, 4}}, 2},
	    {{2, 4}, 4, {{4, 4}, {5, 4}, {6, 4}, {7, 4}}, -1},
	    // a one-layout building must reach the extent
	    {{3, 3}, 1, {}, 0},
	    {{2, 3}, 1, {}, -1},
	};
	for (const auto &[size, layouts, tiles, layout] : rows) {
		// A new world drops the roads of the previous row, which would otherwise influence this
		// one.
		make_world(12, 12);
		for (const koord r : tiles) {
			roads({r});
		}
		EXPECT_EQ(stadt_t::orient_city_building(k, house(size, layouts), koord(3, 3)), layout)
		    << size.x << "x" << size.y << " " << int(layouts) << " layouts, " << tiles.size() << " roads";
	}
	EXPECT_EQ(stadt_t::orient_city_building(k, nullptr, koord(3, 3)), -1);
	// x = 40 lies outside the 12 by 12 map.
	EXPECT_EQ(stadt_t::orient_city_building(koord(40, 5), house({1, 1}, 4), koord(3, 3)), -1);
}

TEST_F(CityOrientTest, AFreeChoiceDrawsASynchronousNumberOnlyWhenAllowed)
{
	// The building fills the whole extent and no road is near, so nothing favours one of its four
	// layouts.
	const building_desc_t *square = house({3, 3}, 4);
	setvelrand(42, 0);
	// The first number after this seed. Seeding again and calling the function shows whether it
	// drew: if it did not, the next number is still this one.
	const uint32 expected = velrand_plain();
	setvelrand(42, 0);
	EXPECT_EQ(stadt_t::orient_city_building(koord(5, 5), square, koord(3, 3), false), 0);
	EXPECT_EQ(velrand_plain(), expected) << "a window's question draws nothing";
	setvelrand(42, 0);
	const int chosen = stadt_t::orient_city_building(koord(5, 5), square, koord(3, 3));
	EXPECT_GE(chosen, 0);
	EXPECT_LE(chosen, 3);
	EXPECT_NE(velrand_plain(), expected);
}

} // namespace
