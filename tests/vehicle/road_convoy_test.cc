#include <gmock/gmock.h>

#include "display/viewport.h"
#include "vehicle/convoy_support.h"
#include "velhalt.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "velmesg.h"

using namespace testing;

namespace {

class RoadConvoyTest : public convoy_world_test_t {
protected:
	RoadConvoyTest()
	{
		road_row(2, 12, 5);
		a = stop(3, 5, "A");
		b = stop(10, 5, "B");
	}
	halthandle_t a, b;
};

TEST_F(RoadConvoyTest, DrivesTheRouteTileByTileAndStopsAtTheNextStation)
{
	convoi_t *cnv = bus_at(3, 5, {koord(3, 5), koord(10, 5)});
	cnv->start();
	ASSERT_EQ(cnv->get_state(), convoi_t::ROUTING_1);
	std::vector<sint16> xs;
	const int frames = run(cnv, 5000, [&] {
		const koord3d p = cnv->front()->get_pos();
		if (xs.empty() || xs.back() != p.x) {
			xs.push_back(p.x);
		}
		// The bus stands in LOADING until the station's queue runs its stop work in the next world step.
		const convoi_t::states st = cnv->get_state();
		return st != convoi_t::DRIVING && st != convoi_t::LOADING && p.x == 10;
	});
	ASSERT_GE(frames, 0) << convoi_t::state_names[cnv->get_state()];
	EXPECT_THAT(xs, ElementsAre(3, 4, 5, 6, 7, 8, 9, 10));
	EXPECT_EQ(cnv->front()->get_pos(), surface(10, 5)->get_pos());
	EXPECT_EQ(cnv->get_route()->back(), surface(10, 5)->get_pos());
	EXPECT_EQ(cnv->get_akt_speed(), 0);
	EXPECT_EQ(cnv->get_state(), convoi_t::ROUTING_1) << "stop work done, heading for the next entry";
	EXPECT_EQ(cnv->get_schedule()->get_current_stop(), 0);
	EXPECT_EQ(cnv->get_financial_history(0, CONVOI_CAPACITY), 30) << "left with every seat free";
	// The bus stands in the tile's object list and nowhere else.
	for (sint16 x = 2; x <= 12; x++) {
		EXPECT_EQ(surface(x, 5)->get_objlist().get_convoi_vehicle() != nullptr, x == 10) << x;
	}
	EXPECT_EQ(cnv->get_financial_history(0, CONVOI_DISTANCE), 7);
}

} // namespace

namespace {

class RoadQueueTest : public RoadConvoyTest {
protected:
	/// A bus that waits at B for a load that never comes.
	convoi_t *waiting_at_b()
	{
		convoi_t *leader = bus_at(8, 5, {koord(8, 5), koord(10, 5)});
		leader->get_schedule()->access_entry(1).minimum_loading = 100;
		leader->start();
		run(leader, 3000, [&] { return leader->get_state() == convoi_t::LOADING; });
		return leader;
	}
};

TEST_F(RoadQueueTest, AFollowerWaitsBehindAStandingBusAndNeverSharesItsTile)
{
	convoi_t *leader = waiting_at_b();
	ASSERT_EQ(leader->get_state(), convoi_t::LOADING);
	ASSERT_EQ(leader->front()->get_pos().x, 10);
	convoi_t *follower = bus_at(4, 5, {koord(4, 5), koord(10, 5)});
	follower->start();
	for (int frame = 0; frame < 3000; frame++) {
		follower->sync_step(64);
		follower->step();
		leader->sync_step(64);
		leader->step();
		ASSERT_NE(follower->front()->get_pos(), leader->front()->get_pos()) << frame;
	}
	EXPECT_EQ(follower->front()->get_pos().x, 9) << "up to the tile behind";
	EXPECT_EQ(follower->get_state(), convoi_t::WAITING_FOR_CLEARANCE);
	EXPECT_EQ(follower->get_akt_speed(), 0);
	EXPECT_TRUE(follower->front()->is_stuck());

	// Waiting escalates month by month and the second month is reported.
	const uint32 news = world->get_message()->get_list().get_count();
	follower->new_month();
	EXPECT_EQ(follower->get_state(), convoi_t::WAITING_FOR_CLEARANCE_ONE_MONTH);
	follower->new_month();
	EXPECT_EQ(follower->get_state(), convoi_t::WAITING_FOR_CLEARANCE_TWO_MONTHS);
	EXPECT_EQ(world->get_message()->get_list().get_count(), news + 1);

	// Once the leader may go, the follower moves up to the stop.
	leader->get_schedule()->access_entry(1).minimum_loading = 0;
	const int frames = run(follower, 20000, [&] {
		leader->sync_step(64);
		leader->step();
		return follower->front()->get_pos().x == 10;
	});
	EXPECT_GE(frames, 0);
}

TEST_F(RoadQueueTest, AnEmptyBusQueuedBehindOneOfItsLineWaitingForItsLoadIsNotReported)
{
	convoi_t *leader = waiting_at_b();
	convoi_t *follower = bus_at(4, 5, {koord(4, 5), koord(10, 5)});
	follower->start();
	run(follower, 3000, [&] {
		leader->sync_step(64);
		leader->step();
		return follower->get_state() == convoi_t::WAITING_FOR_CLEARANCE;
	});
	ASSERT_EQ(follower->get_state(), convoi_t::WAITING_FOR_CLEARANCE);
	const linehandle_t line = player->get_line_management().create_line(velline_t::truckline, player);
	line->get_schedule()->append(surface(4, 5));
	line->get_schedule()->append(surface(10, 5));
	line->get_schedule()->access_entry(1).minimum_loading = 100;
	line->get_schedule()->set_current_stop(1);
	line->get_schedule()->finish_editing();
	for (convoi_t *cnv : {leader, follower}) {
		cnv->set_line(line);
		ASSERT_EQ(cnv->get_line(), line);
	}
	ASSERT_EQ(leader->get_state(), convoi_t::LOADING);
	// The leader's stop work sets its minimum load again.
	run(leader, 200, [&] { return leader->get_loading_limit() > 0; });
	ASSERT_EQ(follower->get_state(), convoi_t::WAITING_FOR_CLEARANCE);
	ASSERT_EQ(follower->get_loading_level(), 0);
	ASSERT_LT(leader->get_loading_level(), leader->get_loading_limit()) << "the leader waits for its load";

	const uint32 news = world->get_message()->get_list().get_count();
	follower->new_month();
	follower->new_month();
	EXPECT_EQ(follower->get_state(), convoi_t::WAITING_FOR_CLEARANCE_TWO_MONTHS);
	EXPECT_EQ(world->get_message()->get_list().get_count(), news) << "the stop is only busy";
}

TEST_F(RoadConvoyTest, TheWorldStepsAndMovesAStartedConvoy)
{
	convoi_t *cnv = bus_at(3, 5, {koord(3, 5), koord(10, 5)});
	cnv->start();
	EXPECT_TRUE(world->get_sync_list().is_contained(cnv));
	int frame = 0;
	for (; frame < 20000 && cnv->front()->get_pos().x != 10; frame++) {
		world->sync_step(64, true, false);
		if (frame % 4 == 0) {
			world->step();
		}
	}
	EXPECT_EQ(cnv->front()->get_pos().x, 10) << "after " << frame << " frames";
	EXPECT_GT(frame, 100) << "seven tiles take their time";
}

TEST_F(RoadConvoyTest, ASoldConvoyBooksItsValueOnceAndLeavesNothingOnTheMap)
{
	world->get_settings().used_vehicle_reduction = 100;
	convoi_t *cnv = bus_at(3, 5, {koord(3, 5), koord(10, 5)});
	EXPECT_EQ(cnv->calc_restwert(), 100000) << "new and never driven";
	cnv->start();
	run(cnv, 80, [] { return false; });
	const sint64 value = cnv->calc_restwert();
	EXPECT_EQ(value, 90000) << "a driven bus loses a tenth";
	const sint64 before = player->get_finance()->get_account_balance();
	const convoihandle_t handle = cnv->self_handle();
	cnv->self_destruct();
	cnv->step();
	EXPECT_FALSE(handle.is_bound());
	EXPECT_EQ(player->get_finance()->get_account_balance() - before, value);
	for (sint16 x = 2; x <= 12; x++) {
		EXPECT_EQ(surface(x, 5)->get_objlist().get_convoi_vehicle(), nullptr) << x;
	}
}

} // namespace

namespace {

TEST_F(RoadConvoyTest, TheViewKeepsTheFirstVehicleOfAFollowedConvoyInItsMiddle)
{
	convoi_t *cnv = bus_at(3, 5, {koord(3, 5), koord(10, 5)});
	cnv->start();
	viewport_t *vp = world->get_viewport();
	// Where the view puts the point at height 0 of the square that it is centred on.
	vp->change_world_position(koord(8, 8), 0, 0);
	const scr_coord centre = vp->get_screen_coord(koord3d(8, 8, 0));
	vp->change_world_position(surface(0, 0)->get_pos());
	vp->set_follow_convoi(cnv->self_handle());
	int off_centre = 0;
	for (int frame = 0; frame < 400; frame++) {
		world->sync_step(64, true, false);
		if (frame % 4 == 0) {
			world->step();
		}
		world->sync_step(0, false, true);
		const vehicle_t *v = cnv->front();
		int x = 0, y = 0;
		v->get_screen_offset(x, y, 64);
		const scr_coord at =
		    vp->get_screen_coord(v->get_pos(), koord(sint16(x + v->get_xoff()), sint16(y + v->get_yoff())));
		off_centre += std::abs(at.x - centre.x) > 1 || std::abs(at.y - centre.y) > 1;
	}
	EXPECT_EQ(off_centre, 0);
	EXPECT_GT(cnv->front()->get_pos().x, 4) << "it drove, and the view with it";
	EXPECT_EQ(vp->get_follow_convoi(), cnv->self_handle());
}

} // namespace

namespace {

/// A queue of buses behind a bus that loads at B: when it leaves, the queue moves up to the stop one after the other,
/// nearest first, each soon after the one ahead has left the stop, and no two waiting buses ever share a tile.
TEST_F(RoadQueueTest, AJamBehindAStandingBusDissolvesInTheOrderOfTheQueue)
{
	convoi_t *leader = waiting_at_b();
	ASSERT_EQ(leader->get_state(), convoi_t::LOADING);
	// Started farthest first, so that the order of the queue is not the order of the convoy list.
	std::vector<convoi_t *> queue;
	for (const sint16 x : {3, 5, 7}) {
		queue.insert(queue.begin(), bus_at(x, 5, {koord(x, 5), koord(10, 5)}));
		queue.front()->start();
	}
	auto frame_step = [&] {
		world->sync_step(64, true, false);
		world->step();
	};
	for (int frame = 0; frame < 3000; frame++) {
		frame_step();
	}
	for (size_t i = 0; i < queue.size(); i++) {
		EXPECT_EQ(queue[i]->front()->get_pos().x, 9 - sint16(i)) << i;
		EXPECT_EQ(queue[i]->get_state(), convoi_t::WAITING_FOR_CLEARANCE) << i;
	}
	// A waiting bus looks at the road ahead once its wait of 500 ticks has run out (in the eighth frame of 64
	// ticks), not in every world step: each look sets the wait anew.
	std::vector<int> looks(queue.size(), 0);
	constexpr int waiting_frames = 1000, frames_per_look = (500 + 63) / 64;
	for (int frame = 0; frame < waiting_frames; frame++) {
		std::vector<sint32> before;
		for (const convoi_t *cnv : queue) {
			before.push_back(cnv->get_wait_lock());
		}
		frame_step();
		for (size_t i = 0; i < queue.size(); i++) {
			looks[i] += queue[i]->get_wait_lock() > before[i];
		}
	}
	for (size_t i = 0; i < queue.size(); i++) {
		EXPECT_EQ(queue[i]->get_state(), convoi_t::WAITING_FOR_CLEARANCE) << i;
		EXPECT_NEAR(looks[i], waiting_frames / frames_per_look, 1) << i;
	}

	leader->get_schedule()->access_entry(1).minimum_loading = 0;
	std::vector<int> at_stop(queue.size(), -1);
	for (int frame = 0; frame < 20000 && at_stop.back() < 0; frame++) {
		frame_step();
		for (size_t i = 0; i < queue.size(); i++) {
			if (at_stop[i] < 0 && queue[i]->front()->get_pos().x == 10) {
				at_stop[i] = frame;
			}
			for (size_t j = i + 1; j < queue.size(); j++) {
				if (at_stop[i] < 0 && at_stop[j] < 0) {
					ASSERT_NE(queue[i]->front()->get_pos(), queue[j]->front()->get_pos()) << frame;
				}
			}
		}
	}
	ASSERT_GE(at_stop.back(), 0) << "the last bus of the queue reached the stop";
	// Loading takes at least 2,000 ticks a bus and a waiting bus looks ahead every 500: the next one follows in
	// well under 150 frames of 64 ticks.
	for (size_t i = 1; i < queue.size(); i++) {
		EXPECT_GT(at_stop[i], at_stop[i - 1]) << i;
		EXPECT_LT(at_stop[i] - at_stop[i - 1], 150) << i;
	}
	EXPECT_LT(at_stop.front(), 150);
}

} // namespace
