/*
 * Shows the permission bits of a sign as one checkbox per company slot and turns the owner's click
 * into a tool call that carries the new bits. The constructor leaves empty slots disabled and
 * without a listener, and update_data() sets the boxes from the sign's mask.
 */
#include "gui/privatesign_info.h"

#include <cstdio>

#include "obj/roadsign.h"
#include "player/velplayer.h"
#include "veltool_command.h"
#include "velworld.h"

privatesign_info_t::privatesign_info_t(roadsign_t *sign) : obj_infowin_t(sign), sign(sign)
{
	for (int i = 0; i < SLOTS; i++) {
		const player_t *player = karte_t::world ? karte_t::world->get_player(uint8(i)) : nullptr;
		players[i].init(button_t::checkbox | button_t::keeps_state, player ? player->get_name() : "");
		if (player) {
			players[i].add_listener(this);
		}
		else {
			players[i].disable();
		}
		add_component(&players[i]);
	}
	update_data();
	recalc_size();
}

void privatesign_info_t::update_data()
{
	const uint16 mask = sign->get_private_mask();
	for (int i = 0; i < SLOTS; i++) {
		players[i].pressed = (mask >> i) & 1;
	}
}

bool privatesign_info_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	karte_t *world = karte_t::world;
	if (!world || !sign->get_owner() || world->get_active_player() != sign->get_owner()) {
		return true;
	}
	for (int i = 0; i < SLOTS; i++) {
		if (comp != &players[i]) {
			continue;
		}
		const bool first = i < 8;
		const uint8 byte = first ? sign->get_ticks_ns() : sign->get_ticks_ow();
		// Slots 0 to 7 are the bits of the first byte, slots 8 to 14 are bits 0 to 6 of the
		// second: slot 10 flips bit 2, so a byte of 1 becomes 5.
		const uint8 changed = uint8(byte ^ (1 << (first ? i : i - 8)));
		char param[256];
		snprintf(param, sizeof(param), "%s,%i,%i", sign->get_pos().get_str(), first ? 1 : 0, int(changed));
		send_simple_tool(tool_change_traffic_light_t::ID & 0xFFF, param);
		players[i].pressed = (changed >> (first ? i : i - 8)) & 1;
	}
	return true;
}
