/*
 * Shows one line of text, either plain with an ellipsis or as money lined up on its fraction
 * separator, and adds a second label type that owns its text. The base label holds only a pointer,
 * so the string must outlive its display. The buffered label collects output in one buffer and
 * shows another; update() moves the text across, at the latest in draw().
 */
#include "gui/components/gui_label.h"

#include <cstdlib>
#include <cstring>

#include "dataobj/translator.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "utils/velstring.h"
#include "velsys.h"

gui_label_t::gui_label_t(const char *new_text, PIXVAL new_color, align_t new_align)
{
	init_label(new_text, new_color, new_align);
}

void gui_label_t::init_label(const char *new_text, PIXVAL new_color, align_t new_align)
{
	align = new_align;
	color = new_color;
	tooltip = nullptr;
	shadowed = false;
	// Static, so each label that is set up renews the width that all labels share.
	separator_width = display_calc_proportional_string_len_width(",00$");
	gui_component_t::set_size(scr_size(gui_theme_t::gui_button_size.w, gui_theme_t::gui_label_size.h));
	// Comes last because autosizing keeps the height set above and replaces only the width; null
	// or empty text leaves the button width.
	set_text(new_text);
}

void gui_label_t::set_text(const char *new_text, bool autosize)
{
	set_text_pointer(new_text ? translator::translate(new_text) : nullptr, autosize);
}

void gui_label_t::set_text_pointer(const char *new_text, bool autosize)
{
	text = new_text;
	if (autosize && text && *text) {
		gui_component_t::set_size(scr_size(display_calc_proportional_string_len_width(text), size.h));
	}
}

scr_size gui_label_t::get_min_size() const
{
	const scr_coord_val w =
	    text && *text ? display_calc_proportional_string_len_width(text) : gui_theme_t::gui_button_size.w;
	return scr_size(w, gui_theme_t::gui_label_size.h);
}

scr_size gui_label_t::get_max_size() const
{
	return align == left ? get_min_size() : scr_size(scr_size::inf.w, get_min_size().h);
}

void gui_label_t::draw(scr_coord offset)
{
	const scr_rect r(offset + pos, size);
	if (text && align != money_right) {
		const int a = (align == left ? align_left : align == centered ? align_center_h : align_right) | align_top | text_clip;
		display_proportional_ellipsis_rgb(r, text, a, get_color(), true, shadowed, shadow_color);
	}
	else if (text) {
		// The digit test catches amounts such as "0,00$", for which atol gives 0. Other text is
		// placed at the right edge without a split.
		const bool is_number = std::atol(text) != 0 || (text[0] >= '0' && text[0] <= '9');
		if (!is_number) {
			display_text_proportional_len_clip_rgb(r.x + r.w, r.y, text, align_right | text_clip, get_color(), true);
		}
		else {
			const scr_coord_val x_sep = r.x + r.w - separator_width;
			const char *split = std::strrchr(text, get_fraction_sep());
			const char *large = get_large_money_string();
			if (!split && large && *large) {
				split = std::strrchr(text, large[0]);
			}
			if (split) {
				display_text_proportional_len_clip_rgb(x_sep, r.y, split, align_left | text_clip, get_color(), true);
				// With ',' as separator, "1234,50$" is drawn as ",50$" starting at x_sep and the
				// first 4 characters ending there, so amounts in a column line up.
				display_text_proportional_len_clip_rgb(
				    x_sep, r.y, text, align_right | text_clip, get_color(), true, sint32(split - text));
			}
			else {
				display_text_proportional_len_clip_rgb(x_sep, r.y, text, align_right | text_clip, get_color(), true);
			}
		}
	}
	// getroffen() takes the point relative to the parent, so only offset is subtracted, not pos.
	if (tooltip && getroffen(get_mouse_x() - offset.x, get_mouse_y() - offset.y)) {
		win_set_tooltip(get_mouse_x() + 16, r.y + r.h + 12, tooltip, this, nullptr);
	}
}

gui_label_buf_t::gui_label_buf_t(PIXVAL new_color, align_t new_align) : gui_label_t(nullptr, new_color, new_align)
{
	init(new_color, new_align);
}

void gui_label_buf_t::init(PIXVAL new_color, align_t new_align)
{
	set_text_pointer(nullptr);
	color = new_color;
	align = new_align;
	buffer_changed = false;
}

cbuffer_t &gui_label_buf_t::buf()
{
	if (!buffer_changed) {
		write_buffer.clear();
	}
	buffer_changed = true;
	return write_buffer;
}

void gui_label_buf_t::update()
{
	// Showing a copy keeps the displayed pointer valid while write_buffer is cleared and refilled.
	shown_buffer = write_buffer;
	write_buffer.clear();
	set_text_pointer(shown_buffer.get_str(), false);
	buffer_changed = false;
}

void gui_label_buf_t::append_money(double amount)
{
	write_buffer.append_money(amount);
	color = amount >= 0 ? gui_theme_t::gui_color_text_plus : gui_theme_t::gui_color_text_minus;
}

void gui_label_buf_t::draw(scr_coord offset)
{
	if (buffer_changed) {
		update();
	}
	gui_label_t::draw(offset);
}
