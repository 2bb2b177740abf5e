// Coupling: two convoys that meet at a stop travel on as one chain, the front one driving for both, until their
// schedules part again.
#include "boden/grund.h"
#include "dataobj/route.h"
#include "dataobj/schedule.h"
#include "descriptor/vehicle_desc.h"
#include "vehicle/velvehicle_rail.h"
#include "velconvoi.h"
#include "velconvoi_internal.h"
#include "veldebug.h"
#include "velhalt.h"
#include "velworld.h"

using namespace convoi_detail;

namespace {

// Falls back to the dummy entry, so that callers can compare entries without testing for a
// schedule.
const schedule_entry_t &current_entry(const convoi_t &cnv)
{
	return cnv.get_schedule() ? cnv.get_schedule()->get_current_entry() : schedule_t::dummy_entry;
}

const schedule_entry_t &next_entry(const convoi_t &cnv)
{
	return cnv.get_schedule() ? cnv.get_schedule()->get_next_entry() : schedule_t::dummy_entry;
}

} // namespace

// Looks from the current entry onwards, wrapping at the end, for the first one that is not a
// waypoint. With 4 entries, the current one 3 and a waypoint, entry 0 is tested next. On false,
// index is left unchanged.
bool convoi_t::next_stop_entry(uint8 &index) const
{
	if (!schedule || schedule->empty()) {
		return false;
	}
	const uint8 count = schedule->get_count();
	const uint8 start = schedule->get_current_stop();
	for (uint8 i = 0; i < count; i++) {
		const uint8 k = uint8((start + i) % count);
		if (!is_waypoint(schedule->get_entry(k).pos)) {
			index = k;
			return true;
		}
	}
	return false;
}

bool convoi_t::next_stop_tries_coupling() const
{
	uint8 k = 0;
	return next_stop_entry(k) && schedule->get_entry(k).get_coupling_point() == schedule_entry_t::TRY_COUPLING;
}

// The roles differ: this convoy is the one arriving and trying to couple, the other one stands and
// waits. Both must be at the same position and have the same position next.
bool convoi_t::can_start_coupling(const convoi_t *other) const
{
	uint8 k = 0;
	if (!other || other == this || !next_stop_entry(k)) {
		return false;
	}
	// A chain drives as one company's train on one kind of way.
	if (other->owner != owner || !front() || !other->front() || !front()->get_desc() || !other->front()->get_desc() ||
	    front()->get_desc()->get_waytype() != other->front()->get_desc()->get_waytype()) {
		return false;
	}
	const schedule_entry_t &stop = schedule->get_entry(k);
	const schedule_entry_t &waiting = current_entry(*other);
	if (stop.get_coupling_point() != schedule_entry_t::TRY_COUPLING ||
	    waiting.get_coupling_point() != schedule_entry_t::WAIT_FOR_COUPLING || stop.pos != waiting.pos) {
		return false;
	}
	const schedule_entry_t &after = schedule->get_entry(uint8((k + 1) % schedule->get_count()));
	return after.pos == next_entry(*other).pos;
}

// Hangs other directly behind this convoy. The tests come before the first change, so a refusal
// leaves both as they were.
bool convoi_t::couple_convoi(convoihandle_t other)
{
	// One convoy holds at most one directly behind it, and a chain never closes into a ring.
	if (!other.is_bound() || other == self || coupling_convoi.is_bound()) {
		return false;
	}
	// If this convoy already hangs somewhere behind other, the new link would close a ring.
	for (convoihandle_t c = other; c.is_bound(); c = c->coupling_convoi) {
		if (c == self) {
			return false;
		}
	}
	other->state = COUPLED_LOADING;
	// A convoy that is itself coupled behind another keeps its state; only the front of a chain is
	// set to loading.
	if (state != COUPLED && state != COUPLED_LOADING) {
		state = LOADING;
	}
	coupling_convoi = other;
	if (other->front()) {
		other->front()->set_leading(false);
	}
	if (back()) {
		back()->set_last(false);
	}
	recalc_min_top_speed = true;
	return true;
}

bool convoi_t::can_continue_coupling() const
{
	// The chain stays together only as long as both go to the same position next.
	return coupling_convoi.is_bound() && next_entry(*this).pos == next_entry(*coupling_convoi.get_rep()).pos;
}

bool convoi_t::is_waiting_for_coupling() const
{
	// The last convoy decides, since it is the one with a free place behind it. The counter ends
	// the walk even in a ring.
	const convoi_t *last = this;
	for (uint16 n = 0; last->coupling_convoi.is_bound() && n < 0xFFFF; n++) {
		last = last->coupling_convoi.get_rep();
	}
	return current_entry(*last).get_coupling_point() == schedule_entry_t::WAIT_FOR_COUPLING;
}

bool was_coupling_with_heading(const convoi_t *cnv)
{
	const vehicle_t *front = cnv ? cnv->front() : nullptr;
	const grund_t *gr = front ? ground_at(front->get_pos()) : nullptr;
	const convoihandle_t partner = cnv ? cnv->get_coupling_convoi() : convoihandle_t();
	// A diagonal direction would not name one neighbouring tile to look at.
	if (!gr || !partner.is_bound() || !ribi_t::is_single(front->get_direction())) {
		return false;
	}
	grund_t *ahead = nullptr;
	if (!gr->get_neighbour(ahead, front->get_waytype(), front->get_direction())) {
		return false;
	}
	for (uint8 i = 1; i < ahead->get_objlist().get_top(); i++) {
		const auto *v = dynamic_cast<const rail_vehicle_t *>(ahead->obj_bei(i));
		// The partner's vehicle must face this front, head to head, and not merely stand on the
		// tile ahead.
		if (v && v->get_convoi() == partner.get_rep() &&
		    v->get_direction() == ribi_t::backward(front->get_direction())) {
			return true;
		}
	}
	return false;
}

convoi_t *convoi_t::find_coupling_partner(const grund_t *gr) const
{
	if (!gr) {
		return nullptr;
	}
	for (uint8 i = 1; i < gr->get_objlist().get_top(); i++) {
		const auto *v = dynamic_cast<const vehicle_t *>(gr->obj_bei(i));
		convoi_t *c = v ? v->get_convoi() : nullptr;
		// The placeholder is compared by address before any member is read, as it only marks a
		// reservation.
		if (c && c != vehicle_t::reserved_placeholder && c != this &&
		    (c->state == LOADING || c->state == COUPLED_LOADING) && can_start_coupling(c)) {
			return c;
		}
	}
	return nullptr;
}

// Looks for a partner on the front vehicle's tile, then on the route tile at its index. The
// coupling point is cleared in either case, so a failed attempt is not repeated for the same
// point.
bool convoi_t::couple_at_coupling_point(halthandle_t halt)
{
	const grund_t *gr = ground_at(front()->get_pos());
	convoi_t *partner = find_coupling_partner(gr);
	const uint16 index = front()->get_route_index();
	if (!partner && index < route.get_count()) {
		partner = find_coupling_partner(ground_at(route.at(index)));
	}
	coupling_point_index = INVALID_INDEX;
	coupling_steps = 0;
	if (!partner) {
		return false;
	}
	// The order follows from the headings. If this front drives east and the partner's coupling
	// heading is west, the partner goes behind; otherwise this convoy is hung behind the partner.
	const bool partner_behind = ribi_t::backward(front()->get_direction()) == partner->coupling_heading;
	convoi_t *leader = partner_behind ? this : partner;
	convoi_t *follower = partner_behind ? partner : this;
	if (!leader->couple_convoi(follower->self)) {
		dbg->warning(
		    "convoi_t::ziel_erreicht()", "convoi %i cannot be coupled to %i", self.get_id(), partner->self.get_id());
		return false;
	}
	akt_speed = 0;
	if (halt.is_bound() && gr && partner->front() && gr->hat_weg(partner->front()->get_waytype())) {
		halt->book(1, haltestelle_t::HALT_STAT_CONVOYS);
	}
	wait_lock = 0;
	coupling_done = true;
	partner->coupling_done = true;
	return true;
}

void convoi_t::check_coupling_chain()
{
	// Wider than the limit it is compared with; 16 bits would wrap to 0 and never exceed it. The
	// limit catches rings that do not pass through this convoy, such as A to B to C and back to B.
	uint32 n = 0;
	for (convoihandle_t c = coupling_convoi; c.is_bound(); c = c->coupling_convoi) {
		// A damaged game may link a convoy to itself or close a ring; such a link is dropped.
		if (c == self || ++n > 0xFFFF) {
			dbg->error("convoi_t::finish_rd()", "convoi %i has a coupling ring: uncoupled", self.get_id());
			coupling_convoi = convoihandle_t();
			return;
		}
	}
}
