/*
 * Lets a player choose an attraction or monument from a filtered, sorted list and place it with a
 * building tool. fill_list() collects the buildings of the ticked kinds and passes the selection
 * to change_item_info(), which updates the description, the rotations and the preview and arms the
 * tool. Row i of the list is entry i of building_descs, so both must be rebuilt together. The tool
 * and its parameter text are static and thus shared by all windows of this class.
 */
#include "gui/curiosity_edit.h"

#include <climits>
#include <cstring>

#include "bauer/hausbauer.h"
#include "dataobj/translator.h"
#include "display/velcolor.h"
#include "gui/citybuilding_edit.h"
#include "gui/gui_theme.h"
#include "veltool.h"
#include "veltool_factory_place.h"
#include "velworld.h"

// The tool is given a pointer into this buffer, so the buffer is static and outlives the window.
cbuffer_t curiosity_edit_frame_t::param_str;

namespace {

constexpr uint32 BUILD_HOUSE_TOOL = 22;

bool compare_building_desc_trans(const building_desc_t *a, const building_desc_t *b)
{
	return strcmp(translator::translate(a->get_name()), translator::translate(b->get_name())) < 0;
}

bool compare_building_desc(const building_desc_t *a, const building_desc_t *b)
{
	return strcmp(a->get_name(), b->get_name()) < 0;
}

} // namespace

tool_build_house_t &curiosity_edit_frame_t::haus_tool()
{
	static tool_build_house_t tool;
	return tool;
}

curiosity_edit_frame_t::curiosity_edit_frame_t(player_t *player)
    : extend_edit_gui_t(translator::translate("curiosity builder"), player)
{
	haus_tool().default_param = nullptr;
	copy_cursor(haus_tool(), BUILD_HOUSE_TOOL);
	const struct {
		button_t &button;
		const char *text;
		bool pressed;
	} kinds[] = {{city_attraction_button, "City attraction", true}, {land_attraction_button, "Land attraction", true},
	    {monument_button, "Monument", false}};
	for (const auto &[button, text, pressed] : kinds) {
		add_check_box(option_column, button, text, pressed);
	}
	add_rotation_row();
	option_column.end_table();
	// Until a building is chosen, the random rotation is the only choice.
	const uint8 random = gui_rotation_item_t::RANDOM;
	fill_rotations(&random, 1, 0);

	fill_list(show_translated_names);
	reset_min_windowsize();
}

void curiosity_edit_frame_t::fill_list(bool translate)
{
	building_descs.clear();
	const auto less = translate ? compare_building_desc_trans : compare_building_desc;
	const struct {
		const button_t &button;
		building_desc_t::btype kind;
	} kinds[] = {{city_attraction_button, building_desc_t::attraction_city},
	    {land_attraction_button, building_desc_t::attraction_land}, {monument_button, building_desc_t::monument}};
	for (const auto &[button, kind] : kinds) {
		if (!button.pressed) {
			continue;
		}
		if (const vector_tpl<const building_desc_t *> *list = hausbauer_t::get_list(kind)) {
			for (const building_desc_t *desc : *list) {
				if (passes_dates(desc->intro_date, desc->retire_date)) {
					insert_sorted(building_descs, desc, less);
				}
			}
		}
	}

	object_list.clear_elements();
	object_list.set_selection(-1);
	// The selection is found again by its descriptor, because its row number changes with the
	// filter and the sorting. If it has been filtered out, -1 remains and change_item_info() gives
	// up the tool.
	sint32 selected = -1;
	for (uint32 i = 0; i < building_descs.get_count(); i++) {
		const building_desc_t *desc = building_descs[i];
		const PIXVAL colour = desc->get_type() == building_desc_t::attraction_city ? color_idx_to_rgb(147)
		    : desc->get_type() == building_desc_t::attraction_land                 ? color_idx_to_rgb(136)
		                                                                           : color_idx_to_rgb(240);
		object_list.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
		    translate ? translator::translate(desc->get_name()) : desc->get_name(), colour);
		if (desc == selected_desc) {
			selected = sint32(i);
		}
	}
	object_list.set_selection(selected);
	change_item_info(object_list.get_selection());
}

void curiosity_edit_frame_t::change_item_info(int index)
{
	tool_build_house_t &tool = haus_tool();
	// Any index outside the list means no selection, be it -1 from the list or INT_MAX from
	// draw().
	if (index < 0 || uint32(index) >= building_descs.get_count()) {
		selected_desc = nullptr;
		give_up_tool(&tool);
		clear_building();
		relayout();
		return;
	}
	const building_desc_t *desc = building_descs[uint32(index)];
	// The description and the rotations are rebuilt only for another building. A changed rotation
	// also leads here with the same building, and refilling the choice would undo what the player
	// has just picked.
	if (desc != selected_desc) {
		info_buf.clear();
		selected_desc = desc;
		if (desc->get_type() == building_desc_t::monument) {
			info_buf.append(translator::translate("Monument"));
		}
		else if (desc->get_type() == building_desc_t::attraction_land) {
			info_buf.append(translator::translate("Land attraction"));
		}
		else {
			info_buf.printf("%s (%s: %i)", translator::translate("City attraction"), translator::translate("Bauzeit"),
			    int(desc->extra_data));
		}
		const uint16 mail = desc->get_type() == building_desc_t::attraction_land ? desc->level : desc->get_mail_level();
		append_building_info(info_buf, desc, mail);

		// Room for the random entry and up to 255 layouts.
		uint8 rotations[1 + 255];
		int count = 0;
		rotations[count++] = gui_rotation_item_t::RANDOM;
		for (uint8 layout = 0; layout < desc->layouts; layout++) {
			rotations[count++] = layout;
		}
		// The last argument is the entry to preselect. Four layouts give RANDOM, 0, 1, 2, 3 with
		// RANDOM chosen; a single layout gives RANDOM, 0 with the fixed layout 0 chosen, as there
		// is nothing to vary.
		fill_rotations(rotations, count, desc->layouts >= 2 ? 0 : 1);
	}
	const uint8 rotation = get_rotation();
	// A random rotation has no picture of its own, so the preview shows layout 0.
	building_preview.init(selected_desc, rotation == gui_rotation_item_t::RANDOM ? 0 : rotation);

	param_str.clear();
	// The parameter is the climate flag, one character for the rotation and the building's name,
	// without separators: the first two are one character each, so the name starts at the third.
	param_str.printf(
	    "%i%c%s", ignore_climates_button.pressed ? 1 : 0, rotation_char(rotation), selected_desc->get_name());
	select_tool(&tool, param_str.get_str());
	relayout();
}

bool curiosity_edit_frame_t::action_triggered(gui_action_creator_t *creator, value_t value)
{
	if (!toggle_kind(creator, {&city_attraction_button, &land_attraction_button, &monument_button}) &&
	    creator == &rotation_choice) {
		// Arms the tool anew, since the rotation is part of its parameter text.
		change_item_info(object_list.get_selection());
	}
	return extend_edit_gui_t::action_triggered(creator, value);
}

void curiosity_edit_frame_t::draw(scr_coord pos, scr_size size)
{
	// A monument can be built, by this tool or otherwise, while it is still selected here. It is
	// then deselected before the list is refilled; with selected_desc still set, fill_list() could
	// select it again.
	if (selected_desc && selected_desc->get_type() == building_desc_t::monument &&
	    !hausbauer_t::unbuilt_monuments.is_contained(selected_desc)) {
		change_item_info(INT_MAX);
		object_list.set_selection(-1);
		fill_list(show_translated_names);
	}
	extend_edit_gui_t::draw(pos, size);
}
