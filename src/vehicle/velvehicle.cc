// The vehicle base: steps within a tile, hops between tiles, drawing offsets, heights and the lane rules.
#include "vehicle/velvehicle.h"

#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "dataobj/crossing_logic.h"
#include "dataobj/environment.h"
#include "descriptor/vehicle_desc.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "obj/crossing.h"
#include "obj/repositioning.h"
#include "vehicle/velroadtraffic.h"
#include "vehicle/velvehicle_internal.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velplan.h"
#include "velworld.h"

using namespace vehicle_detail;

namespace {

/// The pak set's pixel height of one height level; the default before a pak set is loaded.
sint32 tile_height_step()
{
	// Callers also divide by this value, so it has to stay above 0.
	return env_t::pak_tile_height_step > 0 ? env_t::pak_tile_height_step : 16;
}

ribi_t::ribi rotate_to_driving_side(ribi_t::ribi d, bool left)
{
	return left ? rotate_ccw(d) : rotate_cw(d);
}

// Turns a direction by half a quarter towards the driving side. With right-hand traffic north
// becomes northeast, and northeast becomes east.
ribi_t::ribi side_combination(ribi_t::ribi d, bool left)
{
	const ribi_t::ribi r = rotate_to_driving_side(d, left);
	return ribi_t::is_single(d) ? ribi_t::ribi(d | r) : ribi_t::ribi(d & r);
}

} // namespace

vehicle_base_t::vehicle_base_t()
{
	set_flag(is_vehicle);
}

vehicle_base_t::vehicle_base_t(koord3d pos) : obj_t(pos), next_pos(pos)
{
	set_flag(is_vehicle);
}

void vehicle_base_t::set_overtaking_offsets(bool drive_left)
{
	const sint8 s = drive_left ? -1 : 1;
	// The factor is applied to this fixed table and not to the current offsets, so repeated calls
	// do not flip the side back and forth.
	const sint8 base[8][2] = {{12, 6}, {-12, 6}, {0, 6}, {12, 0}, {-12, -6}, {12, -6}, {0, -6}, {-18, 0}};
	for (int i = 0; i < 8; i++) {
		overtaking_base_offsets[i][0] = sint8(base[i][0] * s);
		overtaking_base_offsets[i][1] = sint8(base[i][1] * s);
	}
}

bool vehicle_base_t::need_realignment() const
{
	return old_diagonal_vehicle_steps_per_tile != diagonal_vehicle_steps_per_tile && is_diagonal(direction);
}

bool vehicle_base_t::is_about_to_hop(sint8 x_offset, sint8 y_offset)
{
	const sint8 y2 = sint8(y_offset * 2);
	const sint8 sum = sint8(x_offset + y2), diff = sint8(y2 - x_offset);
	// The tile is a diamond in pixel offsets. (15, 8) gives a sum of 31 and is still inside, while
	// (16, 8) gives 32 and is past the edge.
	return sum > 31 || sum < -31 || diff < -31 || diff > 31;
}

ribi_t::ribi vehicle_base_t::calc_set_direction(const koord3d &from, const koord3d &to)
{
	const sint8 di = sint8(to.x - from.x), dj = sint8(to.y - from.y);
	// last_step is the highest step and not the number of steps: 255 for the 256 steps of a
	// straight tile, 180 for a diagonal one of 181.
	const uint8 diagonal_last = uint8(diagonal_vehicle_steps_per_tile - 1);
	struct entry_t {
		ribi_t::ribi dir;
		sint8 dx, dy;
		uint8 last;
	};
	entry_t e;
	if (di == 0 && dj < 0) {
		e = {ribi_t::north, 2, -1, 255};
	}
	else if (di == 0 && dj > 0) {
		e = {ribi_t::south, -2, 1, 255};
	}
	else if (di < 0 && dj == 0) {
		e = {ribi_t::west, -2, -1, 255};
	}
	else if (di > 0 && dj == 0) {
		e = {ribi_t::east, 2, 1, 255};
	}
	else if (di > 0 && dj > 0) {
		e = {ribi_t::southeast, 0, 2, diagonal_last};
	}
	else if (di < 0 && dj < 0) {
		e = {ribi_t::northwest, 0, -2, diagonal_last};
	}
	else if (di > 0 && dj < 0) {
		e = {ribi_t::northeast, 4, 0, diagonal_last};
	}
	else {
		// This branch also takes two equal positions, so a move without a change of tile comes out
		// as southwest.
		e = {ribi_t::southwest, -4, 0, diagonal_last};
	}
	direction = e.dir;
	screen_dx = e.dx;
	screen_dy = e.dy;
	last_step = e.last;
	return direction;
}

sint16 vehicle_base_t::get_hoff(sint16 raster_width) const
{
	// Blends from the entry height to the exit height along the steps. At step 128 with heights 0
	// and 2, raster width 64 and a height step of 16, the sum is 256 and the result -512, which is
	// 8 pixels up.
	const sint32 sum = (256 - steps) * height_in + steps * height_out;
	const sint64 value = -sint64(tile_height_step()) * raster_width * sum;
	// floor division by 512
	return sint16(value >= 0 ? value / 512 : -((-value + 511) / 512));
}

void vehicle_base_t::mark_image_dirty_at(image_id image, int x, int y) const
{
	const viewport_t *viewport = karte_t::world ? karte_t::world->get_viewport() : nullptr;
	if (image == IMG_EMPTY || !viewport) {
		return;
	}
	const scr_coord s = viewport->get_screen_coord(get_pos(), koord(get_xoff(), get_yoff()));
	// Objects that are not a vehicle_t, such as city cars, fail this cast and get no shift.
	const auto *vehicle = dynamic_cast<const vehicle_t *>(this);
	const koord shift =
	    vehicle && vehicle->get_desc() ? repositioning_t::get_offset(vehicle->get_desc()->get_name()) : koord(0, 0);
	display_mark_img_dirty(image, s.x + x + shift.x, s.y + y + shift.y);
}

// A distance below one step is left to the caller through the return value: 10000 units drive two
// steps and return 8192. When hop_check() gives no ground, the vehicle stops on its last step and
// returns just what it drove.
uint32 vehicle_base_t::do_drive(uint32 distance)
{
	const uint32 n = distance / 4096;
	if (n == 0) {
		return 0;
	}
	// The old image has to be marked before the steps change, while the offsets still describe
	// where it was drawn.
	if (!get_flag(dirty)) {
		mark_image_dirty(get_image(), 0);
		set_flag(dirty);
	}
	uint32 target = steps + n;
	uint32 result;
	grund_t *gr = nullptr;
	if (target <= last_step) {
		steps = uint8(target);
		result = n * 4096;
	}
	else {
		// Starting below zero takes off the steps already done on the first tile. From step 250
		// with ten steps to go, one hop makes this 6 and leaves step 4, which adds up to ten
		// again.
		sint32 done = -sint32(steps);
		while (target > last_step) {
			grund_t *next = hop_check();
			if (!next) {
				break;
			}
			gr = next;
			// hop() may set a new last_step and position, so the old values are kept for the
			// distance and for the entry offsets.
			const uint8 old_last_step = last_step;
			target -= uint32(last_step) + 1;
			const koord3d old_pos = get_pos();
			hop(gr);
			recalc_height = true;
			sint8 x = screen_dx < 0 ? 16 : -16, y = screen_dy < 0 ? 8 : -8;
			// A diagonal move runs along one screen axis, so the deltas alone do not tell at which
			// corner the tile is entered. Which map coordinate changed decides it: going
			// southeast, a changed x gives -16 and an unchanged x gives 16.
			if (screen_dx == 0 || screen_dy == 0) {
				if (screen_dx != 0) {
					const bool y_changed = old_pos.y != get_pos().y;
					y = (screen_dx > 0 && y_changed) || (screen_dx < 0 && !y_changed) ? 8 : -8;
				}
				else {
					const bool x_changed = old_pos.x != get_pos().x;
					x = (screen_dy > 0 && !x_changed) || (screen_dy < 0 && x_changed) ? 16 : -16;
				}
			}
			set_xoff(x);
			set_yoff(y);
			done += old_last_step + 1;
		}
		if (last_step == 0) {
			if (get_waytype() == air_wt) {
				last_step = 255;
				steps = 255;
			}
			else {
				steps = 0;
			}
			result = uint32(done) * 4096;
		}
		else {
			steps = uint8(std::min<uint32>(target, last_step));
			result = uint32(done + steps) * 4096;
		}
	}
	// Comes after the steps are set, because calc_height() picks the image at a tunnel mouth by
	// the step reached.
	if (recalc_height) {
		calc_height(gr);
	}
	return result;
}

void vehicle_base_t::get_screen_offset(int &xoff, int &yoff, sint16 raster_width) const
{
	sint32 d = sint32(raster_width) * steps;
	if (screen_dx != 0 && screen_dy != 0) {
		// Cutting to whole multiples of 1024 keeps x and y in the ratio 2:1. Going east at raster
		// width 64, step 104 gives 6656, cut to 6144, so the offset is (12, 6) and not (13, 6).
		d &= ~1023;
	}
	else {
		d = d * diagonal_multiplier / 1024;
	}
	xoff += (screen_dx * d) >> 10;
	// The same height as in get_hoff(), so a change to one formula has to be made in the other
	// too.
	const sint64 sum = (256 - steps) * height_in + steps * height_out;
	const sint64 raw = -sint64(raster_width) * tile_height_step() * sum;
	const sint16 h = sint16(raw >= 0 ? raw / 512 : -((-raw + 511) / 512));
	yoff += ((screen_dy * d) >> 10) + h / 64;
}

void vehicle_base_t::calc_height(grund_t *gr)
{
	recalc_height = false;
	height_in = height_out = 0;
	if (!gr) {
		gr = karte_t::world ? karte_t::world->lookup(get_pos()) : nullptr;
		if (!gr) {
			return;
		}
	}
	if (gr->ist_tunnel() && gr->ist_karten_boden() && !is_flying()) {
		// At a tunnel mouth the image depends on the step, so the flag is set again to bring every
		// later drive on this tile back here.
		recalc_height = true;
		const uint8 mode = grund_t::underground_mode;
		if (mode == 0 || (mode == 2 && gr->get_hoehe() < grund_t::underground_level)) {
			const bool first_half = steps < last_step / 2;
			const bool going_in = ribi_type(gr->get_grund_hang()) & direction;
			// A vehicle going in is drawn on the first half of the tile and hidden on the second;
			// one coming out is hidden first and then drawn.
			if (first_half == going_in) {
				calc_image();
			}
			else {
				image = IMG_EMPTY;
			}
		}
		return;
	}
	// Brings back an image that was emptied at a tunnel mouth once the vehicle is on open ground.
	if (image == IMG_EMPTY && !gr->ist_tunnel() && gr->ist_karten_boden()) {
		calc_image();
	}
	const slope_t::type s = gr->get_weg_hang();
	if (s == slope_t::flat) {
		height_in = height_out = uint8((gr->get_weg_yoff() * 2 / tile_height_step()) & 15);
		return;
	}
	const ribi_t::ribi r = ribi_type(s);
	const uint8 k = (s & 7) == 0 ? 2 : 1;
	const uint8 along = uint8(2 * k), across = uint8(k + 1);
	const uint8 rise = ribi_t::doppelr[r] == ribi_t::doppelr[direction] ? along : across;
	// A height of 2 is one height level. Driving up a slope with k = 1 goes from 0 to 2 and
	// driving down from 2 to 0; straight across it, both stay 0.
	height_out = r & direction ? rise : 0;
	height_in = r & ribi_t::backward(direction) ? rise : 0;
}

void vehicle_base_t::enter_tile(grund_t *gr)
{
	if (!gr) {
		dbg->error("vehicle_base_t::enter_tile()", "'%s' new position (%i,%i,%i)!", get_name(), get_pos().x,
		    get_pos().y, get_pos().z);
		gr = karte_t::world ? karte_t::world->lookup_kartenboden(get_pos().get_2d()) : nullptr;
		if (!gr) {
			return;
		}
		// The position has to match the ground that holds the vehicle, since leave_tile() looks
		// the ground up by it.
		if (gr->get_pos() != get_pos()) {
			set_pos(gr->get_pos());
			set_flag(dirty);
		}
	}
	gr->obj_add(this);
}

void vehicle_base_t::leave_tile()
{
	karte_t *world = karte_t::world;
	if (!world) {
		return;
	}
	grund_t *gr = world->lookup(get_pos());
	if (is_crossing_ground(gr)) {
		if (auto *cr = static_cast<crossing_t *>(gr->suche_obj(crossing))) {
			const grund_t *next = world->lookup(next_pos);
			const crossing_t *next_cr = next && next != gr && is_crossing_ground(next)
			    ? static_cast<crossing_t *>(next->suche_obj(crossing))
			    : nullptr;
			// Neighbouring crossing tiles can share one logic, which stays held while the vehicle
			// goes from one to the other. This relies on next_pos naming the tile about to be
			// entered.
			if (!next_cr || next_cr->get_logic() != cr->get_logic()) {
				if (crossing_logic_t *logic = cr->get_logic()) {
					logic->release_crossing(this);
				}
			}
		}
	}
	if (get_flag(not_on_map)) {
		return;
	}
	if (gr && gr->obj_remove(this)) {
		return;
	}
	dbg->error("vehicle_base_t::leave_tile()", "'typ %i' %p could not be removed from %d %d", get_typ(),
	    static_cast<void *>(this), get_pos().x, get_pos().y);
	dbg->message("vehicle_base_t::leave_tile()", "checking all plan squares");
	// For a position on the map, the grounds of that one square are searched. The scan of the
	// whole map is left for positions outside it, and it goes on after a hit so that entries on
	// further squares are removed as well.
	if (world->is_within_limits(get_pos().get_2d())) {
		if (grund_t *holder = world->access(get_pos().get_2d())->get_boden_von_obj(this)) {
			holder->obj_remove(this);
			dbg->warning("vehicle_base_t::leave_tile()", "removed vehicle typ %i (%p) from %d %d", get_typ(),
			    static_cast<void *>(this), get_pos().x, get_pos().y);
		}
		return;
	}
	bool found = false;
	for (sint16 y = 0; y < world->get_size().y; y++) {
		for (sint16 x = 0; x < world->get_size().x; x++) {
			if (grund_t *holder = world->access(koord(x, y))->get_boden_von_obj(this)) {
				holder->obj_remove(this);
				found = true;
				dbg->warning("vehicle_base_t::leave_tile()", "removed vehicle typ %i (%p) from %d %d", get_typ(),
				    static_cast<void *>(this), x, y);
			}
		}
	}
	if (!found) {
		dbg->error("vehicle_base_t::leave_tile()", "'%s' %p was not found on any map square!", get_name(),
		    static_cast<void *>(this));
	}
}

void vehicle_base_t::rotate90()
{
	koord3d pos = get_pos();
	pos.rotate90(karte_t::world ? karte_t::world->get_size().y - 1 : 0);
	if (pos != get_pos()) {
		set_flag(dirty);
	}
	set_pos(pos);
	if (next_pos != koord3d::invalid) {
		next_pos.rotate90(karte_t::world ? karte_t::world->get_size().y - 1 : 0);
	}
	direction = rotate_cw(direction);
	const sint8 old_dx = screen_dx;
	// A quarter turn on screen maps (x, y) to (-2y, x / 2): east (2, 1) becomes south (-2, 1). The
	// old x is saved first because it is overwritten before y needs it.
	screen_dx = sint8(-2 * screen_dy);
	screen_dy = sint8(old_dx / 2);
	const sint8 x = get_xoff();
	set_xoff(sint8(-2 * get_yoff()));
	set_yoff(sint8(x / 2));
}

const vehicle_base_t *vehicle_base_t::no_cars_blocking(const grund_t *gr, const convoi_t *cnv, uint8 current_dir,
    uint8 next_dir, uint8 exit_dir, const private_car_t *own_car, sint8 lane_affinity)
{
	const bool left = karte_t::world && karte_t::world->get_settings().drive_left;
	bool own_passing = cnv ? cnv->overtaking_diff < 0 : own_car ? own_car->overtaking_diff < 0 : false;
	// The lane wanted for the coming junction overrides the present one: -1 compares as traffic
	// lane, 1 as passing lane.
	if (lane_affinity == -1) {
		own_passing = false;
	}
	else if (lane_affinity == 1) {
		own_passing = true;
	}
	if (gr->get_objlist().get_top() < 2) {
		return nullptr;
	}
	const ribi_t::ribi road_dirs = gr->get_weg_ribi(road_wt);
	const bool junction = ribi_t::is_threeway(road_dirs);
	for (uint8 i = 1; i < gr->get_objlist().get_top(); i++) {
		const obj_t *o = gr->obj_bei(i);
		if (!o->is_moving() || o->get_typ() == pedestrian) {
			continue;
		}
		const auto *v = static_cast<const vehicle_base_t *>(o);
		// 255 stands for a mover that does not belong to the road; it is skipped below.
		ribi_t::ribi other_dir = 255;
		bool other_moving = false, other_passing = false;
		if (o->get_typ() == road_vehicle) {
			const auto *rv = static_cast<const vehicle_t *>(v);
			if (rv->get_convoi() == cnv) {
				continue;
			}
			other_dir = v->get_direction();
			if (const convoi_t *oc = rv->get_convoi()) {
				other_moving = oc->get_akt_speed() > 12;
				other_passing = oc->overtaking_diff < 0;
			}
		}
		else if (v->get_waytype() == road_wt) {
			if (o->get_typ() == private_car) {
				const auto *car = static_cast<const private_car_t *>(v);
				if (car == own_car) {
					continue;
				}
				other_moving = car->get_current_speed() > 1;
				other_passing = car->overtaking_diff < 0;
			}
			other_dir = v->get_direction();
		}
		if (other_dir == 255) {
			continue;
		}
		if (other_dir == next_dir && own_passing == other_passing && !junction) {
			return v;
		}
		const koord3d onp = v->get_pos_next();
		// The side by which the other mover leaves gr. While its next position is still gr or is
		// unknown, its present heading is used.
		const ribi_t::ribi other_next = onp.get_2d() == gr->get_pos().get_2d() || onp == koord3d::invalid
		    ? other_dir
		    : ribi_type(onp.get_2d() - gr->get_pos().get_2d());
		if (own_passing == other_passing && other_next == exit_dir) {
			return v;
		}
		// Equal to next_dir when the own turn crosses the oncoming lane. With right-hand traffic,
		// a left turn from east to north drives northeast over the tile, and north combined with
		// its right side is northeast too. other_side tells the same about the other mover.
		const ribi_t::ribi near = side_combination(exit_dir, left);
		const ribi_t::ribi other_side = side_combination(other_next, left);
		if (own_passing == other_passing && near != next_dir && other_dir != other_side && other_dir == next_dir) {
			return v;
		}
		// The side from which the tile is entered: south when driving straight north, west for the
		// turn from east to north. The tests that use it for crossing paths do not compare lanes.
		const ribi_t::ribi e = next_dir == exit_dir
		    ? ribi_t::backward(exit_dir)
		    : ribi_t::ribi(ribi_t::all & ~(ribi_t::backward(exit_dir) | next_dir));
		if (near == next_dir) {
			if (ribi_t::backward(e) == other_next && other_dir == other_side) {
				return v;
			}
			if (ribi_t::is_perpendicular(e, other_dir) && other_moving) {
				return v;
			}
			if (other_moving && e == other_next && (other_dir == other_next || other_dir == other_side)) {
				return v;
			}
		}
		if (next_dir == exit_dir) {
			// When driving straight on, cross traffic blocks even while it stands; the turning
			// case above asks for a moving one.
			if (ribi_t::is_perpendicular(e, other_dir)) {
				return v;
			}
			if (other_dir == other_side && other_moving) {
				if (rotate_to_driving_side(exit_dir, left) == other_next) {
					return v;
				}
				if (ribi_t::backward(current_dir) != other_dir && e == other_next) {
					return v;
				}
			}
		}
		if (own_passing == other_passing && other_dir == current_dir && e == 0) {
			return v;
		}
	}
	return nullptr;
}

bool vehicle_base_t::judge_lane_crossing(
    uint8 current_dir, uint8 next_dir, uint8 other_next_dir, bool is_passing, bool forced) const
{
	bool on_left = karte_t::world && karte_t::world->get_settings().drive_left;
	// On the passing lane the neighbouring lane is on the other side, so the rule is mirrored.
	if (is_passing) {
		on_left = !on_left;
	}
	const auto turn = [current_dir](uint8 d) {
		return d == rotate_cw(current_dir) ? -1 : d == rotate_ccw(current_dir) ? 1 : 0;
	};
	const int own = turn(next_dir), other = turn(other_next_dir);
	// A turn counts -1 clockwise, 1 counterclockwise and 0 otherwise. On the right-hand traffic
	// lane heading north, a mover turning west has 1 and yields to one going straight with 0.
	// Equal turns yield only when forced is set.
	return on_left ? other > own || (other == own && forced) : other < own || (other == own && forced);
}
