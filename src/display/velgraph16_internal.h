// State shared by the renderer's own source files. The rest of the game uses velgraph16.h.
#pragma once

#include <functional>

#include "display/velgraph16.h"

// The back buffer

/// disp_height rows of disp_width pixels, owned by the platform layer. Null while the display is closed.
inline PIXVAL *textur = nullptr;
inline scr_coord_val disp_width = 640;
inline scr_coord_val disp_height = 480;
/// The usable width; may be less than disp_width.
inline scr_coord_val disp_actual_width = 640;

inline PIXVAL *pixel_address(scr_coord_val x, scr_coord_val y)
{
	return textur + ptrdiff_t(y) * disp_width + x;
}

// Clipping

constexpr int MAX_POLY_CLIPS = 6;

/// A polygon clip line. sdx, sdy and inc have 16 fraction bits.
struct poly_clip_line_t {
	sint64 x0, y0;
	sint64 dx, dy;
	sint64 sdx, sdy; ///< one step along the line
	sint64 inc;      ///< start offset in x
	bool vertical_above;
};

/// Aligned so that drawing threads share no cache line.
struct alignas(64) clip_record_t {
	clip_dimension rect; ///< never reaches outside the back buffer
	clip_dimension saved;
	bool swap_active = false;
	sint32 poly_count = 0;
	uint8 active_ribi = 0;
	uint8 line_ribi[MAX_POLY_CLIPS] = {};
	poly_clip_line_t lines[MAX_POLY_CLIPS] = {};
};

inline clip_record_t clips[MAX_CLIP_RECORDS];

/// The whole back buffer as a clip rectangle; empty while the display is closed.
inline clip_dimension screen_bounds()
{
	return textur ? clip_dimension{0, disp_width, disp_width, 0, disp_height, disp_height} : clip_dimension{};
}

/// The part of a rectangle that lies inside the bounds. Safe for any coordinates.
clip_dimension intersect_clip(
    const clip_dimension &bounds, scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h);

/// Cuts every clip rectangle to a back buffer that has changed its size.
void fit_clips_to_screen();

/// The columns [min, max) of a row that may be drawn.
struct column_range_t {
	scr_coord_val min, max;
};

/// Fills in what the clip rectangle and the active polygon lines leave of `rows` screen rows from `top` on.
void calc_poly_clip_ranges(const clip_record_t &clip, scr_coord_val top, int rows, column_range_t *ranges);

// Dirty tiles

/// Sizes the tile sets for the back buffer and marks the whole screen for the next flush.
void reset_dirty_tiles();
/// Ends a frame: merges its tiles and those of the last frame into rectangles, which may pass the screen's edges.
void flush_dirty_tiles(const std::function<void(int x, int y, int w, int h)> &copy_rect);

/// Like mark_rect_dirty_wc() for corners that are known to lie on the screen.
void mark_rect_dirty_nc(scr_coord_val x1, scr_coord_val y1, scr_coord_val x2, scr_coord_val y2);

// The pixel format

/// The layout of screen colours. Blue always has bits 0 to 4; green starts at bit 5; red has five bits.
struct pixel_format_t {
	int red_shift;
	PIXVAL green_max;
	PIXVAL half_mask;
	PIXVAL quarter_mask;

	/// Every channel divided by 2 or by 4.
	constexpr PIXVAL half(PIXVAL color) const { return (color >> 1) & half_mask; }
	constexpr PIXVAL quarter(PIXVAL color) const { return (color >> 2) & quarter_mask; }

	constexpr PIXVAL red(PIXVAL color) const { return (color >> red_shift) & 31; }
	constexpr PIXVAL green(PIXVAL color) const { return (color >> 5) & green_max; }
	constexpr PIXVAL blue(PIXVAL color) const { return color & 31; }
	constexpr PIXVAL pack(int red, int green, int blue) const { return red << red_shift | green << 5 | blue; }

	/// `quarters` (1 to 3) fourths of the foreground over the background.
	constexpr PIXVAL mix(PIXVAL background, PIXVAL foreground, int quarters) const
	{
		return quarters == 2 ? half(foreground) + half(background)
		                     : quarters * quarter(foreground) + (4 - quarters) * quarter(background);
	}
};

constexpr pixel_format_t RGB565 = {11, 63, 0x7BEF, 0x39E7};
constexpr pixel_format_t RGB555 = {10, 31, 0x3DEF, 0x1CE7};

/// 0 for RGB565, 1 for RGB555.
inline int bitdepth = 0;

inline pixel_format_t screen_format()
{
	return bitdepth == 0 ? RGB565 : RGB555;
}

/// Builds the colour tables for screen_format(): full day, and the default colours for every player.
void init_colors();

/// Mixes `quarters` (1 to 3) fourths of a colour into a row of pixels.
void pix_outline(PIXVAL *dest, PIXVAL color, int quarters, int count);
