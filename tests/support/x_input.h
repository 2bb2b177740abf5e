// A player's hand on a virtual X screen: the mouse and keys played by xdotool, and what the game logs of the
// windows it opens.
#pragma once

#include <functional>
#include <string>

#include "display/scr_coord.h"

class x_input_t {
public:
	/// `display` is the screen's DISPLAY value; `who` names the machine in every failure, empty for one alone.
	explicit x_input_t(std::string display, std::string who = "") : display(std::move(display)), who(std::move(who)) {}

	void xdotool(const std::string &actions) const;
	static std::string at(scr_coord p);
	void click(scr_coord p) const;
	/// Presses on one point, moves there with the button held in steps, and releases, as a player drags.
	void drag(scr_coord from, scr_coord to, int steps) const;
	/// Moves a window by the point of its title bar to the point given, and lets go once `arrived` holds (or a
	/// minute has passed).
	void move_window(scr_coord grip, scr_coord to, const std::function<bool()> &arrived) const;
	/// Types the text into the field that has the keyboard focus.
	void type(const std::string &text) const;
	/// A key or keys as xdotool names them ("Return", "f").
	void key(const std::string &keys) const;

private:
	std::string display;
	std::string who;
};

/// Waits at most the seconds given until `shown` holds; false when it never did.
bool wait_until(const std::function<bool()> &shown, int seconds);

/// Where the window of the title opened for the `nth` time, and its size, in a log of the game at "-debug 3";
/// empty when it stands there fewer times.
scr_rect window_opened(const std::string &log, const std::string &title, int nth);
