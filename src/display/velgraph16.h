// The software renderer: draws into a 16-bit back buffer and hands the changed parts to the window.
//
// Drawing threads may run at the same time when each has a clip number of its own and their clip rectangles do not
// overlap. Whatever changes the renderer's set-up (size, images, zoom, colours) runs while none of them draws.
#pragma once

#include "display/scr_coord.h"
#include "display/velcolor.h"
#include "display/velimg.h"

class image_t;

/// The number of clip records, one for each drawing thread. The GUI uses clip number 0.
constexpr int MAX_CLIP_RECORDS = 12;

/// Alignment of images, text and components: one vertical and one horizontal code, combined.
enum align_t : uint16 {
	align_none = 0x00,
	align_top = 0x01,
	align_center_v = 0x02,
	align_bottom = 0x03,
	align_left = 0x04,
	align_center_h = 0x08,
	align_right = 0x0C,
	align_exterior_v = 0x10,
	align_stretch_v = 0x20,
	align_exterior_h = 0x40,
	align_stretch_h = 0x80,
	align_mask_v = 0x03,
	align_mask_h = 0x0C,
	/// Text is drawn inside the clip rectangle instead of the whole screen.
	text_clip = 0x4000
};

// Set-up and output

/// Opens the window and loads the font; ends the program when either fails. Needs dr_os_init().
void velgraph_init(scr_coord_val w, scr_coord_val h, bool fullscreen);
bool is_display_init();
/// Closes the window and forgets all images.
void velgraph_exit();
void velgraph_resize(scr_coord_val w, scr_coord_val h);
/// Hands the tiles marked in this frame and the last to dr_textur(). Called by dr_flush().
void display_flush_buffer();
/// Writes "screenshot/velscrNN.bmp" below the working folder, with the next free number. False when that failed.
bool display_snapshot(int x, int y, int w, int h);

void display_show_pointer(bool show);
void display_set_pointer(int pointer);
void display_show_load_pointer(bool loading);

scr_coord_val display_get_width();
scr_coord_val display_get_height();
/// For the platform layer, which may choose another size than the one asked for.
void display_set_actual_width(scr_coord_val w);
void display_set_height(scr_coord_val h);

// Clipping

/// A clip rectangle. It is empty when w or h is zero or negative.
struct clip_dimension {
	scr_coord_val x = 0;
	scr_coord_val xx = 0; ///< x + w
	scr_coord_val w = 0;
	scr_coord_val y = 0;
	scr_coord_val yy = 0; ///< y + h
	scr_coord_val h = 0;

	bool operator==(const clip_dimension &) const = default;
};

clip_dimension display_get_clip_wh(sint8 clip_num = 0);
/// The rectangle is cut to the screen or, with `fit`, to the current clip rectangle.
void display_set_clip_wh(
    scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h, sint8 clip_num = 0, bool fit = false);
/// Saves the clip rectangle and sets a new one. One level only.
void display_push_clip_wh(scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h, sint8 clip_num = 0);
/// Exchanges the pushed and the saved rectangle. Like the pop, it does nothing without a push.
void display_swap_clip_wh(sint8 clip_num = 0);
void display_pop_clip_wh(sint8 clip_num = 0);

/// In the ribi of a clip line and of activate_ribi_clip(): above its upper end the line goes on vertically.
constexpr int POLY_CLIP_VERTICAL_ABOVE = 16;

/// Adds one of up to six lines that clip images: one that runs down is a left edge, one that runs up a right edge.
void add_poly_clip(int x0, int y0, int x1, int y1, int ribi, sint8 clip_num = 0);
void clear_all_poly_clip(sint8 clip_num = 0);
/// Only the lines that share a direction with `ribi` clip.
void activate_ribi_clip(int ribi, sint8 clip_num = 0);

// Dirty tiles. The corners are inclusive.

void mark_rect_dirty_wc(scr_coord_val x1, scr_coord_val y1, scr_coord_val x2, scr_coord_val y2);
void mark_rect_dirty_clip(scr_coord_val x1, scr_coord_val y1, scr_coord_val x2, scr_coord_val y2, sint8 clip_num = 0);
void mark_screen_dirty();

// The image table. It needs no open display, and every function ignores numbers that are not registered.

/// Sets image->imageid. False, with IMG_EMPTY as the number, for an image that is empty or fails check_image_data().
/// The data must stay alive and unchanged while the image is registered.
bool register_image(image_t *image);
/// Removes the images from number `first` on.
void display_free_all_images_above(image_id first);
/// Empties one image, which then draws nothing, and lets its data go; the numbers of the others stay.
void display_free_image(image_id n);
image_id get_image_count();
/// The box of an image as it was last zoomed.
void display_get_image_offset(image_id n, scr_coord_val *x, scr_coord_val *y, scr_coord_val *w, scr_coord_val *h);
void display_get_base_image_offset(image_id n, scr_coord_val *x, scr_coord_val *y, scr_coord_val *w, scr_coord_val *h);
void display_mark_img_dirty(image_id n, scr_coord_val x, scr_coord_val y);
/// Whether the image, drawn at (0, 0) at the current zoom, paints the pixel at (x, y).
bool display_img_covers(image_id n, scr_coord_val x, scr_coord_val y);

// Zoom. Level 0 doubles the images, ZOOM_NEUTRAL shows them as they are, MAX_ZOOM_FACTOR at an eighth.

constexpr int ZOOM_NEUTRAL = 3;
constexpr int MAX_ZOOM_FACTOR = 9;

/// The tile width of the pak set, at the current zoom, and of the drawing in progress. Set only by the renderer.
inline sint16 base_tile_raster_width = 16;
inline sint16 tile_raster_width = 16;
inline sint16 current_tile_raster_width = 16;

/// Returns the previous base width.
sint16 display_set_base_raster_width(sint16 width);
int get_zoom_factor();
/// A level at which tiles would be narrower than 5 pixels is ignored.
void set_zoom_factor(int level);
/// Also ignores levels that do not exist.
void set_zoom_factor_safe(int level);
/// One level larger or smaller. False only at the end of the scale.
bool zoom_factor_up();
bool zoom_factor_down();
/// Rebuilds one image at the largest zoom level that fits the width.
void display_fit_img_to_width(image_id n, scr_coord_val width);

// Player colours, day and night

/// The darkness for each half hour of the day.
extern const uint8 hours2night[48];

/// 0 is full day; from 4 on the lights have their night colours.
void display_day_night_shift(int shift);
/// The colours are the indices of the darkest of eight shades.
void display_set_player_color_scheme(int player, uint8 first, uint8 second);

// Images. They are drawn at (x, y) plus their own offset. A negative player counts as player 0.

/// The channels of a mask image that add up to the opacity.
constexpr uint32 ALPHA_RED = 1;
constexpr uint32 ALPHA_GREEN = 2;
constexpr uint32 ALPHA_BLUE = 4;

using display_image_fn = void(
    image_id n, scr_coord_val x, scr_coord_val y, sint8 player, bool daynight, bool dirty, sint8 clip_num);
using display_blend_fn = void(image_id n, scr_coord_val x, scr_coord_val y, sint8 player, FLAGGED_PIXVAL color,
    bool daynight, bool dirty, sint8 clip_num);
/// The mask must have the same runs as the image.
using display_alpha_fn = void(image_id n, image_id mask, uint32 alpha_flags, scr_coord_val x, scr_coord_val y,
    sint8 player, FLAGGED_PIXVAL color, bool daynight, bool dirty, sint8 clip_num);

/// At the current zoom and darkness, whatever `daynight` says.
display_image_fn display_img_aux;
/// At the current zoom; without `daynight` in day colours (main thread only).
display_image_fn display_color_img;
/// Translucent or as an outline, at the current zoom and darkness, in the colours of player 0.
display_blend_fn display_rezoomed_img_blend;
/// Through a mask image, at the current zoom and darkness, in the colours of player 0.
display_alpha_fn display_rezoomed_img_alpha;

// The same without zoom. Main thread only.
display_image_fn display_base_img;
display_blend_fn display_base_img_blend;
display_alpha_fn display_base_img_alpha;

// Map objects draw through these, so that they appear zoomed in the main view and unzoomed in windows.
extern display_image_fn *display_normal;
extern display_image_fn *display_color;
extern display_blend_fn *display_blend;
extern display_alpha_fn *display_alpha;
/// Sets the four pointers and current_tile_raster_width for the main view (`zoomed`) or for a view in a window.
void display_set_image_procs(bool zoomed);

/// Draws in day colours inside clip 0. Centred, right and bottom alignment make up for the image's offset.
void display_img_aligned(image_id n, scr_rect area, int align, bool dirty);

/// The pieces of a stretchable picture as [column][row]; IMG_EMPTY for a missing one.
using stretch_map_t = image_id[3][3];
/// Fills the area by repeating the middle pieces, inside clip 0.
void display_img_stretch(const stretch_map_t &pieces, scr_rect area);
void display_img_stretch_blend(const stretch_map_t &pieces, scr_rect area, FLAGGED_PIXVAL color);

// Primitives. Those with neither a clip number nor a note draw inside clip 0.

/// Fills the part of a rectangle from column cL and row cT up to, without, column cR and row cB.
void display_fb_internal(scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h, PIXVAL color, bool dirty,
    scr_coord_val cL, scr_coord_val cR, scr_coord_val cT, scr_coord_val cB);
/// Anywhere on the screen.
void display_fillbox_wh_rgb(
    scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h, PIXVAL color, bool dirty);
void display_fillbox_wh_clip_rgb(
    scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h, PIXVAL color, bool dirty, sint8 clip_num = 0);
/// Anywhere on the screen.
void display_vline_wh_rgb(scr_coord_val x, scr_coord_val y, scr_coord_val h, PIXVAL color, bool dirty);
void display_vline_wh_clip_rgb(
    scr_coord_val x, scr_coord_val y, scr_coord_val h, PIXVAL color, bool dirty, sint8 clip_num = 0);
/// A frame that looks raised or sunken, anywhere on the screen.
void display_ddd_box_rgb(scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h, PIXVAL top_left,
    PIXVAL bottom_right, bool dirty);
/// Always marks its tiles.
void display_ddd_box_clip_rgb(
    scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h, PIXVAL top_left, PIXVAL bottom_right);
/// Copies h rows of w pixels and marks their tiles.
void display_array_wh(scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h, const PIXVAL *pixels);

/// `percent` of the second colour over the first.
PIXVAL display_blend_colors(PIXVAL background, PIXVAL foreground, int percent);
/// Mixes `percent` of a colour into a rectangle. Marks no tiles.
void display_blend_wh_rgb(
    scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h, PIXVAL color, int percent);

// Lines, curves and circles mark the tiles they touch.

void display_direct_line_rgb(scr_coord_val x0, scr_coord_val y0, scr_coord_val x1, scr_coord_val y1, PIXVAL color);
/// Dashes of `draw` pixels (the first is one shorter) with gaps of `dont_draw`; solid unless both are above 0.
void display_direct_line_dotted_rgb(
    scr_coord_val x0, scr_coord_val y0, scr_coord_val x1, scr_coord_val y1, int draw, int dont_draw, PIXVAL color);
/// A cubic curve from a to b, whose control points lie at a + ad and b + bd.
void draw_bezier_rgb(scr_coord_val ax, scr_coord_val ay, scr_coord_val bx, scr_coord_val by, scr_coord_val adx,
    scr_coord_val ady, scr_coord_val bdx, scr_coord_val bdy, PIXVAL color, int draw, int dont_draw);
void display_circle_rgb(scr_coord_val x0, scr_coord_val y0, int radius, PIXVAL color);
/// Marks only the tiles of its four outermost points.
void display_filled_circle_rgb(scr_coord_val x0, scr_coord_val y0, int radius, PIXVAL color);

/// Moves h whole rows of the screen to the left; the caller repaints their right end. Marks no tiles.
void display_scroll_band(scr_coord_val start_y, scr_coord_val x_offset, scr_coord_val h);

// Text: UTF-8 in the current font (display/font.h). A line ends at a line break. A character that starts
// within the first `len` bytes counts whole. Drawing returns the width of what it drew.

size_t get_next_char(const char *text, size_t pos);
sint32 get_prev_char(const char *text, sint32 pos);
bool has_character(uint32 c);
scr_coord_val display_get_char_width(uint32 c);
/// The widest of single-byte characters, such as digits. With len 0, of the whole text.
scr_coord_val display_get_char_max_width(const char *text, size_t len = 0);
/// Steps over a character and returns it. At the end of the line it stays, and all three results are 0.
uint32 get_next_char_with_metrics(const char *&text, uint8 &byte_length, uint8 &pixel_width);
/// The same backwards, down to `start`.
uint32 get_prev_char_with_metrics(const char *&text, const char *start, uint8 &byte_length, uint8 &pixel_width);

/// The width of the first line.
scr_coord_val display_calc_proportional_string_len_width(const char *text, size_t len = SIZE_MAX);
/// The width of the widest line and the height of all lines.
void display_calc_proportional_multiline_string_len_width(int &w, int &h, const char *text, size_t len = SIZE_MAX);
/// The bytes of the first line that stay narrower than max_width: all, or those that leave room for the ellipsis.
size_t display_fit_proportional(const char *text, scr_coord_val max_width, scr_coord_val ellipsis_width = 0);

/// Draws one line. `flags` is a horizontal alignment at x, perhaps with text_clip; a negative len means no limit.
scr_coord_val display_text_proportional_len_clip_rgb(scr_coord_val x, scr_coord_val y, const char *text, int flags,
    PIXVAL color, bool dirty, sint32 len = -1, sint8 clip_num = 0);
/// Aligns one line in the area and cuts it with "..." when it is too wide.
scr_coord_val display_proportional_ellipsis_rgb(scr_rect area, const char *text, int align, PIXVAL color, bool dirty,
    bool shadowed = false, PIXVAL shadow_color = 0);
/// Like the next one, it centres the text on a line of 12 pixels.
scr_coord_val display_outline_proportional_rgb(scr_coord_val x, scr_coord_val y, PIXVAL text_color, PIXVAL shadow_color,
    const char *text, bool dirty, sint32 len = -1);
scr_coord_val display_shadow_proportional_rgb(scr_coord_val x, scr_coord_val y, PIXVAL text_color, PIXVAL shadow_color,
    const char *text, bool dirty, sint32 len = -1);
/// Always marks its tiles.
scr_coord_val display_multiline_text_rgb(scr_coord_val x, scr_coord_val y, const char *text, PIXVAL color);
/// A label: text in a raised box, centred vertically on y. `hgt` lifts the box.
scr_coord_val display_ddd_proportional_clip(scr_coord_val x, scr_coord_val y, scr_coord_val width, scr_coord_val hgt,
    PIXVAL box_color, PIXVAL text_color, const char *text, bool dirty, sint8 clip_num = 0);
