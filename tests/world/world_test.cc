/*
 * Runs worlds built from hand-made height grids through lookup, placement search, convoys,
 * ownership, rotation, viewport, saving and network mode. A test makes its world with the
 * constructor and then init, or leaves init out to see how a world without a map answers. The
 * world on hand is also reachable through the static karte_t::world, so a test keeps one world at
 * a time and objects made without a world argument still find it. Global settings such as the
 * language, the driving side and network mode outlive a test, so those tests set or restore them
 * themselves.
 */
#include <gmock/gmock.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "boden/monorailboden.h"
#include "boden/wasser.h"
#include "dataobj/records.h"
#include "dataobj/scenario.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/velwin.h"
#include "network/network_support.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/test_support.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "velmesg.h"
#include "velversion.h"
#include "world/world_support.h"

using namespace testing;

namespace {

TEST(World, ConstructionStartsPausedWithItsClock)
{
	karte_t world;
	// The constructor enters the new world in the static pointer before init is called.
	// EverySizeIsBuiltAndTornDown checks the other end, where the destructor sets the pointer back
	// to null.
	EXPECT_EQ(karte_t::world, &world);
	EXPECT_TRUE(world.is_paused());
	EXPECT_EQ(world.get_time_multiplier(), 16);
	EXPECT_EQ(world.get_last_year(), 1930);
	EXPECT_EQ(world.get_ticks_per_world_month(), 1u << 20);
	EXPECT_NE(world.get_viewport(), nullptr);
	EXPECT_NE(world.get_message(), nullptr);
	EXPECT_NE(world.get_records(), nullptr);
	EXPECT_TRUE(world.is_dirty());
	EXPECT_EQ(world.get_player(0), nullptr);
}

// Without init there are no tiles, players or grid, so each call here has to cope with a missing
// map, and destroy has to work although nothing was built.
TEST(World, AWorldWithoutMapStepsAndAnswersNothing)
{
	karte_t world;
	world.recalc_season_snowline(true);
	world.sync_step(100, true, false);
	world.step();
	world.step_month(2);
	// The clock holds just the 100 passed to sync_step. Neither step nor step_month adds ticks of
	// its own.
	EXPECT_EQ(world.get_ticks(), 100u);
	EXPECT_EQ(world.lookup_surface(koord(0, 0)), nullptr);
	EXPECT_EQ(world.lookup(koord3d(0, 0, 0)), nullptr);
	// With no grid to read, a height query falls back to the ground water level.
	EXPECT_EQ(world.get_grid_hgt(koord(0, 0)), world.get_groundwater());
	// All climates are allowed, so the refusal comes from the missing tile and not from its
	// climate.
	EXPECT_FALSE(world.square_is_free(koord(0, 0), 1, 1, nullptr, ALL_CLIMATES));
	world.destroy();
}

TEST(World, EverySizeIsBuiltAndTornDown)
{
	// One tile, narrow strips in both directions and larger maps. Unequal sides reveal swapped
	// axes.
	for (const auto &[w, h] : {std::pair<sint16, sint16>{1, 1}, {1, 7}, {33, 5}, {64, 64}, {512, 384}}) {
		SCOPED_TRACE(testing::Message() << w << " x " << h);
		auto world = std::make_unique<karte_t>();
		settings_t sets = env_t::default_settings;
		sets.size_x = w;
		sets.size_y = h;
		world->init(&sets, flat_grid(sets).data());
		EXPECT_EQ(world->get_size(), koord(w, h));
		EXPECT_EQ(world->get_size_max(), koord(w - 1, h - 1));
		ASSERT_NE(world->get_player(0), nullptr);
		EXPECT_NE(world->get_player(1), nullptr);
		EXPECT_EQ(world->get_player(2), nullptr);
		EXPECT_EQ(world->get_active_player(), world->get_player(0));
		EXPECT_NE(world->get_scenario(), nullptr);
		for (const koord k : {koord(0, 0), koord(w - 1, h - 1)}) {
			const grund_t *gr = world->lookup_surface(k);
			ASSERT_NE(gr, nullptr);
			// The flat grid lies one step above the ground water, which is why its tiles are land.
			EXPECT_EQ(gr->get_pos(), koord3d(k, world->get_groundwater() + 1));
		}
		world->destroy();
		// After destroy the size reads 1 x 1 although tile (0, 0) is gone, so the size alone does
		// not tell whether a map exists.
		EXPECT_EQ(world->get_size(), koord(1, 1));
		EXPECT_EQ(world->lookup_surface(koord(0, 0)), nullptr);
		EXPECT_EQ(world->get_player(0), nullptr);
		// The destructor runs after an explicit destroy, so tearing down twice must do no harm.
		world.reset();
		EXPECT_EQ(karte_t::world, nullptr);
	}
}

TEST(World, HeightsShapeTheLand)
{
	karte_t world;
	settings_t sets = env_t::default_settings;
	sets.size_x = 3;
	sets.size_y = 2;
	sets.groundwater = -2;
	// Grid points row by row, 4 x 3 of them.
	const sint8 heights[] = {-2, -2, 1, 1, -2, -2, 1, 2, -3, -3, 1, 1};
	world.init(&sets, heights);
	// All four corners of tile (0, 0) are at -2, the water level. Tile (0, 1) has corners -2, -2,
	// -3, -3, so it is water as well.
	EXPECT_TRUE(world.lookup_surface(koord(0, 0))->is_water());
	EXPECT_TRUE(world.lookup_surface(koord(0, 1))->is_water());
	const grund_t *slope = world.lookup_surface(koord(1, 0));
	EXPECT_EQ(slope->get_hoehe(), -2);
	// The west corners are at -2 and the east corners at 1, a rise of three. The slope holds two
	// steps per corner at most, so both eastern corners end up at 2.
	EXPECT_EQ(slope->get_grund_hang(), slope_t::northeast * 2 + slope_t::southeast * 2);
	const grund_t *top = world.lookup_surface(koord(2, 0));
	EXPECT_EQ(top->get_hoehe(), 1);
	// Corners 1, 1, 1 and 2: the ground takes the lowest as its height, and the slope raises just
	// the south-east corner.
	EXPECT_EQ(top->get_grund_hang(), slope_t::southeast);
	EXPECT_EQ(world.min_hgt(koord(1, 0)), -2);
	EXPECT_EQ(world.max_hgt(koord(2, 0)), 2);
	EXPECT_EQ(world.get_minimum_height(), -3) << "tile (1, 1) stands below the water with a corner above it";
	// Grid point (3, 1) is at 2, yet the maximum is 1. The value follows the height of the
	// grounds, not that of their raised corners.
	EXPECT_EQ(world.get_maximum_height(), 1);
}

class LookupTest : public world_test_t {
protected:
	LookupTest() : world_test_t(256, 200) {}
};

// A map of 256 x 200 tiles has 257 x 201 grid points. Column 256 and row 200 therefore lie in the
// grid but carry no tile, and the cases step over both borders one at a time.
TEST_F(LookupTest, PositionsAtAndBeyondTheEdges)
{
	const sint8 z = world->get_groundwater() + 1;
	const struct {
		koord k;
		bool within_limits, within_grid;
	} cases[] = {{{0, 0}, true, true}, {{255, 199}, true, true}, {{256, 199}, false, true}, {{255, 200}, false, true},
	    {{256, 200}, false, true}, {{-1, 0}, false, false}, {{0, -1}, false, false}, {{257, 0}, false, false},
	    {{0, 201}, false, false}};
	for (const auto &[k, within_limits, within_grid] : cases) {
		SCOPED_TRACE(k.get_str());
		EXPECT_EQ(world->is_within_limits(k), within_limits);
		EXPECT_EQ(world->is_within_grid(k), within_grid);
		EXPECT_EQ(world->access(k) != nullptr, within_limits);
		EXPECT_EQ(world->lookup_surface(k) != nullptr, within_limits);
		EXPECT_EQ(world->lookup(koord3d(k, z)) != nullptr, within_limits);
		// The last grid column and row have real heights even though no tile starts there. Beyond
		// them the ground water level is returned.
		EXPECT_EQ(world->get_grid_hgt(k), within_grid ? z : world->get_groundwater());
		EXPECT_EQ(world->get_water_hgt(k), world->get_groundwater());
	}
	// A grid point on the far border belongs to no tile of its own, so the lookup moves back to
	// the last tile. Each axis is treated separately: (256, 5) becomes (255, 5).
	EXPECT_EQ(world->lookup_gridcoords(koord3d(256, 200, z)), world->lookup_surface(koord(255, 199)));
	EXPECT_EQ(world->lookup_gridcoords(koord3d(256, 5, z)), world->lookup_surface(koord(255, 5)));
	EXPECT_EQ(world->lookup(koord3d(256, 200, z)), nullptr);
	// A lookup by position needs the exact height. One step above the ground there is nothing,
	// though the tile exists.
	EXPECT_EQ(world->lookup(koord3d(5, 5, z + 1)), nullptr);
	// Each axis is clamped for itself: -5 becomes 0 and 999 becomes 199.
	EXPECT_EQ(world->get_closest_coordinate(koord(-5, 999)), koord(0, 199));
	EXPECT_EQ(world->get_closest_coordinate(koord(300, -2)), koord(255, 0));
	EXPECT_EQ(world->get_closest_coordinate(koord(7, 8)), koord(7, 8));
}

TEST_F(LookupTest, HeightsOutsideTheGridReadTheGroundWater)
{
	world->set_grid_hgt(koord(255, 199), 5);
	// A write outside the grid has to be dropped. The checks on (-1, -1) below would show the 9 if
	// it had been stored.
	world->set_grid_hgt(koord(-1, -1), 9);
	EXPECT_EQ(world->max_hgt(koord(255, 199)), 5);
	// The south-east corner of tile (254, 198) is grid point (255, 199), so raising one point
	// changes the neighbouring tiles too.
	EXPECT_EQ(world->max_hgt(koord(254, 198)), 5);
	EXPECT_EQ(world->min_hgt(koord(-1, -1)), world->get_groundwater());
	// Three corners of tile (-1, -1) are off the grid and read as ground water. The fourth is grid
	// point (0, 0), one step higher.
	EXPECT_EQ(world->max_hgt(koord(-1, -1)), world->get_groundwater() + 1);
}

class PlacementTest : public world_test_t {
protected:
	PlacementTest() : world_test_t(40, 30) {}
};

TEST_F(PlacementTest, FreeSquares)
{
	const climate_bits temperate = 1 << temperate_climate;
	EXPECT_TRUE(world->square_is_free(koord(0, 0), 3, 3, nullptr, temperate));
	EXPECT_TRUE(world->square_is_free(koord(37, 27), 3, 3, nullptr, temperate)) << "ending at the map edge fits";
	// 38 + 3 = 41 passes the width of 40, while 37 + 3 in the line above ends exactly on it.
	EXPECT_FALSE(world->square_is_free(koord(38, 27), 3, 3, nullptr, temperate));
	EXPECT_FALSE(world->square_is_free(koord(-1, 0), 3, 3, nullptr, temperate));
	EXPECT_FALSE(world->square_is_free(koord(0, 0), 3, 3, nullptr, 1 << desert_climate));

	int last_y = -1;
	surface(5, 6)->set_grund_hang(slope_t::rising_north);
	EXPECT_FALSE(world->square_is_free(koord(4, 4), 3, 3, &last_y, temperate));
	// The square covers rows 4 to 6 and fails on the slope in row 6. The failing row is handed
	// back so that a search can go on below it.
	EXPECT_EQ(last_y, 6);

	// A land tile of another climate next to water passes when water is allowed.
	world->access(koord(20, 20))->set_climate(water_climate);
	world->access(koord(21, 20))->set_climate(desert_climate);
	EXPECT_FALSE(world->square_is_free(koord(21, 20), 1, 1, nullptr, temperate));
	EXPECT_TRUE(world->square_is_free(koord(21, 20), 1, 1, nullptr, temperate | (1 << water_climate)));

	// Under a deck one step up a sloped tile is taken, a flat one is free.
	const sint8 z = surface(30, 10)->get_hoehe();
	for (const sint16 x : {30, 31}) {
		world->access(koord(x, 10))->boden_hinzufuegen(new monorailboden_t(koord3d(x, 10, z + 1), slope_t::flat));
	}
	surface(31, 10)->set_grund_hang(slope_t::rising_north);
	// Grid points (31, 10) and (32, 10) are the northern corners of the tile, so raising them
	// makes the grid agree with the slope set above.
	world->set_grid_hgt(koord(31, 10), z + 1);
	world->set_grid_hgt(koord(32, 10), z + 1);
	EXPECT_TRUE(world->square_is_free(koord(30, 10), 1, 1, nullptr, temperate));
	EXPECT_FALSE(world->square_is_free(koord(31, 10), 1, 1, nullptr, temperate));

	// An object that may not be removed takes the tile.
	auto *house = new test_obj_t(obj_t::gebaeude);
	// Slot 3 has no player in these worlds, but the number still counts as an owner and bars
	// removal, see OwnersAndDeletion.
	house->set_owner_nr(3);
	surface(2, 20)->obj_add(house);
	EXPECT_FALSE(world->square_is_free(koord(2, 20), 1, 1, nullptr, temperate));
}

// Compares find_squares with a plain search built on square_is_free, over land mixed enough that
// each ground for refusal turns up. The order of the results has to match too.
TEST_F(PlacementTest, FindSquaresAsTheTestByTile)
{
	// Uneven land: flat tiles at two heights, slopes, tiles of another climate and tiles that may not be cleared.
	std::mt19937 pick(11);
	for (sint16 y = 0; y < 30; y++) {
		for (sint16 x = 0; x < 40; x++) {
			grund_t *gr = surface(x, y);
			// Four of the twelve outcomes alter the tile, so about two thirds stay plain. The
			// fixed seed gives the same land on every run.
			switch (pick() % 12) {
			case 0:
				gr->set_hoehe(sint8(gr->get_hoehe() + 1));
				break;
			case 1:
				gr->set_grund_hang(slope_t::rising_north);
				break;
			case 2:
				world->access(koord(x, y))->set_climate(desert_climate);
				break;
			case 3: {
				auto *house = new test_obj_t(obj_t::gebaeude);
				house->set_owner_nr(3);
				gr->obj_add(house);
				break;
			}
			default:
				break;
			}
		}
	}
	// The search as it was, one square and one tile after the other, skipping to the row that failed.
	const auto by_tile = [this](sint16 w, sint16 h, climate_bits cl, sint16 old_x, sint16 old_y) {
		std::vector<koord> found;
		// The bound leaves out the last square that would fit: with w = 5 the columns end at 34,
		// though 35 + 5 = 40 would still be on the map. find_squares has the same limit.
		for (sint16 x = 0; x < 40 - w; x++) {
			// Resuming skips rows above old_y just in the columns before old_x. From old_x on,
			// each column starts at row 0 again.
			for (sint16 y = x < old_x ? old_y : 0; y < 30 - h; y++) {
				// Starts at the current row, so a refusal that reports no row still lets the loop
				// move on by one.
				int last_y = y;
				if (world->square_is_free(koord(x, y), w, h, &last_y, cl)) {
					// Inserting at the front puts the last square found first, as in the list from
					// find_squares.
					found.insert(found.begin(), koord(x, y));
				}
				else {
					// Each start from y to the failing row would include that row again. With h =
					// 4, y = 3 and a failure in row 5, the loop increment continues at row 6.
					y = sint16(last_y);
				}
			}
		}
		return found;
	};
	const climate_bits temperate = 1 << temperate_climate;
	const climate_bits both = temperate | (1 << desert_climate);
	// Sizes 39 x 1 and 1 x 29 leave a single column or row of starts, and the case with 10, 20
	// resumes an earlier search.
	const struct {
		sint16 w, h;
		climate_bits cl;
		sint16 old_x, old_y;
	} cases[] = {{1, 1, temperate, 0, 0}, {2, 2, temperate, 0, 0}, {3, 2, both, 0, 0}, {2, 4, both, 0, 0},
	    {5, 5, both, 0, 0}, {2, 2, both, 10, 20}, {39, 1, both, 0, 0}, {1, 29, both, 0, 0}};
	uint32 total = 0;
	for (const auto &[w, h, cl, old_x, old_y] : cases) {
		// The caller owns the returned list.
		std::unique_ptr<slist_tpl<koord>> list(world->find_squares(w, h, cl, old_x, old_y));
		const std::vector<koord> found(list->begin(), list->end());
		EXPECT_EQ(found, by_tile(w, h, cl, old_x, old_y)) << w << " x " << h;
		total += list->get_count();
	}
	// Guards against a comparison of empty lists, which would pass without proving anything.
	EXPECT_GT(total, 100u) << "the land leaves room for some squares";
}

TEST_F(PlacementTest, FindSquares)
{
	const climate_bits temperate = 1 << temperate_climate;
	std::unique_ptr<slist_tpl<koord>> all(world->find_squares(5, 5, temperate, 0, 0));
	// 35 columns times 25 rows make 875 squares, with (34, 24) as the last start.
	EXPECT_EQ(all->get_count(), (40 - 5) * (30 - 5));
	EXPECT_EQ(all->front(), koord(34, 24)) << "the last found comes first";
	for (const koord k : *all) {
		EXPECT_LT(k.x + 5, 40);
		EXPECT_LT(k.y + 5, 30);
	}
	std::unique_ptr<slist_tpl<koord>> resumed(world->find_squares(5, 5, temperate, 10, 20));
	for (const koord k : *resumed) {
		EXPECT_TRUE(k.x >= 10 || k.y >= 20) << k.get_str();
	}
	// Of the 875 squares, the 10 columns before old_x lose their first 20 rows, which leaves 675.
	EXPECT_EQ(resumed->get_count(), (40 - 5) * 25 - 10 * 20);
	// A width equal to the map leaves 40 - 40 = 0 columns to try.
	std::unique_ptr<slist_tpl<koord>> too_wide(world->find_squares(40, 1, temperate, 0, 0));
	EXPECT_TRUE(too_wide->empty());

	// A blocked tile rules out every rectangle over it.
	surface(12, 12)->set_grund_hang(slope_t::rising_north);
	std::unique_ptr<slist_tpl<koord>> blocked(world->find_squares(2, 2, temperate, 0, 0));
	for (const koord k : *blocked) {
		EXPECT_FALSE(k.x >= 11 && k.x <= 12 && k.y >= 11 && k.y <= 12) << k.get_str();
	}
	// A 2 x 2 square covers (12, 12) from four starts, x and y each 11 or 12, so 38 * 28 = 1064
	// drops to 1060.
	EXPECT_EQ(blocked->get_count(), 38 * 28 - 4);
}

TEST_F(PlacementTest, WaterAreasMarksAndClimates)
{
	EXPECT_FALSE(world->is_water(koord(0, 0), koord(2, 2)));
	// An area of size zero has no tile that could be land, so it counts as water even on dry
	// ground.
	EXPECT_TRUE(world->is_water(koord(0, 0), koord(0, 0)));
	// Two by two tiles have three by three corners, and one corner left above the water would make
	// its tile land.
	for (sint16 x = 0; x < 3; x++) {
		for (sint16 y = 0; y < 3; y++) {
			world->set_grid_hgt(koord(x, y), world->get_groundwater());
		}
	}
	EXPECT_TRUE(world->is_water(koord(0, 0), koord(2, 2)));
	EXPECT_FALSE(world->is_water(koord(39, 29), koord(1, 1))) << "the far corner lies outside the grid";

	// The height of 100 is far above the ground and the surface is marked all the same. The size
	// counts tiles, so 3 and 4 are marked and 5 is not.
	world->mark_area(koord3d(3, 3, 100), koord(2, 2), true);
	EXPECT_TRUE(surface(4, 4)->get_flag(grund_t::marked));
	EXPECT_FALSE(surface(5, 4)->get_flag(grund_t::marked));
	world->mark_area(koord3d(3, 3, 100), koord(2, 2), false);
	EXPECT_FALSE(surface(4, 4)->get_flag(grund_t::marked));
	// The area would reach tile (42, 32). It has to be cut at the map edge and still mark the last
	// tile.
	world->mark_area(koord3d(38, 28, 0), koord(5, 5), true);
	EXPECT_TRUE(surface(39, 29)->get_flag(grund_t::marked));

	planquadrat_t *plan = world->access(koord(7, 7));
	plan->set_climate_transition_flag(0xA8);
	world->set_climate(koord(7, 7), arctic_climate, false);
	EXPECT_EQ(plan->get_climate(), arctic_climate);
	// The climate sits in the low three bits and the transition flags in the five above. 0xA8 uses
	// just the upper five, so the mask shows that the new climate left them alone.
	EXPECT_EQ(plan->get_climate_data() & 0xF8, 0xA8);
	world->set_climate(koord(-1, 7), arctic_climate, false);
}

TEST(World, ConvoyListTakesEachConvoyOnce)
{
	karte_t world;
	// A convoy enters itself in the current world's list when constructed, so the world must exist
	// first and the add_convoi below has to find it already there.
	auto *a = new convoi_t(nullptr);
	auto *b = new convoi_t(nullptr);
	world.add_convoi(a->self_handle());
	EXPECT_THAT(world.convoys(), ElementsAre(a->self_handle(), b->self_handle()));
	world.rem_convoi(a->self_handle());
	EXPECT_THAT(world.convoys(), ElementsAre(b->self_handle()));
	// Removing a convoy that is no longer listed changes nothing.
	world.rem_convoi(a->self_handle());
	EXPECT_EQ(world.convoys().get_count(), 1u);
	world.add_convoi(a->self_handle());
	// The handle is copied before destroy, since b must not be used afterwards. The copy has to
	// notice that its convoy is gone.
	const convoihandle_t gone = b->self_handle();
	b->destroy();
	EXPECT_FALSE(gone.is_bound());
	EXPECT_THAT(world.convoys(), ElementsAre(a->self_handle()));
	// Teardown destroys the rest.
	world.destroy();
	EXPECT_TRUE(world.convoys().empty());
}

/// A convoy that counts its steps and may leave the world during one.
struct stepping_convoy_t : convoi_t {
	stepping_convoy_t(std::vector<int> &log, int id, bool leaves) : convoi_t(nullptr), log(log), id(id), leaves(leaves) {}
	void step() override
	{
		// Logs before leaving, because no member may be touched once destroy has run.
		log.push_back(id);
		if (leaves) {
			destroy();
		}
	}
	std::vector<int> &log;
	int id;
	bool leaves;
};

// Stepping from the end keeps the walk intact when a convoy leaves: its removal shifts just the
// entries behind it, which have had their turn. Convoys 4 and 2 leave in the first round, and 3
// and 1 must still be stepped once each.
TEST(World, ConvoysStepFromTheLastAndMayLeaveOnTheWay)
{
	karte_t world;
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 8;
	world.init(&sets, flat_grid(sets).data());
	std::vector<int> log;
	for (int id = 1; id <= 5; id++) {
		new stepping_convoy_t(log, id, id == 4 || id == 2);
	}
	world.step();
	EXPECT_THAT(log, ElementsAre(5, 4, 3, 2, 1));
	EXPECT_EQ(world.convoys().get_count(), 3u);
	log.clear();
	world.step();
	EXPECT_THAT(log, ElementsAre(5, 3, 1));
}

TEST(World, OwnersAndDeletion)
{
	karte_t world;
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 4;
	world.init(&sets, flat_grid(sets).data());
	player_t *first = world.get_player(0), *public_player = world.get_public_player();
	test_obj_t unowned(obj_t::baum);
	EXPECT_EQ(unowned.get_owner(), nullptr);
	// A null result means the object may be removed; otherwise the text gives the reason.
	EXPECT_EQ(unowned.is_deletable(first), nullptr);
	EXPECT_EQ(unowned.is_deletable(nullptr), nullptr);
	test_obj_t owned(obj_t::gebaeude);
	owned.set_owner(first);
	EXPECT_EQ(owned.get_owner(), first);
	EXPECT_EQ(owned.is_deletable(first), nullptr);
	EXPECT_EQ(owned.is_deletable(public_player), nullptr);
	EXPECT_STREQ(owned.is_deletable(nullptr), "Der Besitzer erlaubt das Entfernen nicht");
	owned.set_owner_nr(3);
	EXPECT_EQ(owned.get_owner(), nullptr) << "an empty slot";
	// An owner number without a player still protects the object from other players, unlike no
	// owner at all. The public player may remove it in either case.
	EXPECT_STREQ(owned.is_deletable(first), "Der Besitzer erlaubt das Entfernen nicht");
	EXPECT_EQ(owned.is_deletable(public_player), nullptr);
	owned.set_owner(nullptr);
	// Setting no owner stores the number 15.
	EXPECT_EQ(owned.get_owner_nr(), 15);
	// Both objects live on the stack and were never added to a tile, so they are flagged as such
	// before their destructors run.
	unowned.set_flag(obj_t::not_on_map);
	owned.set_flag(obj_t::not_on_map);
}

TEST(World, ObjectRotation)
{
	karte_t world;
	settings_t sets = env_t::default_settings;
	sets.size_x = 10;
	sets.size_y = 6;
	world.init(&sets, flat_grid(sets).data());
	// A turn makes the new x offset -2 * y and the new y offset x / 2, cut towards zero: (-3, 2)
	// becomes (-4, -1). The object with x offset 0 keeps its offsets.
	const struct {
		sint8 xoff, yoff, want_x, want_y;
	} cases[] = {{8, 4, -8, 4}, {0, 6, 0, 6}, {-3, 2, -4, -1}, {1, -7, 14, 0}};
	for (const auto &[xoff, yoff, want_x, want_y] : cases) {
		test_obj_t o(obj_t::baum, xoff, yoff);
		o.set_pos(koord3d(2, 1, 3));
		o.set_flag(obj_t::not_on_map);
		o.rotate90();
		EXPECT_EQ(o.get_xoff(), want_x);
		EXPECT_EQ(o.get_yoff(), want_y);
		// The new x is counted from the old height of the map, 6 - 1 - 1 = 4, and the new y is the
		// old x. The z stays.
		EXPECT_EQ(o.get_pos(), koord3d(4, 2, 3));
	}
}

TEST(World, PlayerColoursAndNames)
{
	player_t player(3);
	// The default name counts one below the slot number.
	EXPECT_STREQ(player.get_name(), "player 2");
	player.set_player_color(16, 40);
	EXPECT_EQ(player.get_player_color1(), 16);
	EXPECT_EQ(player.get_player_color2(), 40);
	EXPECT_EQ(player.get_player_nr(), 3);
	EXPECT_EQ(player.get_ai_id(), 1);
	player.set_name("Rails");
	EXPECT_STREQ(player.get_name(), "Rails");
}

TEST(World, MessageFlags)
{
	message_t msg;
	int t, w, a, i;
	msg.get_message_flags(&t, &w, &a, &i);
	// Each value is a set of bits, one per message type. 65407 is 65535 - 128, so bit 7 is
	// missing; it is set in the third value, 640 = 512 + 128.
	EXPECT_THAT((std::array{t, w, a, i}), ElementsAre(65407, 264, 640, 0)) << "all but type 7 in the ticker";
	msg.set_message_flags(1, 2, 3, 4);
	msg.get_message_flags(&t, &w, &a, &i);
	EXPECT_THAT((std::array{t, w, a, i}), ElementsAre(1, 2, 3, 4));
}

TEST(World, ViewportMovesByWholeTiles)
{
	karte_t world;
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 32;
	world.init(&sets, flat_grid(sets).data());
	viewport_t *view = world.get_viewport();
	view->metrics_updated();
	const sint16 t = tile_raster_width;
	// One tile width to the side moves the position by one tile on both axes, in opposite
	// directions, and the 3 pixels left over stay as the fine offset. The remainder keeps its
	// sign, as the move the other way shows.
	view->change_world_position(koord(5, 5), t + 3, 0);
	EXPECT_EQ(view->get_world_position(), koord(4, 6));
	EXPECT_EQ(view->get_x_off(), 3);
	view->change_world_position(koord(5, 5), -(t + 3), 0);
	EXPECT_EQ(view->get_world_position(), koord(6, 4));
	EXPECT_EQ(view->get_x_off(), -3);
	view->change_world_position(koord(5, 5), 0, t / 4);
	EXPECT_EQ(view->get_world_position(), koord(4, 4)) << "a quarter tile down is half a tile";
	// Clears the flag left by the moves above, so that the next check sees the effect of the
	// repeated move alone.
	world.unset_dirty();
	view->change_world_position(koord(5, 5), 0, t / 4);
	EXPECT_FALSE(world.is_dirty()) << "the same place again";
}

TEST(World, ANewWorldNamesThingsInTheLanguageItIsMadeIn)
{
	karte_t world;
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 16;
	const char *const before = env_t::language_iso;
	const struct {
		// The recorded language differs from the current one in each case, so a right result can't
		// be the old entry left in place. A regional code such as pt_BR is cut to pt.
		const char *language, *recorded, *named;
	} cases[] = {{"de", "en", "de"}, {"en", "fr", "en"}, {"pt_BR", "en", "pt"}};
	for (const auto &[language, recorded, named] : cases) {
		SCOPED_TRACE(language);
		env_t::language_iso = language;
		snprintf(sets.name_language_iso, sizeof(sets.name_language_iso), "%s", recorded);
		world.init(&sets, flat_grid(sets).data());
		EXPECT_STREQ(world.get_settings().name_language_iso, named);
	}
	env_t::language_iso = before;
}

/// The passing lane's side as the vehicles see it.
struct lane_probe_t : vehicle_base_t {
	// Deriving from the vehicle class gives the test access to the offset table.
	static sint8 first_offset() { return overtaking_base_offsets[0][0]; }
};

TEST(World, NewAndLoadedWorldsSetThePassingLaneForTheirDrivingSide)
{
	const temp_dir_t dir;
	const std::string path = dir.path("side.sve");
	karte_t world;
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 8;
	for (const auto &[drive_left, offset] : {std::pair{true, -12}, {false, 12}}) {
		SCOPED_TRACE(drive_left);
		sets.drive_left = drive_left;
		// Sets the wrong side on purpose. The table is shared by all vehicles, so without this a
		// right value could be left over from before; the same is done ahead of the load.
		vehicle_base_t::set_overtaking_offsets(!drive_left);
		world.init(&sets, flat_grid(sets).data());
		EXPECT_EQ(lane_probe_t::first_offset(), offset) << "a new world";
		ASSERT_TRUE(world.save(path.c_str(), false, SAVEGAME_VERSION, true));
		vehicle_base_t::set_overtaking_offsets(!drive_left);
		ASSERT_TRUE(world.load(path.c_str()));
		EXPECT_EQ(lane_probe_t::first_offset(), offset) << "a loaded world";
	}
	// Closes all windows so that none is carried into a later test.
	destroy_all_win(true);
}

TEST(World, ANewWorldEndsTheNetworkGameOfTheOldOne)
{
	karte_t world;
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 16;
	// Network mode is global. The client half at the end leaves it switched off.
	env_t::networkmode = true;
	{
		SCOPED_TRACE("a server keeps listening without its players");
		socket_list_t::reset();
		// Each pair is two connected local sockets, so no port is opened. The first end goes into
		// the socket list and the second stays with the test, which closes it.
		int listening[2], player[2];
		ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, listening), 0);
		ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, player), 0);
		socket_list_t::add_server(listening[0]);
		socket_list_t::add_client(player[0]);
		// The server socket was added first and has entry 0, so the player is entry 1.
		socket_list_t::change_state(1, socket_info_t::playing);
		// A port other than zero makes this process the server, which decides whether init keeps
		// the network game or leaves it.
		network_server_port = 4000;
		world.init(&sets, flat_grid(sets).data());
		EXPECT_EQ(socket_list_t::get_playing_clients(), 0u);
		EXPECT_FALSE(socket_list_t::get_client(1).is_active());
		EXPECT_EQ(socket_list_t::get_client(0).state, socket_info_t::server);
		EXPECT_TRUE(env_t::networkmode);
		// Ends the server role before the client half starts.
		network_core_shutdown();
		close(listening[1]);
		close(player[1]);
	}
	{
		SCOPED_TRACE("a client leaves");
		env_t::networkmode = true;
		network_activate();
		// Stands in for the link to a server and must live until the checks are done.
		const quiet_server_connection_t server;
		world.init(&sets, flat_grid(sets).data());
		EXPECT_FALSE(env_t::networkmode);
		EXPECT_EQ(socket_list_t::get_playing_clients(), 0u);
		EXPECT_FALSE(network_is_active());
	}
}

} // namespace
