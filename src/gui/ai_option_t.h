// The options of a computer player: how fast it builds and which kinds of transport it may take up.
#pragma once

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_numberinput.h"
#include "gui/gui_frame.h"

class ai_t;
class player_t;

/// Changes go through the company command tool, so that a network game makes them on every machine. A kind of
/// transport that the computer player cannot take up is not offered; one it cannot give up is shown disabled.
class ai_option_t : public gui_frame_t, public action_listener_t {
public:
	enum transport_t { ROAD = 0, RAIL, SHIP, AIR, TRANSPORTS };
	static constexpr sint32 MIN_SPEED = 25, MAX_SPEED = 1000000;

	explicit ai_option_t(player_t *player);

	const char *get_help_filename() const override { return "players.txt"; }
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;
	void draw(scr_coord pos, scr_size size) override;

	button_t &get_toggle(transport_t t) { return toggles[t]; }
	/// Whether the toggle is part of the window.
	bool is_offered(transport_t t) const { return offered[t]; }
	gui_numberinput_t &get_speed_input() { return speed_input; }

	/// The flag of one kind of transport.
	static bool has_transport(const ai_t *ai, transport_t t);
	static void set_transport(ai_t *ai, transport_t t, bool yes);

private:
	/// Sends a company command for the computer player's slot.
	void send(const char *command) const;

	button_t toggles[TRANSPORTS];
	gui_numberinput_t speed_input;
	ai_t *ai;
	bool offered[TRANSPORTS] = {};
};
