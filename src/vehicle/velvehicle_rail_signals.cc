// Rail vehicles: block reservation, the signal kinds and the level crossings ahead of the leading vehicle.
#include "boden/grund.h"
#include "boden/wege/schiene.h"
#include "dataobj/crossing_logic.h"
#include "dataobj/route.h"
#include "dataobj/schedule.h"
#include "descriptor/roadsign_desc.h"
#include "descriptor/vehicle_desc.h"
#include "obj/crossing.h"
#include "obj/signal.h"
#include "vehicle/velvehicle_rail.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velhalt.h"
#include "velworld.h"

namespace {

// Larger than the indices routes use, so std::min() of a real index and NONE gives the real one,
// and a comparison with the route's length sorts NONE out.
constexpr uint16 NONE = convoi_t::INVALID_INDEX;
/// The most objects a tile holds that a train still enters.
constexpr uint8 MAX_OBJECTS_ENTERED = 250;

grund_t *ground_of(koord3d pos)
{
	return karte_t::world ? karte_t::world->lookup(pos) : nullptr;
}

// Null ground and ground without a signal both give null, so lookups can be chained without tests
// between them.
signal_t *signal_on(const grund_t *gr)
{
	return gr ? static_cast<signal_t *>(gr->suche_obj(obj_t::signal)) : nullptr;
}

crossing_logic_t *crossing_on(const grund_t *gr)
{
	const auto *cr = gr ? static_cast<const crossing_t *>(gr->suche_obj(obj_t::crossing)) : nullptr;
	return cr ? cr->get_logic() : nullptr;
}

// The direction across tile i, taken from the tile before it to the one after, so a corner gives a
// diagonal. At either end of the route the missing neighbour is replaced by the tile itself. The
// route must not be empty.
ribi_t::ribi through(const route_t *route, uint32 i)
{
	const uint32 last = route->get_count() - 1;
	return ribi_type(route->at(std::min(i + 1, last)).get_2d() - route->at(i > 0 ? i - 1 : 0).get_2d());
}

} // namespace

bool rail_vehicle_t::block_reserver(const route_t *route, uint16 start, uint16 &next_signal, uint16 &next_crossing,
    uint32 count, bool reserve, bool force_unreserve, bool record_tiles) const
{
	convoi_t *c = own_convoi();
	next_signal = next_crossing = NONE;
	if (!c) {
		return false;
	}
	const uint32 length = route->get_count();
	// A start past the end reserves nothing and counts as a refusal; the reservation index is set
	// to the last tile, or to 0 for a route of fewer than two.
	if (start >= length) {
		c->set_next_reservation_index(length < 2 ? 0 : uint16(length - 1));
		return false;
	}
	// The tile under the vehicle is already its own, so reserving begins with the next one.
	if (reserve && get_pos() == route->at(start)) {
		start++;
	}
	else if (!reserve) {
		c->set_next_reservation_index(start);
	}
	const convoihandle_t self = c->self_handle();
	// Counts the signals that may still be passed, and just while reserving. With 0 the first
	// signal makes it -1 and the loop ends after that signal's own tile; with 1 it ends at the
	// second. A release runs until the route's end or the break below.
	sint64 left = count;
	bool ok = true, released = false;
	vector_tpl<signal_t *> passed;
	uint32 i = start;
	for (; left >= 0 && i < length; i++) {
		grund_t *gr = ground_of(route->at(i));
		schiene_t *track = track_of(gr);
		if (reserve) {
			if (!track) {
				break;
			}
			// A signal on the last route tile does not end the block, as the train stops there
			// anyway.
			if (track->has_signal() && i + 1 < length) {
				// Signals passed on the way are collected, and turn green only after the whole
				// reservation has succeeded. The one that ends the block is left out: it is judged
				// later on its own.
				if (left != 0) {
					if (signal_t *sig = signal_on(gr)) {
						passed.append(sig);
					}
				}
				left--;
				next_signal = uint16(i);
			}
			if (!track->reserve(self, through(route, i))) {
				ok = false;
				break;
			}
			if (record_tiles) {
				c->add_reserved_tile(route->at(i));
			}
			// The first crossing is kept, whereas next_signal moves on to the last signal reached.
			if (next_crossing == NONE && track->is_crossing()) {
				next_crossing = uint16(i);
			}
		}
		else {
			if (!track) {
				continue;
			}
			// Foreign tiles before the convoy's own are skipped. Once one of its own has been
			// released, the next foreign tile ends the walk unless the release is forced.
			if (track->get_reserving_convoy() == self) {
				track->unreserve(self);
				c->remove_reserved_tile(route->at(i));
				released = true;
			}
			else if (released && !force_unreserve) {
				break;
			}
			if (signal_t *sig = track->has_signal() ? signal_on(gr) : nullptr) {
				sig->set_aspect(signal_t::red);
			}
			if (track->is_crossing()) {
				if (crossing_logic_t *logic = crossing_on(gr)) {
					logic->release_crossing(this);
				}
			}
		}
	}
	if (!reserve) {
		return false;
	}
	if (!ok) {
		// The rollback covers the tiles from start up to the refused one, both on the track and in
		// the convoy's record.
		for (uint32 k = start; k <= i && k < length; k++) {
			if (schiene_t *track = track_of(ground_of(route->at(k)))) {
				track->unreserve(self);
			}
			c->remove_reserved_tile(route->at(k));
		}
		c->set_next_reservation_index(start);
		return false;
	}
	for (signal_t *sig : passed) {
		sig->set_aspect(signal_t::green);
	}
	// The index of the first tile behind the reserved stretch.
	c->set_next_reservation_index(uint16(i));
	return true;
}

bool rail_vehicle_t::can_couple(
    const route_t *route, uint16 start, uint16 &coupling_index, uint8 &coupling_steps_out, bool from_choose)
{
	coupling_index = NONE;
	coupling_steps_out = 0;
	convoi_t *c = own_convoi();
	if (!c || !c->next_stop_tries_coupling()) {
		return false;
	}
	for (uint32 j = start; j < route->get_count(); j++) {
		grund_t *gr = ground_of(route->at(j));
		if (!gr) {
			return false;
		}
		// The direction in which the train would enter this tile; on the first tile it is not
		// known.
		const ribi_t::ribi d = j > start ? ribi_type(route->at(j).get_2d() - route->at(j - 1).get_2d()) : ribi_t::none;
		const vehicle_t *partner = nullptr;
		for (uint8 k = 1; k < gr->get_objlist().get_top() && !partner; k++) {
			const auto *v = dynamic_cast<const rail_vehicle_t *>(gr->obj_bei(k));
			const convoi_t *other = v ? v->own_convoi() : nullptr;
			if (!other || other == c) {
				continue;
			}
			// A train that cannot be coupled to blocks the way, so there is no point in looking
			// behind it.
			if (!c->can_start_coupling(other) ||
			    (other->get_state() != convoi_t::LOADING && other->get_state() != convoi_t::COUPLED_LOADING)) {
				return false;
			}
			if (!v->is_leading() && !v->is_last()) {
				continue;
			}
			// The end met first must be the one facing the arriving train: the last vehicle of a
			// partner heading the same way, or the leading one of a partner heading towards it.
			// The starting tile and partners of a single vehicle need no such test.
			const bool along = (v->get_direction() & d) != 0;
			if (j == start || other->get_vehicle_count() < 2 ||
			    ((!v->is_last() || along) && (!v->is_leading() || !along))) {
				partner = v;
			}
		}
		if (partner) {
			// Up to the partner; the block reservation still guards every tile entry.
			for (uint32 k = start; k < j; k++) {
				if (schiene_t *t = track_of(ground_of(route->at(k)))) {
					t->reserve(c->self_handle(), through(route, k));
				}
			}
			// Where the partner ends, at 16 steps per unit of length. At step 200 with length 8
			// that is 72 on this tile. At step 100 it is -28, which lies on the tile before: the
			// index drops by one and the cast to uint8 turns -28 into 228, the step on that tile.
			const sint32 steps_left =
			    sint32(partner->get_steps()) - 16 * sint32(partner->get_desc() ? partner->get_desc()->get_length() : 0);
			coupling_index = steps_left >= 0 ? uint16(j) : uint16(j > 0 ? j - 1 : 0);
			coupling_steps_out = uint8(steps_left);
			return true;
		}
		const schiene_t *track = track_of(gr);
		// A signal must be judged before the train may look beyond it. After a choose signal the
		// route up to the platform has been searched already, so signals on it do not end the
		// walk.
		if (!track || (!from_choose && track->has_signal())) {
			return false;
		}
		if (track->has_reservation() && track->get_reserving_convoy().is_bound() &&
		    track->get_reserving_convoy() != c->self_handle()) {
			return false;
		}
	}
	return false;
}

bool rail_vehicle_t::can_enter_tile(const grund_t *gr, sint32 &restart_speed, uint8 second_check_count)
{
	(void)second_check_count;
	assert(leading);
	convoi_t *c = own_convoi();
	if (!c) {
		return false;
	}
	const route_t *route = c->get_route();
	// The tile the vehicle stands on, one before the next one: route_index 5 gives 4, and 0 or 1
	// give 0.
	const uint16 here = uint16(std::max<uint16>(route_index, 1) - 1);
	uint16 s = NONE, cr = NONE;
	const sint32 state = c->get_state();
	if (state == convoi_t::CAN_START || state == convoi_t::CAN_START_ONE_MONTH ||
	    state == convoi_t::CAN_START_TWO_MONTHS) {
		const schiene_t *own = track_of(ground_of(get_pos()));
		// A signal or crossing under the waiting train has to be judged first, so the stop is set
		// to this very tile. Until the vehicle reaches its last step it may roll on; after that
		// the checks below decide.
		if (own && (own->has_signal() || own->is_crossing())) {
			c->set_next_stop_index(here);
			if (steps < last_step) {
				return true;
			}
		}
		else {
			if (block_reserver(route, here, s, cr, 0, true, false)) {
				c->set_next_stop_index(std::min(cr, s));
				return true;
			}
			uint16 point = NONE;
			uint8 point_steps = 0;
			// The block is taken, but perhaps by a train waiting to be coupled to; then it is
			// enough to reserve up to that partner.
			if (can_couple(route, route_index, point, point_steps, false)) {
				c->set_coupling_point(point, point_steps);
				c->set_next_stop_index(std::min({point, s, cr}));
				return route_index < c->get_next_stop_index();
			}
			restart_speed = 0;
			return false;
		}
	}
	assert(gr);
	if (!gr || gr->get_objlist().get_top() > MAX_OBJECTS_ENTERED) {
		return false;
	}
	schiene_t *track = track_of(gr);
	if (!track) {
		return false;
	}
	const uint16 coupling_point = c->get_coupling_point_index();
	// This must come before the reservation test: the partner holds this tile, and the arriving
	// train has to enter it nevertheless.
	if (coupling_point < route->get_count() && gr->get_pos() == route->at(coupling_point)) {
		return true;
	}
	if (track->has_reservation() && track->get_reserving_convoy() != c->self_handle() &&
	    track->get_reserving_convoy().is_bound()) {
		restart_speed = 0;
		return false;
	}
	// The tile to stop at is one below the stored index. An index of 0 wraps to 65535 and, like
	// NONE, lies beyond the route, which means that there is nothing to stop for.
	uint16 n = uint16(c->get_next_stop_index() - 1);
	if (n >= route->get_count()) {
		return true;
	}
	// The train has already passed its stop, so it needs a new block from here on.
	if (c->get_next_stop_index() < route_index) {
		if (block_reserver(route, route_index, s, cr, 0, true, false)) {
			c->set_next_stop_index(std::min(cr, s));
			return true;
		}
		uint16 point = NONE;
		uint8 point_steps = 0;
		if (can_couple(route, route_index, point, point_steps, false)) {
			c->set_coupling_point(point, point_steps);
			c->set_next_stop_index(std::min({point, s, cr}));
			return true;
		}
		return false;
	}
	auto &crossings = c->access_crossing_reservations();
	// Runs backwards because entries are removed on the way. Crossings already passed are dropped;
	// one whose request tile has been reached is asked to close and then dropped, so it is asked
	// once from here.
	for (uint32 k = crossings.get_count(); k-- > 0;) {
		const auto [request_at, crossing_at] = crossings[k];
		if (crossing_at >= route->get_count() || crossing_at <= route_index) {
			crossings.remove_at(k);
		}
		else if (request_at <= route_index) {
			if (crossing_logic_t *logic = crossing_on(ground_of(route->at(crossing_at)))) {
				logic->request_crossing(this);
			}
			crossings.remove_at(k);
		}
	}
	// A stop more than three tiles ahead is not judged yet: at route_index 10 a stop at 14 waits,
	// one at 13 is examined. With a coupling point set, that point decides where the train ends.
	if (route_index + 3u < n || coupling_point != NONE) {
		return true;
	}
	grund_t *stop_gr = ground_of(route->at(n));
	schiene_t *stop_track = track_of(stop_gr);
	// The track on the route has gone, so the convoy needs another route.
	if (!stop_track) {
		c->suche_neue_route();
		return false;
	}
	if (stop_track->is_crossing()) {
		crossing_logic_t *logic = crossing_on(stop_gr);
		// While the crossing is not yet free for the train, it may still drive up to the tile
		// before it.
		if (logic && !logic->request_crossing(this)) {
			restart_speed = 0;
			return route_index + 1u < c->get_next_stop_index();
		}
		if (!stop_track->has_signal()) {
			if (n + 1u >= route->get_count()) {
				c->set_next_stop_index(NONE);
				return true;
			}
			// Without a signal the crossing merely split the block, so the stretch behind it is
			// reserved next and becomes the new limit.
			if (!block_reserver(route, c->get_next_stop_index(), s, cr, 0, true, false)) {
				dbg->error("rail_vehicle_t::can_enter_tile()", "block not free but was reserved!");
				return false;
			}
			c->set_next_stop_index(std::min(cr, s));
			// Another crossing in the new block is looked at right away; NONE lies beyond the
			// route and ends the check.
			n = cr;
			if (n >= route->get_count()) {
				return true;
			}
			stop_gr = ground_of(route->at(n));
			stop_track = track_of(stop_gr);
			if (!stop_track) {
				return true;
			}
		}
	}
	const signal_t *stop_signal = stop_track->has_signal() ? signal_on(stop_gr) : nullptr;
	// A choose signal looks for a partner itself, as part of its platform search, so the direct
	// look ahead is left out for it.
	const bool chooses = stop_signal && stop_signal->get_desc() && stop_signal->get_desc()->is_choose_sign() &&
	    c->get_schedule_target() == koord3d::invalid;
	if (!chooses) {
		// A partner waiting beyond the block's end: drive up to it instead of stopping here.
		uint16 point = NONE;
		uint8 point_steps = 0;
		if (can_couple(route, c->get_next_stop_index(), point, point_steps, false)) {
			c->set_coupling_point(point, point_steps);
			c->set_next_stop_index(std::min(n, point));
			return route_index < c->get_next_stop_index();
		}
	}
	// A refusal does not halt the train on the spot: it may go on until it reaches its stop index.
	if (stop_track->has_signal() && !is_signal_clear(n, restart_speed)) {
		return route_index < c->get_next_stop_index();
	}
	return true;
}

bool rail_vehicle_t::reserve_simple(signal_t *sig, uint16 i, sint32 &restart_speed)
{
	convoi_t *c = own_convoi();
	uint16 s = NONE, cr = NONE;
	// Starts behind the signal, whose own tile belongs to the block before it.
	if (block_reserver(c->get_route(), uint16(i + 1), s, cr, 0, true, false)) {
		sig->set_aspect(signal_t::green);
		c->set_next_stop_index(std::min(cr, s));
		return true;
	}
	sig->set_aspect(signal_t::red);
	restart_speed = 0;
	return false;
}

bool rail_vehicle_t::is_signal_clear(uint16 signal_index, sint32 &restart_speed)
{
	convoi_t *c = own_convoi();
	const route_t *route = c ? c->get_route() : nullptr;
	grund_t *gr = route && signal_index < route->get_count() ? ground_of(route->at(signal_index)) : nullptr;
	signal_t *sig = signal_on(gr);
	if (!sig || !sig->get_desc()) {
		dbg->warning("rail_vehicle_t::is_signal_clear()", "called at %s without a signal!",
		    gr ? gr->get_pos().get_str() : "nowhere");
		return true;
	}
	const roadsign_desc_t *d = sig->get_desc();
	// The recorded tiles serve the long-block decision alone; the other kinds of signal start with
	// an empty record.
	if (!d->is_longblock_signal()) {
		c->clear_reserved_tiles();
	}
	if (d->is_simple_signal()) {
		return reserve_simple(sig, signal_index, restart_speed);
	}
	if (d->is_pre_signal()) {
		return is_pre_signal_clear(sig, signal_index, restart_speed);
	}
	if (d->is_priority_signal()) {
		return is_priority_signal_clear(sig, signal_index, restart_speed);
	}
	// The choose test comes after the simple, pre and priority kinds, so a signal that is also one
	// of those is treated as that kind. A signal of no known kind refuses.
	if (!d->is_longblock_signal()) {
		if (d->is_choose_sign()) {
			return is_choose_signal_clear(sig, signal_index, restart_speed);
		}
		dbg->warning("rail_vehicle_t::is_signal_clear()", "felt through at signal at %s", gr->get_pos().get_str());
		return false;
	}
	return is_longblock_signal_clear(sig, signal_index, restart_speed);
}

bool rail_vehicle_t::is_pre_signal_clear(signal_t *sig, uint16 i, sint32 &restart_speed)
{
	convoi_t *c = own_convoi();
	const route_t *route = c->get_route();
	uint16 s = NONE, cr = NONE;
	if (!block_reserver(route, uint16(i + 1), s, cr, 0, true, false)) {
		sig->set_aspect(signal_t::red);
		restart_speed = 0;
		return false;
	}
	// The pre-signal clears only if the main signal at the end of its block clears too. A signal
	// on the route's last tile is not asked, nor is there one to ask when s is NONE.
	if (s != NONE && s + 1u < route->get_count()) {
		// The main signal's restart speed is meant for a train standing there, so it goes into a
		// local value and is dropped.
		sint32 main_speed = -1;
		if (!is_signal_clear(s, main_speed)) {
			sig->set_aspect(signal_t::next_red);
			uint16 s2 = NONE, cr2 = NONE;
			// The block up to the main signal is given back, since the train waits before the
			// pre-signal and would otherwise keep others out.
			block_reserver(route, uint16(i + 1), s2, cr2, 0, false, false);
			restart_speed = 0;
			return false;
		}
	}
	sig->set_aspect(signal_t::green);
	// Replaces the stop that the main signal has just set with the main signal itself, or with a
	// crossing before it.
	c->set_next_stop_index(std::min(s, cr));
	return true;
}

bool rail_vehicle_t::is_priority_signal_clear(signal_t *sig, uint16 i, sint32 &restart_speed)
{
	convoi_t *c = own_convoi();
	const route_t *route = c->get_route();
	uint16 s = NONE, cr = NONE;
	if (!block_reserver(route, uint16(i + 1), s, cr, 0, true, false)) {
		sig->set_aspect(signal_t::red);
		restart_speed = 0;
		return false;
	}
	if (s != NONE && s + 1u < route->get_count()) {
		sint32 main_speed = -1;
		if (!is_signal_clear(s, main_speed)) {
			// Unlike a pre-signal, this one keeps its block when the main signal refuses. The stop
			// moves on to the main signal, so despite the false can_enter_tile() lets the train
			// drive up to it. The aspect is green if judging the main signal has moved the stop
			// beyond it.
			sig->set_aspect(s + 1u < c->get_next_stop_index() ? signal_t::green : signal_t::next_red);
			c->set_next_stop_index(std::min(s, cr));
			return false;
		}
	}
	sig->set_aspect(signal_t::green);
	c->set_next_stop_index(std::min(s, cr));
	return true;
}

bool rail_vehicle_t::is_longblock_signal_clear(signal_t *sig, uint16 i, sint32 &restart_speed)
{
	convoi_t *c = own_convoi();
	// The decision searches a route for each leg of the schedule, so it is made here just for a
	// waiting convoy. Otherwise it is handed to the convoy as a request, and the train is refused
	// for now.
	if (in_waiting_state()) {
		c->clear_longblock_request();
		return check_longblock_signal(sig, i, restart_speed);
	}
	c->request_longblock_signal_judge(sig, i);
	restart_speed = 0;
	return false;
}

bool rail_vehicle_t::check_longblock_signal(signal_t *sig, uint16 i, sint32 &restart_speed)
{
	convoi_t *c = own_convoi();
	route_t *route = c->get_route();
	uint16 s = NONE, cr = NONE;
	// Tiles are recorded here because the reservation may run beyond the convoy's route, where a
	// release along the route would not find them.
	if (!block_reserver(route, uint16(i + 1), s, cr, 0, true, false, true)) {
		sig->set_aspect(signal_t::red);
		restart_speed = 0;
		return false;
	}
	// With a signal before the route's end the long block ends there, and the legs beyond the
	// station need not be looked at.
	if (s != NONE) {
		sig->set_aspect(signal_t::green);
		c->set_next_stop_index(std::min(cr, s));
		return true;
	}
	// Saved now, because reserving the legs below overwrites the index with positions on other
	// routes.
	const uint16 own_end = c->get_next_reservation_index();
	// Skips the route tiles behind the train; those from its tail up to the signal are then added
	// to the record.
	uint32 first = 0;
	while (first < route->get_count() && !c->occupies(route->at(first))) {
		first++;
	}
	for (uint32 k = first; k <= i && k < route->get_count(); k++) {
		c->add_reserved_tile(route->at(k));
	}
	const koord3d after_signal = i + 1u < route->get_count() ? route->at(i + 1u) : koord3d::invalid;
	const schedule_t *schedule = c->get_schedule();
	const uint8 count = schedule ? schedule->get_count() : 0;
	const uint8 current = schedule ? schedule->get_current_stop() : 0;
	const sint32 kmh = convoi_t::speed_to_kmh(c->get_min_top_speed());
	const int length = karte_t::world && karte_t::world->get_settings().advance_to_end ? route_t::EXTEND_WHOLE_STOP
	                                                                                   : c->get_tile_length();
	koord3d from = route->back();
	bool reached_signal = false;
	// Goes through the stops after the current one, wrapping round, and leaves out the current one
	// itself. With 4 stops and the current one 2, the order is 3, 0, 1. A schedule of one stop has
	// no legs.
	for (uint8 step = 1; count > 1 && step < count; step++) {
		const koord3d to = schedule->get_entry(uint8((current + step) % count)).pos;
		route_t leg;
		const bool found = leg.calc_route(karte_t::world, from, to, this, kmh, length) != route_t::route_none;
		bool through_self = false;
		// A leg that leads back over the train's own position closes the circle; what is reserved
		// by then is enough.
		for (uint32 k = 0; found && k < leg.get_count() && !through_self; k++) {
			through_self = leg.at(k) == get_pos();
		}
		if (through_self) {
			break;
		}
		uint16 ls = NONE, lc = NONE;
		// Index 0 of the leg is the last tile of the stretch before it and is reserved already.
		if (found && leg.get_count() > 1 && block_reserver(&leg, 1, ls, lc, 0, true, false, true)) {
			if (ls != NONE) {
				reached_signal = true;
				break;
			}
			from = leg.back();
			continue;
		}
		// One leg is not free: everything recorded behind the signal is given back.
		const vector_tpl<koord3d> &tiles = c->get_reserved_tiles();
		const uint32 upto = tiles.is_contained(after_signal) ? tiles.index_of(after_signal) : tiles.get_count();
		while (tiles.get_count() > upto) {
			// A copy, since the record shrinks with the next call. Tiles under the train leave the
			// record but stay reserved.
			const koord3d k = tiles.back();
			c->remove_reserved_tile(k);
			if (!c->occupies(k)) {
				if (schiene_t *track = track_of(ground_of(k))) {
					track->unreserve(c->self_handle());
				}
			}
		}
		c->set_next_reservation_index(uint16(i + 1));
		sig->set_aspect(signal_t::red);
		restart_speed = 0;
		return false;
	}
	// The legs' indices mean nothing on the convoy's own route, whose reservation runs to its end.
	c->set_next_reservation_index(own_end);
	sig->set_aspect(signal_t::green);
	// After a leg has reached a signal, the stop is the end of the own route or a crossing before
	// it, since the leg's signal does not lie on that route. Otherwise the stop changes only when
	// the train has come up to the present one.
	const uint16 last = uint16(route->get_count() - 1);
	if (reached_signal) {
		c->set_next_stop_index(std::min(last, cr));
	}
	else if (route_index >= c->get_next_stop_index() - 1) {
		c->set_next_stop_index(last);
	}
	return true;
}

bool rail_vehicle_t::is_choose_signal_clear(signal_t *sig, uint16 i, sint32 &restart_speed)
{
	convoi_t *c = own_convoi();
	route_t *route = c->get_route();
	// Left over from an earlier choice, it would let the route search apply the wrong halt.
	target_halt = halthandle_t();
	const grund_t *end_gr = ground_of(route->back());
	if (!end_gr) {
		c->suche_neue_route();
		return false;
	}
	// With a fixed schedule target, or an end that is not a halt, there is no platform to choose,
	// so the plain rule applies.
	if (c->get_schedule_target() != koord3d::invalid || !end_gr->is_halt()) {
		return reserve_simple(sig, i, restart_speed);
	}
	const halthandle_t destination = end_gr->get_halt();
	bool choose = false;
	// Looks for the first tile of the destination. A sign ending the choice, or another choose
	// signal, before that tile makes this one act as a simple signal; a later choose signal can
	// then choose for itself.
	for (uint32 k = i + 1u; k < route->get_count() && !choose; k++) {
		const grund_t *gr = ground_of(route->at(k));
		if (!gr) {
			return reserve_simple(sig, i, restart_speed);
		}
		if (gr->get_halt() == destination) {
			choose = true;
			break;
		}
		const schiene_t *track = track_of(gr);
		if (track && track->has_sign()) {
			const auto *sign = static_cast<const roadsign_t *>(gr->suche_obj(obj_t::roadsign));
			if (sign && sign->get_desc() && sign->get_desc()->get_waytype() == track->get_waytype() &&
			    sign->get_desc()->is_end_choose_signal()) {
				return reserve_simple(sig, i, restart_speed);
			}
		}
		if (track && track->has_signal()) {
			const signal_t *other = signal_on(gr);
			if (other && other->get_desc() && other->get_desc()->is_choose_sign()) {
				return reserve_simple(sig, i, restart_speed);
			}
		}
	}
	if (!choose) {
		return reserve_simple(sig, i, restart_speed);
	}
	// Set before the search, because check_next_tile(), is_target() and is_coupling_target() all
	// read it.
	target_halt = destination;
	const schedule_t *schedule = c->get_schedule();
	const bool try_coupling =
	    schedule && schedule->get_current_entry().get_coupling_point() == schedule_entry_t::TRY_COUPLING;
	uint16 s = NONE, cr = NONE;
	// The platform on the present route comes first, reserved past any signals to its end. If
	// coupling is wanted this is skipped, so that a free platform does not win over a waiting
	// partner.
	if (!try_coupling && block_reserver(route, uint16(i + 1), s, cr, 100000, true, false)) {
		sig->set_aspect(signal_t::green);
		c->set_next_stop_index(std::min(cr, s));
		return true;
	}
	// A moving train does not search; it is refused and target_halt is cleared, and the search can
	// run once the convoy is waiting.
	if (!in_waiting_state()) {
		target_halt = halthandle_t();
		restart_speed = -1;
		return false;
	}
	const uint8 start_dir = ribi_type(get_pos_next().get_2d() - get_pos().get_2d());
	// A negative setting would become a huge number as unsigned, so it counts as 0.
	const unsigned depth = unsigned(std::max<sint32>(karte_t::world->get_settings().max_choose_route_steps, 0));
	const unsigned kmh = unsigned(convoi_t::speed_to_kmh(c->get_min_top_speed()));
	route_t found;
	const bool to_partner =
	    try_coupling && found.find_route(karte_t::world, route->at(i), this, kmh, start_dir, depth, true);
	// Such a signal insists on the partner: without one the train waits instead of taking a free
	// platform.
	if (try_coupling && !to_partner && sig->get_parent_convoy_only()) {
		sig->set_aspect(signal_t::red);
		target_halt = halthandle_t();
		restart_speed = 0;
		return false;
	}
	if (!to_partner && !found.find_route(karte_t::world, route->at(i), this, kmh, start_dir, depth)) {
		sig->set_aspect(signal_t::red);
		target_halt = halthandle_t();
		restart_speed = 0;
		return false;
	}
	// The convoys coupled behind follow the leader's route, so they take the new end as well.
	for (convoi_t *k = c; k; k = k->get_coupling_convoi().is_bound() ? k->get_coupling_convoi().get_rep() : nullptr) {
		// The route found begins at the signal's own tile, so that tile is cut off along with the
		// rest before the new part is appended.
		k->get_route()->remove_koord_from(i);
		k->get_route()->append(&found);
	}
	// The result counts only without a partner. The way to a partner ends on tiles that the
	// partner holds, so a refusal is to be expected there; can_couple() then reserves up to it.
	const bool reserved = block_reserver(route, uint16(i + 1), s, cr, 100000, true, false);
	if (to_partner) {
		uint16 point = NONE;
		uint8 point_steps = 0;
		if (!can_couple(route, uint16(i + 1), point, point_steps, true)) {
			dbg->warning("rail_vehicle_t::is_choose_signal_clear()", "could not find coupling point after find_route!");
			target_halt = halthandle_t();
			sig->set_aspect(signal_t::red);
			restart_speed = 0;
			return false;
		}
		c->set_coupling_point(point, point_steps);
		c->set_next_stop_index(std::min(cr, point));
		sig->set_aspect(signal_t::green);
		return true;
	}
	if (!reserved) {
		dbg->warning("rail_vehicle_t::is_choose_signal_clear()", "could not reserved route after find_route!");
		target_halt = halthandle_t();
		sig->set_aspect(signal_t::red);
		return false;
	}
	sig->set_aspect(signal_t::green);
	c->set_next_stop_index(std::min(cr, s));
	return true;
}
