// The marker list.
#include "gui/labellist_frame_t.h"

#include <cassert>
#include <cstring>

#include "boden/grund.h"
#include "dataobj/translator.h"
#include "gui/gui_theme.h"
#include "obj/label.h"
#include "player/velplayer.h"
#include "velevent.h"
#include "velworld.h"

// Indexed by labellist_stats_t::sortby, so the order here must match the cases in compare().
const char *const labellist_frame_t::sort_text[3] = {"hl_btn_sort_name", "koord", "player"};

// The row keeps the position and not a marker pointer, so a marker deleted later leaves nothing
// dangling; each use looks it up again through marker_at().
labellist_stats_t::labellist_stats_t(koord pos) : gui_aligned_container_t(2, 1), pos(pos)
{
	auto *pos_button = new_component<button_t>();
	pos_button->init(button_t::posbutton_automatic, nullptr);
	pos_button->set_targetpos(pos);
	const label_t *marker = marker_at(pos);
	const player_t *owner = marker ? marker->get_owner() : nullptr;
	// A row without a marker or owner falls back to the theme's text colour.
	label.init(owner ? color_idx_to_rgb(owner->get_player_color1()) : gui_theme_t::gui_color_text, gui_label_t::left);
	label.buf().printf("(%s) %s", pos.get_str(), get_text());
	label.update();
	add_component(&label);
}

label_t *labellist_stats_t::marker_at(koord pos)
{
	const karte_t *world = karte_t::world;
	// The limits are checked before the ground is looked up, so a position off the map gives null.
	const grund_t *gr = world && world->is_within_limits(pos) ? world->lookup_kartenboden(pos) : nullptr;
	return gr ? static_cast<label_t *>(gr->suche_obj(obj_t::label)) : nullptr;
}

const char *labellist_stats_t::get_text() const
{
	const karte_t *world = karte_t::world;
	const grund_t *gr = world && world->is_within_limits(pos) ? world->lookup_kartenboden(pos) : nullptr;
	const char *text = gr ? gr->get_text() : nullptr;
	return text ? text : "";
}

bool labellist_stats_t::is_valid() const
{
	return marker_at(pos) != nullptr;
}

void labellist_stats_t::draw(scr_coord offset)
{
	// The text is fetched anew at each draw, so a renamed marker shows its new name without a
	// rebuild of the list.
	label.buf().printf("(%s) %s", pos.get_str(), get_text());
	label.update();
	gui_aligned_container_t::draw(offset);
}

bool labellist_stats_t::infowin_event(const event_t *ev)
{
	// The row's components get the event first; a click that the position button takes does not
	// open the marker's window as well.
	if (gui_aligned_container_t::infowin_event(ev)) {
		return true;
	}
	if (ev->event_class != EVC_RELEASE || ev->event_code != 1) {
		return false;
	}
	// The marker may have gone since the list was filled; the click then counts as handled but
	// opens nothing.
	if (label_t *marker = marker_at(pos)) {
		marker->show_info();
	}
	return true;
}

// Tells whether a comes before b. The chosen key decides first and the text breaks ties. Reversing
// swaps "less" for "greater" instead of negating the result, so two equal rows are still false in
// both directions, as a sort needs.
bool labellist_stats_t::compare(const gui_scrolled_list_t::scrollitem_t *a, const gui_scrolled_list_t::scrollitem_t *b)
{
	auto *ra = dynamic_cast<const labellist_stats_t *>(a);
	auto *rb = dynamic_cast<const labellist_stats_t *>(b);
	assert(ra != nullptr && rb != nullptr);
	const koord p = ra->pos, q = rb->pos;
	if (sortby == 1) {
		// x decides before y: (3,9) comes before (5,1), and (3,2) before (3,9).
		if (p.x != q.x) {
			return sortreverse ? p.x > q.x : p.x < q.x;
		}
		if (p.y != q.y) {
			return sortreverse ? p.y > q.y : p.y < q.y;
		}
	}
	else if (sortby == 2 && !filter) {
		// Reached only without the filter, since filtered rows all belong to the active player and
		// the owner would not tell them apart.
		const label_t *mp = marker_at(p), *mq = marker_at(q);
		const player_t *op = mp ? mp->get_owner() : nullptr, *oq = mq ? mq->get_owner() : nullptr;
		if (op && oq && op->get_player_nr() != oq->get_player_nr()) {
			return sortreverse ? op->get_player_nr() > oq->get_player_nr() : op->get_player_nr() < oq->get_player_nr();
		}
	}
	const int c = strcmp(ra->get_text(), rb->get_text());
	return sortreverse ? c > 0 : c < 0;
}

// ---------------------------------------------------------------------------------------------------------------

labellist_frame_t::labellist_frame_t()
    : gui_frame_t(translator::translate("labellist_title")),
      row_list(gui_scrolled_list_t::windowskin, labellist_stats_t::compare)
{
	set_table_layout(1, 0);
	sort_title.set_text("hl_txt_sort");
	add_component(&sort_title);
	add_table(3, 1);
	// The sort settings are static, so a new window takes over the key, direction and filter
	// chosen last; the modulo keeps the index inside sort_text.
	sort_key_button.init(button_t::round_box, sort_text[labellist_stats_t::sortby % 3]);
	sort_key_button.add_listener(this);
	add_component(&sort_key_button);
	sort_order_button.init(
	    button_t::round_box, labellist_stats_t::sortreverse ? "hl_btn_sort_desc" : "hl_btn_sort_asc");
	sort_order_button.add_listener(this);
	add_component(&sort_order_button);
	filter_button.init(button_t::square_state, "Active player only");
	filter_button.pressed = labellist_stats_t::filter;
	filter_button.add_listener(this);
	add_component(&filter_button);
	end_table();
	row_list.set_list_marginless(true);
	add_component(&row_list);
	fill_list();
	reset_min_windowsize();
	set_resizemode(diagonal_resize);
	set_windowsize(get_min_windowsize() + scr_size(0, 120));
}

// Rebuilds all rows from the world's marker list. It has to run again after a filter change, while
// a new sort key or direction only needs the existing rows sorted.
void labellist_frame_t::fill_list()
{
	row_list.clear_elements();
	const karte_t *world = karte_t::world;
	if (world) {
		for (const koord k : world->get_label_list()) {
			const label_t *marker = labellist_stats_t::marker_at(k);
			const grund_t *gr = world->lookup_kartenboden(k);
			// Markers without a text get no row.
			if (!marker || !gr || !gr->get_text()) {
				continue;
			}
			if (labellist_stats_t::filter && marker->get_owner() != world->get_active_player()) {
				continue;
			}
			row_list.new_component<labellist_stats_t>(k);
		}
	}
	// Sorted once, after the last row is in.
	row_list.sort(0);
	reset_min_windowsize();
}

void labellist_frame_t::draw(scr_coord pos, scr_size size)
{
	// The check comes before the base class draws, so new rows appear in the same frame. With 7
	// markers and 6 rows the list is filled again.
	if (karte_t::world && karte_t::world->get_label_list().get_count() != uint32(row_list.get_count())) {
		fill_list();
	}
	gui_frame_t::draw(pos, size);
}

bool labellist_frame_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	if (comp == &sort_key_button) {
		// Steps through 0, 1, 2 and back to 0, with the button's caption following.
		labellist_stats_t::sortby = (labellist_stats_t::sortby + 1) % 3;
		sort_key_button.set_text(sort_text[labellist_stats_t::sortby]);
		row_list.sort(0);
	}
	else if (comp == &sort_order_button) {
		labellist_stats_t::sortreverse = !labellist_stats_t::sortreverse;
		sort_order_button.set_text(labellist_stats_t::sortreverse ? "hl_btn_sort_desc" : "hl_btn_sort_asc");
		row_list.sort(0);
	}
	else if (comp == &filter_button) {
		labellist_stats_t::filter = !labellist_stats_t::filter;
		fill_list();
	}
	return true;
}
