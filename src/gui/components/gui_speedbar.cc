/*
 * Draws the values as consecutive coloured stretches along the bar, from the left or from the
 * bottom, and fills what is left in grey.
 */
#include "gui/components/gui_speedbar.h"

#include <algorithm>

#include "display/velgraph16.h"
#include "gui/gui_theme.h"

void gui_speedbar_t::add_color_value(const sint32 *value, PIXVAL color)
{
	// Only the pointer is kept and read at each draw, so it must stay valid as long as the bar is
	// drawn.
	values.insert(info_t{value, color, -1});
}

scr_size gui_speedbar_t::get_min_size() const
{
	return gui_theme_t::gui_indicator_size;
}

scr_size gui_speedbar_t::get_max_size() const
{
	return scr_size(scr_size::inf.w, gui_theme_t::gui_indicator_size.h);
}

void gui_speedbar_t::draw(scr_coord offset)
{
	const scr_coord p = offset + pos;
	const PIXVAL rest = color_idx_to_rgb(COL_DARK_GREY);
	// 64 bits: value times size must not overflow.
	if (!vertical) {
		sint64 from = 0;
		for (info_t &info : values) {
			const sint64 to = sint64(std::min(base, *info.value)) * size.w / base;
			if (to > from) {
				display_fillbox_wh_clip_rgb(p.x + scr_coord_val(from), p.y, scr_coord_val(to - from), size.h, info.color, true);
				// Leaves one pixel as a gap. With base 100 and width 200, 30 fills 0 to 59, and a
				// following 50 fills 61 to 99. A value no larger than those before it stays
				// hidden.
				from = to + 1;
			}
			info.last = *info.value;
		}
		if (from < size.w) {
			display_fillbox_wh_clip_rgb(p.x + scr_coord_val(from), p.y, size.w - scr_coord_val(from), size.h, rest, true);
		}
	}
	else {
		sint64 from = size.h;
		for (info_t &info : values) {
			const sint64 to = size.h - sint64(std::min(base, *info.value)) * size.h / base;
			if (to < from) {
				display_fillbox_wh_clip_rgb(p.x, p.y + scr_coord_val(to), size.w, scr_coord_val(from - to), info.color, true);
				from = to - 1;
			}
			info.last = *info.value;
		}
		if (from >= 1) {
			display_fillbox_wh_clip_rgb(p.x, p.y, size.w, scr_coord_val(from), rest, true);
		}
	}
}
