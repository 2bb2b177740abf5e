/*
 * Runs trains over small tracks laid by hand and compares the tiles they hold, their states and
 * their positions with exact values. Convoys are placed on the track or bought in a depot; to move
 * them, a test hands them to run() with a lambda that watches the train and ends the run by
 * returning true. Planning alone needs just start() and step(). Reservations are read through
 * holder(), which gives the id of the holding convoy or 0 for a free tile. The fixtures share
 * rail_world_test_t and differ in the tracks, crossings or depots they add before a train is
 * placed.
 */
#include <gmock/gmock.h>

#include "dataobj/crossing_logic.h"
#include "obj/crossing.h"
#include "utils/cbuffer_t.h"
#include "vehicle/rail_support.h"
#include "veldepot.h"

using namespace testing;

namespace {

// Lays the line its tests share: track from x = 1 to 14 on y = 5, with stop A on x = 2 and 3 and
// stop B on x = 12 and 13.
class RailConvoyTest : public rail_world_test_t {
protected:
	RailConvoyTest()
	{
		track_row(1, 14, 5);
		a = rail_stop({koord(2, 5), koord(3, 5)}, "A");
		b = rail_stop({koord(12, 5), koord(13, 5)}, "B");
	}
	/// The x of every tile of the row that the convoy holds.
	std::vector<sint16> held_by(const convoi_t *cnv) const
	{
		std::vector<sint16> xs;
		for (sint16 x = 1; x <= 14; x++) {
			if (holder(x, 5) == cnv->self_handle().get_id()) {
				xs.push_back(x);
			}
		}
		return xs;
	}
	halthandle_t a, b;
};

TEST_F(RailConvoyTest, ATrainReservesAheadReleasesBehindAndStopsAtThePlatformEnd)
{
	convoi_t *cnv = train_at(3, 5, {koord(3, 5), koord(12, 5)});
	cnv->start();
	bool reserved_ahead = false;
	std::vector<sint16> xs;
	// run() gives a negative number when 8000 frames pass without the lambda returning true, which
	// the ASSERT_GE below reports. The lambda also gathers data: x is stored only when it differs
	// from the last entry, so each tile appears once, in driving order.
	const int frames = run({cnv}, 8000, [&] {
		const sint16 x = cnv->front()->get_pos().x;
		if (xs.empty() || xs.back() != x) {
			xs.push_back(x);
			// The block has no signal: once moving, the train holds every tile up to the route's end.
			if (cnv->get_state() == convoi_t::DRIVING && holder(13, 5) == cnv->self_handle().get_id()) {
				reserved_ahead = true;
			}
			// Nothing behind the last vehicle stays held.
			for (sint16 behind = 1; behind < cnv->back()->get_pos().x; behind++) {
				EXPECT_EQ(holder(behind, 5), 0) << behind << " with the front at " << x;
			}
		}
		// The schedule names x = 12, yet the train has to roll on to x = 13, the last platform
		// tile. Asking for ROUTING_1 as well keeps the run going until the train has stopped there
		// and plans its next route.
		return cnv->get_state() == convoi_t::ROUTING_1 && x == 13;
	});
	ASSERT_GE(frames, 0) << convoi_t::state_names[cnv->get_state()] << " at " << cnv->front()->get_pos().x;
	EXPECT_TRUE(reserved_ahead);
	EXPECT_THAT(xs, ElementsAre(3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13)) << "through to the platform's far end";
	EXPECT_THAT(held_by(cnv), ElementsAre(13)) << "engine and coach fill one tile";
}

TEST_F(RailConvoyTest, RailVehiclesOfEachKindKeepTheirTrackAndSchedule)
{
	struct kind_case {
		waytype_t wt;
		obj_t::typ type;
		schedule_t::schedule_type schedule;
	};
	const kind_case cases[] = {{track_wt, obj_t::rail_vehicle, schedule_t::train_schedule},
	    {monorail_wt, obj_t::monorail_vehicle, schedule_t::monorail_schedule},
	    {maglev_wt, obj_t::maglev_vehicle, schedule_t::maglev_schedule},
	    {narrowgauge_wt, obj_t::narrowgauge_vehicle, schedule_t::narrowgauge_schedule},
	    {tram_wt, obj_t::rail_vehicle, schedule_t::tram_schedule}};
	sint16 y = 7;
	for (const auto &[wt, type, schedule_kind] : cases) {
		SCOPED_TRACE(int(wt));
		// A tram car runs on a track_wt way, so the way, the stop and the expected get_waytype()
		// use way_wt, while the car and its schedule keep tram_wt.
		const waytype_t way_wt = wt == tram_wt ? track_wt : wt;
		way_desc_t *way = descs.way("way" + std::to_string(int(wt)), way_wt, 120, wt == tram_wt ? 7 : 0);
		way_builder_t::register_desc(way);
		const vehicle_desc_t *kind = vehicle("car" + std::to_string(int(wt)), wt, 500, 20000, 80, 20, passengers);
		track_row(2, 10, y, way);
		rail_stop({koord(10, y)}, "end", way_wt);
		convoi_t *cnv = train_at(2, y, {koord(2, y), koord(10, y)}, {kind});
		auto *v = cnv->front();
		EXPECT_EQ(v->get_typ(), type);
		EXPECT_EQ(v->get_waytype(), way_wt);
		// The caller owns the new schedule, so the unique_ptr deletes it at the end of the round.
		std::unique_ptr<schedule_t> s(v->generate_new_schedule());
		EXPECT_EQ(s->get_type(), schedule_kind);
		// Another kind's track next to it is never used.
		EXPECT_EQ(v->check_next_tile(surface(5, 5)), wt == track_wt || wt == tram_wt) << "the fixture's track";
		EXPECT_EQ(v->check_next_tile(surface(5, y)), true);
		cnv->start();
		const int frames =
		    run({cnv}, 8000, [&] { return cnv->front()->get_pos().x == 10 && cnv->get_state() != convoi_t::DRIVING; });
		EXPECT_GE(frames, 0) << convoi_t::state_names[cnv->get_state()];
		// The rows are 7, 9, 11, 13 and 15. The empty row between two of them keeps the ways of
		// different kinds apart, and earlier trains stay on their own row.
		y += 2;
	}
}

TEST_F(RailConvoyTest, RouteCostsFollowTheTrackSpeedAndSlope)
{
	convoi_t *cnv = train_at(3, 5, {koord(3, 5), koord(12, 5)});
	const vehicle_t *v = cnv->front();
	weg_t *way = track_on(6, 5);
	struct cost_case {
		uint16 way_speed;
		int max_speed;
		int cost;
	};
	// A way at least as fast as the 120 asked for costs 1, a slower one more: 40 and 60 both cost
	// 3, and 0 costs 4. The speed 0 has to come last, because the check of the unusable track
	// after the loop relies on it still being set.
	for (const auto &[way_speed, max_speed, cost] : {cost_case{120, 120, 1}, cost_case{200, 120, 1},
	         cost_case{40, 120, 3}, cost_case{60, 120, 3}, cost_case{0, 120, 4}}) {
		way->set_max_speed(way_speed);
		EXPECT_EQ(v->get_cost(surface(6, 5), way, max_speed, ribi_t::east), cost) << way_speed;
	}
	EXPECT_EQ(v->get_cost(surface(6, 5), nullptr, 100, ribi_t::east), 999);
	EXPECT_FALSE(v->check_next_tile(surface(6, 5))) << "a track of speed 0 is never used";
	way->set_max_speed(120);
	EXPECT_TRUE(v->check_next_tile(surface(6, 5)));
	EXPECT_FALSE(v->check_next_tile(surface(6, 7))) << "no track";
}

TEST_F(RailConvoyTest, AnElectricTrainAvoidsTrackWithoutWire)
{
	vehicle_desc_t *electric = vehicle("Electric", track_wt, 1000, 40000, 100, 0, none);
	electric->engine_type = vehicle_desc_t::electric;
	convoi_t *cnv = train_at(3, 5, {koord(3, 5), koord(12, 5)}, {electric});
	// The train is not started; check_next_tile() is asked directly. The same tile is tried before
	// and after set_electrify(), so the wire is all that differs.
	EXPECT_FALSE(cnv->front()->check_next_tile(surface(6, 5)));
	track_on(6, 5)->set_electrify(true);
	EXPECT_TRUE(cnv->front()->check_next_tile(surface(6, 5)));
}

} // namespace

namespace {

/// The line of y = 5 with a bypass from x = 5 over y = 7 to x = 10.
class RailRerouteTest : public rail_world_test_t {
protected:
	// From x = 5 to x = 10 the straight way takes 5 steps and the bypass 2 + 5 + 2 = 9, so a train
	// plans the straight way as long as it is whole.
	RailRerouteTest()
	{
		track_row(1, 14, 5);
		track_column(5, 5, 7);
		track_row(5, 10, 7);
		track_column(10, 5, 7);
		b = rail_stop({koord(13, 5)}, "B");
	}
	halthandle_t b;
};

TEST_F(RailRerouteTest, ATrainWhoseReservedTrackIsRemovedFindsAnotherWay)
{
	convoi_t *cnv = train_at(2, 5, {koord(2, 5), koord(13, 5)});
	cnv->start();
	// At x = 6 the front is past the junction at x = 5. Once x = 8 is gone, the only way left to x
	// = 13 leads back through that junction.
	ASSERT_GE(run({cnv}, 4000, [&] { return cnv->front()->get_pos().x == 6; }), 0);
	const uint16 id = cnv->self_handle().get_id();
	ASSERT_EQ(holder(8, 5), id) << "the straight way is reserved";
	cbuffer_t text;
	track_on(8, 5)->info(text);
	EXPECT_THAT(text.get_str(), HasSubstr(std::string("is reserved by:") + cnv->get_name() + "\n"));
	surface(8, 5)->weg_entfernen(track_wt, true);
	EXPECT_EQ(cnv->get_state(), convoi_t::ROUTING_1) << "told at once to plan a new route";
	bool bypassed = false;
	const int frames = run({cnv}, 20000, [&] {
		// The |= keeps the flag set after the front has left y = 7 again; a plain assignment would
		// hold just the last frame's answer, which is false at x = 13.
		bypassed |= cnv->front()->get_pos().y == 7;
		return cnv->front()->get_pos().x == 13 && cnv->get_state() != convoi_t::DRIVING;
	});
	ASSERT_GE(frames, 0) << convoi_t::state_names[cnv->get_state()] << " at " << cnv->front()->get_pos().get_str();
	EXPECT_TRUE(bypassed);
	// Nothing of the old way stays held.
	for (sint16 x = 1; x <= 12; x++) {
		// The loop ends at 12 because the train itself stands on x = 13 and rightly holds that
		// tile.
		EXPECT_EQ(holder(x, 5), 0) << x;
	}
}

} // namespace

namespace {

/// The line of y = 5 crossing north-south roads at x = 8 and x = 11.
class RailCrossingTest : public rail_world_test_t {
protected:
	// The crossing kind is registered and the roads are laid before track_row() runs, since the
	// crossings come into being when the track joins a road on x = 8 and x = 11.
	RailCrossingTest()
	{
		road = descs.way("road", road_wt, 50);
		way_builder_t::register_desc(road);
		crossing_logic_t::register_desc(descs.crossing("level crossing", road_wt, track_wt, 80, 120));
		for (const sint16 x : {sint16(8), sint16(11)}) {
			weg_t *w = weg_t::alloc(road_wt);
			w->set_desc(road);
			surface(x, 5)->neuen_weg_bauen(w, ribi_t::northsouth, nullptr);
		}
		track_row(1, 14, 5);
		rail_stop({koord(13, 5)}, "B");
	}
	// The crossing kinds are registered through a static call, so they are cleared here and do not
	// stay behind for the next test.
	~RailCrossingTest() override { crossing_logic_t::reset(); }
	crossing_logic_t *logic(sint16 x) const
	{
		const auto *cr = static_cast<const crossing_t *>(surface(x, 5)->suche_obj(obj_t::crossing));
		return cr ? cr->get_logic() : nullptr;
	}
	way_desc_t *road;
};

TEST_F(RailCrossingTest, CrossingsAheadAreAskedEarlyByTrainAndRoadSpeed)
{
	ASSERT_NE(logic(8), nullptr);
	ASSERT_NE(logic(11), nullptr);
	struct lead_case {
		uint16 road_speed;
		uint8 lead;
	};
	// The lead is the train's 100 km/h divided by the road speed, in whole tiles: 100 / 50 = 2,
	// 100 / 25 = 4 and 100 / 200 = 0. A road speed of 0 cannot divide and gives 1.
	for (const auto &[road_speed, lead] : {lead_case{50, 2}, lead_case{25, 4}, lead_case{0, 1}, lead_case{200, 0}}) {
		SCOPED_TRACE(road_speed);
		for (const sint16 x : {sint16(8), sint16(11)}) {
			static_cast<weg_t *>(surface(x, 5)->get_weg(road_wt))->set_max_speed(road_speed);
			track_on(x, 5)->set_max_speed(120);
		}
		convoi_t *cnv = train_at(3, 5, {koord(3, 5), koord(13, 5)});
		cnv->start();
		cnv->step();
		// The route runs from x = 3, so x is at route index x - 3; the train runs at most 100 km/h.
		const std::vector<std::pair<uint16, uint16>> expected = {
		    {uint16(std::max(8 - lead, 1)), 8}, {uint16(std::max(5 - lead, 1)), 5}};
		std::vector<std::pair<uint16, uint16>> got;
		for (const auto &p : cnv->get_crossing_reservations()) {
			got.push_back(p);
		}
		// Each pair is the route index at which to ask and the index of the crossing, the farther
		// crossing first. At road speed 50 that is {6, 8} and {3, 5}; at 25 it is {4, 8} and {1,
		// 5}, which just reaches the lower bound of 1.
		EXPECT_EQ(got, expected);
		// self_destruct() takes full effect in the step() after it. Both are needed before the
		// next round, which places its train on the same tile.
		cnv->self_destruct();
		cnv->step();
	}
}

TEST_F(RailCrossingTest, ATrainClosesTheCrossingBeforeItAndOpensItBehind)
{
	convoi_t *cnv = train_at(3, 5, {koord(3, 5), koord(13, 5)});
	cnv->start();
	bool closed_before = false;
	const int frames = run({cnv}, 6000, [&] {
		const sint16 x = cnv->front()->get_pos().x;
		// Only a closing seen while the front is still west of x = 8 counts; one that came as the
		// train entered the crossing would leave the flag false.
		closed_before |= x < 8 && logic(8)->get_state() == crossing_logic_t::crossing_closed;
		return x == 13 && cnv->get_state() != convoi_t::DRIVING;
	});
	ASSERT_GE(frames, 0);
	EXPECT_TRUE(closed_before);
	EXPECT_EQ(logic(8)->get_state(), crossing_logic_t::crossing_open);
	EXPECT_EQ(logic(11)->get_state(), crossing_logic_t::crossing_open);
	EXPECT_EQ(logic(8)->get_count_way1() + logic(8)->get_count_way2(), 0);
}

TEST_F(RailCrossingTest, ATrainLongerThanItsRouteStillKnowsTheCrossingOnIt)
{
	// Two and a half tiles of train on a route of two tiles that ends on the crossing at x = 8.
	convoi_t *cnv = train_at(7, 5, {koord(8, 5)}, {engine, coach, coach, coach, coach});
	cnv->start();
	cnv->step();
	// The route is x = 7 at index 0 and x = 8 at index 1, so the crossing lies on its last tile.
	// The index at which to ask cannot fall below 1, hence the pair {1, 1}.
	ASSERT_EQ(cnv->get_route()->get_count(), 2u);
	ASSERT_EQ(cnv->get_route()->back(), surface(8, 5)->get_pos());
	EXPECT_NE(cnv->get_state(), convoi_t::CAN_START) << "blocked at the start";
	std::vector<std::pair<uint16, uint16>> got;
	for (const auto &p : cnv->get_crossing_reservations()) {
		got.push_back(p);
	}
	EXPECT_EQ(got, (std::vector<std::pair<uint16, uint16>>{{1, 1}}));
	cnv->self_destruct();
	cnv->step();
}

} // namespace

namespace {

class RailDepotTest : public rail_world_test_t {
protected:
	// Puts a one-tile depot of the given class on a tile. The building and its tile point at each
	// other by raw pointer; moving the unique_ptrs into the vectors leaves the objects where they
	// are, so those pointers and the one given to the depot stay valid.
	template <class depot_kind_t>
	depot_t *depot_at(sint16 x, sint16 y, waytype_t wt)
	{
		auto desc = std::make_unique<building_desc_t>();
		desc->type = building_desc_t::depot;
		desc->extra_data = uint32(wt);
		desc->size = koord(1, 1);
		desc->layouts = 1;
		auto tile = std::make_unique<building_tile_desc_t>();
		tile->building = desc.get();
		desc->children = {nullptr, nullptr, tile.get()};
		auto *d = new depot_kind_t(surface(x, y)->get_pos(), player, tile.get());
		surface(x, y)->obj_add(d);
		depot_descs.push_back(std::move(desc));
		depot_tiles.push_back(std::move(tile));
		return d;
	}
	std::vector<std::unique_ptr<building_desc_t>> depot_descs;
	std::vector<std::unique_ptr<building_tile_desc_t>> depot_tiles;
};

TEST_F(RailDepotTest, TrainsOfEachKindLeaveTheirDepotAndReachTheirStation)
{
	struct depot_case {
		waytype_t wt;
		// Points to one instance of depot_at(), so the table can choose a depot class, which is a
		// compile-time type, in a run-time loop.
		depot_t *(RailDepotTest::*make)(sint16, sint16, waytype_t);
		sint16 y;
	};
	const depot_case cases[] = {{track_wt, &RailDepotTest::depot_at<bahndepot_t>, 3},
	    {monorail_wt, &RailDepotTest::depot_at<monoraildepot_t>, 6},
	    {maglev_wt, &RailDepotTest::depot_at<maglevdepot_t>, 9},
	    {narrowgauge_wt, &RailDepotTest::depot_at<narrowgaugedepot_t>, 12}};
	for (const auto &[wt, make, y] : cases) {
		SCOPED_TRACE(int(wt));
		way_desc_t *way = descs.way("way" + std::to_string(int(wt)), wt, 120);
		way_builder_t::register_desc(way);
		const vehicle_desc_t *front = vehicle("front" + std::to_string(int(wt)), wt, 800, 20000, 90, 0, none);
		const vehicle_desc_t *car = vehicle("car" + std::to_string(int(wt)), wt, 0, 10000, 90, 30, passengers);
		track_row(2, 12, y, way);
		depot_t *depot = (this->*make)(2, y, wt);
		rail_stop({koord(11, y), koord(12, y)}, "end", wt);
		convoihandle_t cnv = depot->add_convoi(false);
		for (const vehicle_desc_t *k : {front, car}) {
			vehicle_t *v = depot->buy_vehicle(k);
			ASSERT_NE(v, nullptr);
			depot->append_vehicle(cnv, v, false, false);
		}
		ASSERT_EQ(cnv->get_vehicle_count(), 2);
		// The schedule is generated by the front vehicle, so the vehicles have to be appended
		// first. It is then filled, finished and given to the convoy before start_convoi() is
		// called.
		schedule_t *s = cnv->front()->generate_new_schedule();
		s->append(surface(12, y));
		s->finish_editing();
		cnv->set_schedule(s);
		ASSERT_TRUE(depot->start_convoi(cnv, false));
		convoi_t *c = cnv.get_rep();
		const int frames = run({c}, 8000, [&] { return c->get_pos().x == 12 && c->get_state() != convoi_t::DRIVING; });
		EXPECT_GE(frames, 0) << convoi_t::state_names[c->get_state()] << " at " << c->get_pos().get_str();
		EXPECT_EQ(holder(2, y, wt), 0) << "the depot tile is left free";
		EXPECT_EQ(holder(12, y, wt), cnv.get_id());
		// A sold train leaves no reservation behind.
		c->self_destruct();
		// This step() ends the convoy, after which c must not be used; the handle can still be
		// asked and is no longer bound.
		c->step();
		EXPECT_FALSE(cnv.is_bound());
		EXPECT_EQ(holder(12, y, wt), 0);
	}
}

} // namespace

namespace {

TEST_F(RailConvoyTest, TheConvoysReservationHelpers)
{
	track_row(3, 6, 7);
	track_row(3, 6, 9);
	// Three separate tracks are in use: the single engine on y = 7, the pair on y = 5, and y = 9
	// with no train, which supplies a tile off the pair's route.
	convoi_t *single = train_at(3, 7, {koord(3, 7), koord(6, 7)}, {engine});
	convoi_t *pair = train_at(3, 5, {koord(3, 5), koord(12, 5)});
	for (convoi_t *c : {single, pair}) {
		c->start();
		c->step();
	}
	ASSERT_GT(pair->get_route()->get_count(), 2u);
	// The last vehicle's length is left out of the result: an engine alone gives 0, engine and
	// coach give the engine's 8.
	EXPECT_EQ(single->move_to(0), 0) << "one vehicle: nothing but the last";
	EXPECT_EQ(pair->move_to(0), 8) << "the engine's length";

	// A long-block tile off the route is given back and next_reservation_index stays.
	const uint16 id = pair->self_handle().get_id();
	// The tile is reserved on the track and also listed in the convoy. clear_reserved_tiles()
	// empties the list and decides for a listed tile whether its reservation goes too.
	track_on(4, 9)->reserve(pair->self_handle(), ribi_t::none);
	pair->add_reserved_tile(surface(4, 9)->get_pos());
	const uint16 before = pair->get_next_reservation_index();
	pair->clear_reserved_tiles();
	EXPECT_EQ(pair->get_next_reservation_index(), before);
	EXPECT_EQ(holder(4, 9), 0);
	EXPECT_TRUE(pair->get_reserved_tiles().empty());
	// One on the route stays held and becomes the end of the reservation.
	track_on(9, 5)->reserve(pair->self_handle(), ribi_t::none);
	pair->add_reserved_tile(surface(9, 5)->get_pos());
	pair->clear_reserved_tiles();
	EXPECT_EQ(holder(9, 5), id);
	// The route starts at x = 3, so the held tile x = 9 has index 6.
	EXPECT_EQ(pair->get_next_reservation_index(), 9 - 3);

	// A loading convoy restores no reservation.
	pair->unreserve_route();
	for (sint16 x = 4; x <= 14; x++) {
		ASSERT_EQ(holder(x, 5), 0) << x;
	}
	pair->set_state(convoi_t::LOADING);
	// Index 8 is x = 11. The value is kept through both calls of reserve_route(): while loading
	// nothing is taken, while driving the tiles before that index are, so x = 10 at index 7 is
	// held and x = 11 is free.
	pair->set_next_reservation_index(8);
	pair->reserve_route();
	for (sint16 x = 4; x <= 14; x++) {
		EXPECT_EQ(holder(x, 5), 0) << x;
	}
	pair->set_state(convoi_t::DRIVING);
	pair->reserve_route();
	EXPECT_EQ(holder(10, 5), id) << "driving: up to the reservation's end";
	EXPECT_EQ(holder(11, 5), 0);
}

} // namespace

namespace {

/// Steps along a straight route from the start of its first tile.
sint32 steps_along(const vehicle_t *v)
{
	// The route index is one ahead of the tile the vehicle is on, so one is taken off. Index 2
	// with 128 steps gives 256 + 128 = 384.
	return sint32(v->get_route_index() - 1) * 256 + v->get_steps();
}

TEST_F(RailConvoyTest, ATrainPlacedOnTheTrackStandsOneLengthBehindEachVehicle)
{
	// Three vehicles of half a tile: len 16 before the last one; north and west add 1, south and east the last
	// vehicle's 8.
	struct placing_case {
		const char *name;
		koord at, stop;
		sint32 front_steps;
	};
	// A sixteenth of a tile is 16 steps. North and west give (16 + 1) * 16 = 272 for the front,
	// then 144 and 16 behind it; south and east give (16 + 8) * 16 = 384, then 256 and 128.
	const placing_case cases[] = {
	    {"north", koord(3, 10), koord(3, 1), 17 * 16},
	    {"south", koord(6, 1), koord(6, 10), 24 * 16},
	    {"west", koord(9, 8), koord(1, 8), 17 * 16},
	    {"east", koord(1, 11), koord(9, 11), 24 * 16},
	};
	track_column(3, 1, 12);
	track_column(6, 1, 12);
	track_row(1, 10, 8);
	track_row(1, 10, 11);
	for (const auto &[name, at, stop, front_steps] : cases) {
		SCOPED_TRACE(name);
		convoi_t *cnv = train_at(at.x, at.y, {stop}, {engine, coach, coach});
		cnv->start();
		// The run ends as soon as the train has been placed, since driving on would change the
		// steps that are compared exactly.
		const int frames = run({cnv}, 10,
		    [&] { return cnv->get_state() == convoi_t::DRIVING || cnv->get_state() == convoi_t::CAN_START; });
		ASSERT_GE(frames, 0) << convoi_t::state_names[cnv->get_state()];
		ASSERT_EQ(cnv->get_route()->front(), surface(at.x, at.y)->get_pos());
		EXPECT_EQ(steps_along(cnv->front()), front_steps);
		EXPECT_EQ(steps_along(cnv->get_vehikel(1)), front_steps - 128);
		EXPECT_EQ(steps_along(cnv->get_vehikel(2)), front_steps - 256);
		cnv->self_destruct();
		cnv->step();
	}
}

} // namespace

namespace {

TEST_F(RailDepotTest, LeavingTheDepotEachVehicleWaitsForTheLengthInFrontOfIt)
{
	track_row(2, 12, 3);
	depot_t *depot = depot_at<bahndepot_t>(2, 3, track_wt);
	rail_stop({koord(11, 3), koord(12, 3)}, "end");
	convoihandle_t cnv = depot->add_convoi(false);
	for (const vehicle_desc_t *k : {engine, coach, coach}) {
		depot->append_vehicle(cnv, depot->buy_vehicle(k), false, false);
	}
	schedule_t *s = cnv->front()->generate_new_schedule();
	s->append(surface(12, 3));
	s->finish_editing();
	cnv->set_schedule(s);
	ASSERT_TRUE(depot->start_convoi(cnv, false));
	convoi_t *c = cnv.get_rep();
	int leaving = 0;
	run({c}, 2000, [&] {
		// Before the train begins to leave this returns false and the run goes on; after at least
		// one frame of leaving it returns true and ends it.
		if (c->get_state() != convoi_t::LEAVING_DEPOT) {
			return leaving > 0;
		}
		leaving++;
		// All three start half a tile into the depot; a vehicle moves from the step at which the front has
		// driven the length of the vehicles before it.
		const sint32 front_driven = steps_along(c->front()) - 128;
		for (uint8 i = 1; i < 3; i++) {
			SCOPED_TRACE(int(i));
			// With the front at 200 driven steps, the second vehicle stands at 128 + 73 = 201 and
			// the third still at 128. The third first moves when the front reaches 256: 256 - 256
			// + 1 = 1.
			EXPECT_EQ(steps_along(c->get_vehikel(i)), 128 + std::max(0, front_driven - 128 * i + 1));
		}
		return false;
	});
	// Makes sure the comparisons in the lambda ran in several frames; had the state been missed,
	// they would have passed without checking anything.
	EXPECT_GT(leaving, 3);
	EXPECT_EQ(c->get_state(), convoi_t::DRIVING);
}

} // namespace
