// The convoy window's vehicle details.
#include "gui/convoi_detail_t.h"

#include "dataobj/translator.h"
#include "descriptor/vehicle_desc.h"
#include "display/velgraph16.h"
#include "gui/components/gui_textarea.h"
#include "gui/depot_frame.h"
#include "gui/gui_theme.h"
#include "player/velplayer.h"
#include "utils/velstring.h"
#include "vehicle/velvehicle.h"
#include "velware.h"
#include "velworld.h"

namespace {

// Dereferences its argument, so callers must have checked that the handle is bound.
bool coupled(const convoi_t *c)
{
	return c->get_state() == convoi_t::COUPLED || c->get_state() == convoi_t::COUPLED_LOADING;
}

} // namespace

// Builds the picture on the left and a column of texts on the right. Texts that stay fixed are
// created here and forgotten, while the value, the friction and the cargo are members because
// update_labels() rewrites them. The row keeps the plain vehicle pointer and reads it on each
// draw, so the vehicle has to outlive the row.
gui_vehicleinfo_t::gui_vehicleinfo_t(vehicle_t *v, sint32 speed, karte_t *world) : veh(v)
{
	const vehicle_desc_t *d = v->get_desc();
	const goods_desc_t *freight = d->get_freight_type();
	set_table_layout(2, 1);
	set_alignment(align_left | align_top);
	new_component<gui_image_t>(v->get_loaded_image(), v->get_owner() ? v->get_owner()->get_player_nr() : 0, 0, true);
	add_table(1, 0);
	{
		new_component<gui_label_t>(translator::translate(d->get_name()));
		const sint32 month = v->get_purchase_month();
		// The remainder is brought into 0 to 11 for negative months too, which makes the year
		// round down. Month 23 gives month 11 of year 1, and month -1 gives month 11 of year -1.
		const sint32 month_of_year = ((month % 12) + 12) % 12;
		gui_label_buf_t *made = new_component<gui_label_buf_t>();
		made->buf().printf("%s %s %i", translator::translate("Manufactured:"),
		    translator::get_month_name(uint16(month_of_year)), int((month - month_of_year) / 12));
		made->update();
		add_component(&value_label);
		if (d->power) {
			gui_label_buf_t *power = new_component<gui_label_buf_t>();
			// The gear is stored in 64ths, so 96 is shown as 1.50.
			power->buf().printf("%s %i kW, %s %.2f", translator::translate("Power:"), int(d->power),
			    translator::translate("Gear:"), d->gear / 64.0);
			power->update();
		}
		add_component(&friction_label);
		add_table(2, 1);
		{
			new_component<gui_label_t>("Max income:");
			// A vehicle without capacity or freight can only cost money, so its estimate is the
			// negative running cost.
			sint64 income = -sint64(d->running_cost);
			if (d->capacity && freight) {
				// The product is formed in 64 bits before the division, so that small revenues are
				// not rounded away. A capacity of 50, a revenue of 600 and a running cost of 4
				// give 50 * 600 / 3000 - 4 = 6, shown as 0.06.
				income = sint64(d->capacity) * ware_t::calc_revenue(freight, d->get_waytype(), speed) / 3000 -
				    d->running_cost;
			}
			gui_label_buf_t *amount = new_component<gui_label_buf_t>();
			amount->append_money(double(income) / 100.0);
			amount->update();
		}
		end_table();
		// The row is left out when the scaled maintenance is zero.
		if (const sint64 maintenance = scaled_to_month(d->maintenance)) {
			add_table(2, 1);
			{
				new_component<gui_label_t>("Maintenance");
				gui_label_buf_t *amount = new_component<gui_label_buf_t>(gui_theme_t::gui_color_text_minus);
				amount->buf().append_money(double(maintenance) / 100.0);
				amount->update();
			}
			end_table();
		}
		if (d->capacity && freight) {
			gui_label_buf_t *load_label = new_component<gui_label_buf_t>();
			load_label->buf().printf("%u/%u%s %s", unsigned(v->get_total_freight()), unsigned(d->capacity),
			    translator::translate(v->get_cargo_mass()),
			    freight->get_catg_index() != 0 ? translator::translate(freight->get_catg_name())
			                                   : translator::translate(freight->get_name()));
			load_label->update();
			new_component<gui_textarea_t>(&cargo);
		}
	}
	end_table();
	(void)world;
	// Fills the member labels and the cargo buffer, which have had no text up to here.
	update_labels();
}

void gui_vehicleinfo_t::update_labels()
{
	value_label.buf().printf("%s ", translator::translate("Restwert:"));
	value_label.buf().append_money(double(veh->calc_sale_value()) / 100.0);
	value_label.update();
	friction_label.buf().printf("%s %i", translator::translate("Friction:"), int(veh->get_frictionfactor()));
	friction_label.update();
	if (veh->get_desc()->capacity) {
		// The buffer is emptied first because this runs on each draw and the text would otherwise
		// pile up.
		cargo.clear();
		veh->get_cargo_info(cargo);
	}
}

void gui_vehicleinfo_t::draw(scr_coord offset)
{
	update_labels();
	gui_aligned_container_t::draw(offset);
}

// The pane is given the address of list, which is declared before it and so already exists.
// Without a bound handle the tab stays empty until init() is called.
convoi_detail_t::convoi_detail_t(convoihandle_t c) : scroll(&list, false, true)
{
	if (c.is_bound()) {
		init(c);
	}
}

// Selling and withdrawing need a bound convoy that belongs to the active player, and that player
// must not be locked. Without a world there is no active player and the answer is no.
bool convoi_detail_t::commands_allowed() const
{
	const player_t *active = karte_t::world ? karte_t::world->get_active_player() : nullptr;
	return cnv.is_bound() && active && cnv->get_owner() == active && !active->is_locked();
}

// Rebuilds the whole tab, clearing both this container and the inner list first so that rows of an
// earlier convoy do not remain. The handle must be bound, as it is dereferenced without a check.
void convoi_detail_t::init(convoihandle_t c)
{
	cnv = c;
	remove_all();
	set_table_layout(1, 0);
	add_table(3, 1);
	{
		add_component(&power);
		new_component<gui_fill_t>();
		add_table(2, 1)->set_force_equal_columns(true);
		{
			sale_button.init(button_t::round_box | button_t::flexible, "Verkauf");
			sale_button.set_tooltip("Remove vehicle from map. Use with care!");
			sale_button.add_listener(this);
			add_component(&sale_button);
			withdraw_button.init(button_t::round_box | button_t::flexible, "withdraw");
			withdraw_button.set_tooltip("Convoi is sold when all wagons are empty.");
			withdraw_button.add_listener(this);
			add_component(&withdraw_button);
		}
		end_table();
	}
	end_table();
	for (gui_label_buf_t *label : {&odometer, &count, &value, &bonus}) {
		add_component(label);
	}
	add_component(&scroll);
	list.remove_all();
	list.set_table_layout(1, 0);
	const vehicle_t *first = cnv->front();
	// Aircraft are rated by their lowest top speed, converted to km/h with rounding: 1280 gives
	// (102400 + 511) >> 10 = 100, and 1290 gives 101. Other convoys, and those without vehicles,
	// use the speed bonus value.
	const sint32 speed = first && first->get_desc()->get_waytype() == air_wt
	    ? (cnv->get_min_top_speed() * 80 + 511) >> 10
	    : cnv->get_speedbonus_kmh();
	for (uint8 i = 0; i < cnv->get_vehicle_count(); i++) {
		list.new_component<gui_vehicleinfo_t>(cnv->get_vehikel(i), speed, karte_t::world);
		list.new_component<gui_divider_t>();
	}
	update_labels();
}

void convoi_detail_t::update_labels()
{
	if (!cnv.is_bound()) {
		return;
	}
	power.buf().printf(translator::translate("Leistung: %d kW"), int(cnv->get_sum_power()));
	power.update();
	odometer.buf().printf(translator::translate("Odometer: %s km"),
	    number_to_string(double(cnv->get_total_distance_traveled()), 0).c_str());
	odometer.update();
	count.buf().printf("%s %i %s %i", translator::translate("Vehicle count:"), int(cnv->get_vehicle_count()),
	    translator::translate("Station tiles:"), int(cnv->get_tile_length(false)));
	count.update();
	value.buf().printf("%s ", translator::translate("Restwert:"));
	// Money is kept in hundredths, hence the division before it is formatted.
	value.buf().append_money(double(cnv->calc_restwert()) / 100.0);
	value.update();
	bonus.buf().printf(translator::translate("Bonusspeed: %i km/h"), int(cnv->get_speedbonus_kmh()));
	bonus.update();
}

void convoi_detail_t::draw(scr_coord offset)
{
	if (!cnv.is_bound()) {
		return;
	}
	if (!commands_allowed()) {
		sale_button.disable();
		withdraw_button.disable();
	}
	else {
		// The sale button has to be set first, because the withdraw button takes over its state
		// and adds the test for being coupled. A convoy with another one coupled to it can thus be
		// neither sold nor withdrawn from here.
		sale_button.enable(!cnv->get_coupling_convoi().is_bound());
		withdraw_button.enable(sale_button.is_enabled() && !coupled(cnv.get_rep()));
	}
	// The pressed look follows the convoy's own flag, so it is right even when the withdrawal was
	// changed elsewhere.
	withdraw_button.pressed = cnv->get_withdraw();
	update_labels();
	scroll.set_size(scroll.get_size());
	gui_aligned_container_t::draw(offset);
}

bool convoi_detail_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	if (!cnv.is_bound()) {
		return false;
	}
	if (comp == &sale_button) {
		// The buttons do not change the convoy themselves; they pass a one-letter command to its
		// tool, and a later draw shows the result.
		cnv->call_convoi_tool('x');
		return true;
	}
	if (comp == &withdraw_button) {
		cnv->call_convoi_tool('w');
		return true;
	}
	return false;
}

// Neither the convoy nor its rows are stored, so the tab has to get its convoy through the
// constructor or init().
void convoi_detail_t::rdwr(loadsave_t *file)
{
	scroll.rdwr(file);
}
