// The city list and its world statistics.
#include "gui/citylist_frame_t.h"

#include <cassert>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "dataobj/translator.h"
#include "display/font.h"
#include "gui/city_info.h"
#include "gui/gui_theme.h"
#include "velcity.h"
#include "velevent.h"
#include "velworld.h"

// Indexed by the low five bits of sort_mode, so the order must match the cases in compare: 0 name,
// 1 inhabitants, 2 growth.
const char *const citylist_frame_t::sort_text[3] = {"Name", "citicens", "Growth"};
// The position here is also the column in the world's history and in the colour and type tables
// below, so all of them must change together.
const char *const citylist_frame_t::hist_type[12] = {"citicens", "Growth", "Towns", "Factories", "Convoys",
    "Verkehrsteilnehmer", "ratio_pax", "Passagiere", "sended", "Post", "Arrived", "Goods"};
const uint8 citylist_frame_t::hist_type_color[12] = {215, 136, 79, 71, 53, 87, 103, 100, 175, 171, 191, 189};
// Columns 6, 8 and 10 are percentages; the rest are plain amounts.
const uint8 citylist_frame_t::hist_type_type[12] = {gui_chart_t::STANDARD, gui_chart_t::STANDARD,
    gui_chart_t::STANDARD, gui_chart_t::STANDARD, gui_chart_t::STANDARD, gui_chart_t::STANDARD, gui_chart_t::PERCENT,
    gui_chart_t::STANDARD, gui_chart_t::PERCENT, gui_chart_t::STANDARD, gui_chart_t::PERCENT, gui_chart_t::STANDARD};

namespace {

bool in_city_list(const stadt_t *city)
{
	// Looks for the pointer itself without reading the city, so it can also be asked about a city
	// that is already gone. Null or a missing world gives false.
	return city && karte_t::world && karte_t::world->get_cities().is_contained(const_cast<stadt_t *>(city));
}

/// The number a name starts with, also inside a leading parenthesis; 0 for none.
int leading_number(const char *name)
{
	// The cast matters because isdigit is undefined for negative char values, which letters
	// outside ASCII can have. "12 Oaks" and "(12) Oaks" both give 12.
	if (isdigit(static_cast<unsigned char>(name[0]))) {
		return atoi(name);
	}
	if (name[0] == '(' && isdigit(static_cast<unsigned char>(name[1]))) {
		return atoi(name + 1);
	}
	return 0;
}

} // namespace

citylist_stats_t::citylist_stats_t(stadt_t *city) : gui_aligned_container_t(3, 1), listed_city(city)
{
	const koord lo = city->get_linksoben(), ur = city->get_rechtsunten();
	pos_button.init(button_t::posbutton_automatic, nullptr);
	// The button aims at the middle of the city's bounds: corners at x 10 and 21 give 5 + 10 = 15.
	pos_button.set_targetpos(koord(sint16(lo.x / 2 + ur.x / 2), sint16(lo.y / 2 + ur.y / 2)));
	add_component(&pos_button);
	row_text.init(gui_theme_t::gui_color_text, gui_label_t::left);
	add_component(&row_text);
	new_component<gui_fill_t>();
	update_label();
}

// Reads the city without a check, so the caller must know it still exists: the constructor
// receives it fresh and draw asks is_valid first.
void citylist_stats_t::update_label()
{
	cbuffer_t &b = row_text.buf();
	b.printf("%s: ", listed_city->get_name());
	b.append(double(listed_city->get_einwohner()), 0);
	b.append(" (");
	// growth_sum carries a factor of 10, so a sum of 37 is shown as 3.7.
	b.append(double(city_info_t::growth_sum(listed_city)) / 10.0, 1);
	b.append(")");
	row_text.update();
}

void citylist_stats_t::set_size(scr_size size)
{
	// The base class has to place the label first, since its x position decides the width left
	// over. In a row 300 wide with the label at 20, the label gets 280.
	gui_aligned_container_t::set_size(size);
	row_text.set_size(scr_size(size.w - row_text.get_pos().x, row_text.get_size().h));
}

void citylist_stats_t::draw(scr_coord offset)
{
	// A row can outlive its city until the list is refilled; it then keeps its last text instead
	// of reading the city.
	if (is_valid()) {
		update_label();
	}
	gui_aligned_container_t::draw(offset);
}

bool citylist_stats_t::infowin_event(const event_t *ev)
{
	// The row's own parts get the event first, so a click used by the position button doesn't open
	// the city window as well.
	if (gui_aligned_container_t::infowin_event(ev)) {
		return true;
	}
	if (ev->event_class == EVC_RELEASE && ev->event_code == 1 && is_valid()) {
		listed_city->open_info_window();
		return true;
	}
	return false;
}

bool citylist_stats_t::is_valid() const
{
	return in_city_list(listed_city);
}

const char *citylist_stats_t::get_text() const
{
	return listed_city->get_name();
}

bool citylist_stats_t::compare(const gui_scrolled_list_t::scrollitem_t *a, const gui_scrolled_list_t::scrollitem_t *b)
{
	auto *ca = dynamic_cast<const citylist_stats_t *>(a);
	auto *cb = dynamic_cast<const citylist_stats_t *>(b);
	assert(ca != nullptr && cb != nullptr);
	if (sort_mode & DESCENDING) {
		// Descending order swaps the operands rather than negating the result. Equal rows thus
		// still compare as false both ways, which a sort needs.
		std::swap(ca, cb);
	}
	const stadt_t *x = ca->listed_city, *y = cb->listed_city;
	switch (sort_mode & 31) {
	case 2:
		return city_info_t::growth_sum(x) < city_info_t::growth_sum(y);
	case 1:
		return x->get_einwohner() < y->get_einwohner();
	default: {
		// Numbers are compared by value, so "2 Oaks" comes before "10 Oaks", which strcmp alone
		// would reverse. Names without a number count as 0 and go ahead of those with a positive
		// one.
		const int nx = leading_number(x->get_name()), ny = leading_number(y->get_name());
		if (nx != ny) {
			return nx < ny;
		}
		return strcmp(x->get_name(), y->get_name()) < 0;
	}
	}
}

// ---------------------------------------------------------------------------------------------------------------

citylist_frame_t::citylist_frame_t()
    : gui_frame_t(translator::translate("City list")), row_list(gui_scrolled_list_t::windowskin, citylist_stats_t::compare)
{
	set_table_layout(1, 0);
	total_label.init(gui_theme_t::gui_color_text, gui_label_t::left);
	add_component(&total_label);
	add_component(&main_tabs);

	list_page.set_table_layout(1, 0);
	sort_title.set_text("hl_txt_sort");
	list_page.add_component(&sort_title);
	list_page.add_table(2, 1);
	// sort_mode is static, so a new window starts with the key and direction chosen last. The
	// remainder keeps the index inside sort_text.
	sort_key_button.init(button_t::round_box, sort_text[(citylist_stats_t::sort_mode & 31) % 3]);
	sort_key_button.add_listener(this);
	list_page.add_component(&sort_key_button);
	sort_order_button.init(
	    button_t::round_box, citylist_stats_t::sort_mode & citylist_stats_t::DESCENDING ? "hl_btn_sort_desc" : "hl_btn_sort_asc");
	sort_order_button.add_listener(this);
	list_page.add_component(&sort_order_button);
	list_page.end_table();
	row_list.set_list_marginless(true);
	list_page.add_component(&row_list);
	fill_list();
	main_tabs.add_tab(&list_page, translator::translate("City list"));

	chart_page.set_table_layout(1, 0);
	chart_page.add_component(&period_tabs);
	// The tables need values before the curves are attached to them; draw later refills the same
	// arrays.
	copy_statistics();
	const struct {
		gui_aligned_container_t *page;
		gui_chart_t *chart;
		const sint64 *table;
	} periods[] = {{&year_page, &year_chart, year_table}, {&month_page, &month_chart, month_table}};
	for (const auto &[page, chart, table] : periods) {
		page->set_table_layout(1, 0);
		chart->x_elements = 12;
		chart->seed = 0;
		chart->set_background(gui_theme_t::gui_color_chart_background);
		chart->set_min_size(scr_size(0, 8 * large_font_total_height));
		page->add_component(chart);
		page->add_table(4, 3)->set_force_equal_columns(true);
		for (int i = 0; i < 12; i++) {
			const PIXVAL color = color_idx_to_rgb(hist_type_color[i]);
			const int curve =
			    chart->add_curve(color, table, 12, i, 12, hist_type_type[i], false, true, i == 1 ? 1 : 0);
			// Both pages share one set of twelve buttons, so they are set up in the first pass
			// only. Each is linked to its curve in both charts, and switching it on or off applies
			// to years and months alike.
			if (page == &year_page) {
				curve_buttons[i].init(button_t::box_state_automatic | button_t::flexible, hist_type[i]);
				curve_buttons[i].background_color = color;
				curve_buttons[i].pressed = false;
			}
			page->add_component(&curve_buttons[i]);
			curve_links.append(&curve_buttons[i], chart, curve);
		}
		page->end_table();
	}
	period_tabs.add_tab(&year_page, translator::translate("Years"));
	period_tabs.add_tab(&month_page, translator::translate("Months"));
	main_tabs.add_tab(&chart_page, translator::translate("Chart"));

	update_label();
	set_resizemode(diagonal_resize);
	reset_min_windowsize();
	// Opens six text lines taller than the minimum, leaving room for more rows.
	set_windowsize(get_min_windowsize() + scr_size(0, 6 * large_font_total_height));
}

void citylist_frame_t::copy_statistics()
{
	const karte_t *world = karte_t::world;
	for (int row = 0; row < 12; row++) {
		for (int col = 0; col < 12; col++) {
			// Rows are periods, with 0 the current one, and columns are the history types: period
			// 2, column 1 lands at 2 * 12 + 1 = 25. Without a world everything is zero.
			year_table[row * 12 + col] = world ? world->get_finance_history_year(row, col) : 0;
			month_table[row * 12 + col] = world ? world->get_finance_history_month(row, col) : 0;
		}
	}
}

// Rebuilds every row from the world's cities; the sort is needed because they are added in the
// world's own order.
void citylist_frame_t::fill_list()
{
	row_list.clear_elements();
	if (karte_t::world) {
		for (stadt_t *city : karte_t::world->get_cities()) {
			row_list.new_component<citylist_stats_t>(city);
		}
	}
	row_list.sort(0);
	row_list.set_size(row_list.get_size());
}

void citylist_frame_t::update_label()
{
	cbuffer_t &b = total_label.buf();
	b.append(translator::translate("Total inhabitants:"));
	b.append(double(karte_t::world ? karte_t::world->get_finance_history_month(0, karte_t::WORLD_CITIZENS) : 0), 0);
	total_label.update();
}

void citylist_frame_t::draw(scr_coord pos, scr_size size)
{
	if (karte_t *world = karte_t::world) {
		// The history must be brought up to date before copy_statistics and update_label read it
		// below.
		world->update_history();
		// A differing number of cities is what triggers a refill; renames and growth reach the
		// rows through their own draw.
		if (world->get_cities().get_count() != uint32(row_list.get_count())) {
			fill_list();
		}
	}
	copy_statistics();
	update_label();
	// The total grows with the towns; the window makes room for it rather than cutting it.
	if (total_label.get_min_size().w > total_label.get_size().w) {
		reset_min_windowsize();
		// The size passed in is outdated once the window has grown, so it is read again before
		// drawing.
		size = get_windowsize();
	}
	gui_frame_t::draw(pos, size);
}

bool citylist_frame_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	uint32 &mode = citylist_stats_t::sort_mode;
	if (comp == &sort_key_button) {
		// Moves the key in the low five bits one step on, wrapping at SORT_KEYS, and carries the
		// direction flag over: inhabitants descending becomes growth descending.
		mode = (((mode & 31) + 1) % citylist_stats_t::SORT_KEYS) | (mode & citylist_stats_t::DESCENDING);
		sort_key_button.set_text(sort_text[mode & 31]);
	}
	else if (comp == &sort_order_button) {
		// Flips the direction flag alone and leaves the key as it is.
		mode ^= citylist_stats_t::DESCENDING;
		sort_order_button.set_text(mode & citylist_stats_t::DESCENDING ? "hl_btn_sort_desc" : "hl_btn_sort_asc");
	}
	else {
		return false;
	}
	// Both buttons end here: compare reads sort_mode afresh, so sorting the existing rows is
	// enough and none are rebuilt.
	row_list.sort(0);
	return true;
}
