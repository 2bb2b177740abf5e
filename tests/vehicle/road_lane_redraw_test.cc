// A bus with a trailer and a city car change lanes on an inverted road: the place each vehicle was drawn in
// before is marked for the next frame, so that no image is left behind; the screenshots are under
// test/world_view/lane_redraw_*.
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>

#include "boden/wege/strasse.h"
#include "descriptor/citycar_desc.h"
#include "descriptor/image.h"
#include "descriptor/image_list.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "support/display_fixture.h"
#include "support/ground_fixture.h"
#include "vehicle/road_traffic_support.h"
#include "vehicle/velroadtraffic.h"

using namespace testing;

namespace {

constexpr scr_coord_val WIDTH = 640, HEIGHT = 480;
// The colours serve the screenshots; the checks compare rectangles and read no pixels.
constexpr PIXVAL BUS = 0x7C1F, TRAILER = 0x03E0, CAR = 0x03FF;

// Makes the world's helpers public, because the test class derives from the display fixture and
// holds this one as a member instead of inheriting from it.
class lane_fixture_t : public traffic_world_test_t {
public:
	lane_fixture_t() { trailer = vehicle("Trailer", 0, 5000, 80, 20, passengers); }
	void TestBody() override {}
	using convoy_world_test_t::bus;
	using convoy_world_test_t::bus_at;
	using convoy_world_test_t::player;
	using convoy_world_test_t::road_row;
	using convoy_world_test_t::surface;
	using convoy_world_test_t::world;
	using traffic_world_test_t::car;
	using traffic_world_test_t::car_at;
	vehicle_desc_t *trailer;
};

class LaneChangeRedraw : public display_test_t {
protected:
	LaneChangeRedraw() : display_test_t({WIDTH, HEIGHT})
	{
		env_t::iconsize = {32, 32};
		env_t::num_threads = 1;
		env_t::show_money_message = 0;
	}
	// The body runs before members and base classes are destroyed, so the world goes while the
	// grounds and the display still exist.
	~LaneChangeRedraw() override { f.reset(); }

	/// A new world with the road, its tile 8 inverted, and the vehicle kinds drawn as blocks of their colours.
	void make_world()
	{
		// The old world is dropped first, because make_unique would otherwise build the new one
		// while the old one was still alive.
		f.reset();
		f = std::make_unique<lane_fixture_t>();
		give_vehicle_block(f->bus, BUS);
		give_vehicle_block(f->trailer, TRAILER);
		f->car->children.resize(3, nullptr);
		f->car->children[2] = block_images(CAR, {16, 8}, {24, 28});
		f->world->get_viewport()->metrics_updated();
		// The view points at the inverted tile, where the lanes change. Places off the screen
		// count no pixels in uncovered(), so a change out of view would prove nothing.
		f->world->get_viewport()->change_world_position(koord3d(8, 8, 0));
		f->road_row(2, 14, 8);
		static_cast<strasse_t *>(f->surface(8, 8)->get_weg(road_wt))
		    ->set_overtaking_mode(strasse_t::overtaking_inverted);
	}

	/// Where the view draws the vehicle now.
	scr_rect drawn_box(const vehicle_base_t *v) const
	{
		int x = 0, y = 0;
		v->get_screen_offset(x, y, tile_raster_width);
		const scr_coord s =
		    f->world->get_viewport()->get_screen_coord(v->get_pos(), koord(v->get_xoff(), v->get_yoff()));
		scr_coord_val ix = 0, iy = 0, w = 0, h = 0;
		display_get_image_offset(v->get_image(), &ix, &iy, &w, &h);
		// Adds the tile's place on the screen, the vehicle's offset within the tile and the
		// image's own margin. With s = (300, 200), x = 4, y = 2, ix = 10 and iy = 12, the box
		// starts at (314, 214).
		return scr_rect(s.x + x + ix, s.y + y + iy, w, h);
	}

	/// The pixels of the box, on the screen, that none of the rectangles covers.
	static int uncovered(scr_rect box, const std::vector<scr_rect> &rects)
	{
		// The box is clipped to the screen, and right and bottom edges are exclusive. A box over x
		// = 10 to 13, one pixel high, with a rectangle over 10 to 12 gives 1. Without rectangles
		// every visible pixel counts.
		int n = 0;
		for (scr_coord_val y = std::max<scr_coord_val>(box.y, 0); y < std::min(box.get_bottom(), HEIGHT); y++) {
			for (scr_coord_val x = std::max<scr_coord_val>(box.x, 0); x < std::min(box.get_right(), WIDTH); x++) {
				n += std::none_of(rects.begin(), rects.end(),
				    [&](const scr_rect &r) { return x >= r.x && x < r.get_right() && y >= r.y && y < r.get_bottom(); });
			}
		}
		return n;
	}

	const test_grounds_t grounds;
	std::unique_ptr<lane_fixture_t> f;
};

TEST_F(LaneChangeRedraw, ThePlaceOfTheLaneLeftIsRedrawn)
{
	for (const bool city_car : {false, true}) {
		SCOPED_TRACE(city_car ? "city car" : "bus and trailer");
		make_world();
		std::vector<const vehicle_base_t *> movers;
		// The car and the convoy are both overtakers, so one pointer lets the loop watch the lane
		// of either.
		const overtaker_t *lanes = nullptr;
		std::function<void()> step;
		if (city_car) {
			private_car_t *c = f->car_at(4, 8);
			movers = {c};
			lanes = c;
			step = [c] { c->sync_step(64); };
		}
		else {
			convoi_t *cnv = f->bus_at(4, 8, {koord(4, 8), koord(14, 8)});
			cnv->add_vehikel(new road_vehicle_t(f->surface(4, 8)->get_pos(), f->trailer, f->player, nullptr));
			cnv->start();
			ASSERT_EQ(cnv->get_vehicle_count(), 2);
			movers = {cnv->get_vehikel(0), cnv->get_vehikel(1)};
			lanes = cnv;
			karte_t *world = f->world.get();
			// The pointers are captured by value because the step outlives the block that declares
			// them.
			step = [cnv, world] {
				cnv->sync_step(64);
				world->step();
			};
		}
		int changes = 0;
		for (int frame = 0; frame < 600 && changes < 2; frame++) {
			world_frame(f->world.get(), WIDTH, HEIGHT);
			// Drawing a frame and discarding its marks leaves an empty list, so the marks taken
			// after the step come from that step alone.
			take_dirty_rects();
			std::vector<scr_rect> before;
			for (const vehicle_base_t *v : movers) {
				// The box has to be recorded before the step, since afterwards the vehicle is
				// already placed in its new lane.
				before.push_back(drawn_box(v));
			}
			const bool overtaking = lanes->get_tiles_overtaking() != 0;
			step();
			if ((lanes->get_tiles_overtaking() != 0) == overtaking) {
				continue;
			}
			changes++;
			const std::vector<scr_rect> marked = take_dirty_rects();
			// The lane belongs to the whole convoy, so the trailer's former place is checked at
			// the same change as the bus's.
			for (size_t i = 0; i < movers.size(); i++) {
				EXPECT_EQ(uncovered(before[i], marked), 0) << "vehicle " << i << ", change " << changes << " in frame "
				                                           << frame << " at x " << movers[i]->get_pos().x;
			}
			if (changes == 1) {
				world_frame(f->world.get(), WIDTH, HEIGHT);
				world_view_screenshot(city_car ? "lane_redraw_car" : "lane_redraw_bus", WIDTH, HEIGHT);
			}
		}
		// Guards against an empty pass: if no lane change happened, the loop would end without
		// having checked a single box.
		EXPECT_EQ(changes, 2) << "onto the passing lane at the inverted tile, and back; at "
		                      << movers[0]->get_pos().get_str();
	}
}

} // namespace
