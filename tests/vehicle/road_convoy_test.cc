#include <gmock/gmock.h>

#include "vehicle/convoy_support.h"
#include "velhalt.h"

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
		// Without a loading queue the stop work runs as soon as the bus stands.
		return cnv->get_state() != convoi_t::DRIVING && p.x == 10;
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
