// The options of the sign and signal tool: the spacing of signals placed along a drag, and whether signals in
// between are removed or other signals replaced. Written straight into the tool on this machine.
#pragma once

#include "gui/components/gui_button.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_numberinput.h"
#include "gui/gui_frame.h"

class player_t;
class tool_build_roadsign_t;

class signal_spacing_frame_t : public gui_frame_t, public action_listener_t {
public:
	signal_spacing_frame_t(player_t *player, tool_build_roadsign_t *tool);

	bool action_triggered(gui_action_creator_t *comp, value_t value) override;
	const char *get_help_filename() const override { return "signal_spacing.txt"; }

	static inline uint8 signal_spacing = 2;
	static inline bool remove = true;
	static inline bool replace = true;

	gui_numberinput_t signal_spacing_inp;
	button_t remove_button, replace_button;

private:
	player_t *player;
	tool_build_roadsign_t *tool;
	gui_label_t signal_label;
};
