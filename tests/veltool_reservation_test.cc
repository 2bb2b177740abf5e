// The tool that clears block reservations, clicked on a track that a train holds and on a reserved road.
#include <gmock/gmock.h>

#include "boden/wege/strasse.h"
#include "vehicle/rail_support.h"
#include "veltool_general.h"

using namespace testing;

namespace {

// Serves only as an identity: the road test passes its address to reserve() and puts it on no
// tile, so a type and an empty image are enough.
class road_mover_t : public vehicle_base_t {
public:
	typ get_typ() const override { return road_vehicle; }
	image_id get_image() const override { return IMG_EMPTY; }
};

class ClearReservationTool : public rail_world_test_t {
protected:
	ClearReservationTool()
	{
		track_row(1, 14, 5);
		rail_stop({koord(2, 5), koord(3, 5)}, "A");
		rail_stop({koord(12, 5), koord(13, 5)}, "B");
	}
	~ClearReservationTool() override
	{
		// Both flags are static and outlive the tool, so they are cleared here even when a test
		// stops before exit().
		schiene_t::show_reservations = false;
		strasse_t::show_reservations = false;
	}

	/// A train that has left A and holds the track through to the far end of B.
	convoi_t *driving_train()
	{
		convoi_t *cnv = train_at(3, 5, {koord(3, 5), koord(12, 5)});
		cnv->start();
		const uint16 id = cnv->self_handle().get_id();
		// The train must be past A, whose last tile is x = 3, and its reservation must reach x =
		// 13. A click at x = 10 then meets track that is held but still ahead of it.
		const int frames = run({cnv}, 8000, [&] {
			return cnv->get_state() == convoi_t::DRIVING && cnv->front()->get_pos().x >= 5 && holder(13, 5) == id;
		});
		// ASSERT_GE needs a function returning void, so a failure is only recorded here and the
		// tests check the held tiles themselves.
		EXPECT_GE(frames, 0) << convoi_t::state_names[cnv->get_state()];
		return cnv;
	}
	int held_by(const convoi_t *cnv) const
	{
		int n = 0;
		// Covers the whole row, so the count takes in tiles under the train as well as those
		// ahead.
		for (sint16 x = 1; x <= 14; x++) {
			n += holder(x, 5) == cnv->self_handle().get_id();
		}
		return n;
	}
	const char *click(sint16 x, sint16 y)
	{
		bool suspended = false;
		const char *result = world->call_work(&tool, player, surface(x, y)->get_pos(), suspended);
		EXPECT_FALSE(suspended);
		return result;
	}

	tool_clear_reservation_t tool;
};

TEST_F(ClearReservationTool, AClickOnHeldTrackFreesAllOfItAndTheTrainRoutesAgain)
{
	convoi_t *cnv = driving_train();
	ASSERT_GT(held_by(cnv), 3);
	EXPECT_EQ(click(10, 5), nullptr);
	EXPECT_EQ(held_by(cnv), 0) << "ahead of the train and under it";
	EXPECT_EQ(cnv->get_state(), convoi_t::ROUTING_1);
	// The train reserves its way again and goes on to the far end of B.
	const int frames =
	    run({cnv}, 8000, [&] { return cnv->front()->get_pos().x == 13 && cnv->get_state() != convoi_t::DRIVING; });
	EXPECT_GE(frames, 0) << convoi_t::state_names[cnv->get_state()] << " at " << cnv->front()->get_pos().x;
}

TEST_F(ClearReservationTool, AClickWhereTheTrainStandsFreesNothingButStillRoutesIt)
{
	convoi_t *cnv = driving_train();
	const int held = held_by(cnv);
	const sint16 x = cnv->front()->get_pos().x;
	// The clicked tile must be held by this very train, or an unchanged count would prove nothing.
	ASSERT_EQ(holder(x, 5), cnv->self_handle().get_id());
	EXPECT_EQ(click(x, 5), nullptr);
	EXPECT_EQ(held_by(cnv), held);
	EXPECT_EQ(cnv->get_state(), convoi_t::ROUTING_1);
}

TEST_F(ClearReservationTool, ARoadTileLosesItsReservationsWithoutAVehicleOnIt)
{
	way_desc_t *road = descs.way("road", road_wt, 50, 0);
	weg_t *w = weg_t::alloc(road_wt);
	w->set_desc(road);
	surface(6, 8)->neuen_weg_bauen(w, ribi_t::northsouth, player);
	auto *street = static_cast<strasse_t *>(surface(6, 8)->get_weg(road_wt));
	road_mover_t car;
	// Crosses the tile from north to south. The car itself stays off the map, so the tile has a
	// reservation but no vehicle.
	ASSERT_TRUE(street->reserve(&car, false, surface(6, 7)->get_pos(), surface(6, 9)->get_pos()));
	EXPECT_EQ(click(6, 8), nullptr);
	// Reservations are kept per quarter of the tile, and one left over in a single quarter would
	// still block traffic.
	for (uint8 quarter = 0; quarter < 4; quarter++) {
		EXPECT_EQ(street->get_reserved_by(quarter), nullptr) << int(quarter);
	}
	EXPECT_EQ(click(6, 9), nullptr) << "an empty tile reports nothing";
}

TEST_F(ClearReservationTool, OnlyAPersonsSelectionShowsTheReservations)
{
	// WFL_LOCAL alone shows the reservations. Adding WFL_SCRIPT, or having no flag at all, must
	// leave them hidden.
	const struct {
		uint8 flags;
		bool shown;
	} cases[] = {{tool_t::WFL_LOCAL, true}, {tool_t::WFL_LOCAL | tool_t::WFL_SCRIPT, false}, {0, false}};
	for (const auto &[flags, shown] : cases) {
		tool.flags = flags;
		EXPECT_TRUE(tool.init(player));
		EXPECT_EQ(schiene_t::show_reservations, shown) << int(flags);
		EXPECT_EQ(strasse_t::show_reservations, shown) << int(flags);
		EXPECT_TRUE(tool.exit(player));
		EXPECT_FALSE(schiene_t::show_reservations);
	}
}

} // namespace
