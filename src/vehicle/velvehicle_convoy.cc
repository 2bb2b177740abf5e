// A convoy's vehicle on its way: following the route tile by tile, friction, images, smoke and sound.
#include <algorithm>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/crossing_logic.h"
#include "dataobj/environment.h"
#include "dataobj/route.h"
#include "dataobj/schedule.h"
#include "descriptor/vehicle_desc.h"
#include "obj/crossing.h"
#include "obj/wolke.h"
#include "vehicle/velvehicle.h"
#include "vehicle/velvehicle_internal.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velworld.h"

using namespace vehicle_detail;

// Address 1 is a mark to compare with and must never be dereferenced. Code that may meet a freshly
// loaded vehicle has to test for it as well as for null.
convoi_t *const vehicle_t::reserved_placeholder = reinterpret_cast<convoi_t *>(1);

vehicle_t::vehicle_t(koord3d pos, const vehicle_desc_t *desc, player_t *owner) : vehicle_base_t(pos), desc(desc)
{
	set_owner(owner);
	purchase_month = karte_t::world ? karte_t::world->get_current_month() : 0;
	current_weight = desc ? desc->get_weight() : 0;
}

// Without a descriptor there is no real weight yet; a small non-zero one stands in until the
// record is loaded and a descriptor found.
vehicle_t::vehicle_t() : vehicle_base_t()
{
	current_weight = 10;
}

vehicle_t::~vehicle_t()
{
	cargo.clear();
}

// Joins the vehicle to its convoy, or frees it with null. After loading it also settles what the
// record does not hold: the end-of-route flag of the leading vehicle and the final state of the
// packets.
void vehicle_t::set_convoi(convoi_t *c)
{
	if (!c) {
		cnv = nullptr;
		return;
	}
	// A vehicle may come free, marked by the placeholder, or already in this convoy. To move it to
	// another one, set null first.
	assert(!cnv || cnv == reserved_placeholder || cnv == c);
	cnv = c;
	const route_t *r = cnv->get_route();
	if (leading) {
		// The leader is at its end if the route is too short, the index lies past it, or the
		// vehicle already stands on the place it should enter next. Otherwise only standing on the
		// coupling point ends the run.
		if (r->get_count() < 2 || route_index >= r->get_count() || get_pos() == r->at(route_index)) {
			at_route_end = true;
		}
		else {
			const uint16 cp = cnv->get_coupling_point_index();
			// The index is checked against the route first, since it may lie outside it.
			at_route_end = cp < r->get_count() && get_pos() == r->at(cp);
		}
	}
	// A game of an earlier build may name a next place off the ways; ours names the place the vehicle enters next,
	// which the running game keeps where its way was taken away, and so must a load.
	const bool earlier_build = karte_t::world && karte_t::world->get_load_version() < 121000;
	if (earlier_build && next_pos != koord3d::invalid && r->get_count() > 1 && route_index + 1u < r->get_count()) {
		const grund_t *gr = karte_t::world ? karte_t::world->lookup(next_pos) : nullptr;
		// An aircraft in the air flies over grounds without air ways.
		const bool fits = is_flying() ||
		    (gr && (gr->hat_weg(get_waytype()) || (get_waytype() == water_wt && gr->is_water())));
		if (!fits) {
			next_pos = r->at(route_index + 1u);
		}
	}
	for (ware_t &w : cargo) {
		w.finish_rd(karte_t::world);
	}
}

waytype_t vehicle_t::get_waytype() const
{
	return desc ? desc->get_waytype() : invalid_wt;
}

ribi_t::ribi vehicle_t::get_ribi(const grund_t *gr) const
{
	return gr->get_weg_ribi(get_waytype());
}

bool vehicle_t::calc_route(koord3d start, koord3d target, sint32 max_speed, route_t *route)
{
	return route->calc_route(karte_t::world, start, target, this, max_speed, 0) != route_t::route_none;
}

// Starts the vehicle on the convoy's route, where route_index names the tile to enter next. With
// recalc it is put at the beginning of its start tile with fresh direction, heights and steps;
// without, it stays where it is and only its next place is set. The route must hold at least one
// position.
void vehicle_t::initialise_journey(uint16 start_route_index, bool recalc)
{
	route_index = uint16(start_route_index + 1);
	at_route_end = false;
	recalc_height = true;
	if (karte_t::world && karte_t::world->is_within_limits(get_pos().get_2d())) {
		// The old image is marked before set_pos() moves the vehicle, while its place is still
		// known.
		mark_image_dirty(get_image(), 0);
	}
	const route_t *r = cnv->get_route();
	if (recalc) {
		if (route_index >= r->get_count()) {
			at_route_end = true;
			next_pos = r->at(r->get_count() - 1);
		}
		else {
			next_pos = r->at(route_index);
		}
		set_pos(r->at(std::min<uint32>(start_route_index, r->get_count() - 1)));
		last_direction = direction;
		calc_set_direction(get_pos(), next_pos);
		height_in = height_out = 0;
		steps = 0;
		cnv->set_yield_until_index(-1);
		cnv->request_speed_limit_recalc();
		// The vehicle starts at the side it comes from: moving left on the screen it begins 16
		// pixels to the right of the middle, otherwise 16 to the left.
		set_xoff(screen_dx < 0 ? 16 : -16);
		set_yoff(screen_dy < 0 ? 8 : -8);
		calc_image();
	}
	else {
		next_pos = route_index < r->get_count() ? r->at(route_index) : r->back();
	}
	// A diagonal path through a tile is shorter than a straight one, so it ends after fewer steps.
	last_step = ribi_t::is_single(direction) ? 255 : uint8(diagonal_vehicle_steps_per_tile - 1);
}

grund_t *vehicle_t::ground_at_next() const
{
	return karte_t::world ? karte_t::world->lookup(next_pos) : nullptr;
}

// Looks up the ground at next_pos and leaves the decision to the overload that the vehicle types
// override. If the ground is gone, a new route is sought only on the first check, so repeated
// checks do not start further searches.
bool vehicle_t::can_enter_tile(sint32 &restart_speed, uint8 second_check_count)
{
	grund_t *gr = ground_at_next();
	if (!gr) {
		if (second_check_count == 0 && cnv) {
			cnv->suche_neue_route();
		}
		return false;
	}
	if (can_enter_tile(gr, restart_speed, second_check_count)) {
		return true;
	}
	// A refused road vehicle gives back the tiles it had reserved, so that it does not block
	// others while it waits.
	if (get_typ() == road_vehicle) {
		static_cast<road_vehicle_t *>(this)->unreserve_all_tiles();
	}
	return false;
}

// Returns the ground that hop() may enter, or null if the vehicle has to stay. Only the leading
// vehicle checks the way, reports arrival, asks for a new route or makes the convoy wait; the
// others follow it.
grund_t *vehicle_t::hop_check()
{
	if (const convoi_t *c = own_convoi(); c && karte_t::world) {
		// Most reads of a hop wait for the one before; what lies at addresses known now is asked for at once, so
		// that these fetches overlap: the flags here, the squares left and entered and the route ahead.
		const karte_t *world = karte_t::world;
		__builtin_prefetch(reinterpret_cast<const char *>(this) + 64);
		__builtin_prefetch(world->access(next_pos.get_2d()));
		__builtin_prefetch(world->access(get_pos().get_2d()));
		const route_t *r = c->get_route();
		if (route_index + 1u < r->get_count()) {
			__builtin_prefetch(&r->at(route_index + 1u));
		}
	}
	if (!leading) {
		return at_route_end ? nullptr : ground_at_next();
	}
	if (at_route_end) {
		cnv->ziel_erreicht();
		if (cnv->get_state() == convoi_t::INITIAL) {
			recalc_height = false;
		}
		return nullptr;
	}
	grund_t *gr = ground_at_next();
	const route_t *r = cnv->get_route();
	// A vanished ground, an unusable tile or a route without a next step all mean that the route
	// no longer holds.
	if (!gr || !check_next_tile(gr) || r->get_count() <= 1) {
		cnv->suche_neue_route();
		return nullptr;
	}
	// The way is checked one tile further than the one being entered, so that a break is noticed
	// before the vehicle runs into a dead end. Aircraft are left out, as they also pass over
	// grounds without a way.
	if (get_waytype() != air_wt && route_index + 1u < r->get_count()) {
		const koord3d after = r->at(route_index + 1u);
		if (after == get_pos()) {
			dbg->error(
			    "vehicle_t::hop_check", "route contains point (%s) twice for %s", get_pos().get_str(), cnv->get_name());
		}
		const ribi_t::ribi needed = ribi_type(after.get_2d() - next_pos.get_2d());
		grund_t *neighbour = nullptr;
		const ribi_t::ribi entry = ribi_type(next_pos.get_2d() - get_pos().get_2d());
		// The next tile's way must lead on in every direction needed. If that way slopes and is
		// entered straight, the tile must also connect back to where the vehicle comes from.
		if ((get_ribi(gr) & needed) != needed ||
		    (gr->get_weg_hang() != slope_t::flat && ribi_t::is_single(entry) &&
		        !gr->get_neighbour(neighbour, invalid_wt, ribi_t::backward(entry)))) {
			cnv->suche_neue_route();
			return nullptr;
		}
	}
	// The check may set a speed for starting again; -1 is passed on if it does not.
	sint32 restart_speed = -1;
	if (can_enter_tile(gr, restart_speed, 0)) {
		return gr;
	}
	cnv->warten_bis_weg_frei(restart_speed);
	if (get_typ() == road_vehicle) {
		static_cast<road_vehicle_t *>(this)->unreserve_all_tiles();
	}
	return nullptr;
}

// Moves the vehicle to next_pos and prepares the run over that tile: index, schedule, direction,
// speed limit and friction. It relies on gr being the ground hop_check() returned for next_pos.
void vehicle_t::hop(grund_t *gr)
{
	leave_tile();
	const koord3d old_pos = get_pos();
	set_pos(next_pos);
	const route_t *r = cnv->get_route();
	const uint16 old_index = route_index;
	route_index++;
	// At the last position or the coupling point next_pos is left alone. It then equals the new
	// position, which the direction code below uses to recognise the end.
	if (old_index == cnv->get_coupling_point_index() || old_index + 1u >= r->get_count()) {
		at_route_end = true;
	}
	else {
		next_pos = r->at(route_index);
	}
	last_direction = direction;

	// A schedule target reached with route still ahead is a waypoint that is passed without
	// stopping. This convoy and all coupled behind it move on one entry, wrapping round: with 3
	// entries, stop 2 is followed by 0. The new entry becomes the target only if it is a waypoint
	// too.
	if (get_pos() == cnv->get_schedule_target()) {
		if (route_index < r->get_count()) {
			for (convoihandle_t c = cnv->self_handle(); c.is_bound(); c = c->get_coupling_convoi()) {
				if (schedule_t *s = c->get_schedule(); s && !s->empty()) {
					s->set_current_stop(uint8((s->get_current_stop() + 1) % s->get_count()));
				}
			}
			const schedule_t *s = cnv->get_schedule();
			const koord3d next_target = s ? s->get_current_entry().pos : koord3d::invalid;
			cnv->set_schedule_target(cnv->is_waypoint(next_target) ? next_target : koord3d::invalid);
		}
		else {
			cnv->set_schedule_target(koord3d::invalid);
		}
	}

	// The route turns back to the tile just left. Old and next place are the same and give no
	// direction, so it is taken from the present position, and last_step 0 makes the vehicle turn
	// at once.
	if (!at_route_end && next_pos == old_pos) {
		calc_set_direction(get_pos(), next_pos);
		last_step = 0;
	}
	else if (next_pos == get_pos()) {
		const grund_t *here = gr;
		const ribi_t::ribi unmasked = here->get_weg_ribi_unmasked(get_waytype());
		// At the end there is no tile ahead to aim at. The direction is set from the last move on
		// a stop, a dead end or a straight way; on a curve the vehicle keeps the one it had.
		if (here->is_halt() || (at_route_end && (ribi_t::is_single(unmasked) || ribi_t::is_straight(unmasked)))) {
			calc_set_direction(old_pos, next_pos);
		}
	}
	else {
		// The direction spans two tiles, from the one left to the one ahead, so a curve gives a
		// diagonal: from (4,5) through (5,5) to (5,6).
		calc_set_direction(old_pos, next_pos);
	}
	if (direction != last_direction) {
		calc_image();
	}

	const sint32 old_limit = tile_speed_limit;
	enter_tile(gr);
	weg_t *way = gr->get_weg(get_waytype());
	if (!way) {
		tile_speed_limit = convoi_t::SPEED_UNLIMITED;
	}
	else {
		// Converts the way's limit to the convoy's speed unit: 50 becomes 640.
		tile_speed_limit = way->get_max_speed() * 64 / 5;
		if (way->is_crossing()) {
			if (auto *cr = static_cast<crossing_t *>(gr->suche_obj(crossing))) {
				if (crossing_logic_t *logic = cr->get_logic()) {
					logic->add_to_crossing(this);
				}
			}
		}
	}
	if (leading) {
		// The index was already raised above, so the tile just entered is one less.
		if (route_index - 1u == cnv->get_coupling_point_index()) {
			last_step = cnv->get_coupling_steps();
		}
		else if (at_route_end && (direction == ribi_t::west || direction == ribi_t::north)) {
			// Heading west or north the final tile is run only about half way: 255 becomes 128.
			last_step = uint8(last_step / 2 + 1);
		}
		cnv->request_brake_speed_recalc();
		// The convoys coupled behind run over the same tiles and pay for them as the leader does.
		cnv->add_running_cost(way);
		for (convoihandle_t c = cnv->get_coupling_convoi(); c.is_bound(); c = c->get_coupling_convoi()) {
			c->add_running_cost(way);
		}
	}
	// Only the change is reported, so the convoy's sum stays right without asking its other
	// vehicles. A weight of 1000 going from friction 1 to 8 adds 7000.
	const sint16 old_friction = current_friction;
	calc_friction(gr);
	if (current_friction != old_friction) {
		cnv->add_sum_friction_weight(sint64(current_weight) * (current_friction - old_friction));
	}
	if (tile_speed_limit != old_limit) {
		// A lower limit binds the convoy at once. A higher one matters only if this vehicle's old
		// limit was the one that held the convoy back, and then all must be compared again, as
		// another vehicle may still be on a slow tile.
		if (tile_speed_limit < old_limit) {
			if (tile_speed_limit < cnv->get_speed_limit()) {
				cnv->set_speed_limit(tile_speed_limit);
			}
		}
		else if (old_limit == cnv->get_speed_limit()) {
			cnv->request_speed_limit_recalc();
		}
	}
}

// Running straight costs 1 and a turn 8. A slope matching the direction adds 15, any other takes
// off 7, and both count four times where the low three bits of the slope are 0. Straight on, that
// gives 16 or 61 one way and -6 or -27 the other, so friction can be negative.
void vehicle_t::calc_friction(const grund_t *gr)
{
	current_friction = direction == last_direction ? 1 : 8;
	const slope_t::type s = gr->get_weg_hang();
	if (s != slope_t::flat) {
		const sint16 base = ribi_type(s) == direction ? 15 : -7;
		current_friction = sint16(current_friction + base * ((s & 7) == 0 ? 4 : 1));
	}
}

bool vehicle_t::in_waiting_state() const
{
	const convoi_t *c = own_convoi();
	if (!c) {
		return false;
	}
	const sint32 s = c->get_state();
	// The range test rests on the order of the states in convoi_t. A state inserted between these
	// two would count as waiting unless excluded like SELF_DESTRUCT.
	return s >= convoi_t::WAITING_FOR_CLEARANCE && s <= convoi_t::CAN_START_TWO_MONTHS && s != convoi_t::SELF_DESTRUCT;
}

// A vehicle without a convoy counts as stuck, since nothing would move it.
bool vehicle_t::is_stuck()
{
	if (!cnv) {
		return true;
	}
	switch (cnv->get_state()) {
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

void vehicle_t::enter_tile(grund_t *gr)
{
	vehicle_base_t::enter_tile(gr);
}

void vehicle_t::leave_tile()
{
	vehicle_base_t::leave_tile();
}

void vehicle_t::rotate90()
{
	vehicle_base_t::rotate90();
	last_direction = rotate_cw(last_direction);
	// The invalid position is a mark and must not be turned, or it would no longer compare equal
	// to koord3d::invalid.
	if (last_stop_pos != koord3d::invalid && karte_t::world) {
		last_stop_pos.rotate90(karte_t::world->get_size().y - 1);
	}
}

void vehicle_t::rotate90_freight_destinations(sint16 y_size)
{
	for (ware_t &w : cargo) {
		w.rotate90(y_size);
	}
}

const char *vehicle_t::is_deletable(const player_t *)
{
	// The text is the reason for refusing, whichever player asks.
	return "Fahrzeuge koennen so nicht entfernt werden";
}

void vehicle_t::rdwr(loadsave_t *file)
{
	// Vehicles are written inside their convoy's record only.
	(void)file;
}

// The first packet decides the goods shown. The redraw flag is set only when the image really
// changes.
void vehicle_t::calc_image()
{
	if (!desc) {
		return;
	}
	const goods_desc_t *goods = cargo.empty() ? nullptr : cargo.front().get_desc();
	const image_id old = image;
	image = desc->get_image_id(ribi_t::dirs[direction], goods);
	if (image != old) {
		set_flag(dirty);
	}
}

// Looks one tile past next_pos, so it tells how the route leaves the tile to be entered. At the
// end of the route, or without a convoy, there is no direction.
ribi_t::ribi vehicle_t::get_next_90direction() const
{
	const route_t *r = cnv ? cnv->get_route() : nullptr;
	if (!r || route_index + 1u >= r->get_count()) {
		return ribi_t::none;
	}
	return ribi_type(r->at(route_index + 1u).get_2d() - next_pos.get_2d());
}

void vehicle_t::make_smoke() const
{
	// The descriptor first: it lies in the vehicle's first cache line, the flag in a later one that a frame step
	// of a vehicle without smoke does not read otherwise.
	if (!desc || !desc->get_smoke() || !smoke || !cnv || !karte_t::world) {
		return;
	}
	// Other engines than steam smoke only below seven eighths of the speed limit: with a limit of
	// 800, up to 699.
	if (desc->engine_type != vehicle_desc_t::steam &&
	    uint32(cnv->get_akt_speed()) >= uint32(7u * uint32(cnv->get_speed_limit()) / 8u)) {
		return;
	}
	grund_t *gr = karte_t::world->lookup(get_pos());
	if (!gr) {
		return;
	}
	const sint32 step_h = env_t::pak_tile_height_step > 0 ? env_t::pak_tile_height_step : 16;
	// The cloud starts where the vehicle is drawn within its tile: steps times the screen step
	// over 16, less the blended height. With steps 128 and screen_dx 2 that is 16 pixels from the
	// offset.
	const sint8 x = sint8(((steps * screen_dx) >> 4) + get_xoff());
	const sint8 y = sint8(get_yoff() + ((steps * screen_dy) >> 4) -
	    ((step_h * (steps * height_out + (256 - steps) * height_in) + 511) >> 9));
	auto *cloud = new wolke_t(get_pos(), x, y, desc->get_smoke());
	if (gr->obj_add(cloud)) {
		karte_t::world->sync_eyecandy_add(cloud);
	}
	else {
		// A ground that refuses the cloud does not own it, so it is deleted here, flagged first as
		// not being on the map.
		cloud->set_flag(not_on_map);
		delete cloud;
	}
}

void vehicle_t::play_sound() const
{
	// A negative sound number means none, and nothing is played in fast forward.
	if (desc && desc->sound >= 0 && karte_t::world && !karte_t::world->is_fast_forward()) {
		karte_t::world->play_sound_area_clipped(get_pos().get_2d(), uint16(desc->sound), TRAFFIC_SOUND);
	}
}
