// The window manager: the stack of open windows, their input, drawing and persistence.
#pragma once

#include <cstddef>

#include "display/scr_coord.h"
#include "tpl/inthashtable_tpl.h"
#include "veltypes.h"

class gui_component_t;
class gui_frame_t;
class karte_t;
class loadsave_t;
class player_t;
struct event_t;

/// Window identifiers, or the first of a range of them (plus a player number, convoy, stop or toolbar).
enum magic_numbers : ptrdiff_t {
	magic_none = -1,
	magic_reserved = 0,
	magic_settings_frame_t = 1,
	magic_sprachengui_t,
	magic_themes,
	magic_welt_gui_t,
	magic_climate,
	magic_reliefmap,
	magic_farbengui_t,
	magic_color_gui_t,
	magic_ki_kontroll_t,
	magic_optionen_gui_t,
	magic_sound_kontroll_t,
	magic_load_t,
	magic_save_t,
	magic_city_info_t = 26, ///< the saving identifier of city windows
	magic_citylist_frame_t = 27,
	magic_mainhelp = 28,
	magic_first_per_player = 29, ///< ranges of one identifier for each player slot follow
	magic_finances_t = 29,
	magic_convoi_list = 45,
	magic_convoi_list_filter = 61,
	magic_line_management_t = 109,
	magic_ai_options_t = 125,
	magic_pwd_t = 157,
	magic_jump = 173,
	magic_headquarter = 189,
	magic_curiositylist = 190,
	magic_factorylist = 191,
	magic_goodslist = 192,
	magic_messageframe = 193,
	magic_message_options = 194,
	magic_scenario_info = 196,
	magic_edit_factory = 197,
	magic_edit_attraction = 198,
	magic_edit_house = 199,
	magic_edit_tree = 200,
	magic_bigger_map = 201,
	magic_labellist = 202,
	magic_station_building_select = 203,
	magic_server_frame_t = 204,
	magic_end_per_player = 205,
	magic_pakset_info_t = 205,
	magic_schedule_rdwr_dummy = 206,
	magic_line_schedule_rdwr_dummy = 207,
	magic_motd = 208,
	magic_factory_info = 209,
	magic_font = 210,
	magic_convoi_info = 211,  ///< plus the convoy's handle index
	magic_halt_info = 131283, ///< plus the stop's handle index
	magic_toolbar = 262355,   ///< plus the toolbar's number
	magic_script_error = 262611,
	magic_halt_list_filter = 262612,
	magic_depot = 262613, ///< the saving identifier of depot windows
	magic_halt_list = 262614,
	magic_depotlist = 262630,
	magic_vehiclelist = 262646,
	magic_max = 262646 ///< the last known identifier
};

/// Window types, combined by or.
enum wintype : uint8 {
	w_info = 1,          ///< the frame is deleted when the window closes
	w_do_not_delete = 2, ///< the caller keeps the frame
	w_no_overlap = 4,    ///< at the left edge below the menu bar, under the earlier such windows
	w_time_delete = 8    ///< closes itself after 80 frames
};

/// Title-bar gadgets; the code is also the bit of the pressed state.
enum velwin_gadget_et : uint8 {
	GADGET_CLOSE = 0,
	GADGET_HELP = 1,
	GADGET_SIZE = 2,
	GADGET_PREV = 3,
	GADGET_NEXT = 4,
	GADGET_STICKY = 5,
	GADGET_STICKY_PUSHED = 6,
	GADGET_RESIZE = 7,
	GADGET_GOTOPOS = 8,
	GADGET_COUNT = 9 ///< no gadget
};

/// Which gadgets a title bar shows.
struct velwin_gadget_flags_t {
	bool title : 1 = true;
	bool close : 1 = false;
	bool help : 1 = false;
	bool prev : 1 = false;
	bool size : 1 = false;
	bool next : 1 = false;
	bool sticky : 1 = false;
	bool gotopos : 1 = false;
};

/// One open window.
struct velwin_t {
	scr_coord pos;
	uint32 lifetime = UINT32_MAX; ///< frames left for a timed window
	uint8 wt = w_info;
	ptrdiff_t magic_number = magic_none;
	gui_frame_t *gui = nullptr;
	uint16 gadget_state = 0; ///< bit n while gadget n is held pressed
	bool sticky = false;
	bool rollup = false;
	bool dirty = false;
	velwin_gadget_flags_t flags;

	bool operator==(const velwin_t &other) const { return gui == other.gui; }
};

// Opening, raising, closing.

/// Opens a window; x = y = -1 places it automatically. Returns the number of open windows, or -1 when none was
/// opened. The frame is taken in every case: one that is not opened is deleted here, unless the type keeps it
/// (w_do_not_delete) or it is open already.
int create_win(int x, int y, gui_frame_t *gui, wintype type, ptrdiff_t magic);
int create_win(gui_frame_t *gui, wintype type, ptrdiff_t magic);
bool destroy_win(const gui_frame_t *gui);
/// The first window from the bottom with that identifier; false for -1 and 0.
bool destroy_win(ptrdiff_t magic);
void destroy_all_win(bool destroy_sticky);
/// Closes every window of the company: they would outlive it when it goes, by a removal or a world that is loaded.
void destroy_win_of_owner(const player_t *owner);
/// False when it is the top already, not open, or fewer than two windows are open.
bool top_win(const gui_frame_t *gui, bool keep_rollup = false);

// Queries.

/// The frame of the first window from the bottom with that identifier; null for -1 and 0.
gui_frame_t *win_get_magic(ptrdiff_t magic);
bool win_set_magic(gui_frame_t *gui, ptrdiff_t magic);
gui_frame_t *win_get_top();
/// The component with the keyboard focus in the top window.
gui_component_t *win_get_focus();
int win_get_open_count();
bool win_is_top(const gui_frame_t *gui);
/// In the stack and not waiting to be destroyed.
bool win_is_open(gui_frame_t *gui);
/// (-1, -1) when not open.
scr_coord win_get_pos(const gui_frame_t *gui);
void win_set_pos(gui_frame_t *gui, int x, int y);
/// Forgets the position remembered under the identifier: its next window opens at the automatic position.
void win_forget_pos(ptrdiff_t magic);
/// Forgets the remembered positions.
void win_set_world(karte_t *world);
/// Whether a game runs: the window layer has its world.
bool win_has_world();
void win_redraw_world();
void win_rotate90(sint16 new_size);
bool win_change_zoom_factor(bool magnify);
/// The record of the window at that index from the bottom, for tests and the drawing code.
const velwin_t &win_get_record(int index);

/// The key under which a window's size is remembered; -1 when it is not rememberable.
ptrdiff_t guess_magic_number(const velwin_t *win, ptrdiff_t magic);
/// The first identifier of the range that this one lies in; itself when it lies in none.
ptrdiff_t fold_magic_number(ptrdiff_t magic);

// Input.

/// True when the window layer took the event; it may change the event.
bool check_pos_win(event_t *ev);
/// Fetches the next event and handles the system events that concern windows.
void win_poll_event(event_t *ev);
/// The gadget code under screen x px for a title bar whose first gadget starts at x0, or GADGET_COUNT.
int decode_gadget_boxes(const velwin_gadget_flags_t *flags, int x0, int px);
/// The keys that act on windows when the top window did not take them. True when one acted.
bool win_handle_window_keys(const event_t *ev);

// Drawing.

void win_display_flush(double money);
void display_all_win();
void win_set_tooltip(int x, int y, const char *text, const void *owner = nullptr, const void *group = nullptr);
/// Null clears it.
void win_set_static_tooltip(const char *text);
int win_get_statusbar_height();

// Persistence.

void rdwr_all_win(loadsave_t *file);
/// The remembered sizes, as a part of the preferences' record.
void rdwr_win_settings(loadsave_t *file);
void save_windowsize(const velwin_t *win);
/// (0, 0) when none is remembered.
scr_size get_stored_windowsize(const velwin_t *win);
/// The sizes that the user gave the windows, by canonical identifier.
inthashtable_tpl<ptrdiff_t, scr_size> &remembered_window_sizes();

/// Builds an empty frame to be restored under a saving identifier, or null. Window classes register one each.
using window_restorer_t = gui_frame_t *(*)(uint32 rdwr_id);
void register_window_restorer(uint32 first_id, uint32 last_id, window_restorer_t restorer);
/// Saves every window to "dlgpos.xml" in the user folder, closes them all and restores them.
void win_reload_all();

/// Shows a fatal text in a window until a key is pressed; false when no window can be shown.
bool win_show_fatal(const char *text);
