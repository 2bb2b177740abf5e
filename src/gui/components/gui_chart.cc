/*
 * Draws line charts over arrays that the caller keeps, and ties toggle buttons to their curves.
 * Each draw has calc_gui_chart_values fit one vertical scale and zero line to the curves being
 * shown, so hiding a curve can rescale the rest. A held left button only stores a position in
 * infowin_event; draw later finds the point near it and sets the tooltip. The button links drive
 * show_curve and hide_curve, from clicks and from rdwr.
 */
#include "gui/components/gui_chart.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "gui/components/gui_button.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "utils/velstring.h"
#include "velevent.h"
#include "velsys.h"

namespace {

/// The text of a value cut to `limit` characters, followed by its suffix, in a buffer of `room` bytes.
void format_value(char *out, size_t room, double value, int precision, const char *suffix, int limit)
{
	// The suffix is a single character, so one place is given up for it: a limit of 18 leaves 17
	// for the number.
	const int length = suffix ? limit - 1 : limit;
	const std::string number = number_to_string_fit(value, precision, size_t(std::max(length, 1)));
	std::snprintf(out, room, "%s%s", number.c_str(), suffix ? suffix : "");
}

} // namespace

gui_chart_t::gui_chart_t() = default;

int gui_chart_t::add_curve(PIXVAL color, const sint64 *values, int size, int offset, int elements, int type, bool show,
    bool show_value, int precision, convert_proc convert)
{
	const char *suffix = type == MONEY ? "$" : type == PERCENT ? "%" : nullptr;
	// Only the pointer is stored and draw reads through it, so the array must outlive the chart's
	// use of it.
	curves.append(curve_t{color, values, size, offset, elements, show, show_value, type, suffix, precision, convert});
	return int(curves.get_count()) - 1;
}

void gui_chart_t::show_curve(unsigned index)
{
	unsigned i = 0;
	for (curve_t &c : curves) {
		if (i++ == index) {
			c.show = true;
		}
	}
}

void gui_chart_t::hide_curve(unsigned index)
{
	unsigned i = 0;
	for (curve_t &c : curves) {
		if (i++ == index) {
			c.show = false;
		}
	}
}

bool gui_chart_t::is_curve_shown(unsigned index) const
{
	unsigned i = 0;
	for (const curve_t &c : curves) {
		if (i++ == index) {
			return c.show;
		}
	}
	return false;
}

void gui_chart_t::calc_gui_chart_values(sint64 *baseline, double *scale, char *min_text, char *max_text, int limit) const
{
	// Both extremes start at zero, so the zero line lies inside the range even when the values are
	// all positive or all negative.
	double min = 0;
	double max = 0;
	int precision = 0;
	const char *min_suffix = nullptr;
	const char *max_suffix = nullptr;
	for (const curve_t &c : curves) {
		if (!c.show) {
			continue;
		}
		for (int i = 0; i < c.elements; i++) {
			const sint64 raw = c.values[i * c.size + c.offset];
			double v;
			if (c.convert) {
				v = double(c.convert(raw));
			}
			else if (c.type == MONEY || c.type == PERCENT) {
				// Whole division drops the hundredths: 1999 becomes 19. draw repeats the same step
				// so that points and scale agree.
				v = double(raw / 100);
				precision = 0;
			}
			else {
				v = double(raw);
			}
			if (v < min) {
				min = v;
				min_suffix = c.suffix;
				precision = c.precision;
			}
			if (v > max) {
				max = v;
				max_suffix = c.suffix;
				precision = c.precision;
			}
		}
	}
	if (precision == 0 && min == max) {
		max += 1;
	}
	format_value(min_text, size_t(limit) + 1, min, precision, min_suffix, limit);
	format_value(max_text, size_t(limit) + 1, max, precision, max_suffix, limit);
	// Two pixels less than the ch of draw. The scale is value units per pixel: with h = 100, min =
	// -50 and max = 150 it is 2, and the zero line falls at 100 - 25 = 75.
	const scr_coord_val h = size.h - 6 - large_font_total_height - large_font_total_height / 2;
	*scale = (max - min) / double(h > 0 ? h : 1);
	if (*scale == 0.0) {
		*scale = 1.0;
	}
	*baseline = sint64(h) - std::llabs(sint64(min / *scale));
}

bool gui_chart_t::infowin_event(const event_t *ev)
{
	if ((ev->event_class == EVC_PRESS || ev->event_class == EVC_REPEAT) && ev->event_code == BUTTON_LEFT) {
		tooltip_coord = scr_coord(ev->mouse_x, ev->mouse_y);
	}
	else {
		tooltip_coord = scr_coord::invalid;
		tooltip[0] = '\0';
	}
	return true;
}

void gui_chart_t::draw(scr_coord offset)
{
	const scr_rect r(offset + pos, size);
	const scr_coord_val lh = large_font_total_height;
	const scr_coord_val label_width = r.w > 479 ? 130 : r.w / 6;
	const int limit = r.w > 479 ? 22 : std::max(7, r.w / 36);
	const scr_coord_val x0 = r.x + label_width;
	const scr_coord_val y0 = r.y + lh / 2;
	const scr_coord_val cw = r.w - label_width - 10;
	const scr_coord_val ch = r.h - lh - lh / 2 - 4;

	sint64 baseline = 0;
	double scale = 1;
	char min_text[64];
	char max_text[64];
	calc_gui_chart_values(&baseline, &scale, min_text, max_text, 18);

	if (background != NO_BACKGROUND) {
		display_fillbox_wh_clip_rgb(x0, y0, cw, ch, PIXVAL(background), true);
	}
	// A chart with fewer than two x positions has no step; all its points lie at the start.
	const sint32 steps = x_elements > 1 ? x_elements - 1 : 1;
	const bool ltr = env_t::left_to_right_graphs;
	// With left_to_right_graphs set, index 0 sits at the right. Taking off the remainder puts the
	// last point exactly on the left edge: for cw = 100 and 11 steps, g is 9 and start is x0 + 99.
	const scr_coord_val start = ltr ? x0 + cw - (cw % steps) : x0;
	const int d = ltr ? -1 : 1;
	const scr_coord_val g = cw / steps;
	const auto X = [&](int i) { return start + g * d * i; };

	display_fillbox_wh_clip_rgb(x0 + 1, y0 + scr_coord_val(baseline), cw - 2, 1, gui_theme_t::gui_color_chart_lines_zero, true);
	if (show_y_axis) {
		const int right = align_right | text_clip;
		if (baseline > 18 && baseline < ch - 18) {
			display_text_proportional_len_clip_rgb(
			    x0 - 4, y0 + scr_coord_val(baseline) - 3, "0", right, gui_theme_t::gui_color_text_highlight, true);
		}
		display_text_proportional_len_clip_rgb(x0 - 4, y0 - 5, max_text, right, gui_theme_t::gui_color_text_highlight, true);
		display_text_proportional_len_clip_rgb(
		    x0 - 4, y0 + ch - 5, min_text, right, gui_theme_t::gui_color_text_highlight, true);
	}
	display_ddd_box_clip_rgb(x0, y0, cw, ch, gui_theme_t::gui_shadow_color, gui_theme_t::gui_highlight_color);

	scr_coord_val last_label_end = 0;
	for (int k = 0; k < x_elements; k++) {
		// Both directions walk the screen from left to right, because the overlap test compares
		// against the end of the label before.
		const int j = ltr ? x_elements - 1 - k : k;
		const scr_coord_val x = X(j);
		const PIXVAL color = k & 1 ? gui_theme_t::gui_color_chart_lines_odd : gui_theme_t::gui_color_chart_lines_even;
		if (show_x_axis) {
			const int label = std::abs(seed - j);
			// The logarithm of 0 is undefined, hence the separate case. Bigger numbers are shifted
			// further left of their line: label 100 moves by 9 pixels.
			const scr_coord_val v = label == 0 ? 0 : scr_coord_val(2 * std::log(double(label)));
			if (x - v > last_label_end) {
				char text[16];
				std::snprintf(text, sizeof text, "%i", label);
				last_label_end = x - v +
				    display_text_proportional_len_clip_rgb(x - v, y0 + ch + 4, text, align_left | text_clip, color, true);
			}
		}
		display_vline_wh_clip_rgb(x, y0 + 1, ch - 2, color, true);
	}

	int idx = -1;
	const scr_coord_val t = tooltip_coord.x - label_width;
	if (t > 0 && t < cw) {
		// Turns the position into an index: with 12 elements, cw = 100 and t = 50 it is 604 / 101
		// = 5, or 6 in reversed order. The -1 from above matches no point.
		idx = int((sint64(x_elements) * t + 4) / (cw | 1));
		if (ltr) {
			idx = x_elements - 1 - idx;
		}
	}

	for (const curve_t &c : curves) {
		if (!c.show || c.elements <= 0) {
			continue;
		}
		scr_coord_val prev_x = 0, prev_y = 0;
		for (int i = 0; i < c.elements; i++) {
			const sint64 raw = c.values[i * c.size + c.offset];
			double v;
			double label_value;
			if (c.convert) {
				v = label_value = double(c.convert(raw));
			}
			else if (c.type == MONEY || c.type == PERCENT) {
				v = double(raw / 100);
				label_value = double(raw) * 0.01;
			}
			else {
				v = label_value = double(raw);
			}
			const scr_coord_val scaled = scr_coord_val(float(v / scale));
			const scr_coord_val x = X(i);
			const scr_coord_val y = y0 + scr_coord_val(baseline) - scaled;
			display_fillbox_wh_clip_rgb(x - 2, y - 2, 5, 5, c.color, true);
			// The pointer must be within 9 pixels of the point's height. When several curves
			// qualify, each overwrites the text, so the last one added wins.
			if (i == idx && std::abs(scr_coord_val(baseline) - scaled - tooltip_coord.y) <= 9) {
				std::snprintf(tooltip, sizeof tooltip, "%s%s", number_to_string(label_value, c.precision).c_str(),
				    c.suffix ? c.suffix : "");
				win_set_tooltip(get_mouse_x() + 16, get_mouse_y() - 12, tooltip, nullptr, nullptr);
			}
			if (i > 0) {
				display_direct_line_rgb(prev_x, prev_y, x, y, c.color);
			}
			else if (c.show_value) {
				char text[64];
				format_value(text, sizeof text, label_value, c.precision, c.suffix, limit);
				if (ltr) {
					display_ddd_proportional_clip(start + 8, y - 4, display_calc_proportional_string_len_width(text) + 7,
					    0, color_idx_to_rgb(11), c.color, text, true);
				}
				else if (baseline - v / scale > 8 && baseline - v / scale < ch - 8 && std::abs(scaled) >= 10) {
					// This label stands in the margin of the y axis, so it is left out near the
					// smallest, largest and zero labels.
					display_text_proportional_len_clip_rgb(start - 4, y - 4, text, align_right | text_clip, c.color, true);
				}
			}
			prev_x = x;
			prev_y = y;
		}
	}
}

void gui_button_to_chart_array_t::append(button_t *button, gui_chart_t *chart, int curve)
{
	// The button's present state is not applied here: the curve keeps the visibility it has until
	// update runs on a click or a load.
	link_t *link = new link_t(button, chart, curve);
	button->add_listener(link);
	links.append(link);
}

void gui_button_to_chart_array_t::clear()
{
	for (link_t *link : links) {
		delete link;
	}
	links.clear();
}

void gui_button_to_chart_array_t::link_t::update()
{
	// pressed must already hold the new state; a button of an `automatic` kind toggles it before
	// it calls its listeners.
	if (button->pressed) {
		chart->show_curve(unsigned(curve));
	}
	else {
		chart->hide_curve(unsigned(curve));
	}
}

bool gui_button_to_chart_array_t::link_t::action_triggered(gui_action_creator_t *creator, value_t)
{
	if (creator == button) {
		update();
	}
	return false;
}

void gui_button_to_chart_array_t::rdwr(loadsave_t *file)
{
	uint32 count = links.get_count();
	file->rdwr_long(count);
	// A damaged count ends with the stream's first error instead of reading zeros for billions of entries.
	for (uint32 i = 0; i < count && !file->has_error(); i++) {
		bool pressed = i < links.get_count() && links[i]->button->pressed;
		sint32 curve = i < links.get_count() ? links[i]->curve : -1;
		file->rdwr_bool(pressed);
		file->rdwr_long(curve);
		// A surplus entry has still been read, which keeps the stream in step, and is then
		// dropped. With two links and three stored entries, the third changes nothing.
		if (file->is_loading() && i < links.get_count() && pressed && curve == links[i]->curve) {
			links[i]->button->pressed = true;
			links[i]->update();
		}
	}
}
