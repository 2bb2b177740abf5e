// The platform layer: everything the game needs of the operating system.
#pragma once

#include "display/scr_coord.h"
#include "velsys_base.h"

/// Makes the program's own path absolute and runs velu_main().
int sysmain(int argc, char **argv);

// The window and its 16-bit drawing buffer. Main thread only.

/// flags[0]: wait for the vertical blank; flags[1]: upload the whole buffer in every frame.
bool dr_os_init(const int flags[2]);
/// Scales the window by the display's DPI, or with false goes back to 1:1. False when the DPI is unknown.
bool dr_auto_scale(bool on);
/// The size of the display in buffer pixels.
scr_size dr_query_screen_resolution();
/// Whether the window goes to no screen: the video system fell back to drawing off screen, as on a machine without
/// a display.
bool dr_is_headless();
/// Takes the size in window pixels and tells the renderer the size of the buffer, whose width is a
/// multiple of 16. Returns that width, or 0 on failure.
int dr_os_open(int width, int height, bool fullscreen);
void dr_os_close();

/// The drawing buffer: row after row without padding.
uint16 *dr_textur_init();
/// Gives the buffer and the window a new size, in buffer pixels. Returns the buffer's width.
int dr_textur_resize(uint16 **buffer, int w, int h);
void dr_prepare_flush();
/// Shows the frame: display_flush_buffer() names the rectangles that changed.
void dr_flush();
/// Uploads a rectangle, cut at the buffer's edges, for the next dr_flush() to show.
void dr_textur(int x, int y, int w, int h);
uint16 get_system_color(unsigned r, unsigned g, unsigned b);
/// Writes the whole buffer, whatever the rectangle, as a BMP file. 1 on success, else -1.
int dr_screenshot(const char *filename, int x, int y, int w, int h);

// The mouse pointer. Positions are in buffer pixels.

void move_pointer(int x, int y);
void set_pointer(int busy);
void show_pointer(int on);
int get_mouse_x();
int get_mouse_y();

// Input. The game fetches its events through velevent.h.

enum sys_event_type_t : uint64 {
	SYS_EVENT_NONE = 0,
	SYS_EVENT_BUTTON = 1, ///< code: a sys_mouse_code_t
	SYS_EVENT_KEY = 2,    ///< code: a key code or a character
	SYS_EVENT_MOTION = 3,
	SYS_EVENT_TEXT = 4,     ///< code: the address of the text
	SYS_EVENT_SYSTEM = 254, ///< code: SYS_QUIT or SYS_RESIZE
	SYS_EVENT_IGNORE = 255
};

enum sys_mouse_code_t {
	SYS_MOUSE_LEFT_UP = 1,
	SYS_MOUSE_RIGHT_UP,
	SYS_MOUSE_MIDDLE_UP,
	SYS_MOUSE_LEFT_DOWN,
	SYS_MOUSE_RIGHT_DOWN,
	SYS_MOUSE_MIDDLE_DOWN,
	SYS_MOUSE_MOVED,
	SYS_MOUSE_WHEEL_UP,
	SYS_MOUSE_WHEEL_DOWN
};

/// The last platform event. An event leaves the fields it says nothing about as they were.
struct sys_event_t {
	sys_event_type_t type = SYS_EVENT_NONE;
	uint64 code = 0;
	sint32 mouse_x = 0;
	sint32 mouse_y = 0;
	sint32 buttons = 0;
	sint32 size_w = 0;
	sint32 size_h = 0;
	sint32 modifiers = 0;
};

extern sys_event_t sys_event;

/// Waits for a platform event and stores it in sys_event.
void GetEvents();
/// The same without waiting: the type is SYS_EVENT_NONE when nothing happened.
void GetEventsNoWait();
/// Lets the platform collect its pending input, without taking an event.
void ex_ord_update_mx_my();

// Text input and clipboard.

/// Text input runs all the time unless env_t::hide_keyboard is set; only then these two switch it.
void dr_start_textinput();
void dr_stop_textinput();
/// Where the text cursor is, so that the input method can place its window below that line.
void dr_notify_input_pos(int x, int y);

/// How an input method reaches the text field that has the focus.
class composition_handler_t {
public:
	/// The text being composed, with the range that is being converted in bytes.
	virtual void set_composition_status(const char *text, int start, int length) = 0;
	/// True while the field shows a composition; the keys belong to the input method then.
	virtual bool has_composition() const = 0;

protected:
	~composition_handler_t() = default;
};

/// Null for none.
void dr_set_composition_handler(composition_handler_t *handler);

void dr_copy(const char *text, size_t length);
/// Inserts the clipboard's text in front of the text at `at`, which has `room` free bytes after its
/// terminator. Returns the number of bytes inserted.
size_t dr_paste(char *at, size_t room);
