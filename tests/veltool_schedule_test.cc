// The schedule editor's map tools: a click on the map adds the stop the player sees there.
#include <gmock/gmock.h>

#include "obj/gebaeude.h"
#include "support/station_fixture.h"
#include "veltool_schedule.h"

using namespace testing;

namespace {

class ScheduleTool : public station_world_test_t {
protected:
	ScheduleTool()
	{
		halt = stop({{4, 4}, {5, 4}});
		// A post office beside the stop, on a tile without road.
		grund_t *beside = surface(5, 5);
		beside->obj_add(
		    new gebaeude_t(beside->get_pos(), owner, stop_kind(road_wt, all_goods, 100, 0, building_desc_t::station_extension)));
		EXPECT_TRUE(halt->add_grund(beside));
	}

	halthandle_t halt;
	tool_schedule_add_t add;
};

TEST_F(ScheduleTool, AClickOnAnyTileOfAStopChoosesThatStop)
{
	const struct {
		koord clicked;
		const char *result;
		koord entry;
	} cases[] = {
	    {koord(4, 4), nullptr, koord(4, 4)},
	    {koord(5, 4), nullptr, koord(5, 4)},
	    // The extension building's tile has no road: the stop's tile nearest to it is taken.
	    {koord(5, 5), nullptr, koord(5, 4)},
	    // Grass beside the stop is no stop.
	    {koord(4, 5), "Autohalt muss auf\nStrasse liegen!\n", koord::invalid},
	};
	for (const auto &[clicked, result, entry] : cases) {
		truck_schedule_t schedule;
		add.set_schedule(&schedule);
		const char *said = add.work(owner, surface(clicked.x, clicked.y)->get_pos());
		if (result) {
			EXPECT_STREQ(said, result) << clicked.get_str();
			EXPECT_TRUE(schedule.empty()) << clicked.get_str();
			continue;
		}
		EXPECT_EQ(said, nullptr) << clicked.get_str();
		ASSERT_EQ(schedule.get_count(), 1) << clicked.get_str();
		EXPECT_EQ(schedule.get_entry(0).pos, surface(entry.x, entry.y)->get_pos()) << clicked.get_str();
	}
}

} // namespace
