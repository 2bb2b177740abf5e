/*
 * Translates between a scroll position in content units and a knob in pixels. knob_area is the
 * whole content, knob_size the part in view and knob_offset the position, which clamp_offset()
 * keeps between 0 and knob_area - knob_size. Changes to these or to the size end in
 * reposition_buttons(), which derives the pixel rectangles and hides the bar when everything fits.
 * User input goes through change_offset(), which also tells the listeners.
 */
#include "gui/components/gui_scrollbar.h"

#include <algorithm>

#include "display/font.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "velevent.h"

scrollbar_t::scrollbar_t(type_t new_type) : type(new_type)
{
	scroll_amount = large_font_total_height;
	const scr_coord_val t = thickness();
	gui_component_t::set_size(type == horizontal ? scr_size(40, t) : scr_size(t, 40));
	buttons[0].init(type == horizontal ? button_t::arrow_left : button_t::arrow_up, nullptr);
	buttons[1].init(type == horizontal ? button_t::arrow_right : button_t::arrow_down, nullptr);
	reposition_buttons();
}

scr_coord_val scrollbar_t::thickness() const
{
	return type == horizontal ? gui_theme_t::gui_scrollbar_size.h : gui_theme_t::gui_scrollbar_size.w;
}

sint32 scrollbar_t::clamp_offset(sint32 offset) const
{
	return offset <= 0 ? 0 : std::min(offset, knob_area - knob_size);
}

void scrollbar_t::set_knob(sint32 new_visible, sint32 new_total)
{
	if (new_total != knob_area) {
		// Keeps the relative position, using the old knob_area: growing from 200 to 400 moves an
		// offset of 50 to 100. Listeners are not notified from here.
		knob_offset = sint32(double(new_total) / knob_area * knob_offset + 0.5);
	}
	knob_area = std::max(new_total, 1);
	knob_size = new_visible <= 1 ? 1 : std::min(new_visible, knob_area);
	knob_offset = clamp_offset(knob_offset);
	reposition_buttons();
}

void scrollbar_t::change_offset(sint32 offset)
{
	offset = clamp_offset(offset);
	// An unchanged offset, for instance when scrolling on at the end, notifies nobody.
	if (offset != knob_offset) {
		knob_offset = offset;
		notify_listeners(value_t(sint64(knob_offset)));
		reposition_buttons();
	}
}

void scrollbar_t::scroll(sint32 delta)
{
	change_offset(knob_offset + delta);
}

void scrollbar_t::set_size(scr_size new_size)
{
	const scr_coord_val t = thickness();
	gui_component_t::set_size(type == horizontal ? scr_size(new_size.w, t) : scr_size(t, new_size.h));
	reposition_buttons();
}

void scrollbar_t::reposition_buttons()
{
	const bool h = type == horizontal;
	const scr_coord_val t = thickness();
	const scr_coord_val length = h ? size.w : size.h;
	const scr_size first = buttons[0].get_size();
	const scr_size second = buttons[1].get_size();
	const scr_coord_val area = length - (h ? first.w + second.w : first.h + second.h);
	const scr_coord_val min_knob = h ? gui_theme_t::gui_min_scrollbar_size.w : gui_theme_t::gui_min_scrollbar_size.h;

	knob_offset = clamp_offset(knob_offset);
	// knob_area is at least 1, so the track length divides nothing.
	scr_coord_val k = scr_coord_val(double(knob_size) / knob_area * area + 0.5);
	// A track of 172 pixels with 100 of 500 units in view gives a knob of 34. The minimum is
	// applied last, so on a very short bar the knob may be longer than the track.
	k = std::max(std::min(k, area), min_knob);
	scr_coord_val p = scr_coord_val(double(knob_offset) / knob_area * area + 0.5);
	// At offset 400 of that example p is 138, which is also 172 - 34, so the knob touches the end.
	// A knob longer than the track makes the limit negative, hence the 0 below.
	p = std::min(p, area - k);
	if (p <= 0) {
		p = 0;
	}
	if (h) {
		buttons[0].set_pos(scr_coord(0, (t - first.h) / 2));
		buttons[1].set_pos(scr_coord(length - second.w, (t - second.h) / 2));
		slider_rect = scr_rect(first.w, 0, area, t);
		knob_rect = scr_rect(first.w + p, 0, k, t);
	}
	else {
		buttons[0].set_pos(scr_coord((t - first.w) / 2, 0));
		buttons[1].set_pos(scr_coord((t - second.w) / 2, length - second.h));
		slider_rect = scr_rect(0, first.h, t, area);
		knob_rect = scr_rect(0, first.h + p, t, k);
	}
	full = knob_area <= knob_size;
	set_visible(!full);
}

scr_size scrollbar_t::get_min_size() const
{
	const scr_size a = buttons[0].get_min_size();
	const scr_size b = buttons[1].get_min_size();
	if (type == horizontal) {
		return scr_size(std::max(a.w, b.w) + 40, std::max({a.h, b.h, thickness()}));
	}
	return scr_size(std::max({a.w, b.w, thickness()}), std::max(a.h, b.h) + 40);
}

scr_size scrollbar_t::get_max_size() const
{
	const scr_size min = get_min_size();
	return type == horizontal ? scr_size(scr_size::inf.w, min.h) : scr_size(min.w, scr_size::inf.h);
}

bool scrollbar_t::infowin_event(const event_t *ev)
{
	const bool h = type == horizontal;
	if (ev->event_class == EVC_PRESS && (ev->event_code == WHEEL_DOWN || ev->event_code == WHEEL_UP)) {
		const bool shift = ev->modifiers & MODIFIER_SHIFT;
		// Shift selects the horizontal bar. This comes before the visibility test, so a hidden bar
		// answers the wheel as well.
		if (h == shift) {
			scroll(ev->event_code == WHEEL_DOWN ? scroll_amount : -scroll_amount);
			return true;
		}
	}
	if (!visible || full) {
		return false;
	}
	const scr_coord_val click = h ? ev->click_x : ev->click_y;
	const scr_coord_val knob_start = h ? knob_rect.x : knob_rect.y;
	const scr_coord_val knob_length = h ? knob_rect.w : knob_rect.h;
	if ((ev->event_class == EVC_PRESS || ev->event_class == EVC_REPEAT) && ev->event_code == BUTTON_LEFT) {
		if (buttons[0].getroffen(ev->click_x, ev->click_y)) {
			buttons[0].pressed = true;
			scroll(-scroll_amount);
		}
		else if (buttons[1].getroffen(ev->click_x, ev->click_y)) {
			buttons[1].pressed = true;
			scroll(scroll_amount);
		}
		else if (!dragging) {
			// Beside the knob, a press moves by one visible part; repeats during a drag are kept
			// out by the test above.
			if (click < knob_start) {
				scroll(-knob_size);
			}
			else if (click >= knob_start + knob_length) {
				scroll(knob_size);
			}
			else {
				dragging = true;
			}
		}
		return true;
	}
	const bool on_knob = click >= knob_start && click <= knob_start + knob_length &&
	                     (h ? ev->click_y >= knob_rect.y && ev->click_y <= knob_rect.get_bottom()
	                        : ev->click_x >= knob_rect.x && ev->click_x <= knob_rect.get_right());
	if ((ev->event_class == EVC_DRAG && (ev->event_code & BUTTON_LEFT)) ||
	    (dragging && (ev->buttons & 1) && ev->event_class != EVC_RELEASE)) {
		if (on_knob || dragging) {
			// Never 0 or less, because the pointer movement is divided by it.
			const scr_coord_val track = std::max<scr_coord_val>(1, h ? slider_rect.w : slider_rect.h);
			const scr_coord_val moved = (h ? ev->mouse_x : ev->mouse_y) - click;
			// One coordinate of the knob stays the same, so the difference of the sums is the
			// movement along the bar.
			const sint32 before = knob_rect.x + knob_rect.y;
			// With 500 units on 172 pixels, a movement of 10 pixels scrolls 29 units.
			change_offset(knob_offset + sint32(double(moved) * knob_area / track + 0.5));
			const sint32 shift = knob_rect.x + knob_rect.y - before;
			// The drag start follows the knob by the pixels it really moved, so the next event
			// counts only the remaining distance.
			if (shift != 0) {
				::change_drag_start(h ? shift : 0, h ? 0 : shift);
			}
			dragging = true;
			return true;
		}
		return false;
	}
	if (ev->event_class == EVC_RELEASE && ev->event_code == BUTTON_LEFT) {
		// A release ends the drag wherever the pointer is.
		dragging = false;
		for (button_t &b : buttons) {
			if (b.getroffen(ev->click_x, ev->click_y)) {
				b.pressed = false;
				return true;
			}
		}
		return false;
	}
	return false;
}

void scrollbar_t::draw(scr_coord offset)
{
	if (visible_mode == show_never || (visible_mode != show_always && !visible)) {
		return;
	}
	const scr_coord o = offset + pos;
	const bool h = type == horizontal;
	// With nothing to scroll, an always shown bar is background only, without arrows or knob.
	if (visible_mode == show_always && full) {
		display_img_stretch(h ? gui_theme_t::h_scroll_back_tiles : gui_theme_t::v_scroll_back_tiles, scr_rect(o, size));
		return;
	}
	buttons[0].draw(o);
	buttons[1].draw(o);
	const scr_rect s(slider_rect.x + o.x, slider_rect.y + o.y, slider_rect.w, slider_rect.h);
	const scr_rect k(knob_rect.x + o.x, knob_rect.y + o.y, knob_rect.w, knob_rect.h);
	display_img_stretch(h ? gui_theme_t::h_scroll_back_tiles : gui_theme_t::v_scroll_back_tiles, s);
	display_img_stretch(h ? gui_theme_t::h_scroll_knob_tiles : gui_theme_t::v_scroll_knob_tiles, k);
}
