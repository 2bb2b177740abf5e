/*
 * Builds a sortable window with one row for each depot of a single player. The frame walks the
 * global depot list, makes rows for the depots whose owner matches, and refills when the global
 * count differs from the one it last recorded. Each row keeps a raw depot pointer and rewrites its
 * text when drawn, so convoy and vehicle counts stay current without a refill. Sort mode and
 * direction are static members of the row type, shared by the comparison and the two buttons, so a
 * newly opened window starts with the last choice.
 */
#include "gui/depotlist_frame.h"

#include <cassert>
#include <cstdlib>

#include "dataobj/translator.h"
#include "descriptor/skin_desc.h"
#include "gui/gui_theme.h"
#include "player/velplayer.h"
#include "vehicle/velvehicle.h"
#include "veldepot.h"
#include "velevent.h"
#include "velskin.h"

namespace {

// Way types without a case yield nullptr, which the row constructor turns into IMG_EMPTY.
const skin_desc_t *waytype_skin(waytype_t wt)
{
	switch (wt) {
	case road_wt:
		return skinverwaltung_t::autohaltsymbol;
	case track_wt:
		return skinverwaltung_t::zughaltsymbol;
	case water_wt:
		return skinverwaltung_t::schiffshaltsymbol;
	case monorail_wt:
		return skinverwaltung_t::monorailhaltsymbol;
	case maglev_wt:
		return skinverwaltung_t::maglevhaltsymbol;
	case tram_wt:
		return skinverwaltung_t::tramhaltsymbol;
	case narrowgauge_wt:
		return skinverwaltung_t::narrowgaugehaltsymbol;
	case air_wt:
		return skinverwaltung_t::airhaltsymbol;
	default:
		return nullptr;
	}
}

} // namespace

const char *const depotlist_frame_t::sort_text[3] = {"koord", "waytype", "vehicles stored"};

depotlist_stats_t::depotlist_stats_t(depot_t *depot) : depot(depot)
{
	set_table_layout(3, 1);
	gotopos.set_typ(button_t::posbutton_automatic);
	gotopos.set_targetpos(depot->get_pos().get_2d());
	add_component(&gotopos);
	const skin_desc_t *skin = waytype_skin(depot->get_waytype());
	waytype_symbol.set_image(skin ? skin->get_image_id(0) : IMG_EMPTY, true);
	add_component(&waytype_symbol);
	label.init(gui_theme_t::gui_color_text, gui_label_t::left);
	add_component(&label);
	update_label();
}

// Searches for the pointer value and never dereferences it, so the question can still be asked
// after the depot is gone.
bool depotlist_stats_t::is_valid() const
{
	return depot_t::get_depot_list().is_contained(depot);
}

void depotlist_stats_t::update_label()
{
	cbuffer_t &buf = label.buf();
	buf.append(translator::translate(depot->get_name()));
	buf.printf(" %s ", depot->get_pos().get_2d().get_fullstr());
	const uint32 convoys = depot->get_convoy_list().get_count();
	if (convoys == 1) {
		buf.append(translator::translate("1 convoi"));
	}
	else if (convoys > 1) {
		// The translated text serves as the printf format, so a translation must take exactly one
		// int.
		buf.printf(translator::translate("%d convois"), int(convoys));
	}
	if (convoys) {
		buf.append(" ");
	}
	const uint32 single = depot->get_vehicle_list().get_count();
	if (single == 0) {
		buf.append(translator::translate("Keine Einzelfahrzeuge im Depot"));
	}
	else if (single == 1) {
		buf.append(translator::translate("1 Einzelfahrzeug im Depot"));
	}
	else {
		buf.printf(translator::translate("%d Einzelfahrzeuge im Depot"), int(single));
	}
	label.update();
}

void depotlist_stats_t::set_size(scr_size size)
{
	gui_aligned_container_t::set_size(size);
	// Stretches the label to the right edge: in a row 400 wide with the label at x 60 it becomes
	// 340 wide.
	label.set_size(scr_size(size.w - label.get_pos().x, label.get_size().h));
}

void depotlist_stats_t::draw(scr_coord offset)
{
	// This check must precede update_label(), which dereferences the depot.
	if (!is_valid()) {
		return;
	}
	update_label();
	gui_aligned_container_t::draw(offset);
}

bool depotlist_stats_t::infowin_event(const event_t *ev)
{
	// The children get the event first, so a click used by the position button does not also open
	// the depot.
	if (gui_aligned_container_t::infowin_event(ev)) {
		return true;
	}
	if (ev->event_class == EVC_RELEASE && ev->event_code == BUTTON_LEFT && is_valid()) {
		depot->show_info();
		return true;
	}
	return false;
}

bool depotlist_stats_t::compare(const gui_scrolled_list_t::scrollitem_t *aa, const gui_scrolled_list_t::scrollitem_t *bb)
{
	const auto *a = dynamic_cast<const depotlist_stats_t *>(aa);
	const auto *b = dynamic_cast<const depotlist_stats_t *>(bb);
	assert(a && b);
	const depot_t *da = a->depot;
	const depot_t *db = b->depot;
	sint64 d = 0;
	if (sort_mode == 2) {
		// The counts are widened before subtracting, because an unsigned 2 - 5 would wrap to a
		// huge positive number.
		d = sint64(da->get_convoy_list().get_count()) - sint64(db->get_convoy_list().get_count());
		if (d == 0) {
			d = sint64(da->get_vehicle_list().get_count()) - sint64(db->get_vehicle_list().get_count());
		}
	}
	else if (sort_mode == 1) {
		d = sint64(da->get_waytype()) - sint64(db->get_waytype());
	}
	// Ties, and mode 0 as a whole, fall back to the distance |x| + |y| and then to x. Depots at
	// (3,5) and (4,4) both have sum 8, so d is 3 - 4 = -1 and (3,5) comes first in ascending
	// order.
	if (d == 0) {
		const koord pa = da->get_pos().get_2d();
		const koord pb = db->get_pos().get_2d();
		d = (std::abs(pa.x) + std::abs(pa.y)) - (std::abs(pb.x) + std::abs(pb.y));
		if (d == 0) {
			d = pa.x - pb.x;
		}
	}
	// Both directions use a strict comparison, so equal rows give false either way, as a sort
	// predicate must.
	return reverse ? d > 0 : d < 0;
}

depotlist_frame_t::depotlist_frame_t(player_t *player)
    : gui_frame_t(translator::translate("dp_title"), player), player(player),
      scrolly(gui_scrolled_list_t::windowskin, depotlist_stats_t::compare)
{
	set_table_layout(1, 0);
	new_component<gui_label_t>("hl_txt_sort", gui_theme_t::gui_color_text);
	add_table(2, 1);
	sortedby.init(button_t::round_box, sort_text[depotlist_stats_t::sort_mode % 3]);
	sortedby.add_listener(this);
	add_component(&sortedby);
	sorteddir.init(button_t::round_box, depotlist_stats_t::reverse ? "hl_btn_sort_desc" : "hl_btn_sort_asc");
	sorteddir.add_listener(this);
	add_component(&sorteddir);
	end_table();
	scrolly.set_list_marginless(true);
	add_component(&scrolly);
	fill_list();
	set_resizemode(3);
	reset_min_windowsize();
	set_windowsize(scr_size(std::max<scr_coord_val>(get_min_windowsize().w, 400), 300));
}

void depotlist_frame_t::fill_list()
{
	scrolly.clear_elements();
	for (depot_t *depot : depot_t::get_depot_list()) {
		if (depot->get_owner() == player) {
			scrolly.new_component<depotlist_stats_t>(depot);
		}
	}
	scrolly.sort(0);
	scrolly.set_size(scrolly.get_size());
	// Counts the depots of all players, not the rows, because draw() compares against that same
	// total.
	last_depot_count = depot_t::get_depot_list().get_count();
}

bool depotlist_frame_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	if (comp == &sortedby) {
		// Cycles 0, 1, 2 and back to 0, which keeps the index inside sort_text.
		depotlist_stats_t::sort_mode = uint8((depotlist_stats_t::sort_mode + 1) % 3);
		sortedby.set_text(sort_text[depotlist_stats_t::sort_mode]);
	}
	else if (comp == &sorteddir) {
		depotlist_stats_t::reverse = !depotlist_stats_t::reverse;
		sorteddir.set_text(depotlist_stats_t::reverse ? "hl_btn_sort_desc" : "hl_btn_sort_asc");
	}
	scrolly.sort(0);
	return true;
}

void depotlist_frame_t::draw(scr_coord pos, scr_size size)
{
	if (depot_t::get_depot_list().get_count() != last_depot_count) {
		fill_list();
	}
	gui_frame_t::draw(pos, size);
}
