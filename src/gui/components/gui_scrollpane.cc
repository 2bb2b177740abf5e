/*
 * Shows a client through a window whose scroll position is held by the two bars. set_size decides
 * which bars are visible, fits the client into the remaining room and then has recalc_sliders set
 * the bars to the result. Events go to the bars first and then, shifted by the scroll position, to
 * the client; drawing applies the same shift under a clip. The client may change its size by
 * itself, so both paths compare it with last_client_size and adjust the bars when it differs.
 */
#include "gui/components/gui_scrollpane.h"

#include <algorithm>

#include "dataobj/loadsave.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "velevent.h"

namespace {

bool contains(const gui_component_t &c, scr_coord_val x, scr_coord_val y)
{
	const scr_coord p = c.get_pos();
	const scr_size s = c.get_size();
	return p.x <= x && x < p.x + s.w && p.y <= y && y < p.y + s.h;
}

} // namespace

gui_scrollpane_t::gui_scrollpane_t(gui_component_t *new_client, bool horizontal, bool vertical)
    : client(new_client), allow_horizontal(horizontal), allow_vertical(vertical)
{
	min_width = 3 * gui_theme_t::gui_hspace + 4 * gui_theme_t::gui_button_size.w;
}

sint32 gui_scrollpane_t::effective_offset(const scrollbar_t &bar)
{
	const sint32 offset = bar.get_knob_offset();
	// Discrete bars round down to a whole step, except at the very end, where the last rows would
	// otherwise stay hidden. With steps of 20 and a knob of 100, offset 47 gives 40, but in an
	// area of 147 it is the end and stays 47.
	if (bar.scroll_discrete && bar.scroll_amount > 0 && offset + bar.get_knob_size() != bar.get_knob_area()) {
		return offset - offset % bar.scroll_amount;
	}
	return offset;
}

scr_size gui_scrollpane_t::client_min_size() const
{
	// After the first set_size this is the size remembered there, so later changes of the client's
	// limits show only after the next set_size.
	return sizes_cached ? cached_min_size : client ? client->get_min_size() : scr_size(0, 0);
}

scr_size gui_scrollpane_t::client_max_size() const
{
	return sizes_cached ? cached_max_size : client ? client->get_max_size() : scr_size(0, 0);
}

void gui_scrollpane_t::set_size(scr_size new_size)
{
	gui_component_t::set_size(new_size);
	if (!client) {
		return;
	}
	const scr_size cs = client->get_size();
	const scr_coord cp = client->get_pos();
	// Judged by the size the client has before it is refitted below.
	horizontal_bar.set_visible(new_size.w < cs.w + cp.x && allow_horizontal);
	vertical_bar.set_visible(new_size.h < cs.h + cp.y && allow_vertical);
	scr_coord_val room_w = new_size.w - cp.x;
	scr_coord_val room_h = new_size.h - cp.y;
	if (vertical_bar.is_visible()) {
		room_w -= gui_theme_t::gui_scrollbar_size.w;
	}
	if (horizontal_bar.is_visible()) {
		room_h -= gui_theme_t::gui_scrollbar_size.h;
	}
	cached_min_size = client->get_min_size();
	cached_max_size = client->get_max_size();
	sizes_cached = true;
	// The client fills the room within its own limits, the maximum having the last word. With 186
	// of room and a minimum of 250 it gets 250, and the rest is reached by scrolling.
	client->set_size(scr_size(std::min(std::max(room_w, cached_min_size.w), cached_max_size.w),
	    std::min(std::max(room_h, cached_min_size.h), cached_max_size.h)));
	recalc_sliders(new_size);
	// Comes last, since it moves the knobs that recalc_sliders has just set.
	show_focused();
}

void gui_scrollpane_t::recalc_sliders(scr_size s)
{
	if (!client) {
		return;
	}
	const scr_coord_val vw = gui_theme_t::gui_scrollbar_size.w;
	const scr_coord_val hh = gui_theme_t::gui_scrollbar_size.h;
	const scr_size cs = client->get_size();
	const scr_coord cp = client->get_pos();
	horizontal_bar.set_pos(scr_coord(0, s.h - hh));
	vertical_bar.set_pos(scr_coord(s.w - vw, 0));
	const bool v_shown = allow_vertical && vertical_bar.is_visible();
	const bool h_shown = allow_horizontal && horizontal_bar.is_visible();
	horizontal_bar.set_size(scr_size(s.w - vw, hh));
	// The knob stands for the part not covered by the other bar: a pane 200 wide with a vertical
	// bar of 14 shows 186.
	horizontal_bar.set_knob(v_shown ? s.w - vw : s.w, cs.w + cp.x);
	vertical_bar.set_size(scr_size(vw, h_shown || size_corner ? s.h - hh : s.h));
	vertical_bar.set_knob(h_shown ? s.h - hh : s.h, cs.h + cp.y);
	last_client_size = cs;
}

void gui_scrollpane_t::show_focused()
{
	gui_component_t *focus = client ? client->get_focus() : nullptr;
	if (!focus) {
		return;
	}
	const scr_size fs = focus->get_size();
	const scr_coord fp = client->get_focus_pos();
	if (allow_horizontal) {
		const sint32 o = get_scroll_x();
		const scr_coord_val v = size.w - gui_theme_t::gui_scrollbar_size.w;
		if (fp.x + fs.w < o) {
			horizontal_bar.set_knob_offset(fp.x);
		}
		if (o + v < fp.x) {
			horizontal_bar.set_knob_offset(fp.x - v + fs.w);
		}
	}
	if (allow_vertical) {
		const sint32 o = get_scroll_y();
		const scr_coord_val v = size.h - (allow_horizontal || size_corner ? gui_theme_t::gui_scrollbar_size.h : 0);
		if (fp.y + fs.h < o) {
			vertical_bar.set_knob_offset(fp.y);
		}
		if (o + v < fp.y) {
			// Puts the lower edge of the component at the lower edge of the view. With a view of
			// 100 and a component of height 20 at 150, the offset becomes 70 and the view covers
			// 70 to 170.
			vertical_bar.set_knob_offset(fp.y - v + fs.h);
		}
	}
}

scr_size gui_scrollpane_t::get_min_size() const
{
	const scr_size c = client_min_size();
	// min_width is an upper limit here: a client that needs 500 in a pane with a min_width of 300
	// makes the pane ask for 300 only.
	return scr_size(std::min(std::max(c.w, horizontal_bar.get_min_size().w), min_width),
	    std::min(c.h, vertical_bar.get_min_size().h));
}

scr_size gui_scrollpane_t::get_max_size() const
{
	return client_max_size();
}

scr_size gui_scrollpane_t::request_size(scr_size request)
{
	const scr_size m = client_max_size();
	const scr_coord cp = client ? client->get_pos() : scr_coord(0, 0);
	// Shrinks only when the client's maximum is smaller in both directions. A maximum of 300 x 200
	// leaves a request of 400 x 150 as it is.
	if (m.w < request.w - cp.x && m.h < request.h - cp.y) {
		request = m;
	}
	set_size(request);
	return get_size();
}

void gui_scrollpane_t::set_scroll_position(sint32 x, sint32 y)
{
	horizontal_bar.set_knob_offset(x);
	vertical_bar.set_knob_offset(y);
}

scr_rect gui_scrollpane_t::get_client()
{
	scr_rect r(pos, size);
	if (allow_horizontal && horizontal_bar.is_visible()) {
		r.h -= gui_theme_t::gui_scrollbar_size.h;
	}
	if (allow_vertical && vertical_bar.is_visible()) {
		r.w -= gui_theme_t::gui_scrollbar_size.w;
	}
	return r;
}

scr_coord gui_scrollpane_t::get_focus_pos()
{
	if (!client) {
		return scr_coord::invalid;
	}
	// From client to parent coordinates: a focus at 150, scrolled by 70 in a pane at 10, lies at
	// 90.
	return client->get_focus_pos() - scr_coord(get_scroll_x(), get_scroll_y()) + pos;
}

bool gui_scrollpane_t::infowin_event(const event_t *ev)
{
	if (!client) {
		return false;
	}
	for (scrollbar_t *bar : {&vertical_bar, &horizontal_bar}) {
		const bool allowed = bar == &vertical_bar ? allow_vertical : allow_horizontal;
		// The click position counts as well, so a knob being dragged keeps its events when the
		// mouse leaves the bar. Key events are left out, or a mouse resting on a bar would divert
		// them from the client.
		if (allowed && bar->is_visible() && ev->event_class != EVC_KEY &&
		    (contains(*bar, ev->mouse_x, ev->mouse_y) || contains(*bar, ev->click_x, ev->click_y))) {
			const event_t copy = translate_event(*ev, bar->get_pos());
			return bar->infowin_event(&copy);
		}
	}
	// The wheel works the bars from anywhere over the pane, with Shift for the horizontal one. If
	// that bar is hidden, the event goes on to the client.
	if (ev->event_class == EVC_PRESS && (ev->event_code == WHEEL_UP || ev->event_code == WHEEL_DOWN)) {
		const bool shift = ev->modifiers & MODIFIER_SHIFT;
		if (!shift && allow_vertical && vertical_bar.is_visible()) {
			return vertical_bar.infowin_event(ev);
		}
		if (shift && allow_horizontal && horizontal_bar.is_visible()) {
			return horizontal_bar.infowin_event(ev);
		}
	}
	if (ev->event_class != EVC_NONE && ev->event_class != EVC_KEY && ev->event_class != EVC_TEXT &&
	    (ev->mouse_x < 0 || ev->mouse_x >= size.w || ev->mouse_y < 0 || ev->mouse_y >= size.h)) {
		return false;
	}
	const scr_coord cp = client->get_pos();
	const event_t copy = translate_event(*ev, scr_coord(cp.x - get_scroll_x(), cp.y - get_scroll_y()));
	gui_component_t *focus_before = client->get_focus();
	const bool answer = client->infowin_event(&copy);
	gui_component_t *focus_after = client->get_focus();
	// Only a change of focus scrolls; doing it on every event would undo the user's own scrolling.
	if (focus_after && focus_after != focus_before) {
		show_focused();
	}
	if (!(client->get_size() == last_client_size)) {
		recalc_sliders(size);
	}
	return answer;
}

void gui_scrollpane_t::draw(scr_coord offset)
{
	if (!client) {
		return;
	}
	if (!(client->get_size() == last_client_size)) {
		recalc_sliders(size);
	}
	const scr_rect area = get_client();
	// The area already includes pos, so only the offset is added.
	const scr_coord origin = offset + scr_coord(area.x, area.y);
	const clip_dimension old_clip = display_get_clip_wh();
	display_set_clip_wh(origin.x, origin.y, area.w, area.h, 0, true);
	client->draw(origin - scr_coord(get_scroll_x(), get_scroll_y()));
	// The bars lie outside the client's area, so the old clip must be back before they are drawn.
	display_set_clip_wh(old_clip.x, old_clip.y, old_clip.w, old_clip.h);
	if (allow_vertical && vertical_bar.is_visible()) {
		vertical_bar.draw(offset + pos);
	}
	if (allow_horizontal && horizontal_bar.is_visible()) {
		horizontal_bar.draw(offset + pos);
	}
}

void gui_scrollpane_t::rdwr(loadsave_t *file)
{
	// Stores the rounded offsets; x before y is the order in the file.
	sint32 x = get_scroll_x();
	sint32 y = get_scroll_y();
	file->rdwr_long(x);
	file->rdwr_long(y);
	if (file->is_loading()) {
		set_scroll_position(x, y);
	}
}
