// The depot window's purchase lists: which vehicle kinds are offered, how they are marked and what a click on
// one of them sends, and the data of the vehicle under the mouse.
#include <algorithm>
#include <cstring>

#include "bauer/vehicle_builder.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/translator.h"
#include "descriptor/vehicle_desc.h"
#include "display/font.h"
#include "gui/depot_frame.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "obj/repositioning.h"
#include "player/velplayer.h"
#include "utils/velstring.h"
#include "vehicle/velvehicle.h"
#include "veldebug.h"
#include "veldepot.h"
#include "velskin.h"
#include "velsys.h"
#include "velworld.h"

namespace {

// RED is more than a colour: image_from_storage_list() refuses a click on such an entry, and
// hovered_kind() holds back the length preview for it.
constexpr sint16 RED = 131, GREEN = 140, YELLOW = 171, OBSOLETE = 147;

/// Whether the list holds the vehicle or allows any vehicle; a null vehicle stands for the convoy's end.
bool list_holds(const vehicle_desc_t *d, bool leaders, const vehicle_desc_t *v)
{
	// An empty list gives false here although it means no restriction, so callers test the count
	// for 0 first.
	const uint8 n = leaders ? d->prev : d->next;
	for (uint8 i = 0; i < n; i++) {
		const vehicle_desc_t *e = leaders ? d->get_leader(i) : d->get_trailer(i);
		// A null entry matches only the convoy's end, and the any-vehicle entry matches only a
		// real vehicle. A kind that accepts any vehicle behind it therefore does not count as able
		// to be last.
		if (e == v || (v && e == vehicle_desc_t::any_vehicle && e)) {
			return true;
		}
	}
	return false;
}

/// Whether d fits after v (append) or before it (insert) by both coupling lists.
bool couples(const vehicle_desc_t *d, const vehicle_desc_t *v, bool insert)
{
	// Both sides must agree: the lists of d must admit v, and those of v must admit d. With a null
	// v only the side of d is asked, so for an empty convoy an appended kind must have no leader
	// list or one with a null entry.
	const bool d_side = insert ? d->next == 0 || list_holds(d, false, v) : d->prev == 0 || list_holds(d, true, v);
	if (!d_side) {
		return false;
	}
	if (!v) {
		return true;
	}
	return insert ? v->prev == 0 || list_holds(v, true, d) : v->next == 0 || list_holds(v, false, d);
}

} // namespace

scr_size depot_info_text_t::get_min_size() const
{
	const scr_size text = gui_textarea_t::get_min_size();
	// Each of the two columns is two button columns wide, as the summary rows above.
	const scr_coord_val column = 2 * (gui_theme_t::gui_button_size.w + gui_theme_t::gui_hspace);
	return scr_size(std::max(text.w, column), std::max<scr_coord_val>(text.h, 7 * large_font_total_height));
}

// The lists own their entries, and vehicle_map points to the same ones. It has to be emptied along
// with them, or its pointers would dangle.
void depot_frame_t::clear_lists()
{
	for (auto &list : vec) {
		for (gui_image_list_t::image_data_t *entry : list) {
			delete entry;
		}
		list.clear();
	}
	vehicle_map.clear();
}

bool depot_frame_t::is_in_vehicle_list(const vehicle_desc_t *desc) const
{
	for (const vehicle_t *v : depot->get_vehicle_list()) {
		if (v->get_desc() == desc) {
			return true;
		}
	}
	return false;
}

sint64 depot_frame_t::calc_restwert(const vehicle_desc_t *desc) const
{
	sint64 value = 0;
	for (const vehicle_t *v : depot->get_vehicle_list()) {
		if (v->get_desc() == desc) {
			value += v->calc_sale_value();
		}
	}
	return value;
}

// The entries are thrown away and made anew, so pointers to them do not survive this call. The
// data and the tabs are refreshed after the lists are filled, because update_tabs() decides by
// which lists are empty.
void depot_frame_t::build_vehicle_lists()
{
	if (!depot) {
		return;
	}
	// With no kinds on offer the lists are left as they are, and only the rest of the window is
	// refreshed.
	if (depot->get_vehicle_type(0).empty()) {
		update_data();
		update_tabs();
		return;
	}
	const uint16 month = timeline_month();
	clear_lists();

	waytype_t wt = depot->get_waytype();
	// The way under a tram depot is looked up as ordinary track.
	if (wt == tram_wt) {
		wt = track_wt;
	}
	const grund_t *gr = karte_t::world ? karte_t::world->lookup(depot->get_pos()) : nullptr;
	const weg_t *way = gr ? gr->get_weg(wt) : nullptr;
	// A missing world, ground or way counts as not electrified.
	const bool electric_way = way && way->is_electrified();
	const skin_desc_t *symbol = skinverwaltung_t::electricity;
	electrified.set_image(electric_way && symbol && symbol->get_count() ? symbol->get_image_id(0) : IMG_EMPTY, true);

	if (!show_all && veh_action == va_sell) {
		for (const vehicle_t *v : depot->get_vehicle_list()) {
			// Several stored vehicles can be of one kind; the map lookup keeps the kind from being
			// listed twice. The name filter does not apply on this path, but the goods filter in
			// add_to_vehicle_list() does.
			if (!vehicle_map.get(v->get_desc())) {
				add_to_vehicle_list(v->get_desc());
			}
		}
	}
	else {
		const convoihandle_t cnv = get_convoy();
		const vehicle_desc_t *veh = nullptr;
		if (cnv.is_bound() && cnv->get_vehicle_count() > 0) {
			// The neighbour of the next vehicle: the first one when inserting in front, otherwise
			// the last. It stays null for an empty or missing convoy.
			veh = cnv->get_vehikel(veh_action == va_insert ? 0 : uint16(cnv->get_vehicle_count() - 1))->get_desc();
		}
		for (const vehicle_desc_t *d : depot->get_vehicle_type(uint8(std::max<sint32>(0, depot->selected_sort_by)))) {
			// Kinds with a vehicle in store skip the electrification and timeline tests, so what
			// the depot already holds stays on the list.
			if (!is_in_vehicle_list(d)) {
				if (!electric_way && d->engine_type == vehicle_desc_t::electric) {
					continue;
				}
				// Month 0 switches the date test off. A kind with intro 100 and retirement 200 is
				// offered in months 100 to 199, and from 200 on only with retired vehicles shown.
				if (month && (d->intro_date > month || (!show_retired_vehicles && d->retire_date <= month))) {
					continue;
				}
			}
			// The comparison relies on append and insert being the first two values of
			// click_action_t.
			if (!show_all && veh_action <= va_insert && !couples(d, veh, veh_action == va_insert)) {
				continue;
			}
			// The text may occur anywhere in the untranslated or the translated name, with upper
			// and lower case told apart. An empty filter lets every name through.
			if (name_filter_value[0] && !strstr(d->get_name(), name_filter_value) &&
			    !strstr(translator::translate(d->get_name()), name_filter_value)) {
				continue;
			}
			add_to_vehicle_list(d);
		}
	}
	dbg->message("depot_frame_t::build_vehicle_lists()", "finally %i passenger vehicle, %i  engines, %i good wagons",
	    int(vec[pas_list].get_count()), int(vec[loks_list].get_count()), int(vec[waggons_list].get_count()));
	update_data();
	update_tabs();
}

// The goods filter touches only kinds that can carry something; the others pass. Value 1 drops a
// category from 3 on when the world has no goods of it, and higher values keep the category of one
// chosen goods. An index beyond the goods list filters nothing.
void depot_frame_t::add_to_vehicle_list(const vehicle_desc_t *d)
{
	const goods_desc_t *freight = d->get_freight_type();
	const sint32 filter = depot->selected_filter;
	if (filter > 0 && d->capacity > 0 && freight) {
		const vector_tpl<const goods_desc_t *> &goods = karte_t::world->get_goods_list();
		if (filter == 1) {
			if (freight->get_catg_index() >= 3) {
				bool produced = false;
				for (const goods_desc_t *g : goods) {
					produced |= g->get_catg_index() == freight->get_catg_index();
				}
				if (!produced) {
					return;
				}
			}
		}
		else if (uint32(filter - 2) < goods.get_count() &&
		    goods[uint32(filter - 2)]->get_catg_index() != freight->get_catg_index()) {
			return;
		}
	}
	auto *entry = new gui_image_list_t::image_data_t();
	// The name doubles as the key: mark_entries() and hovered_kind() look the kind up by it, and
	// the commands send it.
	entry->text = d->get_name();
	entry->image = d->get_image_id(0, freight);
	// The first match wins. Electric kinds for passengers or mail go to the electrics and other
	// kinds for them to pas_list. Of the rest, those with power or without capacity go to
	// loks_list, and unpowered goods wagons remain.
	const bool people = freight && freight->get_catg_index() <= 1;
	list_t which = waggons_list;
	if (d->engine_type == vehicle_desc_t::electric && people) {
		which = electrics_list;
	}
	else if (people) {
		which = pas_list;
	}
	else if (d->power > 0 || d->capacity == 0) {
		which = loks_list;
	}
	vec[which].append(entry);
	vehicle_map.set(d, entry);
}

// Rebuilds the tabs from the filled lists and then returns to the pane that was open, found by its
// component, since its index may have moved as other tabs came or went.
void depot_frame_t::update_tabs()
{
	const sint32 active = tabs.get_active_tab_index();
	gui_component_t *old = active < tabs.get_count() ? tabs.get_active_tab() : nullptr;
	tabs.clear();
	const auto add = [&](list_t which, const char *title) {
		lists[which]->recalc_size();
		tabs.add_tab(panes[which], translator::translate(title));
	};
	if (!vec[pas_list].empty()) {
		add(pas_list, depot->get_passenger_name());
	}
	if (!vec[electrics_list].empty()) {
		add(electrics_list, depot->get_electrics_name());
	}
	// The engines get their tab even when only wagons are listed.
	if (!vec[loks_list].empty() || !vec[waggons_list].empty()) {
		add(loks_list, depot->get_zieher_name());
	}
	if (!vec[waggons_list].empty()) {
		add(waggons_list, depot->get_haenger_name());
	}
	// The panel keeps at least one tab, so the final index is never -1.
	if (tabs.get_count() == 0) {
		add(pas_list, depot->get_passenger_name());
	}
	sint32 again = 0;
	for (sint32 i = 0; i < list_count && old; i++) {
		// The panel reports only its active tab, so each tab is made active in turn to compare it.
		// If the old pane is gone, the first tab is chosen.
		tabs.set_active_tab_index(i);
		if (i < tabs.get_count() && tabs.get_active_tab() == old) {
			again = i;
			break;
		}
	}
	tabs.set_active_tab_index(std::min<sint32>(again, tabs.get_count() - 1));
	size_lists();
}

// Works in two passes: the first resets the count and colours each entry for the current click
// action, the second counts the stored vehicles. The order matters for selling, where the first
// pass makes every entry red and the second turns the stored kinds green.
void depot_frame_t::mark_entries(const vehicle_desc_t *v, uint16 month)
{
	for (auto &list : vec) {
		for (gui_image_list_t::image_data_t *entry : list) {
			const vehicle_desc_t *d = vehicle_builder_t::get_info(entry->text);
			if (!d) {
				continue;
			}
			const sint16 base = !month || d->is_available(month) ? GREEN : OBSOLETE;
			entry->count = 0;
			entry->lcolor = entry->rcolor = base;
			switch (veh_action) {
			case va_append:
				if (!couples(d, v, false)) {
					entry->lcolor = entry->rcolor = RED;
				}
				else if (d->next > 0 && !list_holds(d, false, nullptr)) {
					entry->rcolor = YELLOW;
				}
				break;
			case va_insert:
				if (!couples(d, v, true)) {
					entry->lcolor = entry->rcolor = RED;
				}
				else if (d->prev > 0 && !list_holds(d, true, nullptr)) {
					entry->lcolor = YELLOW;
				}
				break;
			case va_sell:
				entry->lcolor = entry->rcolor = RED;
				break;
			case va_set_offset: {
				// Red means that the default offset is already set and a click would change
				// nothing; yellow marks a different offset that a click would replace.
				const koord offset = repositioning_t::get_offset(d->get_name());
				if (offset == repositioning_t::default_offset) {
					entry->lcolor = entry->rcolor = RED;
				}
				else if (offset != koord(0, 0)) {
					entry->lcolor = entry->rcolor = YELLOW;
				}
				break;
			}
			case va_cancel_offset:
				if (repositioning_t::get_offset(d->get_name()) == koord(0, 0)) {
					entry->lcolor = entry->rcolor = RED;
				}
				break;
			default:
				break;
			}
		}
	}
	for (const vehicle_t *stored : depot->get_vehicle_list()) {
		// A stored kind that the filters left out has no entry, and the map then gives null.
		if (gui_image_list_t::image_data_t *entry = vehicle_map.get(stored->get_desc())) {
			entry->count++;
			if (veh_action == va_sell) {
				entry->lcolor = entry->rcolor = GREEN;
			}
		}
	}
}

// The colours set by mark_entries() decide whether a click counts, so they must be current. The
// offset modes change local data and redraw the world; the other modes send a depot command.
void depot_frame_t::image_from_storage_list(gui_image_list_t::image_data_t *entry)
{
	if (entry->lcolor == RED || entry->rcolor == RED) {
		return;
	}
	switch (veh_action) {
	case va_sell:
		depot->call_depot_tool('s', convoihandle_t(), entry->text);
		return;
	case va_set_offset:
		repositioning_t::set_offset(entry->text, repositioning_t::default_offset);
		win_redraw_world();
		return;
	case va_cancel_offset:
		repositioning_t::cancel_offset(entry->text);
		win_redraw_world();
		return;
	default: {
		const convoihandle_t cnv = get_convoy();
		const player_t *owner = depot->get_owner();
		// A locked owner leaves the flag clear, so the window goes on taking input. A missing
		// owner counts as not locked.
		if (!cnv.is_bound() && !(owner && owner->is_locked())) {
			// Until the new convoy has come back from every machine, more clicks must not make more convoys.
			depot->command_pending = true;
		}
		depot->call_depot_tool(veh_action == va_insert ? 'i' : 'a', cnv, entry->text);
		return;
	}
	}
}

// The purchase list of the open tab is tried first, then the convoy. The value is written only
// together with has_value, so the caller must check that flag before showing it.
const vehicle_desc_t *depot_frame_t::hovered_kind(sint64 &value, bool &has_value, bool &suppress, int &convoy_index)
{
	has_value = false;
	suppress = false;
	convoy_index = -1;
	const scr_coord win = win_get_pos(this);
	if (win.x < 0) {
		return nullptr;
	}
	// The mouse position is taken relative to the window's content below the title bar, as the
	// component positions are.
	const scr_coord_val mx = get_mouse_x() - win.x, my = get_mouse_y() - win.y - gui_theme_t::gui_titlebar_height;
	list_t which = waggons_list;
	if (gui_component_t *active = tabs.get_count() ? tabs.get_active_tab() : nullptr) {
		// Only the first three panes are compared, because the wagons are the default.
		for (int i = 0; i < 3; i++) {
			if (active == panes[i]) {
				which = list_t(i);
			}
		}
	}
	const scr_rect tab_area(tabs.get_pos(), tabs.get_size());
	if (tab_area.x <= mx && mx < tab_area.get_right() && tab_area.y <= my && my < tab_area.get_bottom()) {
		// The tab panel puts the pane below its headers; the pane scrolls the list.
		const scr_coord list_origin =
		    tabs.get_pos() + panes[which]->get_pos() - scr_coord(0, panes[which]->get_scroll_y());
		const int index = lists[which]->index_at(list_origin, mx, my);
		if (index >= 0) {
			gui_image_list_t::image_data_t *entry = vec[which][uint32(index)];
			const vehicle_desc_t *d = vehicle_builder_t::get_info(entry->text);
			// The value is the sum over all stored vehicles of the kind. A kind with none in store
			// reports no value, rather than a value of 0.
			if (d && entry->count > 0) {
				value = calc_restwert(d);
				has_value = true;
			}
			// Set where a click would not lengthen the convoy.
			suppress = entry->lcolor == RED || veh_action == va_sell;
			return d;
		}
	}
	const convoihandle_t cnv = get_convoy();
	if (cnv.is_bound()) {
		const scr_coord origin = scroll_convoi.get_pos() - scr_coord(scroll_convoi.get_scroll_x(), 0);
		const int index = convoi.index_at(origin, mx, my);
		// The picture index must also lie within the convoy's present vehicle count before it is
		// used to fetch a vehicle.
		if (index >= 0 && index < cnv->get_vehicle_count()) {
			const vehicle_t *v = cnv->get_vehikel(uint16(index));
			value = v->calc_sale_value();
			has_value = true;
			suppress = true;
			convoy_index = index;
			return v->get_desc();
		}
	}
	return nullptr;
}

void depot_frame_t::draw_vehicle_info_text()
{
	const uint32 stored = depot->get_vehicle_list().get_count();
	stored_text.clear();
	if (stored == 0) {
		stored_text.append(translator::translate("Keine Einzelfahrzeuge im Depot"));
	}
	else if (stored == 1) {
		stored_text.append(translator::translate("1 Einzelfahrzeug im Depot"));
	}
	else {
		stored_text.printf(translator::translate("%d Einzelfahrzeuge im Depot"), int(stored));
	}
	// The label is given the buffer's text by pointer, which is why stored_text is a member and
	// not a local buffer.
	lb_stored.set_text_pointer(stored_text.get_str());

	sint64 value = 0;
	bool has_value = false, suppress = false;
	int convoy_index = -1;
	const vehicle_desc_t *d = hovered_kind(value, has_value, suppress, convoy_index);
	info_left.clear();
	info_right.clear();
	// With nothing hovered, the texts, the vehicle number and the length preview are reset, so
	// nothing remains from the last vehicle.
	if (!d) {
		lb_convoi_number.buf().clear();
		lb_convoi_number.update();
		bar_preview = 0;
		info_left_area.recalc_size();
		info_right_area.recalc_size();
		return;
	}
	const int language = karte_t::world->get_settings().get_name_language_id();
	info_left.printf(
	    "%s", language >= 0 ? translator::translate(d->get_name(), language) : translator::translate(d->get_name()));
	if (d->power > 0) {
		info_left.printf(
		    " (%s)\n", translator::translate(vehicle_builder_t::engine_type_names[std::min<uint8>(d->engine_type, 8)]));
	}
	else {
		info_left.append("\n");
	}
	const sint64 fix = scaled_to_month(sint64(d->fixed_cost));
	const std::string price = money_to_string(double(d->get_price()) / 100.0);
	if (fix == 0) {
		info_left.printf(translator::translate("Cost: %8s (%.2f$/km)\n"), price.c_str(), d->running_cost / 100.0);
	}
	else {
		info_left.printf(translator::translate("Cost: %8s (%.2f$/km %.2f$/m)\n"), price.c_str(),
		    d->running_cost / 100.0, double(fix) / 100.0);
	}
	const goods_desc_t *freight = d->get_freight_type();
	// The blank line takes the place of the capacity, so the speed below stays in the same row for
	// every kind.
	if (d->capacity == 0 || !freight) {
		info_left.append("\n");
	}
	else {
		info_left.printf(translator::translate("Capacity: %d%s %s\n"), int(d->capacity),
		    translator::translate(freight->get_mass_unit()),
		    freight->get_catg_index() == 0 ? translator::translate(freight->get_name())
		                                   : translator::translate(freight->get_catg_name()));
	}
	info_left.printf("%s %3d km/h\n", translator::translate("Max. speed:"), int(d->topspeed));
	if (d->power > 0) {
		// A gear of 64 is the factor 1 and is not shown; 96 would print as x1.50.
		if (d->gear == 64) {
			info_left.printf(translator::translate("Power: %4d kW\n"), int(d->power));
		}
		else {
			info_left.printf("%s %4d kW (x%0.2f)\n", translator::translate("Power:"), int(d->power), d->gear / 64.0);
		}
	}
	info_right.append("\n");
	info_right.printf("%s %4.1ft\n", translator::translate("Weight:"), d->weight / 1000.0);
	// Dates are counted in months: 23405 splits into year 1950 and month index 5, with 0 as the
	// first month.
	info_right.printf("%s %s - ", translator::translate("Available:"),
	    translator::get_short_date(uint16(d->intro_date / 12), uint16(d->intro_date % 12)));
	if (d->retire_date == 35988) {
		info_right.append("*\n");
	}
	else {
		info_right.printf("%s\n", translator::get_short_date(uint16(d->retire_date / 12), uint16(d->retire_date % 12)));
	}
	if (const char *author = d->get_author_text(); author && *author) {
		info_right.printf(translator::translate("Constructed by %s"), author);
	}
	// Appended with or without an author, which keeps the resale value in a fixed row.
	info_right.append("\n");
	if (has_value) {
		info_right.printf("%s %8s", translator::translate("Restwert:"), money_to_string(double(value) / 100.0).c_str());
	}
	info_left_area.recalc_size();
	info_right_area.recalc_size();

	// Only one of the three bar values is not 0, so the sum is the present length bar plus the new
	// vehicle. With 23 for three vehicles and a length of 8 the preview reaches 31.
	bar_preview = suppress ? 0 : sint32(d->len) + bar_same + bar_light_same + bar_slower;
	lb_convoi_number.buf().clear();
	// Only a vehicle of the convoy gets a number, counted from 1 and placed over its picture:
	// index 2 in a grid of width 40 sits at x = 84.
	if (convoy_index >= 0) {
		lb_convoi_number.buf().printf("%d", convoy_index + 1);
		lb_convoi_number.set_pos(scr_coord(convoi_grid_width() * convoy_index + 4, 4));
	}
	lb_convoi_number.update();
}
