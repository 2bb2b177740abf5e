// Draws a hilly world through the world view at two zoom levels, on one and on several threads, and leaves the
// screenshots under test/world_view/.
#include <gmock/gmock.h>

#include <filesystem>

#include "boden/grund.h"
#include "boden/wasser.h"
#include "dataobj/environment.h"
#include "descriptor/image_list.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "display/velview.h"
#include "display/viewport.h"
#include "gui/velwin.h"
#include "obj/zeiger.h"
#include "support/display_fixture.h"
#include "support/ground_fixture.h"
#include "velplan.h"
#include "velticker.h"
#include "velworld.h"

using namespace testing;

namespace {

constexpr sint16 MAP = 24;
constexpr scr_coord_val WIDTH = 640, HEIGHT = 480;

class WorldViewTest : public display_test_t {
protected:
	WorldViewTest() : display_test_t({WIDTH, HEIGHT})
	{
		env_t::iconsize = {32, 32};
		env_t::background_color = color_idx_to_rgb(COL_BLACK);
		env_t::num_threads = 1;
		env_t::show_money_message = 0;
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = MAP;
		sets.groundwater = -2;
		// Hills in the west half, a plain in the east, a lake in the north corner.
		std::vector<sint8> heights((MAP + 1) * (MAP + 1));
		for (int y = 0; y <= MAP; y++) {
			for (int x = 0; x <= MAP; x++) {
				sint8 h = x < 12 ? sint8((x * 2 + y) % 5 / 2) : 0;
				if (x + y < 5) {
					h = -3;
				}
				heights[x + y * (MAP + 1)] = h;
			}
		}
		world = std::make_unique<karte_t>();
		world->init(&sets, heights.data());
		world->get_viewport()->metrics_updated();
		world->get_viewport()->change_world_position(koord3d(MAP / 2, MAP / 2, 0));
	}

	~WorldViewTest() override
	{
		set_zoom_factor(ZOOM_NEUTRAL);
		env_t::num_threads = 1;
	}

	/// Draws a frame from a black screen and returns all pixels.
	pixels_t frame(uint8 threads)
	{
		env_t::num_threads = threads;
		return world_frame(world.get(), WIDTH, HEIGHT);
	}

	static void screenshot(const std::string &name) { world_view_screenshot(name, WIDTH, HEIGHT); }

	/// Where the view drew the centre of the image of the ground at k.
	scr_coord image_centre(koord k) const
	{
		const scr_rect box = ground_image_box(world.get(), k);
		return scr_coord(box.x + box.w / 2, box.y + box.h / 2);
	}

	const test_grounds_t grounds;
	std::unique_ptr<karte_t> world;
};

TEST_F(WorldViewTest, AHillyWorldAtTwoZoomLevels)
{
	for (const int zoom : {ZOOM_NEUTRAL + 2, ZOOM_NEUTRAL}) {
		SCOPED_TRACE(zoom);
		set_zoom_factor(zoom);
		world->get_viewport()->metrics_updated();
		world->get_viewport()->change_world_position(koord3d(MAP / 2, MAP / 2, 0));
		const pixels_t drawn = frame(1);
		screenshot(zoom == ZOOM_NEUTRAL ? "zoom_neutral" : "zoom_out");

		// The plain tiles show their climate's colour in the middle of their image.
		for (const koord k : {koord(14, 12), koord(16, 14), koord(13, 10)}) {
			const scr_coord c = image_centre(k);
			ASSERT_TRUE(c.x >= 0 && c.y >= 32 && c.x < WIDTH && c.y < HEIGHT) << k.get_str();
			const grund_t *gr = world->lookup_surface(k);
			EXPECT_EQ(gr->get_grund_hang(), slope_t::flat);
			const PIXVAL shown = pixel(c.x, c.y);
			fill_screen(0);
			display_img_aux(gr->get_image(), 200, 200, 0, true, false, 0);
			scr_coord_val ix, iy, w, h;
			display_get_image_offset(gr->get_image(), &ix, &iy, &w, &h);
			EXPECT_EQ(shown, pixel(200 + ix + w / 2, 200 + iy + h / 2)) << k.get_str();
			EXPECT_NE(shown, 0) << k.get_str();
			for (size_t i = 0; i < drawn.size(); i++) {
				*pixel_address(scr_coord_val(i % WIDTH), scr_coord_val(i / WIDTH)) = drawn[i];
			}
		}
		// The icon bar stays untouched, the corners outside the map keep the background.
		EXPECT_EQ(pixel(5, 5), 0);
		const scr_coord off_map = world->get_viewport()->get_screen_coord(koord3d(MAP + 2, MAP / 2, 0));
		if (zoom != ZOOM_NEUTRAL) {
			ASSERT_TRUE(off_map.x + tile_raster_width / 2 < WIDTH && off_map.y + tile_raster_width / 2 < HEIGHT);
			EXPECT_EQ(pixel(off_map.x + tile_raster_width / 2, off_map.y + tile_raster_width * 3 / 4), env_t::background_color)
			    << "beyond the east edge of the map";
		}
		// Hills: some tile of the west half stands higher than its plain neighbour row.
		const scr_coord hill = world->get_viewport()->get_screen_coord(koord3d(6, 12, 1));
		if (hill.x >= 0 && hill.x < WIDTH && hill.y >= 32 && hill.y < HEIGHT) {
			EXPECT_NE(pixel(hill.x + tile_raster_width / 2, hill.y + tile_raster_width * 3 / 4), env_t::background_color);
		}
	}
}

TEST_F(WorldViewTest, StripsOnSeveralThreadsDrawTheSamePixels)
{
	const pixels_t single = frame(1);
	// The count may change from frame to frame: more threads are started, and those not needed sit a frame out.
	for (const uint8 threads : {1, 8, 3, 12, 2, 1, 5, 12, 7}) {
		EXPECT_EQ(frame(threads), single) << int(threads);
	}
	EXPECT_FALSE(main_view_t::is_single_threaded());
}

TEST_F(WorldViewTest, HidingAroundTheCursorPausesTheOtherThreadsAndDrawsAsOneThreadDoes)
{
	env_t::hide_under_cursor = true;
	env_t::cursor_hide_range = 3;
	const bool trees = env_t::hide_trees;
	const uint8 buildings = env_t::hide_buildings;
	for (const koord cursor : {koord(MAP / 2, MAP / 2), koord(3, 20), koord(20, 3)}) {
		SCOPED_TRACE(cursor.get_str());
		world->get_zeiger()->change_pos(world->lookup_surface(cursor)->get_pos());
		const pixels_t single = frame(1);
		for (const uint8 threads : {4, 12, 2, 7}) {
			EXPECT_EQ(frame(threads), single) << int(threads);
			EXPECT_EQ(env_t::hide_trees, trees) << "restored";
			EXPECT_EQ(env_t::hide_buildings, buildings) << "restored";
		}
	}
	world->get_zeiger()->change_pos(koord3d::invalid);
	env_t::hide_under_cursor = false;
}

TEST_F(WorldViewTest, TheCursorStandsOneOffsetDownAndOutlinesTheGroundItMarks)
{
	constexpr PIXVAL MARK = 0x7C1F;
	const image_id mark = add_image(std::vector<pixels_t>(4, pixels_t(4, MARK)), scr_coord(30, 20));
	const PIXVAL mark_colour = shown_colour(mark);
	env_t::cursor_overlay_color = color_idx_to_rgb(COL_WHITE);
	zeiger_t *cursor = world->get_zeiger();
	const sint8 old_yoff = cursor->get_yoff();
	cursor->set_image(mark);
	// No tiles marked: what the marks draw is not this case's business.
	cursor->set_area(koord(0, 0), false);
	const sint16 raster = tile_raster_width;
	for (const auto &[at, yoff, shot] : {std::tuple{koord(14, 12), sint8(zeiger_t::MARKS_AREA), "cursor_marks_land"},
	         {koord(14, 12), sint8(0), "cursor_on_land"},
	         {koord(1, 1), sint8(zeiger_t::MARKS_AREA), "cursor_marks_water"}}) {
		SCOPED_TRACE(shot);
		const grund_t *gr = world->lookup_surface(at);
		ASSERT_EQ(gr->is_water(), at == koord(1, 1));
		cursor->set_yoff(yoff);
		cursor->change_pos(koord3d::invalid);
		world->get_viewport()->change_world_position(koord3d(at, 0));
		// What the Part draws: the ground's highlight at the tile's place, then the cursor one offset lower.
		frame(1);
		const scr_coord p = world->get_viewport()->get_screen_coord(gr->get_pos());
		if (yoff == zeiger_t::MARKS_AREA) {
			const image_id ground = gr->is_water()
			    ? ground_desc_t::sea->get_images().get_image_id(gr->get_image(), wasser_t::stage)
			    : gr->get_image();
			display_rezoomed_img_blend(ground, p.x, p.y, 0, env_t::cursor_overlay_color | 0x280000, false, false, 0);
		}
		display_color(mark, p.x, p.y + ((yoff * raster) >> 6), 0, true, false, 0);
		const pixels_t expected = pixels({0, 0, WIDTH, HEIGHT});

		cursor->change_pos(gr->get_pos());
		const pixels_t drawn = frame(1);
		screenshot(shot);
		const auto [count, centre] = colour_pixels(drawn, mark_colour, WIDTH);
		EXPECT_EQ(count, 16u);
		EXPECT_EQ(centre, p + scr_coord(31, 21 + ((yoff * raster) >> 6)));
		size_t differing = 0;
		for (size_t i = 0; i < drawn.size(); i++) {
			differing += drawn[i] != expected[i];
		}
		EXPECT_EQ(differing, 0u);
	}
	cursor->change_pos(koord3d::invalid);
	cursor->set_yoff(old_yoff);
	cursor->set_image(IMG_EMPTY);
}

TEST_F(WorldViewTest, AViewOffTheMapShowsOnlyTheBackground)
{
	env_t::background_color = color_idx_to_rgb(COL_WHITE);
	world->get_viewport()->change_world_position(koord(-200, -200), 0, 0);
	world->get_viewport()->set_viewport_ij_offset(koord(-400, -400));
	const pixels_t drawn = frame(1);
	// The status bar's rows are the window layer's.
	for (scr_coord_val y = 32; y < HEIGHT - win_get_statusbar_height(); y += 37) {
		for (scr_coord_val x = 0; x < WIDTH; x += 41) {
			ASSERT_EQ(pixel(x, y), env_t::background_color) << x << "," << y;
		}
	}
}

TEST_F(WorldViewTest, TheMapLeavesTheTickerLineAndTheStatusBarFree)
{
	// The ticker scrolls its band in place; map pixels drawn into it would scroll along without their background.
	env_t::background_color = color_idx_to_rgb(COL_WHITE);
	world->get_viewport()->change_world_position(koord(-200, -200), 0, 0);
	world->get_viewport()->set_viewport_ij_offset(koord(-400, -400));
	ticker::clear_messages();
	ticker::add_msg("News of the day", koord::invalid, 0);
	frame(1);
	const scr_coord_val map_bottom = HEIGHT - win_get_statusbar_height() - (large_font_total_height + 3);
	EXPECT_EQ(pixel(WIDTH / 2, map_bottom - 1), env_t::background_color) << "the map reaches the ticker line";
	for (scr_coord_val y = map_bottom; y < HEIGHT; y++) {
		EXPECT_EQ(pixel(WIDTH / 2, y), 0) << "row " << y << " of the ticker line or the status bar";
	}
	ticker::clear_messages();
	frame(1);
	EXPECT_EQ(pixel(WIDTH / 2, HEIGHT - win_get_statusbar_height() - 1), env_t::background_color)
	    << "without news the map reaches the status bar";
	EXPECT_EQ(pixel(WIDTH / 2, HEIGHT - win_get_statusbar_height()), 0);
}

} // namespace
