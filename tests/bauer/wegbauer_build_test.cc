/*
 * Runs the way builder from route to finished way and checks what stands on the map, who owns it
 * and what was paid. A test prepares a map, sets the builder's options, calls init_builder, then
 * has a route searched with calc_route or taken straight with calc_straight_route; calc_costs
 * estimates that route and build lays it. The route's length is usually asserted before anything
 * is built, since an empty route would otherwise look like a way that costs nothing. Where several
 * cases share one test, each case makes its own map, because building changes tiles, owners and
 * upkeep.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bauer/wegbauer_support.h"
#include "boden/monorailboden.h"
#include "boden/tunnelboden.h"
#include "dataobj/settings.h"
#include "display/velgraph16_internal.h"
#include "gui/minimap.h"
#include "obj/leitung.h"
#include "obj/tunnel.h"
#include "velplan.h"
#include "support/minimap_support.h"

namespace {

/// Roads cost 1000 and 100 a month; the fast road 1500 and 150.
class BuildTest : public builder_test_t {
protected:
	BuildTest()
	{
		fast_road->price = 1500;
		fast_road->maintenance = 150;
	}

	sint64 road_maintenance(const player_t *p) const { return p->get_finance()->get_maintenance(TT_ROAD); }

	/// The company's road from a to b found by the search, with the bridge and tunnel.
	way_builder_t road_builder(koord a, koord b, const way_desc_t *desc = nullptr)
	{
		// The builder comes back with its route found but nothing built, so a caller can still
		// estimate the cost or set a limit before build. Without a desc it uses the plain road.
		way_builder_t builder(company);
		builder.init_builder(way_builder_t::strasse, desc ? desc : road, tunnel, bridge);
		builder.calc_route(at(a.x, a.y), at(b.x, b.y));
		return builder;
	}
};

TEST_F(BuildTest, ARoadIsBuiltEndToEndAndPaidTileByTile)
{
	// Grid points from x = 5 on are raised, so tile 4 lies between heights 0 and 1 and is the
	// single slope on the route.
	make_world(10, 6, [](sint16 x, sint16) -> sint8 { return x >= 5 ? 1 : 0; });
	const sint64 before = money(company);
	way_builder_t builder = road_builder({1, 2}, {8, 2});
	ASSERT_EQ(builder.get_count(), 8u);
	EXPECT_EQ(builder.calc_costs(), 8 * 1000);
	builder.build();
	for (sint16 x = 1; x <= 8; x++) {
		const weg_t *w = surface(x, 2)->get_weg(road_wt);
		ASSERT_NE(w, nullptr) << x;
		EXPECT_EQ(w->get_desc(), road);
		EXPECT_EQ(w->get_owner(), company);
		// The end tiles point only inwards; each tile between them is open both ways.
		const ribi_t::ribi expected = x == 1 ? ribi_t::east : x == 8 ? ribi_t::west : ribi_t::eastwest;
		EXPECT_EQ(w->get_ribi_unmasked(), expected) << x;
	}
	EXPECT_EQ(surface(4, 2)->get_weg_hang(), slope_t::rising_east) << "the road climbs the slope as it is";
	EXPECT_EQ(surface(0, 2)->get_weg(road_wt), nullptr);
	EXPECT_EQ(money(company), before - 8 * 1000);
	// The upkeep is compared as a total, so it also shows that no tile was booked twice.
	EXPECT_EQ(road_maintenance(company), 8 * 100);
}

TEST_F(BuildTest, EstimatesAgainstHandWorkedSums)
{
	using setup_t = std::function<void()>;
	const setup_t river = [this] {
		make_world(10, 6);
		// The canal fills the whole column from edge to edge, so the road cannot go around it.
		for (sint16 y = 0; y < 6; y++) {
			lay(5, y, canal, ribi_t::northsouth);
		}
	};
	const setup_t ridge = [this] {
		make_world(10, 6, [](sint16 x, sint16) -> sint8 {
			// Tile x lies between grid[x] and grid[x + 1]: tile 2 rises, tile 3 is the flat top
			// and tile 4 falls, which are the three tunnel tiles.
			static constexpr sint8 grid[] = {0, 0, 1, 2, 2, 1, 0, 0, 0, 0, 0};
			return grid[x];
		});
		for (sint16 y = 0; y < 6; y++) {
			// The rival's track runs along the whole crest, so a road over the top would have to
			// cross it.
			lay(3, y, track, ribi_t::northsouth, rival);
		}
	};
	const setup_t half_built = [this] {
		make_world(10, 6);
		for (sint16 x = 1; x <= 4; x++) {
			// Tile 4 is open to the east already, where the missing half continues.
			lay(x, 2, road, x == 1 ? ribi_t::east : ribi_t::eastwest, company);
		}
	};
	const struct {
		const char *what;
		setup_t setup;
		koord from, to;
		sint64 cost;
	} cases[] = {
	    // Seven tiles of road and a bridge of three tiles from (4, 2) to (6, 2).
	    {"a bridge over a river", river, {1, 2}, {8, 2}, 7 * 1000 + 3 * 5000},
	    // Nine tiles of road and a tunnel of three tiles from (2, 2) to (4, 2).
	    {"a tunnel through a ridge", ridge, {0, 2}, {9, 2}, 9 * 1000 + 3 * 7000},
	    // The tiles with the road already cost nothing.
	    {"a road that exists in part", half_built, {1, 2}, {8, 2}, 4 * 1000},
	};
	for (const auto &[what, setup, from, to, cost] : cases) {
		setup();
		way_builder_t builder = road_builder(from, to);
		// Without a route the estimate would say nothing about prices, so this failure is told
		// apart from a wrong sum.
		ASSERT_GT(builder.get_count(), 0u) << what;
		EXPECT_EQ(builder.calc_costs(), cost) << what;
	}
}

TEST_F(BuildTest, TheKeepRulesDecideWhetherAnExistingRoadIsReplaced)
{
	enum keep_t { replace_all, keep_faster, keep_all };
	// The table names the owner by kind because the player is looked up only after make_world has
	// run for the case.
	enum owner_t { public_service, other_company };
	const struct {
		const char *what;
		const way_desc_t *existing;
		bool sidewalk;
		owner_t owner;
		const way_desc_t *wanted;
		keep_t keep;
		bool city_roads;
		const way_desc_t *result;
		sint64 paid_per_tile;
	} cases[] = {
	    {"a slower road is upgraded", road, false, public_service, fast_road, keep_faster, false, fast_road, 1500},
	    {"a faster road stays", fast_road, false, public_service, road, keep_faster, false, fast_road, 0},
	    {"replacing everything pays the dearer price", fast_road, false, public_service, road, replace_all, false, road,
	        1500},
	    {"keeping everything builds nothing", road, false, public_service, fast_road, keep_all, false, road, 0},
	    {"a city road stays", road, true, public_service, fast_road, replace_all, true, road, 0},
	    {"another company's road stays", road, false, other_company, fast_road, replace_all, false, road, 0},
	};
	for (const auto &[what, existing, sidewalk, owner, wanted, keep, city_roads, result, paid] : cases) {
		make_world(8, 4);
		player_t *old_owner = owner == public_service ? world->get_public_player() : rival;
		for (sint16 x = 1; x <= 4; x++) {
			auto *str = static_cast<strasse_t *>(lay(x, 1, existing, ribi_t::eastwest, old_owner));
			// The sidewalk is what makes a laid road a city road for keep_city_roads.
			str->set_gehweg(sidewalk);
		}
		way_builder_t builder(company);
		// The two keep settings are separate calls, so exactly one is made per case; replace_all
		// is set_keep_existing_ways with false.
		if (keep == keep_faster) {
			builder.set_keep_existing_faster_ways(true);
		}
		else {
			builder.set_keep_existing_ways(keep == keep_all);
		}
		builder.keep_city_roads = city_roads;
		builder.init_builder(way_builder_t::strasse, wanted);
		builder.calc_straight_route(at(1, 1), at(4, 1));
		ASSERT_EQ(builder.get_count(), 4u) << what;
		const sint64 before = money(company);
		builder.build();
		for (sint16 x = 1; x <= 4; x++) {
			EXPECT_EQ(surface(x, 1)->get_weg(road_wt)->get_desc(), result) << what;
		}
		EXPECT_EQ(before - money(company), 4 * paid) << what;
		// In each case the existing and the wanted way differ, so a result other than the existing
		// one means replacement.
		const bool replaced = result != existing;
		EXPECT_EQ(surface(2, 1)->get_weg(road_wt)->get_owner(), replaced ? company : old_owner) << what;
		// Upkeep moves along with the ownership. In the first case the public service drops from 4
		// * 100 to 0 and the company takes on 4 * 150 = 600.
		EXPECT_EQ(road_maintenance(old_owner), replaced ? 0 : 4 * existing->maintenance) << what;
		EXPECT_EQ(road_maintenance(company), replaced ? 4 * wanted->maintenance : 0) << what;
	}
}

TEST_F(BuildTest, TramTrackOverALevelCrossingTakesTheCrossingAndBothWaysFlagsAway)
{
	make_world(5, 3);
	for (sint16 y = 0; y < 3; y++) {
		lay(2, y, road, ribi_t::northsouth);
	}
	// Lays three tiles across the road in row 1. The lambda returns nothing, as ASSERT_EQ requires
	// of the function it stands in.
	const auto track_over_road = [&](const way_desc_t *desc, way_builder_t::bautyp_t kind) {
		way_builder_t builder(company);
		builder.init_builder(kind, desc);
		builder.calc_straight_route(at(1, 1), at(3, 1));
		ASSERT_EQ(builder.get_count(), 3u);
		builder.build();
	};
	track_over_road(track, way_builder_t::schiene);
	grund_t *gr = surface(2, 1);
	// The crossing has to exist first, or its absence after the tram track would prove nothing.
	ASSERT_NE(gr->suche_obj(obj_t::crossing), nullptr);
	ASSERT_TRUE(gr->get_weg(road_wt)->is_crossing());

	track_over_road(tram, way_builder_t::schiene_tram);
	EXPECT_EQ(gr->suche_obj(obj_t::crossing), nullptr);
	// Both ways are fetched after the second build, since the track on this tile has been
	// exchanged for the tram's.
	weg_t *street = gr->get_weg(road_wt);
	weg_t *rails = gr->get_weg(track_wt);
	ASSERT_NE(rails, nullptr);
	EXPECT_EQ(rails->get_desc(), tram);
	EXPECT_FALSE(street->is_crossing()) << "as a loaded game has it";
	EXPECT_FALSE(rails->is_crossing());
	EXPECT_EQ(street->get_max_speed(), road->get_topspeed()) << "no crossing caps the road";
}

TEST_F(BuildTest, AOneWayRoadLeadsFromTheFirstClickToTheSecondWhicheverWayItWasSearched)
{
	for (const bool searched : {false, true}) {
		make_world(8, 4);
		way_builder_t builder(company);
		builder.init_builder(way_builder_t::strasse, road);
		// Set before the route is made and built; build turns it into the masks read below.
		builder.overtaking_mode = strasse_t::overtaking_oneway;
		if (searched) {
			builder.calc_route(at(1, 1), at(3, 1));
		}
		else {
			builder.calc_straight_route(at(1, 1), at(3, 1));
		}
		// The search delivers its route from the second click back to the first, the straight
		// route does not. build has to allow for this, or the searched road would run west.
		EXPECT_EQ(builder.is_route_reversed(), searched);
		builder.build();
		std::vector<ribi_t::ribi> open;
		for (sint16 x = 1; x <= 3; x++) {
			// get_ribi leaves out masked directions. With west masked, the middle tile keeps east
			// of its eastwest, and the last tile, which had only west, keeps nothing.
			open.push_back(surface(x, 1)->get_weg(road_wt)->get_ribi());
		}
		EXPECT_EQ(open, (std::vector<ribi_t::ribi>{ribi_t::east, ribi_t::east, ribi_t::none})) << searched;
	}
}

TEST_F(BuildTest, ThePublicServicesCityRoadBelongsToNobodyAndCostsNothing)
{
	for (const bool by_public_service : {true, false}) {
		make_world(8, 4);
		// A null player is a valid builder here and stands for nobody, so the money and undo
		// checks apply only in the other round.
		player_t *p = by_public_service ? world->get_public_player() : nullptr;
		const sint64 before = p ? money(p) : 0;
		way_builder_t builder(p);
		builder.build_sidewalk = true;
		builder.init_builder(way_builder_t::strasse, road);
		builder.calc_straight_route(at(1, 1), at(5, 1));
		builder.build();
		const strasse_t *str = static_cast<const strasse_t *>(surface(3, 1)->get_weg(road_wt));
		ASSERT_NE(str, nullptr);
		EXPECT_TRUE(str->hat_gehweg());
		// The public service does not own the city road it builds; the result is the same as with
		// no player at all.
		EXPECT_EQ(str->get_owner(), nullptr);
		if (p) {
			EXPECT_EQ(money(p), before);
			EXPECT_TRUE(p->get_undo_list().empty()) << "nothing to undo for nobody";
		}
	}
	// The same road built by the company has no sidewalk and is the company's.
	way_builder_t builder(company);
	// This road uses the map of the last round, one row south of the city road. The same flag is
	// set, so the missing sidewalk comes from the company being the builder.
	builder.build_sidewalk = true;
	builder.init_builder(way_builder_t::strasse, road);
	builder.calc_straight_route(at(1, 2), at(5, 2));
	builder.build();
	EXPECT_FALSE(static_cast<const strasse_t *>(surface(3, 2)->get_weg(road_wt))->hat_gehweg());
	EXPECT_EQ(surface(3, 2)->get_weg(road_wt)->get_owner(), company);
}

TEST_F(BuildTest, ATooLongRouteBuildsNothing)
{
	make_world(12, 4);
	way_builder_t builder = road_builder({1, 1}, {10, 1});
	ASSERT_EQ(builder.get_count(), 10u);
	// The limit is lowered after the search, so the route of 10 tiles exists and it is build that
	// must refuse it whole.
	builder.maximum = 9;
	const sint64 before = money(company);
	builder.build();
	EXPECT_EQ(surface(5, 1)->get_weg(road_wt), nullptr);
	EXPECT_EQ(money(company), before);
}

TEST_F(BuildTest, ACanalJoinsTheOpenWaterNextToIt)
{
	// A pond at (4, 1) to (5, 2) and land at -1 around it.
	make_world(10, 5, [](sint16 x, sint16 y) -> sint8 { return x >= 4 && x <= 6 && y >= 1 && y <= 3 ? -2 : -1; });
	ASSERT_TRUE(surface(4, 1)->is_water());
	way_builder_t builder(company);
	builder.init_builder(way_builder_t::wasser, canal);
	// The route stops at (3, 1), the shore tile that slopes down to the pond, and does not enter
	// the water.
	builder.calc_straight_route(at(0, 1), at(3, 1));
	ASSERT_EQ(builder.get_count(), 4u);
	builder.build();
	const weg_t *shore = surface(3, 1)->get_weg(water_wt);
	ASSERT_NE(shore, nullptr);
	// A route ending here would give west alone; the east direction is added because open water
	// lies next to it.
	EXPECT_EQ(shore->get_ribi_unmasked(), ribi_t::eastwest) << "the canal reaches into the pond";
	EXPECT_EQ(surface(4, 1)->get_weg(water_wt), nullptr) << "nothing is laid on the water";
}

TEST_F(BuildTest, APowerLineIsLaidAndPaid)
{
	make_world(10, 4);
	line->price = 300;
	const sint64 before = money(company);
	way_builder_t builder(company);
	builder.init_builder(way_builder_t::leitung, line);
	builder.calc_route(at(1, 1), at(6, 1));
	ASSERT_EQ(builder.get_count(), 6u);
	builder.build();
	for (sint16 x = 1; x <= 6; x++) {
		// A power line is an object and not a way, so it is found in the object list and not
		// through get_weg.
		const leitung_t *l = surface(x, 1)->get_objlist().get_leitung();
		ASSERT_NE(l, nullptr) << x;
		EXPECT_EQ(l->get_owner(), company);
		EXPECT_EQ(l->get_desc(), line);
	}
	EXPECT_EQ(before - money(company), 6 * 300);
	// Equal nets at both ends show that the six tiles are joined into one line and do not merely
	// stand side by side.
	EXPECT_EQ(
	    surface(1, 1)->get_objlist().get_leitung()->get_net(), surface(6, 1)->get_objlist().get_leitung()->get_net());
}

TEST_F(BuildTest, AWayTakenOverShowsItsNewOwnerOnTheOpenMapAtOnce)
{
	init_colors();
	const way_desc_t *fast_track = kind("fast track", track_wt, 200);
	const struct {
		const char *what;
		const way_desc_t *existing, *wanted;
		way_builder_t::bautyp_t kind;
	} cases[] = {
	    {"a road", road, fast_road, way_builder_t::strasse},
	    {"a track", track, fast_track, way_builder_t::schiene},
	};
	for (const auto &[what, existing, wanted, bautyp] : cases) {
		SCOPED_TRACE(what);
		make_world(8, 4);
		for (sint16 x = 1; x <= 4; x++) {
			lay(x, 1, existing, ribi_t::eastwest, world->get_public_player());
		}
		// Opened after the public service's ways are laid, so its first picture shows the old
		// owner.
		const open_minimap_t open(minimap_t::MAP_OWNER);
		minimap_t *map = open.map;
		const auto pixel = [&](sint16 x, sint16 y) { return open.pixel(x, y); };
		const PIXVAL before = pixel(2, 1);
		way_builder_t builder(company);
		// Both wanted ways are faster than the existing ones, so this setting still lets them be
		// replaced.
		builder.set_keep_existing_faster_ways(true);
		builder.init_builder(bautyp, wanted);
		builder.calc_straight_route(at(1, 1), at(4, 1));
		ASSERT_EQ(builder.get_count(), 4u);
		builder.build();
		ASSERT_EQ(surface(2, 1)->get_weg(wanted->get_waytype())->get_owner(), company);
		// Read before calc_map, because the repaint would hide a tile that build had failed to
		// update.
		const PIXVAL shown = pixel(2, 1);
		map->calc_map();
		EXPECT_EQ(shown, pixel(2, 1)) << "the map shows what a full repaint shows";
		EXPECT_NE(shown, before) << "the public service's colour gave way to the company's";
		// The flag is static, so it is cleared before the next round makes its map.
		minimap_t::is_visible = false;
	}
}

TEST_F(BuildTest, LevellingABumpPaysEachChangedTileOnce)
{
	// A single raised grid point gives (4, 2) a raised south-east corner and (5, 2) a raised south-west one.
	make_world(10, 6, [](sint16 x, sint16 y) -> sint8 { return x == 5 && y == 3 ? 1 : 0; });
	way_builder_t builder(company);
	builder.init_builder(way_builder_t::strasse | way_builder_t::terraform_flag, road);
	builder.calc_straight_route(at(1, 2), at(8, 2));
	ASSERT_EQ(builder.get_count(), 8u);
	// The steps onto, across and off the bump.
	EXPECT_EQ(std::vector<uint32>(builder.get_terraform_index().begin(), builder.get_terraform_index().end()),
	    (std::vector<uint32>{2, 3, 4}));
	// Only the step between the two corners changes slopes: both tiles level out, each paid once.
	const sint64 slope_cost = -world->get_settings().cost_set_slope;
	// Estimated before build, while the slopes are still there to be levelled.
	const sint64 estimate = builder.calc_costs();
	EXPECT_EQ(estimate, 8 * 1000 + 2 * slope_cost);
	const sint64 before = money(company);
	builder.build();
	EXPECT_EQ(before - money(company), estimate);
	for (sint16 x = 1; x <= 8; x++) {
		EXPECT_NE(surface(x, 2)->get_weg(road_wt), nullptr) << x;
		// Checked along the whole route, so neither a leftover corner nor a newly made slope goes
		// unnoticed.
		EXPECT_EQ(surface(x, 2)->get_grund_hang(), slope_t::flat) << x;
	}
}

TEST_F(BuildTest, ATunnelRouteRunsUnderTheRidgeFromItsPortal)
{
	make_world(10, 6, [](sint16 x, sint16) -> sint8 {
		static constexpr sint8 grid[] = {0, 0, 1, 2, 2, 1, 0, 0, 0, 0, 0};
		return grid[x];
	});
	// The portal at (1, 2) with its road, the mouth facing west.
	const koord3d mouth = at(1, 2);
	// The tunnel ground must replace the slope first, so that the road and the tunnel object are
	// then put on the portal itself.
	world->access(koord(1, 2))->kartenboden_setzen(new tunnelboden_t(mouth, slope_t::rising_east));
	lay(1, 2, road, ribi_t::west, company);
	surface(1, 2)->obj_add(new tunnel_t(mouth, company, tunnel));
	// Read after the portal is set up, so that its road and tunnel do not count in the
	// differences.
	const sint64 before = money(company), maintenance_before = road_maintenance(company);

	way_builder_t builder(company);
	builder.set_keep_existing_faster_ways(true);
	builder.init_builder(way_builder_t::strasse | way_builder_t::tunnel_flag, road, tunnel);
	// The target is a surface tile above the tunnel, met by its position alone.
	builder.calc_straight_route(mouth, at(4, 2));
	ASSERT_EQ(builder.get_count(), 4u);
	EXPECT_EQ(builder.calc_costs(), 3 * 7000) << "the portal has the tunnel already";
	builder.build();
	for (sint16 x = 2; x <= 4; x++) {
		// The route keeps the portal's height 0, below the surface, which lies at 1, 2 and 1 over
		// these tiles.
		const grund_t *gr = world->lookup(koord3d(x, 2, 0));
		ASSERT_NE(gr, nullptr) << x;
		EXPECT_TRUE(gr->ist_tunnel());
		EXPECT_FALSE(gr->ist_karten_boden());
		ASSERT_NE(gr->get_weg(road_wt), nullptr);
		EXPECT_EQ(gr->get_weg(road_wt)->get_max_speed(), 90) << "the tunnel's speed";
		EXPECT_NE(gr->suche_obj(obj_t::tunnel), nullptr);
	}
	// The portal was laid with west only; building from it adds the direction into the hill.
	EXPECT_EQ(surface(1, 2)->get_weg(road_wt)->get_ribi_unmasked(), ribi_t::eastwest) << "the portal's road leads in";
	EXPECT_EQ(before - money(company), 3 * 7000);
	EXPECT_EQ(road_maintenance(company) - maintenance_before, 3 * 300) << "the tunnel's maintenance, not the road's";
}

TEST_F(BuildTest, AnElevatedWayGetsItsGroundsAboveTheRoute)
{
	make_world(10, 4);
	way_desc_t *monorail = kind("monorail", monorail_wt, 120, type_elevated);
	// A piece of elevated ground that the route passes over already.
	world->access(koord(4, 1))->boden_hinzufuegen(new monorailboden_t(koord3d(4, 1, 1), slope_t::flat));
	way_builder_t builder(company);
	// The way type's number serves as the kind of building, and the flag asks for decks above the
	// ground.
	builder.init_builder(static_cast<way_builder_t::bautyp_t>(monorail_wt) | way_builder_t::elevated_flag, monorail);
	builder.calc_route(at(1, 1), at(7, 1));
	ASSERT_EQ(builder.get_count(), 7u);
	const sint64 before = money(company);
	builder.build();
	for (sint16 x = 1; x <= 7; x++) {
		const grund_t *up = world->lookup(koord3d(x, 1, 1));
		ASSERT_NE(up, nullptr) << x;
		EXPECT_EQ(up->get_typ(), grund_t::monorailboden);
		EXPECT_NE(up->get_weg(monorail_wt), nullptr) << x;
		// The two grounds are the surface and one deck. At (4, 1) the deck stood there before and
		// must be reused.
		EXPECT_EQ(world->access(koord(x, 1))->get_boden_count(), 2) << "no second deck where one stood";
		EXPECT_EQ(surface(x, 1)->get_weg(monorail_wt), nullptr) << "nothing on the ground below";
	}
	// All seven tiles are charged for the way, including the one whose deck already existed.
	EXPECT_EQ(before - money(company), 7 * 1000);
	// The route was searched at ground height 0, so anyone reading it after build gets positions
	// on the deck.
	EXPECT_EQ(builder.get_route()[0].z, 1) << "the build raised the route";
}

TEST_F(BuildTest, ATunnelKindNeedsItsTunnel)
{
	make_world(4, 4);
	way_builder_t builder(company);
	// The call is expected to end the program, so the test framework runs it in a child process
	// and matches the text against its error output.
	EXPECT_DEATH(builder.init_builder(way_builder_t::strasse | way_builder_t::tunnel_flag, road),
	    "needs a tunnel description for an underground route!");
}

} // namespace
