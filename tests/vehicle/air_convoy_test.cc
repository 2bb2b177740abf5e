#include <gmock/gmock.h>

#include <functional>

#include "dataobj/route.h"
#include "vehicle/shipair_support.h"

using namespace testing;

namespace {

using fs = air_vehicle_t::flight_state_t;

/// Two airports: A with its runway on row 3 from x 2 to 5 and its stop on (3, 3), B with its runway on row 12
/// from x 9 to 12 and its stop at the runway's east end.
class AirConvoyTest : public shipair_world_test_t {
protected:
	AirConvoyTest()
	{
		way_row(2, 5, 3, runway);
		way_row(9, 12, 12, runway);
		a = rail_stop({koord(3, 3)}, "A", air_wt);
		b = rail_stop({koord(12, 12)}, "B", air_wt);
	}
	convoi_t *plane_at_a() { return single_at(3, 3, plane, {koord(3, 3), koord(12, 12)}); }

	/// Runs the aircraft to B and records each flight state it passes, with the airborne flag at the change.
	std::vector<std::pair<fs, bool>> fly(convoi_t *cnv, int max_frames, const std::function<void(int)> &each = {})
	{
		std::vector<std::pair<fs, bool>> seen;
		int frame = 0;
		const int done = run({cnv}, max_frames, [&] {
			const air_vehicle_t *v = aircraft(cnv);
			if (seen.empty() || seen.back().first != v->get_flight_state()) {
				seen.emplace_back(v->get_flight_state(), v->is_flying());
			}
			if (each) {
				each(frame++);
			}
			return v->get_pos().get_2d() == koord(12, 12) && cnv->get_state() != convoi_t::DRIVING;
		});
		EXPECT_GE(done, 0) << convoi_t::state_names[cnv->get_state()] << " at " << cnv->front()->get_pos().get_str();
		return seen;
	}
	halthandle_t a, b;
};

TEST_F(AirConvoyTest, TheRouteTakesOffFromTheRunwayEndCirclesAndLandsTowardTheStop)
{
	convoi_t *cnv = plane_at_a();
	ASSERT_EQ(cnv->front()->get_typ(), obj_t::air_vehicle);
	route_t r;
	ASSERT_TRUE(cnv->front()->calc_route(surface(3, 3)->get_pos(), surface(12, 12)->get_pos(), 400, &r));
	const air_vehicle_t *v = aircraft(cnv);
	// To the west end, whose runway points east, then along the runway and three tiles of climb.
	ASSERT_EQ(v->get_takeoff(), 1u);
	EXPECT_EQ(r.at(1).get_2d(), koord(2, 3));
	for (sint16 x = 3; x <= 8; x++) {
		EXPECT_EQ(r.at(uint32(x) - 1).get_2d(), koord(x, 3));
	}
	// The stop search begins on the landing runway's end, touchdown on its far end, reached from the approach
	// point three tiles before it, where the circle of 16 tiles begins and ends.
	EXPECT_EQ(r.at(v->get_search_for_stop()).get_2d(), koord(12, 12));
	EXPECT_EQ(v->get_search_for_stop(), r.get_count() - 1);
	EXPECT_EQ(r.at(v->get_touchdown()).get_2d(), koord(9, 12));
	const uint32 circle_end = v->get_touchdown() - 3;
	EXPECT_EQ(r.at(circle_end).get_2d(), koord(6, 12));
	EXPECT_EQ(r.at(circle_end - 16).get_2d(), koord(6, 12));
	for (uint32 i = circle_end - 15; i <= circle_end; i++) {
		const koord d = r.at(i).get_2d() - r.at(i - 1).get_2d();
		EXPECT_EQ(std::abs(d.x) + std::abs(d.y), 1) << i;
	}
	EXPECT_EQ(v->get_flight_state(), air_vehicle_t::taxiing);
}

TEST_F(AirConvoyTest, AnAircraftTaxisTakesOffFliesAndLandsAtTheOtherAirport)
{
	convoi_t *cnv = plane_at_a();
	cnv->start();
	bool held_runway_a = false;
	const auto seen = fly(cnv, 20000, [&](int) {
		if (aircraft(cnv)->get_flight_state() == air_vehicle_t::departing) {
			held_runway_a |= holder(4, 3, air_wt) == cnv->self_handle().get_id();
		}
	});
	const std::vector<std::pair<fs, bool>> expected = {{air_vehicle_t::taxiing, false},
	    {air_vehicle_t::departing, false}, {air_vehicle_t::flying, true}, {air_vehicle_t::landing, true},
	    {air_vehicle_t::taxiing, false}};
	EXPECT_EQ(seen, expected);
	EXPECT_TRUE(held_runway_a) << "the take-off roll holds the runway";
	for (sint16 x = 2; x <= 5; x++) {
		EXPECT_EQ(holder(x, 3, air_wt), 0) << "runway A is free again at " << x;
	}
	for (sint16 x = 9; x <= 11; x++) {
		EXPECT_EQ(holder(x, 12, air_wt), 0) << "runway B is free behind the aircraft at " << x;
	}
	EXPECT_FALSE(aircraft(cnv)->is_flying());
	EXPECT_EQ(aircraft(cnv)->get_flying_height(), 0);
}

TEST_F(AirConvoyTest, WithTheLandingRunwayHeldTheAircraftCirclesUntilItIsFree)
{
	auto *other = new convoi_t(player);
	runway_t *held = static_cast<runway_t *>(surface(10, 12)->get_weg(air_wt));
	ASSERT_TRUE(held->reserve(other->self_handle(), ribi_t::none));
	convoi_t *cnv = plane_at_a();
	cnv->start();
	int circling_frames = 0;
	const auto seen = fly(cnv, 30000, [&](int) {
		if (aircraft(cnv)->get_flight_state() == air_vehicle_t::circling && ++circling_frames == 400) {
			held->unreserve(other->self_handle());
		}
	});
	const std::vector<std::pair<fs, bool>> expected = {{air_vehicle_t::taxiing, false},
	    {air_vehicle_t::departing, false}, {air_vehicle_t::flying, true}, {air_vehicle_t::circling, true},
	    {air_vehicle_t::landing, true}, {air_vehicle_t::taxiing, false}};
	EXPECT_EQ(seen, expected);
	EXPECT_GE(circling_frames, 400);
}

TEST_F(AirConvoyTest, AFlightToATileWithoutAirportEndsInAStraightLine)
{
	convoi_t *cnv = plane_at_a();
	route_t r;
	ASSERT_TRUE(cnv->front()->calc_route(surface(3, 3)->get_pos(), surface(12, 8)->get_pos(), 400, &r));
	EXPECT_EQ(aircraft(cnv)->get_touchdown(), air_vehicle_t::UNSET);
	EXPECT_EQ(aircraft(cnv)->get_search_for_stop(), air_vehicle_t::UNSET);
	EXPECT_EQ(r.back().get_2d(), koord(12, 8));
}

TEST_F(AirConvoyTest, AnAircraftOnTheGroundCannotBeRemovedByHand)
{
	convoi_t *cnv = plane_at_a();
	EXPECT_STREQ(cnv->front()->is_deletable(player), "Fahrzeuge koennen so nicht entfernt werden");
}

} // namespace

namespace {

TEST_F(AirConvoyTest, PassengersWaitingAtOneAirportFlyToTheOther)
{
	// Far enough from the map's edge for the circle before landing here on the way back.
	way_row(5, 8, 7, runway);
	const halthandle_t c = rail_stop({koord(6, 7)}, "C", air_wt);
	EXPECT_EQ(c->starte_mit_route(packet(passengers, 20, b, b, koord(12, 12))), 20u);
	convoi_t *cnv = single_at(6, 7, plane, {koord(6, 7), koord(12, 12)});
	cnv->start();
	const int frames =
	    run({cnv}, 30000, [&] { return b->get_finance_history(0, haltestelle_t::HALT_STAT_ARRIVED) >= 20; });
	EXPECT_GE(frames, 0) << convoi_t::state_names[cnv->get_state()] << " at " << cnv->front()->get_pos().get_str();
	EXPECT_EQ(c->get_ware_summe(passengers), 0u) << "every passenger boarded";
	EXPECT_GE(cnv->get_financial_history(0, CONVOI_TRANSPORTED_GOODS), 20);
	EXPECT_GT(cnv->get_financial_history(0, CONVOI_REVENUE), 0);
}

TEST_F(AirConvoyTest, AnAircraftWhoseStopIsTwoTilesFromItsTakeOffEndServesBothAirports)
{
	// Runway C on row 7 from x 4 to 7 takes off from its west end, two tiles from the stop on (6, 7).
	way_row(4, 7, 7, runway);
	const halthandle_t c = rail_stop({koord(6, 7)}, "C", air_wt);
	convoi_t *cnv = single_at(6, 7, plane, {koord(6, 7), koord(12, 12)});
	route_t r;
	ASSERT_TRUE(cnv->front()->calc_route(surface(6, 7)->get_pos(), surface(12, 12)->get_pos(), 400, &r));
	ASSERT_EQ(aircraft(cnv)->get_takeoff(), 2u);
	ASSERT_EQ(r.at(2).get_2d(), koord(4, 7));
	cnv->start();
	// Three round trips: each landing at an airport shows as one more arrival of the aircraft there.
	int landings_c = 0, landings_b = 0;
	koord last = koord(6, 7);
	const int frames = run({cnv}, 120000, [&] {
		const koord here = cnv->front()->get_pos().get_2d();
		const bool waiting = cnv->get_state() != convoi_t::DRIVING;
		if (waiting && here != last && (here == koord(6, 7) || here == koord(12, 12))) {
			(here == koord(6, 7) ? landings_c : landings_b)++;
			last = here;
		}
		return landings_c >= 3 && landings_b >= 3;
	});
	EXPECT_GE(frames, 0) << convoi_t::state_names[cnv->get_state()] << " at " << cnv->front()->get_pos().get_str()
	                     << " in flight state " << int(aircraft(cnv)->get_flight_state()) << ", " << landings_b
	                     << " landings at B and " << landings_c << " at C";
	EXPECT_TRUE(c.is_bound());
}

} // namespace
