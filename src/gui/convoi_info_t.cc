// The convoy window.
#include "gui/convoi_info_t.h"

#include <cstdio>
#include <cstring>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "utils/velstring.h"
#include "vehicle/velvehicle.h"
#include "veldebug.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "veltool.h"
#include "velworld.h"

// The index is the freight sort mode, 0 to 3: bt_sort shows the entry for the mode that is handed
// to convoi_t::set_sortby(), so the order here must match the meaning of those numbers.
const char *const convoi_info_t::sort_text[4] = {"Zielort", "via", "via Menge", "Menge"};

namespace {

/// Saved windows of this kind are rebuilt empty and read their record.
const bool restorer_registered =
    (register_window_restorer(211, 211, [](uint32) -> gui_frame_t * { return new convoi_info_t(); }), true);

struct curve_info_t {
	const char *name;
	uint16 color;
	bool money;
};

// Entry i describes column i of the convoy's financial history, because init() uses the same i for
// the curve's colour, its button and its place in the table. Reordering the entries would put
// wrong names on the curves.
constexpr curve_info_t curves[MAX_CONVOI_COST] = {{"Free Capacity", 157, false}, {"Transported", 171, false},
    {"Revenue", 142, true}, {"Operation", 132, true}, {"Profit", 6, true}, {"Distance", 87, false},
    {"Maxspeed", 53, false}, {"Way toll", 157, true}};

/// Four times the speed in km/h, from the internal speed.
sint32 quarter_kmh(sint32 speed)
{
	// The factor is 80/1024, and adding 511 rounds to the nearest unit: a speed of 1024 gives 320,
	// which is 80 km/h. The quarters keep a fraction for the averaging in update_labels(). The
	// product is 320 times the speed and overflows sint32 above about 6.7 million, so init()
	// replaces SPEED_UNLIMITED before it calls this.
	return ((4 * speed) * 80 + 511) >> 10;
}

// True for a convoy that hangs behind another one. The convoy in front is recognised by its bound
// get_coupling_convoi() instead, so draw() tests both.
bool coupled(const convoi_t *c)
{
	return c->get_state() == convoi_t::COUPLED || c->get_state() == convoi_t::COUPLED_LOADING;
}

} // namespace

// freight_text gets the address of freight_info, so refilling that buffer in update_labels() is
// enough to change the shown text.
convoi_info_t::convoi_info_t(convoihandle_t c)
    : gui_frame_t(""), freight_text(&freight_info), scroll_freight(&freight_cont, true, true)
{
	if (c.is_bound()) {
		init(c);
	}
}

convoi_info_t::~convoi_info_t()
{
	// Closing the window also commits a name that was typed but not yet confirmed.
	rename_cnv();
	// Its answer comes after the window is gone, or never (a refused command): it no longer blocks the others.
	if (sent_depot_search) {
		route_search_in_progress = false;
	}
	// The tabs point to members of this window, and details_cont is declared after tabs and so
	// destroyed before it. Clearing them here leaves no tab pointing to a destroyed container.
	tabs.clear();
}

// Commands need a living convoy that belongs to the active player, and that player must not be
// locked. Without a world there is no active player and the answer is no.
bool convoi_info_t::commands_allowed() const
{
	const player_t *active = karte_t::world ? karte_t::world->get_active_player() : nullptr;
	return cnv.is_bound() && active && cnv->get_owner() == active && !active->is_locked();
}

// Runs from the constructor, or from rdwr() once the handle has been read. The containers are
// emptied before they are filled, and the labels get their texts before the minimum size is worked
// out from them.
void convoi_info_t::init(convoihandle_t c)
{
	cnv = c;
	mean_speed = quarter_kmh(cnv->get_akt_speed());
	speed_base = quarter_kmh(cnv->get_min_top_speed() == convoi_t::SPEED_UNLIMITED ? 0 : cnv->get_min_top_speed());
	set_name(cnv->get_name());
	set_owner(cnv->get_owner());
	reset_cnv_name();

	remove_all();
	set_table_layout(1, 0);
	input.set_text(cnv_name, sizeof(cnv_name));
	input.add_listener(this);
	add_component(&input);

	add_table(2, 1)->set_alignment(align_top);
	{
		info_block.remove_all();
		info_block.set_table_layout(1, 0);
		info_block.add_table(2, 1);
		// The base and the moving value are both in quarters of a km/h. The bar holds a pointer to
		// mean_speed, so update_labels() moves it just by changing that field.
		speed_bar.set_base(speed_base);
		speed_bar.add_color_value(&mean_speed, color_idx_to_rgb(140));
		info_block.add_component(&speed_label);
		info_block.add_component(&speed_bar);
		info_block.end_table();
		info_block.add_table(3, 1);
		lb_profit.set_text("Gewinn");
		info_block.add_component(&lb_profit);
		info_block.add_component(&profit_label);
		info_block.add_component(&running_cost_label);
		info_block.end_table();
		info_block.add_table(2, 1);
		loading_bar.set_base(100);
		loading_bar.add_color_value(&loading_limit, color_idx_to_rgb(171));
		loading_bar.add_color_value(&loading_level, color_idx_to_rgb(140));
		info_block.add_component(&weight_label);
		info_block.add_component(&loading_bar);
		info_block.end_table();
		info_block.add_table(2, 1);
		route_bar.add_color_value(&route_pos, color_idx_to_rgb(140));
		info_block.add_component(&target_label);
		info_block.add_component(&route_bar);
		info_block.end_table();
		line_row.remove_all();
		line_row.set_table_layout(3, 1);
		bt_line.init(button_t::pos_button, nullptr);
		bt_line.add_listener(this);
		line_row.add_component(&bt_line);
		lb_serves.set_text("Serves Line:");
		line_row.add_component(&lb_serves);
		line_row.add_component(&line_label);
		// The row starts hidden and line_shown agrees with that. The first draw() that finds a
		// line sees the difference, shows the row and makes room for it.
		line_row.set_visible(false);
		line_shown = false;
		info_block.add_component(&line_row);
		add_component(&info_block);

		// The view grows with the tile raster but not below 64 by 56: a raster of 128 gives 128 by
		// 112, one of 32 still gives 64 by 56.
		const scr_coord_val w = std::max<scr_coord_val>(64, base_tile_raster_width);
		const scr_coord_val h = std::max<scr_coord_val>(56, base_tile_raster_width * 7 / 8);
		view = std::make_unique<obj_view_t>(cnv->front(), scr_size(w, h));
		add_component(view.get());
	}
	end_table();

	add_table(4, 1)->set_force_equal_columns(true);
	{
		const struct {
			button_t *button;
			const char *text, *tooltip;
			int type;
		} row[] = {{&bt_schedule, "Fahrplan", "Alters a schedule.", button_t::round_box},
		    {&bt_go_home, "go home", "Sends the convoi to the last depot it departed from!", button_t::round_box},
		    {&bt_no_load, "no load", "No goods are loaded onto this convoi.", button_t::roundbox_state},
		    {&bt_follow, "follow me", "Follow the convoi on the map.", button_t::roundbox_state}};
		for (const auto &[button, text, tooltip, type] : row) {
			button->init(type | button_t::flexible, text);
			button->set_tooltip(tooltip);
			button->add_listener(this);
			add_component(button);
		}
	}
	end_table();

	freight_cont.remove_all();
	freight_cont.set_table_layout(1, 0);
	freight_cont.add_table(2, 1);
	lb_loaded.set_text("loaded passenger/freight");
	freight_cont.add_component(&lb_loaded);
	// The mask keeps the index within the four texts, whatever byte rdwr() has read into the
	// setting.
	bt_sort.init(button_t::round_box, sort_text[env_t::default_sortmode & 3]);
	bt_sort.set_tooltip("Sort by");
	bt_sort.add_listener(this);
	freight_cont.add_component(&bt_sort);
	freight_cont.end_table();
	freight_cont.add_component(&freight_text);

	chart_cont.remove_all();
	chart_cont.set_table_layout(1, 0);
	chart.set_background(gui_theme_t::gui_color_chart_background);
	chart.set_min_size(scr_size(0, 100));
	chart.x_elements = 12;
	chart_cont.add_component(&chart);
	chart_cont.add_table(4, 2)->set_force_equal_columns(true);
	chart_links.clear();
	for (int i = 0; i < MAX_CONVOI_COST; i++) {
		const curve_info_t &c = curves[i];
		// The history holds MAX_CONVOI_COST values for each month, so curve i starts at offset i
		// and steps by that count through twelve months. Money curves are drawn with two decimals.
		const int curve = chart.add_curve(color_idx_to_rgb(c.color), cnv->get_financial_history_table(),
		    MAX_CONVOI_COST, i, 12, c.money ? gui_chart_t::MONEY : gui_chart_t::STANDARD, false, true, c.money ? 2 : 0);
		chart_buttons[i].init(button_t::box_state_automatic | button_t::flexible, c.name);
		chart_buttons[i].background_color = color_idx_to_rgb(c.color);
		chart_buttons[i].pressed = false;
		// The link needs the number that add_curve() returned. The buttons start unpressed to
		// match curves that are added hidden.
		chart_links.append(&chart_buttons[i], &chart, curve);
		chart_cont.add_component(&chart_buttons[i]);
	}
	chart_cont.end_table();

	tabs.clear();
	tabs.add_tab(&scroll_freight, translator::translate("Freight"));
	tabs.add_tab(&chart_cont, translator::translate("Chart"));
	details_cont.remove_all();
	details_cont.set_table_layout(1, 0);
	details.init(cnv);
	details_cont.add_component(&details);
	tabs.add_tab(&details_cont, translator::translate("Vehicle details"));
	add_component(&tabs);

	// The order is set before update_labels(), so that the first freight text is already sorted by
	// it.
	cnv->set_sortby(env_t::default_sortmode);
	update_labels();
	set_resizemode(diagonal_resize);
	reset_min_windowsize();
	set_windowsize(get_min_windowsize() + scr_size(0, 4 * 12));
}

// Both buffers take the present name: cnv_name is the one the input field edits, old_cnv_name
// remembers what the window last saw. rename_cnv() compares the two with the convoy's real name.
void convoi_info_t::reset_cnv_name()
{
	if (cnv.is_bound()) {
		snprintf(old_cnv_name, sizeof(old_cnv_name), "%s", cnv->get_name());
		snprintf(cnv_name, sizeof(cnv_name), "%s", cnv->get_name());
		input.set_text(cnv_name, sizeof(cnv_name));
	}
}

void convoi_info_t::rename_cnv()
{
	// Nothing is sent for an empty or unchanged name, or when the convoy's name is no longer the
	// one last seen. If the window saw "A", the field holds "C" and the convoy is called "B" by
	// now, the "B" stays.
	if (!cnv.is_bound() || !cnv_name[0] || strcmp(cnv_name, cnv->get_name()) == 0 ||
	    strcmp(old_cnv_name, cnv->get_name()) != 0 || !karte_t::world) {
		return;
	}
	cbuffer_t param;
	param.printf("c%u,%s", unsigned(cnv.get_id()), cnv_name);
	if (tool_t *tool = create_tool(0x201F)) {
		// The tool only points to the text in param, so it has to be used and deleted before param
		// goes out of scope.
		tool->default_param = param.get_str();
		karte_t::world->set_tool(tool, cnv->get_owner());
		delete tool;
	}
	// Until the command has been carried out the convoy still bears its former name, which now
	// differs from old_cnv_name. A second call in that time, such as the one from the destructor,
	// therefore sends nothing.
	snprintf(old_cnv_name, sizeof(old_cnv_name), "%s", cnv_name);
}

// Called once by init() and then before every drawing; cnv must be bound. Besides the labels it
// refreshes the values that the speed and loading bars point to.
void convoi_info_t::update_labels()
{
	const sint32 speed_kmh = convoi_t::speed_to_kmh(cnv->get_akt_speed());
	// Each call halves the distance to the real speed, which smooths the display. Starting from 0
	// towards 100 km/h, which is 400 quarters, it gives 200, 300, 350 and so on.
	mean_speed = (mean_speed + quarter_kmh(cnv->get_akt_speed())) / 2;
	const sint32 top = cnv->get_min_top_speed() == convoi_t::SPEED_UNLIMITED ? 0 : cnv->get_min_top_speed();
	(void)speed_kmh;
	// Integer halving comes to rest one quarter short when the speed rises, at 399 for 400. Adding
	// 3 before dividing by 4 rounds up, so the label still reaches 100 km/h.
	speed_label.buf().printf(
	    translator::translate("%i km/h (max. %ikm/h)"), int((mean_speed + 3) / 4), int((top * 80 + 511) >> 10));
	speed_label.update();

	profit_label.buf().clear();
	// The amounts are kept in hundredths: 123456 is shown as 1234.56.
	profit_label.append_money(double(cnv->get_jahresgewinn()) / 100.0);
	profit_label.update();
	running_cost_label.buf().append("(");
	running_cost_label.append_money(double(cnv->get_running_cost()) / 100.0);
	running_cost_label.buf().append("/km)");
	running_cost_label.update();

	cbuffer_t &w = weight_label.buf();
	w.printf("%s: ", translator::translate("Gewicht"));
	w.append(double(cnv->get_sum_total_weight()) / 1000.0, 1);
	w.append("t (");
	// The figure in brackets is what the total weight has beyond get_sum_weight(). With 86000 and
	// 60000 the label ends in "86.0t (26.0t)".
	w.append(double(cnv->get_sum_total_weight() - cnv->get_sum_weight()) / 1000.0, 1);
	w.append("t)");
	weight_label.update();
	loading_level = cnv->get_loading_level();
	loading_limit = cnv->get_loading_limit();

	cbuffer_t &t = target_label.buf();
	t.printf("%s: ", translator::translate("Fahrtziel"));
	if (const schedule_t *s = cnv->get_schedule()) {
		schedule_t::gimme_stop_name(t, karte_t::world, cnv->get_owner(), s->get_current_entry(), 34);
	}
	target_label.update();
	if (const linehandle_t line = cnv->get_line(); line.is_bound()) {
		line_label.buf().append(line->get_name());
		line_label.set_color(line->get_state_color());
		line_label.update();
	}

	cnv->get_freight_info(freight_info);
	// The text is refilled on every call, but it is laid out again only when its length has
	// changed.
	if (freight_info.len() != freight_len) {
		freight_len = freight_info.len();
		freight_text.recalc_size();
		// Setting the size it already has makes the scroll pane arrange its content again;
		// info_block gets the same treatment below for its changed labels.
		scroll_freight.set_size(scroll_freight.get_size());
	}
	info_block.set_size(info_block.get_size());
}

void convoi_info_t::draw(scr_coord pos, scr_size size)
{
	// The convoy can vanish while its window is open. This test comes first because everything
	// after it dereferences cnv.
	if (!cnv.is_bound()) {
		destroy_win(this);
		return;
	}
	if (!route_search_in_progress) {
		// The search has been answered, so this window gives up its claim. Otherwise closing it
		// later would release a search that another window has sent.
		sent_depot_search = false;
	}
	const bool allowed = commands_allowed();
	const bool coupled_behind = cnv->get_coupling_convoi().is_bound();
	if (allowed) {
		// The window is laid out again only when the convoy joins or leaves a line, not on every
		// drawing.
		if (line_shown != cnv->get_line().is_bound()) {
			line_shown = cnv->get_line().is_bound();
			line_row.set_visible(line_shown);
			reset_min_windowsize();
			set_windowsize(get_windowsize());
		}
		bt_line.enable();
		if (coupled(cnv.get_rep()) || coupled_behind) {
			bt_schedule.set_tooltip("Please decouple the other convoy to edit the schedule.");
			bt_schedule.disable();
		}
		else {
			bt_schedule.set_tooltip("Alters a schedule.");
			bt_schedule.enable();
		}
		// One button has three roles: it releases the convoy behind, sends this one to a depot,
		// or, shown pressed while the current stop is a depot, calls that trip off. go_home()
		// makes the same distinctions, so the two must change together.
		if (coupled_behind) {
			bt_go_home.set_text("release back");
			bt_go_home.set_tooltip("Uncouple the back convoy now.");
			bt_go_home.enable();
		}
		else if (coupled(cnv.get_rep()) || route_search_in_progress) {
			bt_go_home.disable();
		}
		else {
			bt_go_home.set_text("go home");
			bt_go_home.set_tooltip("Sends the convoi to the last depot it departed from!");
			bt_go_home.enable();
		}
		if (const schedule_t *s = cnv->get_schedule(); s && karte_t::world) {
			if (const grund_t *gr = karte_t::world->lookup(s->get_current_entry().pos)) {
				bt_go_home.pressed = gr->get_depot() != nullptr;
			}
		}
		bt_no_load.enable();
		bt_no_load.pressed = cnv->get_no_load();
	}
	else {
		if (line_shown) {
			bt_line.disable();
			line_shown = false;
		}
		bt_schedule.disable();
		bt_go_home.disable();
		bt_no_load.disable();
	}
	const viewport_t *vp = karte_t::world ? karte_t::world->get_viewport() : nullptr;
	bt_follow.pressed = vp && vp->get_follow_convoi() == cnv;
	update_labels();
	// The position is counted from 0, so the base is the last index: a route of 10 tiles gives 9,
	// and a route index of 4 gives the position 3.
	route_base = sint32(cnv->get_route()->get_count()) - 1;
	route_bar.set_base(route_base);
	route_pos = cnv->front() ? sint32(cnv->front()->get_route_index()) - 1 : 0;
	// The bars read their values through pointers while drawing, so the base class draws only
	// after all of them are up to date.
	gui_frame_t::draw(pos, size);
}

// Releases a convoy coupled behind, or else starts a depot search, or else drops the current stop
// from the schedule. Nothing happens while the schedule is being edited.
void convoi_info_t::go_home()
{
	if (cnv->get_state() == convoi_t::EDIT_SCHEDULE) {
		return;
	}
	if (cnv->get_coupling_convoi().is_bound()) {
		cnv->call_convoi_tool('r');
		return;
	}
	const schedule_t *s = cnv->get_schedule();
	const grund_t *gr = s && karte_t::world ? karte_t::world->lookup(s->get_current_entry().pos) : nullptr;
	if (gr && !gr->get_depot()) {
		// Both flags are set before the command goes out, so that an answer arriving during the
		// call can clear the block.
		route_search_in_progress = true;
		sent_depot_search = true;
		cnv->call_convoi_tool('d');
		return;
	}
	if (!s) {
		return;
	}
	// The convoy heads for a depot already: turn back to the schedule without it.
	std::unique_ptr<schedule_t> copy(const_cast<schedule_t *>(s)->copy());
	// Only the copy is changed here. The convoy gets the new schedule as text with the command,
	// like any other order.
	copy->remove();
	cbuffer_t text;
	copy->sprintf_schedule(text);
	cnv->call_convoi_tool('g', text);
}

bool convoi_info_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	if (!cnv.is_bound()) {
		return false;
	}
	viewport_t *vp = karte_t::world ? karte_t::world->get_viewport() : nullptr;
	if (comp == &bt_follow) {
		if (vp) {
			// A second press stops following, since an unbound handle means that no convoy is
			// followed.
			vp->set_follow_convoi(vp->get_follow_convoi() == cnv ? convoihandle_t() : cnv);
		}
	}
	else if (comp == &bt_line) {
		if (cnv.is_bound()) {
			vellinemgmt_t::show_lineinfo(cnv->get_owner(), cnv->get_line());
		}
		win_redraw_world();
	}
	else if (comp == &input) {
		rename_cnv();
	}
	else if (comp == &bt_sort) {
		// The modes run 0, 1, 2, 3 and back to 0. The choice is also stored as the default, with
		// which windows opened later start.
		env_t::default_sortmode = uint8((cnv->get_sortby() + 1) % 4);
		bt_sort.set_text(sort_text[env_t::default_sortmode]);
		cnv->set_sortby(env_t::default_sortmode);
	}
	else if (!commands_allowed()) {
		// The branches below give orders to the convoy, so this test has to stay ahead of them.
		return false;
	}
	else if (comp == &bt_schedule) {
		cnv->call_convoi_tool('f');
	}
	else if (comp == &bt_no_load) {
		if (!route_search_in_progress) {
			// The button is not switched here; draw() takes its state from the convoy once the
			// command has worked.
			cnv->call_convoi_tool('n');
		}
	}
	else if (comp == &bt_go_home) {
		if (!route_search_in_progress) {
			go_home();
		}
	}
	else {
		return false;
	}
	return true;
}

// With set, it toggles following the convoy and returns no position; without it, it only reports
// where the convoy is.
koord3d convoi_info_t::get_weltpos(bool set)
{
	if (!cnv.is_bound()) {
		return koord3d::invalid;
	}
	if (!set) {
		return cnv->get_pos();
	}
	if (viewport_t *vp = karte_t::world ? karte_t::world->get_viewport() : nullptr) {
		vp->set_follow_convoi(vp->get_follow_convoi() == cnv ? convoihandle_t() : cnv);
	}
	return koord3d::invalid;
}

bool convoi_info_t::is_weltpos()
{
	const viewport_t *vp = karte_t::world ? karte_t::world->get_viewport() : nullptr;
	return vp && cnv.is_bound() && vp->get_follow_convoi() == cnv;
}

// The same sequence serves saving and loading, so its order is the format of the record. The
// handle comes first because init() must have built the tabs and chart buttons before their saved
// state is read into them.
void convoi_info_t::rdwr(loadsave_t *file)
{
	convoi_t::rdwr_convoihandle_t(file, cnv);
	file->rdwr_byte(env_t::default_sortmode);
	// The size is kept in a local variable because init() gives the window its default size; the
	// saved one is applied after that.
	scr_size size = get_windowsize();
	size.rdwr(file);
	if (file->is_loading() && cnv.is_bound()) {
		init(cnv);
		reset_min_windowsize();
		set_windowsize(size);
		// The rebuilt window takes the number that belongs to its convoy, so it can be found by
		// it.
		win_set_magic(this, magic_convoi_info + cnv.get_id());
	}
	scroll_freight.rdwr(file);
	tabs.rdwr(file);
	chart_links.rdwr(file);
	details.rdwr(file);
	// A window whose convoy is gone is closed only after the rest of its record has been passed
	// through.
	if (!cnv.is_bound()) {
		dbg->error("convoi_info_t::rdwr()", "Could not restore convoi info window of (%d)", int(cnv.get_id()));
		destroy_win(this);
	}
}
