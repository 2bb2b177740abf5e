/*
 * Drains the event queue, turns input that no window claims into scrolling, cursor movement, tool
 * work, key commands and zoom, and writes the saves made on quitting. check_events() polls and
 * hands each event to process_event(), which deals with quitting, windows and view drags. Then
 * move_cursor() runs before interactive_event(), so that a click works the tool at the position
 * the cursor has just taken. A left drag that scrolls has its event code set to 0, which keeps it
 * away from the tool. Between events the state lives in the drag flags, the last buttons and the
 * world's cursor.
 */
#include "velinteraction.h"

#include <array>
#include <cassert>
#include <string>
#include <utility>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/scenario.h"
#include "descriptor/sound_desc.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/gui_frame.h"
#include "gui/help_frame.h"
#include "gui/velwin.h"
#include "obj/zeiger.h"
#include "player/velplayer.h"
#include "script/script_changes.h"
#include "utils/quit_signal.h"
#include "utils/velrandom.h"
#include "veldebug.h"
#include "velevent.h"
#include "velsound.h"
#include "velsys.h"
#include "velticker.h"
#include "veltool.h"
#include "velversion.h"
#include "velworld.h"

namespace {

constexpr uint16 QUERY_TOOL = tool_t::GENERAL_TOOL | 0;

// Tools are kept per player, so this is the active player's tool. Callers test the result for
// null.
tool_t *selected_tool(const karte_t *world)
{
	return world->get_tool(world->get_active_player_nr());
}

void play_click_sound()
{
	const sint16 id = sound_desc_t::compatible_sound_id[9];
	// A negative id means that there is no such sound, and it must not reach the unsigned cast.
	if (id >= 0) {
		sound_play(uint16(id), 255, TOOL_SOUND);
	}
}

/// The view keys: the tile steps of the view.
bool view_step(int code, koord &step)
{
	// The digits act like a number pad laid over the diagonal map, so a straight screen direction
	// changes both coordinates. Key 8 is the sum of its neighbours 7 and 9: (-1, 0) + (0, -1) =
	// (-1, -1). For other keys step is left untouched.
	switch (code) {
	case '1':
		step = koord(0, 1);
		return true;
	case '2':
	case KEY_DOWN:
		step = koord(1, 1);
		return true;
	case '3':
		step = koord(1, 0);
		return true;
	case '4':
	case KEY_LEFT:
		step = koord(-1, 1);
		return true;
	case '6':
	case KEY_RIGHT:
		step = koord(1, -1);
		return true;
	case '7':
		step = koord(-1, 0);
		return true;
	case '8':
	case KEY_UP:
		step = koord(-1, -1);
		return true;
	case '9':
		step = koord(0, -1);
		return true;
	default:
		return false;
	}
}

} // namespace

// The viewport is fetched once and kept, while the other methods read karte_t::world anew on each
// call.
interaction_t::interaction_t() : viewport(karte_t::world ? karte_t::world->get_viewport() : nullptr)
{
	assert(viewport && "viewport");
}

void interaction_t::move_view(const event_t &ev)
{
	// The offset moves against the mouse travel. A drag from x 100 to 110 with a scroll_multi of 2
	// gives a delta of 20, which is taken off the x offset.
	const koord delta((ev.mouse_x - ev.click_x) * env_t::scroll_multi, (ev.mouse_y - ev.click_y) * env_t::scroll_multi);
	viewport->change_world_position(viewport->get_world_position(), sint16(viewport->get_x_off() - delta.x),
	    sint16(viewport->get_y_off() - delta.y));
	// The pointer goes back to the click point, so the next drag event measures from there again.
	// Otherwise travel that has already been applied would be added a second time.
	if (delta != koord(0, 0)) {
		move_pointer(ev.click_x, ev.click_y);
	}
}

void interaction_t::move_cursor(const event_t &ev)
{
	const script_changes_t::hold_t hold;
	karte_t *world = karte_t::world;
	zeiger_t *cursor = world->get_zeiger();
	if (!cursor) {
		return;
	}
	tool_t *tool = selected_tool(world);
	player_t *player = world->get_active_player();
	const scr_coord pointer(ev.mouse_x, ev.mouse_y);
	koord3d pos = viewport->get_new_cursor_position(pointer, tool && tool->is_grid_tool());
	// For a tool that picks stops, a stop found under the pointer wins over the ground position;
	// if there is none, pos stays as it was.
	if (tool && tool->picks_stops()) {
		if (const koord3d stop = viewport->get_stop_on_screen_coordinate(pointer); stop != koord3d::invalid) {
			pos = stop;
		}
	}
	// With no valid position the cursor is still updated, but the tool is not driven.
	// interactive_event() tests for the same value before it works a tool.
	if (pos == koord3d::invalid) {
		cursor->change_pos(pos);
		return;
	}
	// Movement inside one tile must not repeat the tool's move(). The buttons are compared as
	// well, because a drag can begin on the tile where the cursor already stands.
	if (pos != cursor->get_pos() || ev.buttons != last_buttons) {
		last_buttons = ev.buttons;
		const koord3d prev = cursor->get_pos();
		cursor->change_pos(pos);
		if (tool && !tool->move_has_effects()) {
			is_dragging = false;
		}
		else if (tool && (!env_t::networkmode || tool->is_move_network_save(player))) {
			// Set before check_pos() and move() so that both see the modifier keys, and cleared
			// after them so that a later call does not inherit them.
			tool->flags = uint8(event_get_last_control_shift() | tool_t::WFL_LOCAL);
			if (tool->check_pos(player, pos) == nullptr) {
				const scenario_t *scenario = world->get_scenario();
				// Without a scripted scenario each tile is allowed; otherwise the scenario decides
				// for this player, tool and tile.
				const auto allowed = [&](koord3d at) {
					return !scenario || !scenario->is_scripted() ||
					    !scenario->is_work_allowed_here(player, tool->get_id(), sint16(tool->get_waytype()), at);
				};
				if (ev.buttons == 0) {
					is_dragging = false;
				}
				else if (ev.event_class == EVC_DRAG && !is_dragging && prev != koord3d::invalid &&
				    tool->check_pos(player, prev) == nullptr) {
					// The tile the cursor came from decides whether the drag may begin. With prev
					// at 5,5 and pos at 6,5 the tool gets 5,5 first and then, if allowed, 6,5.
					// When both are the same tile, it gets that tile just once.
					is_dragging = allowed(prev);
					// The drag starts on the pressed tile, which the pointer has left already.
					if (is_dragging && prev != pos) {
						tool->move(player, 1, prev);
					}
				}
				// A forbidden tile is left out without ending the drag, which carries on at the
				// next allowed tile.
				if (is_dragging && allowed(pos)) {
					tool->move(player, 1, pos);
				}
				else if (ev.event_class == EVC_MOVE && ev.buttons == 0 && allowed(pos)) {
					// Between the two clicks of a two-click tool the preview follows the pointer.
					if (auto *two_click = dynamic_cast<two_click_tool_t *>(tool);
					    two_click && !two_click->is_first_click()) {
						two_click->move(player, 0, pos);
					}
				}
			}
			tool->flags = 0;
		}
	}
	if (!(ev.buttons & (BUTTON_LEFT | BUTTON_RIGHT | BUTTON_MIDDLE))) {
		world->restart_ambient_wait(dr_time(), 13000);
	}
}

void interaction_t::interactive_event(const event_t &ev)
{
	// A tool's scripts may ask to remove the clicking company; it is told the tool's result first.
	const script_changes_t::hold_t hold;
	karte_t *world = karte_t::world;
	// Keys, the left release and the wheel are of different event classes, so at most one of the
	// three parts below acts on an event.
	if (ev.event_class == EVC_KEY) {
		const int code = int(ev.event_code);
		// Code 0 is a key without meaning or a release, which comes with every key press.
		if (code != 0) {
			dbg->message("interaction_t::interactive_event()", "Keyboard event with code %d '%c'", code,
			    code >= 32 && code <= 126 ? code : '?');
		}
		const bool ctrl = event_get_last_control_shift() & MODIFIER_CONTROL;
		koord step;
		// Enter and Backspace are taken here only without Ctrl. With Ctrl they fall through to the
		// search of the tool keys.
		if (code == 0 || (code == KEY_ENTER && !ctrl)) {
			// nothing
		}
		else if (code == KEY_BACKSPACE && !ctrl) {
			play_click_sound();
			destroy_all_win(false);
		}
		else if (code == KEY_ESCAPE || code == KEY_DELETE) {
			destroy_win(win_get_top());
		}
		else if (view_step(code, step)) {
			viewport->change_world_position(viewport->get_world_position() + step, 0, 0);
			world->set_dirty();
		}
		else if (code == KEY_F1) {
			// The help of the top window has priority; the first dialog tool is the fallback when
			// no window names a help file.
			if (gui_frame_t *top = win_get_top(); top && top->get_help_filename()) {
				help_frame_t::open_help_on(top->get_help_filename());
			}
			else if (!tool_t::dialog_tool.empty() && tool_t::dialog_tool[0]) {
				world->set_tool(tool_t::dialog_tool[0], world->get_active_player());
			}
		}
		else {
			bool found = false;
			// The first tool with a matching command_key wins. Keys used further up do not get
			// this far: a tool bound to '4' would not be selected, because view_step() takes that
			// key.
			for (tool_t *tool : tool_t::char_to_tool) {
				if (tool->command_key == code) {
					world->set_tool(tool, world->get_active_player());
					found = true;
					break;
				}
			}
			if (!found) {
				help_frame_t::open_help_on("keys.txt");
			}
		}
	}
	const int bottom = display_get_height() - 16 - (ticker::empty() ? large_font_total_height + 3 : 0);
	if (ev.event_class == EVC_RELEASE && ev.event_code == BUTTON_LEFT && ev.mouse_y < bottom) {
		dbg->message("interaction_t::interactive_event(event_t &ev)", "calling a tool");
		zeiger_t *cursor = world->get_zeiger();
		// The tool works at the world's cursor, not at the mouse position in the event, so the
		// cursor must have been moved for this release beforehand.
		const koord3d pos = world->get_cursor_pos();
		if (cursor && world->is_within_grid(pos.get_2d()) && pos != koord3d::invalid) {
			player_t *player = world->get_active_player();
			tool_t *tool = selected_tool(world);
			if (tool) {
				// An error from check_pos() skips call_work() and is reported to the player in the
				// same way as an error from the work itself.
				const char *err = tool->check_pos(player, pos);
				bool suspended = false;
				if (!err) {
					tool->flags = uint8(event_get_last_control_shift());
					err = world->call_work(tool, player, pos, suspended);
				}
				// For a suspended call err is not reported and the cursor stays where it is. The
				// flags are cleared in either case.
				if (!suspended) {
					if (player) {
						player->tell_tool_result(tool, pos, err);
					}
					// The work can change the ground under the mouse, so the position is computed
					// again and the cursor follows without waiting for the next mouse movement.
					if (!err && tool->update_pos_after_use()) {
						const koord3d again =
						    viewport->get_new_cursor_position(scr_coord(ev.mouse_x, ev.mouse_y), tool->is_grid_tool());
						if (again != cursor->get_pos() && again != koord3d::invalid) {
							cursor->set_pos(again);
							cursor->set_flag(obj_t::dirty);
						}
					}
				}
				tool->flags = 0;
			}
		}
	}
	if (ev.event_class == EVC_PRESS && (ev.event_code == WHEEL_UP || ev.event_code == WHEEL_DOWN)) {
		const koord3d pos = world->get_cursor_pos();
		if (pos != koord3d::invalid) {
			// The screen position is taken before zooming, because the zoom changes it. Handing it
			// to change_world_position() afterwards keeps the cursor's tile at the same spot on
			// the screen, and the viewport has to learn the new metrics before that.
			const scr_coord before = viewport->get_screen_coord(pos);
			if (win_change_zoom_factor(ev.event_code == WHEEL_UP)) {
				viewport->metrics_updated();
				viewport->change_world_position(pos, koord(0, 0), before);
				move_cursor(ev);
				world->set_dirty();
			}
		}
	}
}

void interaction_t::save_on_quit()
{
	karte_t *world = karte_t::world;
	if (!world) {
		return;
	}
	const bool restore_ui = env_t::restore_UI;
	// A stop signal is saved for once: the main loop that saw it and the quit that follows both come here.
	static bool saved_for_signal = false;
	const bool signalled = quit_signal_received() && !saved_for_signal;
	if (env_t::server && (env_t::server_save_game_on_quit || signalled)) {
		// Both triggers are used up before anything is written, so a second call during the same
		// quit does not write the server files again.
		env_t::server_save_game_on_quit = false;
		saved_for_signal = saved_for_signal || quit_signal_received();
		if (env_t::user_dir) {
			dr_chdir(env_t::user_dir);
		}
		char name[64];
		snprintf(name, sizeof(name), "server%d-pwdhash.sve", int(env_t::server));
		loadsave_t file;
		// The hashes go into a file of their own while the players still have them, so this must
		// come before the loop that clears them. A failure is logged and the restore save is still
		// attempted.
		if (file.wr_open(name, loadsave_t::zipped, 1, "hashes", SAVEGAME_VERSION)) {
			world->rdwr_player_password_hashes(&file);
			file.close();
		}
		else {
			dbg->error("interaction_t::save_on_quit", "could not write %s: the companies' passwords are lost", name);
		}
		// The restore file carries no hashes; the running game keeps them for whatever saves after.
		std::array<pwd_hash_t, 15> hashes;
		for (uint8 i = 0; i < 15; i++) {
			if (player_t *player = world->get_player(i)) {
				// The copy must precede the clearing. The array is indexed by player number, so
				// both loops can skip empty player slots in the same way.
				hashes[i] = player->get_password_hash();
				player->set_password_hash(pwd_hash_t());
			}
		}
		snprintf(name, sizeof(name), "server%d-restore.sve", int(env_t::server));
		env_t::restore_UI = true;
		if (!world->save(name, false, SAVEGAME_VERSION, false)) {
			dbg->error("interaction_t::save_on_quit", "could not save the game as %s", name);
		}
		else {
			dbg->message("interaction_t::save_on_quit", "saved the game as %s", name);
		}
		env_t::restore_UI = restore_ui;
		// Runs after a failed save too, so that the running game keeps its passwords.
		for (uint8 i = 0; i < 15; i++) {
			if (player_t *player = world->get_player(i)) {
				player->set_password_hash(hashes[i]);
			}
		}
		return;
	}
	// A server's game that stays after its network game ended is not the player's own, nor the map behind a join.
	if (!env_t::reload_and_save_on_quit || env_t::networkmode || world->is_foreign()) {
		return;
	}
	// Drops the last character of objfilename, so "pak/" gives "autosave-pak.sve". The test for an
	// empty name keeps size() - 1 from wrapping around.
	const std::string name = "autosave-" +
	    env_t::objfilename.substr(0, env_t::objfilename.empty() ? 0 : env_t::objfilename.size() - 1) + ".sve";
	env_t::restore_UI = true;
	if (env_t::user_dir) {
		dr_chdir(env_t::user_dir);
	}
	world->save(name.c_str(), true, SAVEGAME_VERSION, false);
	env_t::restore_UI = restore_ui;
}

bool interaction_t::process_event(event_t &ev)
{
	if (ev.event_class == EVC_IGNORE) {
		return false;
	}
	if (ev.event_class == EVC_SYSTEM && ev.event_code == SYS_QUIT) {
		// The world's loop ends, and its caller saves the game.
		env_t::quit_velmardon = true;
		return true;
	}
	// Windows come after the quit event but before the map: what they take moves neither view nor
	// cursor and works no tool.
	if (check_pos_win(&ev)) {
		return false;
	}
	karte_t *world = karte_t::world;
	if (ev.event_class == EVC_DRAG && ev.event_code == BUTTON_RIGHT) {
		// An empty handle ends the following of a convoy, so that it does not compete with the
		// drag for the view.
		viewport->set_follow_convoi(quickstone_tpl<convoi_t>());
		move_view(ev);
	}
	else if (ev.event_class == EVC_PRESS && ev.event_code == BUTTON_RIGHT) {
		display_show_pointer(false);
	}
	else if (ev.event_class == EVC_RELEASE && ev.event_code == BUTTON_RIGHT) {
		display_show_pointer(true);
	}
	else {
		const tool_t *tool = selected_tool(world);
		// left_drag is tested next to the tool so that a scroll begun with the query tool still
		// ends properly, with the pointer shown again, if another tool is selected meanwhile.
		if (left_drag || (tool && tool->get_id() == QUERY_TOOL)) {
			if (ev.event_class == EVC_DRAG && ev.event_code == BUTTON_LEFT) {
				if (!left_drag) {
					display_show_pointer(false);
					left_drag = true;
				}
				viewport->set_follow_convoi(quickstone_tpl<convoi_t>());
				move_view(ev);
				// With code 0 the event no longer matches BUTTON_LEFT, so the test further down
				// does not pass this drag to move_cursor().
				ev.event_code = 0;
			}
			else if (ev.event_class == EVC_RELEASE && ev.event_code == BUTTON_LEFT && left_drag) {
				// The release that ends a scroll must not count as a click, and with code 0
				// interactive_event() works no tool. The class is unchanged, so move_cursor()
				// still brings the cursor up to date.
				ev.event_code = 0;
				display_show_pointer(true);
				left_drag = false;
			}
		}
	}
	// A press is left out on purpose of the drag logic: move_cursor() takes the cursor's old
	// position as the tile where a drag starts.
	if ((ev.event_class == EVC_DRAG && ev.event_code == BUTTON_LEFT) || ev.event_class == EVC_RELEASE ||
	    (ev.event_class == EVC_MOVE && ev.buttons == 0)) {
		move_cursor(ev);
	}
	interactive_event(ev);
	return false;
}

void interaction_t::check_events()
{
	// Kept in a local so that setting and clearing the random mode stay paired even if an event
	// changes networkmode.
	const bool network = env_t::networkmode;
	if (network) {
		set_random_mode(INTERACTIVE_RANDOM);
	}
	event_t ev;
	// Ends at the first EVC_NONE or when process_event() reports a quit, in which case later
	// events are not polled here. Both ways lead through the clearing of the random mode.
	do {
		win_poll_event(&ev);
		if (ev.event_class != EVC_NONE && process_event(ev)) {
			break;
		}
	} while (ev.event_class != EVC_NONE);
	if (network) {
		clear_random_mode(INTERACTIVE_RANDOM);
	}
}
