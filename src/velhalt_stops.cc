// Stop positions at stations: which tile and lane a convoy may stop on, and who holds them.
#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velhalt.h"

namespace {

// Gives the first way of the ground for index 0 and the second for index 1, or null when the
// ground has none there. The test must come first, because the cast holds only if the object at
// that index is a way.
const weg_t *way_at(const grund_t *gr, uint8 index)
{
	if (index == 0 ? !gr->hat_wege() : !gr->has_two_ways()) {
		return nullptr;
	}
	return static_cast<const weg_t *>(gr->obj_bei(index));
}

bool held(const convoihandle_t &slot)
{
	return slot.is_bound();
}

/// Road vehicles go by their convoy's overtaking, city cars by their own.
bool is_overtaking(const obj_t *obj)
{
	if (obj->get_typ() == obj_t::road_vehicle) {
		const convoi_t *cnv = static_cast<const vehicle_t *>(obj)->get_convoi();
		// A vehicle without a convoy counts as not overtaking, so get_empty_lane() sees it as
		// blocking the first lane.
		return cnv && cnv->is_overtaking();
	}
	if (obj->get_typ() == obj_t::private_car) {
		const overtaker_t *car =
		    const_cast<vehicle_base_t *>(static_cast<const vehicle_base_t *>(obj))->get_overtaker();
		return car && car->is_overtaking();
	}
	return false;
}

/// Another convoy's vehicle of the kind stands on the ground. The convoy's own does not count: an aircraft whose
/// landing runway ends beyond its stop rolls over the stop before it turns back to it.
bool has_object_of(const grund_t *gr, obj_t::typ typ, convoihandle_t cnv)
{
	for (uint8 i = gr->get_first_obj_index(); i < gr->get_objlist().get_top(); i++) {
		const obj_t *o = gr->obj_bei(i);
		if (o->get_typ() != typ) {
			continue;
		}
		// The type range is tested before the cast, since only vehicles have a convoy to compare.
		// With an unbound cnv nothing counts as own.
		const bool own = typ >= obj_t::road_vehicle && typ <= obj_t::air_vehicle && cnv.is_bound() &&
		    static_cast<const vehicle_t *>(o)->get_convoi() == cnv.get_rep();
		if (!own) {
			return true;
		}
	}
	return false;
}

const vehicle_t *first_vehicle(convoihandle_t cnv)
{
	return cnv.is_bound() ? cnv->get_vehikel(0) : nullptr;
}

} // namespace

bool haltestelle_t::ground_matches(const grund_t *gr, waytype_t wt)
{
	const weg_t *first = way_at(gr, 0);
	if (!first) {
		return false;
	}
	const weg_t *second = way_at(gr, 1);
	const sint32 t = first->get_waytype();
	if (wt == any_wt) {
		return (t >= 1 && t <= 255) || (t <= 0 && second && second->get_waytype() == any_wt);
	}
	// The first way is taken to have the lower waytype, so the second is asked only when the first
	// lies below wt. If the first is already above wt, the answer is no.
	return t == wt || (t < wt && second && second->get_waytype() == wt);
}

// Takes the first fitting tile in list order, whether or not it is reserved or occupied; null if
// no tile fits.
grund_t *haltestelle_t::find_matching_position(waytype_t wt) const
{
	for (const tile_t &t : tiles) {
		if (ground_matches(t.grund, wt)) {
			return t.grund;
		}
	}
	return nullptr;
}

// Returns the free lanes as bits: 1 for the slot reservation, 2 for second_reservation, 0 for
// none. A convoy that holds a slot gets that slot's bit back, whatever stands on the tile.
// Example: on an overtaking_halt road with both slots free and one overtaking car present, lanes
// goes from 1 to 3 and back to 1.
uint8 haltestelle_t::get_empty_lane(const grund_t *gr, convoihandle_t cnv) const
{
	const tile_t *tile = find_tile(gr);
	if (!tile) {
		return 0;
	}
	if (tile->reservation == cnv) {
		return 1;
	}
	if (tile->second_reservation == cnv) {
		return 2;
	}
	// The road may be either way of the tile. The cast to strasse_t further down relies on the
	// road_wt test made here.
	const weg_t *first = way_at(gr, 0), *second = way_at(gr, 1);
	const weg_t *road = first && first->get_waytype() == road_wt                                ? first
	    : first && first->get_waytype() < road_wt && second && second->get_waytype() == road_wt ? second
	                                                                                            : nullptr;
	if (!road) {
		return 0;
	}
	const auto *street = static_cast<const strasse_t *>(road);
	uint8 lanes = 0;
	const auto is_mover = [](const obj_t *o) {
		return o->get_typ() == obj_t::road_vehicle || o->get_typ() == obj_t::private_car;
	};
	// A vehicle on the tile blocks a lane even without a reservation: one that is not overtaking
	// blocks the first, an overtaking one the second.
	if (!held(tile->reservation)) {
		lanes = 1;
		for (uint8 i = gr->get_first_obj_index(); i < gr->get_first_obj_index() + gr->obj_count(); i++) {
			const obj_t *o = gr->obj_bei(i);
			if (o && is_mover(o) && !is_overtaking(o)) {
				lanes &= ~1;
			}
		}
	}
	// Without overtaking_halt the road offers no second stopping lane, so only the first lane's
	// result counts.
	if (street->get_overtaking_mode() != strasse_t::overtaking_halt) {
		return lanes;
	}
	if (!held(tile->second_reservation)) {
		lanes |= 2;
		for (uint8 i = gr->get_first_obj_index(); i < gr->get_first_obj_index() + gr->obj_count(); i++) {
			const obj_t *o = gr->obj_bei(i);
			if (o && is_mover(o) && is_overtaking(o)) {
				lanes &= ~2;
			}
		}
	}
	return lanes;
}

bool haltestelle_t::reserve_position(grund_t *gr, convoihandle_t cnv)
{
	tile_t *tile = find_tile(gr);
	if (!tile) {
		return false;
	}
	// A repeated call by the holder succeeds and changes nothing.
	if (tile->reservation == cnv || tile->second_reservation == cnv) {
		return true;
	}
	const vehicle_t *v = first_vehicle(cnv);
	if (!v) {
		return false;
	}
	if (v->get_waytype() == road_wt) {
		const uint8 lanes = get_empty_lane(gr, cnv);
		// The first lane is preferred. With lanes at 3 only reservation is set, so the convoy
		// takes one slot and leaves the other free.
		if (lanes & 1) {
			tile->reservation = cnv;
			return true;
		}
		if (lanes & 2) {
			tile->second_reservation = cnv;
			return true;
		}
		return false;
	}
	// Other waytypes use the first slot alone, and the waytype and object type both come from the
	// convoy's first vehicle.
	if (held(tile->reservation) || !ground_matches(gr, v->get_waytype()) || has_object_of(gr, v->get_typ(), cnv)) {
		return false;
	}
	tile->reservation = cnv;
	return true;
}

// Clears the slot this convoy holds and leaves other convoys' slots alone. False means that the
// ground is no tile of this stop or that the convoy held nothing on it.
bool haltestelle_t::unreserve_position(grund_t *gr, convoihandle_t cnv)
{
	if (tile_t *tile = find_tile(gr)) {
		if (tile->reservation == cnv) {
			tile->reservation = convoihandle_t();
			return true;
		}
		if (tile->second_reservation == cnv) {
			tile->second_reservation = convoihandle_t();
			return true;
		}
	}
	dbg->message("haltestelle_t::unreserve_position()", "failed for gr=%p", static_cast<const void *>(gr));
	return false;
}

bool haltestelle_t::is_reservable(const grund_t *gr, convoihandle_t cnv) const
{
	const tile_t *tile = find_tile(gr);
	if (!tile) {
		dbg->message("haltestelle_t::reserve_position()", "failed for gr=%i,%i, cnv=%d", gr ? gr->get_pos().x : -1,
		    gr ? gr->get_pos().y : -1, cnv.get_id());
		return false;
	}
	if (tile->reservation == cnv) {
		dbg->message("haltestelle_t::is_reservable()", "gr=%d,%d already reserved by cnv=%d", gr->get_pos().x,
		    gr->get_pos().y, cnv.get_id());
		return true;
	}
	if (held(tile->reservation)) {
		return false;
	}
	const vehicle_t *v = first_vehicle(cnv);
	// The null test on v stands first because both later conditions read from it.
	return v && ground_matches(gr, v->get_waytype()) && !has_object_of(gr, v->get_typ(), cnv);
}

// Only looks and reserves nothing, so a tile found free here must still be claimed with
// reserve_position(), which checks again. For roads the answer comes from the lanes and typ is not
// used.
bool haltestelle_t::find_free_position(waytype_t wt, convoihandle_t cnv, uint8 typ) const
{
	for (const tile_t &t : tiles) {
		assert(t.grund);
		if (wt == road_wt) {
			if (held(t.reservation) && held(t.second_reservation)) {
				continue;
			}
			if (get_empty_lane(t.grund, cnv)) {
				return true;
			}
		}
		else if ((!held(t.reservation) || t.reservation == cnv) && ground_matches(t.grund, wt) &&
		    !has_object_of(t.grund, obj_t::typ(typ), cnv)) {
			return true;
		}
	}
	return false;
}
