/*
 * Shows a signal's flag as one check box and answers a click by sending a tool command, not by
 * changing the signal itself; update_data() copies the flag into the box.
 */
#include "gui/signal_info.h"

#include <cstdio>

#include "obj/signal.h"
#include "veltool_command.h"

signal_info_t::signal_info_t(signal_t *sign) : obj_infowin_t(sign), sign(sign)
{
	parent_only.init(button_t::checkbox | button_t::keeps_state, "Require parent convoy to enter.");
	parent_only.add_listener(this);
	add_component(&parent_only);
	update_data();
	recalc_size();
}

void signal_info_t::update_data()
{
	parent_only.pressed = sign->get_parent_convoy_only();
}

bool signal_info_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	if (comp == &parent_only) {
		char param[256];
		// Asks for the opposite of the signal's present flag, whatever the box shows.
		snprintf(param, sizeof(param), "%s,%i,s", sign->get_pos().get_str(), sign->get_parent_convoy_only() ? 0 : 1);
		send_simple_tool(tool_change_roadsign_t::ID & 0xFFF, param);
	}
	return true;
}
