// The minimap's colours against hand-typed palette indices, its projection and zoom, and the pixels a tile change
// repaints; and the map window driven by its controls.
#include <gtest/gtest.h>

#include <filesystem>

#include "boden/grund.h"
#include "dataobj/loadsave.h"
#include "dataobj/environment.h"
#include "display/velcolor.h"
#include "display/viewport.h"
#include "gui/gui_window_fixture.h"
#include "gui/map_frame.h"
#include "gui/minimap.h"
#include "support/flat_world.h"
#include "support/test_support.h"
#include "velversion.h"
#include "velworld.h"

namespace {

// Fixture with a flat world of 32 by 24 tiles, deliberately handled as not square so that swapped
// axes show up. The minimap is a single instance that outlives the test, so the destructor takes
// zoom, projection and visibility back to their starting state, while world and windows are made
// anew each time.
class minimap_test_t : public window_test_t {
protected:
	explicit minimap_test_t(sint16 w = 32, sint16 h = 24)
	{
		settings_t sets = env_t::default_settings;
		sets.size_x = w;
		sets.size_y = h;
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		win_set_world(world.get());
		env_t::default_mapmode = minimap_t::MAP_TOWN;
		// The shared instance, not owned by the fixture. It is set up again once the new world is
		// in place, as it must not go on with that of the test before.
		map = minimap_t::get_instance();
		map->init();
		map->set_display_mode(minimap_t::MAP_TOWN);
	}
	~minimap_test_t() override
	{
		destroy_all_win(true);
		minimap_t::is_visible = false;
		// At most one of the two factors is above 1. With zoom-in at 3 the argument is false and
		// it steps down to 1; with zoom-out at 3 zoom-in is 1, so the argument is true and it
		// steps back the other way.
		while (map->get_zoom_in() > 1 || map->get_zoom_out() > 1) {
			map->change_zoom_factor(map->get_zoom_in() == 1);
		}
		// There is only a toggle and no setter, so the state is asked first.
		if (map->is_isometric()) {
			map->toggle_isometric();
		}
		win_set_world(nullptr);
		world.reset();
	}

	/// Caches the whole map.
	void cache_all()
	{
		// The size has to be worked out first, since the next line asks for exactly that area to
		// be cached.
		map->calc_map_size();
		map->set_wanted(scr_coord(0, 0), map->get_size());
		map->calc_map();
	}

	PIXVAL cached(int x, int y) const
	{
		// The cache is stored row by row: in a cache 32 wide, pixel (30, 2) is entry 2 * 32 + 30 =
		// 94. There is no range check, so callers stay within the cache size.
		return map->get_pixel_cache()[size_t(y) * size_t(map->get_cache_size().w) + size_t(x)];
	}

	/// Where the main view stands when centred on the ground of a tile.
	koord view_of(koord k) const
	{
		// Moves the view there, notes the position and moves it off to tile (1, 1). A test that
		// later finds the noted position then knows its own click caused it.
		world->get_viewport()->change_world_position(koord3d(k, world->min_hgt(k)));
		const koord result = world->get_viewport()->get_world_position();
		world->get_viewport()->change_world_position(koord3d(1, 1, 0));
		return result;
	}

	std::unique_ptr<karte_t> world;
	minimap_t *map = nullptr;
};

} // namespace

TEST_F(minimap_test_t, height_and_severity_colours_follow_the_tables)
{
	const sint16 top = sint16(world->get_settings().world_maximum_height);
	// (height, groundwater, palette index): deep water, shore, first land step, the top and above it.
	const struct {
		// The last case has the height equal to a groundwater of 3 and expects the same 23 as 0
		// over 0, so the shore follows the difference. The land index uses 31 / top rounded up: a
		// top of 16 would give (31 + 15) / 16 = 2 and so 160 + 2 - 1 = 161.
		sint16 h, gw;
		int index;
	} cases[] = {{-10, 0, 97}, {-3, 0, 99}, {-1, 0, 23 - 2}, {0, 0, 23}, {1, 0, 160 + (31 + top - 1) / top - 1},
	    {top, 0, 224}, {sint16(top + 5), 0, 224}, {3, 3, 23}};
	for (const auto &[h, gw, index] : cases) {
		EXPECT_EQ(minimap_t::calc_height_color(h, gw), color_idx_to_rgb(PIXVAL(index))) << h << " over " << gw;
	}
	// Ten steps from lowest to highest. With a maximum of 9 the amount i falls on entry i, so each
	// entry is checked once.
	const int scale[10] = {106, 2, 85, 86, 29, 30, 171, 71, 39, 132};
	for (int i = 0; i < 10; i++) {
		EXPECT_EQ(minimap_t::calc_severity_color(i, 9), color_idx_to_rgb(PIXVAL(scale[i])));
	}
	// A maximum of 0 gives the first colour whatever the amount, as does a maximum of 1 on the
	// logarithmic scale.
	EXPECT_EQ(minimap_t::calc_severity_color(5, 0), color_idx_to_rgb(106)) << "no maximum measured yet";
	EXPECT_EQ(minimap_t::calc_severity_color_log(5, 1), color_idx_to_rgb(106));
	EXPECT_EQ(minimap_t::calc_severity_color_log(100, 100), color_idx_to_rgb(132)) << "log2(1013) is 9";
}

TEST_F(minimap_test_t, projection_size_and_zoom_limits)
{
	EXPECT_EQ(map->get_max_size(), scr_size(32, 24));
	EXPECT_EQ(map->map_to_screen_coord(koord(5, 7)), scr_coord(5, 7));
	EXPECT_EQ(map->screen_to_map_coord(scr_coord(5, 7)), koord(5, 7));
	map->toggle_isometric();
	// Width (32 + 24 - 1) + 2, height (32 + 24) / 2.
	EXPECT_EQ(map->get_max_size(), scr_size(57, 28));
	const scr_coord p = map->map_to_screen_coord(koord(3, 1));
	// The map height of 24 is added so that no tile lands left of 0: tile (0, 23) gives 0 - 23 - 1
	// + 24 = 0. The row is (3 + 1) / 2 = 2, and this halving is why the way back can end on a
	// neighbouring tile.
	EXPECT_EQ(p, scr_coord(3 - 1 - 1 + 24, 2));
	// The way back rounds: x = (25 + 2 * 2 - 24) / 2, y = 2 * 2 - x.
	EXPECT_EQ(map->screen_to_map_coord(p), koord(2, 2));
	map->toggle_isometric();

	int steps = 0;
	// change_zoom_factor() returns false at the limit, which ends the loop. The factor grows by
	// one each time, so 1 to 16 takes 15 steps.
	while (map->change_zoom_factor(true)) {
		steps++;
	}
	EXPECT_EQ(map->get_zoom_in(), 16) << "32767 / 64 is far above the limit of 16";
	EXPECT_EQ(steps, 15);
	EXPECT_EQ(map->get_max_size(), scr_size(32 * 16, 24 * 16));
	// The body is empty, as the call does the work. It runs from 16:1 through 1:1 down to 1:16.
	while (map->change_zoom_factor(false)) {
	}
	EXPECT_EQ(map->get_zoom_in(), 1);
	EXPECT_EQ(map->get_zoom_out(), 16);
	// 32 / 16 = 2, and 24 / 16 is cut to 1.
	EXPECT_EQ(map->get_max_size(), scr_size(2, 1));
}

TEST_F(minimap_test_t, a_changed_tile_repaints_only_its_own_pixels)
{
	map->change_zoom_factor(true);
	map->change_zoom_factor(true); // 3 pixels per tile
	cache_all();
	ASSERT_EQ(map->get_cache_size(), scr_size(96, 72));
	// The flat ground lies one step above the groundwater, so the whole map has this single
	// colour.
	const PIXVAL land = minimap_t::calc_height_color(sint16(world->get_groundwater() + 1), world->get_groundwater());
	for (int y = 0; y < 72; y++) {
		for (int x = 0; x < 96; x++) {
			ASSERT_EQ(cached(x, y), land) << x << "," << y;
		}
	}
	// A copy, since repainting changes the cache itself and the comparison needs the old state.
	const std::vector<PIXVAL> before = map->get_pixel_cache();
	grund_t *gr = world->lookup_kartenboden(koord(10, 4));
	gr->set_hoehe(sint8(gr->get_hoehe() + 6));
	map->calc_map_pixel(koord(10, 4));
	const PIXVAL high = minimap_t::calc_height_color(gr->get_hoehe(), world->get_groundwater());
	// If both heights had the same colour, no pixel would differ and the count below would prove
	// nothing.
	ASSERT_NE(high, land);
	int changed = 0;
	for (int y = 0; y < 72; y++) {
		for (int x = 0; x < 96; x++) {
			if (map->get_pixel_cache()[size_t(y) * 96 + size_t(x)] != before[size_t(y) * 96 + size_t(x)]) {
				changed++;
				// At 3 pixels per tile, tile (10, 4) covers x 30 to 32 and y 12 to 14, nine pixels
				// in all. Integer division leads each pixel back to its tile.
				EXPECT_TRUE(x / 3 == 10 && y / 3 == 4) << x << "," << y;
				EXPECT_EQ(cached(x, y), high);
			}
		}
	}
	EXPECT_EQ(changed, 9);

	minimap_t::is_visible = false;
	gr->set_hoehe(sint8(gr->get_hoehe() - 6));
	map->calc_map_pixel(koord(10, 4));
	// Pixel (30, 12) is the first of that tile. The ground is low again, but the cache keeps the
	// old colour.
	EXPECT_EQ(cached(30, 12), high) << "no repainting while the map window is closed";
	map->calc_map_pixel(koord(-1, 400));
}

TEST_F(minimap_test_t, the_picture_turns_with_the_map)
{
	// calc_map_pixel() repaints only while the map counts as visible, and this test opens no
	// window that would set it.
	minimap_t::is_visible = true;
	cache_all();
	ASSERT_EQ(map->get_cache_size(), scr_size(32, 24));
	// A tile near one corner, so a turn the wrong way or swapped axes would put the bright pixel
	// elsewhere.
	grund_t *gr = world->lookup_kartenboden(koord(30, 2));
	gr->set_hoehe(sint8(gr->get_hoehe() + 6));
	map->calc_map_pixel(koord(30, 2));
	const PIXVAL high = minimap_t::calc_height_color(gr->get_hoehe(), world->get_groundwater());
	ASSERT_EQ(cached(30, 2), high);
	world->rotate90();
	// Width and height have changed places, so the wanted area is set again before draw() renews
	// the cache.
	map->set_wanted(scr_coord(0, 0), map->get_size());
	map->draw(scr_coord(0, 0));
	ASSERT_EQ(map->get_cache_size(), scr_size(24, 32)) << "the map that is not square takes its turned shape";
	for (sint16 y = 0; y < 32; y++) {
		for (sint16 x = 0; x < 24; x++) {
			// The world itself says where the raised tile went, so the test needs no turning
			// formula of its own.
			const bool raised = world->lookup_kartenboden(koord(x, y))->get_hoehe() == gr->get_hoehe();
			EXPECT_EQ(cached(x, y) == high, raised) << x << "," << y;
		}
	}
}

TEST_F(minimap_test_t, isometric_tiles_cover_two_pixels_side_by_side)
{
	map->toggle_isometric();
	cache_all();
	// With the formula of the projection test, x = 4 - 4 - 1 + 24 = 23 and y = 4, so the tile
	// covers pixels 23 and 24 of row 4.
	const scr_coord p = map->map_to_screen_coord(koord(4, 4));
	const PIXVAL land = minimap_t::calc_height_color(sint16(world->get_groundwater() + 1), world->get_groundwater());
	EXPECT_EQ(cached(p.x, p.y), land);
	EXPECT_EQ(cached(p.x + 1, p.y), land);
	EXPECT_EQ(cached(0, 0), color_idx_to_rgb(240)) << "outside the diamond";
}

TEST_F(minimap_test_t, a_left_click_moves_the_main_view)
{
	cache_all();
	// Only the left button alone counts.
	for (const auto &[buttons, moves] : {std::pair{int(BUTTON_LEFT), true}, std::pair{BUTTON_LEFT | BUTTON_RIGHT, false}}) {
		const koord expected = view_of(koord(20, 9));
		event_t ev;
		ev.event_class = EVC_PRESS;
		ev.event_code = BUTTON_LEFT;
		// event_code, set above, names the button that caused the event, while buttons holds all
		// that are down. The second case is a left press with the right button held.
		ev.buttons = buttons;
		ev.mouse_x = 20;
		ev.mouse_y = 9;
		EXPECT_EQ(map->infowin_event(&ev), moves);
		// The tile under the pointer is noted in both cases, even when the view stays.
		EXPECT_EQ(map->get_pointer_tile(), koord(20, 9));
		EXPECT_EQ(world->get_viewport()->get_world_position() == expected, moves) << buttons;
	}
}

TEST_F(minimap_test_t, map_window_mode_buttons_keep_one_pixel_mode_and_the_overlays)
{
	auto *frame = new map_frame_t();
	create_win(10, 10, frame, w_info, 6);
	// Finds a button by its mode bit. -1 means there is none; press() uses the result as an index
	// unchecked, so it may only be given bits that are in the table.
	auto index_of = [](uint32 bit) {
		for (int i = 0; i < map_frame_t::MAP_MAX_BUTTONS; i++) {
			if (map_frame_t::button_init[i].mode == bit) {
				return i;
			}
		}
		return -1;
	};
	auto press = [&](uint32 bit) {
		button_t &b = frame->get_mode_button(index_of(bit));
		frame->action_triggered(&b, value_t(sint64(0)));
	};
	env_t::default_mapmode = 0;
	frame->update_buttons();
	// Passenger and service give way when town is pressed, while tracks and status are added to
	// it. Pressing forest twice turns it on and off again and leaves depot alone.
	const struct {
		std::vector<uint32> presses;
		uint32 result;
	} cases[] = {
	    {{minimap_t::MAP_PASSENGER, minimap_t::MAP_TOWN, minimap_t::MAP_TRACKS}, minimap_t::MAP_TOWN | minimap_t::MAP_TRACKS},
	    {{minimap_t::MAP_SERVICE, minimap_t::MAP_TOWN, minimap_t::MAP_STATUS}, minimap_t::MAP_TOWN | minimap_t::MAP_STATUS},
	    {{minimap_t::MAP_FOREST, minimap_t::MAP_DEPOT, minimap_t::MAP_FOREST}, minimap_t::MAP_DEPOT},
	};
	for (const auto &[presses, result] : cases) {
		// The mode is changed behind the window's back, so update_buttons() has to bring the
		// buttons in line before the presses.
		env_t::default_mapmode = 0;
		frame->update_buttons();
		for (uint32 bit : presses) {
			press(bit);
		}
		EXPECT_EQ(env_t::default_mapmode, result);
		EXPECT_EQ(minimap_t::mode, result);
		for (int i = 0; i < map_frame_t::MAP_MAX_BUTTONS; i++) {
			EXPECT_EQ(frame->get_mode_button(i).pressed, (result & map_frame_t::button_init[i].mode) != 0);
		}
	}
	frame->action_triggered(&frame->get_zoom_in_button(), value_t(sint64(0)));
	EXPECT_STREQ(frame->get_zoom_text(), "2:1");
	// Three steps out from 2:1 pass 1:1 and 1:2 and end at 1:3.
	frame->action_triggered(&frame->get_zoom_out_button(), value_t(sint64(0)));
	frame->action_triggered(&frame->get_zoom_out_button(), value_t(sint64(0)));
	frame->action_triggered(&frame->get_zoom_out_button(), value_t(sint64(0)));
	EXPECT_STREQ(frame->get_zoom_text(), "1:3");
}

TEST_F(minimap_test_t, map_window_shows_the_map_legend_and_scale)
{
	// These are static and keep their value from earlier windows, so they are cleared before the
	// toggles are tested.
	map_frame_t::legend_visible = map_frame_t::scale_visible = false;
	env_t::default_mapmode = minimap_t::MAP_TOWN;
	grund_t *gr = world->lookup_kartenboden(koord(3, 3));
	// Raised before the window is made, so the first picture already shows the tile.
	gr->set_hoehe(sint8(gr->get_hoehe() + 8));
	auto *frame = new map_frame_t();
	create_win(0, 0, frame, w_info, 6);
	frame->action_triggered(&frame->get_legend_toggle(), value_t(sint64(0)));
	frame->action_triggered(&frame->get_scale_toggle(), value_t(sint64(0)));
	EXPECT_TRUE(map_frame_t::legend_visible);
	EXPECT_TRUE(frame->get_legend_toggle().pressed);
	frame->set_windowsize(scr_size(480, 420));
	win_display_flush(0);

	// The map lies at the pane's scrolled origin: tile (3, 3) high, its neighbour low.
	const scr_coord pane = win_get_pos(frame) + scr_coord(0, gui_theme_t::gui_titlebar_height) +
	                       frame->get_scrolly()->get_pos();
	const scr_coord origin = pane - scr_coord(frame->get_scrolly()->get_scroll_x(), frame->get_scrolly()->get_scroll_y());
	// At 1:1 a tile is one pixel, so the tile's coordinates are the offset from the origin.
	EXPECT_EQ(pixel(origin.x + 3, origin.y + 3), minimap_t::calc_height_color(gr->get_hoehe(), world->get_groundwater()));
	EXPECT_EQ(pixel(origin.x + 4, origin.y + 3),
	    minimap_t::calc_height_color(sint16(world->get_groundwater() + 1), world->get_groundwater()));

	const std::string shots = VELU_PROGRAM_DIR "../windows/map/";
	std::filesystem::create_directories(shots);
	{
		// The snapshot goes into "screenshot" below the current directory. That folder is emptied
		// first, so the new picture gets the number 00, and the old directory returns at the end
		// of the block.
		const scoped_chdir_t in_shots(shots);
		std::filesystem::remove_all("screenshot");
		std::filesystem::create_directories("screenshot");
		ASSERT_TRUE(display_snapshot(0, 0, 800, 600));
	}
	EXPECT_TRUE(std::filesystem::exists(shots + "screenshot/velscr00.bmp"));

	// A left press on the map moves the main view there.
	const koord expected = view_of(koord(12, 7));
	route(click_event(EVC_PRESS, origin + scr_coord(12, 7), BUTTON_LEFT));
	EXPECT_EQ(world->get_viewport()->get_world_position(), expected);
}

TEST_F(minimap_test_t, map_window_record_brings_back_modes_zoom_and_boxes)
{
	const temp_dir_t dir;
	const std::string path = dir.path("map.sve");
	env_t::default_mapmode = minimap_t::MAP_TRACKS | minimap_t::MAP_TOWN;
	map_frame_t::legend_visible = true;
	map_frame_t::scale_visible = false;
	{
		// This window is gone before the record is read, so the modes, zoom and boxes checked
		// below cannot come from it.
		map_frame_t frame;
		frame.zoom(true);
		frame.action_triggered(&frame.get_isometric_button(), value_t(sint64(0)));
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::xml, 0, "test/", SAVEGAME_VERSION));
		frame.rdwr(&file);
		ASSERT_EQ(file.close(), nullptr);
	}
	// Every saved value is turned to something else, so each check below passes only if loading
	// really set it.
	env_t::default_mapmode = 0;
	map_frame_t::legend_visible = false;
	while (map->get_zoom_in() > 1) {
		map->change_zoom_factor(false);
	}
	// Isometric view was switched on before saving, so this turns it off again.
	map->toggle_isometric();
	map_frame_t frame;
	loadsave_t file;
	ASSERT_TRUE(file.rd_open(path.c_str()));
	frame.rdwr(&file);
	file.close();
	EXPECT_EQ(env_t::default_mapmode, uint32(minimap_t::MAP_TRACKS | minimap_t::MAP_TOWN));
	EXPECT_EQ(minimap_t::mode, env_t::default_mapmode);
	EXPECT_TRUE(map_frame_t::legend_visible);
	EXPECT_TRUE(frame.get_legend_toggle().pressed);
	EXPECT_EQ(map->get_zoom_in(), 2);
	EXPECT_TRUE(map->is_isometric());
}
