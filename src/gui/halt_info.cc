/*
 * Shows one station in a window: its name for editing, status, capacities and passenger figures,
 * and tabs for waiting goods, departures, connections and a chart. init() builds the contents
 * once, called from the constructor for a bound handle or from rdwr() when a saved window finds
 * its station again. After that draw() refreshes the figures through update_components() each
 * time, and closes the window once the station is gone. Renaming goes through a tool instead of
 * writing to the station directly.
 */
#include "gui/halt_info.h"

#include <algorithm>
#include <cstring>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "descriptor/skin_desc.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "unicode.h"
#include "velskin.h"
#include "veltool.h"
#include "velworld.h"

namespace {

constexpr int CHART_CURVES = 8;

// This table and the next two run in parallel. Curve 0 is labelled "Happy", reads column 3 of the
// finance history and is drawn in palette colour 215.
const char *const cost_type[CHART_CURVES] = {
    "Happy", "Unhappy", "No Route", "hl_btn_sort_waiting", "Arrived", "Departed", "Convoys", "Walked"};
const int index_of_haltinfo[CHART_CURVES] = {3, 4, 5, 2, 0, 1, 6, 7};
const uint8 cost_type_color[CHART_CURVES] = {215, 131, 147, 171, 153, 168, 55, 221};

image_id first_image(const skin_desc_t *skin)
{
	return skin ? skin->get_image_id(0) : IMG_EMPTY;
}

// The view follows the tile size at a ratio of 8 to 7 but not below 64 x 56: a raster width of 128
// gives 128 x 112, one of 32 gives 64 x 56.
scr_size view_size()
{
	const scr_coord_val w = std::max<scr_coord_val>(64, base_tile_raster_width);
	return scr_size(w, std::max<scr_coord_val>(56, (base_tile_raster_width * 7) / 8));
}

// The constant exists for its side effect: its initialisation registers the restorer. The restorer
// makes a window without a station, which rdwr() then fills.
const bool restorer_registered = [] {
	register_window_restorer(
	    halt_info_t::MAGIC_BASE, halt_info_t::MAGIC_BASE, [](uint32) -> gui_frame_t * { return new halt_info_t(); });
	return true;
}();

} // namespace

const char *const halt_info_t::sort_text[4] = {"Zielort", "via", "via Menge", "Menge"};

// The station-type symbols

namespace {

// skin is the address of the skinverwaltung_t member, so the skin is looked up when a window is
// built and not when this table is.
struct halt_kind_t {
	uint16 bit;
	const skin_desc_t *const *skin;
};

const halt_kind_t halt_kinds[gui_halt_type_images_t::KINDS] = {
    {haltestelle_t::railstation, &skinverwaltung_t::zughaltsymbol},
    {haltestelle_t::loadingbay, &skinverwaltung_t::autohaltsymbol},
    {haltestelle_t::busstop, &skinverwaltung_t::bushaltsymbol},
    {haltestelle_t::dock, &skinverwaltung_t::schiffshaltsymbol},
    {haltestelle_t::airstop, &skinverwaltung_t::airhaltsymbol},
    {haltestelle_t::monorailstop, &skinverwaltung_t::monorailhaltsymbol},
    {haltestelle_t::tramstop, &skinverwaltung_t::tramhaltsymbol},
    {haltestelle_t::maglevstop, &skinverwaltung_t::maglevhaltsymbol},
    {haltestelle_t::narrowgaugestop, &skinverwaltung_t::narrowgaugehaltsymbol},
};

} // namespace

gui_halt_type_images_t::gui_halt_type_images_t(halthandle_t halt) : halt(halt)
{
	set_table_layout(KINDS, 1);
	set_alignment(align_center_v);
	const uint16 type = halt.is_bound() ? halt->get_station_type() : 0;
	for (int i = 0; i < KINDS; i++) {
		// A kind without a skin gets no image, which is why draw() tests each pointer.
		if (const skin_desc_t *skin = *halt_kinds[i].skin) {
			images[i] = new_component<gui_image_t>(first_image(skin), 0, 0, true);
			images[i]->set_visible(type & halt_kinds[i].bit);
		}
	}
}

void gui_halt_type_images_t::draw(scr_coord offset)
{
	// The station's type can change while the window is open, so visibility is set anew before
	// each drawing.
	const uint16 type = halt.is_bound() ? halt->get_station_type() : 0;
	for (int i = 0; i < KINDS; i++) {
		if (images[i]) {
			images[i]->set_visible(type & halt_kinds[i].bit);
		}
	}
	gui_aligned_container_t::draw(offset);
}

// The window

halt_info_t::halt_info_t(halthandle_t halt_)
    : gui_frame_t("", halt_.is_bound() ? halt_->get_owner() : nullptr), view(koord3d::invalid, view_size())
{
	departure_board = new gui_departure_board_t();
	halt_detail = new gui_halt_detail_t(halt_);
	scrolly_departure.set_client(departure_board);
	scrolly_departure.set_allow_horizontal(true);
	scrolly_details.set_client(halt_detail);
	scrolly_details.set_allow_horizontal(true);
	// With an unbound handle the window stays empty until rdwr() calls init().
	if (halt_.is_bound()) {
		init(halt_);
	}
}

// A name typed but not yet confirmed is still applied on closing. An empty one is dropped, and so
// is the edit when the station is gone.
halt_info_t::~halt_info_t()
{
	if (halt.is_bound() && edit_name[0] && strcmp(edit_name, halt->get_name()) != 0) {
		rename_halt();
	}
	delete departure_board;
	delete halt_detail;
}

void halt_info_t::set_title(const char *text)
{
	title = text ? text : "";
	// The base class keeps only the pointer, so the text lives in title and the pointer is set
	// again after each change of it.
	set_name(title.c_str());
}

// Needs a bound handle, and adds the components to the layout, so it must run only once for a
// window.
void halt_info_t::init(halthandle_t new_halt)
{
	halt = new_halt;
	set_title(halt->get_name());
	set_owner(halt->get_owner());
	halt->set_sortby(env_t::default_sortmode);
	halt->set_resort_freight_info();

	strncpy(edit_name, halt->get_name(), sizeof(edit_name) - 1);
	// strncpy() writes no terminator when the name fills the buffer.
	edit_name[sizeof(edit_name) - 1] = 0;
	input.set_text(edit_name, sizeof(edit_name));
	input.add_listener(this);

	set_table_layout(1, 0);
	add_table(2, 1)->set_alignment(align_center_h | align_center_v);
	{
		left_column = add_table(1, 0);
		add_component(&input);
		add_table(5, 1)->set_alignment(align_center_v);
		{
			indicator_color.set_max_size(gui_theme_t::gui_indicator_size);
			add_component(&indicator_color);
			const skin_desc_t *cargo_skins[3] = {
			    skinverwaltung_t::passengers, skinverwaltung_t::mail, skinverwaltung_t::goods};
			for (int i = 0; i < 3; i++) {
				cargo_images[i].set_image(first_image(cargo_skins[i]), true);
				add_component(&cargo_images[i]);
			}
			type_images = new_component<gui_halt_type_images_t>(halt);
		}
		end_table();
		add_table(6, 1);
		{
			// Each symbol stands after its number: capacity 0 is followed by passengers, 1 by mail
			// and 2 by goods. Without separate capacities just the first number is shown.
			add_component(&capacity_label[0]);
			if (karte_t::world && karte_t::world->get_settings().separate_halt_capacities) {
				new_component<gui_image_t>(first_image(skinverwaltung_t::passengers), 0, 0, true);
				add_component(&capacity_label[1]);
				new_component<gui_image_t>(first_image(skinverwaltung_t::mail), 0, 0, true);
				add_component(&capacity_label[2]);
				new_component<gui_image_t>(first_image(skinverwaltung_t::goods), 0, 0, true);
			}
		}
		end_table();
		add_component(&pax_label);
		end_table();
		view.set_location(halt->get_basis_pos3d());
		add_component(&view);
	}
	end_table();
	for (gui_label_buf_t &label : capacity_label) {
		label.set_color(gui_theme_t::gui_color_text);
	}
	pax_label.set_color(gui_theme_t::gui_color_text);

	// Waiting goods
	container_freight.set_table_layout(1, 0);
	container_freight.add_table(2, 1);
	container_freight.new_component<gui_label_t>("Sort waiting list by");
	// The mask keeps the index within the four texts: a stored mode of 5 would pick entry 1.
	sort_button.init(button_t::round_box, sort_text[env_t::default_sortmode & 3]);
	sort_button.set_tooltip("Sort waiting list by");
	sort_button.add_listener(this);
	container_freight.add_component(&sort_button);
	container_freight.end_table();
	container_freight.add_component(&text_freight);
	switch_mode.add_tab(&scrolly_freight, translator::translate("Hier warten/lagern:"));

	// Filled before it is measured, as the minimum size depends on the entries; the connections
	// below follow the same order.
	departure_board->update_departures(halt);
	departure_board->set_size(departure_board->get_min_size());
	switch_mode.add_tab(&scrolly_departure, translator::translate("Departure board"));

	halt_detail->update_connections(halt);
	halt_detail->set_size(halt_detail->get_min_size());
	switch_mode.add_tab(&scrolly_details, translator::translate("Connections"));

	container_chart.set_table_layout(1, 0);
	chart.set_min_size(scr_size(0, 100));
	chart.x_elements = haltestelle_t::MAX_MONTHS;
	chart.set_background(gui_theme_t::gui_color_chart_background);
	container_chart.add_component(&chart);
	container_chart.add_table(4, 2);
	for (int i = 0; i < CHART_CURVES; i++) {
		const PIXVAL color = color_idx_to_rgb(cost_type_color[i]);
		const int curve = chart.add_curve(color, halt->get_finance_history_array(), haltestelle_t::MAX_HALT_COST,
		    index_of_haltinfo[i], haltestelle_t::MAX_MONTHS, gui_chart_t::STANDARD, false, true, 0);
		button_t *b = container_chart.new_component<button_t>();
		b->init(button_t::box_state_automatic | button_t::flexible, cost_type[i]);
		b->background_color = color;
		b->pressed = false;
		// Ties the button to the number add_curve() returned; rdwr() later saves and restores
		// these pairs.
		button_to_chart.append(b, &chart, curve);
		chart_buttons[i] = b;
	}
	container_chart.end_table();
	switch_mode.add_tab(&container_chart, translator::translate("Chart"));
	switch_mode.add_listener(this);
	add_component(&switch_mode);

	// The labels need their texts before the minimum size is taken from the layout.
	update_components();
	set_resizemode(diagonal_resize);
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

void halt_info_t::update_components()
{
	if (!halt.is_bound()) {
		return;
	}
	indicator_color.set_color(halt->get_status_color());

	capacity_label[0].buf().printf("%s: %u", translator::translate("Storage capacity"), halt->get_capacity(0));
	capacity_label[0].update();
	// Labels 1 and 2 are filled even when init() left them out of the layout.
	capacity_label[1].buf().printf("  %u", halt->get_capacity(1));
	capacity_label[1].update();
	capacity_label[2].buf().printf("  %u", halt->get_capacity(2));
	capacity_label[2].update();

	const int happy = int(halt->get_finance_history(0, haltestelle_t::HALT_STAT_HAPPY));
	const int unhappy = int(halt->get_finance_history(0, haltestelle_t::HALT_STAT_UNHAPPY));
	const int no_route = int(halt->get_finance_history(0, haltestelle_t::HALT_STAT_NO_ROUTE));
	// Only the smiling face is looked up in the font, and it decides for both. The fallback uses
	// %c instead of %s, so it is a separate text for the translator.
	if (has_character(0x263A)) {
		char smile[8] = {}, frown[8] = {};
		utf16_to_utf8(0x263A, smile);
		utf16_to_utf8(0x2639, frown);
		pax_label.buf().printf(
		    translator::translate("Passengers %d %s, %d %s, %d no route"), happy, smile, unhappy, frown, no_route);
	}
	else {
		pax_label.buf().printf(
		    translator::translate("Passengers %d %c, %d %c, %d no route"), happy, 30, unhappy, 31, no_route);
	}
	pax_label.update();

	for (int i = 0; i < 3; i++) {
		// Bits 0, 1 and 2 stand for passengers, mail and goods: a value of 5 shows the first and
		// the last.
		cargo_images[i].set_visible(halt->get_enables() & (1 << i));
	}
	if (left_column) {
		left_column->set_size(left_column->get_size());
	}

	halt->get_freight_info(freight_info);
	// Only a change in length triggers a new measurement, which spares the layout work on most
	// drawings.
	if (freight_info.len() != last_freight_len) {
		last_freight_len = freight_info.len();
		text_freight.recalc_size();
		container_freight.set_size(container_freight.get_min_size());
	}

	// Only the tab in view is refreshed.
	if (switch_mode.get_active_tab() == &scrolly_departure) {
		departure_board->update_departures(halt);
	}
	else if (switch_mode.get_active_tab() == &scrolly_details) {
		halt_detail->update_connections(halt);
	}
	set_dirty();
}

void halt_info_t::draw(scr_coord pos, scr_size size)
{
	if (!halt.is_bound()) {
		// Returns at once, so that nothing is drawn for a station that no longer exists.
		destroy_win(this);
		return;
	}
	update_components();
	gui_frame_t::draw(pos, size);
}

bool halt_info_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	if (!halt.is_bound()) {
		return true;
	}
	if (comp == &sort_button) {
		// Steps through the four modes, 3 going back to 0. The mode is also stored as the default
		// that init() gives to the next window.
		const uint8 mode = uint8((halt->get_sortby() + 1) % 4);
		env_t::default_sortmode = mode;
		halt->set_sortby(mode);
		halt->set_resort_freight_info();
		sort_button.set_text(sort_text[mode]);
	}
	else if (comp == &input) {
		if (strcmp(edit_name, halt->get_name()) != 0) {
			rename_halt();
		}
	}
	else if (comp == &switch_mode) {
		departure_board->next_refresh = -1;
	}
	return true;
}

void halt_info_t::rename_halt()
{
	karte_t *world = karte_t::world;
	tool_t *tool = create_tool(tool_t::SIMPLE_TOOL | 31);
	if (!world || !tool) {
		delete tool;
		return;
	}
	cbuffer_t param;
	// The parameter is h, the station's id, a comma and the name, such as "h12,Central". param has
	// to outlive the tool's use of it, as default_param points into its text.
	param.printf("h%u,%s", unsigned(halt.get_id()), edit_name);
	tool->default_param = param.get_str();
	world->set_tool(tool, halt->get_owner());
	delete tool;
}

koord3d halt_info_t::get_weltpos(bool)
{
	return halt.is_bound() ? halt->get_basis_pos3d() : koord3d::invalid;
}

bool halt_info_t::is_weltpos()
{
	const karte_t *world = karte_t::world;
	if (!world || !halt.is_bound() || !world->get_viewport()) {
		return false;
	}
	const viewport_t *vp = world->get_viewport();
	// True only when the view is centred exactly on the station's tile, with no fine offset left.
	return vp->get_x_off() == 0 && vp->get_y_off() == 0 &&
	    vp->get_world_position() == vp->get_map2d_coord(halt->get_basis_pos3d());
}

void halt_info_t::map_rotate90(sint16 size)
{
	koord3d at = view.get_location();
	at.rotate90(size);
	view.set_location(at);
}

// Loading and saving share one field order. The sort mode is read before init(), which applies it,
// and the tabs and chart buttons after it, because init() creates them.
void halt_info_t::rdwr(loadsave_t *file)
{
	scr_size size = get_windowsize();
	koord3d at = halt.is_bound() ? halt->get_basis_pos3d() : koord3d::invalid;
	size.rdwr(file);
	at.rdwr(file);
	file->rdwr(env_t::default_sortmode);
	if (file->is_loading()) {
		const karte_t *world = karte_t::world;
		const grund_t *gr = world ? world->lookup(at) : nullptr;
		const halthandle_t found = gr ? gr->get_halt() : halthandle_t();
		if (found.is_bound() && !halt.is_bound()) {
			init(found);
			reset_min_windowsize();
			// init() has set the minimum size, so the saved one is applied afterwards.
			set_windowsize(size);
			win_set_magic(this, ptrdiff_t(MAGIC_BASE + found.get_id()));
		}
	}
	scrolly_freight.rdwr(file);
	scrolly_departure.rdwr(file);
	switch_mode.rdwr(file);
	button_to_chart.rdwr(file);
	// Closing waits until all fields are read, so that the file position is right for what follows
	// even when no station was found.
	if (file->is_loading() && !halt.is_bound()) {
		destroy_win(this);
	}
}
