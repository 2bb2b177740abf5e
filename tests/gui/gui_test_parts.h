// Components and frames for the window system's tests.
#pragma once

#include <string>
#include <vector>

#include "gui/components/gui_aligned_container.h"
#include "gui/gui_frame.h"
#include "velevent.h"

/// A component with fixed sizes that logs its events and can swallow them.
class probe_t : public gui_component_t {
public:
	explicit probe_t(std::string name = "", scr_size min = {0, 0}, scr_size max = scr_size::inf)
	    : name(std::move(name)), min(min), max(max)
	{
	}

	scr_size get_min_size() const override { return min; }
	scr_size get_max_size() const override { return max; }
	bool infowin_event(const event_t *ev) override
	{
		events.push_back(*ev);
		if (log) {
			log->push_back(name);
		}
		return swallow;
	}
	void draw(scr_coord offset) override
	{
		drawn_at.push_back(offset + get_pos());
		if (log) {
			log->push_back("draw " + name);
		}
	}

	std::string name;
	scr_size min, max;
	bool swallow = false;
	std::vector<event_t> events;
	std::vector<scr_coord> drawn_at;
	std::vector<std::string> *log = nullptr;
};

/// Counts its deletions.
class counted_t : public gui_component_t {
public:
	explicit counted_t(int *deleted) : deleted(deleted) {}
	~counted_t() override { ++*deleted; }
	void draw(scr_coord) override {}

private:
	int *deleted;
};

inline event_t make_event(event_class_t c, uint64 code, scr_coord click, scr_coord mouse)
{
	event_t ev;
	ev.event_class = c;
	ev.event_code = code;
	ev.click_x = click.x;
	ev.click_y = click.y;
	ev.mouse_x = mouse.x;
	ev.mouse_y = mouse.y;
	ev.buttons = (c == EVC_PRESS || c == EVC_DRAG || c == EVC_REPEAT) && code == BUTTON_LEFT ? BUTTON_LEFT : 0;
	return ev;
}

inline event_t click_event(event_class_t c, scr_coord at, uint64 code = BUTTON_LEFT)
{
	return make_event(c, code, at, at);
}

inline event_t key_event(uint64 code, sint32 modifiers = 0)
{
	event_t ev;
	ev.event_class = EVC_KEY;
	ev.event_code = code;
	ev.modifiers = modifiers;
	return ev;
}

/// The space key on the focused control, as the window hands it on.
inline void press_space(gui_component_t &control)
{
	event_t ev = key_event(' ');
	control.infowin_event(&ev);
}

/// A press and a release of the left button on the control, in its own coordinates: a check box ticks itself and
/// tells its listeners, as under the pointer.
inline void click_on(gui_component_t &control)
{
	for (const event_class_t c : {EVC_PRESS, EVC_RELEASE}) {
		event_t ev = click_event(c, {2, 2});
		control.infowin_event(&ev);
	}
}
