// Rail vehicles: the kinds, their route search answers, tile entry and leaving, and their life cycle.
#include "vehicle/velvehicle_rail.h"

#include "bauer/goods_manager.h"
#include "bauer/vehicle_builder.h"
#include "boden/grund.h"
#include "boden/wege/schiene.h"
#include "dataobj/loadsave.h"
#include "dataobj/route.h"
#include "dataobj/schedule.h"
#include "descriptor/roadsign_desc.h"
#include "descriptor/vehicle_desc.h"
#include "obj/signal.h"
#include "player/velplayer.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velworld.h"

namespace {

/// The descriptor of the vehicle read before, for the replacement of a missing one behind it.
const vehicle_desc_t *previous_loaded_desc = nullptr;

// The way types that track_of() may cast to schiene_t. tram_wt is not among them, as a tram looks
// up its track under track_wt.
bool is_track_type(waytype_t wt)
{
	return wt == track_wt || wt == monorail_wt || wt == maglev_wt || wt == narrowgauge_wt;
}

} // namespace

// Sets the convoy directly, not through set_convoi(), so building a vehicle reserves no track.
rail_vehicle_t::rail_vehicle_t(koord3d pos, const vehicle_desc_t *desc, player_t *owner, convoi_t *c)
    : vehicle_t(pos, desc, owner)
{
	cnv = c;
}

rail_vehicle_t::rail_vehicle_t(loadsave_t *file, bool is_first, bool is_last, waytype_t wt)
{
	rdwr_from_convoi(file);
	// The first vehicle of a convoy must not take over a descriptor from the convoy loaded before
	// it.
	if (is_first) {
		previous_loaded_desc = nullptr;
	}
	if (file->is_loading() && !desc && !file->has_error()) {
		// The first cargo packet tells which goods the lost vehicle carried; without one it is
		// treated as an engine.
		const goods_desc_t *goods = cargo.empty() ? goods_manager_t::none : cargo.front().get_desc();
		const bool carried = goods && goods != goods_manager_t::none;
		dbg->warning("rail_vehicle_t::rail_vehicle_t()", "try to find a fitting vehicle for %s.",
		    !carried || is_first ? "engine" : goods->get_name());
		const vehicle_desc_t *prev = previous_loaded_desc;
		// The vehicle in front is copied if it takes the same goods and can stand both before and
		// behind itself, which keeps uniform trains uniform.
		if (prev && prev->get_freight_type() == goods && prev->can_lead(prev) && prev->can_follow(prev)) {
			desc = prev;
		}
		else {
			const sint32 kmh =
			    tile_speed_limit == convoi_t::SPEED_UNLIMITED ? 0 : convoi_t::speed_to_kmh(tile_speed_limit);
			// A carrying vehicle behind the first passes 5000 and 0, a carrying first one 5000 and
			// 500, and one without cargo 0 and 500. An unlimited speed is passed as 0.
			desc = vehicle_builder_t::get_best_matching(
			    wt, 0, carried ? 5000 : 0, carried && !is_first ? 0 : 500, kmh, goods, false, prev, is_last);
		}
		if (desc) {
			dbg->message("rail_vehicle_t::rail_vehicle_t()", "replaced by %s", desc->get_name());
			current_weight = desc->get_weight();
			calc_image();
		}
		else {
			dbg->error("rail_vehicle_t::rail_vehicle_t()", "no matching desc found for %s!",
			    carried ? goods->get_name() : "engine");
		}
		// A packet with amount 0 has done its work once it has named the goods for the search
		// above, so it is dropped, whether or not a replacement was found.
		if (!cargo.empty() && cargo.front().get_amount() == 0) {
			cargo.remove_first();
		}
	}
	// Stays null if nothing fitted; the next vehicle is then searched for without a predecessor.
	previous_loaded_desc = desc;
}

rail_vehicle_t::~rail_vehicle_t()
{
	if (convoi_t *c = own_convoi(); c && leading) {
		const route_t *r = c->get_route();
		// The release starts at the last vehicle's index, so it covers the tiles under the train
		// as well as those ahead, and it is forced, so a tile held by another convoy does not end
		// it early.
		if (r->get_count() > 1 && route_index < r->get_count() && c->back()) {
			uint16 s = 0, cr = 0;
			block_reserver(r, c->back()->get_route_index(), s, cr, target_halt.is_bound() ? 100000 : 1, false, true);
		}
	}
	if (karte_t::world && get_pos() != koord3d::invalid) {
		// The handle passed is the one the track itself names, so the tile is freed whoever holds
		// it.
		if (schiene_t *track = track_of(karte_t::world->lookup(get_pos()))) {
			track->unreserve(track->get_reserving_convoy());
		}
	}
}

schiene_t *rail_vehicle_t::track_of(const grund_t *gr) const
{
	if (!gr) {
		return nullptr;
	}
	// By the descriptor, not get_waytype(): the kinds' override is gone once the destructor runs.
	const waytype_t wt = desc && desc->get_waytype() != tram_wt ? desc->get_waytype() : get_waytype();
	// The type test guards the cast: a way of another class on this ground gives null.
	weg_t *w = gr->get_weg(wt);
	return w && is_track_type(w->get_waytype()) ? static_cast<schiene_t *>(w) : nullptr;
}

// Without a convoy the result is 0; with advance_to_end the convoy's length plays no part.
int rail_vehicle_t::stop_length() const
{
	if (karte_t::world && karte_t::world->get_settings().advance_to_end) {
		return route_t::EXTEND_WHOLE_STOP;
	}
	const convoi_t *c = own_convoi();
	return c ? c->get_tile_length(true) : 0;
}

// Null is allowed and gives false. The state is tested before can_start_coupling(), so a partner
// that is not loading is ruled out early.
bool rail_vehicle_t::may_couple_to(const rail_vehicle_t *v) const
{
	const convoi_t *c = own_convoi();
	const convoi_t *other = v ? v->own_convoi() : nullptr;
	return c && other && other != c &&
	    (other->get_state() == convoi_t::LOADING || other->get_state() == convoi_t::COUPLED_LOADING) &&
	    c->can_start_coupling(other);
}

const rail_vehicle_t *rail_vehicle_t::coupling_partner_on(const grund_t *gr) const
{
	// Object 0 is the way itself, so the search for vehicles starts at 1. Vehicles in the middle
	// of a train are passed over, as coupling needs a free end.
	for (uint8 i = 1; gr && i < gr->get_objlist().get_top(); i++) {
		const auto *v = dynamic_cast<const rail_vehicle_t *>(gr->obj_bei(i));
		if (v && (v->is_leading() || v->is_last()) && may_couple_to(v)) {
			return v;
		}
	}
	return nullptr;
}

bool rail_vehicle_t::check_next_tile(const grund_t *gr, bool coupling) const
{
	const schiene_t *track = track_of(gr);
	if (!track) {
		return false;
	}
	const convoi_t *c = own_convoi();
	// The convoy answers for all its vehicles; a vehicle without one answers from its own
	// descriptor.
	const bool electric = c ? c->needs_electrification() : desc && desc->engine_type == vehicle_desc_t::electric;
	// A speed limit of 0 closes the track.
	if ((electric && !track->is_electrified()) || track->get_max_speed() == 0) {
		return false;
	}
	// The depot is compared with the descriptor's way type, not get_waytype(), so trams and trains
	// do not pass through each other's depots.
	if (const depot_t *dep = gr->get_depot()) {
		if ((desc && dep->get_waytype() != desc->get_waytype()) || dep->get_owner() != get_owner()) {
			return false;
		}
	}
	const roadsign_t *sign = nullptr;
	if (track->has_sign()) {
		sign = static_cast<const roadsign_t *>(gr->suche_obj(obj_t::roadsign));
		const roadsign_desc_t *sd = sign ? sign->get_desc() : nullptr;
		// A sign for another way type on the same ground is forgotten, so that the end-of-choose
		// test further down does not read it.
		if (sd && sd->get_waytype() == track->get_waytype()) {
			if (c && sd->min_speed > 0 && sint32(sd->min_speed) > c->get_min_top_speed()) {
				return false;
			}
			// Each player has one bit in the mask: player 3 may pass if bit 3, of value 8, is set.
			if (sd->is_private_way() && get_owner() &&
			    !(sign->get_private_mask() & (1u << get_owner()->get_player_nr()))) {
				return false;
			}
		}
		else {
			sign = nullptr;
		}
	}
	// These rules hold just during the platform search of a choose signal, which sets target_halt
	// beforehand. An ordinary route search passes over tiles reserved by others, since they may be
	// free by the time the train arrives.
	if (target_halt.is_bound() && in_waiting_state() && gr->get_pos() != get_pos()) {
		if (sign && sign->get_desc()->is_end_choose_signal()) {
			return false;
		}
		if (track->has_reservation() && track->get_reserving_convoy().is_bound() &&
		    track->get_reserving_convoy() != c->self_handle()) {
			return coupling && coupling_partner_on(gr);
		}
	}
	return true;
}

int rail_vehicle_t::get_cost(const grund_t *gr, const weg_t *way, int max_speed, ribi_t::ribi from) const
{
	if (!way) {
		return 999;
	}
	int cost = 1;
	const int speed = way->get_max_speed();
	// A way slower than the train costs 2 to 4 instead of 1. For a top speed of 100, a way of 99
	// gives 4 - 2 = 2, one of 50 gives 4 - 1 = 3 and one of 10 gives 4.
	if (max_speed > 0 && speed < max_speed) {
		cost = 4 - speed * 3 / max_speed;
	}
	// get_cost_upslope() reports the same 25 to the route search; change both together.
	if (gr->get_weg_hang() != slope_t::flat) {
		cost += 25 * get_sloping_upwards(gr->get_weg_hang(), from);
	}
	return cost;
}

bool rail_vehicle_t::is_target(const grund_t *gr, const grund_t *prev_gr) const
{
	const convoi_t *c = own_convoi();
	const schiene_t *track = track_of(gr);
	if (!c || !track || !prev_gr || !target_halt.is_bound() || gr->get_halt() != target_halt) {
		return false;
	}
	if (track->has_reservation() && track->get_reserving_convoy() != c->self_handle()) {
		return false;
	}
	// The direction of travel into this tile; a set bit in the track's mask forbids that
	// direction.
	const ribi_t::ribi d = ribi_type(gr->get_pos().get_2d() - prev_gr->get_pos().get_2d());
	if (track->get_ribi_mask() & d) {
		return false;
	}
	// If the platform goes on ahead, this is not its end and the search must continue, unless the
	// next track bars this direction.
	grund_t *ahead = nullptr;
	if (gr->get_neighbour(ahead, get_waytype(), d) && ahead->get_halt() == target_halt) {
		const schiene_t *ahead_track = track_of(ahead);
		if (!ahead_track || !(ahead_track->get_ribi_mask() & d)) {
			return false;
		}
	}
	// Walks back from the platform end. A convoy of 3 tiles needs this tile and two more behind
	// it, all of the same halt.
	const grund_t *current = gr;
	const int length = c->get_tile_length();
	for (int i = 1; i < length; i++) {
		const schiene_t *t = track_of(current);
		grund_t *behind = nullptr;
		if (!t || (t->get_ribi_mask() & d) || !current->get_neighbour(behind, get_waytype(), ribi_t::backward(d)) ||
		    behind->get_halt() != target_halt) {
			return false;
		}
		current = behind;
	}
	return true;
}

bool rail_vehicle_t::is_coupling_target(const grund_t *gr, const grund_t *prev_gr, sint16 &coupling_steps_out) const
{
	const convoi_t *c = own_convoi();
	if (!c || !track_of(gr) || !prev_gr || !target_halt.is_bound() || gr->get_halt() != target_halt) {
		return false;
	}
	const ribi_t::ribi d = ribi_type(gr->get_pos().get_2d() - prev_gr->get_pos().get_2d());
	const rail_vehicle_t *partner = nullptr;
	for (uint8 i = 1; i < gr->get_objlist().get_top() && !partner; i++) {
		const auto *v = dynamic_cast<const rail_vehicle_t *>(gr->obj_bei(i));
		if (!v) {
			continue;
		}
		// One train here that cannot be coupled to spoils the tile, even if a fitting partner
		// stands on it too.
		if (!may_couple_to(v)) {
			return false;
		}
		if (v->is_leading() || v->is_last()) {
			partner = v;
		}
	}
	if (!partner) {
		return false;
	}
	// A tile has 256 steps and a unit of length 16. A partner at step 200 with length 8 ends at
	// 200 - 128 = 72; an arriving chain of length 24 needs 384 steps, so 312 are missing.
	const sint32 partner_len = partner->get_desc() ? partner->get_desc()->get_length() : 0;
	coupling_steps_out = sint16(sint32(partner->get_steps()) - 16 * partner_len);
	// Steps of the arriving chain that the platform must hold behind the partner; 32 bits, so that a chain of
	// more than 128 tiles does not wrap into fitting anywhere.
	sint32 missing = 16 * sint32(c->get_entire_convoy_length()) - coupling_steps_out;
	if (coupling_steps_out <= 0) {
		missing -= 256;
	}
	if (missing < 1) {
		return true;
	}
	const grund_t *current = gr;
	// Each round demands one more platform tile behind and takes 256 steps off. With 312 missing,
	// the first tile leaves 56 and the second is enough.
	while (true) {
		const schiene_t *t = track_of(current);
		grund_t *behind = nullptr;
		if (!t || (t->get_ribi_mask() & d) || !current->get_neighbour(behind, get_waytype(), ribi_t::backward(d)) ||
		    behind->get_halt() != target_halt) {
			return false;
		}
		current = behind;
		if (missing <= 256) {
			return true;
		}
		missing -= 256;
	}
}

bool rail_vehicle_t::calc_route(koord3d start, koord3d target, sint32 max_speed, route_t *route)
{
	convoi_t *c = own_convoi();
	if (c && leading && route == c->get_route() && route->get_count() > 1 && route_index < route->get_count()) {
		// A new route leaves the old reservation ahead unused; kept, it would block every other train for good.
		uint16 s = 0, cr = 0;
		block_reserver(route, route_index, s, cr, 100000, false, true);
		c->release_reserved_tiles();
	}
	// The reservation index belongs to the old route and would point at unrelated tiles of the new
	// one.
	if (c) {
		c->set_next_reservation_index(0);
	}
	// Must be cleared before the search: a bound target_halt would make check_next_tile() apply
	// the rules of a choose signal's search.
	target_halt = halthandle_t();
	return route->calc_route(karte_t::world, start, target, this, max_speed, stop_length()) != route_t::route_none;
}

void rail_vehicle_t::set_convoi(convoi_t *c)
{
	if (c == cnv) {
		vehicle_t::set_convoi(c);
		return;
	}
	dbg->message("rail_vehicle_t::set_convoi()", "new=%p old=%p", static_cast<void *>(c), static_cast<void *>(cnv));
	// The record keeps only whether a choose signal had chosen a station; that station is the one the route ends
	// at, and without it the next save would say no.
	const bool had_target = cnv == reserved_placeholder;
	if (leading) {
		if (convoi_t *old = own_convoi()) {
			const route_t *r = old->get_route();
			// Leaving a convoy frees what it holds from its last vehicle onwards. This must happen
			// while cnv is still the old convoy, as block_reserver() works on own_convoi().
			if (r->get_count() > 1 && route_index + 1u < r->get_count() - 1u && old->back()) {
				uint16 s = 0, cr = 0;
				block_reserver(r, old->back()->get_route_index(), s, cr, 100000, false, false);
				target_halt = halthandle_t();
			}
		}
		else if (c && c->get_next_reservation_index() == 0 && c->get_reserved_tiles().empty()) {
			// An empty reservation record means that nothing has been set up for this convoy yet,
			// so the state is rebuilt here. A placeholder or null convoy marks a vehicle that has
			// just been loaded.
			const bool from_save = cnv == reserved_placeholder || cnv == nullptr;
			const route_t *r = c->get_route();
			const sint32 state = c->get_state();
			bool at_end = false;
			// A loaded index at or past the last tile leaves nothing to drive; the vehicle is
			// marked as at the end and no track is reserved for it.
			if (from_save && (r->get_count() < 2 || route_index >= r->get_count() - 1u || get_pos() == r->back()) &&
			    state != convoi_t::INITIAL && state != convoi_t::LOADING && state != convoi_t::SELF_DESTRUCT) {
				at_end = true;
				at_route_end = true;
				dbg->warning("rail_vehicle_t::set_convoi()", "convoi %i had a too high route index! (%i of max %i)",
				    c->self_handle().get_id(), route_index, r->get_count() ? r->get_count() - 1 : 0);
			}
			// route_index names the next tile, so the train stands one before it: index 5 gives 4,
			// and 0 or 1 give 0.
			const uint16 from = route_index < 2 ? 0 : uint16(route_index - 1);
			// A train in its depot, or one that found no route, has no route to brake on; it keeps the index it was
			// saved with until it drives off again.
			if (state != convoi_t::INITIAL && state != convoi_t::NO_ROUTE) {
				c->set_next_stop_index(from);
			}
			if (!at_end && (state == convoi_t::DRIVING || state > convoi_t::CAN_START_TWO_MONTHS)) {
				// Set ahead of the base class call below, because block_reserver() does nothing
				// without a convoy.
				cnv = c;
				uint16 s = 0, cr = 0;
				// A loaded train reserves on past signals; any other stops at the next one.
				if (block_reserver(r, from, s, cr, from_save ? 1001 : 0, true, false)) {
					c->set_next_stop_index(std::min(s, cr));
				}
			}
		}
		if (had_target && c && c->get_route()->get_count() > 1) {
			const grund_t *end = karte_t::world->lookup(c->get_route()->back());
			target_halt = end ? end->get_halt() : halthandle_t();
		}
	}
	vehicle_t::set_convoi(c);
}

// The caller receives a newly allocated schedule. Trams share this class with trains, so the
// descriptor decides between them.
schedule_t *rail_vehicle_t::generate_new_schedule() const
{
	if (desc && desc->get_waytype() == tram_wt) {
		return new tram_schedule_t();
	}
	return new train_schedule_t();
}

schedule_t *monorail_vehicle_t::generate_new_schedule() const
{
	return new monorail_schedule_t();
}

schedule_t *maglev_vehicle_t::generate_new_schedule() const
{
	return new maglev_schedule_t();
}

schedule_t *narrowgauge_vehicle_t::generate_new_schedule() const
{
	return new narrowgauge_schedule_t();
}

void rail_vehicle_t::enter_tile(grund_t *gr)
{
	vehicle_t::enter_tile(gr);
	schiene_t *track = track_of(gr);
	if (!track) {
		return;
	}
	// Each vehicle books its own freight, but the leading one alone books the convoy, so that a
	// train counts once per tile.
	track->book(total_freight, way_stat_goods);
	if (convoi_t *c = own_convoi(); c && leading) {
		track->book(1, way_stat_convoys);
		track->reserve(c->self_handle(), get_direction());
	}
}

void rail_vehicle_t::leave_tile()
{
	vehicle_t::leave_tile();
	// The tiles stay reserved until the last vehicle is off them; releasing earlier would let
	// another train in under the rest of this one.
	if (!last || !karte_t::world) {
		return;
	}
	grund_t *gr = karte_t::world->lookup(get_pos());
	if (schiene_t *track = track_of(gr)) {
		track->unreserve(track->get_reserving_convoy());
		// The signal goes back to red behind the train, until the next train has it judged anew.
		if (track->has_signal()) {
			if (auto *sig = static_cast<signal_t *>(gr->suche_obj(obj_t::signal))) {
				sig->set_aspect(signal_t::red);
			}
		}
	}
	if (convoi_t *c = own_convoi()) {
		c->remove_reserved_tile(get_pos());
	}
}
