/*
 * Fills a sorted list with the city buildings that pass the kind boxes and the date filter, and
 * arms one shared build tool with whatever the player marks in it. A changed filter leads to
 * fill_list, which rebuilds the rows and hands the current selection to change_item_info. That
 * method refreshes text, rotations and preview, then passes the marked buildings and a parameter
 * string to the tool. Row numbers index building_descs directly, so the list and that vector must
 * always be filled together and in the same order.
 */
#include "gui/citybuilding_edit.h"

#include <cstring>

#include "bauer/hausbauer.h"
#include "dataobj/translator.h"
#include "display/velcolor.h"
#include "gui/gui_theme.h"
#include "player/velplayer.h"
#include "veltool.h"
#include "veltool_factory_place.h"
#include "velworld.h"

// Static, so the text handed to select_tool outlives the window that wrote it.
cbuffer_t citybuilding_edit_frame_t::param_str;

namespace {

constexpr uint32 BUILD_HOUSE_TOOL = 22;
/// A retirement in this month means the building never retires.
constexpr uint16 NEVER_RETIRES = 2999 * 12;

// Orders by translated name, then level, then kind. Two buildings with the same name at levels 3
// and 5 give a difference of -2, so the first goes ahead.
bool compare_building_desc_trans(const building_desc_t *a, const building_desc_t *b)
{
	int diff = strcmp(translator::translate(a->get_name()), translator::translate(b->get_name()));
	if (diff == 0) {
		diff = int(a->level) - int(b->level);
	}
	if (diff == 0) {
		diff = int(a->get_type()) - int(b->get_type());
	}
	return diff < 0;
}

// Used for untranslated names: level decides first, then kind, and the name only settles what is
// still equal.
bool compare_building_desc(const building_desc_t *a, const building_desc_t *b)
{
	int diff = int(a->level) - int(b->level);
	if (diff == 0) {
		diff = int(a->get_type()) - int(b->get_type());
	}
	if (diff == 0) {
		diff = strcmp(a->get_name(), b->get_name());
	}
	return diff < 0;
}

} // namespace

void append_building_info(cbuffer_t &buf, const building_desc_t *desc, uint16 mail_level)
{
	buf.append("\n\n");
	buf.append(translator::translate(desc->get_name()));
	buf.printf("\n\n%s: %i\n", translator::translate("Passagierrate"), int(desc->level));
	buf.printf("%s: %i\n", translator::translate("Postrate"), int(mail_level));
	// Dates count months, so dividing by 12 yields the year: 1930 * 12 + 5 = 23165 gives 1930.
	buf.printf("%s%u", translator::translate("\nBauzeit von"), unsigned(desc->intro_date / 12));
	if (desc->retire_date != NEVER_RETIRES) {
		buf.printf("%s%u", translator::translate("\nBauzeit bis"), unsigned(desc->retire_date / 12));
	}
	buf.append("\n");
	if (const char *author = desc->get_author_text(); author && *author) {
		buf.append("\n");
		buf.printf(translator::translate("Constructed by %s"), author);
		buf.append("\n");
	}
}

// Built on the first call and shared by every window of this class, so its settings survive the
// closing of a window.
tool_build_house_t &citybuilding_edit_frame_t::haus_tool()
{
	static tool_build_house_t tool;
	return tool;
}

citybuilding_edit_frame_t::citybuilding_edit_frame_t(player_t *player) :
    extend_edit_gui_t(translator::translate("citybuilding builder"), player)
{
	// The shared tool may still hold the parameter of an earlier window.
	haus_tool().default_param = nullptr;
	copy_cursor(haus_tool(), BUILD_HOUSE_TOOL);
	const struct {
		button_t &button;
		const char *text;
		bool pressed;
	} kinds[] = {{residential_button, "residential house", true}, {commercial_button, "shops and stores", true},
	    {industrial_button, "industrial building", false}};
	for (const auto &[button, text, pressed] : kinds) {
		add_check_box(option_column, button, text, pressed);
	}
	add_rotation_row();
	option_column.end_table();
	// No building is chosen yet, so random is the only rotation on offer until change_item_info
	// fills in the real ones.
	const uint8 random = gui_rotation_item_t::RANDOM;
	fill_rotations(&random, 1, 0);

	fill_list(show_translated_names);
	reset_min_windowsize();
}

void citybuilding_edit_frame_t::fill_list(bool translate)
{
	building_descs.clear();
	const auto less = translate ? compare_building_desc_trans : compare_building_desc;
	const struct {
		const button_t &button;
		building_desc_t::btype kind;
	} kinds[] = {{residential_button, building_desc_t::residential}, {commercial_button, building_desc_t::commercial},
	    {industrial_button, building_desc_t::industrial}};
	for (const auto &[button, kind] : kinds) {
		if (!button.pressed) {
			continue;
		}
		// A kind without a list is passed over.
		if (const vector_tpl<const building_desc_t *> *list = hausbauer_t::get_citybuilding_list(kind)) {
			for (const building_desc_t *desc : *list) {
				if (passes_dates(desc->intro_date, desc->retire_date)) {
					insert_sorted(building_descs, desc, less);
				}
			}
		}
	}

	object_list.clear_elements();
	object_list.set_selection(-1);
	object_list.set_multiple_selection(true);
	// Only the building last shown is marked again after a refill; other marked rows are lost. If
	// the filters removed it, this stays -1 and change_item_info gives up the tool.
	sint32 selected = -1;
	for (uint32 i = 0; i < building_descs.get_count(); i++) {
		const building_desc_t *desc = building_descs[i];
		const PIXVAL colour = desc->get_type() == building_desc_t::residential ? color_idx_to_rgb(147)
		    : desc->get_type() == building_desc_t::commercial                  ? color_idx_to_rgb(136)
		                                                                       : gui_theme_t::gui_color_text;
		object_list.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
		    translate ? translator::translate(desc->get_name()) : desc->get_name(), colour);
		if (desc == selected_desc) {
			selected = sint32(i);
		}
	}
	object_list.set_selection(selected);
	change_item_info(object_list.get_selection());
	reset_min_windowsize();
}

void citybuilding_edit_frame_t::change_item_info(int index)
{
	tool_build_house_t &tool = haus_tool();
	if (index < 0 || uint32(index) >= building_descs.get_count()) {
		// Forgetting the building makes a later choice of the same one count as a change, which
		// refills text and rotations.
		selected_desc = nullptr;
		give_up_tool(&tool);
		clear_building();
		relayout();
		return;
	}
	const building_desc_t *desc = building_descs[uint32(index)];
	// Runs only for a different building. A new rotation also comes through here, and refilling
	// the choices then would overwrite what the player just picked.
	if (desc != selected_desc) {
		info_buf.clear();
		selected_desc = desc;
		switch (desc->get_type()) {
		case building_desc_t::industrial: info_buf.append(translator::translate("industrial building")); break;
		case building_desc_t::commercial: info_buf.append(translator::translate("shops and stores")); break;
		case building_desc_t::residential: info_buf.append(translator::translate("residential house")); break;
		default: break;
		}
		append_building_info(info_buf, desc, desc->get_mail_level());

		uint8 rotations[2 + 255];
		int count = 0;
		rotations[count++] = gui_rotation_item_t::RANDOM;
		rotations[count++] = gui_rotation_item_t::AUTOMATIC;
		for (uint8 layout = 0; layout < desc->layouts; layout++) {
			rotations[count++] = layout;
		}
		// Preselects by position: with two or more layouts entry 1, automatic; with a single
		// layout entry 2, which is layout 0.
		fill_rotations(rotations, count, desc->layouts >= 2 ? 1 : 2);
	}
	const uint8 rotation = get_rotation();
	// Values from AUTOMATIC upwards name no layout, so the preview falls back to layout 0.
	building_preview.init(selected_desc, rotation >= gui_rotation_item_t::AUTOMATIC ? 0 : rotation);

	vector_tpl<const building_desc_t *> chosen;
	for (const sint32 i : object_list.get_selections()) {
		if (i >= 0 && uint32(i) < building_descs.get_count()) {
			chosen.append(building_descs[uint32(i)]);
		}
	}
	tool.set_buildings(chosen);

	// The string is shared and must be emptied first. It then holds 1 or 0 for ignoring climates,
	// the rotation character and the untranslated building name, without separators.
	param_str.clear();
	param_str.printf(
	    "%i%c%s", ignore_climates_button.pressed ? 1 : 0, rotation_char(rotation), selected_desc->get_name());
	select_tool(&tool, param_str.get_str());
	relayout();
}

bool citybuilding_edit_frame_t::action_triggered(gui_action_creator_t *creator, value_t value)
{
	// toggle_kind comes first so that it sees every event; the rotation is looked at only if no
	// kind box was meant. The base class gets the event in either case and supplies the result.
	if (!toggle_kind(creator, {&residential_button, &commercial_button, &industrial_button}) && creator == &rotation_choice) {
		change_item_info(object_list.get_selection());
	}
	return extend_edit_gui_t::action_triggered(creator, value);
}
