// Rectangles, lines, circles and curves.
#include "display/velgraph16_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

/// Blending works in 64ths.
constexpr int OPAQUE = 64;
constexpr int QUARTER = OPAQUE / 4;

// Out-of-range percentages are clamped and the result is rounded down: 50 gives 32, 33 gives 21,
// and 1 gives 0, which draws nothing.
int opacity_of(int percent)
{
	return std::clamp(percent, 0, 100) * OPAQUE / 100;
}

/// `rounding` is added to each channel before it is cut to whole steps.
PIXVAL blend_channels(const pixel_format_t &format, PIXVAL background, PIXVAL foreground, int opacity, int rounding)
{
	// The two weights add up to 64, so a result never exceeds the channel's maximum as long as
	// `rounding` is below 64. Opacity 21 with fore 0 and back 31 gives 43 * 31 = 1333, which
	// becomes 20 without rounding and 21 with a rounding of 32.
	const auto blend = [=](int back, int fore) { return (opacity * fore + (OPAQUE - opacity) * back + rounding) >> 6; };
	return format.pack(blend(format.red(background), format.red(foreground)),
	    blend(format.green(background), format.green(foreground)),
	    blend(format.blue(background), format.blue(foreground)));
}

/// Calls draw_row(first pixel, its position, count) for each row of the rectangle's part inside the bounds.
template <class draw_row_t>
void draw_rows(const clip_dimension &bounds, const scr_rect &rect, bool dirty, draw_row_t draw_row)
{
	// From here on only the clipped area is used, so the callbacks need no bounds checks of their
	// own. Its xx and yy are exclusive.
	const clip_dimension area = intersect_clip(bounds, rect.x, rect.y, rect.w, rect.h);
	if (area.w <= 0 || area.h <= 0 || !textur) {
		return;
	}
	for (scr_coord_val y = area.y; y < area.yy; y++) {
		draw_row(pixel_address(area.x, y), scr_coord(area.x, y), area.w);
	}
	if (dirty) {
		// The corners are inclusive and known to be on the screen, because the bounds never reach
		// outside the back buffer.
		mark_rect_dirty_nc(area.x, area.y, area.xx - 1, area.yy - 1);
	}
}

void fill(const clip_dimension &bounds, const scr_rect &rect, PIXVAL color, bool dirty)
{
	draw_rows(bounds, rect, dirty, [color](PIXVAL *dest, scr_coord, int count) { std::fill_n(dest, count, color); });
}

// The two rows include the corners and the columns fill only the gap between them. With y = 10 and
// h = 5 the rows are 10 and 14 and the columns cover 11 to 13. The bottom row is drawn after the
// top one, so bottom_right wins when h is 1.
void draw_frame(const clip_dimension &bounds, const scr_rect &rect, PIXVAL top_left, PIXVAL bottom_right, bool dirty)
{
	fill(bounds, {rect.x, rect.y, rect.w, 1}, top_left, dirty);
	fill(bounds, {rect.x, rect.get_bottom() - 1, rect.w, 1}, bottom_right, dirty);
	fill(bounds, {rect.x, rect.y + 1, 1, rect.h - 2}, top_left, dirty);
	fill(bounds, {rect.get_right() - 1, rect.y + 1, 1, rect.h - 2}, bottom_right, dirty);
}

// Checks clip 0 and marks the pixel dirty on each call, so callers may pass points outside the
// clip rectangle.
void plot(scr_coord_val x, scr_coord_val y, PIXVAL color)
{
	const clip_dimension &clip = clips[0].rect;
	if (x >= clip.x && x < clip.xx && y >= clip.y && y < clip.yy && textur) {
		*pixel_address(x, y) = color;
		mark_rect_dirty_nc(x, y, x, y);
	}
}

/// Sets the circle's four outermost points, then calls step(x, y) along the eighth of it that starts at (0, radius).
template <class step_t>
void walk_circle(scr_coord_val x0, scr_coord_val y0, int radius, PIXVAL color, step_t step)
{
	plot(x0, y0 + radius, color);
	plot(x0, y0 - radius, color);
	plot(x0 + radius, y0, color);
	plot(x0 - radius, y0, color);

	// The sign of `error` tells whether the next point would leave the circle, in which case y
	// moves inwards first. Radius 5 starts with -4 and yields (1, 5), (2, 5), (3, 4) and (4, 3).
	// The last step may thus pass the diagonal, and callers that mirror the points may touch a
	// pixel twice. For radius 0 the loop does not run.
	int error = 1 - radius;
	for (int x = 0, y = radius; x < y;) {
		if (error >= 0) {
			y--;
			error -= 2 * y;
		}
		x++;
		error += 2 * x + 1;
		step(x, y);
	}
}

constexpr int BEZIER_PIECES = 32;

/// One coordinate of the point after `i` pieces of the curve with the control values a, b, c and d.
scr_coord_val bezier_point(sint64 a, sint64 b, sint64 c, sint64 d, int i)
{
	// The weights add up to 32 * 32 * 32, or 1 << 15, which the final shift divides out. With a =
	// b = 0 and c = d = 80, i = 16 gives 40; i = 32 gives exactly d.
	const int rest = BEZIER_PIECES - i;
	return (a * rest * rest * rest + 3 * b * rest * rest * i + 3 * c * rest * i * i + d * i * i * i) >> 15;
}

} // namespace

void display_fb_internal(scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h, PIXVAL color, bool dirty,
    scr_coord_val cL, scr_coord_val cR, scr_coord_val cT, scr_coord_val cB)
{
	// The c values are edges, with the right and bottom ones exclusive. Cutting them to the screen
	// first keeps a caller's rectangle from reaching outside the back buffer.
	fill(intersect_clip(screen_bounds(), cL, cT, cR - cL, cB - cT), {x, y, w, h}, color, dirty);
}

// Ignores the clip rectangles; only the edges of the screen limit it.
void display_fillbox_wh_rgb(
    scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h, PIXVAL color, bool dirty)
{
	fill(screen_bounds(), {x, y, w, h}, color, dirty);
}

// `clip_num` indexes `clips` unchecked, so it must be below MAX_CLIP_RECORDS.
void display_fillbox_wh_clip_rgb(
    scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h, PIXVAL color, bool dirty, sint8 clip_num)
{
	fill(clips[clip_num].rect, {x, y, w, h}, color, dirty);
}

void display_vline_wh_rgb(scr_coord_val x, scr_coord_val y, scr_coord_val h, PIXVAL color, bool dirty)
{
	display_fillbox_wh_rgb(x, y, 1, h, color, dirty);
}

void display_vline_wh_clip_rgb(
    scr_coord_val x, scr_coord_val y, scr_coord_val h, PIXVAL color, bool dirty, sint8 clip_num)
{
	display_fillbox_wh_clip_rgb(x, y, 1, h, color, dirty, clip_num);
}

void display_ddd_box_rgb(scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h, PIXVAL top_left,
    PIXVAL bottom_right, bool dirty)
{
	draw_frame(screen_bounds(), {x, y, w, h}, top_left, bottom_right, dirty);
}

void display_ddd_box_clip_rgb(
    scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h, PIXVAL top_left, PIXVAL bottom_right)
{
	draw_frame(clips[0].rect, {x, y, w, h}, top_left, bottom_right, true);
}

void display_array_wh(scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h, const PIXVAL *pixels)
{
	draw_rows(clips[0].rect, {x, y, w, h}, true, [=](PIXVAL *dest, scr_coord pos, int count) {
		// `pos` is the first pixel left after clipping, so the source offset skips what was cut
		// off. With x = -2, w = 10 and a clip that starts at 0, each row copies 8 pixels from the
		// third one on.
		std::copy_n(pixels + ptrdiff_t(pos.y - y) * w + (pos.x - x), count, dest);
	});
}

PIXVAL display_blend_colors(PIXVAL background, PIXVAL foreground, int percent)
{
	const int opacity = opacity_of(percent);
	// Returns the exact colour at both ends; mix() below accepts only one to three quarters.
	if (opacity == 0 || opacity == OPAQUE) {
		return opacity == 0 ? background : foreground;
	}
	// mix() cuts low bits from both colours before it adds them, so blue 31 over blue 31 at 50
	// percent gives 15 + 15 = 30.
	if (opacity % QUARTER == 0) {
		return screen_format().mix(background, foreground, opacity / QUARTER);
	}
	return blend_channels(screen_format(), background, foreground, opacity, OPAQUE / 2);
}

void display_blend_wh_rgb(scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h, PIXVAL color, int percent)
{
	const int opacity = opacity_of(percent);
	if (opacity == 0) {
		return;
	}
	const pixel_format_t format = screen_format();
	// Nothing is marked dirty here; that is left to the caller.
	draw_rows(clips[0].rect, {x, y, w, h}, false, [=](PIXVAL *dest, scr_coord, int count) {
		if (opacity == OPAQUE) {
			std::fill_n(dest, count, color);
		}
		else if (opacity % QUARTER == 0) {
			pix_outline(dest, color, opacity / QUARTER, count);
		}
		else {
			// A rounding of 0 cuts fractions off, whereas display_blend_colors() rounds to the
			// nearest step.
			std::transform(
			    dest, dest + count, dest, [=](PIXVAL old) { return blend_channels(format, old, color, opacity, 0); });
		}
	});
}

void display_direct_line_rgb(scr_coord_val x0, scr_coord_val y0, scr_coord_val x1, scr_coord_val y1, PIXVAL color)
{
	// Zero lengths for both parts of the pattern select a solid line.
	display_direct_line_dotted_rgb(x0, y0, x1, y1, 0, 0, color);
}

void display_direct_line_dotted_rgb(
    scr_coord_val x0, scr_coord_val y0, scr_coord_val x1, scr_coord_val y1, int draw, int dont_draw, PIXVAL color)
{
	constexpr sint64 ONE = 1 << 16;
	const sint64 dx = sint64(x1) - x0;
	const sint64 dy = sint64(y1) - y0;
	// The longer axis moves one pixel per step, so the line has no gaps. From (0, 0) to (4, 2)
	// there are 4 steps, step_y is half a pixel, and y runs 0, 0, 1, 1, 2. The minimum of 1 avoids
	// a division by zero when both ends are the same point.
	const sint64 steps = std::max({std::abs(dx), std::abs(dy), sint64(1)});
	const sint64 step_x = dx * ONE / steps;
	const sint64 step_y = dy * ONE / steps;
	const bool solid = draw <= 0 || dont_draw <= 0;

	for (sint64 i = 0; i <= steps; i++) {
		// With draw = 2 and dont_draw = 3 the period is 5: step 0 is drawn, 1 to 3 are skipped, 4
		// and 5 are drawn. The pattern thus starts one step into its drawn part.
		if (solid || (i + 1) % (draw + dont_draw) < draw) {
			plot(x0 + (i * step_x >> 16), y0 + (i * step_y >> 16), color);
		}
	}
}

// Both control points are given as offsets, the first from the start a and the second from the end
// b.
void draw_bezier_rgb(scr_coord_val ax, scr_coord_val ay, scr_coord_val bx, scr_coord_val by, scr_coord_val adx,
    scr_coord_val ady, scr_coord_val bdx, scr_coord_val bdy, PIXVAL color, int draw, int dont_draw)
{
	scr_coord previous(ax, ay);
	for (int i = 1; i <= BEZIER_PIECES; i++) {
		const scr_coord point(bezier_point(ax, ax + adx, bx + bdx, bx, i), bezier_point(ay, ay + ady, by + bdy, by, i));
		// Each piece is a line of its own, so a dotted pattern starts anew at every piece, counted
		// from the new point back to the previous one.
		display_direct_line_dotted_rgb(point.x, point.y, previous.x, previous.y, draw, dont_draw, color);
		previous = point;
	}
}

void display_circle_rgb(scr_coord_val x0, scr_coord_val y0, int radius, PIXVAL color)
{
	walk_circle(x0, y0, radius, color, [=](int x, int y) {
		// Swapping x and y mirrors the eighth at the diagonal; the four sign combinations then
		// complete the circle.
		for (const scr_coord corner : {scr_coord(x, y), scr_coord(y, x)}) {
			plot(x0 + corner.x, y0 + corner.y, color);
			plot(x0 - corner.x, y0 + corner.y, color);
			plot(x0 + corner.x, y0 - corner.y, color);
			plot(x0 - corner.x, y0 - corner.y, color);
		}
	});
}

void display_filled_circle_rgb(scr_coord_val x0, scr_coord_val y0, int radius, PIXVAL color)
{
	// The middle row is filled separately, at its full width of 2 * radius + 1. The steps below
	// supply the rows above and below it, some of them repeatedly, which does not matter for a
	// solid colour.
	display_fillbox_wh_clip_rgb(x0 - radius, y0, 2 * radius + 1, 1, color, false);
	walk_circle(x0, y0, radius, color, [=](int x, int y) {
		for (const scr_coord corner : {scr_coord(x, y), scr_coord(y, x)}) {
			display_fillbox_wh_clip_rgb(x0 - corner.x, y0 + corner.y, 2 * corner.x, 1, color, false);
			display_fillbox_wh_clip_rgb(x0 - corner.x, y0 - corner.y, 2 * corner.x, 1, color, false);
		}
	});
}

void display_scroll_band(scr_coord_val start_y, scr_coord_val x_offset, scr_coord_val h)
{
	const clip_dimension band = intersect_clip(screen_bounds(), 0, start_y, disp_width, h);
	// The band moves as one block of memory, not row by row: 16 rows of 640 pixels with an offset
	// of 2 move 10238 pixels. The end of a row receives the first pixels of the next row, and the
	// last `x_offset` pixels of the band keep their old content.
	const sint64 count = sint64(band.h) * disp_width - x_offset;
	if (x_offset > 0 && count > 0 && textur) {
		PIXVAL *first = pixel_address(0, band.y);
		// Source and target overlap, which memcpy() does not allow.
		memmove(first, first + x_offset, count * sizeof(PIXVAL));
	}
}
