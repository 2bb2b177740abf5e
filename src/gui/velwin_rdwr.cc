// Window persistence: the window section of saved games, "dlgpos.xml" and the remembered sizes.
#include <string>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/settings.h"
#include "display/velgraph16.h"
#include "gui/folder_keeper.h"
#include "gui/gui_frame.h"
#include "gui/velwin_internal.h"
#include "veldebug.h"
#include "velsys.h"
#include "veltool.h"
#include "velworld.h"

namespace {

constexpr uint32 END_OF_WINDOWS = UINT32_MAX;
constexpr uint32 FIRST_WINDOW_VERSION = 120008;
/// The world view's zoom, when it is not the neutral one, rides in the list of sizes as (level, 0) under the
/// identifier that no window has: a list without it, as earlier builds wrote, leaves the neutral zoom, and those
/// builds pass it over.
constexpr sint64 ZOOM_ENTRY = magic_reserved;

struct restorer_entry_t {
	uint32 first;
	uint32 last;
	window_restorer_t restorer;
};

vector_tpl<restorer_entry_t> &restorers()
{
	static vector_tpl<restorer_entry_t> table;
	return table;
}

/// The world whose windows are read: the one being loaded, which the window layer is told of only after the
/// start-up has loaded it.
karte_t *restored_world()
{
	return karte_t::world;
}

bool names_missing_player(uint32 id)
{
	const bool per_player = (id >= magic_finances_t && id < magic_finances_t + settings_t::PLAYER_SLOTS) ||
	    (id >= magic_line_management_t && id < magic_line_management_t + settings_t::PLAYER_SLOTS);
	if (!per_player) {
		return false;
	}
	const uint32 slot = (id - magic_first_per_player) % settings_t::PLAYER_SLOTS;
	karte_t *world = restored_world();
	return !world || !world->get_player(uint8(slot));
}

/// Null, with a message, for an identifier that cannot be restored.
gui_frame_t *build_frame(uint32 id, bool &is_toolbar)
{
	is_toolbar = false;
	if (id >= magic_toolbar && id < magic_toolbar + 256) {
		const uint32 n = id - magic_toolbar;
		if (n >= tool_t::toolbar_tool.get_count()) {
			dbg->warning("rdwr_all_win()", "Window of toolbar %u skipped: there is no such toolbar", n);
			return nullptr;
		}
		karte_t *world = restored_world();
		toolbar_t *bar = tool_t::toolbar_tool[n];
		bar->update(world ? world->get_active_player() : nullptr);
		is_toolbar = true;
		return bar->get_tool_selector();
	}
	if (names_missing_player(id)) {
		dbg->warning("rdwr_all_win()", "Window 0x%X skipped: it names no existing player", id);
		return nullptr;
	}
	for (const restorer_entry_t &entry : restorers()) {
		if (id >= entry.first && id <= entry.last) {
			if (gui_frame_t *frame = entry.restorer(id)) {
				return frame;
			}
		}
	}
	dbg->error("rdwr_all_win()", "No idea how to restore magic 0x%X", id);
	return nullptr;
}

} // namespace

ptrdiff_t fold_magic_number(ptrdiff_t magic)
{
	if (magic >= magic_first_per_player && magic < magic_end_per_player) {
		return magic - (magic - magic_first_per_player) % settings_t::PLAYER_SLOTS;
	}
	if (magic >= magic_convoi_info && magic < magic_toolbar) {
		return magic < magic_halt_info ? magic_convoi_info : magic_halt_info;
	}
	return magic;
}

ptrdiff_t guess_magic_number(const velwin_t *win, ptrdiff_t magic)
{
	if (win) {
		magic = win->magic_number;
	}
	const ptrdiff_t folded = fold_magic_number(magic);
	if (folded != magic || !win) {
		return folded;
	}
	if (const uint32 id = win->gui->get_rdwr_id()) {
		return id;
	}
	return magic >= 1 && magic <= magic_max ? magic : magic_none;
}

inthashtable_tpl<ptrdiff_t, scr_size> &remembered_window_sizes()
{
	static inthashtable_tpl<ptrdiff_t, scr_size> sizes;
	return sizes;
}

void save_windowsize(const velwin_t *win)
{
	const ptrdiff_t key = guess_magic_number(win, 0);
	if (key != magic_none) {
		remembered_window_sizes().set(key, win->gui->get_windowsize());
	}
}

scr_size get_stored_windowsize(const velwin_t *win)
{
	const ptrdiff_t key = guess_magic_number(win, 0);
	if (key == magic_none) {
		return scr_size(0, 0);
	}
	const scr_size *size = remembered_window_sizes().access(key);
	return size ? *size : scr_size(0, 0);
}

void rdwr_win_settings(loadsave_t *file)
{
	auto &sizes = remembered_window_sizes();
	if (file->is_saving()) {
		for (auto &[magic, size] : sizes) {
			file->rdwr_as<sint64>(magic);
			file->rdwr(size.w, size.h);
		}
		if (env_t::zoom_factor != ZOOM_NEUTRAL) {
			sint64 zoom_key = ZOOM_ENTRY;
			scr_coord_val level = env_t::zoom_factor, unused = 0;
			file->rdwr(zoom_key);
			file->rdwr(level, unused);
		}
		file->rdwr_placeholder<sint64>(magic_none);
		return;
	}

	sizes.clear();
	env_t::zoom_factor = ZOOM_NEUTRAL;
	while (true) {
		sint64 magic = magic_none;
		file->rdwr(magic);
		if (magic == magic_none || file->has_error()) {
			return;
		}
		scr_size size;
		file->rdwr(size.w, size.h);
		if (file->has_error()) {
			return;
		}
		if (magic == ZOOM_ENTRY) {
			env_t::zoom_factor = sint8(size.w >= 0 && size.w <= MAX_ZOOM_FACTOR ? size.w : ZOOM_NEUTRAL);
		}
		else if (fold_magic_number(magic) == magic) {
			sizes.put(magic, size);
		}
	}
}

void register_window_restorer(uint32 first_id, uint32 last_id, window_restorer_t restorer)
{
	restorers().append({first_id, last_id, restorer});
}

void rdwr_all_win(loadsave_t *file)
{
	if (file->get_version_number() < FIRST_WINDOW_VERSION) {
		return;
	}
	velwin_state_t &state = win_state();
	if (file->is_saving()) {
		for (uint32 i = 0; i < state.wins.get_count(); i++) {
			velwin_t &win = state.wins[i];
			uint32 id = win.gui->get_rdwr_id();
			if (id == 0) {
				continue;
			}
			file->rdwr(id);
			win.pos.rdwr(file);
			file->rdwr(win.wt, win.sticky, win.rollup);
			win.gui->rdwr(file);
		}
		uint32 end = END_OF_WINDOWS;
		file->rdwr(end);
		return;
	}

	while (!file->has_error()) {
		uint32 id = END_OF_WINDOWS;
		file->rdwr(id);
		if (id == END_OF_WINDOWS || file->has_error()) {
			return;
		}
		bool is_toolbar = false;
		gui_frame_t *frame = build_frame(id, is_toolbar);
		if (!frame) {
			if (!is_toolbar && !(id >= magic_toolbar && id < magic_toolbar + 256)) {
				return; // the frame's own data follows, which only the frame can read
			}
			// A toolbar window keeps no data of its own: skip its record and go on.
			scr_coord pos;
			pos.rdwr(file);
			uint8 type = 0;
			bool sticky = false, rollup = false;
			file->rdwr(type, sticky, rollup);
			continue;
		}
		scr_coord pos;
		pos.rdwr(file);
		uint8 type = w_info;
		file->rdwr(type);
		// The frame reads its data in any case, so one that cannot be opened must not be deleted before.
		const wintype open_type = wintype(type | w_do_not_delete);
		const bool already_open = win_is_open(frame);
		const int opened = already_open ? -1 : create_win(pos.x, pos.y, frame, open_type, ptrdiff_t(id));
		if (opened > 0) {
			// Give the record its own type back, so that closing deletes the frame as usual.
			for (velwin_t &win : state.wins) {
				if (win.gui == frame) {
					win.wt = (type & w_time_delete) ? uint8(w_info) : type;
				}
			}
		}
		bool sticky = false, rollup = false;
		file->rdwr(sticky, rollup);
		const int count = win_get_open_count();
		{
			// A frame that closes itself while it reads waits on the kill list.
			event_marker_t marker(frame);
			frame->rdwr(file);
		}
		const bool still_open = win_is_open(frame);
		process_kill_list();
		if (opened > 0) {
			if (win_get_open_count() >= count && still_open) {
				for (velwin_t &win : state.wins) {
					if (win.gui == frame) {
						win.sticky = sticky;
						win.rollup = rollup;
					}
				}
			}
		}
		else if (!is_toolbar && !already_open && !(type & w_do_not_delete)) {
			delete frame; // read but not opened: nobody else holds it
		}
	}
}

void win_reload_all()
{
	if (!env_t::user_dir) {
		return;
	}
	folder_keeper_t keep_folder;
	dr_chdir(env_t::user_dir);
	{
		loadsave_t file;
		if (!file.wr_open("dlgpos.xml", loadsave_t::xml_zipped, 1, "temp/", "0.121.0.24")) {
			return;
		}
		rdwr_all_win(&file);
		if (const char *error = file.close()) {
			dbg->warning("win_reload_all()", "Cannot write dlgpos.xml: %s", error);
			return;
		}
	}
	destroy_all_win(true);
	loadsave_t file;
	if (file.rd_open("dlgpos.xml")) {
		rdwr_all_win(&file);
	}
}
