/*
 * Builds a one-number dialog whose changes pass from the input through action_triggered to the
 * register_val of the derived class, which writes them straight into its tool.
 */
#include "gui/simple_number_input.h"

#include "dataobj/translator.h"
#include "veltool_way.h"

simple_number_input_frame_t::simple_number_input_frame_t(
    const char *title, const char *text, unsigned char min, unsigned char max, unsigned char value)
    : gui_frame_t(translator::translate(title)), initial(value)
{
	set_table_layout(1, 0);
	add_table(2, 1);
	label.set_text(text);
	add_component(&label);
	input.init(value, min, max, 1, true);
	input.add_listener(this);
	add_component(&input);
	end_table();
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

bool simple_number_input_frame_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	if (comp == &input) {
		// Both limits are unsigned char, so a value kept between them loses nothing in the
		// narrowing.
		register_val(static_cast<unsigned char>(input.get_value()));
	}
	return true;
}

// In the initialisers `tool` means the parameter, not the member that is set afterwards; it is
// read at once for the start value, so it must not be null.
wayobj_spacing_frame_t::wayobj_spacing_frame_t(player_t *, tool_build_wayobj_t *tool)
    : simple_number_input_frame_t("set wayobj spacing", "wayobj spacing", 1, 50, tool->spacing), tool(tool)
{
}

void wayobj_spacing_frame_t::register_val(unsigned char value)
{
	tool->spacing = value;
}

height_offset_frame_t::height_offset_frame_t(player_t *, tool_build_way_t *tool)
    : simple_number_input_frame_t("set height offset", "height offset", 0, 32, tool->height_offset), tool(tool)
{
}

void height_offset_frame_t::register_val(unsigned char value)
{
	tool->height_offset = value;
}
