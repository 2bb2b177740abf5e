/*
 * Shows one company's accounts in a window with a year tab and a month tab, each holding a grid of
 * figures above a chart. Constant tables tie grid cells to account columns, so both pages come
 * from the same filling code and share one set of cost-type buttons. Each draw recomputes the
 * finance history, copies it into the tables the charts read, and then refreshes the labels, in
 * that order. The chosen transport type steers figures and curves alike. Button states go into a
 * static list on closing, and the next window built takes them up.
 */
#include "gui/money_frame.h"

#include <cassert>

#include "dataobj/loadsave.h"
#include "dataobj/scenario.h"
#include "dataobj/settings.h"
#include "dataobj/translator.h"
#include "display/velcolor.h"
#include "gui/ai_option_t.h"
#include "gui/gui_theme.h"
#include "gui/headquarter_info.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "veltool.h"
#include "velworld.h"

namespace {

// The kind picks the text format of a label and is also handed to add_curve as the curve's type,
// so the numbers must suit both uses.
enum { KIND_NUMBER = 0, KIND_MONEY = 1, KIND_PERCENT = 2 };

/// The general tool that builds headquarters.
constexpr uint32 HEADQUARTER_TOOL = 27;

// Indexed by transport type, so the order must follow the TT_ values; the chooser translates the
// entries it shows.
const char *const transport_type_values[TT_MAX] = {"All", "Truck", "Train", "Ship", "Monorail", "Maglev", "Tram",
    "Narrowgauge", "Air", "tt_Other", "Powerlines"};

/// Per cost type: account column, transport type (0 the chosen one, TT_MAX the company accounts) and kind.
constexpr uint8 cost_type[money_frame_t::COST_TYPES][3] = {
    {ATV_TRANSPORTED, TT_ALL, KIND_NUMBER},
    {ATV_REVENUE_TRANSPORT, TT_ALL, KIND_MONEY},
    {ATV_RUNNING_COST, TT_ALL, KIND_MONEY},
    {ATV_INFRASTRUCTURE_MAINTENANCE, TT_ALL, KIND_MONEY},
    {ATV_WAY_TOLL, TT_ALL, KIND_MONEY},
    {ATV_OPERATING_PROFIT, TT_ALL, KIND_MONEY},
    {ATV_NEW_VEHICLE, TT_ALL, KIND_MONEY},
    {ATV_CONSTRUCTION_COST, TT_ALL, KIND_MONEY},
    {ATV_PROFIT, TT_ALL, KIND_MONEY},
    {ATC_CASH, TT_MAX, KIND_MONEY},
    {ATV_NON_FINANCIAL_ASSETS, TT_ALL, KIND_MONEY},
    {ATV_PROFIT_MARGIN, TT_ALL, KIND_PERCENT},
    {ATC_NETWEALTH, TT_MAX, KIND_MONEY},
};

// Shares its index with cost_type, cost_type_color, cost_buttons and the columns of the chart
// tables, so a new cost type needs an entry at the same place in each.
const char *const cost_type_name[money_frame_t::COST_TYPES] = {"Transported", "Revenue", "Operation", "Maintenance",
    "Road toll", "Ops Profit", "New Vehicles", "Construction_Btn", "Gross Profit", "Cash", "Assets", "Margin (%)",
    "Net Wealth"};

// Colour indices, used for both the button and its curve so that the two can be matched by eye.
constexpr uint8 cost_type_color[money_frame_t::COST_TYPES] = {171, 142, 132, 134, 157, 87, 79, 110, 6, 52, 63, 175, 95};

/// Per value label: transport type, account column, history row (0 this, 1 last) and kind.
constexpr uint8 label_type[22][4] = {
    {TT_ALL, ATV_TRANSPORTED, 0, KIND_NUMBER},
    {TT_ALL, ATV_TRANSPORTED, 1, KIND_NUMBER},
    {TT_ALL, ATV_REVENUE_TRANSPORT, 0, KIND_MONEY},
    {TT_ALL, ATV_REVENUE_TRANSPORT, 1, KIND_MONEY},
    {TT_ALL, ATV_RUNNING_COST, 0, KIND_MONEY},
    {TT_ALL, ATV_RUNNING_COST, 1, KIND_MONEY},
    {TT_ALL, ATV_INFRASTRUCTURE_MAINTENANCE, 0, KIND_MONEY},
    {TT_ALL, ATV_INFRASTRUCTURE_MAINTENANCE, 1, KIND_MONEY},
    {TT_ALL, ATV_WAY_TOLL, 0, KIND_MONEY},
    {TT_ALL, ATV_WAY_TOLL, 1, KIND_MONEY},
    {TT_ALL, ATV_OPERATING_PROFIT, 0, KIND_MONEY},
    {TT_ALL, ATV_OPERATING_PROFIT, 1, KIND_MONEY},
    {TT_ALL, ATV_NEW_VEHICLE, 0, KIND_MONEY},
    {TT_ALL, ATV_NEW_VEHICLE, 1, KIND_MONEY},
    {TT_ALL, ATV_CONSTRUCTION_COST, 0, KIND_MONEY},
    {TT_ALL, ATV_CONSTRUCTION_COST, 1, KIND_MONEY},
    {TT_ALL, ATV_PROFIT, 0, KIND_MONEY},
    {TT_ALL, ATV_PROFIT, 1, KIND_MONEY},
    {TT_MAX, ATC_CASH, 0, KIND_MONEY},
    {TT_ALL, ATV_NON_FINANCIAL_ASSETS, 0, KIND_MONEY},
    {TT_ALL, ATV_PROFIT_MARGIN, 0, KIND_PERCENT},
    {TT_MAX, ATC_NETWEALTH, 0, KIND_MONEY},
};

/// The page grid, 9 rows of 5 cells below the header: a cost-type button or a value label per cell, or -1.
constexpr sint8 cell_to_buttons[45] = {0, -1, -1, -1, -1, 1, -1, -1, -1, -1, 2, -1, -1, -1, -1, 3, -1, -1, -1, -1, 4,
    -1, -1, -1, -1, 5, -1, -1, 9, -1, 6, -1, -1, 10, -1, 7, -1, -1, 11, -1, 8, -1, -1, 12, -1};
// Consulted only where cell_to_buttons holds -1. In row 5, for instance, cell 28 holds button 9
// (Cash) and cell 29 beside it holds label 18, which reads ATC_CASH of the current row.
constexpr sint8 cell_to_moneylabel[45] = {-1, 0, 1, -1, -1, -1, 2, 3, -1, -1, -1, 4, 5, -1, -1, -1, 6, 7, -1, -1, -1,
    8, 9, -1, -1, -1, 10, 11, -1, 18, -1, 12, 13, -1, 19, -1, 14, 15, -1, 20, -1, 16, 17, -1, 21};

} // namespace

money_frame_label_t::money_frame_label_t(uint8 tt, uint8 column, uint8 kind, uint8 row, bool monthly)
    : gui_label_buf_t(gui_theme_t::gui_color_text, kind == KIND_MONEY ? money_right : right), transport_type(tt),
      column(column), kind(kind), history_row(row), monthly(monthly)
{
}

// Reads the figure afresh from the player's history through the frame, so the label keeps no value
// that could go stale.
void money_frame_label_t::update(const money_frame_t *frame)
{
	const int tt = transport_type == TT_ALL ? frame->get_chosen_type() : transport_type;
	const sint64 value = frame->get_statistics_value(tt, column, history_row, monthly);
	set_color(value < 0   ? gui_theme_t::gui_color_text_minus
	          : value > 0 ? gui_theme_t::gui_color_text_plus
	                      : gui_theme_t::gui_color_text_unused);
	// Money and percentages are kept in hundredths: 1250 prints as 12.50% for a margin, while a
	// plain number is printed unscaled.
	switch (kind) {
		case KIND_PERCENT:
			buf().printf("%.2f%%", double(value) / 100.0);
			break;
		case KIND_MONEY:
			buf().append_money(double(value) / 100.0);
			break;
		default:
			buf().printf("%lld", static_cast<long long>(value));
			break;
	}
	// The qualified name is needed because update(frame) hides the base method of the same name.
	gui_label_buf_t::update();
}

namespace {

/// Saved finance windows are rebuilt for their player and read their record.
const bool restorer_registered =
    (register_window_restorer(magic_finances_t, magic_finances_t + settings_t::PLAYER_SLOTS - 1,
         [](uint32 id) -> gui_frame_t * {
	         // The offset from magic_finances_t is the player number, so magic_finances_t + 3
	         // reopens the window of player 3. Without a world or a player in that slot no window
	         // is built.
	         player_t *player = karte_t::world ? karte_t::world->get_player(uint8(id - magic_finances_t)) : nullptr;
	         return player ? new money_frame_t(player) : nullptr;
         }),
        true);

} // namespace

// Adds the rows from top to bottom. The pages must be filled before the saved button states are
// applied, because filling them creates the buttons, curves and links.
money_frame_t::money_frame_t(player_t *player)
    : gui_frame_t(translator::translate("Finanzen"), player), maintenance_label(gui_theme_t::gui_color_text_plus, gui_label_t::money_right),
      warning_label(gui_theme_t::gui_color_text_strong, gui_label_t::left),
      scenario_label(gui_theme_t::gui_color_text_highlight), completion_label(gui_theme_t::gui_color_text),
      player(player)
{
	karte_t *welt = karte_t::world;
	assert(welt && player);
	// Player 0 keeps the plain title given to the base class; other companies get their name in
	// it.
	if (player->get_player_nr() != 0) {
		title_text.printf(translator::translate("Finances of %s"), translator::translate(player->get_name()));
		set_name(title_text);
	}
	set_table_layout(1, 0);
	warning_label.set_visible(false);
	add_component(&warning_label);
	// Decided once, while building: the row is not added to or removed from an open window later.
	if (shown_scenario()) {
		add_table(3, 1);
		new_component<gui_label_t>("Scenario_", gui_theme_t::gui_color_text_highlight);
		add_component(&scenario_label);
		add_component(&completion_label);
		end_table();
	}

	add_table(4, 1);
	{
		new_component<gui_label_t>("Show finances for transport type", gui_theme_t::gui_color_text);
		for (uint16 tt = 0; tt < TT_MAX; tt++) {
			// Types without any figures are left out, so a list position is not a transport type.
			// chooser_types records the type at each position: if only 0, 2 and 7 are listed,
			// position 1 means type 2.
			if (!is_chart_table_zero(tt)) {
				type_chooser.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
				    translator::translate(transport_type_values[tt]), gui_theme_t::gui_color_text);
				chooser_types.push_back(tt);
			}
		}
		type_chooser.set_selection(0);
		type_chooser.set_focusable(false);
		type_chooser.add_listener(this);
		add_component(&type_chooser);
		new_component<gui_fill_t>(true, false);
		hq_button.init(button_t::round_box, nullptr);
		hq_button.add_listener(this);
		add_component(&hq_button);
	}
	end_table();

	period_tabs.add_tab(&year_page, translator::translate("Years"));
	period_tabs.add_tab(&month_page, translator::translate("Months"));
	period_tabs.add_listener(this);
	add_component(&period_tabs);

	// The year page has to come first: the saved states and the loop below take the first
	// COST_TYPES links as those of the year chart.
	fill_page(year_page, year_chart, year_table, false);
	fill_page(month_page, month_chart, month_table, true);

	// Does nothing for the first window, when no states are saved yet. Links follow the grid
	// cells, not the cost types: link 6 is button 9 (Cash) with curve 6 of the year chart, and
	// link 19 is the same button with curve 19 % 13 = 6 of the month chart. This relies on
	// add_curve numbering curves from 0 in call order.
	for (size_t k = 0; k < bFilterStates.size() && k < link_buttons.size(); k++) {
		link_buttons[k]->pressed = bFilterStates[k] > 0;
		gui_chart_t &chart = k < COST_TYPES ? year_chart : month_chart;
		const unsigned curve = unsigned(k % COST_TYPES);
		if (bFilterStates[k] > 0) {
			chart.show_curve(curve);
		}
		else {
			chart.hide_curve(curve);
		}
	}

	for (gui_chart_t *chart : {&year_chart, &month_chart}) {
		const scr_coord_val line = gui_theme_t::gui_button_size.h;
		chart->set_min_size(scr_size(0, 8 * line));
		chart->x_elements = ROWS;
		chart->set_background(gui_theme_t::gui_color_chart_background);
	}
	year_chart.seed = welt->get_last_year();
	month_chart.seed = 0;

	// The labels need their texts before the minimum size is taken from the contents.
	update_labels();
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
	set_resizemode(3);
}

// Called once per page. The first call creates the shared buttons, and each call adds its own
// curves, links and value labels.
void money_frame_t::fill_page(
    gui_aligned_container_t &page, gui_chart_t &chart, sint64 (&table)[ROWS][COST_TYPES], bool monthly)
{
	page.set_table_layout(1, 0);
	// One header row of five cells plus the 45 cells of the grid make ten rows.
	page.add_table(5, 10);
	page.new_component<gui_empty_t>();
	page.new_component<gui_label_t>(monthly ? "This Month" : "This Year", gui_theme_t::gui_color_text);
	page.new_component<gui_label_t>(monthly ? "Last Month" : "Last Year", gui_theme_t::gui_color_text);
	page.new_component<gui_empty_t>();
	page.new_component<gui_empty_t>();
	for (int cell = 0; cell < 45; cell++) {
		if (const int i = cell_to_buttons[cell]; i >= 0) {
			// The table is row-major, so COST_TYPES is the step between two rows of a curve and i
			// its start: cost type 9 in row 2 lies at 2 * 13 + 9 = 35. Only the transported
			// amount, type 0, gets no decimals.
			const int curve = chart.add_curve(color_idx_to_rgb(cost_type_color[i]), &table[0][0], COST_TYPES, i, ROWS,
			    cost_type[i][2], false, true, i == 0 ? 0 : 2);
			// The second page reuses the button, so a single press switches the curve in both
			// charts.
			if (!cost_buttons[i]) {
				cost_buttons[i] = std::make_unique<button_t>();
				cost_buttons[i]->init(button_t::box_state_automatic | button_t::flexible, cost_type_name[i]);
				cost_buttons[i]->background_color = color_idx_to_rgb(cost_type_color[i]);
			}
			page.add_component(cost_buttons[i].get());
			curve_links.append(cost_buttons[i].get(), &chart, curve);
			// Must be appended together with curve_links, so that both lists keep the same order.
			link_buttons.push_back(cost_buttons[i].get());
		}
		else if (const int l = cell_to_moneylabel[cell]; l >= 0) {
			// The table stores the history row before the kind, while the constructor takes the
			// kind first; hence indices 3 and then 2.
			auto *label = page.new_component<money_frame_label_t>(
			    label_type[l][0], label_type[l][1], label_type[l][3], label_type[l][2], monthly);
			value_labels.push_back(label);
		}
		else if (cell == 14) {
			// Cells 14, 19 and 24 lie in the last column: a heading, the maintenance figure below
			// it, and the heading for the figures that start at cell 29.
			page.new_component<gui_label_t>("This Month", gui_theme_t::gui_color_text);
		}
		else if (cell == 19) {
			// The same member sits on both pages, because maintenance is a current value and does
			// not depend on the period.
			page.add_component(&maintenance_label);
		}
		else if (cell == 24) {
			page.new_component<gui_label_t>("This Year", gui_theme_t::gui_color_text);
		}
		else {
			page.new_component<gui_empty_t>();
		}
	}
	page.end_table();
	page.add_component(&chart);
}

// Members are destroyed before the base class, so the frame and its pages must let go of them
// here.
money_frame_t::~money_frame_t()
{
	// Read while the buttons still exist. Each button is linked once per page, so its state is
	// stored twice, at k and at k + COST_TYPES.
	bFilterStates.clear();
	for (const button_t *b : link_buttons) {
		bFilterStates.push_back(b->pressed ? 1 : 0);
	}
	curve_links.clear();
	// Buttons, the chart and two labels are members; the pages only own what they created.
	for (int i = 0; i < COST_TYPES; i++) {
		year_page.remove_component(cost_buttons[i].get());
		month_page.remove_component(cost_buttons[i].get());
	}
	year_page.remove_component(&year_chart);
	month_page.remove_component(&month_chart);
	year_page.remove_all();
	month_page.remove_all();
	period_tabs.clear();
	gui_aligned_container_t::remove_all();
}

uint32 money_frame_t::get_rdwr_id() { return 29 + player->get_player_nr(); }

// TT_MAX is a valid argument and selects the company accounts instead of a transport type. The
// column is an ATC_ index then and an ATV_ index otherwise, so type and column must come as a
// matching pair.
sint64 money_frame_t::get_statistics_value(int tt, uint8 column, int row, bool monthly) const
{
	assert(0 <= tt && tt <= TT_MAX && "0 <= tt && tt < TT_MAX");
	const finance_t *f = player->get_finance();
	if (tt == TT_MAX) {
		return monthly ? f->get_history_com_month(row, column) : f->get_history_com_year(row, column);
	}
	return monthly ? f->get_history_veh_month(tt, row, column) : f->get_history_veh_year(tt, row, column);
}

// A type counts as used if it has maintenance now or a non-zero entry in either history; the
// search ends at the first one found.
bool money_frame_t::is_chart_table_zero(int tt) const
{
	if (player->get_finance()->get_maintenance_with_bits(transport_type(tt)) != 0) {
		return false;
	}
	for (int i = 0; i < COST_TYPES; i++) {
		int t = cost_type[i][1] == TT_ALL ? tt : cost_type[i][1];
		// Company accounts count only for "All"; otherwise the company's cash would make every
		// transport type look used.
		if (t == TT_MAX && tt != TT_ALL) {
			continue;
		}
		for (int row = 0; row < ROWS; row++) {
			if (get_statistics_value(t, cost_type[i][0], row, true) != 0 ||
			    get_statistics_value(t, cost_type[i][0], row, false) != 0) {
				return false;
			}
		}
	}
	return true;
}

// Copies both histories for the chosen type into the arrays the curves point into. Company
// accounts stay the same whatever type is chosen.
void money_frame_t::fill_chart_tables()
{
	for (int i = 0; i < COST_TYPES; i++) {
		const int t = cost_type[i][1] == TT_ALL ? chosen_type : cost_type[i][1];
		for (int row = 0; row < ROWS; row++) {
			month_table[row][i] = get_statistics_value(t, cost_type[i][0], row, true);
			year_table[row][i] = get_statistics_value(t, cost_type[i][0], row, false);
		}
	}
}

scenario_t *money_frame_t::shown_scenario() const
{
	scenario_t *scenario = karte_t::world ? karte_t::world->get_scenario() : nullptr;
	const bool runs = scenario && scenario->get_what_scenario() != scenario_t::SCENARIO_NONE;
	return runs && player->get_player_nr() != 1 ? scenario : nullptr;
}

// Runs when the window is built and again on every draw, so texts, button state and warning follow
// the game without any notification.
void money_frame_t::update_labels()
{
	karte_t *welt = karte_t::world;
	for (money_frame_label_t *label : value_labels) {
		label->update(this);
	}

	if (scenario_t *scenario = shown_scenario()) {
		scenario->update_scenario_texts();
		const char *description = scenario->description_text.get_str();
		scenario_label.buf().printf("%s:", description ? description : "");
		scenario_label.update();
		// A negative completion means the scenario is lost; 42 reads as 42% complete.
		if (const sint32 done = scenario->get_completion(player->get_player_nr()); done >= 0) {
			completion_label.buf().printf(translator::translate("Scenario complete: %i%%"), int(done));
		}
		else {
			completion_label.buf().append(translator::translate("Scenario lost!"));
		}
		completion_label.update();
	}

	// Starts from a disabled button without a tooltip, so nothing remains from the previous draw
	// and each case below enables it only if it applies.
	hq_button.disable();
	hq_button.set_tooltip(nullptr);
	// Players with AI id 1 get the headquarters functions; for others the button opens the AI
	// settings.
	if (player->get_ai_id() == 1) {
		const bool has_hq = player->get_headquarter_pos() != koord::invalid;
		hq_button.set_text(has_hq ? "show HQ" : "build HQ");
		if (has_hq) {
			// Building needs the active player, an existing tool and a non-empty tooltip from it;
			// if one is lacking, the button stays disabled.
			hq_button.enable();
		}
		else if (player == welt->get_active_player() && tool_t::general_tool.get_count() > HEADQUARTER_TOOL) {
			const char *tip = tool_t::general_tool[HEADQUARTER_TOOL]->get_tooltip(player);
			if (tip && *tip) {
				hq_button.set_tooltip(tip);
				hq_button.enable();
			}
		}
	}
	else {
		hq_button.set_text("Configure AI");
		hq_button.set_tooltip("Configure AI setttings");
		hq_button.enable();
	}

	// Dividing by -100 turns the positive upkeep in hundredths into a negative amount: 150000 is
	// shown as -1500.00.
	maintenance_label.buf().append_money(
	    double(player->get_finance()->get_maintenance_with_bits(transport_type(chosen_type))) / -100.0);
	maintenance_label.update();

	const bool was_visible = warning_label.is_visible();
	const sint64 netwealth = player->get_finance()->get_history_com_year(0, ATC_NETWEALTH);
	// Months are counted from year 0, so the division gives the year: month 23171 falls in 1930.
	const sint64 starting = welt->get_settings().get_starting_money(sint16(welt->get_current_month() / 12));
	// The gravest state comes first, as only one text is shown. With a starting money of 1000000,
	// net wealth below 100000 counts as near zero.
	if (netwealth < 0) {
		warning_label.buf().printf("%s", translator::translate("Company bankrupt"));
		warning_label.set_color(gui_theme_t::gui_color_text_minus);
	}
	else if (netwealth * 10 < starting) {
		warning_label.buf().printf("%s", translator::translate("Net wealth near zero"));
		warning_label.set_color(gui_theme_t::gui_color_text_minus);
	}
	else if (player->get_account_overdrawn() > 0) {
		warning_label.buf().printf(translator::translate("On loan since %i month(s)"), player->get_account_overdrawn());
		warning_label.set_color(gui_theme_t::gui_color_text_strong);
	}
	warning_label.update();
	const char *shown = warning_label.get_text_pointer();
	// If no case applied, no text was written and the row disappears.
	warning_label.set_visible(shown && *shown);
	// The row takes up space only while visible, so a new layout is needed just when that changes.
	if (was_visible != warning_label.is_visible()) {
		resize(scr_coord(0, 0));
	}
}

bool money_frame_t::action_triggered(gui_action_creator_t *comp, value_t value)
{
	if (comp == &hq_button) {
		karte_t *welt = karte_t::world;
		// Same order of cases as for the button's text: build a missing headquarters, configure an
		// AI, otherwise show the existing headquarters.
		if (player->get_ai_id() == 1 && player->get_headquarter_pos() == koord::invalid &&
		    tool_t::general_tool.get_count() > HEADQUARTER_TOOL) {
			welt->set_tool(tool_t::general_tool[HEADQUARTER_TOOL], player);
		}
		else if (player->get_ai_id() != 1) {
			create_win(new ai_option_t(player), w_info, magic_ai_options_t + player->get_player_nr());
		}
		else if (player->get_ai_id() == 1) {
			headquarter_info_t::open(player);
		}
		return true;
	}
	if (comp == &period_tabs) {
		if (gui_component_t *page = period_tabs.get_active_tab()) {
			// Setting the unchanged size again makes the page that has just come to the front lay
			// out its contents.
			page->set_size(page->get_size());
		}
		return false;
	}
	if (comp == &type_chooser) {
		// An index outside the list, such as -1 for no selection, keeps the previous type. A new
		// one shows at the next draw, which refills the tables.
		if (value.i >= 0 && size_t(value.i) < chooser_types.size()) {
			chosen_type = chooser_types[size_t(value.i)];
		}
		return true;
	}
	return false;
}

bool money_frame_t::infowin_event(const event_t *ev) { return gui_frame_t::infowin_event(ev); }

void money_frame_t::draw(scr_coord pos, scr_size size)
{
	// Must come first, since both the chart tables and the labels read the history it computes.
	player->get_finance()->calc_finance_history();
	fill_chart_tables();
	update_labels();
	// Set again on each draw because the year can change while the window is open.
	year_chart.seed = karte_t::world->get_last_year();
	gui_frame_t::draw(pos, size);
}

void money_frame_t::set_windowsize(scr_size size)
{
	gui_frame_t::set_windowsize(size);
	if (gui_component_t *page = period_tabs.get_active_tab()) {
		page->set_size(page->get_size());
	}
}

// Loading reads the fields in the order saving writes them: links, tab, type.
void money_frame_t::rdwr(loadsave_t *file)
{
	curve_links.rdwr(file);
	period_tabs.rdwr(file);
	uint16 tt = chosen_type;
	file->rdwr_short(tt);
	// The type itself is stored, not its list position, since positions shift with the types that
	// have figures.
	if (file->is_loading()) {
		// A type outside the chooser (also a damaged one) keeps the choice as built.
		for (size_t i = 0; i < chooser_types.size(); i++) {
			if (chooser_types[i] == tt) {
				type_chooser.set_selection(int(i));
				chosen_type = tt;
			}
		}
	}
}
