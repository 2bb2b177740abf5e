// Whether the leading vehicle of a road convoy may enter its next tile: signs, traffic lights, lane requests,
// junction quarters, level crossings and the vehicles ahead.
#include <algorithm>

#include "dataobj/crossing_logic.h"
#include "dataobj/route.h"
#include "descriptor/citycar_desc.h"
#include "descriptor/roadsign_desc.h"
#include "obj/crossing.h"
#include "vehicle/velroadtraffic.h"
#include "vehicle/velvehicle.h"
#include "vehicle/velvehicle_road_internal.h"
#include "velconvoi.h"

using namespace road_detail;
using vehicle_detail::is_crossing_ground;

namespace {

/// The most objects a tile holds that a vehicle still enters.
constexpr uint8 MAX_OBJECTS_ENTERED = 250;
/// How deep the check follows a queue of convoys ahead.
constexpr uint8 MAX_SECOND_CHECKS = 7;

bool is_traffic_light(const roadsign_t *sign)
{
	return sign && sign->get_desc()->is_traffic_light();
}

/// A traffic light on gr closed for a vehicle entering in direction d.
bool red_light(const grund_t *gr, ribi_t::ribi d)
{
	const roadsign_t *sign = sign_on(gr);
	return is_traffic_light(sign) && !(sign->get_dir() & d);
}

/// A choose sign on gr for a vehicle going on in direction d.
bool choose_sign_facing(const grund_t *gr, ribi_t::ribi d)
{
	const roadsign_t *sign = sign_on(gr);
	return sign && sign->get_desc()->is_choose_sign() && (sign->get_dir() & d);
}

/// Whether the check looks at the tiles behind a junction: not when going straight past one that has no branch on
/// the near side and no traffic light.
bool look_beyond(const grund_t *gr, ribi_t::ribi entry, ribi_t::ribi exit)
{
	if (!is_junction(gr)) {
		return false;
	}
	if (entry == exit && !(gr->get_weg_ribi_unmasked(road_wt) & near_side(entry))) {
		return is_traffic_light(sign_on(gr));
	}
	return true;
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

/// On a dead end where the route ends and the convoy turns back: a road user that has turned there already and
/// holds the lane the convoy will turn into. The lane test of the tile does not see it, as it heads the other way.
const vehicle_base_t *turned_back_on(const grund_t *gr, const convoi_t *cnv, ribi_t::ribi heading)
{
	if (!ribi_t::is_single(gr->get_weg_ribi_unmasked(road_wt))) {
		return nullptr;
	}
	for (uint8 i = 1; i < gr->get_objlist().get_top(); i++) {
		obj_t *o = gr->obj_bei(i);
		if (o->get_typ() != obj_t::road_vehicle && o->get_typ() != obj_t::private_car) {
			continue;
		}
		auto *v = static_cast<vehicle_base_t *>(o);
		const overtaker_t *ot = v->get_overtaker();
		if (ot && ot != cnv && !ot->is_overtaking() && v->get_direction() == ribi_t::backward(heading)) {
			return v;
		}
	}
	return nullptr;
}

/// The lane a junction reservation is made for: the requested one, else the one the convoy runs on.
bool passing_lane(sint8 lane, const convoi_t *cnv)
{
	return lane == 1 ? true : lane == -1 ? false : cnv->is_overtaking();
}

} // namespace

bool road_vehicle_t::can_enter_tile(const grund_t *gr, sint32 &restart_speed, uint8 second_check_count)
{
	if (!leading || !cnv || cnv == reserved_placeholder) {
		return true;
	}
	karte_t *world = karte_t::world;
	const bool own_check = second_check_count == 0;
	const grund_t *here = world->lookup(get_pos());
	if (own_check && is_crossing_ground(here)) {
		return true;
	}
	strasse_t *road = road_on(gr);
	if (!road || gr->get_objlist().get_top() > MAX_OBJECTS_ENTERED) {
		return false;
	}
	const route_t *r = cnv->get_route();
	const bool route_goes_on = route_index + 1u < r->get_count();
	const koord3d after = route_goes_on ? r->at(route_index + 1u) : next_pos;
	const ribi_t::ribi d = dir_between(get_pos(), next_pos);
	const ribi_t::ribi across = route_goes_on ? dir_between(get_pos(), after) : d;
	const ribi_t::ribi exit = route_goes_on ? dir_between(next_pos, after) : ribi_t::none;

	if (route_goes_on) {
		if (red_light(gr, d)) {
			restart_speed = 16;
			return false;
		}
		if (choose_sign_facing(gr, exit) && !target_halt.is_bound()) {
			if (!own_check || !choose_route(restart_speed, exit, route_index)) {
				return false;
			}
		}
	}

	// Lane requests: over to the passing lane to turn across it into a one-way road, back when the road ends.
	const strasse_t *here_road = road_on(here);
	const sint32 here_mode = here_road ? mode_of(here_road) : strasse_t::overtaking_twoway;
	const sint32 next_mode = mode_of(road);
	next_lane = 0;
	if (route_goes_on && is_junction(gr) && next_mode <= strasse_t::overtaking_oneway) {
		const strasse_t *before = route_index > 0 ? road_on(world->lookup(r->at(route_index - 1u))) : here_road;
		const strasse_t *beyond_road = road_on(world->lookup(after));
		if (before && mode_of(before) >= strasse_t::overtaking_twoway && beyond_road &&
		    mode_of(beyond_road) <= strasse_t::overtaking_oneway && exit == far_side(d)) {
			next_lane = 1;
		}
	}
	if ((here_mode == strasse_t::overtaking_inverted && next_mode != strasse_t::overtaking_inverted) ||
	    (here_mode <= strasse_t::overtaking_oneway && next_mode >= strasse_t::overtaking_twoway)) {
		next_lane = -1;
	}

	vehicle_base_t *blocker =
	    const_cast<vehicle_base_t *>(no_cars_blocking(gr, cnv, direction, across, exit, nullptr, next_lane));
	if (!blocker && !route_goes_on) {
		blocker = const_cast<vehicle_base_t *>(turned_back_on(gr, cnv, d));
	}

	if (is_junction(gr) && next_mode <= strasse_t::overtaking_oneway) {
		if (!road->reserve(this, passing_lane(next_lane, cnv), get_pos(), after)) {
			if (own_check) {
				if (blocker) {
					wait_or_follow(blocker, restart_speed);
				}
				else {
					restart_speed = cnv->get_akt_speed() * 3 / 4;
				}
			}
			return false;
		}
		reserved_tiles.append_unique(gr->get_pos());
	}

	if (own_check && world->get_settings().stop_at_intersection_without_traffic_light && is_junction(gr) &&
	    !(road->get_prior_direction() & d) && exit != near_side(d) && next_pos != junction_stop_pos &&
	    !ribi_t::is_single(road->get_ribi()) && (exit == d || (road->get_ribi() & ribi_t::backward(exit))) &&
	    !is_traffic_light(sign_on(gr)) && cnv->get_akt_speed() > 64) {
		restart_speed = 0;
		junction_stop_pos = next_pos;
		return false;
	}
	bool beyond = look_beyond(gr, d, exit);

	// A passing run ends at once when something comes the other way on this tile or the next.
	if (cnv->is_overtaking() && here_mode != strasse_t::overtaking_inverted) {
		for (uint32 i = route_index; i <= route_index + 1u && i < r->get_count(); i++) {
			const grund_t *g = world->lookup(r->at(i));
			if (!g) {
				cnv->suche_neue_route();
				return false;
			}
			if (oncoming_on(g, cnv, i == route_index ? d : exit)) {
				cnv->set_tiles_overtaking_zero();
				break;
			}
		}
	}

	// Past junctions and level crossings: the convoy must find room behind them before it enters.
	const grund_t *examined = gr;
	const strasse_t *examined_road = road;
	uint32 k = 0;
	if (!blocker) {
		sint8 lane = next_lane;
		bool turned = false;
		ribi_t::ribi d_prev = across;
		for (uint32 i = route_index + 1u; i <= route_index + 3u && i < r->get_count(); i++) {
			if (!beyond && !is_crossing_ground(examined)) {
				break;
			}
			if (is_crossing_ground(examined)) {
				auto *cr = static_cast<crossing_t *>(examined->suche_obj(obj_t::crossing));
				if (cr && cr->get_logic() && !cr->get_logic()->request_crossing(this)) {
					restart_speed = 0;
					return false;
				}
			}
			const grund_t *g = world->lookup(r->at(i));
			strasse_t *g_road = road_on(g);
			if (!g_road) {
				if (own_check) {
					cnv->suche_neue_route();
				}
				return false;
			}
			if (g->get_objlist().get_top() > MAX_OBJECTS_ENTERED) {
				return false;
			}
			const koord3d prev = r->at(i - 1u);
			const bool last_position = i + 1u >= r->get_count();
			const koord3d following = last_position ? r->at(i) : r->at(i + 1u);
			const ribi_t::ribi entry = dir_between(prev, r->at(i));
			const ribi_t::ribi out = last_position ? ribi_t::none : dir_between(r->at(i), following);
			const sint32 m = mode_of(g_road);
			if (next_mode <= strasse_t::overtaking_oneway) {
				if (m >= strasse_t::overtaking_twoway) {
					lane = -1;
				}
				else if (turned) {
					lane = 1;
				}
			}
			else if (m == strasse_t::overtaking_inverted || (turned && m <= strasse_t::overtaking_oneway)) {
				lane = 1;
			}
			const strasse_t *prev_road = road_on(world->lookup(prev));
			if (!last_position && is_junction(g) && m <= strasse_t::overtaking_oneway && prev_road &&
			    mode_of(prev_road) >= strasse_t::overtaking_twoway && out == far_side(entry)) {
				turned = true;
				lane = 1;
			}
			if (!last_position) {
				const ribi_t::ribi d_across = dir_between(prev, following);
				blocker = const_cast<vehicle_base_t *>(no_cars_blocking(g, cnv, d_prev, d_across, out, nullptr, lane));
				d_prev = d_across;
			}
			else if (!(g->is_halt() && entry != d_prev)) {
				blocker = const_cast<vehicle_base_t *>(no_cars_blocking(g, cnv, d_prev, entry, 0, nullptr, lane));
				d_prev = entry;
			}
			if (red_light(g, entry)) {
				restart_speed = 16;
				return false;
			}
			if (choose_sign_facing(g, entry) && !target_halt.is_bound() &&
			    (!own_check || !choose_route(restart_speed, entry, uint16(i)))) {
				return false;
			}
			if (is_junction(g) && m <= strasse_t::overtaking_oneway) {
				if (!g_road->reserve(this, passing_lane(lane, cnv), prev, following)) {
					if (own_check) {
						if (blocker) {
							wait_or_follow(blocker, restart_speed);
						}
						else {
							restart_speed = cnv->get_akt_speed() * 3 / 4;
						}
					}
					return false;
				}
				reserved_tiles.append_unique(g->get_pos());
			}
			beyond = look_beyond(g, entry, out);
			examined = g;
			examined_road = g_road;
			k = i - route_index;
			if (!blocker) {
				continue;
			}
			if (beyond || is_crossing_ground(g)) {
				break;
			}
			if (second_check_count > MAX_SECOND_CHECKS) {
				return false;
			}
			// A queue ahead that moves on lets this convoy follow.
			if (blocker->get_typ() == road_vehicle) {
				convoi_t *oc = static_cast<road_vehicle_t *>(blocker)->get_convoi();
				if (oc && oc != reserved_placeholder && oc != cnv && oc->front() && !oc->front()->is_at_route_end()) {
					sint32 ignored = -1;
					if (oc->front()->can_enter_tile(ignored, uint8(second_check_count + 1))) {
						return true;
					}
				}
			}
			break;
		}
	}

	bool answer = true;
	if (blocker) {
		// A check on behalf of a convoy queued behind leaves the blocker alone but keeps the lane checks.
		if (own_check && blocked_by(blocker, examined_road, k, restart_speed)) {
			return true;
		}
		answer = false;
	}
	return final_lane_checks(examined_road, k, answer, restart_speed);
}
