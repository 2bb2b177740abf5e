/*
 * Edits the road options of one build tool, writing each change into that tool at once. The three
 * constructors differ in the tool pointer and tool_kind they set, then share init(), which reads
 * the tool's current values into the controls. From there action_triggered() updates the controls,
 * and store() writes mode and flags back through the pointer that tool_kind selects. The chosen
 * mode is static, so these windows share it and opening one overwrites it.
 */
#include "gui/overtaking_mode.h"

#include "dataobj/translator.h"
#include "gui/components/gui_textarea.h"
#include "veltool_bridge.h"
#include "veltool_way.h"

const char overtaking_mode_frame_t::mode_name[MODE_COUNT][20] = {
    "halt mode", "oneway", "twoway", "only loading convoi", "prohibited", "inverted"};

overtaking_mode_frame_t::overtaking_mode_frame_t(player_t *player, tool_build_way_t *tool, bool show_avoid_cityroad)
    : gui_frame_t(translator::translate("Road Configuration")), tool_kind(0), way_tool(tool)
{
	// tool_kind and way_tool must be set before this call, since init() reads both to offer and
	// fill the height offset.
	init(player, tool->overtaking_mode, tool->street_flags, show_avoid_cityroad);
}

overtaking_mode_frame_t::overtaking_mode_frame_t(player_t *player, tool_build_bridge_t *tool)
    : gui_frame_t(translator::translate("Road Configuration")), tool_kind(1), bridge_tool(tool)
{
	init(player, tool->overtaking_mode, tool->street_flags, false);
}

overtaking_mode_frame_t::overtaking_mode_frame_t(player_t *player, tool_build_tunnel_t *tool)
    : gui_frame_t(translator::translate("Road Configuration")), tool_kind(2), tunnel_tool(tool)
{
	init(player, tool->overtaking_mode, tool->street_flags, false);
}

void overtaking_mode_frame_t::init(player_t *p, sint32 mode, unsigned char street_flags, bool show_avoid_cityroad)
{
	player = p;
	overtaking_mode = mode;
	remove_all();
	set_table_layout(1, 0);
	for (int i = 0; i < MODE_COUNT; i++) {
		mode_buttons[i].init(button_t::square_state, mode_name[i]);
		// Button i stands for mode i - 1, since modes start at -1: mode 1 presses button 2,
		// "twoway".
		mode_buttons[i].pressed = overtaking_mode == i - 1;
		mode_buttons[i].add_listener(this);
		add_component(&mode_buttons[i]);
	}
	new_component<gui_divider_t>();
	avoid_cityroad_button.init(button_t::checkbox | button_t::keeps_state, "avoid becoming cityroad");
	avoid_cityroad_button.pressed = (street_flags & 1) != 0;
	avoid_cityroad_button.add_listener(this);
	// Visibility also tells store() whether the box counts, so it is set for every tool kind, even
	// where the box never joins the layout.
	avoid_cityroad_button.set_visible(tool_kind == 0 && show_avoid_cityroad);
	if (avoid_cityroad_button.is_visible()) {
		add_component(&avoid_cityroad_button);
	}
	citycar_no_entry_button.init(button_t::checkbox | button_t::keeps_state, "citycars do not enter");
	citycar_no_entry_button.pressed = (street_flags & 2) != 0;
	citycar_no_entry_button.add_listener(this);
	add_component(&citycar_no_entry_button);
	if (tool_kind == 0 && !show_avoid_cityroad) {
		new_component<gui_divider_t>();
		add_table(2, 1);
		height_offset_label.set_text("height offset");
		add_component(&height_offset_label);
		// The range 0 to 32 fits the uint8 that action_triggered() writes back.
		height_offset.init(way_tool->height_offset, 0, 32, 1, false);
		height_offset.add_listener(this);
		add_component(&height_offset);
		end_table();
	}
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

bool overtaking_mode_frame_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	bool handled = false;
	for (int i = 0; i < MODE_COUNT; i++) {
		if (comp == &mode_buttons[i]) {
			overtaking_mode = i - 1;
			for (int j = 0; j < MODE_COUNT; j++) {
				mode_buttons[j].pressed = j == i;
			}
			handled = true;
		}
	}
	// The boxes are ticked here, so that the space key ticks them as a click does.
	if (comp == &avoid_cityroad_button || comp == &citycar_no_entry_button) {
		button_t &box = comp == &avoid_cityroad_button ? avoid_cityroad_button : citycar_no_entry_button;
		box.pressed = !box.pressed;
		handled = true;
	}
	else if (comp == &height_offset && tool_kind == 0) {
		way_tool->height_offset = uint8(height_offset.get_value());
		handled = true;
	}
	if (handled) {
		store();
	}
	return handled;
}

void overtaking_mode_frame_t::store()
{
	// Bit 0 is the city road box and bit 1 the city car box, so both ticked give 3. A hidden city
	// road box gives 0 whatever its tick, so the first change made in such a window clears that
	// bit in the tool.
	const uint8 flags = uint8((avoid_cityroad_button.is_visible() && avoid_cityroad_button.pressed ? 1 : 0) |
	    (citycar_no_entry_button.pressed ? 2 : 0));
	switch (tool_kind) {
	case 0:
		way_tool->overtaking_mode = overtaking_mode;
		way_tool->street_flags = flags;
		break;
	case 1:
		bridge_tool->overtaking_mode = overtaking_mode;
		bridge_tool->street_flags = flags;
		break;
	default:
		tunnel_tool->overtaking_mode = overtaking_mode;
		tunnel_tool->street_flags = flags;
		break;
	}
}
