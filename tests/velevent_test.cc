/*
 * Feeds an input_tracker_t scripted source events at chosen clock times and compares what comes
 * out, as text for clicks and repeats and as coordinates for the click position. play() makes a
 * fresh tracker, passes the events to fill_event() with a running clock and drains
 * take_meta_event() after it, so no script inherits state from another. The position test keeps
 * one tracker over its calls, so their order matters there.
 */
#include "velevent.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "velsys.h"

namespace {

/// Plays steps such as "L 100 l" and names the events that come out. A capital L, R or M presses a button and a
/// small one releases it, W turns the wheel, ~ moves the pointer, k is a key, q quit, . a poll that finds
/// nothing; a number lets milliseconds pass.
std::string play(const std::string &script, uint32 now = 5000)
{
	const struct {
		char step;
		sys_event_type_t type;
		int code;
		int button;
	} steps[] = {{'L', SYS_EVENT_BUTTON, SYS_MOUSE_LEFT_DOWN, BUTTON_LEFT},
	    {'l', SYS_EVENT_BUTTON, SYS_MOUSE_LEFT_UP, BUTTON_LEFT},
	    {'R', SYS_EVENT_BUTTON, SYS_MOUSE_RIGHT_DOWN, BUTTON_RIGHT},
	    {'r', SYS_EVENT_BUTTON, SYS_MOUSE_RIGHT_UP, BUTTON_RIGHT},
	    {'M', SYS_EVENT_BUTTON, SYS_MOUSE_MIDDLE_DOWN, BUTTON_MIDDLE},
	    {'m', SYS_EVENT_BUTTON, SYS_MOUSE_MIDDLE_UP, BUTTON_MIDDLE}, {'W', SYS_EVENT_BUTTON, SYS_MOUSE_WHEEL_DOWN, 0},
	    {'~', SYS_EVENT_MOTION, SYS_MOUSE_MOVED, 0}, {'k', SYS_EVENT_KEY, 9, 0}, {'q', SYS_EVENT_SYSTEM, SYS_QUIT, 0},
	    {'.', SYS_EVENT_IGNORE, 0, 0}};
	// Indexed by event_class, so the order has to follow the numeric values of the classes;
	// EVC_SYSTEM is named apart below.
	const char *const names[] = {"none", "key", "text", "press", "double", "triple", "up", "move", "drag", "repeat"};

	input_tracker_t tracker;
	sys_event_t source;
	std::string result;
	std::istringstream words(script);
	for (std::string word; words >> word;) {
		// atoi() gives 0 for a letter, which leaves the clock alone; a number matches no step, so
		// it passes time without an event.
		now += atoi(word.c_str());
		for (const auto &step : steps) {
			if (step.step != word[0]) {
				continue;
			}
			source.type = step.type;
			source.code = step.code;
			// A press sets the bit and its release clears it. The source outlives the loop pass,
			// so after "L R" both are held and a move reads drag3.
			source.buttons ^= step.button;
			event_t ev = tracker.fill_event(source, now);
			do {
				result += (result.empty() ? "" : " ");
				result += ev.event_class == EVC_SYSTEM ? "system" : names[ev.event_class];
				result += std::to_string(ev.event_code);
			} while (tracker.take_meta_event(&ev));
		}
	}
	return result;
}

struct script_case_t {
	const char *script;
	const char *events;
};

TEST(InputTracker, CountsClicks)
{
	// The fourth click of a series counts from one again. A gap or hold of 400 ms still counts and
	// 401 does not; a click held too long does not start a new series either.
	const script_case_t cases[] = {
	    {"L l L l L l L l L l", "press1 up1 press1 up1 double1 press1 up1 triple1 press1 up1 press1 up1 double1"},
	    {"R 400 r 400 R 400 r", "press2 up2 press2 up2 double2"},
	    {"M m . M m", "press4 up4 none0 press4 up4 double4"},
	    {"R r 401 R r", "press2 up2 press2 up2"},
	    {"R r R 401 r R r", "press2 up2 press2 up2 press2 up2"},
	    {"L l ~ L l", "press1 up1 move0 press1 up1"},
	    {"L l L ~ l", "press1 up1 press1 drag1 up1"},
	    {"L l k L l", "press1 up1 key9 press1 up1"},
	    {"L l R r R r", "press1 up1 press2 up2 press2 up2 double2"},
	    {"W W W", "press16 press16 press16"},
	};
	for (const script_case_t &c : cases) {
		EXPECT_EQ(play(c.script), c.events) << c.script;
		// Starting 200 ms below the limit, the clock reads 199 after a step of 400, so a plain
		// "later is larger" comparison of times would fail here.
		EXPECT_EQ(play(c.script, UINT32_MAX - 200), c.events) << c.script << " while the clock wraps";
	}
}

TEST(InputTracker, RepeatsTheLeftButtonAlone)
{
	// The first repeat needs more than 400 ms and the next ones more than 100. A due repeat takes
	// the place of a move but not of a key, a quit or the wheel, and it waits while a second
	// button is held.
	const script_case_t cases[] = {
	    {"L 400 . 1 . 100 . 1 . l 500 .", "press1 none0 repeat1 none0 repeat1 up1 none0"},
	    {"L 401 . l L 101 . 300 .", "press1 repeat1 up1 press1 none0 repeat1"},
	    {"L 401 ~ ~", "press1 repeat1 drag1"},
	    {"R 500 .", "press2 none0"},
	    {"L R 500 . ~ r .", "press1 press2 none0 drag3 up2 repeat1"},
	    {"L 500 k q W .", "press1 key9 system1 press16 repeat1"},
	};
	for (const script_case_t &c : cases) {
		EXPECT_EQ(play(c.script), c.events) << c.script;
	}
}

TEST(InputTracker, OnlyAPressMovesTheClickPosition)
{
	input_tracker_t tracker;
	const auto click_after = [&](sys_event_type_t type, uint64 code, sint32 x, sint32 y) {
		const event_t ev = tracker.fill_event({.type = type, .code = code, .mouse_x = x, .mouse_y = y}, 0);
		EXPECT_EQ(scr_coord(ev.mouse_x, ev.mouse_y), scr_coord(x, y));
		return scr_coord(ev.click_x, ev.click_y);
	};
	EXPECT_EQ(click_after(SYS_EVENT_BUTTON, SYS_MOUSE_RIGHT_DOWN, 10, 20), scr_coord(10, 20));
	EXPECT_EQ(click_after(SYS_EVENT_MOTION, SYS_MOUSE_MOVED, 11, 21), scr_coord(10, 20));
	// Shifts the stored click position from (10, 20) to (13, 16); the release at (30, 40) must
	// then report the shifted one.
	tracker.change_drag_start(3, -4);
	EXPECT_EQ(click_after(SYS_EVENT_BUTTON, SYS_MOUSE_RIGHT_UP, 30, 40), scr_coord(13, 16));
	EXPECT_EQ(click_after(SYS_EVENT_BUTTON, SYS_MOUSE_WHEEL_UP, 50, 60), scr_coord(50, 60));
}

} // namespace
