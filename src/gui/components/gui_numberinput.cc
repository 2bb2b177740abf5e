/*
 * Keeps a number, its text and two step arrows in agreement. The text field edits number_text in
 * place; after an event the text is parsed again and passed through set_value(), and listeners
 * hear of the number only if it lies within the limits. Arrows report back through
 * action_triggered(), while the wheel and the up and down keys step directly, all using
 * get_next_value() and get_prev_value(). During typing the stored value may lie outside the
 * limits, which is why get_value() clamps.
 */
#include "gui/components/gui_numberinput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "dataobj/translator.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "gui/gui_frame.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "utils/cbuffer_t.h"
#include "utils/velrandom.h"
#include "velevent.h"
#include "velsys.h"

gui_numberinput_t::gui_numberinput_t() : gui_component_t(true)
{
	text_field.set_align(align_right);
	text_field.set_color(gui_theme_t::gui_color_edit_text);
	text_field.add_listener(this);
	decrement.init(button_t::repeat_arrow_left, nullptr, scr_coord(0, 2));
	decrement.add_listener(this);
	increment.init(button_t::repeat_arrow_right, nullptr);
	increment.add_listener(this);
	set_value(0);
	gui_component_t::set_size(scr_size(gui_theme_t::gui_button_size.w, gui_theme_t::gui_edit_size.h));
}

void gui_numberinput_t::init(sint32 v, sint32 min, sint32 max, sint32 new_step, bool wrap, uint16 new_digits)
{
	// The limits must be in place before the value, which set_value() may clamp to them.
	set_limits(min, max);
	set_value(v);
	step = new_step;
	wrapping = wrap;
	digits = new_digits;
}

void gui_numberinput_t::set_value(sint32 v)
{
	// std::clamp needs an upper bound not below the lower one, hence the inner max for reversed
	// limits.
	const sint32 clamped = std::clamp(v, min_value, std::max(min_value, max_value));
	value = clamped;
	// With the focus here the number stays as typed, so with limits 10 to 100 a user can pass
	// through 5 on the way to 50.
	if (win_get_top() && win_get_focus() != this) {
		v = clamped;
	}
	// Rewrites the text only when it is empty or means another number, so an entry such as "007"
	// is left alone while being edited.
	if (static_cast<signed char>(number_text[0]) < 32 || v != std::atol(number_text)) {
		std::snprintf(number_text, sizeof number_text, "%d", v);
		text_field.set_text(number_text, sizeof number_text);
	}
	text_field.set_color(!check_value(v)   ? color_idx_to_rgb(131)
	                     : enabled         ? gui_theme_t::gui_color_edit_text
	                                       : gui_theme_t::gui_color_edit_text_disabled);
	value = v;
}

sint32 gui_numberinput_t::get_value() const
{
	return std::clamp(value, min_value, std::max(min_value, max_value));
}

sint32 gui_numberinput_t::get_text_value() const
{
	return sint32(std::atol(number_text));
}

void gui_numberinput_t::enable(bool yes)
{
	enabled = yes;
	decrement.enable(yes);
	increment.enable(yes);
	// Setting the value again refreshes the text colour for the new state.
	set_value(value);
}

sint32 gui_numberinput_t::get_next_value() const
{
	// Wraps only from exactly the limit; a typed value beyond it first returns to the limit.
	if (value >= max_value) {
		return value == max_value && wrapping ? min_value : max_value;
	}
	// 64 bits, since limits far apart would overflow the difference.
	const sint64 range = sint64(max_value) - min_value;
	sint64 next;
	switch (step) {
	case PROGRESS: {
		const sint64 d = sint64(value) - min_value;
		// For a range of 1000 the stops are 0, 5, 25, 50, 100, 250, 500 and 1000 above the
		// minimum, so 25 steps up to 50.
		for (const uint8 p : percent) {
			if (d < range * p / 200) {
				return sint32(min_value + range * p / 200);
			}
		}
		return max_value;
	}
	case AUTOLINEAR:
		next = sint64(value) + std::max<sint64>(1, range / 100);
		break;
	case POWER2:
		if (value < 1) {
			next = 1;
		}
		else if (value > (1 << 30) - 1) {
			// The next power would be 2^31, which sint32 cannot hold.
			return max_value;
		}
		else {
			next = 1;
			while (next <= value) {
				next <<= 1;
			}
		}
		break;
	default: {
		// Lands on multiples of the step: from 7 with step 5, t is 12 and the result 10.
		const sint64 t = sint64(value) + step;
		next = t - t % step;
		break;
	}
	}
	return sint32(std::clamp<sint64>(next, min_value, max_value));
}

sint32 gui_numberinput_t::get_prev_value() const
{
	if (value <= min_value) {
		return value == min_value && wrapping ? max_value : min_value;
	}
	const sint64 range = sint64(max_value) - min_value;
	sint64 prev;
	switch (step) {
	case PROGRESS: {
		const sint64 d = sint64(value) - min_value;
		for (int i = 7; i >= 0; i--) {
			if (range * percent[i] / 200 < d) {
				return sint32(min_value + range * percent[i] / 200);
			}
		}
		return min_value;
	}
	case AUTOLINEAR:
		prev = sint64(value) - std::max<sint64>(1, range / 100);
		break;
	case POWER2:
		if (value < 2) {
			return min_value;
		}
		if (value > (1 << 30)) {
			prev = 1 << 30;
		}
		else {
			prev = 1;
			// Finds the largest power below the value: 5 and 8 both give 4.
			while (prev * 2 < value) {
				prev <<= 1;
			}
		}
		break;
	default:
		prev = sint64(value) - step;
		break;
	}
	return sint32(std::clamp<sint64>(prev, min_value, max_value));
}

void gui_numberinput_t::set_size(scr_size new_size)
{
	gui_component_t::set_size(new_size);
	text_field.set_size(scr_size(new_size.w - decrement.get_size().w - increment.get_size().w - gui_theme_t::gui_hspace,
	    new_size.h));
	// Each part is aligned to the one before it, so the left arrow must be placed first.
	decrement.set_pos(scr_coord(0, (new_size.h - gui_theme_t::gui_pos_button_size.h) / 2));
	const control_alignment_t beside = align_exterior_h | align_left | align_center_v;
	text_field.align_to(&decrement, beside, scr_coord(gui_theme_t::gui_hspace / 2, 0));
	increment.align_to(&text_field, beside, scr_coord(gui_theme_t::gui_hspace / 2, 0));
}

scr_size gui_numberinput_t::size_for_digits(uint16 count) const
{
	const scr_coord_val w = display_get_char_max_width("+-/0123456789") * count + gui_theme_t::gui_arrow_left_size.w +
	                        gui_theme_t::gui_arrow_right_size.w + gui_theme_t::gui_hspace;
	const scr_coord_val h = std::max({gui_theme_t::gui_arrow_left_size.h, gui_theme_t::gui_arrow_right_size.h,
	    large_font_total_height + 4});
	return scr_size(w, h);
}

scr_size gui_numberinput_t::get_min_size() const
{
	return size_for_digits(digits);
}

scr_size gui_numberinput_t::get_max_size() const
{
	// The 64-bit abs copes with the smallest sint32, and the 1 keeps log10 away from zero. Limits
	// of 0 to 9999 need 4 digits, so a digits setting of 5 prevails.
	const uint32 largest = uint32(std::max<sint64>({std::abs(sint64(min_value)), std::abs(sint64(max_value)), 1}));
	return size_for_digits(std::max<uint16>(digits, uint16(log10(largest) + 1)));
}

bool gui_numberinput_t::apply_step(sint32 v)
{
	set_value(v);
	if (check_value(v)) {
		notify_listeners(value_t(sint64(v)));
		return true;
	}
	return false;
}

bool gui_numberinput_t::infowin_event(const event_t *ev)
{
	// The children expect coordinates relative to themselves, so the event is copied and shifted
	// before it is passed on.
	const auto translated = [](const event_t *e, const gui_component_t &c) {
		event_t copy = *e;
		copy.mouse_x -= c.get_pos().x;
		copy.mouse_y -= c.get_pos().y;
		copy.click_x -= c.get_pos().x;
		copy.click_y -= c.get_pos().y;
		return copy;
	};
	if (ev->event_code == 1 && decrement.getroffen(ev->click_x, ev->click_y)) {
		const event_t copy = translated(ev, decrement);
		return decrement.infowin_event(&copy);
	}
	if (ev->event_code == 1 && increment.getroffen(ev->click_x, ev->click_y)) {
		const event_t copy = translated(ev, increment);
		return increment.infowin_event(&copy);
	}
	if (ev->event_class == EVC_PRESS && (ev->event_code == WHEEL_DOWN || ev->event_code == WHEEL_UP)) {
		const sint32 v = ev->event_code == WHEEL_DOWN ? get_prev_value() : get_next_value();
		if (v != value) {
			return apply_step(v);
		}
	}
	const uint64 code = ev->event_code;
	bool to_field = false;
	switch (code) {
	case 1:
	case 3:
	case 8:
	case 9:
	case 22:
	case 24:
	case KEY_DELETE:
	case KEY_RIGHT:
	case KEY_LEFT:
	case KEY_HOME:
	case KEY_END:
		to_field = true;
		break;
	case '-':
		// A minus sign is of no use when no negative value is allowed.
		if (min_value >= 0) {
			return false;
		}
		to_field = true;
		break;
	case KEY_UP:
	case KEY_DOWN:
		if (ev->event_class == EVC_KEY) {
			const sint32 v = code == KEY_UP ? get_next_value() : get_prev_value();
			return v != value && apply_step(v);
		}
		to_field = true;
		break;
	default:
		to_field = (code >= '0' && code <= '9') || ev->event_class != EVC_KEY;
		break;
	}
	if (!to_field) {
		return false;
	}
	const event_t copy = translated(ev, text_field);
	const bool answer = text_field.infowin_event(&copy);
	const sint32 v = sint32(std::atol(number_text));
	// An event that leaves the number as it was, such as a cursor move, ends here with the field's
	// own answer.
	if (v == value) {
		return answer;
	}
	set_value(v);
	if (check_value(v)) {
		notify_listeners(value_t(sint64(v)));
		return true;
	}
	return answer;
}

bool gui_numberinput_t::action_triggered(gui_action_creator_t *creator, value_t)
{
	if (creator == &text_field) {
		const sint32 v = sint32(std::atol(number_text));
		set_value(v);
		if (check_value(v)) {
			notify_listeners(value_t(sint64(v)));
		}
	}
	else if (creator == &decrement || creator == &increment) {
		const sint32 v = creator == &decrement ? get_prev_value() : get_next_value();
		// At a limit without wrapping the step changes nothing, and listeners are not told.
		if (v != value) {
			set_value(v);
			if (check_value(v)) {
				notify_listeners(value_t(sint64(v)));
			}
		}
	}
	return false;
}

void gui_numberinput_t::draw(scr_coord offset)
{
	const scr_coord p = offset + pos;
	decrement.draw(p);
	text_field.display_with_focus(p, win_get_focus() == this);
	increment.draw(p);
	if (getroffen(get_mouse_x() - offset.x, get_mouse_y() - offset.y)) {
		// A language file's format is used only when it takes the same arguments.
		const char *master = "enter a value between %i and %i";
		const char *format = translator::translate(master);
		if (!cbuffer_t::check_format_strings(master, format)) {
			format = master;
		}
		// All inputs share this static buffer, so the text stays valid after draw() returns.
		std::snprintf(tooltip, sizeof tooltip, format, min_value, max_value);
		win_set_tooltip(get_mouse_x() + 16, p.y + size.h + 12, tooltip, this, nullptr);
	}
}
