/*
 * Runs the game as a child process and plays it from outside, through signals, its log file and,
 * for a client, a virtual X screen. start() forks the program; running() collects its exit status
 * without blocking, and ending(), stop() and wait_for() rely on it to notice the end. Log queries
 * reread the file at log_path() on each call, so they see what has been written so far.
 */
#include "support/player_machine.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

std::string release_program_folder()
{
	const std::string folder = VELU_RELEASE_PROGRAM_DIR;
	return std::filesystem::exists(folder + "velu") ? folder : std::string();
}

player_machine_t::player_machine_t(std::string name, std::string shots, scr_size screen)
    : name(std::move(name)), screen(screen), shots(std::move(shots))
{
	if (screen.w > 0) {
		x = std::make_unique<x_server_t>(screen, 96);
	}
	std::filesystem::create_directories(this->shots);
	std::filesystem::create_directories(user_folder());
	// The program folder is copied whole, the program with it, so that the game finds it beside its own file as
	// it does when a player starts it. Here and not at the start: a program being written while another thread
	// forks cannot be started until that child has gone on to its own program.
	if (!release_program_folder().empty()) {
		std::filesystem::copy(release_program_folder(), dir.path("program"), std::filesystem::copy_options::recursive);
	}
}

player_machine_t::~player_machine_t()
{
	// A process already collected is left alone, because its number may by now belong to another
	// one.
	if (process > 0 && !ended) {
		kill(process, SIGKILL);
		waitpid(process, nullptr, 0);
	}
	// Must happen in this body: the user folder that holds the log is deleted with dir right after
	// it.
	keep_own_log();
}

void player_machine_t::keep_own_log() const
{
	// Filesystem errors land here instead of being thrown, as the destructor calls this too.
	std::error_code ignored;
	if (!own_log.empty() && std::filesystem::exists(log_path(), ignored)) {
		std::filesystem::copy_file(
		    log_path(), shots + name + ".log", std::filesystem::copy_options::overwrite_existing, ignored);
	}
}

void player_machine_t::start(const std::string &arguments, const std::string &own_log)
{
	// Saves the earlier run's log while own_log still names it; the next line changes what
	// log_path() returns.
	keep_own_log();
	this->own_log = own_log;
	std::error_code ignored;
	// A log left from an earlier run would let count() and wait_for() match old text.
	std::filesystem::remove(log_path(), ignored);
	// When the program writes its own log, its output takes the .out name and leaves .log free for
	// keep_own_log().
	const std::string output = shots + name + (own_log.empty() ? ".log" : ".out");
	const std::string program = dir.path("program/");
	// A server has no display at all; a client has its own, and SDL talks to it alone.
	const std::string display = screen.w > 0
	    ? "DISPLAY=" + x->get_display() +
	        " SDL_VIDEODRIVER=x11 SDL_VIDEO_X11_XRANDR=0 DBUS_SESSION_BUS_ADDRESS=disabled: XMODIFIERS="
	    : "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";
	// exec replaces the shell with env, and env replaces itself with the game, so process stays
	// the game's own number and signals reach it.
	const std::string command = "cd '" + program + "' && exec env " + display + " XDG_DATA_HOME='" +
	    dir.path("home") + "' SDL_AUDIODRIVER=dummy ./velu " + arguments;
	write_file(shots + name + ".command", command + "\n");
	ended = false;
	status = 0;
	process = fork();
	if (process == 0) {
		const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		dup2(out, STDOUT_FILENO);
		dup2(out, STDERR_FILENO);
		close(out);
		execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
		// Reached only when the shell could not be started; _exit skips the exit handlers and
		// buffered output copied from the parent.
		_exit(127);
	}
}

bool player_machine_t::running() const
{
	if (process <= 0 || ended) {
		return false;
	}
	// WNOHANG gives 0 while the child lives and its number once it has ended. That success fills
	// in the status, and ended keeps later calls from waiting again.
	if (waitpid(process, &status, WNOHANG) == process) {
		ended = true;
	}
	return !ended;
}

std::string player_machine_t::ending() const
{
	if (running()) {
		return "running";
	}
	if (process <= 0) {
		return "not started";
	}
	if (WIFEXITED(status)) {
		return "exit " + std::to_string(WEXITSTATUS(status));
	}
	return WIFSIGNALED(status) ? std::string(strsignal(WTERMSIG(status))) : "ended";
}

int player_machine_t::stop(int seconds)
{
	if (running()) {
		kill(process, SIGTERM);
		// Polling running() also collects the status when the program quits in time.
		if (!wait_until([&] { return !running(); }, seconds)) {
			kill(process, SIGKILL);
			waitpid(process, &status, 0);
			ended = true;
			keep_own_log();
			return -1;
		}
	}
	keep_own_log();
	// A program that was never started has ended false, so it gives -1 as well.
	return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string player_machine_t::log() const
{
	return std::filesystem::exists(log_path()) ? read_file(log_path()) : std::string();
}

int player_machine_t::count(const std::string &text) const
{
	const std::string all = log();
	int n = 0;
	// The search goes on behind each match, so matches do not overlap: "aa" is counted twice in
	// "aaaa".
	for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) {
		n++;
	}
	return n;
}

bool player_machine_t::wait_for(const std::string &text, int seconds, int times) const
{
	bool found = false;
	// The wait also stops when the program has ended, so the answer comes from found and not from
	// the wait's own result.
	wait_until([&] { return (found = count(text) >= times) || !running(); }, seconds);
	return found;
}

uint32 player_machine_t::pixel(scr_coord p) const
{
	return x ? x->get_pixel(p) : 0;
}

void player_machine_t::xdotool(const std::string &actions) const
{
	hand().xdotool(actions);
}

void player_machine_t::click(scr_coord p) const
{
	hand().click(p);
}

void player_machine_t::drag(scr_coord from, scr_coord to, int steps) const
{
	hand().drag(from, to, steps);
}

void player_machine_t::type(const std::string &text) const
{
	hand().type(text);
}

void player_machine_t::key(const std::string &keys) const
{
	hand().key(keys);
}

void player_machine_t::move_window(scr_coord grip, scr_coord to, const std::function<bool()> &arrived) const
{
	hand().move_window(grip, to, arrived);
}

void player_machine_t::move_away() const
{
	// The tool's marker follows the pointer over the map and stays where it left the map: in the bottom left
	// corner first.
	xdotool("mousemove " + x_input_t::at({12, scr_coord_val(screen.h - 48)}) + " sleep 0.3 mousemove " +
	    x_input_t::at({scr_coord_val(screen.w / 2), scr_coord_val(screen.h - 6)}) + " sleep 0.5");
}

void player_machine_t::shot(const std::string &picture) const
{
	// Needs a machine with a screen, as x is null without one.
	EXPECT_TRUE(x->save_bmp(shots + name + "_" + picture + ".bmp", screen)) << name << ": " << picture;
}

scr_rect player_machine_t::opened(const std::string &title, int nth, int seconds) const
{
	const std::string key = "create_win():\t\"" + title + "\" at ";
	return wait_for(key, seconds, nth) ? window_opened(log(), title, nth) : scr_rect();
}

std::vector<std::pair<int, int>> player_machine_t::column_runs(
    scr_coord_val column, int top, int bottom, scr_coord background) const
{
	// The background alternates between two colours by row, so two neighbouring rows give both.
	const uint32 stripe_a = pixel(background), stripe_b = pixel({background.x, scr_coord_val(background.y + 1)});
	std::vector<std::pair<int, int>> runs;
	for (int y = top; y <= bottom; y++) {
		const uint32 p = pixel({column, scr_coord_val(y)});
		if (p == stripe_a || p == stripe_b) {
			continue;
		}
		// A row directly below the last run extends it; a gap starts a new one. Differing rows 10,
		// 11, 12 and 20 give (10, 12) and (20, 20).
		if (!runs.empty() && runs.back().second == y - 1) {
			runs.back().second = y;
		}
		else {
			runs.emplace_back(y, y);
		}
	}
	return runs;
}

bool player_machine_t::wait_until(const std::function<bool()> &shown, int seconds)
{
	return ::wait_until(shown, seconds);
}
