// The main loop, its timing and the speed controls.
#include <algorithm>
#include <climits>

#include "dataobj/environment.h"
#include "dataobj/scenario.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/velwin.h"
#include "network/network.h"
#include "network/network_cmd.h"
#include "network/network_join.h"
#include "network/network_socket_list.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "utils/log.h"
#include "utils/quit_signal.h"
#include "utils/velrandom.h"
#include "veldebug.h"
#include "velcity.h"
#include "velconvoi.h"
#include "velevent.h"
#include "velhalt.h"
#include "velinteraction.h"
#include "velintr.h"
#include "velline.h"
#include "velsound.h"
#include "velsys.h"
#include "velworld.h"

namespace {

/// Hands the pending events to the input interaction, or without one only looks for a quit request.
bool check_events(interaction_t *interaction)
{
	if (is_display_init() && interaction) {
		interaction->check_events();
		if (env_t::quit_velmardon) {
			return true;
		}
	}
	bool quit = false;
	if (is_display_init() && !interaction) {
		// Without an interaction the events are taken from the queue and dropped until it is empty
		// or a quit request turns up.
		for (bool more = true; more && !quit;) {
			event_t ev;
			display_poll_event(&ev);
			more = ev.event_class != EVC_NONE;
			quit = ev.event_class == EVC_SYSTEM && ev.event_code == SYS_QUIT;
		}
	}
	// A stop signal that the input interaction has not seen: without a window, or before the window layer's event.
	if (quit_signal_received()) {
		interaction_t::save_on_quit();
		return true;
	}
	return quit;
}

// Depends on env_t::server alone; env_t::networkmode is not consulted.
bool is_network_game()
{
	return env_t::server != 0;
}

/// Frames a server runs back to back to make up for a stall.
constexpr uint32 MAX_CATCH_UP_FRAMES = 8;
/// How often the running game looks whether the music needs its next track.
constexpr uint32 MIDI_CHECK_MS = 1500;
/// Sixteen times the normal speed (16).
constexpr sint64 MAX_TIME_MULTIPLIER = 256;

} // namespace

// The windows are closed first so that they are not in the picture, and zoom and position are set
// before sync_step() prepares the frame that is saved. Setting finish_loop makes interactive() end
// after this pass.
void karte_t::take_commandline_snapshot()
{
	env_t::commandline_snapshot = false;
	destroy_all_win(true);
	set_zoom_factor_safe(env_t::commandline_snapshot_zoom_factor);
	viewport->metrics_updated();
	viewport->change_world_position(env_t::commandline_snapshot_world_position);
	sync_step(0, false, true);
	display_snapshot(0, 0, display_get_width(), display_get_height());
	env_t::quit_velmardon = true;
	finish_loop = true;
}

// Runs until finish_loop is set, a quit request arrives or current_month reaches quit_month. The
// result is finish_loop, so it stays false when the month limit alone ended the loop.
bool karte_t::interactive(uint32 quit_month)
{
	finish_loop = false;
	sync_steps = 0;
	sync_steps_barrier = server_sync_steps = 0;
	network_frame_count = 0;
	if (scenario && scenario->has_loading_failed()) {
		scenario->stop();
	}
	if (env_t::networkmode) {
		last_checklists.fill(checklist_t());
	}
	sint32 ms_difference = 0;
	reset_timer();
	if (env_t::server) {
		// The mode is added with |= so that a server starting paused keeps its pause flag.
		step_mode |= FIX_RATIO;
		reset_timer();
	}
	if (is_network_game() && env_t::server_announce) {
		announce_server(0);
	}
	bool quit = false;
	// Set back by one interval, so the first pass that gets this far already checks the music.
	uint32 last_midi_check = dr_time() - MIDI_CHECK_MS;
	do {
		if (step_mode == NORMAL) {
			play_ambient_sound();
		}
		if (check_events(eventmanager)) {
			quit = true;
			env_t::quit_velmardon = true;
			break;
		}
		if (load_joined_game()) {
			continue;
		}
		if (env_t::networkmode) {
			process_network_commands(&ms_difference);
			// Handling the commands can end network mode; the pass then starts again and takes the
			// local timing branch.
			if (!env_t::networkmode) {
				continue;
			}
		}
		else {
			interrupt_check("karte_t::interactive()");
			// The signed difference stays right when the millisecond counter wraps: with now 5
			// before the wrap and next_step_time 5 after it, the result is 10.
			if (const uint32 now = dr_time(); sint32(next_step_time - now) > 0) {
				dr_sleep(std::min<uint32>(MAX_SLEEP_MS, next_step_time - now));
				interrupt_check("karte_t::interactive()");
			}
		}
		const uint32 now = dr_time();
		if (now - last_midi_check >= MIDI_CHECK_MS) {
			last_midi_check = now;
			check_midi();
		}
		// The order of the cases matters. Pause comes before every mode that advances the game,
		// and the client's barrier comes before FIX_RATIO, which would otherwise carry the client
		// past the server's step.
		if (sint32(now - next_step_time) >= 0) {
			if (env_t::commandline_snapshot) {
				take_commandline_snapshot();
			}
			else if (step_mode & PAUSE_FLAG) {
				sync_step(0, false, true);
				idle_time = 100;
			}
			else if (env_t::networkmode && !env_t::server && sync_steps >= sync_steps_barrier) {
				// Not beyond the server's step.
				sync_step(0, false, true);
				next_step_time = now + fix_ratio_frame_time;
			}
			else if (step_mode & FIX_RATIO) {
				network_frame(ms_difference);
			}
			else if (step_mode == FAST_FORWARD) {
				sync_step(100, true, false);
				set_random_mode(STEP_RANDOM);
				step();
				clear_random_mode(STEP_RANDOM);
			}
			else {
				interrupt_check("karte_t::interactive()");
				set_random_mode(STEP_RANDOM);
				step();
				clear_random_mode(STEP_RANDOM);
				idle_time = (next_step_time + 7 * idle_time - dr_time()) / 8;
				interrupt_check("karte_t::interactive()");
			}
		}
		if (is_network_game() && env_t::server_announce && env_t::server_announce_interval > 0 &&
		    dr_time() - server_last_announce_time >= uint32(env_t::server_announce_interval) * 1000) {
			announce_server(1);
		}
	} while (!finish_loop && sint64(current_month) < sint64(quit_month));
	if (!quit && sint64(current_month) >= sint64(quit_month)) {
		env_t::quit_velmardon = true;
	}
	// The announcement codes follow the loop: 0 before it, 1 at each interval and 2 after it.
	if (is_network_game() && env_t::server_announce) {
		announce_server(2);
	}
	intr_enable();
	display_show_pointer(true);
	return finish_loop;
}

// Returns true whenever a join was waiting, whatever load() made of it, so the caller starts a new
// pass instead of going on with this one.
bool karte_t::load_joined_game()
{
	const char *address = network_join_t::get_joined_address();
	if (!address) {
		return false;
	}
	// The load takes the join's connection and file; a join that it did not take goes after it.
	const std::string joined = address;
	display_show_load_pointer(true);
	load(("net:" + joined).c_str());
	display_show_load_pointer(false);
	network_join_t::take_joined(joined.c_str());
	return true;
}

// Runs one frame of fixed length, with a full step() after every frames_per_step frames, and
// records a checklist for it. A server then tells its clients how far they may go. ms_difference
// is the client's timing error, carried from frame to frame by the caller.
void karte_t::network_frame(sint32 &ms_difference)
{
	const uint32 ft = fix_ratio_frame_time;
	if (env_t::server) {
		// After a stall the server catches up a few frames, not every frame it missed: the clients follow its
		// steps, and hundreds at once would stall it again.
		if (const uint32 now = dr_time(); sint32(now - next_step_time) > sint32(MAX_CATCH_UP_FRAMES * ft)) {
			// With frames of 100 ms, a delay of 5000 ms is cut to 800 ms.
			next_step_time = now - MAX_CATCH_UP_FRAMES * ft;
		}
		next_step_time += ft;
		network_new_step();
	}
	else {
		const uint32 now = dr_time();
		if (sint32(now - next_step_time) > 0) {
			ms_difference += sint32(now - next_step_time);
			next_step_time = now;
		}
		// A tenth of the error is worked off per frame, within limits. With ft 100 and an error of
		// 300, c is 30: the next frame comes after 70 ms and 270 remain. An error of 2000 is
		// clamped to 800, which gives a wait of 20 ms; a large negative one gives 120 ms.
		const sint32 c = std::clamp<sint32>(ms_difference, -2 * sint32(ft), 8 * sint32(ft)) / 10;
		next_step_time += ft - c;
		ms_difference -= c;
	}
	// A multiplier of 16 is normal speed, so 32 passes twice the frame's length as game time.
	sync_step(ft * time_multiplier / 16, true, true);
	if (++network_frame_count == settings.frames_per_step) {
		set_random_mode(STEP_RANDOM);
		step();
		clear_random_mode(STEP_RANDOM);
		network_frame_count = 0;
	}
	// Derived from steps, not counted separately: 4 frames per step, 10 steps and 3 further frames
	// give 43.
	sync_steps = settings.frames_per_step * steps + network_frame_count;
	// A ring of 64 entries: sync step 130 goes to slot 2 and overwrites the record of step 66.
	checklist_t &check = last_checklists[sync_steps % 64];
	check.random_seed = get_random_seed();
	check.halt_entry = halthandle_t::get_next_index();
	check.line_entry = linehandle_t::get_next_index();
	check.convoy_entry = convoihandle_t::get_next_index();
	if (!env_t::server || !env_t::networkmode) {
		return;
	}
	const sint64 lag = sint64(dr_time()) - sint64(next_step_time);
	const uint32 between = std::max<uint32>(env_t::server_sync_steps_between_checks, 1);
	// A check with the checklist goes out at every multiple of between, and also at the end of a
	// full step when the server lags by more than half its frames ahead. Other frames send the
	// plain step message. The minimum of 1 for between prevents a division by zero.
	if ((network_frame_count != 0 || lag <= sint64(ft * env_t::server_frames_ahead / 2)) && sync_steps % between != 0) {
		network_send_all(new nwc_step_t(sync_steps, map_counter), true);
	}
	else {
		if (lag > sint64(ft * settings.frames_per_step)) {
			dbg->warning("karte_t::interactive", "server lagging by %lli", static_cast<long long>(lag));
		}
		network_send_all(new nwc_check_t(sync_steps + 1, map_counter, check, sync_steps), true);
	}
	// A join in progress, shown by a pending client other than -1, holds the automatic pause back.
	if (nwc_join_t::pending_join_client == -1 && env_t::pause_server_no_clients &&
	    socket_list_t::get_playing_clients() == 0 && !is_paused()) {
		set_pause(true);
	}
}

void karte_t::play_ambient_sound()
{
	const uint32 now = dr_time();
	last_interaction = now;
	if (now - mouse_rest_time <= sound_wait_time) {
		return;
	}
	const koord3d at = get_cursor_pos();
	if (const planquadrat_t *plan = access(at.get_2d())) {
		const uint16 id = get_sound_id(plan->get_boden_in_hoehe(at.z));
		if (id != NO_SOUND_SAMPLE) {
			sound_play(id, 255, AMBIENT_SOUND);
		}
	}
	// The wait doubles even if nothing was played. Counted from the same mouse_rest_time, the
	// attempts come after 13, 26 and 52 seconds.
	sound_wait_time *= 2;
}

// Has to follow a change of step_mode, since the frame time, next step and interrupt state are set
// here for the new mode. While paused only the common clocks are reset and interrupts go off; the
// rest waits until the pause ends.
void karte_t::reset_timer()
{
	const uint32 now = dr_time();
	mouse_rest_time = now;
	sound_wait_time = 13000;
	intr_set_last_time(now);
	if (is_network_game() && !(step_mode & PAUSE_FLAG)) {
		step_mode = FIX_RATIO;
	}
	last_interaction = last_timer_reset = now;
	last_step_ticks = ticks;
	last_step_nr.fill(steps);
	if (step_mode & PAUSE_FLAG) {
		intr_disable();
	}
	else if (step_mode == FAST_FORWARD) {
		next_step_time = now + 1;
		idle_time = 0;
		set_frame_time(100);
		time_multiplier = 16;
		intr_enable();
	}
	else if (step_mode == FIX_RATIO) {
		last_frame_idx = 0;
		// The clamp keeps a frame between 10 and 200 ms and rules out a division by zero.
		fix_ratio_frame_time = 1000 / std::clamp<uint32>(settings.frames_per_second, 5, 100);
		next_step_time = now + fix_ratio_frame_time;
		set_frame_time(fix_ratio_frame_time);
		intr_disable();
		tile_counter = 0;
		pending_season_recheck = pending_snowline_recheck = 1;
	}
	else {
		last_frame_ms.fill(now);
		last_frame_idx = 0;
		step_rate = 60;
		set_frame_time(1000 / std::max<uint32>(env_t::fps, 1));
		// At the normal multiplier of 16 the first step is due after 200 ms, at 32 after 100 ms.
		next_step_time = now + 3200 / std::max<sint32>(time_multiplier, 1);
		intr_enable();
	}
	dbg->message("karte_t::reset_timer()", "called, mode=$%X", step_mode);
}

void karte_t::reset_interaction()
{
	last_interaction = dr_time();
}

void karte_t::update_frame_sleep_time()
{
	const uint32 now = dr_time();
	last_frame_ms[last_frame_idx] = now;
	last_frame_idx = (last_frame_idx + 1) % 32;
	const uint32 fps = std::max<uint32>(env_t::fps, 1);
	// After the advance the index points at the oldest of the 32 times. realFPS is kept in
	// sixteenths of a frame per second: a span of 1280 ms gives 400, which is 25 frames per
	// second.
	if (const uint32 d = now - last_frame_ms[last_frame_idx]; sint32(d) > 0) {
		realFPS = 512000 / d;
	}
	else {
		step_rate = 60;
		realFPS = 16 * fps;
	}
	if (step_mode & PAUSE_FLAG) {
		next_step_time = now + 1000 / fps;
		idle_time = 100;
		return;
	}
	if (step_mode == FIX_RATIO) {
		step_rate = realFPS / 16;
		return;
	}
	const sint16 raster = tile_raster_width;
	if (step_mode == FAST_FORWARD) {
		if (get_frame_time() > std::max<uint32>(1000 / fps, 100)) {
			reduce_frame_time();
		}
		else {
			increase_frame_time();
		}
		env_t::simple_drawing = env_t::simple_drawing_fast_forward || env_t::simple_drawing_normal >= raster;
		return;
	}
	const uint32 newest = last_step_nr[(steps + 31) % 32], oldest = last_step_nr[steps % 32];
	if (const uint32 t = newest - oldest; sint32(t) > 0) {
		step_rate = 320000 / t;
	}
	// Both sides are in sixteenths, so 16 * fps is the target. At 25 fps, a value above 425 lowers
	// the simple drawing threshold by one, below 375 raises it by one, and below 200 lifts it past
	// the tile width at once.
	if (realFPS > 17 * fps) {
		if (env_t::simple_drawing_normal > env_t::simple_drawing_default) {
			env_t::simple_drawing_normal--;
		}
	}
	else if (realFPS < 8 * fps) {
		env_t::simple_drawing_normal = std::max<sint16>(env_t::simple_drawing_normal, raster + 1);
	}
	else if (realFPS < 15 * fps) {
		if (env_t::simple_drawing_normal <= raster * 3 / 2) {
			env_t::simple_drawing_normal++;
		}
	}
	else if (idle_time > 0 && env_t::simple_drawing_normal > env_t::simple_drawing_default) {
		env_t::simple_drawing_normal--;
	}
	env_t::simple_drawing = env_t::simple_drawing_normal >= raster;
	const uint32 g = now - last_interaction;
	if (g > 500) {
		set_frame_time(get_frame_time() + 1);
		if (g > 5000 && tile_raster_width <= 31) {
			if (zoom_factor_up() && viewport) {
				viewport->metrics_updated();
			}
			set_dirty();
			// Setting the time back by only 1000 ms keeps the idle state, and the next zoom step
			// follows after a little over four more seconds without interaction.
			last_interaction = now - 1000;
		}
	}
	else if (g > 100) {
		for (int i = 0; i < 4; i++) {
			increase_frame_time();
		}
	}
	else if (realFPS > 17 * fps) {
		increase_frame_time();
	}
	else if (realFPS >= 16 * fps) {
	}
	else if (16000 / get_frame_time() >= 2 * realFPS) {
		set_frame_time(500 / std::max<uint32>(realFPS / 16, 1));
		next_step_time = now;
	}
	else if (realFPS < 8 * fps) {
		set_frame_time(get_frame_time() - 1);
		next_step_time = now;
	}
	else {
		reduce_frame_time();
	}
}

sint32 karte_t::get_time_multiplier() const
{
	return step_mode == FAST_FORWARD ? env_t::max_acceleration : time_multiplier;
}

// In fast forward a sum below 3 is ignored, otherwise the multiplier is clamped. Outside fast
// forward the call also ends a pause, as the mode goes back to NORMAL; for a server reset_timer()
// turns that into FIX_RATIO.
void karte_t::change_time_multiplier(sint32 delta)
{
	// The change may come from another machine: the sums stay in range.
	if (step_mode == FAST_FORWARD) {
		if (const sint64 sum = sint64(env_t::max_acceleration) + delta; sum >= 3) {
			env_t::max_acceleration = sint16(std::min<sint64>(sum, INT16_MAX));
		}
		return;
	}
	time_multiplier = sint32(std::clamp<sint64>(sint64(time_multiplier) + delta, 1, MAX_TIME_MULTIPLIER));
	if (step_mode != NORMAL) {
		step_mode = NORMAL;
		reset_timer();
	}
}

void karte_t::set_pause(bool pause)
{
	if (bool(step_mode & PAUSE_FLAG) == pause) {
		return;
	}
	// Only the pause bit flips, so the mode beneath it is back when the pause ends.
	step_mode ^= PAUSE_FLAG;
	if (pause) {
		intr_disable();
	}
	else {
		reset_timer();
	}
}

void karte_t::set_fast_forward(bool ff)
{
	if (is_network_game()) {
		return;
	}
	// The exact comparisons leave a paused game alone, since its step_mode also carries the pause
	// flag.
	if (ff && step_mode == NORMAL) {
		step_mode = FAST_FORWARD;
		reset_timer();
	}
	else if (!ff && step_mode == FAST_FORWARD) {
		step_mode = NORMAL;
		reset_timer();
	}
}

void karte_t::step_month(sint16 months)
{
	for (sint16 i = 0; i < months; i++) {
		new_month();
	}
	reset_timer();
}

void karte_t::step_year()
{
	dbg->message("karte_t::step_year()", "called");
	current_month += 12;
	last_year++;
	reset_timer();
	recalc_average_speed();
	// The factor depends on last_year, so it is set after the year advances and before the cities
	// work out their targets again.
	koord::locality_factor = settings.get_locality_factor(static_cast<sint16>(last_year));
	for (stadt_t *city : cities) {
		city->recalc_target_cities();
		city->recalc_target_attractions();
	}
	// The vehicles are a year older and worth less; a load values them so, and the running game must too.
	for (auto &player : players) {
		if (player) {
			player->calc_assets();
			player->get_finance()->calc_finance_history();
		}
	}
}
