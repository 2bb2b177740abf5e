// Road vehicles: the road route search answers, stop positions, tile entry and lane drawing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bauer/goods_manager.h"
#include "bauer/vehicle_builder.h"
#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/route.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "descriptor/roadsign_desc.h"
#include "descriptor/vehicle_desc.h"
#include "display/velgraph16.h"
#include "obj/roadsign.h"
#include "player/velplayer.h"
#include "vehicle/velroadtraffic.h"
#include "vehicle/velvehicle.h"
#include "vehicle/velvehicle_internal.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velhalt.h"
#include "velmesg.h"
#include "velworld.h"

using namespace vehicle_detail;

namespace {

/// The descriptor of the vehicle read before, for the replacement of a missing one behind it.
const vehicle_desc_t *previous_loaded_desc = nullptr;

// A null tile gives null, so callers can pass a map lookup straight in and need only test the
// result.
strasse_t *road_of(const grund_t *gr)
{
	if (!gr) {
		return nullptr;
	}
	return static_cast<strasse_t *>(gr->get_weg(road_wt));
}

} // namespace

road_vehicle_t::road_vehicle_t(koord3d pos, const vehicle_desc_t *desc, player_t *owner, convoi_t *c)
    : vehicle_t(pos, desc, owner)
{
	cnv = c;
	calc_disp_lane();
}

// Loads one vehicle and, if its descriptor could not be found, picks a substitute. The choice
// depends on the vehicle read just before, kept in previous_loaded_desc, so a convoy's vehicles
// must be loaded from front to back, with is_first clearing what the last convoy left.
road_vehicle_t::road_vehicle_t(loadsave_t *file, bool is_first, bool is_last)
{
	rdwr_from_convoi(file);
	if (is_first) {
		previous_loaded_desc = nullptr;
	}
	if (!desc && !file->has_error()) {
		const goods_desc_t *goods = cargo.empty() ? goods_manager_t::passengers : cargo.front().get_desc();
		dbg->warning("road_vehicle_t::road_vehicle_t()", "try to find a fitting vehicle for %s.",
		    goods ? goods->get_name() : "passengers");
		// The stored limit is turned into km/h with rounding: 640 gives (3200 + 31) >> 6 = 50. An
		// unlimited value is passed as 0 instead of being converted.
		desc = vehicle_builder_t::get_best_matching(road_wt, 0, cargo.empty() ? 0 : 50, is_first ? 50 : 0,
		    tile_speed_limit == convoi_t::SPEED_UNLIMITED ? 0 : (tile_speed_limit * 5 + 31) >> 6, goods, false,
		    previous_loaded_desc, is_last);
		if (desc) {
			dbg->message("road_vehicle_t::road_vehicle_t()", "replaced by %s", desc->get_name());
			calc_image();
		}
		// An empty first packet is dropped only now, because the search above still took the goods
		// type from it.
		if (!cargo.empty() && cargo.front().get_amount() == 0) {
			cargo.remove_first();
		}
	}
	previous_loaded_desc = desc;
	junction_stop_pos = koord3d::invalid;
	calc_disp_lane();
}

// The roads hold reservations under this object's pointer, so these must be released before it
// goes away.
road_vehicle_t::~road_vehicle_t()
{
	unreserve_all_tiles();
}

// One shared direction bit is enough for lane 3. In right-hand traffic east and southeast both
// overlap northeast and get 3, while south, west and southwest get 1. The result depends on
// direction, so it must be recomputed whenever that changes.
void road_vehicle_t::calc_disp_lane()
{
	const bool left = karte_t::world && karte_t::world->get_settings().drive_left;
	const ribi_t::ribi up = left ? ribi_t::southwest : ribi_t::northeast;
	disp_lane = (direction & up) ? 3 : 1;
}

// The reserved placeholder is a marker and not a real convoy, so it is reported as no overtaker,
// like null.
overtaker_t *road_vehicle_t::get_overtaker()
{
	return cnv && cnv != reserved_placeholder ? cnv : nullptr;
}

void road_vehicle_t::get_screen_offset(int &xoff, int &yoff, sint16 raster_width) const
{
	get_screen_offset(xoff, yoff, raster_width, false);
}

// Shifts the base offset sideways for left-hand traffic and for overtaking. The tables are written
// for a 64 pixel raster, so an entry of 12 becomes 24 at a raster of 128. With prev_based the
// overtaking state from before the last tile change is used, which refresh() needs to find where
// the image was drawn.
void road_vehicle_t::get_screen_offset(int &xoff, int &yoff, sint16 raster_width, bool prev_based) const
{
	vehicle_base_t::get_screen_offset(xoff, yoff, raster_width);
	static constexpr sint8 driveleft_base_offsets[8][2] = {
	    {12, 6}, {-12, 6}, {0, 6}, {12, 0}, {-12, -6}, {12, -6}, {0, -6}, {-12, 0}};
	const uint8 dir = ribi_t::dirs[direction];
	if (karte_t::world && karte_t::world->get_settings().drive_left) {
		xoff += int(floor_div(driveleft_base_offsets[dir][0] * raster_width, 64));
		yoff += int(floor_div(driveleft_base_offsets[dir][1] * raster_width, 64));
	}
	if (cnv && cnv != reserved_placeholder) {
		const sint8 t = prev_based ? cnv->prev_tiles_overtaking : cnv->tiles_overtaking;
		const int ox = int(floor_div(overtaking_base_offsets[dir][0] * raster_width, 64));
		const int oy = int(floor_div(overtaking_base_offsets[dir][1] * raster_width, 64));
		if (t > 0) {
			xoff += ox;
			yoff += oy;
		}
		else if (t < 0) {
			// A negative count moves the vehicle the opposite way, by a fifth of the full
			// overtaking shift.
			xoff -= ox / 5;
			yoff -= oy / 5;
		}
	}
}

void road_vehicle_t::rotate90()
{
	vehicle_t::rotate90();
	const sint16 y_max = karte_t::world ? karte_t::world->get_size().y - 1 : 0;
	for (koord3d *p : {&junction_stop_pos, &last_entered_pos}) {
		// The invalid position is a marker that later comparisons rely on, so it must not be
		// turned into some other coordinate.
		if (*p != koord3d::invalid) {
			p->rotate90(y_max);
		}
	}
	for (koord3d &p : reserved_tiles) {
		p.rotate90(y_max);
	}
	calc_disp_lane();
}

// Tells the route search whether this vehicle may use the tile at all; get_cost() only weighs
// tiles that may be used. Signs are looked up only if the road says it has one.
bool road_vehicle_t::check_next_tile(const grund_t *gr) const
{
	const strasse_t *road = road_of(gr);
	if (!road || road->get_max_speed() == 0) {
		return false;
	}
	// Inside a real convoy the whole convoy's need for electrification counts; a vehicle without
	// one judges by its own engine.
	const bool electric = cnv && cnv != reserved_placeholder ? cnv->needs_electrification()
	                                                         : desc && desc->engine_type == vehicle_desc_t::electric;
	if (electric && !road->is_electrified()) {
		return false;
	}
	if (road->has_sign()) {
		if (const auto *sign = static_cast<const roadsign_t *>(gr->suche_obj(obj_t::roadsign))) {
			const roadsign_desc_t *sd = sign->get_desc();
			// The top speed is scaled by 64/5 before the comparison, the reverse of the conversion
			// used on loading: 50 becomes 640.
			if (sd && desc && sd->min_speed > desc->get_topspeed() * 64 / 5) {
				return false;
			}
			// The mask has one bit per player number, so player 3 needs bit value 8. A vehicle
			// without an owner is not stopped here.
			if (sd && sd->is_private_way() && get_owner() &&
			    !(sign->get_private_mask() & (1u << get_owner()->get_player_nr()))) {
				return false;
			}
			if (sd && sd->is_end_choose_signal() && target_halt.is_bound() && cnv && cnv != reserved_placeholder &&
			    const_cast<road_vehicle_t *>(this)->is_stuck()) {
				return false;
			}
		}
	}
	return true;
}

// A flat, quiet road that is fast enough costs 1. A missing way gets a cost so high that the
// search avoids it.
int road_vehicle_t::get_cost(const grund_t *gr, const weg_t *way, int max_speed, ribi_t::ribi from) const
{
	if (!way) {
		return 0xFFFF;
	}
	int cost = 1;
	const int limit = way->get_max_speed();
	if (max_speed > 0 && limit < max_speed) {
		// Slower roads cost 2 to 4 because of the integer division: with max_speed 100, a limit of
		// 99 gives 4 - 2 = 2, 50 gives 4 - 1 = 3 and 10 gives 4 - 0 = 4.
		cost = 4 - (3 * limit) / max_speed;
	}
	const sint16 bits = karte_t::world ? karte_t::world->get_settings().bits_per_month : 18;
	// The threshold grows with the length of the month: 18 bits give 2 << 2 = 8 convoys. Below 16
	// bits it stays at 2, which also avoids a negative shift.
	const int busy = bits >= 16 ? 2 << (bits - 16) : 2;
	if (way->get_statistics(WAY_STAT_LAST_MONTH, way_stat_convoys) > busy) {
		cost += 1;
	}
	if (gr->get_weg_hang() != slope_t::flat) {
		cost += 15 * get_sloping_upwards(gr->get_weg_hang(), from);
	}
	return cost;
}

namespace {

/// Whether the road's masks (one-way, signs) forbid driving in direction d. Not the road's own directions: a stop
/// at a dead end is entered in a direction it has no branch toward.
bool forbids(const strasse_t *road, ribi_t::ribi d)
{
	// Leaves just the directions that the masks took away. If the road runs north and south but
	// only north remains, south is forbidden; east gives false, as the road never had it.
	return (road->get_ribi_unmasked() & ~road->get_ribi() & d) != 0;
}

} // namespace

// Accepts a tile as the end of a search when the convoy can stand there with its full length
// inside target_halt. That handle must be set before the search starts. Without a previous tile
// the arrival direction is unknown, so the start tile is never accepted.
bool road_vehicle_t::is_target(const grund_t *gr, const grund_t *prev_gr) const
{
	if (!cnv || !gr->is_halt() || gr->get_halt() != target_halt || !prev_gr) {
		return false;
	}
	const convoihandle_t self = cnv->self_handle();
	if (!target_halt->get_empty_lane(gr, self)) {
		return false;
	}
	const ribi_t::ribi arrival = ribi_type(gr->get_pos().get_2d() - prev_gr->get_pos().get_2d());
	const strasse_t *road = road_of(gr);
	if (!road || forbids(road, arrival)) {
		return false;
	}
	grund_t *ahead = nullptr;
	// If the next tile straight ahead belongs to the same stop, may be entered and has a free
	// lane, this tile is refused. The search then goes on and the convoy pulls up as far as it
	// can, leaving room behind it.
	if (ribi_t::is_single(arrival) && gr->get_neighbour(ahead, road_wt, arrival) && ahead->get_halt() == target_halt) {
		const strasse_t *ahead_road = road_of(ahead);
		if (ahead_road && !forbids(ahead_road, arrival) && target_halt->get_empty_lane(ahead, self)) {
			return false;
		}
	}
	const uint16 length = cnv->get_tile_length();
	uint8 lanes = 3;
	const grund_t *behind = gr;
	for (uint16 i = 1; i < length; i++) {
		grund_t *next = nullptr;
		if (!ribi_t::is_single(arrival) || !behind->get_neighbour(next, road_wt, ribi_t::backward(arrival)) ||
		    next->get_halt() != target_halt) {
			return false;
		}
		// The tiles behind must share a free lane, hence the running AND: if one offers only lane
		// bit 1 and the next only bit 2, nothing is left and the stop is refused. A convoy of one
		// tile skips this loop.
		lanes &= target_halt->get_empty_lane(next, self);
		if (!lanes) {
			return false;
		}
		behind = next;
	}
	return true;
}

// Releases what reserve_stop_positions() took by walking the same tiles again. It must therefore
// run while cnv, its route and target_halt are still those of the reservation.
void road_vehicle_t::unreserve_stop_positions()
{
	if (!cnv || cnv == reserved_placeholder || !target_halt.is_bound() || !karte_t::world) {
		return;
	}
	const route_t *r = cnv->get_route();
	const uint16 length = cnv->get_tile_length();
	// Counts back from the end of the route and never reaches index 0. With 5 entries and length 2
	// it covers indices 4 and 3; with 2 entries and length 3 only index 1. An empty route does
	// nothing.
	for (uint32 i = 0; i < length && i + 1 < r->get_count(); i++) {
		if (grund_t *gr = karte_t::world->lookup(r->at(r->get_count() - 1 - i))) {
			target_halt->unreserve_position(gr, cnv->self_handle());
		}
	}
}

// Makes no checks of its own: callers must ensure a real convoy, a bound target_halt and a loaded
// world.
void road_vehicle_t::reserve_stop_positions()
{
	const route_t *r = cnv->get_route();
	const uint16 length = cnv->get_tile_length();
	for (uint32 i = 0; i < length && i + 1 < r->get_count(); i++) {
		if (grund_t *gr = karte_t::world->lookup(r->at(r->get_count() - 1 - i))) {
			target_halt->reserve_position(gr, cnv->self_handle());
		}
	}
}

bool road_vehicle_t::calc_route(koord3d start, koord3d target, sint32 max_speed, route_t *route)
{
	assert(cnv && cnv != reserved_placeholder);
	// Has to come before target_halt is cleared and the route is recalculated, since both are
	// needed to find the reserved tiles.
	if (leading && last_direction != ribi_t::none && target_halt.is_bound()) {
		unreserve_stop_positions();
	}
	target_halt = halthandle_t();
	const route_t::route_result_t result =
	    route->calc_route(karte_t::world, start, target, this, max_speed, cnv->get_tile_length());
	// A stop that is too short still counts as a found route; the owner just gets a message.
	if (result == route_t::route_found_short_stop && karte_t::world->get_message()) {
		char text[256];
		snprintf(text, sizeof(text), translator::translate("Vehicle %s cannot choose because stop too short!"),
		    cnv->get_name());
		karte_t::world->get_message()->add_message(text, target.get_2d(), 9,
		    get_owner() ? get_owner()->get_player_nr() | message_t::PLAYER_FLAG : message_t::PLAYER_FLAG,
		    cnv->front() ? cnv->front()->get_image() : IMG_EMPTY);
	}
	return result != route_t::route_none;
}

void road_vehicle_t::set_convoi(convoi_t *c)
{
	dbg->message("road_vehicle_t::set_convoi()", "%p", static_cast<void *>(c));
	if (c) {
		// Read before the base class call, which may change cnv. Only a vehicle that already had a
		// non-null cnv takes its stop reservation again here.
		const bool had = cnv != nullptr;
		vehicle_t::set_convoi(c);
		if (had && leading && cnv->get_route()->get_count() >= 2 && karte_t::world) {
			target_halt = haltestelle_t::get_halt(cnv->get_route()->back(), get_owner());
			if (target_halt.is_bound()) {
				reserve_stop_positions();
			}
		}
	}
	else {
		if (leading && target_halt.is_bound()) {
			// Needs cnv to name the holder of the reservation, so cnv is cleared only afterwards.
			unreserve_stop_positions();
			target_halt = halthandle_t();
		}
		cnv = nullptr;
	}
}

// Decides whether the convoy may drive on toward its stop. True means go on, with the stop tiles
// reserved if the route ends at a stop; false means wait, with target_halt cleared again so that
// no later step takes it for a reserved stop.
bool road_vehicle_t::choose_route(sint32 &restart_speed, ribi_t::ribi start_direction, uint16 index)
{
	if (cnv->get_schedule_target() != koord3d::invalid) {
		return true;
	}
	route_t *r = cnv->get_route();
	if (r->empty()) {
		return true;
	}
	target_halt = haltestelle_t::get_halt(r->back(), get_owner());
	if (!target_halt.is_bound()) {
		return true;
	}
	const convoihandle_t self = cnv->self_handle();
	const uint16 length = cnv->get_tile_length();
	bool reservable = true;
	// All tiles the convoy will cover must be reservable. Missing tiles and tiles outside a stop
	// do not count against it.
	for (uint32 i = 0; i < length && i + 1 < r->get_count() && reservable; i++) {
		const grund_t *gr = karte_t::world->lookup(r->at(r->get_count() - 1 - i));
		reservable = !gr || !gr->is_halt() || target_halt->is_reservable(gr, self);
	}
	if (reservable) {
		reserve_stop_positions();
		return true;
	}
	if (!in_waiting_state()) {
		// Stopped at the sign, the next check comes from a waiting state and may look for another stop.
		restart_speed = -1;
		target_halt = halthandle_t();
		return false;
	}
	route_t alternative;
	// The cheap tests come first, and the index test also guards r->at(index). The search uses
	// this vehicle as its driver, whose is_target() compares tiles with target_halt, so that must
	// still be set here.
	if (!target_halt->find_free_position(road_wt, self, obj_t::road_vehicle) || index >= r->get_count() ||
	    !alternative.find_route(karte_t::world, r->at(index), this,
	        unsigned(convoi_t::speed_to_kmh(cnv->get_min_top_speed())), start_direction,
	        unsigned(std::max<sint32>(karte_t::world->get_settings().max_choose_route_steps, 0)))) {
		restart_speed = 0;
		target_halt = halthandle_t();
		return false;
	}
	r->remove_koord_from(index);
	r->append(&alternative);
	// Must follow the swap of the route's tail, because the tiles to reserve are read from the end
	// of the route.
	reserve_stop_positions();
	return true;
}

schedule_t *road_vehicle_t::generate_new_schedule() const
{
	return new truck_schedule_t();
}

void road_vehicle_t::rdwr_from_convoi(loadsave_t *file)
{
	vehicle_t::rdwr_from_convoi(file);
	if (file->get_edition_number() >= 14 || (env_t::previous_MELQ_data && file->get_version_number() > 120005)) {
		last_entered_pos.rdwr(file);
	}
	else if (file->is_loading()) {
		// Older saves lack this position. With the invalid marker, enter_tile() falls back to the
		// driving direction for its first booking.
		last_entered_pos = koord3d::invalid;
	}
}

// Without a world there are no roads to tell, so the list is simply forgotten.
void road_vehicle_t::unreserve_all_tiles()
{
	if (karte_t::world) {
		for (const koord3d &p : reserved_tiles) {
			if (strasse_t *road = road_of(karte_t::world->lookup(p))) {
				road->unreserve(this);
			}
		}
	}
	reserved_tiles.clear();
}

void road_vehicle_t::refresh()
{
	int x = 0, y = 0;
	// Uses the overtaking state from before the change, so that the place where the image was last
	// drawn gets repainted.
	get_screen_offset(x, y, tile_raster_width, true);
	mark_image_dirty_at(get_image(), x, y);
	set_flag(dirty);
}

// Books the traffic, then lets the leading vehicle advance the overtaking state for the whole
// convoy. The followers skip that part, otherwise the count would move once per vehicle instead of
// once per tile.
void road_vehicle_t::enter_tile(grund_t *gr)
{
	vehicle_t::enter_tile(gr);
	calc_disp_lane();
	strasse_t *road = road_of(gr);
	if (road) {
		const ribi_t::ribi dir = last_entered_pos != koord3d::invalid
		    ? ribi_type(gr->get_pos().get_2d() - last_entered_pos.get_2d())
		    : direction;
		// Each vehicle books its own freight, but only the leading one books a convoy, so a convoy
		// counts once per tile.
		road->book(total_freight, way_stat_goods, dir);
		if (leading) {
			road->book(1, way_stat_convoys, dir);
		}
	}
	if (leading && cnv) {
		const sint8 prev = cnv->tiles_overtaking;
		cnv->prev_tiles_overtaking = prev;
		// Steps the count by overtaking_diff: from 3 with a diff of -1 it goes 2, 1, 0. At 0 the
		// diff is cleared so that the count stays there. The old value is saved first for drawing.
		cnv->tiles_overtaking = sint8(cnv->tiles_overtaking + cnv->overtaking_diff);
		if (cnv->tiles_overtaking == 0) {
			cnv->overtaking_diff = 0;
		}
		cnv->refresh(prev, cnv->tiles_overtaking);
		if (next_lane == 1) {
			cnv->start_passing(3);
			next_lane = 0;
		}
		// A count of 1 marks the last tile of a passing run, the moment to decide whether to
		// return or to prolong it.
		if (cnv->tiles_overtaking == 1 && road && road->get_overtaking_mode() <= strasse_t::overtaking_oneway) {
			extend_passing_run(road);
		}
		if (cnv->get_yield_until_index() != -1 && cnv->get_yield_until_index() <= sint32(route_index)) {
			cnv->set_yield_until_index(-1);
			cnv->request_speed_limit_recalc();
		}
		if (road && road->get_overtaking_mode() == strasse_t::overtaking_inverted) {
			cnv->start_passing(1);
		}
		cnv->set_next_cross_lane(false);
		if (const roadsign_t *sign =
		        road && road->has_sign() ? static_cast<const roadsign_t *>(gr->suche_obj(obj_t::roadsign)) : nullptr;
		    sign && sign->get_desc() && sign->get_desc()->is_single_way()) {
			cnv->calc_lane_affinity(sign->get_lane_choice());
		}
		if (cnv->get_lane_affinity_end_index() == route_index) {
			cnv->clear_lane_affinity();
		}
		if (last_entered_pos != koord3d::invalid && road && karte_t::world) {
			const strasse_t *before = road_of(karte_t::world->lookup(last_entered_pos));
			const strasse_t::overtaking_mode_t now = road->get_overtaking_mode();
			// Coming from a road of one-way mode or lower, overtaking ends on any mode from
			// two-way to prohibited. Coming from any other road, it ends only where overtaking is
			// prohibited.
			const bool ends = before && before->get_overtaking_mode() <= strasse_t::overtaking_oneway
			    ? now >= strasse_t::overtaking_twoway && now <= strasse_t::overtaking_prohibited
			    : now == strasse_t::overtaking_prohibited;
			if (ends && cnv->tiles_overtaking != 0) {
				cnv->set_tiles_overtaking_zero();
			}
		}
	}
	// Set last, since the booking direction and the comparison of road modes above need the tile
	// before this one.
	last_entered_pos = gr->get_pos();
}

void road_vehicle_t::extend_passing_run(const strasse_t *road)
{
	// The passing run ends on a one-way road only when the traffic lane is free to return to.
	const vehicle_base_t *v = cnv->get_lane_affinity() == 1 ? nullptr : other_lane_blocked(false, 0);
	if (cnv->get_lane_affinity() != 1 && !v && !road->is_reserved_by_others(this, false, last_entered_pos, next_pos)) {
		cnv->set_faster_vehicle_behind(false);
		return;
	}
	cnv->start_passing(3);
	// The run is already prolonged. The blocking vehicle is asked to make room only if someone
	// faster is behind or the affinity is -1.
	if (!cnv->get_faster_vehicle_behind() && cnv->get_lane_affinity() != -1) {
		return;
	}
	if (!v) {
		cnv->set_faster_vehicle_behind(false);
	}
	else if (v->get_typ() == road_vehicle) {
		convoi_t *oc = static_cast<const vehicle_t *>(v)->get_convoi();
		if (oc && oc != reserved_placeholder &&
		    std::abs(sint64(oc->get_speed_limit()) - cnv->get_speed_limit()) <= 63) {
			oc->yield_lane_space();
		}
	}
	else if (v->get_typ() == private_car) {
		auto *car = const_cast<private_car_t *>(static_cast<const private_car_t *>(v));
		if (std::abs(sint64(car->get_speed_limit()) - get_speed_limit()) <= 63) {
			car->yield_lane_space();
		}
	}
}

void road_vehicle_t::leave_tile()
{
	if (karte_t::world) {
		// Both the road and the list entry are found through the current position, so they are
		// dealt with before the base class leaves the tile. Removing the entry keeps
		// unreserve_all_tiles() from visiting this tile again.
		if (strasse_t *road = road_of(karte_t::world->lookup(get_pos()))) {
			road->unreserve(this);
		}
	}
	reserved_tiles.remove(get_pos());
	vehicle_t::leave_tile();
}
