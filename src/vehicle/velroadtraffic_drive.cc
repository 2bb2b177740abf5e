// City-car driving: the frame step, speed, the ring of tiles ahead, tile changes and the check of the next tile.
#include <algorithm>
#include <cstdlib>

#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "dataobj/crossing_logic.h"
#include "dataobj/translator.h"
#include "descriptor/roadsign_desc.h"
#include "display/velcolor.h"
#include "obj/crossing.h"
#include "obj/roadsign.h"
#include "utils/velrandom.h"
#include "vehicle/velroadtraffic.h"
#include "vehicle/velvehicle_internal.h"
#include "velconvoi.h"
#include "velmesg.h"
#include "velworld.h"

using namespace vehicle_detail;

namespace {

/// More objects than this on the next tile make the car wait; on a tile further ahead, die.
constexpr uint8 MAX_OBJECTS_NEXT = 200;
constexpr uint8 MAX_OBJECTS_AHEAD = 250;

strasse_t *road_of(const grund_t *gr)
{
	return gr ? static_cast<strasse_t *>(gr->get_weg(road_wt)) : nullptr;
}

strasse_t *road_at(const koord3d &pos)
{
	return pos == koord3d::invalid ? nullptr : road_of(karte_t::world->lookup(pos));
}

ribi_t::ribi dir_between(const koord3d &from, const koord3d &to)
{
	// The tiles need not be neighbours. Callers also pass tiles two steps apart, and a curve then
	// gives a diagonal such as northeast.
	return ribi_type(to.get_2d() - from.get_2d());
}

bool is_junction(const strasse_t *road)
{
	return ribi_t::is_threeway(road->get_ribi_unmasked());
}

sint32 mode_of(const strasse_t *road)
{
	return road->get_overtaking_mode();
}

bool excludes_citycars(const strasse_t *road)
{
	return road->get_street_flags() & strasse_t::CITYCAR_NO_ENTRY;
}

const roadsign_t *sign_on(const grund_t *gr)
{
	const strasse_t *road = road_of(gr);
	// has_sign() spares the search of the object list on plain roads. A sign without a descriptor
	// counts as no sign, so callers may use get_desc() of the result unchecked.
	if (!road || !road->has_sign()) {
		return nullptr;
	}
	const auto *sign = static_cast<const roadsign_t *>(gr->suche_obj(obj_t::roadsign));
	return sign && sign->get_desc() ? sign : nullptr;
}

bool is_traffic_light(const roadsign_t *sign)
{
	return sign && sign->get_desc()->is_traffic_light();
}

/// The side across the oncoming lane: left with right-hand traffic.
ribi_t::ribi far_side(ribi_t::ribi d)
{
	// Heading north, this is west with right-hand traffic and east with left-hand traffic.
	return karte_t::world->get_settings().drive_left ? rotate_cw(d) : rotate_ccw(d);
}

ribi_t::ribi near_side(ribi_t::ribi d)
{
	return karte_t::world->get_settings().drive_left ? rotate_ccw(d) : rotate_cw(d);
}

/// Whether the check should look past a junction: not when the car goes straight past no branch on its own side,
/// unless a traffic light stands there.
bool look_beyond(const strasse_t *road, ribi_t::ribi entry, ribi_t::ribi exit, const roadsign_t *sign)
{
	if (!is_junction(road)) {
		return false;
	}
	// Example with right-hand traffic: a car heads north and straight on where the side arm lies
	// west. near_side is east and has no road, so the answer depends on the traffic light alone.
	if (entry == exit && !(road->get_ribi_unmasked() & near_side(entry))) {
		return is_traffic_light(sign);
	}
	return true;
}

crossing_logic_t *crossing_logic_on(const grund_t *gr)
{
	if (!is_crossing_ground(gr)) {
		return nullptr;
	}
	auto *cr = static_cast<crossing_t *>(gr->suche_obj(obj_t::crossing));
	return cr ? cr->get_logic() : nullptr;
}

/// The lane value of a mover on the road: a convoy's for its vehicles, a city car's own; none for others.
bool lane_value(const obj_t *o, sint8 &value)
{
	if (o->get_typ() == obj_t::road_vehicle) {
		const convoi_t *cnv = static_cast<const vehicle_t *>(o)->get_convoi();
		// reserved_placeholder marks a vehicle without a usable convoy, so it is ruled out
		// together with null before a member is read.
		if (!cnv || cnv == vehicle_t::reserved_placeholder) {
			return false;
		}
		value = cnv->overtaking_diff;
		return true;
	}
	if (o->get_typ() == obj_t::private_car) {
		value = static_cast<const private_car_t *>(o)->overtaking_diff;
		return true;
	}
	return false;
}

} // namespace

// Frame step and speed

sync_steppable::sync_result private_car_t::sync_step(uint32 delta_t)
{
	time_to_life -= sint32(delta_t);
	if (time_to_life <= 0) {
		return SYNC_DELETE;
	}
	karte_t *world = karte_t::world;
	if (current_speed != 0) {
		if (const grund_t *gr = world->lookup(get_pos())) {
			calc_current_speed(gr, delta_t);
		}
		// What do_drive leaves unused is carried into the next frame, so short frames lose no
		// distance. The clamp keeps the unsigned remainder from wrapping should more be used than
		// was offered.
		weg_next += delta_t * current_speed;
		const uint32 used = do_drive(weg_next);
		weg_next = used > weg_next ? 0 : weg_next - used;
	}
	else {
		const uint32 old = ms_traffic_jam;
		ms_traffic_jam += delta_t;
		// True when the wait passes a multiple of 1024 ticks: 1000 to 1050 flips bit 1024 and
		// retries, 1050 to 1100 does not. A standing car thus repeats the costly check about once
		// per 1024 ticks instead of once per frame.
		if ((old ^ ms_traffic_jam) >= 1024) {
			// Success here does not move the car. The nonzero speed sends the next step into the
			// driving branch, where do_drive takes over.
			if (hop_check()) {
				ms_traffic_jam = 0;
				current_speed = 48;
			}
			else {
				const uint32 month = world->get_ticks_per_world_month();
				// Holds in at most one step of a wait, the one in which it passes a month, so a
				// long jam does not repeat the message at each retry.
				if (old <= month && month < ms_traffic_jam) {
					if (message_t *msg = world->get_message()) {
						msg->add_message(translator::translate("To heavy traffic\nresults in traffic jam.\n"),
						    get_pos().get_2d(), message_t::traffic_jams, color_idx_to_rgb(155), IMG_EMPTY);
					}
				}
			}
			weg_next = 0;
		}
	}
	// Asked a second time because the checks made while driving or waiting may have called die(),
	// which sets the time to 0.
	return time_to_life <= 0 ? SYNC_DELETE : SYNC_OK;
}

void private_car_t::calc_current_speed(const grund_t *gr, uint32 delta_t)
{
	const uint16 top = desc ? desc->topspeed : 16;
	const strasse_t *road = road_of(gr);
	// One km/h is 64/5 = 12.8 speed units, so a limit of 50 km/h becomes 640. The lane checks
	// compare speeds in the same unit.
	const uint32 limit = road ? uint32(road->get_max_speed()) * 64 / 5 : top;
	uint32 v = uint16(uint32(uint64(delta_t) * top / 4096) + current_speed);
	v = std::min<uint32>({v, top, limit});
	current_speed = uint16(v);
	// A yielding car that comes within 256 of its limit drops by 192: with a limit of 1000, a
	// speed of 1000 becomes 808. It then accelerates and drops again until yield_until_index
	// returns to -1.
	if (yield_until_index != -1 && v + 256 > std::min<uint32>(top, limit)) {
		// On a road slower than 15 km/h the yield stops at walking pace instead of wrapping below 0.
		current_speed = uint16(v > 192 + 16 ? v - 192 : std::min<uint32>(v, 16));
	}
}

// The ring ahead

bool private_car_t::is_rerouting_needed() const
{
	const uint8 nxt_slot = idx_in_scope(route_index, 1);
	const koord3d nxt = route[nxt_slot];
	// An empty slot is no reason to redraw the ring, since hop_check fills empty slots anyway.
	if (nxt == koord3d::invalid) {
		return false;
	}
	const strasse_t *road = road_at(next_pos);
	if (!road) {
		return false;
	}
	const ribi_t::ribi ahead = ribi_t::ribi(road->get_ribi() & ~dir_between(next_pos, get_pos()));
	// With a single exit a new draw could not change the next step. Otherwise a long wait redraws
	// at alternate retries: at 2048 bit 1024 is clear and the ring is redrawn, at 3072 it is set
	// and the chosen route gets another try, at 4096 it is redrawn again.
	if (!ribi_t::is_single(ahead) && ms_traffic_jam >= 2048 && !(ms_traffic_jam & 1024)) {
		return true;
	}
	if (!(road->get_ribi() & dir_between(next_pos, nxt))) {
		return true;
	}
	const strasse_t *next_road = road_at(nxt);
	return !next_road || excludes_citycars(next_road);
}

koord3d private_car_t::find_destination(uint8 slot)
{
	// One buffer serves all cars and is cleared before it is filled, so this method must not be
	// entered again while it runs.
	static weighted_vector_tpl<koord3d> poslist(4);
	const uint8 first = idx_in_scope(route_index, 1), second = idx_in_scope(route_index, 2);
	const koord3d prev = route[idx_in_scope(slot, -1)];
	const grund_t *prev_gr = prev == koord3d::invalid ? nullptr : karte_t::world->lookup(prev);
	const strasse_t *road = road_of(prev_gr);
	if (!road) {
		return koord3d::invalid;
	}
	// The ring holds no tiles already driven: slot route_index is next_pos, and the one behind it
	// has been emptied by hop. For the first slot after next_pos, the tile before prev is
	// therefore the car's own position.
	const koord3d from = slot == first ? get_pos() : route[idx_in_scope(slot, -2)];
	const ribi_t::ribi back = ribi_t::backward(dir_between(from, prev));
	const ribi_t::ribi dirs = road->get_ribi();
	if (dirs == ribi_t::none) {
		return koord3d::invalid;
	}
	// A dead end sends the car back to the tile it came from, which hop later recognises as a turn
	// on the spot.
	if (dirs == back) {
		return from;
	}
	const settings_t &sets = karte_t::world->get_settings();
	const uint32 weight_crowded = sets.citycar_route_weight_crowded, weight_vacant = sets.citycar_route_weight_vacant;
	const sint32 weight_speed = sets.citycar_route_weight_speed;
	poslist.clear();
	// The tile before from, again taken from the car where the ring does not reach back: pos_prev
	// for the first slot, the car's tile for the second, a ring slot from the third on.
	const koord3d p2 = slot == first ? pos_prev : slot == second ? get_pos() : route[idx_in_scope(slot, -3)];
	for (const ribi_t::ribi d : ribi_t::nsew) {
		if (!(dirs & d) || d == back) {
			continue;
		}
		grund_t *to = nullptr;
		if (!prev_gr->get_neighbour(to, road_wt, d)) {
			continue;
		}
		const strasse_t *to_road = road_of(to);
		if (!to_road) {
			continue;
		}
		if (const roadsign_t *sign = sign_on(to)) {
			const roadsign_desc_t *sd = sign->get_desc();
			if (sd->min_speed > (desc ? desc->topspeed : 0) ||
			    (sd->is_private_way() && !(sign->get_private_mask() & (1u << 1)))) {
				continue;
			}
		}
		if (excludes_citycars(to_road)) {
			continue;
		}
		const ribi_t::ribi to_dirs = to_road->get_ribi();
		// Dead ends are left out of the draw, so the car enters none while it has another choice.
		// If nothing remains, the last line of the method turns it back.
		if (mode_of(to_road) <= 0 && ribi_t::is_single(to_dirs) && (to_dirs & dir_between(to->get_pos(), prev))) {
			continue;
		}
		const ribi_t::ribi d0 = p2 == koord3d::invalid ? ribi_t::none : dir_between(p2, from);
		const ribi_t::ribi d1 = dir_between(from, prev), d2 = d;
		uint32 weight;
		// Two turns in a row to the same side lead round a block, as north, east, south does.
		// Weight 1 makes this unlikely but keeps it possible where nothing else is open.
		if ((d1 == rotate_cw(d0) && d2 == rotate_cw(d1)) || (d1 == rotate_ccw(d0) && d2 == rotate_ccw(d1))) {
			weight = 1;
		}
		else {
			// The same rule looked at one tile further: exits that only reverse or repeat the turn
			// do not count. Heading north and turning west, a tile whose sole way on is south gets
			// weight 1.
			ribi_t::ribi exits = ribi_t::ribi(to_dirs & ~ribi_t::backward(d2));
			if (d2 == rotate_ccw(d1)) {
				exits = ribi_t::ribi(exits & ~rotate_ccw(d2));
			}
			else if (d2 == rotate_cw(d1)) {
				exits = ribi_t::ribi(exits & ~rotate_cw(d2));
			}
			if (exits == ribi_t::none) {
				weight = 1;
			}
			else {
				bool stuck = false;
				for (uint8 i = 1; i < to->get_objlist().get_top() && !stuck; i++) {
					obj_t *o = to->obj_bei(i);
					stuck = o->is_moving() && static_cast<vehicle_base_t *>(o)->is_stuck();
				}
				// With weight_vacant 80, weight_speed 2 and a limit of 50 the weight is 180. The
				// sum is 64 bits wide and floored at 0, so a negative weight_speed cannot wrap
				// into a huge weight.
				weight = stuck ? weight_crowded
				               : uint32(std::max<sint64>(
				                     0, sint64(weight_vacant) + sint64(to_road->get_max_speed()) * weight_speed));
			}
		}
		poslist.append(to->get_pos(), weight);
	}
	if (!poslist.empty()) {
		return pick_any_weighted(poslist);
	}
	return (dirs & back) ? from : koord3d::invalid;
}

grund_t *private_car_t::hop_check()
{
	// next_pos is invalid when the ring ended at the car's tile. Such a car has nowhere to go and
	// is given up for deletion, not left waiting.
	grund_t *gr = next_pos == koord3d::invalid ? nullptr : karte_t::world->lookup(next_pos);
	if (!road_of(gr)) {
		die();
		return nullptr;
	}
	const bool reroute = is_rerouting_needed();
	if (reroute) {
		// Both values belong to the route that is about to be replaced; the yield ends at a ring
		// slot whose tile will change.
		lane_affinity = 0;
		yield_until_index = -1;
	}
	const uint8 L = get_ring_length();
	// Slot 0 of the count is next_pos and stays. The slots are filled in rising order because
	// find_destination reads the ones before. In normal driving just the last is empty: with a
	// ring of 8 and route_index 3, k = 7 is slot 2, which hop has freed.
	for (uint8 k = 1; k < L; k++) {
		const uint8 slot = idx_in_scope(route_index, k);
		if (!reroute && route[slot] != koord3d::invalid) {
			continue;
		}
		const koord3d p = find_destination(slot);
		if (p == koord3d::invalid) {
			// A shorter ring: nothing after this slot may stay from an earlier choice.
			for (uint8 j = k; j < L; j++) {
				route[idx_in_scope(route_index, j)] = koord3d::invalid;
			}
			break;
		}
		route[slot] = p;
	}
	// A refusal may come after some junctions were already reserved, so everything is released
	// here; a standing car must not keep others out. Speed 0 hands the car to the waiting branch
	// of sync_step.
	if (!ist_weg_frei(gr)) {
		unreserve_all_tiles();
		current_speed = 0;
		return nullptr;
	}
	ms_traffic_jam = 0;
	current_speed = std::max<uint16>(current_speed, 48);
	return gr;
}

// Tile changes

void private_car_t::hop(grund_t *gr)
{
	// Must come before set_pos, because leave_tile releases the reservation on the tile that
	// get_pos() names.
	leave_tile();
	const koord3d n = route[idx_in_scope(route_index, 1)];
	// The heading spans from this tile to the one after next, so curves are driven diagonally. If
	// the route turns back, both ends are the same tile, and the heading is taken from next_pos
	// instead.
	if (n != get_pos()) {
		direction = calc_set_direction(get_pos(), n);
	}
	else {
		direction = calc_set_direction(next_pos, n);
		last_step = 0;
	}
	calc_image();
	pos_prev = get_pos();
	if (next_pos != get_pos()) {
		set_pos(next_pos);
		set_flag(dirty);
	}
	// The ring has to advance before enter_tile, which reads pos_prev, next_pos and route_index as
	// seen from the new tile.
	route[route_index] = koord3d::invalid;
	route_index = idx_in_scope(route_index, 1);
	next_pos = route[route_index];
	enter_tile(gr);
	if (is_crossing_ground(gr)) {
		if (crossing_logic_t *logic = crossing_logic_on(gr)) {
			logic->add_to_crossing(this);
		}
	}
}

void private_car_t::enter_tile(grund_t *gr)
{
	// The object list keeps movers ordered by lane, so the lane must be known when the car joins it.
	calc_disp_lane();
	vehicle_base_t::enter_tile(gr);
	strasse_t *road = road_of(gr);
	if (!road) {
		return;
	}
	road->book(1, way_stat_convoys, pos_prev == koord3d::invalid ? direction : dir_between(pos_prev, gr->get_pos()));
	const sint8 prev = tiles_overtaking;
	prev_tiles_overtaking = prev;
	// The count moves by overtaking_diff on entering a tile. From 3 with a difference of -1 it
	// goes 2, 1, 0, and at 0 the difference is cleared, which ends the run.
	tiles_overtaking = sint8(tiles_overtaking + overtaking_diff);
	if (tiles_overtaking == 0) {
		overtaking_diff = 0;
	}
	refresh(prev, tiles_overtaking);
	if (next_lane == 1) {
		start_passing(3);
		next_lane = 0;
	}
	// On the last tile of a run the car looks whether it can return. If the other lane is taken or
	// reserved, or lane_affinity is 1, the run is extended; otherwise it ends by its count.
	if (tiles_overtaking == 1 && mode_of(road) <= 0) {
		const vehicle_base_t *blocker = lane_affinity == 1 ? nullptr : other_lane_blocked(false);
		if (lane_affinity != 1 && !blocker && !road->is_reserved_by_others(this, false, pos_prev, next_pos)) {
			faster_vehicle_behind = false;
		}
		else {
			start_passing(3);
			if (faster_vehicle_behind || lane_affinity == -1) {
				const uint16 own = get_speed_limit();
				if (blocker && blocker->get_typ() == road_vehicle) {
					convoi_t *oc = static_cast<const vehicle_t *>(blocker)->get_convoi();
					if (oc && oc != vehicle_t::reserved_placeholder &&
					    std::abs(oc->get_speed_limit() - sint32(own)) <= 63) {
						oc->yield_lane_space();
					}
				}
				else if (blocker && blocker->get_typ() == private_car) {
					auto *car = const_cast<private_car_t *>(static_cast<const private_car_t *>(blocker));
					// 63 units are about 5 km/h. Movers this close in speed would stay side by
					// side, so the other one is asked to open a gap.
					if (std::abs(sint32(car->get_speed_limit()) - sint32(own)) <= 63) {
						car->yield_lane_space();
					}
				}
				else if (!blocker) {
					faster_vehicle_behind = false;
				}
			}
		}
	}
	if (mode_of(road) == strasse_t::overtaking_inverted) {
		start_passing(1);
	}
	set_next_cross_lane(false);
	if (const roadsign_t *sign = sign_on(gr); sign && sign->get_desc()->is_single_way()) {
		calc_lane_affinity(sign->get_lane_choice());
	}
	// route_index has already advanced, so the slot before it is the tile just entered. Lane
	// wishes that end at this slot are dropped now.
	const uint8 s = idx_in_scope(route_index, -1);
	if (lane_affinity_end_index == s) {
		lane_affinity = 0;
	}
	// The field is signed, so the slot gets the same cast before comparing: slot 200 reads as -56
	// on both sides.
	if (yield_until_index == sint8(s)) {
		yield_until_index = -1;
	}
	const strasse_t *before = road_at(pos_prev);
	const sint32 m = mode_of(road);
	if ((before && mode_of(before) <= 0 && m >= 1 && m <= 3) ||
	    ((!before || mode_of(before) >= 1) && m == strasse_t::overtaking_prohibited)) {
		set_tiles_overtaking_zero();
	}
}

void private_car_t::leave_tile()
{
	vehicle_base_t::leave_tile();
	if (strasse_t *road = road_at(get_pos())) {
		road->unreserve(this);
	}
	// Tiles enter this list through append_unique, so one match is enough.
	for (uint32 i = 0; i < reserved_tiles.get_count(); i++) {
		if (reserved_tiles[i] == get_pos()) {
			reserved_tiles.remove_at(i);
			break;
		}
	}
}

// The check of the next tile

bool private_car_t::ist_weg_frei(grund_t *gr)
{
	karte_t *world = karte_t::world;
	// A plain false makes the car wait and lets the jam time run, hold() waits with that time
	// reset, and die() gives the car up. In each case hop_check releases the reservations.
	if (gr->get_objlist().get_top() > MAX_OBJECTS_NEXT) {
		return false;
	}
	strasse_t *nxt = road_of(gr);
	if (!nxt || excludes_citycars(nxt)) {
		return die();
	}
	const ribi_t::ribi d = dir_between(get_pos(), next_pos);
	const strasse_t *cur = road_at(get_pos());
	if (!cur || !(cur->get_ribi() & d)) {
		return die();
	}
	const roadsign_t *sign_next = sign_on(gr);
	if (is_traffic_light(sign_next) && !(sign_next->get_dir() & d)) {
		direction = d;
		calc_image();
		return false;
	}
	const koord3d after = route[idx_in_scope(route_index, 1)];
	const koord3d dest = after == koord3d::invalid ? next_pos : after;
	const ribi_t::ribi exit_dir = dir_between(next_pos, after == koord3d::invalid ? next_pos : after);

	next_lane = 0;
	// Entering a road of mode 0 or below and turning across the oncoming lane, the car takes the
	// passing lane at once; enter_tile carries this out. The test below comes later, so its -1
	// wins where both hold.
	if (mode_of(nxt) <= 0 && mode_of(cur) >= 1 && after != koord3d::invalid && exit_dir == far_side(d)) {
		next_lane = 1;
	}
	if ((mode_of(cur) == strasse_t::overtaking_inverted && mode_of(nxt) <= 3) ||
	    (mode_of(cur) <= 0 && mode_of(nxt) >= 1)) {
		next_lane = -1;
	}

	const vehicle_base_t *blocker = after == get_pos()
	    ? no_cars_blocking(gr, nullptr, ribi_t::backward(direction), ribi_t::backward(direction),
	          ribi_t::backward(direction), this, 0)
	    : no_cars_blocking(
	          gr, nullptr, direction, dir_between(get_pos(), dest), dir_between(next_pos, dest), this, next_lane);

	const auto passing_flag = [this](sint8 lane) { return lane == 1 ? true : lane == -1 ? false : is_overtaking(); };
	// The quarters depend on the lane the car will use, hence the flag from next_lane. The tile is
	// noted in reserved_tiles so that unreserve_all_tiles can find it.
	if (mode_of(nxt) <= 0 && is_junction(nxt)) {
		if (!nxt->reserve(this, passing_flag(next_lane), get_pos(), dest)) {
			return false;
		}
		reserved_tiles.append_unique(gr->get_pos());
	}
	bool beyond = is_junction(nxt) && look_beyond(nxt, d, exit_dir, sign_next);

	if (is_overtaking() && mode_of(cur) != strasse_t::overtaking_inverted) {
		for (const koord3d &p : {next_pos, after}) {
			const grund_t *g = p == koord3d::invalid ? nullptr : world->lookup(p);
			if (!g) {
				continue;
			}
			const ribi_t::ribi heading = p == next_pos ? d : exit_dir;
			for (uint8 i = 1; i < g->get_objlist().get_top(); i++) {
				const obj_t *o = g->obj_bei(i);
				sint8 value = 0;
				if (o == this || !o->is_moving() || !lane_value(o, value)) {
					continue;
				}
				const ribi_t::ribi od = static_cast<const vehicle_base_t *>(o)->get_direction();
				if (value >= 0 && od != 255 && od == ribi_t::backward(heading)) {
					set_tiles_overtaking_zero();
				}
			}
		}
	}

	// Look past junctions and level crossings for room behind them.
	const strasse_t *m = nxt;
	// Remembers whether the blocker stands on the next tile. One found further on by the loop
	// below is waited for but not overtaken.
	bool blocked_next = blocker != nullptr;
	if (!blocker) {
		const grund_t *g = gr;
		uint8 u = idx_in_scope(route_index, 1);
		sint8 lane = next_lane;
		bool turned = false;
		const sint32 m0 = mode_of(nxt);
		ribi_t::ribi c = dir_between(get_pos(), dest);
		ribi_t::ribi e = exit_dir;
		// Each round goes one tile further while the tile before is a level crossing or a junction
		// that must be kept clear, four at most. The car thus waits in front of it instead of
		// stopping on it.
		for (int k = 0; k < 4 && !blocker; k++) {
			crossing_logic_t *logic = crossing_logic_on(g);
			if ((!logic && !beyond) || route[u] == koord3d::invalid) {
				break;
			}
			if (logic && !logic->request_crossing(this)) {
				return false;
			}
			const koord3d here = route[u], before = route[idx_in_scope(u, -1)], next = route[idx_in_scope(u, 1)];
			g = world->lookup(here);
			m = road_of(g);
			if (!m || g->get_objlist().get_top() > MAX_OBJECTS_AHEAD) {
				return die();
			}
			if (m0 <= 0) {
				if (mode_of(m) >= 1) {
					lane = -1;
				}
				else if (turned) {
					lane = 1;
				}
			}
			else if (mode_of(m) == strasse_t::overtaking_inverted) {
				lane = 1;
			}
			else if (turned && mode_of(m) <= 0) {
				lane = 1;
			}
			const strasse_t *before_road = road_at(before);
			if (is_junction(m) && mode_of(m) <= 0 && before_road && mode_of(before_road) >= 1 &&
			    next != koord3d::invalid && dir_between(here, next) == far_side(dir_between(before, here))) {
				turned = true;
				lane = 1;
			}
			if (next != koord3d::invalid) {
				blocker =
				    no_cars_blocking(g, nullptr, c, dir_between(before, next), dir_between(here, next), this, lane);
				c = dir_between(before, next);
			}
			else if (!(dir_between(before, here) != c && g->is_halt())) {
				blocker = no_cars_blocking(g, nullptr, c, dir_between(before, here), 0, this, lane);
			}
			const roadsign_t *sign = sign_on(g);
			if (is_traffic_light(sign) && !(sign->get_dir() & e)) {
				return false;
			}
			if (mode_of(m) <= 0 && is_junction(m)) {
				const koord3d to = next == koord3d::invalid ? here : next;
				if (!const_cast<strasse_t *>(m)->reserve(this, passing_flag(lane), before, to)) {
					return false;
				}
				reserved_tiles.append_unique(here);
			}
			const ribi_t::ribi out = next != koord3d::invalid ? dir_between(here, next) : dir_between(before, here);
			beyond = look_beyond(m, e, out, sign);
			e = out;
			u = idx_in_scope(u, 1);
		}
	}

	bool answer = true;
	if (blocker) {
		auto *other = const_cast<vehicle_base_t *>(blocker);
		// m is the furthest tile looked at, not necessarily the next one. Behind a moving blocker
		// the code does not return here, so that the lane checks at the end still run; answer
		// keeps the refusal.
		const sint32 bm = mode_of(m);
		answer = false;
		if (bm >= 3) {
			if (other->is_stuck()) {
				return false;
			}
		}
		else if (bm >= 1) {
			if (other->is_stuck()) {
				return false;
			}
			if (blocked_next) {
				if (overtaker_t *ot = other->get_overtaker()) {
					if (ot->overtaking_diff < 0) {
						return true;
					}
					if (ot->overtaking_diff == 0) {
						bool passed = false;
						if (other->get_typ() == road_vehicle) {
							const convoi_t *oc = static_cast<const vehicle_t *>(other)->get_convoi();
							const sint32 speed = oc->get_state() == convoi_t::LOADING ? 0 : oc->max_power_speed;
							// The way to gain in steps, 16 per unit of length: a length of 24 with
							// the front at step 40 gives 424. A city car counts as 256.
							const sint16 len = sint16(oc->get_length() * 16 + oc->front()->get_steps());
							passed = can_overtake(ot, speed, len);
						}
						else if (other->get_typ() == private_car) {
							const auto *car = static_cast<const private_car_t *>(other);
							passed = can_overtake(ot, car->get_desc() ? car->get_desc()->topspeed : 0, 256);
						}
						if (passed) {
							// The junctions were reserved for the lane used before the passing
							// run, so those reservations no longer fit.
							unreserve_all_tiles();
							return true;
						}
					}
				}
			}
		}
		else {
			const bool may_pass = lane_affinity != -1 && next_lane < 1 && !is_overtaking();
			// Whether a mover beside the slower one runs about as fast, so that the slower one makes room.
			const auto alike_beside = [](const vehicle_base_t *w, ribi_t::ribi heading, sint32 limit) {
				if (!w || w->get_direction() != heading) {
					return false;
				}
				if (w->get_typ() == road_vehicle) {
					const convoi_t *wc = static_cast<const vehicle_t *>(w)->get_convoi();
					return wc && wc != vehicle_t::reserved_placeholder && std::abs(wc->get_speed_limit() - limit) <= 63;
				}
				return w->get_typ() == private_car &&
				    std::abs(sint32(static_cast<const private_car_t *>(w)->get_speed_limit()) - limit) <= 63;
			};
			if (blocked_next && other->get_typ() == road_vehicle) {
				auto *blocking = static_cast<road_vehicle_t *>(other);
				convoi_t *oc = blocking->get_convoi();
				if (oc && oc != vehicle_t::reserved_placeholder && oc->front()) {
					// A yielding convoy is slowed for somebody else and would look easy to pass.
					// Overtaking it takes a limit more than 127 units higher, about 10 km/h.
					const bool faster = oc->get_yield_until_index() == -1 ||
					    sint32(get_speed_limit()) > oc->get_speed_limit() + 127;
					const sint32 speed = oc->get_state() == convoi_t::LOADING ? 0 : oc->get_akt_speed();
					const sint16 len = sint16(std::min<uint32>(oc->get_length() * 16 + oc->front()->get_steps(), 0x7FFF));
					if (may_pass && faster && !other_lane_blocked(false) && can_overtake(oc, speed, len)) {
						unreserve_all_tiles();
						return true;
					}
					const sint32 road_limit = m ? m->get_max_speed() * 12 : 0;
					// Both limits are capped by the road, so speed that cannot be driven here does
					// not count. On a 50 km/h road the cap is 600: own 900 against 400 gives 200,
					// enough for the test against 128.
					const sint32 gain =
					    std::min<sint32>(get_speed_limit(), road_limit) - std::min(road_limit, oc->get_speed_limit());
					if (is_overtaking() && gain > 128) {
						oc->set_faster_vehicle_behind(true);
					}
					// The slower convoy is held beside a mover of similar speed and could not
					// clear the lane by itself, so it is asked to fall back.
					if (may_pass && gain > 128 &&
					    alike_beside(blocking->other_lane_blocked(false, 0), blocking->get_direction(),
					        oc->get_speed_limit())) {
						oc->yield_lane_space();
					}
				}
			}
			if (blocked_next && other->get_typ() == private_car) {
				auto *car = static_cast<private_car_t *>(other);
				const bool faster = car->yield_until_index == -1 || get_speed_limit() > car->get_speed_limit() + 127;
				if (may_pass && faster && !other_lane_blocked(false) && can_overtake(car, car->current_speed, 256)) {
					unreserve_all_tiles();
					return true;
				}
				const sint32 gain = sint32(get_speed_limit()) - sint32(car->get_speed_limit());
				if (is_overtaking() && gain > 128) {
					car->faster_vehicle_behind = true;
				}
				if (may_pass && gain > 128 &&
				    alike_beside(car->other_lane_blocked(false), car->get_direction(), car->get_speed_limit())) {
					car->yield_lane_space();
				}
			}
			if (other->is_stuck()) {
				// Behind a standing mover the passing run brings nothing more, so the car gives it
				// up if the other lane is free.
				if (is_overtaking() && !other_lane_blocked(false)) {
					set_tiles_overtaking_zero();
				}
				return false;
			}
		}
	}

	// The last lane checks, with a free path or behind a moving mover.
	const strasse_t *here_road = road_at(get_pos());
	if (is_overtaking()) {
		// The passing lane ends ahead. With a mover still beside it the car announces the change
		// through next_cross_lane and waits; movers in the other lane read this claim in the last
		// check of this method and let it in.
		if (mode_of(m) == strasse_t::overtaking_prohibited ||
		    ((mode_of(m) == 1 || mode_of(m) == 2) && here_road && mode_of(here_road) <= 0)) {
			const vehicle_base_t *v = other_lane_blocked(false);
			if (v && v->get_waytype() == road_wt) {
				set_next_cross_lane(true);
				return hold();
			}
		}
	}
	else if (mode_of(m) == strasse_t::overtaking_inverted) {
		const vehicle_base_t *v = other_lane_blocked(false);
		if (v && v->get_waytype() == road_wt) {
			set_next_cross_lane(true);
			return hold();
		}
		next_lane = 1;
		return true;
	}
	if (mode_of(m) <= 0 && is_junction(m) && after != koord3d::invalid) {
		if (const vehicle_base_t *v = other_lane_blocked(true)) {
			bool fast = false;
			if (v->get_typ() == road_vehicle) {
				const convoi_t *oc = static_cast<const vehicle_t *>(v)->get_convoi();
				fast = oc && oc != vehicle_t::reserved_placeholder && oc->get_akt_speed() >= 13;
			}
			else if (v->get_typ() == private_car) {
				fast = static_cast<const private_car_t *>(v)->current_speed >= 13;
			}
			// 13 units are about 1 km/h. A slower neighbour counts as standing, so two waiting
			// cars do not hold each other up here.
			if (fast &&
			    judge_lane_crossing(
			        d, exit_dir, dir_between(v->get_pos(), v->get_pos_next()), is_overtaking(), false)) {
				set_next_cross_lane(true);
				return hold();
			}
		}
	}
	if (mode_of(m) <= 0 && lane_affinity == 1 && !is_overtaking()) {
		const vehicle_base_t *v = other_lane_blocked(false);
		if (!v) {
			start_passing(3);
		}
		else {
			const uint16 own = get_speed_limit();
			// Stands for an unknown limit: it differs from a limit of 0 or more by at least 1000,
			// so the car does not yield to such a mover.
			sint32 its = -1000;
			if (v->get_typ() == road_vehicle) {
				const convoi_t *oc = static_cast<const vehicle_t *>(v)->get_convoi();
				its = oc && oc != vehicle_t::reserved_placeholder ? oc->get_speed_limit() : -1000;
			}
			else if (v->get_typ() == private_car) {
				its = static_cast<const private_car_t *>(v)->get_speed_limit();
			}
			if (std::abs(its - sint32(own)) <= 63) {
				yield_lane_space();
			}
		}
	}
	// The counterpart of the claims made above: a mover on the next tile that has announced a lane
	// change goes first.
	if (const vehicle_base_t *v = other_lane_blocked(true)) {
		if (v->get_typ() == road_vehicle) {
			convoi_t *oc = static_cast<const vehicle_t *>(v)->get_convoi();
			if (oc && oc != vehicle_t::reserved_placeholder && oc->get_next_cross_lane()) {
				return hold();
			}
		}
		else if (v->get_typ() == private_car) {
			auto *car = const_cast<private_car_t *>(static_cast<const private_car_t *>(v));
			if (car->get_next_cross_lane()) {
				return hold();
			}
		}
	}
	return answer;
}
