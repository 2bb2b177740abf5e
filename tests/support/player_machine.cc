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
	if (process > 0 && !ended) {
		kill(process, SIGKILL);
		waitpid(process, nullptr, 0);
	}
	keep_own_log();
}

void player_machine_t::keep_own_log() const
{
	std::error_code ignored;
	if (!own_log.empty() && std::filesystem::exists(log_path(), ignored)) {
		std::filesystem::copy_file(
		    log_path(), shots + name + ".log", std::filesystem::copy_options::overwrite_existing, ignored);
	}
}

void player_machine_t::start(const std::string &arguments, const std::string &own_log)
{
	keep_own_log();
	this->own_log = own_log;
	std::error_code ignored;
	std::filesystem::remove(log_path(), ignored);
	const std::string output = shots + name + (own_log.empty() ? ".log" : ".out");
	const std::string program = dir.path("program/");
	// A server has no display at all; a client has its own, and SDL talks to it alone.
	const std::string display = screen.w > 0
	    ? "DISPLAY=" + x->get_display() +
	        " SDL_VIDEODRIVER=x11 SDL_VIDEO_X11_XRANDR=0 DBUS_SESSION_BUS_ADDRESS=disabled: XMODIFIERS="
	    : "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";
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
		_exit(127);
	}
}

bool player_machine_t::running() const
{
	if (process <= 0 || ended) {
		return false;
	}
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
		if (!wait_until([&] { return !running(); }, seconds)) {
			kill(process, SIGKILL);
			waitpid(process, &status, 0);
			ended = true;
			keep_own_log();
			return -1;
		}
	}
	keep_own_log();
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
	for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) {
		n++;
	}
	return n;
}

bool player_machine_t::wait_for(const std::string &text, int seconds, int times) const
{
	bool found = false;
	wait_until([&] { return (found = count(text) >= times) || !running(); }, seconds);
	return found;
}

uint32 player_machine_t::pixel(scr_coord p) const
{
	return x ? x->get_pixel(p) : 0;
}

void player_machine_t::xdotool(const std::string &actions) const
{
	const std::string command = "DISPLAY=" + x->get_display() + " xdotool " + actions;
	EXPECT_EQ(run_command(command).status, 0) << name << ": " << command;
}

std::string player_machine_t::at(scr_coord p)
{
	return std::to_string(p.x) + " " + std::to_string(p.y);
}

void player_machine_t::click(scr_coord p) const
{
	xdotool("mousemove " + at(p) + " sleep 0.4 mousedown 1 sleep 0.2 mouseup 1 sleep 1");
}

void player_machine_t::drag(scr_coord from, scr_coord to, int steps) const
{
	// As a player's hand: a few pixels on the start tile first, for over a second, so that a game slow to take the
	// events still finds the pointer there; the first move goes with the press.
	std::string actions = "mousemove " + at(from) + " sleep 0.3 mousedown 1 mousemove " + at({from.x + 1, from.y}) +
	    " sleep 0.2";
	for (int i = 2; i <= 4; i++) {
		actions += " mousemove " + at({from.x + i, from.y}) + " sleep 0.3";
	}
	for (int i = 1; i <= steps; i++) {
		actions += " mousemove " + at({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps}) +
		    " sleep 0.15";
	}
	// The same on the end tile before the release, which ends the drag there.
	xdotool(actions + " sleep 0.3 mousemove " + at({to.x + 1, to.y}) + " sleep 0.3 mousemove " + at(to) +
	    " sleep 0.5 mouseup 1 sleep 0.5");
}

void player_machine_t::type(const std::string &text) const
{
	// xdotool types everything after the text's start, so the text goes last.
	xdotool("type --delay 120 '" + text + "'");
}

void player_machine_t::key(const std::string &keys) const
{
	xdotool("key " + keys + " sleep 0.5");
}

void player_machine_t::move_window(scr_coord grip, scr_coord to, const std::function<bool()> &arrived) const
{
	// A move taken more than 400 ms after the press becomes a button repeat, which starts no move: the first move
	// goes with the press, and the button stays down until the window has arrived.
	const scr_coord half = {(grip.x + to.x) / 2, (grip.y + to.y) / 2};
	xdotool("mousemove " + at(grip) + " sleep 0.3 mousedown 1 mousemove " + at({grip.x + 1, grip.y}) +
	    " sleep 0.2 mousemove " + at(half) + " sleep 0.2 mousemove " + at(to) + " sleep 0.3");
	wait_until(arrived, 60);
	xdotool("mouseup 1 sleep 0.5");
}

void player_machine_t::move_away() const
{
	// The tool's marker follows the pointer over the map and stays where it left the map: in the bottom left
	// corner first.
	xdotool("mousemove " + at({12, scr_coord_val(screen.h - 48)}) + " sleep 0.3 mousemove " +
	    at({scr_coord_val(screen.w / 2), scr_coord_val(screen.h - 6)}) + " sleep 0.5");
}

void player_machine_t::shot(const std::string &picture) const
{
	EXPECT_TRUE(x->save_bmp(shots + name + "_" + picture + ".bmp", screen)) << name << ": " << picture;
}

scr_rect player_machine_t::opened(const std::string &title, int nth, int seconds) const
{
	const std::string key = "create_win():\t\"" + title + "\" at ";
	if (!wait_for(key, seconds, nth)) {
		return scr_rect();
	}
	const std::string all = log();
	size_t found = std::string::npos;
	for (int i = 0; i < nth; i++) {
		found = all.find(key, found == std::string::npos ? 0 : found + key.size());
	}
	scr_rect r;
	EXPECT_EQ(sscanf(all.c_str() + found + key.size(), "%d,%d, %dx%d", &r.x, &r.y, &r.w, &r.h), 4)
	    << name << ": " << title;
	return r;
}

std::vector<std::pair<int, int>> player_machine_t::column_runs(
    scr_coord_val column, int top, int bottom, scr_coord background) const
{
	const uint32 stripe_a = pixel(background), stripe_b = pixel({background.x, scr_coord_val(background.y + 1)});
	std::vector<std::pair<int, int>> runs;
	for (int y = top; y <= bottom; y++) {
		const uint32 p = pixel({column, scr_coord_val(y)});
		if (p == stripe_a || p == stripe_b) {
			continue;
		}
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
	for (int i = 0; i < seconds * 10; i++) {
		if (shown()) {
			return true;
		}
		usleep(100000);
	}
	return shown();
}
