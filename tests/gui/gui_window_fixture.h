// A display with the default theme and an empty window stack.
#pragma once

#include "dataobj/environment.h"
#include "gui/gui_test_parts.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "support/display_fixture.h"
#include "velsys.h"

/// A frame that logs its events and counts its deletion.
class test_frame_t : public gui_frame_t {
public:
	explicit test_frame_t(const char *name = "test", int *deleted = nullptr, scr_size size = {200, 300})
	    : gui_frame_t(name), deleted(deleted)
	{
		set_windowsize(size);
	}
	~test_frame_t() override
	{
		// A null counter means that nobody wants the deletion counted.
		if (deleted) {
			++*deleted;
		}
	}
	bool infowin_event(const event_t *ev) override
	{
		// Logged before anything else, so an event that closes the frame is in the log too.
		events.push_back(*ev);
		if (close_on_event && ev->event_class == close_on_event) {
			// The members are still used on the next line, so the object has to outlive this call.
			destroy_win(this);
		}
		// The base class handles every event; swallow only changes the answer.
		return gui_frame_t::infowin_event(ev) || swallow;
	}
	uint32 get_rdwr_id() override { return rdwr_id; }
	bool has_min_sizer() const override { return min_sizer; }
	bool has_next() const override { return next; }

	// Compares class and code only and ignores positions and modifiers.
	bool saw(event_class_t c, uint64 code) const
	{
		for (const event_t &e : events) {
			if (e.event_class == c && e.event_code == code) {
				return true;
			}
		}
		return false;
	}

	std::vector<event_t> events;
	int *deleted;
	event_class_t close_on_event = EVC_NONE;
	bool swallow = false;
	uint32 rdwr_id = 0;
	bool min_sizer = false;
	bool next = false;
};

class window_test_t : public display_test_t {
protected:
	explicit window_test_t(scr_size size = {800, 600}) : display_test_t(size)
	{
		// These settings are static and outlive a test. The theme defaults come first, then the
		// environment values that tests rely on, such as no snapping and no tooltips.
		gui_theme_t::init_gui_defaults();
		env_t::iconsize = scr_size(32, 32);
		env_t::second_open_closes_win = false;
		env_t::remember_window_positions = false;
		env_t::window_snap_distance = 0;
		env_t::window_buttons_right = false;
		env_t::show_tooltips = false;
		win_set_world(nullptr);
		set_mouse(0, 0);
	}
	~window_test_t() override
	{
		// Windows are destroyed before the remembered sizes are cleared, so nothing they leave
		// there reaches the next test.
		destroy_all_win(true);
		event_t none;
		check_pos_win(&none);
		remembered_window_sizes().clear();
		win_set_world(nullptr);
	}

	/// Where the window layer sees the mouse.
	static void set_mouse(int x, int y)
	{
		// Only the stored position changes; no event is sent.
		sys_event.mouse_x = x;
		sys_event.mouse_y = y;
	}

	/// Routes an event as the game loop does.
	static bool route(event_t ev) { return check_pos_win(&ev); }
};
