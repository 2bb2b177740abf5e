// Draws a ship on its canal and an aircraft on its runway and in the air through the world view, and leaves the
// screenshots under test/world_view/shipair_*.
#include <gmock/gmock.h>

#include "descriptor/image.h"
#include "descriptor/image_list.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/components/gui_obj_view_t.h"
#include "support/display_fixture.h"
#include "support/ground_fixture.h"
#include "vehicle/shipair_support.h"

using namespace testing;

namespace {

constexpr scr_coord_val WIDTH = 640, HEIGHT = 480;
/// Pixel codes that nothing else on the map has.
constexpr PIXVAL SHIP = 0x7C1F, PLANE = 0x03FF;

// Makes the protected world helpers callable from a display test, which holds this object as a
// member.
class shipair_fixture_t : public shipair_world_test_t {
public:
	void TestBody() override {}
	using rail_world_test_t::rail_stop;
	using rail_world_test_t::run;
	using rail_world_test_t::world;
	using shipair_world_test_t::aircraft;
	using shipair_world_test_t::canal;
	using shipair_world_test_t::plane;
	using shipair_world_test_t::runway;
	using shipair_world_test_t::ship;
	using shipair_world_test_t::single_at;
	using shipair_world_test_t::way_row;
};

class ShipAirView : public display_test_t {
protected:
	ShipAirView() : display_test_t({WIDTH, HEIGHT})
	{
		// These settings come before the world fixture is made, so that the world is built under
		// them.
		env_t::iconsize = {32, 32};
		env_t::num_threads = 1;
		env_t::show_money_message = 0;
		f = std::make_unique<shipair_fixture_t>();
		// The tests search the frame for the value returned here, not for the constant passed in,
		// so both results are kept.
		ship_colour = give_vehicle_block(f->ship, SHIP);
		plane_colour = give_vehicle_block(f->plane, PLANE);
		f->world->get_viewport()->metrics_updated();
		f->world->get_viewport()->change_world_position(koord3d(8, 8, 0));
	}
	// Destroys the world while the grounds and the display of the base class still exist.
	~ShipAirView() override { f.reset(); }

	/// A plane started on the runway of airport A for airport B, whose runway lies further south-east.
	convoi_t *started_plane() const
	{
		// The stops lie on the runways themselves: A at x 5 of 4 to 7 and B at x 12, the eastern
		// end of 9 to 12. The convoy stands on A's stop before it is started.
		f->way_row(4, 7, 6, f->runway);
		f->way_row(9, 12, 13, f->runway);
		f->rail_stop({koord(5, 6)}, "A", air_wt);
		f->rail_stop({koord(12, 13)}, "B", air_wt);
		convoi_t *cnv = f->single_at(5, 6, f->plane, {koord(5, 6), koord(12, 13)});
		cnv->start();
		return cnv;
	}

	// Declared before f, so it is constructed ahead of the world and destroyed after it.
	const test_grounds_t grounds;
	std::unique_ptr<shipair_fixture_t> f;
	PIXVAL ship_colour = 0, plane_colour = 0;
};

TEST_F(ShipAirView, AShipIsDrawnOnItsCanal)
{
	f->way_row(3, 13, 8, f->canal);
	f->rail_stop({koord(12, 8)}, "Port", water_wt);
	convoi_t *cnv = f->single_at(5, 8, f->ship, {koord(5, 8), koord(12, 8)});
	cnv->start();
	// The condition never holds, so the ship gets the full 400 frames to move off its starting
	// tile before the frame is drawn.
	f->run({cnv}, 400, [] { return false; });
	const auto [count, at] = colour_pixels(world_frame(f->world.get(), WIDTH, HEIGHT), ship_colour, WIDTH);
	world_view_screenshot("shipair_ship_on_canal", WIDTH, HEIGHT);
	ASSERT_GT(count, 0u) << "the ship is drawn";
	const scr_coord tile = f->world->get_viewport()->get_screen_coord(cnv->front()->get_pos());
	// Half a tile width is added to reach the middle and half is allowed as tolerance. With a
	// width of 64 this accepts x from tile.x to tile.x + 64.
	EXPECT_NEAR(at.x, tile.x + tile_raster_width / 2, tile_raster_width / 2) << "over its own tile";
}

TEST_F(ShipAirView, AnAircraftStandsOnItsRunwayAndIsDrawnRaisedInTheAir)
{
	convoi_t *cnv = started_plane();
	const air_vehicle_t *v = f->aircraft(cnv);
	// In this state the aircraft still stands on its runway, which the next check confirms by
	// finding an air way under it.
	ASSERT_GE(f->run({cnv}, 2000, [&] { return v->get_flight_state() == air_vehicle_t::departing; }), 0);
	ASSERT_NE(static_cast<const weg_t *>(air_vehicle_t::air_way_of(f->world->lookup(v->get_pos()))), nullptr);
	const auto [ground_count, ground_at] = colour_pixels(world_frame(f->world.get(), WIDTH, HEIGHT), plane_colour, WIDTH);
	world_view_screenshot("shipair_aircraft_on_runway", WIDTH, HEIGHT);
	ASSERT_GT(ground_count, 0u) << "the aircraft is drawn on the ground";
	const scr_coord tile = f->world->get_viewport()->get_screen_coord(cnv->front()->get_pos());
	EXPECT_NEAR(ground_at.x, tile.x + tile_raster_width / 2, tile_raster_width / 2) << "over its runway tile";

	// Flying alone is not enough: just after take-off the height could be too small to tell the
	// raised picture from one on the ground.
	const int frames = f->run({cnv}, 5000, [&] { return v->is_flying() && v->get_flying_height() >= 32; });
	ASSERT_GE(frames, 0);
	const auto [air_count, air_at] = colour_pixels(world_frame(f->world.get(), WIDTH, HEIGHT), plane_colour, WIDTH);
	world_view_screenshot("shipair_aircraft_in_the_air", WIDTH, HEIGHT);
	ASSERT_GT(air_count, 0u) << "the aircraft is drawn in the air";
	const scr_coord below = f->world->get_viewport()->get_screen_coord(v->get_pos());
	// Smaller y is higher on the screen. With a tile width of 64 and a height of 32 the limit is
	// below.y + 16 - 32 * 64 / 64 / 2, which is below.y. The test thus asks for a clear lift, not
	// for an exact position.
	EXPECT_LT(air_at.y, below.y + tile_raster_width / 4 - v->get_flying_height() * tile_raster_width / 64 / 2)
	    << "raised above its tile";
}

TEST_F(ShipAirView, TheConvoyWindowsViewOfAnAircraftInTheAirShowsTheAircraft)
{
	convoi_t *cnv = started_plane();
	const air_vehicle_t *v = f->aircraft(cnv);
	const scr_coord corner(50, 50);
	const scr_size size(130, 114);
	// Where the view shows the aircraft, from the middle of its inside.
	const auto shown = [&](const char *shot) {
		// A new view is built for each picture and the screen is cleared before it draws, so the
		// pixels counted come from this view alone.
		obj_view_t view(v, size);
		fill_screen(0);
		view.draw(corner);
		world_view_screenshot(shot, WIDTH, HEIGHT);
		const auto [count, at] = colour_pixels(pixels({0, 0, WIDTH, HEIGHT}), plane_colour, WIDTH);
		EXPECT_GT(count, 0u) << "the aircraft is in the view";
		// Gives the offset from the middle of the view, which makes both pictures comparable. The
		// corner (50, 50) and half the size (65, 57) put the middle at (115, 107), so a pixel
		// found there yields (0, 0).
		return at - corner - scr_coord(size.w / 2, size.h / 2);
	};
	ASSERT_GE(f->run({cnv}, 2000, [&] { return v->get_flight_state() == air_vehicle_t::departing; }), 0);
	const scr_coord on_ground = shown("shipair_view_on_runway");
	// The greater height makes a view that stayed at ground level stand out in the comparison
	// below.
	ASSERT_GE(f->run({cnv}, 5000, [&] { return v->is_flying() && v->get_flying_height() >= 48; }), 0);
	const scr_coord in_the_air = shown("shipair_view_in_the_air");
	// The view goes up with the aircraft: it stays about where it stood on the runway.
	EXPECT_NEAR(in_the_air.x, on_ground.x, tile_raster_width / 2);
	// The tolerance is tighter in y because that is where the height would show: with a tile width
	// of 64 it is 8 pixels, against 32 in x.
	EXPECT_NEAR(in_the_air.y, on_ground.y, tile_raster_width / 8) << "at height " << v->get_flying_height();
}

} // namespace
