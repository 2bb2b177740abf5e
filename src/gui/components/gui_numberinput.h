// An integer entry: a right-aligned text field between two repeating arrows.
#pragma once

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_component.h"
#include "gui/components/gui_textinput.h"

/// Reports the new value on every change by the user that lies within the limits.
class gui_numberinput_t : public gui_action_creator_t, public gui_component_t, public action_listener_t {
public:
	/// Stepping modes other than a positive step size.
	enum { AUTOLINEAR = 0, POWER2 = -1, PROGRESS = -2 };

	gui_numberinput_t();

	void init(sint32 value, sint32 min, sint32 max, sint32 step = 1, bool wrap = true, uint16 digits = 5);
	/// The value is not clamped again.
	void set_limits(sint32 min, sint32 max)
	{
		min_value = min;
		max_value = max;
	}
	void set_value(sint32 v);
	/// Clamped to the limits.
	sint32 get_value() const;
	sint32 get_text_value() const;
	bool check_value(sint64 v) const { return min_value <= v && v <= max_value; }
	/// Dark red while the text lies outside the limits.
	PIXVAL get_text_color() const { return text_field.get_color(); }
	void set_increment_mode(sint32 mode) { step = mode; }
	void wrap_mode(bool yes) { wrapping = yes; }
	void enable(bool yes = true);

	sint32 get_next_value() const;
	sint32 get_prev_value() const;

	void set_size(scr_size size) override;
	using gui_component_t::set_size;
	scr_size get_min_size() const override;
	scr_size get_max_size() const override;
	bool is_focusable() override { return enabled && visible && focusable; }
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord offset) override;
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	/// The range text shown as the tooltip while the pointer is over a number input.
	static const char *get_range_tooltip() { return tooltip; }

	/// The stops of the progress mode in half percent of the range.
	static constexpr uint8 percent[8] = {0, 1, 5, 10, 20, 50, 100, 200};

private:
	scr_size size_for_digits(uint16 count) const;
	/// Sets a stepped value; true when it lies within the limits.
	bool apply_step(sint32 v);

	gui_textinput_t text_field;
	button_t decrement;
	button_t increment;
	sint32 value = 0;
	sint32 min_value = 0;
	sint32 max_value = 9999;
	uint16 digits = 5;
	char number_text[20] = "";
	sint32 step = 1;
	bool wrapping = true;
	bool enabled = true;

	static inline char tooltip[256];
};
