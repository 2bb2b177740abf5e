/*
 * Searches routes with way_builder_t on small maps and checks their tiles, without building them.
 * A test makes the world, sets up a builder for a kind of way, runs calc_route or
 * calc_straight_route and reads the route from the builder. The order of the tiles depends on the
 * search: the road routes found by calc_route start at the target, while straight routes and
 * runways start at the start. Obstacles are mostly a rival's tracks, which the company's ways may
 * not cross on the ground.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bauer/wegbauer_support.h"
#include "descriptor/building_desc.h"
#include "gui/velwin.h"
#include "veldepot.h"

namespace {

/// The steps of a route that jump over a gap, as (from, to) pairs in route order.
std::vector<std::pair<koord, koord>> gaps_of(const koord3d_vector_t &route)
{
	std::vector<std::pair<koord, koord>> gaps;
	// Written as i + 1 < count because the count is unsigned: count - 1 would wrap around on an
	// empty route. Neighbouring tiles are 1 apart, so a step from (6, 2) to (4, 2), with a
	// distance of 2, is a gap.
	for (uint32 i = 0; i + 1 < route.get_count(); i++) {
		if (std::abs(route[i].x - route[i + 1].x) + std::abs(route[i].y - route[i + 1].y) > 1) {
			gaps.emplace_back(route[i].get_2d(), route[i + 1].get_2d());
		}
	}
	return gaps;
}

/// The number of changes of direction along a route.
int bends_of(const koord3d_vector_t &route)
{
	int bends = 0;
	// Compares the step into tile i with the step out of it, so the first and last tile are left
	// out and a route of fewer than three tiles has no bends.
	for (uint32 i = 1; i + 1 < route.get_count(); i++) {
		if (ribi_type(route[i] - route[i - 1]) != ribi_type(route[i + 1] - route[i])) {
			bends++;
		}
	}
	return bends;
}

/// Column by column: flat at 0 up to x = 0, a ridge of single slopes up to its crest at 2 on x = 3 and down to 0
/// at x = 6.
sint8 ridge(sint16 x, sint16)
{
	static constexpr sint8 grid[] = {0, 0, 1, 2, 2, 1, 0, 0, 0, 0, 0};
	// A map of 10 tiles has 11 grid points per row; the limit keeps any larger x inside the table.
	return grid[std::min<sint16>(x, 10)];
}

class WayRouteTest : public builder_test_t {
protected:
	/// The route of a road from a to b for the company, with the bridge and tunnel when asked.
	const koord3d_vector_t &road_route(way_builder_t &builder, koord a, koord b, bool bridges, bool tunnels)
	{
		// A null bridge or tunnel leaves the builder without that means of crossing a gap. The
		// reference returned belongs to the builder and shows its latest search, so the builder
		// must outlive it.
		builder.init_builder(way_builder_t::strasse, road, tunnels ? tunnel : nullptr, bridges ? bridge : nullptr);
		builder.calc_route(at(a.x, a.y), at(b.x, b.y));
		return builder.get_route();
	}
};

TEST_F(WayRouteTest, SearchesOnSmallMaps)
{
	using setup_t = std::function<void()>;
	// The maps are kept as functions, because every case needs a fresh world of its own.
	const setup_t flat = [this] { make_world(10, 8); };
	const setup_t wall = [this] {
		// A rival's track across the map, but for one tile at y = 6.
		make_world(10, 8);
		// The opening lies four rows below the line from start to target, which forces a detour of
		// four steps down and four back.
		for (sint16 y = 0; y < 8; y++) {
			if (y != 6) {
				lay(5, y, track, ribi_t::northsouth, rival);
			}
		}
	};
	const setup_t river = [this] {
		make_world(10, 8);
		for (sint16 y = 0; y < 8; y++) {
			lay(5, y, canal, ribi_t::northsouth);
		}
	};
	const setup_t hill = [this] {
		// A rival's track along the crest bars the way over the ridge.
		make_world(10, 6, ridge);
		for (sint16 y = 0; y < 6; y++) {
			lay(3, y, track, ribi_t::northsouth, rival);
		}
	};
	// The counts are tiles of the route. From x = 1 to 8 there are 8; the detour through the wall
	// adds 8 more. The bridge leaves out x = 5, giving 7, and the tunnel leaves out x = 3 of the
	// 10 tiles from 0 to 9, giving 9. The gaps run from east to west, as the route starts at the
	// target.
	const struct {
		const char *what;
		setup_t setup;
		koord from, to;
		bool bridges, tunnels;
		uint32 count; // 0: no route
		std::vector<std::pair<koord, koord>> gaps;
	} cases[] = {
	    {"straight over flat land", flat, {1, 2}, {8, 2}, false, false, 8, {}},
	    {"through the one gap of a wall", wall, {1, 2}, {8, 2}, false, false, 16, {}},
	    {"across a river on a bridge", river, {1, 2}, {8, 2}, true, false, 7, {{{6, 2}, {4, 2}}}},
	    {"a river without a bridge", river, {1, 2}, {8, 2}, false, false, 0, {}},
	    {"through a ridge in a tunnel", hill, {0, 2}, {9, 2}, false, true, 9, {{{4, 2}, {2, 2}}}},
	    {"a ridge without a tunnel", hill, {0, 2}, {9, 2}, false, false, 0, {}},
	    {"a start that is the target", flat, {3, 3}, {3, 3}, true, true, 0, {}},
	};
	for (const auto &[what, setup, from, to, bridges, tunnels, count, gaps] : cases) {
		setup();
		way_builder_t builder(company);
		const koord3d_vector_t &route = road_route(builder, from, to, bridges, tunnels);
		EXPECT_EQ(route.get_count(), count) << what;
		EXPECT_EQ(gaps_of(route), gaps) << what;
		// An empty route has no first or last tile to look at.
		if (count > 0) {
			// Found from the start, the route runs back from the target.
			EXPECT_EQ(route[0].get_2d(), to) << what;
			EXPECT_EQ(route[count - 1].get_2d(), from) << what;
			EXPECT_TRUE(builder.is_route_reversed()) << what;
		}
	}
}

TEST_F(WayRouteTest, DiagonalsAreFreeForWaysButAPowerLinePaysForThemAndTurnsOnce)
{
	make_world(10, 10);
	const struct {
		way_builder_t::bautyp_t kind;
		const way_desc_t *desc;
		bool staircase;
	} cases[] = {{way_builder_t::strasse, road, true}, {way_builder_t::leitung, line, false}};
	for (const auto &[kind, desc, staircase] : cases) {
		way_builder_t builder(company);
		builder.init_builder(kind, desc);
		builder.calc_route(at(1, 1), at(7, 6));
		const koord3d_vector_t &route = builder.get_route();
		// Six steps east and five south make 11 steps and 12 tiles in whatever order they are
		// taken, so length alone cannot tell a staircase from a single corner; the bends do.
		ASSERT_EQ(route.get_count(), 12u) << "the shortest route";
		if (staircase) {
			EXPECT_GT(bends_of(route), 2);
		}
		else {
			// Start and target differ on both axes, so one bend is the least possible.
			EXPECT_EQ(bends_of(route), 1);
		}
	}
}

TEST_F(WayRouteTest, ARouteDearerThanTheMaximumIsNotFound)
{
	make_world(16, 4);
	way_builder_t builder(company);
	// Set before road_route, which calls init_builder: the limit has to survive that call. The
	// route takes 13 steps for its 14 tiles, so 10 is too little, while a limit equal to the 13
	// steps still lets it through.
	builder.maximum = 10;
	EXPECT_EQ(road_route(builder, {1, 1}, {14, 1}, false, false).get_count(), 0u);
	builder.maximum = 13;
	EXPECT_EQ(road_route(builder, {1, 1}, {14, 1}, false, false).get_count(), 14u);
}

TEST_F(WayRouteTest, ListsOfStartsAndTargetsTakeTheNearestPair)
{
	make_world(12, 12);
	way_builder_t builder(company);
	builder.init_builder(way_builder_t::strasse, road);
	vector_tpl<koord3d> starts, targets;
	// The pairs lie 9, 11, 17 and 3 steps apart. The nearest, (1, 9) to (4, 9), is the second
	// entry of both lists, so simply taking the first ones would fail.
	for (const koord k : {koord(1, 1), koord(1, 9)}) {
		starts.append(at(k.x, k.y));
	}
	for (const koord k : {koord(10, 1), koord(4, 9)}) {
		targets.append(at(k.x, k.y));
	}
	builder.calc_route(starts, targets);
	const koord3d_vector_t &route = builder.get_route();
	ASSERT_EQ(route.get_count(), 4u);
	EXPECT_EQ(route[0].get_2d(), koord(4, 9));
	EXPECT_EQ(route[3].get_2d(), koord(1, 9));
}

TEST_F(WayRouteTest, TheRoadClimbsASingleSlopeAndFollowsItsHeights)
{
	make_world(10, 4, [](sint16 x, sint16) -> sint8 { return x >= 5 ? 1 : 0; });
	way_builder_t builder(company);
	const koord3d_vector_t &route = road_route(builder, {1, 1}, {8, 1}, false, false);
	ASSERT_EQ(route.get_count(), 8u);
	for (uint32 i = 0; i < route.get_count(); i++) {
		// Tile 4 is the slope between the points at 0 and 1, and its position keeps the lower
		// height.
		EXPECT_EQ(route[i].z, route[i].x >= 5 ? 1 : 0) << route[i].x;
	}
}

TEST_F(WayRouteTest, TheStraightRouteWalksTheLongerAxisFirst)
{
	make_world(8, 8);
	const struct {
		koord from, to;
		std::vector<koord> expected;
	} cases[] = {
	    {{0, 0}, {3, 1}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}}},
	    {{2, 5}, {2, 2}, {{2, 5}, {2, 4}, {2, 3}, {2, 2}}},
	    {{4, 4}, {4, 4}, {{4, 4}}},
	};
	// With 3 tiles east and 1 south, all of the eastward steps come first. The route runs from the
	// start, and a start equal to the target gives a route of one tile, where calc_route finds
	// none.
	for (const auto &[from, to, expected] : cases) {
		way_builder_t builder(company);
		builder.init_builder(way_builder_t::strasse, road);
		builder.calc_straight_route(at(from.x, from.y), at(to.x, to.y));
		std::vector<koord> got;
		for (const koord3d &k : builder.get_route()) {
			got.push_back(k.get_2d());
		}
		EXPECT_EQ(got, expected);
	}
	// A rival's track across the line blocks it in both directions.
	lay(2, 0, track, ribi_t::northsouth, rival);
	way_builder_t blocked(company);
	blocked.init_builder(way_builder_t::strasse, road);
	blocked.calc_straight_route(at(0, 0), at(3, 0));
	// A blocked line leaves no route at all, not the part in front of the obstacle.
	EXPECT_EQ(blocked.get_count(), 0u);
}

TEST_F(WayRouteTest, ARunwayKeepsItsDistanceFromTheEdgeAndCrossesOnlyWhole)
{
	make_world(64, 64);
	way_desc_t *runway = kind("runway", air_wt, 300, type_runway);
	// The second runway lies only 3 tiles from the map's edge; the third is far enough away but
	// would need a bend.
	const struct {
		koord from, to;
		bool found;
	} cases[] = {{{10, 10}, {10, 30}, true}, {{3, 10}, {3, 30}, false}, {{10, 10}, {20, 12}, false}};
	for (const auto &[from, to, found] : cases) {
		way_builder_t builder(company);
		builder.init_builder(way_builder_t::luft, runway);
		builder.calc_route(at(from.x, from.y), at(to.x, to.y));
		EXPECT_EQ(builder.get_count() > 0, found) << from.x << "," << from.y;
		// The company is the active player, who is told why the runway is refused.
		EXPECT_EQ(win_get_open_count(), found || from.x != 3 ? 0 : 1);
		// Closes the message, so that the next case counts its windows from 0.
		destroy_all_win(true);
		if (found) {
			EXPECT_EQ(builder.get_route()[0].get_2d(), from) << "a runway runs from its start";
			// The accepted runway is vertical, so rows 10 to 30 give 21 tiles.
			EXPECT_EQ(builder.get_count(), uint32(std::abs(to.y - from.y) + 1));
		}
	}
	// An existing runway from (30, 20) to (30, 40): a new one may cross it whole, not end on it as a T.
	for (sint16 y = 20; y <= 40; y++) {
		// The two ends open only inwards; the tiles between them open both ways.
		lay(30, y, runway, y == 20 ? ribi_t::south : y == 40 ? ribi_t::north : ribi_t::northsouth, company);
	}
	way_builder_t crossing(company);
	crossing.init_builder(way_builder_t::luft, runway);
	// Meets the old runway at (30, 30), in the middle of its length, and carries on to the other
	// side.
	crossing.calc_straight_route(at(20, 30), at(40, 30));
	EXPECT_GT(crossing.get_count(), 0u);
	way_builder_t tee(company);
	tee.init_builder(way_builder_t::luft, runway);
	// The same line, but ending on the old runway's tile.
	tee.calc_straight_route(at(20, 30), at(30, 30));
	EXPECT_EQ(tee.get_count(), 0u);
}

TEST_F(WayRouteTest, AnElevatedWayIsSearchedAboveTheGround)
{
	make_world(10, 6);
	way_desc_t *monorail = kind("monorail", monorail_wt, 120, type_elevated);
	// A rival's track that the elevated way passes over.
	for (sint16 y = 0; y < 6; y++) {
		lay(5, y, track, ribi_t::northsouth, rival);
	}
	way_builder_t builder(company);
	// The waytype's number serves as the kind of way, with the flag added to ask for an elevated
	// one.
	builder.init_builder(static_cast<way_builder_t::bautyp_t>(monorail_wt) | way_builder_t::elevated_flag, monorail);
	builder.calc_route(at(1, 2), at(8, 2));
	const koord3d_vector_t &route = builder.get_route();
	ASSERT_EQ(route.get_count(), 8u);
	for (const koord3d &k : route) {
		EXPECT_EQ(k.z, 0) << "positions stay at ground level until built";
	}
}

TEST_F(WayRouteTest, AnElevatedWayPassesOverOnlyTheCompanysOwnDepots)
{
	const struct {
		const char *what;
		// The address of the fixture's pointer, so the owner is read only after make_world has run
		// for the case.
		player_t *const *depot_owner; ///< null for no depot
		bool passes;
	} cases[] = {
	    {"no depot", nullptr, true},
	    {"the company's depot", &company, true},
	    {"a rival's depot", &rival, false},
	};
	for (const auto &[what, depot_owner, passes] : cases) {
		SCOPED_TRACE(what);
		make_world(10, 6);
		way_desc_t *monorail = kind("monorail", monorail_wt, 120, type_elevated);
		// Descriptor and tile are locals of this pass of the loop, and the depot is given a
		// pointer to the tile; that is why the depot is deleted before the pass ends.
		building_desc_t depot_kind;
		depot_kind.type = building_desc_t::depot;
		depot_kind.extra_data = road_wt;
		depot_kind.size = koord(1, 1);
		depot_kind.layouts = 1;
		building_tile_desc_t tile;
		tile.building = &depot_kind;
		// Building and tile refer to each other; the tile goes into the third slot of the
		// children.
		depot_kind.children = {nullptr, nullptr, &tile};
		depot_t *depot = nullptr;
		if (depot_owner) {
			depot = new strassendepot_t(surface(5, 2)->get_pos(), *depot_owner, &tile);
			surface(5, 2)->obj_add(depot);
		}
		way_builder_t builder(company);
		builder.init_builder(
		    static_cast<way_builder_t::bautyp_t>(monorail_wt) | way_builder_t::elevated_flag, monorail);
		// A straight route must go over (5, 2), where calc_route could look for a way around the
		// depot.
		builder.calc_straight_route(at(1, 2), at(8, 2));
		EXPECT_EQ(builder.get_count(), passes ? 8u : 0u);
		if (depot) {
			// Taken off its tile before it is deleted, so that the ground keeps no pointer to a
			// dead object.
			surface(5, 2)->obj_remove(depot);
			delete depot;
		}
	}
}

} // namespace
