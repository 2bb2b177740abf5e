#include "gui/components/gui_textinput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dataobj/translator.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "gui/gui_frame.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "unicode.h"
#include "utils/log.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velevent.h"

namespace {

/// A language file may map a key to a text: "CHR%X" of its code. Null when it does not; the text is cut to
/// fit 16 bytes at a character boundary.
const char *key_replacement(utf32 code, char (&out)[16])
{
	char key[16];
	std::snprintf(key, sizeof key, "CHR%X", unsigned(code));
	const char *translated = translator::translate(key);
	if (!translated || std::strcmp(translated, key) == 0) {
		return nullptr;
	}
	size_t n = 0;
	while (translated[n] && n < sizeof out - 1) {
		size_t char_length = 0;
		utf8_decoder_t::decode(translated + n, char_length);
		if (n + char_length > sizeof out - 1) {
			break;
		}
		n += std::max<size_t>(char_length, 1);
	}
	std::memcpy(out, translated, n);
	out[n] = '\0';
	return out;
}

bool is_space(char c)
{
	return c == ' ';
}

} // namespace

gui_textinput_t::gui_textinput_t() : gui_component_t(true)
{
	text_color = gui_theme_t::gui_color_edit_text;
}

gui_textinput_t::~gui_textinput_t() = default;

void gui_textinput_t::set_text(char *new_text, size_t new_max)
{
	text = new_text;
	max = new_max;
	head = text_length();
	tail = 0;
	text_changed = false;
}

size_t gui_textinput_t::text_length() const
{
	return text ? std::strlen(text) : 0;
}

bool gui_textinput_t::remove_selection()
{
	if (!text || head == tail) {
		return false;
	}
	const size_t from = std::min(head, tail);
	const size_t to = std::max(head, tail);
	std::memmove(text + from, text + to, text_length() - to + 1);
	head = tail = from;
	text_changed = true;
	return true;
}

bool gui_textinput_t::insert_at_cursor(const char *bytes, size_t length)
{
	const size_t len = text_length();
	if (len + length >= max) {
		return false;
	}
	std::memmove(text + head + length, text + head, len - head + 1);
	std::memcpy(text + head, bytes, length);
	head += length;
	tail = head;
	return true;
}

size_t gui_textinput_t::calc_cursor_pos(int x) const
{
	if (!text) {
		return 0;
	}
	size_t pos = 0;
	scr_coord_val sum = 0;
	const size_t len = text_length();
	while (pos < len) {
		size_t char_length = 0;
		const utf32 c = utf8_decoder_t::decode(text + pos, char_length);
		const scr_coord_val w = display_get_char_width(c);
		if (sum + w / 2 >= x + scroll_offset - 1) {
			break;
		}
		sum += w;
		pos += std::max<size_t>(char_length, 1);
	}
	return pos;
}

void gui_textinput_t::notify_input_pos(scr_coord_val extra_x) const
{
	const gui_frame_t *top = win_get_top();
	if (!top) {
		return;
	}
	const scr_coord window = win_get_pos(top);
	const scr_coord_val cursor_x = text ? display_calc_proportional_string_len_width(text, head) - scroll_offset + 2 : 0;
	dr_notify_input_pos(window.x + pos.x + extra_x + cursor_x, window.y + pos.y + gui_theme_t::gui_titlebar_height);
}

void gui_textinput_t::set_composition_status(const char *new_text, int start, int length)
{
	composition.clear();
	if (!new_text || !*new_text || win_get_focus() != this) {
		return;
	}
	remove_selection();
	composition.append(new_text);
	composition_target_start = size_t(std::max(start, 0));
	composition_target_length = size_t(std::max(length, 0));
	notify_input_pos(display_calc_proportional_string_len_width(composition.get_str(), composition_target_start));
}

scr_size gui_textinput_t::get_min_size() const
{
	return scr_size(16 * large_font_total_height, large_font_total_height + 4);
}

scr_size gui_textinput_t::get_max_size() const
{
	return scr_size(scr_size::inf.w, large_font_total_height + 4);
}

void gui_textinput_t::clamp_cursor()
{
	const size_t len = text_length();
	head = std::min(head, len);
	tail = std::min(tail, len);
}

bool gui_textinput_t::infowin_event(const event_t *ev)
{
	clamp_cursor();
	const bool click_inside = ev->click_x >= 0 && ev->click_x <= size.w && ev->click_y >= 0 && ev->click_y <= size.h;
	switch (ev->event_class) {
	case EVC_KEY: {
		if (!text) {
			dbg->message("gui_textinput_t::infowin_event", "called but text is NULL");
			return true;
		}
		const bool control = ev->modifiers & MODIFIER_CONTROL;
		const bool shift = ev->modifiers & MODIFIER_SHIFT;
		const size_t len = text_length();
		const uint64 code = ev->event_code;
		switch (code) {
		case 1:
			if (control) {
				head = len;
				tail = 0;
			}
			break;
		case 3:
			if (control && head != tail) {
				dr_copy(text + std::min(head, tail), std::max(head, tail) - std::min(head, tail));
			}
			break;
		case KEY_BACKSPACE:
			if (len > 0) {
				text_changed = true;
			}
			if (!remove_selection() && head > 0) {
				const size_t prev = utf8_get_prev_char(text, head);
				std::memmove(text + prev, text + head, len - head + 1);
				head = tail = prev;
			}
			break;
		case KEY_TAB:
			head = len;
			tail = 0;
			return false;
		case KEY_ENTER:
			if (text_changed) {
				text_changed = false;
				notify_listeners(value_t(sint64(1)));
			}
			head = text_length();
			tail = 0;
			return false;
		case 22:
			if (control) {
				remove_selection();
				const size_t room = max > text_length() + 1 ? max - text_length() - 1 : 0;
				const size_t n = dr_paste(text + head, room);
				head += n;
				tail = head;
				text_changed = true;
			}
			break;
		case 24:
			if (control && head != tail) {
				dr_copy(text + std::min(head, tail), std::max(head, tail) - std::min(head, tail));
				remove_selection();
			}
			break;
		case KEY_ESCAPE:
			return false;
		case KEY_DELETE:
			if (len > 0) {
				text_changed = true;
			}
			if (!remove_selection() && head < len) {
				const size_t next = utf8_get_next_char(text, head);
				std::memmove(text + head, text + next, len - next + 1);
			}
			break;
		case KEY_UP:
		case KEY_DOWN:
			break;
		case KEY_RIGHT:
			if (head < len) {
				if (control) {
					while (head < len && !is_space(text[head])) {
						head = utf8_get_next_char(text, head);
					}
					while (head < len && is_space(text[head])) {
						head++;
					}
				}
				else {
					head = utf8_get_next_char(text, head);
				}
			}
			if (!shift) {
				tail = head;
			}
			break;
		case KEY_LEFT:
			if (head > 0) {
				if (control) {
					while (head > 0 && is_space(text[head - 1])) {
						head--;
					}
					while (head > 0 && !is_space(text[head - 1])) {
						head = utf8_get_prev_char(text, head);
					}
				}
				else {
					head = utf8_get_prev_char(text, head);
				}
			}
			if (!shift) {
				tail = head;
			}
			break;
		case KEY_HOME:
			head = 0;
			if (!shift) {
				tail = 0;
			}
			break;
		case KEY_END:
			head = len;
			if (!shift) {
				tail = len;
			}
			break;
		default:
			if (code < 32) {
				break;
			}
			remove_selection();
			text_changed = true;
			char replacement[16];
			char bytes[4];
			const char *insert = nullptr;
			size_t length = 0;
			if (code < 128) {
				bytes[0] = char(code);
				insert = bytes;
				length = 1;
			}
			else if ((insert = key_replacement(utf32(code), replacement))) {
				length = std::strlen(insert);
			}
			else {
				length = size_t(utf16_to_utf8(utf16(code), bytes));
				insert = bytes;
			}
			insert_at_cursor(insert, length);
			break;
		}
		cursor_reference_time = dr_time();
		return true;
	}
	case EVC_TEXT: {
		composition.clear();
		const char *string = ev->get_text();
		if (text && string) {
			remove_selection();
			utf8_decoder_t decoder(string);
			while (decoder.has_next()) {
				const char *start = decoder.get_position();
				const utf32 c = decoder.next();
				char replacement[16];
				const char *insert = key_replacement(c, replacement);
				const size_t length = insert ? std::strlen(insert) : size_t(decoder.get_position() - start);
				if (!insert_at_cursor(insert ? insert : start, length)) {
					break;
				}
				text_changed = true;
			}
		}
		return false;
	}
	case EVC_PRESS:
		if (ev->event_code != BUTTON_LEFT || !click_inside) {
			return false;
		}
		if (text) {
			tail = 0;
			head = tail = display_fit_proportional(text, ev->click_x + scroll_offset - 2);
		}
		cursor_reference_time = dr_time();
		return true;
	case EVC_DRAG:
		if (!(ev->event_code & BUTTON_LEFT) || !click_inside) {
			return false;
		}
		head = calc_cursor_pos(ev->mouse_x);
		cursor_reference_time = dr_time();
		return true;
	case EVC_DOUBLE_PRESS:
		if (ev->event_code == BUTTON_LEFT && click_inside && text) {
			while (tail > 0 && !is_space(text[tail - 1])) {
				tail = utf8_get_prev_char(text, tail);
			}
			const size_t len = text_length();
			while (head < len && !is_space(text[head])) {
				head = utf8_get_next_char(text, head);
			}
		}
		return false;
	case EVC_TRIPLE_PRESS:
		if (ev->event_code == BUTTON_LEFT && click_inside && text) {
			head = text_length();
			tail = 0;
		}
		return false;
	case EVC_WINDOW:
		if (ev->event_code == WIN_UNTOP) {
			if (text_changed) {
				notify_listeners(value_t(sint64(0)));
			}
			return true;
		}
		return false;
	default:
		return false;
	}
}

void gui_textinput_t::draw(scr_coord offset)
{
	display_with_focus(offset, win_get_focus() == this);
}

void gui_textinput_t::display_with_focus(scr_coord offset, bool has_focus)
{
	if (has_focus != had_focus) {
		if (has_focus) {
			cursor_reference_time = dr_time();
			dr_start_textinput();
			notify_input_pos(0);
		}
		else {
			dr_stop_textinput();
		}
	}
	had_focus = has_focus;
	const bool show_cursor = has_focus && !((dr_time() - cursor_reference_time) & 512);
	display_with_cursor(offset, has_focus, show_cursor);
}

void gui_textinput_t::display_with_cursor(scr_coord offset, bool has_focus, bool show_cursor)
{
	const scr_rect r(offset + pos, size);
	display_img_stretch(gui_theme_t::editfield, r);
	if (!text) {
		return;
	}
	clamp_cursor();
	const scr_coord_val text_width = display_calc_proportional_string_len_width(text);
	const scr_coord_val view = size.w - 3;
	const scr_coord_val cursor = has_focus ? display_calc_proportional_string_len_width(text, head) : 0;
	if (text_width > view) {
		if (scroll_offset < 0) {
			scroll_offset = 0;
		}
		if (cursor - scroll_offset > view) {
			scroll_offset = cursor - view;
		}
		else if (cursor < scroll_offset) {
			scroll_offset = cursor;
		}
		if (scroll_offset + view > text_width) {
			scroll_offset = text_width - view;
		}
	}
	else {
		scroll_offset = align == align_right ? text_width - view : 0;
	}

	const clip_dimension old_clip = display_get_clip_wh();
	display_set_clip_wh(r.x + 1, r.y + 1, r.w - 2, r.h - 2, 0, true);
	const scr_coord_val x0 = r.x + 2 - scroll_offset;
	const scr_coord_val y = r.y + (r.h - large_font_total_height) / 2;
	const int flags = align_left | text_clip;
	scr_coord_val x = x0 + display_text_proportional_len_clip_rgb(x0, y, text, flags, text_color, true, sint32(head));
	if (composition.len() > 0) {
		const char *comp = composition.get_str();
		const scr_coord_val comp_width = display_calc_proportional_string_len_width(comp);
		display_text_proportional_len_clip_rgb(x, y, comp, flags, text_color, true);
		display_direct_line_rgb(x, y + large_font_total_height, x + comp_width, y + large_font_total_height - 1, text_color);
		const size_t start = std::min<size_t>(composition_target_start, composition.len());
		const size_t length = std::min<size_t>(composition_target_length, composition.len() - start);
		if (length > 0) {
			const scr_coord_val tx = x + display_calc_proportional_string_len_width(comp, start);
			const scr_coord_val tw = display_calc_proportional_string_len_width(comp + start, length);
			display_fillbox_wh_clip_rgb(tx, y, tw, large_font_total_height, gui_theme_t::gui_color_edit_background_selected, true);
			display_text_proportional_len_clip_rgb(
			    tx, y, comp + start, flags, gui_theme_t::gui_color_edit_text_selected, true, sint32(length));
		}
		x += comp_width;
	}
	display_text_proportional_len_clip_rgb(x, y, text + head, flags, text_color, true);

	if (has_focus) {
		if (head != tail) {
			const size_t from = std::min(head, tail);
			const size_t to = std::max(head, tail);
			const scr_coord_val sx = x0 + display_calc_proportional_string_len_width(text, from);
			const scr_coord_val sw = display_calc_proportional_string_len_width(text + from, to - from);
			display_fillbox_wh_clip_rgb(sx, y, sw, large_font_total_height, gui_theme_t::gui_color_edit_background_selected, true);
			display_text_proportional_len_clip_rgb(
			    sx, y, text + from, flags, gui_theme_t::gui_color_edit_text_selected, true, sint32(to - from));
		}
		if (show_cursor) {
			display_fillbox_wh_clip_rgb(x0 + cursor - 1, y, 1, large_font_total_height, gui_theme_t::gui_color_edit_beam, true);
		}
	}
	display_set_clip_wh(old_clip.x, old_clip.y, old_clip.w, old_clip.h);
}

bool gui_hidden_textinput_t::infowin_event(const event_t *ev)
{
	if (ev->event_class == EVC_RELEASE && ev->event_code == BUTTON_LEFT && ev->click_x >= 0 && ev->click_x <= size.w &&
	    ev->click_y >= 0 && ev->click_y <= size.h) {
		const scr_coord_val star = std::max<scr_coord_val>(1, display_calc_proportional_string_len_width("*"));
		head = std::min(text_length(), size_t(std::max(0, ev->click_x / star)));
		cursor_reference_time = dr_time();
		return true;
	}
	return gui_textinput_t::infowin_event(ev);
}

void gui_hidden_textinput_t::display_with_cursor(scr_coord offset, bool, bool show_cursor)
{
	const scr_rect r(offset + pos, size);
	display_img_stretch(gui_theme_t::editfield, r);
	if (!text) {
		return;
	}
	clamp_cursor();
	const clip_dimension old_clip = display_get_clip_wh();
	display_set_clip_wh(r.x + 1, old_clip.y, r.w - 2, old_clip.h, 0, true);
	const scr_coord_val y = r.y + 1 + (r.h - large_font_total_height) / 2;
	scr_coord_val x = r.x + 2;
	size_t pos_bytes = 0;
	const size_t len = std::min(text_length(), max);
	while (pos_bytes < len) {
		if (show_cursor && pos_bytes == head) {
			display_fillbox_wh_clip_rgb(x - 1, y, 1, large_font_total_height, gui_theme_t::gui_color_edit_beam, true);
		}
		x += display_text_proportional_len_clip_rgb(x, y, "*", align_left | text_clip, text_color, true);
		pos_bytes = utf8_get_next_char(text, pos_bytes);
	}
	if (show_cursor && head >= len) {
		display_fillbox_wh_clip_rgb(x - 1, y, 1, large_font_total_height, gui_theme_t::gui_color_edit_beam, true);
	}
	display_set_clip_wh(old_clip.x, old_clip.y, old_clip.w, old_clip.h);
}
