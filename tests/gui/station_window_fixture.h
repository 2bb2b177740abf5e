// A world of stations on a display with an empty window stack, for the station windows' tests.
#pragma once

#include <memory>
#include <string>

#include "gui/components/gui_scrollpane.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/gui_window_fixture.h"
#include "support/station_fixture.h"
#include "velevent.h"

class station_window_test_t : public station_world_test_t {
protected:
	/// The display and the window system of the window tests, as a part of this fixture.
	struct screen_t : window_test_t {
		screen_t() : window_test_t({800, 600}) {}
		void TestBody() override {}
		using display_test_t::add_image;
	};

	station_window_test_t() : screen(std::make_unique<screen_t>()) { win_set_world(world.get()); }
	~station_window_test_t() override
	{
		destroy_all_win(true);
		win_set_world(nullptr);
	}

	/// The window's top left corner on the screen.
	static scr_coord at(gui_frame_t *frame) { return win_get_pos(frame); }

	/// A press and release of a mouse button at a screen position with the modifier keys held, routed as the game
	/// loop does.
	static void click(scr_coord p, int button = BUTTON_LEFT, sint32 modifiers = 0)
	{
		sys_event.mouse_x = p.x;
		sys_event.mouse_y = p.y;
		event_t press;
		press.event_class = EVC_PRESS;
		press.event_code = uint64(button);
		press.mouse_x = press.click_x = p.x;
		press.mouse_y = press.click_y = p.y;
		press.buttons = button;
		press.modifiers = modifiers;
		check_pos_win(&press);
		event_t release = press;
		release.event_class = EVC_RELEASE;
		release.buttons = 0;
		check_pos_win(&release);
	}

	/// A click on a part of the window that does nothing: a window opens with its text field focused, and the field
	/// takes the next click elsewhere to give up the focus.
	static void unfocus(gui_frame_t *frame, gui_component_t *inert) { click(centre_of(frame, inert)); }

	/// The centre of a component of a window on the screen; (-1, -1) when it is not shown.
	static scr_coord centre_of(gui_frame_t *frame, const gui_component_t *c);

	std::unique_ptr<screen_t> screen;
};

/// Where a component of a window lies on the screen, searched through containers, tab panels and scroll panes.
inline bool locate_component(gui_component_t *in, const gui_component_t *target, scr_coord origin, scr_rect &out)
{
	const scr_coord here = origin + in->get_pos();
	if (in == target) {
		out = scr_rect(here, in->get_size());
		return true;
	}
	if (auto *pane = dynamic_cast<gui_scrollpane_t *>(in)) {
		gui_component_t *client = pane->get_client_component();
		const scr_rect area = pane->get_client();
		const scr_coord inner =
		    origin + scr_coord(area.x, area.y) - scr_coord(pane->get_scroll_x(), pane->get_scroll_y());
		return client && locate_component(client, target, inner, out);
	}
	if (auto *tabs = dynamic_cast<gui_tab_panel_t *>(in)) {
		gui_component_t *active = tabs->get_active_tab();
		return active && locate_component(active, target, here, out);
	}
	if (auto *container = dynamic_cast<gui_container_t *>(in)) {
		for (gui_component_t *c : container->get_components()) {
			if (c->is_visible() && locate_component(c, target, here, out)) {
				return true;
			}
		}
	}
	return false;
}

inline scr_coord station_window_test_t::centre_of(gui_frame_t *frame, const gui_component_t *c)
{
	scr_rect r;
	if (!locate_component(frame, c, win_get_pos(frame), r)) {
		return scr_coord(-1, -1);
	}
	return scr_coord(r.x + r.w / 2, r.y + r.h / 2);
}
