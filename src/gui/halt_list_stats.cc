/*
 * Builds one row for a station as a two by two table: status box and name above, goods symbols and
 * waiting freight below. draw() reads everything again from the station through its handle, so the
 * row follows renaming and changing freight without being rebuilt. Once the handle is no longer
 * bound, the row neither draws nor reacts.
 */
#include "gui/halt_list_stats.h"

#include "descriptor/skin_desc.h"
#include "display/viewport.h"
#include "gui/gui_theme.h"
#include "gui/halt_info.h"
#include "velevent.h"
#include "velskin.h"
#include "velworld.h"

// The station is read at once, so the handle has to be bound here; the later methods test it
// themselves.
halt_list_stats_t::halt_list_stats_t(halthandle_t halt) : halt(halt)
{
	set_table_layout(2, 2);
	label_name.init(gui_theme_t::gui_color_text, gui_label_t::left);
	label_cargo.init(gui_theme_t::gui_color_text, gui_label_t::left);

	indicator.set_max_size(gui_theme_t::gui_indicator_size);
	indicator.set_size(gui_theme_t::gui_indicator_size);
	add_component(&indicator);

	add_table(2, 1);
	label_name.buf().append(halt->get_name());
	label_name.update();
	add_component(&label_name);
	new_component<gui_halt_type_images_t>(halt);
	end_table();

	gui_aligned_container_t *symbols = add_table(3, 1);
	const skin_desc_t *skins[3] = {skinverwaltung_t::passengers, skinverwaltung_t::mail, skinverwaltung_t::goods};
	for (int i = 0; i < 3; i++) {
		// A skin that is not loaded leaves an empty image, so the table still gets its three
		// cells.
		img_enabled[i].set_image(skins[i] ? skins[i]->get_image_id(0) : IMG_EMPTY, true);
		img_enabled[i].set_rigid(true);
		add_component(&img_enabled[i]);
	}
	end_table();
	// The box stands exactly above the three symbols, in every row alike.
	const scr_size box(symbols->get_min_size().w, gui_theme_t::gui_indicator_size.h);
	indicator.set_max_size(box);
	indicator.set_size(box);

	halt->get_short_freight_info(label_cargo.buf());
	label_cargo.update();
	add_component(&label_cargo);
}

bool halt_list_stats_t::infowin_event(const event_t *ev)
{
	if (!halt.is_bound() || ev->event_class != EVC_RELEASE) {
		return false;
	}
	if (ev->event_code == BUTTON_RIGHT) {
		// Without a world or viewport nothing moves, but the event still counts as handled.
		if (karte_t *world = karte_t::world; world && world->get_viewport()) {
			world->get_viewport()->change_world_position(halt->get_basis_pos3d());
		}
		return true;
	}
	if (ev->event_code == BUTTON_LEFT) {
		if (event_get_last_control_shift() != 2) {
			halt->open_info_window();
		}
		return true;
	}
	return false;
}

void halt_list_stats_t::draw(scr_coord offset)
{
	if (!halt.is_bound()) {
		return;
	}
	// State and texts are set before set_size() and the draw, so that both work with this frame's
	// values.
	indicator.set_color(halt->get_status_color());
	img_enabled[0].set_visible(halt->get_pax_enabled());
	img_enabled[1].set_visible(halt->get_mail_enabled());
	img_enabled[2].set_visible(halt->get_ware_enabled());
	label_name.buf().append(halt->get_name());
	label_name.update();
	halt->get_short_freight_info(label_cargo.buf());
	label_cargo.update();
	set_size(get_size());
	gui_aligned_container_t::draw(offset);
}
