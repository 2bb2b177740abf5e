// Clip rectangles and polygon clips.
#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "display/velgraph16_internal.h"

namespace {

// Keeps a clip rectangle for each clip number, with one saved rectangle to swap or return to, and
// a limited list of clip lines beside it. Columns and rows run from x and y up to, but not
// including, xx and yy. add_poly_clip works out a line's steps once; calc_poly_clip_ranges then
// gives each row the rectangle's columns and lets apply_line narrow them for the active lines.
// Lines only take columns away, so a row once emptied stays empty.
constexpr int FRACTION_BITS = 16;
constexpr sint64 ONE = 1 << FRACTION_BITS;
constexpr int ALL_DIRECTIONS = 15;

/// Keeps coordinates so small that their differences cannot overflow.
scr_coord_val limit_coord(sint64 value)
{
	// The two limits lie 1073741823 + 1073741824 = 2147483647 apart, which is just INT32_MAX.
	return std::clamp<sint64>(value, INT32_MIN / 2, INT32_MAX / 2);
}

/// A line that runs up is a right edge, any other a left edge.
void narrow(column_range_t &range, bool right_edge, sint64 column)
{
	if (right_edge) {
		range.max = std::min(range.max, scr_coord_val(column));
	}
	else {
		range.min = std::max(range.min, scr_coord_val(column));
	}
}

// Treats the line as endless: its extension cuts the rows beyond its ends too, except that with
// vertical_above the rows above its upper end are cut straight up from there.
void apply_line(const poly_clip_line_t &line, bool vertical_above, sint64 top, int rows, column_range_t *range)
{
	const bool right_edge = line.dy < 0;
	const sint64 end = top + rows;
	sint64 row = top;
	if (vertical_above) {
		for (const sint64 upper_end = std::min(line.y0, line.y0 + line.dy); row < std::min(upper_end, end); row++) {
			narrow(*range++, right_edge, right_edge ? line.x0 + line.dx : line.x0 + 1);
		}
	}
	// A horizontal line empties whole rows: those below it if it runs right, those above it if it
	// runs left.
	if (line.dy == 0) {
		for (; row < end; row++, range++) {
			if ((row - line.y0) * line.dx > 0) {
				range->max = range->min;
			}
		}
		return;
	}

	// Walk down the line, starting in the row above.
	const sint64 steps = (row - 1 - line.y0) * ONE / line.sdy;
	// For a line from (0, 0) to (64, 32), sdx is ONE, sdy half of it and inc ONE. At row 10, 18
	// steps lead to row 9 and x 18, inc makes that 19, and two more steps reach row 10, so
	// range.min becomes 21.
	sint64 x = line.x0 * ONE + steps * line.sdx + line.inc;
	sint64 y = line.y0 * ONE + steps * line.sdy;
	const sint64 step_x = right_edge ? -line.sdx : line.sdx;
	const sint64 step_y = std::abs(line.sdy);
	for (; row < end; row++) {
		do {
			x += step_x;
			y += step_y;
		} while (y < row * ONE);
		narrow(*range++, right_edge, x >> FRACTION_BITS);
	}
}

} // namespace

clip_dimension intersect_clip(
    const clip_dimension &bounds, scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h)
{
	const scr_coord_val left = std::max(limit_coord(x), bounds.x);
	const scr_coord_val top = std::max(limit_coord(y), bounds.y);
	const scr_coord_val right = std::min(limit_coord(sint64(x) + w), bounds.xx);
	const scr_coord_val bottom = std::min(limit_coord(sint64(y) + h), bounds.yy);
	// Without overlap the width or height is not positive: columns 150 to 170 within 0 to 100 give
	// left 150, right 100 and w -50.
	return {left, right, right - left, top, bottom, bottom - top};
}

void fit_clips_to_screen()
{
	for (clip_record_t &clip : clips) {
		// The saved rectangle must fit as well, since a swap or pop makes it current again.
		for (clip_dimension *rect : {&clip.rect, &clip.saved}) {
			*rect = intersect_clip(screen_bounds(), rect->x, rect->y, rect->w, rect->h);
		}
	}
}

clip_dimension display_get_clip_wh(sint8 clip_num)
{
	return clips[clip_num].rect;
}

void display_set_clip_wh(scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h, sint8 clip_num, bool fit)
{
	clip_dimension &rect = clips[clip_num].rect;
	rect = intersect_clip(fit ? rect : screen_bounds(), x, y, w, h);
}

void display_push_clip_wh(scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h, sint8 clip_num)
{
	clip_record_t &CR = clips[clip_num];
	// There is only one saved rectangle, so pushes cannot be nested.
	assert(!CR.swap_active);
	CR.saved = CR.rect;
	display_set_clip_wh(x, y, w, h, clip_num);
	CR.swap_active = true;
}

void display_swap_clip_wh(sint8 clip_num)
{
	clip_record_t &clip = clips[clip_num];
	if (clip.swap_active) {
		std::swap(clip.rect, clip.saved);
	}
}

void display_pop_clip_wh(sint8 clip_num)
{
	clip_record_t &clip = clips[clip_num];
	if (clip.swap_active) {
		// Swaps must be paired before this, or saved holds the pushed rectangle instead of the
		// earlier one.
		clip.rect = clip.saved;
		clip.swap_active = false;
	}
}

void add_poly_clip(int x0, int y0, int x1, int y1, int ribi, sint8 clip_num)
{
	clip_record_t &clip = clips[clip_num];
	if (clip.poly_count >= MAX_POLY_CLIPS) {
		return;
	}
	clip.line_ribi[clip.poly_count] = ribi & ALL_DIRECTIONS;
	poly_clip_line_t &line = clip.lines[clip.poly_count++];
	line = {x0, y0, sint64(x1) - x0, sint64(y1) - y0, 0, 0, 0, (ribi & POLY_CLIP_VERTICAL_ABOVE) != 0};
	// Returning here also keeps a single point from being divided by 0 steps.
	if (line.dy == 0) {
		return;
	}
	const sint64 steps = std::max(std::abs(line.dx), std::abs(line.dy));
	line.sdx = line.dx * ONE / steps;
	line.sdy = line.dy * ONE / steps;
	if (line.sdy == 0) {
		line.dy = 0; // too flat to ever reach another row
	}
	else if (line.dy > 0) {
		line.inc = line.dx < line.dy ? ONE : line.dx * ONE / line.dy - ONE;
	}
}

void clear_all_poly_clip(sint8 clip_num)
{
	clips[clip_num].poly_count = 0;
	clips[clip_num].active_ribi = ALL_DIRECTIONS;
}

void activate_ribi_clip(int ribi, sint8 clip_num)
{
	clips[clip_num].active_ribi = ribi;
}

void calc_poly_clip_ranges(const clip_record_t &clip, scr_coord_val top, int rows, column_range_t *ranges)
{
	std::fill_n(ranges, rows, column_range_t{clip.rect.x, clip.rect.xx});
	for (int i = 0; i < clip.poly_count; i++) {
		// A line takes part if it shares at least one direction with the active ones.
		if (clip.line_ribi[i] & clip.active_ribi) {
			const poly_clip_line_t &line = clip.lines[i];
			apply_line(line, line.vertical_above && (clip.active_ribi & POLY_CLIP_VERTICAL_ABOVE), top, rows, ranges);
		}
	}
}
