// The schedule editor of a convoy.
#include "gui/schedule_gui.h"

#include <algorithm>
#include <cstdio>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/depot_frame.h"
#include "gui/gui_theme.h"
#include "gui/line_item.h"
#include "gui/minimap.h"
#include "gui/velwin.h"
#include "obj/zeiger.h"
#include "player/velplayer.h"
#include "veldebug.h"
#include "veldepot.h"
#include "velevent.h"
#include "velhalt.h"
#include "vellinemgmt.h"
#include "veltool_schedule.h"
#include "velworld.h"

namespace {

/// Saved windows of this kind are rebuilt empty and read their record.
const bool restorer_registered =
    (register_window_restorer(206, 206, [](uint32) -> gui_frame_t * { return new schedule_gui_t(); }), true);

// The waiting-time list is filled in this order, so an item's index there is its index here, and 0
// stands for "off". The loops take sizeof as the number of entries, which holds only while an
// element is one byte.
constexpr sint8 waiting_shifts[] = {0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Compares the tool's schedule by address, so a tool working for another editor's copy does not
// count. A null tool fails both casts and gives false.
bool is_schedule_tool(const tool_t *tool, const schedule_t *schedule)
{
	if (const auto *add = dynamic_cast<const tool_schedule_add_t *>(tool)) {
		return add->get_schedule() == schedule;
	}
	if (const auto *ins = dynamic_cast<const tool_schedule_ins_t *>(tool)) {
		return ins->get_schedule() == schedule;
	}
	return false;
}

// The result is at least 1. It is the upper bound of the spacing and shift inputs and the number
// that update_selection() divides by the spacing.
uint16 spacing_divisor()
{
	return karte_t::world ? std::max<uint16>(1, karte_t::world->get_settings().spacing_shift_divisor) : 1440;
}

// Decides two things in the window: the coupling boxes stay hidden for these ways, and the return
// button is there for them even when env_t::hide_rail_return_ticket is set.
bool road_air_or_water(const schedule_t *schedule)
{
	const waytype_t wt = schedule->get_waytype();
	return wt == road_wt || wt == air_wt || wt == water_wt;
}

} // namespace

// The row holds its own copy of the entry, so a changed entry shows only after the list has been
// rebuilt. The number counts from 0, like the index in the schedule.
gui_schedule_entry_t::gui_schedule_entry_t(player_t *player, schedule_entry_t entry, unsigned int number)
    : player(player), entry(entry), number(number)
{
	set_table_layout(2, 1);
	arrow.set_image(gui_theme_t::pos_button_img[0], true);
	add_component(&arrow);
	add_component(&label);
	update_label();
}

// Sets only the arrow and the text colour. The selected background follows from is_current at the
// next draw().
void gui_schedule_entry_t::set_active(bool yes)
{
	is_current = yes;
	arrow.set_image(gui_theme_t::pos_button_img[yes ? 1 : 0], true);
	label.set_color(yes ? gui_theme_t::gui_color_text_highlight : gui_theme_t::gui_color_text);
}

void gui_schedule_entry_t::update_label()
{
	cbuffer_t &text = label.buf();
	// Shown numbers start at 1: the entry with number 0 reads "1) ".
	text.printf("%i) ", int(number + 1));
	schedule_t::gimme_stop_name(text, karte_t::world, player, entry, -1);
	label.update();
}

void gui_schedule_entry_t::draw(scr_coord offset)
{
	// The text is made anew at each draw, because the list is rebuilt only when the schedule's
	// entries change and not when a stop gets another name.
	update_label();
	if (is_current) {
		// The background has to be painted before the container draws its children, or it would
		// cover the arrow and the label.
		display_fillbox_wh_clip_rgb(offset.x + pos.x, offset.y + pos.y, size.w, size.h,
		    gui_theme_t::gui_color_list_background_selected_f, false);
	}
	gui_aligned_container_t::draw(offset);
}

// Reacts to the release of a button only, so one click gives one action. Other events are left to
// the caller.
bool gui_schedule_entry_t::infowin_event(const event_t *ev)
{
	if (ev->event_class != EVC_RELEASE) {
		return false;
	}
	// The arrow is the part of the row left of the label, so comparing the click with the label's
	// x is enough to tell the two apart.
	if (ev->event_code == BUTTON_RIGHT || (ev->event_code != BUTTON_LEFT && ev->click_x < label.get_pos().x) ||
	    ev->click_x < label.get_pos().x) {
		if (karte_t::world && karte_t::world->get_viewport()) {
			karte_t::world->get_viewport()->change_world_position(entry.pos);
		}
		return true;
	}
	// The number goes to schedule_gui_stats_t, which passes it on to the window. There the stop
	// becomes the current one or, in removing mode, is deleted.
	notify_listeners(value_t(sint64(number)));
	return true;
}

// Unmarking comes first because it still needs the schedule and the marker. The rows were added
// with add_component() and are deleted by hand, after the container has let go of them.
schedule_gui_stats_t::~schedule_gui_stats_t()
{
	highlight_schedule(false);
	remove_all();
	for (gui_schedule_entry_t *e : entries) {
		delete e;
	}
	delete last_schedule;
}

// Throwing away the remembered copy makes update_schedule() take the schedule as changed and
// rebuild the rows. With a null schedule it returns at once, and later calls no longer touch the
// map.
void schedule_gui_stats_t::init(schedule_t *s, player_t *p)
{
	schedule = s;
	player = p;
	delete last_schedule;
	last_schedule = nullptr;
	update_schedule();
}

// Compares the working schedule with the copy kept from the last call. If the entries are equal
// only the highlighted row moves; otherwise all rows are built again.
void schedule_gui_stats_t::update_schedule()
{
	if (!schedule) {
		return;
	}
	bool same = last_schedule && last_schedule->get_count() == schedule->get_count();
	for (uint8 i = 0; same && i < schedule->get_count(); i++) {
		same = last_schedule->get_entry(i) == schedule->get_entry(i);
	}
	if (same) {
		if (!schedule->empty()) {
			// If the current stop went from 1 to 3, row 1 is switched off, row 3 is switched on
			// and the copy remembers 3. Off comes before on, so that an unchanged current stop
			// ends up highlighted.
			const uint8 old = last_schedule->get_current_stop();
			if (old < entries.get_count()) {
				entries[old]->set_active(false);
			}
			const uint8 now = schedule->get_current_stop();
			if (now < entries.get_count()) {
				entries[now]->set_active(true);
			}
			last_schedule->set_current_stop(now);
		}
	}
	else {
		// The container must forget the rows before they are deleted, as it would otherwise keep
		// pointers to freed components.
		remove_all();
		for (gui_schedule_entry_t *e : entries) {
			delete e;
		}
		entries.clear();
		if (schedule->empty()) {
			// The buffer is static and shared by all stop lists. It is emptied first, so the hint
			// does not pile up each time a list becomes empty.
			buf.clear();
			buf.append(translator::translate("Please click on the map to add\nwaypoints or stops to this\nschedule."));
			new_component<gui_textarea_t>(&buf);
		}
		else {
			for (uint8 i = 0; i < schedule->get_count(); i++) {
				auto *row = new gui_schedule_entry_t(player, schedule->get_entry(i), i);
				row->set_active(i == schedule->get_current_stop());
				row->add_listener(this);
				entries.append(row);
				add_component(row);
			}
		}
		// The copy is owned here and is taken only after the rows are built, so it describes what
		// the list shows.
		if (last_schedule) {
			last_schedule->copy_from(schedule);
		}
		else {
			last_schedule = schedule->copy();
		}
		set_size(get_min_size());
	}
	// Runs even if nothing changed, so that objects built at a stop in the meantime are marked
	// too.
	highlight_schedule(true);
}

// Sets or clears the marks at the positions the schedule has now. A caller about to drop or
// replace entries must therefore unmark first, since positions no longer in the schedule would
// keep their marks.
void schedule_gui_stats_t::highlight_schedule(bool marking)
{
	karte_t *world = karte_t::world;
	if (!schedule || !world) {
		return;
	}
	// With the setting off, a call to mark becomes a call to clear. Switching it off thus removes
	// the marks at the next draw.
	marking = marking && env_t::visualize_schedule;
	for (const schedule_entry_t &e : schedule->get_entries()) {
		grund_t *gr = world->lookup(e.pos);
		if (!gr) {
			continue;
		}
		for (uint8 i = 0; obj_t *obj = gr->obj_bei(i); i++) {
			// The marker may itself stand on this ground, and it must not be highlighted like an
			// object of the stop.
			if (obj == marker.get()) {
				continue;
			}
			// Clearing covers moving objects as well, while setting leaves them out: a vehicle
			// would carry the flag to a tile that the clearing pass does not visit.
			if (!marking) {
				obj->clear_flag(obj_t::highlight);
			}
			else if (!obj->is_moving()) {
				obj->set_flag(obj_t::highlight);
			}
		}
		gr->set_flag(grund_t::dirty);
		// Water and ground with neither way nor stop get the mark on the ground itself. Elsewhere
		// the highlighted objects have to show the stop.
		if (gr->is_water() || (!gr->hat_wege() && !gr->is_halt())) {
			if (marking) {
				gr->set_flag(grund_t::marked);
			}
			else {
				gr->clear_flag(grund_t::marked);
			}
		}
	}
	// Created at the first call that has a world, and then kept. It borrows the cursor look of
	// general tool 12, the one update_tool() selects for adding stops.
	if (!marker) {
		marker = std::make_unique<zeiger_t>(koord3d::invalid, nullptr);
		if (!tool_t::general_tool.empty() && tool_t::general_tool[12]) {
			tool_t::general_tool[12]->init_cursor(marker.get());
		}
	}
	// The current-stop marker leaves its ground in any case and comes back only while marking.
	if (grund_t *old = world->lookup(marker->get_pos())) {
		// The old image is marked for redrawing while the marker still has its old position. The
		// position is reset only after the removal, because the lookup of the old ground depends
		// on it.
		marker->mark_image_dirty(marker->get_image(), 0);
		old->obj_remove(marker.get());
		old->set_flag(grund_t::dirty);
	}
	marker->set_pos(koord3d::invalid);
	if (marking && !schedule->empty()) {
		const koord3d at = schedule->get_current_entry().pos;
		if (grund_t *gr = world->lookup(at)) {
			// The position is set before the marker joins the ground, so that the next call finds
			// it there and can take it off again.
			marker->set_pos(at);
			gr->obj_add(marker.get());
			marker->set_flag(obj_t::dirty);
			gr->set_flag(grund_t::dirty);
		}
	}
}

// Edits reach the rows here and not in the click handlers. A row that has just reported a click is
// thus not deleted while its own event is still running.
void schedule_gui_stats_t::draw(scr_coord offset)
{
	update_schedule();
	gui_aligned_container_t::draw(offset);
}

bool schedule_gui_stats_t::action_triggered(gui_action_creator_t *, value_t value)
{
	notify_listeners(value);
	return true;
}

// The base class starts with a null text because the member text does not exist yet at that point.
// The pointer is set at the end, once the buffer is filled.
gui_waiting_time_item_t::gui_waiting_time_item_t(sint8 shift)
    : gui_scrolled_list_t::const_text_scrollitem_t(nullptr, gui_theme_t::gui_color_text), shift(shift)
{
	if (shift == 0) {
		snprintf(text, sizeof(text), "%s", translator::translate("off"));
	}
	else {
		// A shift of 7 gives 1 << 9 and reads "1/512"; a shift of 16 gives "1/1", a whole month.
		snprintf(text, sizeof(text), "1/%d", 1 << (16 - shift));
	}
	set_text_pointer(text);
}

// Without a schedule the window stays empty until rdwr() has read the record and calls init().
schedule_gui_t::schedule_gui_t(schedule_t *schedule, player_t *player, convoihandle_t cnv)
    : gui_frame_t(translator::translate("Fahrplan"), player), line_selector(line_scrollitem_t::compare),
      scroll(&stats, true, true)
{
	if (schedule) {
		init(schedule, player, cnv);
	}
}

schedule_gui_t::~schedule_gui_t()
{
	if (schedule) {
		// The map tool may still point to the working copy, so it is exchanged before that copy is
		// deleted.
		update_tool(false);
		minimap_t::get_instance()->set_selected_cnv(convoihandle_t());
	}
	// The list lets go of the map before the schedule it shows goes.
	stats.highlight_schedule(false);
	// The list is a member and is destroyed after this body. Without the null schedule its
	// destructor would look at the schedule deleted on the next line.
	stats.init(nullptr, player);
	delete schedule;
}

// Keeps the given schedule as the original and edits a copy of it. commit() later compares the
// original's address with the convoy's schedule, so old_schedule must stay the pointer that was
// passed in.
void schedule_gui_t::init(schedule_t *s, player_t *p, convoihandle_t c)
{
	old_schedule = s;
	cnv = c;
	player = p;
	set_owner(p);
	old_schedule->start_editing();
	delete schedule;
	schedule = old_schedule->copy();
	if (cnv.is_bound()) {
		minimap_t::get_instance()->set_selected_cnv(cnv);
	}
	// new_line follows the player's choices, while line_at_opening stays as it is, so that
	// check_line() can return to it.
	line_at_opening = new_line = cnv.is_bound() ? cnv->get_line() : linehandle_t();
	old_line_count = 0;
	stats.init(schedule, player);
	stats.add_listener(this);

	remove_all();
	set_table_layout(1, 0);
	// Without a convoy there is nothing that could join a line, so the line controls are left out.
	if (cnv.is_bound()) {
		add_table(3, 1);
		{
			lb_serves.set_text("Serves Line:");
			add_component(&lb_serves);
			new_component<gui_fill_t>();
			bt_promote.init(button_t::round_box, "promote to line");
			bt_promote.set_tooltip("Create a new line based on this schedule");
			bt_promote.add_listener(this);
			add_component(&bt_promote);
		}
		end_table();
		add_component(&line_selector);
		line_selector.add_listener(this);
		init_line_selector();
	}
	add_table(2, 2);
	{
		lb_load.set_text("Full load");
		add_component(&lb_load);
		numimp_load.init(schedule->get_current_entry().minimum_loading, 0, 200, gui_numberinput_t::PROGRESS, true);
		numimp_load.set_width(60);
		numimp_load.add_listener(this);
		add_component(&numimp_load);
		lb_wait.set_text("month wait time");
		add_component(&lb_wait);
		wait_load.clear_elements();
		for (const sint8 shift : waiting_shifts) {
			wait_load.new_component<gui_waiting_time_item_t>(shift)->set_focusable(true);
		}
		wait_load.set_selection(0);
		wait_load.add_listener(this);
		add_component(&wait_load);
	}
	end_table();
	add_table(2, 1);
	{
		bt_extend.init(button_t::arrow_down, nullptr);
		bt_extend.set_tooltip("Show some more.");
		bt_extend.add_listener(this);
		add_component(&bt_extend);
		lb_extend.set_text("Extract advanced settings");
		add_component(&lb_extend);
	}
	end_table();
	add_table(2, 3);
	{
		const struct {
			button_t *button;
			const char *text, *tooltip;
		} boxes[] = {{&bt_temporary, "Temporary schedule", "This schedule does not affect the route cost calculation."},
		    {&bt_full_acceleration, "Full Load Acceleration",
		        "Always use full load acceleration regardless of loadings."},
		    {&bt_no_load, "No Load", "The convoy does not load goods and passengers at this stop."},
		    {&bt_no_unload, "No Unload", "The convoy does not unload goods and passengers at this stop."},
		    {&bt_wait_coupling, "Wait for coupling", "A convoy waits for other convoy to couple."},
		    {&bt_try_coupling, "Try coupling", "A convoy tries to find a waiting convoy to couple with."}};
		// The boxes do not switch themselves. action_triggered() changes the schedule first, and
		// pressed is then set to agree with it.
		for (const auto &[button, text, tooltip] : boxes) {
			button->init(button_t::checkbox | button_t::keeps_state, text);
			button->set_tooltip(tooltip);
			button->add_listener(this);
			add_component(button);
		}
		bt_temporary.pressed = schedule->has_flag(schedule_t::TEMPORARY);
		bt_full_acceleration.pressed = schedule->has_flag(schedule_t::FULL_LOAD_ACCELERATION);
		// These four belong to a single stop and start disabled. update_selection() enables them
		// once the current stop is known to be a station.
		for (button_t *b : {&bt_no_load, &bt_no_unload, &bt_wait_coupling, &bt_try_coupling}) {
			b->disable();
		}
	}
	end_table();
	add_table(3, 3);
	{
		const uint16 divisor = spacing_divisor();
		bt_wait_for_time.init(button_t::checkbox | button_t::keeps_state, "Wait for time");
		bt_wait_for_time.set_tooltip("If this is set, convoys will wait until one of the specified times before "
		                             "departing, the specified times being fractions of a month.");
		bt_wait_for_time.add_listener(this);
		bt_wait_for_time.disable();
		add_component(&bt_wait_for_time);
		lb_spacing_info.set_align(gui_label_t::centered);
		lb_spacing_info.set_text_pointer(spacing_info);
		add_component(&lb_spacing_info);
		new_component<gui_fill_t>();
		lb_spacing.set_text("Spacing cnv/month, shift");
		add_component(&lb_spacing);
		// The lower limit of 1 keeps this input from producing a spacing of 0, and the upper limit
		// keeps divisor / spacing at 1 or more.
		numimp_spacing.init(5, 1, divisor, 1, true);
		numimp_spacing.set_width(60);
		add_component(&numimp_spacing);
		numimp_spacing_shift.init(0, 0, divisor, 1, true);
		numimp_spacing_shift.set_width(90);
		add_component(&numimp_spacing_shift);
		lb_delay.set_text("Delay tolerance");
		add_component(&lb_delay);
		numimp_delay_tolerance.init(0, 0, 9999, 1, true);
		numimp_delay_tolerance.set_width(90);
		add_component(&numimp_delay_tolerance);
		new_component<gui_fill_t>();
		for (gui_numberinput_t *n : {&numimp_spacing, &numimp_spacing_shift, &numimp_delay_tolerance}) {
			n->add_listener(this);
			n->enable(false);
		}
	}
	end_table();
	bt_same_spacing.init(button_t::square_state, "Use same departure time for all stops");
	bt_same_spacing.set_tooltip("Use one spacing, shift and delay tolerance value for all stops in schedule.");
	bt_same_spacing.pressed = schedule->has_flag(schedule_t::SAME_DEPARTURE_TIME);
	bt_same_spacing.add_listener(this);
	add_component(&bt_same_spacing);
	// The settings are hidden before the least window size is worked out below, so that size does
	// not include them.
	extract_advanced_settings(false);
	if (!env_t::hide_rail_return_ticket || road_air_or_water(schedule)) {
		bt_return.init(button_t::round_box, "return ticket");
		bt_return.set_tooltip("Add stops for backward travel");
		bt_return.add_listener(this);
		add_component(&bt_return);
	}
	add_table(3, 1)->set_force_equal_columns(true);
	{
		const struct {
			button_t *button;
			const char *text, *tooltip;
		} row[] = {{&bt_add, "Add Stop", "Appends stops at the end of the schedule"},
		    {&bt_insert, "Ins Stop", "Insert stop before the current stop"},
		    {&bt_remove, "Del Stop", "Delete the current stop"}};
		for (const auto &[button, text, tooltip] : row) {
			button->init(button_t::round_box | button_t::keeps_state | button_t::flexible, text);
			button->set_tooltip(tooltip);
			button->add_listener(this);
			add_component(button);
		}
	}
	end_table();
	add_component(&scroll);
	// Also selects the add tool for the player, so the map can be clicked as soon as the window is
	// open.
	set_mode(adding);
	update_selection();
	set_resizemode(diagonal_resize);
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
	// At its least size the stop list shows hardly a row and clips long names: the window opens as large as the
	// list needs, by at least three lines, and no larger than the screen.
	const scr_size list = stats.get_min_size(), view = scroll.get_size();
	const scr_size least = get_windowsize();
	// With a list 200 high, a view of 40 and a line height of 14, the larger of 42 and 160 is
	// taken. A window at least 300 high then becomes 460 high, if the screen has room.
	const scr_coord_val grow_h = std::max<scr_coord_val>(3 * large_font_total_height, list.h - view.h);
	const scr_coord_val h = std::min<scr_coord_val>(least.h + grow_h, display_get_height() - 2 * env_t::iconsize.h);
	// True if the screen cut the height short. In the example above, 400 instead of 460 means a
	// vertical scrollbar, whose width is then added so that it does not hide part of the names.
	const bool scrolls = h < least.h + list.h - view.h;
	const scr_coord_val grow_w = list.w + (scrolls ? gui_theme_t::gui_scrollbar_size.w : 0) - view.w;
	const scr_coord_val w = std::min<scr_coord_val>(least.w + std::max<scr_coord_val>(grow_w, 0), display_get_width());
	// On a very low screen the least height wins over the screen limit.
	set_windowsize(scr_size(w, std::max(h, least.h)));
}

// Fills the list from new_line and the player's lines and may change new_line on the way. It also
// notes the counts by which draw() sees that the list is out of date.
void schedule_gui_t::init_line_selector()
{
	line_selector.clear_elements();
	if (!schedule || !player || !cnv.is_bound()) {
		return;
	}
	karte_t *world = karte_t::world;
	vector_tpl<linehandle_t> lines;
	player->get_line_management().get_lines(schedule->get_type(), &lines);
	// A chosen line must have the same stops as the working schedule. If it has not, the line the
	// convoy came with is tried, and failing that no line is chosen.
	if (new_line.is_bound() && !schedule->matches(world, new_line->get_schedule())) {
		const bool back = line_at_opening.is_bound() && schedule->matches(world, line_at_opening->get_schedule());
		new_line = back ? line_at_opening : linehandle_t();
	}
	if (!new_line.is_bound()) {
		line_selector.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
		    translator::translate("<no line>"), gui_theme_t::gui_color_text);
	}
	// This is 1 with "<no line>" in front and 0 otherwise. Passing it to the sort keeps that entry
	// in first place.
	const int fixed = line_selector.count_elements();
	gui_scrolled_list_t::scrollitem_t *chosen = nullptr;
	for (const linehandle_t &line : lines) {
		auto *item = line_selector.new_component<line_scrollitem_t>(line);
		item->set_focusable(true);
		// With no line chosen, the first matching one is taken. This binds new_line, so the
		// remaining lines are compared with it instead of being matched.
		if (new_line.is_bound() ? line == new_line : schedule->matches(world, line->get_schedule())) {
			if (!chosen) {
				chosen = item;
				new_line = line;
			}
		}
	}
	line_scrollitem_t::sort_mode = 0;
	line_selector.get_list().sort(fixed);
	int selection = 0;
	// Sorting has moved the items, so the index of the chosen one can only be looked up now. If
	// none was chosen, the first entry is selected.
	for (int i = 0; chosen && i < line_selector.count_elements(); i++) {
		if (line_selector.get_element(i) == chosen) {
			selection = i;
		}
	}
	line_selector.set_selection(selection);
	old_line_count = player->get_line_management().get_line_list().get_count();
	last_schedule_count = schedule->get_count();
}

// Called after each handled action, since an edit can make the schedule differ from the chosen
// line or agree again with the earlier one.
void schedule_gui_t::check_line()
{
	if (!cnv.is_bound()) {
		return;
	}
	karte_t *world = karte_t::world;
	if (new_line.is_bound() && !schedule->matches(world, new_line->get_schedule())) {
		// Rebuilt rather than reselected: "<no line>" is only there while no line is chosen.
		new_line = linehandle_t();
		init_line_selector();
	}
	// Comes second because the rebuild above may already have found a matching line; the convoy's
	// earlier line is taken only if none is bound.
	if (!new_line.is_bound() && line_at_opening.is_bound() &&
	    schedule->matches(world, line_at_opening->get_schedule())) {
		new_line = line_at_opening;
		init_line_selector();
	}
}

// Sends a line command with "c,0,", the schedule type, the address of the original schedule and
// the schedule as text.
void schedule_gui_t::promote_to_line()
{
	tool_t *tool = create_tool(tool_t::SIMPLE_TOOL | 25);
	if (!tool || !karte_t::world) {
		delete tool;
		return;
	}
	cbuffer_t param;
	// The address names this window to the line command on this machine only.
	param.printf("c,0,%i,%ld,", int(schedule->get_type()), long(reinterpret_cast<ptrdiff_t>(old_schedule)));
	schedule->sprintf_schedule(param);
	// The pointer is taken after the last append, as the buffer may move while it grows. The
	// buffer outlives the tool, which is deleted before the function ends.
	tool->default_param = param.get_str();
	karte_t::world->set_tool(tool, player);
	delete tool;
}

// Changes visibility only; which controls can be used is up to update_selection(). The bt_extend
// handler reads the visibility of bt_temporary to learn whether the settings are open.
void schedule_gui_t::extract_advanced_settings(bool show)
{
	bt_extend.set_typ(show ? button_t::arrow_up : button_t::arrow_down);
	for (button_t *b : {&bt_temporary, &bt_full_acceleration, &bt_no_load, &bt_no_unload}) {
		b->set_visible(show);
	}
	for (gui_component_t *c : std::initializer_list<gui_component_t *>{&bt_wait_for_time, &lb_spacing_info, &lb_spacing,
	         &lb_delay, &numimp_spacing, &numimp_spacing_shift, &numimp_delay_tolerance, &bt_same_spacing}) {
		c->set_visible(show);
	}
	const bool coupling = show && !road_air_or_water(schedule);
	bt_wait_coupling.set_visible(coupling);
	bt_try_coupling.set_visible(coupling);
}

// The three buttons act as one choice. The mode is stored first because update_tool() reads it.
// Removing works by clicks in the list and needs no map tool.
void schedule_gui_t::set_mode(mode_t new_mode)
{
	mode = new_mode;
	bt_add.pressed = mode == adding;
	bt_insert.pressed = mode == inserting;
	bt_remove.pressed = mode == removing;
	update_tool(mode != removing);
}

void schedule_gui_t::update_tool(bool set)
{
	karte_t *world = karte_t::world;
	// The editor's own closing works tools, after which a script's waiting changes may have removed the company.
	bool present = false;
	// Only addresses are compared, because the player object may be gone already. If it is not
	// found, player becomes null, which the other methods check before using it.
	for (uint8 slot = 0; world && player && slot < karte_t::MAX_PLAYER_COUNT && !present; slot++) {
		present = world->get_player(slot) == player;
	}
	if (!present) {
		player = nullptr;
		return;
	}
	if (set && mode != removing) {
		// Without the game's menu (a test, a server) there are no tools to select.
		if (tool_t::general_tool.get_count() <= 13) {
			return;
		}
		tool_t *tool = tool_t::general_tool[mode == adding ? 12 : 13];
		// The tool gets this window's schedule before it is selected, so that the first click
		// already edits the right copy.
		if (auto *add = dynamic_cast<tool_schedule_add_t *>(tool)) {
			add->set_schedule(schedule);
		}
		else if (auto *ins = dynamic_cast<tool_schedule_ins_t *>(tool)) {
			ins->set_schedule(schedule);
		}
		else {
			return;
		}
		world->set_tool(tool, player);
	}
	else if (is_schedule_tool(world->get_tool(player->get_player_nr()), schedule) && !tool_t::general_tool.empty()) {
		world->set_tool(tool_t::general_tool[0], player);
	}
}

// Switches off all controls of a single stop and then enables those that suit the current entry.
// Each early return therefore leaves a consistent, disabled state.
void schedule_gui_t::update_selection()
{
	lb_load.set_color(gui_theme_t::gui_color_button_text_disabled);
	lb_wait.set_color(gui_theme_t::gui_color_button_text_disabled);
	wait_load.disable();
	numimp_load.set_value(0);
	numimp_load.enable(false);
	for (button_t *b : {&bt_try_coupling, &bt_wait_coupling, &bt_no_load, &bt_no_unload, &bt_wait_for_time}) {
		b->disable();
	}
	for (gui_numberinput_t *n : {&numimp_spacing, &numimp_spacing_shift, &numimp_delay_tolerance}) {
		n->enable(false);
	}
	if (schedule->empty()) {
		return;
	}
	schedule->set_current_stop(schedule->get_current_stop());
	const schedule_entry_t &e = schedule->get_current_entry();
	const halthandle_t halt = haltestelle_t::get_halt(e.pos, player);
	// A waypoint has no station to load, wait or couple at, so its controls stay disabled.
	if (!halt.is_bound()) {
		return;
	}
	for (button_t *b : {&bt_try_coupling, &bt_wait_coupling, &bt_no_load, &bt_no_unload, &bt_wait_for_time}) {
		b->enable();
	}
	bt_wait_for_time.pressed = e.is_flag_set(schedule_entry_t::WAIT_FOR_TIME);
	bt_try_coupling.pressed = e.get_coupling_point() == schedule_entry_t::TRY_COUPLING;
	bt_wait_coupling.pressed = e.get_coupling_point() == schedule_entry_t::WAIT_FOR_COUPLING;
	bt_no_load.pressed = e.is_flag_set(schedule_entry_t::NO_LOAD);
	bt_no_unload.pressed = e.is_flag_set(schedule_entry_t::NO_UNLOAD);
	// Stays 0, shown as "off", while the waiting time does not apply. The value stored in the
	// entry is not changed.
	sint8 shift = 0;
	// Waiting for a departure time and waiting for a load exclude each other in the window: either
	// the load controls or the spacing controls are enabled.
	if (!e.is_flag_set(schedule_entry_t::WAIT_FOR_TIME)) {
		lb_load.set_color(gui_theme_t::gui_color_text);
		numimp_load.enable(true);
		// A waiting time limits a wait, so it can be set only if the stop asks for a minimum load
		// or for coupling.
		if (e.minimum_loading != 0 || e.get_coupling_point() != 0) {
			lb_wait.set_color(gui_theme_t::gui_color_text);
			wait_load.enable();
			shift = e.waiting_time_shift;
		}
		snprintf(spacing_info, sizeof(spacing_info), "%s", "off");
	}
	else if (e.spacing == 0) {
		// Only a schedule text can hold a spacing of 0; there is nothing to divide by.
		snprintf(spacing_info, sizeof(spacing_info), "%s", "-");
	}
	else {
		// Integer division: with a divisor of 1440 a spacing of 5 shows 288, and a spacing of 7
		// shows 205.
		snprintf(spacing_info, sizeof(spacing_info), "%u", unsigned(spacing_divisor() / e.spacing));
		for (gui_numberinput_t *n : {&numimp_spacing, &numimp_spacing_shift, &numimp_delay_tolerance}) {
			n->enable(true);
		}
	}
	numimp_load.set_value(e.minimum_loading);
	numimp_spacing.set_value(e.spacing);
	numimp_spacing_shift.set_value(e.spacing_shift);
	numimp_delay_tolerance.set_value(e.delay_tolerance);
	// Turns the shift back into its list index. A shift missing from the table leaves the
	// selection as it was.
	for (int i = 0; i < int(sizeof(waiting_shifts)); i++) {
		if (waiting_shifts[i] == shift) {
			wait_load.set_selection(i);
		}
	}
}

void schedule_gui_t::toggle_entry_flag(uint8 flag)
{
	if (schedule->empty()) {
		return;
	}
	schedule_entry_t &e = schedule->access_entry(schedule->get_current_stop());
	// XOR flips just this flag and leaves the others alone. update_selection() then brings the box
	// and the controls depending on it into line.
	e.stop_flags ^= flag;
	update_selection();
}

// Finds the control by its address and edits the working copy only; the convoy learns of it in
// commit(). An unknown control gives false and skips the line check.
bool schedule_gui_t::action_triggered(gui_action_creator_t *comp, value_t value)
{
	if (!schedule) {
		return false;
	}
	if (comp == &bt_add) {
		set_mode(adding);
	}
	else if (comp == &bt_insert) {
		set_mode(inserting);
	}
	else if (comp == &bt_remove) {
		set_mode(removing);
	}
	else if (comp == &bt_try_coupling || comp == &bt_wait_coupling) {
		if (!schedule->empty()) {
			const bool try_it = comp == &bt_try_coupling;
			button_t &box = try_it ? bt_try_coupling : bt_wait_coupling;
			schedule_entry_t &e = schedule->access_entry(schedule->get_current_stop());
			// Both coupling kinds are cleared first, so a stop has at most one. The box still
			// shows its old state here: clicking a pressed box leaves no coupling, clicking the
			// other one switches over.
			e.stop_flags &= uint8(~schedule_entry_t::COUPLING_MASK);
			if (!box.pressed) {
				e.stop_flags |= try_it ? schedule_entry_t::TRY_COUPLING : schedule_entry_t::WAIT_FOR_COUPLING;
			}
			(try_it ? bt_wait_coupling : bt_try_coupling).pressed = false;
			update_selection();
		}
	}
	else if (comp == &numimp_load) {
		if (!schedule->empty()) {
			// The input's limit of 200 fits into uint8, so the cast loses nothing.
			schedule->access_entry(schedule->get_current_stop()).minimum_loading = uint8(value.i);
			update_selection();
		}
	}
	else if (comp == &wait_load) {
		const int index = wait_load.get_selection();
		if (!schedule->empty() && index >= 0 && index < int(sizeof(waiting_shifts))) {
			schedule->access_entry(schedule->get_current_stop()).waiting_time_shift = waiting_shifts[index];
			update_selection();
		}
	}
	else if (comp == &bt_return) {
		schedule->add_return_way();
	}
	else if (comp == &line_selector) {
		const sint64 index = value.i;
		// "<no line>" is a plain text item, so the cast gives null and the choice is treated as no
		// line.
		auto *item = index >= 0 && index < line_selector.count_elements()
		    ? dynamic_cast<line_scrollitem_t *>(line_selector.get_element(int(index)))
		    : nullptr;
		if (item && item->get_line().is_bound()) {
			new_line = item->get_line();
			// The marks must go while the old stops are still known, because copy_from() replaces
			// them.
			stats.highlight_schedule(false);
			schedule->copy_from(new_line->get_schedule());
			schedule->start_editing();
		}
		else {
			new_line = linehandle_t();
			line_selector.set_selection(0);
		}
	}
	else if (comp == &bt_promote) {
		promote_to_line();
	}
	else if (comp == &stats) {
		const sint64 n = value.i;
		// The rows may be older than the schedule until the next draw, so the number is checked
		// again.
		if (n >= 0 && n < schedule->get_count()) {
			schedule->set_current_stop(uint8(n));
			if (mode == removing) {
				// As with a line change, the stop to be removed has to be unmarked while it is
				// still in the schedule.
				stats.highlight_schedule(false);
				schedule->remove();
				// One press on the button removes one stop; after that the map can be clicked to
				// add again.
				set_mode(adding);
			}
			update_selection();
		}
	}
	else if (comp == &bt_extend) {
		// The settings bring their own room and take it away again: the stop list keeps the size the player gave
		// it, as far as the screen allows.
		const bool show = !bt_temporary.is_visible();
		const scr_size before = get_windowsize();
		const scr_coord_val least_before = get_min_windowsize().h;
		extract_advanced_settings(show);
		reset_min_windowsize();
		scr_coord_val h = scr_coord_val(before.h - settings_growth);
		settings_growth = 0;
		if (show) {
			const scr_coord_val room = scr_coord_val(display_get_height() - win_get_pos(this).y);
			// With a height of 500, settings needing 120 and room for 560, the window grows to 560
			// and 60 is remembered. Hiding them takes off just these 60 and returns to 500. The
			// outer maximum keeps opening them from shrinking the window.
			h = std::max(before.h, std::min<scr_coord_val>(before.h + get_min_windowsize().h - least_before, room));
			settings_growth = scr_coord_val(h - before.h);
		}
		set_windowsize(scr_size(before.w, h));
	}
	else if (comp == &bt_wait_for_time) {
		toggle_entry_flag(schedule_entry_t::WAIT_FOR_TIME);
	}
	else if (comp == &bt_same_spacing) {
		schedule->set_flag(schedule_t::SAME_DEPARTURE_TIME, !schedule->has_flag(schedule_t::SAME_DEPARTURE_TIME));
		bt_same_spacing.pressed = schedule->has_flag(schedule_t::SAME_DEPARTURE_TIME);
	}
	else if (comp == &numimp_spacing || comp == &numimp_spacing_shift || comp == &numimp_delay_tolerance) {
		if (!schedule->empty()) {
			const uint16 v = uint16(value.i);
			const bool all = schedule->has_flag(schedule_t::SAME_DEPARTURE_TIME);
			schedule_entry_t &e = schedule->access_entry(schedule->get_current_stop());
			if (comp == &numimp_spacing) {
				// With the flag set, a new number goes to all stops, otherwise to the current one.
				// The cast to void gives both arms of the conditional the same type.
				all ? schedule->set_spacing_for_all(v) : void(e.spacing = v);
			}
			else if (comp == &numimp_spacing_shift) {
				all ? schedule->set_spacing_shift_for_all(v) : void(e.spacing_shift = v);
			}
			else {
				all ? schedule->set_delay_tolerance_for_all(v) : void(e.delay_tolerance = v);
			}
			update_selection();
		}
	}
	else if (comp == &bt_no_load) {
		toggle_entry_flag(schedule_entry_t::NO_LOAD);
	}
	else if (comp == &bt_no_unload) {
		toggle_entry_flag(schedule_entry_t::NO_UNLOAD);
	}
	else if (comp == &bt_temporary) {
		schedule->set_flag(schedule_t::TEMPORARY, !bt_temporary.pressed);
		bt_temporary.pressed = schedule->has_flag(schedule_t::TEMPORARY);
	}
	else if (comp == &bt_full_acceleration) {
		schedule->set_flag(schedule_t::FULL_LOAD_ACCELERATION, !schedule->has_flag(schedule_t::FULL_LOAD_ACCELERATION));
		bt_full_acceleration.pressed = schedule->has_flag(schedule_t::FULL_LOAD_ACCELERATION);
	}
	else {
		return false;
	}
	check_line();
	return true;
}

// Runs when the window closes. It cleans up the map and the tool, completes the copy and sends it
// to the convoy as a command instead of writing to the original schedule.
void schedule_gui_t::commit()
{
	stats.highlight_schedule(false);
	update_tool(false);
	schedule->cleanup();
	schedule->finish_editing();
	// While the window was open the convoy may have been sold or given another schedule. The edit
	// is sent only if the convoy still has the schedule the editor started from.
	if (cnv.is_bound() && cnv->get_state() != convoi_t::SELF_DESTRUCT && cnv->get_schedule() == old_schedule) {
		cbuffer_t text;
		if (!new_line.is_bound() || new_line == cnv->get_line()) {
			schedule->sprintf_schedule(text);
			cnv->call_convoi_tool('g', text);
		}
		else {
			text.printf("%i,%i", int(new_line.get_id()), int(schedule->get_current_stop()));
			cnv->call_convoi_tool('l', text);
		}
		// The handle is tested again because the command may have changed the convoy. One still in
		// its depot may be shown in an open depot window, which is found by the depot's address
		// and updated.
		if (cnv.is_bound() && cnv->get_state() == convoi_t::INITIAL && karte_t::world) {
			const grund_t *gr = karte_t::world->lookup(cnv->get_home_depot());
			if (depot_t *depot = gr ? gr->get_depot() : nullptr) {
				if (auto *win = dynamic_cast<depot_frame_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(depot)))) {
					win->update_data();
				}
			}
		}
	}
}

bool schedule_gui_t::infowin_event(const event_t *ev)
{
	// Coming to the front selects the map tool again, since another editor may have taken it over.
	if (schedule && ev->event_class == EVC_WINDOW && (ev->event_code == WIN_OPEN || ev->event_code == WIN_TOP)) {
		update_tool(true);
	}
	else if (schedule && ev->event_class == EVC_WINDOW && ev->event_code == WIN_CLOSE) {
		commit();
	}
	return gui_frame_t::infowin_event(ev);
}

void schedule_gui_t::draw(scr_coord pos, scr_size size)
{
	// The line list is rebuilt when the number of stops or lines has changed, for example by a
	// click on the map, which does not pass through action_triggered().
	if (schedule && cnv.is_bound() && player &&
	    (schedule->get_count() != last_schedule_count ||
	        player->get_line_management().get_line_list().get_count() != old_line_count)) {
		init_line_selector();
	}
	// This is the state rdwr() leaves after loading. Editing is started before the command is
	// sent, so the condition fails at the next draw and the command is not repeated.
	if (schedule && cnv.is_bound() && cnv->get_state() == convoi_t::EDIT_SCHEDULE && schedule->is_editing_finished()) {
		schedule->start_editing();
		cnv->call_convoi_tool('s', "1");
	}
	set_dirty();
	gui_frame_t::draw(pos, size);
}

void schedule_gui_t::map_rotate90(sint16 y_size)
{
	if (schedule) {
		// The working copy belongs to this window, so its positions have to be turned here.
		schedule->rotate90(y_size);
	}
}

void schedule_gui_t::set_windowsize(scr_size size)
{
	gui_frame_t::set_windowsize(size);
}

// Size, convoy and schedule are written and read in the same order. On saving, the working copy is
// written, so edits not yet sent are kept.
void schedule_gui_t::rdwr(loadsave_t *file)
{
	scr_size size = get_windowsize();
	size.rdwr(file);
	convoi_t::rdwr_convoihandle_t(file, cnv);
	// On reading, a road schedule only carries the entries.
	std::unique_ptr<schedule_t> carrier(file->is_loading() ? new truck_schedule_t() : nullptr);
	schedule_t *stream = file->is_loading() ? carrier.get() : schedule;
	// A window without a schedule writes an empty one, so that the record keeps its form.
	if (!stream) {
		carrier.reset(new truck_schedule_t());
		stream = carrier.get();
	}
	// The entries are read even if the convoy turns out to be missing, so that the file stands at
	// the end of this record.
	stream->rdwr(file);
	if (file->is_loading()) {
		if (!cnv.is_bound()) {
			dbg->error("schedule_gui_t::rdwr", "Could not restore schedule window for (%d)", int(cnv.get_id()));
			player = nullptr;
			destroy_win(this);
			return;
		}
		// The editor is built from the convoy's own schedule, which gives the copy its proper
		// type, and the saved edits are then laid over it.
		init(cnv->create_schedule(), cnv->get_owner(), cnv);
		schedule->copy_from(carrier.get());
		// init() chooses a window size of its own, so the saved one is set afterwards.
		set_windowsize(size);
		old_schedule->finish_editing();
		schedule->finish_editing();
		// Windows are found by the address of the original schedule, which is a new one after
		// loading.
		win_set_magic(this, reinterpret_cast<ptrdiff_t>(old_schedule));
	}
}
