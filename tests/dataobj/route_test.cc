/*
 * Exercises the route search on small purpose-built worlds, then the list operations of a route
 * and its saved record. The fixture lays roads tile by tile by giving neighbouring tiles matching
 * direction bits, and driver objects answer the search's questions about passable tiles,
 * directions, costs and targets. One call searches for a given end position, the other for the
 * nearest tile the driver accepts as a target. Searches share one static pool of nodes guarded by
 * a flag, so several tests check that the flag is down again afterwards and that a search begun
 * inside another is turned away. Route objects are often filled with a stray position first, which
 * shows that a search or a load replaces the old content.
 */
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "boden/brueckenboden.h"
#include "boden/wasser.h"
#include "dataobj/route.h"
#include "dataobj/test_driver.h"
#include "support/stream_fixture.h"
#include "support/test_support.h"
#include "velhalt.h"
#include "velintr.h"
#include "velsys.h"
#include "ways/way_support.h"

using namespace testing;

namespace {

/// Drives on roads at one cost per tile and takes the listed positions as targets.
class road_driver_t : public test_driver_t {
public:
	bool check_next_tile(const grund_t *gr) const override { return gr->get_weg(road_wt) != nullptr; }
	ribi_t::ribi get_ribi(const grund_t *gr) const override { return gr->get_weg_ribi(road_wt); }
	waytype_t get_waytype() const override { return road_wt; }
	int get_cost(const grund_t *, const weg_t *, int, ribi_t::ribi) const override { return 1; }
	bool is_target(const grund_t *gr, const grund_t *) const override
	{
		return std::ranges::find(targets, gr->get_pos()) != targets.end();
	}
	int get_cost_upslope() const override { return upslope; }

	// Read through is_target(), which find_route() relies on; calc_route() is given its end as an
	// argument and works with this list empty.
	std::vector<koord3d> targets;
	int upslope = 0;
};

/// Flies anywhere on the map.
class air_driver_t : public road_driver_t {
public:
	bool check_next_tile(const grund_t *) const override { return true; }
	ribi_t::ribi get_ribi(const grund_t *) const override { return ribi_t::all; }
	waytype_t get_waytype() const override { return air_wt; }
};

class RouteTest : public way_world_test_t {
protected:
	// The base class has built the world by the time z0 is initialised, so the surface can be read
	// here.
	RouteTest() : way_world_test_t(24, 24), z0(surface(0, 0)->get_hoehe()) {}

	koord3d at(sint16 x, sint16 y) const { return surface(x, y)->get_pos(); }

	/// Roads joining each position of the path to the next.
	void lay_road(std::initializer_list<koord> path)
	{
		// Copied because an initializer_list has no subscript, and each tile needs both its
		// neighbours in the path.
		std::vector<koord> points(path);
		for (size_t i = 0; i < points.size(); i++) {
			// Collects the directions towards the previous and the next position. For the path
			// (1,5), (1,6) the first tile gets south and the second north; a single position gets
			// none.
			ribi_t::ribi r = ribi_t::none;
			if (i > 0) {
				r |= ribi_type(points[i - 1] - points[i]);
			}
			if (i + 1 < points.size()) {
				r |= ribi_type(points[i + 1] - points[i]);
			}
			// A tile that already has a road gains the new directions and keeps its old ones,
			// which is how crossing and joining lines become connected.
			if (weg_t *w = surface(points[i].x, points[i].y)->get_weg(road_wt)) {
				w->add_ribi(r);
			}
			else {
				// ASSERT_NE needs a function returning void, and a failure leaves this helper
				// only, not the test that called it.
				ASSERT_NE(build(points[i].x, points[i].y, road, r), nullptr);
			}
		}
	}

	/// A straight road from a to b, which share a row or a column.
	void lay_line(koord a, koord b)
	{
		// The step is one tile along the shared axis: from (1,2) to (10,2) it is (1,0), and nine
		// pairs are laid. With neither row nor column in common the loop could step past b without
		// meeting it. Equal ends lay nothing.
		const koord step(sgn(b.x - a.x), sgn(b.y - a.y));
		for (koord k = a; k != b; k = k + step) {
			lay_road({k, k + step});
		}
	}

	// Gives -1, 0 or 1 from the difference of the two comparisons.
	static sint16 sgn(sint32 v) { return sint16((v > 0) - (v < 0)); }

	static std::string text(const route_t &r)
	{
		std::string s;
		// Heights are left out of the text, so tests with slopes or bridges check z separately.
		for (const koord3d &k : r.get_route()) {
			s += (s.empty() ? "" : " ") + std::to_string(k.x) + "," + std::to_string(k.y);
		}
		return s;
	}

	/// The number of changes of direction along the route.
	static int turns(const route_t &r)
	{
		int n = 0;
		for (uint32 i = 2; i < r.get_count(); i++) {
			n += ribi_type(r.at(i) - r.at(i - 1)) != ribi_type(r.at(i - 1) - r.at(i - 2));
		}
		return n;
	}

	const sint8 z0;
	road_driver_t driver;
	route_t route;
};

TEST_F(RouteTest, FollowsAStraightRoadBothWays)
{
	lay_line({1, 2}, {10, 2});
	EXPECT_EQ(route.calc_route(world.get(), at(1, 2), at(10, 2), &driver, 100, 0), route_t::route_found);
	EXPECT_EQ(text(route), "1,2 2,2 3,2 4,2 5,2 6,2 7,2 8,2 9,2 10,2");
	// The same route object is used again, so the text below also shows that the first result is
	// gone.
	EXPECT_EQ(route.calc_route(world.get(), at(7, 2), at(3, 2), &driver, 100, 0), route_t::route_found);
	EXPECT_EQ(text(route), "7,2 6,2 5,2 4,2 3,2");
	// The flag is static and outlives the route object; left set, it would make later searches in
	// the process fail.
	EXPECT_FALSE(route_t::node_in_use);
}

TEST_F(RouteTest, WithoutAWayOnlyTheStartRemains)
{
	lay_line({1, 2}, {4, 2});
	lay_line({6, 2}, {9, 2});
	lay_road({{1, 5}, {1, 6}});
	log_capture_t log;
	// A start equal to the target counts as no route here, whereas find_route() accepts its start
	// as a target. The fourth target has a valid x and y, but nothing lies at its height.
	const struct {
		koord3d start, target;
		const char *why;
	} cases[] = {
	    {at(1, 2), at(9, 2), "a gap"},
	    {at(3, 2), at(3, 2), "the start is the target"},
	    {at(0, 0), at(3, 2), "the start has no road"},
	    {at(1, 2), koord3d(3, 2, z0 + 3), "no ground at the target's height"},
	    {koord3d(99, 2, z0), at(3, 2), "the start is off the map"},
	    {at(1, 5), at(1, 2), "another network"},
	};
	for (const auto &[start, target, why] : cases) {
		// A leftover position makes sure that a failed search clears the list and puts the start
		// in it, even a start that is off the map.
		route.append(at(5, 5));
		EXPECT_EQ(route.calc_route(world.get(), start, target, &driver, 100, 0), route_t::route_none) << why;
		ASSERT_EQ(route.get_count(), 1u) << why;
		EXPECT_EQ(route.front(), start) << why;
	}
	EXPECT_THAT(log.text(), HasSubstr("No route from 1,2 to 9,2 found"));
	EXPECT_FALSE(route_t::node_in_use);
}

TEST_F(RouteTest, AcrossAGridTheRouteIsAsShortAsTheTiles)
{
	for (sint16 i = 0; i < 7; i++) {
		lay_line({0, i}, {6, i});
		lay_line({i, 0}, {i, 6});
	}
	const struct {
		koord from, to;
	} cases[] = {{{0, 0}, {6, 6}}, {{6, 0}, {0, 5}}, {{3, 6}, {4, 0}}, {{5, 5}, {1, 2}}, {{0, 3}, {6, 3}}};
	for (const auto &[from, to] : cases) {
		ASSERT_EQ(
		    route.calc_route(world.get(), at(from.x, from.y), at(to.x, to.y), &driver, 100, 0), route_t::route_found);
		// On a full grid the shortest route has as many tiles as the sum of both distances plus
		// one: (0,0) to (6,6) gives 6 + 6 + 1 = 13. Together with the neighbour check below this
		// rules out both detours and jumps.
		EXPECT_EQ(route.get_count(), uint32(std::abs(from.x - to.x) + std::abs(from.y - to.y) + 1)) << text(route);
		EXPECT_EQ(route.back(), at(to.x, to.y));
		for (uint32 i = 1; i < route.get_count(); i++) {
			EXPECT_EQ(koord_distance(route.at(i).get_2d(), route.at(i - 1).get_2d()), 1u) << text(route);
		}
	}
	ASSERT_EQ(route.calc_route(world.get(), at(0, 3), at(6, 3), &driver, 100, 0), route_t::route_found);
	EXPECT_EQ(text(route), "0,3 1,3 2,3 3,3 4,3 5,3 6,3") << "a straight line where there is one";
}

TEST_F(RouteTest, ATurnCostsThreeIntoTheBendAndThirteenOutOfIt)
{
	// From (1,3): north, then two tiles east around the corner at (1,2) cost 1 + 1 + 3 + 1 + 13 = 19; the straight
	// target to the south costs its distance.
	const struct {
		sint16 straight_length;
		koord expected;
	} cases[] = {{18, {1, 21}}, {20, {3, 2}}};
	// The lengths lie on either side of the bend's cost of 19: at 18 the straight target wins, at
	// 20 the one around the corner.
	for (const auto &[straight_length, expected] : cases) {
		// A fresh world for each length, or the roads of the previous case would remain. Length 20
		// ends at row 23, the last one of a map 24 tiles high.
		make_world(24, 24);
		lay_line({1, 3}, {1, 2});
		lay_line({1, 2}, {3, 2});
		lay_line({1, 3}, {1, sint16(3 + straight_length)});
		driver.targets = {at(3, 2), at(1, sint16(3 + straight_length))};
		ASSERT_TRUE(route.find_route(world.get(), at(1, 3), &driver, 100, ribi_t::all, 100)) << straight_length;
		EXPECT_EQ(route.back().get_2d(), expected) << straight_length;
	}
}

TEST_F(RouteTest, AOneWayRoadIsOnlyEnteredAlongItsDirection)
{
	// The direct road through (4,2) lets traffic go west only; a longer loop through row 5 goes both ways.
	lay_line({1, 2}, {7, 2});
	lay_line({1, 2}, {1, 5});
	lay_line({1, 5}, {7, 5});
	lay_line({7, 5}, {7, 2});
	// The mask names the direction that is closed, not the one that is open. With east hidden on
	// (4,2) the trip east takes 15 tiles around the loop instead of 5, while the trip west passes
	// straight through.
	surface(4, 2)->get_weg(road_wt)->set_ribi_mask(ribi_t::east);
	EXPECT_EQ(route.calc_route(world.get(), at(2, 2), at(6, 2), &driver, 100, 0), route_t::route_found);
	EXPECT_EQ(text(route), "2,2 1,2 1,3 1,4 1,5 2,5 3,5 4,5 5,5 6,5 7,5 7,4 7,3 7,2 6,2");
	EXPECT_EQ(route.calc_route(world.get(), at(6, 2), at(2, 2), &driver, 100, 0), route_t::route_found);
	EXPECT_EQ(text(route), "6,2 5,2 4,2 3,2 2,2");
}

TEST_F(RouteTest, RoadsClimbOnlyOverSlopes)
{
	// Land from x = 5 on lies a step higher; the road climbs the slope at (4,2), row 4 meets a cliff.
	for (sint16 x = 5; x < 12; x++) {
		for (sint16 y = 0; y < 8; y++) {
			surface(x, y)->set_hoehe(z0 + 1);
		}
	}
	// The slope tile itself stays at z0 and links the low tiles in the west to the raised ones
	// from x = 5 on.
	surface(4, 2)->set_grund_hang(slope_t::rising_east);
	lay_line({1, 2}, {8, 2});
	// This road has direction bits across the cliff between (4,4) and (5,4), so it is the height
	// difference, not a missing connection, that must stop the search.
	lay_line({1, 4}, {8, 4});
	lay_line({1, 2}, {1, 4});
	lay_line({8, 2}, {8, 4});
	// The extra cost of climbing must not change the result, because the slope is the one way up.
	for (const int upslope : {0, 15}) {
		driver.upslope = upslope;
		ASSERT_EQ(route.calc_route(world.get(), at(1, 4), at(8, 4), &driver, 100, 0), route_t::route_found);
		EXPECT_EQ(text(route), "1,4 1,3 1,2 2,2 3,2 4,2 5,2 6,2 7,2 8,2 8,3 8,4") << upslope;
		EXPECT_EQ(route.at(5).z, z0) << "the slope tile keeps its height";
		EXPECT_EQ(route.at(6).z, z0 + 1);
	}
	// Without the row-2 ramp the cliff parts the network.
	surface(4, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::west);
	// The tile at (4,2) has just lost its east direction, and the road bits across the cliff in
	// row 4 still do not help.
	EXPECT_EQ(route.calc_route(world.get(), at(1, 4), at(8, 4), &driver, 100, 0), route_t::route_none);
}

TEST_F(RouteTest, ABridgeCarriesTheRoadOverAnother)
{
	// Ramps at (4,8) and (7,8), the deck over (5,8) and (6,8) a level higher, and a road under it along x = 5.
	const auto road_on = [&](grund_t *gr, ribi_t::ribi r) {
		// Builds on the ground it is given, which the deck needs because surface() yields the tile
		// below it.
		weg_t *w = weg_t::alloc(road_wt);
		w->set_desc(road);
		gr->neuen_weg_bauen(w, r, nullptr);
	};
	lay_line({1, 8}, {3, 8});
	lay_line({8, 8}, {10, 8});
	// lay_line() gave the end tiles no direction beyond their own line, so they are opened towards
	// the ramps here.
	surface(3, 8)->get_weg(road_wt)->add_ribi(ribi_t::east);
	surface(8, 8)->get_weg(road_wt)->add_ribi(ribi_t::west);
	for (const auto &[x, slope] :
	    {std::pair<sint16, slope_t::type>{4, slope_t::rising_east}, {7, slope_t::rising_west}}) {
		// The ramp replaces the surface tile, so surface(x, 8) below already returns the new
		// bridge ground.
		world->access(koord(x, 8))
		    ->kartenboden_setzen(new brueckenboden_t(koord3d(x, 8, z0), slope_t::flat, slope), false);
		road_on(surface(x, 8), ribi_t::eastwest);
	}
	for (const sint16 x : {5, 6}) {
		auto *deck = new brueckenboden_t(koord3d(x, 8, z0 + 1), slope_t::flat, slope_t::flat);
		// The deck is added as a second ground on the same x and y; the surface at z0 stays and
		// later takes the road underneath.
		world->access(koord(x, 8))->boden_hinzufuegen(deck);
		road_on(deck, ribi_t::eastwest);
	}
	lay_line({5, 6}, {5, 10});

	ASSERT_EQ(route.calc_route(world.get(), at(1, 8), at(10, 8), &driver, 100, 0), route_t::route_found);
	EXPECT_EQ(text(route), "1,8 2,8 3,8 4,8 5,8 6,8 7,8 8,8 9,8 10,8");
	EXPECT_EQ(route.at(3).z, z0) << "the ramp";
	EXPECT_EQ(route.at(4).z, z0 + 1);
	EXPECT_EQ(route.at(5).z, z0 + 1);
	EXPECT_EQ(route.at(6).z, z0);
	ASSERT_EQ(route.calc_route(world.get(), at(5, 6), at(5, 10), &driver, 100, 0), route_t::route_found);
	EXPECT_EQ(text(route), "5,6 5,7 5,8 5,9 5,10");
	EXPECT_EQ(route.at(2).z, z0) << "under the deck";
	// Both roads pass x = 5, y = 8, but on grounds of different heights, so sharing the
	// coordinates must not connect them.
	EXPECT_EQ(route.calc_route(world.get(), at(5, 6), at(10, 8), &driver, 100, 0), route_t::route_none)
	    << "no way up from the road below";
}

TEST_F(RouteTest, AStopIsEnteredAsFarAsTheConvoyNeeds)
{
	lay_line({1, 2}, {10, 2});
	const halthandle_t halt = haltestelle_t::create(nullptr, haltestelle_t::loadingbay);
	for (sint16 x = 5; x <= 7; x++) {
		halt->add_grund(surface(x, 2));
	}
	// The requested end is (5,2) in each case, and max_len is the number of stop tiles wanted.
	// With 2 the route runs on to (6,2), with 3 to (7,2); with 4 the three tiles of the stop are
	// not enough, and the result says so. The last two cases close a tile to eastbound traffic,
	// which ends the extension one tile before it.
	const struct {
		int max_len;
		route_t::route_result_t result;
		sint16 end;
		std::function<void()> change;
	} cases[] = {
	    {0, route_t::route_found, 5, {}},
	    {1, route_t::route_found, 5, {}},
	    {2, route_t::route_found, 6, {}},
	    {3, route_t::route_found, 7, {}},
	    {4, route_t::route_found_short_stop, 7, {}},
	    {route_t::EXTEND_WHOLE_STOP, route_t::route_found_short_stop, 7, {}},
	    {3, route_t::route_found_short_stop, 5, [&] { surface(6, 2)->get_weg(road_wt)->set_ribi_mask(ribi_t::east); }},
	    {3, route_t::route_found_short_stop, 6, [&] { surface(7, 2)->get_weg(road_wt)->set_ribi_mask(ribi_t::east); }},
	};
	for (const auto &[max_len, result, end, change] : cases) {
		if (change) {
			change();
		}
		EXPECT_EQ(route.calc_route(world.get(), at(1, 2), at(5, 2), &driver, 100, max_len), result) << max_len;
		EXPECT_EQ(route.back(), at(end, 2)) << max_len << ": " << text(route);
		// Both masks are taken off after each case, so that a closure does not carry over to the
		// next search.
		surface(6, 2)->get_weg(road_wt)->set_ribi_mask(ribi_t::none);
		surface(7, 2)->get_weg(road_wt)->set_ribi_mask(ribi_t::none);
	}
	// Arriving from the far side extends the other way; a start inside the stop counts.
	EXPECT_EQ(route.calc_route(world.get(), at(6, 2), at(5, 2), &driver, 100, 2), route_t::route_found);
	EXPECT_EQ(text(route), "6,2 5,2");
	// Coming from the east, the extension goes on westwards from (7,2) to (5,2), which makes up
	// the three tiles.
	EXPECT_EQ(route.calc_route(world.get(), at(9, 2), at(7, 2), &driver, 100, 3), route_t::route_found);
	EXPECT_EQ(text(route), "9,2 8,2 7,2 6,2 5,2");
}

TEST_F(RouteTest, TheNearestTargetByCost)
{
	lay_line({1, 3}, {9, 3});
	lay_line({5, 3}, {5, 7});
	// The start is (5,3) throughout. An empty route text stands for a search that must fail. With
	// start_dir east the target at (9,3) is taken although (2,3) is nearer. A start that is itself
	// a target is found even with north, where no road leads. A target three tiles away fails with
	// a max_depth of 3 and is found with 4.
	const struct {
		std::vector<koord3d> targets;
		uint8 start_dir;
		unsigned max_depth;
		const char *route;
	} cases[] = {
	    {{at(2, 3), at(9, 3)}, ribi_t::all, 100, "5,3 4,3 3,3 2,3"},
	    {{at(1, 3), at(8, 3)}, ribi_t::all, 100, "5,3 6,3 7,3 8,3"},
	    {{at(2, 3), at(9, 3)}, ribi_t::east, 100, "5,3 6,3 7,3 8,3 9,3"},
	    {{at(2, 3)}, ribi_t::east, 100, ""},
	    {{at(2, 3)}, ribi_t::west, 100, "5,3 4,3 3,3 2,3"},
	    {{at(5, 7), at(1, 3)}, ribi_t::south, 100, "5,3 5,4 5,5 5,6 5,7"},
	    {{at(5, 3)}, ribi_t::north, 100, "5,3"},
	    {{at(2, 3)}, ribi_t::all, 3, ""},
	    {{at(2, 3)}, ribi_t::all, 4, "5,3 4,3 3,3 2,3"},
	};
	for (const auto &[targets, start_dir, max_depth, expected] : cases) {
		driver.targets = targets;
		route.append(at(0, 0));
		const bool found = route.find_route(world.get(), at(5, 3), &driver, 100, start_dir, max_depth);
		EXPECT_EQ(found, *expected != '\0') << expected;
		// After a failed search the list content is not examined, just the return value.
		if (found) {
			EXPECT_EQ(text(route), expected);
		}
	}
	EXPECT_FALSE(route_t::node_in_use);
}

TEST_F(RouteTest, CouplingSearchesAskTheirOwnQuestion)
{
	class coupling_driver_t : public road_driver_t {
	public:
		bool is_coupling_target(const grund_t *gr, const grund_t *previous, sint16 &value) const override
		{
			// The value is recorded before it is overwritten, so the test can see what the search
			// passed in.
			values_seen.push_back(value);
			value = 99;
			// Without a previous tile the answer is no, so the start of a search cannot be a
			// coupling target.
			return gr->get_pos().x == 7 && previous;
		}
		mutable std::vector<sint16> values_seen;
	} coupling;
	lay_line({1, 3}, {9, 3});
	// An ordinary target as near to (5,3) as the coupling one at (7,3), to show which question the
	// search asks.
	coupling.targets = {at(3, 3)};
	// The final argument switches the search to is_coupling_target().
	EXPECT_TRUE(route.find_route(world.get(), at(5, 3), &coupling, 100, ribi_t::all, 100, true));
	EXPECT_EQ(text(route), "5,3 6,3 7,3") << "is_target() is not asked";
	ASSERT_FALSE(coupling.values_seen.empty());
	EXPECT_EQ(coupling.values_seen.front(), 0);
}

TEST_F(RouteTest, AircraftCrossLandWithoutWays)
{
	air_driver_t air;
	ASSERT_EQ(route.calc_route(world.get(), at(2, 2), at(6, 5), &air, 500, 0), route_t::route_found);
	// Moves go from tile to tile without diagonals: 4 + 3 steps and the start make 8.
	EXPECT_EQ(route.get_count(), 8u);
	EXPECT_EQ(route.back(), at(6, 5));
}

/// Sails on open water.
class ship_driver_t : public road_driver_t {
public:
	bool check_next_tile(const grund_t *gr) const override { return gr->is_water(); }
	ribi_t::ribi get_ribi(const grund_t *gr) const override { return gr->get_weg_ribi(water_wt); }
	waytype_t get_waytype() const override { return water_wt; }
};

TEST_F(RouteTest, ShipsCrossOpenWaterOnStraightenedRoutes)
{
	// A lake with an island in the middle.
	for (sint16 x = 2; x < 20; x++) {
		for (sint16 y = 2; y < 14; y++) {
			const bool island = x >= 8 && x < 12 && y >= 6 && y < 10;
			if (!island) {
				world->access(koord(x, y))->kartenboden_setzen(new wasser_t(koord3d(x, y, z0)), false);
			}
		}
	}
	// A second pass, because a tile's directions depend on its neighbours and the first loop is
	// still replacing those.
	for (sint16 x = 2; x < 20; x++) {
		for (sint16 y = 2; y < 14; y++) {
			if (surface(x, y)->is_water()) {
				static_cast<wasser_t *>(surface(x, y))->recalc_ribis();
			}
		}
	}
	ship_driver_t ship;
	// The second and fourth pair lie on straight lines through the island, which covers x 8 to 11
	// and y 6 to 9, so their routes have to go around it.
	const struct {
		koord from, to;
	} cases[] = {{{2, 2}, {19, 13}}, {{3, 8}, {16, 8}}, {{19, 2}, {2, 13}}, {{10, 3}, {10, 12}}};
	for (const auto &[from, to] : cases) {
		ASSERT_EQ(route.calc_route(world.get(), at(from.x, from.y), at(to.x, to.y), &ship, 50, 0), route_t::route_found)
		    << from.x << "," << from.y;
		EXPECT_EQ(route.front(), at(from.x, from.y));
		EXPECT_EQ(route.back(), at(to.x, to.y));
		// The exact path is left open; it must stay on water and move one tile at a time.
		for (uint32 i = 0; i < route.get_count(); i++) {
			EXPECT_TRUE(world->lookup(route.at(i)) && world->lookup(route.at(i))->is_water()) << text(route);
			if (i > 0) {
				EXPECT_EQ(koord_distance(route.at(i).get_2d(), route.at(i - 1).get_2d()), 1u) << text(route);
			}
		}
	}
	EXPECT_EQ(route.calc_route(world.get(), at(2, 2), at(9, 7), &ship, 50, 0), route_t::route_none) << "the island";
}

/// Starts a second search from inside the first, as a frame step run during a search would.
class nesting_driver_t : public road_driver_t {
public:
	bool check_next_tile(const grund_t *gr) const override
	{
		// The first question comes before the search takes the nodes.
		if (inner_world && !asked_inner && ++calls == 3) {
			asked_inner = true;
			route_t inner;
			road_driver_t plain;
			plain.targets = targets;
			inner_result = inner.calc_route(inner_world, from, to, &plain, 100, 0);
			inner_found = inner.find_route(inner_world, from, &plain, 100, ribi_t::all, 100);
			// Read after both inner searches, so it shows that being refused did not release the
			// nodes of the outer one.
			inner_in_use = route_t::node_in_use;
		}
		return road_driver_t::check_next_tile(gr);
	}

	// While this is null the driver behaves like a plain road driver.
	const karte_t *inner_world = nullptr;
	koord3d from, to;
	mutable int calls = 0;
	// The results start out as the opposite of what the test expects, so an inner search that did
	// not run cannot pass unnoticed.
	mutable bool asked_inner = false, inner_found = true, inner_in_use = false;
	mutable route_t::route_result_t inner_result = route_t::route_found;
};

TEST_F(RouteTest, ASearchStartedDuringAnotherIsRefused)
{
	lay_line({1, 2}, {9, 2});
	for (const bool nearest : {false, true}) {
		nesting_driver_t nesting;
		nesting.inner_world = world.get();
		nesting.from = at(1, 2);
		// emplace_back() returns the new element, so one statement sets both the target list and
		// the inner search's end.
		nesting.to = nesting.targets.emplace_back(at(9, 2));
		log_capture_t log;
		const bool found = nearest
		    ? route.find_route(world.get(), at(2, 2), &nesting, 100, ribi_t::all, 100)
		    : route.calc_route(world.get(), at(2, 2), at(9, 2), &nesting, 100, 0) == route_t::route_found;
		EXPECT_TRUE(found) << nearest;
		EXPECT_EQ(text(route), "2,2 3,2 4,2 5,2 6,2 7,2 8,2 9,2") << "the outer search is undisturbed";
		ASSERT_TRUE(nesting.asked_inner);
		EXPECT_EQ(nesting.inner_result, route_t::route_none);
		EXPECT_FALSE(nesting.inner_found);
		EXPECT_TRUE(nesting.inner_in_use) << "the outer search still held the nodes";
		EXPECT_THAT(log.text(), HasSubstr("another search holds the nodes"));
		EXPECT_FALSE(route_t::node_in_use);
	}
	// With no search running there is nothing to release, and that is a fatal error, not a silent
	// no-op.
	EXPECT_FATAL(route_t::release_nodes(), "called while list free");
}

/// Searches a route whenever the frame step runs it, and lets the next check run the step again at once.
class searching_stepper_t : public sync_steppable {
public:
	sync_result sync_step(uint32) override
	{
		route_t inner;
		road_driver_t plain;
		results.push_back(inner.calc_route(world, from, to, &plain, 100, 0));
		// Still true after the inner search if an outer one holds the nodes; false if the inner
		// search got them and gave them back.
		held.push_back(route_t::node_in_use);
		intr_set_last_time(dr_time() - 1000);
		return SYNC_OK;
	}

	const karte_t *world = nullptr;
	koord3d from, to;
	std::vector<route_t::route_result_t> results;
	std::vector<bool> held;
};

TEST_F(RouteTest, AFrameStepDuringASearchCannotStartAnother)
{
	lay_line({1, 2}, {9, 2});
	searching_stepper_t stepper;
	stepper.world = world.get();
	stepper.from = at(1, 2);
	stepper.to = at(9, 2);
	world->sync_add(&stepper);
	intr_set(world.get(), nullptr);
	// Makes a frame step due at once, so the first check inside the search already runs the
	// stepper.
	intr_set_last_time(dr_time() - 1000);
	log_capture_t log;
	EXPECT_EQ(route.calc_route(world.get(), at(2, 2), at(9, 2), &driver, 100, 0), route_t::route_found);
	// Back to no world and disabled, as the tests start.
	intr_set(nullptr, nullptr);
	intr_disable();
	// The stepper is a local object and must leave the world's list before it goes out of scope.
	// The ASSERT that could end the test early comes after this.
	world->get_sync_list().remove(&stepper);
	EXPECT_EQ(text(route), "2,2 3,2 4,2 5,2 6,2 7,2 8,2 9,2");
	ASSERT_EQ(stepper.results.size(), stepper.held.size());
	size_t refused = 0;
	for (size_t i = 0; i < stepper.results.size(); i++) {
		// A step may also run while the nodes are free, and its search then has to succeed; the
		// outcome must match the flag recorded with it.
		EXPECT_EQ(stepper.results[i], stepper.held[i] ? route_t::route_none : route_t::route_found) << i;
		refused += stepper.held[i];
	}
	EXPECT_GE(refused, 1u) << "the step after the search loop runs while the nodes are held";
	EXPECT_GE(stepper.results.size(), 3u);
	EXPECT_FALSE(route_t::node_in_use);
}

TEST_F(RouteTest, ARouteLongerThanThePoolFails)
{
	lay_line({0, 2}, {20, 2});
	ASSERT_EQ(route.calc_route(world.get(), at(0, 2), at(20, 2), &driver, 100, 0), route_t::route_found);
	// MAX_STEP is static and shared by later searches, so it is kept here and put back below. The
	// checks in between use EXPECT, which does not leave the test before that happens.
	const uint32 full = route_t::MAX_STEP;
	route_t::MAX_STEP = 10;
	log_capture_t log;
	// The route needs 21 tiles, more than the lowered limit of 10 steps allows.
	EXPECT_EQ(route.calc_route(world.get(), at(0, 2), at(20, 2), &driver, 100, 0), route_t::route_none);
	driver.targets = {at(20, 2)};
	EXPECT_FALSE(route.find_route(world.get(), at(0, 2), &driver, 100, ribi_t::all, 100));
	route_t::MAX_STEP = full;
	EXPECT_THAT(log.text(), HasSubstr("Too many steps (10>=max 10) in route (too long/complex)"));
	EXPECT_TRUE(route.find_route(world.get(), at(0, 2), &driver, 100, ribi_t::all, 100)) << "the marks were cleared";
}

TEST_F(RouteTest, ASearchOverManyBlocksOfNodesKeepsItsPath)
{
	// A serpentine of 100 rows of 200 tiles: the search takes more nodes than one block of the pool holds.
	make_world(200, 200);
	constexpr sint16 size = 200, rows = 100;
	for (sint16 row = 0; row < rows; row++) {
		// Rows use even y values, which leaves the odd ones empty but for a single linking tile.
		const sint16 y = sint16(2 * row);
		lay_line({0, y}, {size - 1, y});
		if (row + 1 < rows) {
			// The links alternate between the right and the left end, so each row has to be driven
			// in full. The last row, 99, is entered at x = 199 and ends at x = 0, where the target
			// lies.
			const sint16 x = row % 2 ? 0 : size - 1;
			lay_line({x, y}, {x, sint16(y + 2)});
		}
	}
	ASSERT_EQ(route.calc_route(world.get(), at(0, 0), at(0, 2 * (rows - 1)), &driver, 100, 0), route_t::route_found);
	// 100 rows of 200 tiles and 99 links make 20099.
	ASSERT_EQ(route.get_count(), uint32(rows * size + rows - 1)) << "every tile of the rows and one between each two";
	for (uint32 i = 1; i < route.get_count(); i++) {
		ASSERT_EQ(koord_distance(route.at(i).get_2d(), route.at(i - 1).get_2d()), 1u) << i;
	}
}

TEST_F(RouteTest, ListOperations)
{
	const auto make = [](std::initializer_list<sint16> xs) {
		route_t r;
		for (const sint16 x : xs) {
			r.append(koord3d(x, 0, 0));
		}
		return r;
	};
	// A position shared at the joint is kept once, also when the first list ends with it twice.
	// Lists that do not touch are joined as they are, with the gap left in, and an empty list on
	// either side leaves the other's content.
	const struct {
		std::initializer_list<sint16> a, b;
		const char *joined;
	} appends[] = {
	    {{1, 2, 3}, {3, 4}, "1,0 2,0 3,0 4,0"},
	    {{1, 3, 3}, {3, 4}, "1,0 3,0 4,0"},
	    {{1, 2}, {5, 6}, "1,0 2,0 5,0 6,0"},
	    {{1, 2}, {}, "1,0 2,0"},
	    {{}, {7}, "7,0"},
	};
	for (const auto &[a, b, joined] : appends) {
		route_t r = make(a);
		const route_t other = make(b);
		r.append(&other);
		EXPECT_EQ(text(r), joined);
	}
	route_t r = make({1, 2, 3, 4});
	r.insert(koord3d(0, 0, 0));
	EXPECT_EQ(text(r), "0,0 1,0 2,0 3,0 4,0");
	// The index given is the last one kept: 2 leaves three positions. An index beyond the end
	// changes nothing.
	r.remove_koord_from(2);
	EXPECT_EQ(text(r), "0,0 1,0 2,0");
	r.remove_koord_from(5);
	EXPECT_EQ(text(r), "0,0 1,0 2,0");

	route_t straight;
	straight.append(at(2, 2));
	// Here the steps follow the axis with more distance left, and x on a tie: from (2,2) to (5,4)
	// two steps in x, then y, x and y.
	EXPECT_TRUE(straight.append_straight_route(world.get(), at(5, 4)));
	EXPECT_EQ(text(straight), "2,2 3,2 4,2 4,3 5,3 5,4");
	EXPECT_EQ(straight.back().z, z0) << "heights from the grounds";
	// x = 30 is off the map of 24 tiles, so the call reports failure.
	EXPECT_FALSE(straight.append_straight_route(world.get(), koord3d(30, 4, 0)));
	route_t empty;
	EXPECT_FALSE(empty.append_straight_route(world.get(), at(5, 4))) << "nowhere to start from";
	EXPECT_TRUE(empty.empty());
}

class RouteRecord : public stream_test_t {};

TEST_F(RouteRecord, ComesBackInEveryMode)
{
	route_t original;
	for (sint16 i = 0; i < 40; i++) {
		// Heights run from -2 to 2, so negative values are carried through each mode as well.
		original.append(koord3d(i, sint16(100 - i), sint8(i % 5 - 2)));
	}
	for (const loadsave_t::mode_t mode :
	    {loadsave_t::binary, loadsave_t::xml, loadsave_t::zipped, loadsave_t::bzip2, loadsave_t::xml_zstd}) {
		save([&](loadsave_t &file) { original.rdwr(&file); }, mode);
		route_t back;
		// Loading must replace this position, not add to it.
		back.append(koord3d(1, 1, 1));
		load([&](loadsave_t &file) { back.rdwr(&file); });
		ASSERT_EQ(back.get_count(), original.get_count()) << mode;
		for (uint32 i = 0; i < back.get_count(); i++) {
			EXPECT_EQ(back.at(i), original.at(i)) << mode << " at " << i;
		}
	}
	const std::string bytes = save([&](loadsave_t &file) {
		route_t two;
		two.append(koord3d(1, 2, 3));
		// 258 has different low and high bytes and so shows the byte order, while -1 and -2 show
		// how negative values are stored.
		two.append(koord3d(-1, 258, -2));
		two.rdwr(&file);
	});
	// The record starts with the index of the last position, 1 for two of them, in four bytes with
	// the lowest first. Each position follows as two bytes for x, two for y and one for z. The
	// lengths are given explicitly because a string built from a plain literal would stop at its
	// first zero byte.
	const std::string typed = std::string("\x01\x00\x00\x00", 4) + std::string("\x01\x00\x02\x00\x03", 5) +
	    std::string("\xff\xff\x02\x01\xfe", 5);
	// Just the end of the file is compared, since other data precedes the record.
	EXPECT_EQ(bytes.substr(bytes.size() - typed.size()), typed);
}

TEST_F(RouteRecord, AnEmptyOrBrokenRecord)
{
	// The stored number is the count minus one, so -1 is a valid empty route. Lower values and an
	// absurdly large one must raise the file's error flag, and the list ends up empty in all three
	// cases.
	const struct {
		sint32 last_index;
		bool error;
	} cases[] = {{-1, false}, {-5, true}, {1 << 30, true}};
	for (const auto &[last_index, error] : cases) {
		save([&](loadsave_t &file) {
			sint32 n = last_index;
			file.rdwr_long(n);
		});
		route_t back;
		back.append(koord3d(1, 1, 1));
		// Opened here instead of through load(), so that the error state can be read after the
		// record.
		loadsave_t file;
		ASSERT_TRUE(file.rd_open(path.c_str()));
		back.rdwr(&file);
		EXPECT_EQ(file.has_error(), error) << last_index;
		EXPECT_TRUE(back.empty()) << last_index;
	}
}

} // namespace
