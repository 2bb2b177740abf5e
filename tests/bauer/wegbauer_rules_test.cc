#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "support/flat_world.h"
#include "bauer/wegbauer_support.h"
#include "dataobj/settings.h"
#include "descriptor/building_desc.h"
#include "obj/gebaeude.h"
#include "obj/leitung.h"
#include "obj/transformer.h"
#include "utils/velrandom.h"
#include "veldepot.h"
#include "world/world_support.h"

namespace {

using bautyp_t = way_builder_t::bautyp_t;

/// Land at -1 with the ground water below it; from x = 8 on one step higher, so that column 7 rises east; a pond
/// at (1, 8) with its shore sloping down to it.
class StepRuleTest : public builder_test_t {
protected:
	StepRuleTest()
	{
		make_world(10, 10, [](sint16 x, sint16 y) -> sint8 {
			if (x >= 1 && x <= 2 && y >= 8 && y <= 9) {
				return -2;
			}
			return x >= 8 ? 0 : -1;
		});
	}

	/// Whether the builder of the kind may step from one tile to the next, and the cost.
	std::pair<bool, sint32> step(bautyp_t kind, const way_desc_t *desc, koord from, koord to, player_t *player)
	{
		way_builder_t builder(player);
		builder.init_builder(kind, desc);
		sint32 cost = -12345;
		const bool ok = builder.is_allowed_step(surface(from.x, from.y), surface(to.x, to.y), &cost);
		return {ok, ok ? cost : -1};
	}
};

TEST_F(StepRuleTest, TheWaysOfEveryKindStepAndPayByTheirRules)
{
	// Ways already on the map, each on its own tile.
	lay(2, 2, road, ribi_t::eastwest, company);    // a road along the step from (1, 2)
	lay(2, 3, track, ribi_t::northsouth, company); // track crossed by a step east
	lay(2, 4, track, ribi_t::eastwest, company);   // track along a step east: no crossing
	lay(5, 2, track, ribi_t::eastwest, company);   // the company's track
	lay(5, 3, track, ribi_t::eastwest, rival);     // a rival's track
	lay(5, 4, canal, ribi_t::eastwest);            // a canal
	lay(3, 5, road, ribi_t::northsouth, company);  // a straight road for a power line
	lay(3, 6, road, ribi_t::south);                // the dead end of a road
	lay(4, 6, road, ribi_t::all);                  // a junction
	auto *own_line = new leitung_t(surface(6, 6)->get_pos(), company);
	surface(6, 6)->obj_add(own_line);
	own_line->finish_rd();
	auto *rival_line = new leitung_t(surface(6, 5)->get_pos(), rival);
	surface(6, 5)->obj_add(rival_line);
	rival_line->finish_rd();
	auto *pump = new pumpe_t(surface(3, 1)->get_pos(), company);
	surface(3, 1)->obj_add(pump);

	const bautyp_t road_kind = way_builder_t::strasse, track_kind = way_builder_t::schiene,
	               canal_kind = way_builder_t::wasser, line_kind = way_builder_t::leitung,
	               tram_kind = way_builder_t::schiene_tram;
	const struct {
		const char *what;
		bautyp_t kind;
		const way_desc_t *desc;
		koord from, to;
		bool ok;
		sint32 cost;
	} cases[] = {
	    {"road over empty land", road_kind, road, {1, 1}, {1, 2}, true, 1},
	    {"road onto a road", road_kind, road, {1, 2}, {2, 2}, true, 0},
	    {"road across track", road_kind, road, {1, 3}, {2, 3}, true, 5},
	    {"road along track", road_kind, road, {1, 4}, {2, 4}, false, -1},
	    {"road up the slope", road_kind, road, {6, 1}, {7, 1}, true, 11},
	    {"road across the slope", road_kind, road, {7, 1}, {7, 2}, false, -1},
	    {"road into the pond", road_kind, road, {1, 6}, {1, 7}, true, 11},
	    {"road onto water", road_kind, road, {1, 7}, {1, 8}, false, -1},
	    {"road onto a pump", road_kind, road, {2, 1}, {3, 1}, false, -1},
	    {"track onto own track", track_kind, track, {4, 2}, {5, 2}, true, 1},
	    {"track over empty land", track_kind, track, {4, 1}, {5, 1}, true, 2},
	    {"track onto a rival's track", track_kind, track, {4, 3}, {5, 3}, false, -1},
	    {"track up the slope", track_kind, track, {6, 1}, {7, 1}, true, 12},
	    {"canal over land", canal_kind, canal, {4, 1}, {5, 1}, true, 25},
	    {"canal onto a canal", canal_kind, canal, {4, 4}, {5, 4}, true, 1},
	    {"canal onto water", canal_kind, canal, {1, 7}, {1, 8}, true, 1},
	    {"canal up the slope", canal_kind, canal, {6, 1}, {7, 1}, true, 45},
	    {"tram onto a road", tram_kind, tram, {1, 2}, {2, 2}, true, 3},
	    {"line across a straight road", line_kind, line, {2, 5}, {3, 5}, true, 15},
	    {"line along its own line", line_kind, line, {5, 6}, {6, 6}, true, 1},
	    {"line onto a rival's line", line_kind, line, {5, 5}, {6, 5}, false, -1},
	    {"line onto a road's dead end", line_kind, line, {2, 6}, {3, 6}, false, -1},
	    {"line onto a junction", line_kind, line, {5, 7}, {4, 6}, false, -1},
	    {"line over empty land", line_kind, line, {1, 1}, {1, 2}, true, 7},
	};
	for (const auto &[what, kind, desc, from, to, ok, cost] : cases) {
		EXPECT_EQ(step(kind, desc, from, to, company), std::pair(ok, cost)) << what;
	}
}

TEST_F(StepRuleTest, TheWorldMayStepOntoAnyPowerLineAndTheRoadJoinsTramWithoutACrossing)
{
	auto *rival_line = new leitung_t(surface(6, 5)->get_pos(), rival);
	surface(6, 5)->obj_add(rival_line);
	rival_line->finish_rd();
	EXPECT_EQ(step(way_builder_t::leitung, line, {5, 5}, {6, 5}, nullptr), std::pair(true, sint32(1)));
	EXPECT_EQ(
	    step(way_builder_t::leitung, line, {5, 5}, {6, 5}, world->get_public_player()), std::pair(true, sint32(1)));
	// Tram track along the step, in any direction: the road joins it.
	lay(2, 2, tram, ribi_t::northsouth, rival);
	EXPECT_EQ(step(way_builder_t::strasse, road, {1, 2}, {2, 2}, company), std::pair(true, sint32(5)));
}

TEST_F(StepRuleTest, EndsOfAWayAndSlopesOfAStep)
{
	way_builder_t builder(company);
	builder.init_builder(way_builder_t::strasse, road);
	sint32 cost;
	EXPECT_TRUE(builder.is_allowed_step(surface(7, 1), surface(7, 1), &cost)) << "a single slope holds an end";
	EXPECT_TRUE(builder.check_slope(surface(6, 1), surface(7, 1)));
	EXPECT_FALSE(builder.check_slope(surface(7, 1), surface(7, 2)));
	EXPECT_FALSE(builder.is_allowed_step(surface(1, 8), surface(1, 8), &cost)) << "water holds no road";
}

TEST_F(StepRuleTest, LevellingNeedsTheFlagNaturalGroundAndNoGroundNearby)
{
	way_builder_t builder(company);
	builder.init_builder(way_builder_t::strasse | way_builder_t::terraform_flag, road);
	sint32 cost;
	// Across the slope of column 7: the slope does not fit, but the ground may be levelled.
	ASSERT_TRUE(builder.is_allowed_step(surface(7, 1), surface(7, 2), &cost));
	uint8 from_slope = 99, to_slope = 99;
	// Along the slope's axis nothing needs to change.
	ASSERT_TRUE(builder.check_terraforming(surface(6, 1), surface(7, 1), &from_slope, &to_slope));
	EXPECT_EQ(from_slope, slope_t::flat);
	EXPECT_EQ(to_slope, slope_t::rising_east);
	// Northward across it the far edges lie equally high, so the shared edge comes down to them: each tile keeps
	// the raised corner of its far edge only.
	ASSERT_TRUE(builder.check_terraforming(surface(7, 2), surface(7, 1), &from_slope, &to_slope));
	EXPECT_EQ(from_slope, slope_t::southeast);
	EXPECT_EQ(to_slope, slope_t::northeast);
	EXPECT_FALSE(builder.check_terraforming(surface(5, 1), surface(6, 1))) << "two flat grounds";

	way_builder_t plain(company);
	plain.init_builder(way_builder_t::strasse, road);
	EXPECT_FALSE(plain.is_allowed_step(surface(7, 1), surface(7, 2), &cost)) << "no levelling without the flag";
	lay(7, 2, road, ribi_t::eastwest, company);
	EXPECT_FALSE(builder.is_allowed_step(surface(7, 1), surface(7, 2), &cost)) << "only natural ground is levelled";
}

TEST_F(StepRuleTest, AStepBetweenBareGroundsIsJudgedAsWithAnObjectThatNoRuleAsksAbout)
{
	// Between bare grounds the builder skips the tests that cannot refuse; an object of a kind that no test asks
	// about (a tree) brings them all in, and must change nothing: not the answer, the cost or the draws.
	const bautyp_t kinds[] = {
	    way_builder_t::strasse, way_builder_t::strasse | way_builder_t::terraform_flag, way_builder_t::river};
	uint32 allowed = 0, refused = 0;
	for (const bautyp_t kind : kinds) {
		way_builder_t builder(company);
		builder.init_builder(kind, kind == way_builder_t::river ? canal : road);
		for (sint16 y = 0; y < 10; y++) {
			for (sint16 x = 0; x < 10; x++) {
				for (const ribi_t::ribi d : {ribi_t::none, ribi_t::north, ribi_t::east, ribi_t::south, ribi_t::west}) {
					const koord next = koord(x, y) + koord::from_ribi[d];
					if (!world->is_within_limits(next)) {
						continue;
					}
					grund_t *from = surface(x, y), *to = surface(next.x, next.y);
					const auto judge = [&] {
						setvelrand(7, KEEP_SEED);
						sint32 cost = -1;
						const bool ok = builder.is_allowed_step(from, to, &cost);
						return std::tuple(ok, ok ? cost : -1, velrand_plain());
					};
					const auto bare = judge();
					(std::get<0>(bare) ? allowed : refused)++;
					for (grund_t *gr : {from, to}) {
						SCOPED_TRACE(testing::Message() << int(kind) << " from " << x << "," << y << " toward "
						                                << int(d) << ", the object at " << gr->get_pos().get_str());
						auto *tree = new test_obj_t(obj_t::baum);
						gr->obj_add(tree);
						EXPECT_EQ(judge(), bare);
						gr->obj_remove(tree);
						delete tree;
					}
				}
			}
		}
	}
	EXPECT_GT(allowed, 300u);
	EXPECT_GT(refused, 100u);
}

TEST(WayBuilderOwner, NobodyTheSameOrThePublicServicePasses)
{
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 4;
	use_temperate_lowland(sets);
	karte_t world;
	world.init(&sets, flat_grid(sets).data());
	player_t *a = world.get_player(0), *pub = world.get_public_player();
	world.init_new_player(2, 1);
	player_t *b = world.get_player(2);
	const struct {
		player_t *owner, *player;
		bool ok;
	} cases[] = {{nullptr, a, true}, {a, a, true}, {a, b, false}, {pub, a, true}, {a, pub, true}, {a, nullptr, false}};
	for (const auto &[owner, player, ok] : cases) {
		EXPECT_EQ(way_builder_t::check_owner(owner, player), ok);
	}
}

TEST_F(StepRuleTest, TheWorldNeverBridgesARiver)
{
	way_builder_t builder(nullptr);
	builder.init_builder(way_builder_t::strasse, road, tunnel, bridge);
	sint32 cost;
	EXPECT_TRUE(builder.is_allowed_step(surface(1, 1), surface(1, 2), &cost));
	// A river of land in front of the world's road: with no bridge it finds no way across.
	for (sint16 y = 0; y < 10; y++) {
		lay(4, y, canal, ribi_t::northsouth);
	}
	builder.calc_route(at(2, 3), at(6, 3));
	EXPECT_EQ(builder.get_count(), 0u);
}

TEST_F(StepRuleTest, ABuildingLetsAWayInOnlyFromTheSideItsLayoutFaces)
{
	const struct {
		uint8 layouts, layout;
		ribi_t::ribi open; // the sides from which the way may come in
	} cases[] = {{4, 0, ribi_t::south}, {4, 1, ribi_t::east}, {4, 2, ribi_t::north}, {4, 3, ribi_t::west},
	    {2, 0, ribi_t::northsouth}, {2, 1, ribi_t::eastwest}, {1, 0, ribi_t::none}, {3, 0, ribi_t::none}};
	for (const auto &[layouts, layout, open] : cases) {
		building_desc_t house;
		house.size = koord(1, 1);
		house.layouts = layouts;
		building_tile_desc_t tile;
		tile.building = &house;
		tile.index = layout;
		grund_t *gr = surface(4, 4);
		auto *gb = new gebaeude_t(gr->get_pos(), nullptr, &tile);
		gr->obj_add(gb);
		way_builder_t builder(company);
		builder.init_builder(way_builder_t::strasse, road);
		for (const ribi_t::ribi side : ribi_t::nsew) {
			// The step from the neighbour on that side into the building.
			EXPECT_EQ(builder.check_building(gr, koord::from_ribi[side]), (open & side) != 0)
			    << int(layouts) << " layouts, layout " << int(layout) << ", side " << int(side);
		}
		delete gb;
	}
}

TEST_F(StepRuleTest, ADepotTakesOnlyItsOwnWaysFromTheSideItFaces)
{
	building_desc_t kind;
	kind.type = building_desc_t::depot;
	kind.extra_data = road_wt;
	kind.size = koord(1, 1);
	kind.layouts = 4;
	building_tile_desc_t tile;
	tile.building = &kind;
	tile.index = 2; // facing north
	kind.children = {nullptr, nullptr, &tile};
	grund_t *gr = surface(4, 4);
	auto *depot = new strassendepot_t(gr->get_pos(), company, &tile);
	gr->obj_add(depot);
	const struct {
		bautyp_t bautyp;
		const way_desc_t *desc;
		ribi_t::ribi open;
	} cases[] = {{way_builder_t::strasse, road, ribi_t::north}, {way_builder_t::schiene, track, ribi_t::none}};
	for (const auto &[bautyp, desc, open] : cases) {
		way_builder_t builder(company);
		builder.init_builder(bautyp, desc);
		for (const ribi_t::ribi side : ribi_t::nsew) {
			EXPECT_EQ(builder.check_building(gr, koord::from_ribi[side]), (open & side) != 0)
			    << desc->get_name() << ", side " << int(side);
		}
	}
	delete depot;
}

} // namespace
