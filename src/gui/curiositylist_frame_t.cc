// The attraction list.
#include "gui/curiositylist_frame_t.h"

#include <cassert>
#include <strings.h>

#include "dataobj/translator.h"
#include "descriptor/building_desc.h"
#include "descriptor/skin_desc.h"
#include "gui/gui_theme.h"
#include "obj/gebaeude.h"
#include "utils/velstring.h"
#include "velevent.h"
#include "velhalt.h"
#include "velplan.h"
#include "velskin.h"
#include "velworld.h"

// Builds one row for the first tile of each attraction with a passenger level and keeps the rows
// in an order set by sortby, which indexes sort_text, and sortreverse. The frame creates the rows
// in fill_list(), and draw() calls it again when the world's attraction count has changed. A row
// holds a bare pointer to its building, so it asks is_valid() before it draws itself or opens the
// info window. For the same reason action_triggered() drops stale rows before it sorts.
const char *const curiositylist_frame_t::sort_text[2] = {"hl_btn_sort_name", "Passagierrate"};

namespace {

/// More unhappy passengers this month than this make a station crowded.
constexpr sint64 CROWDED = 40;

// A null building or one without a tile gives null, which the callers below test before they read
// a name or the extra data.
const building_desc_t *building_of(const gebaeude_t *gb)
{
	return gb && gb->get_tile() ? gb->get_tile()->building : nullptr;
}

// Gives an empty string rather than null, because compare() hands the result to strcasecmp()
// without a check.
const char *translated_name(const gebaeude_t *gb)
{
	const building_desc_t *desc = building_of(gb);
	return desc ? translator::translate(desc->get_name()) : "";
}

} // namespace

curiositylist_stats_t::curiositylist_stats_t(gebaeude_t *attraction)
    : gui_aligned_container_t(4, 1), attraction(attraction)
{
	auto *pos_button = new_component<button_t>();
	pos_button->init(button_t::posbutton_automatic, nullptr);
	pos_button->set_targetpos(attraction->get_pos().get_2d());
	status_box.set_max_size(gui_theme_t::gui_indicator_size);
	add_component(&status_box);
	const building_desc_t *desc = building_of(attraction);
	if (desc && desc->extra_data != 0) {
		const skin_desc_t *skin = skinverwaltung_t::intown;
		new_component<gui_image_t>(skin ? skin->get_image_id(0) : IMG_EMPTY, 0, 0, true);
	}
	else {
		// The empty cell keeps four cells in the row; without it the label would move into the
		// third column.
		new_component<gui_empty_t>();
	}
	auto *label = new_component<gui_label_buf_t>(gui_theme_t::gui_color_text, gui_label_t::left);
	// printf() writes the name into the label's own buffer at once, so the next row may overwrite
	// the shared buffer of short_name().
	label->buf().printf("%s (%d)", get_text(), int(attraction->get_passagier_level()));
	label->update();
}

const char *curiositylist_stats_t::get_text() const
{
	return short_name(translated_name(attraction));
}

// The loop reads at most 255 bytes and writes at most one for each, so the closing zero still fits
// at index 255. A control character ends the name. Blanks dropped from a run count towards the ten
// as well: "Old  Mill" with two blanks becomes "Old Mill" and has used up two.
const char *curiositylist_stats_t::short_name(const char *full_name)
{
	static char buffer[256];
	const char *name = ltrim(full_name);
	size_t out = 0;
	int spaces = 0;
	for (size_t i = 0; i < 255 && name[i] != 0; i++) {
		const unsigned char c = static_cast<unsigned char>(name[i]);
		if (c < 32) {
			break;
		}
		if (c == ' ') {
			if (out > 0 && buffer[out - 1] != ' ') {
				buffer[out++] = ' ';
			}
			if (++spaces == 10) {
				break;
			}
			continue;
		}
		buffer[out++] = char(c);
	}
	buffer[out] = 0;
	return buffer;
}

bool curiositylist_stats_t::is_valid() const
{
	return karte_t::world && karte_t::world->get_attractions().is_contained(attraction);
}

// Stops once both passengers and mail are found, so later stations no longer affect the colour.
// Crowding outranks the kind of service: a passenger station with 41 unhappy passengers alone
// gives 131, and a mail station with 40 after it makes that 155. Without crowding, 53 means both
// services, 136 passengers, 147 mail and 171 none.
uint8 curiositylist_stats_t::service_color(const gebaeude_t *attraction)
{
	bool pax = false, mail = false, crowded = false, below = false;
	const planquadrat_t *plan = karte_t::world ? karte_t::world->access(attraction->get_pos().get_2d()) : nullptr;
	const halthandle_t *halts = plan ? plan->get_halt_list() : nullptr;
	const uint8 count = plan ? plan->get_halt_list_count() : 0;
	for (uint8 i = 0; i < count && !(pax && mail); i++) {
		const halthandle_t halt = halts[i];
		if (!halt.is_bound()) {
			continue;
		}
		const bool over = halt->get_finance_history(0, haltestelle_t::HALT_STAT_UNHAPPY) > CROWDED;
		if (halt->get_pax_enabled()) {
			pax = true;
			(over ? crowded : below) = true;
		}
		if (halt->get_mail_enabled()) {
			mail = true;
			(over ? crowded : below) = true;
		}
	}
	if (crowded) {
		return below ? 155 : 131;
	}
	if (pax && mail) {
		return 53;
	}
	return pax ? 136 : mail ? 147 : 171;
}

void curiositylist_stats_t::draw(scr_coord offset)
{
	// The test comes before service_color(), which reads the building's position and must not
	// touch a demolished one.
	if (!is_valid()) {
		return;
	}
	status_box.set_color(color_idx_to_rgb(service_color(attraction)));
	gui_aligned_container_t::draw(offset);
}

bool curiositylist_stats_t::infowin_event(const event_t *ev)
{
	// The children see the event first, so a click taken by the position button does not open the
	// building's info window as well.
	if (gui_aligned_container_t::infowin_event(ev)) {
		return true;
	}
	if (ev->event_class == EVC_RELEASE && ev->event_code == 1 && is_valid()) {
		attraction->show_info();
		return true;
	}
	return false;
}

bool curiositylist_stats_t::compare(
    const gui_scrolled_list_t::scrollitem_t *a, const gui_scrolled_list_t::scrollitem_t *b)
{
	auto *ra = dynamic_cast<const curiositylist_stats_t *>(a);
	auto *rb = dynamic_cast<const curiositylist_stats_t *>(b);
	assert(ra != nullptr && rb != nullptr);
	const sint32 c = sortby == 1 ? ra->attraction->get_passagier_level() - rb->attraction->get_passagier_level()
	                             : strcasecmp(translated_name(ra->attraction), translated_name(rb->attraction));
	// Descending turns the comparison round instead of negating the ascending result: for equal
	// rows c is 0 and both directions answer false, as a strict ordering must.
	return sortreverse ? c > 0 : c < 0;
}

// ---------------------------------------------------------------------------------------------------------------

curiositylist_frame_t::curiositylist_frame_t()
    : gui_frame_t(translator::translate("curlist_title")),
      row_list(gui_scrolled_list_t::windowskin, curiositylist_stats_t::compare)
{
	set_table_layout(1, 0);
	sort_title.set_text("hl_txt_sort");
	add_component(&sort_title);
	add_table(2, 1);
	// The captions come from the static settings, so a newly opened window shows the order that
	// the last one left.
	sort_key_button.init(button_t::round_box, sort_text[curiositylist_stats_t::sortby % 2]);
	sort_key_button.add_listener(this);
	add_component(&sort_key_button);
	sort_order_button.init(
	    button_t::round_box, curiositylist_stats_t::sortreverse ? "hl_btn_sort_desc" : "hl_btn_sort_asc");
	sort_order_button.add_listener(this);
	add_component(&sort_order_button);
	end_table();
	set_alignment(align_top | align_left);
	row_list.set_list_marginless(true);
	add_component(&row_list);
	fill_list();
	set_resizemode(diagonal_resize);
	reset_min_windowsize();
	set_windowsize(get_min_windowsize() + scr_size(0, 120));
}

void curiositylist_frame_t::fill_list()
{
	row_list.clear_elements();
	// Counts the entries that get no row below too, because draw() compares it with the world's
	// count. With the number of rows instead, one skipped entry would refill the list at each
	// draw.
	attraction_count = karte_t::world ? karte_t::world->get_attractions().get_count() : 0;
	if (karte_t::world) {
		for (gebaeude_t *gb : karte_t::world->get_attractions()) {
			if (gb && gb->get_first_tile() == gb && gb->get_passagier_level() != 0) {
				row_list.new_component<curiositylist_stats_t>(gb);
			}
		}
	}
	row_list.sort(0);
	row_list.set_size(row_list.get_size());
}

void curiositylist_frame_t::draw(scr_coord pos, scr_size size)
{
	if (karte_t::world && karte_t::world->get_attractions().get_count() != attraction_count) {
		fill_list();
	}
	gui_frame_t::draw(pos, size);
}

bool curiositylist_frame_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	if (comp == &sort_key_button) {
		curiositylist_stats_t::sortby = (curiositylist_stats_t::sortby + 1) % 2;
		sort_key_button.set_text(sort_text[curiositylist_stats_t::sortby]);
	}
	else if (comp == &sort_order_button) {
		curiositylist_stats_t::sortreverse = !curiositylist_stats_t::sortreverse;
		sort_order_button.set_text(curiositylist_stats_t::sortreverse ? "hl_btn_sort_desc" : "hl_btn_sort_asc");
	}
	// The order reads the buildings, so rows of demolished attractions go first.
	row_list.cleanup_elements();
	row_list.sort(0);
	return true;
}
