/*
 * Keeps rows in a one-column container that the scroll pane base shows as its client, and takes
 * the row with the keyboard focus as the current selection. Each row also carries a selected flag,
 * which drawing and multiple selection go by. Events pass through the pane first; if another row
 * has the focus afterwards, calc_selection updates the flags and the listeners get the new index.
 * Invalid rows are dropped before sorting, sizing and drawing, so a row index may be stale after
 * any of these calls.
 */
#include "gui/components/gui_scrolled_list.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "display/font.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "velevent.h"

bool gui_scrolled_list_t::scrollitem_t::compare(const scrollitem_t *a, const scrollitem_t *b)
{
	assert(a && b && a->get_text() && b->get_text());
	return std::strcmp(a->get_text(), b->get_text()) < 0;
}

scr_size gui_scrolled_list_t::const_text_scrollitem_t::get_min_size() const
{
	const scr_coord_val hspace = gui_theme_t::gui_hspace;
	scr_coord_val w;
	if (is_editable()) {
		// An editable row asks for a fixed width, so its minimum does not change with its text.
		w = gui_theme_t::gui_button_size.w;
	}
	else if (text) {
		// One hspace on either side, to match draw, which starts the text one hspace in.
		w = display_calc_proportional_string_len_width(text) + 2 * hspace;
	}
	else {
		w = 2 * hspace + gui_theme_t::gui_button_size.w;
	}
	return scr_size(w, large_font_total_height);
}

scr_size gui_scrolled_list_t::const_text_scrollitem_t::get_max_size() const
{
	return scr_size(scr_size::inf.w, large_font_total_height);
}

void gui_scrolled_list_t::const_text_scrollitem_t::draw(scr_coord offset)
{
	const scr_coord p = offset + pos;
	const scr_coord_val hspace = gui_theme_t::gui_hspace;
	PIXVAL c = get_color();
	if (selected) {
		display_fillbox_wh_clip_rgb(p.x + hspace / 2, p.y - 1, size.w - hspace, size.h + 1,
		    focused ? gui_theme_t::gui_color_list_background_selected_f : gui_theme_t::gui_color_list_background_selected_nf,
		    true);
		c = focused ? gui_theme_t::gui_color_list_text_selected_focus : gui_theme_t::gui_color_list_text_selected_nofocus;
	}
	if (text) {
		display_text_proportional_len_clip_rgb(p.x + hspace, p.y, text, align_left | text_clip, c, true);
	}
}

gui_scrolled_list_t::gui_scrolled_list_t(type new_type, compare_function_t compare)
    : gui_scrollpane_t(nullptr, true, true), list_type(new_type), compare_function(compare)
{
	// The base is constructed before the member items, so it starts with a null client and gets
	// the container here.
	set_client(&items);
	gui_component_t::set_pos(scr_coord(0, 0));
	gui_component_t::set_size(scr_size(0, 0));
}

gui_scrolled_list_t::~gui_scrolled_list_t()
{
	clear_elements();
}

void gui_scrolled_list_t::clear_elements()
{
	items.remove_all();
}

gui_scrolled_list_t::scrollitem_t *gui_scrolled_list_t::get_element(int index) const
{
	if (index < 0 || index >= get_count()) {
		return nullptr;
	}
	// scrollitem_t derives virtually from gui_component_t, so only dynamic_cast can go down to it.
	// A child of another type gives null.
	return dynamic_cast<scrollitem_t *>(items.get_components()[uint32(index)]);
}

int gui_scrolled_list_t::index_of(const gui_component_t *item) const
{
	const auto &list = items.get_components();
	for (uint32 i = 0; i < list.get_count(); i++) {
		if (list[i] == item) {
			return int(i);
		}
	}
	return -1;
}

gui_scrolled_list_t::scrollitem_t *gui_scrolled_list_t::focused_item() const
{
	return dynamic_cast<scrollitem_t *>(items.get_focused_child());
}

sint32 gui_scrolled_list_t::get_selection() const
{
	// Goes by the focus, not by the selected flags: with several rows marked this is still one
	// index, and get_selections gives the rest.
	scrollitem_t *item = focused_item();
	return item ? index_of(item) : -1;
}

gui_scrolled_list_t::scrollitem_t *gui_scrolled_list_t::get_selected_item() const
{
	return get_selection() >= 0 ? focused_item() : nullptr;
}

vector_tpl<sint32> gui_scrolled_list_t::get_selections() const
{
	vector_tpl<sint32> result;
	for (int i = 0; i < get_count(); i++) {
		if (scrollitem_t *item = get_element(i); item && item->selected) {
			result.append(i);
		}
	}
	return result;
}

void gui_scrolled_list_t::set_selection(int index)
{
	if (index < 0 || index >= get_count()) {
		return;
	}
	for (int i = 0; i < get_count(); i++) {
		if (scrollitem_t *item = get_element(i)) {
			item->selected = i == index;
		}
	}
	// Flags and focus must change together, because draw reads the flags and get_selection reads
	// the focus.
	items.set_focus(items.get_components()[uint32(index)]);
}

void gui_scrolled_list_t::show_selection(int index)
{
	// The index counts the rows before the clean-up, so the selection comes first. Removals may
	// then shift the indices, but show_focused finds the row through the focus.
	set_selection(index);
	cleanup_elements();
	show_focused();
}

void gui_scrolled_list_t::reset_container_size()
{
	items.set_size(items.get_min_size());
}

void gui_scrolled_list_t::cleanup_elements()
{
	bool removed = false;
	// Runs backwards, so that removing row 3 shifts only rows already visited, while 2, 1 and 0
	// keep their index.
	for (int i = get_count() - 1; i >= 0; i--) {
		scrollitem_t *item = get_element(i);
		if (item && !item->is_valid()) {
			items.remove_component(item);
			removed = true;
		}
	}
	if (removed) {
		reset_container_size();
	}
}

void gui_scrolled_list_t::sort(int offset)
{
	cleanup_elements();
	if (!compare_function || get_count() < 2) {
		return;
	}
	// Rows before the offset stay where they are: with 4 rows and offset 1, row 0 is kept and rows
	// 1 to 3 are sorted. Rows that compare equal may change their order.
	if (offset >= 0 && offset < get_count()) {
		// Reorder the children in place: the container keeps its ownership and focus by pointer.
		vector_tpl<gui_component_t *> order;
		for (gui_component_t *c : items.get_components()) {
			order.append(c);
		}
		std::sort(order.begin() + offset, order.end(), [this](gui_component_t *a, gui_component_t *b) {
			return compare_function(dynamic_cast<scrollitem_t *>(a), dynamic_cast<scrollitem_t *>(b));
		});
		items.reorder(order);
	}
	reset_container_size();
}

void gui_scrolled_list_t::set_size(scr_size new_size)
{
	cleanup_elements();
	gui_scrollpane_t::set_size(new_size);
	scr_coord_val widest = 0;
	for (gui_component_t *c : items.get_components()) {
		widest = std::max(widest, c->get_size().w);
	}
	// All rows get the width of the widest, so the selection bars end at the same place.
	for (gui_component_t *c : items.get_components()) {
		c->set_size(scr_size(widest, c->get_size().h));
	}
}

void gui_scrolled_list_t::calc_selection(scrollitem_t *old_item, scrollitem_t *new_item, const event_t &ev)
{
	if (!new_item) {
		return;
	}
	const int old_index = old_item ? index_of(old_item) : -1;
	// The modifiers count only with a previous row in the list; otherwise the new row becomes the
	// only selected one.
	if (old_index >= 0 && multiple_selection && ev.modifiers) {
		if (ev.modifiers & MODIFIER_CONTROL) {
			new_item->selected = !new_item->selected;
			return;
		}
		if (ev.modifiers == MODIFIER_SHIFT) {
			const int new_index = index_of(new_item);
			// The new row's state, read before the loop changes it, decides for the whole range.
			// Going from row 2 to an unselected row 5 marks 3, 4 and 5, and row 2 keeps its flag.
			const bool mark = !new_item->selected;
			for (int i = std::min(old_index, new_index); i <= std::max(old_index, new_index); i++) {
				scrollitem_t *item = get_element(i);
				if (item && item != old_item) {
					item->selected = mark;
				}
			}
			return;
		}
	}
	for (int i = 0; i < get_count(); i++) {
		if (scrollitem_t *item = get_element(i)) {
			item->selected = item == new_item;
		}
	}
}

bool gui_scrolled_list_t::infowin_event(const event_t *ev)
{
	scrollitem_t *old_item = focused_item();
	event_t copy = *ev;
	if (ev->event_class == EVC_KEY) {
		const int index = old_item ? index_of(old_item) : -1;
		if (ev->event_code == KEY_UP && index > 0) {
			// The arrow keys become Tab and Shift+Tab, which move the focus. Up on the first row
			// and Down on the last are passed on unchanged.
			copy.event_code = KEY_TAB;
			copy.modifiers |= MODIFIER_SHIFT;
		}
		else if (ev->event_code == KEY_DOWN && index + 1 < get_count()) {
			copy.event_code = KEY_TAB;
			copy.modifiers &= ~MODIFIER_SHIFT;
		}
	}
	const bool answer = gui_scrollpane_t::infowin_event(&copy);
	scrollitem_t *new_item = focused_item();
	if (new_item == old_item) {
		return answer;
	}
	// Takes the original event, not the copy: the Shift added for KEY_UP would otherwise count as
	// a range selection.
	calc_selection(old_item, new_item, *ev);
	notify_listeners(value_t(sint64(get_selection())));
	return true;
}

void gui_scrolled_list_t::draw(scr_coord offset)
{
	if (scrollitem_t *focus = focused_item()) {
		const bool window_focus = win_get_focus() == focus;
		for (int i = 0; i < get_count(); i++) {
			if (scrollitem_t *item = get_element(i)) {
				item->focused = item->selected && window_focus;
			}
		}
	}
	// Must come before the pane draws, so that no invalid row is shown.
	cleanup_elements();
	if (get_count() > 0) {
		display_img_stretch(list_type == listskin ? gui_theme_t::listbox : gui_theme_t::windowback,
		    scr_rect(offset + pos, size));
	}
	gui_scrollpane_t::draw(offset);
}
