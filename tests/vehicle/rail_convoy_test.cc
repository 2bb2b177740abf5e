#include <gmock/gmock.h>

#include "vehicle/rail_support.h"

using namespace testing;

namespace {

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
		std::unique_ptr<schedule_t> s(v->generate_new_schedule());
		EXPECT_EQ(s->get_type(), schedule_kind);
		// Another kind's track next to it is never used.
		EXPECT_EQ(v->check_next_tile(surface(5, 5)), wt == track_wt || wt == tram_wt) << "the fixture's track";
		EXPECT_EQ(v->check_next_tile(surface(5, y)), true);
		cnv->start();
		const int frames = run({cnv}, 8000, [&] { return cnv->front()->get_pos().x == 10 && cnv->get_state() != convoi_t::DRIVING; });
		EXPECT_GE(frames, 0) << convoi_t::state_names[cnv->get_state()];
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
	EXPECT_FALSE(cnv->front()->check_next_tile(surface(6, 5)));
	track_on(6, 5)->set_electrify(true);
	EXPECT_TRUE(cnv->front()->check_next_tile(surface(6, 5)));
}

} // namespace
