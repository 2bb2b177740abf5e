// The depot window's frame: its layout, the refresh of its selectors and pictures, its input and saved record.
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
#include "gui/convoy_item.h"
#include "gui/gui_theme.h"
#include "gui/line_item.h"
#include "gui/messagebox.h"
#include "gui/schedule_list.h"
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

namespace {

/// Saved windows of this kind are rebuilt empty and read their record.
const bool restorer_registered =
    (register_window_restorer(262613, 262613, [](uint32) -> gui_frame_t * { return new depot_frame_t(); }), true);

// Indexed by veh_action, so the order must follow the va_ values from va_append to
// va_cancel_offset. update_data() caps the index at 4, the last entry.
const char *const txt_veh_action[] = {"anhaengen", "voranstellen", "verkaufen", "set offset", "cancel offset"};

} // namespace

// The lists and panes are created even without a depot: a restored window starts with a null one,
// and rdwr() calls init() once it has found the depot. build_layout() then expects the lists and
// panes to exist.
depot_frame_t::depot_frame_t(depot_t *depot)
    : gui_frame_t("", depot ? depot->get_owner() : nullptr), line_selector(line_scrollitem_t::compare),
      convoi(&convoi_pics), scroll_convoi(&cont_convoi, true, false), info_left_area(&info_left),
      info_right_area(&info_right)
{
	for (int i = 0; i < list_count; i++) {
		lists[i] = new gui_image_list_t(&vec[i]);
		panes[i] = new depot_pane_t(lists[i], false, true);
	}
	if (depot) {
		init(depot);
	}
}

// The frame owns the convoy pictures, the lists and the panes. A pane goes before its list because
// it was built around a pointer to it.
depot_frame_t::~depot_frame_t()
{
	// The tabs refer to the panes; they go first.
	tabs.clear();
	clear_lists();
	for (gui_image_list_t::image_data_t *entry : convoi_pics) {
		delete entry;
	}
	for (int i = 0; i < list_count; i++) {
		delete panes[i];
		delete lists[i];
	}
}

// 0 stands for no timeline; update_data() then skips its check for vehicles that are not
// available.
uint16 depot_frame_t::timeline_month() const
{
	const karte_t *world = karte_t::world;
	return world && (world->get_settings().use_timeline & 1) ? uint16(world->get_current_month()) : 0;
}

// Needs the active player to be the depot's owner and not locked. infowin_event() drops input by
// this answer and draw() disables the buttons by it.
bool depot_frame_t::may_command() const
{
	const karte_t *world = karte_t::world;
	const player_t *active = world ? world->get_active_player() : nullptr;
	return depot && active && active == depot->get_owner() && !active->is_locked();
}

// icnv is only an index, and the depot's list can shrink while the window is open, so it is
// checked at each use. -1, an index past the end and a dead handle all give an unbound handle,
// which the callers take as no convoy.
convoihandle_t depot_frame_t::get_convoy() const
{
	if (!depot || icnv < 0 || uint32(icnv) >= depot->get_convoy_list().get_count()) {
		return convoihandle_t();
	}
	convoihandle_t cnv = depot->get_convoy_list().at(uint32(icnv));
	return cnv.is_bound() ? cnv : convoihandle_t();
}

// Binds the frame to its depot, called from the constructor or, for a restored window, from
// rdwr(). The depot and the texts must be set before the layout and the lists are built, since
// build_layout() reads the depot's grid, owner and convoy limit.
void depot_frame_t::init(depot_t *dep)
{
	depot = dep;
	set_name(translator::translate(depot->get_name()));
	set_owner(depot->get_owner());
	// Selects the last convoy: with three in the depot icnv is 2, with none it is -1, the value
	// for no selection.
	icnv = sint32(depot->get_convoy_list().get_count()) - 1;
	veh_action = va_append;
	last_selected_line = depot->last_selected_line;
	dbg->message("depot_frame_t::depot_frame_t()", "get_max_convoi_length()=%i", depot->get_max_convoi_length());

	txt_new_convoi = translator::translate("new convoi");
	txt_no_schedule = translator::translate("<no schedule set>");
	txt_clear_schedule = translator::translate("<clear schedule>");
	txt_individual = translator::translate("<individual schedule>");
	txt_new_line = translator::translate("<create new line>");
	txt_promote = translator::translate("<promote to line>");

	build_layout();
	build_vehicle_lists();
	reset_min_windowsize();
	// The same height as a list cell in build_layout(). The minimum size has room for one row, so
	// two more make three: with a y grid of 24 and a raster width of 128 a row is 24 * 128 / 64 +
	// 6 = 54, and the window opens 108 higher than its minimum.
	const scr_coord_val picture_row = scr_coord_val(depot->get_y_grid() * base_tile_raster_width / 64 + 6);
	set_windowsize(get_min_windowsize() + scr_size(0, 2 * picture_row));
	set_resizemode(diagonal_resize);
	depot->command_pending = false;
}

// Stacks the parts in one column, with nested tables where a row needs several cells. Tables are
// filled cell by cell, so the order of the add calls is the layout, and a control that is left out
// needs a filler in its place.
void depot_frame_t::build_layout()
{
	remove_all();
	set_table_layout(1, 0);
	const uint8 player_nr = depot->get_owner() ? depot->get_owner()->get_player_nr() : 0;
	const sint16 rw = base_tile_raster_width;
	// The grid is given for tiles 64 pixels wide and scaled to the raster width: an x grid of 24
	// at a raster width of 128 gives 24 * 128 / 64 + 4 = 52.
	const scr_size cell(depot->get_x_grid() * rw / 64 + 4, depot->get_y_grid() * rw / 64 + 6);
	const scr_coord place(depot->get_x_placement() * rw / 64 + 2, depot->get_y_placement() * rw / 64 + 2);

	add_table(2, 2);
	{
		add_component(&lb_convoi_count);
		add_component(&convoy_selector);
		convoy_selector.add_listener(this);
		add_table(2, 1);
		{
			line_button.init(button_t::pos_button, nullptr);
			line_button.add_listener(this);
			add_component(&line_button);
			lb_serves.set_text("Serves Line:");
			add_component(&lb_serves);
		}
		end_table();
		add_component(&line_selector);
		line_selector.add_listener(this);
	}
	end_table();

	// The convoy row: pictures, the length bar below them and the number of the hovered vehicle.
	cont_convoi.remove_all();
	// Vehicles in the convoy stand closer together than in the lists. Half a scaled grid is taken
	// off the cell width, so the 52 from above becomes 52 - 24 = 28, and a quarter, 12, off the
	// placement.
	convoi.set_grid(scr_size(cell.w - depot->get_x_grid() * rw / 128, cell.h));
	convoi.set_placement(scr_coord(place.x - depot->get_x_grid() * rw / 256, place.y));
	convoi.set_player_nr(player_nr);
	convoi.set_fill_horizontally(true);
	convoi.add_listener(this);
	// Wide enough for the longest convoy the depot allows: 4 vehicles at 28 pixels each give 4 *
	// 28 + 8 = 120. The scroll pane around it lets the window stay narrower than that.
	const scr_coord_val length = scr_coord_val(depot->get_max_convoi_length()) * convoi_grid_width() + 8;
	convoi.set_pos(scr_coord(0, 0));
	convoi.set_size(scr_size(length, depot->get_y_grid() * rw / 64 + 19));
	cont_convoi.add_component(&convoi);
	lb_convoi_number.set_color(215);
	lb_convoi_number.set_size(scr_size(30, large_font_total_height));
	cont_convoi.add_component(&lb_convoi_number);
	length_bar.set_pos(scr_coord(5, depot->get_y_grid() * rw / 64 + 11));
	length_bar.set_size(scr_size(length - 10, 4));
	length_bar.set_base(sint32(depot->get_max_convoi_length()) * 8 - 1);
	// The bar is given the addresses of these fields, not their values, so they must live as long
	// as the bar does.
	length_bar.add_color_value(&bar_free, color_idx_to_rgb(189));
	length_bar.add_color_value(&bar_preview, color_idx_to_rgb(136));
	length_bar.add_color_value(&bar_same, color_idx_to_rgb(140));
	length_bar.add_color_value(&bar_light_same, color_idx_to_rgb(155));
	length_bar.add_color_value(&bar_slower, color_idx_to_rgb(131));
	if (depot->get_max_convoi_length() >= 2) {
		cont_convoi.add_component(&length_bar);
	}
	cont_convoi.set_size(scr_size(length, depot->get_y_grid() * rw / 64 + 19));
	scroll_convoi.set_min_width(gui_theme_t::gui_button_size.w * 4);
	// The scrollbar's height is added so that the bar does not take its room from the pictures and
	// the length bar.
	scroll_convoi.set_min_height(depot->get_y_grid() * rw / 64 + 19 + gui_theme_t::gui_scrollbar_size.h + 3);
	add_component(&scroll_convoi);

	add_table(2, 4);
	{
		// Hidden without a convoy, it keeps its cell so that the speed line stays in its row.
		capacity.set_rigid(true);
		add_component(&lb_length);
		add_component(&capacity);
		add_component(&lb_cost);
		add_component(&lb_value);
		add_component(&lb_power);
		add_component(&lb_weight);
		add_component(&lb_speed, 2);
	}
	end_table();

	add_table(4, 1)->set_force_equal_columns(true);
	{
		const struct {
			button_t *button;
			const char *text, *tooltip;
		} row[] = {{&bt_start, "Start", "Start the selected vehicle(s)"},
		    {&bt_schedule, "Fahrplan", "Give the selected vehicle(s) an individual schedule"},
		    {&bt_copy, "Copy Convoi", "Copy the selected convoi and its schedule or line"},
		    {&bt_sell, "verkaufen", "Sell the selected vehicle(s)"}};
		for (const auto &[button, text, tooltip] : row) {
			button->init(button_t::round_box | button_t::flexible, text);
			button->set_tooltip(tooltip);
			button->add_listener(this);
			add_component(button);
		}
	}
	end_table();
	add_table(2, 1);
	{
		new_component<gui_fill_t>();
		bt_seed.init(button_t::round_box, "Replacement seed");
		bt_seed.set_tooltip("Set as the replacement seed convoy");
		bt_seed.add_listener(this);
		add_component(&bt_seed);
	}
	end_table();

	for (int i = 0; i < list_count; i++) {
		lists[i]->set_grid(cell);
		lists[i]->set_placement(place);
		lists[i]->set_player_nr(player_nr);
		lists[i]->set_fill_horizontally(true);
		lists[i]->add_listener(this);
		panes[i]->set_size_corner(false);
		// One row at the least, so that the window fits a short screen; it opens with three.
		panes[i]->set_min_height(cell.h + 1);
	}
	add_component(&tabs);
	tabs.add_listener(this);

	new_component<gui_divider_t>();
	stored_text.clear();
	add_component(&lb_stored);
	// Five columns: the check boxes, "Filter:" and the goods filter, the labels of the right column, and the
	// right column with the action, the name filter and the sort order.
	add_table(5, 3);
	{
		lb_vehicles.set_text("Fahrzeuge:");
		lb_vehicles.set_align(gui_label_t::right);
		new_component<gui_fill_t>();
		new_component<gui_fill_t>();
		new_component<gui_fill_t>();
		add_component(&lb_vehicles);
		bt_action.init(button_t::round_box, txt_veh_action[0]);
		bt_action.set_tooltip("Choose operation executed on clicking stored/new vehicles");
		bt_action.add_listener(this);
		add_component(&bt_action);

		if (karte_t::world && karte_t::world->get_settings().allow_buying_obsolete_vehicles) {
			bt_obsolete.init(button_t::checkbox | button_t::keeps_state, "Show obsolete");
			bt_obsolete.set_tooltip("Show also vehicles no longer in production.");
			bt_obsolete.pressed = show_retired_vehicles;
			bt_obsolete.add_listener(this);
			add_component(&bt_obsolete);
		}
		else {
			// Takes the cell of the missing check box; otherwise the filter and search controls of
			// this row would move one column to the left.
			new_component<gui_fill_t>();
		}
		// The labels stand right before their controls, apart from the check boxes at the left.
		lb_filter.set_text("Filter:");
		lb_filter.set_align(gui_label_t::right);
		add_component(&lb_filter);
		add_component(&goods_filter);
		goods_filter.add_listener(this);
		lb_search.set_text("Search:");
		lb_search.set_align(gui_label_t::right);
		add_component(&lb_search);
		name_filter.set_text(name_filter_value, 60);
		name_filter.add_listener(this);
		add_component(&name_filter);

		bt_show_all.init(button_t::checkbox | button_t::keeps_state, "Show all");
		bt_show_all.set_tooltip("Show also vehicles that do not match for current action.");
		bt_show_all.pressed = show_all;
		bt_show_all.add_listener(this);
		add_component(&bt_show_all);
		new_component<gui_fill_t>();
		new_component<gui_fill_t>();
		lb_sort.set_text("Sort by:");
		lb_sort.set_align(gui_label_t::right);
		add_component(&lb_sort);
		add_component(&sort_by);
		sort_by.add_listener(this);
	}
	end_table();
	add_component(&electrified);
	new_component<gui_divider_t>();
	add_table(2, 1);
	{
		add_component(&info_left_area);
		add_component(&info_right_area);
	}
	end_table();
}

// Must stay equal to the cell width passed to convoi.set_grid(), because build_layout() multiplies
// it by the convoy limit to get the width of the row. An x grid of 24 at a raster width of 64
// gives 24 + 4 - 12 = 16.
scr_coord_val depot_frame_t::convoi_grid_width() const
{
	const sint16 rw = base_tile_raster_width;
	return scr_coord_val(depot->get_x_grid() * rw / 64 + 4 - depot->get_x_grid() * rw / 128);
}

// icnv is reset first, so a handle that the depot does not hold ends in no selection. The count
// includes unbound handles, because get_convoy() indexes the same list.
void depot_frame_t::activate_convoi(convoihandle_t cnv)
{
	icnv = -1;
	if (depot) {
		sint32 i = 0;
		for (const convoihandle_t &c : depot->get_convoy_list()) {
			if (c == cnv) {
				icnv = i;
				break;
			}
			i++;
		}
	}
	build_vehicle_lists();
}

// Rebuilds what depends on the chosen convoy, the action and the filters: selectors, convoy
// pictures with their coupling colours, marks in the lists and the summary. The rows are cleared
// and made anew, so pointers to old rows or pictures must not be kept across a call. Does nothing
// until init() has set a depot.
void depot_frame_t::update_data()
{
	if (!depot) {
		return;
	}
	const uint16 month = timeline_month();
	bt_action.set_text(txt_veh_action[std::min<uint8>(veh_action, 4)]);

	const uint32 count = depot->get_convoy_list().get_count();
	cbuffer_t &text = lb_convoi_count.buf();
	if (count == 0) {
		text.append(translator::translate("no convois"));
	}
	else if (icnv < 0) {
		if (count == 1) {
			text.append(translator::translate("1 convoi"));
		}
		else {
			text.printf(translator::translate("%d convois"), int(count));
		}
	}
	else {
		// icnv counts from 0 and the text from 1: icnv 0 with three convoys reads as convoy 1 of
		// 3.
		text.printf(translator::translate("convoi %d of %d"), int(icnv + 1), int(count));
	}
	lb_convoi_count.update();
	const convoihandle_t cnv = get_convoy();

	convoy_selector.clear_elements();
	convoy_selector.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
	    txt_new_convoi, gui_theme_t::gui_color_text);
	convoy_selector.set_selection(0);
	// Row 0 is the new convoy and dead handles get no row, so a row number cannot be derived from
	// icnv. If the first of three handles is unbound, the convoy at index 1 stands in row 1, not
	// 2. The selection is therefore found by comparing handles.
	for (const convoihandle_t &c : depot->get_convoy_list()) {
		if (c.is_bound()) {
			convoy_selector.new_component<convoy_scrollitem_t>(c);
			if (c == cnv) {
				convoy_selector.set_selection(convoy_selector.count_elements() - 1);
			}
		}
	}

	// The vector holds plain pointers owned by the frame, so the entries are deleted before
	// clear() drops the last reference to them.
	for (gui_image_list_t::image_data_t *entry : convoi_pics) {
		delete entry;
	}
	convoi_pics.clear();
	const vehicle_desc_t *veh = nullptr;
	if (cnv.is_bound() && cnv->get_vehicle_count() > 0) {
		const uint8 n = cnv->get_vehicle_count();
		for (uint8 i = 0; i < n; i++) {
			const vehicle_desc_t *d = cnv->get_vehikel(i)->get_desc();
			auto *entry = new gui_image_list_t::image_data_t();
			entry->text = d->get_name();
			entry->image = d->get_image_id(0, d->get_freight_type());
			convoi_pics.append(entry);
			// The convoy may contain a type that the lists do not hold yet. It is added here so
			// that it has an entry before mark_entries() runs.
			if (!vehicle_map.get(d)) {
				add_to_vehicle_list(d);
			}
		}
		// A count of 0 in prev or next means no restriction on that side. Otherwise nullptr asks
		// whether the place in front or behind may stay empty, and an end that may not is coloured
		// 171 instead of 140.
		const auto may_lead = [](const vehicle_desc_t *d) { return d->prev == 0 || d->can_follow(nullptr); };
		const auto may_end = [](const vehicle_desc_t *d) { return d->next == 0 || d->can_lead(nullptr); };
		convoi_pics[0]->lcolor = may_lead(cnv->get_vehikel(0)->get_desc()) ? 140 : 171;
		// Each coupling is judged from both sides, by the rules of a for what follows it and by
		// those of b for what precedes it. If a accepts b but b does not accept a, the right edge
		// of a is 140 and the left edge of b is 131. A single vehicle has no coupling and skips
		// the loop.
		for (uint8 i = 0; i + 1 < n; i++) {
			const vehicle_desc_t *a = cnv->get_vehikel(i)->get_desc();
			const vehicle_desc_t *b = cnv->get_vehikel(uint16(i + 1))->get_desc();
			convoi_pics[i]->rcolor = a->next == 0 || a->can_lead(b) ? 140 : 131;
			convoi_pics[i + 1u]->lcolor = b->prev == 0 || b->can_follow(a) ? 140 : 131;
		}
		convoi_pics[n - 1u]->rcolor = may_end(cnv->get_vehikel(uint16(n - 1))->get_desc()) ? 140 : 171;
		// Vehicles not available in this month turn 140 into 147. The values 131 and 171 stay, so
		// that a coupling problem remains visible.
		if (month) {
			for (uint8 i = 0; i < n; i++) {
				if (!cnv->get_vehikel(i)->get_desc()->is_available(month)) {
					gui_image_list_t::image_data_t *e = convoi_pics[i];
					e->lcolor = e->lcolor == 140 ? 147 : e->lcolor;
					e->rcolor = e->rcolor == 140 ? 147 : e->rcolor;
				}
			}
		}
		// The vehicle a new one would stand next to: the first when inserting in front, otherwise
		// the last. It stays null for an empty convoy or none.
		veh = cnv->get_vehikel(veh_action == va_insert ? 0 : uint16(n - 1))->get_desc();
	}
	mark_entries(veh, month);
	update_line_selector(cnv);

	// Rows 0 and 1 are fixed and the goods follow in the world's order, so the first of them is
	// row 2. The choice is kept in the depot, which is why it outlives the clearing of the rows.
	goods_filter.clear_elements();
	goods_filter.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
	    translator::translate("All"), gui_theme_t::gui_color_text);
	goods_filter.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
	    translator::translate("Relevant"), gui_theme_t::gui_color_text);
	if (karte_t::world) {
		for (const goods_desc_t *g : karte_t::world->get_goods_list()) {
			goods_filter.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
			    translator::translate(g->get_name()), gui_theme_t::gui_color_text);
		}
	}
	if (depot->selected_filter > goods_filter.count_elements()) {
		depot->selected_filter = 1;
	}
	goods_filter.set_selection(depot->selected_filter);

	sort_by.clear_elements();
	for (const char *mode : vehicle_builder_t::vehicle_sort_by) {
		sort_by.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
		    translator::translate(mode), gui_theme_t::gui_color_text);
	}
	if (depot->selected_sort_by > sort_by.count_elements()) {
		depot->selected_sort_by = 1;
	}
	sort_by.set_selection(depot->selected_sort_by);

	update_convoy_summary(cnv);
	// The texts changed their widths: lay the window out again, never smaller than it is.
	reset_min_windowsize();
	const scr_size now = get_windowsize(), least = get_min_windowsize();
	set_windowsize(scr_size(std::max(now.w, least.w), std::max(now.h, least.h)));
	set_dirty();
}

// Builds two fixed rows, a shortcut to the last used line if there is one, a separator, and then
// the owner's lines of this depot's type. The current line is selected in that last part, not at
// the shortcut.
void depot_frame_t::update_line_selector(convoihandle_t cnv)
{
	line_selector.clear_elements();
	player_t *owner = depot->get_owner();
	const int type = depot->get_line_type();
	// The shortcut is the first bound handle among the depot's last line, the current
	// selected_line and the line chosen in the schedule list for this type. Entry 0 of the
	// schedule list is the last resort and counts only if its line has the type of this depot.
	if (!last_selected_line.is_bound()) {
		last_selected_line = selected_line;
	}
	if (!last_selected_line.is_bound() && owner) {
		const uint8 nr = owner->get_player_nr();
		if (nr < schedule_list_gui_t::MAX_PLAYER && type < velline_t::MAX_LINE_TYPE) {
			last_selected_line = schedule_list_gui_t::selected_line[nr][type];
			if (!last_selected_line.is_bound()) {
				const linehandle_t any = schedule_list_gui_t::selected_line[nr][0];
				last_selected_line = any.is_bound() && any->get_linetype() == type ? any : linehandle_t();
			}
		}
	}
	// A handle from another company (a restored window, a stale shortcut) is never offered.
	if (last_selected_line.is_bound() && last_selected_line->get_owner() != owner) {
		last_selected_line = linehandle_t();
	}

	const schedule_t *schedule = cnv.is_bound() ? cnv->get_schedule() : nullptr;
	// Three cases choose the fixed rows: a convoy on a line can clear it, one with stops of its
	// own has an individual schedule that can be promoted, and otherwise, also without a convoy,
	// there is no schedule yet and a line can be created.
	const char *first = txt_no_schedule, *second = txt_new_line;
	if (cnv.is_bound() && cnv->get_line().is_bound()) {
		first = txt_clear_schedule;
	}
	else if (schedule && !schedule->empty()) {
		first = txt_individual;
		second = txt_promote;
	}
	line_selector.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(first, gui_theme_t::gui_color_text);
	line_selector.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(second, gui_theme_t::gui_color_text);
	gui_scrolled_list_t::scrollitem_t *chosen = nullptr;
	if (last_selected_line.is_bound()) {
		line_selector.new_component<line_scrollitem_t>(last_selected_line);
	}
	line_selector.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
	    "--------------------------------", gui_theme_t::gui_color_text);
	// A chosen convoy dictates the line, even if it has none; without a convoy the earlier
	// selected_line is kept.
	if (cnv.is_bound()) {
		selected_line = cnv->get_line();
	}
	if (owner) {
		vector_tpl<linehandle_t> lines;
		owner->get_line_management().get_lines(type, &lines);
		for (const linehandle_t &line : lines) {
			// Only the item is remembered, because the sort below moves the rows; its index is
			// looked up afterwards.
			auto *item = line_selector.new_component<line_scrollitem_t>(line);
			if (selected_line.is_bound() && line == selected_line) {
				chosen = item;
			}
		}
	}
	// No row matches when there is no line, or when it is gone or not among the owner's lines of
	// this type. The handle is dropped so that it does not name a line the selector does not show
	// as chosen.
	if (!chosen) {
		selected_line = linehandle_t();
	}
	// The offset keeps the rows above the lines in place: two fixed ones and the separator make 3,
	// the shortcut makes 4. With a smaller offset the separator would be sorted in among the
	// lines.
	line_selector.get_list().sort(last_selected_line.is_bound() ? 4 : 3);
	int selection = 0;
	for (int i = 0; chosen && i < line_selector.count_elements(); i++) {
		if (line_selector.get_element(i) == chosen) {
			selection = i;
		}
	}
	line_selector.set_selection(selection);
}

bool depot_frame_t::infowin_event(const event_t *ev)
{
	// Relies on the input event classes lying between EVC_KEY and EVC_REPEAT in their numbering.
	const bool input = ev->event_class >= EVC_KEY && ev->event_class <= EVC_REPEAT;
	if (input && !may_command()) {
		// Other players may look at the depot, not operate it.
		return false;
	}
	if (ev->event_class == EVC_WINDOW_CHOOSE && depot) {
		const bool forward = ev->event_code == CHOOSE_NEXT;
		depot_t *next = depot_t::find_depot(depot->get_pos(), depot->get_typ(), depot->get_owner(), forward);
		// Nothing further in this direction: the search starts again from the far end of the
		// coordinates, so that stepping through the depots wraps around.
		if (!next) {
			next = depot_t::find_depot(
			    forward ? koord3d(-1, -1, 0) : koord3d(8192, 8192, 127), depot->get_typ(), depot->get_owner(), forward);
		}
		viewport_t *view = karte_t::world ? karte_t::world->get_viewport() : nullptr;
		if (next && next != depot) {
			// Read before destroy_win(), after which this frame must not be touched; from there on
			// the branch works with local variables only.
			const scr_coord at = win_get_pos(this);
			depot_t *other = next;
			destroy_win(this);
			other->show_info();
			// The depot's address is the key of its window, the same one that rdwr() sets for a
			// restored window.
			if (gui_frame_t *win = win_get_magic(reinterpret_cast<ptrdiff_t>(other))) {
				win_set_pos(win, at.x, at.y);
			}
			if (view) {
				view->change_world_position(other->get_pos());
			}
		}
		else if (view) {
			view->change_world_position(depot->get_pos());
		}
		return true;
	}
	// Stored before the event is passed on, because listeners run within that call and can then
	// tell a double click from a single one.
	last_click_double = ev->event_class == EVC_DOUBLE_PRESS;
	const bool taken = gui_frame_t::infowin_event(ev);
	// Tested after the call, when the field has already taken the key, so that the refresh works
	// with the new text.
	if ((ev->event_class == EVC_KEY || ev->event_class == EVC_TEXT) && win_get_focus() == &name_filter) {
		depot_t::update_all_win();
	}
	return taken;
}

void depot_frame_t::set_windowsize(scr_size size)
{
	// The base class must resize first, since size_lists() takes its width from the tabs.
	gui_frame_t::set_windowsize(size);
	size_lists();
}

void depot_frame_t::size_lists()
{
	// The lists wrap their pictures at the width of the tabs, less the scrollbar.
	const scr_coord_val w = std::max<scr_coord_val>(0, tabs.get_size().w - gui_theme_t::gui_scrollbar_size.w);
	for (int i = 0; i < list_count; i++) {
		lists[i]->set_size(scr_size(w, lists[i]->get_size().h));
		lists[i]->recalc_size();
		panes[i]->set_size(panes[i]->get_size());
	}
}

void depot_frame_t::draw(scr_coord pos, scr_size size)
{
	if (!depot) {
		return;
	}
	// Asked at each draw, because the active player or the lock can change while the window is
	// open.
	const bool mine = may_command();
	const convoihandle_t cnv = get_convoy();
	const bool seed = cnv.is_bound() && depot->get_replacement_seed() == cnv;
	// The replacement seed cannot be started until it is unregistered, which the text of bt_seed
	// then offers.
	bt_start.enable(mine && !seed);
	for (button_t *b :
	    {&bt_schedule, &bt_copy, &bt_sell, &bt_seed, &bt_obsolete, &bt_show_all, &bt_action, &line_button}) {
		b->enable(mine);
	}
	bt_seed.set_text(seed ? "Unregister replacement" : "Replacement seed");
	// Pictures without a convoy behind them mean that the one shown is no longer in the depot. The
	// first convoy is chosen instead. If none is left, update_data() empties convoi_pics, so this
	// does not repeat at the next draw.
	if (!cnv.is_bound() && !convoi_pics.empty()) {
		icnv = 0;
		update_data();
	}
	draw_vehicle_info_text();
	gui_frame_t::draw(pos, size);
}

koord3d depot_frame_t::get_weltpos(bool)
{
	return depot ? depot->get_pos() : koord3d::invalid;
}

bool depot_frame_t::is_weltpos()
{
	const viewport_t *view = karte_t::world ? karte_t::world->get_viewport() : nullptr;
	// Both offsets must be 0 as well, so a view shifted within the depot's tile does not count as
	// centred on it.
	return depot && view && view->get_world_position() == depot->get_pos().get_2d() && view->get_x_off() == 0 &&
	    view->get_y_off() == 0;
}

// Saving and loading run through the same calls, so their order is the layout of the record and
// must stay the same in both directions.
void depot_frame_t::rdwr(loadsave_t *file)
{
	koord3d pos = depot ? depot->get_pos() : koord3d(0, 0, 0);
	if (file->get_version_number() <= 120008) {
		destroy_win(this);
		return;
	}
	pos.rdwr(file);
	// Held in a local variable because init() sets a window size of its own; the saved size is
	// applied at the end.
	scr_size size = get_windowsize();
	size.rdwr(file);
	if (file->is_loading()) {
		const grund_t *gr = karte_t::world ? karte_t::world->lookup(pos) : nullptr;
		// Must come before the remaining fields are read: init() gives veh_action and icnv their
		// starting values and would overwrite the loaded ones.
		if (depot_t *found = gr ? gr->get_depot() : nullptr) {
			init(found);
		}
	}
	tabs.rdwr(file);
	goods_filter.rdwr(file);
	file->rdwr_byte(veh_action);
	file->rdwr_long(icnv);
	sort_by.rdwr(file);
	velline_t::rdwr_linehandle_t(file, selected_line);
	if (file->is_loading()) {
		// With no depot at the saved position the window closes, but only after the whole record
		// has been read, so that the file stands at the data that follows.
		if (!depot) {
			destroy_win(this);
			return;
		}
		// The byte comes from the file and may lie beyond the last action; a 9, for instance,
		// becomes va_cancel_offset.
		veh_action = std::min<uint8>(veh_action, va_cancel_offset);
		update_data();
		update_tabs();
		reset_min_windowsize();
		set_windowsize(size);
		// The key can be set only now, since the depot was unknown when the restorer created the
		// window.
		win_set_magic(this, reinterpret_cast<ptrdiff_t>(depot));
	}
}
