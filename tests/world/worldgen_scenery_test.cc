// What new land is filled with, on the default pak set: rivers that run down to the sea, trees, ground objects and
// wandering scenery where their climates allow, the same world for the same seed on any number of threads.
#include <gmock/gmock.h>

#include <map>
#include <string>
#include <vector>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "descriptor/tree_desc.h"
#include "gui/velwin.h"
#include "obj/baum.h"
#include "obj/groundobj.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "utils/velrandom.h"
#include "vehicle/movingobj.h"
#include "velplan.h"
#include "velversion.h"
#include "velworld.h"

using namespace testing;

namespace {

/// A landscape of hills, sea and a lake, 128 tiles square.
settings_t hilly_settings()
{
	settings_t sets = env_t::default_settings;
	sets.set_default_climates();
	sets.size_x = sets.size_y = 128;
	sets.map_number = 11;
	sets.max_mountain_height = 200;
	sets.map_roughness = 0.65;
	// With no towns, factories or attractions, the surface holds only what the landscape steps put
	// there, so the counts in the tests measure nature alone.
	sets.city_count = 0;
	sets.factory_count = 0;
	sets.tourist_attractions = 0;
	return sets;
}

// Takes the settings by value because init() gets a pointer it may write through, and the caller's
// copy should stay as it was. The thread count remains set in env_t after the return.
std::unique_ptr<karte_t> generate(settings_t sets, int threads = 4)
{
	env_t::num_threads = threads;
	// Has to come before init(), which draws from this generator: trees and scenery depend on its
	// state, so a fixed start makes runs comparable.
	setvelrand(777, KEEP_SEED);
	auto world = std::make_unique<karte_t>();
	world->init(&sets, nullptr);
	return world;
}

/// The objects of a type on the surface grounds, with the square they stand on.
template <class T>
std::vector<std::pair<const T *, koord>> objects_of(const karte_t &world, obj_t::typ type)
{
	std::vector<std::pair<const T *, koord>> found;
	for (sint16 y = 0; y < world.get_size_y(); y++) {
		for (sint16 x = 0; x < world.get_size_x(); x++) {
			const grund_t *gr = world.lookup_surface(koord(x, y));
			// Starting at 0 and ending at first index plus count also visits the objects that lie
			// below get_first_obj_index().
			for (uint8 i = 0; i < gr->get_first_obj_index() + gr->obj_count(); i++) {
				if (gr->obj_bei(i)->get_typ() == type) {
					// The cast is unchecked, so T must be the class that belongs to `type`. The
					// pointers are borrowed from the world and go stale when it drops the object.
					found.emplace_back(static_cast<const T *>(gr->obj_bei(i)), koord(x, y));
				}
			}
		}
	}
	return found;
}

/// Orders tiles row by row, for maps of tiles.
struct koord_less {
	bool operator()(koord a, koord b) const { return a.y != b.y ? a.y < b.y : a.x < b.x; }
};

} // namespace

ISOLATED_TEST(GeneratedScenery, RiversRunFromSpringsDownhillToTheWater)
{
	load_default_pakset_with_river();
	const auto world = generate(hilly_settings());
	// A river bed that was lowered to the level of the water below fills up; the rest of it carries the way.
	const auto river_way = [&](koord k) {
		const grund_t *gr = world->lookup_surface(k);
		return gr && !gr->is_water() && gr->hat_weg(water_wt);
	};
	// Starting at the groundwater level lets a map without rivers fail the height check at the
	// end, with a difference of 0.
	int river_tiles = 0, highest = world->get_groundwater();
	for (sint16 y = 0; y < world->get_size_y(); y++) {
		for (sint16 x = 0; x < world->get_size_x(); x++) {
			const koord from(x, y);
			if (!river_way(from)) {
				continue;
			}
			river_tiles++;
			highest = std::max<int>(highest, world->lookup_surface(from)->get_hoehe());
			// Downstream: over river tiles and water, never uphill, until open water.
			std::map<koord, bool, koord_less> seen{{from, true}};
			// Each river tile starts a search of its own, with this vector as the stack.
			std::vector<koord> open{from};
			bool reaches_water = false;
			while (!open.empty() && !reaches_water) {
				const koord k = open.back();
				open.pop_back();
				const sint8 h = world->lookup_surface(k)->get_hoehe();
				for (const koord &d : koord::nsew) {
					const grund_t *n = world->lookup_surface(k + d);
					// The null test comes first, so squares off the map get no entry in `seen`. A
					// tile refused for its height is entered as false, not true, and can still be
					// reached later from a higher tile.
					if (!n || seen[k + d] || n->get_hoehe() > h) {
						continue;
					}
					seen[k + d] = true;
					// The first water tile at the same height or lower ends the search, be it sea,
					// lake or a filled part of the bed.
					if (n->is_water()) {
						reaches_water = true;
					}
					else if (river_way(k + d)) {
						open.push_back(k + d);
					}
				}
			}
			EXPECT_TRUE(reaches_water) << "the river at " << from.get_str() << " runs down to no water";
		}
	}
	EXPECT_GT(river_tiles, 10);
	EXPECT_GE(highest, world->get_groundwater() + 3) << "some river springs in the hills";
	destroy_all_win(true);
}

ISOLATED_TEST(GeneratedScenery, TreesGroundObjectsAndAnimalsStandOnlyWhereTheirClimatesAllow)
{
	load_default_pakset_with_river();
	const auto world = generate(hilly_settings());
	const auto climate_at = [&](koord k) { return world->access(k)->get_climate(); };

	const auto trees = objects_of<baum_t>(*world, obj_t::baum);
	EXPECT_GT(trees.size(), 1000u);
	std::map<int, int> trees_by_climate;
	for (const auto &[tree, k] : trees) {
		ASSERT_NE(tree->get_desc(), nullptr);
		// allowed_climates holds one bit per climate number: climate 3 is tested against 1 << 3 =
		// 8.
		EXPECT_TRUE(tree->get_desc()->allowed_climates & (1u << climate_at(k)))
		    << tree->get_desc()->get_name() << " at " << k.get_str() << " in climate " << int(climate_at(k));
		EXPECT_FALSE(world->lookup_surface(k)->is_water());
		trees_by_climate[climate_at(k)]++;
	}
	// The map has an entry only for climates in which a tree was found, so its size counts
	// climates and not trees.
	EXPECT_GE(trees_by_climate.size(), 2u) << "forests grow in more than one climate";

	const auto scenery = objects_of<groundobj_t>(*world, obj_t::groundobj);
	EXPECT_GT(scenery.size(), 50u);
	for (const auto &[obj, k] : scenery) {
		bool by_water = false;
		for (const koord &n : koord::neighbours) {
			// access() is null beyond the map's edge, and such a neighbour does not count as
			// water.
			const planquadrat_t *plan = world->access(k + n);
			by_water |= plan && plan->get_climate() == water_climate;
		}
		// Beside water the object must allow the water climate, whatever the climate of its own
		// tile; elsewhere the tile's climate decides.
		const climate expected = by_water ? water_climate : climate_at(k);
		EXPECT_TRUE(obj->get_desc()->allowed_climates & (1u << expected)) << obj->get_desc()->get_name() << k.get_str();
		EXPECT_FALSE(world->lookup_surface(k)->hat_wege());
	}

	const auto movers = objects_of<movingobj_t>(*world, obj_t::movingobj);
	EXPECT_GT(movers.size(), 3u);
	for (const auto &[mover, k] : movers) {
		EXPECT_TRUE(mover->get_desc()->allowed_climates & (1u << climate_at(k))) << k.get_str();
		// On a side of 128 tiles this permits 1 to 126.
		EXPECT_TRUE(k.x > 0 && k.y > 0 && k.x < world->get_size_x() - 1 && k.y < world->get_size_y() - 1)
		    << "never on the outermost row or column: " << k.get_str();
		EXPECT_TRUE(world->get_sync_list().is_contained(mover));
	}
	destroy_all_win(true);
}

ISOLATED_TEST(GeneratedScenery, WanderingScenerySwimsOnlyWhereItMayAndComesBackFromASave)
{
	load_default_pakset_with_river();
	auto world = generate(hilly_settings());
	auto movers = objects_of<movingobj_t>(*world, obj_t::movingobj);
	ASSERT_FALSE(movers.empty());
	// A few seconds of game time: the gulls move, always onto water.
	std::map<const movingobj_t *, koord> start;
	for (const auto &[mover, k] : movers) {
		start[mover] = k;
	}
	// 400 steps of 50 make 20000 units of game time.
	for (int i = 0; i < 400; i++) {
		world->sync_step(50, true, false);
	}
	int moved = 0;
	// Collected afresh, because the squares in `movers` are those from before the steps.
	for (const auto &[mover, k] : objects_of<movingobj_t>(*world, obj_t::movingobj)) {
		EXPECT_TRUE(mover->check_next_tile(world->lookup_surface(k))) << k.get_str();
		// contains() goes first because start[] would insert a default square for an unknown mover
		// and could count it as moved.
		moved += start.contains(mover) && start[mover] != k;
	}
	EXPECT_GT(moved, 0);

	temp_dir_t dir;
	const std::string name = dir.path("movers.sve");
	ASSERT_TRUE(world->save(name.c_str(), false, SAVEGAME_VERSION, true));
	// Positions and names are copied out, since pointers to the old objects mean nothing after
	// load(). Both lists are gathered row by row, so the comparison also depends on the order.
	std::vector<std::pair<koord3d, std::string>> before;
	for (const auto &[mover, k] : objects_of<movingobj_t>(*world, obj_t::movingobj)) {
		before.emplace_back(mover->get_pos(), mover->get_desc()->get_name());
	}
	ASSERT_TRUE(world->load(name.c_str()));
	std::vector<std::pair<koord3d, std::string>> after;
	for (const auto &[mover, k] : objects_of<movingobj_t>(*world, obj_t::movingobj)) {
		after.emplace_back(mover->get_pos(), mover->get_desc()->get_name());
		// Loading has to register the movers for sync steps again, or they would stand still.
		EXPECT_TRUE(world->get_sync_list().is_contained(mover));
	}
	EXPECT_EQ(after, before);
	destroy_all_win(true);
}

ISOLATED_TEST(GeneratedScenery, TheSameSeedGivesTheSameWorldOnOneAndManyThreads)
{
	load_default_pakset_with_river();
	temp_dir_t dir;
	const auto bytes = [&](int threads) {
		auto world = generate(hilly_settings(), threads);
		// The counter differs between runs and would make the saved bytes differ.
		world->set_map_counter(0);
		const std::string name = dir.path("world.sve");
		// ASSERT_TRUE cannot be used here, as it returns without a value and this lambda returns a
		// string.
		EXPECT_TRUE(world->save(name.c_str(), false, SAVEGAME_VERSION, true));
		return read_file(name);
	};
	const std::string one = bytes(1);
	// Two empty files would compare equal and prove nothing.
	ASSERT_FALSE(one.empty());
	// Compared inside EXPECT_TRUE so that a mismatch does not print two whole binary saves.
	EXPECT_TRUE(one == bytes(8)) << "eight threads";
	EXPECT_TRUE(one == bytes(1)) << "a second run";
	destroy_all_win(true);
}

ISOLATED_TEST(GeneratedScenery, ForestsSowAndDieOverTheYearsAndTheMapStillTearsDownCleanly)
{
	load_default_pakset_with_river();
	auto world = generate(hilly_settings());
	const size_t first = objects_of<baum_t>(*world, obj_t::baum).size();
	// Each season check sows young trees, often onto their own tile, and takes the old ones away.
	for (int season = 0; season < 40; season++) {
		for (sint16 y = 0; y < world->get_size_y(); y++) {
			for (sint16 x = 0; x < world->get_size_x(); x++) {
				world->access(koord(x, y))->check_season_snowline(true, false);
			}
		}
		// Three months a round over 40 rounds make 120 months, or ten years of ageing.
		world->step_month(3);
	}
	const auto trees = objects_of<baum_t>(*world, obj_t::baum);
	// Integer division: from 1003 trees at first, at least 251 must be left.
	EXPECT_GT(trees.size(), first / 4);
	for (const auto &[tree, k] : trees) {
		// A tree's own position must agree with the tile whose list holds it.
		EXPECT_EQ(tree->get_pos().get_2d(), k);
	}
	// Destroys the world here, with its object lists changed by all the sowing and dying. The
	// pointers in `trees` dangle from now on.
	world.reset();
	destroy_all_win(true);
}
