// The convoy's own work on the track reservation: putting its vehicles on a route, restoring and releasing what
// it holds, long-block tiles and the early closing of level crossings.
#include "boden/grund.h"
#include "boden/wege/schiene.h"
#include "dataobj/crossing_logic.h"
#include "descriptor/vehicle_desc.h"
#include "obj/crossing.h"
#include "obj/signal.h"
#include "vehicle/velvehicle_rail.h"
#include "velconvoi.h"
#include "velconvoi_internal.h"
#include "velworld.h"

using namespace convoi_detail;

namespace {

/// The rail track of the front vehicle's way type on the ground.
schiene_t *track_at(const convoi_t &cnv, koord3d pos)
{
	const vehicle_t *front = cnv.front();
	// The cast yields null for a convoy that is not on rails, so a null track covers that case too
	// and callers need no test of their own.
	const auto *rail = front ? dynamic_cast<const rail_vehicle_t *>(front) : nullptr;
	return rail ? rail->track_of(ground_at(pos)) : nullptr;
}

// Given the tiles before and after a tile, this spans a curve with both its legs. At the end of a
// list callers pass the tile itself as the missing neighbour. Heights are ignored.
ribi_t::ribi through_direction(const koord3d &from, const koord3d &to)
{
	return ribi_type(to.get_2d() - from.get_2d());
}

} // namespace

// Compares the height as well, so a vehicle on a bridge does not occupy the tile below it.
bool convoi_t::occupies(koord3d pos) const
{
	for (uint8 i = 0; i < anz_vehikel; i++) {
		if (vehicles[i]->get_pos() == pos) {
			return true;
		}
	}
	return false;
}

// Stacks all vehicles on one route tile and returns how far the front must then be ahead of the
// last one, in vehicle length units. The caller has to drive them apart again. The route must not
// be empty, since the index is clamped to its last tile.
uint16 convoi_t::move_to(uint16 start_index)
{
	steps_driven = -1;
	const koord3d start = route.at(std::min<uint32>(start_index, route.get_count() - 1));
	grund_t *target = ground_at(start);
	uint32 length = 0;
	for (uint8 i = 0; i < anz_vehikel; i++) {
		vehicle_t *v = vehicles[i];
		if (!v->get_flag(obj_t::not_on_map) && ground_at(v->get_pos())) {
			v->mark_image_dirty(v->get_image(), 0);
			v->leave_tile();
			if (schiene_t *track = track_at(*this, v->get_pos())) {
				// Frees the track whichever convoy holds it.
				track->unreserve(track->get_reserving_convoy());
			}
		}
		v->initialise_journey(start_index, true);
		if (target) {
			v->clear_flag(obj_t::not_on_map);
			v->enter_tile(target);
		}
		// The last vehicle's length is left out, as nothing follows it: three vehicles of length 8
		// return 16.
		if (i + 1 < anz_vehikel && v->get_desc()) {
			length += v->get_desc()->get_length();
		}
	}
	return uint16(length);
}

// Takes the recorded tiles first, then, for a convoy under way, the route from the last vehicle up
// to next_reservation_index. It relies on the route, the state and both records being loaded.
void convoi_t::reserve_route()
{
	for (uint32 i = 0; i < reserved_tiles.get_count(); i++) {
		const koord3d prev = reserved_tiles[i > 0 ? i - 1 : i];
		const koord3d next = reserved_tiles[i + 1 < reserved_tiles.get_count() ? i + 1 : i];
		if (schiene_t *track = track_at(*this, reserved_tiles[i])) {
			track->reserve(self, through_direction(prev, next));
		}
	}
	// A long-block signal records only what lies behind it; the block the train drives through up to that signal
	// is held on the route as always, so the route's part is taken again too.
	const bool moving = state == DRIVING || state == LEAVING_DEPOT ||
	    (state >= WAITING_FOR_CLEARANCE && state <= CAN_START_TWO_MONTHS && state != SELF_DESTRUCT);
	if (route.get_count() < 2 || anz_vehikel == 0 || !moving) {
		return;
	}
	const uint32 last = route.get_count() - 1;
	// The record holds at most the last index, so a reservation that reached the route's end comes back as one
	// index short; the end tile is taken again (refused harmlessly when another convoy holds it).
	const uint32 end = next_reservation_index >= last ? route.get_count() : next_reservation_index;
	// With 10 route tiles, a recorded index of 9 makes end 10 and takes tile 9 as well; an index
	// of 6 stops after tile 5.
	for (uint32 i = back()->get_route_index(); i < end; i++) {
		if (schiene_t *track = track_at(*this, route.at(i))) {
			track->reserve(self, through_direction(route.at(i > 0 ? i - 1 : 0), route.at(std::min(i + 1, last))));
		}
	}
}

// Works the signals out from the reservation: one on a tile this convoy holds turns green if the
// next route tile is held too. Others keep their aspect. The walk starts one tile before the last
// vehicle's index and leaves out the route's last tile, which has no successor.
void convoi_t::show_held_signals()
{
	if (route.get_count() < 2 || anz_vehikel == 0) {
		return;
	}
	const uint32 from = std::min<uint32>(back()->get_route_index(), route.get_count() - 1);
	for (uint32 i = from > 0 ? from - 1 : 0; i + 1 < route.get_count(); i++) {
		grund_t *gr = ground_at(route.at(i));
		schiene_t *track = track_at(*this, route.at(i));
		if (!track || !track->has_signal() || track->get_reserving_convoy() != self) {
			continue;
		}
		const schiene_t *after = track_at(*this, route.at(i + 1));
		if (after && after->get_reserving_convoy() == self) {
			if (auto *sig = static_cast<signal_t *>(gr->suche_obj(obj_t::signal))) {
				sig->set_aspect(signal_t::green);
			}
		}
	}
}

// Tiles under the convoy's own vehicles stay reserved, but the record is emptied all the same.
void convoi_t::release_reserved_tiles()
{
	for (const koord3d &k : reserved_tiles) {
		if (!occupies(k)) {
			if (schiene_t *track = track_at(*this, k)) {
				track->unreserve(self);
			}
		}
	}
	reserved_tiles.clear();
}

void convoi_t::unreserve_route()
{
	// The front must already point back to this convoy, which after loading is so once finish_rd()
	// has set it.
	if (route.get_count() <= 1 || anz_vehikel == 0 || front()->get_convoi() != this) {
		return;
	}
	const auto *rail = dynamic_cast<const rail_vehicle_t *>(front());
	if (!rail) {
		return;
	}
	uint16 s = 0, c = 0;
	// Starts at the last vehicle's index; s and c are needed for the call and not read afterwards.
	rail->block_reserver(&route, back()->get_route_index(), s, c, 100000, false, true);
	release_reserved_tiles();
}

// Hands the recorded tiles over to the route's own bookkeeping. With recorded tiles at route
// indices 7 and 8 and one off the route, next_reservation_index becomes 8, the two stay reserved
// and the third is freed. If none lies on the route, the index is unchanged.
void convoi_t::clear_reserved_tiles()
{
	if (reserved_tiles.empty()) {
		return;
	}
	for (uint32 i = route.get_count(); i-- > 0;) {
		if (reserved_tiles.is_contained(route.at(i))) {
			next_reservation_index = uint16(i);
			break;
		}
	}
	for (const koord3d &k : reserved_tiles) {
		bool on_route = false;
		for (uint32 i = 0; i < route.get_count() && !on_route; i++) {
			on_route = route.at(i) == k;
		}
		if (!on_route) {
			if (schiene_t *track = track_at(*this, k)) {
				track->unreserve(self);
			}
		}
	}
	reserved_tiles.clear();
}

// Pairs the route index at which a crossing should close with the crossing's own index. The route
// is walked backwards, so the farthest crossing comes first and the nearest last. min_top_speed
// must be up to date.
void convoi_t::calc_crossing_reservation()
{
	crossing_reservation_index.clear();
	if (!front() || route.get_count() < 2) {
		return;
	}
	const waytype_t wt = front()->get_waytype();
	for (uint32 i = route.get_count() - 1; i >= 1; i--) {
		const grund_t *gr = ground_at(route.at(i));
		const schiene_t *track = track_at(*this, route.at(i));
		if (!gr || !track || !track->is_crossing() || !gr->has_two_ways()) {
			continue;
		}
		const auto *cr = static_cast<const crossing_t *>(gr->suche_obj(obj_t::crossing));
		const crossing_logic_t *logic = cr ? cr->get_logic() : nullptr;
		if (!logic) {
			continue;
		}
		const weg_t *first = static_cast<const weg_t *>(gr->obj_bei(0));
		const weg_t *second = static_cast<const weg_t *>(gr->obj_bei(1));
		// Whichever of the two ways is not of the convoy's type is the one the crossing closes.
		const weg_t *other = first && first->get_waytype() == wt ? second : first;
		const sint32 e = track->get_max_speed();
		const sint32 f = speed_to_kmh(min_top_speed);
		const sint32 h = other ? other->get_max_speed() : 0;
		// The slower the crossing road and the larger the group, the earlier it closes. At 100
		// km/h over a single crossing of a 50 km/h road the lead is 2, so a crossing at index 20
		// gives the pair 18 and 20. A limit of 0 gives a lead of 1 instead of a division by zero.
		const uint8 lead = h == 0 ? 1 : uint8(std::min(e, f) * sint32(logic->get_crossings_of_group().get_count()) / h);
		crossing_reservation_index.append({uint16(std::max<sint32>(sint32(i) - lead, 1)), uint16(i)});
	}
}

// Just notes the request; judge_longblock_signal() does the search later. A newer request replaces
// an older one.
void convoi_t::request_longblock_signal_judge(signal_t *signal, uint16 index)
{
	longblock_signal = signal;
	longblock_index = index;
	longblock_request = true;
}

void convoi_t::judge_longblock_signal()
{
	const uint16 index = longblock_index;
	// Cleared before the check, so a request made during it would not be wiped.
	clear_longblock_request();
	auto *rail = dynamic_cast<rail_vehicle_t *>(front());
	if (!rail || index >= route.get_count()) {
		return;
	}
	// The signal may have been removed since the request: ask the one that stands there now, if any.
	const grund_t *gr = ground_at(route.at(index));
	auto *sig = gr ? static_cast<signal_t *>(gr->suche_obj(obj_t::signal)) : nullptr;
	if (sig && sig->get_desc() && sig->get_desc()->is_longblock_signal()) {
		sint32 restart_speed = -1;
		rail->check_longblock_signal(sig, index, restart_speed);
	}
}

// Like move_to(), this frees the track for whichever convoy holds it, not just for this one.
void convoi_t::release_track_under_front()
{
	if (schiene_t *track = front() ? track_at(*this, front()->get_pos()) : nullptr) {
		track->unreserve(track->get_reserving_convoy());
	}
}

void convoi_t::release_track_between_vehicles()
{
	if (anz_vehikel < 2 || !dynamic_cast<const rail_vehicle_t *>(front())) {
		return;
	}
	for (uint8 k = 1; k < anz_vehikel; k++) {
		const uint32 ahead = vehicles[k - 1]->get_route_index();
		// A route index names the tile being entered, so a vehicle stands one before it. With 10
		// ahead and 7 behind, the vehicles stand on 9 and 6, and tiles 7 and 8 are freed.
		const uint32 end = std::min<uint32>(ahead > 0 ? ahead - 1 : 0, route.get_count());
		for (uint32 i = vehicles[k]->get_route_index(); i < end; i++) {
			if (schiene_t *track = track_at(*this, route.at(i))) {
				track->unreserve(self);
			}
		}
	}
}

void convoi_t::reserve_track_under_vehicles()
{
	if (!dynamic_cast<const rail_vehicle_t *>(front())) {
		return;
	}
	// The leader holds the track under the whole chain.
	bool on_track = true;
	// The first vehicle found off the track ends the walk for the whole chain, and what was
	// reserved until then stays.
	for (const convoi_t *c = this; c && on_track; c = c->coupled_behind()) {
		for (uint8 i = 0; i < c->anz_vehikel && on_track; i++) {
			schiene_t *track = track_at(*this, c->vehicles[i]->get_pos());
			on_track = track != nullptr;
			if (track) {
				track->reserve(self, ribi_t::none);
			}
		}
	}
}

void convoi_t::release_rail_ground(vehicle_t *v, grund_t *gr)
{
	// A tram track in a road is no level crossing, so it has no crossing to release.
	if (const weg_t *second = gr->has_two_ways() ? static_cast<const weg_t *>(gr->obj_bei(1)) : nullptr;
	    second && second->get_desc() && second->get_desc()->get_styp() != type_tram) {
		const auto *cr = static_cast<const crossing_t *>(gr->suche_obj(obj_t::crossing));
		if (crossing_logic_t *logic = cr ? cr->get_logic() : nullptr) {
			logic->release_crossing(v);
		}
	}
	const auto *rail = dynamic_cast<const rail_vehicle_t *>(v);
	// Asks the vehicle itself rather than the convoy's front for the track, then frees it whoever
	// holds it.
	if (schiene_t *track = rail ? rail->track_of(gr) : nullptr) {
		track->unreserve(track->get_reserving_convoy());
	}
}
