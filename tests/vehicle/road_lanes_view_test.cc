// Draws a fast bus passing a slow one on a one-way road through the world view, and leaves the screenshot under
// test/world_view/one_way_passing.
#include <gmock/gmock.h>

#include <cstdlib>

#include "descriptor/image.h"
#include "descriptor/image_list.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "support/display_fixture.h"
#include "support/ground_fixture.h"
#include "vehicle/convoy_support.h"

using namespace testing;

namespace {

constexpr scr_coord_val WIDTH = 640, HEIGHT = 480;
/// Pixel codes that nothing else on the map has: the fast bus magenta, the slow one green.
constexpr PIXVAL FAST = 0x7C1F, SLOW = 0x03E0;

class lanes_fixture_t : public convoy_world_test_t {
public:
	lanes_fixture_t() { slow = vehicle("Slow", 60, 10000, 30, 30, passengers); }
	void TestBody() override {}

	convoi_t *driving_bus(sint16 x, const vehicle_desc_t *kind)
	{
		convoi_t *cnv = bus_at(x, 8, {koord(x, 8), koord(15, 8)}, kind);
		cnv->start();
		run(cnv, 200, [&] { return cnv->get_state() == convoi_t::DRIVING; });
		return cnv;
	}

	/// Whether two convoys heading the same way share a lane on a tile of row 8.
	bool lane_shared()
	{
		for (sint16 x = 1; x <= 15; x++) {
			const grund_t *gr = surface(x, 8);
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
						return true;
					}
				}
			}
		}
		return false;
	}

	using convoy_world_test_t::bus;
	using convoy_world_test_t::road_row;
	using convoy_world_test_t::surface;
	using convoy_world_test_t::world;
	vehicle_desc_t *slow;
};

class OneWayPassingView : public display_test_t {
protected:
	OneWayPassingView() : display_test_t({WIDTH, HEIGHT})
	{
		env_t::iconsize = {32, 32};
		env_t::num_threads = 1;
		env_t::show_money_message = 0;
		f = std::make_unique<lanes_fixture_t>();
		fast_colour = give_vehicle_block(f->bus, FAST);
		slow_colour = give_vehicle_block(f->slow, SLOW);
		f->world->get_viewport()->metrics_updated();
		f->world->get_viewport()->change_world_position(koord3d(8, 8, 0));
	}
	~OneWayPassingView() override { f.reset(); }

	const test_grounds_t grounds;
	std::unique_ptr<lanes_fixture_t> f;
	PIXVAL fast_colour = 0, slow_colour = 0;
};

TEST_F(OneWayPassingView, TheBusesDriveSideBySideInTheTwoLanes)
{
	// The fast bus must catch up early: near the route's end too little road is left to pass on, and at the dead
	// end both would turn back against the one-way road.
	f->road_row(1, 15, 8);
	for (sint16 x = 1; x <= 15; x++) {
		static_cast<strasse_t *>(f->surface(x, 8)->get_weg(road_wt))->set_overtaking_mode(strasse_t::overtaking_oneway);
	}
	convoi_t *slow = f->driving_bus(4, f->slow);
	convoi_t *fast = f->driving_bus(2, f->bus);
	bool beside = false;
	for (int frame = 0; frame < 2000 && !beside; frame++) {
		slow->sync_step(64);
		fast->sync_step(64);
		f->world->step();
		ASSERT_FALSE(f->lane_shared()) << "frame " << frame;
		beside = fast->front()->get_pos() == slow->front()->get_pos() && fast->is_overtaking();
	}
	ASSERT_TRUE(beside) << "the fast bus came up beside the slow one: x " << fast->front()->get_pos().x << " and "
	                    << slow->front()->get_pos().x << ", " << convoi_t::state_names[fast->get_state()] << " "
	                    << convoi_t::state_names[slow->get_state()];
	const pixels_t frame = world_frame(f->world.get(), WIDTH, HEIGHT);
	world_view_screenshot("one_way_passing", WIDTH, HEIGHT);
	const auto [fast_count, fast_at] = colour_pixels(frame, fast_colour, WIDTH);
	const auto [slow_count, slow_at] = colour_pixels(frame, slow_colour, WIDTH);
	ASSERT_GT(fast_count, 0u) << "the fast bus is drawn";
	ASSERT_GT(slow_count, 0u) << "the slow bus is drawn";
	// East runs (2, 1) on the screen; the lanes lie apart across that line, not only along it.
	const sint32 dx = fast_at.x - slow_at.x, dy = fast_at.y - slow_at.y;
	EXPECT_GE(std::abs(dx - 2 * dy), 8) << dx << "," << dy;
}

} // namespace
