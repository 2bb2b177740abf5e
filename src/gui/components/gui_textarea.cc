#include "gui/components/gui_textarea.h"

#include <algorithm>
#include <cstring>

#include "display/font.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "unicode.h"
#include "utils/cbuffer_t.h"

gui_textarea_t::gui_textarea_t(cbuffer_t *new_buf)
{
	set_buf(new_buf);
}

void gui_textarea_t::set_buf(cbuffer_t *new_buf)
{
	buf = new_buf;
	set_size(calc_size());
}

namespace {

/// Calls `line(start, length, number)` for each line; a final newline adds none. Returns the number of lines.
template <class F>
int for_each_line(const char *text, F line)
{
	int n = 0;
	while (*text) {
		const char *end = std::strchr(text, '\n');
		const size_t length = end ? size_t(end - text) : std::strlen(text);
		line(text, length, n++);
		text += length + (end ? 1 : 0);
	}
	return n;
}

} // namespace

scr_size gui_textarea_t::calc_size() const
{
	if (!buf || buf->len() == 0) {
		return scr_size(11, 0);
	}
	scr_coord_val widest = 1;
	const int lines = for_each_line(buf->get_str(), [&](const char *start, size_t length, int) {
		widest = std::max(widest, display_calc_proportional_string_len_width(start, length));
	});
	return scr_size(widest + 10, lines * large_font_total_height);
}

void gui_textarea_t::draw(scr_coord offset)
{
	if (!buf || buf->len() == 0) {
		return;
	}
	const scr_coord p = offset + pos;
	scr_coord_val widest = 1;
	const int lines = for_each_line(buf->get_str(), [&](const char *start, size_t length, int n) {
		const scr_coord_val y = p.y + n * large_font_total_height;
		scr_coord_val w;
		if (y < -large_font_total_height || y > display_get_height() + large_font_total_height) {
			w = display_calc_proportional_string_len_width(start, length);
		}
		else {
			w = display_text_proportional_len_clip_rgb(
			    p.x, y, start, align_left | text_clip, gui_theme_t::gui_color_text, true, sint32(length));
		}
		widest = std::max(widest, w);
	});
	const scr_size s(std::max(size.w, widest + 10), lines * large_font_total_height);
	if (!(s == size)) {
		set_size(s);
	}
}

gui_fixedwidth_textarea_t::gui_fixedwidth_textarea_t(cbuffer_t *new_buf, scr_coord_val width) : buf(new_buf)
{
	if (width >= 1) {
		gui_component_t::set_size(scr_size(width, 0));
		gui_component_t::set_size(calc_display_text(scr_coord(0, 0), false));
	}
}

void gui_fixedwidth_textarea_t::set_width(scr_coord_val width)
{
	if (width >= 1) {
		gui_component_t::set_size(scr_size(width, 0));
		gui_component_t::set_size(calc_display_text(scr_coord(0, 0), false));
	}
}

void gui_fixedwidth_textarea_t::recalc_size()
{
	const scr_size s = calc_display_text(scr_coord(0, 0), false);
	if (s.h != size.h) {
		gui_component_t::set_size(s);
	}
}

void gui_fixedwidth_textarea_t::set_reserved_area(scr_size area)
{
	if (area.w >= 0 && area.h >= 0) {
		reserved_area = area;
	}
}

scr_size gui_fixedwidth_textarea_t::get_min_size() const
{
	const scr_size s = calc_display_text(scr_coord(0, 0), false);
	return scr_size(std::max(s.w, reserved_area.w), std::max(s.h, reserved_area.h));
}

scr_size gui_fixedwidth_textarea_t::calc_display_text(scr_coord offset, bool draw) const
{
	const char *text = buf ? buf->get_str() : "";
	const size_t length = std::strlen(text);
	if (length == 0 || size.w < 1) {
		return scr_size(size.w, 0);
	}
	scr_coord_val y = 0;
	size_t line_start = 0;
	size_t pos = 0;          // where the walk goes on; past line_start when a word was carried over
	scr_coord_val width = 0; // of the line so far, the carried word included
	while (line_start < length) {
		const scr_coord_val limit = y < reserved_area.h ? size.w - reserved_area.w : size.w;
		scr_coord_val word_width = width;
		size_t break_at = SIZE_MAX;
		size_t line_end = length;
		size_t next_start = length;
		scr_coord_val next_width = 0;
		while (pos < length) {
			size_t char_length = 0;
			const utf32 c = utf8_decoder_t::decode(text + pos, char_length);
			char_length = std::max<size_t>(char_length, 1);
			if (c == '\n') {
				line_end = pos;
				next_start = pos + 1;
				pos = next_start;
				break;
			}
			const scr_coord_val cw = display_get_char_width(c);
			if (c == ' ') {
				if (width > 0) {
					width += cw;
				}
				word_width = 0;
				break_at = pos + 1;
			}
			else if (c >= 0x3000 && c <= 0xFE6F) {
				width += cw;
				word_width = 0;
				break_at = pos + char_length;
			}
			else {
				width += cw;
				word_width += cw;
			}
			pos += char_length;
			if (width >= limit && pos < length) {
				if (break_at == SIZE_MAX) {
					line_end = next_start = pos;
				}
				else {
					line_end = next_start = break_at;
					if (line_end > line_start && text[line_end - 1] == ' ') {
						line_end--;
					}
					next_width = word_width;
				}
				break;
			}
		}
		if (draw && line_end > line_start) {
			display_text_proportional_len_clip_rgb(offset.x, offset.y + y, text + line_start, align_left | text_clip,
			    gui_theme_t::gui_color_text, true, sint32(line_end - line_start));
		}
		y += large_font_total_height;
		line_start = next_start;
		width = next_width;
		if (pos < line_start) {
			pos = line_start;
		}
	}
	return scr_size(size.w, y);
}

void gui_fixedwidth_textarea_t::draw(scr_coord offset)
{
	const scr_size s = calc_display_text(offset + pos, true);
	gui_component_t::set_size(s);
}

scr_size gui_divider_t::get_min_size() const
{
	return gui_theme_t::gui_divider_size;
}

scr_size gui_divider_t::get_max_size() const
{
	return scr_size(scr_size::inf.w, gui_theme_t::gui_divider_size.h);
}

void gui_divider_t::draw(scr_coord offset)
{
	display_img_stretch(gui_theme_t::divider, scr_rect(offset + pos, size));
}
