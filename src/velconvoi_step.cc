// The convoy's states and its world step: routing, starting, arriving and entering a depot.
#include <cstdio>
#include <cstdlib>

#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "descriptor/vehicle_desc.h"
#include "player/velplayer.h"
#include "vehicle/velvehicle_air.h"
#include "velconvoi.h"
#include "velconvoi_internal.h"
#include "veldebug.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velmesg.h"
#include "velworld.h"

using namespace convoi_detail;

namespace {

// Lists the states in which a convoy already stands and waits. warten_bis_weg_frei uses it so that
// a repeated call does not throw a convoy back to the first waiting state.
bool is_waiting_state(sint32 state)
{
	switch (state) {
	case convoi_t::WAITING_FOR_CLEARANCE:
	case convoi_t::WAITING_FOR_CLEARANCE_ONE_MONTH:
	case convoi_t::CAN_START:
	case convoi_t::CAN_START_ONE_MONTH:
	case convoi_t::WAITING_FOR_CLEARANCE_TWO_MONTHS:
	case convoi_t::CAN_START_TWO_MONTHS:
		return true;
	default:
		return false;
	}
}

/// Modes 1 to 3 let a road convoy that stands go back to its own lane.
bool resets_overtaking(const strasse_t *road)
{
	// The caller passes null when the front stands on no ground or on ground without a road;
	// nothing is reset then.
	if (!road) {
		return false;
	}
	const auto mode = road->get_overtaking_mode();
	// The range test relies on the numeric order of the enumerators, so a mode inserted between
	// these two would be caught by it as well.
	return mode >= strasse_t::overtaking_twoway && mode <= strasse_t::overtaking_prohibited;
}

} // namespace

// Moves to the next entry and wraps at the end: with three entries, stop 2 is followed by (2 + 1)
// % 3 = 0. The test for an empty schedule also keeps the modulo from dividing by zero.
void convoi_t::advance_schedule()
{
	if (schedule && !schedule->empty()) {
		schedule->set_current_stop(uint8((schedule->get_current_stop() + 1) % schedule->get_count()));
	}
}

// Only marks the convoy for routing. The search itself is run by drive_to, from the next step()
// that finds the lock at zero.
void convoi_t::suche_neue_route()
{
	state = ROUTING_1;
	wait_lock = 0;
	// The new route starts where the convoy heads now, not where it headed at its last stop: a loaded copy takes
	// the direction of a routing convoy from its front vehicle too.
	if (front()) {
		alte_richtung = front()->get_direction();
	}
}

void convoi_t::warten_bis_weg_frei(sint32 restart_speed)
{
	// A convoy in CAN_START_TWO_MONTHS keeps that state and its lock here; without the test each
	// blocked attempt would restart the waiting from the beginning.
	if (!is_waiting_state(state)) {
		state = WAITING_FOR_CLEARANCE;
		wait_lock = 0;
	}
	// A negative speed means that the current one stays, while 0 stops the convoy.
	if (restart_speed >= 0) {
		akt_speed = restart_speed;
	}
}

// Sets the pause before the next step() does any work, by the state that this step ended in. Most
// cases only raise the lock, so a longer one set during the step survives. The loading and coupled
// states leave it alone, which keeps the value laden() has just chosen. States not named, such as
// DRIVING, get no pause.
void convoi_t::set_wait_lock_by_state()
{
	switch (state) {
	case INITIAL:
		wait_lock = std::max(wait_lock, 25000);
		// A convoy in INITIAL takes no part in the sync list; start() puts it back.
		if (karte_t::world) {
			karte_t::world->get_sync_list().remove(this);
		}
		break;
	case EDIT_SCHEDULE:
	case NO_ROUTE:
		wait_lock = std::max(wait_lock, 25000);
		break;
	case ROUTING_1:
	case WAITING_FOR_CLEARANCE:
	case CAN_START:
	case WAITING_FOR_LEAVING_DEPOT:
		wait_lock = std::max(wait_lock, 500);
		break;
	case WAITING_FOR_CLEARANCE_ONE_MONTH:
	case CAN_START_ONE_MONTH:
	case WAITING_FOR_CLEARANCE_TWO_MONTHS:
	case CAN_START_TWO_MONTHS:
		wait_lock = 2500;
		break;
	case LOADING:
	case COUPLED:
	case COUPLED_LOADING:
		break;
	default:
		wait_lock = 0;
	}
}

// Runs one state of the convoy per call and does nothing while wait_lock is positive. Apart from
// self-destruction, each pass ends in set_wait_lock_by_state, which looks at the new state and not
// at the one the pass began with.
void convoi_t::step()
{
	if (wait_lock > 0) {
		return;
	}
	check_pending_updates();
	karte_t *world = karte_t::world;
	switch (state) {
	case EDIT_SCHEDULE:
		if (!schedule || !schedule->is_editing_finished()) {
			break;
		}
		set_schedule(schedule);
		schedule_target = koord3d::invalid;
		unreserve_route();
		if (schedule->empty()) {
			state = NO_ROUTE;
			report_vehicle_problem(*this, koord3d::invalid);
			break;
		}
		{
			const halthandle_t here = haltestelle_t::get_halt(get_pos(), owner);
			const koord3d target = schedule->get_current_entry().pos;
			bool decided = false;
			// If the convoy stands at the halt that the edited schedule aims for, it need not go
			// through ROUTING_1. With a route that ends in this halt it loads when it is on the
			// last tile and otherwise drives on to it; with no route it searches one at once. A
			// route that ends elsewhere leaves the case undecided.
			if (here.is_bound() && here == haltestelle_t::get_halt(target, owner)) {
				if (route.empty()) {
					decided = drive_to();
					if (decided) {
						state = DRIVING;
					}
				}
				else if (haltestelle_t::get_halt(route.back(), owner) == here) {
					state = get_pos() == route.back() ? LOADING : DRIVING;
					decided = true;
				}
			}
			if (!decided) {
				const grund_t *gr = ground_at(target);
				// A convoy already on the target depot's tile enters it directly, as there is no
				// way left to search.
				if (get_pos() == target && gr && gr->get_depot()) {
					betrete_depot(gr->get_depot());
				}
				else {
					state = ROUTING_1;
				}
			}
		}
		break;
	case ROUTING_1:
		if (!schedule || schedule->empty()) {
			state = NO_ROUTE;
			report_vehicle_problem(*this, koord3d::invalid);
			break;
		}
		// The current entry has been reached, so the next one becomes the target; otherwise the
		// search would start and end on the same tile.
		if (front() && front()->get_pos() == schedule->get_current_entry().pos) {
			advance_schedule();
		}
		drive_to();
		if (world && front() && max_record_speed > world->get_record_speed(front()->get_waytype())) {
			world->notify_record(self, front()->get_waytype(), max_record_speed, cold->max_record_pos);
		}
		break;
	case NO_ROUTE:
		// Tries the search again. Another failure sets the long lock but reports nothing, because
		// drive_to reports only when the state changes to NO_ROUTE.
		if (schedule && !schedule->empty()) {
			drive_to();
		}
		break;
	case DRIVING:
		if (longblock_request) {
			judge_longblock_signal();
		}
		break;
	case LOADING:
		laden();
		// The state is tested again because laden() hands the convoy to the halt, and the lane
		// reset is meant only for one that is still loading.
		if (state == LOADING && front() && world) {
			if (const grund_t *gr = ground_at(get_pos())) {
				const auto *road = static_cast<const strasse_t *>(gr->get_weg(road_wt));
				if (road && road->get_overtaking_mode() != strasse_t::overtaking_halt &&
				    road->get_overtaking_mode() != strasse_t::overtaking_inverted) {
					set_tiles_overtaking_zero();
				}
			}
		}
		break;
	case WAITING_FOR_CLEARANCE:
	case WAITING_FOR_CLEARANCE_ONE_MONTH:
	case WAITING_FOR_CLEARANCE_TWO_MONTHS:
	case CAN_START:
	case CAN_START_ONE_MONTH:
	case CAN_START_TWO_MONTHS: {
		const bool can_start_state =
		    state == CAN_START || state == CAN_START_ONE_MONTH || state == CAN_START_TWO_MONTHS;
		// Stays at -1 unless can_enter_tile supplies a speed; only a value of 0 or more is taken
		// over below.
		sint32 restart_speed = -1;
		if (front() && front()->can_enter_tile(restart_speed, 0)) {
			// A steps_driven of 0 or more marks a convoy that is still coming out of its depot; a
			// negative count means that it simply drives on.
			state = steps_driven >= 0 ? LEAVING_DEPOT : DRIVING;
			if (can_start_state && haltestelle_t::get_halt(front()->get_pos(), owner).is_bound()) {
				front()->play_sound();
			}
		}
		else if (can_start_state && steps_driven == 0) {
			release_track_under_front();
		}
		if (restart_speed >= 0) {
			akt_speed = restart_speed;
		}
		if (front() && front()->get_waytype() == road_wt && state != DRIVING &&
		    (state == WAITING_FOR_CLEARANCE || state == WAITING_FOR_CLEARANCE_ONE_MONTH ||
		        state == WAITING_FOR_CLEARANCE_TWO_MONTHS || state == CAN_START || state == CAN_START_ONE_MONTH)) {
			const grund_t *gr = ground_at(front()->get_pos());
			if (resets_overtaking(gr ? static_cast<const strasse_t *>(gr->get_weg(road_wt)) : nullptr)) {
				set_tiles_overtaking_zero();
			}
		}
		break;
	}
	case SELF_DESTRUCT:
		if (world) {
			world->set_dirty();
		}
		destroy();
		// Returns instead of breaking, so that no member is touched after destroy().
		return;
	case WAITING_FOR_LEAVING_DEPOT:
		if (front()) {
			if (const grund_t *gr = ground_at(front()->get_pos()); gr && gr->get_depot()) {
				// start() refuses all states but INITIAL and ROUTING_1, so the state is put back
				// before the depot is asked to start the convoy.
				state = INITIAL;
				gr->get_depot()->start_convoi(self, false);
			}
		}
		break;
	default:
		break;
	}
	set_wait_lock_by_state();
}

// Searches a route to the current schedule entry, lengthens it past waypoints and lets vorfahren()
// set the convoy on it. On a failed search it returns false with state NO_ROUTE and a lock of
// 25000. Without vehicles or a schedule it returns false and changes nothing.
bool convoi_t::drive_to()
{
	if (anz_vehikel == 0 || !schedule) {
		return false;
	}
	if (front()->get_typ() == obj_t::road_vehicle) {
		static_cast<road_vehicle_t *>(front())->unreserve_all_tiles();
	}
	release_track_between_vehicles();
	koord3d start = front()->get_pos();
	// In this case the search starts under the rear vehicle of the last convoy in the chain
	// instead of under the front.
	if (was_coupling_with_heading(this)) {
		const convoi_t *last = this;
		while (last->coupling_convoi.is_bound()) {
			last = last->coupling_convoi.get_rep();
		}
		start = last->back()->get_pos();
	}
	koord3d target = schedule->get_current_entry().pos;
	// The convoy already stands on its target inside a halt, so the target moves along the old
	// route for as long as the tiles belong to that halt. With old tiles A, B, C, D, the start at
	// B and C and D in the same halt, the target becomes D. If the next tile lies outside, the
	// target stays.
	if (start == target && haltestelle_t::get_halt(start, owner).is_bound()) {
		const halthandle_t halt = haltestelle_t::get_halt(start, owner);
		for (uint32 i = 0; i < route.get_count(); i++) {
			if (route.at(i) == start) {
				for (uint32 j = i + 1; j < route.get_count() && haltestelle_t::get_halt(route.at(j), owner) == halt;
				     j++) {
					target = route.at(j);
				}
				break;
			}
		}
	}
	if (!front()->calc_route(start, target, speed_to_kmh(min_top_speed), &route)) {
		if (state != NO_ROUTE) {
			state = NO_ROUTE;
			report_vehicle_problem(*this, target);
		}
		wait_lock = 25000;
		return false;
	}
	bool result = true;
	// The loop below moves the current stop to look ahead. It is put back before returning, so the
	// schedule still names the first target.
	const uint8 remembered = schedule->get_current_stop();
	if (front()->get_waytype() != water_wt) {
		// The searches for the legs past waypoints reset the aircraft's flight data; the first leg's is kept.
		auto *plane = front()->get_typ() == obj_t::air_vehicle ? static_cast<air_vehicle_t *>(front()) : nullptr;
		const air_vehicle_t::flight_state_t flight = plane ? plane->get_flight_state() : air_vehicle_t::taxiing;
		uint32 stop_index = plane ? plane->get_search_for_stop() : 0;
		uint32 touchdown = plane ? plane->get_touchdown() : 0;
		uint32 takeoff = plane ? plane->get_takeoff() : 0;
		if (is_waypoint(target)) {
			schedule_target = target;
		}
		while (is_waypoint(target)) {
			advance_schedule();
			// Back at the first entry: a schedule made up of waypoints alone would otherwise keep
			// the loop running forever.
			if (schedule->get_current_stop() == remembered) {
				break;
			}
			const koord3d next = schedule->get_current_entry().pos;
			route_t extension;
			if (front()->calc_route(target, next, speed_to_kmh(min_top_speed), &extension)) {
				bool turns_back = false;
				// Tile 0 of the extension is the waypoint itself, so tile 1 shows which way it
				// leaves. For a route A, B, C and an extension C, B, D, tile B is already on the
				// route: the convoy would have to turn at C, so the route ends there. Aircraft are
				// exempt.
				if (extension.get_count() > 1) {
					for (uint32 i = 0; i < route.get_count(); i++) {
						if (route.at(i) == extension.at(1)) {
							turns_back = true;
							break;
						}
					}
				}
				if (turns_back && !plane) {
					break;
				}
				if (plane) {
					// Turns indices of the extension into indices of the joined route, and must be
					// read before the append. The joint tile counts once: with 10 tiles so far the
					// base is 9, and a touchdown at 5 becomes 14. An index that an earlier leg has
					// set is kept.
					const uint32 base = route.get_count() - 1;
					for (auto [kept, part] :
					    {std::pair{&stop_index, plane->get_search_for_stop()},
					        std::pair{&touchdown, plane->get_touchdown()}, std::pair{&takeoff, plane->get_takeoff()}}) {
						if (*kept == air_vehicle_t::UNSET && part != air_vehicle_t::UNSET) {
							*kept = base + part;
						}
					}
				}
				route.append(&extension);
				target = next;
			}
			else {
				// A failed later leg is no error while the route so far has at least two tiles;
				// the convoy then drives to the last waypoint it can reach.
				if (route.get_count() < 2) {
					if (state != NO_ROUTE) {
						state = NO_ROUTE;
						report_vehicle_problem(*this, next);
					}
					wait_lock = 25000;
					result = false;
				}
				break;
			}
		}
		if (plane) {
			plane->set_flight_data(flight, stop_index, touchdown, takeoff);
		}
	}
	schedule->set_current_stop(remembered);
	if (result) {
		vorfahren();
	}
	return result;
}

// Puts a convoy on the map and marks it for routing; step() then searches the route. Only the
// front is added to a tile here.
void convoi_t::start()
{
	if (state != INITIAL && state != ROUTING_1) {
		dbg->warning("convoi_t::start()", "called with state=%s\n", state_names[state]);
		return;
	}
	if (anz_vehikel == 0) {
		return;
	}
	vehicle_t *v = front();
	// With a route at hand its first tile is the home depot, and the front is moved there if it
	// stands elsewhere. Without one, the front's own position counts.
	if (route.get_count() > 1) {
		home_depot = route.front();
		if (v->get_pos() != home_depot) {
			v->set_pos(home_depot);
			v->set_flag(obj_t::dirty);
		}
	}
	else {
		home_depot = v->get_pos();
	}
	grund_t *gr = ground_at(home_depot);
	assert(gr);
	if (gr) {
		gr->obj_add(v);
	}
	if (karte_t::world && !karte_t::world->get_sync_list().is_contained(this)) {
		karte_t::world->get_sync_list().add(this);
	}
	// As a load takes it for a routing convoy: a copy saved before the route is found heads the same way.
	alte_richtung = v->get_direction();
	no_load = false;
	state = ROUTING_1;
	sint64 value_change = 0;
	for (uint8 i = 0; i < anz_vehikel; i++) {
		vehicle_t *w = vehicles[i];
		w->set_leading(false);
		w->set_last(false);
		// set_driven() can change what a vehicle would sell for, so the owner's assets are
		// corrected by the sum of the differences: 1000 before and 800 after adds -200.
		const sint64 before = w->calc_sale_value();
		w->set_driven();
		value_change += w->calc_sale_value() - before;
		// A vehicle that came back into the depot has no place: saved so, the convoy would load as one never
		// started, and belong to no depot.
		if (i > 0 && w->get_pos() == koord3d::invalid) {
			w->set_pos(home_depot);
		}
		// Only the front stands on its ground yet; the others stay off the map until vorfahren places them, so
		// that placing them does not take them off a tile they never entered (a train that a computer player
		// sets down on open track).
		const grund_t *on = i == 0 ? nullptr : ground_at(w->get_pos());
		if (i == 0 || (on && on->get_objlist().ist_da(w))) {
			w->clear_flag(obj_t::not_on_map);
		}
		else {
			w->set_flag(obj_t::not_on_map);
		}
	}
	if (owner) {
		owner->update_assets(value_change, schedule ? schedule->get_waytype() : ignore_wt);
	}
	set_erstes_letztes();
	calc_loading();
	calc_speedbonus_kmh();
	cold->maxspeed_average_count = 0;
	// A convoy in its depot did not count for its line's goods until now.
	if (line.is_bound()) {
		line->recalc_catg_index();
	}
	if (karte_t::world) {
		karte_t::world->set_schedule_counter();
	}
	wait_lock = 0;
	dbg->message("convoi_t::start()", "Convoy %s changes from INITIAL to ROUTING_1", cold->name_and_id);
}

// Handles the end of a route. In a depot the convoy enters it, at a planned coupling point it
// tries to couple, at a halt it loads, and anywhere else it takes the next entry and routes again.
void convoi_t::ziel_erreicht()
{
	// Each convoy of the chain remembers its heading at arrival; can_go_alte_richtung compares it
	// with the start of the next route.
	for (convoihandle_t c = self; c.is_bound(); c = c->coupling_convoi) {
		if (c->front()) {
			c->alte_richtung = c->front()->get_direction();
		}
	}
	const grund_t *gr = ground_at(front()->get_pos());
	if (gr && gr->get_depot()) {
		// Settled first, while the vehicles still stand on their tiles; betrete_depot takes them
		// off.
		calc_gewinn();
		akt_speed = 0;
		if (karte_t::world && karte_t::world->get_message()) {
			char text[256];
			snprintf(text, sizeof(text), translator::translate("%s has entered a depot."), cold->name_and_id);
			karte_t::world->get_message()->add_message(text, front()->get_pos().get_2d(), 8,
			    message_t::PLAYER_FLAG | (owner ? owner->get_player_nr() : 0), IMG_EMPTY);
		}
		betrete_depot(gr->get_depot());
	}
	else {
		const halthandle_t halt =
		    schedule ? haltestelle_t::get_halt(schedule->get_current_entry().pos, owner) : halthandle_t();
		if (coupling_point_index != INVALID_INDEX) {
			// After a successful coupling nothing below may run, as it would overwrite the state.
			// If the point is not reached or the coupling fails, the plan is dropped and the
			// arrival goes on as usual.
			if (front()->get_route_index() >= coupling_point_index && couple_at_coupling_point(halt)) {
				return;
			}
			coupling_point_index = INVALID_INDEX;
			coupling_steps = 0;
		}
		arrived_time = karte_t::world ? karte_t::world->get_ticks() : 0;
		// Open water carries no way: a ship stops there for the dock whose catchment holds it.
		const waytype_t wt = front()->get_waytype();
		if (halt.is_bound() && gr && (gr->hat_weg(wt) || (wt == water_wt && gr->is_water()))) {
			halt->book(1, 6);
			state = LOADING;
			akt_speed = 0;
			// The coupled convoys stop with the leader and share its arrival time.
			for (convoihandle_t c = coupling_convoi; c.is_bound(); c = c->coupling_convoi) {
				c->state = COUPLED_LOADING;
				c->akt_speed = 0;
				c->arrived_time = arrived_time;
			}
		}
		else {
			// The whole chain advances together, so that the schedules of the coupled convoys keep
			// step with the leader's.
			for (convoihandle_t c = self; c.is_bound(); c = c->coupling_convoi) {
				c->advance_schedule();
			}
			state = ROUTING_1;
		}
	}
	wait_lock = 0;
}

// Takes the vehicles off the map and hands the convoy to the depot. Vehicles flagged not_on_map
// are skipped, since they stand on no tile they could leave. INITIAL is set before the depot is
// told; with a null depot only that last call is left out.
void convoi_t::betrete_depot(depot_t *dep)
{
	unreserve_route();
	for (uint8 i = 0; i < anz_vehikel; i++) {
		vehicle_t *v = vehicles[i];
		if (!v->get_flag(obj_t::not_on_map)) {
			v->set_last(true);
			v->leave_tile();
			v->set_flag(obj_t::not_on_map);
		}
	}
	close_info_window();
	cold->maxspeed_average_count = 0;
	state = INITIAL;
	if (dep) {
		dep->convoi_arrived(self, schedule != nullptr);
	}
}

void convoi_t::laden()
{
	if (state == EDIT_SCHEDULE) {
		return;
	}
	// The lock lies between 4000 and 5023 by the convoy's id, which spreads the loading attempts:
	// id 1030 gives 4000 + 6. It is set before the checks, so a convoy without a usable halt also
	// waits before it tries again.
	wait_lock = 4000 + (self.get_id() & 1023);
	if (!schedule) {
		return;
	}
	const halthandle_t halt = haltestelle_t::get_halt(schedule->get_current_entry().pos, owner);
	if (halt.is_bound() &&
	    (halt->get_owner() == owner || (halt->get_owner() && halt->get_owner()->is_public_service()))) {
		halt->request_loading(self);
	}
}

// Tells whether the convoy can set off along the new route in its present order and heading, and
// if so has each vehicle it finds start from its own route tile. A refusal can come late, after
// the route has been lengthened and some vehicles have been set up, so false does not mean that
// nothing has changed.
bool convoi_t::can_go_alte_richtung()
{
	if (route.get_count() < 2) {
		return false;
	}
	// Looks two tiles ahead, where the route is long enough, to see a diagonal: (0,0), (1,0),
	// (1,1) gives the direction of (1,1), not just of the first step.
	const koord3d toward = route.at(std::min<uint32>(2, route.get_count() - 1));
	const ribi_t::ribi dir = ribi_type(toward.get_2d() - route.front().get_2d());
	// Any shared direction bit means that the route leads at least partly back against the old
	// heading.
	if (alte_richtung & ribi_t::backward(dir)) {
		akt_speed = 8;
		return false;
	}
	// The vehicles of the whole chain, front to back.
	vector_tpl<vehicle_t *> all;
	for (const convoi_t *c = this; c; c = c->coupled_behind()) {
		for (uint8 i = 0; i < c->anz_vehikel; i++) {
			all.append(c->vehicles[i]);
		}
	}
	// Compares the length of the vehicles with the length of the way under them, at 16 units per
	// straight tile. Two vehicles of length 8 on neighbouring straight tiles need 15 + 8 = 23, as
	// the last one is not counted, and have 24 + 16 + 16 = 56.
	uint16 needed = 15, available = 24;
	for (uint32 i = 0; i < all.get_count(); i++) {
		vehicle_t *v = all[i];
		const grund_t *gr = ground_at(v->get_pos());
		if (i > 0) {
			const koord3d ahead = all[i - 1]->get_pos();
			const sint32 dx = std::abs(ahead.x - v->get_pos().x), dy = std::abs(ahead.y - v->get_pos().y);
			// Neighbouring vehicles may be at most one tile apart in each direction; a larger gap
			// means that the chain is torn.
			if (!gr || dx > 1 || dy > 1) {
				dbg->warning("convoi_t::go_alte_richtung()", "broken convoy (id %i) found => fixing!", self.get_id());
				akt_speed = 8;
				return false;
			}
			if (ahead.get_2d() != v->get_pos().get_2d()) {
				const grund_t *gr_ahead = ground_at(ahead);
				const ribi_t::ribi r = gr_ahead ? gr_ahead->get_weg_ribi_unmasked(v->get_waytype()) : 0;
				const bool straight = ribi_t::is_straight(r) || ribi_t::is_single(r);
				available =
				    uint16(available + (dx + dy) * (straight ? 16 : 8192 / vehicle_base_t::diagonal_multiplier));
			}
		}
		else if (!gr) {
			dbg->warning("convoi_t::go_alte_richtung()", "broken convoy (id %i) found => fixing!", self.get_id());
			akt_speed = 8;
			return false;
		}
		const ribi_t::ribi way = gr->get_weg_ribi_unmasked(v->get_waytype());
		// On a straight way a vehicle must point along it; a single direction that shares no bit
		// with the way lies across it.
		if (ribi_t::is_straight(way) && ribi_t::is_single(v->get_direction()) && !(way & v->get_direction())) {
			dbg->warning("convoi_t::go_alte_richtung()",
			    "convoy with wrong vehicle directions (id %i) found => fixing!", self.get_id());
			akt_speed = 8;
			return false;
		}
		if (i + 1 < all.get_count() && v->get_desc()) {
			needed = uint16(needed + v->get_desc()->get_length());
		}
	}
	{
		const vehicle_t *last = all.back();
		const grund_t *gr = ground_at(last->get_pos());
		const ribi_t::ribi r = gr ? gr->get_weg_ribi_unmasked(last->get_waytype()) : 0;
		available = uint16(available +
		    (ribi_t::is_straight(r) || ribi_t::is_single(r) ? 16 : 8192 / vehicle_base_t::diagonal_multiplier));
	}
	if (available < needed) {
		dbg->warning("convoi_t::go_alte_richtung()", "convoy too short (id %i) => fixing!", self.get_id());
		akt_speed = 8;
		return false;
	}
	// None of this convoy's vehicles may stand on the route just ahead, or it would drive into
	// itself. With needed at 23 the limit is 1 + 4 = 5, so tiles 1 to 4 are checked, or fewer on a
	// short route.
	const uint32 end = std::min<uint32>(route.get_count(), needed / 16u + 4u);
	for (uint8 i = 0; i < anz_vehikel; i++) {
		for (uint32 k = 1; k < end; k++) {
			if (vehicles[i]->get_pos() == route.at(k)) {
				akt_speed = 8;
				return false;
			}
		}
	}
	if (const grund_t *gr = ground_at(front()->get_pos()); gr && gr->get_depot()) {
		return false;
	}
	// Adds the tiles under the vehicles behind the front, so that these have a place on the route
	// too. The test against the first two tiles keeps vehicles that share a tile from adding it
	// twice.
	for (const vehicle_t *v : all) {
		const koord3d p = v->get_pos();
		if (p != route.at(0) && p != route.at(1)) {
			route.insert(p);
		}
	}
	// The coupled convoys get the same tiles, so a route index means the same place in the whole
	// chain.
	for (convoihandle_t c = coupling_convoi; c.is_bound(); c = c->coupling_convoi) {
		c->route.clear();
		c->route.append(&route);
	}
	// Number of tiles to look through: needed at 23 gives 2 + 1 = 3, tiles 0 to 2. The cap by the
	// route's length keeps k inside the route, and k equal to search means not found.
	const uint32 search = std::min<uint32>(needed / 8u, route.get_count() - 1) + 1;
	bool found_before = false;
	for (const convoi_t *c = this; c; c = c->coupled_behind()) {
		for (uint8 i = 0; i < c->anz_vehikel; i++) {
			vehicle_t *v = c->vehicles[i];
			uint32 k = 0;
			while (k < search && route.at(k) != v->get_pos()) {
				k++;
			}
			// Vehicles missing from the searched part are tolerated only after another one has
			// been found.
			if (k == search) {
				if (!found_before) {
					return false;
				}
				continue;
			}
			found_before = true;
			v->initialise_journey(uint16(k), false);
			// The direction runs from the tile before the vehicle to the one after it, which takes
			// in curves; at index 0 it starts from the vehicle's own tile.
			const koord3d from = route.at(k > 0 ? k - 1 : 0);
			const ribi_t::ribi d = ribi_type(v->get_pos_next().get_2d() - from.get_2d());
			if (d != v->get_direction() && d != ribi_t::none) {
				const bool straight_mismatch = ribi_t::is_single(d) && ribi_t::is_single(v->get_direction());
				// Only the first vehicle of a convoy with several may differ, and only when both
				// directions are single ones.
				if (!(i == 0 && c->anz_vehikel > 1 && straight_mismatch)) {
					return false;
				}
			}
		}
	}
	return true;
}
