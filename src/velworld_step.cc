// The per-frame step with its three lists, and the periodic world step.
#include <algorithm>
#include <cassert>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/powernet.h"
#include "dataobj/scenario.h"
#include "dataobj/translator.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "network/network_cmd.h"
#include "network/network_socket_list.h"
#include "obj/transformer.h"
#include "player/velplayer.h"
#include "script/script_changes.h"
#include "utils/cbuffer_t.h"
#include "utils/log.h"
#include "utils/velrandom.h"
#include "vehicle/velvehicle.h"
#include "velcity.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velfab.h"
#include "velhalt.h"
#include "velintr.h"
#include "velsys.h"
#include "velticker.h"
#include "veltool.h"
#include "velworld.h"

namespace {

/// The snow share in percent for each month, January first.
constexpr sint32 mfactor[12] = {99, 95, 80, 50, 25, 10, 0, 5, 20, 35, 65, 85};
constexpr uint8 month_to_season[12] = {2, 2, 2, 3, 3, 0, 0, 0, 0, 1, 1, 2};

// The longest time one call may take in: karte_t::sync_step() cuts a larger delta down to it,
// while karte_t::step() in NORMAL mode leaves out the step instead.
constexpr uint32 MAX_SYNC_DELTA = 10000;

/// The playing clients that the last world step saw.
uint32 last_clients = 0;

} // namespace

// Sync lists

void karte_t::sync_list_t::add(sync_steppable *obj)
{
	// The walk in sync_step() reads the count anew on each pass, so an object added meanwhile
	// could be stepped in the very frame that made it.
	assert(!sync_step_running);
	list.append(obj);
}

void karte_t::sync_list_t::remove(sync_steppable *obj)
{
	// During the walk this is accepted for the object being deleted. sync_step() closes the gap
	// itself; taking the entry out here too would make its pop_back() drop a second object.
	if (sync_step_running) {
		assert(obj == currently_deleting);
		return;
	}
	list.remove(obj);
}

bool karte_t::sync_list_t::is_contained(const sync_steppable *obj) const
{
	return std::find(list.begin(), list.end(), obj) != list.end();
}

void karte_t::sync_list_t::clear()
{
	list.clear();
	currently_deleting = nullptr;
	sync_step_running = false;
}

// Steps the objects in list order. SYNC_DELETE deletes the object and drops its entry; any other
// result than SYNC_OK drops the entry and leaves the object alive. A drop changes the order, so it
// cannot be told from the map and save_sync_order() writes it out.
void karte_t::sync_list_t::sync_step(uint32 delta_t)
{
	sync_step_running = true;
	currently_deleting = nullptr;
	for (uint32 i = 0; i < list.get_count();) {
		sync_steppable *obj = list[i];
		const sync_steppable::sync_result result = obj->sync_step(delta_t);
		if (result == sync_steppable::SYNC_OK) {
			i++;
			continue;
		}
		if (result == sync_steppable::SYNC_DELETE) {
			// Set before the delete, so that a remove() call from the destructor passes its
			// assertion.
			currently_deleting = obj;
			delete obj;
			currently_deleting = nullptr;
		}
		// The last entry fills the gap and waits for the next call.
		const uint32 last = list.get_count() - 1;
		// With A, B, C, D and B dropped, D moves to place 1 and the list is A, D, C; i goes on to
		// 2, so C is next and D misses this call.
		if (i < last) {
			list[i] = list[last];
		}
		list.pop_back();
		i++;
	}
	sync_step_running = false;
}

// The per-frame step

void karte_t::sync_step(uint32 delta_t, bool do_sync_step, bool display)
{
	set_random_mode(SYNC_STEP_RANDOM);
	if (do_sync_step) {
		if (delta_t > MAX_SYNC_DELTA) {
			dbg->error("karte_t::sync_step()", "delta_t too large: %li", static_cast<long>(delta_t));
			delta_t = MAX_SYNC_DELTA;
		}
		// The time moves before the lists run, so objects that read it see the new frame. After
		// the cut above, a delta of 25000 adds 10000 and the rest is lost.
		ticks += delta_t;
		set_random_mode(INTERACTIVE_RANDOM);
		sync_buildings.sync_step(delta_t);
		sync_eyecandy.sync_step(delta_t);
		clear_random_mode(INTERACTIVE_RANDOM);
		sync_list.sync_step(delta_t);
		ticker::update();
	}
	if (display) {
		for (int i = 0; i < MAX_PLAYER_COUNT - 1; i++) {
			if (players[i]) {
				players[i]->age_messages(delta_t);
			}
		}
		const convoihandle_t followed = viewport ? viewport->get_follow_convoi() : convoihandle_t();
		const vehicle_t *front = followed.is_bound() ? followed->front() : nullptr;
		if (front && front->get_pos() != koord3d::invalid) {
			// The first vehicle in the middle of the view, wherever it stands within its tile.
			int x = 0, y = 0;
			// The offsets are reckoned for tiles 64 wide and scaled to the current raster below:
			// at a width of 128 an offset of 10 becomes 20, negated to shift the view against it.
			front->get_screen_offset(x, y, 64);
			const sint32 dx = x + front->get_xoff();
			const sint32 dy = y + front->get_yoff() - front->get_pos().z * env_t::pak_tile_height_step;
			viewport->change_world_position(front->get_pos().get_2d(), sint16(-((dx * tile_raster_width) >> 6)),
			    sint16(-((dy * tile_raster_width) >> 6)));
		}
		if (env_t::follow_convoi_underground && front && front->get_pos() != koord3d::invalid) {
			const koord3d at = front->get_pos();
			const grund_t *surface = lookup_kartenboden(at.get_2d());
			const uint8 old_mode = grund_t::underground_mode;
			const sint8 old_level = grund_t::underground_level;
			if (surface && surface->get_hoehe() > at.z) {
				grund_t::set_underground_mode(env_t::follow_convoi_underground, at.z);
			}
			else {
				grund_t::set_underground_mode(grund_t::ugm_none, 0);
			}
			if (old_mode != grund_t::ugm_none ||
			    (grund_t::underground_mode != grund_t::ugm_none && grund_t::underground_level != old_level)) {
				update_underground();
			}
		}
		intr_refresh_display(false);
		update_frame_sleep_time();
	}
	clear_random_mode(SYNC_STEP_RANDOM);
}

// The world step

void karte_t::step()
{
	const uint32 now = dr_time();
	// Taken before the overflow reset can shrink ticks; the difference to last_step_ticks would
	// otherwise wrap to a huge value.
	const uint32 delta_t = ticks - last_step_ticks;
	// One call begins at most one month; if ticks lie several months ahead, the following steps
	// catch up one by one.
	if (ticks > next_month_ticks) {
		if (next_month_ticks > UINT32_MAX - ticks_per_world_month) {
			dbg->warning("karte_t::step()", "Ticks were overflowing => reset");
			ticks %= ticks_per_world_month;
			next_month_ticks %= ticks_per_world_month;
		}
		next_month_ticks += ticks_per_world_month;
		new_month();
	}
	if (step_mode == FAST_FORWARD) {
		const uint32 t = dr_time();
		last_step_nr[steps % 32] = t;
		uint32 r5 = step_rate;
		// Slot steps + 27 holds the time five steps back; steps + 1 is the oldest, 31 back. A gap
		// of 50 gives r5 = 20. If the clock has not moved, the old rate stays and nothing is
		// divided by zero.
		if (const uint32 d = t - last_step_nr[(steps + 27) % 32]; sint32(d) > 0) {
			r5 = 1000 / d;
		}
		if (const uint32 d = t - last_step_nr[(steps + 1) % 32]; sint32(d) > 0) {
			step_rate = 320000 / d;
		}
		const uint32 frame = get_frame_time();
		// The pause changes by one at a time: shorter when the last five steps were slow, longer
		// when the long average is high. The cap below is frame - 10, so 30 for a frame time of
		// 40.
		if (sint32(r5) < env_t::max_acceleration) {
			idle_time = idle_time > 0 ? idle_time - 1 : 0;
		}
		else if (sint32(step_rate) > 8 * env_t::max_acceleration && idle_time + 10 < frame) {
			idle_time++;
		}
		if (idle_time + 10 >= frame) {
			idle_time = frame > 10 ? frame - 10 : 0;
		}
		next_step_time = now + idle_time;
	}
	else if (step_mode == NORMAL) {
		// The rest of the step is left out and steps does not count it; moving last_step_ticks up
		// makes the next delta small again. A month begun above remains begun.
		if (delta_t > MAX_SYNC_DELTA) {
			dbg->error("karte_t::step()", "delta_t (%li) out of bounds!", static_cast<long>(delta_t));
			last_step_ticks = ticks;
			next_step_time = now + 10;
			return;
		}
		idle_time = 0;
		last_step_nr[steps % 32] = ticks;
		// A multiplier of 16 puts the next step 200 later; the lower bound of 1 keeps a zero from
		// dividing.
		next_step_time = now + 3200 / std::max<sint32>(time_multiplier, 1);
	}
	last_step_ticks = ticks;
	steps++;
	interrupt_check("karte_t::step 0");

	// Works off what recalc_season_snowline(true) queued at the end of earlier steps.
	recheck_season_snowline();
	interrupt_check("karte_t::step 1");

	// From the last, so that a convoy that leaves during its step leaves the rest of the walk as it was.
	for (uint32 i = convoi_array.get_count(); i-- > 0;) {
		// Asked again because one step can take several convoys away, which leaves i past the new
		// end.
		if (i < convoi_array.get_count()) {
			convoi_array[i]->step();
		}
		if ((i & 7) == 0) {
			interrupt_check("karte_t::step 3");
		}
	}
	sint64 citizens = 0;
	for (stadt_t *city : cities) {
		city->step(delta_t);
		citizens += city->get_finance_history_month(0, stadt_t::HIST_CITIZENS);
	}
	month_history[0][WORLD_CITIZENS] = citizens;
	for (fabrik_t *fab : fab_list) {
		fab->step(delta_t);
	}
	month_history[0][WORLD_FACTORIES] = year_history[0][WORLD_FACTORIES] = fab_list.get_count();
	// The nets balance what the factories just asked for and gave; the transformers then show and pay it.
	powernet_t::step_all(delta_t);
	pumpe_t::step_all(delta_t);
	senke_t::step_all(delta_t);

	{
		// A company's script may ask to remove any company; they go when every company has had its step.
		const script_changes_t::hold_t hold;
		for (auto &player : players) {
			if (player) {
				player->step();
			}
		}
	}
	haltestelle_t::step_all();
	interrupt_check("karte_t::step 2");

	recalc_season_snowline(true);

	if (env_t::server && socket_list_t::playing_clients != last_clients) {
		if (env_t::server_announce) {
			announce_server(1);
		}
		// Tell everyone who has left, once; the entry is free again afterwards.
		for (uint32 i = 0; i < socket_list_t::get_count(); i++) {
			if (socket_list_t::list[i]->state == socket_info_t::has_left) {
				nwc_nick_t::server_tools(this, i, 2, nullptr);
				socket_list_t::change_state(i, socket_info_t::inactive);
			}
		}
		last_clients = socket_list_t::playing_clients;
		if (tool_t *tool = create_tool(tool_add_message_t::ID)) {
			cbuffer_t text;
			text.printf("%d,", 32768);
			const char *master = last_clients == 1 ? "Now %u client connected." : "Now %u clients connected.";
			const int language = settings.get_name_language_id();
			const char *format = language >= 0 && language < translator::get_language_count()
			    ? translator::translate(master, language)
			    : translator::translate(master);
			// A translation whose placeholders do not fit the master text is not used as a format,
			// since printf would then read wrong arguments.
			text.printf(cbuffer_t::check_format_strings(master, format) ? format : master, last_clients);
			// default_param points into text, so text has to live until the tool has run and is
			// deleted.
			tool->default_param = text.get_str();
			set_tool(tool, nullptr);
			delete tool;
		}
	}

	if (scenario && scenario->is_scripted()) {
		scenario->step();
	}
}

void karte_t::recheck_season_snowline()
{
	if (!plan || (pending_season_recheck <= 0 && pending_snowline_recheck <= 0)) {
		return;
	}
	const uint32 count = uint32(map_size.x) * map_size.y;
	// A sixteenth of the map per step, but at least 16384 tiles: 1024 x 1024 tiles take 16 steps
	// of 65536 each, 256 x 256 take four.
	const uint32 end = std::min(tile_counter + std::max<uint32>(count / 16, 16384), count);
	const bool season_change = pending_season_recheck > 0, snowline_change = pending_snowline_recheck > 0;
	for (; tile_counter < end; tile_counter++) {
		plan[tile_counter].check_season_snowline(season_change, snowline_change);
		if ((tile_counter & 1023) == 0) {
			interrupt_check("karte_t::step 4");
		}
	}
	if (tile_counter >= count) {
		if (pending_season_recheck > 0) {
			pending_season_recheck--;
		}
		if (pending_snowline_recheck > 0) {
			pending_snowline_recheck--;
		}
		tile_counter = 0;
	}
}

void karte_t::recalc_season_snowline(bool set_pending)
{
	const sint32 m = std::clamp<sint32>(last_month, 0, 11);
	const uint32 shift = ticks_per_world_month_shift;
	// With 2^20 ticks a month, halfway gives within = 128. From March to April the product is 128
	// * (50 - 80) = -3840, shifted by 8 to -15, so f = 65.
	const sint32 within = static_cast<sint32>((ticks % ticks_per_world_month) / 4096);
	const sint32 product = within * (mfactor[(m + 1) % 12] - mfactor[m]);
	// Months of fewer than 4096 ticks would need a negative shift: scale up instead.
	const sint32 f = mfactor[m] + (shift >= 12 ? product >> (shift - 12) : product << (12 - shift));
	const uint8 new_season = month_to_season[m];
	if (new_season != season) {
		season = new_season;
		if (set_pending) {
			pending_season_recheck++;
		}
	}
	const sint32 summer = settings.climate_borders[arctic_climate] + 1, winter = settings.winter_snowline;
	// f = 0 gives the summer height, 100 the winter one: with 10 and 2, f = 65 gives 10 - 520 /
	// 100 = 5.
	const sint16 new_snowline = static_cast<sint16>(summer - (summer - winter) * f / 100);
	if (new_snowline != snowline) {
		snowline = new_snowline;
		if (set_pending) {
			pending_snowline_recheck++;
		}
	}
}

