// Clip rectangles and polygon clips.
#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "display/velgraph16_internal.h"

namespace {

constexpr int FRACTION_BITS = 16;
constexpr sint64 ONE = 1 << FRACTION_BITS;
constexpr int ALL_DIRECTIONS = 15;

/// Keeps coordinates so small that their differences cannot overflow.
scr_coord_val limit_coord(sint64 value)
{
	return std::clamp<sint64>(value, INT32_MIN / 2, INT32_MAX / 2);
}

sint64 upper_end(const poly_clip_line_t &line)
{
	return std::min(line.y0, line.y0 + line.dy);
}

} // namespace

clip_dimension intersect_clip(
    const clip_dimension &bounds, scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h)
{
	const scr_coord_val left = std::max(limit_coord(x), bounds.x);
	const scr_coord_val top = std::max(limit_coord(y), bounds.y);
	const scr_coord_val right = std::min(limit_coord(sint64(x) + w), bounds.xx);
	const scr_coord_val bottom = std::min(limit_coord(sint64(y) + h), bounds.yy);
	return {left, right, right - left, top, bottom, bottom - top};
}

void fit_clips_to_screen()
{
	for (clip_record_t &clip : clips) {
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

poly_clip_walker_t::poly_clip_walker_t(const clip_record_t &clip, scr_coord_val first_row)
    : bounds{clip.rect.x, clip.rect.xx}, row(first_row - 1)
{
	for (int i = 0; i < clip.poly_count; i++) {
		if (!(clip.line_ribi[i] & clip.active_ribi)) {
			continue;
		}
		const poly_clip_line_t &line = clip.lines[i];
		const bool waiting =
		    (clip.active_ribi & POLY_CLIP_VERTICAL_ABOVE) && line.vertical_above && row < upper_end(line);
		const sint64 start_row = waiting ? upper_end(line) - 1 : row;
		const sint64 steps = line.dy == 0 ? 0 : (start_row - line.y0) * ONE / line.sdy;
		line_state[count++] = {
		    &line, line.x0 * ONE + steps * line.sdx + line.inc, line.y0 * ONE + steps * line.sdy, waiting};
	}
}

column_range_t poly_clip_walker_t::next_row()
{
	row++;
	sint64 min = bounds.min;
	sint64 max = bounds.max;
	for (int i = 0; i < count; i++) {
		poly_clip_state_t &state = line_state[i];
		const poly_clip_line_t &line = *state.line;
		state.waiting = state.waiting && row != upper_end(line);
		if (state.waiting) {
			if (line.dy >= 0) {
				min = std::max(min, line.x0 + 1);
			}
			else {
				max = std::min(max, line.x0 + line.dx);
			}
		}
		else if (line.dy == 0) {
			if ((row - line.y0) * line.dx > 0) {
				max = bounds.min;
			}
		}
		else {
			const int downward = line.dy > 0 ? 1 : -1;
			do {
				state.x += downward * line.sdx;
				state.y += downward * line.sdy;
			} while (state.y >> FRACTION_BITS < row);
			if (line.dy > 0) {
				min = std::max(min, state.x >> FRACTION_BITS);
			}
			else {
				max = std::min(max, state.x >> FRACTION_BITS);
			}
		}
	}
	return min < max ? column_range_t{scr_coord_val(min), scr_coord_val(max)} : column_range_t{0, 0};
}
