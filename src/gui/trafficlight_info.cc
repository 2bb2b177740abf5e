/*
 * Edits one traffic light through tool commands: a control's change goes out as a text parameter,
 * and the controls are filled from the sign itself, never from what was typed.
 */
#include "gui/trafficlight_info.h"

#include <cstdio>

#include "obj/roadsign.h"
#include "veltool_command.h"

trafficlight_info_t::trafficlight_info_t(roadsign_t *sign) : obj_infowin_t(sign), sign(sign)
{
	add_table(3, 5);
	const uint8 values[3] = {sign->get_ticks_ns(), sign->get_ticks_ow(), sign->get_ticks_offset()};
	for (int i = 0; i < 3; i++) {
		phase[i].init(values[i], 1, 255, 1, false, 3);
		phase[i].add_listener(this);
		add_component(&phase[i]);
	}
	const char *const directions[4] = {"nord", "ost", "sued", "west"};
	for (int k = 0; k < 4; k++) {
		// The box in row k for the first phase carries the label; its partner k + 4 for the second
		// phase stands unlabelled beside it.
		open_dir[k].init(button_t::checkbox | button_t::keeps_state, directions[k]);
		open_dir[k + 4].init(button_t::checkbox | button_t::keeps_state, "");
		for (int b : {k, k + 4}) {
			open_dir[b].add_listener(this);
			add_component(&open_dir[b]);
		}
		new_component<gui_empty_t>();
	}
	end_table();
	update_data();
	recalc_size();
}

void trafficlight_info_t::update_data()
{
	phase[0].set_value(sign->get_ticks_ns());
	phase[1].set_value(sign->get_ticks_ow());
	phase[2].set_value(sign->get_ticks_offset());
	for (int k = 0; k < 8; k++) {
		open_dir[k].pressed = (sign->get_phase_dirs() >> k) & 1;
	}
}

bool trafficlight_info_t::action_triggered(gui_action_creator_t *comp, value_t value)
{
	constexpr uint16 TOOL = tool_change_traffic_light_t::ID & 0xFFF;
	char param[256];
	const char *at = sign->get_pos().get_str();
	// Modes of the tool: 1 first phase, 0 second phase, 2 offset.
	const int modes[3] = {1, 0, 2};
	for (int i = 0; i < 3; i++) {
		if (comp == &phase[i]) {
			snprintf(param, sizeof(param), "%s,%i,%i", at, modes[i], int(value.i));
			send_simple_tool(TOOL, param);
			return true;
		}
	}
	for (int k = 0; k < 8; k++) {
		if (comp == &open_dir[k]) {
			// The whole mask is sent with one bit flipped: with directions 5 and k = 2, 5 ^ 4 = 1
			// closes that direction.
			snprintf(param, sizeof(param), "%s,3,%i", at, sign->get_phase_dirs() ^ (1 << k));
			send_simple_tool(TOOL, param);
			// The boxes show what the sign holds now, so a change not carried out leaves them as
			// they were.
			for (int b = 0; b < 8; b++) {
				open_dir[b].pressed = (sign->get_phase_dirs() >> b) & 1;
			}
			return true;
		}
	}
	return true;
}
