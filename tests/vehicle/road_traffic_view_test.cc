// Draws a city street with cars in both lanes and pedestrians on the pavements through the world view, and leaves
// the screenshot under test/world_view/city_street.
#include <gmock/gmock.h>

#include "descriptor/image.h"
#include "descriptor/image_list.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "support/display_fixture.h"
#include "support/ground_fixture.h"
#include "vehicle/road_traffic_support.h"

using namespace testing;

namespace {

constexpr scr_coord_val WIDTH = 640, HEIGHT = 480;
/// Pixel codes that nothing else on the map has: the cars red, the walkers blue.
constexpr PIXVAL CAR = 0x7C00, WALKER = 0x001F;

class traffic_fixture_t : public traffic_world_test_t {
public:
	void TestBody() override {}
	using traffic_world_test_t::car;
	using traffic_world_test_t::car_at;
	using traffic_world_test_t::road_row;
	using traffic_world_test_t::surface;
	using traffic_world_test_t::walker;
	using traffic_world_test_t::world;
};

class CityStreetView : public display_test_t {
protected:
	CityStreetView() : display_test_t({WIDTH, HEIGHT})
	{
		env_t::iconsize = {32, 32};
		env_t::num_threads = 1;
		env_t::show_money_message = 0;
		f = std::make_unique<traffic_fixture_t>();
		f->car->children[2] = block_images(CAR, {12, 6}, {26, 30});
		f->walker->children[2] = block_images(WALKER, {2, 6}, {26, 30});
		f->world->get_viewport()->metrics_updated();
		f->world->get_viewport()->change_world_position(koord3d(8, 8, 0));
		car_colour = shown(CAR);
		walker_colour = shown(WALKER);
	}
	~CityStreetView() override { f.reset(); }

	/// The colour the display makes of a code.
	PIXVAL shown(PIXVAL code) { return shown_colour(code == CAR ? f->car->get_image_id(0) : f->walker->get_image_id(0)); }

	static size_t count(const pixels_t &frame, PIXVAL colour)
	{
		return size_t(std::count(frame.begin(), frame.end(), colour));
	}

	const test_grounds_t grounds;
	std::unique_ptr<traffic_fixture_t> f;
	PIXVAL car_colour = 0, walker_colour = 0;
};

TEST_F(CityStreetView, CarsDriveInTheirLanesAndPedestriansWalkBesideThem)
{
	f->road_row(3, 13, 8);
	std::vector<private_car_t *> cars;
	for (const sint16 x : {4, 7, 10}) {
		cars.push_back(f->car_at(x, 8));
	}
	ASSERT_EQ(pedestrian_t::generate_pedestrians_at(f->surface(6, 8)->get_pos(), 2), 0);
	ASSERT_EQ(pedestrian_t::generate_pedestrians_at(f->surface(11, 8)->get_pos(), 2), 0);
	for (int i = 0; i < 20; i++) {
		f->world->sync_step(64, true, false);
	}
	const pixels_t frame = world_frame(f->world.get(), WIDTH, HEIGHT);
	world_view_screenshot("city_street", WIDTH, HEIGHT);
	EXPECT_GE(count(frame, car_colour), 3u * 12 * 6 / 2) << "every car is drawn";
	EXPECT_GE(count(frame, walker_colour), 4u * 2 * 6 / 2) << "every walker is drawn";
	// Everything drawn lies along the street: between the screen places of its two ends.
	const scr_coord west = f->world->get_viewport()->get_screen_coord(f->surface(3, 8)->get_pos());
	const scr_coord east = f->world->get_viewport()->get_screen_coord(f->surface(13, 8)->get_pos());
	for (size_t i = 0; i < frame.size(); i++) {
		if (frame[i] == car_colour || frame[i] == walker_colour) {
			const scr_coord_val x = scr_coord_val(i % WIDTH);
			ASSERT_GE(x, west.x - tile_raster_width) << "a mover off the street";
			ASSERT_LE(x, east.x + 2 * tile_raster_width) << "a mover off the street";
		}
	}
}

} // namespace
