// Aircraft: the route through the air with its holding circle, runway reservation, the flight states and heights.
#include "vehicle/velvehicle_air.h"

#include <algorithm>

#include "bauer/goods_manager.h"
#include "bauer/vehicle_builder.h"
#include "boden/grund.h"
#include "boden/wege/runway.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/route.h"
#include "dataobj/schedule.h"
#include "descriptor/goods_desc.h"
#include "descriptor/vehicle_desc.h"
#include "descriptor/way_desc.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "player/velplayer.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velhalt.h"
#include "velworld.h"

namespace {

/// The descriptor of the vehicle read before, for the replacement of a missing one behind it.
const vehicle_desc_t *previous_loaded_desc = nullptr;

/// The holding circle: each position adds the next offset to the one before, and after 16 it is back.
constexpr sint8 circle_offsets[16][2] = {{0, 1}, {0, 1}, {1, 0}, {0, 1}, {1, 0}, {1, 0}, {0, -1}, {1, 0}, {0, -1},
    {0, -1}, {-1, 0}, {0, -1}, {-1, 0}, {-1, 0}, {0, 1}, {-1, 0}};

// Null-tolerant: a missing way or one without a descriptor counts as no runway, so callers pass
// the result of air_way_of() unchecked. Taxiways are air ways too and fail here on their style.
bool is_runway(const weg_t *w)
{
	return w && w->get_desc() && w->get_desc()->get_styp() == type_runway;
}

// An end is a runway tile linked in exactly one direction. The unmasked directions are used, so a
// mask on the way cannot make a middle tile look like an end.
bool is_runway_end(const weg_t *w)
{
	return is_runway(w) && ribi_t::is_single(w->get_ribi_unmasked());
}

grund_t *ground(koord3d k)
{
	return karte_t::world ? karte_t::world->lookup(k) : nullptr;
}

/// From the runway end along its direction while the runway goes on, then three tiles further; the walk stops at
/// the map's edge. Appends the tiles to route when given; returns the last tile, invalid when none was on the map.
koord3d walk_runway(koord3d end, ribi_t::ribi dir, route_t *route)
{
	const koord step = koord::from_ribi[dir];
	koord p = end.get_2d();
	koord3d last = koord3d::invalid;
	bool on_runway = true;
	// The first tile that no longer continues the runway already counts as one of the three. From
	// the end of a five-tile runway the walk visits four runway tiles and three beyond, so seven
	// are appended.
	for (int beyond = 0; beyond < 3;) {
		p += step;
		const grund_t *gr = karte_t::world->lookup_surface(p);
		if (!gr) {
			break;
		}
		last = gr->get_pos();
		if (route) {
			route->append(last);
		}
		if (on_runway) {
			const weg_t *w = air_vehicle_t::air_way_of(gr);
			// The runway goes on only if the new tile links back to the one just left. An air way
			// that merely lies next to it, without that link, ends it.
			on_runway = w && (w->get_ribi_unmasked() & ribi_t::backward(dir));
			if (on_runway) {
				continue;
			}
		}
		beyond++;
	}
	return last;
}

} // namespace

air_vehicle_t::air_vehicle_t(koord3d pos, const vehicle_desc_t *desc, player_t *owner, convoi_t *c)
    : vehicle_t(pos, desc, owner)
{
	cnv = c;
	target_height = pos.z;
}

// Vehicles of a convoi are read one after another, and previous_loaded_desc carries the descriptor
// of the one in front to the next. The first vehicle clears it, so a replacement is never matched
// to the tail of another convoi. With a descriptor present, or on a read error, no replacement is
// sought.
air_vehicle_t::air_vehicle_t(loadsave_t *file, bool is_first, bool is_last)
{
	rdwr_from_convoi(file);
	if (is_first) {
		previous_loaded_desc = nullptr;
	}
	if (!file->is_loading() || desc || file->has_error()) {
		previous_loaded_desc = desc;
		return;
	}
	const goods_desc_t *goods = cargo.empty() ? goods_manager_t::passengers : cargo.front().get_desc();
	dbg->warning("aircraft_t::aircraft_t()", "try to find a fitting vehicle for %s.",
	    !cargo.empty() && goods ? goods->get_name() : "passengers");
	desc = vehicle_builder_t::get_best_matching(air_wt, 0, cargo.empty() ? 0 : 50, is_first ? 50 : 0,
	    tile_speed_limit == convoi_t::SPEED_UNLIMITED ? 0 : convoi_t::speed_to_kmh(tile_speed_limit), goods, false,
	    previous_loaded_desc, is_last);
	if (desc) {
		dbg->message("aircraft_t::aircraft_t()", "replaced by %s", desc->get_name());
		current_weight = desc->get_weight();
		calc_image();
	}
	// A cargo entry with amount zero was still useful above, since its goods type steered the
	// search for a replacement. It is dropped only now.
	if (!cargo.empty() && cargo.front().get_amount() == 0) {
		cargo.remove_first();
	}
	previous_loaded_desc = desc;
}

air_vehicle_t::~air_vehicle_t()
{
	if (karte_t::world && get_pos() != koord3d::invalid && image != IMG_EMPTY) {
		const sint16 raster = sint16(current_tile_raster_width);
		const grund_t *gr = karte_t::world->lookup(get_pos());
		const int slope_h = gr ? gr->get_weg_yoff() : 0;
		// Heights are in units of which 64 make one tile raster, and up is negative on the screen:
		// height 48 at raster 128 gives -96. The second call covers the same image at ground
		// level.
		mark_image_dirty(image, sint16(-((flying_height + slope_h) * raster) / 64));
		mark_image_dirty(image, 0);
	}
}

sint16 air_vehicle_t::height_step()
{
	return env_t::pak_tile_height_step > 0 ? env_t::pak_tile_height_step : 16;
}

runway_t *air_vehicle_t::air_way_of(const grund_t *gr)
{
	weg_t *w = gr ? gr->get_weg(air_wt) : nullptr;
	return w && w->get_waytype() == air_wt ? static_cast<runway_t *>(w) : nullptr;
}

// A landing aircraft counts as flying until its height reaches zero, while flying and circling
// count even at height zero. Drawing, deletion, occupancy tests and way statistics all follow this
// answer.
bool air_vehicle_t::is_flying() const
{
	return flying_height != 0 || flight_state == flying || flight_state == circling;
}

FLAGGED_PIXVAL air_vehicle_t::get_outline_colour() const
{
	return is_flying() ? (FLAGGED_PIXVAL(color_idx_to_rgb(240)) | 0x680000) : 0;
}

const char *air_vehicle_t::is_deletable(const player_t *)
{
	return is_flying() ? nullptr : "Fahrzeuge koennen so nicht entfernt werden";
}

void air_vehicle_t::display_after(int xpos, int ypos, sint8 clip_num) const
{
	if (image == IMG_EMPTY || !is_flying()) {
		return;
	}
	const int raster = current_tile_raster_width;
	sint32 h = flying_height;
	const sint32 ground_h = get_pos().z * height_step();
	// hop() changes the height by whole steps per tile, so the part of the step that belongs to
	// the current position in the tile is added here for a smooth climb or descent. With a step of
	// 16 and steps at 128 this is 8.
	if (target_height > ground_h + h) {
		h += steps * height_step() / 256;
	}
	else if (target_height < ground_h + h) {
		h -= steps * height_step() / 256;
	}
	const grund_t *gr = karte_t::world ? karte_t::world->lookup(get_pos()) : nullptr;
	h += 2 + (gr ? gr->get_weg_yoff() : 0);
	get_screen_offset(xpos, ypos, sint16(raster));
	xpos += (get_xoff() * raster) >> 6;
	ypos += (get_yoff() * raster) >> 6;
	ypos -= (h * raster) / 64;
	display_color(image, xpos, ypos, get_owner_nr(), true, get_flag(dirty), clip_num);
}

// Only aircraft of other convois that are on the ground block a tile; those overhead and the own
// convoi are passed over. The tile must not be null.
bool air_vehicle_t::aircraft_standing_on(const grund_t *gr) const
{
	for (uint8 i = 0; i < gr->obj_count(); i++) {
		const obj_t *o = gr->obj_bei(uint8(gr->get_first_obj_index() + i));
		if (o && o != this && o->get_typ() == obj_t::air_vehicle) {
			const auto *other = static_cast<const air_vehicle_t *>(o);
			if (other->get_convoi() != cnv && !other->is_flying()) {
				return true;
			}
		}
	}
	return false;
}

// The route searches call back into this with flight_state set to the phase being searched, so the
// state decides where a route may go. In the air each direction is open, on the ground the way's
// directions bind.
ribi_t::ribi air_vehicle_t::get_ribi(const grund_t *gr) const
{
	switch (flight_state) {
	case departing:
	case landing: {
		const ribi_t::ribi r = gr->get_weg_ribi(air_wt);
		return r ? r : ribi_t::all;
	}
	case flying:
	case circling:
		return ribi_t::all;
	case runway_search: {
		const weg_t *w = air_way_of(gr);
		if (!w) {
			return ribi_t::none;
		}
		// A mask of zero is taken as no restriction; otherwise it cuts down the way's own
		// directions. A tile without an air way yields none, which keeps the runway search on the
		// airport's ways.
		const ribi_t::ribi mask = w->get_ribi_mask();
		return mask ? ribi_t::ribi(w->get_ribi_unmasked() & mask) : w->get_ribi_unmasked();
	}
	default:
		return gr->get_weg_ribi(air_wt);
	}
}

// In the air the ground below does not matter. On the ground, and in the runway search, an air way
// with a speed limit above zero is required.
bool air_vehicle_t::check_next_tile(const grund_t *gr) const
{
	switch (flight_state) {
	case departing:
	case flying:
	case landing:
	case circling:
		return true;
	default: {
		const weg_t *w = air_way_of(gr);
		return w && w->get_max_speed() > 0;
	}
	}
}

// In flight, open land costs 1, a runway 0 and other ways 25, so a route bends away from taxiways
// and roads. On the ground each convoi waiting for a runway adds 9: a free runway tile costs 2,
// one with two waiting 20, a taxiway tile 3. That spreads traffic over several runways.
int air_vehicle_t::get_cost(const grund_t *gr, const weg_t *way, int max_speed, ribi_t::ribi from) const
{
	(void)max_speed, (void)from;
	const runway_t *w = air_way_of(gr);
	if (flight_state == flying) {
		return !way ? 1 : is_runway(w) ? 0 : 25;
	}
	if (!is_runway(w)) {
		return 3;
	}
	return 2 + 9 * int(w->get_waiting_convoys().get_count());
}

// Has two uses. While looking for parking, with a halt bound, the target is a tile of that halt
// this convoi can reserve. Otherwise it is a runway end whose single direction lies within
// approach_dir: with northeast, an end opening north or east fits and one opening south does not.
bool air_vehicle_t::is_target(const grund_t *gr, const grund_t *prev_gr) const
{
	(void)prev_gr;
	if (flight_state == looking_for_parking && target_halt.is_bound()) {
		const convoi_t *c = own_convoi();
		return c && gr->get_halt() == target_halt && target_halt->is_reservable(gr, c->self_handle());
	}
	const weg_t *w = air_way_of(gr);
	if (!is_runway_end(w)) {
		return false;
	}
	const ribi_t::ribi dir = w->get_ribi_unmasked();
	return (dir & approach_dir) == dir;
}

// Reserves or releases the runway on the route from index start up to, but not including, end.
// Reserving is all or nothing: when one tile is refused, those taken before it are given back and
// the result is false. A start beyond the route touches nothing and still returns true.
bool air_vehicle_t::block_reserver(uint32 start, uint32 end, bool reserve) const
{
	const convoi_t *c = own_convoi();
	if (!c || c->get_route()->get_count() < 2) {
		return false;
	}
	const route_t *r = c->get_route();
	const convoihandle_t self = c->self_handle();
	bool any = false;
	uint32 i = start;
	for (; i < end && i < r->get_count(); i++) {
		runway_t *w = air_way_of(ground(r->at(i)));
		if (!w) {
			// Tiles without an air way are skipped before the runway, but one after it ends the
			// run, so a large end value such as takeoff + 100 does not reach the next airport
			// across open land.
			if (any) {
				break;
			}
			continue;
		}
		if (!reserve) {
			w->unreserve(self);
			any = true;
			continue;
		}
		w->add_waiting(self);
		if (!w->reserve(self, ribi_t::none)) {
			for (uint32 j = start; j < i; j++) {
				if (runway_t *back = air_way_of(ground(r->at(j)))) {
					back->unreserve(self);
				}
			}
			return false;
		}
		any = true;
		// Reserving stops at the next runway end or taxiway tile. The start itself is exempt,
		// because a take-off begins on a runway end and would otherwise reserve just that tile.
		if (i > start && (!is_runway(w) || ribi_t::is_single(w->get_ribi_unmasked()))) {
			i++;
			break;
		}
	}
	// Applies when the tiles handled above lie before touchdown, as with the take-off runway.
	if (reserve && touchdown != UNSET && i < touchdown) {
		// The landing runway counts the aircraft as waiting, which makes it dearer for the searches of others.
		for (uint32 j = touchdown; j < r->get_count(); j++) {
			runway_t *w = air_way_of(ground(r->at(j)));
			if (!w) {
				continue;
			}
			if (!is_runway(w)) {
				break;
			}
			w->add_waiting(self);
		}
	}
	return true;
}

// Picks a free position at the halt where the route ends and replaces the tail of the route with a
// way to it. True means the aircraft may go on, which includes a route that ends at no halt; false
// means wait and ask again. Each failure clears target_halt, since a bound one would make the next
// call return true at once.
bool air_vehicle_t::find_route_to_stop_position()
{
	if (target_halt.is_bound()) {
		return true;
	}
	convoi_t *c = own_convoi();
	if (!c || c->get_route()->empty()) {
		return true;
	}
	const char *who = "aircraft_t::find_route_to_stop_position()";
	route_t *r = c->get_route();
	const grund_t *last = ground(r->back());
	target_halt = last ? last->get_halt() : halthandle_t();
	if (!target_halt.is_bound()) {
		return true;
	}
	if (search_for_stop >= r->get_count() || !air_way_of(ground(r->at(search_for_stop)))) {
		target_halt = halthandle_t();
		dbg->message(who, "no runway found at (%s)",
		    search_for_stop < r->get_count() ? r->at(search_for_stop).get_str() : koord3d::invalid.get_str());
		return true;
	}
	if (!target_halt->find_free_position(air_wt, c->self_handle(), obj_t::air_vehicle)) {
		target_halt = halthandle_t();
		dbg->message(who, "no free position found!");
		return false;
	}
	if (!in_waiting_state()) {
		target_halt = halthandle_t();
		return false;
	}
	const flight_state_t old_state = flight_state;
	// get_ribi(), get_cost() and is_target() read flight_state during the search, so it is
	// switched for the search alone and put back before the result is looked at.
	flight_state = looking_for_parking;
	route_t parking;
	const bool found = parking.find_route(karte_t::world, r->at(search_for_stop), this, 500, ribi_t::all,
	    unsigned(karte_t::world->get_settings().max_choose_route_steps));
	flight_state = old_state;
	if (!found) {
		dbg->message(who, "found no route to free one");
		target_halt = halthandle_t();
		return false;
	}
	if (grund_t *stop = ground(parking.back())) {
		target_halt->reserve_position(stop, c->self_handle());
	}
	// The parking route starts on the runway end at search_for_stop, so the old tail is cut from
	// that index before the new one is joined on.
	r->remove_koord_from(search_for_stop);
	r->append(&parking);
	return true;
}

// First tries to taxi the whole way. Failing that, the route is built from up to five pieces: taxi
// way to a runway end, take-off runway, straight flight to the approach point, holding circle and
// landing runway, then the taxi way to the target. Along the way takeoff, touchdown and
// search_for_stop are set as indices into it, and the other methods depend on them.
bool air_vehicle_t::calc_route(koord3d start, koord3d ziel, sint32 max_speed, route_t *route)
{
	const char *who = "aircraft_t::calc_route()";
	karte_t *world = karte_t::world;
	// Reservations are found through the old route and its indices, so they must be released
	// before either is overwritten.
	if (convoi_t *c = own_convoi(); c && leading) {
		const route_t *old = c->get_route();
		if (target_halt.is_bound() && !old->empty()) {
			if (grund_t *gr = ground(old->back())) {
				target_halt->unreserve_position(gr, c->self_handle());
			}
		}
		if (old->get_count() > 1) {
			block_reserver(route_index, old->get_count(), false);
		}
	}
	target_halt = halthandle_t();
	search_for_stop = touchdown = takeoff = UNSET;

	const grund_t *start_gr = world->lookup(start);
	const runway_t *start_way = air_way_of(start_gr);
	bool airborne = !start_way;
	if (airborne) {
		search_start = start;
	}
	else {
		flight_state = taxiing;
		if (route->calc_route(world, start, ziel, this, max_speed, 0) != route_t::route_none) {
			return true;
		}
		// Standing on a runway end with no taxi way to the target is handled like a start in the
		// air.
		if (is_runway_end(start_way)) {
			airborne = true;
			search_start = start;
		}
		else {
			approach_dir = ribi_t::northeast;
			dbg->message(who, "search runway start near (%s)", start.get_str());
			if (!route->find_route(world, start, this, unsigned(max_speed), ribi_t::all, 100)) {
				dbg->message(who, "failed");
				return false;
			}
			search_start = route->back();
		}
	}

	// The landing runway near the target.
	flight_state = runway_search;
	// The end found here is where the landing roll finishes, not where it begins. An end opening
	// south is the northern one, so the aircraft comes in from the south and rolls north, the same
	// way as a take-off from an end that opens north.
	approach_dir = ribi_t::southwest;
	route_t end_route;
	const bool has_landing = end_route.find_route(
	    world, ziel, this, unsigned(max_speed), ribi_t::all, unsigned(world->get_settings().max_choose_route_steps));
	if (has_landing) {
		search_end = end_route.back();
	}
	else {
		// A target on an air way needs a runway to reach it. Any other target is flown to
		// directly, with touchdown left unset.
		if (air_way_of(world->lookup(ziel))) {
			return false;
		}
		search_end = ziel;
	}

	const sint16 step = height_step();
	if (!airborne) {
		// The last tile of the taxi way is the runway end where the take-off run starts. This must
		// be read before walk_runway() appends the run.
		takeoff = route->get_count() - 1;
		const ribi_t::ribi dir = air_way_of(world->lookup(search_start))
		    ? air_way_of(world->lookup(search_start))->get_ribi_unmasked()
		    : ribi_t::none;
		if (!ribi_t::is_single(dir)) {
			dbg->error(who, "Invalid route calculation: start is on a single direction field ...");
		}
		else if (walk_runway(search_start, dir, route) == koord3d::invalid) {
			dbg->error(who, "out of map!");
			return false;
		}
		flight_state = taxiing;
		flying_height = 0;
		target_height = sint16(start.z * step);
	}
	else {
		route->clear();
		route->append(start);
		flight_state = flying;
		// An aircraft already in the air keeps its height; one at zero starts three steps up.
		if (flying_height == 0) {
			flying_height = sint16(3 * step);
		}
		takeoff = 0;
		target_height = sint16((start.z + 3) * step);
	}

	if (!has_landing) {
		if (!route->append_straight_route(world, search_end)) {
			dbg->message(who, "No straight route found!");
			return false;
		}
		return true;
	}
	const ribi_t::ribi end_dir = air_way_of(world->lookup(search_end))->get_ribi_unmasked();
	const koord3d approach = walk_runway(search_end, end_dir, nullptr);
	if (approach == koord3d::invalid || !route->append_straight_route(world, approach)) {
		dbg->message(who, "No straight route found!");
		return false;
	}
	// The circle is entered at the offset that points in the landing direction. An end opening
	// west is approached from the west, so it starts at 4, where the offsets go east.
	uint8 idx = end_dir == ribi_t::east ? 12 : end_dir == ribi_t::south ? 8 : end_dir == ribi_t::west ? 4 : 0;
	koord p = route->back().get_2d();
	for (int n = 0; n < 16; n++, idx = uint8((idx + 1) & 15)) {
		p += koord(circle_offsets[idx][0], circle_offsets[idx][1]);
		const grund_t *gr = world->lookup_surface(p);
		if (!gr) {
			route->clear();
			dbg->error(who, "airport too close to the edge! (Cannot go to %i,%i!)", p.x, p.y);
			return false;
		}
		route->append(gr->get_pos());
	}
	// The approach point is normally the third tile beyond the runway, so two more tiles follow
	// before the first runway tile. With 60 tiles so far, the circle closes at index 59 and
	// touchdown is 62.
	touchdown = route->get_count() + 2;
	if (!route->append_straight_route(world, search_end)) {
		dbg->message(who, "No straight route found!");
		return false;
	}
	search_for_stop = route->get_count() - 1;
	// end_route was searched from the target outwards, so it is added backwards. Its last tile,
	// the runway end, is already in the route and is skipped: of four tiles, 2, 1 and 0 are
	// appended.
	for (uint32 i = end_route.get_count() - 1; i-- > 0;) {
		route->append(end_route.at(i));
	}
	return true;
}

// Only the leading vehicle decides; the others follow. Besides answering, this drives the flight
// states by comparing route_index with takeoff, touchdown and search_for_stop, and it may move
// route_index by a full circle. A restart_speed of 0 goes with the refusals where the aircraft has
// to stand.
bool air_vehicle_t::can_enter_tile(const grund_t *gr, sint32 &restart_speed, uint8 second_check_count)
{
	(void)second_check_count;
	restart_speed = -1;
	convoi_t *c = own_convoi();
	if (!leading || !c) {
		return true;
	}
	if (gr->obj_count() > 250) {
		return false;
	}
	const route_t *r = c->get_route();
	const runway_t *w = air_way_of(gr);
	// Still taxiing towards the take-off point. A runway tile met on the way, when crossing or
	// rolling along it, needs the whole take-off runway reserved first.
	if (route_index >= 2 && takeoff != UNSET && takeoff > route_index && takeoff + 1 < r->get_count()) {
		if (aircraft_standing_on(gr)) {
			restart_speed = 0;
			return false;
		}
		if (!w) {
			c->suche_neue_route();
			return false;
		}
		if (!is_runway(w) || block_reserver(takeoff, takeoff + 100, true)) {
			return true;
		}
		restart_speed = 0;
		return false;
	}

	if (flight_state == taxiing) {
		flying_height = 0;
		// After landing, the first taxiway or halt tile frees the landing runway for others.
		if (touchdown != UNSET && route_index >= touchdown && (!is_runway(w) || gr->is_halt())) {
			block_reserver(touchdown, search_for_stop + 1, false);
		}
	}
	if (route_index == takeoff && flight_state == taxiing) {
		// Reserved here whatever the route index: a hangar farther out would take off onto a held runway.
		if (!block_reserver(takeoff, takeoff + 100, true)) {
			restart_speed = 0;
			return false;
		}
		// Refused once although the runway is now held, so the aircraft halts at the start of its
		// run. The next call finds the state departing and passes.
		flight_state = departing;
		restart_speed = 0;
		return false;
	}
	// This is the end of the holding circle, index 59 when touchdown is 62. If the runway is still
	// taken, going back 16 indices leads to the same map position, because the circle is closed,
	// and another round begins.
	if (touchdown != UNSET && route_index + 3u == touchdown) {
		if (block_reserver(touchdown, search_for_stop + 1, true)) {
			flight_state = landing;
		}
		else {
			route_index = uint16(route_index - 16);
		}
		return true;
	}
	// This is the entry of the circle, index 43 when touchdown is 62. With the runway free the 16
	// tiles are skipped without a jump on the map. Once circling, the runway is asked for only at
	// the end of a round.
	if (touchdown != UNSET && route_index + 19u == touchdown && flight_state != circling) {
		if (block_reserver(touchdown, search_for_stop + 1, true)) {
			route_index = uint16(route_index + 16);
			flight_state = landing;
		}
		else {
			flight_state = circling;
			c->request_data_recalc();
			c->request_brake_speed_recalc();
		}
	}
	// At the end of the landing run the aircraft must have a place to go before it leaves the
	// runway; until one is found it waits here and keeps the runway reserved.
	if (route_index == search_for_stop && flight_state == landing) {
		if (target_halt.is_bound()) {
			return true;
		}
		if (!in_waiting_state()) {
			return false;
		}
		if (find_route_to_stop_position()) {
			flight_state = taxiing;
			return true;
		}
		restart_speed = 0;
		return false;
	}
	if (flight_state == looking_for_parking) {
		flight_state = taxiing;
	}
	if (flight_state == taxiing && gr->is_halt() && aircraft_standing_on(gr)) {
		restart_speed = 0;
		return false;
	}
	return true;
}

// Sets height, friction and speed limit for the new tile. flying_height is relative to the ground
// below, target_height is absolute, so each case converts through the old tile's height (here) and
// the new one's (h). With a step of 16, an aircraft 48 above level 2 is at 80; over level 3 that
// leaves 32.
void air_vehicle_t::hop(grund_t *gr)
{
	convoi_t *c = own_convoi();
	const sint16 step = height_step();
	const sint32 h = gr->get_hoehe() * step;
	const sint32 here = get_pos().z * step;
	const sint32 top = desc ? desc->get_topspeed() : 0;
	const sint32 landing_limit = convoi_t::kmh_to_speed(top) / 3;
	const sint32 ground_limit = convoi_t::kmh_to_speed(std::min<sint32>(60, top / 4));
	sint32 limit = convoi_t::SPEED_UNLIMITED;
	const auto toward_target = [&](sint32 abs_h) {
		if (abs_h < target_height) {
			abs_h += step;
		}
		else if (abs_h > target_height) {
			abs_h -= step;
		}
		return abs_h;
	};
	switch (flight_state) {
	case departing: {
		flying_height = 0;
		target_height = sint16(here);
		// Friction falls with the distance rolled: 28, 9, 5, 4 for the first four tiles, and never
		// below 1.
		hop_friction = sint16(std::max<sint32>(1, 28 / ((sint32(route_index) - sint32(takeoff)) * 2 + 1)));
		const runway_t *w = air_way_of(ground(get_pos()));
		// The far end of the runway no longer counts as runway, so the aircraft lifts off there
		// even when it is too slow. The first tiles are exempt, since the run starts on an end as
		// well.
		const bool on_runway = is_runway(w) && (route_index <= takeoff + 1 || !is_runway_end(w));
		if (!on_runway || !c || c->get_akt_speed() > landing_limit) {
			flight_state = flying;
			// The runway is released at lift-off.
			block_reserver(takeoff, touchdown - 1, false);
			flying_height = sint16(here - h);
			target_height = sint16(here + 3 * step);
			hop_friction = 1;
		}
		break;
	}
	case flying: {
		const sint32 abs_h = toward_target(here + flying_height);
		flying_height = sint16(abs_h - h);
		// Keeps the target between two and five steps above the ground, moving it two steps at a
		// time. It is changed after the height, so it takes effect on the next tile.
		if (target_height - h > 5 * step) {
			target_height = sint16(target_height - 2 * step);
		}
		else if (target_height - h < 2 * step) {
			target_height = sint16(target_height + 2 * step);
		}
		hop_friction = 0;
		break;
	}
	case landing: {
		limit = landing_limit;
		const sint32 abs_h = toward_target(here + flying_height);
		flying_height = sint16(std::max<sint32>(0, abs_h - h));
		hop_friction = 8;
		if (c && touchdown != UNSET && route_index < touchdown && touchdown < c->get_route()->get_count()) {
			const grund_t *down = ground(c->get_route()->at(touchdown));
			const sint32 t = (down ? down->get_hoehe() : gr->get_hoehe()) * step;
			// The glide path drops one step per tile towards the runway. With touchdown 62, index
			// 59, runway height 32 and step 16 it lies at 64. An aircraft above it descends to it;
			// one lower than a step above the runway is brought back up to that.
			const sint32 glide = t + sint32(touchdown - route_index - 1) * step;
			if (abs_h < t + step) {
				target_height = sint16(t + step);
			}
			else if (abs_h > glide) {
				target_height = sint16(glide);
			}
		}
		else {
			target_height = sint16(h);
			if (flying_height == 0) {
				limit = ground_limit;
				hop_friction = 16;
				if (c && c->get_akt_speed() > ground_limit) {
					// Still too fast on the ground: d is the number of tiles left to the runway
					// end. The limit grows with its square, so it is ground_limit at one tile and
					// four times that at two, capped at landing_limit. The 64-bit product avoids
					// an overflow. Friction rises as d shrinks: at top speed 900 it is 8 from six
					// tiles on, 44 at three and 75 at one.
					const sint32 d = std::min<sint32>(
					    std::max<sint32>(0, sint32(search_for_stop) - sint32(route_index)), landing_limit);
					limit = sint32(std::min<sint64>(sint64(ground_limit) * d * d, landing_limit));
					const sint32 rest = std::max<sint32>(0, 6 - d);
					hop_friction = sint16(std::max<sint32>(8, std::min<sint32>(top / 12, rest * rest * 4 + 8)));
				}
			}
		}
		break;
	}
	case circling:
		limit = landing_limit;
		// Holds the absolute height over changing ground.
		flying_height = sint16(here + flying_height - h);
		hop_friction = 4;
		break;
	default:
		limit = ground_limit;
		flying_height = 0;
		target_height = sint16(h);
		hop_friction = 16;
		break;
	}
	// Called after the heights are worked out, because they need get_pos() to be the old tile
	// still. The limit is stored afterwards, so that the value chosen here stands.
	vehicle_t::hop(gr);
	tile_speed_limit = limit;
	if (c) {
		c->request_data_recalc();
	}
}

void air_vehicle_t::calc_friction(const grund_t *gr)
{
	(void)gr;
	// Friction depends on the flight phase that hop() found, not on the ground.
	current_friction = hop_friction;
}

void air_vehicle_t::enter_tile(grund_t *gr)
{
	vehicle_t::enter_tile(gr);
	// Traffic in the air does not use the way below. On the ground each vehicle books its freight,
	// but only the leading one counts the convoi.
	if (is_flying()) {
		return;
	}
	if (runway_t *w = air_way_of(gr)) {
		w->book(total_freight, way_stat_goods);
		if (leading) {
			w->book(1, way_stat_convoys);
		}
	}
}

void air_vehicle_t::reserve_for_position(bool reserve, uint32 takeoff_margin)
{
	const convoi_t *c = own_convoi();
	if (!c || c->get_route()->get_count() < 2) {
		return;
	}
	// Between take-off and the margin before touchdown the take-off runway is meant, from one tile
	// before touchdown the landing runway. The signed 64-bit difference keeps a touchdown smaller
	// than the margin from wrapping to a huge number.
	if (takeoff != UNSET && takeoff <= route_index && sint64(route_index) < sint64(touchdown) - takeoff_margin &&
	    flight_state != flying) {
		block_reserver(takeoff, takeoff + 100, reserve);
	}
	else if (touchdown != UNSET && route_index + 1u >= touchdown && flight_state != taxiing) {
		block_reserver(touchdown, search_for_stop + 1, reserve);
	}
}

void air_vehicle_t::set_convoi(convoi_t *c)
{
	dbg->message("aircraft_t::set_convoi()", "%p", static_cast<void *>(c));
	if (!leading) {
		// The common attachment still resolves the loaded cargo's stations.
		if (c) {
			vehicle_t::set_convoi(c);
		}
		else {
			cnv = nullptr;
		}
		return;
	}
	// Stop and runway are released while the old convoi is still attached, since its handle and
	// route are needed to find them.
	if (convoi_t *old = own_convoi()) {
		if (target_halt.is_bound()) {
			if (!old->get_route()->empty()) {
				if (grund_t *gr = ground(old->get_route()->back())) {
					target_halt->unreserve_position(gr, old->self_handle());
				}
			}
			target_halt = halthandle_t();
		}
		reserve_for_position(false, 4);
	}
	if (!c) {
		cnv = nullptr;
		return;
	}
	// Must be read before the new convoi is attached below.
	const bool had = cnv != nullptr;
	vehicle_t::set_convoi(c);
	if (had && karte_t::world && cnv->get_route()->get_count() >= 2) {
		if (const grund_t *last = ground(cnv->get_route()->back())) {
			target_halt = last->get_halt();
			if (target_halt.is_bound()) {
				target_halt->reserve_position(const_cast<grund_t *>(last), cnv->self_handle());
			}
		}
	}
	if (karte_t::world) {
		reserve_held_runway();
	}
}

void air_vehicle_t::reserve_held_runway()
{
	const convoi_t *c = own_convoi();
	if (!c || c->get_route()->get_count() < 2) {
		return;
	}
	const route_t *r = c->get_route();
	const auto runway_at = [&](uint32 i) {
		const grund_t *gr = i < r->get_count() ? ground(r->at(i)) : nullptr;
		return gr && is_runway(air_way_of(gr)) && !gr->is_halt();
	};
	// The runways are not in the record, so the rules of can_enter_tile() and hop() tell what was held: the
	// take-off runway from the first runway tile entered before the start until lift-off; the landing runway
	// from the approach until the aircraft, taxiing, is about to leave it for a taxiway or a stop.
	bool takeoff_held = flight_state == departing;
	if (flight_state == taxiing && takeoff != UNSET && route_index <= takeoff) {
		// Begins at 2 because can_enter_tile() reserves nothing for a lower route_index.
		for (uint32 i = 2; i < route_index && i < takeoff && !takeoff_held; i++) {
			takeoff_held = runway_at(i);
		}
	}
	bool landing_held = touchdown != UNSET && (flight_state == landing || flight_state == looking_for_parking);
	if (flight_state == taxiing && touchdown != UNSET && route_index >= touchdown) {
		landing_held = true;
		for (uint32 i = touchdown; i <= route_index && landing_held; i++) {
			landing_held = runway_at(i);
		}
	}
	// A hold read from the record overrides what was inferred above: 1 is the take-off runway, 2
	// the landing runway, 0 neither. It is used once; -1 brings back the inference for later
	// calls.
	if (loaded_hold >= 0) {
		takeoff_held = loaded_hold == 1;
		landing_held = loaded_hold == 2;
		loaded_hold = -1;
	}
	if (takeoff_held) {
		block_reserver(takeoff, takeoff + 100, true);
	}
	else if (landing_held) {
		block_reserver(touchdown, search_for_stop + 1, true);
	}
}

schedule_t *air_vehicle_t::generate_new_schedule() const
{
	return new airplane_schedule_t();
}

void air_vehicle_t::rdwr_from_convoi(loadsave_t *file)
{
	xml_tag_t tag(file, "aircraft_t");
	if (file->is_loading()) {
		flight_state = taxiing;
		flying_height = 0;
	}
	vehicle_t::rdwr_from_convoi(file);
	sint32 state = flight_state;
	file->rdwr(state);
	if (file->is_loading()) {
		// The stored number is checked against the range of states before the cast; anything
		// outside becomes taxiing.
		flight_state = state >= taxiing && state <= runway_search ? flight_state_t(state) : taxiing;
	}
	file->rdwr(flying_height);
	// Clears the part below a full step: with a step of 16, 53 becomes 48.
	flying_height = sint16(flying_height & -height_step());
	file->rdwr(target_height);
	file->rdwr(search_for_stop);
	file->rdwr(touchdown);
	file->rdwr(takeoff);
	// The hold exists only from this edition on. Older records leave loaded_hold as it is, and
	// reserve_held_runway() then infers the runway from state and route.
	if (file->get_edition_number() >= 28) {
		sint8 hold = 0;
		if (file->is_saving()) {
			const convoi_t *c = own_convoi();
			const route_t *r = c ? c->get_route() : nullptr;
			const auto held = [&](uint32 i) {
				const runway_t *w = r && i < r->get_count() ? air_way_of(ground(r->at(i))) : nullptr;
				// Without a convoi there is no route, so w is null and c is not dereferenced.
				return w && w->get_reserving_convoy() == c->self_handle();
			};
			hold = held(takeoff) ? 1 : held(touchdown) ? 2 : 0;
		}
		file->rdwr(hold);
		if (file->is_loading()) {
			// A value out of range is read as 0, which still counts as a known answer that nothing
			// is held.
			loaded_hold = hold >= 0 && hold <= 2 ? hold : 0;
		}
	}
}
