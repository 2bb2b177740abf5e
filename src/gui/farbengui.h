// The company colour chooser: one of 28 colour ramps each for the primary and the secondary colour.
#pragma once

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_textarea.h"
#include "gui/gui_frame.h"
#include "utils/cbuffer_t.h"

class player_t;

/// A square colour button.
class choose_color_button_t : public button_t {
public:
	choose_color_button_t();
	scr_size get_min_size() const override { return scr_size(side, side); }

private:
	scr_coord_val side;
};

class farbengui_t : public gui_frame_t, public action_listener_t {
public:
	// Ramp k covers colour indices 8 * k to 8 * k + 7, so the 28 ramps span 0 to 223.
	static constexpr int RAMPS = 28;

	explicit farbengui_t(player_t *player);

	const char *get_help_filename() const override { return "color.txt"; }
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	// k must lie between 0 and 27, as it indexes the array directly.
	choose_color_button_t *get_primary_button(int k) const { return primary_buttons[k]; }
	choose_color_button_t *get_secondary_button(int k) const { return secondary_buttons[k]; }

private:
	player_t *player;
	cbuffer_t info_buf;
	gui_textarea_t *info_area = nullptr;
	// Indexed by ramp and filled once by the constructor; action_triggered compares the sender of
	// a click with these pointers.
	choose_color_button_t *primary_buttons[RAMPS] = {};
	choose_color_button_t *secondary_buttons[RAMPS] = {};
};
