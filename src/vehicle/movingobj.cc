/*
 * Keeps the kinds of wandering scenery and moves each object over the map tile by tile. sync_step
 * turns elapsed time into distance for do_drive; hop_check picks the tile after the next one and
 * hop carries out the move, so the path is planned two tiles ahead in next_pos and pos_after_next.
 * An object holds its kind as an index into movingobj_typen, so successfully_loaded has to fill
 * that list before an object is made.
 */
#include "vehicle/movingobj.h"

#include <algorithm>
#include <cassert>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "descriptor/desc_registry.h"
#include "obj/groundobj.h"
#include "player/velplayer.h"
#include "tpl/freelist.h"
#include "utils/cbuffer_t.h"
#include "utils/velrandom.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velplan.h"
#include "velworld.h"

bool movingobj_t::register_desc(groundobj_desc_t *desc)
{
	register_by_name(desc_table, "movingobj", desc);
	return true;
}

bool movingobj_t::successfully_loaded()
{
	movingobj_typen = number_by_name(desc_table);
	if (desc_table.empty()) {
		// With the null entry the list counts one, so a loaded object of unknown kind gets index 0
		// and get_desc returns null for it.
		movingobj_typen.append(nullptr);
		dbg->message("movingobj_t", "No movingobj found - feature disabled");
	}
	return true;
}

void movingobj_t::reset()
{
	desc_table.clear();
	movingobj_typen.clear();
}

const groundobj_desc_t *movingobj_t::random_movingobj_for_climate(climate cl)
{
	if (desc_table.empty() || movingobj_typen.empty()) {
		return nullptr;
	}
	const auto lives_in = [cl](const groundobj_desc_t *desc) { return desc && (desc->allowed_climates & (1u << cl)); };
	return groundobj_t::pick_by_weight(movingobj_typen, lives_in);
}

void *movingobj_t::operator new(size_t size)
{
	return freelist_t::gimme_map_node(size);
}

void movingobj_t::operator delete(void *node, size_t size)
{
	freelist_t::putback_map_node(size, node);
}

movingobj_t::movingobj_t(koord3d pos, const groundobj_desc_t *desc) : vehicle_base_t(pos)
{
	// Only the position in the list is stored, not the pointer, so the kind must already be in
	// movingobj_typen.
	const auto at = std::ranges::find(movingobj_typen, desc);
	assert(desc && at != movingobj_typen.end());
	type_index = uint8(at - movingobj_typen.begin());
	calc_set_direction(koord3d(0, 0, 0), koord3d(-1, 0, 0));
	calc_image();
	if (karte_t::world) {
		karte_t::world->sync_add(this);
	}
}

movingobj_t::movingobj_t(loadsave_t *file)
{
	rdwr(file);
	if (get_desc() && karte_t::world) {
		karte_t::world->sync_add(this);
	}
}

movingobj_t::~movingobj_t()
{
	if (karte_t::world) {
		karte_t::world->sync_remove(this);
	}
}

const groundobj_desc_t *movingobj_t::get_desc() const
{
	if (movingobj_typen.empty()) {
		return nullptr;
	}
	if (type_index >= movingobj_typen.get_count()) {
		dbg->fatal("vector_tpl<T>::[]", "%s: index out of bounds: %i not in 0..%d", "movingobj_t", type_index,
		    int(movingobj_typen.get_count()) - 1);
	}
	return movingobj_typen[type_index];
}

waytype_t movingobj_t::get_waytype() const
{
	const groundobj_desc_t *desc = get_desc();
	return desc ? waytype_t(desc->waytype) : ignore_wt;
}

bool movingobj_t::check_season(bool)
{
	const image_id old_image = image;
	calc_image();
	if (image != old_image) {
		set_flag(dirty);
	}
	return true;
}

void movingobj_t::calc_image()
{
	const groundobj_desc_t *desc = get_desc();
	const karte_t *w = karte_t::world;
	if (!desc || !w) {
		image = IMG_EMPTY;
		return;
	}
	// The number of seasons decides what an image row means. With two, the last is for snow; with
	// three, row 1 is for season 1 and row 2 for snow; from four on, the last is for snow and the
	// others share the year evenly.
	const uint32 n = desc->seasons;
	const planquadrat_t *plan = w->access(get_pos().get_2d());
	const bool snow = get_pos().z >= w->get_snowline() || (plan && plan->get_climate() == arctic_climate);
	uint32 season = 0;
	if (n == 2) {
		season = snow ? 1 : 0;
	}
	else if (n == 3) {
		season = snow ? 2 : (w->get_season() == 1 ? 1 : 0);
	}
	else if (n >= 4) {
		if (snow) {
			season = n - 1;
		}
		else {
			const uint32 m = uint32(w->get_current_month()) % 12;
			const uint32 shift = w->get_ticks_per_world_month_shift();
			// The eighth of the current month, 0 to 7, from the top three bits of the ticks within
			// the month. A month shift below 3 needs a left shift instead, as a negative shift
			// count is undefined.
			const uint32 e = (shift >= 3 ? w->get_ticks() >> (shift - 3) : w->get_ticks() << (3 - shift)) & 7;
			// Spreads the 96 eighths of a year over n - 1 rows. With n = 5, month 2 and e = 7 give
			// (24 * 4 - 1) / 96 = 0, and month 3 with e = 0 gives (25 * 4 - 1) / 96 = 1.
			season = ((m * 8 + e + 1) * (n - 1) - 1) / 96;
		}
	}
	image = desc->get_images().get_image_id(ribi_t::dirs[direction], season);
}

void movingobj_t::rotate90()
{
	vehicle_base_t::rotate90();
	// An invalid position must stay recognisable, so it is not turned.
	if (pos_after_next != koord3d::invalid && karte_t::world) {
		pos_after_next.rotate90(karte_t::world->get_size().y - 1);
	}
	calc_image();
}

void movingobj_t::cleanup(player_t *player)
{
	const groundobj_desc_t *desc = get_desc();
	player_t::book_construction_costs(player, desc ? -sint64(desc->price) : 0, get_pos().get_2d(), ignore_wt);
	mark_image_dirty(image, 0);
}

void movingobj_t::info(cbuffer_t &buf) const
{
	obj_t::info(buf);
	groundobj_t::info_text(get_desc(), buf);
}

void movingobj_t::show_info()
{
	if (env_t::tree_info) {
		obj_t::show_info();
	}
}

void movingobj_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "movingobj_t");
	obj_t::rdwr(file);
	sint32 dir = direction;
	file->rdwr_long(dir);
	if (file->is_loading()) {
		direction = ribi_t::ribi(dir & 15);
		screen_dx = dxdy[ribi_t::dirs[direction]][0];
		screen_dy = dxdy[ribi_t::dirs[direction]][1];
	}
	file->rdwr_byte(steps);
	file->rdwr_byte(last_step);
	next_pos.rdwr(file);
	koord after = pos_after_next.get_2d();
	after.rdwr(file);
	file->rdwr_short(hops_until_turn);
	if (file->is_saving()) {
		const groundobj_desc_t *desc = get_desc();
		const char *name = desc ? desc->get_name() : "";
		file->rdwr_str(name);
	}
	else {
		// The record holds no height for this position; 0 stands in until hop_check sets it again.
		pos_after_next = koord3d(after, 0);
		char name[128] = {};
		file->rdwr_str(name, sizeof(name));
		const groundobj_desc_t *desc = find_by_name(desc_table, name);
		if (desc) {
			// The record names the kind, because its index depends on which kinds are loaded. An
			// unknown name gets a random kind.
			type_index = uint8(desc->index);
		}
		else {
			type_index = movingobj_typen.empty() ? 0 : uint8(velrand(movingobj_typen.get_count()));
		}
		recalc_height = true;
	}
	// Cleared after saving too, so that the running object and the loaded one go on from the same
	// distance.
	weg_next = 0;
}

bool movingobj_t::check_next_tile(const grund_t *gr) const
{
	const groundobj_desc_t *desc = get_desc();
	if (!gr || !desc) {
		return false;
	}
	const planquadrat_t *plan = karte_t::world ? karte_t::world->access(gr->get_pos().get_2d()) : nullptr;
	const climate cl = plan ? plan->get_climate() : water_climate;
	if (!(desc->allowed_climates & (1u << cl))) {
		return false;
	}
	// Trees matter only to the ignore_wt and road_wt kinds below; the water and air cases do not
	// ask.
	const auto tree_allowed = [&] { return desc->trees_on_top || !gr->suche_obj(obj_t::baum); };
	switch (desc->waytype) {
	case ignore_wt:
		return gr->ist_natur() && slope_t::is_way(gr->get_grund_hang()) && tree_allowed();
	case road_wt: {
		if (gr->get_typ() != grund_t::boden || !slope_t::is_way(gr->get_grund_hang())) {
			return false;
		}
		if (!gr->hat_wege()) {
			return tree_allowed();
		}
		const weg_t *road = gr->get_weg(road_wt);
		if (!road || gr->has_two_ways() || road->hat_gehweg()) {
			return false;
		}
		return tree_allowed();
	}
	case water_wt:
		return gr->get_typ() == grund_t::wasser || gr->hat_weg(water_wt);
	case air_wt:
		return gr->get_typ() == grund_t::boden || gr->get_typ() == grund_t::wasser;
	default:
		return true;
	}
}

grund_t *movingobj_t::hop_check()
{
	karte_t *w = karte_t::world;
	if (!w) {
		return nullptr;
	}
	if (hops_until_turn > 0) {
		// A diagonal direction is measured from the current tile: from (5,5) with next_pos (5,4),
		// the step (1,-1) leads to (6,4), which is a neighbour of next_pos.
		const koord from = ribi_t::is_single(direction) ? next_pos.get_2d() : get_pos().get_2d();
		const grund_t *gr = w->lookup_surface(from + koord::from_ribi[direction]);
		if (check_next_tile(gr)) {
			pos_after_next = gr->get_pos();
			hops_until_turn--;
			return w->lookup(next_pos);
		}
		// The way straight on is blocked, so a new direction is drawn at once.
		hops_until_turn = 0;
	}
	const groundobj_desc_t *desc = get_desc();
	const uint32 speed = desc ? desc->speed : 0;
	hops_until_turn = uint16(velrand(((speed * 5 + 31) / 64) / 3));
	const grund_t *candidates[4];
	uint32 count = 0;
	for (const koord &dir : koord::nsew) {
		const grund_t *gr = w->lookup_surface(next_pos.get_2d() + dir);
		// The tile the object stands on is left out, so it turns back only when no other neighbour
		// will do.
		if (check_next_tile(gr) && gr->get_pos().get_2d() != get_pos().get_2d()) {
			candidates[count++] = gr;
		}
	}
	pos_after_next = count == 0 ? get_pos() : candidates[velrand(count)]->get_pos();
	return w->lookup(next_pos);
}

void movingobj_t::hop(grund_t *gr)
{
	leave_tile();
	if (next_pos.get_2d() == get_pos().get_2d()) {
		direction = ribi_t::backward(direction);
		screen_dx = sint8(-screen_dx);
		screen_dy = sint8(-screen_dy);
		calc_image();
	}
	else {
		const ribi_t::ribi old_direction = direction;
		// Must run before set_pos, as the direction spans two tiles, from the one being left to
		// the one after next. A corner gives a diagonal this way.
		calc_set_direction(get_pos(), pos_after_next);
		if (direction != old_direction) {
			calc_image();
		}
	}
	if (next_pos != get_pos()) {
		set_pos(next_pos);
		set_flag(dirty);
	}
	enter_tile(gr);
	next_pos = pos_after_next;
}

sync_steppable::sync_result movingobj_t::sync_step(uint32 delta_t)
{
	const groundobj_desc_t *desc = get_desc();
	weg_next += delta_t * (desc ? desc->speed : 0);
	// Distance that do_drive did not use stays for the next step.
	weg_next -= do_drive(weg_next);
	return SYNC_OK;
}
