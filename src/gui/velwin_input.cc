// Routing input to the windows: gadgets, dragging, resizing, snapping.
#include <algorithm>
#include <cstdlib>

#include "dataobj/environment.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/gui_frame.h"
#include "gui/gui_theme.h"
#include "gui/help_frame.h"
#include "gui/velwin_internal.h"
#include "script/script_changes.h"
#include "velevent.h"
#include "velsys.h"
#include "velticker.h"
#include "veltool.h"
#include "velworld.h"

namespace {

bool is_left(const event_t *ev)
{
	return ev->event_code == BUTTON_LEFT;
}

/// The lowest y of a window's title bar, above the ticker line.
int lowest_window_y()
{
	// Room for the ticker is kept even while it is hidden, so a window parked at the bottom stays
	// reachable when a message comes in. With a screen height of 600, a bar of 16, a font of 14
	// and a status bar of 16, the limit is 551.
	return display_get_height() - 3 - gui_theme_t::gui_titlebar_height - large_font_total_height -
	    win_get_statusbar_height();
}

void jump_to(gui_frame_t *gui)
{
	const koord3d pos = gui->get_weltpos(true);
	karte_t *world = win_state().world;
	if (pos != koord3d::invalid && world && world->get_viewport()) {
		world->get_viewport()->change_world_position(pos);
	}
}

/// The title bar of window i got the event.
void handle_title_bar(int i, event_t *ev, int x)
{
	velwin_state_t &state = win_state();
	// Any title bar event ends a move; only the drag branch below starts one again.
	state.moving = -1;
	velwin_t &win = state.wins[uint32(i)];
	win.dirty = true;
	win.flags.help = win.gui->get_help_filename() != nullptr;

	const int gw = gui_theme_t::gui_gadget_size.w;
	// Left edge of the first gadget, which has to agree with where draw_title_bar() starts its
	// row.
	const int x0 = env_t::window_buttons_right ? win.pos.x + win.gui->get_windowsize().w - gw : win.pos.x;
	const int code = decode_gadget_boxes(&win.flags, x0, x);
	if (code != GADGET_COUNT) {
		// Pressing only makes the gadget look pushed; the action waits for the release.
		if (ev->event_class == EVC_PRESS && is_left(ev)) {
			win.gadget_state |= uint16(1u << code);
		}
		else if (ev->event_class == EVC_RELEASE && is_left(ev)) {
			win.gadget_state &= uint16(~(1u << code));
			// The event got here by its click point, so the pointer may have left the gadget by
			// now. The action runs only if the release is over the same gadget: pressing close,
			// sliding off and letting go does nothing.
			const bool in_bar = ev->mouse_y >= win.pos.y && ev->mouse_y < win.pos.y + gui_theme_t::gui_titlebar_height;
			if (!in_bar || decode_gadget_boxes(&win.flags, x0, ev->mouse_x) != code) {
				return;
			}
			// Taken out of win first, because the actions below may close windows and leave win
			// dangling.
			gui_frame_t *gui = win.gui;
			switch (code) {
			case GADGET_CLOSE:
				destroy_win(gui);
				break;
			case GADGET_HELP:
				help_frame_t::open_help_on(gui->get_help_filename());
				break;
			case GADGET_SIZE:
				// The caller's event is rewritten in place, so it keeps the new class and code
				// after this function returns.
				ev->event_class = EVC_WINDOW_MIN_SIZE;
				ev->event_code = 0;
				gui->infowin_event(ev);
				break;
			case GADGET_PREV:
				ev->event_class = EVC_WINDOW_CHOOSE;
				ev->event_code = CHOOSE_PREVIOUS;
				gui->infowin_event(ev);
				break;
			case GADGET_NEXT:
				ev->event_class = EVC_WINDOW_CHOOSE;
				ev->event_code = CHOOSE_NEXT;
				gui->infowin_event(ev);
				break;
			case GADGET_STICKY:
				win.sticky = !win.sticky;
				break;
			case GADGET_GOTOPOS:
				jump_to(gui);
				break;
			default:
				break;
			}
		}
		return;
	}
	if (ev->event_class == EVC_DRAG && is_left(ev)) {
		// Raising the window changes its index, so both the move and state.moving use the new one.
		// From then on route_event() passes drags straight to move_win().
		const int top = top_win(i, false);
		if (top >= 0) {
			move_win(top, ev);
			state.moving = top;
		}
	}
	else if (ev->event_class == EVC_PRESS && ev->event_code == BUTTON_RIGHT) {
		win.rollup = !win.rollup;
		const scr_size s = win.gui->get_windowsize();
		// The full size is marked in both directions: rolling up uncovers the area below the bar,
		// and unrolling covers it again.
		mark_rect_dirty_wc(win.pos.x, win.pos.y, win.pos.x + s.w, win.pos.y + s.h);
		if (win.rollup) {
			world_set_background_dirty();
		}
	}
}

/// Hands the input method's text to the focused text field of the top window.
class focus_composition_t : public composition_handler_t {
public:
	void set_composition_status(const char *text, int start, int length) override
	{
		if (composition_handler_t *field = focused_field()) {
			field->set_composition_status(text, start, length);
		}
	}
	bool has_composition() const override
	{
		const composition_handler_t *field = focused_field();
		return field && field->has_composition();
	}

private:
	// Looked up afresh at each call, as the focus may change between two of them. The result is
	// null if nothing has the focus or the focused element takes no composed text; the text is
	// then dropped.
	static composition_handler_t *focused_field() { return dynamic_cast<composition_handler_t *>(win_get_focus()); }
};

/// One axis of a move to `target` for a window of length `len` near another's edges `low` and `high`.
void snap_move_axis(int &result, int target, int len, int low, int high, bool met, bool overlaps, int d)
{
	// First the same edges are lined up, then the window is put against the other's outside, which
	// wins if both fit. With edges 100 and 200, a length of 50 and d = 5, a target of 103 snaps to
	// 100 and 147 to 150; if they overlap, 197 snaps to 200. With no match, result keeps its
	// value.
	if (met) {
		if (std::abs(low - target) <= d) {
			result = low;
		}
		else if (std::abs(high - len - target) <= d) {
			result = high - len;
		}
	}
	if (overlaps) {
		if (std::abs(high - target) <= d) {
			result = high;
		}
		else if (std::abs(low - len - target) <= d) {
			result = low - len;
		}
	}
}

} // namespace

composition_handler_t *win_composition_handler()
{
	static focus_composition_t handler;
	return &handler;
}

// Instead of moving a box along the row, d is shifted by one width for each gadget present. With
// gadgets of 16 on the left, close and help present and size absent, a click at x0 + 20 misses
// close, leaves d = 4 and hits help. GADGET_COUNT means that no gadget was hit.
int decode_gadget_boxes(const velwin_gadget_flags_t *flags, int x0, int px)
{
	const int w = gui_theme_t::gui_gadget_size.w;
	int d = px - x0;
	const bool present[] = {
	    flags->close, flags->size, flags->help, flags->prev, flags->next, flags->gotopos, flags->sticky};
	const int codes[] = {
	    GADGET_CLOSE, GADGET_SIZE, GADGET_HELP, GADGET_PREV, GADGET_NEXT, GADGET_GOTOPOS, GADGET_STICKY};
	for (int k = 0; k < 7; k++) {
		if (!present[k]) {
			continue;
		}
		if (0 <= d && d < w) {
			return codes[k];
		}
		d += env_t::window_buttons_right ? w : -w;
	}
	return GADGET_COUNT;
}

// r comes in holding the wanted value and is changed only on an axis where something is near
// enough. Differing sizes make it a resize, and r is then a size, not a position. In the size
// arguments x is the width and y the height.
void snap_check_win(
    int index, scr_coord *r, scr_coord from_pos, scr_coord from_size, scr_coord to_pos, scr_coord to_size)
{
	velwin_state_t &state = win_state();
	const int d = env_t::window_snap_distance;
	const bool resize = from_size != to_size;
	if (!resize && to_pos == from_pos) {
		return;
	}
	const int w = from_size.x;
	const int h = from_size.y;

	struct rect_t {
		int L, T, R, B;
	};
	vector_tpl<rect_t> others;
	for (uint32 i = 0; i < state.wins.get_count(); i++) {
		if (int(i) == index) {
			continue;
		}
		const velwin_t &o = state.wins[i];
		// A rolled up window offers only its title bar to snap to.
		const int oh = o.rollup ? gui_theme_t::gui_titlebar_height : o.gui->get_windowsize().h;
		others.append({o.pos.x, o.pos.y, o.pos.x + o.gui->get_windowsize().w, o.pos.y + oh});
	}
	const int ticker = state.show_ticker ? large_font_total_height + 3 : 0;
	// The free screen area between the toolbar and the bars at the bottom joins the list, so
	// windows snap to its borders just as they do to each other.
	others.append(
	    {0, win_get_menu_height(), display_get_width(), display_get_height() - win_get_statusbar_height() - ticker});

	if (!resize) {
		for (const rect_t &o : others) {
			// Each axis: along the other's edges while the extents met before the move, beside it while they
			// overlap after.
			snap_move_axis(r->x, to_pos.x, w, o.L, o.R, from_pos.y + h >= o.T && o.B >= from_pos.y,
			    to_pos.y + h > o.T && o.B > to_pos.y, d);
			snap_move_axis(r->y, to_pos.y, h, o.T, o.B, from_pos.x + w >= o.L && o.R >= from_pos.x,
			    to_pos.x + w > o.L && o.R > to_pos.x, d);
		}
		return;
	}
	const scr_coord P = to_pos;
	const int nw = to_size.x;
	const int nh = to_size.y;
	// An end lines up with the other's far edge or stops at its near one. With P.x = 100, a wanted
	// width of 148 and a neighbour starting at 250, the distance is 2, so a snap distance of 5
	// makes the width 150.
	for (const rect_t &o : others) {
		if (P.y + h >= o.T && o.B >= P.y && std::abs(o.R - P.x - nw) <= d) {
			r->x = o.R - P.x;
		}
		if (P.y + nh > o.T && o.B > P.y && std::abs(o.L - P.x - nw) <= d) {
			r->x = o.L - P.x;
		}
		if (P.x + w >= o.L && o.R >= P.x && std::abs(o.B - P.y - nh) <= d) {
			r->y = o.B - P.y;
		}
		if (P.x + nw > o.L && o.R > P.x && std::abs(o.T - P.y - nh) <= d) {
			r->y = o.T - P.y;
		}
	}
}

void move_win(int index, event_t *ev)
{
	velwin_state_t &state = win_state();
	velwin_t &win = state.wins[uint32(index)];
	const int height = win.rollup ? gui_theme_t::gui_titlebar_height + 2 : win.gui->get_windowsize().h;
	const int w = win.gui->get_windowsize().w;
	const scr_coord from = win.pos;
	scr_coord to = from + scr_coord(ev->mouse_x - ev->click_x, ev->mouse_y - ev->click_y);
	if (env_t::window_snap_distance > 0) {
		const scr_coord wanted = to;
		snap_check_win(index, &to, from, scr_coord(w, height), wanted, scr_coord(w, height));
	}
	// Clamped after snapping, so that snapping cannot push the window out of reach. A window 200
	// wide on a screen of 800 stays between -192 and 784, which leaves 8 or 16 pixels to grab.
	to.x = std::min(std::max(to.x, 8 - w), display_get_width() - 16);
	to.y = std::min(std::max(to.y, win_get_menu_height()), lowest_window_y());

	const scr_coord delta = to - from;
	mark_rect_dirty_wc(from.x - 1, from.y - 1, from.x + w + 2, from.y + height + 2);
	// The new place too: what lies behind it may not be drawn again, and then nothing else would show it.
	mark_rect_dirty_wc(to.x - 1, to.y - 1, to.x + w + 2, to.y + height + 2);
	win.pos = to;
	win.dirty = true;
	world_set_background_dirty();
	// The next drag adds mouse minus click to the new position, so the click point has to move by
	// what the window really moved. If the mouse went 10 but snapping made it 12, the start moves
	// by 12 and the extra 2 are taken back with the next drag.
	change_drag_start(delta.x, delta.y);
}

void resize_win(int index, event_t *ev)
{
	velwin_t &win = win_state().wins[uint32(index)];
	const scr_size s = win.gui->get_windowsize();
	scr_coord size(s.w + ev->mouse_x - ev->click_x, s.h + ev->mouse_y - ev->click_y);
	if (env_t::window_snap_distance > 0) {
		const scr_coord wanted = size;
		snap_check_win(index, &size, win.pos, scr_coord(s.w, s.h), win.pos, wanted);
	}
	mark_rect_dirty_wc(win.pos.x - 1, win.pos.y - 1, win.pos.x + s.w + 2, win.pos.y + s.h + 2);
	world_set_background_dirty();
	// The frame gets the snapped size as a mouse distance from the click point: growing from 200
	// to 210 with the click at 300 gives a mouse x of 310. The caller's event stays untouched.
	event_t copy = *ev;
	copy.event_class = EVC_WINDOW_RESIZE;
	copy.event_code = 0;
	copy.mouse_x = ev->click_x + size.x - s.w;
	copy.mouse_y = ev->click_y + size.y - s.h;
	event_marker_t marker(win.gui);
	win.gui->infowin_event(&copy);
}

namespace {

// Returns true if the layer used the event. Apart from plain moves, events are routed by where the
// button went down, so a drag or release goes to the window it began in even after the pointer has
// left it.
bool route_event(event_t *ev)
{
	velwin_state_t &state = win_state();
	if (ev->event_class == EVC_NONE) {
		return false;
	}
	const bool is_move = ev->event_class == EVC_MOVE;
	const int x = is_move ? ev->mouse_x : ev->click_x;
	const int y = is_move ? ev->mouse_y : ev->click_y;

	if (state.moving >= 0 || state.resizing >= 0) {
		if (ev->event_class == EVC_RELEASE && is_left(ev)) {
			state.moving = -1;
			state.resizing = -1;
			return true;
		}
		// The release may never arrive, so a button that is no longer held also ends the move or
		// resize.
		if (!(ev->buttons & BUTTON_LEFT)) {
			state.moving = -1;
			state.resizing = -1;
		}
	}

	if (ev->event_class == EVC_PRESS) {
		// Makes the tip look long expired, so that it disappears on a click.
		state.tooltip_register_time = 0;
	}

	// Typed text goes with the keys to the top window, wherever the pointer rests.
	if (!tool_t::toolbar_tool.empty() && tool_t::toolbar_tool[0]->get_tool_selector() && y < win_get_menu_height() &&
	    ev->event_class != EVC_KEY && ev->event_class != EVC_TEXT) {
		gui_frame_t *menu = tool_t::toolbar_tool[0]->get_tool_selector();
		// The bar is drawn with its title bar above the screen, so its frame sees the screen shifted by that height.
		event_t shifted = *ev;
		shifted.mouse_y += gui_theme_t::gui_titlebar_height;
		shifted.click_y += gui_theme_t::gui_titlebar_height;
		{
			event_marker_t marker(menu, true);
			menu->infowin_event(&shifted);
		}
		return true;
	}

	if (ev->event_class == EVC_KEY || ev->event_class == EVC_TEXT) {
		bool used = false;
		// A rolled up top window gets no keys, and they are not passed to the window below either.
		// The frame's answer is returned, so that the caller can use a key the frame did not want.
		if (!state.wins.empty() && !state.wins[state.wins.get_count() - 1].rollup) {
			gui_frame_t *top = state.wins[state.wins.get_count() - 1].gui;
			event_marker_t marker(top, true);
			used = top->infowin_event(ev);
		}
		return used;
	}

	if ((ev->event_class == EVC_DRAG || ev->event_class == EVC_REPEAT) && is_left(ev)) {
		// A move in progress skips the hit test, so a fast pointer cannot lose the window. The
		// index is checked because windows may have closed since the last event.
		if (state.moving >= 0 && state.moving < int(state.wins.get_count())) {
			move_win(state.moving, ev);
			return true;
		}
		if (state.resizing >= 0 && state.resizing < int(state.wins.get_count())) {
			resize_win(state.resizing, ev);
			return true;
		}
	}

	if (y > display_get_height() - win_get_statusbar_height()) {
		return true;
	}

	if (state.show_ticker && y > display_get_height() - 3 - large_font_total_height - win_get_statusbar_height()) {
		if (ev->event_class == EVC_PRESS && is_left(ev) && state.world) {
			const koord p = ticker::get_welt_pos();
			karte_t *world = state.world;
			if (world->is_within_limits(p) && world->get_viewport()) {
				world->get_viewport()->change_world_position(koord3d(p, world->min_hgt(p)));
			}
		}
		return true;
	}

	bool handled = false;
	// A frame may close windows, itself included, so the index is kept within the stack.
	for (int i = int(state.wins.get_count()) - 1; i >= 0; i = std::min(i - 1, int(state.wins.get_count()) - 1)) {
		velwin_t *win = &state.wins[uint32(i)];
		if (!win->gui->is_hit(x - win->pos.x, y - win->pos.y)) {
			continue;
		}
		event_marker_t marker(win->gui, true);
		const bool in_title = y < win->pos.y + gui_theme_t::gui_titlebar_height;
		// A click raises the window, but one below the title of a rolled up window does not, as
		// nothing is visible there. Raising reorders the stack, so both i and win are fetched
		// again.
		if (i != int(state.wins.get_count()) - 1 && ev->event_class == EVC_PRESS && is_left(ev) &&
		    (!win->rollup || in_title)) {
			i = top_win(i, false);
			if (i < 0) {
				handled = true; // the window closed while it came to the top
				break;
			}
			win = &state.wins[uint32(i)];
		}
		if (in_title && win->flags.title) {
			handle_title_bar(i, ev, x);
			handled = true;
		}
		else if (win->rollup) {
			// The hidden part of a rolled up window lets the event through to the windows beneath
			// it.
			continue;
		}
		else {
			const scr_size s = win->gui->get_windowsize();
			const bool left_drag =
			    (ev->event_class == EVC_PRESS || ev->event_class == EVC_DRAG || ev->event_class == EVC_REPEAT) &&
			    is_left(ev);
			// The click point decides, so only a drag that began in the corner resizes; one that
			// merely passes over it goes to the frame.
			const bool in_corner = ev->click_x > win->pos.x + s.w - 12 && ev->click_y > win->pos.y + s.h - 12;
			if (left_drag && (state.resizing >= 0 || in_corner) && win->gui->get_resizemode() != 0) {
				resize_win(i, ev);
				state.resizing = i;
			}
			else {
				state.resizing = -1;
				// The frame expects coordinates relative to its own corner, while the caller's
				// event keeps those of the screen.
				event_t copy = *ev;
				copy.mouse_x -= win->pos.x;
				copy.mouse_y -= win->pos.y;
				copy.click_x -= win->pos.x;
				copy.click_y -= win->pos.y;
				win->gui->infowin_event(&copy);
			}
			handled = true;
		}
		if (handled) {
			break;
		}
	}
	state.inside_event_handling = nullptr;
	return handled;
}

} // namespace

bool check_pos_win(event_t *ev)
{
	// A frame's handler, or its closing, may ask a script that removes what the frame holds: the removal waits
	// until the event is done with.
	const script_changes_t::hold_t hold;
	const bool used = route_event(ev);
	// Frames that closed themselves while they handled the event go now, whichever way it was routed.
	process_kill_list();
	return used;
}

// Returns true if the key was used up. Backspace without Control counts as used even with nothing
// to close, whereas Escape and Delete depend on what destroy_win() reports.
bool win_handle_window_keys(const event_t *ev)
{
	if (ev->event_class != EVC_KEY) {
		return false;
	}
	switch (ev->event_code) {
	case KEY_ESCAPE:
	case KEY_DELETE:
		return destroy_win(win_get_top());
	case KEY_BACKSPACE:
		if (ev->modifiers & MODIFIER_CONTROL) {
			return false;
		}
		destroy_all_win(false);
		return true;
	default:
		return false;
	}
}

// System events handled here are turned into EVC_NONE, which route_event() ignores. Others, such
// as a request to quit, reach the caller unchanged.
void win_poll_event(event_t *ev)
{
	velwin_state_t &state = win_state();
	display_poll_event(ev);
	if (ev->event_class != EVC_SYSTEM) {
		return;
	}
	switch (ev->event_code) {
	case SYS_RELOAD_WINDOWS:
		win_reload_all();
		world_set_dirty();
		ev->event_class = EVC_NONE;
		ticker::redraw();
		break;
	case SYS_RESIZE:
		// The screen changes size first, as the redraw and the viewport's metrics below depend on
		// it.
		velgraph_resize(ev->size_w, ev->size_h);
		ticker::redraw();
		world_set_dirty();
		if (state.world && state.world->get_viewport()) {
			state.world->get_viewport()->metrics_updated();
		}
		ev->event_class = EVC_NONE;
		break;
	case SYS_THEME_CHANGED: {
		// The same event goes to each frame in turn and has no pointer position, so the
		// coordinates are zeroed. Its class is cleared only after the loop, since the frames
		// recognise it by that.
		ev->mouse_x = ev->mouse_y = ev->click_x = ev->click_y = 0;
		for (uint32 i = 0; i < state.wins.get_count(); i++) {
			gui_frame_t *gui = state.wins[i].gui;
			event_marker_t marker(gui);
			gui->infowin_event(ev);
		}
		ev->event_class = EVC_NONE;
		ticker::redraw();
		break;
	}
	default:
		break;
	}
}
