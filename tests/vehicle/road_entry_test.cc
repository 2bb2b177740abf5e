// The road convoy's tile entry check: the vehicle ahead, the stop before an intersection without a light, passing
// runs that meet oncoming traffic, and checks made for a convoy queued behind.
#include <gmock/gmock.h>

#include <functional>

#include "dataobj/crossing_logic.h"
#include "obj/crossing.h"
#include "obj/roadsign.h"
#include "vehicle/convoy_support.h"

using namespace testing;

namespace {

/// A two-way road along row 5 from (1, 5) to (15, 5), crossed by a road along column 8 from (8, 2) to (8, 8).
class entry_world_t : public convoy_world_test_t {
public:
	entry_world_t()
	{
		road_row(1, 15, 5);
		road_column(8, 2, 8);
	}
	// An empty body makes the class concrete, as gtest leaves TestBody pure virtual. The tests can
	// then create it as a local object and get a fresh world for each row of their tables.
	void TestBody() override {}

	// Puts a bus on (x, 5) with a schedule to (to, 5) and runs it until it drives, giving up after
	// 200 rounds. A failure is reported with EXPECT because gtest's ASSERT macros need a function
	// that returns void.
	convoi_t *driving_bus(sint16 x, sint16 to)
	{
		convoi_t *cnv = bus_at(x, 5, {koord(x, 5), koord(to, 5)});
		cnv->start();
		run(cnv, 200, [&] { return cnv->get_state() == convoi_t::DRIVING; });
		EXPECT_EQ(cnv->get_state(), convoi_t::DRIVING);
		return cnv;
	}

	/// An eastbound bus from (3, 5), run until its front stands on (front_x, 5).
	convoi_t *bus_reaching(sint16 front_x)
	{
		convoi_t *cnv = driving_bus(3, 15);
		// Stops at the first moment the front is on front_x, so the tile after it is the next one
		// to be entered. The schedule leads to x = 15, which keeps the route going beyond the
		// tiles asked for here.
		run(cnv, 2000, [&] { return cnv->front()->get_pos().x == front_x; });
		EXPECT_EQ(cnv->front()->get_pos().x, front_x);
		return cnv;
	}

	strasse_t *road_at(sint16 x, sint16 y) { return static_cast<strasse_t *>(surface(x, y)->get_weg(road_wt)); }

	using convoy_world_test_t::descs;
	using convoy_world_test_t::run;
	using convoy_world_test_t::surface;
	using convoy_world_test_t::world;
};

TEST(RoadTileEntry, TheVehicleAheadStopsOrSlowsTheConvoyOnlyInItsOwnCheck)
{
	// A second_check_count of 0 is the bus's own check. A higher count stands for a check made for
	// a convoy queued behind, which must change neither the state nor the restart speed of the
	// bus.
	struct situation_t {
		const char *name;
		bool ahead_stuck;
		uint8 second_check_count;
		sint32 restart_speed;
		convoi_t::states state;
	};
	// Three quarters of this speed is what a moving bus ahead leaves: 400 * 3 / 4 = 300.
	const sint32 speed = 400;
	const situation_t situations[] = {
	    {"a stuck bus ahead", true, 0, 0, convoi_t::WAITING_FOR_CLEARANCE},
	    {"a moving bus ahead", false, 0, speed * 3 / 4, convoi_t::DRIVING},
	    {"a stuck bus ahead, checked for one behind", true, 1, -1, convoi_t::DRIVING},
	    {"a moving bus ahead, checked for one behind", false, 1, -1, convoi_t::DRIVING},
	};
	for (const auto &[name, stuck, count, restart, state] : situations) {
		SCOPED_TRACE(name);
		entry_world_t t;
		convoi_t *ahead = t.driving_bus(5, 15);
		convoi_t *cnv = t.bus_reaching(4);
		// Both positions have to hold before the check: the bus ahead still on x = 5, and the
		// other about to enter that tile. Otherwise the check would be asked about an empty tile.
		ASSERT_EQ(ahead->front()->get_pos().x, 5);
		ASSERT_EQ(cnv->front()->get_pos_next().x, 5);
		// State and speed are forced after both buses have been driven into place, since driving
		// changes them.
		ahead->set_state(stuck ? convoi_t::WAITING_FOR_CLEARANCE : convoi_t::DRIVING);
		ahead->set_akt_speed(stuck ? 0 : 200);
		cnv->set_akt_speed(speed);
		// The value -1 marks a speed the check did not touch, which is what the rows with a count
		// of 1 expect.
		sint32 restart_speed = -1;
		EXPECT_FALSE(cnv->front()->can_enter_tile(restart_speed, count));
		EXPECT_EQ(restart_speed, restart);
		EXPECT_EQ(cnv->get_state(), state);
	}
}

TEST(RoadTileEntry, WithoutALightTheSideRoadStopsOnceBeforeTheJunction)
{
	struct situation_t {
		const char *name;
		bool setting;
		/// Convoys booked on the crossing road last month: the axis with more has priority.
		ribi_t::ribi busier_axis;
		sint32 speed;
		bool stops;
	};
	// The bus drives east along row 5, so bookings on the north axis make its own road the side
	// road, and bookings on the east axis give it priority. The last two rows keep the side road
	// but take away another condition for stopping: the speed or the setting.
	const situation_t situations[] = {
	    {"side road", true, ribi_t::north, 400, true},
	    {"priority road", true, ribi_t::east, 400, false},
	    {"no axis busier", true, ribi_t::none, 400, false},
	    {"slow", true, ribi_t::north, 64, false},
	    {"setting off", false, ribi_t::north, 400, false},
	};
	for (const auto &[name, setting, busier, speed, stops] : situations) {
		SCOPED_TRACE(name);
		entry_world_t t;
		t.world->get_settings().stop_at_intersection_without_traffic_light = setting;
		convoi_t *cnv = t.bus_reaching(7);
		ASSERT_EQ(cnv->front()->get_pos_next().x, 8);
		strasse_t *junction = t.road_at(8, 5);
		if (busier != ribi_t::none) {
			// The booking counts for the running month, and new_month() turns it into last month's
			// figure, the one that decides priority. With ribi_t::none nothing is booked and the
			// axes stay equal.
			junction->book(3, way_stat_convoys, busier);
			junction->new_month();
		}
		cnv->set_akt_speed(speed);
		sint32 restart_speed = -1;
		EXPECT_EQ(cnv->front()->can_enter_tile(restart_speed, 0), !stops);
		if (stops) {
			EXPECT_EQ(restart_speed, 0);
			restart_speed = -1;
			// The same question is asked again with no step in between. The first refusal must be
			// remembered, or the bus would wait at the junction for good.
			EXPECT_TRUE(cnv->front()->can_enter_tile(restart_speed, 0)) << "it stops only once";
		}
	}
}

TEST(RoadTileEntry, APassingRunEndsWhenSomethingComesTheOtherWay)
{
	struct situation_t {
		const char *name;
		/// Where a westbound bus stands, counted from the tile being entered.
		sint16 oncoming_from_next;
		bool ends;
	};
	const situation_t situations[] = {
	    {"on the tile entered", 0, true},
	    {"on the tile after it", 1, true},
	    {"two tiles further", 2, false},
	};
	for (const auto &[name, from_next, ends] : situations) {
		SCOPED_TRACE(name);
		entry_world_t t;
		// The westbound bus starts on x = 5, 6 or 7, while the passing bus stands on x = 4 and is
		// about to enter x = 5. An oncoming bus on x = 5 or 6 ends the run, one on x = 7 does not.
		convoi_t *oncoming = t.driving_bus(sint16(5 + from_next), 1);
		ASSERT_EQ(oncoming->front()->get_pos().x, 5 + from_next);
		convoi_t *cnv = t.bus_reaching(4);
		ASSERT_EQ(cnv->front()->get_pos_next().x, 5);
		cnv->start_passing(3);
		sint32 restart_speed = -1;
		// The answer is ignored on purpose: the oncoming bus may also affect whether the tile can
		// be entered, and the subject here is whether the passing run survives the call.
		cnv->front()->can_enter_tile(restart_speed, 0);
		EXPECT_EQ(cnv->is_overtaking(), !ends);
	}
}

TEST(RoadTileEntry, ARedLightAheadOrJustBeyondAJunctionHoldsTheBusAtTheLightsSpeed)
{
	struct situation_t {
		const char *name;
		sint16 light_x;
		ribi_t::ribi open;
		/// Where the bus's front stands: the tile before the light, or before the junction at x = 8.
		sint16 front_x;
		bool enters;
		sint32 restart_speed;
	};
	// The bus heads east, so a light open to northsouth is red for it and one open to eastwest is
	// green. In the last two rows the light on x = 9 lies two tiles ahead of the front on x = 7,
	// with the junction between them.
	const situation_t situations[] = {
	    {"red on the next tile", 5, ribi_t::northsouth, 4, false, 16},
	    {"green on the next tile", 5, ribi_t::eastwest, 4, true, -1},
	    {"red behind the junction", 9, ribi_t::northsouth, 7, false, 16},
	    {"green behind the junction", 9, ribi_t::eastwest, 7, true, -1},
	};
	for (const auto &[name, light_x, open, front_x, enters, restart] : situations) {
		SCOPED_TRACE(name);
		entry_world_t t;
		// The light is put up after the bus has arrived, so it plays no part in the drive there.
		convoi_t *cnv = t.bus_reaching(front_x);
		const roadsign_desc_t *light = t.descs.sign("light", road_wt, roadsign_desc_t::NONE, 8);
		grund_t *gr = t.surface(light_x, 5);
		auto *sign = new roadsign_t(t.world->get_public_player(), gr->get_pos(), open, light);
		gr->obj_add(sign);
		sign->set_dir(open);
		sint32 restart_speed = -1;
		EXPECT_EQ(cnv->front()->can_enter_tile(restart_speed, 0), enters);
		EXPECT_EQ(restart_speed, restart);
	}
}

TEST(RoadTileEntry, BehindAJunctionABusFollowsAQueueThatMovesOnUpToEightChecksDeep)
{
	// Passing the count in directly stands for a chain of that many earlier checks, without
	// building such a queue. The bus on x = 9 moves in all three cases, so the count alone turns
	// the answer from yes at 7 to no at 8.
	for (const auto &[count, enters] : {std::pair{0, true}, std::pair{7, true}, std::pair{8, false}}) {
		SCOPED_TRACE(count);
		entry_world_t t;
		convoi_t *ahead = t.driving_bus(9, 15);
		convoi_t *cnv = t.bus_reaching(7);
		ASSERT_EQ(ahead->front()->get_pos().x, 9);
		ASSERT_EQ(cnv->front()->get_pos_next().x, 8) << "the junction";
		ahead->set_akt_speed(200);
		sint32 restart_speed = -1;
		EXPECT_EQ(cnv->front()->can_enter_tile(restart_speed, uint8(count)), enters);
	}
}

/// Something that lies on a tile and neither moves nor blocks.
class litter_t : public obj_t {
public:
	typ get_typ() const override { return label; }
	image_id get_image() const override { return IMG_EMPTY; }
};

TEST(RoadTileEntry, ATileOfMoreThanTwoHundredAndFiftyObjectsIsNeverEntered)
{
	for (const auto &[objects, enters] : {std::pair{250, true}, std::pair{251, false}}) {
		SCOPED_TRACE(objects);
		entry_world_t t;
		convoi_t *cnv = t.bus_reaching(4);
		grund_t *next = t.surface(5, 5);
		ASSERT_EQ(cnv->front()->get_pos_next(), next->get_pos());
		// The list is filled to an exact length, counting whatever the tile already holds, so the
		// two cases sit on either side of the limit.
		while (next->get_objlist().get_top() < objects) {
			auto *litter = new litter_t();
			litter->set_pos(next->get_pos());
			// A refused object must end the test here, as the list would not grow and the loop
			// would not finish.
			ASSERT_TRUE(next->obj_add(litter));
		}
		sint32 restart_speed = -1;
		EXPECT_EQ(cnv->front()->can_enter_tile(restart_speed, 0), enters);
	}
}

TEST(RoadTileEntry, ABusOnALevelCrossingNeverStopsThere)
{
	struct situation_t {
		const char *name;
		uint8 second_check_count;
		bool enters;
	};
	const situation_t situations[] = {
	    {"its own check", 0, true},
	    {"a check for one behind", 1, false},
	};
	for (const auto &[name, count, enters] : situations) {
		SCOPED_TRACE(name);
		entry_world_t t;
		way_desc_t *track = t.descs.way("track", track_wt, 120);
		// The track and the crossing kind are registered before the rails are laid across the
		// road, so that a crossing can be built on the tile. The assertion below confirms that it
		// was.
		way_builder_t::register_desc(track);
		crossing_logic_t::register_desc(t.descs.crossing("level crossing", road_wt, track_wt, 80, 120));
		weg_t *rails = weg_t::alloc(track_wt);
		rails->set_desc(track);
		t.surface(5, 5)->neuen_weg_bauen(rails, ribi_t::northsouth, nullptr);
		ASSERT_NE(t.surface(5, 5)->suche_obj(obj_t::crossing), nullptr);

		convoi_t *ahead = t.driving_bus(6, 15);
		convoi_t *cnv = t.bus_reaching(5);
		ASSERT_EQ(cnv->front()->get_pos_next().x, 6);
		// A stuck bus on the next tile normally refuses entry, but here the asking bus stands on
		// the crossing itself and must be let off it. For a convoy behind, the refusal stays.
		ahead->set_state(convoi_t::WAITING_FOR_CLEARANCE);
		ahead->set_akt_speed(0);
		sint32 restart_speed = -1;
		EXPECT_EQ(cnv->front()->can_enter_tile(restart_speed, count), enters);
		// The registration is static and outlives this world, so it is cleared before the next row
		// registers its own crossing.
		crossing_logic_t::reset();
	}
}

} // namespace
