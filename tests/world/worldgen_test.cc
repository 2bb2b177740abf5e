// New landscapes: noise heights that no thread count changes, a walkable grid, lakes in hand-made basins, beaches,
// and the steps of the creation sequence.
#include <gmock/gmock.h>

#include <cstdlib>
#include <algorithm>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "boden/grund.h"
#include "boden/wasser.h"
#include "dataobj/environment.h"
#include "descriptor/ground_desc.h"
#include "gui/velwin.h"
#include "support/flat_world.h"
#include "support/test_support.h"
#include "utils/velrandom.h"
#include "velplan.h"
#include "velversion.h"
#include "velworld.h"
#include "world/world_support.h"

using namespace testing;

namespace {

settings_t noise_settings(sint16 w, sint16 h, sint32 map_number)
{
	settings_t sets = env_t::default_settings;
	sets.size_x = w;
	sets.size_y = h;
	sets.map_number = map_number;
	sets.city_count = 0;
	sets.factory_count = 0;
	return sets;
}

/// Creates a world on the given number of threads and returns its saved bytes.
std::string generated_bytes(const settings_t &sets, int threads, const temp_dir_t &dir)
{
	const int old_threads = env_t::num_threads;
	env_t::num_threads = threads;
	karte_t world;
	settings_t copy = sets;
	// Creation continues the generator's sequence (trees, rivers, scenery): every run starts from one state.
	setvelrand(12345, KEEP_SEED);
	world.init(&copy, nullptr);
	env_t::num_threads = old_threads;
	// The counter tells one run of a game from another, by the clock.
	world.set_map_counter(0);
	const std::string name = dir.path("generated.sve");
	EXPECT_TRUE(world.save(name.c_str(), false, SAVEGAME_VERSION, true));
	return read_file(name);
}

TEST(GeneratedWorld, TheSameSettingsGiveTheSameBytesOnOneAndEightThreadsAndOnEveryRun)
{
	temp_dir_t dir;
	const struct {
		sint16 w, h;
		sint32 map_number;
	} cases[] = {{72, 56, 33}, {40, 90, 4711}};
	for (const auto &[w, h, map_number] : cases) {
		SCOPED_TRACE(testing::Message() << w << " x " << h << " map " << map_number);
		const settings_t sets = noise_settings(w, h, map_number);
		const std::string one = generated_bytes(sets, 1, dir);
		ASSERT_FALSE(one.empty());
		EXPECT_TRUE(one == generated_bytes(sets, 8, dir)) << "eight threads";
		EXPECT_TRUE(one == generated_bytes(sets, 1, dir)) << "a second run";
		EXPECT_TRUE(one == generated_bytes(sets, 3, dir)) << "three threads";
	}
	// Another map number is another landscape.
	EXPECT_FALSE(
	    generated_bytes(noise_settings(72, 56, 33), 1, dir) == generated_bytes(noise_settings(72, 56, 34), 1, dir));
}

TEST(GeneratedWorld, IsHillyWithWaterAndWalkable)
{
	constexpr sint16 SIZE = 160;
	const int old_threads = env_t::num_threads;
	env_t::num_threads = 4;
	settings_t sets = noise_settings(SIZE, SIZE, 33);
	karte_t world;
	world.init(&sets, nullptr);
	env_t::num_threads = old_threads;
	const sint8 g = world.get_groundwater();
	const int step = ground_desc_t::double_grounds ? 2 : 1;
	int water = 0, land = 0;
	for (sint16 y = 0; y < SIZE; y++) {
		for (sint16 x = 0; x < SIZE; x++) {
			const koord k(x, y);
			const grund_t *gr = world.lookup_surface(k);
			ASSERT_NE(gr, nullptr);
			EXPECT_EQ(gr->get_pos().get_2d(), k);
			if (gr->is_water()) {
				water++;
				EXPECT_GE(world.get_water_hgt(k), world.max_hgt(k)) << k.get_str();
				EXPECT_EQ(world.access(k)->get_climate(), water_climate) << k.get_str();
			}
			else {
				land++;
				const sint8 w = world.get_water_hgt(k);
				EXPECT_LT(w, world.max_hgt(k)) << k.get_str();
				// Dry land, a filled lone sea tile, or the shore of a lake.
				EXPECT_TRUE(w == g - 4 || w == g - 1 || w > g) << k.get_str() << " water height " << int(w);
				EXPECT_NE(world.access(k)->get_climate(), water_climate) << k.get_str();
			}
		}
	}
	for (sint16 y = 0; y <= SIZE; y++) {
		for (sint16 x = 0; x <= SIZE; x++) {
			for (const koord &n : koord::neighbours) {
				const koord o = koord(x, y) + n;
				if (world.is_within_grid(o)) {
					EXPECT_LE(std::abs(world.get_grid_hgt(koord(x, y)) - world.get_grid_hgt(o)), step) << x << "," << y;
				}
			}
		}
	}
	EXPECT_GT(water, SIZE * SIZE / 50) << "some sea";
	EXPECT_GT(land, SIZE * SIZE / 4);
	EXPECT_GE(world.get_maximum_height() - g, 4) << "hills";
	EXPECT_LE(world.get_minimum_height(), g);
}

TEST(GeneratedWorld, WaterTakesItsDirectionsFromTheNeighboursThatTheGeneralLookupFinds)
{
	// Every water tile of a generated map, on its edge and inside, as made and again with buildings on some water,
	// against the directions that the neighbours found by get_neighbour() give.
	constexpr sint16 W = 48, H = 40;
	settings_t sets = noise_settings(W, H, 17);
	karte_t world;
	world.init(&sets, nullptr);
	const auto holds_building = [](const grund_t *gr) { return gr->suche_obj(obj_t::gebaeude) != nullptr; };
	struct directions_t {
		ribi_t::ribi open = ribi_t::none, drawn = ribi_t::none, canal_end = ribi_t::none;
	};
	const auto expected = [&](const grund_t *gr) {
		directions_t out;
		for (const ribi_t::ribi d : {ribi_t::north, ribi_t::south, ribi_t::east, ribi_t::west}) {
			grund_t *n = nullptr;
			if (!gr->get_neighbour(n, invalid_wt, d)) {
				continue;
			}
			const ribi_t::ribi r = n->is_water() ? ribi_t::all : n->get_weg_ribi(water_wt);
			if (!(r & ribi_t::backward(d))) {
				continue;
			}
			out.open |= d;
			if (!n->is_water()) {
				// A way that does not run on across the water's edge ends there.
				const ribi_t::ribi across = d & ribi_t::northsouth ? ribi_t::eastwest : ribi_t::northsouth;
				out.canal_end |= (r & across) != across ? d : ribi_t::none;
				out.drawn |= d;
			}
			else if (holds_building(n) == holds_building(gr)) {
				out.drawn |= d;
			}
		}
		return out;
	};
	int on_edge = 0, closed = 0, undrawn = 0;
	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		for (sint16 y = 0; y < H; y++) {
			for (sint16 x = 0; x < W; x++) {
				auto *water = dynamic_cast<wasser_t *>(world.lookup_surface(koord(x, y)));
				if (!water) {
					continue;
				}
				if (round == 1) {
					water->recalc_ribis();
				}
				const directions_t want = expected(water);
				ASSERT_EQ(water->get_water_ribi(), want.open) << x << "," << y;
				ASSERT_EQ(water->get_display_ribi(), want.drawn) << x << "," << y;
				ASSERT_EQ(water->get_canal_ribi(), want.canal_end) << x << "," << y;
				on_edge += x == 0 || y == 0 || x == W - 1 || y == H - 1;
				closed += want.open != ribi_t::all;
				undrawn += want.drawn != want.open;
			}
		}
		for (sint16 y = 0; y < H && round == 0; y++) {
			for (sint16 x = 0; x < W; x++) {
				grund_t *gr = world.lookup_surface(koord(x, y));
				if (gr->is_water() && (x + 3 * y) % 7 == 0) {
					gr->obj_add(new test_obj_t(obj_t::gebaeude));
				}
			}
		}
	}
	EXPECT_GT(on_edge, 0);
	EXPECT_GT(closed, 0) << "no shore";
	EXPECT_GT(undrawn, 0) << "no building on water";
}

TEST(GeneratedWorld, TheClimatesOfAWholeMapAreThoseOfEachTileByItself)
{
	// The pass over the whole map against calc_climate() tile by tile, on the grounds of finished maps: sea,
	// lakes, shores on the edge and inside, and land at several heights (not every map has water).
	int shores = 0, water = 0, land = 0;
	for (const sint32 map_number : {17, 40, 333}) {
		SCOPED_TRACE(map_number);
		constexpr sint16 W = 48, H = 40;
		settings_t sets = noise_settings(W, H, map_number);
		karte_t world;
		world.init(&sets, nullptr);
		world.calc_climates();
		std::vector<uint8> whole(size_t(W) * H);
		for (sint16 y = 0; y < H; y++) {
			for (sint16 x = 0; x < W; x++) {
				whole[x + size_t(y) * W] = world.access(koord(x, y))->get_climate_data();
			}
		}
		for (sint16 y = 0; y < H; y++) {
			for (sint16 x = 0; x < W; x++) {
				world.calc_climate(koord(x, y), false);
				const uint8 alone = world.access(koord(x, y))->get_climate_data();
				ASSERT_EQ(whole[x + size_t(y) * W], alone) << x << "," << y;
				shores += alone == desert_climate;
				water += alone == water_climate;
				land += alone != desert_climate && alone != water_climate;
			}
		}
	}
	EXPECT_GT(shores, 0);
	EXPECT_GT(water, 0);
	EXPECT_GT(land, 0);
}

TEST(GeneratedWorld, NoiseHeightsFollowTheRotationTable)
{
	// The height of a grid point by hand: trunc(noise * mountain height) / 16 at the rotated sample point.
	const auto expected = [](const settings_t &sets, sint32 u, sint32 v) {
		const double noise =
		    perlin_noise_2D(double(sint16(u + sets.origin_x)), double(sint16(v + sets.origin_y)), sets.map_roughness);
		return sint32(noise * sets.max_mountain_height) / 16;
	};
	const sint16 W = 20, H = 14;
	const struct {
		uint8 rotation;
		std::function<koord(sint16, sint16)> loop_uv, sized_uv;
	} cases[] = {
	    {0, [](sint16 x, sint16 y) { return koord(x, y); }, [](sint16 x, sint16 y) { return koord(x, y); }},
	    {1, [](sint16 x, sint16 y) { return koord(y, sint16(-x)); },
	        [](sint16 x, sint16 y) { return koord(y, sint16(W - x)); }},
	    {2, [](sint16 x, sint16 y) { return koord(sint16(-x), sint16(-y)); },
	        [](sint16 x, sint16 y) { return koord(sint16(W - x), sint16(H - y)); }},
	    {3, [](sint16 x, sint16 y) { return koord(sint16(-y), x); },
	        [](sint16 x, sint16 y) { return koord(sint16(H - y), x); }},
	};
	settings_t base = noise_settings(W, H, 99);
	base.lakes = false;
	karte_t world;
	world.init(&base, flat_grid(base).data());
	for (const auto &[rotation, loop_uv, sized_uv] : cases) {
		SCOPED_TRACE(int(rotation));
		world.get_settings().rotation = rotation;
		world.get_settings().origin_x = 7;
		world.get_settings().origin_y = -3;
		const settings_t &sets = world.get_settings();
		setvelrand(KEEP_SEED, uint32(sets.map_number));
		world.perlin_hoehe_loop(0, W + 1, 0, H + 1);
		int differing = 0;
		for (sint16 y = 0; y <= H; y++) {
			for (sint16 x = 0; x <= W; x++) {
				const koord l = loop_uv(x, y), s = sized_uv(x, y);
				ASSERT_EQ(world.get_grid_hgt(koord(x, y)), expected(sets, l.x, l.y)) << x << "," << y;
				ASSERT_EQ(karte_t::perlin_hoehe(&sets, koord(x, y), koord(W, H)), expected(sets, s.x, s.y));
				differing += world.get_grid_hgt(koord(x, y)) != world.get_grid_hgt(koord(0, 0));
			}
		}
		EXPECT_GT(differing, 0) << "the field is not level";
	}
}

/// A world of the given size whose corner heights come from a function, shaped as new land is (a walkable grid,
/// climates and beaches) but without lakes, which the tests make themselves.
class HandMadeLandTest : public ::testing::Test {
protected:
	static settings_t settings(sint16 w, sint16 h)
	{
		settings_t sets = env_t::default_settings;
		sets.size_x = w;
		sets.size_y = h;
		use_temperate_lowland(sets);
		return sets;
	}

	void make(sint16 w, sint16 h, const std::function<sint32(sint16, sint16)> &height)
	{
		settings_t sets = settings(w, h);
		std::vector<sint8> grid(size_t(w + 1) * (h + 1));
		for (sint16 y = 0; y <= h; y++) {
			for (sint16 x = 0; x <= w; x++) {
				grid[x + size_t(y) * (w + 1)] = sint8(height(x, y));
			}
		}
		world = std::make_unique<karte_t>();
		world->init(&sets, grid.data());
		world->cleanup_karte(0, 0);
		for (sint16 y = 0; y < h; y++) {
			for (sint16 x = 0; x < w; x++) {
				world->calc_climate(koord(x, y), false);
			}
		}
		world->create_beaches(0, 0);
		world->recalc_transitions_loop(0, w, 0, h);
	}

	/// Through the whole creation sequence, from tile heights as a height map gives them.
	void make_from_height_map(sint16 w, sint16 h, const std::function<sint32(sint16, sint16)> &height, bool lakes)
	{
		settings_t sets = settings(w, h);
		sets.lakes = lakes;
		sets.heightfield = "hand-made.ppm";
		std::vector<sint8> tiles(size_t(w) * h);
		for (sint16 y = 0; y < h; y++) {
			for (sint16 x = 0; x < w; x++) {
				tiles[x + size_t(y) * w] = sint8(height(x, y));
			}
		}
		world = std::make_unique<karte_t>();
		world->init(&sets, tiles.data());
	}

	sint8 g() const { return world->get_groundwater(); }

	std::unique_ptr<karte_t> world;
};

constexpr sint16 SIDE = 20;

/// Chebyshev distance of a grid point from the centre of the map.
sint32 from_centre(sint16 x, sint16 y)
{
	return std::max(std::abs(x - SIDE / 2), std::abs(y - SIDE / 2));
}

TEST_F(HandMadeLandTest, LakesFillBasinsToTheHighestEnclosedLevel)
{
	// A cone from the sea's height at the centre, rising one step a ring up to a plateau; optionally a valley from
	// the north edge to the centre, its floor at a given height above the sea and rising one step a column.
	const struct {
		const char *basin;
		sint32 floor, plateau;
		std::optional<sint32> valley;
		sint32 lake; ///< water height at the centre, above the sea
	} cases[] = {
	    {"enclosed up to the plateau", 0, 6, std::nullopt, 6},
	    {"plateau above the highest lake level", 0, 10, std::nullopt, 7},
	    {"a valley open at 4", 0, 8, 3, 3},
	    {"a valley open at 2", 0, 8, 1, 1},
	    {"a valley at the sea's height drains it", 0, 8, 0, -4},
	    {"a basin above the lake limit", 9, 14, std::nullopt, -4},
	};
	for (const auto &[basin, floor, plateau, valley, lake] : cases) {
		SCOPED_TRACE(basin);
		const sint8 sea = env_t::default_settings.groundwater;
		make(SIDE, SIDE, [&](sint16 x, sint16 y) {
			sint32 h = std::min(plateau, floor + from_centre(x, y));
			if (valley && y <= SIDE / 2) {
				h = std::min(h, *valley + std::abs(x - SIDE / 2));
			}
			return sea + h;
		});
		world->create_lakes(0, 0);
		const koord centre(SIDE / 2, SIDE / 2);
		EXPECT_EQ(world->get_water_hgt(centre), g() + lake);
		EXPECT_EQ(world->lookup_surface(centre)->is_water(), lake > floor);
		EXPECT_FALSE(world->lookup_surface(koord(1, SIDE - 2))->is_water());
		EXPECT_EQ(world->get_water_hgt(koord(1, SIDE - 2)), g() - 4) << "the plateau stays dry";
		// Every tile under the lake's surface is water at the lake's height.
		for (sint16 y = 0; y < SIDE && lake > floor; y++) {
			for (sint16 x = 0; x < SIDE; x++) {
				const koord k(x, y);
				if (world->max_hgt(k) <= g() + lake && world->get_water_hgt(k) > g()) {
					EXPECT_TRUE(world->lookup_surface(k)->is_water()) << k.get_str();
					EXPECT_EQ(world->lookup_surface(k)->get_hoehe(), g() + lake) << k.get_str();
				}
			}
		}
	}
}

TEST_F(HandMadeLandTest, LakesAreThoseOfAFloodFillAtEachLevel)
{
	// The lakes as a flood fill of every water level finds them, with the fill of can_flood_to_depth().
	const auto flood_model = [this](sint16 w, sint16 h) {
		const size_t tiles = size_t(w) * h;
		std::vector<uint8> stage(tiles, 1);
		std::vector<sint8> mask(tiles), copy(tiles);
		for (sint32 level = g() + 1; level <= g() + 7 && h - 1 >= 2; level++) {
			std::fill(mask.begin(), mask.end(), sint8(-1));
			bool found = false;
			for (sint16 y = 1; y < h - 1; y++) {
				for (sint16 x = 1; x < w - 1; x++) {
					const size_t i = size_t(x) + size_t(y) * w;
					const koord k(x, y);
					const sint32 top = std::max(world->get_grid_hgt(k), world->get_water_hgt(k));
					if (stage[i] == 0 || mask[i] != -1) {
						continue;
					}
					if (top > g() + 8) {
						stage[i] = 0;
						continue;
					}
					if (top >= level) {
						continue;
					}
					copy = mask;
					std::vector<sint8> visited(tiles, -1);
					if (world->can_flood_to_depth(k, sint8(level), copy.data(), visited.data())) {
						mask = copy;
						found = true;
					}
					else {
						for (size_t j = 0; j < tiles; j++) {
							stage[j] = visited[j] >= 0 ? 0 : stage[j];
						}
					}
				}
			}
			if (!found) {
				break;
			}
			world->flood_to_depth(sint8(level), mask.data());
		}
		std::vector<sint8> water;
		for (sint16 y = 0; y < h; y++) {
			for (sint16 x = 0; x < w; x++) {
				water.push_back(world->get_water_hgt(koord(x, y)));
			}
		}
		return water;
	};
	// Rough land of basins, ridges and channels one tile wide, some of them open to the edge.
	uint32 all_lake_tiles = 0;
	for (const uint32 seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
		SCOPED_TRACE(seed);
		const sint16 w = 24, h = 18;
		std::mt19937 pick(seed);
		std::vector<sint32> heights(size_t(w + 1) * (h + 1));
		for (sint32 &height : heights) {
			height = env_t::default_settings.groundwater + sint32(pick() % 4);
		}
		const auto land = [&](sint16 x, sint16 y) { return heights[size_t(x) + size_t(y) * (w + 1)]; };
		make(w, h, land);
		const std::vector<sint8> expected = flood_model(w, h);
		make(w, h, land);
		world->create_lakes(0, 0);
		uint32 lake_tiles = 0;
		for (sint16 y = 0; y < h; y++) {
			for (sint16 x = 0; x < w; x++) {
				ASSERT_EQ(world->get_water_hgt(koord(x, y)), expected[size_t(x) + size_t(y) * w]) << x << "," << y;
				lake_tiles += world->get_water_hgt(koord(x, y)) > g();
			}
		}
		RecordProperty("lake_tiles_" + std::to_string(seed), int(lake_tiles));
		all_lake_tiles += lake_tiles;
	}
	EXPECT_GT(all_lake_tiles, 0u) << "the land holds lakes";
}

TEST_F(HandMadeLandTest, LakesAreMadeOnlyForNewMapsWithRoomForThemAndAsTheSettingsSay)
{
	// Tile heights one below the corners that they become.
	const auto cone = [](sint16 x, sint16 y) {
		return env_t::default_settings.groundwater - 1 + std::min(6, from_centre(x, y));
	};
	make_from_height_map(SIDE, SIDE, cone, true);
	EXPECT_EQ(world->get_water_hgt(koord(SIDE / 2, SIDE / 2)), g() + 6) << "lakes of a new world";
	EXPECT_TRUE(world->lookup_surface(koord(SIDE / 2, SIDE / 2))->is_water());
	EXPECT_EQ(world->access(koord(SIDE / 2, SIDE / 2))->get_climate(), water_climate);
	make_from_height_map(SIDE, SIDE, cone, false);
	EXPECT_EQ(world->get_water_hgt(koord(SIDE / 2, SIDE / 2)), g() - 4) << "lakes switched off";
	world->create_lakes(SIDE, SIDE);
	EXPECT_EQ(world->get_water_hgt(koord(SIDE / 2, SIDE / 2)), g() - 4) << "an enlargement makes none";
	// Two rows leave no inner tiles.
	make(SIDE, 2, [](sint16 x, sint16) { return env_t::default_settings.groundwater + (x == 5 ? 0 : 1); });
	world->create_lakes(0, 0);
	for (sint16 x = 0; x < SIDE; x++) {
		EXPECT_LE(world->get_water_hgt(koord(x, 0)), g());
	}
}

TEST_F(HandMadeLandTest, AFloodReachingTheEdgeFailsButMarksItsWholeRegion)
{
	// A trench one step deep along row 5 from x = 2 to the east edge, with a branch down at x = 4.
	make(12, 10, [](sint16 x, sint16 y) {
		const bool trench = (y == 5 && x >= 2) || (x == 4 && y >= 5 && y <= 8);
		return env_t::default_settings.groundwater + (trench ? 1 : 2);
	});
	std::vector<sint8> mask(12 * 10, -1), visited(12 * 10, -1);
	const sint8 level = sint8(g() + 2);
	EXPECT_FALSE(world->can_flood_to_depth(koord(4, 5), level, mask.data(), visited.data()));
	for (sint16 y = 0; y < 10; y++) {
		for (sint16 x = 0; x < 12; x++) {
			const koord k(x, y);
			const bool low = world->lookup_surface(k)->get_hoehe() < level;
			EXPECT_EQ(mask[x + y * 12] == 0, low) << k.get_str();
			EXPECT_EQ(visited[x + y * 12] >= 0, low) << k.get_str();
		}
	}
	// Cut off from the edge, the same trench is enclosed.
	make(12, 10, [](sint16 x, sint16 y) {
		const bool trench = (y == 5 && x >= 2 && x <= 9) || (x == 4 && y >= 5 && y <= 8);
		return env_t::default_settings.groundwater + (trench ? 1 : 2);
	});
	std::fill(mask.begin(), mask.end(), sint8(-1));
	EXPECT_TRUE(world->can_flood_to_depth(koord(4, 5), level, mask.data(), nullptr));
	EXPECT_EQ(mask[4 + 8 * 12], 0);
	EXPECT_EQ(mask[0], -1);
	EXPECT_FALSE(world->can_flood_to_depth(koord(4, 5), sint8(g() - 4), mask.data(), nullptr)) << "below the limit";
	EXPECT_FALSE(world->can_flood_to_depth(koord::invalid, level, mask.data(), nullptr));
}

/// Sea south of row 11, a spit into it at x = 6 and 7, and a lone sea tile at (3, 3) inland.
sint32 coast(sint16 x, sint16 y)
{
	const sint32 g = env_t::default_settings.groundwater;
	if (x == 7 && y == 11) {
		return g + 1;
	}
	if (y >= 11 || (x >= 3 && x <= 4 && y >= 3 && y <= 4)) {
		return g;
	}
	return g + 1;
}

TEST_F(HandMadeLandTest, BeachesFollowTheShoreAndLoneSeaTilesFillUp)
{
	make(16, 16, coast);
	const auto climate_at = [this](sint16 x, sint16 y) { return world->access(koord(x, y))->get_climate(); };
	const grund_t *lone = world->lookup_surface(koord(3, 3));
	EXPECT_FALSE(lone->is_water()) << "a lone sea tile becomes land";
	EXPECT_EQ(lone->get_hoehe(), g());
	EXPECT_EQ(lone->get_grund_hang(), slope_t::flat);
	EXPECT_EQ(world->get_water_hgt(koord(3, 3)), g() - 1);
	const struct {
		sint16 x, y;
		climate expected;
	} tiles[] = {
	    {3, 3, desert_climate},     // the filled sea tile
	    {2, 2, desert_climate},     // its ring at sea level
	    {5, 10, desert_climate},    // the shore
	    {8, 10, desert_climate},    // the shore east of the spit
	    {6, 11, temperate_climate}, // the spit, with four water neighbours
	    {7, 11, temperate_climate},
	    {6, 10, temperate_climate}, // the root of the spit: no corner of only water and beach
	    {7, 10, temperate_climate},
	    {5, 11, water_climate},
	    {8, 14, water_climate},
	    {8, 5, temperate_climate},
	};
	for (const auto &[x, y, expected] : tiles) {
		EXPECT_EQ(climate_at(x, y), expected) << x << "," << y;
	}
	EXPECT_TRUE(world->lookup_surface(koord(5, 11))->is_water());
	EXPECT_TRUE(world->lookup_surface(koord(0, 15))->is_water()) << "the map's edge counts as water";

	// A desert tile among higher land climates loses its sand; the shore keeps its own.
	world->access(koord(12, 5))->set_climate(desert_climate);
	world->create_beaches(0, 0);
	EXPECT_EQ(climate_at(12, 5), temperate_climate);
	EXPECT_EQ(climate_at(5, 10), desert_climate);
}

TEST_F(HandMadeLandTest, TheSmoothingOfANewMapRaisesEveryPointByOneAndLowersItAgain)
{
	// The grid as the cleanup found it, raised point by point with raise_grid_to() and lowered again on a world of
	// its own, against the cleanup's grid; the extremes of the range take the same way as a grown map.
	const struct {
		const char *land;
		sint16 w, h;
		sint32 lowest, highest;
		bool double_grounds;
	} cases[] = {
	    {"rough hills", 24, 17, -6, 24, true},
	    {"rough hills, single steps", 24, 17, -6, 24, false},
	    {"cliffs", 13, 29, -10, 60, true},
	    {"a strip one tile wide", 1, 21, -6, 30, true},
	    {"a strip one tile high", 19, 1, -6, 30, false},
	    {"the highest heights of two passes", 11, 12, 100, 126, true},
	    {"the lowest heights of two passes", 11, 12, -126, -100, true},
	    {"near the top of the range", 11, 12, 110, 127, true},
	    {"near the bottom of the range", 11, 12, -128, -110, true},
	};
	const bool old_double = ground_desc_t::double_grounds;
	std::mt19937 random(61);
	for (const auto &[land, w, h, lowest, highest, double_grounds] : cases) {
		SCOPED_TRACE(land);
		ground_desc_t::double_grounds = double_grounds;
		std::uniform_int_distribution<sint32> heights(lowest, highest);
		std::vector<sint8> grid(size_t(w + 1) * (h + 1));
		for (sint8 &point : grid) {
			// Mostly level land with spikes and pits, so that both the raises and their spread count.
			point = sint8(random() % 4 == 0 ? heights(random) : (lowest + highest) / 2);
		}
		settings_t sets = settings(w, h);
		world = std::make_unique<karte_t>();
		world->init(&sets, grid.data());
		world->cleanup_karte(0, 0);
		karte_t model;
		model.init(&sets, grid.data());
		for (sint16 y = 0; y <= h; y++) {
			for (sint16 x = 0; x <= w; x++) {
				model.raise_grid_to(x, y, sint8(grid[x + size_t(y) * (w + 1)] + 1));
			}
		}
		int raised = 0;
		for (sint16 y = 0; y <= h; y++) {
			for (sint16 x = 0; x <= w; x++) {
				const koord k(x, y);
				model.set_grid_hgt(k, sint8(model.get_grid_hgt(k) - 1));
				ASSERT_EQ(int(world->get_grid_hgt(k)), int(model.get_grid_hgt(k))) << x << "," << y;
				raised += world->get_grid_hgt(k) != grid[x + size_t(y) * (w + 1)];
			}
		}
		EXPECT_GT(raised, 0) << "the land needed no smoothing";
	}
	ground_desc_t::double_grounds = old_double;
}

TEST(CreationSequence, LogsItsStepsAndTheProgressOfTheLandscape)
{
	const log_capture_t log(log_t::LEVEL_DEBUG);
	settings_t sets = noise_settings(32, 24, 5);
	karte_t world;
	world.init(&sets, nullptr);
	std::istringstream lines(log.text());
	std::vector<std::string> steps;
	for (std::string line; std::getline(lines, line);) {
		if (line.find("karte_t::init()") != std::string::npos ||
		    line.find("karte_t::enlarge_map()") != std::string::npos) {
			for (const char *key : {"hausbauer_t::new_world()", "init_tiles"}) {
				if (line.find(key) != std::string::npos) {
					steps.emplace_back(key);
				}
			}
			const size_t at = line.find("progress ");
			if (at != std::string::npos) {
				steps.push_back(line.substr(at));
			}
		}
	}
	EXPECT_THAT(steps,
	    ElementsAre("hausbauer_t::new_world()", "init_tiles", "progress 2", "progress 10", "progress 11", "progress 12",
	        "progress 13", "progress 14", "progress 15", "progress 16"));
}

TEST(CreationSequence, ANewMapLogsNoErrors)
{
	const log_capture_t log(log_t::LEVEL_ERROR);
	settings_t sets = noise_settings(32, 24, 5);
	karte_t world;
	world.init(&sets, nullptr);
	EXPECT_EQ(log.text(), "");
}

TEST(CreationSequence, ATimelineOfTwoBecomesNone)
{
	const struct {
		uint8 given, kept;
	} cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}};
	for (const auto &[given, kept] : cases) {
		settings_t sets = noise_settings(8, 8, 1);
		sets.use_timeline = given;
		karte_t world;
		world.init(&sets, flat_grid(sets).data());
		EXPECT_EQ(world.get_settings().use_timeline, kept) << int(given);
	}
}

} // namespace

namespace {

TEST(HeightMapWorld, AnImageGivesTheMapItsSizeAndHeightsAndABrokenOneLeavesTheWorldStanding)
{
	temp_dir_t dir;
	// Old conversion, factor 1: grey 128 gives -14 + 768 / 64 = -2, grey 139 gives -14 + 834 / 64 = -1.
	std::string image = "P6\n6 5\n255\n";
	for (int y = 0; y < 5; y++) {
		for (int x = 0; x < 6; x++) {
			image += std::string(3, char(x < 3 ? 128 : 139));
		}
	}
	const bool scheme = std::exchange(env_t::new_height_map_conversion, false);
	const uint8 factor = std::exchange(env_t::pak_height_conversion_factor, uint8(1));
	settings_t sets = noise_settings(40, 40, 3);
	sets.heightfield = dir.write("hills.ppm", image);
	karte_t world;
	ASSERT_TRUE(world.load_heightfield(&sets));
	EXPECT_EQ(world.get_size(), koord(6, 5));
	EXPECT_EQ(sets.size_x, 6);
	EXPECT_EQ(sets.size_y, 5);
	EXPECT_EQ(world.get_grid_hgt(koord(0, 0)), -1);
	EXPECT_EQ(world.get_grid_hgt(koord(2, 4)), -1);
	EXPECT_EQ(world.get_grid_hgt(koord(3, 0)), 0);
	EXPECT_EQ(world.get_grid_hgt(koord(6, 5)), 0) << "the last column and row repeat";
	EXPECT_EQ(world.lookup_surface(koord(4, 2))->get_hoehe(), 0);

	// A damaged image: nothing of the world changes.
	const std::string damaged[] = {image.substr(0, image.size() - 3), "P6\n6 5\n65535\n", "BM"};
	for (const std::string &bytes : damaged) {
		const log_capture_t log(log_t::LEVEL_ERROR);
		settings_t other = noise_settings(40, 40, 3);
		other.heightfield = dir.write("broken.ppm", bytes);
		EXPECT_FALSE(world.load_heightfield(&other));
		EXPECT_EQ(other.size_x, 40);
		EXPECT_EQ(world.get_size(), koord(6, 5));
		EXPECT_EQ(world.get_grid_hgt(koord(3, 0)), 0);
		EXPECT_THAT(log.text(), HasSubstr("Cant open file '" + other.heightfield + "'"));
		destroy_all_win(true);
	}
	env_t::new_height_map_conversion = scheme;
	env_t::pak_height_conversion_factor = factor;
}

} // namespace
