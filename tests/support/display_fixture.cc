/*
 * Opens a display for each test, closes it afterwards, and in between builds run-length images,
 * draws them or the world, and reads the pixels straight from the screen buffer. The image
 * builders end in add_raw_image(), which registers the image and keeps it in the fixture. The
 * screen is shared: shown_colour() and world_frame() clear it before they draw, so pixels needed
 * later must be copied out first.
 */
#include "support/display_fixture.h"

#include <algorithm>
#include <filesystem>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/settings.h"
#include "descriptor/reader/obj_reader.h"
#include "descriptor/image_list.h"
#include "descriptor/vehicle_desc.h"
#include "display/image_format.h"
#include "display/velcolor.h"
#include "display/velview.h"
#include "display/viewport.h"
#include "velmain.h"
#include "velmain_options.h"
#include "velsys.h"
#include "velworld.h"

// The members are built before this body runs, so SDL_VIDEODRIVER is set and the folder for the
// font exists by the time the display opens.
display_test_t::display_test_t(scr_size size) : previous_font(env_t::fontname)
{
	env_t::fontname = folder.write("fixture.hex", "0041:609090F0909000\n");
	// As the game opens it, so that the windows' colours are the game's.
	const int flags[2] = {0, 0};
	EXPECT_TRUE(open_display(screen_request_t{sint16(size.w), sint16(size.h), 0}, flags));
	fill_screen(0);
	take_dirty_rects();
}

display_test_t::~display_test_t()
{
	// Raster width, zoom and image procedures belong to the whole program, so a test's changes
	// would otherwise reach the next test.
	display_set_base_raster_width(16);
	if (get_zoom_factor() != ZOOM_NEUTRAL) {
		set_zoom_factor(ZOOM_NEUTRAL);
	}
	display_set_image_procs(true);
	velgraph_exit();
	env_t::fontname = previous_font;
}

image_id display_test_t::add_raw_image(scr_rect box, const pixels_t &words, bool zoomable)
{
	// Held by pointer, so the registered address stays valid when the vector grows.
	image_t &image = *images.emplace_back(std::make_unique<image_t>());
	image.x = box.x;
	image.y = box.y;
	image.w = box.w;
	image.h = box.h;
	image.zoomable = zoomable;
	image.alloc(words.size());
	std::copy(words.begin(), words.end(), image.data);
	register_image(&image);
	return image.imageid;
}

// Encodes each row as runs of a gap word, a length word and the pixels, closed by a 0. Two
// transparent pixels followed by two of code 5 become 2, 2, 5, 5, 0. Transparent pixels at the end
// of a row are not written.
image_id display_test_t::add_image(const std::vector<pixels_t> &rows, scr_coord offset, bool zoomable)
{
	pixels_t words;
	for (const pixels_t &row : rows) {
		// Index 0 can stand for "no run yet in this row", because the first word of an image is a
		// gap and never a length.
		size_t run_word = 0;
		PIXVAL gap = 0;
		for (const PIXVAL code : row) {
			if (code == NONE) {
				gap++;
				continue;
			}
			const PIXVAL kind = code >= ALPHA_CODE_BASE ? SPECIAL_RUN : 0;
			if (run_word == 0 || gap > 0 || (words[run_word] & SPECIAL_RUN) != kind) {
				// A change of kind without a gap needs NO_GAP, since a 0 in this place ends the
				// row.
				words.insert(words.end(), {run_word != 0 && gap == 0 ? NO_GAP : gap, kind});
				run_word = words.size() - 1;
				gap = 0;
			}
			// Counts in the low bits beside the flag, so a run must stay shorter than SPECIAL_RUN.
			words[run_word]++;
			words.push_back(code);
		}
		// A fully transparent row still gets an empty run before its end: 0, 0, 0.
		words.insert(words.end(), run_word == 0 ? 3 : 1, 0);
	}
	// The first row sets the width, so there must be at least one row and all must be equally
	// long.
	return add_raw_image({offset, scr_size(rows[0].size(), rows.size())}, words, zoomable);
}

image_list_t *display_test_t::block_images(PIXVAL code, scr_size size, scr_coord offset)
{
	const std::vector<pixels_t> rows(size_t(size.h), pixels_t(size_t(size.w), code));
	image_list_t &list = *image_lists.emplace_back(std::make_unique<image_list_t>());
	list.count = 8;
	for (int i = 0; i < 8; i++) {
		add_image(rows, offset);
		// add_image() has just appended this image, and the list only borrows it from the fixture.
		list.children.push_back(images.back().get());
	}
	return &list;
}

PIXVAL display_test_t::shown_colour(image_id image)
{
	fill_screen(0);
	display_img_aux(image, 300, 300, 0, true, false, 0);
	scr_coord_val ix, iy, w, h;
	display_get_image_offset(image, &ix, &iy, &w, &h);
	// Reads the middle of the image, which must be opaque and on the screen. An unscaled 16 x 8
	// block at offset 24,28 is read at 332,332.
	return pixel(300 + ix + w / 2, 300 + iy + h / 2);
}

PIXVAL display_test_t::give_vehicle_block(vehicle_desc_t *kind, PIXVAL code, scr_size size, scr_coord offset)
{
	image_list_t *list = block_images(code, size, offset);
	// A shorter list is filled up with null and a longer one is cut to five.
	kind->children.resize(5, nullptr);
	kind->children[4] = list;
	return shown_colour(list->get_image(0)->imageid);
}

std::pair<size_t, scr_coord> display_test_t::colour_pixels(const pixels_t &frame, PIXVAL colour, scr_coord_val w)
{
	size_t n = 0;
	sint64 sx = 0, sy = 0;
	for (size_t i = 0; i < frame.size(); i++) {
		if (frame[i] == colour) {
			n++;
			sx += sint64(i % size_t(w));
			sy += sint64(i / size_t(w));
		}
	}
	// The mean is cut to whole pixels: columns 10 and 13 give 11. Without a match the position is
	// a default one, which avoids dividing by zero.
	return {n, n ? scr_coord(scr_coord_val(sx / sint64(n)), scr_coord_val(sy / sint64(n))) : scr_coord()};
}

pixels_t display_test_t::pixels(scr_rect area)
{
	pixels_t result;
	for (scr_coord_val y = area.y; y < area.get_bottom(); y++) {
		// Nothing clips here, so the area must lie on the screen.
		result.insert(result.end(), pixel_address(area.x, y), pixel_address(area.get_right(), y));
	}
	return result;
}

void display_test_t::fill_screen(PIXVAL color)
{
	std::fill_n(textur, disp_width * disp_height, color);
}

std::vector<scr_rect> display_test_t::take_dirty_rects()
{
	std::vector<scr_rect> rects;
	flush_dirty_tiles([&](int x, int y, int w, int h) { rects.emplace_back(x, y, w, h); });
	// The next flush would hand on the same tiles again.
	flush_dirty_tiles([](int, int, int, int) {});
	return rects;
}

// googletest finds this overload by the argument's type and uses it in failure messages, as in
// "16x8 at 24,28".
void PrintTo(const scr_rect &rect, std::ostream *out)
{
	*out << rect.w << 'x' << rect.h << " at " << rect.x << ',' << rect.y;
}

int display_test_t::differing_around(const pixels_t &a, const pixels_t &b, scr_coord centre, scr_coord_val w, scr_coord_val h)
{
	int n = 0;
	// The box is cut at the frame's edges: around x = 10 it covers columns 0 to 33. Both frames
	// must hold w x h pixels.
	for (scr_coord_val y = std::max<scr_coord_val>(centre.y - 24, 0); y < std::min<scr_coord_val>(centre.y + 24, h); y++) {
		for (scr_coord_val x = std::max<scr_coord_val>(centre.x - 24, 0); x < std::min<scr_coord_val>(centre.x + 24, w);
		     x++) {
			n += a[size_t(y) * size_t(w) + size_t(x)] != b[size_t(y) * size_t(w) + size_t(x)];
		}
	}
	return n;
}

pixels_t display_test_t::world_frame(karte_t *world, scr_coord_val w, scr_coord_val h)
{
	fill_screen(0);
	// The screen was just cleared without telling the world, so a full redraw has to be asked for.
	world->set_dirty();
	main_view_t view(world);
	view.display(true);
	return pixels({0, 0, w, h});
}

scr_rect display_test_t::ground_image_box(const karte_t *world, koord k)
{
	const grund_t *gr = world->lookup_surface(k);
	const scr_coord p = world->get_viewport()->get_screen_coord(gr->get_pos());
	scr_coord_val ix, iy, w, h;
	display_get_image_offset(gr->get_image(), &ix, &iy, &w, &h);
	return scr_rect(p.x + ix, p.y + iy, w, h);
}

void display_test_t::world_view_screenshot(const std::string &name, scr_coord_val w, scr_coord_val h)
{
	// This name hides the fixture's temporary folder, so the pictures outlive the test.
	const std::string folder = VELU_PROGRAM_DIR "../test/world_view/" + name + "/";
	// Old pictures must go first, or the last check could pass on one from an earlier run.
	std::filesystem::remove_all(folder);
	std::filesystem::create_directories(folder + "screenshot");
	const scoped_chdir_t in_folder(folder);
	ASSERT_TRUE(display_snapshot(0, 0, w, h));
	// The snapshot counter runs on through the program, so any picture will do.
	EXPECT_FALSE(std::filesystem::is_empty("screenshot"));
}

settings_t display_test_t::default_pakset_view(sint16 size)
{
	EXPECT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
	EXPECT_TRUE(obj_reader_t::finish_loading());
	env_t::iconsize = {32, 32};
	env_t::background_color = color_idx_to_rgb(COL_BLACK);
	// These env_t values are static and stay set after the test; the destructor restores just the
	// font name.
	env_t::num_threads = 1;
	env_t::show_money_message = 0;
	env_t::draw_earth_border = false;
	// Works on a copy, so the default settings keep their values.
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = size;
	sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
	sets.groundwater = -2;
	return sets;
}
