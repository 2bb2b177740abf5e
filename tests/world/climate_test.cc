// Climates by height, the beach on the shore, and the corners at which another climate or water meets a tile.
#include <gmock/gmock.h>

#include "velplan.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class ClimateTest : public world_test_t {
protected:
	/// A strip 18 tiles long, rising one level per tile eastwards from -3 at its west end.
	void make_ramp(const std::array<sint16, MAX_CLIMATES> &borders)
	{
		world.reset();
		settings_t sets = env_t::default_settings;
		sets.size_x = 18;
		sets.size_y = 3;
		sets.groundwater = -2;
		sets.climate_borders = borders;
		std::vector<sint8> heights(19 * 4);
		for (int y = 0; y <= 3; y++) {
			for (int x = 0; x <= 18; x++) {
				heights[x + y * 19] = sint8(x - 3);
			}
		}
		world = std::make_unique<karte_t>();
		world->init(&sets, heights.data());
	}

	uint8 data(sint16 x, sint16 y) const { return world->access(koord(x, y))->get_climate_data(); }
};

TEST_F(ClimateTest, HeightsGiveTheClimatesOfTheBordersWithSandOnTheShore)
{
	using borders_t = std::array<sint16, MAX_CLIMATES>;
	const struct {
		borders_t borders;
		std::vector<climate> west_to_east; // tiles 0 to 17, of base heights -3 to 14
	} cases[] = {
	    // Desert and tropic lie below the water and never occur by height; rocky wins its tie with arctic.
	    {{0, -3, -2, 3, 6, 8, 10, 10},
	        {water_climate, desert_climate, mediterran_climate, mediterran_climate, mediterran_climate,
	            mediterran_climate, mediterran_climate, temperate_climate, temperate_climate, temperate_climate,
	            tundra_climate, tundra_climate, rocky_climate, rocky_climate, arctic_climate, arctic_climate,
	            arctic_climate, arctic_climate}},
	    // A border above the arctic one takes its climate out.
	    {{0, -3, -2, 3, 6, 12, 10, 10},
	        {water_climate, desert_climate, mediterran_climate, mediterran_climate, mediterran_climate,
	            mediterran_climate, mediterran_climate, temperate_climate, temperate_climate, temperate_climate,
	            rocky_climate, rocky_climate, rocky_climate, rocky_climate, arctic_climate, arctic_climate,
	            arctic_climate, arctic_climate}},
	};
	for (const auto &[borders, expected] : cases) {
		make_ramp(borders);
		for (sint16 x = 0; x < 18; x++) {
			world->calc_climate(koord(x, 1), false);
			EXPECT_EQ(world->access(koord(x, 1))->get_climate(), expected[x]) << "tile " << x << " border " << borders[5];
			EXPECT_EQ(data(x, 1) & ~7, 0) << "no transitions without recalculation";
		}
	}
	// Off the map nothing happens.
	world->calc_climate(koord(-1, 1), true);
	world->calc_climate(koord(18, 1), true);
}

TEST_F(ClimateTest, TransitionCornersMarkWhereAHigherClimateOrWaterTouches)
{
	// A flat land, one tile of tundra in the middle: its neighbours see it at the corners they share.
	world->set_climate(koord(5, 5), tundra_climate, true);
	const struct {
		koord at;
		uint8 corners; // bit 0 south-west, 1 south-east, 2 north-east, 3 north-west
	} cases[] = {{{5, 5}, 0}, {{4, 5}, 2 | 4}, {{6, 5}, 1 | 8}, {{5, 4}, 1 | 2}, {{5, 6}, 4 | 8}, {{4, 4}, 2},
	    {{6, 4}, 1}, {{6, 6}, 8}, {{4, 6}, 4}, {{3, 5}, 0}, {{5, 7}, 0}};
	for (const auto &[at, corners] : cases) {
		const uint8 d = data(at.x, at.y);
		EXPECT_EQ(d >> 4, corners) << at.get_str();
		EXPECT_EQ((d & 8) != 0, corners != 0) << at.get_str();
		EXPECT_EQ(d & 7, at == koord(5, 5) ? tundra_climate : temperate_climate) << at.get_str();
	}

	// Back to the surrounding climate, the marks go again.
	world->set_climate(koord(5, 5), temperate_climate, true);
	for (const auto &[at, corners] : cases) {
		EXPECT_EQ(data(at.x, at.y) >> 3, 0) << at.get_str();
	}
}

TEST_F(ClimateTest, OnlyNeighboursAtTheSameCornerHeightCount)
{
	// Land that rises eastwards, with the sea at its west end: the shore tile meets the water at its low corners only.
	make_ramp({0, -3, -2, 3, 6, 8, 10, 10});
	for (sint16 y = 0; y < 3; y++) {
		for (sint16 x = 0; x < 18; x++) {
			world->calc_climate(koord(x, y), false);
		}
	}
	world->recalc_transitions_loop(0, 18, 0, 3);
	EXPECT_EQ(data(1, 1) >> 4, 1 | 2 | 4 | 8) << "the beach meets the water to the west and land above it to the east";
	// Tile 2 (mediterran) meets the beach below it only at the beach's top: lower climates set nothing.
	EXPECT_EQ(data(2, 1) >> 4, 0);
	// Tile 6, the last mediterran one, has temperate to the east at its east corners.
	EXPECT_EQ(data(6, 1) >> 4, 2 | 4);
	EXPECT_EQ(data(0, 1) & ~7, 0) << "water has no transitions";
}

} // namespace
