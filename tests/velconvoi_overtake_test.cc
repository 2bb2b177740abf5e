#include <gmock/gmock.h>

#include <functional>

#include "vehicle/convoy_support.h"

using namespace testing;

namespace {

/// A two-way road along row 5 from (1, 5) to (15, 5), and a bus kind of 30 km/h.
class overtaking_world_t : public convoy_world_test_t {
public:
	overtaking_world_t()
	{
		road_row(1, 15, 5);
		slow_kind = vehicle("Slow", 60, 10000, 30, 30, passengers);
	}
	void TestBody() override {}

	/// A bus from (x, 5) heading for (to, 5), run until it drives.
	convoi_t *driving_bus(sint16 x, sint16 to, const vehicle_desc_t *kind = nullptr)
	{
		convoi_t *cnv = bus_at(x, 5, {koord(x, 5), koord(to, 5)}, kind);
		cnv->start();
		run(cnv, 200, [&] { return cnv->get_state() == convoi_t::DRIVING; });
		EXPECT_EQ(cnv->get_state(), convoi_t::DRIVING);
		return cnv;
	}

	strasse_t *road_at(sint16 x) { return static_cast<strasse_t *>(surface(x, 5)->get_weg(road_wt)); }

	using convoy_world_test_t::bus_at;
	using convoy_world_test_t::road_column;
	using convoy_world_test_t::run;
	using convoy_world_test_t::surface;
	using convoy_world_test_t::world;
	vehicle_desc_t *slow_kind;
};

class ConvoyOvertaking : public overtaking_world_t {};

TEST(ConvoyOvertakingTable, APassingRunStartsOnlyWhereTheRoadAndItsTrafficAllow)
{
	struct situation_t {
		const char *name;
		/// Changes the world after both buses drive; ahead is the first tile past the one being entered.
		std::function<void(overtaking_world_t &, sint16 ahead)> setup;
		sint16 route_end;
		sint32 speed_difference;
		bool allowed;
	};
	const auto all_roads = [](strasse_t::overtaking_mode_t mode) {
		return [mode](overtaking_world_t &t, sint16) {
			for (sint16 x = 1; x <= 15; x++) {
				t.road_at(x)->set_overtaking_mode(mode);
			}
		};
	};
	const auto nothing = [](overtaking_world_t &, sint16) {};
	const situation_t situations[] = {
	    {"free road", nothing, 14, 200, true},
	    {"too little faster", nothing, 14, 63, false},
	    {"oncoming bus", [](overtaking_world_t &t, sint16 ahead) { t.driving_bus(sint16(ahead + 1), 1); }, 14, 200,
	        false},
	    {"junction", [](overtaking_world_t &t, sint16 ahead) { t.road_column(ahead, 3, 5); }, 14, 200, false},
	    {"too short", nothing, 6, 200, false},
	    {"mode forbids", all_roads(strasse_t::overtaking_prohibited), 14, 200, false},
	    {"loading only", all_roads(strasse_t::overtaking_loading_only), 14, 200, false},
	    {"one-way road", all_roads(strasse_t::overtaking_oneway), 14, 200, true},
	};
	for (const auto &[name, setup, route_end, speed_difference, allowed] : situations) {
		SCOPED_TRACE(name);
		overtaking_world_t t;
		convoi_t *fast = t.driving_bus(2, route_end);
		convoi_t *slow = t.driving_bus(3, 14, t.slow_kind);
		const uint32 index = fast->front()->get_route_index();
		ASSERT_LT(index + 1, fast->get_route()->get_count());
		setup(t, fast->get_route()->at(index + 1).x);
		const sint32 other_speed = convoi_t::kmh_to_speed(30);
		fast->set_akt_speed(other_speed + speed_difference);
		slow->max_power_speed = fast->max_power_speed;
		const sint16 steps_other = sint16(slow->get_length() * 16 + slow->front()->get_steps());
		EXPECT_EQ(fast->can_overtake(slow, other_speed, steps_other), allowed);
		EXPECT_EQ(fast->get_tiles_overtaking() > 0, allowed);
		// Only on a two-way road is the slower one told that it is being passed.
		const bool marked = allowed && t.road_at(3)->get_overtaking_mode() == strasse_t::overtaking_twoway;
		EXPECT_EQ(slow->get_tiles_overtaking() < 0, marked);
	}
}

TEST_F(ConvoyOvertaking, AFastBusPassesASlowOneOnATwoWayRoad)
{
	convoi_t *slow = driving_bus(4, 15, slow_kind);
	convoi_t *fast = driving_bus(2, 15);
	bool passed_on_other_lane = false;
	// Both are stepped in turn; the fast one must end ahead without ever standing in the slow one's lane.
	for (int frame = 0; frame < 4000 && fast->front()->get_pos().x <= slow->front()->get_pos().x + 1; frame++) {
		slow->sync_step(64);
		fast->sync_step(64);
		world->step();
		if (fast->front()->get_pos() == slow->front()->get_pos()) {
			EXPECT_TRUE(fast->is_overtaking()) << frame;
			passed_on_other_lane |= fast->is_overtaking();
		}
	}
	EXPECT_GT(fast->front()->get_pos().x, slow->front()->get_pos().x)
	    << fast->front()->get_pos().get_str() << " " << slow->front()->get_pos().get_str() << " "
	    << convoi_t::state_names[fast->get_state()] << convoi_t::state_names[slow->get_state()];
	EXPECT_TRUE(passed_on_other_lane);
}

TEST_F(ConvoyOvertaking, LaneCrossingRequestsRunOutAndWaitBeforeTheyAreMadeAgain)
{
	convoi_t *cnv = driving_bus(2, 14);
	cnv->set_next_cross_lane(true);
	EXPECT_TRUE(cnv->get_next_cross_lane());
	cnv->set_next_cross_lane(false);
	EXPECT_FALSE(cnv->get_next_cross_lane());
	cnv->set_next_cross_lane(true);
	EXPECT_TRUE(cnv->get_next_cross_lane());
	// yield_lane_space needs a speed limit above 256.
	cnv->set_speed_limit(256);
	cnv->yield_lane_space();
	EXPECT_EQ(cnv->get_yield_until_index(), -1);
	cnv->set_speed_limit(640);
	cnv->yield_lane_space();
	EXPECT_EQ(cnv->get_yield_until_index(), sint32(cnv->front()->get_route_index()) + 3);
	for (const uint8 sign : {0, 4}) {
		EXPECT_FALSE(cnv->calc_lane_affinity(sign));
		EXPECT_EQ(cnv->get_lane_affinity(), 0);
	}
}

TEST(ConvoyOvertakingOneWay, AMoverOnTheOwnTileCountsWhenItComesAgainstTheRouteAcrossThatTile)
{
	struct situation_t {
		const char *name;
		ribi_t::ribi heading;
		bool allowed;
	};
	// The fast bus stands on the bend at (6, 5), coming from the west and leaving south: across its tile the
	// route runs south-east.
	const situation_t situations[] = {
	    {"against the route across the bend", ribi_t::northwest, false},
	    {"against the route beyond the bend", ribi_t::north, true},
	    {"along the route", ribi_t::southeast, true},
	};
	for (const auto &[name, heading, allowed] : situations) {
		SCOPED_TRACE(name);
		overtaking_world_t t;
		t.road_column(6, 5, 15);
		for (sint16 x = 1; x <= 15; x++) {
			t.road_at(x)->set_overtaking_mode(strasse_t::overtaking_oneway);
		}
		for (sint16 y = 6; y <= 15; y++) {
			static_cast<strasse_t *>(t.surface(6, y)->get_weg(road_wt))
			    ->set_overtaking_mode(strasse_t::overtaking_oneway);
		}
		convoi_t *slow = t.bus_at(2, 5, {koord(2, 5), koord(6, 15)}, t.slow_kind);
		convoi_t *fast = t.bus_at(3, 5, {koord(3, 5), koord(6, 15)});
		fast->start();
		t.run(fast, 2000, [&] { return fast->front()->get_pos() == t.surface(6, 5)->get_pos(); });
		ASSERT_EQ(fast->front()->get_pos(), t.surface(6, 5)->get_pos());
		ASSERT_EQ(fast->front()->get_pos_next(), t.surface(6, 6)->get_pos());
		// A bus of a third convoy on the bend, placed there by hand so that it may head any way.
		convoi_t *third = t.bus_at(6, 5, {koord(6, 5), koord(1, 5)});
		grund_t *bend = t.surface(6, 5);
		bend->obj_add(third->front());
		third->front()->set_direction(heading);

		const sint32 other_speed = convoi_t::kmh_to_speed(30);
		fast->set_akt_speed(other_speed + 200);
		slow->max_power_speed = fast->max_power_speed;
		// A tile's length ahead: the passing stretch begins on the bend.
		EXPECT_EQ(fast->can_overtake(slow, other_speed, 256), allowed);
		bend->obj_remove(third->front());
	}
}

TEST_F(ConvoyOvertaking, ALaneCrossingRequestReadsForEightThousandTicksAndIsRenewedAfterTenThousand)
{
	convoi_t *cnv = bus_at(2, 5, {koord(2, 5), koord(14, 5)});
	expect_lane_crossing_timing(*cnv);
	cnv->set_next_cross_lane(false);
	cnv->set_next_cross_lane(true);
	EXPECT_TRUE(cnv->get_next_cross_lane()) << "after a tile entry at once";
}

} // namespace
