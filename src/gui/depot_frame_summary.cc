// The depot window's summary of the selected convoy: length, speeds, costs, weights and capacity.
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
#include "gui/gui_theme.h"
#include "gui/messagebox.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "utils/velstring.h"
#include "vehicle/velvehicle.h"
#include "veldebug.h"
#include "veldepot.h"
#include "velevent.h"
#include "velskin.h"
#include "velworld.h"

namespace {

// 64 speed units are 5 km/h. Adding 31 before the shift rounds to the nearest whole number: 20
// units are 1.56 km/h and give 131 >> 6 = 2, while 19 units give 126 >> 6 = 1.
sint32 to_kmh(sint32 speed)
{
	return (speed * 5 + 31) >> 6;
}

// A missing or empty skin has width 0, so draw() just leaves the gap between the numbers.
scr_coord_val symbol_width(const skin_desc_t *skin)
{
	if (!skin || skin->get_count() == 0) {
		return 0;
	}
	scr_coord_val x, y, w, h;
	display_get_base_image_offset(skin->get_image_id(0), &x, &y, &w, &h);
	return w;
}

void draw_symbol(const skin_desc_t *skin, scr_coord_val x, scr_coord_val y)
{
	if (skin && skin->get_count() > 0) {
		display_color_img(skin->get_image_id(0), x, y, 0, false, false, 0);
	}
}

} // namespace

sint64 scaled_to_month(sint64 amount)
{
	// Monthly amounts are given for a month of 2^18 ticks.
	const sint32 shift = karte_t::world ? sint32(karte_t::world->get_ticks_per_world_month_shift()) - 18 : 0;
	// With a month of 2^20 ticks the shift is 2 and 100 becomes 400; with 2^17 it is -1 and 100
	// becomes 50. Without a world the amount stays unchanged.
	return shift >= 0 ? amount << shift : amount >> -shift;
}

void depot_convoi_capacity_t::set_totals(uint32 pax, uint32 mail, uint32 goods)
{
	total_pax = pax;
	total_mail = mail;
	total_goods = goods;
}

scr_size depot_convoi_capacity_t::get_min_size() const
{
	return scr_size(gui_theme_t::gui_button_size.w * 2, large_font_total_height);
}

// The x position grows by the width of each text and symbol plus a gap of 16, so longer numbers
// push the later classes to the right.
void depot_convoi_capacity_t::draw(scr_coord offset)
{
	const PIXVAL color = gui_theme_t::gui_color_text;
	cbuffer_t text;
	text.printf("%s %d", translator::translate("Capacity:"), int(total_pax));
	scr_coord_val x = offset.x + pos.x;
	const scr_coord_val y = offset.y + pos.y;
	x += display_text_proportional_len_clip_rgb(x, y, text, align_left, color, true);
	draw_symbol(skinverwaltung_t::passengers, x, y);
	x += symbol_width(skinverwaltung_t::passengers) + 16;
	text.clear();
	text.printf("%d", int(total_mail));
	x += display_text_proportional_len_clip_rgb(x, y, text, align_left, color, true);
	draw_symbol(skinverwaltung_t::mail, x, y);
	x += symbol_width(skinverwaltung_t::mail) + 16;
	text.clear();
	text.printf("%d", int(total_goods));
	x += display_text_proportional_len_clip_rgb(x, y, text, align_left, color, true);
	draw_symbol(skinverwaltung_t::goods, x, y);
}

// The label buffers are cleared first and each way out calls update() on them, so no text of the
// previous convoy stays behind. The bar values set here are used again for the preview in
// draw_vehicle_info_text().
void depot_frame_t::update_convoy_summary(convoihandle_t cnv)
{
	for (gui_label_buf_t *label : {&lb_length, &lb_speed, &lb_value, &lb_cost, &lb_power, &lb_weight}) {
		label->buf().clear();
	}
	if (!cnv.is_bound()) {
		for (gui_label_buf_t *label : {&lb_length, &lb_speed, &lb_value, &lb_cost, &lb_power, &lb_weight}) {
			label->update();
		}
		length_bar.set_visible(false);
		capacity.set_visible(false);
		return;
	}
	length_bar.set_visible(true);
	capacity.set_visible(true);
	const uint8 n = cnv->get_vehicle_count();
	if (n == 0) {
		lb_length.buf().append(translator::translate("keine Fahrzeuge"));
		capacity.set_totals(0, 0, 0);
		for (gui_label_buf_t *label : {&lb_length, &lb_speed, &lb_value, &lb_cost, &lb_power, &lb_weight}) {
			label->update();
		}
		return;
	}
	uint64 power = 0;
	sint64 empty_weight = 0, light = 0, heavy = 0, selected = 0;
	uint32 pax = 0, mail = 0, goods = 0;
	bool selected_known = true;
	// Starts above any real speed and ends as the top speed of the slowest vehicle.
	sint32 min_top = convoi_t::SPEED_UNLIMITED;
	const vector_tpl<const goods_desc_t *> *world_goods = karte_t::world ? &karte_t::world->get_goods_list() : nullptr;
	const sint32 filter = depot->selected_filter;
	for (uint8 i = 0; i < n; i++) {
		const vehicle_desc_t *d = cnv->get_vehikel(i)->get_desc();
		power += uint64(d->power) * d->gear;
		empty_weight += d->weight;
		min_top = std::min(min_top, convoi_t::kmh_to_speed(d->topspeed));
		const goods_desc_t *freight = d->get_freight_type();
		const uint8 catg = freight ? freight->get_catg_index() : 0;
		if (d->capacity) {
			(catg == 0 ? pax : catg == 1 ? mail : goods) += d->capacity;
		}
		// 100000 marks that no goods of the category have been found; it is turned back into 0
		// before the weights are summed.
		uint32 lightest = 100000, heaviest = 0, chosen = 0;
		bool found = false;
		if (freight) {
			int in_world = 0;
			if (world_goods) {
				for (const goods_desc_t *g : *world_goods) {
					in_world += g->get_catg_index() == catg;
				}
			}
			const goods_desc_t *wanted = nullptr;
			// Filter values from 2 on name one entry of the world's goods list: 5 means entry 3.
			if (world_goods && filter >= 2 && uint32(filter - 2) < world_goods->get_count()) {
				wanted = (*world_goods)[uint32(filter - 2)];
			}
			for (uint32 g = 0; g < goods_manager_t::get_count(); g++) {
				const goods_desc_t *w = goods_manager_t::goods[g];
				if (w->get_catg_index() != catg) {
					continue;
				}
				lightest = std::min<uint32>(lightest, w->get_weight_per_unit());
				heaviest = std::max<uint32>(heaviest, w->get_weight_per_unit());
				// The weight of the load counts as known when the world has fewer than two goods
				// of the category, when the filter names one of them, or, without a named one, for
				// goods number 0. Otherwise chosen stays 0 and found stays false.
				if (in_world < 2 || (wanted ? w == wanted : g == 0)) {
					chosen = w->get_weight_per_unit();
					found = true;
				}
			}
		}
		if (!freight || lightest == 100000) {
			lightest = 0;
		}
		// One vehicle with an unknown load makes the figure unknown for the whole convoy. Vehicles
		// without freight or capacity cannot do that.
		selected_known &= found || !freight || d->capacity == 0;
		// A vehicle of 20000 kg with 50 units of 500 to 1000 kg adds 45000 to light and 70000 to
		// heavy.
		light += d->weight + sint64(lightest) * d->capacity;
		heavy += d->weight + sint64(heaviest) * d->capacity;
		selected += d->weight + sint64(chosen) * d->capacity;
	}
	sint32 v_empty, v_selected, v_light, v_heavy;
	// For aircraft weight and power play no part: the slowest vehicle sets the speed, loaded or
	// not.
	if (cnv->get_vehikel(0)->get_desc()->get_waytype() == air_wt) {
		v_empty = v_selected = v_light = v_heavy = min_top;
	}
	else {
		v_empty = convoi_t::calc_max_speed(power, uint64(empty_weight), min_top);
		v_selected = convoi_t::calc_max_speed(power, uint64(selected), min_top);
		v_light = convoi_t::calc_max_speed(power, uint64(light), min_top);
		v_heavy = convoi_t::calc_max_speed(power, uint64(heavy), min_top);
	}
	// Converted before they are compared, so speeds that round to the same whole km/h are shown as
	// one figure.
	v_empty = to_kmh(v_empty);
	v_selected = to_kmh(v_selected);
	v_light = to_kmh(v_light);
	v_heavy = to_kmh(v_heavy);
	// With an unknown load the heaviest one stands in. If even that equals the empty speed, a
	// single figure is enough.
	if (!selected_known) {
		v_selected = v_heavy;
	}

	if (n >= 2) {
		lb_length.buf().printf(translator::translate("%i car(s),"), int(n));
		lb_length.buf().append(" ");
	}
	lb_length.buf().printf("%s %d", translator::translate("Station tiles:"), int(cnv->get_tile_length(false)));

	// Three vehicles give 23. Exactly one of the three bar values below receives this amount and
	// the others stay 0, which lets draw_vehicle_info_text() add them up without knowing which one
	// is set.
	const sint32 full = sint32(n) * 8 - 1;
	bar_same = bar_light_same = bar_slower = 0;
	const char *max_speed = translator::translate("Max. speed:");
	if (v_empty == v_selected) {
		lb_speed.buf().printf("%s %d km/h", max_speed, int(v_empty));
		bar_same = full;
	}
	else if (!selected_known && v_light != v_heavy) {
		lb_speed.buf().printf("%s %d km/h, %d-%d km/h %s", max_speed, int(v_empty), int(v_heavy), int(v_light),
		    translator::translate("loaded"));
		(v_light == v_empty ? bar_light_same : bar_slower) = full;
	}
	else {
		lb_speed.buf().printf(
		    "%s %d km/h, %d km/h %s", max_speed, int(v_empty), int(v_selected), translator::translate("loaded"));
		bar_slower = full;
	}
	// The value includes full, and what lies above it is the unused length of the tiles. Three
	// vehicles of total length 24 on 2 tiles give 32 + 23 - 24 = 31, which is 23 plus 8 free
	// units.
	bar_free = sint32(cnv->get_tile_length(false)) * 16 + full - sint32(cnv->get_length());

	lb_value.buf().printf(
	    "%s %8s", translator::translate("Restwert:"), money_to_string(double(cnv->calc_restwert()) / 100.0).c_str());
	// The vehicles' fixed cost is given for the reference month. A zero result picks the shorter
	// text without a monthly part.
	const sint64 fix = scaled_to_month(sint64(cnv->get_fix_cost()));
	const std::string price = money_to_string(double(cnv->get_purchase_cost()) / 100.0);
	if (fix == 0) {
		lb_cost.buf().printf(
		    translator::translate("Cost: %8s (%.2f$/km)\n"), price.c_str(), double(cnv->get_running_cost()) / 100.0);
	}
	else {
		lb_cost.buf().printf(translator::translate("Cost: %8s (%.2f$/km %.2f$/m)\n"), price.c_str(),
		    double(cnv->get_running_cost()) / 100.0, double(fix) / 100.0);
	}
	lb_power.buf().printf(translator::translate("Power: %4d kW\n"), int(cnv->get_sum_power()));
	const char *weight = translator::translate("Weight:");
	// The heaviest load stands in for an unknown one, as with the speeds. A range is printed only
	// when the load is unknown and its lightest and heaviest weights differ.
	const sint64 loaded = selected_known ? selected : heavy;
	if (empty_weight == loaded) {
		lb_weight.buf().printf("%s %.1ft", weight, double(empty_weight) / 1000.0);
	}
	else if (!selected_known && light != heavy) {
		lb_weight.buf().printf("%s %.1ft, %.1f-%.1ft", weight, double(empty_weight) / 1000.0, double(light) / 1000.0,
		    double(heavy) / 1000.0);
	}
	else {
		lb_weight.buf().printf("%s %.1ft, %.1ft", weight, double(empty_weight) / 1000.0, double(loaded) / 1000.0);
	}
	for (gui_label_buf_t *label : {&lb_length, &lb_speed, &lb_value, &lb_cost, &lb_power, &lb_weight}) {
		label->update();
	}
	capacity.set_totals(pax, mail, goods);
}
