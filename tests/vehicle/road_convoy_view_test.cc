// Draws a bus on its road through the world view, before it starts and after it drove on, and leaves the
// screenshots under test/world_view/convoy_*.
#include <gmock/gmock.h>

#include <algorithm>

#include "descriptor/image.h"
#include "descriptor/image_list.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "obj/repositioning.h"
#include "support/display_fixture.h"
#include "support/ground_fixture.h"
#include "vehicle/convoy_support.h"
#include "velhalt.h"

using namespace testing;

namespace {

// The bus is found on the screen by a colour of its own, and the number and place of its pixels
// are compared with what the world says about it. The view fixture owns a second fixture that
// holds the world, and swaps the bus's image for a block of that colour before any test makes a
// bus. Image offsets are kept outside the world, so they are cleared when a test ends. The last
// test checks the areas marked for redrawing instead of the bus's place.
constexpr scr_coord_val WIDTH = 640, HEIGHT = 480;
/// The pixel code of the bus, which nothing else on the map has.
constexpr PIXVAL BUS = 0x7C1F;

// Lets the view fixture hold a convoy world as a plain member, as a test class can have only one
// display base here. The using lines open up the members that the tests need. The test framework
// does not run this object, so only its constructor and destructor do any work.
class convoy_fixture_t : public convoy_world_test_t {
public:
	// The framework leaves this function pure virtual, so it needs a body before an object can be
	// made.
	void TestBody() override {}
	using convoy_world_test_t::bus;
	using convoy_world_test_t::bus_at;
	using convoy_world_test_t::road_row;
	using convoy_world_test_t::run;
	using convoy_world_test_t::stop;
	using convoy_world_test_t::world;
};

class RoadConvoyView : public display_test_t {
protected:
	RoadConvoyView() : display_test_t({WIDTH, HEIGHT})
	{
		env_t::iconsize = {32, 32};
		env_t::num_threads = 1;
		env_t::show_money_message = 0;
		f = std::make_unique<convoy_fixture_t>();
		// The tests look for the returned colour, not for the code BUS that went into the image.
		bus_colour = give_vehicle_block(f->bus, BUS);
		f->world->get_viewport()->metrics_updated();
		f->world->get_viewport()->change_world_position(koord3d(8, 8, 0));
	}
	~RoadConvoyView() override
	{
		// The world goes first, while the grounds and the display are still there. The offsets
		// would otherwise last into the next test.
		f.reset();
		repositioning_t::clear();
	}

	const test_grounds_t grounds;
	std::unique_ptr<convoy_fixture_t> f;
	PIXVAL bus_colour = 0;
};

TEST_F(RoadConvoyView, TheBusIsDrawnOnItsRoadAndMovesEastOnTheScreen)
{
	f->road_row(4, 13, 8);
	f->stop(12, 8, "B");
	convoi_t *cnv = f->bus_at(5, 8, {koord(5, 8), koord(12, 8)});
	cnv->start();
	// The condition never holds, so exactly two frames run, enough for the bus to appear on the
	// map.
	f->run(cnv, 2, [] { return false; });
	const auto [before_count, before_at] = colour_pixels(world_frame(f->world.get(), WIDTH, HEIGHT), bus_colour, WIDTH);
	world_view_screenshot("convoy_start", WIDTH, HEIGHT);
	ASSERT_GT(before_count, 0u) << "the bus is drawn";
	const scr_coord tile = f->world->get_viewport()->get_screen_coord(cnv->front()->get_pos());
	EXPECT_NEAR(before_at.x, tile.x + tile_raster_width / 2, tile_raster_width / 2) << "over its own tile";

	f->run(cnv, 3000, [&] { return cnv->front()->get_pos().x == 12 && cnv->get_state() != convoi_t::DRIVING; });
	const auto [after_count, after_at] = colour_pixels(world_frame(f->world.get(), WIDTH, HEIGHT), bus_colour, WIDTH);
	world_view_screenshot("convoy_at_stop", WIDTH, HEIGHT);
	EXPECT_EQ(after_count, before_count) << "the same image, once";
	// Seven tiles east go right and down on the screen, half as far down as right.
	EXPECT_GT(after_at.x, before_at.x + 3 * tile_raster_width);
	// With a raster of 64 a tile east is 32 pixels right and 16 down, so seven tiles make 224 and
	// 112, above the bounds of 192 and 64.
	EXPECT_GT(after_at.y, before_at.y + tile_raster_width);
	EXPECT_NEAR(double(after_at.x - before_at.x) / double(after_at.y - before_at.y), 2.0, 0.3);
}

TEST_F(RoadConvoyView, TheImageOffsetOfTheBussKindMovesItsPictureByThosePixels)
{
	f->road_row(4, 13, 8);
	convoi_t *cnv = f->bus_at(6, 8, {koord(6, 8), koord(12, 8)});
	cnv->start();
	f->run(cnv, 2, [] { return false; });
	const auto [count, at] = colour_pixels(world_frame(f->world.get(), WIDTH, HEIGHT), bus_colour, WIDTH);
	ASSERT_GT(count, 0u) << "the bus is drawn";
	const char *kind = cnv->front()->get_desc()->get_name();
	// The world is not stepped between the shots, so only the offset can move the picture. Each
	// place is measured from the first one, which shows that a new offset replaces the last and is
	// not added to it.
	for (const auto &[offset, shot] : {std::pair{koord(6, -4), "convoy_offset_up"},
	         {koord(-5, 3), "convoy_offset_down"}, {koord(0, 0), "convoy_offset_none"}}) {
		SCOPED_TRACE(shot);
		repositioning_t::set_offset(kind, offset);
		const auto [moved_count, moved_at] =
		    colour_pixels(world_frame(f->world.get(), WIDTH, HEIGHT), bus_colour, WIDTH);
		world_view_screenshot(shot, WIDTH, HEIGHT);
		EXPECT_EQ(moved_count, count);
		EXPECT_EQ(moved_at, at + scr_coord(offset.x, offset.y));
	}
	// Another kind's offset leaves this bus where it was.
	repositioning_t::clear();
	repositioning_t::set_offset("another bus", koord(9, 9));
	EXPECT_EQ(colour_pixels(world_frame(f->world.get(), WIDTH, HEIGHT), bus_colour, WIDTH).second, at);
	repositioning_t::clear();
}

TEST_F(RoadConvoyView, ABusMovedByItsImageOffsetMarksThePlaceItWasDrawnIn)
{
	f->road_row(4, 13, 8);
	convoi_t *cnv = f->bus_at(5, 8, {koord(5, 8), koord(12, 8)});
	// Forty pixels down puts the picture well away from where the position alone would have it, so
	// marking that ignored the offset would miss it.
	repositioning_t::set_offset(cnv->front()->get_desc()->get_name(), koord(0, 40));
	cnv->start();
	int moves = 0;
	for (int frame = 0; frame < 400 && moves < 40; frame++) {
		const pixels_t drawn = world_frame(f->world.get(), WIDTH, HEIGHT);
		// Throws away what was marked so far, so that the next call returns only what the move
		// marks.
		take_dirty_rects();
		// Where the bus's pixels are on the screen.
		scr_coord_val x0 = WIDTH, y0 = HEIGHT, x1 = -1, y1 = -1;
		// Finds the box around the bus's pixels. It starts inside out, so x1 is still -1 if there
		// are none. Index 641 is column 1 of row 1.
		for (size_t i = 0; i < drawn.size(); i++) {
			if (drawn[i] == bus_colour) {
				const scr_coord_val x = scr_coord_val(i % WIDTH), y = scr_coord_val(i / WIDTH);
				x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
			}
		}
		if (x1 < 0) {
			// Not on the map before its route is found.
			cnv->sync_step(64);
			f->world->step();
			continue;
		}
		const koord3d pos = cnv->front()->get_pos();
		const uint8 steps = cnv->front()->get_steps();
		cnv->sync_step(64);
		f->world->step();
		// A frame in which neither the tile nor the step changed has moved nothing, so no marks
		// are expected from it.
		if (cnv->front()->get_pos() == pos && cnv->front()->get_steps() == steps) {
			continue;
		}
		moves++;
		const std::vector<scr_rect> marked = take_dirty_rects();
		// The corners are pixels of the bus itself, while a rectangle's right and bottom edges lie
		// just outside it. Different rectangles may cover different corners.
		for (const scr_coord corner : {scr_coord(x0, y0), scr_coord(x1, y0), scr_coord(x0, y1), scr_coord(x1, y1)}) {
			EXPECT_TRUE(std::any_of(marked.begin(), marked.end(),
			    [&](const scr_rect &r) {
				    return corner.x >= r.x && corner.x < r.get_right() && corner.y >= r.y && corner.y < r.get_bottom();
			    }))
			    << "frame " << frame << ": " << corner.x << "," << corner.y << " is left as it was drawn";
		}
	}
	// Without enough moves the checks in the loop would pass without having tested anything.
	EXPECT_GE(moves, 40);
}

} // namespace
