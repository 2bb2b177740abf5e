// Turns the input of a running game into actions on the world.
#pragma once

struct event_t;
class viewport_t;

class interaction_t {
public:
	/// The world must exist and have its viewport.
	interaction_t();

	/// Handles every pending event; the world's loop calls it once per pass.
	void check_events();
	/// True when the program is to quit.
	bool process_event(event_t &ev);
	/// The keys, the work of the selected tool and the wheel, for events that no window took.
	void interactive_event(const event_t &ev);
	/// Moves the map cursor and drives the selected tool's move().
	void move_cursor(const event_t &ev);
	/// Scrolls the view by the mouse movement of a drag.
	void move_view(const event_t &ev);

	/// A single-player game is saved when the player leaves it, by any way, so that the next start goes on from
	/// there; a server stopped by a signal, or one told to by server_save_game_on_quit, keeps a restore save that
	/// its next start goes on from.
	static void save_on_quit();

private:

	viewport_t *viewport;
	/// A left drag reaches the tool's move().
	bool is_dragging = false;
	/// The view is being scrolled with the left button (the query tool).
	bool left_drag = false;
	/// The buttons of the last event that moved the cursor.
	int last_buttons = 0;
};
