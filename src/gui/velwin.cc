/*
 * Manages the stack of open windows, a list whose last record is the top window. create_win()
 * appends a record, lets the frame handle its opening, then sizes and places it; top_win() moves a
 * record to the end. destroy_win() takes a record out and deletes its frame, but a frame that is
 * busy goes to the kill list, which process_kill_list() works off later. Handlers may open or
 * close windows themselves, so indices and references into the list do not hold across an event,
 * and records are looked up again by their frame. Window positions are remembered by identifier
 * until the world changes.
 */
#include "gui/velwin.h"

#include <algorithm>

#include "dataobj/environment.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/gui_frame.h"
#include "gui/gui_theme.h"
#include "gui/velwin_internal.h"
#include "veldebug.h"
#include "velsys.h"
#include "velworld.h"

namespace {

int find_index(const gui_frame_t *gui)
{
	const auto &wins = win_state().wins;
	for (uint32 i = 0; i < wins.get_count(); i++) {
		if (wins[i].gui == gui) {
			return int(i);
		}
	}
	return -1;
}

int find_index_from_top(const gui_frame_t *gui)
{
	const auto &wins = win_state().wins;
	for (uint32 i = wins.get_count(); i-- > 0;) {
		if (wins[i].gui == gui) {
			return int(i);
		}
	}
	return -1;
}

// An index out of range is a programming error and ends in a fatal message, not in a return value.
void check_index(int index, const char *who)
{
	const int count = int(win_state().wins.get_count());
	if (index < 0 || index >= count) {
		dbg->fatal(who, "%s: index out of bounds: %i not in 0..%d", who, index, count - 1);
	}
}

void mark_win_dirty(const velwin_t &win, int height)
{
	const scr_size s = win.gui->get_windowsize();
	mark_rect_dirty_wc(win.pos.x - 1, win.pos.y - 1, win.pos.x + s.w + 2, win.pos.y + height + 2);
}

/// Deletes a frame that the manager owns.
void delete_frame(gui_frame_t *gui, uint8 type)
{
	if (!(type & w_do_not_delete)) {
		delete gui;
	}
}

/// Closes a record taken off the stack, or still in it at `index`. False when the frame stays undeleted
/// because its place now holds another window.
bool destroy_framed_win(velwin_t &win, int index = -1)
{
	velwin_state_t &state = win_state();
	// The dirty area and the remembered size are both taken from the frame, so this has to happen
	// before the frame can be deleted.
	mark_win_dirty(win, win.gui->get_windowsize().h);
	save_windowsize(&win);
	gui_frame_t *gui = win.gui;
	send_win_event(gui, EVC_WINDOW, WIN_CLOSE);
	bool ok = true;
	if (!(win.wt & w_do_not_delete)) {
		// The close handler may have changed the stack. If another window has moved to this index,
		// the frame is left alone and the caller is told.
		if (index >= 0 && (index >= int(state.wins.get_count()) || state.wins[uint32(index)].gui != gui)) {
			ok = false;
		}
		else {
			// A pending entry for the same frame has to go as well, or process_kill_list() would
			// later touch a deleted frame.
			for (uint32 i = 0; i < state.kill_list.get_count(); i++) {
				if (state.kill_list[i].gui == gui) {
					state.kill_list.remove_at(i);
					break;
				}
			}
			delete gui;
		}
	}
	world_set_background_dirty();
	return ok;
}

} // namespace

// The state is built at the first call, so it is ready whichever code asks for it first.
velwin_state_t &win_state()
{
	static velwin_state_t state;
	return state;
}

int win_get_menu_height()
{
	return env_t::iconsize.h;
}

int win_get_drawn_height(const velwin_t &win)
{
	return win.rollup ? gui_theme_t::gui_titlebar_height + 2 : win.gui->get_windowsize().h;
}

// The marker covers the whole handler call. For a resize, delta carries the change in size in the
// event's mouse fields.
void send_win_event(gui_frame_t *gui, event_class_t ev_class, uint32 code, scr_coord delta)
{
	event_t ev;
	ev.event_class = ev_class;
	ev.event_code = code;
	ev.mouse_x = delta.x;
	ev.mouse_y = delta.y;
	event_marker_t marker(gui);
	gui->infowin_event(&ev);
}

void world_set_background_dirty()
{
	if (karte_t *world = win_state().world) {
		world->set_background_dirty();
	}
}

void world_set_dirty()
{
	if (karte_t *world = win_state().world) {
		world->set_dirty();
	}
}

int create_win(gui_frame_t *gui, wintype type, ptrdiff_t magic)
{
	return create_win(-1, -1, gui, type, magic);
}

int create_win(int x, int y, gui_frame_t *gui, wintype type, ptrdiff_t magic)
{
	assert(gui != nullptr && magic != 0 && "gui!=NULL && magic!=0");
	velwin_state_t &state = win_state();
	auto &wins = state.wins;

	const int open = find_index(gui);
	if (open >= 0) {
		// The frame is open already: never delete a frame that a window holds.
		if (open != int(wins.get_count()) - 1) {
			top_win(open, false);
		}
		return -1;
	}

	// With an identifier only one window may be open. Depending on the setting, a second request
	// closes the existing window or raises it; the new frame is given up either way.
	if (magic != magic_none) {
		for (uint32 i = 0; i < wins.get_count(); i++) {
			if (wins[i].magic_number != magic) {
				continue;
			}
			if (env_t::second_open_closes_win) {
				destroy_win(wins[i].gui);
			}
			else if (int(i) != int(wins.get_count()) - 1) {
				top_win(int(i), false);
			}
			delete_frame(gui, type);
			return -1;
		}
	}

	if (x == -1 && y == -1 && env_t::remember_window_positions) {
		if (const scr_coord *p = state.positions.access(magic)) {
			x = p->x;
			y = p->y;
		}
	}
	// A remembered position counts as explicit too. One coordinate other than -1 is enough: with
	// -1, 100 the window goes to x = 0, y = 100, provided the menu bar ends above that.
	const bool explicit_pos = x != -1 || y != -1;

	// When the stack is full, the lowest news window without an identifier is closed to make room.
	if (int(wins.get_count()) >= velwin_state_t::MAX_WIN) {
		for (uint32 i = 0; i < wins.get_count(); i++) {
			if (wins[i].magic_number == magic_none && is_news_frame(wins[i].gui)) {
				destroy_win(wins[i].gui);
				break;
			}
		}
		// Counted again because there may have been no news window, or a busy one that stays in
		// the stack for now.
		if (int(wins.get_count()) >= velwin_state_t::MAX_WIN) {
			delete_frame(gui, type);
			return -1;
		}
	}

	if (!wins.empty()) {
		const velwin_t &top = wins[wins.get_count() - 1];
		const scr_size s = top.gui->get_windowsize();
		mark_rect_dirty_wc(
		    top.pos.x - 1, top.pos.y - 1, top.pos.x + s.w + 2, top.pos.y + s.h + gui_theme_t::gui_titlebar_height + 2);
	}

	velwin_t win;
	win.flags.close = true;
	win.flags.title = gui->has_title();
	win.flags.help = gui->get_help_filename() != nullptr;
	win.flags.prev = gui->has_prev();
	win.flags.next = gui->has_next();
	win.flags.size = gui->has_min_sizer();
	win.flags.sticky = gui->has_sticky();
	// The record of a timed window holds w_info alone, so its frame is deleted on closing whatever
	// else the type asked for.
	if (type & w_time_delete) {
		win.wt = w_info;
		win.lifetime = 80;
	}
	else {
		win.wt = type;
		win.lifetime = UINT32_MAX;
	}
	win.magic_number = magic;
	win.gui = gui;
	// The record is in the stack before the open event goes out, so the handler already finds its
	// own window.
	wins.append(win);

	send_win_event(gui, EVC_WINDOW, WIN_OPEN);
	// The frame may have closed windows below it; find its record again.
	int index = find_index(gui);
	if (index < 0) {
		return -1;
	}

	scr_size size = get_stored_windowsize(&wins[uint32(index)]);
	if (size == scr_size(0, 0)) {
		size = gui->get_windowsize();
	}
	const scr_size default_size(gui_theme_t::gui_frame_left + gui_theme_t::gui_frame_right +
	        4 * gui_theme_t::gui_button_size.w + 3 * gui_theme_t::gui_hspace,
	    gui_theme_t::gui_scrollbar_size.h + std::max(56, 7 * base_tile_raster_width / 8) + 208);
	// The minimum is applied first and the screen last, so on a small screen the screen's limit
	// wins over the minimum.
	size.w = std::max(size.w, default_size.w);
	size.h = std::max(size.h, default_size.h);
	size.w = std::min(size.w, display_get_width());
	size.h = std::min(size.h, display_get_height() - win_get_menu_height() - win_get_statusbar_height());
	if (size != gui->get_windowsize()) {
		const scr_size old = gui->get_windowsize();
		// The event carries the difference: going from 300 to 400 wide sends 100. The frame sets
		// its size itself, which is why it is read back below.
		send_win_event(gui, EVC_WINDOW_RESIZE, 0, scr_coord(size.w - old.w, size.h - old.h));
		index = find_index(gui);
		if (index < 0) {
			return -1;
		}
	}

	const scr_size s = gui->get_windowsize();
	const int menu_h = win_get_menu_height();
	if (explicit_pos) {
		x = std::max(x, 0);
	}
	else if (type & w_no_overlap) {
		// Such windows form a column at the left edge. With a menu bar of 32 and one window 100
		// high at y = 32, the next one starts at 132. The record being placed is left out of the
		// search.
		x = 0;
		y = menu_h;
		for (uint32 i = 0; i < wins.get_count(); i++) {
			if (int(i) != index && (wins[i].wt & w_no_overlap) && wins[i].pos.y >= y) {
				y = std::max(y, wins[i].pos.y + wins[i].gui->get_windowsize().h);
			}
		}
		y = std::min(y, display_get_height() - s.h);
	}
	else {
		const int mx = get_mouse_x();
		const int my = get_mouse_y();
		// Centred on the mouse and above it: at mouse x 500 a window 200 wide starts at 400.
		x = std::max(std::min(mx - s.w / 2, display_get_width() - s.w), 0);
		y = std::min(my - s.h - menu_h, display_get_height() - s.h);
	}
	// Applied last, so the title bar stays below the menu bar even if the window is then too tall
	// for the rest of the screen.
	y = std::max(y, menu_h);

	velwin_t &record = wins[uint32(index)];
	record.pos = scr_coord(x, y);
	record.dirty = true;
	// Where it lands depends on the mouse and the frame's layout; the log lets a session played by hand be retraced.
	dbg->message("create_win()", "\"%s\" at %i,%i, %ix%i", gui->get_name() ? gui->get_name() : "", x, y, s.w, s.h);
	// Without a screen nobody could press the key that the window waits for.
	if (!dr_is_headless()) {
		log_t::set_fatal_display([](const char *text) { win_show_fatal(text); });
	}
	dr_set_composition_handler(win_composition_handler());
	return index + 1;
}

// Raising a window unrolls it unless keep_state is set. The result is the window's index after its
// handler ran, or -1 if that handler closed it.
int top_win(int index, bool keep_state)
{
	auto &wins = win_state().wins;
	check_index(index, "top_win()");
	const int top = int(wins.get_count()) - 1;
	if (index == top) {
		return index;
	}
	velwin_t &old_top = wins[uint32(top)];
	mark_win_dirty(old_top, old_top.gui->get_windowsize().h);
	old_top.dirty = true;

	// A copy, because removing the record would leave a reference pointing at another window.
	velwin_t win = wins[uint32(index)];
	wins.remove_at(uint32(index));
	if (!keep_state) {
		win.rollup = false;
	}
	wins.append(win);
	mark_win_dirty(win, win.gui->get_windowsize().h);
	send_win_event(win.gui, EVC_WINDOW, WIN_TOP);
	return find_index(win.gui);
}

bool top_win(const gui_frame_t *gui, bool keep_rollup)
{
	auto &wins = win_state().wins;
	if (wins.get_count() < 2) {
		return false;
	}
	for (uint32 i = 0; i + 1 < wins.get_count(); i++) {
		if (wins[i].gui == gui) {
			top_win(int(i), keep_rollup);
			return true;
		}
	}
	return false;
}

bool destroy_win(const gui_frame_t *gui)
{
	velwin_state_t &state = win_state();
	auto &wins = state.wins;
	if (!gui) {
		return false;
	}
	// When the top window closes, the one below is raised first, so it gets its WIN_TOP event and
	// keeps its rolled-up state.
	if (wins.get_count() > 1 && wins[wins.get_count() - 1].gui == gui) {
		top_win(int(wins.get_count()) - 2, true);
	}
	const int index = find_index(gui);
	if (index < 0) {
		return false;
	}
	// A busy frame cannot be deleted under its running handler. It is listed once and its record
	// stays in the stack, yet the result is true; win_is_open() already reports it as closed.
	if (win_is_busy(gui)) {
		for (const velwin_t &k : state.kill_list) {
			if (k.gui == gui) {
				return true;
			}
		}
		state.kill_list.append(wins[uint32(index)]);
		return true;
	}
	velwin_t win = wins[uint32(index)];
	// Taken out before the close event, so a handler that closes its own window again finds
	// nothing and the frame is not deleted twice.
	wins.remove_at(uint32(index));
	// Identifiers above magic_max leave no position behind.
	if (win.magic_number <= magic_max) {
		state.positions.set(win.magic_number, win.pos);
	}
	destroy_framed_win(win);
	return true;
}

bool destroy_win(ptrdiff_t magic)
{
	if (magic == magic_none || magic == 0) {
		return false;
	}
	gui_frame_t *gui = win_get_magic(magic);
	return gui && destroy_win(gui);
}

// Unlike destroy_win(), this remembers no positions and raises no window in between. Sticky
// windows are passed over unless they are asked for.
void destroy_all_win(bool destroy_sticky)
{
	velwin_state_t &state = win_state();
	auto &wins = state.wins;
	uint32 i = 0;
	while (i < wins.get_count()) {
		velwin_t &win = wins[i];
		if (win.sticky && !destroy_sticky) {
			i++;
			continue;
		}
		if (win_is_busy(win.gui)) {
			bool listed = false;
			for (const velwin_t &k : state.kill_list) {
				listed |= k.gui == win.gui;
			}
			if (!listed) {
				state.kill_list.append(win);
			}
			// A busy window leaves the stack at once here; only its entry in the kill list keeps
			// the frame reachable until it can be deleted.
			wins.remove_at(i);
			continue;
		}
		// The close handler may change the list, so the work is done on a copy and the index is
		// checked again afterwards. That second check also covers frames the caller keeps, for
		// which destroy_framed_win() does not compare the index.
		velwin_t copy = win;
		if (destroy_framed_win(copy, int(i))) {
			if (i < wins.get_count() && wins[i].gui == copy.gui) {
				wins.remove_at(i);
			}
			// The same index is examined again: it holds the next window now.
		}
		else {
			i++;
		}
	}
}

void destroy_win_of_owner(const player_t *owner)
{
	auto &wins = win_state().wins;
	// A closing window may close others: the index is checked against the list as it is then.
	for (uint32 i = wins.get_count(); i-- > 0;) {
		// If closing the window at index 4 of 5 takes two more with it, two are left, and indices
		// 3 and 2 are skipped instead of read.
		if (i < wins.get_count() && wins[i].gui->get_owner() == owner) {
			destroy_win(wins[i].gui);
		}
	}
}

void process_kill_list()
{
	velwin_state_t &state = win_state();
	// Frames still inside a handler wait for a later call.
	uint32 i = 0;
	while (i < state.kill_list.get_count()) {
		if (win_is_busy(state.kill_list[i].gui)) {
			i++;
			continue;
		}
		// Copied and unlisted first, so the close handler meets no entry for this frame any more.
		velwin_t win = state.kill_list[i];
		state.kill_list.remove_at(i);
		const int index = find_index(win.gui);
		// The record is missing from the stack when destroy_all_win() has already removed it.
		if (index >= 0) {
			state.wins.remove_at(uint32(index));
		}
		destroy_framed_win(win);
	}
}

gui_frame_t *win_get_magic(ptrdiff_t magic)
{
	if (magic == magic_none || magic == 0) {
		return nullptr;
	}
	for (const velwin_t &win : win_state().wins) {
		if (win.magic_number == magic) {
			return win.gui;
		}
	}
	return nullptr;
}

bool win_set_magic(gui_frame_t *gui, ptrdiff_t magic)
{
	if (magic == magic_none || magic == 0) {
		return false;
	}
	for (velwin_t &win : win_state().wins) {
		if (win.gui == gui) {
			win.magic_number = magic;
			return true;
		}
	}
	return false;
}

gui_frame_t *win_get_top()
{
	const auto &wins = win_state().wins;
	return wins.empty() ? nullptr : wins[wins.get_count() - 1].gui;
}

gui_component_t *win_get_focus()
{
	gui_frame_t *top = win_get_top();
	return top ? top->get_focus() : nullptr;
}

int win_get_open_count()
{
	return int(win_state().wins.get_count());
}

bool win_is_top(const gui_frame_t *gui)
{
	return gui && win_get_top() == gui;
}

bool win_is_open(gui_frame_t *gui)
{
	velwin_state_t &state = win_state();
	// The kill list is asked first because a window waiting there can still be in the stack.
	for (const velwin_t &k : state.kill_list) {
		if (k.gui == gui) {
			return false;
		}
	}
	return find_index(gui) >= 0;
}

scr_coord win_get_pos(const gui_frame_t *gui)
{
	const int index = find_index_from_top(gui);
	return index >= 0 ? win_state().wins[uint32(index)].pos : scr_coord::invalid;
}

// The position is taken as given, without the limits that create_win() applies.
void win_set_pos(gui_frame_t *gui, int x, int y)
{
	const int index = find_index_from_top(gui);
	if (index >= 0) {
		velwin_t &win = win_state().wins[uint32(index)];
		win.pos = scr_coord(x, y);
		win.dirty = true;
	}
}

// The reference holds only until the stack changes next.
const velwin_t &win_get_record(int index)
{
	check_index(index, "win_get_record()");
	return win_state().wins[uint32(index)];
}

void win_forget_pos(ptrdiff_t magic)
{
	win_state().positions.remove(magic);
}

void win_set_world(karte_t *world)
{
	win_state().world = world;
	win_state().positions.clear();
}

bool win_has_world()
{
	return win_state().world != nullptr;
}

void win_redraw_world()
{
	world_set_dirty();
}

void win_rotate90(sint16 new_size)
{
	// The loop walks the live list, so a frame must not open or close windows while it turns its
	// coordinates.
	for (const velwin_t &win : win_state().wins) {
		win.gui->map_rotate90(new_size);
	}
}

bool win_change_zoom_factor(bool magnify)
{
	// The viewport is updated even if the zoom was at its limit and stayed the same; only the
	// result tells the two cases apart.
	const bool changed = magnify ? zoom_factor_up() : zoom_factor_down();
	if (karte_t *world = win_state().world) {
		if (viewport_t *view = world->get_viewport()) {
			view->metrics_updated();
		}
	}
	return changed;
}
