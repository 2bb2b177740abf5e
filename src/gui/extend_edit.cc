/*
 * Provides what the map editors share: the window layout, the filters and the handling of the
 * player's tool. A change of name tab or filter box ends in fill_list(), and a choice in the list
 * in change_item_info(); both are empty in this class and left for an editor to override. An
 * editor can fill the rotation choice, read it back with get_rotation() and start its tool through
 * select_tool(). Closing the window deselects the item.
 */
#include "gui/extend_edit.h"

#include <cassert>

#include "dataobj/translator.h"
#include "gui/gui_theme.h"
#include "player/velplayer.h"
#include "velevent.h"
#include "veltool.h"
#include "velworld.h"

namespace {

const char *const numbers[] = {"0", "1", "2", "3"};

/// Half the width of the information text, which is four buttons wide.
scr_coord_val column_width()
{
	return scr_coord_val((4 * gui_theme_t::gui_button_size.w + gui_theme_t::gui_hspace) / 2);
}

} // namespace

gui_rotation_item_t::gui_rotation_item_t(uint8 rotation) :
    gui_scrolled_list_t::const_text_scrollitem_t(nullptr, gui_theme_t::gui_color_text), rotation(rotation)
{
	// The base class got a null text because `rotation` is not set until after it; only here can
	// get_text() read the value.
	set_text_pointer(get_text());
}

const char *gui_rotation_item_t::get_text() const
{
	if (rotation < 4) {
		return numbers[rotation];
	}
	if (rotation == AUTOMATIC) {
		return translator::translate("auto");
	}
	if (rotation == RANDOM) {
		return translator::translate("random");
	}
	return "";
}

// For the plain layouts the digit is computed, so 2 gives '2'; the argument must be 0 to 3 or one
// of the two special values.
char rotation_char(uint8 rotation)
{
	return rotation == gui_rotation_item_t::AUTOMATIC ? 'A'
	    : rotation == gui_rotation_item_t::RANDOM     ? '#'
	                                                  : char('0' + rotation);
}

// Leaves the object list empty: a call of fill_list() from this constructor would reach the empty
// version of this class, not the editor's.
extend_edit_gui_t::extend_edit_gui_t(const char *title, player_t *player) :
    gui_frame_t(title, player),
    editing_player(player),
    info_area(&info_buf, scr_coord_val(4 * gui_theme_t::gui_button_size.w)),
    info_scroll(&info_area, true, true),
    object_list(gui_scrolled_list_t::listskin, gui_scrolled_list_t::scrollitem_t::compare)
{
	assert(karte_t::world);
	set_table_layout(2, 0);
	set_force_equal_columns(true);
	set_alignment(align_top | align_left);
	set_resizemode(diagonal_resize);

	add_table(1, 0);
	name_tabs.add_tab(&list_column, translator::translate("Translation"));
	// Both tabs show the same column; the index alone tells action_triggered() whether to list
	// translated or object names.
	name_tabs.add_tab(&list_column, translator::translate("Object"));
	name_tabs.add_listener(this);
	add_component(&name_tabs);
	end_table();

	list_column.set_table_layout(1, 0);
	list_column.set_alignment(align_center_h | align_top);
	list_column.new_component<gui_fill_t>();
	object_list.set_selection(-1);
	object_list.add_listener(this);
	object_list.set_min_width(column_width());
	list_column.add_component(&object_list);
	list_column.add_component(&building_preview);
	list_column.new_component<gui_fill_t>();

	gui_aligned_container_t *options = add_table(1, 0);
	add_check_box(*options, ignore_climates_button, "ignore climates", false);
	add_check_box(*options, timeline_button, "Use timeline start year",
	    (karte_t::world->get_settings().use_timeline & 1) != 0);
	add_check_box(*options, show_obsolete_button, "Show obsolete", false);
	option_column.set_table_layout(1, 0);
	add_component(&option_column);
	info_scroll.set_min_width(column_width());
	add_component(&info_scroll);
	end_table();
}

uint8 extend_edit_gui_t::get_rotation() const
{
	const sint32 selection = rotation_choice.get_selection();
	if (selection < 0) {
		return 0;
	}
	const auto *item = dynamic_cast<const gui_rotation_item_t *>(rotation_choice.get_element(selection));
	return item ? item->rotation : 0;
}

uint16 extend_edit_gui_t::filter_date() const
{
	return timeline_button.pressed ? uint16(karte_t::world->get_current_month()) : 0;
}

bool extend_edit_gui_t::passes_dates(uint16 intro, uint16 retire) const
{
	const uint16 date = filter_date();
	// Retirement counts from its own month: with intro 100 and retire 200, date 199 passes and 200
	// needs "Show obsolete". Date 99 fails even then. A date of 0 switches the filter off.
	return date == 0 || (intro <= date && (retire > date || show_obsolete_button.pressed));
}

void extend_edit_gui_t::give_up_tool(const tool_t *tool, bool always)
{
	karte_t *world = karte_t::world;
	if (!editing_player || tool_t::general_tool.empty()) {
		return;
	}
	// Without `always`, a different tool that the player has taken up in the meantime stays
	// selected.
	if (always || world->get_tool(editing_player->get_player_nr()) == tool) {
		world->set_tool(tool_t::general_tool[0], editing_player);
	}
}

void extend_edit_gui_t::select_tool(tool_t *tool, const char *param)
{
	tool->default_param = param;
	karte_t::world->set_tool(tool, editing_player);
}

void extend_edit_gui_t::fill_rotations(const uint8 *rotations, int count, int selected)
{
	rotation_choice.clear_elements();
	for (int i = 0; i < count; i++) {
		rotation_choice.new_component<gui_rotation_item_t>(rotations[i]);
	}
	// An index past the end selects nothing, and get_rotation() then returns 0.
	rotation_choice.set_selection(selected < count ? selected : -1);
}

void extend_edit_gui_t::relayout()
{
	info_area.recalc_size();
	reset_min_windowsize();
}

void extend_edit_gui_t::add_check_box(gui_aligned_container_t &column, button_t &box, const char *text, bool pressed)
{
	box.init(button_t::checkbox | button_t::keeps_state, text);
	box.pressed = pressed;
	box.add_listener(this);
	column.add_component(&box);
}

gui_aligned_container_t *extend_edit_gui_t::add_rotation_row()
{
	// The table is left open for the caller, who adds further rows and closes it with end_table()
	// on option_column.
	gui_aligned_container_t *table = option_column.add_table(2, 0);
	table->new_component<gui_label_t>("Rotation", gui_theme_t::gui_color_text, gui_label_t::left);
	rotation_choice.add_listener(this);
	table->add_component(&rotation_choice);
	return table;
}

void extend_edit_gui_t::clear_building()
{
	building_preview.init(nullptr, 0);
	// Selected, so that the chooser does not show an empty box.
	const uint8 random = gui_rotation_item_t::RANDOM;
	fill_rotations(&random, 1, 0);
}

bool extend_edit_gui_t::toggle_kind(gui_action_creator_t *creator, std::initializer_list<button_t *> boxes)
{
	for (button_t *box : boxes) {
		if (creator == box) {
			// The tick changes first, so that a fill_list() that asks passes_dates() sees the new
			// state.
			box->pressed = !box->pressed;
			fill_list(show_translated_names);
			return true;
		}
	}
	return false;
}

void extend_edit_gui_t::copy_cursor(tool_t &tool, uint32 general_tool)
{
	if (tool_t::general_tool.get_count() > general_tool) {
		tool.cursor = tool_t::general_tool[general_tool]->cursor;
	}
}

bool extend_edit_gui_t::action_triggered(gui_action_creator_t *creator, value_t value)
{
	if (creator == &name_tabs) {
		// A click on the tab already shown does not fill the list again.
		if (value.i == 1 && show_translated_names) {
			show_translated_names = false;
			fill_list(false);
		}
		else if (value.i == 0 && !show_translated_names) {
			show_translated_names = true;
			fill_list(true);
		}
	}
	else if (creator == &object_list) {
		change_item_info(object_list.get_selection());
	}
	else {
		toggle_kind(creator, {&show_obsolete_button, &ignore_climates_button, &timeline_button});
	}
	return true;
}

void extend_edit_gui_t::set_windowsize(scr_size size)
{
	gui_frame_t::set_windowsize(size);
	// Only after the base class has laid out the window does the scroll pane know its new inner
	// width, which the text then takes over.
	info_area.set_width(info_scroll.get_client().w);
}

bool extend_edit_gui_t::infowin_event(const event_t *ev)
{
	if (ev->event_class == EVC_WINDOW && ev->event_code == WIN_CLOSE) {
		change_item_info(-1);
	}
	return gui_frame_t::infowin_event(ev);
}
