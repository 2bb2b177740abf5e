/*
 * Edits the spacing and two switches of a signal building tool for one player: the constructor
 * fetches them from the tool, and each action hands all three back together.
 */
#include "gui/signal_spacing.h"

#include "dataobj/translator.h"
#include "veltool_roadsign.h"

signal_spacing_frame_t::signal_spacing_frame_t(player_t *player, tool_build_roadsign_t *tool)
    : gui_frame_t(translator::translate("set signal spacing")), player(player), tool(tool)
{
	// Comes first, since the field and both buttons start from these values.
	tool->get_values(player, signal_spacing, remove, replace);
	set_table_layout(3, 0);
	signal_label.set_text("signal spacing");
	add_component(&signal_label);
	new_component<gui_fill_t>();
	signal_spacing_inp.init(signal_spacing, 1, 50, 1, true, 3);
	signal_spacing_inp.add_listener(this);
	add_component(&signal_spacing_inp);

	remove_button.init(button_t::square_state, "remove interm. signals");
	remove_button.pressed = remove;
	remove_button.add_listener(this);
	add_component(&remove_button, 3);
	replace_button.init(button_t::square_state, "replace other signals");
	replace_button.pressed = replace;
	replace_button.add_listener(this);
	add_component(&replace_button, 3);

	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

bool signal_spacing_frame_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	if (comp == &signal_spacing_inp) {
		// The field's limits of 1 to 50 keep the value within uint8.
		signal_spacing = uint8(signal_spacing_inp.get_value());
	}
	else if (comp == &remove_button) {
		// The member decides and the button is set to match it, so the two must change together.
		remove = !remove;
		remove_button.pressed = remove;
	}
	else if (comp == &replace_button) {
		replace = !replace;
		replace_button.pressed = replace;
	}
	tool->set_values(player, signal_spacing, remove, replace);
	return true;
}
