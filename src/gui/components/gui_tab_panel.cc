/*
 * Shows one of several components at a time below a row of tabs. set_size measures the tabs and
 * gives every component the same place below the header, so adding or taking over tabs runs it
 * again. active_tab selects the component that gets the events, the focus and the drawing, while
 * first_shown_tab only tells how many tabs are skipped at the left when the arrows move the row.
 * Clicks, drawing and tooltips each walk the row again, so their tab widths must agree with those
 * of set_size.
 */
#include "gui/components/gui_tab_panel.h"

#include <algorithm>

#include "dataobj/loadsave.h"
#include "descriptor/skin_desc.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "velevent.h"
#include "velsys.h"
#include "velworld.h"

namespace {

constexpr scr_coord_val IMAGE_TAB_WIDTH = 20;

/// Centred on `centre`, in the colours of the player.
void draw_tab_image(image_id image, scr_coord centre, sint8 player)
{
	if (image == IMG_EMPTY) {
		return;
	}
	scr_coord_val x = 0, y = 0, w = 0, h = 0;
	display_get_base_image_offset(image, &x, &y, &w, &h);
	// The image's own offset is taken off so that its visible part is centred: with centre 50,
	// offset 4 and width 12 it is drawn at 40 and shows from 44 to 55.
	display_base_img(image, centre.x - x - w / 2, centre.y - y - h / 2, player, false, true, 0);
}

} // namespace

gui_tab_panel_t::gui_tab_panel_t()
{
	left_arrow.init(button_t::arrow_left, nullptr, scr_coord(0, 0));
	left_arrow.add_listener(this);
	right_arrow.init(button_t::arrow_right, nullptr, scr_coord(0, 0));
	right_arrow.add_listener(this);
}

gui_tab_panel_t::~gui_tab_panel_t()
{
	clear();
}

void gui_tab_panel_t::add_tab(gui_component_t *component, const char *title, const skin_desc_t *skin, const char *tooltip)
{
	// A skin takes the place of the title, and a null title is what marks an image tab everywhere
	// else. A skin without images gives an empty tab.
	tab_t *tab = new tab_t{component, skin ? nullptr : title, IMG_EMPTY, tooltip};
	if (skin) {
		tab->image = skin->get_count() > 0 ? skin->get_image_id(0) : IMG_EMPTY;
	}
	tabs.append(tab);
	set_size(size);
}

void gui_tab_panel_t::clear()
{
	while (!tabs.empty()) {
		delete tabs.remove_first();
	}
	active_tab = 0;
}

void gui_tab_panel_t::take_tabs(gui_tab_panel_t *other)
{
	while (!other->tabs.empty()) {
		// The tab records themselves move over, behind the existing tabs and in their old order,
		// so the other panel no longer has them to delete.
		tabs.append(other->tabs.remove_first());
	}
	other->active_tab = 0;
	set_size(size);
}

gui_component_t *gui_tab_panel_t::get_active_tab() const
{
	uint8 i = 0;
	for (const tab_t *tab : tabs) {
		if (i++ == active_tab) {
			return tab->component;
		}
	}
	return nullptr;
}

void gui_tab_panel_t::set_active_tab_index(sint32 index)
{
	// With no tabs the upper limit would be -1, below the lower one, which std::clamp does not
	// allow; the inner max keeps it at 0. With 3 tabs, 9 becomes 2.
	active_tab = std::clamp(index, 0, std::max(0, get_count() - 1));
}

void gui_tab_panel_t::set_size(scr_size new_size)
{
	gui_component_t::set_size(new_size);
	header_size.w = 8;
	for (tab_t *tab : tabs) {
		// The 8 pixels are the same step that draw and the tooltip search add to each tab. Titles
		// of 40 and 60 make tabs of 48 and 68 and a header of 124.
		tab->width = sint16(8 + (tab->title ? display_calc_proportional_string_len_width(tab->title) : IMAGE_TAB_WIDTH));
		header_size.w += tab->width;
		if (tab->title) {
			header_size.h = std::max<scr_coord_val>(header_size.h, gui_theme_t::gui_vspace + large_font_total_height);
		}
	}
	for (tab_t *tab : tabs) {
		tab->component->set_pos(scr_coord(0, header_size.h));
		tab->component->set_size(scr_size(new_size.w, new_size.h - header_size.h));
	}
	// The arrows are also placed while tabs are skipped at the left, since the left arrow is the
	// way back to them.
	if (size.w < header_size.w || first_shown_tab > 0) {
		left_arrow.set_pos(scr_coord(0, 0));
		left_arrow.set_size(scr_size(gui_theme_t::gui_arrow_left_size.w, header_size.h));
		right_arrow.set_pos(scr_coord(size.w - gui_theme_t::gui_arrow_right_size.w, 0));
		right_arrow.set_size(scr_size(gui_theme_t::gui_arrow_right_size.w, header_size.h));
	}
}

scr_size gui_tab_panel_t::get_min_size() const
{
	scr_size m(0, 0);
	scr_coord_val header = header_size.h;
	for (const tab_t *tab : tabs) {
		const scr_size s = tab->component->get_min_size();
		m.w = std::max(m.w, s.w);
		m.h = std::max(m.h, s.h);
		if (tab->title) {
			// Works out the title height again, because header_size may date from before the last
			// layout. The width of the tab row is not counted, as the arrows deal with a row that
			// is too wide.
			header = std::max<scr_coord_val>(header, gui_theme_t::gui_vspace + large_font_total_height);
		}
	}
	return scr_size(m.w, m.h + header);
}

bool gui_tab_panel_t::action_triggered(gui_action_creator_t *creator, value_t)
{
	if (creator == &right_arrow) {
		// Stops at the last tab, so at least one stays in the row: with 3 tabs the index goes no
		// further than 2.
		first_shown_tab = std::min(first_shown_tab + 1, get_count() - 1);
	}
	else if (creator == &left_arrow) {
		first_shown_tab = std::max(first_shown_tab - 1, 0);
	}
	return true;
}

bool gui_tab_panel_t::is_focusable()
{
	gui_component_t *c = get_active_tab();
	return c && c->is_focusable();
}

gui_component_t *gui_tab_panel_t::get_focus()
{
	gui_component_t *c = get_active_tab();
	return c ? c->get_focus() : nullptr;
}

scr_coord gui_tab_panel_t::get_focus_pos()
{
	gui_component_t *c = get_active_tab();
	return c ? c->get_focus_pos() + pos : scr_coord::invalid;
}

bool gui_tab_panel_t::infowin_event(const event_t *ev)
{
	// The arrows come before everything else, because they lie in the header where a release would
	// otherwise choose a tab.
	if (arrows_active() && ev->event_class != EVC_KEY && ev->event_code == BUTTON_LEFT) {
		for (button_t *arrow : {&left_arrow, &right_arrow}) {
			if (arrow->getroffen(ev->click_x, ev->click_y)) {
				const event_t copy = translate_event(*ev, arrow->get_pos());
				return arrow->infowin_event(&copy);
			}
		}
	}
	gui_component_t *active = get_active_tab();
	if (ev->event_class == EVC_WINDOW || ev->event_class == EVC_WINDOW_RESIZE ||
	    ev->event_class == EVC_WINDOW_MIN_SIZE) {
		if (active) {
			const event_t copy = translate_event(*ev, active->get_pos());
			// The active component gets window events too, but its answer is dropped and the event
			// counts as not handled.
			active->infowin_event(&copy);
		}
		return false;
	}
	if (ev->event_class == EVC_KEY) {
		if ((ev->modifiers & MODIFIER_CONTROL) && (ev->event_code == KEY_PAGE_DOWN || ev->event_code == KEY_PAGE_UP)) {
			const int n = get_count();
			if (n > 0) {
				// Wraps around at both ends; adding n keeps the sum from going negative. With 3
				// tabs, page down leads from 2 to 0 and page up from 0 to 2.
				active_tab = ev->event_code == KEY_PAGE_DOWN ? (active_tab + 1) % n : (active_tab + n - 1) % n;
			}
			return true;
		}
		if (active) {
			const event_t copy = translate_event(*ev, active->get_pos());
			return active->infowin_event(&copy);
		}
		return false;
	}
	if (ev->event_class == EVC_RELEASE && ev->event_code == BUTTON_LEFT && ev->mouse_y > 0 &&
	    ev->mouse_y < header_size.h - 1) {
		if (tabs.empty()) {
			return false;
		}
		scr_coord_val x = header_size.w > size.w ? 14 : 4;
		sint32 i = 0;
		for (const tab_t *tab : tabs) {
			if (i >= first_shown_tab) {
				// Skipped tabs take no room. From a start of 4, tabs of 48 and 68 cover 5 to 51
				// and 53 to 119; the pixel between them belongs to neither.
				if (x < ev->mouse_x && ev->mouse_x < x + tab->width) {
					// Set before the listeners are called, so they already find the new tab
					// active.
					active_tab = i;
					notify_listeners(value_t(sint64(i)));
					return true;
				}
				x += tab->width;
			}
			i++;
		}
		return false;
	}
	if (active) {
		const scr_coord p = active->get_pos();
		const scr_size s = active->get_size();
		const bool mouse_in = ev->mouse_x >= p.x && ev->mouse_x < p.x + s.w && ev->mouse_y >= p.y && ev->mouse_y < p.y + s.h;
		const bool click_in = ev->click_x >= p.x && ev->click_x < p.x + s.w && ev->click_y >= p.y && ev->click_y < p.y + s.h;
		// The click position keeps a drag that began in the component going when the mouse leaves
		// it.
		if (mouse_in || click_in) {
			const event_t copy = translate_event(*ev, p);
			return active->infowin_event(&copy);
		}
	}
	return false;
}

void gui_tab_panel_t::draw(scr_coord offset)
{
	const scr_coord p = offset + pos;
	const scr_coord_val h = header_size.h;
	const PIXVAL highlight = gui_theme_t::gui_highlight_color;
	const PIXVAL shadow = gui_theme_t::gui_shadow_color;
	scr_coord_val header_start = p.x;
	scr_coord_val header_width = size.w;
	if (arrows_active()) {
		left_arrow.draw(p);
		right_arrow.draw(p);
		display_fillbox_wh_clip_rgb(p.x, p.y + h - 1, left_arrow.get_size().w, 1, highlight, true);
		header_start += left_arrow.get_size().w;
		header_width = size.w - 2 - left_arrow.get_size().w - right_arrow.get_size().w;
	}
	display_fillbox_wh_clip_rgb(header_start, p.y + h - 1, 4, 1, highlight, true);
	const scr_coord_val text_y = p.y + (h - large_font_total_height) / 2;
	scr_coord_val x = header_start + 8;
	sint32 i = 0;
	const clip_dimension old_clip = display_get_clip_wh();
	for (const tab_t *tab : tabs) {
		// Outside the check for skipped tabs, since the active component must show even when its
		// tab is out of the row. It also has to come before the clip is narrowed to the header.
		if (i == active_tab && tab->component) {
			tab->component->draw(p);
		}
		if (i >= first_shown_tab) {
			display_set_clip_wh(header_start, p.y, header_width, h, 0, true);
			const scr_coord_val w = tab->title ? display_calc_proportional_string_len_width(tab->title) : IMAGE_TAB_WIDTH;
			if (i == active_tab) {
				// The active tab starts 2 pixels higher than the others and gets no line at its
				// foot, so it looks joined to the component below.
				display_fillbox_wh_clip_rgb(x - 3, p.y, w + 6, 1, highlight, true);
				display_vline_wh_clip_rgb(x - 4, p.y + 1, h - 2, highlight, true);
				display_vline_wh_clip_rgb(x + w + 3, p.y + 1, h - 2, shadow, true);
				if (tab->title) {
					display_text_proportional_len_clip_rgb(
					    x, text_y, tab->title, align_left | text_clip, gui_theme_t::gui_color_text_highlight, true);
				}
				else {
					draw_tab_image(tab->image, scr_coord(x + 10, p.y + 10), 0);
				}
			}
			else {
				display_fillbox_wh_clip_rgb(x - 3, p.y + 2, w + 6, 1, highlight, true);
				display_fillbox_wh_clip_rgb(x - 4, p.y + h - 1, w + 8, 1, highlight, true);
				display_vline_wh_clip_rgb(x - 4, p.y + 3, h - 4, highlight, true);
				display_vline_wh_clip_rgb(x + w + 3, p.y + 3, h - 4, shadow, true);
				if (tab->title) {
					display_text_proportional_len_clip_rgb(
					    x, text_y, tab->title, align_left | text_clip, gui_theme_t::gui_color_text, true);
				}
				else {
					// Other tabs' images take the active player's colours, or those of player 0
					// while there is no world.
					draw_tab_image(tab->image, scr_coord(x + 10, p.y + 10),
					    karte_t::world ? sint8(karte_t::world->get_active_player_nr()) : 0);
				}
			}
			// Restored for each tab, because the next one may be the active tab, whose component
			// needs the full clip.
			display_set_clip_wh(old_clip.x, old_clip.y, old_clip.w, old_clip.h);
			x += w + 8;
		}
		i++;
	}
	// Continues the base line from the last tab; with no arrows it ends at the right edge of the
	// panel.
	display_fillbox_wh_clip_rgb(x - 4, p.y + h - 1, header_start + size.w + 4 - x, 1, highlight, true);

	const scr_coord_val mx = get_mouse_x() - p.x;
	const scr_coord_val my = get_mouse_y() - p.y;
	if (my >= 6 && my <= h + 4) {
		scr_coord_val tx = 4;
		i = 0;
		for (const tab_t *tab : tabs) {
			if (i++ < first_shown_tab) {
				continue;
			}
			const scr_coord_val w = tab->title ? display_calc_proportional_string_len_width(tab->title) : IMAGE_TAB_WIDTH;
			if (tx < mx - 11 && mx - 11 < tx + w + 8 &&
			    (header_size.w <= size.w || mx < right_arrow.get_pos().x - 1)) {
				if (tab->tooltip) {
					win_set_tooltip(get_mouse_x() + 16, p.y + 12 + h, tab->tooltip, tab, this);
				}
				// At most one tab can lie under the mouse, so the search ends here even without a
				// tooltip.
				break;
			}
			tx += w + 8;
		}
	}
}

void gui_tab_panel_t::rdwr(loadsave_t *file)
{
	sint32 index = std::min(active_tab, get_count() - 1);
	file->rdwr_long(index);
	if (file->is_loading()) {
		// The number of tabs may differ from when the index was saved: 4 becomes 1 in a panel with
		// 2 tabs. The tabs must therefore be added before loading, or the index falls back to 0.
		active_tab = std::max(0, std::min(index, get_count() - 1));
	}
}
