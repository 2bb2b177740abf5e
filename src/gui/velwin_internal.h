// State of the window manager shared by its parts. Main thread only.
#pragma once

#include "gui/velwin.h"
#include "tpl/vector_tpl.h"
#include "velevent.h"
#include "velsys.h"

class velwin_state_t {
public:
	static constexpr int MAX_WIN = 64;

	vector_tpl<velwin_t> wins{MAX_WIN};
	vector_tpl<velwin_t> kill_list{MAX_WIN};
	/// The frame inside one of its event handlers or its drawing, or null.
	gui_frame_t *inside_event_handling = nullptr;
	/// Every frame whose handler or drawing is running, the nested ones too; none of them may be deleted now.
	vector_tpl<const gui_frame_t *> busy;
	inthashtable_tpl<ptrdiff_t, scr_coord> positions;
	karte_t *world = nullptr;

	// Input.
	int moving = -1;
	int resizing = -1;

	// Tooltips.
	const gui_frame_t *tooltip_element = nullptr;
	const char *tooltip_text = nullptr;
	const char *static_tooltip_text = nullptr;
	const void *tooltip_owner = nullptr;
	const void *tooltip_group = nullptr;
	uint32 tooltip_register_time = 0;
	int tooltip_x = 0;
	int tooltip_y = 0;
	bool show_ticker = false;
};

velwin_state_t &win_state();

/// Marks a frame as handling an event while it lives, and then restores the marker (or, for routed input,
/// clears it).
class event_marker_t {
public:
	explicit event_marker_t(gui_frame_t *gui, bool clear_after = false)
	    : saved(clear_after ? nullptr : win_state().inside_event_handling)
	{
		win_state().inside_event_handling = gui;
		win_state().busy.append(gui);
	}
	~event_marker_t()
	{
		velwin_state_t &state = win_state();
		state.busy.remove_at(state.busy.get_count() - 1);
		state.inside_event_handling = saved;
	}
	event_marker_t(const event_marker_t &) = delete;
	event_marker_t &operator=(const event_marker_t &) = delete;

private:
	gui_frame_t *saved;
};

/// Inside one of its handlers or its drawing, perhaps below another frame's.
inline bool win_is_busy(const gui_frame_t *gui)
{
	return win_state().busy.is_contained(gui);
}

/// Raises the window at that index; returns its new index.
int top_win(int index, bool keep_state);
void process_kill_list();
/// Sends a window event of that class and code to the frame, with the marker set.
void send_win_event(gui_frame_t *gui, event_class_t ev_class, uint32 code, scr_coord delta = scr_coord(0, 0));
void move_win(int index, event_t *ev);
void resize_win(int index, event_t *ev);
void snap_check_win(
    int index, scr_coord *r, scr_coord from_pos, scr_coord from_size, scr_coord to_pos, scr_coord to_size);
/// The menu bar height.
int win_get_menu_height();
/// The height of the window's drawn rectangle: the title bar alone when rolled up.
int win_get_drawn_height(const velwin_t &win);

/// Forwards the input method to the focused text field; registered with the platform when windows exist.
composition_handler_t *win_composition_handler();

/// A news window (with its subclasses), which may be closed to make room.
bool is_news_frame(const gui_frame_t *gui);

// The world side; each does nothing without a world.
void world_set_background_dirty();
void world_set_dirty();
