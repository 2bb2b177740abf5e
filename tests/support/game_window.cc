/*
 * Starts the game as a child process on a virtual X server and lets a test play it, watching it
 * through its log file, which is searched for text, and through the pixels of the screen. The test
 * class first makes a private copy of the program's data, can save a flat world for it from a
 * separate process, and then launches the game with start_game. Mouse and key calls go to the
 * server's display through hand(). Log and pixels are polled until a time limit runs out.
 */
#include "support/game_window.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "velversion.h"
#include "velworld.h"

game_process_t::game_process_t(const std::string &shell_command, const std::string &log_path) : log_path(log_path)
{
	// Emptied before the fork: a look at the log right after it must not find the last run's lines.
	const int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	process = fork();
	if (process == 0) {
		// The copies that dup2 makes survive execl, whereas `out` itself closes there through
		// O_CLOEXEC.
		dup2(out, STDOUT_FILENO);
		dup2(out, STDERR_FILENO);
		execl("/bin/sh", "sh", "-c", shell_command.c_str(), nullptr);
		// _exit skips the exit handlers and stdio buffers inherited from the test program; 127 is
		// the shell's own status for a command it cannot find.
		_exit(127);
	}
	close(out);
}

game_process_t::~game_process_t()
{
	// After a completed quit() the field is -1, and kill(-1) would signal every process the user
	// may signal.
	if (process > 0) {
		kill(process, SIGKILL);
		waitpid(process, nullptr, 0);
	}
}

std::string game_process_t::output() const
{
	return std::filesystem::exists(log_path) ? read_file(log_path) : std::string();
}

// The search resumes behind each hit, so overlaps count once ("aa" stands in "aaa" one time); the
// text must not be empty.
int game_process_t::count(const std::string &text) const
{
	const std::string all = output();
	int n = 0;
	for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) {
		n++;
	}
	return n;
}

bool game_process_t::wait_for(const std::string &text, int seconds, int times) const
{
	// Ten looks a second, at the log before the process, so text already written counts even when
	// the game has ended.
	for (int i = 0; i < seconds * 10; i++) {
		if (count(text) >= times) {
			return true;
		}
		if (waitpid(process, nullptr, WNOHANG) != 0) {
			return false;
		}
		usleep(100000);
	}
	return false;
}

// An end by a signal also gives -1. When the time runs out, `process` keeps its id, so that the
// destructor still kills and reaps the game.
int game_process_t::quit(int seconds)
{
	kill(process, SIGTERM);
	for (int i = 0; i < seconds * 10; i++) {
		int status = 0;
		if (waitpid(process, &status, WNOHANG) == process) {
			process = -1;
			return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
		}
		usleep(100000);
	}
	return -1;
}

game_window_test_t::game_window_test_t(scr_size screen, const std::string &shot_folder)
    : screen(screen), server(screen, 96), shots(shot_folder)
{
	for (const auto &entry : std::filesystem::directory_iterator(VELU_PROGRAM_DIR)) {
		// start_game runs the program from its build folder, so the copy needs just what lies
		// beside it.
		if (entry.path().filename() != "velu") {
			std::filesystem::copy(
			    entry.path(), dir.path(entry.path().filename()), std::filesystem::copy_options::recursive);
		}
	}
	std::filesystem::create_directories(shots);
}

std::unique_ptr<game_process_t> game_window_test_t::start_game(const std::string &save_name, scr_coord shown) const
{
	// `exec` lets the shell and then env give way to the game under one process id, so the signals
	// of quit() and the destructor reach the game itself.
	auto game = std::make_unique<game_process_t>("cd " + dir.path() + " && exec env DISPLAY=" + server.get_display() +
	        " SDL_VIDEODRIVER=x11 SDL_VIDEO_X11_XRANDR=0 DBUS_SESSION_BUS_ADDRESS=disabled: XMODIFIERS= "
	        "SDL_AUDIODRIVER=dummy LSAN_OPTIONS=detect_leaks=0 '" VELU_PROGRAM_DIR "velu' -use_workdir -lang en "
	        "-debug 3 -screensize " +
	        std::to_string(screen.w) + "x" + std::to_string(screen.h) +
	        (save_name.empty() ? "" : " -load " + save_name),
	    dir.path("game.log"));
	// EXPECT, as ASSERT cannot leave a function that returns a value; the caller gets the object
	// even after a failure.
	EXPECT_TRUE(game->wait_for("Running world", 120)) << game->output();
	// At most 1200 looks 50 ms apart, one minute, until the point is no longer 0; `shown` must lie
	// where the world paints another colour.
	for (int i = 0; i < 1200 && server.get_pixel(shown) == 0; i++) {
		usleep(50000);
	}
	usleep(500000);
	return game;
}

void game_window_test_t::load_default_pakset() const
{
	env_t::iconsize = {32, 32};
	env_t::num_threads = 1;
	ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
	ASSERT_TRUE(obj_reader_t::finish_loading());
	display_set_base_raster_width(64);
	display_set_actual_width(screen.w);
	display_set_height(screen.h);
}

void game_window_test_t::save_flat_world(const std::string &name, sint16 size_x, sint16 size_y) const
{
	run_isolated([&] {
		load_default_pakset();
		// A failed ASSERT in load_default_pakset leaves that function alone, so its failure is
		// looked up here before a world is built on missing objects.
		ASSERT_FALSE(testing::Test::HasFailure());
		settings_t sets = env_t::default_settings;
		sets.size_x = size_x;
		sets.size_y = size_y;
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		karte_t world;
		world.init(&sets, flat_grid(sets).data());
		std::filesystem::create_directories(user_folder + "save");
		ASSERT_TRUE(world.save((user_folder + "save/" + name + ".sve").c_str(), false, SAVEGAME_VERSION, true));
	});
}

void game_window_test_t::xdotool(const std::string &actions) const
{
	hand().xdotool(actions);
}

std::string game_window_test_t::at(scr_coord p)
{
	return x_input_t::at(p);
}

void game_window_test_t::click(scr_coord p) const
{
	hand().click(p);
}

void game_window_test_t::drag(scr_coord from, scr_coord to, int steps) const
{
	hand().drag(from, to, steps);
}

void game_window_test_t::move_window(scr_coord grip, scr_coord to, const std::function<bool()> &arrived) const
{
	hand().move_window(grip, to, arrived);
}

void game_window_test_t::key(const std::string &keys) const
{
	xdotool("mousemove " + at({screen.w - 8, screen.h - 8}) + " sleep 0.3 key " + keys + " sleep 0.5");
}

void game_window_test_t::shot(const std::string &name) const
{
	EXPECT_TRUE(server.save_bmp(shots + name + ".bmp", screen)) << name;
}

bool game_window_test_t::wait_for_change(scr_coord where, uint32 was) const
{
	return wait_until([&] { return server.get_pixel(where) != was; });
}

bool game_window_test_t::wait_until(const std::function<bool()> &shown)
{
	// The :: is needed because the member's name hides the free function.
	return ::wait_until(shown, 60);
}

scr_rect game_window_test_t::opened(const game_process_t &game, const std::string &title, int nth)
{
	// The closing quote keeps a title from matching a longer one that starts the same.
	const std::string key = "create_win():\t\"" + title + "\" at ";
	return game.wait_for(key, 60, nth) ? window_opened(game.output(), title, nth) : scr_rect();
}

scr_coord game_window_test_t::close_button(const scr_rect &window)
{
	// Half a gadget in from the right and from the top: a window at (100, 50), 200 wide, gives
	// (292, 58).
	constexpr scr_coord_val gadget = 16;
	return {scr_coord_val(window.x + window.w - gadget / 2), scr_coord_val(window.y + gadget / 2)};
}
