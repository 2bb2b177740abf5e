/*
 * Lists vehicle types as rows of picture, name and two text columns. The window's controls feed
 * action_triggered(), which either rebuilds the rows through fill_list() or only sorts them again.
 * fill_list() walks the registry by transport type, applies the goods and date filters and makes
 * one row per vehicle that passes. A row composes and measures its texts once, on construction,
 * and draw() only places them. Sort order, direction and the width of the picture column are
 * static, so all rows share them and the sort choice outlives the window.
 */
#include "gui/vehiclelist_frame.h"

#include <algorithm>

#include "bauer/goods_manager.h"
#include "bauer/vehicle_builder.h"
#include "dataobj/translator.h"
#include "descriptor/goods_desc.h"
#include "descriptor/vehicle_desc.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "player/velplayer.h"
#include "utils/velstring.h"
#include "velskin.h"
#include "velworld.h"

namespace {

/// Never retired.
constexpr uint16 NEVER = 2999 * 12;

// Gives 0 without a world. The callers take 0 as "no date": the date filters are then skipped and
// names keep the normal text colour.
sint32 current_month()
{
	return karte_t::world ? karte_t::world->get_current_month() : 0;
}

// Gives -1 without a world; vehicle_name() then translates without naming a language.
int name_language()
{
	return karte_t::world ? karte_t::world->get_settings().get_name_language_id() : -1;
}

const char *vehicle_name(const vehicle_desc_t *desc)
{
	const int lang = name_language();
	return lang >= 0 ? translator::translate(desc->get_name(), lang) : translator::translate(desc->get_name());
}

const char *engine_name(const vehicle_desc_t *desc)
{
	// The name table is shifted by one: entry 0 is for the unknown engine, and engine type 0 reads
	// entry 1. An index of 9 or more falls back to entry 0.
	const int index = desc->engine_type == vehicle_desc_t::unknown ? 0 : desc->engine_type + 1;
	return translator::translate(vehicle_builder_t::engine_type_names[index < 9 ? index : 0]);
}

} // namespace

// Texts and widths are fixed here, from the language and month length of this moment. A change of
// either reaches the columns only when fill_list() builds new rows.
vehiclelist_stats_t::vehiclelist_stats_t(const vehicle_desc_t *desc) : veh(desc)
{
	scr_coord_val x, y, w, h;
	display_get_base_image_offset(veh->get_image_id(0, veh->get_freight_type()), &x, &y, &w, &h);
	// The image is drawn by its offsets, so its right and bottom edges lie beyond its size by them. Every image
	// keeps the theme's gap to the texts, also one only a little narrower than the widest so far.
	img_width = std::max<scr_coord_val>(img_width, x + w + gui_theme_t::gui_hspace);
	const scr_coord_val image_height = y + h;

	name_width = display_calc_proportional_string_len_width(vehicle_name(veh));
	if (veh->power > 0) {
		cbuffer_t engine;
		engine.printf(" (%s)", engine_name(veh));
		name_width += display_calc_proportional_string_len_width(engine.get_str());
	}

	// The monthly cost is scaled by the length of a month, with a shift of 18 as the neutral case.
	// At 20 a cost of 100 becomes 400, at 16 it becomes 25. The two directions are separate
	// because a shift by a negative count is undefined in C++.
	const sint32 shift = karte_t::world ? sint32(karte_t::world->get_ticks_per_world_month_shift()) - 18 : 0;
	const sint64 fixed = shift >= 0 ? sint64(veh->fixed_cost) << shift : sint64(veh->fixed_cost) >> -shift;
	const std::string price = money_to_string(veh->get_price() / 100.0, false);
	// Tested after scaling, so a cost that the right shift brings down to 0 is shown without a
	// monthly part.
	if (fixed != 0) {
		part1.printf(translator::translate("Cost: %8s (%.2f$/km %.2f$/m)\n"), price.c_str(),
		    veh->get_running_cost() / 100.0, double(fixed) / 100.0);
	}
	else {
		part1.printf(translator::translate("Cost: %8s (%.2f$/km)\n"), price.c_str(), veh->get_running_cost() / 100.0);
	}
	if (veh->get_capacity() > 0) {
		const goods_desc_t *freight = veh->get_freight_type();
		// Goods of a real category are named by the category, those with category 0 by their own
		// name. Without a freight type both unit and name stay empty.
		const char *what = !freight ? "" :
		    freight->catg != 0      ? translator::translate(freight->get_catg_name()) :
		                              translator::translate(freight->get_name());
		part1.printf(translator::translate("Capacity: %d%s %s\n"), int(veh->get_capacity()),
		    freight ? translator::translate(freight->get_mass_unit()) : "", what);
	}
	part1.printf("%s %3d km/h\n", translator::translate("Max. speed:"), int(veh->get_topspeed()));
	if (veh->power > 0) {
		// Gear is counted in 64ths: 64 is a factor of 1 and is left out, 80 prints as x1.25.
		if (veh->gear == 64) {
			part1.printf(translator::translate("Power: %4d kW\n"), int(veh->power));
		}
		else {
			part1.printf("%s %4d kW (x%0.2f)\n", translator::translate("Power:"), int(veh->power), veh->gear / 64.0);
		}
	}
	int w1 = 0, h1 = 0;
	display_calc_proportional_multiline_string_len_width(w1, h1, part1.get_str());
	// The gap is part of the first column's width, so draw() can start the second column at
	// exactly this distance.
	col1_width = scr_coord_val(w1) + gui_theme_t::gui_hspace;

	part2.printf("%s %4.1ft\n", translator::translate("Weight:"), veh->get_weight() / 1000.0);
	// Dates count months from year 0: 23167 gives year 1930 and month 7, with months running from
	// 0 to 11.
	part2.printf("%s %s - ", translator::translate("Available:"),
	    translator::get_short_date(veh->intro_date / 12, veh->intro_date % 12));
	if (veh->retire_date != NEVER) {
		part2.printf("%s\n", translator::get_short_date(veh->retire_date / 12, veh->retire_date % 12));
	}
	else {
		part2.append("*\n");
	}
	if (const char *author = veh->get_author_text(); author && *author) {
		part2.printf(translator::translate("Constructed by %s"), author);
	}
	int w2 = 0, h2 = 0;
	display_calc_proportional_multiline_string_len_width(w2, h2, part2.get_str());
	col2_width = scr_coord_val(w2);
	// The text block is the name line plus the taller of the two columns; a picture that reaches
	// further down sets the height instead.
	height = std::max<scr_coord_val>(image_height, large_font_total_height + std::max(h1, h2));
	// img_width may still grow with later rows, so this size can be too narrow by then. get_size()
	// works it out anew from the shared width at every call.
	set_size(get_size());
}

const char *vehiclelist_stats_t::get_text() const
{
	return translator::translate(veh->get_name());
}

// The name line runs across both columns, so the wider of the two counts: a name of 150 over
// columns of 100 and 80 gives 180.
scr_size vehiclelist_stats_t::get_size() const
{
	return scr_size(gui_theme_t::gui_frame_left + img_width + std::max(name_width, col1_width + col2_width) +
	        gui_theme_t::gui_frame_right,
	    height);
}

// The future is tested before retirement, so a vehicle that is not yet introduced is always
// highlighted.
PIXVAL vehiclelist_stats_t::name_color() const
{
	const sint32 month = current_month();
	if (month == 0) {
		return gui_theme_t::gui_color_text;
	}
	if (veh->is_future(uint16(month))) {
		return gui_theme_t::gui_color_text_highlight;
	}
	return veh->is_retired(uint16(month)) ? color_idx_to_rgb(147) : gui_theme_t::gui_color_text;
}

void vehiclelist_stats_t::draw(scr_coord offset)
{
	const scr_coord_val x0 = offset.x + pos.x + gui_theme_t::gui_frame_left;
	const scr_coord_val y0 = offset.y + pos.y;
	const sint8 player = karte_t::world ? sint8(karte_t::world->get_active_player_nr()) : 0;
	display_color_img(veh->get_image_id(0, veh->get_freight_type()), x0, y0, player, false, true, 0);
	const scr_coord_val tx = x0 + img_width;
	// The width of the drawn name places the engine text right behind it. They are two calls
	// because only the name takes the colour for its availability.
	const scr_coord_val w =
	    display_text_proportional_len_clip_rgb(tx, y0, vehicle_name(veh), align_left | text_clip, name_color(), true);
	if (veh->power > 0) {
		cbuffer_t engine;
		engine.printf(" (%s)", engine_name(veh));
		display_text_proportional_len_clip_rgb(
		    tx + w, y0, engine.get_str(), align_left | text_clip, gui_theme_t::gui_color_text, true);
	}
	const scr_coord_val lh = large_font_total_height;
	display_multiline_text_rgb(tx, y0 + lh, part1.get_str(), gui_theme_t::gui_color_text);
	display_multiline_text_rgb(tx + col1_width, y0 + lh, part2.get_str(), gui_theme_t::gui_color_text);
}

// Both items must be vehicle rows, as the results of the casts are used untested. The descending
// order swaps the arguments instead of negating the result: equal vehicles then compare as "not
// before" both ways, which a sort needs.
bool vehiclelist_stats_t::compare(const gui_scrolled_list_t::scrollitem_t *aa, const gui_scrolled_list_t::scrollitem_t *bb)
{
	const auto *a = dynamic_cast<const vehiclelist_stats_t *>(aa);
	const auto *b = dynamic_cast<const vehiclelist_stats_t *>(bb);
	const auto mode = vehicle_builder_t::sort_mode_t(sort_mode);
	return reverse ? vehicle_builder_t::compare_vehicles(b->veh, a->veh, mode)
	               : vehicle_builder_t::compare_vehicles(a->veh, b->veh, mode);
}

// The filters and tabs must be complete before fill_list() runs at the end, since it reads their
// state.
vehiclelist_frame_t::vehiclelist_frame_t()
    : gui_frame_t(translator::translate("vh_title")),
      scrolly(gui_scrolled_list_t::windowskin, vehiclelist_stats_t::compare)
{
	set_table_layout(1, 0);
	add_table(3, 3);
	new_component<gui_label_t>("hl_txt_sort", gui_theme_t::gui_color_text);
	new_component<gui_fill_t>(false, false);
	new_component<gui_fill_t>(false, false);

	for (int i = 0; i < vehicle_builder_t::sb_length; i++) {
		sort_by.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
		    translator::translate(vehicle_builder_t::vehicle_sort_by[i]), gui_theme_t::gui_color_text);
	}
	sort_by.set_selection(vehiclelist_stats_t::sort_mode);
	sort_by.add_listener(this);
	add_component(&sort_by);
	sorteddir.init(button_t::round_box, vehiclelist_stats_t::reverse ? "hl_btn_sort_desc" : "hl_btn_sort_asc");
	sorteddir.add_listener(this);
	add_component(&sorteddir);

	// idx_to_ware runs parallel to the entries of the goods filter, so each entry must be appended
	// to both. Null at index 0 means no filter.
	idx_to_ware.append(nullptr);
	ware_filter.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
	    translator::translate("All"), gui_theme_t::gui_color_text);
	// Goods without a category come first, one entry each; the loop after this adds one entry per
	// category, under the category's name.
	for (const goods_desc_t *ware : goods_manager_t::goods) {
		if (ware->catg == 0 && ware != goods_manager_t::none) {
			ware_filter.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
			    translator::translate(ware->get_name()), gui_theme_t::gui_color_text);
			idx_to_ware.append(ware);
		}
	}
	for (uint8 c = 1; c < goods_manager_t::max_catg_index; c++) {
		const goods_desc_t *ware = goods_manager_t::find_catg(c);
		if (ware && ware != goods_manager_t::none && ware->catg != 0) {
			ware_filter.new_component<gui_scrolled_list_t::const_text_scrollitem_t>(
			    translator::translate(ware->get_catg_name()), gui_theme_t::gui_color_text);
			idx_to_ware.append(ware);
		}
	}
	ware_filter.set_selection(0);
	ware_filter.add_listener(this);
	add_component(&ware_filter);

	bt_obsolete.init(button_t::checkbox | button_t::keeps_state, "Show obsolete");
	bt_obsolete.add_listener(this);
	add_component(&bt_obsolete);
	bt_future.init(button_t::checkbox | button_t::keeps_state, "Show future");
	bt_future.pressed = true;
	bt_future.add_listener(this);
	add_component(&bt_future, 2);
	end_table();

	tabs.add_tab(&scrolly, translator::translate("All"));
	// tabs_to_wt runs parallel to the tabs, and 255 marks the tab for all types. The tabs share
	// the one list, so switching between them has to refill it.
	tabs_to_wt.append(255);
	struct tab_t {
		waytype_t wt;
		const char *name;
		const skin_desc_t *skin;
	};
	const tab_t kinds[] = {
	    {maglev_wt, "Maglev", skinverwaltung_t::maglevhaltsymbol},
	    {monorail_wt, "Monorail", skinverwaltung_t::monorailhaltsymbol},
	    {track_wt, "Train", skinverwaltung_t::zughaltsymbol},
	    {narrowgauge_wt, "Narrowgauge", skinverwaltung_t::narrowgaugehaltsymbol},
	    {tram_wt, "Tram", skinverwaltung_t::tramhaltsymbol},
	    {road_wt, "Truck", skinverwaltung_t::autohaltsymbol},
	    {water_wt, "Ship", skinverwaltung_t::schiffshaltsymbol},
	    {air_wt, "Air", skinverwaltung_t::airhaltsymbol},
	};
	// Types without vehicles get no tab. A tab's index therefore says nothing about its place in
	// this table, and tabs_to_wt has to be asked.
	for (const tab_t &k : kinds) {
		if (!vehicle_builder_t::get_info(k.wt).empty()) {
			tabs.add_tab(&scrolly, translator::translate(k.name), k.skin, translator::translate(k.name));
			tabs_to_wt.append(uint8(k.wt));
		}
	}
	tabs.add_listener(this);
	add_component(&tabs);
	scrolly.set_list_marginless(true);

	fill_list();
	set_resizemode(3);
	reset_min_windowsize();
	set_windowsize(scr_size(std::max<scr_coord_val>(get_min_windowsize().w, 500), 400));
}

void vehiclelist_frame_t::fill_list()
{
	scrolly.clear_elements();
	// The rows only ever widen the shared picture column, so it goes back to its smallest width
	// before new ones are built.
	vehiclelist_stats_t::img_width = 32;
	const sint32 month = current_month();
	const sint32 selected = ware_filter.get_selection();
	const goods_desc_t *ware = selected >= 0 && uint32(selected) < idx_to_ware.get_count() ? idx_to_ware[uint32(selected)]
	                                                                                        : nullptr;
	vector_tpl<waytype_t> walk;
	if (current_wt == 255) {
		// Starts at 1 because entry 0 is the marker 255 and not a transport type.
		for (uint32 i = 1; i < tabs_to_wt.get_count(); i++) {
			walk.append(waytype_t(tabs_to_wt[i]));
		}
	}
	else {
		walk.append(waytype_t(current_wt));
	}
	for (const waytype_t wt : walk) {
		for (const vehicle_desc_t *veh : vehicle_builder_t::get_info(wt, vehicle_builder_t::sb_name)) {
			if (month != 0) {
				// A vehicle counts as obsolete from its retirement month on, but as future only
				// before its introduction month. In month 23167 one that retires in 23167 is
				// hidden and one introduced in 23167 is shown.
				if (!bt_obsolete.pressed && veh->retire_date <= month) {
					continue;
				}
				if (!bt_future.pressed && veh->intro_date > month) {
					continue;
				}
			}
			if (ware) {
				const goods_desc_t *freight = veh->get_freight_type();
				// A shared category index is enough for a match, except index 0, where only the
				// very same goods pass. A vehicle without a freight type never passes a goods
				// filter.
				const bool same_catg = freight && freight->get_catg_index() == ware->get_catg_index() &&
				    ware->get_catg_index() != 0;
				if (!same_catg && freight != ware) {
					continue;
				}
			}
			scrolly.new_component<vehiclelist_stats_t>(veh);
		}
	}
	scrolly.sort(0);
	scrolly.set_size(scrolly.get_size());
}

bool vehiclelist_frame_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	if (comp == &sort_by) {
		const sint32 s = sort_by.get_selection();
		// A selection outside the known orders, such as -1 for none, falls back to order 0.
		vehiclelist_stats_t::sort_mode = uint8(s >= 0 && s < vehicle_builder_t::sb_length ? s : 0);
		fill_list();
	}
	else if (comp == &ware_filter) {
		fill_list();
	}
	else if (comp == &sorteddir) {
		// The direction changes only the order and not the choice of vehicles, so the rows are
		// kept and just sorted again.
		vehiclelist_stats_t::reverse = !vehiclelist_stats_t::reverse;
		sorteddir.set_text(vehiclelist_stats_t::reverse ? "hl_btn_sort_desc" : "hl_btn_sort_asc");
		scrolly.sort(0);
	}
	else if (comp == &bt_obsolete || comp == &bt_future) {
		// Ticked here, so that the space key ticks it as a click does.
		button_t &box = comp == &bt_obsolete ? bt_obsolete : bt_future;
		box.pressed = !box.pressed;
		fill_list();
	}
	else if (comp == &tabs) {
		const sint32 tab = tabs.get_active_tab_index();
		const uint8 wt = tab >= 0 && uint32(tab) < tabs_to_wt.get_count() ? tabs_to_wt[uint32(tab)] : 255;
		// Choosing the open tab again does not rebuild the list.
		if (wt != current_wt) {
			current_wt = wt;
			fill_list();
		}
	}
	return true;
}
