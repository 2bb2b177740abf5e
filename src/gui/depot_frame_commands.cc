// What the depot window's controls send: every change is a depot or convoy command.
#include "gui/depot_frame.h"

#include <algorithm>

#include "bauer/goods_manager.h"
#include "bauer/vehicle_builder.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/gui_theme.h"
#include "gui/line_item.h"
#include "gui/line_management_gui.h"
#include "gui/messagebox.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "utils/velstring.h"
#include "vehicle/velvehicle.h"
#include "veldebug.h"
#include "veldepot.h"
#include "velevent.h"
#include "vellinemgmt.h"
#include "velskin.h"
#include "velworld.h"

// The line goes out as its id in text. The other path starts from the convoy's schedule, or from a
// new one made by the front vehicle when it has none; with neither, nothing is sent.
void depot_frame_t::apply_line()
{
	const convoihandle_t cnv = get_convoy();
	if (icnv < 0 || !cnv.is_bound()) {
		return;
	}
	if (selected_line.is_bound()) {
		char id[16];
		snprintf(id, sizeof(id), "%i", int(selected_line.get_id()));
		cnv->call_convoi_tool('l', id);
		return;
	}
	// Without a chosen line the convoy gets an emptied schedule and leaves its line.
	schedule_t *own = cnv->get_schedule();
	// The entries come off a copy, so the convoy's own schedule stays as it is and the change
	// travels only in the command.
	std::unique_ptr<schedule_t> copy(own ? own->copy() : nullptr);
	if (!copy) {
		if (!cnv->front()) {
			return;
		}
		copy.reset(cnv->front()->generate_new_schedule());
	}
	while (!copy->empty()) {
		copy->remove();
	}
	cbuffer_t text;
	copy->sprintf_schedule(text);
	cnv->call_convoi_tool('g', text);
}

// The new line takes over the convoy's schedule only while no line is selected; otherwise the text
// stays empty. The convoy handle sent along is unbound in both cases.
void depot_frame_t::send_new_line()
{
	const convoihandle_t cnv = get_convoy();
	cbuffer_t text;
	if (cnv.is_bound() && !selected_line.is_bound() && cnv->get_schedule()) {
		cnv->get_schedule()->sprintf_schedule(text);
	}
	depot->call_depot_tool('l', convoihandle_t(), text);
}

void depot_frame_t::open_schedule_editor()
{
	const convoihandle_t cnv = get_convoy();
	if (!cnv.is_bound() || cnv->get_vehicle_count() == 0) {
		create_win(new news_img("Please choose vehicles first\n"), w_time_delete, magic_none);
		return;
	}
	// The test wants Ctrl alone: with Shift held too the masked value is 3, and the convoy's
	// editor opens instead.
	if (selected_line.is_bound() && (event_get_last_control_shift() & 3) == 2) {
		// The line's address is the key of its window, so a second request raises the open window
		// instead of making another.
		const ptrdiff_t magic = reinterpret_cast<ptrdiff_t>(selected_line.get_rep());
		if (gui_frame_t *open = win_get_magic(magic)) {
			top_win(open);
		}
		else {
			create_win(new line_management_gui_t(selected_line, depot->get_owner()), w_info, magic);
		}
		return;
	}
	schedule_t *schedule = cnv->create_schedule();
	// The schedule's address is the window key here, and the start button closes the editor by
	// such a key.
	if (gui_frame_t *open = win_get_magic(reinterpret_cast<ptrdiff_t>(schedule))) {
		top_win(open);
		return;
	}
	const player_t *active = karte_t::world ? karte_t::world->get_active_player() : nullptr;
	cnv->open_schedule_window(active == cnv->get_owner());
}

// A negative index from the picture list turns into a huge unsigned number and fails the range
// check. If vehicle 1 accepts just one specific kind behind it, a click on vehicle 2 steps back
// and sends 1.
void depot_frame_t::image_from_convoi_list(unsigned nr, bool to_end)
{
	const convoihandle_t cnv = get_convoy();
	if (!cnv.is_bound() || nr >= cnv->get_vehicle_count()) {
		return;
	}
	// A permanently coupled unit goes from its start.
	while (nr > 0) {
		const vehicle_desc_t *before = cnv->get_vehikel(uint16(nr - 1))->get_desc();
		if (!(before->next == 1 && before->get_trailer(0) && before->get_trailer(0) != vehicle_desc_t::any_vehicle)) {
			break;
		}
		nr--;
	}
	char number[16];
	snprintf(number, sizeof(number), "%u", nr);
	depot->call_depot_tool(to_end ? 'R' : 'r', cnv, number);
}

// False means that the event is not handled here. Branches that reach the end rebuild the purchase
// lists; those that return early leave them alone.
bool depot_frame_t::action_triggered(gui_action_creator_t *comp, value_t value)
{
	if (!depot) {
		return false;
	}
	// Set by image_from_storage_list() while a new convoy is on its way. Until it is cleared,
	// input is swallowed as if handled.
	if (depot->command_pending) {
		return true;
	}
	const convoihandle_t cnv = get_convoy();
	// A null sender asks for a refresh of the window without a rebuild of the purchase lists.
	if (!comp) {
		update_data();
		update_tabs();
		return true;
	}
	if (comp == &bt_start) {
		if (cnv.is_bound()) {
			if (cnv->get_schedule()) {
				destroy_win(reinterpret_cast<ptrdiff_t>(cnv->get_schedule()));
			}
			const bool all = (event_get_last_control_shift() & 3) == 2;
			depot->call_depot_tool(all ? 'B' : 'b', cnv, nullptr);
		}
	}
	else if (comp == &bt_schedule) {
		// Entry 1 creates a line. The closed selector ignores that entry, so this button is the
		// way to confirm it.
		if (line_selector.get_selection() == 1 && !line_selector.is_open()) {
			send_new_line();
		}
		else {
			open_schedule_editor();
		}
		return true;
	}
	else if (comp == &line_button) {
		if (cnv.is_bound()) {
			vellinemgmt_t::show_lineinfo(cnv->get_owner(), cnv->get_line());
			karte_t::world->set_dirty();
		}
	}
	else if (comp == &bt_sell) {
		depot->call_depot_tool('v', cnv, nullptr);
	}
	else if (comp == &bt_seed) {
		depot->call_depot_tool('e', cnv, nullptr);
	}
	else if (comp == &convoi) {
		image_from_convoi_list(unsigned(value.i), last_click_double);
	}
	else if (comp == &bt_obsolete) {
		// The flag is static and shared by the depot windows, so the update is not limited to this
		// one.
		show_retired_vehicles = !show_retired_vehicles;
		bt_obsolete.pressed = show_retired_vehicles;
		depot_t::update_all_win();
	}
	else if (comp == &bt_show_all) {
		show_all = !show_all;
		bt_show_all.pressed = show_all;
		depot_t::update_all_win();
	}
	else if (comp == &name_filter) {
		depot_t::update_all_win();
	}
	else if (comp == &bt_action) {
		// The modes run append, insert, sell, set offset, cancel offset. The two offset modes are
		// reached from sell only at a raster width of 128; at other widths sell wraps to append.
		const bool wraps = veh_action == va_cancel_offset || (veh_action == va_sell && base_tile_raster_width != 128);
		veh_action = wraps ? uint8(va_append) : uint8(veh_action + 1);
	}
	else if (comp == &sort_by) {
		depot->selected_sort_by = std::max<sint32>(0, sort_by.get_selection());
	}
	else if (comp == &bt_copy) {
		if (cnv.is_bound()) {
			const settings_t &sets = karte_t::world->get_settings();
			if (!(sets.use_timeline & 1) || sets.allow_buying_obsolete_vehicles ||
			    depot->check_obsolete_inventory(cnv)) {
				depot->call_depot_tool('c', cnv, nullptr);
			}
			else {
				create_win(new news_img("Can't buy obsolete vehicles!"), w_time_delete, magic_none);
			}
		}
		return true;
	}
	else if (comp == &convoy_selector) {
		// Entry 0 stands for no convoy and gives -1; entry 3 gives index 2.
		icnv = sint32(value.i) - 1;
	}
	else if (comp == &line_selector) {
		const sint64 p = value.i;
		auto *item = p >= 0 && p < line_selector.count_elements()
		    ? dynamic_cast<line_scrollitem_t *>(line_selector.get_element(int(p)))
		    : nullptr;
		if (p == 1) {
			// Scrolling through the closed box must not create lines.
			if (line_selector.is_open()) {
				last_selected_line = linehandle_t();
				send_new_line();
			}
			return true;
		}
		if (p == 0) {
			// Without this test, choosing the first entry again would make apply_line() empty a
			// convoy's individual schedule.
			if (selected_line.is_bound()) {
				selected_line = linehandle_t();
				apply_line();
			}
			return true;
		}
		if (p == 2 && last_selected_line.is_bound()) {
			selected_line = last_selected_line;
			// Sent again, the line would bring the selection back to its own entry below the separator, and an
			// arrow could never step past it.
			if (!cnv.is_bound() || cnv->get_line() != selected_line) {
				apply_line();
			}
			return true;
		}
		if (item && item->get_line().is_bound()) {
			selected_line = item->get_line();
			depot->last_selected_line = last_selected_line = selected_line;
			apply_line();
			return true;
		}
		// An arrow or a key stepped onto the separator: rebuilt, the box would go back to the chosen line, and the
		// next step would never reach the lines after it.
		if (!line_selector.is_open()) {
			return true;
		}
	}
	else if (comp == &goods_filter) {
		depot->selected_filter = std::max<sint32>(0, goods_filter.get_selection());
	}
	else if (comp == &tabs) {
		return false;
	}
	else {
		for (int i = 0; i < list_count; i++) {
			if (comp == lists[i]) {
				// The value indexes the same list the pictures come from. An event flagged as a
				// double click sends no command, but the lists are still rebuilt.
				if (!last_click_double && value.i >= 0 && uint64(value.i) < vec[i].get_count()) {
					image_from_storage_list(vec[i][uint32(value.i)]);
				}
				break;
			}
			if (i == list_count - 1) {
				return false;
			}
		}
	}
	build_vehicle_lists();
	return true;
}
