// City cars: the kinds and their timeline, the road user base, construction, destruction, the records and drawing.
#include "vehicle/velroadtraffic.h"

#include <algorithm>
#include <cstring>

#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "dataobj/crossing_logic.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "descriptor/desc_registry.h"
#include "display/velgraph16.h"
#include "obj/crossing.h"
#include "utils/cbuffer_t.h"
#include "utils/velrandom.h"
#include "vehicle/velvehicle_internal.h"
#include "veldebug.h"
#include "velworld.h"

using namespace vehicle_detail;

namespace {

/// The start offsets of a mover leaving a tile edge, by its first direction.
struct start_edge_t {
	ribi_t::ribi dir;
	sint8 dx, dy, xoff, yoff;
};
// Each start lies eight steps behind the tile's middle, against the movement: north moves by (2,
// -1) and starts at 8 * (-2, 1) = (-16, 8).
constexpr start_edge_t start_edges[4] = {{ribi_t::north, 2, -1, -16, 8}, {ribi_t::east, 2, 1, -16, -8},
    {ribi_t::south, -2, 1, 16, -8}, {ribi_t::west, -2, -1, 16, 8}};

/// Orders the timeline: introduction, then top speed, then name.
bool timeline_before(const citycar_desc_t *a, const citycar_desc_t *b)
{
	if (a->intro_date != b->intro_date) {
		return a->intro_date < b->intro_date;
	}
	if (a->topspeed != b->topspeed) {
		return a->topspeed < b->topspeed;
	}
	// The name settles ties, so that the order does not depend on how the hash table is walked.
	return strcmp(a->get_name(), b->get_name()) < 0;
}

} // namespace

// Road users

road_user_t::road_user_t()
{
	set_owner_nr(1);
}

road_user_t::road_user_t(grund_t *gr, uint16 random) : vehicle_base_t(gr ? gr->get_pos() : koord3d::invalid)
{
	set_owner_nr(1);
	// One random number serves twice, as distance already due and as the choice of the first
	// direction to try.
	weg_next = random;
	const ribi_t::ribi road_dirs = gr ? gr->get_weg_ribi(road_wt) : ribi_t::none;
	ribi_t::ribi chosen = ribi_t::none;
	for (const int k : {0, 1, 2, 3}) {
		// Starts at random % 4 and goes round: 7 gives the order 3, 0, 1, 2. A direction counts
		// only if the road has it and a neighbour is connected there.
		const ribi_t::ribi d = ribi_t::nsew[(random + uint32(k)) % 4];
		grund_t *to = nullptr;
		if ((road_dirs & d) && gr->get_neighbour(to, road_wt, d)) {
			chosen = d;
			next_pos = to->get_pos();
			break;
		}
	}
	// Without a connected road the mover still gets a direction, so that the screen offsets below
	// can be set. Its next_pos is then the ground in that direction, or invalid if there is none.
	if (chosen == ribi_t::none) {
		chosen = ribi_t::nsew[random % 4];
		const grund_t *to = karte_t::world && gr
		    ? karte_t::world->lookup_kartenboden(gr->get_pos().get_2d() + koord::from_ribi[chosen])
		    : nullptr;
		next_pos = to ? to->get_pos() : koord3d::invalid;
	}
	direction = chosen;
	for (const start_edge_t &e : start_edges) {
		if (e.dir == chosen) {
			screen_dx = e.dx;
			screen_dy = e.dy;
			set_xoff(e.xoff);
			set_yoff(e.yoff);
		}
	}
}

void road_user_t::show_info()
{
	if (env_t::road_user_info) {
		obj_t::show_info();
	}
}

void road_user_t::finish_rd()
{
	calc_height();
	calc_image();
}

void road_user_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "verkehrsteilnehmer_t");
	const uint32 v = file->get_version_number();
	obj_t::rdwr(file);
	const sint32 step_h = env_t::pak_tile_height_step > 0 ? env_t::pak_tile_height_step : 16;
	sint16 stored_hoff = 0;
	if (file->is_saving()) {
		// Interpolates between height_in and height_out by steps out of 256. With step_h 16,
		// heights 0 and 2 and steps 128, this is -(16 * 256) / 512 = -8. The next line scales it
		// to a height step of 16, so that the record does not depend on the pak set's step.
		const sint8 h = sint8(floor_div(-(step_h * ((256 - steps) * height_in + steps * height_out)), 512));
		stored_hoff = sint16(h * 16 / step_h);
	}
	sint32 dir = direction;
	// The order and width of the calls below are the file format of each version. Moving or
	// dropping one shifts everything read after it.
	if (v <= 86005) {
		sint32 unused = 0, dx = screen_dx, dy = screen_dy, hoff = stored_hoff;
		file->rdwr_long(unused);
		file->rdwr_long(unused);
		file->rdwr_long(weg_next);
		file->rdwr_long(dx);
		file->rdwr_long(dy);
		file->rdwr_long(dir);
		file->rdwr_long(hoff);
		stored_hoff = sint16(hoff);
	}
	else {
		if (v <= 99004) {
			sint32 unused = 0;
			file->rdwr_long(unused);
		}
		file->rdwr_long(weg_next);
		if (v <= 99017) {
			file->rdwr_byte(screen_dx);
			file->rdwr_byte(screen_dy);
		}
		else {
			file->rdwr_byte(steps);
			file->rdwr_byte(last_step);
		}
		file->rdwr_long(dir);
		if (v >= 99005 && v <= 99016) {
			sint8 h = sint8(stored_hoff);
			file->rdwr_byte(h);
			stored_hoff = h;
		}
		else {
			file->rdwr_short(stored_hoff);
		}
	}
	if (file->is_loading()) {
		// Only four direction bits are valid; the mask keeps the table lookups below in range.
		direction = ribi_t::ribi(dir & 15);
	}
	// Derived from the direction, which replaces whatever an older record held for them.
	screen_dx = dxdy[ribi_t::dirs[direction]][0];
	screen_dy = dxdy[ribi_t::dirs[direction]][1];
	next_pos.rdwr(file);
	if (v >= 99018) {
		file->rdwr_long(time_to_life);
	}
	else {
		// Older records give a pixel position instead of steps, so the steps have to be worked out
		// from it.
		if (file->is_loading()) {
			const sint8 h = sint8(stored_hoff * step_h / 16);
			const sint8 y1 = sint8(get_yoff() - h);
			int i = 16;
			for (int k = 0; k <= 16; k++) {
				// Looks for the smallest number of pixel steps, up to 16, that brings the mover to
				// the point of hopping.
				if (is_about_to_hop(sint8(get_xoff() + k * screen_dx), sint8(y1 + k * screen_dy))) {
					i = k;
					break;
				}
			}
			// Moves the offset back by the 16 - i steps already made, so that it names the start
			// of the tile and steps holds the progress. With i = 4 a straight mover gets 255 - 64
			// = 191 steps, and a diagonal one, with its shorter way, min(64, 127) = 64.
			set_xoff(sint8(get_xoff() - (16 - i) * screen_dx));
			set_yoff(sint8(y1 - (16 - i) * screen_dy));
			if (screen_dx != 0 && screen_dy != 0) {
				steps = uint8(255 - 16 * i);
				last_step = 255;
			}
			else {
				steps = uint8(std::min(255 - 16 * i - 127, 127));
				last_step = 128;
			}
		}
		if (v >= 89005) {
			file->rdwr_long(time_to_life);
		}
	}
	// The destructors of cars and pedestrians take only a mover with time left out of the sync
	// list, so a loaded one, which may join that list, needs at least 1.
	if (file->is_loading() && time_to_life < 1) {
		time_to_life = 1;
	}
	// Applied after saving as well, so that the running mover and the loaded one keep the same
	// distance.
	weg_next &= 0xFFFF;
}

// The kinds of city cars

bool private_car_t::register_desc(const citycar_desc_t *desc)
{
	register_by_name(table, "citycar", desc);
	return true;
}

bool private_car_t::successfully_loaded()
{
	if (table.empty()) {
		dbg->message("private_car_t", "No citycars found - feature disabled");
	}
	return true;
}

void private_car_t::reset()
{
	table.clear();
	liste_timeline.clear();
}

void private_car_t::build_timeline_list(karte_t *world)
{
	liste_timeline.clear();
	const bool timeline = world && world->get_settings().use_timeline != 0;
	const uint16 month = world ? uint16(world->get_current_month()) : 0;
	vector_tpl<const citycar_desc_t *> available;
	for (const auto &[name, desc] : table) {
		(void)name;
		// The month of introduction counts, the month of retirement does not: dates 10 and 20 make
		// a kind available in months 10 to 19.
		if (timeline && !(desc->intro_date <= month && month < desc->retire_date)) {
			continue;
		}
		// After every equal one: the upper bound.
		const auto at = std::upper_bound(available.begin(), available.end(), desc, timeline_before);
		available.insert_at(uint32(at - available.begin()), desc);
	}
	for (const citycar_desc_t *desc : available) {
		liste_timeline.append(desc, desc->distribution_weight);
	}
}

// Construction and destruction

void private_car_t::init_ring()
{
	max_power_speed = 0;
	route.clear();
	route.resize(255);
	// All 255 slots exist from the start, whatever length is in use. get_ring_length returns a
	// uint8, so a slot from idx_in_scope is at most 254 and stays inside.
	for (int i = 0; i < 255; i++) {
		route.append(koord3d::invalid);
	}
	route_index = 0;
}

private_car_t::private_car_t(grund_t *gr, koord target) : road_user_t(gr, uint16(velrand(65535)))
{
	(void)target;
	init_ring();
	desc = liste_timeline.empty() ? nullptr : pick_any_weighted(liste_timeline);
	route[0] = next_pos;
	// The setting counts in units of 2^20, so a value of 2 gives 2097152.
	time_to_life = sint32(uint32(karte_t::world->get_settings().default_citycar_life) << 20);
	current_speed = 48;
	calc_image();
	calc_disp_lane();
	karte_t::world->buche(1, karte_t::WORLD_CITYCARS);
}

private_car_t::private_car_t(loadsave_t *file)
{
	// Has to come before rdwr, which writes to the ring slots by index.
	init_ring();
	rdwr(file);
	max_power_speed = 0;
	calc_disp_lane();
	if (desc) {
		karte_t::world->sync_add(this);
	}
	karte_t::world->buche(1, karte_t::WORLD_CITYCARS);
}

private_car_t::~private_car_t()
{
	karte_t *world = karte_t::world;
	if (world) {
		// A world that is torn down deletes its grounds with their ways, crossings and cars in their order: a car
		// that goes with its ground may find the ways before it in the list gone. Nothing outlives them to release.
		if (!world->is_destroying()) {
			const grund_t *gr = world->lookup(get_pos());
			if (is_crossing_ground(gr)) {
				if (auto *cr = static_cast<crossing_t *>(gr->suche_obj(crossing)); cr && cr->get_logic()) {
					cr->get_logic()->release_crossing(this);
				}
			}
			// Roads know a reservation by its car, so the reservations have to go before the car
			// does.
			unreserve_all_tiles();
		}
		// Time left means that the car may still be in the sync list.
		if (time_to_life > 0) {
			world->sync_remove(this);
		}
		world->buche(-1, karte_t::WORLD_CITYCARS);
	}
	mark_image_dirty(get_image(), 0);
}

// Record

void private_car_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "stadtauto_t");
	road_user_t::rdwr(file);
	const uint32 v = file->get_version_number();
	const uint8 edition = file->get_edition_number();
	const uint8 L = get_ring_length();
	if (file->is_saving()) {
		const char *name = desc ? desc->get_name() : "";
		file->rdwr_str(name);
	}
	else {
		char name[256] = {};
		file->rdwr_str(name, sizeof(name));
		desc = find_by_name(table, name);
		if (!desc && !liste_timeline.empty()) {
			dbg->warning(
			    "private_car_t::rdwr()", "Object '%s' not found in table, trying random stadtauto object type", name);
			desc = pick_any_weighted(liste_timeline);
		}
		if (!desc) {
			dbg->warning("private_car_t::rdwr()",
			    "loading game with private cars, but no private car objects found in PAK files.");
		}
		else {
			calc_image();
		}
	}
	if (v <= 86001) {
		if (file->is_loading()) {
			// These records hold no lifetime, so one from 10000 to 1009999 is drawn.
			time_to_life = sint32(velrand(1000000) + 10000);
		}
	}
	else if (v <= 89004) {
		// Stored in units of 10000, and the running car is cut to the same value: 25000 is written
		// as 2 and becomes 20000 on both sides.
		sint32 units = time_to_life / 10000;
		file->rdwr_long(units);
		time_to_life = units * 10000;
	}
	if (v >= 86005) {
		sint32 speed = current_speed;
		file->rdwr_long(speed);
		current_speed = uint16(speed);
	}
	else if (file->is_loading()) {
		current_speed = 48;
	}
	if (edition >= 16) {
		file->rdwr_byte(route_index);
		if (file->is_loading() && route_index >= L) {
			file->report_corrupt("private_car_t::rdwr()", "ring slot %u not below %u", route_index, L);
			route_index = 0;
		}
		// The record holds exactly L positions without a count, so the look-ahead setting must be
		// the same on saving and loading, or the fields after the ring are read from the wrong
		// place.
		for (uint8 i = 0; i < L; i++) {
			route[i].rdwr(file);
		}
		file->rdwr_byte(lane_affinity);
		file->rdwr_byte(lane_affinity_end_index);
		file->rdwr_bool(next_cross_lane);
		file->rdwr_byte(yield_until_index);
		file->rdwr_bool(faster_vehicle_behind);
	}
	else {
		if (file->is_loading()) {
			route_index = 0;
			route[0] = next_pos;
			lane_affinity = 0;
			// 255 stands for no end slot here, as -1 does for yield_until_index.
			lane_affinity_end_index = 255;
			next_cross_lane = false;
			cross_lane_request_ticks = 0;
			yield_until_index = -1;
			faster_vehicle_behind = false;
		}
		if (v >= 99011) {
			// With a ring length of 1 the remainder leads back to slot 0.
			route[1 % L].rdwr(file);
		}
	}
	if (file->is_loading()) {
		// A ring slot out of range would stop the program in the vector; such a record is damaged.
		if (lane_affinity_end_index != 255 && lane_affinity_end_index >= L) {
			lane_affinity_end_index = 255;
		}
		// The slot is a signed byte. From a length of 128 on, sint8(L) would be negative and the
		// test would throw out valid slots, hence the second condition.
		if (yield_until_index >= sint8(L) && L < 128) {
			yield_until_index = -1;
		}
	}
	if (v >= 100001) {
		file->rdwr_byte(tiles_overtaking);
		prev_tiles_overtaking = tiles_overtaking;
		// Not in the record, but derived as the opposite sign of tiles_overtaking.
		overtaking_diff = tiles_overtaking > 0 ? -1 : tiles_overtaking < 0 ? 1 : 0;
		refresh(tiles_overtaking, tiles_overtaking);
	}
	else if (file->is_loading()) {
		prev_tiles_overtaking = tiles_overtaking;
		tiles_overtaking = 0;
		overtaking_diff = 0;
	}
	if (edition >= 17) {
		file->rdwr_long(ms_traffic_jam);
		pos_prev.rdwr(file);
	}
	else if (file->is_loading()) {
		ms_traffic_jam = 0;
		pos_prev = koord3d::invalid;
	}
	// The speed is kept as it is on both sides, so that a save changes nothing and the loaded car goes on as the
	// saved one.
}

// Small operations

uint8 private_car_t::get_ring_length() const
{
	const uint8 L = karte_t::world ? uint8(karte_t::world->get_settings().citycar_max_look_forward) : 15;
	// A length of 0 would make idx_in_scope divide by zero.
	return L == 0 ? 1 : L;
}

uint8 private_car_t::idx_in_scope(uint8 i, sint32 k) const
{
	const sint32 L = get_ring_length();
	// The remainder keeps the sign of the dividend, so L is added and the remainder taken again:
	// with L = 10, i = 2 and k = -5, -3 becomes 7.
	return uint8(((sint32(i) + k) % L + L) % L);
}

uint16 private_car_t::get_speed_limit() const
{
	const grund_t *gr = karte_t::world->lookup(get_pos());
	const weg_t *road = gr ? gr->get_weg(road_wt) : nullptr;
	if (!road || !desc) {
		return 0;
	}
	// Converts the road's limit to the unit of topspeed: 50 becomes 640, which info turns back
	// into 50.
	const uint32 limit = uint32(road->get_max_speed()) * 64 / 5;
	return uint16(std::min<uint32>(desc->topspeed, limit));
}

void private_car_t::yield_lane_space()
{
	// The car yields up to the third slot ahead, and only if a tile is already planned there. The
	// speed limit of 256 below is 20 in the unit that info shows.
	const uint8 slot = idx_in_scope(route_index, 3);
	if (get_speed_limit() > 256 && route[slot] != koord3d::invalid) {
		yield_until_index = sint8(slot);
	}
}

void private_car_t::set_next_cross_lane(bool on)
{
	if (!on) {
		next_cross_lane = false;
		cross_lane_request_ticks = 0;
		return;
	}
	// A request that is still set keeps its first time, so asking again does not prolong it.
	if (next_cross_lane) {
		return;
	}
	const karte_t *world = karte_t::world;
	const uint32 now = world->get_ticks();
	const uint32 multiplier = uint32(std::max<sint32>(world->get_time_multiplier(), 1));
	// A time of 0 means no earlier request. With a multiplier of 16 a new one has to wait for more
	// than 10000 ticks, while get_next_cross_lane drops the old one after 8000, which leaves a
	// pause between two requests. The unsigned difference stays right when the ticks wrap round.
	if (cross_lane_request_ticks == 0 || now - cross_lane_request_ticks > 160000 / multiplier) {
		next_cross_lane = true;
		cross_lane_request_ticks = now;
	}
}

bool private_car_t::get_next_cross_lane()
{
	if (!next_cross_lane) {
		return false;
	}
	const karte_t *world = karte_t::world;
	const uint32 multiplier = uint32(std::max<sint32>(world->get_time_multiplier(), 1));
	if (world->get_ticks() - cross_lane_request_ticks > 128000 / multiplier) {
		// The time stays: a new request waits until the old one is old enough.
		next_cross_lane = false;
		return false;
	}
	return true;
}

void private_car_t::unreserve_all_tiles()
{
	const karte_t *world = karte_t::world;
	for (const koord3d &p : reserved_tiles) {
		const grund_t *gr = world ? world->lookup(p) : nullptr;
		// A tile may have lost its road since it was reserved; it is passed over, and the list is
		// emptied all the same.
		if (auto *road = gr ? static_cast<strasse_t *>(gr->get_weg(road_wt)) : nullptr) {
			road->unreserve(this);
		}
	}
	reserved_tiles.clear();
}

void private_car_t::calc_image()
{
	image = desc ? desc->get_image_id(ribi_t::dirs[direction]) : IMG_EMPTY;
}

void private_car_t::calc_disp_lane()
{
	const bool left = karte_t::world && karte_t::world->get_settings().drive_left;
	const ribi_t::ribi side =
	    left ? ribi_t::ribi(ribi_t::north | ribi_t::east) : ribi_t::ribi(ribi_t::south | ribi_t::west);
	// Pedestrians use lanes 0 and 4, so cars are ordered between the figures of the two sides.
	// With traffic on the right, a car heading south gets lane 1 and one heading north lane 3.
	set_disp_lane(direction & side ? 1 : 3);
}

void private_car_t::rotate90()
{
	vehicle_base_t::rotate90();
	const sint16 y_size = sint16(karte_t::world->get_size().y - 1);
	const uint8 L = get_ring_length();
	for (uint8 i = 0; i < L; i++) {
		// Unused slots are marked by the invalid position, which turning would make
		// unrecognisable.
		if (route[i] != koord3d::invalid) {
			route[i].rotate90(y_size);
		}
	}
	for (koord3d &p : reserved_tiles) {
		p.rotate90(y_size);
	}
	if (pos_prev != koord3d::invalid) {
		pos_prev.rotate90(y_size);
	}
	// Lane and image both follow from the direction, so they are worked out after the base class
	// has turned it.
	calc_disp_lane();
	calc_image();
}

void private_car_t::info(cbuffer_t &buf) const
{
	if (!desc) {
		return;
	}
	// Adding 31 before the division by 64 rounds to the nearest value: 639 gives 3226 / 64 = 50
	// instead of 49.
	buf.printf(translator::translate("%s\nspeed %i\nmax_speed %i\ndx:%i dy:%i"),
	    translator::translate(desc->get_name()), (current_speed * 5 + 31) / 64, (desc->topspeed * 5 + 31) / 64,
	    screen_dx, screen_dy);
	const char *author = desc->get_author_text();
	if (author && *author) {
		buf.append("\n");
		buf.printf(translator::translate("Constructed by %s"), author);
	}
}

void private_car_t::get_screen_offset(int &xoff, int &yoff, sint16 raster_width) const
{
	get_screen_offset(xoff, yoff, raster_width, false);
}

void private_car_t::get_screen_offset(int &xoff, int &yoff, sint16 raster_width, bool prev_based) const
{
	vehicle_base_t::get_screen_offset(xoff, yoff, raster_width);
	static constexpr sint8 driveleft_base_offsets[8][2] = {
	    {12, 6}, {-12, 6}, {0, 6}, {12, 0}, {-12, -6}, {12, -6}, {0, -6}, {-12, 0}};
	const uint8 d = ribi_t::dirs[direction];
	if (karte_t::world && karte_t::world->get_settings().drive_left) {
		// The table is made for tiles 64 pixels wide; at a width of 128 an offset of 12 becomes
		// 24.
		xoff += int(floor_div(driveleft_base_offsets[d][0] * raster_width, 64));
		yoff += int(floor_div(driveleft_base_offsets[d][1] * raster_width, 64));
	}
	// With prev_based the place is that of the lane before the last change, which refresh needs.
	const sint8 lane = prev_based ? prev_tiles_overtaking : tiles_overtaking;
	const int ox = int(floor_div(overtaking_base_offsets[d][0] * raster_width, 64));
	const int oy = int(floor_div(overtaking_base_offsets[d][1] * raster_width, 64));
	if (lane > 0) {
		xoff += ox;
		yoff += oy;
	}
	else if (lane < 0) {
		// A negative value shifts the car the opposite way by a fifth of the distance: an ox of 12
		// gives 2 pixels.
		xoff -= ox / 5;
		yoff -= oy / 5;
	}
}

void private_car_t::refresh(sint8 prev, sint8 current)
{
	// Only a change to or from 0 goes on; from 3 to 2 the car is drawn in the same place.
	if ((prev == 0) == (current == 0)) {
		return;
	}
	// The place of the lane left.
	int x = 0, y = 0;
	// The place comes from prev_tiles_overtaking and not from the parameter, so that field must
	// still hold the old lane when this is called.
	get_screen_offset(x, y, tile_raster_width, true);
	mark_image_dirty_at(get_image(), x, y);
	set_flag(dirty);
}
