// The road convoy's lanes at a tile entry: the mover on the other lane, what a blocker ahead leads to, and the lane
// rules of one-way roads that may still stop the convoy or move it over.
#include <algorithm>

#include "dataobj/route.h"
#include "vehicle/velroadtraffic.h"
#include "vehicle/velvehicle.h"
#include "vehicle/velvehicle_road_internal.h"
#include "velconvoi.h"

using namespace road_detail;

namespace {

/// The convoy of a road vehicle, none for a vehicle without one.
convoi_t *convoy_of(const vehicle_base_t *v)
{
	if (v->get_typ() != obj_t::road_vehicle) {
		return nullptr;
	}
	convoi_t *c = static_cast<const vehicle_t *>(v)->get_convoi();
	return c == vehicle_t::reserved_placeholder ? nullptr : c;
}

/// The overtaking state and whether it moves, for the road vehicles of convoys and city cars; false for others.
bool lane_state(const vehicle_base_t *v, bool &overtaking, bool &moving)
{
	if (const convoi_t *c = convoy_of(v)) {
		overtaking = c->is_overtaking();
		moving = c->get_akt_speed() != 0;
		return true;
	}
	if (v->get_typ() == obj_t::private_car) {
		const auto *car = static_cast<const private_car_t *>(v);
		overtaking = car->is_overtaking();
		moving = car->get_current_speed() != 0;
		return true;
	}
	return false;
}

bool within_63(sint64 a, sint64 b)
{
	return (a > b ? a - b : b - a) <= 63;
}

} // namespace

const vehicle_base_t *road_vehicle_t::other_lane_blocked(bool only_search_top, sint8 offset)
{
	if (!leading || !cnv || cnv == reserved_placeholder || !karte_t::world) {
		return nullptr;
	}
	const route_t *r = cnv->get_route();
	const sint32 count = sint32(r->get_count());
	if (count == 0) {
		return nullptr;
	}
	sint32 tail = -1;
	if (cnv->get_vehicle_count() == 1) {
		tail = route_index > 0 ? sint32(route_index) - 1 : 0;
	}
	else if (const vehicle_t *last_vehicle = cnv->back()) {
		for (sint32 i = 0; i < count; i++) {
			if (r->at(uint32(i)) == last_vehicle->get_pos()) {
				tail = i;
				break;
			}
			if (r->at(uint32(i)) == get_pos()) {
				break;
			}
		}
	}
	const sint32 top = std::min(sint32(route_index) + offset, count - 1);
	const sint32 bottom = only_search_top ? top : std::max(tail - 1 + offset, sint32(0));
	const bool own_overtaking = cnv->is_overtaking();
	const bool left_lane = own_overtaking != drive_left();
	for (sint32 i = top; i >= bottom; i--) {
		const grund_t *gr = karte_t::world->lookup(r->at(uint32(i)));
		if (!gr) {
			cnv->suche_neue_route();
			return nullptr;
		}
		const strasse_t *road = road_on(gr);
		if (!road ||
		    (mode_of(road) >= strasse_t::overtaking_twoway && mode_of(road) <= strasse_t::overtaking_prohibited) ||
		    gr->get_objlist().get_top() < 2) {
			continue;
		}
		for (uint8 n = 1; n < gr->get_objlist().get_top(); n++) {
			const obj_t *o = gr->obj_bei(n);
			if (!o->is_moving() || o->get_typ() == obj_t::pedestrian) {
				continue;
			}
			const auto *v = static_cast<const vehicle_base_t *>(o);
			bool overtaking = false, moving = false;
			if (!lane_state(v, overtaking, moving) || convoy_of(v) == cnv || overtaking == own_overtaking) {
				continue;
			}
			if (!only_search_top && i == bottom && !moving) {
				continue;
			}
			if (i != tail + offset && i != tail - 1 + offset) {
				return v;
			}
			// Beside the tail only a mover whose turn crosses the convoy's path at that point blocks.
			const sint32 at = i == tail + offset ? i : tail;
			if (at < 1 || at + 1 >= count) {
				continue;
			}
			const ribi_t::ribi entry = dir_between(r->at(uint32(at - 1)), r->at(uint32(at)));
			const int own = turn_class(entry, dir_between(r->at(uint32(at)), r->at(uint32(at + 1))));
			const int other = turn_class(entry, heading_of(v));
			if (left_lane ? own <= other : other <= own) {
				return v;
			}
		}
	}
	return nullptr;
}

void road_vehicle_t::wait_for_clearance(sint32 &restart_speed)
{
	restart_speed = 0;
	cnv->set_state(convoi_t::WAITING_FOR_CLEARANCE);
}

void road_vehicle_t::wait_or_follow(const vehicle_base_t *blocker, sint32 &restart_speed)
{
	if (const_cast<vehicle_base_t *>(blocker)->is_stuck()) {
		wait_for_clearance(restart_speed);
	}
	else {
		restart_speed = cnv->get_akt_speed() * 3 / 4;
	}
}

bool road_vehicle_t::blocked_by(vehicle_base_t *blocker, const strasse_t *road, uint32 found_at, sint32 &restart_speed)
{
	const sint32 mode = mode_of(road);
	overtaker_t *ot = blocker->get_overtaker();
	if (mode == strasse_t::overtaking_twoway || mode == strasse_t::overtaking_loading_only) {
		if (blocker->is_stuck()) {
			wait_for_clearance(restart_speed);
			return false;
		}
		if (found_at == 0 && ot) {
			if (ot->overtaking_diff < 0) {
				return true;
			}
			if (ot->overtaking_diff == 0) {
				bool passed = false;
				if (const convoi_t *oc = convoy_of(blocker); oc && oc->front()) {
					const sint32 speed = oc->get_state() == convoi_t::LOADING ? 0 : oc->max_power_speed;
					const sint16 steps =
					    sint16(std::min<uint32>(oc->get_length() * 16 + oc->front()->get_steps(), 0x7FFF));
					passed = cnv->can_overtake(ot, speed, steps);
				}
				else if (blocker->get_typ() == obj_t::private_car) {
					const auto *car = static_cast<const private_car_t *>(blocker);
					passed = cnv->can_overtake(ot, car->get_desc() ? car->get_desc()->topspeed : 0, 256);
				}
				if (passed) {
					unreserve_all_tiles();
					return true;
				}
			}
		}
		restart_speed = cnv->get_akt_speed() * 3 / 4;
		return false;
	}
	if (mode > strasse_t::overtaking_loading_only) {
		wait_or_follow(blocker, restart_speed);
		return false;
	}

	// One-way and halt-mode roads: the other lane may be free to pass on.
	const bool near = found_at == 0 || (found_at == 1 && mode == strasse_t::overtaking_halt);
	const bool may_change = cnv->get_lane_affinity() != -1 && next_lane < 1 && !cnv->is_overtaking();
	const sint64 own_limit = get_speed_limit();
	if (near && ot) {
		if (convoi_t *oc = convoy_of(blocker); oc && oc->front()) {
			const bool free_to_pass =
			    oc->get_yield_until_index() == -1 || own_limit > sint64(oc->get_speed_limit()) + 127;
			if (may_change && free_to_pass && !other_lane_blocked(false, 0)) {
				const sint32 speed = oc->get_state() == convoi_t::LOADING ? 0 : oc->get_akt_speed();
				const sint16 steps = sint16(std::min<uint32>(oc->get_length() * 16 + oc->front()->get_steps(), 0x7FFF));
				if (cnv->can_overtake(oc, speed, steps)) {
					unreserve_all_tiles();
					return true;
				}
			}
			const sint64 cap = sint64(road->get_max_speed()) * 12;
			const sint64 delta =
			    std::min<sint64>(cnv->get_speed_limit(), cap) - std::min<sint64>(oc->get_speed_limit(), cap);
			if (cnv->is_overtaking() && delta > 128) {
				oc->set_faster_vehicle_behind(true);
			}
			if (may_change && delta > 128) {
				// The one ahead makes room when a mover of its own pace holds the other lane beside it.
				auto *ahead = static_cast<road_vehicle_t *>(blocker);
				if (const vehicle_base_t *v = ahead->other_lane_blocked(false, 0);
				    v && v->get_direction() == blocker->get_direction()) {
					const convoi_t *vc = convoy_of(v);
					if ((vc && within_63(vc->get_speed_limit(), oc->get_speed_limit())) ||
					    (v->get_typ() == obj_t::private_car &&
					        within_63(
					            static_cast<const private_car_t *>(v)->get_speed_limit(), ahead->get_speed_limit()))) {
						oc->yield_lane_space();
					}
				}
			}
		}
		else if (blocker->get_typ() == obj_t::private_car) {
			auto *car = static_cast<private_car_t *>(blocker);
			const sint64 delta = own_limit - sint64(car->get_speed_limit());
			const bool free_to_pass = car->yield_until_index == -1 || delta > 127;
			if (may_change && free_to_pass && !other_lane_blocked(false, 0) &&
			    cnv->can_overtake(car, car->get_current_speed(), 256)) {
				unreserve_all_tiles();
				return true;
			}
			if (cnv->is_overtaking() && delta > 128) {
				car->faster_vehicle_behind = true;
			}
			if (may_change && delta > 128) {
				if (const vehicle_base_t *v = car->other_lane_blocked(false);
				    v && v->get_direction() == car->get_direction()) {
					const convoi_t *vc = convoy_of(v);
					if ((vc && within_63(vc->get_speed_limit(), car->get_speed_limit())) ||
					    (v->get_typ() == obj_t::private_car &&
					        within_63(
					            static_cast<const private_car_t *>(v)->get_speed_limit(), car->get_speed_limit()))) {
						car->yield_lane_space();
					}
				}
			}
		}
	}
	if (blocker->is_stuck()) {
		wait_for_clearance(restart_speed);
		if (cnv->is_overtaking() && !other_lane_blocked(false, 0)) {
			cnv->set_tiles_overtaking_zero();
		}
	}
	else {
		restart_speed = cnv->get_akt_speed() * 3 / 4;
	}
	return false;
}

bool road_vehicle_t::final_lane_checks(const strasse_t *road, uint32 k, bool answer, sint32 &restart_speed)
{
	const route_t *r = cnv->get_route();
	const sint32 mode = mode_of(road);
	const strasse_t *here = road_on(karte_t::world->lookup(get_pos()));
	const sint32 here_mode = here ? mode_of(here) : strasse_t::overtaking_twoway;
	const sint8 k_offset = sint8(std::min<uint32>(k, 127));
	if (cnv->is_overtaking()) {
		bool back_to_traffic_lane = mode == strasse_t::overtaking_prohibited ||
		    (mode >= strasse_t::overtaking_twoway && mode <= strasse_t::overtaking_prohibited &&
		        here_mode <= strasse_t::overtaking_oneway);
		if (!back_to_traffic_lane && mode == strasse_t::overtaking_oneway && route_index + 1u == r->get_count()) {
			// The convoy stops in the traffic lane.
			const grund_t *gr = karte_t::world->lookup(next_pos);
			back_to_traffic_lane = gr && gr->is_halt() && gr->get_halt()->get_owner() == get_owner();
		}
		if (back_to_traffic_lane && other_lane_blocked(false, k_offset)) {
			wait_for_clearance(restart_speed);
			cnv->set_next_cross_lane(true);
			return false;
		}
	}
	else if (mode == strasse_t::overtaking_inverted) {
		if (other_lane_blocked(false, k_offset)) {
			wait_for_clearance(restart_speed);
			cnv->set_next_cross_lane(true);
			return false;
		}
		next_lane = 1;
		return true;
	}

	const grund_t *next = karte_t::world->lookup(next_pos);
	const strasse_t *next_road = road_on(next);
	if (next && next_road && is_junction(next) && mode_of(next_road) <= strasse_t::overtaking_oneway &&
	    route_index + 1u < r->get_count()) {
		if (const vehicle_base_t *v = other_lane_blocked(true, 0)) {
			const convoi_t *oc = convoy_of(v);
			if (oc && oc->get_akt_speed() > 12) {
				const ribi_t::ribi entry = dir_between(get_pos(), next_pos);
				const int own = turn_class(entry, dir_between(next_pos, r->at(route_index + 1u)));
				const int other = turn_class(entry, heading_of(v));
				const bool left_lane = cnv->is_overtaking() != drive_left();
				if (left_lane ? other > own : own > other) {
					wait_for_clearance(restart_speed);
					cnv->set_next_cross_lane(true);
					return false;
				}
			}
		}
	}

	if (mode <= strasse_t::overtaking_oneway && cnv->get_lane_affinity() == 1 && !cnv->is_overtaking()) {
		if (const vehicle_base_t *v = other_lane_blocked(false, 0)) {
			const convoi_t *vc = convoy_of(v);
			if ((vc && within_63(vc->get_speed_limit(), cnv->get_speed_limit())) ||
			    (v->get_typ() == obj_t::private_car &&
			        within_63(static_cast<const private_car_t *>(v)->get_speed_limit(), get_speed_limit()))) {
				cnv->yield_lane_space();
			}
		}
		else {
			cnv->start_passing(3);
		}
	}

	if (const vehicle_base_t *v = other_lane_blocked(true, 0)) {
		bool request = false;
		if (convoi_t *vc = convoy_of(v)) {
			request = static_cast<const vehicle_t *>(v)->is_last() && vc->get_next_cross_lane();
		}
		else if (v->get_typ() == obj_t::private_car) {
			request = const_cast<private_car_t *>(static_cast<const private_car_t *>(v))->get_next_cross_lane();
		}
		if (request) {
			wait_for_clearance(restart_speed);
			return false;
		}
	}
	return answer;
}
