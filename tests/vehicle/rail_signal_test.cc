/*
 * Drives trains along short lines and checks how signals share out the track: where a train halts,
 * what a signal shows and which tiles the convoy holds. Signals are set before the train starts;
 * run() then steps it, and holder() and held_by() read the reservations back. Track is blocked
 * either by a real train loading at B or by a convoy without vehicles that merely reserves a tile.
 * Where the done condition just returns false, run() uses up its whole frame limit, so the checks
 * see the state the train has settled into.
 */
#include <gmock/gmock.h>

#include "vehicle/rail_support.h"

using namespace testing;

namespace {

/// A line along y = 5 from x = 1 to 14 with station A on x 2 to 3 and station B on x 12 to 13.
class RailSignalTest : public rail_world_test_t {
protected:
	RailSignalTest()
	{
		track_row(1, 14, 5);
		a = rail_stop({koord(2, 5), koord(3, 5)}, "A");
		b = rail_stop({koord(12, 5), koord(13, 5)}, "B");
	}
	/// A train that stands loading at B for good, holding x 13.
	convoi_t *blocker_at_b()
	{
		convoi_t *c = train_at(12, 5, {koord(13, 5)});
		// Entry 0 is the stop at x 13. The tests count on this full load not being reached, so
		// that the blocker still holds x 13 when they look.
		c->get_schedule()->access_entry(0).minimum_loading = 100;
		c->start();
		run({c}, 2000, [&] { return c->get_state() == convoi_t::LOADING; });
		EXPECT_EQ(c->get_state(), convoi_t::LOADING);
		return c;
	}
	std::vector<sint16> held_by(const convoi_t *cnv, sint16 y = 5) const
	{
		std::vector<sint16> xs;
		// Scans one row in rising x, so callers can compare the result in order; tiles held in
		// another row do not show up.
		for (sint16 x = 1; x <= 14; x++) {
			if (holder(x, y) == cnv->self_handle().get_id()) {
				xs.push_back(x);
			}
		}
		return xs;
	}
	halthandle_t a, b;
};

TEST_F(RailSignalTest, SignalKindsBeforeAnOccupiedBlock)
{
	struct signal_case {
		const char *name;
		/// Kinds at x 5 and x 8; null for none. The train holds only the tiles it stands on when it waits.
		const roadsign_desc_t *at5, *at8;
		sint16 stop_x;
		uint8 state5, state8;
		std::vector<sint16> held;
	};
	const signal_case cases[] = {
	    {"one block signal", nullptr, block, 8, signal_t::red, signal_t::red, {8}},
	    {"pre-signal before a red one", pre, block, 5, signal_t::next_red, signal_t::red, {5}},
	    // Its block was kept: the train ran on to the main signal, and its last vehicle turned it red.
	    {"priority signal keeps its block", priority, block, 8, signal_t::red, signal_t::red, {8}},
	};
	for (const auto &[name, at5, at8, stop_x, state5, state8, held] : cases) {
		SCOPED_TRACE(name);
		signal_t *s5 = at5 ? signal_at(5, 5, ribi_t::east, at5) : nullptr;
		signal_t *s8 = signal_at(8, 5, ribi_t::east, at8);
		// Placed first so that x 13 is already held when the train asks for the block behind x 8.
		convoi_t *blocker = blocker_at_b();
		convoi_t *cnv = train_at(3, 5, {koord(3, 5), koord(13, 5)});
		cnv->start();
		run({cnv, blocker}, 4000, [] { return false; });
		EXPECT_EQ(cnv->front()->get_pos().x, stop_x);
		EXPECT_EQ(cnv->get_akt_speed(), 0);
		EXPECT_TRUE(cnv->front()->is_stuck()) << convoi_t::state_names[cnv->get_state()];
		if (s5) {
			EXPECT_EQ(s5->get_state(), state5);
		}
		EXPECT_EQ(s8->get_state(), state8);
		EXPECT_EQ(held_by(cnv), held);
		EXPECT_THAT(held_by(blocker), ElementsAre(13));

		// Once the block is free the train runs through to B and leaves every signal red behind it.
		blocker->self_destruct();
		blocker->step();
		const int frames =
		    run({cnv}, 8000, [&] { return cnv->front()->get_pos().x == 13 && cnv->get_state() != convoi_t::DRIVING; });
		EXPECT_GE(frames, 0) << convoi_t::state_names[cnv->get_state()] << " at " << cnv->front()->get_pos().x;
		EXPECT_EQ(s8->get_state(), signal_t::red);
		EXPECT_THAT(held_by(cnv), ElementsAre(13));

		cnv->self_destruct();
		cnv->step();
		// Empties both signal tiles for the next case. track_row() then builds track where none is
		// left and elsewhere merely adds directions that are already there.
		for (sint16 x : {sint16(5), sint16(8)}) {
			surface(x, 5)->obj_loesche_alle(nullptr);
		}
		track_row(1, 14, 5);
		for (sint16 x = 1; x <= 14; x++) {
			ASSERT_EQ(holder(x, 5), 0) << x;
		}
	}
}

TEST_F(RailSignalTest, TwoTrainsNeverShareABlock)
{
	signal_at(8, 5, ribi_t::east, block);
	convoi_t *first = train_at(3, 5, {koord(3, 5), koord(13, 5)});
	convoi_t *second = train_at(2, 5, {koord(2, 5), koord(13, 5)});
	first->start();
	// Three frames of lead give the first train, which stands ahead, the chance to reserve its way
	// before the second one asks.
	run({first}, 3, [] { return false; });
	second->start();
	int shared = 0;
	// The done condition serves as a probe: run() calls it before each frame, and each tile on
	// which both trains have a vehicle adds 1. Front and back cover the whole train, as it has two
	// vehicles.
	run({first, second}, 6000, [&] {
		for (sint16 x = 1; x <= 14; x++) {
			const bool f = first->front()->get_pos().x == x || first->back()->get_pos().x == x;
			const bool s = second->front()->get_pos().x == x || second->back()->get_pos().x == x;
			shared += f && s;
		}
		return false;
	});
	EXPECT_EQ(shared, 0);
	EXPECT_EQ(first->front()->get_pos().x, 13);
	EXPECT_EQ(second->front()->get_pos().x, 8) << "waits at the signal while the first stands in the block";
	EXPECT_TRUE(second->front()->is_stuck());
}

TEST_F(RailSignalTest, ASignalOnTheRoutesLastTileEndsNoBlock)
{
	signal_at(13, 5, ribi_t::east, block);
	convoi_t *cnv = train_at(3, 5, {koord(3, 5), koord(13, 5)});
	cnv->start();
	// Stops as soon as the train is DRIVING, while it still holds its starting tile. The list must
	// then run unbroken from x 3 to the route's end at x 13.
	run({cnv}, 30, [&] { return cnv->get_state() == convoi_t::DRIVING; });
	ASSERT_EQ(cnv->get_state(), convoi_t::DRIVING);
	EXPECT_THAT(held_by(cnv), ElementsAre(3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13));
}

TEST_F(RailSignalTest, ATrainStartingOnASignalObeysIt)
{
	// The signal stands at the end of platform A, under the front of the waiting train; a block signal at x 8.
	struct start_case {
		const char *name;
		const roadsign_desc_t *kind;
		bool b_held;
		sint16 stop_x;
		uint8 state3;
	};
	const start_case cases[] = {
	    {"block signal, the way free", block, false, 13, signal_t::red},
	    {"pre-signal before a red one", pre, true, 3, signal_t::next_red},
	    {"priority signal before a red one", priority, true, 8, signal_t::red},
	};
	for (const auto &[name, kind, b_held, stop_x, state3] : cases) {
		SCOPED_TRACE(name);
		signal_t *s3 = signal_at(3, 5, ribi_t::east, kind);
		signal_t *s8 = signal_at(8, 5, ribi_t::east, block);
		convoi_t *blocker = b_held ? blocker_at_b() : nullptr;
		convoi_t *cnv = train_at(3, 5, {koord(3, 5), koord(13, 5)});
		cnv->start();
		std::vector<convoi_t *> running = {cnv};
		if (blocker) {
			running.push_back(blocker);
		}
		// In the two blocked cases this condition stays false, as the train ends at x 3 or x 8,
		// and all 6000 frames pass.
		run(running, 6000, [&] { return cnv->front()->get_pos().x == 13 && cnv->get_state() != convoi_t::DRIVING; });
		EXPECT_EQ(cnv->front()->get_pos().x, stop_x) << convoi_t::state_names[cnv->get_state()];
		EXPECT_EQ(s3->get_state(), state3);
		for (convoi_t *c : running) {
			c->self_destruct();
			c->step();
		}
		for (signal_t *sig : {s3, s8}) {
			// Taken off the tile before it is deleted, so that the tile keeps no pointer to it;
			// sig still supplies the position for the lookup.
			surface(sig->get_pos().x, sig->get_pos().y)->obj_remove(sig);
			delete sig;
		}
		for (sint16 x = 1; x <= 14; x++) {
			ASSERT_EQ(holder(x, 5), 0) << x;
		}
	}
}

TEST_F(RailSignalTest, ALongBlockSignalReservesThroughTheStationToTheNextLegsSignal)
{
	// A, then B in the middle, then C at the far end behind a block signal.
	rail_stop({koord(8, 5), koord(9, 5)}, "M");
	signal_at(5, 5, ribi_t::east, longblock);
	signal_at(11, 5, ribi_t::east, block);
	convoi_t *cnv = train_at(3, 5, {koord(3, 5), koord(9, 5), koord(13, 5)});
	cnv->start();
	const int frames = run({cnv}, 4000, [&] { return cnv->front()->get_pos().x >= 6; });
	ASSERT_GE(frames, 0) << convoi_t::state_names[cnv->get_state()];
	// x 10 and 11 lie beyond the stop at x 9: the reservation goes on into the next leg. A
	// superset is asked for because the tail may still hold x 5.
	EXPECT_THAT(held_by(cnv), IsSupersetOf({6, 7, 8, 9, 10, 11}));
	EXPECT_EQ(holder(12, 5), 0) << "the next leg's block ends at its signal";
}

TEST_F(RailSignalTest, ALongBlockSignalGivesEverythingBackWhenALegIsHeld)
{
	rail_stop({koord(8, 5), koord(9, 5)}, "M");
	signal_t *lb = signal_at(5, 5, ribi_t::east, longblock);
	signal_at(11, 5, ribi_t::east, block);
	auto *other = new convoi_t(player);
	// x 10 is past station M but before the signal at x 11. The first leg, x 6 to 9, stays free
	// and just the second is blocked.
	track_on(10, 5)->reserve(other->self_handle(), ribi_t::none);
	convoi_t *cnv = train_at(3, 5, {koord(3, 5), koord(9, 5), koord(13, 5)});
	cnv->start();
	run({cnv}, 4000, [] { return false; });
	EXPECT_EQ(cnv->front()->get_pos().x, 5);
	EXPECT_TRUE(cnv->front()->is_stuck());
	EXPECT_EQ(lb->get_state(), signal_t::red);
	// These tiles were free, yet must not stay reserved: the long block is granted as a whole or
	// not at all.
	for (sint16 x = 6; x <= 9; x++) {
		EXPECT_EQ(holder(x, 5), 0) << x;
	}
	EXPECT_EQ(holder(10, 5), other->self_handle().get_id());
	EXPECT_TRUE(cnv->get_reserved_tiles().empty() || !cnv->get_reserved_tiles().is_contained(surface(6, 5)->get_pos()));
	// Given back before the convoy is destroyed, so that the track is not left reserved for it.
	track_on(10, 5)->unreserve(other->self_handle());
	other->destroy();
}

/// A main line that splits at x = 9 into two platforms of station C: y = 5 and y = 6, x 10 to 12.
class RailChooseTest : public rail_world_test_t {
protected:
	RailChooseTest()
	{
		track_row(1, 12, 5);
		track_tile(9, 5, ribi_t::south);
		track_tile(9, 6, ribi_t::north);
		track_row(10, 12, 6);
		// Both sides of the joint need opening: (9, 6) had just north and (10, 6), as the row's
		// first tile, just east.
		track_tile(9, 6, ribi_t::east);
		track_tile(10, 6, ribi_t::west);
		a = rail_stop({koord(2, 5), koord(3, 5)}, "A");
		// Both platforms are one halt, which is what lets a choose signal offer y = 6 to a train
		// scheduled for y = 5.
		c = rail_stop({koord(10, 5), koord(11, 5), koord(12, 5), koord(10, 6), koord(11, 6), koord(12, 6)}, "C");
	}
	halthandle_t a, c;
};

TEST_F(RailChooseTest, AChooseSignalSendsTheTrainToTheFreePlatform)
{
	signal_t *sig = signal_at(7, 5, ribi_t::east, choose);
	auto *other = new convoi_t(player);
	track_on(12, 5)->reserve(other->self_handle(), ribi_t::none);
	convoi_t *cnv = train_at(3, 5, {koord(3, 5), koord(12, 5)});
	cnv->start();
	// The train may be LOADING at A too, so the position is checked along with the state. x 12
	// fits either platform; the check after the run tells them apart.
	const int frames = run({cnv}, 8000, [&] {
		return cnv->get_state() == convoi_t::LOADING || cnv->get_state() == convoi_t::ROUTING_1
		    ? cnv->front()->get_pos().x == 12
		    : false;
	});
	ASSERT_GE(frames, 0) << convoi_t::state_names[cnv->get_state()] << " at " << cnv->front()->get_pos().get_str();
	EXPECT_EQ(cnv->front()->get_pos(), surface(12, 6)->get_pos()) << "the other platform";
	EXPECT_EQ(sig->get_state(), signal_t::red) << "behind the train again";
	EXPECT_EQ(holder(12, 5), other->self_handle().get_id());
	track_on(12, 5)->unreserve(other->self_handle());
	other->destroy();
}

TEST_F(RailChooseTest, AChooseSignalStaysRedWhenEveryPlatformIsHeld)
{
	signal_t *sig = signal_at(7, 5, ribi_t::east, choose);
	auto *other = new convoi_t(player);
	track_on(12, 5)->reserve(other->self_handle(), ribi_t::none);
	track_on(12, 6)->reserve(other->self_handle(), ribi_t::none);
	convoi_t *cnv = train_at(3, 5, {koord(3, 5), koord(12, 5)});
	cnv->start();
	run({cnv}, 4000, [] { return false; });
	EXPECT_EQ(cnv->front()->get_pos().x, 7);
	EXPECT_TRUE(cnv->front()->is_stuck());
	EXPECT_EQ(sig->get_state(), signal_t::red);
	EXPECT_FALSE(cnv->front()->get_target_halt().is_bound());
	for (sint16 x = 8; x <= 11; x++) {
		EXPECT_EQ(holder(x, 5), 0) << x;
	}
	track_on(12, 5)->unreserve(other->self_handle());
	track_on(12, 6)->unreserve(other->self_handle());
	other->destroy();
}

TEST_F(RailChooseTest, OnTheWayToAWaypointAChooseSignalChoosesNothing)
{
	signal_t *sig = signal_at(7, 5, ribi_t::east, choose);
	auto *other = new convoi_t(player);
	track_on(12, 5)->reserve(other->self_handle(), ribi_t::none);
	// Through the waypoint at x 8 to the held platform end of C.
	convoi_t *cnv = train_at(3, 5, {koord(3, 5), koord(8, 5), koord(12, 5)});
	cnv->start();
	run({cnv}, 4000, [] { return false; });
	// The target is still the waypoint, but the route already runs on to the platform, and the
	// held tile at its end keeps the train at the signal.
	EXPECT_EQ(cnv->get_schedule_target(), surface(8, 5)->get_pos());
	EXPECT_EQ(cnv->get_route()->back(), surface(12, 5)->get_pos());
	EXPECT_EQ(cnv->front()->get_pos().x, 7);
	EXPECT_TRUE(cnv->front()->is_stuck());
	EXPECT_EQ(sig->get_state(), signal_t::red);
	EXPECT_FALSE(cnv->front()->get_target_halt().is_bound());
	for (sint16 x = 10; x <= 12; x++) {
		EXPECT_NE(holder(x, 6), cnv->self_handle().get_id()) << "no other platform is taken " << x;
	}
	track_on(12, 5)->unreserve(other->self_handle());
	other->destroy();
}

} // namespace

namespace {

TEST_F(RailChooseTest, OnlyAFreePlatformEndLongEnoughIsAChooseTarget)
{
	convoi_t *cnv = train_at(3, 5, {koord(3, 5), koord(12, 5)});
	// The train is not started: is_target() is asked directly, and the target halt is set first
	// because the answer depends on which station the tile belongs to.
	vehicle_t *v = cnv->front();
	v->set_target_halt(c);
	struct target_case {
		const char *name;
		koord tile, from;
		bool target;
	};
	const target_case cases[] = {
	    {"the platform's end", koord(12, 6), koord(11, 6), true},
	    {"a platform that goes on", koord(11, 6), koord(10, 6), false},
	    {"a tile of another station", koord(8, 5), koord(7, 5), false},
	    {"without a tile before it", koord(12, 6), koord(-1, -1), false},
	};
	for (const auto &[name, tile, from, target] : cases) {
		SCOPED_TRACE(name);
		const grund_t *prev = from.x >= 0 ? surface(from.x, from.y) : nullptr;
		EXPECT_EQ(v->is_target(surface(tile.x, tile.y), prev), target);
	}
	// Held by another convoy, or too short for a longer train, the end is no target either.
	auto *other = new convoi_t(player);
	track_on(12, 6)->reserve(other->self_handle(), ribi_t::none);
	EXPECT_FALSE(v->is_target(surface(12, 6), surface(11, 6)));
	track_on(12, 6)->unreserve(other->self_handle());
	other->destroy();
	// Eight coaches of half a tile make four tiles, one more than x 10 to 12 offers; the six
	// further down make three and just fit.
	convoi_t *longer = train_at(3, 5, {koord(3, 5), koord(12, 5)}, std::vector<const vehicle_desc_t *>(8, coach));
	ASSERT_EQ(longer->get_tile_length(), 4);
	longer->front()->set_target_halt(c);
	EXPECT_FALSE(longer->front()->is_target(surface(12, 6), surface(11, 6))) << "three tiles for four";
	convoi_t *three = train_at(3, 5, {koord(3, 5), koord(12, 5)}, std::vector<const vehicle_desc_t *>(6, coach));
	three->front()->set_target_halt(c);
	EXPECT_TRUE(three->front()->is_target(surface(12, 6), surface(11, 6)));
	// A signal on the end tile that faces the train closes it.
	signal_at(12, 6, ribi_t::west, block);
	EXPECT_FALSE(v->is_target(surface(12, 6), surface(11, 6)));
}

} // namespace
