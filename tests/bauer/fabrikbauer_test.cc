/*
 * Tests how the factory builder judges sites, chooses kinds and spreads factories and attractions
 * over a flat map of 32 x 32 squares. Kinds are made in code and factories put straight into the
 * world's list; new_world() then turns that list and the spacing settings into the map of marked
 * squares, so it has to follow changes to either. The site checks read those marks along with
 * roads, water, trees and climates. Further tests cover the choice of consumers and producers, the
 * turning of supply trees, and the search for a place.
 */
#include <gtest/gtest.h>

#include "bauer/hausbauer_support.h"
#include "boden/wasser.h"
#include "obj/gebaeude.h"
#include "utils/velrandom.h"
#include "velfab.h"
#include "velplan.h"

namespace {

class FactorySiteTest : public house_test_t {
protected:
	FactorySiteTest()
	{
		// Both registries are emptied, because the tests count kinds or expect one certain kind to
		// be chosen.
		hausbauer_t::reset();
		factory_builder_t::reset();
		make_world(32, 32);
		world->get_settings().min_factory_spacing = 5;
		coal = goods("Coal");
		steel = goods("Steel");
	}

	/// A factory of the world with its building's footprint at pos.
	fabrik_t *place_factory(const factory_desc_t *desc, koord pos, uint8 rotate = 0)
	{
		auto *fab = new fabrik_t(surface(pos.x, pos.y)->get_pos(), nullptr, desc);
		fab->set_rotate(rotate);
		world->add_fab(fab);
		return fab;
	}

	void add_trees(koord k, int n)
	{
		for (int i = 0; i < n; i++) {
			// The site check only needs objects of the tree type, so plain test objects stand in
			// for real trees.
			ASSERT_TRUE(surface(k.x, k.y)->obj_add(new test_obj_t(obj_t::baum)));
		}
	}

	goods_desc_t *coal, *steel;
};

TEST_F(FactorySiteTest, AnOldKindCountsItsProductionPerTile)
{
	factory_desc_t *works = make_factory("works", koord(2, 3), {}, {steel});
	// The flag says that 5 is meant per tile. Registering multiplies it by the 2 x 3 tiles to 30
	// and drops the flag.
	works->productivity = factory_desc_t::PRODUCTIVITY_PER_TILE | 5;
	factory_builder_t::register_desc(works);
	EXPECT_EQ(works->productivity, 30);
	EXPECT_EQ(factory_builder_t::get_desc("works"), works);
}

TEST_F(FactorySiteTest, AFactoryThatSuppliesItselfEndsTheProgram)
{
	make_factory("loop", koord(1, 1), {coal}, {coal});
	// The death test runs the call in a child process, so the end of the program does not end the
	// other tests.
	EXPECT_DEATH(factory_builder_t::successfully_loaded(), "cannot be its own input");
}

TEST_F(FactorySiteTest, TheSpacingMapMarksTheSquaresAroundEachFactoryButNotTheLastRowAndColumn)
{
	const factory_desc_t *mill = make_factory("mill", koord(2, 2), {}, {coal});
	const factory_desc_t *yard = make_factory("yard", koord(3, 1), {}, {steel});
	place_factory(mill, koord(10, 10));
	place_factory(yard, koord(27, 28), 1); // turned: 1 x 3, reaching past the last column and row
	factory_builder_t::new_world();
	// The footprint grows by 5 squares on each side and is cut off before column and row 31. The
	// turned yard at (27, 28) would reach x = 32 and y = 35, but its marks end at 30.
	const auto marked_by = [](sint16 x, sint16 y, koord pos, koord size) {
		return x >= pos.x - 5 && x < pos.x + size.x + 5 && y >= pos.y - 5 && y < pos.y + size.y + 5 && x < 31 &&
		    y < 31 && x >= 0 && y >= 0;
	};
	for (sint16 y = 0; y < 32; y++) {
		for (sint16 x = 0; x < 32; x++) {
			const bool expected =
			    marked_by(x, y, koord(10, 10), koord(2, 2)) || marked_by(x, y, koord(27, 28), koord(1, 3));
			ASSERT_EQ(factory_builder_t::is_marked(koord(x, y)), expected) << x << "," << y;
		}
	}
	// Edges stated by hand: 5 to 16 around the mill.
	EXPECT_TRUE(factory_builder_t::is_marked(koord(5, 16)));
	EXPECT_FALSE(factory_builder_t::is_marked(koord(4, 10)));
	EXPECT_FALSE(factory_builder_t::is_marked(koord(17, 10)));
	// The yard's reach in x includes 31, yet the last column stays unmarked.
	EXPECT_FALSE(factory_builder_t::is_marked(koord(31, 30)));
	EXPECT_EQ(factory_builder_t::get_distance(), world->get_settings().max_factory_spacing);
	world->get_settings().max_factory_spacing_percentage = 50;
	// The distance is worked out here and not when the setting changes: 50 percent of the 32
	// squares is 16.
	factory_builder_t::new_world();
	EXPECT_EQ(factory_builder_t::get_distance(), 16);
}

TEST_F(FactorySiteTest, ALandSiteIsRefusedOnlyForAMarkedOrigin)
{
	place_factory(make_factory("mill", koord(2, 2), {}, {coal}), koord(10, 10));
	factory_builder_t::new_world();
	// The mill marks 5 to 16 on both axes, so (5, 5) is the first marked origin on the diagonal. A
	// 2 x 2 site at (31, 30) would need column 32, which the map does not have.
	const struct {
		koord pos, size;
		bool expected;
	} cases[] = {
	    {koord(5, 5), koord(1, 1), false},   // marked origin
	    {koord(3, 3), koord(3, 3), true},    // origin free, the rest marked
	    {koord(31, 30), koord(2, 2), false}, // reaching off the map
	    {koord(-1, 3), koord(1, 1), false},
	    {koord(20, 20), koord(4, 4), true},
	};
	for (const auto &[pos, size, expected] : cases) {
		EXPECT_EQ(
		    factory_builder_t::check_construction_site(pos, size, factory_desc_t::land, true, ALL_CLIMATES), expected)
		    << pos.x << "," << pos.y;
	}
}

TEST_F(FactorySiteTest, EachPlacementLooksAtTheCornersOfTheRingAroundTheSite)
{
	factory_builder_t::new_world();
	using enum factory_desc_t::site_t;
	// The 2 x 2 site at (20, 10) has its ring corners at (19, 9), (22, 9), (19, 12) and (22, 12).
	const koord site(20, 10);
	// Each case puts one road or one water square on an otherwise empty map and takes it away
	// again, so that it alone decides the answer.
	const struct {
		factory_desc_t::site_t placement;
		koord at;
		bool expected;
	} cases[] = {
	    {city, koord(22, 12), true}, {city, koord(19, 9), true},
	    {city, koord(22, 11), false}, // a road along the side is not enough
	    {city, koord(23, 13), false}, {shore, koord(19, 12), true},
	    {shore, koord(21, 12), false}, // water only along an edge
	};
	for (const auto &[placement, at, expected] : cases) {
		if (placement == city) {
			lay(at.x, at.y, road, ribi_t::northsouth);
			EXPECT_EQ(factory_builder_t::check_construction_site(site, koord(2, 2), city, true, ALL_CLIMATES), expected)
			    << at.x << "," << at.y;
			surface(at.x, at.y)->weg_entfernen(road_wt, true);
		}
		else {
			// Changing the climate of the square is enough to make it count as water for the shore
			// check.
			world->set_climate(at, water_climate, false);
			EXPECT_EQ(
			    factory_builder_t::check_construction_site(site, koord(2, 2), shore, true, ALL_CLIMATES), expected)
			    << at.x << "," << at.y;
			world->set_climate(at, temperate_climate, false);
		}
	}
	EXPECT_FALSE(factory_builder_t::check_construction_site(site, koord(2, 2), river, true, ALL_CLIMATES));
	world->get_settings().river_number = 0;
	EXPECT_TRUE(factory_builder_t::check_construction_site(site, koord(2, 2), river, true, ALL_CLIMATES))
	    << "without rivers on the map every river site is taken";
	// The mill marks x = 20 to 30 and y = 9 to 19, which covers the site and its ring corner at
	// (22, 12). Rivers are still set to 0, so the marks alone cause the refusal.
	place_factory(make_factory("mill", koord(1, 1), {}, {coal}), koord(25, 14));
	factory_builder_t::new_world();
	EXPECT_FALSE(factory_builder_t::check_construction_site(site, koord(2, 2), river, true, ALL_CLIMATES))
	    << "a marked square on the ring refuses the site";
}

TEST_F(FactorySiteTest, AForestSiteNeedsTreesOnItsOwnSquares)
{
	factory_builder_t::new_world();
	const koord site(8, 8);
	// A 2 x 2 forest needs 2 * 2 + 2 + 2 = 8 trees.
	for (const koord d : {koord(0, 0), koord(1, 0), koord(0, 1)}) {
		add_trees(site + d, 2);
	}
	add_trees(site + koord(-1, -1), 5); // the ring does not count
	// Three squares with 2 trees and this one make 7, one short of the 8 needed. The five on the
	// ring would have been enough if they counted.
	add_trees(site + koord(1, 1), 1);
	EXPECT_FALSE(
	    factory_builder_t::check_construction_site(site, koord(2, 2), factory_desc_t::forest, true, ALL_CLIMATES));
	add_trees(site + koord(1, 1), 1);
	EXPECT_TRUE(
	    factory_builder_t::check_construction_site(site, koord(2, 2), factory_desc_t::forest, true, ALL_CLIMATES));
	// The 8 trees still stand, but the setting overrules them.
	world->get_settings().no_trees = true;
	EXPECT_FALSE(
	    factory_builder_t::check_construction_site(site, koord(2, 2), factory_desc_t::forest, true, ALL_CLIMATES));
}

TEST_F(FactorySiteTest, AFactoryOnWaterGetsThreeSquaresOfWaterAllAround)
{
	const factory_desc_t *rig = make_factory("rig", koord(1, 1), {}, {coal}, factory_desc_t::water);
	factory_builder_t::new_world();
	const auto flood = [&](koord from, koord size) {
		for (sint16 y = from.y; y < from.y + size.y; y++) {
			for (sint16 x = from.x; x < from.x + size.x; x++) {
				// The surface itself is replaced by water ground; a changed climate alone is not
				// used here.
				world->access(koord(x, y))->kartenboden_setzen(new wasser_t(koord3d(x, y, 0)));
			}
		}
	};
	// A 1 x 1 rig with three squares on each side needs 1 + 3 + 3 = 7 both ways. The first flood
	// is 7 wide but covers only rows 10 to 15; row 16 completes it.
	flood(koord(10, 10), koord(7, 6));
	EXPECT_EQ(factory_builder_t::find_random_construction_site(
	              koord(10, 10), 0, koord(1, 1), factory_desc_t::water, rig->get_building(), false, 100),
	    koord3d::invalid)
	    << "6 rows of water are too few";
	flood(koord(10, 16), koord(7, 1));
	// With radius 0 the search tries just the 7 x 7 area that starts at (10, 10). It returns the
	// place of the rig and not the corner of the area: three squares in, at (13, 13).
	EXPECT_EQ(factory_builder_t::find_random_construction_site(
	              koord(10, 10), 0, koord(1, 1), factory_desc_t::water, rig->get_building(), false, 100),
	    surface(13, 13)->get_pos());
	EXPECT_TRUE(factory_builder_t::check_construction_site(koord(10, 10), koord(0, 0), factory_desc_t::water, true, 0))
	    << "an empty rectangle is water";
}

TEST_F(FactorySiteTest, TheRandomWalkFindsAFreeSiteNearbyWithOneRandomNumber)
{
	const factory_desc_t *mill = make_factory("mill", koord(2, 2), {}, {coal});
	factory_builder_t::new_world();
	// Twenty seeds give different random starts, and each must lead to a free site within the
	// radius of 4.
	for (uint32 seed = 0; seed < 20; seed++) {
		setvelrand(seed, KEEP_SEED);
		const koord3d site = factory_builder_t::find_random_construction_site(
		    koord(16, 16), 4, koord(2, 2), factory_desc_t::land, mill->get_building(), false, 1000);
		ASSERT_NE(site, koord3d::invalid) << seed;
		EXPECT_LE(std::abs(site.x - 16), 4);
		EXPECT_LE(std::abs(site.y - 16), 4);
		EXPECT_TRUE(world->square_is_free(site.get_2d(), 2, 2, nullptr, ALL_CLIMATES));
	}
	// No free site: every square is marked.
	world->get_settings().min_factory_spacing = 40;
	place_factory(mill, koord(16, 16));
	factory_builder_t::new_world();
	EXPECT_EQ(factory_builder_t::find_random_construction_site(
	              koord(16, 16), 4, koord(2, 2), factory_desc_t::land, mill->get_building(), false, 1000),
	    koord3d::invalid);
}

TEST_F(FactorySiteTest, ConsumersAreChosenAmongPowerPlantsOrTheOthers)
{
	// Without a registered consumer the answer is nullptr, which callers have to expect.
	EXPECT_EQ(factory_builder_t::get_random_consumer(true, ALL_CLIMATES, 0), nullptr);
	factory_desc_t *plant = make_factory("plant", koord(1, 1), {coal}, {});
	plant->electricity_producer = true;
	factory_desc_t *shop = make_factory("shop", koord(1, 1), {steel}, {});
	factory_desc_t *arctic_shop = make_factory("arctic shop", koord(1, 1), {steel}, {});
	// Climates are a set of bits, one for each climate, so this shop is allowed in the arctic
	// alone.
	const_cast<building_desc_t *>(arctic_shop->get_building())->allowed_climates = 1 << arctic_climate;
	factory_desc_t *future_shop = make_factory("future shop", koord(1, 1), {steel}, {});
	for (factory_desc_t *f : {shop, future_shop}) {
		const_cast<building_desc_t *>(f->get_building())->allowed_climates = 1 << temperate_climate;
	}
	// Dates count in months. The shop appears in the year 2100, after the date of 2000 asked for
	// below.
	const_cast<building_desc_t *>(future_shop->get_building())->intro_date = 2100 * 12;
	make_factory("mine", koord(1, 1), {}, {coal});
	// Just one kind fits each question, so the seed must not matter. For the temperate one the
	// plant fails as a power producer, the arctic shop by climate, the future shop by date, and
	// the mine because it consumes nothing.
	for (uint32 seed = 0; seed < 10; seed++) {
		setvelrand(seed, KEEP_SEED);
		EXPECT_EQ(factory_builder_t::get_random_consumer(true, ALL_CLIMATES, 0), plant);
		EXPECT_EQ(factory_builder_t::get_random_consumer(false, 1 << temperate_climate, 2000 * 12), shop);
	}
	EXPECT_EQ(factory_builder_t::get_random_consumer(false, 1 << arctic_climate, 0), arctic_shop);
}

TEST_F(FactorySiteTest, ProducersAreCountedBySlot)
{
	factory_desc_t *twice = make_factory("twice", koord(1, 1), {}, {coal, coal});
	make_factory("once", koord(1, 1), {}, {coal, steel});
	factory_desc_t *idle = make_factory("idle", koord(1, 1), {}, {coal});
	idle->chance = 0;
	// The kind with two coal slots counts twice and "once" adds one, which makes 3. The idle kind
	// has a chance of 0 and is left out.
	EXPECT_EQ(factory_builder_t::count_producers(coal, 0), 3);
	EXPECT_EQ(factory_builder_t::count_producers(steel, 0), 1);
	weighted_vector_tpl<const factory_desc_t *> list;
	factory_builder_t::find_producer(list, coal, 0);
	// The list holds each kind once, however many slots it has, and "once" stands before "twice"
	// although it was made later.
	ASSERT_EQ(list.get_count(), 2u);
	EXPECT_STREQ(list[0]->get_name(), "once");
	EXPECT_EQ(list[1], twice);
}

TEST_F(FactorySiteTest, ASupplyTreeTurnsOnlyWhenEveryBuildingInItCan)
{
	goods_desc_t *ore = goods("Ore");
	// Layout 0 of a 2 x 1 building is tiles 0 and 1; layout 1 (1 x 2) tiles 2 at (0, 0) and 3 at (0, 1).
	const struct {
		uint8 layouts;
		std::set<size_t> blank;
		bool expected;
	} cases[] = {
	    {1, {}, false},     // not square, one layout
	    {2, {}, true},      // all tiles show
	    {2, {0, 2}, true},  // (0, 0) turned lands on (0, 0) of layout 1
	    {2, {0, 3}, false}, // the blank tile turns elsewhere
	};
	for (const auto &[layouts, blank, expected] : cases) {
		// Without the reset the mine of an earlier case would still supply ore, and the tree would
		// depend on it too.
		factory_builder_t::reset();
		factory_desc_t *works = make_factory("works", koord(1, 1), {ore}, {steel});
		factory_desc_t *mine = make_factory("mine", koord(2, 1), {}, {ore}, factory_desc_t::land, layouts, blank);
		EXPECT_EQ(factory_builder_t::can_rotate(mine->get_building()), expected) << int(layouts);
		// The works of 1 x 1 can turn by itself, so the answer for the tree follows from its mine.
		EXPECT_EQ(factory_builder_t::can_factory_tree_rotate(works), expected) << int(layouts);
	}
	// Two factories supplying each other: the test ends.
	factory_builder_t::reset();
	// a needs ore from b, and b needs coal from a. The walk through the suppliers must stop at a
	// kind it has already seen, or it would never return.
	factory_desc_t *a = make_factory("a", koord(1, 1), {ore}, {coal});
	make_factory("b", koord(1, 1), {coal}, {ore});
	EXPECT_TRUE(factory_builder_t::can_factory_tree_rotate(a));
}

} // namespace

namespace {

TEST_F(FactorySiteTest, ThePlaceFinderFindsACitySiteOnlyDiagonallyOffARoad)
{
	factory_builder_t::new_world();
	lay(10, 10, road, ribi_t::northsouth);
	factory_site_searcher_t searcher(world.get(), factory_desc_t::city);
	// The 2 x 2 sites with (10, 10) at a corner of their ring, and no others on the map.
	std::vector<koord> passing;
	// The scan goes row by row, which fixes the order of the passing sites that the comparison
	// below relies on.
	for (sint16 y = 0; y < 32; y++) {
		for (sint16 x = 0; x < 32; x++) {
			if (searcher.is_area_ok(koord(x, y), 2, 2, ALL_CLIMATES)) {
				passing.push_back(koord(x, y));
			}
		}
	}
	// The ring around a 2 x 2 site at (8, 8) has its corners at 7 and 10 on both axes, so (10, 10)
	// is its lower right one. For (11, 11) the same road is the upper left corner.
	const std::vector<koord> corners = {koord(8, 8), koord(11, 8), koord(8, 11), koord(11, 11)};
	EXPECT_EQ(passing, corners);
	const koord found = searcher.find_place(koord(20, 20), 2, 2, ALL_CLIMATES);
	EXPECT_EQ(found, koord(11, 11)) << "the nearest of them to the start";
}

TEST_F(FactorySiteTest, LandAttractionsAreSpreadOnlyWhenATemperateOneExists)
{
	building_desc_t *ruin = make_building("ruin", building_desc_t::attraction_land, koord(2, 1));
	building_desc_t *igloo = make_building("igloo", building_desc_t::attraction_land, koord(1, 1));
	igloo->allowed_climates = 1 << arctic_climate;
	const auto count = [&](const building_desc_t *desc) {
		int n = 0;
		for (sint16 y = 0; y < 32; y++) {
			for (sint16 x = 0; x < 32; x++) {
				const auto *gb = static_cast<const gebaeude_t *>(surface(x, y)->suche_obj(obj_t::gebaeude));
				// Tiles are counted and not buildings, so one ruin of 2 x 1 adds 2.
				n += gb && gb->get_tile()->building == desc;
			}
		}
		return n;
	};
	hausbauer_t::register_desc(igloo);
	hausbauer_t::successfully_loaded();
	factory_builder_t::new_world();
	// Only the igloo is known so far and it is limited to the arctic, so none of the five is
	// built.
	factory_builder_t::distribute_attractions(5);
	EXPECT_EQ(count(igloo), 0) << "the temperate probe fails";

	hausbauer_t::register_desc(ruin);
	hausbauer_t::successfully_loaded();
	factory_builder_t::distribute_attractions(0);
	EXPECT_EQ(count(ruin), 0);
	// A fixed seed makes the climates drawn and the sites the same in every run.
	setvelrand(7, KEEP_SEED);
	factory_builder_t::distribute_attractions(3);
	// Each ruin covers two tiles; the climate drawn may pick the igloo too, which a temperate map refuses.
	EXPECT_EQ(count(ruin), 2 * 3);
	EXPECT_EQ(count(igloo), 0);
}

} // namespace
