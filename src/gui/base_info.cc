/*
 * Lays out a text block with an optional element in its top right corner, and a window that fits
 * itself around both. The text area keeps a reserved corner free, set_embedded sizes that corner,
 * and set_size keeps the element at the right edge.
 */
#include "gui/base_info.h"

#include "gui/gui_theme.h"

gui_textarea_with_embedded_element_t::gui_textarea_with_embedded_element_t(gui_fixedwidth_textarea_t *area)
    : text_area(area)
{
	text_area->set_pos(scr_coord(0, 0));
	add_component(text_area);
}

void gui_textarea_with_embedded_element_t::set_embedded(gui_component_t *element)
{
	// The old element is only taken out of the container, not deleted.
	if (corner_element) {
		remove_component(corner_element);
	}
	corner_element = element;
	if (!element) {
		text_area->set_reserved_area(scr_size(0, 0));
		return;
	}
	add_component(element);
	const scr_size s = element->get_size();
	// The spacing is added so that text does not touch the element: 64 by 40 with gaps of 4
	// reserves 68 by 44.
	text_area->set_reserved_area(scr_size(s.w + gui_theme_t::gui_hspace, s.h + gui_theme_t::gui_vspace));
	element->set_pos(scr_coord(size.w - s.w, 0));
}

void gui_textarea_with_embedded_element_t::set_size(scr_size new_size)
{
	gui_component_t::set_size(new_size);
	text_area->set_size(new_size);
	if (corner_element) {
		corner_element->set_pos(scr_coord(new_size.w - corner_element->get_size().w, 0));
	}
}

base_infowin_t::base_infowin_t(const char *title, const player_t *owner)
    : gui_frame_t(title, owner),
      info_text_area(&info_text, 3 * gui_theme_t::gui_hspace + 4 * gui_theme_t::gui_button_size.w)
{
	info_text.clear();
	set_table_layout(1, 0);
	content = new_component<gui_textarea_with_embedded_element_t>(&info_text_area);
}

void base_infowin_t::set_embedded(gui_component_t *element)
{
	// Embedding comes first, since the reserved corner can change the minimum size taken next.
	content->set_embedded(element);
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

void base_infowin_t::recalc_size()
{
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}
