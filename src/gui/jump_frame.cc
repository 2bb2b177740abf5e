/*
 * Moves the main view to typed coordinates and keeps the settings of the automatic jump. The text
 * field edits buf, which jump() parses when either the field or the button reports an action. The
 * automatic jump's settings are static, so they outlive the dialog and a newly opened one starts
 * from them.
 */
#include "gui/jump_frame.h"

#include <cstdio>
#include <cstring>

#include "dataobj/translator.h"
#include "display/viewport.h"
#include "gui/components/gui_textarea.h"
#include "gui/gui_theme.h"
#include "velworld.h"

jump_frame_t::jump_frame_t() : gui_frame_t(translator::translate("Jump to"))
{
	set_table_layout(1, 0);
	const karte_t *world = karte_t::world;
	// Without a world or viewport the field starts at 0,0.
	const koord centre = world && world->get_viewport() ? world->get_viewport()->get_world_position() : koord(0, 0);
	snprintf(buf, sizeof(buf), "%i,%i", centre.x, centre.y);
	input.set_text(buf, 62);
	input.add_listener(this);
	add_component(&input);

	new_component<gui_divider_t>();
	jump_button.init(button_t::round_box, "Jump to");
	jump_button.add_listener(this);
	add_component(&jump_button);
	new_component<gui_divider_t>();

	strcpy(auto_jump_countdown_char, "-----");
	add_table(3, 1);
	auto_jump_button.init(button_t::checkbox | button_t::keeps_state, "AutoJump ");
	auto_jump_button.pressed = auto_jump;
	auto_jump_button.add_listener(this);
	add_component(&auto_jump_button);
	countdown.set_text_pointer(auto_jump_countdown_char);
	countdown.set_color(gui_theme_t::gui_color_text);
	add_component(&countdown);
	interval.init(auto_jump_interval, 5, 65535, 1, true, 5);
	interval.add_listener(this);
	add_component(&interval);
	end_table();

	set_focus(&input);
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

void jump_frame_t::jump()
{
	karte_t *world = karte_t::world;
	if (!world || !world->get_viewport()) {
		return;
	}
	sint16 x = 0, y = 0;
	// Both numbers start at 0, so a text of "12" means tile 12,0.
	sscanf(buf, "%hd,%hd", &x, &y);
	// On a map 256 tiles wide, x = 255 is the last one accepted.
	if (x < 0 || y < 0 || x >= world->get_size().x || y >= world->get_size().y) {
		return;
	}
	const koord k(x, y);
	world->get_viewport()->change_world_position(koord3d(k, world->min_hgt(k)));
}

bool jump_frame_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	if (comp == &input || comp == &jump_button) {
		jump();
	}
	else if (comp == &auto_jump_button) {
		// The static flag is what counts; the button's pressed state is copied from it.
		auto_jump = !auto_jump;
		auto_jump_button.pressed = auto_jump;
		auto_jump_base_time = time(nullptr);
	}
	else if (comp == &interval) {
		auto_jump_interval = uint16(interval.get_value());
		// A new interval also restarts the base time, so it is measured from now and not from an
		// earlier start.
		auto_jump_base_time = time(nullptr);
	}
	return true;
}
