// Whether the leading vehicle of a road convoy may enter its next tile: signs, traffic lights, junction quarters,
// level crossings and the vehicles ahead.
#include <algorithm>

#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "dataobj/crossing_logic.h"
#include "dataobj/route.h"
#include "descriptor/roadsign_desc.h"
#include "obj/crossing.h"
#include "obj/roadsign.h"
#include "descriptor/citycar_desc.h"
#include "vehicle/velroadtraffic.h"
#include "vehicle/velvehicle.h"
#include "vehicle/velvehicle_internal.h"
#include "velconvoi.h"
#include "velworld.h"

using namespace vehicle_detail;

namespace {

/// The most objects a tile holds that a vehicle still enters.
constexpr uint8 MAX_OBJECTS_ENTERED = 250;
/// How deep the check follows a queue of convoys ahead.
constexpr uint8 MAX_SECOND_CHECKS = 7;

strasse_t *road_of(const grund_t *gr)
{
	return gr ? static_cast<strasse_t *>(gr->get_weg(road_wt)) : nullptr;
}

bool is_junction(const grund_t *gr)
{
	return ribi_t::is_threeway(gr->get_weg_ribi_unmasked(road_wt));
}

/// A red traffic light for a vehicle entering in direction d.
bool red_light(const grund_t *gr, ribi_t::ribi d)
{
	const strasse_t *road = road_of(gr);
	if (!road || !road->has_sign()) {
		return false;
	}
	const auto *sign = static_cast<const roadsign_t *>(gr->suche_obj(obj_t::roadsign));
	return sign && sign->get_desc() && sign->get_desc()->is_traffic_light() && !(sign->get_dir() & d);
}

ribi_t::ribi dir_between(const koord3d &from, const koord3d &to)
{
	return ribi_type(to.get_2d() - from.get_2d());
}

/// A road user on gr, in its own lane, that comes against heading.
bool oncoming_on(const grund_t *gr, const convoi_t *cnv, ribi_t::ribi heading)
{
	for (uint8 i = 1; i < gr->get_objlist().get_top(); i++) {
		obj_t *o = gr->obj_bei(i);
		if (o->get_typ() != obj_t::road_vehicle && o->get_typ() != obj_t::private_car) {
			continue;
		}
		auto *v = static_cast<vehicle_base_t *>(o);
		const overtaker_t *ot = v->get_overtaker();
		if (ot && ot != cnv && !ot->is_overtaking() && v->get_direction() == ribi_t::backward(heading)) {
			return true;
		}
	}
	return false;
}

/// The speed and length in steps with which a convoy judges passing the mover ahead of it.
bool passing_figures(vehicle_base_t *other, sint32 &speed, sint16 &steps)
{
	if (other->get_typ() == obj_t::road_vehicle) {
		const convoi_t *oc = static_cast<road_vehicle_t *>(other)->get_convoi();
		if (!oc || oc == vehicle_t::reserved_placeholder || !oc->front()) {
			return false;
		}
		speed = oc->get_state() == convoi_t::LOADING ? 0 : oc->max_power_speed;
		steps = sint16(std::min<uint32>(oc->get_length() * 16 + oc->front()->get_steps(), 0x7FFF));
		return true;
	}
	if (other->get_typ() == obj_t::private_car) {
		const auto *car = static_cast<private_car_t *>(other);
		speed = car->get_desc() ? car->get_desc()->topspeed : 0;
		steps = 256;
		return true;
	}
	return false;
}

} // namespace

bool road_vehicle_t::blocked_by(const vehicle_base_t *blocker, sint32 &restart_speed, uint8 second_check_count)
{
	if (second_check_count > 0) {
		return false;
	}
	auto *other = const_cast<vehicle_base_t *>(blocker);
	if (other->is_stuck()) {
		restart_speed = 0;
		cnv->set_state(convoi_t::WAITING_FOR_CLEARANCE);
	}
	else {
		restart_speed = cnv->get_akt_speed() * 3 / 4;
	}
	return false;
}

bool road_vehicle_t::can_enter_tile(const grund_t *gr, sint32 &restart_speed, uint8 second_check_count)
{
	if (!leading) {
		return true;
	}
	karte_t *world = karte_t::world;
	const grund_t *here = world->lookup(get_pos());
	if (second_check_count == 0 && is_crossing_ground(here)) {
		return true;
	}
	strasse_t *road = road_of(gr);
	if (!road || gr->get_objlist().get_top() > MAX_OBJECTS_ENTERED) {
		return false;
	}
	const route_t *r = cnv->get_route();
	const koord3d after = route_index + 1u < r->get_count() ? r->at(route_index + 1u) : next_pos;
	const ribi_t::ribi d = dir_between(get_pos(), next_pos);
	if (route_index + 1u < r->get_count() && red_light(gr, d)) {
		restart_speed = 16;
		return false;
	}
	next_lane = 0;

	const ribi_t::ribi across = after == next_pos ? d : dir_between(get_pos(), after);
	const ribi_t::ribi exit = after == next_pos ? ribi_t::none : dir_between(next_pos, after);
	const vehicle_base_t *blocker = no_cars_blocking(gr, cnv, direction, across, exit, nullptr, next_lane);
	const bool blocked_next = blocker != nullptr;

	// A passing run ends at once when something comes the other way on this tile or the next.
	const strasse_t *here_road = road_of(here);
	if (cnv->is_overtaking() && !(here_road && here_road->get_overtaking_mode() == strasse_t::overtaking_inverted)) {
		for (uint32 i = route_index; i <= route_index + 1u && i < r->get_count(); i++) {
			const grund_t *g = world->lookup(r->at(i));
			if (!g) {
				cnv->suche_neue_route();
				return false;
			}
			if (oncoming_on(g, cnv, i == route_index ? d : dir_between(next_pos, after))) {
				cnv->set_tiles_overtaking_zero();
				break;
			}
		}
	}

	if (is_junction(gr) && road->get_overtaking_mode() <= strasse_t::overtaking_oneway) {
		if (!road->reserve(this, cnv->overtaking_diff < 0, get_pos(), after)) {
			if (blocker && const_cast<vehicle_base_t *>(blocker)->is_stuck()) {
				if (second_check_count == 0) {
					restart_speed = 0;
					cnv->set_state(convoi_t::WAITING_FOR_CLEARANCE);
				}
			}
			else if (second_check_count == 0) {
				restart_speed = cnv->get_akt_speed() * 3 / 4;
			}
			return false;
		}
		reserved_tiles.append_unique(gr->get_pos());
	}

	if (second_check_count == 0 && world->get_settings().stop_at_intersection_without_traffic_light &&
	    is_junction(gr) && !(road->get_prior_direction() & d) && next_pos != junction_stop_pos && !road->has_sign() &&
	    cnv->get_akt_speed() > 64) {
		restart_speed = 0;
		junction_stop_pos = next_pos;
		return false;
	}

	if (!blocker) {
		// Through a level crossing ahead the vehicle must have the crossing's leave before it enters.
		const grund_t *examined = gr;
		for (uint32 i = route_index + 1u; i <= route_index + 3u && i < r->get_count(); i++) {
			if (!is_crossing_ground(examined)) {
				break;
			}
			if (auto *cr = static_cast<crossing_t *>(examined->suche_obj(obj_t::crossing))) {
				if (cr->get_logic() && !cr->get_logic()->request_crossing(this)) {
					restart_speed = 0;
					return false;
				}
			}
			const grund_t *next = world->lookup(r->at(i));
			if (!next || !road_of(next)) {
				if (second_check_count == 0) {
					cnv->suche_neue_route();
				}
				return false;
			}
			const koord3d beyond = i + 1 < r->get_count() ? r->at(i + 1) : r->at(i);
			const ribi_t::ribi d_across = dir_between(r->at(i - 1), beyond);
			const ribi_t::ribi d_exit = i + 1 < r->get_count() ? dir_between(r->at(i), beyond) : ribi_t::none;
			if ((blocker = no_cars_blocking(next, cnv, across, d_across, d_exit, nullptr, next_lane)) != nullptr) {
				break;
			}
			examined = next;
		}
		if (!blocker) {
			return true;
		}
	}
	// On a two-way road a mover just ahead that is not stuck may be passed.
	const strasse_t::overtaking_mode_t mode = road->get_overtaking_mode();
	if (second_check_count == 0 && blocked_next &&
	    (mode == strasse_t::overtaking_twoway || mode == strasse_t::overtaking_loading_only)) {
		auto *other = const_cast<vehicle_base_t *>(blocker);
		overtaker_t *ot = other->get_overtaker();
		if (ot && !other->is_stuck()) {
			if (ot->overtaking_diff < 0) {
				return true;
			}
			sint32 speed = 0;
			sint16 steps_other = 0;
			if (ot->overtaking_diff == 0 && passing_figures(other, speed, steps_other) &&
			    cnv->can_overtake(ot, speed, steps_other)) {
				unreserve_all_tiles();
				return true;
			}
		}
	}
	if (second_check_count > MAX_SECOND_CHECKS) {
		return false;
	}
	// A queue ahead beyond the next tile that moves on lets this convoy follow.
	if (!blocked_next && blocker->get_typ() == road_vehicle) {
		auto *ahead = static_cast<road_vehicle_t *>(const_cast<vehicle_base_t *>(blocker));
		convoi_t *oc = ahead->get_convoi();
		if (oc && oc != cnv && oc->front() && !oc->front()->is_at_route_end()) {
			sint32 ignored = -1;
			if (oc->front()->can_enter_tile(ignored, uint8(second_check_count + 1))) {
				return true;
			}
		}
	}
	return blocked_by(blocker, restart_speed, second_check_count);
}
