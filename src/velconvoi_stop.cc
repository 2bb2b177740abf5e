// A convoy at a stop: which vehicles stand at the platform, unloading, loading, revenue and departure.
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "dataobj/route.h"
#include "descriptor/vehicle_desc.h"
#include "player/velplayer.h"
#include "velconvoi.h"
#include "velconvoi_internal.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velintr.h"
#include "velworld.h"

using namespace convoi_detail;

namespace {

/// Whether a convoy of the chain still waits for a partner at its current stop.
bool waits_for_coupling(const convoi_t &cnv)
{
	const schedule_t *s = cnv.get_schedule();
	// A convoy without a schedule is judged by the shared dummy entry, so callers need no null
	// check of their own.
	const schedule_entry_t &e = s ? s->get_current_entry() : schedule_t::dummy_entry;
	const bool coupled = cnv.get_state() == convoi_t::COUPLED || cnv.get_state() == convoi_t::COUPLED_LOADING;
	return e.get_coupling_point() == schedule_entry_t::WAIT_FOR_COUPLING && !cnv.get_coupling_done() &&
	    !(coupled && cnv.get_coupling_convoi().is_bound());
}

} // namespace

sint32 convoi_t::calc_loading()
{
	uint32 capacity = 0, loaded = 0;
	for (uint8 i = 0; i < anz_vehikel; i++) {
		const vehicle_desc_t *d = vehicles[i]->get_desc();
		capacity += d ? d->get_capacity() : 0;
		loaded += vehicles[i]->get_total_freight();
	}
	// The level is a whole percentage: 30 units in room for 120 give 25. A convoy without capacity
	// counts as 100, which avoids a division by zero and spares it a wait for cargo it cannot
	// take.
	loading_level = capacity > 0 ? sint32(loaded * 100 / capacity) : 100;
	loading_limit = 0;
	recalc_data = true;
	return loading_level;
}

// Chooses between two ways of leaving. With WAIT_FOR_TIME and a spacing, a slot is booked at the
// station and the convoy leaves once departure_ticks is reached, whatever its load. Otherwise
// departure_ticks becomes 0 and the whole coupled chain must pass the test of load and waiting
// time. coupling_pending is set in both cases.
bool can_depart(convoihandle_t cnv, halthandle_t halt, uint32 arrived_time, uint32 loading_time, bool &coupling_pending,
    uint32 &departure_ticks)
{
	coupling_pending = false;
	for (convoihandle_t c = cnv; c.is_bound(); c = c->get_coupling_convoi()) {
		coupling_pending |= waits_for_coupling(*c.get_rep());
	}
	const karte_t *world = karte_t::world;
	const uint32 now = world ? world->get_ticks() : 0;
	const uint32 month = world ? world->get_ticks_per_world_month() : 1u << 20;
	const schedule_entry_t &entry =
	    cnv->get_schedule() ? cnv->get_schedule()->get_current_entry() : schedule_t::dummy_entry;
	if (entry.is_flag_set(schedule_entry_t::WAIT_FOR_TIME) && entry.spacing > 0) {
		const uint32 divisor = world ? std::max<uint32>(world->get_settings().spacing_shift_divisor, 1) : 1440;
		const uint32 offset = uint32(entry.spacing_shift) * month / divisor - loading_time;
		const uint32 base = arrived_time - uint32(entry.delay_tolerance) * month / divisor - offset;
		// Slots lie month / spacing ticks apart, shifted by offset, and n numbers the first one
		// after base. With a month of 1048576 ticks, spacing 4, no shift or tolerance, arrival at
		// 300000 and loading_time 2000, base is 302000, n is 2 and the departure is 524288 - 2000
		// = 522288. The offset is below zero here and relies on unsigned wrap-around.
		uint64 n = uint64(base) * entry.spacing / month + 1;
		// A station refuses a slot only while another convoy holds it; a bounded search never loops for ever.
		for (uint32 tries = 0; tries < 65536; tries++, n++) {
			departure_ticks = uint32(uint64(month) * n / entry.spacing) + offset;
			if (!halt.is_bound() ||
			    halt->book_departure(arrived_time, departure_ticks, departure_ticks + 2 * month / entry.spacing, cnv)) {
				break;
			}
		}
		return departure_ticks <= now;
	}
	departure_ticks = 0;
	for (convoihandle_t c = cnv; c.is_bound(); c = c->get_coupling_convoi()) {
		const schedule_entry_t &e =
		    c->get_schedule() ? c->get_schedule()->get_current_entry() : schedule_t::dummy_entry;
		// The unsigned difference stays right when the tick counter wraps. A waiting_time_shift of
		// 0 means no time limit; a limit that has run out overrides both the minimum load and the
		// wait for a partner.
		const bool timed_out = e.waiting_time_shift > 0 && now - arrived_time > e.max_waiting_ticks(month);
		const bool passes = c->get_no_load() || timed_out ||
		    (!waits_for_coupling(*c.get_rep()) && cnv->get_loading_level() >= e.minimum_loading);
		if (!passes) {
			return false;
		}
	}
	return true;
}

// Handles one call at a stop, then passes it down the coupled chain before testing for departure.
// It can run repeatedly at the same stop, so departure_ticks, coupling_heading and the vehicles'
// last stop positions carry over between calls.
void convoi_t::hat_gehalten(halthandle_t halt)
{
	if (anz_vehikel == 0) {
		return;
	}
	karte_t *world = karte_t::world;
	grund_t *gr = ground_at(front()->get_pos());
	uint16 at_platform = 0;
	if (gr && gr->is_water()) {
		at_platform = anz_vehikel;
	}
	else if (gr) {
		const sint32 step_h = env_t::pak_tile_height_step > 0 ? env_t::pak_tile_height_step : 16;
		const sint8 level = sint8(gr->get_hoehe() + gr->get_weg_yoff() / step_h);
		const koord back_dir = koord::from_ribi[ribi_t::backward(front()->get_direction())];
		koord pos = gr->get_pos().get_2d();
		sint32 h = -sint32(front()->get_desc() ? front()->get_desc()->get_length() : 0);
		const grund_t *tile = gr;
		while (tile && at_platform < anz_vehikel) {
			// h is the platform length left after the vehicle being placed. With three vehicles of
			// length 8 it goes from -8 to 8, 0 and -8 on the first tile, which counts two
			// vehicles; the third needs a second tile.
			h += 16;
			while (h >= 0 && at_platform < anz_vehikel) {
				at_platform++;
				if (at_platform < anz_vehikel) {
					h -= vehicles[at_platform]->get_desc() ? vehicles[at_platform]->get_desc()->get_length() : 0;
				}
			}
			pos += back_dir;
			tile = nullptr;
			// With a zero direction pos would not move, and the same tile would be counted again
			// until the whole convoy fitted on it.
			if (world && world->is_within_limits(pos) && back_dir != koord(0, 0)) {
				for (sint8 below = 0; below <= 2 && !tile; below++) {
					const grund_t *candidate = world->lookup(koord3d(pos, sint8(level - below)));
					if (candidate && candidate->get_hoehe() + candidate->get_weg_yoff() / step_h == level) {
						tile = candidate;
					}
				}
			}
			if (tile && tile->get_halt() != halt) {
				tile = nullptr;
			}
		}
	}

	vector_tpl<halthandle_t> next_halts;
	bool unload_all = false;
	const uint8 count = schedule ? schedule->get_count() : 0;
	const schedule_entry_t &current = schedule ? schedule->get_current_entry() : schedule_t::dummy_entry;
	if (!no_load && !current.is_flag_set(schedule_entry_t::NO_LOAD) && count >= 2) {
		// Collects the halts served before the convoy returns here. In a schedule A, B, C, B,
		// standing at the first B, just C is collected. A depot ends the search, and if it is the
		// very next entry the vehicles unload everything and load nothing.
		for (uint8 i = 1; i < count; i++) {
			const schedule_entry_t &e = schedule->get_entry(uint8((schedule->get_current_stop() + i) % count));
			const halthandle_t h = haltestelle_t::get_halt(e.pos, owner);
			if (h == halt) {
				break;
			}
			if (h.is_bound() && !e.is_flag_set(schedule_entry_t::NO_UNLOAD)) {
				next_halts.append(h);
				continue;
			}
			if (const grund_t *eg = ground_at(e.pos); eg && eg->get_depot()) {
				unload_all = i == 1;
				break;
			}
		}
	}

	uint32 loading_time = 2000;
	sint64 revenue = 0;
	bool changed = false;
	const goods_desc_t *full_goods = nullptr;
	for (uint16 i = 0; i < at_platform; i++) {
		vehicle_t *v = vehicles[i];
		// The leg is settled before unload_cargo(), because the booking takes its goods index from
		// cargo still aboard. Moving the last stop position along keeps later calls at this stop
		// from paying for the leg twice.
		if (v->get_pos() != v->get_last_stop_pos()) {
			const sint64 leg = v->calc_revenue(v->get_last_stop_pos(), v->get_pos());
			if (owner && leg != 0) {
				const uint8 goods_index = v->get_cargo().empty() ? 2 : v->get_cargo().front().get_index();
				owner->book_revenue(leg, front()->get_pos().get_2d(), schedule ? schedule->get_waytype() : road_wt,
				    std::min<int>(goods_index, 2));
			}
			revenue += leg;
			v->set_last_stop_pos(v->get_pos());
		}
		uint32 amount = v->unload_cargo(halt, unload_all);
		const vehicle_desc_t *d = v->get_desc();
		if (!no_load && !unload_all && d && v->get_total_freight() < d->get_capacity()) {
			const goods_desc_t *goods = d->get_freight_type();
			if (full_goods && amount == 0 && goods && goods->get_catg_index() == full_goods->get_catg_index()) {
				// the station had nothing more of that category for the vehicle before
			}
			else {
				amount += v->load_cargo(halt, next_halts);
			}
			if (v->get_total_freight() < d->get_capacity()) {
				full_goods = goods;
			}
		}
		if (amount != 0 && d) {
			// The slowest vehicle sets the time, with 2000 as the floor: 45 units moved by a
			// vehicle of capacity 60 and loading_time 4000 take 3000.
			loading_time =
			    std::max<uint32>(loading_time, amount * d->loading_time / std::max<uint16>(d->get_capacity(), 1));
			v->calc_image();
			changed = true;
		}
	}
	if (changed) {
		freight_info_resort = true;
		halt->recalc_status();
		calc_loading();
	}
	// Must follow calc_loading(), which resets loading_limit to 0.
	loading_limit = current.minimum_loading;
	fold_average_speed();
	if (revenue != 0) {
		cold->jahresgewinn += revenue;
		book(revenue, CONVOI_PROFIT);
		book(revenue, CONVOI_REVENUE);
	}
	// Uncoupling comes before the call on coupling_convoi below, so a partner that cannot continue
	// is not served as part of this chain.
	if (coupling_convoi.is_bound() && !can_continue_coupling()) {
		uncouple_convoi();
	}
	if (state != COUPLED && state != COUPLED_LOADING) {
		if (!coupling_convoi.is_bound() && withdraw && (loading_level == 0 || goods_catg_index.empty())) {
			self_destruct();
			return;
		}
		if (recalc_min_top_speed) {
			check_electrification();
			calc_min_top_speed();
			recalc_min_top_speed = false;
		}
	}
	if (coupling_convoi.is_bound()) {
		coupling_convoi->hat_gehalten(halt);
	}
	bool leave;
	// A slot once booked is kept: later calls just compare it with the clock, and departure resets
	// it to 0.
	if (departure_ticks != 0) {
		leave = departure_ticks < (world ? world->get_ticks() : 0);
	}
	else {
		bool pending = false;
		leave = can_depart(self, halt, arrived_time, loading_time, pending, departure_ticks);
		if (pending && coupling_heading == 0) {
			coupling_heading = front()->get_direction();
			route_t leaving;
			if (schedule && schedule->get_count() > 0 &&
			    leaving.calc_route(world, front()->get_pos(), schedule->get_next_entry().pos, front(),
			        speed_to_kmh(min_top_speed), route_t::EXTEND_WHOLE_STOP) != route_t::route_none &&
			    leaving.get_count() >= 2) {
				coupling_heading = ribi_type(leaving.at(1).get_2d() - leaving.at(0).get_2d());
			}
		}
	}
	if (leave || state == COUPLED || state == COUPLED_LOADING) {
		calc_speedbonus_kmh();
		for (uint8 i = 0; i < anz_vehikel; i++) {
			const vehicle_desc_t *d = vehicles[i]->get_desc();
			const sint64 free = sint64(d ? d->get_capacity() : 0) - vehicles[i]->get_total_freight();
			book(free, CONVOI_CAPACITY);
		}
		if (state != COUPLED && state != COUPLED_LOADING) {
			advance_schedule();
			state = ROUTING_1;
			loading_limit = 0;
			coupling_done = false;
			coupling_heading = 0;
			departure_ticks = 0;
			// Coupled convoys do not advance their own schedules in this method, so the head does
			// it for them and clears what belonged to this stop.
			for (convoihandle_t c = coupling_convoi; c.is_bound(); c = c->coupling_convoi) {
				c->advance_schedule();
				c->state = COUPLED;
				c->coupling_done = false;
				c->coupling_heading = 0;
			}
		}
	}
	interrupt_check("convoi_t::hat_gehalten");
	if (state != COUPLED && state != COUPLED_LOADING && departure_ticks != 0 && world) {
		const uint32 now = world->get_ticks();
		// Keeps the wait from running past the slot: with departure 800 ticks away and a
		// loading_time of 2000, 800 remains.
		if (departure_ticks > now && departure_ticks - now < loading_time) {
			loading_time = departure_ticks - now;
		}
	}
	wait_lock = sint32(loading_time);
}
