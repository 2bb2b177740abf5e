// The start screen: title, credits and the five ways on from here.
#pragma once

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/gui_frame.h"

/// The credits that scroll upwards, one pixel per 70 ms.
class banner_text_t : public gui_component_t {
public:
	banner_text_t();
	scr_size get_min_size() const override;
	scr_size get_max_size() const override { return scr_size::inf; }
	void draw(scr_coord offset) override;

	/// How far the credits have risen, in pixels from their start.
	sint32 get_scroll_pos() const { return scroll_pos; }
	void set_scroll_pos(sint32 pos) { scroll_pos = pos; }

private:
	uint32 last_ms;
	sint32 scroll_pos = 0;
};

/// Hit everywhere, so that a click beside it reaches no other window and no tool.
class banner_t : public gui_frame_t, public action_listener_t {
public:
	banner_t();

	FLAGGED_PIXVAL get_titlecolor() const override;
	bool has_sticky() const override { return false; }
	bool has_title() const override { return false; }
	bool is_hit(int, int) override { return true; }
	bool infowin_event(const event_t *ev) override;
	void draw(scr_coord pos, scr_size size) override;
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

private:
	button_t new_map, load_game, load_scenario, join_game, quit;
};
