// Opening, resizing and closing the display, its flush, and screenshots.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "dataobj/environment.h"
#include "display/font.h"
#include "display/velgraph16_internal.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velsys.h"

namespace {

constexpr scr_coord_val MIN_WIDTH = 16;
constexpr scr_coord_val FALLBACK_HEIGHT = 64;

// The number the next search starts from, so that names already tried in this session are not
// tested again.
int next_screenshot = 0;

[[noreturn]] void give_up(const char *notice, const char *error)
{
	dr_fatal_notify(notice);
	fprintf(stderr, "%s\n", error);
	exit(-1);
}

// Full green sets six bits in a 5-6-5 pixel and five in a 5-5-5 one, so counting the bits tells
// the formats apart. bitdepth becomes 1 for 5-5-5, else 0.
void detect_pixel_format()
{
	bitdepth = std::popcount(get_system_color(0, 255, 0)) == 5 ? 1 : 0;
	if (bitdepth == 1) {
		dr_fatal_notify("Compiled for 16 bit color depth but using 15!");
	}
}

std::string screenshot_name(int number, const char *extension)
{
	return format_string("screenshot/velscr%02d.%s", number, extension);
}

/// Also true for files that cannot be written and for dangling links.
bool name_is_taken(const std::string &name)
{
	// symlink_status() looks at the link itself, not at its target, and with an error_code it
	// reports a failed lookup without throwing.
	std::error_code error;
	return std::filesystem::exists(std::filesystem::symlink_status(name, error));
}

} // namespace

void velgraph_init(scr_coord_val w, scr_coord_val h, bool fullscreen)
{
	// Stored before the window opens, so that a size the platform layer sets during dr_os_open()
	// is not overwritten.
	disp_actual_width = w;
	disp_height = h;
	disp_width = dr_os_open(w, h, fullscreen);
	if (disp_width <= 0) {
		give_up("Error: can't open window!", "Error: can't open window!");
	}
	textur = dr_textur_init();
	// The default font is only tried when the configured one returns 0 glyph slots.
	if (!display_load_font(env_t::fontname.c_str(), false) && !display_load_font(env_t::DEFAULT_FONT, false)) {
		give_up("No fonts found!", "Error: No fonts found!");
	}
	reset_dirty_tiles();
	display_set_clip_wh(0, 0, disp_width, disp_height);
	detect_pixel_format();
	init_colors();
	next_screenshot = 0;
	puts("Init done.");
	fflush(nullptr);
}

bool is_display_init()
{
	// The font outlives velgraph_exit(), so it is the null textur that makes this false after
	// closing.
	return textur && large_font.num_chars != 0;
}

void velgraph_exit()
{
	dr_os_close();
	textur = nullptr;
	reset_dirty_tiles();
	std::fill(std::begin(clips), std::end(clips), clip_record_t());
	display_free_all_images_above(0);
}

void velgraph_resize(scr_coord_val w, scr_coord_val h)
{
	// A request for 10 x 0 becomes 16 x 64, while heights from 1 up are kept.
	w = std::max(w, MIN_WIDTH);
	h = h < 1 ? FALLBACK_HEIGHT : h;
	// Recorded before the early return, because the visible width can change while the buffer
	// keeps its size: disp_width is what the platform returned and may differ from the w asked
	// for.
	disp_actual_width = w;
	if (w == disp_width && h == disp_height) {
		return;
	}
	const scr_size previous(disp_width, disp_height);
	// Passed by address because resizing may replace the buffer; pointers into the old one must
	// not be kept.
	disp_width = dr_textur_resize(&textur, w, h);
	disp_height = h;
	fit_clips_to_screen();
	if (scr_size(disp_width, disp_height) != previous) {
		display_set_clip_wh(0, 0, disp_actual_width, disp_height);
	}
	reset_dirty_tiles();
}

void display_flush_buffer()
{
	flush_dirty_tiles(dr_textur);
}

bool display_snapshot(int x, int y, int w, int h)
{
	std::string name;
	int number;
	do {
		number = next_screenshot++;
		// A number is free only when neither extension uses it: with velscr00.bmp and velscr01.png
		// present, the result is velscr02.bmp. The number stays used up even if writing then
		// fails.
		name = screenshot_name(number, "bmp");
	} while (name_is_taken(name) || name_is_taken(screenshot_name(number, "png")));

	if (dr_screenshot(name.c_str(), x, y, w, h) < 0) {
		dbg->error("display_snapshot", "Cannot write \"%s\"", name.c_str());
		return false;
	}
	return true;
}

void display_show_pointer(bool show)
{
	show_pointer(show);
}

void display_set_pointer(int) {}

void display_show_load_pointer(bool loading)
{
	set_pointer(loading);
}

scr_coord_val display_get_width()
{
	// The visible width, not the buffer's disp_width.
	return disp_actual_width;
}

scr_coord_val display_get_height()
{
	return disp_height;
}

void display_set_actual_width(scr_coord_val w)
{
	disp_actual_width = w;
}

void display_set_height(scr_coord_val h)
{
	disp_height = h;
}

// The results are plain copies, so a later change to one of the _rgb settings takes effect only
// after another call.
void env_t_rgb_to_system_colors()
{
	env_t::default_window_title_color = rgb_to_system_color(env_t::default_window_title_color_rgb);
	env_t::front_window_text_color = rgb_to_system_color(env_t::front_window_text_color_rgb);
	env_t::bottom_window_text_color = rgb_to_system_color(env_t::bottom_window_text_color_rgb);
	env_t::tooltip_color = rgb_to_system_color(env_t::tooltip_color_rgb);
	env_t::tooltip_textcolor = rgb_to_system_color(env_t::tooltip_textcolor_rgb);
	env_t::cursor_overlay_color = rgb_to_system_color(env_t::cursor_overlay_color_rgb);
	env_t::background_color = rgb_to_system_color(env_t::background_color_rgb);
}
