// The real game program in a window of a virtual X server, played with the mouse and keys by xdotool.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

#include "display/scr_coord.h"
#include "support/test_support.h"
#include "support/x_input.h"
#include "support/x_server.h"

/// The point of a window given from its top left corner.
inline scr_coord operator+(const scr_rect &window, scr_coord at)
{
	return {scr_coord_val(window.x + at.x), scr_coord_val(window.y + at.y)};
}

/// The game started in the background with its output going to a file, so that a long session never blocks on a
/// full pipe. Killed when it is still running at the end.
class game_process_t {
public:
	game_process_t(const std::string &shell_command, const std::string &log_path);
	~game_process_t();
	game_process_t(const game_process_t &) = delete;
	game_process_t &operator=(const game_process_t &) = delete;

	std::string output() const;

	/// How often the text stands in the output.
	int count(const std::string &text) const;

	/// Waits, at most the seconds given, until the text stands in the output `times` times; false when the game
	/// ended first or the time ran out.
	bool wait_for(const std::string &text, int seconds, int times = 1) const;

	/// Asks the game to quit as the window's close does, and waits at most the seconds given. Its exit status,
	/// or -1 when it had to be killed.
	int quit(int seconds);

private:
	std::string log_path;
	pid_t process = -1;
};

/// A test that plays the game in a window: the program folder copied into a folder of its own (so that the
/// autosave and the settings file stay there), the user folder beside it, and the screenshots in `shots`.
class game_window_test_t : public testing::Test {
protected:
	/// `shot_folder` is the test's own folder under build/test/.
	game_window_test_t(scr_size screen, const std::string &shot_folder);

	/// Starts the game on the saved game of that name in the user folder's "save/", or with an empty name on the
	/// game that the last run saved when it quit, with the world shown. Waits at most two minutes for it to run.
	std::unique_ptr<game_process_t> start_game(const std::string &save_name, scr_coord shown) const;

	/// Loads the default pak set on one thread, with the display of the window's size, as the game has it.
	void load_default_pakset() const;
	/// An empty level world of the default pak set, saved as "save/NAME.sve" of the user folder for start_game.
	void save_flat_world(const std::string &name, sint16 size_x, sint16 size_y) const;

	x_input_t hand() const { return x_input_t(server.get_display()); }
	void xdotool(const std::string &actions) const;
	static std::string at(scr_coord p);
	void click(scr_coord p) const;
	/// Presses on one point, moves there with the button held in steps, and releases, as a player drags.
	void drag(scr_coord from, scr_coord to, int steps) const;
	/// Moves a window by the point of its title bar to the point given, and lets go once `arrived` holds (or a
	/// minute has passed).
	void move_window(scr_coord grip, scr_coord to, const std::function<bool()> &arrived) const;
	/// A key or keys as xdotool names them ("f", "Return", "dollar"), with the pointer away from any window.
	void key(const std::string &keys) const;
	void shot(const std::string &name) const;
	/// Waits at most a minute until the screen's pixel there is no longer the one it was.
	bool wait_for_change(scr_coord where, uint32 was) const;
	/// Waits at most a minute until the screen shows what `shown` looks for; false when it never did.
	static bool wait_until(const std::function<bool()> &shown);
	/// Where the window of the title opened for the `nth` time, and its size, as the game logs it at "-debug 3";
	/// waits at most a minute for it, as a loaded machine may take the click late. Empty when it did not open.
	static scr_rect opened(const game_process_t &game, const std::string &title, int nth = 1);
	/// The middle of a window's close button, the rightmost gadget of its title bar.
	static scr_coord close_button(const scr_rect &window);
	/// The saved game the game writes when it quits.
	std::string autosave() const { return user_folder + "autosave-velpak64.sve"; }

	const scr_size screen;
	const x_server_t server;
	temp_dir_t dir;
	scoped_env_t data_home{"XDG_DATA_HOME", dir.path("home").c_str()};
	const std::string user_folder = dir.path("home/velmardon/");
	const std::string shots;
};
