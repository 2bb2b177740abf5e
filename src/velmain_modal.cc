#include <algorithm>
#include <utility>

#include "dataobj/environment.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "gui/gui_frame.h"
#include "gui/help_frame.h"
#include "gui/velwin.h"
#include "veldebug.h"
#include "velevent.h"
#include "velintr.h"
#include "velmain.h"
#include "velsys.h"
#include "velworld.h"

namespace {

constexpr int STEP_EVERY = 5;

bool is_quit(const event_t &ev)
{
	return ev.event_class == EVC_SYSTEM && ev.event_code == SYS_QUIT;
}

/// Keeps the world running at the configured frame rate behind the window.
void run_with_world(gui_frame_t *frame, karte_t *world, bool (*test)(), event_t &ev)
{
	world->set_pause(false);
	world->reset_interaction();
	world->reset_timer();
	const uint32 frame_ms = std::max<uint32>(1000 / std::max<uint32>(env_t::fps, 1), 25);
	uint32 clock = dr_time();
	int countdown = STEP_EVERY;

	while (win_is_open(frame) && !env_t::quit_velmardon) {
		if (test()) {
			return;
		}
		do {
			win_poll_event(&ev);
			// The main toolbar cannot be reached from here.
			ev.mouse_y = std::max<sint32>(ev.mouse_y, env_t::iconsize.h);
			ev.click_y = std::max<sint32>(ev.click_y, env_t::iconsize.h);
			if (ev.event_class == EVC_KEY && ev.event_code == KEY_F1) {
				if (gui_frame_t *top = win_get_top(); top && top->get_help_filename()) {
					help_frame_t::open_help_on(top->get_help_filename());
				}
				continue;
			}
			check_pos_win(&ev);
			if (is_quit(ev)) {
				env_t::quit_velmardon = true;
				break;
			}
			dr_sleep(5);
		} while (dr_time() - clock < frame_ms);

		world->sync_step(frame_ms, true, true);
		if (countdown == 0) {
			intr_set_last_time(clock);
			world->step();
			countdown = STEP_EVERY;
		}
		else {
			countdown--;
		}
		if (!win_is_open(frame)) {
			return;
		}
		clock += frame_ms;
	}
}

void fill_screen()
{
	display_fillbox_wh_rgb(0, 0, display_get_width(), display_get_height(), color_idx_to_rgb(COL_BLACK), true);
}

/// Only redraws the window: there is no world yet.
void run_alone(gui_frame_t *frame, bool (*test)(), event_t &ev)
{
	display_show_pointer(true);
	display_show_load_pointer(false);
	fill_screen();
	while (win_is_open(frame) && !env_t::quit_velmardon) {
		if (test()) {
			break;
		}
		dr_sleep(50);
		if (test()) {
			break;
		}
		const scr_coord pos = win_get_pos(frame);
		dr_prepare_flush();
		frame->draw(pos, frame->get_windowsize());
		dr_flush();

		display_poll_event(&ev);
		if (ev.event_class == EVC_KEY) {
			// A key that came while the window was drawn goes to the test first: it may be the one that ends the
			// dialogue. A test that leaves it puts it back, and the window gets it.
			queue_event_first(new event_t(ev));
			if (test()) {
				break;
			}
			display_poll_event(&ev);
		}
		if (ev.event_class == EVC_SYSTEM) {
			if (ev.event_code == SYS_RESIZE) {
				velgraph_resize(ev.size_w, ev.size_h);
				fill_screen();
				frame->draw(win_get_pos(frame), frame->get_windowsize());
				dr_flush();
			}
			else if (ev.event_code == SYS_QUIT) {
				env_t::quit_velmardon = true;
				break;
			}
		}
		else {
			check_pos_win(&ev);
		}
	}
	display_show_load_pointer(true);
	fill_screen();
	dr_flush();
}

} // namespace

void modal_dialogue(gui_frame_t *frame, long magic, karte_t *world, bool (*test)())
{
	if (display_get_width() == 0) {
		dbg->error("modal_dialogue", "called without a display driver => nothing will be shown!");
		env_t::quit_velmardon = true;
		return;
	}
	const bool suspended = std::exchange(env_t::autosave_suspended, true);
	const scr_size size = frame->get_windowsize();
	if (create_win((display_get_width() - size.w) / 2, (display_get_height() - size.h) / 2, frame, w_info, magic) < 0) {
		env_t::autosave_suspended = suspended;
		return; // refused and deleted by a full window stack
	}

	event_t ev;
	if (world) {
		run_with_world(frame, world, test, ev);
	}
	else {
		run_alone(frame, test, ev);
	}
	// The release of the click that ended the dialogue must not reach the next window.
	if (ev.event_class == EVC_PRESS && ev.event_code == BUTTON_LEFT) {
		do {
			display_get_event(&ev);
		} while (!(ev.event_class == EVC_RELEASE && ev.event_code == BUTTON_LEFT) && ev.event_class != EVC_SYSTEM);
	}
	env_t::autosave_suspended = suspended;
}
