// Road convoys on one-way and halt-mode roads: the mover on the other lane, passing and making room, the lane
// wanted before a junction, and that no two vehicles ever share a lane on a tile.
#include <gmock/gmock.h>

#include <string>
#include <tuple>

#include "vehicle/road_traffic_support.h"

using namespace testing;

namespace {

/// A road along row 5 from (1, 5) to (15, 5) of the given overtaking mode, and a bus kind of 30 km/h.
class lane_world_t : public traffic_world_test_t {
public:
	explicit lane_world_t(strasse_t::overtaking_mode_t mode = strasse_t::overtaking_oneway)
	{
		road_row(1, 15, 5);
		set_mode(1, 15, mode);
		slow_kind = vehicle("Slow", 60, 10000, 30, 30, passengers);
	}
	void TestBody() override {}

	void set_mode(sint16 x0, sint16 x1, strasse_t::overtaking_mode_t mode)
	{
		for (sint16 x = x0; x <= x1; x++) {
			road_at(x, 5)->set_overtaking_mode(mode);
		}
	}
	strasse_t *road_at(sint16 x, sint16 y) { return static_cast<strasse_t *>(surface(x, y)->get_weg(road_wt)); }

	/// A bus from (x, y) heading for the target, run until it drives.
	convoi_t *driving_bus(sint16 x, koord target, const vehicle_desc_t *kind = nullptr, sint16 y = 5)
	{
		convoi_t *cnv = bus_at(x, y, {koord(x, y), target}, kind);
		cnv->start();
		run(cnv, 200, [&] { return cnv->get_state() == convoi_t::DRIVING; });
		EXPECT_EQ(cnv->get_state(), convoi_t::DRIVING);
		return cnv;
	}

	/// A bus from (x, 5) heading for the target, run until its front reaches (front_x, 5): the route then has
	/// tiles behind the bus.
	convoi_t *bus_reaching(sint16 x, sint16 front_x, koord target, const vehicle_desc_t *kind = nullptr)
	{
		convoi_t *cnv = driving_bus(x, target, kind);
		run(cnv, 2000, [&] { return cnv->front()->get_pos().x == front_x; });
		EXPECT_EQ(cnv->front()->get_pos().x, front_x);
		return cnv;
	}

	/// Puts the convoy on the passing lane for a few tiles, or back on the traffic lane.
	static void on_passing_lane(convoi_t *cnv, bool on)
	{
		cnv->tiles_overtaking = on ? 3 : 0;
		cnv->overtaking_diff = on ? -1 : 0;
	}

	/// What shares a lane on a tile with another convoy's vehicle heading the same way, read from the tiles'
	/// object lists; empty when nothing does.
	std::string shared_lane(sint16 x0, sint16 x1, sint16 y)
	{
		for (sint16 x = x0; x <= x1; x++) {
			const grund_t *gr = surface(x, y);
			for (uint8 i = 1; i < gr->get_objlist().get_top(); i++) {
				for (uint8 j = uint8(i + 1); j < gr->get_objlist().get_top(); j++) {
					const obj_t *a = gr->obj_bei(i), *b = gr->obj_bei(j);
					if (a->get_typ() != obj_t::road_vehicle || b->get_typ() != obj_t::road_vehicle) {
						continue;
					}
					const auto *va = static_cast<const road_vehicle_t *>(a);
					const auto *vb = static_cast<const road_vehicle_t *>(b);
					if (va->get_convoi() != vb->get_convoi() && va->get_direction() == vb->get_direction() &&
					    va->get_convoi()->is_overtaking() == vb->get_convoi()->is_overtaking()) {
						return std::string("two convoys in one lane on ") + gr->get_pos().get_str();
					}
				}
			}
		}
		return {};
	}

	using traffic_world_test_t::bus;
	using traffic_world_test_t::car_at;
	using traffic_world_test_t::road_column;
	using traffic_world_test_t::run;
	using traffic_world_test_t::surface;
	using traffic_world_test_t::world;
	vehicle_desc_t *slow_kind;
};

/// Steps the convoys in turn with a world step after each frame, until done() or the frame limit; every frame the
/// road's tiles must hold no two convoys in one lane.
template <class done_t>
int drive_all(lane_world_t &t, const std::vector<convoi_t *> &convoys, int max_frames, done_t done)
{
	for (int frame = 0; frame < max_frames; frame++) {
		if (done()) {
			return frame;
		}
		for (convoi_t *c : convoys) {
			c->sync_step(64);
		}
		t.world->step();
		const std::string shared = t.shared_lane(1, 15, 5);
		EXPECT_EQ(shared, "") << "frame " << frame;
		if (!shared.empty()) {
			return -1;
		}
	}
	return -1;
}

TEST(RoadLanesOtherLane, TheMoverBesideOrJustBehindOnTheOtherLaneIsFound)
{
	struct situation_t {
		const char *name;
		sint16 other_x_from_front;
		bool other_on_passing_lane;
		bool other_moving;
		strasse_t::overtaking_mode_t mode;
		bool blocked;
		bool blocked_one_further;
	};
	// The front of the searching bus stands on x = 6 and enters x = 7; the search runs from the tile entered
	// down to the tile behind the bus (one tile further: from x = 8 down to x = 6), the last one counting only a
	// mover that moves.
	const situation_t situations[] = {
	    {"on the tile entered", 1, true, false, strasse_t::overtaking_oneway, true, true},
	    {"beside", 0, true, false, strasse_t::overtaking_oneway, true, false},
	    {"just behind, moving", -1, true, true, strasse_t::overtaking_oneway, true, false},
	    {"just behind, standing", -1, true, false, strasse_t::overtaking_oneway, false, false},
	    {"two tiles behind, moving", -2, true, true, strasse_t::overtaking_oneway, false, false},
	    {"past the tile entered", 2, true, false, strasse_t::overtaking_oneway, false, true},
	    {"in the same lane", 2, false, false, strasse_t::overtaking_oneway, false, false},
	    {"beside on a halt-mode road", 0, true, false, strasse_t::overtaking_halt, true, false},
	    {"beside, moving, one tile further", 0, true, true, strasse_t::overtaking_oneway, true, true},
	    {"beside on a two-way road", 0, true, false, strasse_t::overtaking_twoway, false, false},
	};
	for (const auto &[name, dx, passing, moving, mode, blocked, blocked_further] : situations) {
		SCOPED_TRACE(name);
		lane_world_t t(mode);
		convoi_t *other = t.driving_bus(sint16(6 + dx), koord(15, 5));
		lane_world_t::on_passing_lane(other, passing);
		convoi_t *cnv = t.bus_reaching(3, 6, koord(15, 5));
		ASSERT_EQ(other->front()->get_pos().x, 6 + dx);
		other->set_akt_speed(moving ? 200 : 0);
		auto *front = static_cast<road_vehicle_t *>(cnv->front());
		EXPECT_EQ(front->other_lane_blocked() == other->front(), blocked);
		EXPECT_EQ(front->other_lane_blocked_offset() == other->front(), blocked_further);
		EXPECT_EQ(front->other_lane_blocked(true) == other->front(), blocked && dx == 1) << "the top tile alone";
	}
}

TEST(RoadLanesOneWay, ABusStartsPassingOnlyWhileTheOtherLaneIsFree)
{
	struct situation_t {
		const char *name;
		/// Where a third bus runs on the passing lane, 0 for none.
		sint16 other_lane_x;
		bool passes;
	};
	const situation_t situations[] = {
	    {"free", 0, true},
	    {"taken beside", 5, false},
	    {"taken on the tile ahead", 6, false},
	    {"taken just behind", 4, false},
	};
	for (const auto &[name, other_lane_x, passes] : situations) {
		SCOPED_TRACE(name);
		lane_world_t t;
		convoi_t *slow = t.driving_bus(6, koord(15, 5), t.slow_kind);
		if (other_lane_x) {
			convoi_t *other = t.driving_bus(other_lane_x, koord(15, 5));
			lane_world_t::on_passing_lane(other, true);
			other->set_akt_speed(300);
		}
		convoi_t *fast = t.bus_reaching(3, 5, koord(15, 5));
		slow->max_power_speed = fast->max_power_speed;
		slow->set_akt_speed(convoi_t::kmh_to_speed(30));
		fast->set_akt_speed(convoi_t::kmh_to_speed(30) + 200);
		ASSERT_EQ(fast->front()->get_pos_next().x, 6);
		sint32 restart_speed = -1;
		EXPECT_EQ(fast->front()->can_enter_tile(restart_speed, 0), passes);
		EXPECT_EQ(fast->is_overtaking(), passes);
		if (!passes) {
			EXPECT_EQ(restart_speed, (convoi_t::kmh_to_speed(30) + 200) * 3 / 4) << "it follows the slow one";
		}
	}
}

TEST(RoadLanesOneWay, AFastBusPassesASlowOneAndTheyNeverShareALane)
{
	for (const auto mode : {strasse_t::overtaking_oneway, strasse_t::overtaking_halt}) {
		SCOPED_TRACE(int(mode));
		lane_world_t t(mode);
		convoi_t *slow = t.driving_bus(4, koord(15, 5), t.slow_kind);
		convoi_t *fast = t.driving_bus(2, koord(15, 5));
		bool beside = false;
		const int frames = drive_all(t, {slow, fast}, 4000, [&] {
			beside |= fast->front()->get_pos() == slow->front()->get_pos();
			return fast->front()->get_pos().x > slow->front()->get_pos().x + 1;
		});
		EXPECT_GE(frames, 0) << fast->front()->get_pos().get_str() << " " << slow->front()->get_pos().get_str();
		EXPECT_TRUE(beside) << "it drove past on the other lane";
	}
}

TEST(RoadLanesDeadEnd, ABusTurningBackAtTheRoadsEndWaitsForTheOneThatTurnedThere)
{
	// The fast bus catches up too near the end to pass; both turn back on the last tile, again and again.
	for (const auto mode : {strasse_t::overtaking_oneway, strasse_t::overtaking_twoway, strasse_t::overtaking_halt}) {
		SCOPED_TRACE(int(mode));
		lane_world_t t(mode);
		convoi_t *slow = t.driving_bus(9, koord(15, 5), t.slow_kind);
		convoi_t *fast = t.driving_bus(6, koord(15, 5));
		int turns = 0;
		ribi_t::ribi last = slow->front()->get_direction();
		const int frames = drive_all(t, {slow, fast}, 3000, [&] {
			turns += slow->front()->get_direction() != last;
			last = slow->front()->get_direction();
			return false;
		});
		EXPECT_EQ(frames, -1) << "ran to the frame limit without a shared lane";
		EXPECT_GE(turns, 2) << "the buses went to and fro";
	}
}

TEST(RoadLanesHaltMode, BusesOfOnePaceKeepTheirOrderAndNeverShareALane)
{
	lane_world_t t(strasse_t::overtaking_halt);
	convoi_t *first = t.driving_bus(4, koord(15, 5));
	convoi_t *second = t.driving_bus(2, koord(15, 5));
	drive_all(t, {first, second}, 3000, [&] { return first->front()->get_pos().x == 15; });
	EXPECT_EQ(first->front()->get_pos().x, 15);
	EXPECT_FALSE(second->is_overtaking());
	EXPECT_LT(second->front()->get_pos().x, first->front()->get_pos().x);
}

/// A one-way road along row 5 from (1, 5) to (12, 5) with a junction at (9, 5) whose branches lead north to
/// (9, 2) and south to (9, 8).
class lane_junction_world_t : public lane_world_t {
public:
	lane_junction_world_t() : lane_world_t(strasse_t::overtaking_oneway)
	{
		road_column(9, 2, 5);
		road_column(9, 5, 8);
	}
};

TEST(RoadLanesAffinity, TheSignsTurnLanesChooseTheLaneForTheTurnAtTheNextJunction)
{
	struct situation_t {
		const char *name;
		koord target;
		uint8 sign;
		bool drive_left;
		bool chosen;
		sint8 affinity;
	};
	const situation_t situations[] = {
	    {"left lane for a left turn", koord(9, 2), 1, false, true, 1},
	    {"no right lane for a left turn", koord(9, 2), 2, false, false, 0},
	    {"right lane for a right turn", koord(9, 8), 2, false, true, -1},
	    {"both for a right turn", koord(9, 8), 3, false, true, -1},
	    {"straight on", koord(12, 5), 3, false, false, 0},
	    {"left-hand traffic turning left", koord(9, 2), 1, true, true, -1},
	    {"left-hand traffic turning right", koord(9, 8), 2, true, true, 1},
	};
	for (const auto &[name, target, sign, left, chosen, affinity] : situations) {
		SCOPED_TRACE(name);
		lane_junction_world_t t;
		convoi_t *cnv = t.driving_bus(2, target);
		t.world->get_settings().drive_left = left;
		EXPECT_EQ(cnv->calc_lane_affinity(sign), chosen);
		EXPECT_EQ(cnv->get_lane_affinity(), affinity);
		if (chosen) {
			EXPECT_EQ(cnv->get_route()->at(cnv->get_lane_affinity_end_index()), t.surface(9, 5)->get_pos());
		}
	}
}

TEST(RoadLanesAffinity, ABusTurningLeftTakesTheLeftLaneUpToTheJunction)
{
	for (const auto &[target, sign, on_left_lane] :
	    {std::tuple{koord(9, 2), uint8(1), true}, std::tuple{koord(9, 8), uint8(2), false}}) {
		lane_junction_world_t t;
		convoi_t *cnv = t.driving_bus(2, target);
		ASSERT_TRUE(cnv->calc_lane_affinity(sign));
		bool checked = false;
		for (int frame = 0; frame < 3000 && !checked; frame++) {
			cnv->sync_step(64);
			t.world->step();
			if (cnv->front()->get_pos() == t.surface(9, 5)->get_pos()) {
				EXPECT_EQ(cnv->is_overtaking(), on_left_lane) << target.get_str();
				checked = true;
			}
		}
		EXPECT_TRUE(checked) << "it reached the junction";
		t.run(cnv, 2000, [&] { return cnv->front()->get_pos().y != 5; });
		EXPECT_EQ(cnv->get_lane_affinity(), 0) << "the junction ends the wish";
	}
}

TEST(RoadLanesInverted, ABusMovesOverToTheLaneTheInvertedRoadUses)
{
	struct situation_t {
		const char *name;
		/// Where another bus stands on the inverted road, 0 for none, and whether it keeps to the passing lane.
		sint16 other_x;
		bool other_on_passing_lane;
		/// 0 for the bus's own check, more for one made on behalf of a convoy queued behind it.
		uint8 check;
		bool enters;
	};
	const situation_t situations[] = {
	    {"free", 0, false, 0, true},
	    {"blocked in the traffic lane only", 6, false, 0, true},
	    {"blocked in the traffic lane only, checked for the convoy behind", 6, false, 1, true},
	    {"the other lane taken", 6, true, 0, false},
	};
	for (const auto &[name, other_x, other_passing, check, enters] : situations) {
		SCOPED_TRACE(name);
		lane_world_t t(strasse_t::overtaking_twoway);
		t.set_mode(6, 15, strasse_t::overtaking_inverted);
		if (other_x) {
			convoi_t *other = t.driving_bus(other_x, koord(15, 5));
			lane_world_t::on_passing_lane(other, other_passing);
			other->set_akt_speed(0);
		}
		convoi_t *cnv = t.bus_reaching(3, 5, koord(15, 5));
		auto *front = static_cast<road_vehicle_t *>(cnv->front());
		ASSERT_FALSE(cnv->is_overtaking());
		sint32 restart_speed = -1;
		EXPECT_EQ(front->can_enter_tile(restart_speed, check), enters);
		EXPECT_EQ(front->get_next_lane(), enters ? 1 : 0) << "it asks for the passing lane";
		EXPECT_EQ(cnv->get_next_cross_lane(), !enters) << "a lane crossing request while it waits";
		if (!enters) {
			EXPECT_EQ(restart_speed, 0);
			EXPECT_EQ(cnv->get_state(), convoi_t::WAITING_FOR_CLEARANCE);
		}
		else if (check > 0) {
			EXPECT_EQ(restart_speed, -1) << "a check for the convoy behind leaves the speed alone";
		}
	}
}

TEST(RoadLanesJunction, TheBusWhoseTurnCrossesTheOtherLaneWaitsAtAOneWayJunction)
{
	struct situation_t {
		const char *name;
		koord own_target;
		bool own_on_passing_lane;
		/// Where the other bus on the junction goes, on the lane the own bus is not on.
		koord other_target;
		bool other_moving;
		bool waits;
	};
	const koord left(9, 2), right(9, 8), straight(12, 5);
	// With right-hand traffic the passing lane is the left one: the right lane yields to a turn class above its
	// own, the left lane to one below.
	const situation_t situations[] = {
	    {"right lane turning left across one going straight", left, false, straight, true, true},
	    {"right lane going straight beside one turning right", straight, false, right, true, true},
	    {"right lane going straight beside one going straight", straight, false, straight, true, false},
	    {"right lane turning right beside one going straight", right, false, straight, true, false},
	    {"right lane turning left beside one turning left", left, false, left, true, false},
	    {"left lane going straight beside one turning left", straight, true, left, true, true},
	    {"left lane turning right off the one-way road across one going straight", right, true, straight, true, true},
	    {"left lane turning left beside one going straight", left, true, straight, true, false},
	    {"right lane turning left beside one standing", left, false, straight, false, false},
	};
	for (const auto &[name, own_target, own_passing, other_target, other_moving, waits] : situations) {
		SCOPED_TRACE(name);
		lane_junction_world_t t;
		convoi_t *other = t.driving_bus(9, other_target);
		lane_world_t::on_passing_lane(other, !own_passing);
		other->set_akt_speed(other_moving ? 200 : 0);
		convoi_t *cnv = t.bus_reaching(3, 8, own_target);
		lane_world_t::on_passing_lane(cnv, own_passing);
		auto *front = static_cast<road_vehicle_t *>(cnv->front());
		ASSERT_EQ(front->get_pos_next(), t.surface(9, 5)->get_pos());
		ASSERT_FALSE(cnv->get_next_cross_lane());
		sint32 restart_speed = -1;
		const bool entered = front->can_enter_tile(restart_speed, 0);
		EXPECT_EQ(cnv->get_next_cross_lane(), waits);
		if (waits) {
			EXPECT_FALSE(entered);
			EXPECT_EQ(restart_speed, 0);
			EXPECT_EQ(cnv->get_state(), convoi_t::WAITING_FOR_CLEARANCE);
		}
	}
}

TEST(RoadLanesOneWay, ABusWaitsForTheLaneCrossingRequestOfABusAhead)
{
	struct situation_t {
		const char *name;
		/// Where the bus on the passing lane stands, and whether it asks to cross.
		sint16 x;
		bool request;
		bool enters;
	};
	const situation_t situations[] = {
	    {"on the tile entered, asking", 6, true, false},
	    {"on the tile entered, not asking", 6, false, true},
	    {"beside, asking", 5, true, true},
	};
	for (const auto &[name, x, request, enters] : situations) {
		SCOPED_TRACE(name);
		lane_world_t t;
		convoi_t *other = t.driving_bus(x, koord(15, 5));
		lane_world_t::on_passing_lane(other, true);
		other->set_akt_speed(0);
		convoi_t *cnv = t.bus_reaching(3, 5, koord(15, 5));
		ASSERT_EQ(cnv->front()->get_pos_next().x, 6);
		other->set_next_cross_lane(request);
		sint32 restart_speed = -1;
		EXPECT_EQ(cnv->front()->can_enter_tile(restart_speed, 0), enters);
		if (!enters) {
			EXPECT_EQ(restart_speed, 0);
			EXPECT_EQ(cnv->get_state(), convoi_t::WAITING_FOR_CLEARANCE);
		}
	}
}

TEST(RoadLanesCityCars, ACityCarBlocksOnlyTheLaneItDrivesIn)
{
	struct situation_t {
		const char *name;
		bool car_passing, bus_passing, blocks;
	};
	const situation_t situations[] = {
	    {"both in the traffic lane", false, false, true},
	    {"car on the passing lane", true, false, false},
	    {"bus on the passing lane", false, true, false},
	    {"both on the passing lane", true, true, true},
	};
	for (const auto &[name, car_passing, bus_passing, blocks] : situations) {
		SCOPED_TRACE(name);
		lane_world_t t;
		private_car_t *car = t.car_at(6, 5);
		car->set_direction(ribi_t::east);
		car->overtaking_diff = car_passing ? -1 : 0;
		convoi_t *cnv = t.driving_bus(3, koord(15, 5));
		lane_world_t::on_passing_lane(cnv, bus_passing);
		const vehicle_base_t *blocker = vehicle_base_t::no_cars_blocking(
		    t.surface(6, 5), cnv, ribi_t::east, ribi_t::east, ribi_t::east, nullptr, 0);
		EXPECT_EQ(blocker == car, blocks);
		// A car never blocks itself.
		EXPECT_EQ(vehicle_base_t::no_cars_blocking(
		              t.surface(6, 5), nullptr, ribi_t::east, ribi_t::east, ribi_t::east, car, car_passing ? 1 : -1),
		    nullptr);
	}
}

} // namespace
