// Input events and their queue. Main thread only.
#pragma once

#include "veltypes.h"

struct sys_event_t;

enum event_class_t : uint32 {
	EVC_NONE = 0,
	EVC_KEY = 1,          ///< code: a key_code_t or a character; 0 for a key without meaning and for a release
	EVC_TEXT = 2,         ///< several characters at once, see event_t::get_text()
	EVC_PRESS = 3,        ///< code: the button
	EVC_DOUBLE_PRESS = 4, ///< follows the release of the second click
	EVC_TRIPLE_PRESS = 5, ///< follows the release of the third click
	EVC_RELEASE = 6,
	EVC_MOVE = 7,
	EVC_DRAG = 8,    ///< code: the buttons held
	EVC_REPEAT = 9,  ///< the left button is still held
	EVC_WINDOW = 10, ///< code: a window_code_t
	EVC_WINDOW_RESIZE = 11,
	EVC_WINDOW_MIN_SIZE = 12,
	EVC_WINDOW_CHOOSE = 13, ///< code: a choose_code_t
	EVC_SYSTEM = 254,       ///< code: a system_code_t
	EVC_IGNORE = 255
};

enum button_code_t { BUTTON_LEFT = 1, BUTTON_RIGHT = 2, BUTTON_MIDDLE = 4, WHEEL_UP = 8, WHEEL_DOWN = 16 };
enum window_code_t { WIN_OPEN = 1, WIN_CLOSE, WIN_TOP, WIN_UNTOP };
enum choose_code_t { CHOOSE_NEXT = 1, CHOOSE_PREVIOUS };
enum system_code_t { SYS_QUIT = 1, SYS_RESIZE, SYS_RELOAD_WINDOWS, SYS_THEME_CHANGED };

/// The command key counts as control.
enum modifier_t { MODIFIER_SHIFT = 1, MODIFIER_CONTROL = 2 };

/// Control with a letter gives 1 to 26.
enum key_code_t {
	KEY_BACKSPACE = 8,
	KEY_TAB = 9,
	KEY_ENTER = 13,
	KEY_PAUSE = 16,
	KEY_ESCAPE = 27,
	KEY_PAGE_DOWN = '<',
	KEY_PAGE_UP = '>',
	KEY_DELETE = 127,
	KEY_F1 = 256, ///< F2 to F15 follow
	KEY_F13 = 268,
	KEY_F15 = 270,
	KEY_UP = 273,
	KEY_DOWN = 274,
	KEY_RIGHT = 275,
	KEY_LEFT = 276,
	KEY_HOME = 278,
	KEY_END = 279
};

struct event_t {
	event_class_t event_class = EVC_NONE;
	uint64 event_code = 0;
	sint32 mouse_x = 0;
	sint32 mouse_y = 0;
	sint32 click_x = 0; ///< where a button was last pressed
	sint32 click_y = 0;
	sint32 size_w = 0; ///< the new screen size of SYS_RESIZE
	sint32 size_h = 0;
	sint32 buttons = 0;   ///< the set of buttons held
	sint32 modifiers = 0; ///< a set of modifier_t

	/// The UTF-8 text of EVC_TEXT, valid until the next such event.
	const char *get_text() const { return reinterpret_cast<const char *>(event_code); }
};

/// Turns the platform's events into the game's and derives multiple clicks and the button repeat from them.
class input_tracker_t {
public:
	/// `now` is the time in milliseconds.
	event_t fill_event(const sys_event_t &source, uint32 now);
	/// Hands out, once, the double or triple click that the last release completed.
	bool take_meta_event(event_t *ev);

	void change_drag_start(int dx, int dy);
	sint32 get_modifiers() const { return control_shift_state; }

private:
	void fill_button_event(event_t &ev, const sys_event_t &source);
	void count_clicks(const event_t &ev, uint32 now);
	void repeat_button(event_t &ev, uint32 now);

	event_t meta_event;
	sint32 control_shift_state = 0;
	sint32 pressed_buttons = 0;
	sint32 cx = 0;
	sint32 cy = 0;

	// The series of clicks so far.
	event_class_t prev_ev_class = EVC_NONE;
	uint64 prev_ev_code = 0;
	uint32 prev_ev_time = 0;
	uint8 repeat_count = 0;

	uint32 lb_time = 0;     ///< of the last press or repeat of the left button
	uint32 repeat_time = 0; ///< from then to the next repeat
};

/// The next event: a queued one, else a double or triple click, else the platform's, else EVC_NONE.
void display_poll_event(event_t *ev);
/// The same, but waits for the platform.
void display_get_event(event_t *ev);
/// Takes over an event made with new.
void queue_event(event_t *ev);
/// Puts the event before every queued one: the next poll takes it.
void queue_event_first(event_t *ev);

/// The modifiers of the last platform event.
int event_get_last_control_shift();
/// The class of the double or triple click that was polled since the last platform event, else EVC_NONE.
event_class_t last_meta_event_get_class();
/// Moves the position of the last press, for a window that moves under a drag.
void change_drag_start(int dx, int dy);
