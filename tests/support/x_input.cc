#include "support/x_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "support/test_support.h"

void x_input_t::xdotool(const std::string &actions) const
{
	const std::string command = "DISPLAY=" + display + " xdotool " + actions;
	EXPECT_EQ(run_command(command).status, 0) << who << (who.empty() ? "" : ": ") << command;
}

std::string x_input_t::at(scr_coord p)
{
	return std::to_string(p.x) + " " + std::to_string(p.y);
}

void x_input_t::click(scr_coord p) const
{
	xdotool("mousemove " + at(p) + " sleep 0.4 mousedown 1 sleep 0.2 mouseup 1 sleep 1");
}

void x_input_t::drag(scr_coord from, scr_coord to, int steps) const
{
	// The game takes the start from the first move with the button held, so the hand moves a few pixels on the
	// start tile first, for over a second: a game slow to take the events still finds the pointer there. The first
	// move goes with the press (see move_window).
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

void x_input_t::move_window(scr_coord grip, scr_coord to, const std::function<bool()> &arrived) const
{
	// The game stamps an event with its own clock when it takes it, and a loaded machine takes the events of a slow
	// hand in frames far apart: a move taken more than 400 ms after the press becomes a button repeat, which starts
	// no move, and a move taken with the release gives way to it, which leaves the window short of its place. So the
	// first move goes with the press, and the button stays down until the window has arrived: while it is held,
	// the repeats carry the window to the pointer.
	const scr_coord half = {(grip.x + to.x) / 2, (grip.y + to.y) / 2};
	xdotool("mousemove " + at(grip) + " sleep 0.3 mousedown 1 mousemove " + at({grip.x + 1, grip.y}) +
	    " sleep 0.2 mousemove " + at(half) + " sleep 0.2 mousemove " + at(to) + " sleep 0.3");
	wait_until(arrived, 60);
	xdotool("mouseup 1 sleep 0.5");
}

void x_input_t::type(const std::string &text) const
{
	// xdotool types everything after the text's start, so the text goes last.
	xdotool("type --delay 120 '" + text + "'");
}

void x_input_t::key(const std::string &keys) const
{
	xdotool("key " + keys + " sleep 0.5");
}

bool wait_until(const std::function<bool()> &shown, int seconds)
{
	for (int i = 0; i < seconds * 10; i++) {
		if (shown()) {
			return true;
		}
		usleep(100000);
	}
	return shown();
}

scr_rect window_opened(const std::string &log, const std::string &title, int nth)
{
	const std::string key = "create_win():\t\"" + title + "\" at ";
	size_t found = std::string::npos;
	for (int i = 0; i < nth; i++) {
		found = log.find(key, found == std::string::npos ? 0 : found + key.size());
		if (found == std::string::npos) {
			return scr_rect();
		}
	}
	scr_rect r;
	EXPECT_EQ(sscanf(log.c_str() + found + key.size(), "%d,%d, %dx%d", &r.x, &r.y, &r.w, &r.h), 4) << title;
	return r;
}
