// A road convoy's lanes: whether it may pass a slower mover, the lane it wants before a junction, making room and
// asking to cross.
#include <algorithm>

#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "descriptor/roadsign_desc.h"
#include "obj/roadsign.h"
#include "vehicle/velroadtraffic.h"
#include "vehicle/velvehicle_internal.h"
#include "vehicle/velvehicle_road_internal.h"
#include "velconvoi.h"
#include "velconvoi_internal.h"
#include "velworld.h"

using namespace convoi_detail;
using road_detail::dir_between;
using road_detail::is_junction;
using road_detail::road_on;
using road_detail::sign_on;
using vehicle_detail::is_crossing_ground;

namespace {

/// The most tiles a passing stretch and its oncoming check walk: a route may be long, a passing run is not.
constexpr uint32 MAX_PASSING_TILES = 127;

// Length of the tile in vehicle steps. The passing stretch and the oncoming check both measure
// with it, so their distances can be compared.
sint32 tile_steps(const strasse_t *road)
{
	return ribi_t::is_straight(road->get_ribi()) ? 256 : vehicle_base_t::diagonal_vehicle_steps_per_tile;
}

// Null both without a sign and without a descriptor, so callers test one pointer.
const roadsign_desc_t *sign_desc(const grund_t *gr)
{
	const roadsign_t *sign = sign_on(gr);
	return sign ? sign->get_desc() : nullptr;
}

/// Whether a mover on gr other than the two keeps the passing lane from being used. On one-way and halt-mode
/// roads another overtaker counts only when it comes against `along`.
bool other_mover_on(const grund_t *gr, const convoi_t *self, const overtaker_t *other, bool two_way, ribi_t::ribi along)
{
	// Index 0 holds the way itself, so the movers are looked for from 1 on.
	for (uint8 i = 1; i < gr->get_objlist().get_top(); i++) {
		obj_t *o = gr->obj_bei(i);
		if (!o->is_moving() || o->get_typ() == obj_t::pedestrian) {
			continue;
		}
		auto *v = static_cast<vehicle_base_t *>(o);
		const overtaker_t *ot = v->get_overtaker();
		// The extra test of ot keeps a mover without an overtaker from matching a null `other`; it
		// goes on to the way type check below.
		if (ot == self || (ot && ot == other)) {
			continue;
		}
		if (ot) {
			if (two_way || v->get_direction() == ribi_t::backward(along)) {
				return true;
			}
		}
		else if (v->get_waytype() == road_wt) {
			return true;
		}
	}
	return false;
}

// Squeezes a tile count into the signed byte that start_passing() gets. The range is symmetric, so
// a negated count fits too: 130 becomes 127 and -130 becomes -127.
sint8 run_length(sint32 tiles)
{
	return sint8(std::clamp<sint32>(tiles, -127, 127));
}

} // namespace

// Answers and acts at once: on true this convoy has already been put on the passing lane, on false
// nothing has changed. A standing mover needs just a clear stretch of route. For a moving one the
// distance needed to get past is worked out from both speeds, walked along the route tile by tile,
// and followed by a search for oncoming traffic.
bool convoi_t::can_overtake(overtaker_t *other, sint32 other_speed, sint16 steps_other)
{
	if (!other || !front() || front()->get_typ() != obj_t::road_vehicle) {
		return false;
	}
	auto *rv = static_cast<road_vehicle_t *>(front());
	// Before the start the front may stand nowhere on the map, so the depot's tile gives the road.
	const grund_t *gr = ground_at(state == INITIAL ? home_depot : rv->get_pos());
	const strasse_t *road = road_on(gr);
	if (!road) {
		return false;
	}
	const sint32 mode = road->get_overtaking_mode();
	// The modes are ordered by number, higher being stricter. Above 0, a mover that is itself
	// passing or being passed is left alone.
	if (mode == strasse_t::overtaking_prohibited || (mode > 0 && other->tiles_overtaking != 0)) {
		return false;
	}
	if (road->is_reserved_by_others(rv, true, rv->get_last_entered_pos(), rv->get_pos_next())) {
		return false;
	}
	const uint32 index = rv->get_route_index();

	if (other_speed == 0) {
		// Tiles up to the mover plus the own length: with steps_other 257 and a length of 2 tiles,
		// n is 1 + 2 = 3, so four tiles (0 to 3) are checked and the run is 4.
		const sint32 n = (sint32(steps_other) - 1) / 256 + get_tile_length();
		sint32 m = mode;
		for (sint32 i = 0; i <= n && uint32(i) <= MAX_PASSING_TILES; i++) {
			if (index + uint32(i) >= route.get_count()) {
				// A route ending inside the stretch is accepted in halt mode alone; the run keeps
				// its full length.
				if (m == strasse_t::overtaking_halt) {
					break;
				}
				return false;
			}
			const grund_t *g = ground_at(route.at(index + uint32(i)));
			const strasse_t *r = road_on(g);
			if (!r) {
				return false;
			}
			// Keeps the strictest mode met so far, so a later, laxer tile is still judged by it.
			m = std::max<sint32>(m, r->get_overtaking_mode());
			if (is_crossing_ground(g) || (m > 0 && is_junction(g)) || m == strasse_t::overtaking_prohibited) {
				return false;
			}
			if (m > 0 && other_mover_on(g, this, other, true, ribi_t::none)) {
				return false;
			}
		}
		start_passing(run_length(n + 1));
		return true;
	}

	// Needs five route tiles from the index on, and a mover whose own top speed is at most 64 (5
	// km/h) above this convoy's.
	if (route.get_count() < index + 5 || sint64(other->max_power_speed) - max_power_speed > 64) {
		return false;
	}
	const sint32 delta = akt_speed - other_speed;
	// Steps to gain on the other mover: the gap, the position within the own tile and the own
	// length at 16 steps a unit, less one tile.
	const sint64 steps = sint64(steps_other) + rv->get_steps() + sint64(get_length()) * 16 - 256;
	sint64 distance;
	if (delta > 63) {
		// Only delta is gained while akt_speed is driven. To gain 228 steps at 640 against 512
		// takes 640 * 228 / 128 = 1140 steps, which is five straight tiles.
		distance = sint64(akt_speed) * steps / delta;
	}
	else {
		// Held well below what it could do: it overtakes with the speed its power gives.
		const sint32 limit = kmh_to_speed(road->get_max_speed());
		// Passing with little speed in hand needs a mode of 0 or below and less than half the
		// possible speed: on a 50 km/h road (640) the convoy must be slower than 320. The last
		// test also keeps the divisor below positive.
		if (mode > 0 || delta < 0 || std::min(limit, max_power_speed) / 2 <= akt_speed ||
		    max_power_speed <= other_speed) {
			return false;
		}
		distance = sint64(max_power_speed) * steps / (sint64(max_power_speed) - other_speed);
	}
	// akt_speed is a divisor further down.
	if (akt_speed <= 0) {
		return false;
	}

	// The stretch on the passing lane: the own tile, then the route from the tile after the one being entered.
	uint32 used = 0, k = index;
	sint64 stretch = 0;
	const grund_t *g = gr;
	while (distance > 0) {
		if (used > 0) {
			k++;
			if (k >= route.get_count() || used > MAX_PASSING_TILES) {
				return false;
			}
			g = ground_at(route.at(k));
		}
		const strasse_t *r = road_on(g);
		if (!r) {
			return false;
		}
		// Where oncoming traffic shares the road, the tile must be level, free of crossings,
		// junctions and traffic lights, and allow the present speed.
		if (r->get_overtaking_mode() >= strasse_t::overtaking_twoway) {
			const roadsign_desc_t *sd = sign_desc(g);
			if (r->get_overtaking_mode() != strasse_t::overtaking_twoway || g->get_weg_hang() != slope_t::flat ||
			    is_crossing_ground(g) || is_junction(g) || (sd && sd->is_traffic_light()) ||
			    kmh_to_speed(r->get_max_speed()) < akt_speed) {
				return false;
			}
		}
		if (const roadsign_desc_t *sd = sign_desc(g); sd && sd->is_choose_sign()) {
			return false;
		}
		const bool two_way = r->get_overtaking_mode() >= strasse_t::overtaking_twoway;
		// The own tile stands in the route before the one being entered.
		const uint32 at = used == 0 && k > 0 ? k - 1 : k;
		// Taken from the tiles on both sides, so a curve counts with its whole turn; at the ends
		// of the route the front's direction stands in.
		const ribi_t::ribi along = at > 0 && at + 1 < route.get_count()
		    ? dir_between(route.at(at - 1), route.at(at + 1))
		    : rv->get_direction();
		if (other_mover_on(g, this, other, two_way, along)) {
			return false;
		}
		distance -= tile_steps(r);
		stretch += tile_steps(r);
		used++;
	}

	// Nothing may come the other way while the passing lasts.
	sint64 time = stretch * 65536 / akt_speed;
	for (uint32 scanned = 0; time > 0; scanned++) {
		// k still points at the last passing tile, so the search begins just beyond it.
		k++;
		if (k >= route.get_count() || scanned > MAX_PASSING_TILES) {
			return false;
		}
		const grund_t *ahead = ground_at(route.at(k));
		const strasse_t *r = road_on(ahead);
		if (!r) {
			break;
		}
		const ribi_t::ribi out = k + 1 < route.get_count() ? dir_between(route.at(k), route.at(k + 1))
		                                                   : dir_between(route.at(k - 1), route.at(k));
		for (uint8 i = 1; i < ahead->get_objlist().get_top(); i++) {
			obj_t *o = ahead->obj_bei(i);
			if (o->is_moving()) {
				auto *v = static_cast<vehicle_base_t *>(o);
				if (v->get_overtaker() && v->get_direction() == ribi_t::backward(out)) {
					return false;
				}
			}
		}
		// Takes off the time an oncoming mover needs for the tile at its speed limit. At 640 a
		// straight tile costs 26214, so 131072 lasts for six tiles. The lower bound of 1 avoids a
		// division by zero.
		time -= sint64(tile_steps(r)) * 65536 / std::max<sint32>(1, kmh_to_speed(r->get_max_speed()));
	}

	start_passing(run_length(sint32(used) + 1));
	// With two-way traffic the passed mover gets a negative run for its share of the way: 5 tiles
	// at 512 against 640 give 4, hence -5.
	if (mode >= strasse_t::overtaking_twoway) {
		const sint32 m = sint32(used) * other_speed / akt_speed;
		other->start_passing(run_length(-(m + 1)));
	}
	return true;
}

// Reacts when the count changes between zero and non-zero, which is when the lane changes; going
// from 3 to 2 does nothing.
void convoi_t::refresh(sint8 prev, sint8 current)
{
	if ((prev == 0) == (current == 0) || !front() || front()->get_typ() != obj_t::road_vehicle) {
		return;
	}
	for (uint8 i = 0; i < anz_vehikel; i++) {
		if (vehicles[i]->get_typ() == obj_t::road_vehicle) {
			static_cast<road_vehicle_t *>(vehicles[i])->refresh();
		}
	}
}

void convoi_t::yield_lane_space()
{
	// The count is tested first because subtracting 4 from a shorter route would wrap around. The
	// limit of 256 is 20 km/h. A front at index 10 yields until 13, which is still on the route.
	if (speed_limit > 256 && front() && route.get_count() >= 4 && front()->get_route_index() < route.get_count() - 4) {
		yield_until_index = sint32(front()->get_route_index()) + 3;
		recalc_speed_limit = true;
	}
}

// A request is refused while one is pending or too soon after the last. At multiplier 16 it lapses
// after 8000 ticks in get_next_cross_lane(), and a new one is taken after more than 10000.
// Switching off zeroes the time, so the next request passes at once.
void convoi_t::set_next_cross_lane(bool on)
{
	if (!on) {
		next_cross_lane = false;
		cross_lane_request_ticks = 0;
		return;
	}
	const karte_t *world = karte_t::world;
	const uint32 now = world ? world->get_ticks() : 0;
	const uint32 multiplier = world ? uint32(std::max<sint32>(world->get_time_multiplier(), 1)) : 16;
	if (!next_cross_lane && (cross_lane_request_ticks == 0 || now - cross_lane_request_ticks > 160000 / multiplier)) {
		next_cross_lane = true;
		cross_lane_request_ticks = now;
	}
}

// Reading has a side effect: a request that has outlived its time is withdrawn here. The request
// time stays, so the pause before a new one still runs.
bool convoi_t::get_next_cross_lane()
{
	if (!next_cross_lane) {
		return false;
	}
	const karte_t *world = karte_t::world;
	const uint32 now = world ? world->get_ticks() : 0;
	const uint32 multiplier = world ? uint32(std::max<sint32>(world->get_time_multiplier(), 1)) : 16;
	if (now - cross_lane_request_ticks > 128000 / multiplier) {
		next_cross_lane = false;
		return false;
	}
	return true;
}

// Looks for the first junction ahead and picks the lane for the turn the route takes there. Bit 1
// of sign allows the left lane, bit 2 the right, 3 both with left tried first. The affinity and
// its end index are written on success alone; on false the old values stay.
bool convoi_t::calc_lane_affinity(uint8 sign)
{
	if (sign < 1 || sign > 3 || !front()) {
		return false;
	}
	const bool left_traffic = karte_t::world && karte_t::world->get_settings().drive_left;
	for (uint32 i = front()->get_route_index(); i < route.get_count(); i++) {
		const grund_t *gr = ground_at(route.at(i));
		const strasse_t *road = road_on(gr);
		if (!road || road->get_overtaking_mode() > strasse_t::overtaking_oneway || gr->get_objlist().get_top() > 250) {
			return false;
		}
		if (!is_junction(gr)) {
			continue;
		}
		if (i == 0 || i + 1 >= route.get_count()) {
			return false;
		}
		const ribi_t::ribi in = dir_between(route.at(i - 1), route.at(i));
		const ribi_t::ribi out = dir_between(route.at(i), route.at(i + 1));
		const ribi_t::ribi branches = gr->get_weg_ribi_unmasked(road_wt);
		const ribi_t::ribi left = rotate_ccw(in), right = rotate_cw(in);
		// Without a branch to that side, going straight on counts as its target: at a junction
		// with no left arm, a straight route may use the left lane.
		const ribi_t::ribi left_target = (branches & left) ? left : in;
		const ribi_t::ribi right_target = (branches & right) ? right : in;
		if ((sign & 1) && out == left_target) {
			lane_affinity = left_traffic ? -1 : 1;
		}
		else if ((sign & 2) && out == right_target) {
			lane_affinity = left_traffic ? 1 : -1;
		}
		else {
			return false;
		}
		lane_affinity_end_index = i;
		return true;
	}
	return false;
}
