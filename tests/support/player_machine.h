// The machines of a network game as players run it: the release program, each machine with a copy of the program
// folder and a user folder of its own; a server without a display, and clients each in a virtual screen of its own
// that xdotool plays with the mouse and keys.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "display/scr_coord.h"
#include "support/test_support.h"
#include "support/x_input.h"
#include "support/x_server.h"

/// The release build's program folder, ending in '/', where "make test" builds it; empty when its program is
/// missing.
std::string release_program_folder();

/// One machine: the program started in the background with its log in the test's folder.
class player_machine_t {
public:
	/// `name` names the machine in every message, its log "NAME.log" and its screenshots "NAME_*.bmp" in `shots`,
	/// the test's own folder under build/test/. A screen of size 0 has no display.
	player_machine_t(std::string name, std::string shots, scr_size screen);
	~player_machine_t();
	player_machine_t(const player_machine_t &) = delete;
	player_machine_t &operator=(const player_machine_t &) = delete;

	const std::string name;
	const scr_size screen;

	/// The user folder, ending in '/'.
	std::string user_folder() const { return dir.path("home/velmardon/"); }
	/// False when the machine wants a screen and Xvfb did not start.
	bool has_screen() const { return screen.w == 0 || !x->get_display().empty(); }

	/// Starts "velu ARGUMENTS" in the program folder's copy, standard output and error going to "NAME.log" in
	/// `shots`. A program that writes a log file of its own ("-log") names it in `own_log`, relative to the user
	/// folder: that is the log then, its copy and the output go to "NAME.log" and "NAME.out" when it ends.
	void start(const std::string &arguments, const std::string &own_log = "");
	bool running() const;
	/// How the program ended: "running", "exit N" or the signal's name.
	std::string ending() const;
	/// Asks the program to quit with SIGTERM, as a server's operator (or the window's close) does, and waits at
	/// most the seconds given. Its exit status; -1 when a signal ended it or it had to be killed.
	int stop(int seconds);

	std::string log() const;
	std::string log_path() const { return own_log.empty() ? shots + name + ".log" : user_folder() + own_log; }
	int count(const std::string &text) const;
	/// Waits at most the seconds given until the text stands in the log `times` times; false when the program
	/// ended first or the time ran out.
	bool wait_for(const std::string &text, int seconds, int times = 1) const;

	// A client's screen, played as a player plays it.
	uint32 pixel(scr_coord p) const;
	void click(scr_coord p) const;
	/// Presses on one point, moves there with the button held in steps, and releases, as a player drags.
	void drag(scr_coord from, scr_coord to, int steps) const;
	/// Types the text into the field that has the keyboard focus.
	void type(const std::string &text) const;
	/// A key or keys as xdotool names them ("Return", "f").
	void key(const std::string &keys) const;
	/// Moves a window by the point of its title bar to the point given, and lets go once `arrived` holds (or a
	/// minute has passed).
	void move_window(scr_coord grip, scr_coord to, const std::function<bool()> &arrived) const;
	/// The pointer onto the status bar, where it opens no tooltip, with the tool's marker at the bottom left corner
	/// of the map.
	void move_away() const;
	void shot(const std::string &picture) const;
	/// Where the window of the title opened for the `nth` time, and its size, as the game logs it at "-debug 3";
	/// waits at most the seconds given. Empty when it did not open.
	scr_rect opened(const std::string &title, int nth, int seconds) const;

	/// The runs of a window's column, from `top` down to `bottom`, whose pixels differ from the window's background
	/// (the two colours of its stripes at `background`): its controls, dividers and edges, each as first and last
	/// row.
	std::vector<std::pair<int, int>> column_runs(scr_coord_val x, int top, int bottom, scr_coord background) const;

	/// Waits at most the seconds given until `shown` holds; false when it never did.
	static bool wait_until(const std::function<bool()> &shown, int seconds);

private:
	void xdotool(const std::string &actions) const;
	x_input_t hand() const { return x_input_t(x ? x->get_display() : std::string(), name); }
	/// The program's own log beside its output in `shots`, where it outlives the user folder.
	void keep_own_log() const;

	const std::string shots;
	temp_dir_t dir;
	std::unique_ptr<x_server_t> x;
	pid_t process = -1;
	std::string own_log;
	/// The wait status once the program has ended.
	mutable int status = 0;
	mutable bool ended = false;
};
