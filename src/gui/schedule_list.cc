/*
 * Shows one player's lines in a tabbed, filtered list and the details of the chosen line beside
 * and below it. Tabs, list clicks and outside calls lead to update_lineinfo(), which fills the
 * details and sets the current line, and to build_line_list(), which fills the list and marks that
 * line. draw() compares remembered copies of the line count, filter, schedule and convoy count
 * with the present ones and refreshes what differs, so changes made elsewhere show up without a
 * message. Commands on lines are written as short parameter strings and run through tools. The
 * chosen tab and lines are static and kept per player, so a window opened again starts where the
 * last one ended.
 */
#include "gui/schedule_list.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "bauer/vehicle_builder.h"
#include "boden/wege/maglev.h"
#include "boden/wege/monorail.h"
#include "boden/wege/narrowgauge.h"
#include "boden/wege/runway.h"
#include "boden/wege/schiene.h"
#include "boden/wege/strasse.h"
#include "dataobj/loadsave.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "descriptor/vehicle_desc.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "gui/convoi_frame.h"
#include "gui/gui_theme.h"
#include "gui/line_item.h"
#include "gui/line_management_gui.h"
#include "gui/minimap.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "utils/velstring.h"
#include "vehicle/velvehicle.h"
#include "veldepot.h"
#include "velevent.h"
#include "velhalt.h"
#include "vellinemgmt.h"
#include "velskin.h"
#include "veltool.h"
#include "velworld.h"

namespace {

/// A stop of the line: the station's name; the list may show a station several times.
class line_stop_item_t : public gui_scrolled_list_t::const_text_scrollitem_t {
public:
	// The base gets no text and colour 0, because get_color() and draw() supply both from the halt
	// each time.
	explicit line_stop_item_t(halthandle_t halt) : const_text_scrollitem_t(nullptr, 0), halt(halt) {}
	PIXVAL get_color() const override { return halt.is_bound() ? halt->get_status_color() : gui_theme_t::gui_color_text; }
	const char *get_text() const override { return halt.is_bound() ? halt->get_name() : ""; }
	bool is_valid() const override { return halt.is_bound(); }
	void draw(scr_coord offset) override
	{
		// The name is fetched again at each drawing, since the station may have been renamed or
		// removed after the item was made. An unbound halt gives an empty text.
		set_text_pointer(get_text(), false);
		const_text_scrollitem_t::draw(offset);
	}

private:
	halthandle_t halt;
};

/// Saved windows of this kind are rebuilt for their player and read their record.
const bool restorer_registered = (register_window_restorer(109, 109 + schedule_list_gui_t::MAX_PLAYER - 1,
                                      [](uint32 id) -> gui_frame_t * {
	                                      // The id is 109 plus the player number, as get_rdwr_id()
	                                      // builds it: 112 stands for player 3. Without a world or
	                                      // without that player there is no window to rebuild, and
	                                      // null is returned.
	                                      player_t *player =
	                                          karte_t::world ? karte_t::world->get_player(uint8(id - 109)) : nullptr;
	                                      return player ? new schedule_list_gui_t(player) : nullptr;
                                      }),
    true);

/// Runs the line command tool for the player.
void call_line_tool(player_t *player, const cbuffer_t &param)
{
	if (!karte_t::world) {
		return;
	}
	// The tool serves this one command and is deleted right after set_tool(), so its pointer must
	// not be kept. If no tool can be made, the command is dropped silently.
	if (tool_t *tool = create_tool(tool_t::SIMPLE_TOOL | 25)) {
		tool->default_param = param.get_str();
		karte_t::world->set_tool(tool, player);
		delete tool;
	}
}

} // namespace

// The position in this table is the index of the chart button, its colour, chart_row and
// chart_money. Index 4, for example, is "Profit", colour 6, LINE_PROFIT and a money value. A new
// entry needs the same place in all four tables, and rdwr() stores the button states in this order
// too.
const char *const schedule_list_gui_t::cost_type[CHART_BUTTONS] = {"Free Capacity", "Transported", "Revenue",
    "Operation", "Profit", "Convoys", "Distance", "Maxspeed", "Road toll"};
const uint8 schedule_list_gui_t::cost_type_color[CHART_BUTTONS] = {157, 171, 142, 132, 6, 55, 87, 53, 157};

namespace {

// Turns a button index into the column of stats that its curve reads, because the buttons are not
// bound to the order of the LINE_ constants.
constexpr int chart_row[schedule_list_gui_t::CHART_BUTTONS] = {
    LINE_CAPACITY, LINE_TRANSPORTED_GOODS, LINE_REVENUE, LINE_OPERATIONS, LINE_PROFIT, LINE_CONVOIS, LINE_DISTANCE,
    LINE_MAXSPEED, LINE_WAYTOLL};
constexpr bool chart_money[schedule_list_gui_t::CHART_BUTTONS] = {false, false, true, true, true, false, false, false, true};

} // namespace

schedule_list_gui_t::schedule_list_gui_t(player_t *player_)
    : gui_frame_t(translator::translate("Line Management"), player_), scl(gui_scrolled_list_t::listskin,
    line_scrollitem_t::compare), scrolly_convois(gui_scrolled_list_t::windowskin),
      scrolly_haltestellen(gui_scrolled_list_t::windowskin), player(player_)
{
	const scr_coord_val L = gui_theme_t::gui_frame_left, T = gui_theme_t::gui_frame_top;
	const scr_coord_val R = gui_theme_t::gui_frame_right;
	const scr_coord_val BW = gui_theme_t::gui_button_size.w, BH = gui_theme_t::gui_button_size.h;
	const scr_coord_val HS = gui_theme_t::gui_hspace, VS = gui_theme_t::gui_vspace;
	const scr_coord_val EH = gui_theme_t::gui_edit_size.h, LH = large_font_total_height;
	// C is the left edge of the right-hand column and Y the top of the button row. With L 10, BW
	// 100 and HS 4, C is 10 + 300 + 16 = 326. set_windowsize() computes C the same way, so both
	// must change together.
	const scr_coord_val C = L + 3 * BW + 4 * HS;
	const scr_coord_val Y = T + 15 * LH + VS + EH + VS;

	scl.set_pos(scr_coord(0, 0));
	scl.set_size(scr_size(3 * BW + 2 * HS, 15 * LH));
	scl.add_listener(this);
	// All tabs share the one list scl. A tab merely chooses the line type that build_line_list()
	// fills it with.
	tabs.add_tab(&scl, translator::translate("All"));
	// max_idx and tabs_to_lineindex are static, so each new window fills them again from the
	// start. The table has nine places: "All" and at most the eight kinds below. Another kind
	// needs a larger table.
	max_idx = 1;
	tabs_to_lineindex[0] = velline_t::line;
	struct tab_t {
		bool present;
		const char *name;
		const skin_desc_t *skin;
		velline_t::linetype type;
	};
	const tab_t kinds[] = {
	    {maglev_t::default_maglev != nullptr, "Maglev", skinverwaltung_t::maglevhaltsymbol, velline_t::maglevline},
	    {monorail_t::default_monorail != nullptr, "Monorail", skinverwaltung_t::monorailhaltsymbol,
	        velline_t::monorailline},
	    {schiene_t::default_schiene != nullptr, "Train", skinverwaltung_t::zughaltsymbol, velline_t::trainline},
	    {narrowgauge_t::default_narrowgauge != nullptr, "Narrowgauge", skinverwaltung_t::narrowgaugehaltsymbol,
	        velline_t::narrowgaugeline},
	    {!vehicle_builder_t::get_info(tram_wt).empty(), "Tram", skinverwaltung_t::tramhaltsymbol, velline_t::tramline},
	    {strasse_t::default_strasse != nullptr, "Truck", skinverwaltung_t::autohaltsymbol, velline_t::truckline},
	    {!vehicle_builder_t::get_info(water_wt).empty(), "Ship", skinverwaltung_t::schiffshaltsymbol,
	        velline_t::shipline},
	    {runway_t::default_runway != nullptr, "Air", skinverwaltung_t::airhaltsymbol, velline_t::airline},
	};
	// Absent kinds get no tab, so tab numbers close up. With just Train and Truck present, tab 1
	// is trainline, tab 2 is truckline and max_idx is 3. Hence a tab number has to go through
	// tabs_to_lineindex to become a line type.
	for (const tab_t &k : kinds) {
		if (k.present) {
			tabs.add_tab(&scl, translator::translate(k.name), k.skin, translator::translate(k.name));
			tabs_to_lineindex[max_idx++] = uint8(k.type);
		}
	}
	tabs.set_pos(scr_coord(L, T));
	tabs.set_size(scr_size(3 * BW + 2 * HS, 15 * LH));
	tabs.add_listener(this);
	add_component(&tabs);

	lbl_filter.set_text("Line Filter");
	lbl_filter.set_color(gui_theme_t::gui_color_text);
	lbl_filter.set_pos(scr_coord(L, T + 15 * LH + VS + (BH - LH) / 2));
	lbl_filter.set_size(lbl_filter.get_min_size());
	add_component(&lbl_filter);

	// The field edits schedule_filter in place. The change is noticed by comparing it with
	// old_schedule_filter, in draw() or when the field reports.
	inp_filter.set_text(schedule_filter, sizeof(schedule_filter));
	inp_filter.set_pos(scr_coord(L + BW + HS, T + 15 * LH + VS));
	inp_filter.set_size(scr_size(2 * BW + HS, EH));
	inp_filter.add_listener(this);
	add_component(&inp_filter);

	bt_new_line.init(button_t::round_box, "New Line", scr_coord(L, Y), scr_size(BW, BH));
	bt_edit_line.init(button_t::round_box, "Update Line", scr_coord(L + BW + HS, Y), scr_size(BW, BH));
	bt_edit_line.set_tooltip("Modify the selected line");
	// Editing and deleting need a line, so both buttons start disabled until update_lineinfo()
	// gets one.
	bt_edit_line.disable();
	bt_delete_line.init(button_t::round_box, "Delete Line", scr_coord(L + 2 * BW + 2 * HS, Y), scr_size(BW, BH));
	bt_delete_line.set_tooltip("Delete the selected line (if without associated convois).");
	bt_delete_line.disable();
	for (button_t *b : {&bt_new_line, &bt_edit_line, &bt_delete_line}) {
		b->add_listener(this);
		add_component(b);
	}

	scrolly_haltestellen.set_pos(scr_coord(L, Y + BH + VS));
	scrolly_haltestellen.set_visible(false);
	add_component(&scrolly_haltestellen);

	inp_name.set_text(line_name, sizeof(line_name));
	inp_name.set_pos(scr_coord(C, T + 15 * LH + VS));
	inp_name.set_size(scr_size(BW, EH));
	inp_name.set_visible(false);
	inp_name.add_listener(this);
	add_component(&inp_name);

	// The bar reads loadfactor through this pointer, so display() just has to set the member. The
	// base of 100 fits a value in percent.
	filled_bar.add_color_value(&loadfactor, color_idx_to_rgb(140));
	filled_bar.set_base(100);
	filled_bar.set_pos(scr_coord(C, T + 15 * LH + HS));
	filled_bar.set_size(scr_size(BW, 4));
	filled_bar.set_visible(false);
	add_component(&filled_bar);

	scrolly_convois.set_pos(scr_coord(C, Y + BH + VS + 2 * LH));
	scrolly_convois.set_visible(false);
	add_component(&scrolly_convois);

	bt_withdraw_line.init(button_t::roundbox_state, "Withdraw All", scr_coord(C, Y), scr_size(BW, BH));
	bt_withdraw_line.set_tooltip("Convoi is sold when all wagons are empty.");
	bt_withdraw_line.set_visible(false);
	bt_withdraw_line.add_listener(this);
	add_component(&bt_withdraw_line);

	chart.set_pos(scr_coord(C, T));
	chart.x_elements = 12;
	chart.seed = 0;
	chart.set_background(gui_theme_t::gui_color_chart_background);
	add_component(&chart);
	for (int i = 0; i < CHART_BUTTONS; i++) {
		// Each curve reads straight from stats: it starts at the column chart_row[i] and steps
		// MAX_LINE_COST values from month to month. Refilling the array in copy_stats() is
		// therefore enough to update the chart, and the array's layout must stay month first.
		chart.add_curve(color_idx_to_rgb(cost_type_color[i]), &stats[0][0], MAX_LINE_COST, chart_row[i],
		    velline_t::MAX_MONTHS, chart_money[i] ? gui_chart_t::MONEY : gui_chart_t::STANDARD, false, true,
		    chart_money[i] ? 2 : 0);
		filter_buttons[i].init(button_t::box_state, cost_type[i], scr_coord(0, 0), scr_size(BW, BH));
		filter_buttons[i].background_color = color_idx_to_rgb(cost_type_color[i]);
		filter_buttons[i].add_listener(this);
		add_component(&filter_buttons[i]);
	}

	// The remainder keeps the player number inside the static arrays of MAX_PLAYER entries.
	const int nr = player->get_player_nr() % MAX_PLAYER;
	int chosen = 0;
	// selected_tab holds a line type and not a tab number, since the position of a type depends on
	// which kinds are present. If the remembered type has no tab, chosen stays 0 and the window
	// opens on "All" without a line.
	for (int i = 0; i < max_idx; i++) {
		if (tabs_to_lineindex[i] == selected_tab[nr]) {
			line = selected_line[nr][selected_tab[nr]];
			chosen = i;
			break;
		}
	}
	selected_tab[nr] = tabs_to_lineindex[chosen];
	tabs.set_active_tab_index(chosen);
	// A new line takes its type from the tab, and "All" has none to give.
	bt_new_line.enable(chosen != 0);

	// The member line is already the one passed here. The rename at the start of update_lineinfo()
	// does nothing in this call, because line_name is still empty.
	update_lineinfo(line);

	set_min_windowsize(scr_size(L + R + 6 * BW + 6 * HS, 400));
	set_resizemode(3);
	resize(scr_coord(0, 0));
	resize(scr_coord(0, 100));
	// Comes after update_lineinfo(), because the list marks the entry that equals the current
	// line.
	build_line_list(chosen);
}

schedule_list_gui_t::~schedule_list_gui_t()
{
	// A name typed but not yet sent goes out before the window is gone.
	rename_line();
	// last_schedule is this window's own copy, not the schedule of the line.
	delete last_schedule;
	scrolly_convois.clear_elements();
	scrolly_haltestellen.clear_elements();
	scl.clear_elements();
}

uint32 schedule_list_gui_t::get_rdwr_id()
{
	return 109 + player->get_player_nr();
}

scr_coord_val schedule_list_gui_t::texts_top() const
{
	return bt_withdraw_line.get_pos().y + bt_withdraw_line.get_size().h + gui_theme_t::gui_vspace;
}

void schedule_list_gui_t::set_windowsize(scr_size size)
{
	gui_frame_t::set_windowsize(size);
	// The size is read back because the base class may have settled on another one than was asked
	// for.
	size = get_windowsize();
	const scr_coord_val L = gui_theme_t::gui_frame_left, T = gui_theme_t::gui_frame_top;
	const scr_coord_val R = gui_theme_t::gui_frame_right;
	const scr_coord_val BW = gui_theme_t::gui_button_size.w, BH = gui_theme_t::gui_button_size.h;
	const scr_coord_val HS = gui_theme_t::gui_hspace, VS = gui_theme_t::gui_vspace;
	const scr_coord_val EH = gui_theme_t::gui_edit_size.h, LH = large_font_total_height;
	const scr_coord_val C = L + 3 * BW + 4 * HS;
	const scr_coord_val rest = size.w - L - 3 * BW - R - 4 * HS;
	// Without a theme (no display) the metrics are 0.
	const int per_row = BW + HS > 0 ? std::max(1, int((HS + rest) / (BW + HS))) : 1;
	// A row of n buttons needs n * BW + (n - 1) * HS, so adding one HS to the width makes per_row
	// a plain division. With BW 100, HS 4 and rest 320 it is 324 / 104 = 3. The row count is
	// rounded up: (9 + 2) / 3 = 3 rows, and with four in a row 12 / 4 = 3 as well.
	const int rows = (CHART_BUTTONS + per_row - 1) / per_row;
	const scr_coord_val h0 = has_title() ? gui_theme_t::gui_titlebar_height : 0;

	// Both lists reach from their top to the lower edge of the window. Their positions do not
	// include the title bar, so its height is taken off.
	scrolly_convois.set_size(scr_size(rest, size.h - h0 - scrolly_convois.get_pos().y));
	scrolly_haltestellen.set_size(
	    scr_size(L + 3 * BW + 4 * HS - 2 * VS, size.h - h0 - scrolly_haltestellen.get_pos().y));
	// The chart gets what the button rows leave of the 15 text lines, so more rows make it lower.
	chart.set_size(scr_size(rest, 15 * LH - T - rows * (BH + HS)));
	inp_name.set_size(scr_size(rest, EH));
	filled_bar.set_size(scr_size(rest, 4));
	for (int i = 0; i < CHART_BUTTONS; i++) {
		// With three in a row, button 4 stands in column 1 (4 % 3) of row 1 (4 / 3), both counted
		// from 0.
		filter_buttons[i].set_pos(scr_coord(C + (i % per_row) * (BW + HS),
		    T + 15 * LH - VS - rows * (BH + VS) + (i / per_row) * (BH + VS)));
	}
}

void schedule_list_gui_t::build_line_list(int tab)
{
	scl.clear_elements();
	vector_tpl<linehandle_t> lines;
	// A tab number out of range falls back to "All".
	player->get_line_management().get_lines(tabs_to_lineindex[tab < max_idx ? tab : 0], &lines);
	int selected = -1;
	for (const linehandle_t &l : lines) {
		// The filter matches any part of the name and minds upper and lower case. An empty filter
		// lets every name pass, because strstr() finds an empty text at once.
		if (!l.is_bound() || !std::strstr(l->get_name(), schedule_filter)) {
			continue;
		}
		scl.new_component<line_scrollitem_t>(l);
		if (l == line) {
			selected = scl.get_count() - 1;
		}
	}
	// selected counts in the order of adding, so it has to be set before the sort changes that
	// order. It is -1 when the current line is filtered out or belongs to another tab.
	scl.set_selection(selected);
	line_scrollitem_t::sort_mode = 0;
	scl.sort(0);
	scl.set_size(scl.get_size());
	// This counts all lines of the player and not the ones listed, because draw() compares it with
	// the same total. The number of listed entries would differ under a filter and cause a rebuild
	// at each drawing.
	old_line_count = player->get_line_management().get_line_list().get_count();
}

// Makes new_line the current line. A bound line fills the details; an unbound one clears them if
// they are shown. It is also called with the current line itself to refresh the details after a
// change.
void schedule_list_gui_t::update_lineinfo(linehandle_t new_line)
{
	if (line.is_bound()) {
		// Must come first: the name buffers still belong to the old line here and are overwritten
		// at the end.
		rename_line();
	}
	if (new_line.is_bound()) {
		scrolly_convois.set_visible(true);
		scrolly_haltestellen.set_visible(true);
		inp_name.set_visible(true);
		filled_bar.set_visible(true);

		scrolly_convois.clear_elements();
		for (const convoihandle_t &cnv : new_line->get_convoys()) {
			scrolly_convois.new_component<gui_convoiinfo_t>(cnv);
		}
		scrolly_convois.set_size(scrolly_convois.get_size());

		bt_delete_line.disable();
		// Withdrawing needs convoys and deleting needs a line without any, so one of the two
		// buttons is enabled at a time.
		bt_withdraw_line.enable(new_line->count_convoys() > 0);
		bt_delete_line.enable(new_line->count_convoys() == 0);
		bt_edit_line.enable();
		bt_withdraw_line.pressed = new_line->get_withdraw();

		scrolly_haltestellen.clear_elements();
		if (const schedule_t *s = new_line->get_schedule()) {
			for (const schedule_entry_t &e : s->get_entries()) {
				const halthandle_t halt = haltestelle_t::get_halt(e.pos, player);
				// Schedule entries where this player finds no stop are left out, so the list can
				// be shorter than the schedule.
				if (halt.is_bound()) {
					scrolly_haltestellen.new_component<line_stop_item_t>(halt);
				}
			}
		}
		scrolly_haltestellen.set_size(scrolly_haltestellen.get_size());

		// The pressed state of the buttons outlives the line: clearing the details hides the
		// curves but leaves the buttons alone. The next line thus shows the same curves again.
		for (int i = 0; i < CHART_BUTTONS; i++) {
			if (filter_buttons[i].pressed) {
				chart.show_curve(unsigned(i));
			}
			else {
				chart.hide_curve(unsigned(i));
			}
		}
		chart.set_visible(true);
		show_on_minimap(new_line);

		// Copy and count are what draw() compares with to notice a change. The old copy is freed
		// here, and a line without a schedule leaves null.
		delete last_schedule;
		last_schedule = new_line->get_schedule() ? new_line->get_schedule()->copy() : nullptr;
		last_vehicle_count = new_line->count_convoys();
	}
	else if (inp_name.is_visible()) {
		// The visible name field tells that details are on show, so this clearing runs once and
		// repeated calls without a line skip it.
		scrolly_convois.set_visible(false);
		scrolly_haltestellen.set_visible(false);
		inp_name.set_visible(false);
		filled_bar.set_visible(false);
		scrolly_convois.clear_elements();
		scrolly_haltestellen.clear_elements();
		bt_delete_line.disable();
		bt_edit_line.disable();
		for (int i = 0; i < CHART_BUTTONS; i++) {
			chart.hide_curve(unsigned(i));
		}
		minimap_t::get_instance()->set_selected_cnv(convoihandle_t());
		delete last_schedule;
		last_schedule = nullptr;
		last_vehicle_count = 0;
	}
	// Set this late because rename_line() above needs the old line. The code below already works
	// on the new one.
	line = new_line;
	bt_withdraw_line.set_visible(line.is_bound());
	if (line.is_bound()) {
		// Both buffers get the same name, so rename_line() sees no edit until the player types.
		tstrncpy(line_name, line->get_name(), sizeof(line_name));
		tstrncpy(old_line_name, line->get_name(), sizeof(old_line_name));
		inp_name.set_text(line_name, sizeof(line_name));
		copy_stats();
	}
}

void schedule_list_gui_t::copy_stats()
{
	for (int m = 0; m < velline_t::MAX_MONTHS; m++) {
		for (int r = 0; r < MAX_LINE_COST; r++) {
			stats[m][r] = line.is_bound() ? line->get_finance_history(m, r) : 0;
		}
	}
}

// Three names are compared: the typed one, the one the edit began with and the line's present one.
// If the edit began with "A", "B" was typed and the line is still called "A", then "B" is sent. If
// the line has become "C" meanwhile, nothing is sent and "C" stays.
void schedule_list_gui_t::rename_line()
{
	if (!line.is_bound() || !line_name[0]) {
		return;
	}
	if (std::strcmp(line_name, line->get_name()) != 0 && std::strcmp(old_line_name, line->get_name()) == 0 &&
	    karte_t::world) {
		cbuffer_t param;
		param.printf("l%u,%s", unsigned(line.get_id()), line_name);
		if (tool_t *tool = create_tool(tool_t::SIMPLE_TOOL | 31)) {
			tool->default_param = param.get_str();
			karte_t::world->set_tool(tool, line->get_owner());
			delete tool;
		}
		// From here on the sent name counts as the start of the edit. Should the line still bear
		// its old name at the next call, old_line_name differs from it and the command is not sent
		// twice.
		tstrncpy(old_line_name, line_name, sizeof(old_line_name));
	}
}

void schedule_list_gui_t::show_lineinfo(linehandle_t l)
{
	// Comes before the list is built, so that build_line_list() can mark the new line.
	update_lineinfo(l);
	if (!l.is_bound()) {
		return;
	}
	if (tabs.get_active_tab_index() == 0) {
		build_line_list(0);
		return;
	}
	// Looks up the tab of the line's type. If that type has no tab, the list stays as it is and
	// just the details change.
	for (int i = 0; i < max_idx; i++) {
		if (tabs_to_lineindex[i] == l->get_linetype()) {
			tabs.set_active_tab_index(i);
			build_line_list(i);
			return;
		}
	}
}

void schedule_list_gui_t::update_open(const player_t *player, linehandle_t line)
{
	if (!player) {
		return;
	}
	// The window is found by the player's magic number. With no such window, or one of another
	// class, the cast gives null and nothing happens.
	if (auto *list = dynamic_cast<schedule_list_gui_t *>(
	        win_get_magic(magic_line_management_t + player->get_player_nr()))) {
		list->update_data(line);
	}
}

void schedule_list_gui_t::update_data(linehandle_t changed)
{
	if (!changed.is_bound()) {
		return;
	}
	const int tab = tabs.get_active_tab_index();
	if (tab == 0 || (tab < max_idx && tabs_to_lineindex[tab] == changed->get_linetype())) {
		build_line_list(tab);
	}
	if (changed == line) {
		// Both buffers are set, so rename_line() will not take the new name for an edit by the
		// player.
		tstrncpy(line_name, line->get_name(), sizeof(line_name));
		tstrncpy(old_line_name, line->get_name(), sizeof(old_line_name));
		inp_name.set_text(line_name, sizeof(line_name));
	}
}

bool schedule_list_gui_t::action_triggered(gui_action_creator_t *comp, value_t v)
{
	const int nr = player->get_player_nr() % MAX_PLAYER;
	if (comp == &bt_edit_line) {
		if (line.is_bound()) {
			// The address behind the line's handle serves as the magic number of its edit window.
			// Each line thus has one such window, and a second press brings it to the top.
			const ptrdiff_t magic = reinterpret_cast<ptrdiff_t>(line.get_rep());
			if (gui_frame_t *open = win_get_magic(magic)) {
				top_win(open);
			}
			else {
				create_win(new line_management_gui_t(line, player), w_info, magic);
			}
		}
	}
	else if (comp == &bt_new_line) {
		const int tab = tabs.get_active_tab_index();
		// The button is disabled on "All", so tab 0 is not expected here. The test after the
		// assertion keeps the rule in builds where assertions are compiled out.
		assert(tab > 0 && tab < max_idx);
		if (tab > 0 && tab < max_idx) {
			const int t = tabs_to_lineindex[tab];
			cbuffer_t param;
			// For the line type 3 the parameter reads "c,0,3,0,0|3|".
			param.printf("c,0,%i,0,0|%i|", t, t);
			call_line_tool(player, param);
			depot_t::update_all_win();
		}
	}
	else if (comp == &bt_delete_line) {
		if (line.is_bound()) {
			cbuffer_t param;
			param.printf("d,%i", int(line.get_id()));
			call_line_tool(player, param);
			depot_t::update_all_win();
		}
	}
	else if (comp == &bt_withdraw_line) {
		bt_withdraw_line.pressed = !bt_withdraw_line.pressed;
		if (line.is_bound()) {
			cbuffer_t param;
			param.printf("w,%i,%i", int(line.get_id()), bt_withdraw_line.pressed ? 1 : 0);
			call_line_tool(player, param);
		}
	}
	else if (comp == &tabs) {
		const int tab = tabs.get_active_tab_index();
		const uint8 t = tabs_to_lineindex[tab < max_idx ? tab : 0];
		// Place 0 holds the line last chosen in the list on whatever tab. On leaving "All" for the
		// tab of that line's type, the line is carried over and stays selected. The test needs the
		// previous tab, so selected_tab is set after it.
		const linehandle_t any = selected_line[nr][0];
		if (selected_tab[nr] == 0 && any.is_bound() && any->get_linetype() == t) {
			selected_line[nr][t] = any;
		}
		selected_tab[nr] = t;
		update_lineinfo(selected_line[nr][t]);
		build_line_list(tab);
		bt_new_line.enable(tab != 0);
	}
	else if (comp == &scl) {
		// An index below 0 or past the end gives no item, and the empty handle then clears the
		// details.
		const sint64 index = v.i;
		auto *item = index >= 0 && index < scl.get_count() ? dynamic_cast<line_scrollitem_t *>(scl.get_element(int(index)))
		                                                    : nullptr;
		update_lineinfo(item ? item->get_line() : linehandle_t());
		// update_lineinfo() has already set line, so the new choice is stored here, both for this
		// tab and for "All".
		selected_line[nr][selected_tab[nr]] = line;
		selected_line[nr][0] = line;
	}
	else if (comp == &inp_filter) {
		if (std::strcmp(old_schedule_filter, schedule_filter) != 0) {
			build_line_list(tabs.get_active_tab_index());
			tstrncpy(old_schedule_filter, schedule_filter, sizeof(old_schedule_filter));
		}
	}
	else if (comp == &inp_name) {
		rename_line();
	}
	else {
		for (int i = 0; i < CHART_BUTTONS; i++) {
			// Without a line there are no curves to show, so the click leaves the button as it
			// was.
			if (comp == &filter_buttons[i] && line.is_bound()) {
				filter_buttons[i].pressed = !filter_buttons[i].pressed;
				if (filter_buttons[i].pressed) {
					chart.show_curve(unsigned(i));
				}
				else {
					chart.hide_curve(unsigned(i));
				}
			}
		}
	}
	return true;
}

void schedule_list_gui_t::show_on_minimap(linehandle_t l)
{
	// The line must be bound; the callers check that first.
	minimap_t::get_instance()->set_selected_cnv(l->count_convoys() > 0 ? l->get_convoy(0) : convoihandle_t());
}

bool schedule_list_gui_t::infowin_event(const event_t *ev)
{
	if (ev->event_class == EVC_WINDOW) {
		// Other windows can set the minimap's selection too, so it is claimed again whenever this
		// window opens or comes to the top.
		if ((ev->event_code == WIN_OPEN || ev->event_code == WIN_TOP) && line.is_bound()) {
			show_on_minimap(line);
		}
		else if (ev->event_code == WIN_CLOSE) {
			minimap_t::get_instance()->set_selected_cnv(convoihandle_t());
		}
	}
	return gui_frame_t::infowin_event(ev);
}

void schedule_list_gui_t::draw(scr_coord pos, scr_size size)
{
	// The count differs after lines were made or deleted. If the current line is among the deleted
	// ones, its handle is unbound and the second branch clears the details. build_line_list() then
	// stores the new count.
	if (player->get_line_management().get_line_list().get_count() != old_line_count) {
		// Without a current line the list is rebuilt too, or lines made elsewhere would not show up.
		if (line.is_bound()) {
			show_lineinfo(line);
		}
		else {
			update_lineinfo(line);
			build_line_list(tabs.get_active_tab_index());
		}
	}
	if (std::strcmp(old_schedule_filter, schedule_filter) != 0) {
		build_line_list(tabs.get_active_tab_index());
		tstrncpy(old_schedule_filter, schedule_filter, sizeof(old_schedule_filter));
	}
	if (line.is_bound()) {
		const schedule_t *s = line->get_schedule();
		// An empty schedule is not compared. Otherwise a difference from the copy, or another
		// number of convoys, fills the details anew and renews both remembered values.
		if ((s && s->get_count() > 0 && !s->matches(karte_t::world, last_schedule)) ||
		    line->count_convoys() != last_vehicle_count) {
			update_lineinfo(line);
		}
		// Has to precede the drawing of the components, because the chart reads stats there.
		copy_stats();
	}
	gui_frame_t::draw(pos, size);
	if (line.is_bound()) {
		// The texts of display() are limited to the inside of the window below the title bar. The
		// former clipping area is put back, or whatever is drawn next would be cut to this window.
		const clip_dimension old = display_get_clip_wh();
		const scr_coord_val th = gui_theme_t::gui_titlebar_height;
		display_set_clip_wh(pos.x + 1, pos.y + th, size.w - 2, size.h - th);
		display(pos);
		display_set_clip_wh(old.x, old.y, old.w, old.h);
	}
}

void schedule_list_gui_t::display(scr_coord pos)
{
	// Adds up capacity and freight of all vehicles on the road. Convoys in a depot are left out
	// here, though count_convoys() in the text below is not reduced by them.
	capacity = load = loadfactor = 0;
	for (const convoihandle_t &cnv : line->get_convoys()) {
		if (!cnv.is_bound() || cnv->in_depot()) {
			continue;
		}
		for (uint8 i = 0; i < cnv->get_vehicle_count(); i++) {
			const vehicle_t *v = cnv->get_vehikel(i);
			capacity += v->get_desc()->get_capacity();
			load += v->get_total_freight();
		}
	}
	// Whole percent, rounded down: 45 of 120 gives 4500 / 120 = 37. A line without capacity gets
	// 0, which avoids a division by zero.
	loadfactor = capacity > 0 ? load * 100 / capacity : 0;

	const scr_coord_val L = gui_theme_t::gui_frame_left, T = gui_theme_t::gui_frame_top;
	const scr_coord_val BW = gui_theme_t::gui_button_size.w, BH = gui_theme_t::gui_button_size.h;
	const scr_coord_val HS = gui_theme_t::gui_hspace, VS = gui_theme_t::gui_vspace;
	const scr_coord_val LH = large_font_total_height;
	const scr_coord_val TH = gui_theme_t::gui_titlebar_height;
	const scr_coord_val C = L + 3 * BW + 4 * HS;
	const scr_coord_val W = get_windowsize().w;

	cbuffer_t count;
	const uint32 n = line->count_convoys();
	if (n == 1) {
		count.append(translator::translate("1 convoi"));
	}
	else if (n == 0) {
		count.append(translator::translate("no convois"));
	}
	else {
		count.printf(translator::translate("%d convois"), int(n));
	}
	const scr_coord_val y = pos.y + TH + texts_top();
	const scr_coord_val count_w = display_text_proportional_len_clip_rgb(
	    pos.x + C, y, count.get_str(), align_left | text_clip, gui_theme_t::gui_color_text, true);

	const char *gewinn = translator::translate("Gewinn");
	const scr_coord_val gw = display_text_proportional_len_clip_rgb(
	    pos.x + C, y + LH, gewinn, align_left | text_clip, gui_theme_t::gui_color_text, true);
	// The profit of month 0 is kept in hundredths: -12345 is shown as -123.45, in the colour for
	// negative amounts.
	const sint64 profit = line->get_finance_history(0, LINE_PROFIT);
	// Appended rather than prefixed: g++ 12 warns falsely (-Wrestrict) on " " + a temporary string.
	std::string money = " ";
	money += money_to_string(double(profit) / 100.0);
	const scr_coord_val mw = display_text_proportional_len_clip_rgb(pos.x + C + gw, y + LH, money.c_str(),
	    align_left | text_clip, profit < 0 ? gui_theme_t::gui_color_text_minus : gui_theme_t::gui_color_text_plus, true);

	if (capacity > 0) {
		// The load text starts in the middle of the right-hand column, or further right when a
		// text before it is longer. With a half width of 160, a count text of 90 and a profit text
		// of 180, D is 180.
		const scr_coord_val D = std::max({scr_coord_val((W - L - 3 * BW - 4 * HS) / 2), count_w, scr_coord_val(gw + mw)});
		const std::string cap = number_to_string(double(capacity), 2);
		cbuffer_t buf;
		buf.printf(translator::translate("Capacity: %s\nLoad: %d (%d%%)"), cap.c_str(), int(load), int(loadfactor));
		display_multiline_text_rgb(
		    pos.x + C + D, pos.y + TH + T + 15 * LH + 2 * BH + VS, buf.get_str(), gui_theme_t::gui_color_text);
	}
}

void schedule_list_gui_t::rdwr(loadsave_t *file)
{
	// The same steps write and read, so their order is the format: size, line, button states,
	// scroll positions.
	scr_size size = get_windowsize();
	size.rdwr(file);
	linehandle_t saved = line;
	velline_t::rdwr_linehandle_t(file, saved);
	// Files up to version 112007 hold one button state less. Reading one leaves the last button,
	// "Road toll", as it is.
	const int flags = file->get_version_number() <= 112007 ? CHART_BUTTONS - 1 : CHART_BUTTONS;
	for (int i = 0; i < flags; i++) {
		bool pressed = filter_buttons[i].pressed;
		file->rdwr_bool(pressed);
		filter_buttons[i].pressed = pressed;
	}
	sint32 scroll[4] = {scrolly_convois.get_scroll_x(), scrolly_convois.get_scroll_y(),
	    scrolly_haltestellen.get_scroll_x(), scrolly_haltestellen.get_scroll_y()};
	for (sint32 &s : scroll) {
		file->rdwr_long(s);
	}
	if (file->is_loading()) {
		// A line of another player, or one gone, leaves the window without a line.
		if (saved.is_bound() && saved->get_owner() != player) {
			saved = linehandle_t();
		}
		// The line is dropped first, so that update_lineinfo() does not send a name left in the
		// buffers as a rename.
		line = linehandle_t();
		update_lineinfo(saved);
		show_lineinfo(saved);
		set_windowsize(size);
		resize(scr_coord(0, 0));
		// Comes last, once the lists are filled and sized, so that the steps above cannot undo the
		// positions read.
		scrolly_convois.set_scroll_position(scroll[0], scroll[1]);
		scrolly_haltestellen.set_scroll_position(scroll[2], scroll[3]);
	}
}
