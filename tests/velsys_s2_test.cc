/*
 * Exercises the window, input, clipboard and screenshot functions of the platform layer on the
 * real SDL library. A base fixture opens the display and resets what a test leaves in globals, and
 * two others build on it. The headless one pushes made-up events into SDL's queue and reads them
 * back either as the raw sys_event or as the event_t that the game receives. The X one starts its
 * own server, sends input with xdotool and reads pixels back from the server's screen. SDL reads
 * its settings from the environment when it starts, so those variables are set before the display
 * opens.
 */
#include "velsys.h"

#include <SDL.h>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <gmock/gmock.h>
#include <link.h>
#include <optional>

#include "dataobj/environment.h"
#include "display/velgraph16.h"
#include "support/test_support.h"
#include "support/x_server.h"
#include "utils/velstring.h"
#include "velevent.h"
#include "velversion.h"

using testing::HasSubstr;

namespace {

// Five bits of red, six of green and five of blue, with one channel full in each constant. They
// can be compared with window_pixel() because that packs the screen's colour with
// get_system_color().
constexpr PIXVAL RED = 0xF800;
constexpr PIXVAL GREEN = 0x07E0;
constexpr PIXVAL BLUE = 0x001F;

class Platform : public testing::Test {
protected:
	/// SDL chooses its driver anew only after a shutdown.
	Platform() { SDL_Quit(); }

	// Runs after the test body, when its locals are gone, so the composition handler is cleared
	// here: it may point to one of them. The display is closed before SDL, and only if the test
	// opened one.
	void TearDown() override
	{
		if (is_display_init()) {
			velgraph_exit();
		}
		dr_set_composition_handler(nullptr);
		dr_auto_scale(false);
		SDL_Quit();
		env_t::fontname = old_font;
		env_t::hide_keyboard = false;
	}

	// A failed ASSERT leaves only this function, so a caller that must stop as well wraps the call
	// in ASSERT_NO_FATAL_FAILURE.
	void open(scr_size size, bool whole_frames = false)
	{
		const int flags[2] = {0, whole_frames};
		ASSERT_TRUE(dr_os_init(flags));
		// The tests look at pixels and events, not at text, so a font with the single character
		// U+0041 will do. It lies in the fixture's temporary folder, which is why TearDown() puts
		// the old name back.
		env_t::fontname = folder.write("a.hex", "0041:40A0E0A0A00000\n");
		velgraph_init(size.w, size.h, false);
	}

	const std::string old_font = env_t::fontname;
	temp_dir_t folder;
};

/// On SDL's dummy driver, with made-up SDL events.
class HeadlessWindow : public Platform {
protected:
	void SetUp() override
	{
		open({100, 50});
		// Opening the window makes events of its own, which would come before those a test pushes.
		// The range stops short of SDL_POLLSENTINEL, because SDL adds that mark itself while
		// polling and the loop might otherwise not end.
		do {
			GetEventsNoWait();
		} while (SDL_HasEvents(SDL_FIRSTEVENT, SDL_POLLSENTINEL - 1));
	}

	static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }

	static void push_key(SDL_Keycode key, int modifiers = 0, Uint32 type = SDL_KEYDOWN)
	{
		SDL_Event event = {type};
		event.key.keysym.sym = key;
		event.key.keysym.mod = modifiers;
		push(event);
	}

	static void push_button(Uint32 type, Uint8 button, int x = 0, int y = 0)
	{
		SDL_Event event = {type};
		event.button.button = button;
		event.button.x = x;
		event.button.y = y;
		push(event);
	}

	static void push_motion(int x, int y, Uint32 buttons = 0)
	{
		SDL_Event event = {SDL_MOUSEMOTION};
		event.motion.state = buttons;
		event.motion.x = x;
		event.motion.y = y;
		push(event);
	}

	// SDL's text arrays hold 32 bytes, so the text must be shorter than that with its terminator.
	// SDL counts start and length in characters, not bytes.
	static void push_text(const char *text, Uint32 type = SDL_TEXTINPUT, int start = 0, int length = 0)
	{
		SDL_Event event = {type};
		strcpy(type == SDL_TEXTINPUT ? event.text.text : event.edit.text, text);
		if (type == SDL_TEXTEDITING) {
			event.edit.start = start;
			event.edit.length = length;
		}
		push(event);
	}

	/// Removes the mark at which SDL would end a round of polling before the events pushed next.
	static void start_round() { SDL_FlushEvent(SDL_POLLSENTINEL); }

	static event_t next_event()
	{
		event_t ev;
		display_get_event(&ev);
		return ev;
	}

	// Looks one level below next_event(): GetEvents() fills the global sys_event, before queued
	// events or double clicks come into play.
	static void expect_next(sys_event_type_t type, uint64 code)
	{
		GetEvents();
		EXPECT_EQ(sys_event.type, type);
		EXPECT_EQ(sys_event.code, code);
	}

	// Being a member, this is set before SetUp() opens the display and lasts until after
	// TearDown().
	scoped_env_t driver{"SDL_VIDEODRIVER", "dummy"};
};

TEST_F(HeadlessWindow, Keys)
{
	// Held is what SDL reports, modifiers what the game sees: 1 for shift, 2 for control, 3 for
	// both. Right GUI counts as control, so with left shift Z gives 26 and 3. A plain C gives code
	// 0, since its character comes as text input. The function keys run from 256 for F1 to 270 for
	// F15, and F16 has no code. Keypad 8 is the up arrow, 273, only while Num Lock is off.
	const struct {
		SDL_Keycode key;
		int held;
		int code;
		int modifiers;
	} cases[] = {{SDLK_BACKSPACE, 0, 8, 0}, {SDLK_TAB, KMOD_RSHIFT, 9, 1}, {SDLK_KP_ENTER, KMOD_NUM, 13, 0},
	    {SDLK_ESCAPE, 0, 27, 0}, {SDLK_c, 0, 0, 0}, {SDLK_a, KMOD_LCTRL, 1, 2},
	    {SDLK_z, KMOD_RGUI | KMOD_LSHIFT, 26, 3}, {SDLK_1, KMOD_LCTRL, 0, 2}, {SDLK_F1, 0, 256, 0},
	    {SDLK_F12, 0, 267, 0}, {SDLK_F13, 0, 268, 0}, {SDLK_F15, 0, 270, 0}, {SDLK_F16, 0, 0, 0},
	    {SDLK_PAUSE, 0, 16, 0}, {SDLK_LEFT, KMOD_NUM, 276, 0}, {SDLK_PAGEUP, 0, 62, 0}, {SDLK_KP_3, 0, 60, 0},
	    {SDLK_KP_8, 0, 273, 0}, {SDLK_KP_8, KMOD_NUM, 0, 0}, {SDLK_KP_PERIOD, 0, 127, 0}, {SDLK_KP_5, 0, 0, 0}};
	for (const auto &c : cases) {
		SCOPED_TRACE(SDL_GetKeyName(c.key));
		push_key(c.key, c.held);
		expect_next(SYS_EVENT_KEY, c.code);
		EXPECT_EQ(sys_event.modifiers, c.modifiers);
	}
}

TEST_F(HeadlessWindow, AClickHasTheModifiersOfItsMoment)
{
	// All three events are queued before the first is fetched. The click must still carry control,
	// although the release of the key is already waiting behind it.
	push_key(SDLK_LCTRL, KMOD_LCTRL);
	push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1);
	push_key(SDLK_LCTRL, 0, SDL_KEYUP);
	next_event();
	EXPECT_EQ(next_event().modifiers, MODIFIER_CONTROL);
	EXPECT_EQ(event_get_last_control_shift(), MODIFIER_CONTROL);
	EXPECT_EQ(next_event().event_class, EVC_KEY);
	EXPECT_EQ(event_get_last_control_shift(), 0);
}

TEST_F(HeadlessWindow, MouseButtonsAndWheel)
{
	// The rows build on each other, so their order matters. Held is a mask of 1 for left, 2 for
	// right and 4 for middle: pressing right, middle and left gives 2, 6 and 7, and releasing
	// right, left and middle gives 5, 4 and 0. Buttons 4 and 5 give the codes of the wheel and
	// leave the mask alone.
	const struct {
		Uint32 type;
		Uint8 button;
		int code;
		int held;
	} cases[] = {{SDL_MOUSEBUTTONDOWN, 3, 5, 2}, {SDL_MOUSEBUTTONDOWN, 2, 6, 6}, {SDL_MOUSEBUTTONDOWN, 1, 4, 7},
	    {SDL_MOUSEBUTTONUP, 3, 2, 5}, {SDL_MOUSEBUTTONUP, 1, 1, 4}, {SDL_MOUSEBUTTONUP, 2, 3, 0},
	    {SDL_MOUSEBUTTONDOWN, 4, 8, 0}, {SDL_MOUSEBUTTONDOWN, 5, 9, 0}, {SDL_MOUSEBUTTONUP, 5, 0, 0}};
	for (const auto &c : cases) {
		push_button(c.type, c.button, 30, 20);
		expect_next(SYS_EVENT_BUTTON, c.code);
		EXPECT_EQ(sys_event.buttons, c.held) << c.code;
	}
	// A turn by two steps is still one event. The wheel event is given no position here, so the
	// pointer must stay where the last button event put it.
	for (const int turn : {2, -1}) {
		SDL_Event wheel = {SDL_MOUSEWHEEL};
		wheel.wheel.y = turn;
		push(wheel);
		expect_next(SYS_EVENT_BUTTON, turn > 0 ? 8 : 9);
		EXPECT_EQ(scr_coord(get_mouse_x(), get_mouse_y()), scr_coord(30, 20));
	}
}

TEST_F(HeadlessWindow, ABurstOfMotionsIsOneEvent)
{
	for (const auto fetch : {display_poll_event, display_get_event}) {
		event_t ev;
		start_round();
		push_motion(1, 2);
		push_motion(3, 4, SDL_BUTTON_RMASK);
		fetch(&ev);
		EXPECT_EQ(ev.event_class, EVC_DRAG);
		EXPECT_EQ(ev.event_code, BUTTON_RIGHT);
		EXPECT_EQ(scr_coord(ev.mouse_x, ev.mouse_y), scr_coord(3, 4));

		// The motion without a button yields no event of its own when another event follows: only
		// its position survives, in the quit event. The poll below then finds nothing left.
		start_round();
		push_motion(5, 6);
		push({SDL_QUIT});
		fetch(&ev);
		EXPECT_EQ(ev.event_class, EVC_SYSTEM);
		EXPECT_EQ(ev.event_code, SYS_QUIT);
		EXPECT_EQ(scr_coord(ev.mouse_x, ev.mouse_y), scr_coord(5, 6));

		display_poll_event(&ev);
		EXPECT_EQ(ev.event_class, EVC_NONE);
	}
}

TEST_F(HeadlessWindow, QueuedEventsComeBeforeADoubleClickAndThatBeforeThePlatform)
{
	// Clicks again when the machine was too busy to count them as a double click, a bounded number of times.
	constexpr int MAX_TRIES = 20;
	event_t ev;
	int tries = 0;
	// Each try queues six events and fetches five, so that Tab is still waiting in SDL when the
	// double click falls due. If the five fetches took at most 400 ms the double click must come;
	// only a slower try may go without it and be repeated.
	do {
		push_key(SDLK_ESCAPE);
		for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
			push_button(type, SDL_BUTTON_RIGHT);
		}
		push_key(SDLK_TAB);
		const uint32 start = dr_time();
		for (int i = 0; i < 5; i++) {
			next_event();
		}
		const bool in_time = dr_time() - start <= 400;
		queue_event(new event_t{.event_class = EVC_WINDOW});
		queue_event(new event_t{.event_class = EVC_SYSTEM});
		EXPECT_EQ(next_event().event_class, EVC_WINDOW);
		display_poll_event(&ev);
		EXPECT_EQ(ev.event_class, EVC_SYSTEM);
		display_poll_event(&ev);
		ASSERT_TRUE(ev.event_class == EVC_DOUBLE_PRESS || !in_time);
	} while (ev.event_class != EVC_DOUBLE_PRESS && ++tries < MAX_TRIES);
	ASSERT_EQ(ev.event_class, EVC_DOUBLE_PRESS) << "the machine was too slow in all " << MAX_TRIES << " tries";

	EXPECT_EQ(last_meta_event_get_class(), EVC_DOUBLE_PRESS);
	// Without this, SDL's mark could end the round before Tab is reached. Fetching Tab also shows
	// that the double click is forgotten after the next ordinary event.
	start_round();
	display_poll_event(&ev);
	EXPECT_EQ(ev.event_code, KEY_TAB);
	EXPECT_EQ(last_meta_event_get_class(), EVC_NONE);
}

TEST_F(HeadlessWindow, InputMethodComposesAndCommitsText)
{
	struct : composition_handler_t {
		void set_composition_status(const char *text, int start, int length) override
		{
			status = format_string("%s %d %d", text, start, length);
		}
		bool has_composition() const override { return true; }
		std::string status;
	} field;
	dr_set_composition_handler(&field);

	// The handler gets byte offsets. In the first text two characters, of one and two bytes,
	// precede the marked one, which has three bytes, hence 3 and 3. In the second the length of 99
	// is cut to what is left after the first character, again 3 bytes.
	push_text("aä日本", SDL_TEXTEDITING, 2, 1);
	expect_next(SYS_EVENT_NONE, 0);
	EXPECT_EQ(field.status, "aä日本 3 3");
	push_text("日本", SDL_TEXTEDITING, 1, 99);
	expect_next(SYS_EVENT_NONE, 0);
	EXPECT_EQ(field.status, "日本 3 3");
	// While text is being composed, Return belongs to the input method and makes no event. After
	// the commit below it is Enter again, although the handler still reports a composition.
	// Committed text of several characters arrives as EVC_TEXT, a single character as a key with
	// its code point.
	push_key(SDLK_RETURN);
	expect_next(SYS_EVENT_NONE, 0);

	push_text("日本");
	const event_t text = next_event();
	ASSERT_EQ(text.event_class, EVC_TEXT);
	EXPECT_STREQ(text.get_text(), "日本");
	push_key(SDLK_RETURN);
	expect_next(SYS_EVENT_KEY, KEY_ENTER);
	push_text("€");
	expect_next(SYS_EVENT_KEY, 0x20AC);
}

TEST_F(HeadlessWindow, TextInputIsSwitchedOnlyForAHiddenKeyboard)
{
	dr_stop_textinput();
	EXPECT_TRUE(SDL_IsTextInputActive());
	env_t::hide_keyboard = true;
	dr_stop_textinput();
	EXPECT_FALSE(SDL_IsTextInputActive());
	dr_start_textinput();
	EXPECT_TRUE(SDL_IsTextInputActive());
}

TEST_F(HeadlessWindow, PasteInsertsWholeCharacters)
{
	// Room is in bytes. Text that fits is inserted whole, even if it fills the room. Longer text
	// is cut to less than the room and back to a whole character: with room 4 three bytes remain,
	// and as the two-byte ä would need a fourth, only "01" goes in.
	const struct {
		std::string clipboard;
		size_t room;
		std::string inserted;
	} cases[] = {{"0123", 4, "0123"}, {"0123456789", 4, "012"}, {"01ä456789", 4, "01"}, {"日本", 3, ""}, {"0", 0, ""},
	    {"", 4, ""}};
	for (const auto &c : cases) {
		dr_copy((c.clipboard + "not copied").c_str(), c.clipboard.size());
		// Exactly large enough for both brackets, the terminator and the room. The closing bracket
		// shows that pasting moves the text behind the cursor along instead of overwriting it.
		std::vector<char> text(sizeof("[]") + c.room);
		strcpy(text.data(), "[]");
		EXPECT_EQ(dr_paste(&text[1], c.room), c.inserted.size());
		EXPECT_EQ(text.data(), "[" + c.inserted + "]");
	}
}

TEST_F(HeadlessWindow, BufferWidthIsRoundedWhenTheWindowOpens)
{
	// The width goes up to a multiple of 16, with 16 as the least: 1000 becomes 63 * 16 = 1008.
	// The height is left as asked.
	for (const auto &[asked, given] : {std::pair(1000, 1008), {1008, 1008}, {0, 16}}) {
		dr_os_close();
		EXPECT_EQ(dr_os_open(asked, 30, false), given);
		EXPECT_EQ(scr_size(display_get_width(), display_get_height()), scr_size(given, 30));
	}
}

TEST_F(HeadlessWindow, TheTitleNamesTheBuildAndTheEdition)
{
	SDL_Window *window = nullptr;
	for (Uint32 id = 1; id < 1000 && !window; id++) {
		window = SDL_GetWindowFromID(id);
	}
	ASSERT_NE(window, nullptr);
	EXPECT_STREQ(SDL_GetWindowTitle(window), "Velmardon 121.0.1 Nightly - r8943  MELQ v24.1");
}

TEST_F(HeadlessWindow, ScreenshotShowsABufferOfOddWidth)
{
	velgraph_resize(17, 2);
	display_fillbox_wh_rgb(16, 1, 1, 1, get_system_color(255, 0, 255), true);
	dr_flush();
	ASSERT_EQ(dr_screenshot(folder.path("a.bmp").c_str(), 0, 0, 1, 1), 1);

	const std::string file = read_file(folder.path("a.bmp"));
	// A row of 17 pixels takes 51 bytes and is padded to 52. Pixel 16 of the lower row starts at
	// 16 * 3 = 48; magenta fills its blue and red bytes, 48 and 50, and leaves green at 49 empty.
	std::string rows(2 * 52, '\0'); // the last row first, three bytes a pixel, padded
	rows[48] = rows[50] = '\xFF';
	EXPECT_EQ(file.substr(18, 8), std::string("\x11\0\0\0\x02\0\0\0", 8));
	EXPECT_EQ(file.substr(54), rows);
	EXPECT_EQ(dr_screenshot(folder.path("missing/a.bmp").c_str(), 0, 0, 1, 1), -1);
}

TEST_F(Platform, UnknownVideoDriverIsReported)
{
	const scoped_env_t driver("SDL_VIDEODRIVER", "none");
	const int flags[2] = {};
	testing::internal::CaptureStderr();
	EXPECT_FALSE(dr_os_init(flags));
	EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("Couldn't initialize SDL: "));
	EXPECT_FALSE(dr_auto_scale(true));
}

/// The OpenGL driver keeps memory in its globals, which would count as leaked once SDL has unloaded it.
void keep_libraries_loaded()
{
	// The names are collected first so that dlopen() does not run inside the walk over the
	// libraries. RTLD_NOLOAD only finds what is already loaded, and RTLD_NODELETE then keeps it in
	// memory.
	std::vector<std::string> names;
	dl_iterate_phdr(
	    [](dl_phdr_info *library, size_t, void *list) {
		    static_cast<std::vector<std::string> *>(list)->push_back(library->dlpi_name);
		    return 0;
	    },
	    &names);
	for (const std::string &name : names) {
		dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
	}
}

/// In a real window, with real input.
class XWindow : public Platform {
protected:
	// The order matters: the server must run before DISPLAY can name it, and the scale must be
	// chosen before the window opens. The libraries are pinned once opening has loaded the
	// drivers. xdotool's keys go to the focused window, so focus is awaited before settle() sends
	// its F12.
	void open_on_x(int dpi = 96, bool whole_frames = false)
	{
		server.emplace(scr_size(800, 600), dpi);
		ASSERT_NE(server->get_display(), "") << "Xvfb did not start";
		display.emplace("DISPLAY", server->get_display().c_str());
		ASSERT_TRUE(dpi == 96 || dr_auto_scale(true));
		ASSERT_NO_FATAL_FAILURE(open({320, 240}, whole_frames));
		keep_libraries_loaded();
		ASSERT_TRUE(run_until([] { return SDL_GetKeyboardFocus() != nullptr; }));
		window = SDL_GetKeyboardFocus();
		settle();
	}

	/// Handles events as the game does until the condition holds. Gives up after a minute.
	bool run_until(const std::function<bool()> &condition)
	{
		for (const uint32 start = dr_time(); !condition();) {
			event_t ev;
			display_poll_event(&ev);
			if (ev.event_class == EVC_SYSTEM && ev.event_code == SYS_RESIZE) {
				velgraph_resize(ev.size_w, ev.size_h);
			}
			else if (ev.event_class == EVC_NONE) {
				dr_sleep(1);
			}
			else if (ev.event_code != 0 && ev.event_class != EVC_REPEAT) {
				events.push_back(ev);
			}
			if (dr_time() - start > 60000) {
				return false;
			}
		}
		return true;
	}

	/// Runs xdotool commands, in which %1 is the game's window.
	static void xdotool(const std::string &commands)
	{
		// The search matches the start of the window title, so it has to change along with the
		// title.
		ASSERT_EQ(run_command("xdotool search --onlyvisible --name '^Velmardon 121' " + commands).status, 0);
	}

	/// Sends input and returns the events up to the F12 that is sent after it.
	std::vector<event_t> send(const std::string &commands)
	{
		events.clear();
		xdotool(commands);
		EXPECT_EQ(run_command("xdotool key F12").status, 0);
		// F12 is KEY_F1 + 11 = 267. Input arrives in order, so once it is seen everything sent
		// before has been handled. The returned copy drops it, but it stays last in the events
		// member.
		EXPECT_TRUE(run_until([&] { return !events.empty() && events.back().event_code == KEY_F1 + 11; }));
		return {events.begin(), events.end() - !events.empty()};
	}

	/// Handles all events that are on their way.
	void settle() { send("getwindowname %1"); }

	PIXVAL window_pixel(int x, int y) const
	{
		scr_coord origin;
		SDL_GetWindowPosition(window, &origin.x, &origin.y);
		const uint32 rgb = server->get_pixel(origin + scr_coord(x, y));
		return get_system_color(rgb >> 16, rgb >> 8 & 0xFF, rgb & 0xFF);
	}

	/// Shows frames until a pixel of the window has the colour.
	bool shows(int x, int y, PIXVAL color)
	{
		return run_until([&] {
			dr_flush();
			return window_pixel(x, y) == color;
		});
	}

	scoped_env_t driver{"SDL_VIDEODRIVER", "x11"};
	scoped_env_t no_randr{"SDL_VIDEO_X11_XRANDR", "0"}; ///< under Xvfb it knows no DPI
	scoped_env_t no_session_bus{"DBUS_SESSION_BUS_ADDRESS", "disabled:"};
	scoped_env_t no_input_method{"XMODIFIERS", nullptr};
	// Members are destroyed in reverse, so DISPLAY is put back before its server goes, and
	// TearDown() has shut SDL down before either.
	std::optional<x_server_t> server;
	std::optional<scoped_env_t> display;
	SDL_Window *window = nullptr;
	std::vector<event_t> events;
};

TEST_F(XWindow, OnlyMarkedTilesReachTheWindow)
{
	ASSERT_NO_FATAL_FAILURE(open_on_x());
	display_fillbox_wh_rgb(0, 0, 320, 240, BLUE, true);
	ASSERT_TRUE(shows(319, 239, BLUE));
	dr_flush();

	// The red fill is not marked as changed; only the green pixel is. Its tile of 16 by 16 pixels,
	// from 32 to 47 both ways, is copied whole and brings red along, while the pixels just outside
	// stay blue.
	display_fillbox_wh_rgb(0, 0, 320, 240, RED, false);
	display_fillbox_wh_rgb(40, 40, 1, 1, GREEN, true);
	ASSERT_TRUE(shows(40, 40, GREEN));
	ASSERT_TRUE(shows(47, 47, RED));
	EXPECT_EQ(window_pixel(32, 32), RED);
	for (const scr_coord outside : {scr_coord(31, 32), {32, 31}, {48, 47}, {47, 48}, {319, 239}}) {
		EXPECT_EQ(window_pixel(outside.x, outside.y), BLUE);
	}
}

TEST_F(XWindow, WithoutDirtyTilesEverythingReachesTheWindow)
{
	const scoped_env_t renderer("SDL_RENDER_DRIVER", "software");
	ASSERT_NO_FATAL_FAILURE(open_on_x(96, true));
	dr_flush();
	dr_flush();
	display_fillbox_wh_rgb(0, 0, 320, 240, RED, false);
	EXPECT_TRUE(shows(319, 239, RED));
}

TEST_F(XWindow, KeyboardAndMouse)
{
	ASSERT_NO_FATAL_FAILURE(open_on_x());
	// For xdotool, window 0 means real input to the focused window instead of events sent to the
	// window it found. Num Lock turns the keypad's 8 from the up arrow, 273, into the character
	// 56, and is pressed again to leave it off for later rows.
	const struct {
		const char *commands;
		const char *events; ///< class:code:modifiers
	} cases[] = {
	    {"key --window 0 c shift+c ctrl+c", "1:99:0 1:67:1 1:3:2 "},
	    {"key --window 0 Return F5 Left Next Delete", "1:13:0 1:260:0 1:276:0 1:60:0 1:127:0 "},
	    {"key --window 0 80 Num_Lock 80 Num_Lock", "1:273:0 1:56:0 "}, // the key 8 of the keypad
	    {"mousemove --window %1 100 50 click --window 0 3 click --window 0 4", "3:2:0 6:2:0 3:8:0 "},
	};
	for (const auto &c : cases) {
		std::string found;
		for (const event_t &ev : send(c.commands)) {
			found += format_string("%u:%d:%d ", ev.event_class, int(ev.event_code), ev.modifiers);
		}
		EXPECT_EQ(found, c.events) << c.commands;
	}
	// The last recorded event is the F12 sent after the clicks, which still carries the position
	// of the latest click.
	EXPECT_EQ(scr_coord(events.back().click_x, events.back().click_y), scr_coord(100, 50));

	set_pointer(1);
	show_pointer(0);
	move_pointer(7, 9);
	EXPECT_TRUE(run_until([] { return get_mouse_x() == 7 && get_mouse_y() == 9; }));
}

TEST_F(XWindow, BufferFollowsTheSizeOfTheWindow)
{
	ASSERT_NO_FATAL_FAILURE(open_on_x());
	xdotool("windowsize %1 401 301");
	// The width of 401 goes up to the next multiple of 8, the height stays. That column 407 can be
	// seen below means that the window was widened to fit the buffer.
	ASSERT_TRUE(run_until([] { return display_get_width() == 408 && display_get_height() == 301; }));
	settle();
	display_fillbox_wh_rgb(407, 300, 1, 1, GREEN, true);
	EXPECT_TRUE(shows(407, 300, GREEN));
}

TEST_F(XWindow, DoubledResolutionDoublesThePixels)
{
	// 193 dpi against the usual 96 gives a scale of 2. The screen of 800 by 600 counts as 400 by
	// 300, the click at (100, 50) arrives at (50, 25), and buffer pixel (159, 119) covers window
	// pixels 318 to 319 by 238 to 239.
	ASSERT_NO_FATAL_FAILURE(open_on_x(193));
	EXPECT_EQ(dr_query_screen_resolution(), scr_size(400, 300));
	const std::vector<event_t> click = send("mousemove --window %1 100 50 click --window 0 1");
	ASSERT_FALSE(click.empty());
	EXPECT_EQ(scr_coord(click[0].mouse_x, click[0].mouse_y), scr_coord(50, 25));

	EXPECT_EQ(scr_size(display_get_width(), display_get_height()), scr_size(160, 120));
	display_fillbox_wh_rgb(159, 119, 1, 1, GREEN, true);
	ASSERT_TRUE(shows(319, 239, GREEN));
	EXPECT_EQ(window_pixel(318, 238), GREEN);
	EXPECT_EQ(window_pixel(317, 237), 0);
}

TEST_F(XWindow, UnevenScaleDoesNotShrinkTheWindow)
{
	ASSERT_NO_FATAL_FAILURE(open_on_x(100));
	// At 100 dpi the scale is 33/32, so 240 window rows hold 232 buffer rows. Rounding down both
	// ways would lose a row each time: 232 becomes 239 and then 231. Three resizes would make such
	// a loss visible.
	for (int i = 0; i < 3; i++) {
		velgraph_resize(display_get_width() + 16, display_get_height());
		settle();
	}
	EXPECT_EQ(display_get_height(), 240 * 32 / 33);
}

TEST_F(XWindow, ClipboardIsSharedWithOtherPrograms)
{
	ASSERT_NO_FATAL_FAILURE(open_on_x());
	dr_copy("Grüße!", strlen("Grüße"));
	settle(); // only then does the server know the new owner
	// The reader runs in the background, as this process must answer it.
	const std::string copy = folder.write("copy", "");
	run_command("xclip -o -selection clipboard >" + copy + " 2>&1 &");
	EXPECT_TRUE(run_until([&] { return read_file(copy) == "Grüße"; }));

	// Offered anew for every try: SDL empties the clipboard when its owner is slow to answer.
	EXPECT_TRUE(run_until([this] {
		run_command("printf 日本 | xclip -selection clipboard >/dev/null 2>&1");
		settle();
		char text[32] = "!";
		dr_paste(text, 20);
		return strcmp(text, "日本!") == 0;
	}));
}

} // namespace
