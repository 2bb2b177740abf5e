/*
 * Shows the options of a computer player and turns clicks into short text commands for the company
 * tool. The constructor casts the player to ai_t; for a company that is not one, ai stays null and
 * only the speed field is built. While it builds the toggles it briefly flips each flag to learn
 * whether the player accepts the change. Later clicks leave the flags alone: they go through send,
 * and draw reads the flags back each time.
 */
#include "gui/ai_option_t.h"

#include <algorithm>
#include <cstdio>

#include "dataobj/translator.h"
#include "display/velgraph16.h"
#include "gui/components/gui_label.h"
#include "gui/gui_theme.h"
#include "player/ai.h"
#include "veltool.h"
#include "veltool_command.h"
#include "velworld.h"

namespace {

const char *const transport_names[ai_option_t::TRANSPORTS] = {"road vehicle", "rail car", "water vehicle", "airplane"};

} // namespace

bool ai_option_t::has_transport(const ai_t *ai, transport_t t)
{
	// AIR takes the default branch, as would TRANSPORTS or a larger value.
	switch (t) {
	case ROAD: return ai->has_road_transport();
	case RAIL: return ai->has_rail_transport();
	case SHIP: return ai->has_ship_transport();
	default: return ai->has_air_transport();
	}
}

void ai_option_t::set_transport(ai_t *ai, transport_t t, bool yes)
{
	switch (t) {
	case ROAD: ai->set_road_transport(yes); break;
	case RAIL: ai->set_rail_transport(yes); break;
	case SHIP: ai->set_ship_transport(yes); break;
	default: ai->set_air_transport(yes); break;
	}
}

ai_option_t::ai_option_t(player_t *player) :
    gui_frame_t(translator::translate("Configure AI"), player), ai(dynamic_cast<ai_t *>(player))
{
	set_table_layout(1, 0);
	new_component<gui_label_t>("construction speed", gui_theme_t::gui_color_text);
	// A speed outside the range is clamped for the field only: 10 shows as 25, while the player
	// keeps 10.
	const sint32 speed = ai ? std::clamp(ai->get_construction_speed(), MIN_SPEED, MAX_SPEED) : MIN_SPEED;
	speed_input.init(speed, MIN_SPEED, MAX_SPEED, gui_numberinput_t::POWER2, false, 5);
	speed_input.add_listener(this);
	add_component(&speed_input);
	for (int i = 0; i < TRANSPORTS && ai; i++) {
		const auto t = transport_t(i);
		button_t &b = toggles[i];
		b.init(button_t::checkbox | button_t::keeps_state, transport_names[i]);
		// The probe asks the computer player itself and leaves it as it was.
		const bool before = has_transport(ai, t);
		b.pressed = before;
		set_transport(ai, t, !before);
		// The flag did not move, so it is fixed: fixed off leaves the toggle out, fixed on shows
		// it disabled.
		if (has_transport(ai, t) == before) {
			if (!before) {
				continue;
			}
			b.disable();
		}
		else {
			set_transport(ai, t, before);
		}
		offered[i] = true;
		b.add_listener(this);
		add_component(&b);
	}
	reset_min_windowsize();
	// Room for the title beside the gadgets, which the narrow column would cut.
	const scr_coord_val title = scr_coord_val(display_calc_proportional_string_len_width(get_name()) +
	                                          4 * gui_theme_t::gui_titlebar_height);
	set_min_windowsize(scr_size(std::max(get_min_windowsize().w, title), get_min_windowsize().h));
	set_windowsize(get_min_windowsize());
}

void ai_option_t::send(const char *command) const
{
	// Static because default_param still points here after the return, while the caller's command
	// is a local array. The next command overwrites it.
	static char param[64];
	snprintf(param, sizeof(param), "%s", command);
	// The low twelve bits of the ID are the index into simple_tool; a table too short for it gives
	// null, and the command is dropped.
	tool_t *tool = tool_t::simple_tool.get_count() > (tool_change_player_t::ID & 0xFFF)
	                   ? tool_t::simple_tool[tool_change_player_t::ID & 0xFFF]
	                   : nullptr;
	karte_t *world = karte_t::world;
	if (tool && world) {
		tool->default_param = param;
		world->set_tool(tool, world->get_active_player());
	}
}

bool ai_option_t::action_triggered(gui_action_creator_t *comp, value_t value)
{
	if (!ai) {
		return true;
	}
	char command[64];
	if (comp == &speed_input) {
		snprintf(command, sizeof(command), "s,%u,%ld", unsigned(ai->get_player_nr()), long(value.i));
		send(command);
		return true;
	}
	for (int i = 0; i < TRANSPORTS; i++) {
		if (comp == &toggles[i]) {
			// With keeps_state the click has not changed pressed, so the wish is its opposite.
			// Switching rail off for player 3 sends "t,3,1,0".
			const int wanted = toggles[i].pressed ? 0 : 1;
			snprintf(command, sizeof(command), "t,%u,%d,%d", unsigned(ai->get_player_nr()), i, wanted);
			send(command);
			toggles[i].pressed = has_transport(ai, transport_t(i));
			return true;
		}
	}
	return true;
}

void ai_option_t::draw(scr_coord pos, scr_size size)
{
	// In a network game the change arrives at a later step.
	if (ai) {
		for (int i = 0; i < TRANSPORTS; i++) {
			toggles[i].pressed = has_transport(ai, transport_t(i));
		}
	}
	gui_frame_t::draw(pos, size);
}
