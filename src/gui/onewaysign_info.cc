/*
 * Ticks two boxes from the two low bits of the sign's lane choice and turns a click into a tool
 * command, leaving the sign itself unchanged here.
 */
#include "gui/onewaysign_info.h"

#include <cstdio>

#include "obj/roadsign.h"
#include "veltool_command.h"

onewaysign_info_t::onewaysign_info_t(roadsign_t *sign) : obj_infowin_t(sign), sign(sign)
{
	add_table(2, 1);
	const char *const texts[2] = {"Left", "Right"};
	for (int i = 0; i < 2; i++) {
		direction[i].init(button_t::checkbox | button_t::keeps_state, texts[i]);
		direction[i].add_listener(this);
		add_component(&direction[i]);
	}
	end_table();
	update_data();
	recalc_size();
}

void onewaysign_info_t::update_data()
{
	for (int i = 0; i < 2; i++) {
		direction[i].pressed = (sign->get_lane_choice() >> i) & 1;
	}
}

bool onewaysign_info_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	for (int i = 0; i < 2; i++) {
		if (comp == &direction[i]) {
			char param[256];
			// The xor flips the clicked bit alone: at lane choice 3, a click on the second box
			// sends 1.
			snprintf(param, sizeof(param), "%s,%i,r", sign->get_pos().get_str(), sign->get_lane_choice() ^ (1 << i));
			send_simple_tool(tool_change_roadsign_t::ID & 0xFFF, param);
		}
	}
	return true;
}
