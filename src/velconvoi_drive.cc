// Driving: the frame step, acceleration and braking, and the placing of the vehicles on a new route.
#include "boden/grund.h"
#include "dataobj/schedule.h"
#include "descriptor/vehicle_desc.h"
#include "velconvoi.h"
#include "velconvoi_internal.h"
#include "veldebug.h"
#include "velhalt.h"
#include "velintr.h"
#include "velworld.h"

using namespace convoi_detail;

namespace {

/// Drag and rolling resistance at a speed.
sint64 resistance(uint64 weight, sint64 v)
{
	// The first part grows about with the square of the speed, the second is constant. Weight
	// 10000 at speed 1000 gives 3201 * 1000 / 2048 = 1562, plus 640, so 2202.
	return ((sint64(weight) * v / 3125 + 1) * v) / 2048 + sint64(weight) * 64 / 1000;
}

} // namespace

// Moves the convoy by one frame. SYNC_REMOVE tells the caller that it has reached INITIAL and
// needs no further frames.
convoi_t::sync_result convoi_t::sync_step(uint32 delta_t)
{
	wait_lock -= sint32(delta_t);
	if (wait_lock > 0) {
		return SYNC_OK;
	}
	// Time beyond the end of the lock is dropped, so it does not shorten a later one.
	wait_lock = 0;
	if (state < 0 || state >= MAX_STATES) {
		dbg->fatal("convoi_t::sync_step()", "Wrong state %d!\n", state);
	}
	switch (state) {
	case INITIAL:
		return SYNC_REMOVE;
	case DRIVING: {
		calc_acceleration(delta_t);
		// Distance still to be driven, where 4096 is one vehicle step.
		sp_soll += sint32(sint64(akt_speed) * delta_t);
		const uint32 driven = front()->do_drive(uint32(std::max(sp_soll, 0)));
		if (state == INITIAL) {
			return SYNC_REMOVE;
		}
		// The vehicles behind drive exactly as far as the front managed, which keeps the gaps when
		// it is stopped early. That includes the coupled convoys, which do not drive in this step
		// by themselves.
		for (uint8 i = 1; i < anz_vehikel; i++) {
			vehicles[i]->do_drive(driven);
		}
		for (convoihandle_t c = coupling_convoi; c.is_bound(); c = c->coupling_convoi) {
			for (uint8 i = 0; i < c->anz_vehikel; i++) {
				c->vehicles[i]->do_drive(driven);
			}
		}
		// Only the part below one step is carried over. From 10000 with 8192 driven, 1808 remain;
		// had the front managed just 4096, it would also be 1808, so a blocked convoy does not
		// save up distance.
		sp_soll = sint32((uint32(sp_soll) - driven) & 4095);
		if (tick_smoke(delta_t)) {
			for (convoihandle_t c = self; c.is_bound(); c = c->coupling_convoi) {
				for (uint8 i = 0; i < c->anz_vehikel; i++) {
					c->vehicles[i]->make_smoke();
				}
			}
		}
		break;
	}
	case LEAVING_DEPOT: {
		akt_speed_soll = std::max(akt_speed_soll, 384);
		calc_acceleration(delta_t);
		sp_soll += sint32(sint64(akt_speed) * delta_t);
		// One step at a time, because the number of vehicles that move along may grow with each
		// step.
		while (sp_soll >= 4096) {
			const uint32 driven = front()->do_drive(4096);
			steps_driven++;
			// The vehicles outside and the first one still inside.
			const uint16 out = get_vehicle_at_length(uint16(std::min<sint32>(steps_driven / 16, UINT16_MAX)));
			if (state == INITIAL) {
				return SYNC_REMOVE;
			}
			if (state == ROUTING_1) {
				break;
			}
			if (driven == 0 || out == anz_vehikel) {
				steps_driven = -1;
				state = DRIVING;
				return SYNC_OK;
			}
			// A vehicle joins in once those before it are outside. With lengths of 8, the front
			// drives alone up to step 127; at step 128, 128 / 16 = 8 makes out 1 and the second
			// vehicle starts.
			for (uint16 i = 1; i <= out && i < anz_vehikel; i++) {
				vehicles[i]->do_drive(driven);
			}
			sp_soll -= sint32(driven);
		}
		if (tick_smoke(delta_t)) {
			for (uint8 i = 0; i < anz_vehikel; i++) {
				vehicles[i]->make_smoke();
			}
		}
		break;
	}
	default:
		break;
	}
	return SYNC_OK;
}

// Works for the whole chain: the front convoy adds up weight and power of those behind and gives
// them its speed. The recalc flags limit the costly sums to frames after a change.
void convoi_t::calc_acceleration(uint32 delta_t)
{
	for (convoihandle_t c = coupling_convoi; c.is_bound(); c = c->coupling_convoi) {
		if (c->recalc_speed_limit) {
			recalc_speed_limit = true;
			break;
		}
		recalc_min_top_speed |= c->recalc_min_top_speed;
	}
	if (!recalc_data && !recalc_brake_speed && !recalc_speed_limit && !recalc_min_top_speed) {
#ifdef __SANITIZE_ADDRESS__
		assert(friction_sign == (sum_friction_weight > sum_total_weight) - (sum_friction_weight < sum_total_weight));
#endif
		// At the target speed with nothing changed, there is nothing to compute. The margin of 24
		// matches calc_new_speed(), which also sets such a small excess to the target.
		if ((friction_sign == 0 && akt_speed >= akt_speed_soll && akt_speed <= akt_speed_soll + 24) ||
		    (friction_sign > 0 && akt_speed == akt_speed_soll)) {
			akt_speed = akt_speed_soll;
			return;
		}
	}
	// Comes first, as the speed limit below starts from min_top_speed.
	if (recalc_min_top_speed) {
		check_electrification();
		calc_min_top_speed();
		recalc_min_top_speed = false;
	}
	if (recalc_speed_limit || recalc_data) {
		// When only the speed limit has changed, the sums are not reset and not added to.
		if (recalc_data) {
			sum_total_weight = 0;
			sum_friction_weight = 0;
		}
		speed_limit = min_top_speed;
		for (const convoi_t *c = this; c; c = c->coupled_behind()) {
			for (uint8 i = 0; i < c->anz_vehikel; i++) {
				const vehicle_t *v = c->vehicles[i];
				speed_limit = std::min(speed_limit, v->get_speed_limit());
				if (recalc_data) {
					const sint64 w = v->get_total_weight();
					sum_total_weight += w;
					sum_friction_weight += v->get_frictionfactor() * w;
				}
			}
		}
		note_friction();
		for (convoihandle_t c = coupling_convoi; c.is_bound(); c = c->coupling_convoi) {
			c->recalc_speed_limit = false;
		}
		// The guard keeps the limit above zero.
		if (yield_until_index != -1 && speed_limit > 192) {
			speed_limit -= 192;
		}
		recalc_data = false;
		recalc_speed_limit = false;
		akt_speed_soll = std::min(speed_limit, brake_speed_limit);
	}
	if (recalc_brake_speed) {
		const uint16 route_index = anz_vehikel ? front()->get_route_index() : 0;
		brake_speed_limit = calc_brake_speed_limit(next_stop_index, route_index);
		akt_speed_soll = std::min(speed_limit, brake_speed_limit);
		recalc_brake_speed = false;
	}
	sint32 gear_and_power = sum_gear_and_power;
	for (convoihandle_t c = coupling_convoi; c.is_bound(); c = c->coupling_convoi) {
		gear_and_power += c->sum_gear_and_power;
	}
	akt_speed = calc_new_speed(akt_speed, speed_fraction, akt_speed_soll, sum_total_weight, sum_friction_weight,
	    gear_and_power, delta_t);
	if (akt_speed > max_record_speed && front()) {
		max_record_speed = akt_speed;
		cold->max_record_pos = front()->get_pos().get_2d();
	}
	for (convoihandle_t c = coupling_convoi; c.is_bound(); c = c->coupling_convoi) {
		c->akt_speed = akt_speed;
	}
}

sint32 convoi_t::calc_brake_speed_limit(uint16 next_stop_index, uint16 route_index)
{
	// A front beyond the end reads as a large distance, so it is not braked.
	const uint32 tiles = uint32(next_stop_index) + 1u - route_index;
	// With a stop index of 10, route index 7 gives 4 tiles and no braking; 8 gives 3 and takes its
	// limit from the table, down to entry 0 at index 11.
	return tiles < 4 ? brake_speed_countdown[tiles] : SPEED_UNLIMITED;
}

// One time step of power against drag and rolling resistance. The part of the gain below one speed
// unit is kept in speed_fraction, so slow changes are not lost between short frames.
sint32 convoi_t::calc_new_speed(sint32 speed, sint32 &speed_fraction, sint32 target_speed, sint64 total_weight,
    sint64 friction_weight, sint32 gear_and_power, uint32 delta_t)
{
	sint64 v = speed;
	if (total_weight == 0) {
		v += 16;
	}
	else {
		// Above the target the engine gives nothing and only the resistances act.
		const sint64 power = v <= target_speed ? gear_and_power : 0;
		const sint64 drag = ((friction_weight * v) / 3125 + 1) * v / 2048;
		const sint64 roll = total_weight * 64 / 1000;
		const sint32 force = sint32(power - drag - roll);
		const sint64 a = speed_fraction + sint64(delta_t) * force * 1000 / total_weight;
		// The low 12 bits are kept and the rest goes to the speed: 6000 adds 1 and leaves 1904. A
		// loss works the same way, as -1 takes 1 off and leaves 4095.
		speed_fraction = sint32(a & 4095);
		v += a >> 12;
		// A sixteenth of the target is the floor, so a convoy too weak for a slope creeps on
		// instead of stopping.
		v = std::max<sint64>(v, target_speed >> 4);
	}
	if (v > target_speed) {
		// Excess speed falls by 24 a call, but never stays more than 256 above the target. For a
		// target of 1000, 2000 becomes 1256, then 1232, while 1020 becomes 1000 at once.
		v = v > sint64(target_speed) + 24 ? std::min<sint64>(v - 24, sint64(target_speed) + 256) : target_speed;
	}
	return sint32(v);
}

// Finds by bisection the speed at which resistance uses up the power. The result lies on the low
// side, so the power suffices for it.
sint32 convoi_t::calc_max_speed(uint64 total_power, uint64 total_weight, sint32 limit)
{
	// In 64 bits, so that a script's power and weight far beyond any convoy's cannot overflow.
	const sint64 power = sint64(total_power);
	const auto f = [&](sint64 v) { return resistance(total_weight, v); };
	if (power >= f(limit)) {
		return limit;
	}
	const sint64 f1 = sint64(total_weight) * 64 / 1000 + (sint64(total_weight) / 3125 + 1) / 2048;
	// Power that does not exceed the resistance at speed 1 cannot move the convoy.
	if (power - f1 <= 0) {
		return 0;
	}
	if (limit < 8) {
		return 1;
	}
	sint32 lo = 1, hi = limit;
	// Power exceeds the resistance at lo and does not at hi; the search ends when they are at most
	// 6 apart.
	while (hi - lo > 6) {
		const sint32 mid = (lo + hi) / 2;
		if (mid == lo) {
			break;
		}
		if (power - f(mid) > 0) {
			lo = mid;
		}
		else {
			hi = mid;
		}
	}
	return lo;
}

// Covers this convoy and those behind it, not any in front, and stores the result in each of them.
sint32 convoi_t::calc_min_top_speed()
{
	min_top_speed = SPEED_UNLIMITED;
	for (const convoi_t *c = this; c; c = c->coupled_behind()) {
		for (uint8 i = 0; i < c->anz_vehikel; i++) {
			if (const vehicle_desc_t *d = c->vehicles[i]->get_desc()) {
				min_top_speed = std::min(min_top_speed, kmh_to_speed(d->get_topspeed()));
			}
		}
	}
	for (convoihandle_t c = coupling_convoi; c.is_bound(); c = c->coupling_convoi) {
		c->min_top_speed = min_top_speed;
		c->recalc_min_top_speed = false;
	}
	return min_top_speed;
}

// Index of the vehicle that contains the given length, counted from the front. With two of length
// 8, 7 gives 0, 8 gives 1, and 16 gives 2, the vehicle count.
uint16 convoi_t::get_vehicle_at_length(uint16 length) const
{
	uint32 sum = 0;
	for (uint16 i = 0; i < anz_vehikel; i++) {
		sum += vehicles[i]->get_desc() ? vehicles[i]->get_desc()->get_length() : 0;
		if (sum > length) {
			return i;
		}
	}
	return anz_vehikel;
}

void convoi_t::set_next_stop_index(uint16 n)
{
	if (n == INVALID_INDEX && route.get_count() >= 2) {
		const grund_t *gr = ground_at(route.back());
		if (gr && gr->is_halt()) {
			// For a route of 10 tiles ending at a stop, n is 8 and the stored index 9, the last
			// tile.
			n = uint16(route.get_count() - 2);
		}
	}
	next_stop_index = uint16(n + 1);
}

void convoi_t::set_next_reservation_index(uint16 n)
{
	if (n == INVALID_INDEX) {
		n = uint16(route.get_count() - 1);
	}
	next_reservation_index = n;
}

bool convoi_t::vorfahren_leave_depot()
{
	for (uint8 i = 0; i < anz_vehikel; i++) {
		vehicle_t *v = vehicles[i];
		if (!v->get_flag(obj_t::not_on_map)) {
			if (grund_t *gr = ground_at(v->get_pos())) {
				// Taken off its old tile first, since initialise_journey() gives the vehicle a new
				// position, as the second lookup shows.
				gr->obj_remove(v);
				release_rail_ground(v, gr);
			}
		}
		v->initialise_journey(0, true);
		grund_t *gr = ground_at(v->get_pos());
		assert(gr);
		v->clear_flag(obj_t::not_on_map);
		v->enter_tile(gr);
	}
	// While the vehicles are put in place, the front must not act as the leading one, nor smoke.
	front()->set_leading(false);
	front()->set_smoke(false);
	steps_driven = 0;
	for (uint8 i = 0; i < anz_vehikel; i++) {
		vehicles[i]->do_drive(128 * 4096);
	}
	front()->set_leading(true);
	front()->set_smoke(true);
	state = CAN_START;
	return true;
}

// Puts the chain onto a new route. From a depot the vehicles start on its tile; elsewhere they
// stay put if the old heading still fits, or are lined up afresh from the first tile.
void convoi_t::vorfahren()
{
	sp_soll = 0;
	if (tiles_overtaking <= 0) {
		set_tiles_overtaking_zero();
	}
	recalc_brake_speed = recalc_data = recalc_speed_limit = true;
	set_next_stop_index(INVALID_INDEX);
	const grund_t *start = ground_at(route.front());
	bool blocked = false;
	if (start && start->get_depot()) {
		vorfahren_leave_depot();
	}
	else {
		for (convoihandle_t c = coupling_convoi; c.is_bound(); c = c->coupling_convoi) {
			c->route.clear();
			c->route.append(&route);
		}
		if (steps_driven <= 0 && can_go_alte_richtung()) {
			state = CAN_START;
		}
		else {
			// Every vehicle of the chain is put on the route's first tile, then drives forward to one length
			// behind the one in front of it.
			const auto length_of = [](const vehicle_t *v) { return sint32(v->get_desc() ? v->get_desc()->get_length() : 0); };
			sint32 len = move_to(0);
			const convoi_t *last = this;
			for (convoihandle_t c = coupling_convoi; c.is_bound(); c = c->coupling_convoi) {
				len += length_of(last->back()) + c->move_to(0);
				last = c.get_rep();
			}
			const sint32 last_len = length_of(last->back());
			sint32 g = 1;
			const ribi_t::ribi heading = front()->get_direction();
			if (heading == ribi_t::south || heading == ribi_t::east) {
				// For these two headings the extra distance depends on the position within the
				// tile: len 40 and a last vehicle of 8 give min(8, 8 - 1) = 7.
				g = len % 16 == 0 ? last_len : std::min(last_len, len % 16 - 1);
			}
			front()->set_leading(false);
			// One unit of length is 16 steps of 4096, hence 65536.
			sint64 dist = sint64(std::max<sint32>(1, len + g)) * 65536;
			for (convoi_t *c = this; c; c = c->coupled_behind()) {
				for (uint8 i = 0; i < c->anz_vehikel; i++) {
					vehicle_t *v = c->vehicles[i];
					v->set_smoke(false);
					const uint32 driven = v->do_drive(uint32(std::max<sint64>(dist, 0)));
					v->set_smoke(true);
					// Only the very first vehicle tells whether the way is blocked; the others
					// follow the distance it achieved.
					if (c == this && i == 0 && driven < dist) {
						blocked = true;
					}
					const sint64 own = sint64(length_of(v)) * 65536;
					if (own > dist) {
						break;
					}
					// Each vehicle drives its own length less than the one before it actually did:
					// after 24 units with a length of 8, the next gets 16.
					dist = sint64(driven) - own;
				}
			}
			front()->set_leading(true);
			if (blocked) {
				// A front that cannot get its full distance is treated as having arrived.
				ziel_erreicht();
			}
			else {
				state = CAN_START;
			}
		}
		if (!blocked) {
			sint32 restart_speed = -1;
			// If the next tile is not free, the convoy stays in CAN_START and does not drive yet.
			if (front()->can_enter_tile(restart_speed, 0)) {
				if (haltestelle_t::get_halt(route.front(), owner).is_bound()) {
					front()->play_sound();
				}
				state = DRIVING;
			}
		}
	}
	if (!blocked) {
		reserve_track_under_vehicles();
	}
	// Also when blocked, so that the crossings ahead always belong to the current route.
	if (front() && front()->get_waytype() == track_wt) {
		calc_crossing_reservation();
	}
	wait_lock = 0;
	interrupt_check("convoi_t::vorfahren()");
}
