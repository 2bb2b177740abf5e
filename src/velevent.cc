/*
 * Turns platform input into event_t records for the program's event loop. Both fetching functions
 * look first at the queue of events posted by the program, then at a pending double or triple
 * click, and ask the platform last. The tracker keeps the held buttons, the place of the last
 * press and the click history between calls, so platform events have to pass through it in the
 * order they occur. It also produces the repeats of a held left button, which appear only when a
 * fetch reaches the platform.
 */
#include "velevent.h"

#include <deque>
#include <memory>
#include <utility>

#include "velsys.h"

namespace {

/// The longest pause between the presses and releases of a multiple click.
constexpr uint32 MULTI_CLICK_MS = 400;
constexpr uint32 FIRST_REPEAT_MS = 400;
constexpr uint32 NEXT_REPEAT_MS = 100;

struct button_event_t {
	sys_mouse_code_t source;
	event_class_t event_class;
	button_code_t button;
};

constexpr button_event_t BUTTON_EVENTS[] = {
    {SYS_MOUSE_LEFT_UP, EVC_RELEASE, BUTTON_LEFT},
    {SYS_MOUSE_RIGHT_UP, EVC_RELEASE, BUTTON_RIGHT},
    {SYS_MOUSE_MIDDLE_UP, EVC_RELEASE, BUTTON_MIDDLE},
    {SYS_MOUSE_LEFT_DOWN, EVC_PRESS, BUTTON_LEFT},
    {SYS_MOUSE_RIGHT_DOWN, EVC_PRESS, BUTTON_RIGHT},
    {SYS_MOUSE_MIDDLE_DOWN, EVC_PRESS, BUTTON_MIDDLE},
    {SYS_MOUSE_WHEEL_UP, EVC_PRESS, WHEEL_UP},
    {SYS_MOUSE_WHEEL_DOWN, EVC_PRESS, WHEEL_DOWN},
};

// Owns its events; each is deleted once it has been copied out.
std::deque<std::unique_ptr<event_t>> queued_events;
input_tracker_t tracker;
event_class_t last_meta_class = EVC_NONE;

bool take_queued_event(event_t *ev)
{
	if (queued_events.empty()) {
		return false;
	}
	*ev = *queued_events.front();
	queued_events.pop_front();
	return true;
}

void take_platform_event(event_t *ev)
{
	*ev = tracker.fill_event(sys_event, dr_time());
	// Cleared after use, so that a later poll that brings nothing new does not deliver this event
	// again.
	sys_event.type = SYS_EVENT_NONE;
	sys_event.code = 0;
}

} // namespace

event_t input_tracker_t::fill_event(const sys_event_t &source, uint32 now)
{
	event_t ev;
	ev.mouse_x = source.mouse_x;
	ev.mouse_y = source.mouse_y;
	ev.modifiers = control_shift_state = source.modifiers;

	switch (source.type) {
	case SYS_EVENT_BUTTON:
		fill_button_event(ev, source);
		break;
	case SYS_EVENT_KEY:
	case SYS_EVENT_TEXT:
		ev.event_class = source.type == SYS_EVENT_KEY ? EVC_KEY : EVC_TEXT;
		ev.event_code = source.code;
		break;
	case SYS_EVENT_MOTION:
		ev.event_class = source.buttons ? EVC_DRAG : EVC_MOVE;
		ev.event_code = source.buttons;
		break;
	case SYS_EVENT_SYSTEM:
		ev.event_class = EVC_SYSTEM;
		ev.event_code = source.code;
		ev.size_w = source.size_w;
		ev.size_h = source.size_h;
		break;
	default:
		break;
	}
	ev.click_x = cx;
	ev.click_y = cy;
	ev.buttons = pressed_buttons;

	// Clicks are counted first, while ev still has the class the platform gave it; repeat_button
	// may replace that class.
	count_clicks(ev, now);
	repeat_button(ev, now);
	return ev;
}

void input_tracker_t::fill_button_event(event_t &ev, const sys_event_t &source)
{
	// The platform's mask is corrected by the button of this very event, so the result is right
	// whether or not the mask already includes the change.
	pressed_buttons = source.buttons;
	for (const button_event_t &entry : BUTTON_EVENTS) {
		if (source.code == uint64(entry.source)) {
			ev.event_class = entry.event_class;
			ev.event_code = entry.button;
		}
	}
	const sint32 button = ev.event_code & (BUTTON_LEFT | BUTTON_RIGHT | BUTTON_MIDDLE);
	if (ev.event_class == EVC_PRESS) {
		pressed_buttons |= button;
		cx = source.mouse_x;
		cy = source.mouse_y;
	}
	else {
		pressed_buttons &= ~button;
	}
}

// Counts press and release pairs of the same button, each step at most 400 ms after the last. The
// first release raises repeat_count to 1, the second yields a double press and raises it to 2, the
// third yields a triple press and returns it to 0. EVC_NONE leaves the history alone, so idle
// polls don't end a series.
void input_tracker_t::count_clicks(const event_t &ev, uint32 now)
{
	const auto follows = [&](event_class_t previous) {
		return prev_ev_class == previous && prev_ev_code == ev.event_code && now - prev_ev_time <= MULTI_CLICK_MS;
	};
	switch (ev.event_class) {
	case EVC_NONE:
		return;
	case EVC_PRESS:
		if (!follows(EVC_RELEASE)) {
			repeat_count = 0;
		}
		break;
	case EVC_RELEASE:
		if (!follows(EVC_PRESS)) {
			// A late release is not recorded, so the next press finds no release before it and
			// starts again from 0.
			return;
		}
		if (repeat_count > 0) {
			meta_event = ev;
			meta_event.event_class = repeat_count == 1 ? EVC_DOUBLE_PRESS : EVC_TRIPLE_PRESS;
		}
		repeat_count = (repeat_count + 1) % 3;
		break;
	default: // ends the series, as no click follows such an event
		break;
	}
	prev_ev_class = ev.event_class;
	prev_ev_code = ev.event_code;
	prev_ev_time = now;
}

void input_tracker_t::repeat_button(event_t &ev, uint32 now)
{
	if (ev.event_class == EVC_PRESS && ev.event_code == BUTTON_LEFT) {
		lb_time = now;
		repeat_time = FIRST_REPEAT_MS;
		return;
	}
	// A repeat that is due waits behind keys, buttons and system events, which would be lost otherwise.
	const bool replaceable = ev.event_class == EVC_NONE || ev.event_class == EVC_DRAG;
	// Needs the left button held alone. After a press at 1000 ms, a poll at 1401 gives the first
	// repeat and one at 1502 the next.
	if (replaceable && pressed_buttons == BUTTON_LEFT && now - lb_time > repeat_time) {
		ev.event_class = EVC_REPEAT;
		ev.event_code = BUTTON_LEFT;
		lb_time = now;
		repeat_time = NEXT_REPEAT_MS;
	}
}

bool input_tracker_t::take_meta_event(event_t *ev)
{
	if (meta_event.event_class == EVC_NONE) {
		return false;
	}
	*ev = std::exchange(meta_event, {});
	return true;
}

// Moves the remembered press position, which later events report as click_x and click_y until the
// next press sets it anew.
void input_tracker_t::change_drag_start(int dx, int dy)
{
	cx += dx;
	cy += dy;
}

void display_poll_event(event_t *ev)
{
	if (take_queued_event(ev)) {
		return;
	}
	if (tracker.take_meta_event(ev)) {
		last_meta_class = ev->event_class;
		return;
	}
	last_meta_class = EVC_NONE;
	GetEventsNoWait();
	take_platform_event(ev);
}

void display_get_event(event_t *ev)
{
	if (!take_queued_event(ev) && !tracker.take_meta_event(ev)) {
		GetEvents();
		take_platform_event(ev);
	}
}

void queue_event(event_t *ev)
{
	// Takes ownership, so ev must come from new and the caller must not delete it.
	queued_events.emplace_back(ev);
}

void queue_event_first(event_t *ev)
{
	// Also takes ownership. Of two events queued this way, the later one is delivered first.
	queued_events.emplace_front(ev);
}

int event_get_last_control_shift()
{
	return tracker.get_modifiers() & (MODIFIER_SHIFT | MODIFIER_CONTROL);
}

event_class_t last_meta_event_get_class()
{
	return last_meta_class;
}

void change_drag_start(int dx, int dy)
{
	tracker.change_drag_start(dx, dy);
}
