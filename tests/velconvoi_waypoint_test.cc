#include <gmock/gmock.h>

#include "vehicle/convoy_support.h"

using namespace testing;

namespace {

class ConvoyWaypointTest : public convoy_world_test_t {
protected:
	ConvoyWaypointTest()
	{
		road_row(2, 12, 5);
		// Nine tiles from the map's corner, as the convoy benchmark lays its first segment.
		road_row(0, 8, 0);
	}
};

TEST_F(ConvoyWaypointTest, ABusDrivesBackAndForthBetweenItsScheduleEntries)
{
	// Plain road tiles in a schedule are waypoints: the bus passes them, turns where the road ends and heads on.
	const struct {
		const char *what;
		std::vector<koord> entries;
		bool stop_at_second;
	} cases[] = {
	    {"two waypoints at the road's ends", {koord(2, 5), koord(12, 5)}, false},
	    {"two waypoints inside the road", {koord(3, 5), koord(11, 5)}, false},
	    {"a waypoint and a stop", {koord(3, 5), koord(10, 5)}, true},
	    {"two waypoints at the map's edge", {koord(0, 0), koord(8, 0)}, false},
	};
	for (const auto &[what, entries, stop_at_second] : cases) {
		SCOPED_TRACE(what);
		halthandle_t halt;
		if (stop_at_second) {
			halt = stop(entries[1].x, entries[1].y, "B");
		}
		convoi_t *cnv = bus_at(entries[0].x, entries[0].y, entries);
		cnv->start();
		// The ends of the run in the order the bus turns at them.
		std::vector<sint16> turns;
		sint16 last_x = cnv->front()->get_pos().x, heading = 0;
		const int frames = run(cnv, 20000, [&] {
			const sint16 x = cnv->front()->get_pos().x;
			if (x != last_x) {
				const sint16 d = x > last_x ? 1 : -1;
				if (heading != 0 && d != heading) {
					turns.push_back(last_x);
				}
				heading = d;
				last_x = x;
			}
			return turns.size() >= 4;
		});
		ASSERT_GE(frames, 0) << "the bus stands in state " << convoi_t::state_names[cnv->get_state()] << " at "
		                     << cnv->front()->get_pos().get_str() << " with stop "
		                     << int(cnv->get_schedule()->get_current_stop());
		for (size_t i = 0; i < turns.size(); i++) {
			EXPECT_EQ(turns[i], i % 2 == 0 ? entries[1].x : entries[0].x) << "turn " << i;
		}
		EXPECT_GE(cnv->get_total_distance_traveled(), 4 * (entries[1].x - entries[0].x));
		cnv->destroy();
		if (halt.is_bound()) {
			haltestelle_t::destroy(halt);
		}
	}
}

} // namespace
