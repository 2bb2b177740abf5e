/*
 * Shows the shared minimap in a scroll pane, below boxes for the colour modes, the industries and
 * the colour scale. The controls write to env_t::default_mapmode or to the filters of the
 * minimap_t instance; a new mode must then be passed to set_display_mode(), and a new filter needs
 * the cached lines dropped. draw() tells the map which part is visible and lets the pane follow
 * the main view, with old_ij and zoom_changed deciding when. Since the mode lives in the
 * environment, it outlasts the window.
 */
#include "gui/map_frame.h"

#include <algorithm>
#include <cassert>

#include "bauer/fabrikbauer.h"
#include "bauer/goods_manager.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "descriptor/factory_desc.h"
#include "descriptor/goods_desc.h"
#include "descriptor/skin_desc.h"
#include "display/velcolor.h"
#include "display/viewport.h"
#include "gui/gui_theme.h"
#include "gui/minimap.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "velevent.h"
#include "velfab.h"
#include "velskin.h"
#include "velsys.h"
#include "velworld.h"

namespace {

/// The main view's position seen at the last drawing; a new window recentres.
koord old_ij = koord::invalid;

// The position is the filter's value: the selection in transport_type_c goes into linetype_filter
// unchanged, so 0 stands for "All" and 2 for "Train". A new order here would change what the
// filter selects.
const char *const linetype_names[9] = {
    "All", "Truck", "Train", "Ship", "Air", "Monorail", "Tram", "Maglev", "Narrowgauge"};

} // namespace

// Row i belongs to filter_buttons[i]: the constructor, update_buttons() and action_triggered() all
// use the same index for both arrays.
const map_frame_t::button_def_t map_frame_t::button_init[MAP_MAX_BUTTONS] = {
    {143, 136, "Towns", "Overlay town names", minimap_t::MAP_TOWN},
    {143, 136, "CityLimit", "Overlay city limits", minimap_t::MAP_CITYLIMIT},
    {215, 213, "Buildings", "Show level of city buildings", minimap_t::MAP_LEVEL},
    {143, 136, "PaxDest", "Overlay passenger destinations when a town window is open", minimap_t::MAP_PAX_DEST},
    {143, 136, "Tourists", "Highlite tourist attraction", minimap_t::MAP_TOURIST},
    {143, 136, "Factories", "Highlite factories", minimap_t::MAP_FACTORIES},
    {175, 168, "Passagiere", "Show passenger coverage/passenger network", minimap_t::MAP_PASSENGER},
    {175, 168, "Post", "Show mail service coverage/mail network", minimap_t::MAP_MAIL},
    {175, 168, "Fracht", "Show transported freight/freight network", minimap_t::MAP_FREIGHT},
    {79, 73, "Status", "Show capacity and if halt is overcrowded", minimap_t::MAP_STATUS},
    {79, 73, "hl_btn_sort_waiting", "Show how many people/much is waiting at halts", minimap_t::MAP_WAITING},
    {79, 73, "Queueing", "Show the change of waiting at halts", minimap_t::MAP_WAITCHANGE},
    {79, 73, "Service", "Show how many convoi reach a station", minimap_t::MAP_SERVICE},
    {79, 73, "Transfers", "Sum of departure/arrivals at halts", minimap_t::MAP_TRANSFER},
    {79, 73, "Origin", "Show initial passenger departure", minimap_t::MAP_ORIGIN},
    {215, 213, "Traffic", "Show usage of network", minimap_t::MAP_TRAFFIC},
    {215, 213, "Speedlimit", "Show speedlimit of ways", minimap_t::MAX_SPEEDLIMIT},
    {215, 213, "Tracks", "Highlight railroad tracks", minimap_t::MAP_TRACKS},
    {143, 136, "Depots", "Highlite depots", minimap_t::MAP_DEPOT},
    {215, 213, "Powerlines", "Highlite electrical transmission lines", minimap_t::MAP_POWERLINES},
    {215, 213, "Forest", "Highlite forests", minimap_t::MAP_FOREST},
    {215, 213, "Ownership", "Show the owenership of infrastructure", minimap_t::MAP_OWNER},
};

// Draws ten boxes, each a pixel wider than a tenth of the width, so that rounding leaves no gaps.
// At width 105 the step is 10.5: the second box starts at 10 and is 11 wide, which reaches exactly
// to the third at 21.
void gui_scale_t::draw(scr_coord offset)
{
	const scr_coord p = offset + get_pos();
	const double f = get_size().w / 10.0;
	for (int i = 0; i < 10; i++) {
		display_fillbox_wh_clip_rgb(scr_coord_val(p.x + i * f), p.y + 2, scr_coord_val(1 + f), 7,
		    minimap_t::calc_severity_color(i, 9), false);
	}
}

scr_size legend_entry_t::get_min_size() const
{
	const scr_size l = label.get_min_size();
	return scr_size(gui_theme_t::gui_hspace + gui_theme_t::gui_indicator_size.w + l.w, l.h);
}

// The unlimited width lets an entry stretch across its column, while the height stays that of the
// label.
scr_size legend_entry_t::get_max_size() const { return scr_size(scr_size::inf.w, label.get_max_size().h); }

void legend_entry_t::draw(scr_coord offset)
{
	const scr_coord p = offset + get_pos();
	const scr_size box = gui_theme_t::gui_indicator_size;
	const scr_coord_val y = p.y + (get_size().h - box.h) / 2;
	display_ddd_box_clip_rgb(p.x, y, box.w, box.h, color_idx_to_rgb(229), color_idx_to_rgb(233));
	display_fillbox_wh_clip_rgb(p.x + 1, y + 1, box.w - 2, box.h - 2, color, false);
	const scr_coord_val lx = box.w + gui_theme_t::gui_hspace;
	// The label is placed anew at each drawing, relative to the entry, so it follows any change of
	// the entry's size.
	label.set_pos(scr_coord(lx, 0));
	label.set_size(scr_size(get_size().w - lx, get_size().h));
	label.draw(p);
}

namespace {

/// Saved map windows are rebuilt and read their record.
const bool restorer_registered =
    (register_window_restorer(6, 6, [](uint32) -> gui_frame_t * { return new map_frame_t(); }), true);

} // namespace

// Builds the window around the one shared minimap. The map's filters are put back first, to agree
// with the lists, which all start at their first entry. The boxes are created hidden, and the
// remembered state is applied at the end, when the pane that the show_hide methods measure exists.
map_frame_t::map_frame_t() : gui_frame_t(translator::translate("Reliefkarte"))
{
	karte_t *welt = karte_t::world;
	assert(welt);
	// No valid position equals this one, so the first draw() recentres the pane if the main view
	// lies outside it.
	old_ij = koord::invalid;

	minimap_t *map = minimap_t::get_instance();
	map->init();
	map->set_display_mode(env_t::default_mapmode);
	map->owner_filter = -1;
	map->linetype_filter = 0;
	map->goods_filter = nullptr;
	map->capacity_colouring = false;
	scrolly = new gui_scrollpane_map_t(map, false, true);
	scrolly->set_allow_horizontal(true);
	scrolly->set_min_width(3 * gui_theme_t::gui_hspace + 4 * gui_theme_t::gui_button_size.w);
	scrolly->set_focusable(true);

	set_table_layout(1, 0);

	add_table(3, 1);
	{
		b_show_legend.init(button_t::round_box | button_t::keeps_state, "Show legend");
		b_show_legend.set_tooltip("Shows buttons on special topics.");
		b_show_legend.add_listener(this);
		add_component(&b_show_legend);
		b_show_directory.init(button_t::round_box | button_t::keeps_state, "Show industry");
		b_show_directory.set_tooltip("Shows a listing with all industries on the map.");
		b_show_directory.add_listener(this);
		add_component(&b_show_directory);
		b_show_scale.init(button_t::round_box | button_t::keeps_state, "Show map scale");
		b_show_scale.set_tooltip("Shows the color code for several selections.");
		b_show_scale.add_listener(this);
		add_component(&b_show_scale);
	}
	end_table();

	// Kept so that zoom() can lay this row out again when the text of the zoom factor changes.
	zoom_row = add_table(6, 1);
	{
		new_component<gui_label_t>("map zoom");
		zoom_buttons[0].init(button_t::repeat_arrow_left, nullptr);
		zoom_buttons[0].add_listener(this);
		add_component(&zoom_buttons[0]);
		zoom_value_label.buf().printf("%i:%i", map->get_zoom_in(), map->get_zoom_out());
		zoom_value_label.update();
		add_component(&zoom_value_label);
		zoom_buttons[1].init(button_t::repeat_arrow_right, nullptr);
		zoom_buttons[1].add_listener(this);
		add_component(&zoom_buttons[1]);
		b_rotate45.init(button_t::checkbox | button_t::keeps_state, "isometric map");
		b_rotate45.set_tooltip("Similar view as the main window");
		b_rotate45.pressed = map->is_isometric();
		b_rotate45.add_listener(this);
		add_component(&b_rotate45);
		new_component<gui_fill_t>(true, false);
	}
	end_table();

	// The legend: the network filters and the colour modes.
	filter_container.set_table_layout(1, 0);
	filter_container.add_table(5, 1);
	{
		b_overlay_networks.init(button_t::checkbox | button_t::keeps_state, "Networks");
		b_overlay_networks.set_tooltip("Overlay schedules/network");
		b_overlay_networks.pressed = (env_t::default_mapmode & minimap_t::MAP_LINES) != 0;
		b_overlay_networks.add_listener(this);
		filter_container.add_component(&b_overlay_networks);

		viewed_player_c.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
		    translator::translate("All"), gui_theme_t::gui_color_text);
		// Maps list positions to player slots, as only players with a convoy are listed. If slots
		// 0 and 5 have convoys, the array starts with -1, 0, 5, and choosing the third entry
		// filters for slot 5. The -1 stands for all players.
		player_slots[0] = -1;
		int entries = 1;
		// The limit of 17 counts "All" as well; it is the same bound that is checked when a
		// selection is turned back into a slot.
		for (int slot = 0; slot < player_t::MAX_PLAYER_COUNT && entries < 17; slot++) {
			const player_t *player = welt->get_player(uint8(slot));
			if (!player) {
				continue;
			}
			bool has_convoy = false;
			for (const convoihandle_t &cnv : welt->convoys()) {
				has_convoy |= cnv.is_bound() && cnv->get_owner() == player;
			}
			if (has_convoy) {
				viewed_player_c.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
				    player->get_name(), color_idx_to_rgb(PIXVAL(player->get_player_color1() + 4)));
				player_slots[entries++] = slot;
			}
		}
		viewed_player_c.set_selection(0);
		viewed_player_c.add_listener(this);
		filter_container.add_component(&viewed_player_c);

		// Runs parallel to the entries of freight_type_c, because the selection is used as an
		// index into it. Whoever adds an entry to one must add to the other at the same place. The
		// null pointer in front means no filter.
		goods_choices = {nullptr, goods_manager_t::passengers, goods_manager_t::mail, goods_manager_t::none};
		const char *const goods_texts[4] = {"All", "Passagiere", "Post", "Fracht"};
		for (const char *text : goods_texts) {
			freight_type_c.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
			    translator::translate(text), gui_theme_t::gui_color_text);
		}
		// A category stands for all goods that share its vehicles; a category that no goods have gives passengers.
		for (uint8 k = 0; k < goods_manager_t::max_catg_index; k++) {
			// A category no goods has offers nothing (and is no cause for a warning).
			const goods_desc_t *first = goods_manager_t::find_catg(k);
			if (first && first->get_catg_index() != goods_manager_t::INDEX_NONE) {
				goods_choices.push_back(first);
				freight_type_c.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
				    translator::translate(first->get_catg_name()), gui_theme_t::gui_color_text);
			}
		}
		for (const goods_desc_t *special : goods_manager_t::goods) {
			// Goods of category 0 are offered singly, under their own names, instead of through a
			// category.
			if (special->catg == 0 && special->goods_index > goods_manager_t::INDEX_NONE) {
				goods_choices.push_back(special);
				freight_type_c.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
				    translator::translate(special->get_name()), gui_theme_t::gui_color_text);
			}
		}
		freight_type_c.set_selection(0);
		freight_type_c.set_max_size(scr_size(116, 5 * gui_theme_t::gui_button_size.h));
		freight_type_c.add_listener(this);
		filter_container.add_component(&freight_type_c);

		for (const char *name : linetype_names) {
			transport_type_c.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
			    translator::translate(name), gui_theme_t::gui_color_text);
		}
		transport_type_c.set_selection(0);
		transport_type_c.add_listener(this);
		filter_container.add_component(&transport_type_c);

		b_overlay_networks_load_factor.init(button_t::checkbox | button_t::keeps_state, "Free Capacity");
		b_overlay_networks_load_factor.set_tooltip("Color according to transport capacity left");
		b_overlay_networks_load_factor.add_listener(this);
		filter_container.add_component(&b_overlay_networks_load_factor);
	}
	filter_container.end_table();
	gui_aligned_container_t *modes = filter_container.add_table(5, 0);
	modes->set_force_equal_columns(true);
	for (int i = 0; i < MAP_MAX_BUTTONS; i++) {
		filter_buttons[i].init(button_t::box | button_t::keeps_state | button_t::flexible, button_init[i].name);
		filter_buttons[i].set_tooltip(button_init[i].tooltip);
		filter_buttons[i].add_listener(this);
		filter_container.add_component(&filter_buttons[i]);
	}
	filter_container.end_table();
	update_buttons();
	filter_container.set_visible(false);
	add_component(&filter_container);

	directory_container.set_table_layout(4, 0);
	b_filter_factory_list.init(button_t::checkbox | button_t::keeps_state, "Show only used");
	b_filter_factory_list.set_tooltip("In the industry legend show only currently existing factories");
	b_filter_factory_list.add_listener(this);
	directory_container.set_visible(false);
	add_component(&directory_container);
	update_factory_legend();

	scale_container.set_table_layout(3, 1);
	scale_container.new_component<gui_label_t>("min");
	scale_container.new_component<gui_scale_t>();
	scale_container.new_component<gui_label_t>("max");
	scale_container.set_visible(false);
	add_component(&scale_container);

	// The pane was created with new and is handed over to the window here, unlike the members that
	// are merely added.
	take_component(scrolly);

	// Applies the remembered states to the boxes and their buttons; the first call also fills the
	// list of industries if it is to be seen.
	show_hide_directory(directory_visible);
	show_hide_legend(legend_visible);
	show_hide_scale(scale_visible);
	reset_min_windowsize();
	set_windowsize(window_size);
	set_resizemode(3);

	const scr_size ms = map->get_size(), ps = scrolly->get_size();
	const koord v = welt->get_viewport() ? welt->get_viewport()->get_world_position() : koord(0, 0);
	scrolly->set_scroll_position(std::clamp<sint32>(v.x - (ms.w - ps.w) / 2, 0, ms.w),
	    std::clamp<sint32>(v.y - (ms.h - ps.h) / 2, 0, ms.h));
}

map_frame_t::~map_frame_t()
{
	// The members are not owned by the table; take them out before they go.
	filter_container.remove_all();
	directory_container.remove_all();
	gui_aligned_container_t::remove_all();
}

// Derives the look of each mode button from env_t::default_mapmode, so the buttons hold no state
// of their own that could drift from it. Call it after any change of the mode.
void map_frame_t::update_buttons()
{
	for (int i = 0; i < MAP_MAX_BUTTONS; i++) {
		filter_buttons[i].pressed = (env_t::default_mapmode & button_init[i].mode) != 0;
		filter_buttons[i].background_color = color_idx_to_rgb(
		    filter_buttons[i].pressed ? button_init[i].select_color : button_init[i].color);
	}
}

// Rebuilds the list from nothing, with the filter's checkbox first, across all four columns. For a
// hidden box it stops there; the entries are made when show_hide_directory() shows it.
void map_frame_t::update_factory_legend()
{
	directory_container.remove_all();
	directory_container.add_component(&b_filter_factory_list, 4);
	if (!directory_visible) {
		return;
	}
	std::vector<const factory_desc_t *> descs;
	auto add = [&](const factory_desc_t *d) {
		// Several factories can share a descriptor, so each is taken once, in the order found.
		// Descriptors with chance 0 are left out of both kinds of list.
		if (d && d->chance != 0 && std::find(descs.begin(), descs.end(), d) == descs.end()) {
			descs.push_back(d);
		}
	};
	if (filter_factory_list) {
		for (const fabrik_t *fab : karte_t::world->get_fab_list()) {
			add(fab->get_desc());
		}
	}
	else {
		for (const auto &[name, d] : factory_builder_t::get_factory_table()) {
			add(d);
		}
	}
	for (const factory_desc_t *d : descs) {
		directory_container.new_component<legend_entry_t>(d->get_name(), color_idx_to_rgb(d->color));
	}
}

// Needs the pane's height from before a box was shown or hidden. If a pane of 200 shrinks to 120,
// lost is 80 and a window of 300 grows to 380; with just 350 pixels between its top and the
// screen's bottom it grows to 350. Hiding the box makes lost negative and the window shrinks
// again. A height of 0 means a pane without a size yet, and the window stays as it is.
void map_frame_t::keep_map_height(scr_coord_val pane_height)
{
	reset_min_windowsize();
	// A box that opens takes its room from the window, not from the map, as far as the screen allows.
	const scr_coord_val lost = pane_height - scrolly->get_size().h;
	if (lost != 0 && pane_height > 0) {
		const scr_size now = get_windowsize();
		scr_coord_val h = now.h + lost;
		if (lost > 0) {
			const scr_coord_val room = display_get_height() - std::max<scr_coord_val>(0, win_get_pos(this).y);
			// The outer maximum keeps a window that already reaches below the screen from
			// shrinking when a box opens.
			h = std::max(now.h, std::min(h, room));
		}
		set_windowsize(scr_size(now.w, std::max(h, get_min_windowsize().h)));
	}
}

void map_frame_t::show_hide_legend(bool show)
{
	// Measured before the visibility changes, or keep_map_height() would find no difference to
	// make up for. The two methods below keep the same order.
	const scr_coord_val pane_height = scrolly->get_size().h;
	filter_container.set_visible(show);
	b_show_legend.pressed = show;
	legend_visible = show;
	keep_map_height(pane_height);
}

void map_frame_t::show_hide_scale(bool show)
{
	const scr_coord_val pane_height = scrolly->get_size().h;
	scale_container.set_visible(show);
	b_show_scale.pressed = show;
	scale_visible = show;
	keep_map_height(pane_height);
}

// Also called with an unchanged state, to rebuild the list after its filter was switched.
// directory_visible must be set before update_factory_legend(), which reads it, and the height is
// made up for last, when the list has its entries.
void map_frame_t::show_hide_directory(bool show)
{
	const scr_coord_val pane_height = scrolly->get_size().h;
	directory_container.set_visible(show);
	b_show_directory.pressed = show;
	b_filter_factory_list.pressed = filter_factory_list;
	directory_visible = show;
	update_factory_legend();
	keep_map_height(pane_height);
}

// Goes one zoom step and returns false when the map can go no further, which ends the loops in
// infowin_event(). The flag set here makes the next draw() centre on the main view even if that is
// still inside the pane.
bool map_frame_t::zoom(bool magnify)
{
	minimap_t *map = minimap_t::get_instance();
	if (!map->change_zoom_factor(magnify)) {
		return false;
	}
	zoom_changed = true;
	zoom_value_label.buf().printf("%i:%i", map->get_zoom_in(), map->get_zoom_out());
	zoom_value_label.update();
	// Giving the row its own size again makes it place its parts for the new text.
	zoom_row->set_size(zoom_row->get_size());
	return true;
}

// Handles one control per call. Most branches return at once; a mode button goes on to the end,
// where the map receives the new mode and all mode buttons are refreshed, since choosing one mode
// can switch off others.
bool map_frame_t::action_triggered(gui_action_creator_t *comp, value_t value)
{
	minimap_t *map = minimap_t::get_instance();
	if (comp == &b_show_legend) {
		// The button was made with keeps_state, so pressed still tells the state before the click
		// and its negation is the wanted one.
		show_hide_legend(!b_show_legend.pressed);
		return true;
	}
	if (comp == &b_show_scale) {
		show_hide_scale(!b_show_scale.pressed);
		return true;
	}
	if (comp == &b_show_directory) {
		show_hide_directory(!b_show_directory.pressed);
		return true;
	}
	if (comp == &b_filter_factory_list) {
		filter_factory_list = !filter_factory_list;
		show_hide_directory(directory_visible);
		return true;
	}
	if (comp == &zoom_buttons[1] || comp == &zoom_buttons[0]) {
		zoom(comp == &zoom_buttons[1]);
		return true;
	}
	if (comp == &b_rotate45) {
		map->toggle_isometric();
		// The other projection gives the map another size; it must be computed before the pane is
		// laid out again around it.
		map->calc_map_size();
		b_rotate45.pressed = map->is_isometric();
		scrolly->set_size(scrolly->get_size());
		return true;
	}
	if (comp == &b_overlay_networks) {
		b_overlay_networks.pressed = !b_overlay_networks.pressed;
		if (b_overlay_networks.pressed) {
			env_t::default_mapmode |= minimap_t::MAP_LINES;
		}
		else {
			env_t::default_mapmode &= ~uint32(minimap_t::MAP_LINES);
		}
		map->set_display_mode(env_t::default_mapmode);
		return true;
	}
	if (comp == &viewed_player_c || comp == &transport_type_c || comp == &freight_type_c ||
	    comp == &b_overlay_networks_load_factor) {
		const sint32 i = value.i;
		if (comp == &viewed_player_c) {
			// A position outside the slots, such as -1 for no selection, filters for nobody and so
			// shows all players.
			map->owner_filter = i >= 0 && i < 17 ? player_slots[i] : -1;
		}
		else if (comp == &transport_type_c) {
			map->linetype_filter = std::max<sint32>(0, i);
		}
		else if (comp == &freight_type_c) {
			// An entry outside the list stays a program error rather than a silent choice.
			assert(i >= 0 && size_t(i) < goods_choices.size());
			map->goods_filter = goods_choices[size_t(i)];
		}
		else {
			map->capacity_colouring = !map->capacity_colouring;
			b_overlay_networks_load_factor.pressed = map->capacity_colouring;
		}
		// The network's lines are cached with the filters applied, so the old lines would stay on
		// the map without this.
		map->invalidate_map_lines_cache();
		return true;
	}
	for (int i = 0; i < MAP_MAX_BUTTONS; i++) {
		if (comp != &filter_buttons[i]) {
			continue;
		}
		const uint32 bit = button_init[i].mode;
		// A pressed button takes away just its own bit. Otherwise a mode outside MAP_MODE_FLAGS
		// replaces any other mode outside them, one of the halt modes replaces the other halt
		// modes, and any remaining flag is added to what is there.
		if (filter_buttons[i].pressed) {
			env_t::default_mapmode &= ~bit;
		}
		else {
			if (!(bit & minimap_t::MAP_MODE_FLAGS)) {
				env_t::default_mapmode &= minimap_t::MAP_MODE_FLAGS;
			}
			else if (bit & minimap_t::MAP_MODE_HALT_FLAGS) {
				env_t::default_mapmode &= ~uint32(minimap_t::MAP_MODE_HALT_FLAGS);
			}
			env_t::default_mapmode |= bit;
		}
		filter_buttons[i].pressed = !filter_buttons[i].pressed;
		break;
	}
	map->set_display_mode(env_t::default_mapmode);
	update_buttons();
	return true;
}

// Handles the map's own mouse gestures and passes everything else on to the frame. Zooming by
// wheel and centring by double click need the mouse over the map itself, whereas dragging with the
// right button goes on wherever the mouse is.
bool map_frame_t::infowin_event(const event_t *ev)
{
	minimap_t *map = minimap_t::get_instance();
	// The mouse position counts from the window's top, the pane's position from below the title
	// bar. With a bar of 16, a pane at y 100 and the mouse at y 150, rel.y is 34; a vertical
	// scroll of 200 then makes it 234 on the map.
	const scr_coord rel = scr_coord(scr_coord_val(ev->mouse_x), scr_coord_val(ev->mouse_y)) - scrolly->get_pos() -
	                      scr_coord(0, gui_theme_t::gui_titlebar_height);
	const scr_coord on_client(rel.x + scrolly->get_scroll_x(), rel.y + scrolly->get_scroll_y());
	const bool on_map = rel.x >= 0 && rel.y >= 0 && rel.x < scrolly->get_size().w && rel.y < scrolly->get_size().h &&
	                    map->getroffen(on_client.x, on_client.y);

	if (ev->event_class == EVC_WINDOW && ev->event_code == WIN_OPEN) {
		// Nothing is wanted from the map until draw() names the visible part.
		map->set_wanted(scr_coord(0, 0), scr_size(0, 0));
	}
	else if (ev->event_class == EVC_WINDOW && ev->event_code == WIN_CLOSE) {
		minimap_t::is_visible = false;
	}
	if (on_map) {
		set_focus(scrolly);
	}
	if (ev->event_class == EVC_PRESS && (ev->event_code == WHEEL_UP || ev->event_code == WHEEL_DOWN) && on_map) {
		zoom(ev->event_code == WHEEL_UP);
		return true;
	}
	if (ev->event_class == EVC_PRESS && ev->event_code == BUTTON_RIGHT) {
		right_drag_active = false;
		display_show_pointer(false);
		is_cursor_hidden = true;
		return true;
	}
	if (ev->event_class == EVC_DRAG && ev->buttons == BUTTON_RIGHT) {
		// The map moves two pixels for each pixel of the mouse, in the direction set by the sign
		// of scroll_multi. With a positive one, 5 pixels to the right take the scroll position
		// from 40 to 50; the lower limit is 0.
		const sint32 k = env_t::scroll_multi > 0 ? 2 : -2;
		const sint32 x = std::max<sint32>(0, scrolly->get_scroll_x() + k * (ev->mouse_x - ev->click_x));
		const sint32 y = std::max<sint32>(0, scrolly->get_scroll_y() + k * (ev->mouse_y - ev->click_y));
		scrolly->set_scroll_position(x, y);
		right_drag_active = true;
		if (ev->mouse_x != ev->click_x || ev->mouse_y != ev->click_y) {
			// Puts the pointer back where the button went down, so the next event measures just
			// the new movement; otherwise the whole distance would be added again each time. The
			// click is relative to the window, hence screenpos, which draw() records.
			move_pointer(screenpos.x + ev->click_x, screenpos.y + ev->click_y);
		}
		return true;
	}
	if (ev->event_class == EVC_RELEASE && ev->event_code == BUTTON_RIGHT) {
		right_drag_active = false;
		display_show_pointer(true);
		is_cursor_hidden = false;
		return true;
	}
	if (ev->event_class == EVC_DOUBLE_PRESS && ev->event_code == BUTTON_LEFT && on_map) {
		const koord v = karte_t::world->get_viewport() ? karte_t::world->get_viewport()->get_world_position() : koord(0, 0);
		const scr_coord p = map->map_to_screen_coord(v);
		const scr_size ps = scrolly->get_size();
		scrolly->set_scroll_position(std::max(0, p.x - ps.w / 2), std::max(0, p.y - ps.h / 2));
		// Both marks are settled here, so that the next draw() does not centre a second time.
		zoom_changed = false;
		old_ij = v;
		return true;
	}
	if (ev->event_class == EVC_DOUBLE_PRESS && ev->event_code == BUTTON_RIGHT) {
		// Zooms in to the limit first, so that the result does not depend on the zoom before, then
		// out until the whole map fits.
		while (zoom(true)) {
		}
		const scr_size ps = scrolly->get_size();
		// The lower bound of 1 keeps the divisions below from dividing by zero in a tiny pane.
		const sint32 w = std::max<sint32>(1, ps.w - gui_theme_t::gui_scrollbar_size.w);
		const sint32 h = std::max<sint32>(1, ps.h - gui_theme_t::gui_scrollbar_size.h);
		// The integer division gives 0 once the map is smaller than the pane: 900 / 400 is 2 and
		// goes on, 399 / 400 is 0 and stops. A refused zoom step ends the loop too.
		while (std::max(map->get_size().w / w, map->get_size().h / h) != 0 && zoom(false)) {
		}
		return true;
	}
	// Any event that was not handled above brings the pointer back, in case the release of the
	// right button did not arrive here.
	if (is_cursor_hidden) {
		display_show_pointer(true);
		is_cursor_hidden = false;
	}
	return gui_frame_t::infowin_event(ev);
}

// The map must know its visible part before the base class draws it, and the compass comes last so
// that it lies on top.
void map_frame_t::draw(scr_coord pos, scr_size size)
{
	screenpos = pos;
	minimap_t *map = minimap_t::get_instance();
	const scr_rect client = scrolly->get_client();
	map->set_wanted(scr_coord(scrolly->get_scroll_x(), scrolly->get_scroll_y()), scr_size(client.w, client.h));

	karte_t *welt = karte_t::world;
	if (const viewport_t *view = welt->get_viewport()) {
		const koord v = view->get_world_position();
		if (welt->is_within_limits(v)) {
			const scr_coord p = map->map_to_screen_coord(v);
			const scr_size ps = scrolly->get_size();
			const sint32 sx = scrolly->get_scroll_x(), sy = scrolly->get_scroll_y();
			const bool outside = p.x < sx || p.x >= sx + ps.w || p.y < sy || p.y >= sy + ps.h;
			// The pane follows when the main view has moved and left it, or after a zoom step. A
			// player who scrolls the map away while the main view rests is therefore not pulled
			// back.
			if (zoom_changed || (v != old_ij && outside)) {
				scrolly->set_scroll_position(std::max(0, p.x - ps.w / 2), std::max(0, p.y - ps.h / 2));
				zoom_changed = false;
			}
			old_ij = v;
		}
	}
	gui_frame_t::draw(pos, size);

	if (const skin_desc_t *compass = skinverwaltung_t::compass_map; compass && env_t::compass_map_position != 0) {
		// The isometric images come after the four plain ones: with rotation 1 the plain map takes
		// image 1 and the isometric map image 5.
		const uint32 n = uint32(4 * map->is_isometric() + welt->get_settings().rotation);
		const scr_rect pane = scrolly->get_client();
		const scr_coord at = pos + get_pos() + scr_coord(pane.x, pane.y);
		// The compass keeps 4 pixels from each edge of the pane, hence 8 less in width and height.
		display_img_aligned(compass->get_image_id(n), scr_rect(at.x + 4, at.y + 4, pane.w - 8, pane.h - 8),
		    env_t::compass_map_position, false);
	}
}

void map_frame_t::set_windowsize(scr_size size)
{
	gui_frame_t::set_windowsize(size);
	// Stores the size that the base class settled on, which may differ from the one asked for.
	window_size = get_windowsize();
}

// Saving and loading run through the same sequence, so the order of these calls is the format of
// the record. After loading, the members are applied to the window and the map in turn.
void map_frame_t::rdwr(loadsave_t *file)
{
	minimap_t *map = minimap_t::get_instance();
	// Held in a local copy and given to the map at the end, together with the other filters.
	bool free_capacity = map->capacity_colouring;
	file->rdwr_bool(legend_visible);
	file->rdwr_bool(scale_visible);
	file->rdwr_bool(directory_visible);
	file->rdwr_long(env_t::default_mapmode);
	file->rdwr_bool(free_capacity);
	map->rdwr(file);
	window_size.rdwr(file);
	scrolly->rdwr(file);
	viewed_player_c.rdwr(file);
	transport_type_c.rdwr(file);
	freight_type_c.rdwr(file);
	if (!file->is_loading()) {
		return;
	}
	set_windowsize(window_size);
	map->calc_map_size();
	scrolly->set_size(scrolly->get_size());
	map->set_display_mode(env_t::default_mapmode);
	update_buttons();
	show_hide_directory(directory_visible);
	show_hide_legend(legend_visible);
	show_hide_scale(scale_visible);
	b_overlay_networks.pressed = (env_t::default_mapmode & minimap_t::MAP_LINES) != 0;
	// The lists bring back their selections without triggering an action, so the filters are
	// derived from them here as action_triggered() does. Unlike there, a goods position beyond the
	// list, as a record made with other goods may hold, means no filter.
	const sint32 owner = viewed_player_c.get_selection();
	map->owner_filter = owner >= 0 && owner < 17 ? player_slots[owner] : -1;
	map->linetype_filter = std::max<sint32>(0, transport_type_c.get_selection());
	const sint32 goods = freight_type_c.get_selection();
	map->goods_filter = goods >= 0 && size_t(goods) < goods_choices.size() ? goods_choices[size_t(goods)] : nullptr;
	map->capacity_colouring = free_capacity;
	b_overlay_networks_load_factor.pressed = free_capacity;
	// Comes after all filters are set, so that the lines are built again with the restored choice.
	map->invalidate_map_lines_cache();
}
