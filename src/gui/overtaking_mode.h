// The options of the road, road bridge and road tunnel tools: overtaking mode, the two street flags and, for
// elevated roads, the height offset. Written straight into the tool on this machine.
#pragma once

#include "gui/components/gui_button.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_numberinput.h"
#include "gui/gui_frame.h"

class player_t;
class tool_build_bridge_t;
class tool_build_tunnel_t;
class tool_build_way_t;

class overtaking_mode_frame_t : public gui_frame_t, public action_listener_t {
public:
	static constexpr int MODE_COUNT = 6;

	/// With the flag the city road option is offered; without it, for a way tool, the height offset.
	overtaking_mode_frame_t(player_t *player, tool_build_way_t *tool, bool show_avoid_cityroad);
	overtaking_mode_frame_t(player_t *player, tool_build_bridge_t *tool);
	overtaking_mode_frame_t(player_t *player, tool_build_tunnel_t *tool);

	void init(player_t *player, sint32 mode, unsigned char street_flags, bool show_avoid_cityroad);
	bool action_triggered(gui_action_creator_t *comp, value_t value) override;
	const char *get_help_filename() const override { return "overtaking_mode_frame.txt"; }

	/// The last chosen mode, -1 to 4.
	static inline sint32 overtaking_mode = 1;
	static const char mode_name[MODE_COUNT][20];

	button_t mode_buttons[MODE_COUNT];
	button_t avoid_cityroad_button, citycar_no_entry_button;
	gui_numberinput_t height_offset;

private:
	void store();

	player_t *player = nullptr;
	/// 0 way tool, 1 bridge tool, 2 tunnel tool.
	int tool_kind;
	tool_build_way_t *way_tool = nullptr;
	tool_build_bridge_t *bridge_tool = nullptr;
	tool_build_tunnel_t *tunnel_tool = nullptr;
	gui_label_t height_offset_label;
};
