/*
 * Lets neighbouring level crossings act as one by sharing a logic object that records the vehicles
 * of both ways and a common state. Crossings join through add() and leave through remove(), which
 * walk the line of neighbours on the map to merge or split groups. Vehicles ask with
 * request_crossing(), are entered by add_to_crossing() and struck off by release_crossing(); state
 * changes pass through set_state_quiet(), which informs the crossings. The kinds are held in
 * static lists, one for each pair of way types, kept sorted for the choice in get_crossing().
 */
#include "dataobj/crossing_logic.h"

#include <cstring>
#include <tuple>

#include "boden/grund.h"
#include "dataobj/translator.h"
#include "obj/crossing.h"
#include "utils/cbuffer_t.h"
#include "vehicle/velvehicle.h"
#include "veldebug.h"
#include "velsound.h"
#include "velworld.h"

namespace {

// Negated speeds put the fastest first under ascending order; the name settles ties, so the order
// does not depend on the order of registration.
auto sort_key(const crossing_desc_t *desc)
{
	return std::tuple(-desc->topspeed1, -desc->topspeed2, std::string_view(desc->get_name()));
}

/// The crossing at a position that continues a group of this kind; null at a gap.
crossing_t *crossing_at(koord3d pos, const crossing_desc_t *kind, uint8 north_south)
{
	const grund_t *gr = karte_t::world->lookup(pos);
	if (!gr) {
		return nullptr;
	}
	auto *cr = static_cast<crossing_t *>(gr->suche_obj(obj_t::crossing));
	if (!cr || cr->get_desc()->waytype1 != kind->waytype1 || cr->get_desc()->waytype2 != kind->waytype2 ||
	    cr->get_north_south() != north_south) {
		return nullptr;
	}
	return cr;
}

koord3d step(koord3d pos, koord dir)
{
	return koord3d(pos.get_2d() + dir, pos.z);
}

} // namespace

crossing_logic_t::desc_list_t *crossing_logic_t::find_list(sint32 waytype1, sint32 waytype2)
{
	const auto [low, high] = std::minmax(waytype1, waytype2);
	if (low < 0 || low == high || high > narrowgauge_wt) {
		return nullptr;
	}
	// Maps the unordered pair to a triangular index without gaps: types 0 and 1 give 1 + 0 - 1 =
	// 0, types 1 and 2 give 2 + 9 - 3 = 8, and 7 and 8 give 8 + 63 - 36 = 35, the last slot.
	return &can_cross_array[high + 9 * low - (low + 1) * (low + 2) / 2];
}

void crossing_logic_t::register_desc(const crossing_desc_t *desc)
{
	desc_list_t *list = find_list(desc->waytype1, desc->waytype2);
	if (!list) {
		return;
	}
	// A later kind of the same name replaces the earlier one. Counting down keeps the remaining
	// indices valid after a removal.
	for (uint32 i = list->get_count(); i-- > 0;) {
		if (strcmp((*list)[i]->get_name(), desc->get_name()) == 0) {
			dbg->doubled("crossing", desc->get_name());
			list->remove_at(i);
		}
	}
	dbg->message("crossing_logic_t::register_desc()", "%s", desc->get_name());
	list->insert_at(std::ranges::upper_bound(*list, sort_key(desc), {}, sort_key) - list->begin(), desc);
}

void crossing_logic_t::reset()
{
	for (desc_list_t &list : can_cross_array) {
		list.clear();
	}
}

const crossing_desc_t *crossing_logic_t::get_crossing(waytype_t a, waytype_t b, sint32 speed_a, sint32 speed_b,
    uint16 date)
{
	if (a == b || a > narrowgauge_wt || b > narrowgauge_wt) {
		return nullptr;
	}
	const desc_list_t *list = find_list(a, b);
	if (!list) {
		return nullptr;
	}
	// The first speed counts for the lower way type.
	const sint32 want1 = a < b ? speed_a : speed_b;
	const sint32 want2 = a < b ? speed_b : speed_a;
	// Prefers the slowest speed that still meets the wish, else the fastest below it. With 100
	// wanted, 120 replaces 160, but 80 does not replace 120; if 80 is the best so far, 90 replaces
	// it.
	auto better = [](sint32 speed, sint32 best, sint32 want) {
		return (speed >= want && speed <= best) || (speed >= best && best <= want);
	};
	const crossing_desc_t *best = nullptr;
	for (const crossing_desc_t *d : *list) {
		if (date && !d->is_available(date)) {
			continue;
		}
		// Both speeds must pass the test, so a gain on one way cannot buy a loss on the other. A
		// candidate with equal speeds replaces the earlier one.
		if (!best ||
		    (better(d->topspeed1, best->topspeed1, want1) && better(d->topspeed2, best->topspeed2, want2))) {
			best = d;
		}
	}
	return best;
}

// Groups

void crossing_logic_t::add(crossing_t *cr, crossing_state_t state)
{
	// The group extends at right angles to the direction the crossing is told apart by, so the
	// walk goes west and east or north and south until the first gap.
	const koord dir = cr->get_north_south() ? koord::west : koord::north;
	vector_tpl<crossing_t *> found;
	found.append(cr);
	vector_tpl<crossing_logic_t *> logics;
	if (cr->get_logic()) {
		logics.append(cr->get_logic());
	}
	for (const koord way : {dir, -dir}) {
		for (koord3d pos = step(cr->get_pos(), way);; pos = step(pos, way)) {
			crossing_t *next = crossing_at(pos, cr->get_desc(), cr->get_north_south());
			if (!next) {
				break;
			}
			found.append(next);
			if (next->get_logic()) {
				logics.append_unique(next->get_logic());
			}
		}
	}
	crossing_logic_t *kept;
	if (logics.empty()) {
		kept = new crossing_logic_t(cr->get_desc());
	}
	else {
		// The last logic found survives the merge. The others go before the loop below points the
		// crossings found at the survivor, so their old pointers must not be used in between.
		kept = logics.back();
		for (uint32 i = 0; i + 1 < logics.get_count(); i++) {
			delete logics[i];
		}
	}
	for (crossing_t *c : found) {
		c->set_logic(kept);
		kept->crossings.append_unique(c);
	}
	// The state is set before the recount, which settles it if it is crossing_invalid.
	kept->set_state(state);
	kept->recalc_state();
}

void crossing_logic_t::remove(crossing_t *cr)
{
	crossings.remove(cr);
	if (crossings.empty()) {
		// The object is gone after this, so neither this function nor its caller may touch it
		// again.
		delete this;
		return;
	}
	const koord dir = cr->get_north_south() ? koord::west : koord::north;
	// With no neighbour behind, the crossings ahead remain connected and can keep this logic.
	// Taking B out of A-B-C leaves one on either side, and the one ahead gets a new logic.
	if (crossing_at(step(cr->get_pos(), -dir), cr->get_desc(), cr->get_north_south())) {
		// The group goes on behind; the crossings ahead form a group of their own.
		crossing_logic_t *split = nullptr;
		for (koord3d pos = step(cr->get_pos(), dir);; pos = step(pos, dir)) {
			crossing_t *next = crossing_at(pos, cr->get_desc(), cr->get_north_south());
			if (!next) {
				break;
			}
			assert(next->get_logic() == this);
			crossings.remove(next);
			if (!split) {
				split = new crossing_logic_t(cr->get_desc());
			}
			next->set_logic(split);
			split->crossings.append_unique(next);
		}
		if (split) {
			split->recalc_state();
		}
	}
	// recalc_state() decides between open and closed only from the invalid state, so the old state
	// is dropped first.
	set_state_quiet(crossing_invalid);
	recalc_state();
}

// Vehicles

bool crossing_logic_t::request_crossing(const vehicle_base_t *v)
{
	const waytype_t wt = v->get_waytype();
	if (wt == desc->waytype1) {
		if (vehicles_way2.empty() && state == crossing_open) {
			return true;
		}
		// While closing or closed, a vehicle already entered may go on and clear the crossing;
		// newcomers wait.
		return vehicles_way1.is_contained(v);
	}
	if (wt != desc->waytype2) {
		return true;
	}
	if (vehicles_way1.empty()) {
		// Reserves the crossing for a vehicle that is not yet on it, so that release_crossing()
		// does not open it in the meantime.
		closing_vehicle = v;
		set_state(crossing_closed);
		return true;
	}
	if (state != crossing_closing_vehicle) {
		// From here on new vehicles of the first way are refused, and the last one to leave closes
		// the crossing.
		set_state_quiet(crossing_closing_vehicle);
	}
	return false;
}

void crossing_logic_t::add_to_crossing(const vehicle_base_t *v)
{
	// Pedestrians are not counted, so they never hold a crossing.
	if (v->get_typ() == obj_t::pedestrian) {
		return;
	}
	const waytype_t wt = v->get_waytype();
	if (wt == desc->waytype1) {
		vehicles_way1.append_unique(v);
	}
	else if (wt == desc->waytype2) {
		vehicles_way2.append_unique(v);
		if (v == closing_vehicle) {
			// The vehicle is now in the list, which holds the crossing closed in place of the
			// reservation.
			closing_vehicle = nullptr;
		}
		set_state(crossing_closed);
	}
}

void crossing_logic_t::release_crossing(const vehicle_base_t *v)
{
	if (v->get_waytype() == desc->waytype1) {
		vehicles_way1.remove(v);
		if (state == crossing_closing_vehicle && vehicles_way1.empty()) {
			set_state(crossing_closed);
		}
		return;
	}
	vehicles_way2.remove(v);
	if (v == closing_vehicle) {
		closing_vehicle = nullptr;
	}
	// Opens when the last vehicle of the second way has left and none holds a reservation.
	if (vehicles_way2.empty() && !closing_vehicle && state != crossing_open) {
		set_state_quiet(crossing_open);
	}
}

void crossing_logic_t::recalc_state()
{
	if (!crossings.empty()) {
		vehicles_way1.clear();
		vehicles_way2.clear();
		for (const crossing_t *cr : crossings) {
			const grund_t *gr = karte_t::world->lookup(cr->get_pos());
			if (!gr) {
				continue;
			}
			for (uint8 i = 3; i < gr->get_objlist().get_top(); i++) {
				const obj_t *o = gr->obj_bei(i);
				if (o->get_flag(obj_t::is_vehicle)) {
					add_to_crossing(static_cast<const vehicle_base_t *>(o));
				}
			}
		}
	}
	// A reservation does not survive the recount; its vehicle has to request again.
	closing_vehicle = nullptr;
	if (state == crossing_invalid) {
		if (!vehicles_way2.empty()) {
			set_state(crossing_closed);
		}
		else {
			set_state_quiet(crossing_open);
		}
	}
}

void crossing_logic_t::set_state_quiet(crossing_state_t new_state)
{
	// Crossings are told of real changes only.
	if (new_state != state) {
		state = new_state;
		tell_crossings();
	}
}

void crossing_logic_t::set_state(crossing_state_t new_state)
{
	// The sound needs a first crossing for its position, and is left out in fast forward.
	if (new_state == crossing_closed && desc->sound >= 0 && !crossings.empty() && !karte_t::world->is_fast_forward()) {
		karte_t::world->play_sound_area_clipped(crossings[0]->get_pos().get_2d(), desc->sound, CROSSING_SOUND);
	}
	set_state_quiet(new_state);
}

void crossing_logic_t::tell_crossings()
{
	for (crossing_t *cr : crossings) {
		cr->state_changed();
	}
}

void crossing_logic_t::info(cbuffer_t &buf) const
{
	// Indexed by the state, so the order must match the enum.
	static const char *const state_str[NUM_CROSSING_STATES] = {"invalid", "open", "request closing", "closed"};
	assert(state < NUM_CROSSING_STATES);
	buf.printf("%s%u%s%u%s%s\n", translator::translate("\nway1 reserved by"), vehicles_way1.get_count(),
	    translator::translate("\nway2 reserved by"), vehicles_way2.get_count(), translator::translate("cars.\nstate"),
	    translator::translate(state_str[state]));
}
