/*
 * Places pedestrians on roads, walks them from tile to tile for a limited time and draws them on
 * one side of the road. build_timeline_list has to fill list_timeline before
 * generate_pedestrians_at can place a figure. sync_step counts the time down and drives, hop_check
 * ends the walk where the road is gone, and hop chooses the next tile and the side. on_left,
 * steps_offset and ped_offset carry that choice from hop to get_screen_offset.
 */
#include "vehicle/velpeople.h"

#include <cstring>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "descriptor/desc_registry.h"
#include "utils/cbuffer_t.h"
#include "utils/velrandom.h"
#include "vehicle/velvehicle_internal.h"
#include "veldebug.h"
#include "velworld.h"

using namespace vehicle_detail;

bool pedestrian_t::register_desc(const pedestrian_desc_t *desc)
{
	register_by_name(table, "pedestrian", desc);
	return true;
}

bool pedestrian_t::successfully_loaded()
{
	if (table.empty()) {
		dbg->message("pedestrian_t", "No pedestrians found - feature disabled");
	}
	return true;
}

void pedestrian_t::reset()
{
	table.clear();
	list_timeline.clear();
}

void pedestrian_t::build_timeline_list(karte_t *world)
{
	list_timeline.clear();
	const bool timeline = world && world->get_settings().use_timeline != 0;
	const uint16 month = world ? uint16(world->get_current_month()) : 0;
	vector_tpl<const pedestrian_desc_t *> available;
	// Date and then name give an order that does not depend on the hash table, so the same random
	// number picks the same kind.
	const auto before = [](const pedestrian_desc_t *a, const pedestrian_desc_t *b) {
		return a->intro_date != b->intro_date ? a->intro_date < b->intro_date
		                                      : strcmp(a->get_name(), b->get_name()) < 0;
	};
	for (const auto &[name, desc] : table) {
		(void)name;
		if (timeline && !(desc->intro_date <= month && month < desc->retire_date)) {
			continue;
		}
		const auto at = std::upper_bound(available.begin(), available.end(), desc, before);
		available.insert_at(uint32(at - available.begin()), desc);
	}
	for (const pedestrian_desc_t *desc : available) {
		list_timeline.append(desc, desc->distribution_weight);
	}
}

int pedestrian_t::generate_pedestrians_at(koord3d pos, int count)
{
	if (list_timeline.empty() || !karte_t::world) {
		return count;
	}
	grund_t *gr = karte_t::world->lookup(pos);
	const weg_t *road = gr ? gr->get_weg(road_wt) : nullptr;
	if (!road || !ribi_t::is_twoway(road->get_ribi_unmasked())) {
		return count;
	}
	for (int i = 0; i < 4 && count > 0; i++) {
		auto *walker = new pedestrian_t(gr);
		if (!gr->obj_add(walker)) {
			walker->set_flag(not_on_map);
			// The destructor takes a figure with time left out of the sync list, which this one
			// has not joined.
			walker->time_to_life = 0;
			delete walker;
			break;
		}
		walker->calc_height(gr);
		// The largest lead is 3 * 1536 = 4608 ticks, less than the shortest walking time of 6000,
		// so the lead alone does not use up a figure's time.
		if (i > 0) {
			// Spread along the road so that the figures of one call do not stand on each other.
			walker->sync_step(uint32(i) * 1536);
		}
		karte_t::world->sync_add(walker);
		count--;
	}
	return count;
}

pedestrian_t::pedestrian_t(grund_t *gr) : road_user_t(gr, uint16(velrand(65535)))
{
	desc = list_timeline.empty() ? nullptr : pick_any_weighted(list_timeline);
	animation_steps = 0;
	steps_offset = 0;
	on_left = velrand(2) != 0;
	time_to_life = strecke[velrand(8)];
	ped_offset = desc ? desc->offset : 20;
	calc_image();
	calc_disp_lane();
}

pedestrian_t::pedestrian_t(loadsave_t *file)
{
	rdwr(file);
	if (desc) {
		// The offset is not in the record and comes from the kind.
		ped_offset = desc->offset;
		karte_t::world->sync_add(this);
	}
}

pedestrian_t::~pedestrian_t()
{
	if (time_to_life > 0 && karte_t::world) {
		karte_t::world->sync_remove(this);
	}
	mark_image_dirty(get_image(), 0);
}

void pedestrian_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "fussgaenger_t");
	road_user_t::rdwr(file);
	if (file->is_saving()) {
		const char *name = desc ? desc->get_name() : "";
		file->rdwr_str(name);
	}
	else {
		char name[256] = {};
		file->rdwr_str(name, sizeof(name));
		desc = find_by_name(table, name);
		// Without a kind to fall back on, desc stays null and the loading constructor leaves the
		// figure out of the sync list.
		if (!desc && !list_timeline.empty()) {
			desc = pick_any_weighted(list_timeline);
		}
	}
	const uint32 v = file->get_version_number();
	if (file->is_loading() && v < 89004) {
		time_to_life = strecke[velrand(8)];
	}
	if (v >= 120006) {
		file->rdwr_short(steps_offset);
		file->rdwr_bool(on_left);
	}
	if (file->is_loading()) {
		animation_steps = 0;
		calc_disp_lane();
	}
}

void pedestrian_t::info(cbuffer_t &buf) const
{
	buf.append(translator::translate("Kein Besitzer\n"));
	const char *author = desc ? desc->get_author_text() : nullptr;
	if (author && *author) {
		buf.printf(translator::translate("Constructed by %s"), author);
	}
}

void pedestrian_t::calc_disp_lane()
{
	const ribi_t::ribi side =
	    on_left ? ribi_t::ribi(ribi_t::north | ribi_t::east) : ribi_t::ribi(ribi_t::south | ribi_t::west);
	// One matching bit is enough for a diagonal: a figure on the right heading southeast has the
	// south bit and gets lane 0.
	set_disp_lane(direction & side ? 0 : 4);
}

void pedestrian_t::rotate90()
{
	vehicle_base_t::rotate90();
	calc_disp_lane();
	calc_image();
}

void pedestrian_t::calc_image()
{
	image = desc ? desc->get_image_id(ribi_t::dirs[direction], 0) : IMG_EMPTY;
}

image_id pedestrian_t::get_image() const
{
	if (!desc || desc->steps_per_frame == 0) {
		return image;
	}
	const image_list_t &frames = desc->get_frames(ribi_t::dirs[direction]);
	if (frames.get_count() == 0) {
		return IMG_EMPTY;
	}
	// With steps 100, animation_steps 20, 16 steps per frame and 8 frames this is 120 / 16 % 8 =
	// 7.
	const uint32 frame = (uint32(steps) + animation_steps) / desc->steps_per_frame % frames.get_count();
	return frames.get_image_id(frame);
}

sync_steppable::sync_result pedestrian_t::sync_step(uint32 delta_t)
{
	if (time_to_life <= 0) {
		return SYNC_DELETE;
	}
	time_to_life -= sint32(delta_t);
	if (time_to_life > 0) {
		weg_next += 128 * delta_t;
		weg_next -= do_drive(weg_next);
	}
	// Asked again, because hop_check sets the time to 0 when the road ahead is gone.
	return time_to_life > 0 ? SYNC_OK : SYNC_DELETE;
}

grund_t *pedestrian_t::hop_check()
{
	grund_t *gr = next_pos == koord3d::invalid ? nullptr : karte_t::world->lookup(next_pos);
	if (gr && gr->hat_weg(road_wt)) {
		return gr;
	}
	time_to_life = 0;
	return nullptr;
}

void pedestrian_t::hop(grund_t *gr)
{
	const koord3d from = get_pos();
	leave_tile();
	set_pos(gr->get_pos());
	const koord3d here = gr->get_pos();
	// A diagonal direction has two bits, so the direction of travel is then taken from the step
	// just made.
	const ribi_t::ribi travel = ribi_t::is_single(direction) ? direction : ribi_type(here.get_2d() - from.get_2d());
	const ribi_t::ribi candidates = ribi_t::ribi(gr->get_weg_ribi(road_wt) & ~ribi_t::backward(travel));
	const uint32 r = ribi_t::is_single(candidates) ? 0 : velrand(4);
	ribi_t::ribi chosen = ribi_t::none;
	grund_t *to = nullptr;
	for (uint32 i = 0; i < 4; i++) {
		// Tries all four directions from a random start, so r = 3 gives the order 3, 0, 1, 2. The
		// first one allowed and connected wins.
		const ribi_t::ribi d = ribi_t::nsew[(r + i) % 4];
		if ((candidates & d) && gr->get_neighbour(to, road_wt, d)) {
			chosen = d;
			break;
		}
	}
	steps_offset = 0;
	if (chosen == ribi_t::none) {
		// A dead end: back the way it came, on the other side of the road.
		next_pos = from;
		calc_set_direction(here, from);
		// With ped_offset 20 the offset is 236 and last_step 20, so steps 0 to 20 are drawn as 236
		// to 256, the last stretch of the tile.
		steps_offset = uint16(256 - ped_offset);
		last_step = uint8(ped_offset);
		on_left = !on_left;
	}
	else {
		next_pos = to->get_pos();
		const ribi_t::ribi own_side = on_left ? rotate_ccw(travel) : rotate_cw(travel);
		if (chosen != travel && chosen == own_side) {
			// A turn towards the figure's own side cuts the corner on a diagonal from the old tile
			// to the next. The factor 181 / 128 is about the square root of 2: a ped_offset of 20
			// becomes 28.
			calc_set_direction(from, next_pos);
			last_step = uint8(ped_offset * 181 / 128);
		}
		else {
			if (chosen != travel) {
				// Turning away from its own side, the figure goes on along the other side of the
				// new road.
				on_left = !on_left;
			}
			calc_set_direction(here, next_pos);
		}
	}
	// The object list keeps movers ordered by lane, so the lane must be known when the figure joins it.
	calc_disp_lane();
	enter_tile(gr);
	const uint16 spf = desc ? desc->steps_per_frame : 0;
	const uint16 frames = desc && spf ? desc->get_frames(ribi_t::dirs[direction]).get_count() : 0;
	const uint16 cycle = uint16(frames * spf);
	// Carries the walk cycle over the tile edge instead of restarting it. Without frames the cycle
	// is 0 and must not be a divisor.
	animation_steps = cycle ? uint16((animation_steps + 1 + last_step) % cycle) : 0;
	calc_image();
}

void pedestrian_t::get_screen_offset(int &xoff, int &yoff, sint16 raster_width) const
{
	sint32 d = (sint32(steps) + steps_offset) * raster_width;
	if (screen_dx != 0 && screen_dy != 0) {
		// Dropping the fraction keeps x and y in step on whole pixels: at width 64, 20 steps give
		// 1280, which becomes 1024, a factor of exactly 1.
		d &= ~1023;
	}
	else {
		d = d * diagonal_multiplier / 1024;
	}
	xoff += (screen_dx * d) >> 10;
	yoff += ((screen_dy * d) >> 10) + get_hoff(raster_width) / 64;
	if (on_left) {
		// Shifts the figure across the road. At ped_offset 20 and width 64, s is 13312; heading
		// north with dx 2 and dy -1, that moves it 26 pixels left and 13 up.
		sint32 s = ((256 - 2 * sint32(ped_offset)) * raster_width) & ~1023;
		if (!(screen_dx != 0 && screen_dy != 0)) {
			s /= 2;
		}
		xoff += (screen_dy * 2 * s) >> 10;
		yoff -= (screen_dx * s) >> 11;
	}
}
