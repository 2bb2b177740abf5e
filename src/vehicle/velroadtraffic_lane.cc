// City-car lanes: the mover in the other lane, the passing decision and the preferred lane before a junction.
#include <algorithm>
#include <cassert>

#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "descriptor/roadsign_desc.h"
#include "obj/roadsign.h"
#include "vehicle/velroadtraffic.h"
#include "vehicle/velvehicle_internal.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velworld.h"

using namespace vehicle_detail;

namespace {

/// The most tiles a passing stretch or its oncoming check walks, so that a ring road cannot hold the check.
constexpr int MAX_PASSING_TILES = 64;

// Gives null both for a missing ground and for a ground without a road, so one check by the caller
// covers both cases.
strasse_t *road_of(const grund_t *gr)
{
	return gr ? static_cast<strasse_t *>(gr->get_weg(road_wt)) : nullptr;
}

ribi_t::ribi dir_between(const koord3d &from, const koord3d &to)
{
	return ribi_type(to.get_2d() - from.get_2d());
}

/// Whether a mover on gr other than the two keeps the passing lane from being used.
bool other_mover_on(const grund_t *gr, const obj_t *self, const overtaker_t *self_ot, const overtaker_t *other)
{
	for (uint8 i = 1; i < gr->get_objlist().get_top(); i++) {
		obj_t *o = gr->obj_bei(i);
		if (!o->is_moving() || o == self || o->get_typ() == obj_t::pedestrian) {
			continue;
		}
		auto *v = static_cast<vehicle_base_t *>(o);
		// Movers are compared by overtaker and not by object, so vehicles that answer with the
		// overtaker of the car or of the one being passed are left out together. A mover without
		// an overtaker counts when its waytype is road.
		if (overtaker_t *ot = v->get_overtaker()) {
			if (ot != other && ot != self_ot) {
				return true;
			}
		}
		else if (v->get_waytype() == road_wt) {
			return true;
		}
	}
	return false;
}

/// The next ground straight on in dir, one level up where the way is raised.
grund_t *next_ground(const grund_t *gr, ribi_t::ribi dir)
{
	const koord3d p = gr->get_pos();
	const koord k = p.get_2d() + koord::from_ribi[dir];
	// From z = 3, a way with a positive offset is followed to z = 4 and a level one to z = 3.
	const sint8 z = sint8(p.z + (gr->get_weg_yoff() > 0 ? 1 : 0));
	return karte_t::world->lookup(koord3d(k, z));
}

/// At most one branch besides the way back may lead on.
bool single_branch(const grund_t *gr, const strasse_t *road, ribi_t::ribi back)
{
	int branches = 0;
	for (const ribi_t::ribi d : ribi_t::nsew) {
		grund_t *to = nullptr;
		// d is a single direction, so a combined direction in back takes no branch out of the
		// count.
		if ((road->get_ribi() & d) && d != back && gr->get_neighbour(to, road_wt, d)) {
			branches++;
		}
	}
	return branches <= 1;
}

} // namespace

const vehicle_base_t *private_car_t::is_there_car(const grund_t *gr) const
{
	if (!gr) {
		dbg->error("private_car_t::is_there_car()", "ground is invalid!");
		assert(gr);
		return nullptr;
	}
	const strasse_t *road = road_of(gr);
	if (!road) {
		return nullptr;
	}
	const sint32 mode = road->get_overtaking_mode();
	if (mode >= 1 && mode <= 3) {
		return nullptr;
	}
	for (uint8 i = 1; i < gr->get_objlist().get_top(); i++) {
		const obj_t *o = gr->obj_bei(i);
		if (!o->is_moving() || o == this) {
			continue;
		}
		sint8 value = 0;
		if (o->get_typ() == road_vehicle) {
			const convoi_t *cnv = static_cast<const vehicle_t *>(o)->get_convoi();
			// The loading placeholder is not a real convoy and has to be sorted out before
			// overtaking_diff is read through the pointer.
			if (!cnv || cnv == vehicle_t::reserved_placeholder) {
				continue;
			}
			value = cnv->overtaking_diff;
		}
		else if (o->get_typ() == private_car) {
			value = static_cast<const private_car_t *>(o)->overtaking_diff;
		}
		else {
			continue;
		}
		const auto *v = static_cast<const vehicle_base_t *>(o);
		// A passing car (overtaking_diff -1) looks for movers with 0 or more, which are on the
		// traffic lane. A car that is not passing looks for movers with -1, or for those heading
		// the opposite way; that second test belongs to this branch alone.
		if (is_overtaking() ? value >= 0 : value < 0 || v->get_direction() == ribi_t::backward(direction)) {
			return v;
		}
	}
	return nullptr;
}

// Looks at the next tile, then the car's own, then the one it came from, and returns the first
// hit. With only_search_top the answer comes from the next tile alone, and a missing next tile
// counts as free.
const vehicle_base_t *private_car_t::other_lane_blocked(bool only_search_top) const
{
	const karte_t *world = karte_t::world;
	const grund_t *gr = next_pos == koord3d::invalid ? nullptr : world->lookup(next_pos);
	if (gr) {
		const vehicle_base_t *v = is_there_car(gr);
		if (v || only_search_top) {
			return v;
		}
	}
	else if (only_search_top) {
		return nullptr;
	}
	if (const grund_t *here = world->lookup(get_pos())) {
		if (const vehicle_base_t *v = is_there_car(here)) {
			return v;
		}
	}
	if (const grund_t *behind = pos_prev == koord3d::invalid ? nullptr : world->lookup(pos_prev)) {
		const vehicle_base_t *v = is_there_car(behind);
		if (v && v->get_typ() == road_vehicle) {
			const convoi_t *cnv = static_cast<const vehicle_t *>(v)->get_convoi();
			// Behind the car a mover counts only while it moves, since a standing one is not
			// coming up on the other lane.
			return cnv && cnv->get_akt_speed() > 0 ? v : nullptr;
		}
		if (v && v->get_typ() == private_car) {
			return static_cast<const private_car_t *>(v)->current_speed != 0 ? v : nullptr;
		}
	}
	return nullptr;
}

// Decides in two ways. A standing vehicle needs free road straight ahead; a moving one needs a
// walk over the passing stretch and then a walk beyond it for oncoming traffic. The run is started
// here on success, so a call that returns true has already changed the car's lane state.
bool private_car_t::can_overtake(overtaker_t *other, sint32 other_speed, sint16 steps_other)
{
	const karte_t *world = karte_t::world;
	const grund_t *gr = world->lookup(get_pos());
	const strasse_t *road = road_of(gr);
	if (!road || !desc) {
		return false;
	}
	const sint32 mode = road->get_overtaking_mode();
	if (mode == strasse_t::overtaking_prohibited || (mode > 0 && other->tiles_overtaking != 0)) {
		return false;
	}
	if (other_speed == 0) {
		// With steps_other = 513, n is 2: four tiles ahead are checked and a run of five is
		// started. The limit below keeps n at -1 or more, so at least one tile is checked and the
		// run is at least 2.
		const sint32 n = (sint32(steps_other) - 1) / 256;
		if (sint32(steps_other) - 1 < -511) {
			return false;
		}
		const ribi_t::ribi dir = ribi_t::ribi(direction & road->get_ribi());
		koord k = get_pos().get_2d();
		for (sint32 i = 0; i < n + 2; i++) {
			k += koord::from_ribi[dir];
			const grund_t *g = world->lookup(koord3d(k, get_pos().z));
			const strasse_t *r = road_of(g);
			if (!r || is_crossing_ground(g)) {
				return false;
			}
			if (r->get_overtaking_mode() > 0 &&
			    (ribi_t::is_threeway(r->get_ribi()) || other_mover_on(g, this, this, other))) {
				return false;
			}
		}
		start_passing(sint8(n + 3));
		return true;
	}
	if (mode == strasse_t::overtaking_loading_only) {
		return false;
	}
	const sint32 diff = sint32(current_speed) - other_speed;
	if (diff <= 63) {
		return false;
	}
	// The difference is above 63 here, so the divisor cannot be 0. With a current and top speed of
	// 400, another speed of 200 and steps_other = 352, the distance is 512 * 400 / 200 = 1024
	// steps, or four straight tiles.
	const sint32 a = std::max(sint32(desc->topspeed) - other_speed, diff);
	sint32 distance = (sint32(steps_other) + 160) * sint32(current_speed) / a;
	sint32 tiles = 0, steps = 0;
	const grund_t *g = gr;
	ribi_t::ribi dir = ribi_t::ribi(road->get_ribi() & direction);
	if (distance >= 1) {
		while (distance > 0) {
			if (tiles > MAX_PASSING_TILES) {
				return false;
			}
			const strasse_t *r = road_of(g);
			if (r->has_sign() && r->get_ribi() == r->get_ribi_unmasked()) {
				for (uint8 i = 1; i < g->get_objlist().get_top(); i++) {
					const obj_t *o = g->obj_bei(i);
					if (o->get_typ() != obj_t::roadsign) {
						continue;
					}
					const roadsign_desc_t *sd = static_cast<const roadsign_t *>(o)->get_desc();
					if (sd &&
					    (sd->min_speed > desc->topspeed || sd->is_private_way() ||
					        (r->get_overtaking_mode() > 0 && sd->is_traffic_light()))) {
						return false;
					}
				}
			}
			if (is_crossing_ground(g) ||
			    (r->get_overtaking_mode() > 0 && uint32(r->get_max_speed()) * 64 / 5 < desc->topspeed)) {
				return false;
			}
			const ribi_t::ribi rd = r->get_ribi();
			const sint32 tile_steps = ribi_t::is_straight(rd) || ribi_t::is_single(rd)
			    ? 256
			    : vehicle_base_t::diagonal_vehicle_steps_per_tile;
			const ribi_t::ribi step_dir = ribi_t::ribi(rd & dir);
			grund_t *next = step_dir ? next_ground(g, ribi_t::is_single(step_dir) ? step_dir : dir) : nullptr;
			if (ribi_t::is_threeway(rd) || !next) {
				if (!single_branch(g, r, ribi_t::backward(dir))) {
					return false;
				}
				// A missing next tile refuses the pass in this walk, while the oncoming walk below
				// may end at one and still let the run start.
				if (!next) {
					return false;
				}
			}
			distance -= tile_steps;
			steps += tile_steps;
			tiles++;
			const strasse_t *next_road = road_of(next);
			// The next turn of the loop uses the road of its tile without a check, so a next tile
			// without a road has to end the walk here.
			if (!next_road || other_mover_on(g, this, this, other)) {
				return false;
			}
			// Holds the directions that lead on from the next tile, without the way back. It can
			// be a combination, which is masked again with the tile's own directions before the
			// next step.
			dir = ribi_t::ribi(next_road->get_ribi() & ~ribi_t::backward(dir_between(g->get_pos(), next->get_pos())));
			g = next;
		}
	}
	tiles++;
	// Oncoming traffic within the time the passing takes.
	sint64 time = current_speed ? sint64(steps) * 65536 / current_speed : 0;
	// Starts on the tile where the passing stretch ended and looks at that one even when the time
	// is 0. In the example above the time is 1024 * 65536 / 400 = 167772; a straight tile with a
	// limit of 50 takes 26214, so seven tiles are walked.
	for (int i = 0; i == 0 || (time > 0 && i < MAX_PASSING_TILES); i++) {
		const strasse_t *r = road_of(g);
		if (!r || r->get_max_speed() == 0) {
			return false;
		}
		const ribi_t::ribi rd = r->get_ribi();
		const sint64 tile_steps =
		    ribi_t::is_straight(rd) || ribi_t::is_single(rd) ? 256 : vehicle_base_t::diagonal_vehicle_steps_per_tile;
		const sint64 limit = std::max<sint64>(1, sint64(r->get_max_speed()) * 64 / 5);
		const sint64 t = tile_steps * 65536 / limit;
		const ribi_t::ribi step_dir = ribi_t::ribi(rd & dir);
		grund_t *next = step_dir ? next_ground(g, ribi_t::is_single(step_dir) ? step_dir : dir) : nullptr;
		if ((ribi_t::is_threeway(rd) || !next) && !single_branch(g, r, ribi_t::backward(dir))) {
			return false;
		}
		if (!next || !road_of(next)) {
			break;
		}
		time -= t;
		const ribi_t::ribi ahead = dir_between(g->get_pos(), next->get_pos());
		for (uint8 j = 1; j < g->get_objlist().get_top(); j++) {
			obj_t *o = g->obj_bei(j);
			if (o->is_moving() && o != this) {
				auto *v = static_cast<vehicle_base_t *>(o);
				// Movers heading the same way do not matter here; one heading against the walk
				// would meet the car before the run is over.
				if (v->get_direction() == ribi_t::backward(ahead) && v->get_overtaker()) {
					return false;
				}
			}
		}
		dir = ribi_t::ribi(road_of(next)->get_ribi() & ~ribi_t::backward(ahead));
		g = next;
	}
	// The cap keeps the count within sint8. A larger value would turn negative, which
	// start_passing() takes as being passed.
	start_passing(sint8(std::min<sint32>(tiles, 127)));
	return true;
}

// Bit 1 of sign covers the leftmost exit and bit 2 the rightmost, so 3 covers both. The first
// junction on the stored route decides; when its exit does not fit, lane_affinity stays as it was.
bool private_car_t::calc_lane_affinity(uint8 sign)
{
	if (sign < 1 || sign > 3) {
		return false;
	}
	const karte_t *world = karte_t::world;
	const uint8 L = get_ring_length();
	// Stops one entry early because the tile after the junction is needed to tell which way the
	// car leaves it.
	for (uint8 i = 1; i + 1 < L; i++) {
		const uint8 s = idx_in_scope(route_index, i);
		if (route[s] == koord3d::invalid) {
			return false;
		}
		const grund_t *gr = world->lookup(route[s]);
		const strasse_t *road = road_of(gr);
		if (!road || gr->get_objlist().get_top() > 250 || road->get_overtaking_mode() >= 1) {
			return false;
		}
		if (!ribi_t::is_threeway(road->get_ribi_unmasked())) {
			continue;
		}
		const koord3d after = route[idx_in_scope(s, 1)];
		if (after == koord3d::invalid) {
			return false;
		}
		const ribi_t::ribi d_in = dir_between(route[idx_in_scope(s, -1)], route[s]);
		const ribi_t::ribi d_out = dir_between(route[s], after);
		const ribi_t::ribi all = road->get_ribi_unmasked();
		// Without an arm to the left, straight on counts as the leftmost exit. Heading north, left
		// is west if the junction has a west arm, else north; right works the same way with east.
		const ribi_t::ribi left = (all & rotate_ccw(d_in)) ? rotate_ccw(d_in) : d_in;
		const ribi_t::ribi right = (all & rotate_cw(d_in)) ? rotate_cw(d_in) : d_in;
		const bool drive_left = world->get_settings().drive_left;
		if ((sign & 1) && d_out == left) {
			// 1 asks for the passing lane and -1 for the traffic lane, as no_cars_blocking() reads
			// them. With right-hand traffic the passing lane is on the left, so a left exit gives
			// 1.
			lane_affinity = drive_left ? -1 : 1;
		}
		else if ((sign & 2) && d_out == right) {
			lane_affinity = drive_left ? 1 : -1;
		}
		else {
			return false;
		}
		lane_affinity_end_index = s;
		return true;
	}
	return false;
}
