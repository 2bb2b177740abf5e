// A bar with two arrows, a track and a knob that shows a visible amount of a total at an offset.
#pragma once

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_component.h"

/// Reports the new offset after every change the user makes.
class scrollbar_t : public gui_action_creator_t, public gui_component_t {
public:
	enum type_t { vertical, horizontal };
	/// Drawn never, only while needed, or always (the background only while not needed).
	enum visible_mode_t { show_never = 0, show_auto = 1, show_always = 3 };

	explicit scrollbar_t(type_t type);

	void set_knob(sint32 visible, sint32 total);
	/// Moves the offset by `delta`, clamped, and notifies when it changed.
	void scroll(sint32 delta);
	void set_knob_offset(sint32 offset)
	{
		knob_offset = offset;
		reposition_buttons();
	}
	sint32 get_knob_offset() const { return knob_offset; }
	sint32 get_knob_size() const { return knob_size; }
	sint32 get_knob_area() const { return knob_area; }
	bool is_full() const { return full; }
	bool is_dragging() const { return dragging; }
	type_t get_type() const { return type; }
	scr_rect get_knob_rect() const { return knob_rect; }
	scr_rect get_slider_rect() const { return slider_rect; }
	void reposition_buttons();

	void set_size(scr_size size) override;
	using gui_component_t::set_size;
	scr_size get_min_size() const override;
	scr_size get_max_size() const override;
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord offset) override;

	int visible_mode = show_always;
	sint32 scroll_amount;
	bool scroll_discrete = false;

private:
	sint32 clamp_offset(sint32 offset) const;
	/// Clamps, and notifies and repositions when the offset changed.
	void change_offset(sint32 offset);
	scr_coord_val thickness() const;

	type_t type;
	bool full = false;
	bool dragging = false;
	sint32 knob_offset = 0;
	sint32 knob_size = 10;
	sint32 knob_area = 20;
	button_t buttons[2];
	scr_rect knob_rect;
	scr_rect slider_rect;
};
