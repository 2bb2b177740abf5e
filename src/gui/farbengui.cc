/*
 * Builds a window with two blocks of 28 colour buttons, one block per company colour, and turns a
 * click into a new colour pair for the company. The constructor surveys the other companies first,
 * so that ramps they use carry an X, and fills both blocks in one loop. action_triggered finds the
 * clicked button by its pointer, moves the pressed mark within that block, stores the pair as a
 * default and applies it, directly or through a tool in a network game. The player must not be
 * null.
 */
#include "gui/farbengui.h"

#include <algorithm>
#include <cstdio>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "descriptor/skin_desc.h"
#include "display/velcolor.h"
#include "gui/components/gui_image.h"
#include "gui/components/gui_label.h"
#include "gui/gui_theme.h"
#include "player/velplayer.h"
#include "velskin.h"
#include "veltool.h"
#include "veltool_command.h"
#include "velworld.h"

// Takes the larger of the theme's button height and the width of an X, so the mark fits the
// square.
choose_color_button_t::choose_color_button_t()
    : side(std::max<scr_coord_val>(gui_theme_t::gui_button_size.h, display_get_char_width('X')))
{
}

farbengui_t::farbengui_t(player_t *player) : gui_frame_t(translator::translate("Farbe"), player), player(player)
{
	set_table_layout(1, 0);
	add_table(2, 1);
	info_buf.printf("%s", translator::translate("COLOR_CHOOSE\n"));
	info_area = new_component<gui_textarea_t>(&info_buf);
	info_area->recalc_size();
	const skin_desc_t *skin = skinverwaltung_t::color_options;
	new_component<gui_image_t>(skin ? skin->get_image_id(0) : IMG_EMPTY, player->get_player_nr(), 0, true);
	end_table();

	bool used_primary[RAMPS] = {}, used_secondary[RAMPS] = {};
	for (uint8 slot = 0; slot < player_t::MAX_PLAYER_COUNT; slot++) {
		const player_t *other = karte_t::world ? karte_t::world->get_player(slot) : nullptr;
		if (other && other != player) {
			// Eight neighbouring colour indices form one ramp, so index 43 marks ramp 5; indices
			// from 224 up are clamped to slot 27 to stay inside the array.
			used_primary[std::min(other->get_player_color1() / 8, RAMPS - 1)] = true;
			used_secondary[std::min(other->get_player_color2() / 8, RAMPS - 1)] = true;
		}
	}
	const struct {
		const char *title;
		choose_color_button_t **buttons;
		const bool *used;
		uint8 current;
	} sets[2] = {{"Your primary color:", primary_buttons, used_primary, player->get_player_color1()},
	    {"Your secondary color:", secondary_buttons, used_secondary, player->get_player_color2()}};
	for (const auto &[title, buttons, used, current] : sets) {
		new_component<gui_label_t>(title, gui_theme_t::gui_color_text);
		add_table(14, 2);
		for (int k = 0; k < RAMPS; k++) {
			buttons[k] = new_component<choose_color_button_t>();
			buttons[k]->init(button_t::box_state, used[k] ? "X" : " ");
			// The button shows the fifth of its ramp's eight shades: index 28 for ramp 3, while a
			// click stores index 24.
			buttons[k]->background_color = color_idx_to_rgb(PIXVAL(8 * k + 4));
			buttons[k]->pressed = current / 8 == k;
			buttons[k]->add_listener(this);
		}
		end_table();
	}
	reset_min_windowsize();
}

bool farbengui_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	for (int k = 0; k < RAMPS; k++) {
		const bool primary = comp == primary_buttons[k];
		if (!primary && comp != secondary_buttons[k]) {
			continue;
		}
		choose_color_button_t **row = primary ? primary_buttons : secondary_buttons;
		for (int i = 0; i < RAMPS; i++) {
			row[i]->pressed = i == k;
		}
		// Replaces one colour and reads the other back from the player: ramp 5 in the primary
		// block gives c1 = 40 and leaves c2 alone.
		const uint8 c1 = primary ? uint8(8 * k) : player->get_player_color1();
		const uint8 c2 = primary ? player->get_player_color2() : uint8(8 * k);
		env_t::default_settings.set_default_player_color(player->get_player_nr(), c1, c2);
		karte_t *world = karte_t::world;
		const uint16 change_player = tool_change_player_t::ID & 0xFFF;
		if (env_t::networkmode && world && tool_t::simple_tool.get_count() > change_player) {
			// Every machine draws the company alike: the colours change through the company's command.
			static char param[32];
			snprintf(param, sizeof(param), "c,%u,%u,%u", unsigned(player->get_player_nr()), unsigned(c1), unsigned(c2));
			tool_t *tool = tool_t::simple_tool[change_player];
			tool->default_param = param;
			world->set_tool(tool, player);
		}
		else {
			player->set_player_color(c1, c2);
		}
		return true;
	}
	return false;
}
