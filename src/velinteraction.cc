#include "velinteraction.h"

#include <cassert>
#include <string>
#include <utility>

#include "dataobj/environment.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/help_frame.h"
#include "gui/gui_frame.h"
#include "gui/velwin.h"
#include "utils/velrandom.h"
#include "veldebug.h"
#include "velevent.h"
#include "velsys.h"
#include "velversion.h"
#include "velworld.h"

interaction_t::interaction_t() : viewport(karte_t::world ? karte_t::world->get_viewport() : nullptr)
{
	assert(viewport && "viewport");
}

void interaction_t::move_view(const event_t &ev)
{
	const koord delta((ev.mouse_x - ev.click_x) * env_t::scroll_multi, (ev.mouse_y - ev.click_y) * env_t::scroll_multi);
	viewport->change_world_position(
	    viewport->get_world_position(), sint16(viewport->get_x_off() - delta.x), sint16(viewport->get_y_off() - delta.y));
	if (delta != koord(0, 0)) {
		move_pointer(ev.click_x, ev.click_y);
	}
}

void interaction_t::interactive_event(const event_t &ev)
{
	if (ev.event_class == EVC_KEY) {
		const int code = int(ev.event_code);
		dbg->message("interaction_t::interactive_event()", "Keyboard event with code %d '%c'", code,
		    code >= 32 && code <= 126 ? code : '?');
		switch (code) {
		case KEY_ESCAPE:
		case KEY_DELETE:
			destroy_win(win_get_top());
			break;
		case KEY_BACKSPACE:
			if (!(event_get_last_control_shift() & MODIFIER_CONTROL)) {
				destroy_all_win(false);
			}
			break;
		case KEY_F1:
			if (gui_frame_t *top = win_get_top(); top && top->get_help_filename()) {
				help_frame_t::open_help_on(top->get_help_filename());
			}
			else {
				help_frame_t::open_help_on("general.txt");
			}
			break;
		default:
			break;
		}
	}
	else if (ev.event_class == EVC_PRESS && (ev.event_code == WHEEL_UP || ev.event_code == WHEEL_DOWN)) {
		win_change_zoom_factor(ev.event_code == WHEEL_UP);
	}
}

void interaction_t::save_on_quit()
{
	karte_t *world = karte_t::world;
	if (!world || env_t::server || !env_t::reload_and_save_on_quit || env_t::networkmode) {
		// The server's restore save comes with network play.
		return;
	}
	const std::string name =
	    "autosave-" + env_t::objfilename.substr(0, env_t::objfilename.empty() ? 0 : env_t::objfilename.size() - 1) + ".sve";
	const bool restore_ui = std::exchange(env_t::restore_UI, true);
	dr_chdir(env_t::user_dir);
	world->save(name.c_str(), true, SAVEGAME_VERSION, false);
	env_t::restore_UI = restore_ui;
}

bool interaction_t::process_event(event_t &ev)
{
	if (ev.event_class == EVC_IGNORE) {
		return false;
	}
	if (ev.event_class == EVC_SYSTEM && ev.event_code == SYS_QUIT) {
		env_t::quit_velmardon = true;
		save_on_quit();
		destroy_all_win(true);
		return true;
	}
	if (check_pos_win(&ev)) {
		return false;
	}
	if (ev.event_class == EVC_DRAG && ev.event_code == BUTTON_RIGHT) {
		viewport->set_follow_convoi(quickstone_tpl<convoi_t>());
		move_view(ev);
	}
	else if (ev.event_class == EVC_PRESS && ev.event_code == BUTTON_RIGHT) {
		display_show_pointer(false);
	}
	else if (ev.event_class == EVC_RELEASE && ev.event_code == BUTTON_RIGHT) {
		display_show_pointer(true);
	}
	interactive_event(ev);
	return false;
}

void interaction_t::check_events()
{
	const bool network = env_t::networkmode;
	if (network) {
		set_random_mode(1);
	}
	event_t ev;
	do {
		win_poll_event(&ev);
		if (ev.event_class != EVC_NONE && process_event(ev)) {
			break;
		}
	} while (ev.event_class != EVC_NONE);
	if (network) {
		clear_random_mode(1);
	}
}
