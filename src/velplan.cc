/*
 * Keeps the grounds stacked on one map square, loads, saves, converts and draws them, and keeps
 * the list of stations that reach the square. A single ground hangs directly on data.one; from two
 * on, data.many is an owned array with the surface at entry 0 and the extra grounds behind it in
 * rising height, so ground_size has to be looked at before either pointer is used. Adding,
 * removing and replacing a ground keep that form, and loading, terrain changes and water
 * correction go through them or through kartenboden_setzen. The station array is found by an index
 * into a table shared by the squares, and its order normally follows the distance to each
 * station's nearest tile.
 */
#include "velplan.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

#include "boden/boden.h"
#include "boden/brueckenboden.h"
#include "boden/fundament.h"
#include "boden/monorailboden.h"
#include "boden/tunnelboden.h"
#include "boden/wasser.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "descriptor/factory_desc.h"
#include "descriptor/ground_desc.h"
#include "display/velgraph16.h"
#include "gui/minimap.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "utils/log.h"
#include "utils/velrandom.h"
#include "veldebug.h"
#include "velfab.h"
#include "velhalt.h"
#include "veltool.h"
#include "velworld.h"

// Stage 0 asks for the ground itself and later stages for what its object list needs. Stage 1
// already reads through data.one, so it gains only if stage 0 ran some time before. Squares with
// several grounds are passed over, as their array would have to be read first.
void planquadrat_t::prefetch(int stage) const
{
	if (ground_size != 1) {
		return;
	}
	if (stage == 0) {
		objlist_t::prefetch_bytes(data.one, sizeof(grund_t));
	}
	else {
		data.one->get_objlist().prefetch(stage - 1);
	}
}

// Hands the grounds to the callback from the top down, the surface last, and leaves an empty
// square without stations. The callback must dispose of each ground, because the square keeps no
// pointer to it afterwards.
template <class Remove>
void planquadrat_t::remove_grounds(Remove &&remove)
{
	// Each extra ground is unlisted before it goes, so that its objects do not find it, and the square stays a
	// valid list of the grounds left meanwhile: the objects' removal asks it for grounds by height.
	while (ground_size > 1) {
		grund_t *top = data.many[ground_size - 1];
		// Going from two grounds to one changes the storage form, so the surface is read out of
		// the array before the array is freed. The count falls only after that, and the callback
		// then sees a valid single ground.
		if (ground_size == 2) {
			grund_t *surface = data.many[0];
			delete[] data.many;
			data.one = surface;
		}
		ground_size--;
		remove(top);
	}
	// The surface is still listed while it is being removed, unlike the extra grounds; the pointer
	// and the count are reset afterwards.
	if (data.one) {
		remove(data.one);
	}
	data.one = nullptr;
	ground_size = 0;
	clear_halt_list();
}

void planquadrat_t::clear()
{
	remove_grounds([](grund_t *gr) { delete gr; });
}

// Goes through the grounds as clear() does, but gives them to grund_t::drop_for_restart and
// returns the sum of its results.
size_t planquadrat_t::drop_for_restart()
{
	size_t dropped = 0;
	remove_grounds([&dropped](grund_t *gr) { dropped += grund_t::drop_for_restart(gr); });
	return dropped;
}

// Handles only a square with one ground and no station array, and returns 0 for the rest without
// touching them. A 0 from the ground also means that it stays with the square, so the pointer is
// forgotten only after another result.
size_t planquadrat_t::drop_scenery_for_restart()
{
	// The station arrays lie in one table for all squares.
	if (ground_size != 1 || halt_list_index != 0) {
		return 0;
	}
	const size_t dropped = grund_t::drop_scenery_for_restart(data.one);
	if (dropped) {
		data.one = nullptr;
		ground_size = 0;
		halt_list_count = 0;
	}
	return dropped;
}

void planquadrat_t::clear_halt_list()
{
	// Most squares have none, and the table lies elsewhere in memory.
	if (halt_list_index) {
		// The array goes first, since set_halt_list(nullptr) gives up the index by which
		// halt_list() finds it.
		delete[] halt_list();
		set_halt_list(nullptr);
	}
	halt_list_count = 0;
}

// Station arrays stay where they are in the shared table; only the indices change sides. A new
// member of the square has to be added here too, or it would stay behind.
void swap(planquadrat_t &a, planquadrat_t &b)
{
	std::swap(a.halt_list_index, b.halt_list_index);
	std::swap(a.ground_size, b.ground_size);
	std::swap(a.halt_list_count, b.halt_list_count);
	std::swap(a.climate_data, b.climate_data);
	std::swap(a.data, b.data);
}

// Looks from the surface upwards through the array and returns the first match. An empty square
// falls through to the loop, which then does not run, and gives null.
grund_t *planquadrat_t::get_boden_in_hoehe(sint16 z) const
{
	if (ground_size == 1) {
		return data.one->get_hoehe() == z ? data.one : nullptr;
	}
	for (uint8 i = 0; i < ground_size; i++) {
		if (data.many[i]->get_hoehe() == z) {
			return data.many[i];
		}
	}
	return nullptr;
}

// Asks the object list of each ground in turn, so it does not depend on the position stored in the
// object. Null means that no ground here lists it.
grund_t *planquadrat_t::get_boden_von_obj(obj_t *obj) const
{
	for (uint8 i = 0; i < ground_size; i++) {
		grund_t *gr = get_boden_bei(i);
		if (gr->get_objlist().ist_da(obj)) {
			return gr;
		}
	}
	return nullptr;
}

namespace {

/// Squares read or made on the map-band threads are painted when the whole map is.
void repaint_map_pixel(koord k)
{
	if (!(get_random_mode() & (LOAD_RANDOM | MAP_CREATE_RANDOM))) {
		minimap_t::get_instance()->calc_map_pixel(k);
	}
}

} // namespace

// Takes ownership of the ground if there is room for it; a ground that is turned away with a
// warning is neither listed nor deleted. Nothing is returned, so a caller learns of it by
// comparing the count before and after, as rdwr() does. On an empty square the ground becomes the
// surface.
void planquadrat_t::boden_hinzufuegen(grund_t *bd)
{
	assert(!bd->ist_karten_boden());
	if (ground_size == 0) {
		data.one = bd;
		ground_size = 1;
		bd->set_flag(grund_t::is_kartenboden);
		return;
	}
	if (ground_size == 1) {
		if (data.one->get_hoehe() == bd->get_hoehe()) {
			dbg->warning("planquadrat_t::boden_hinzufuegen()", "addition ground %s at (%i,%i,%i) will be ignored!",
			    bd->get_name(), bd->get_pos().x, bd->get_pos().y, bd->get_hoehe());
			return;
		}
		grund_t **grounds = new grund_t *[2];
		grounds[0] = data.one;
		grounds[1] = bd;
		data.many = grounds;
		ground_size = 2;
		repaint_map_pixel(bd->get_pos().get_2d());
		return;
	}
	// The search starts at 1 because the surface keeps entry 0 whatever its height. With a surface
	// at 0 and extra grounds at -1 and 2, a ground at 1 stops the loop at i = 2 and the array
	// becomes 0, -1, 1, 2.
	uint8 i = 1;
	for (; i < ground_size; i++) {
		if (data.many[i]->get_hoehe() == bd->get_hoehe()) {
			dbg->warning("planquadrat_t::boden_hinzufuegen()", "addition ground %s at (%i,%i,%i) will be ignored!",
			    bd->get_name(), bd->get_pos().x, bd->get_pos().y, bd->get_hoehe());
			return;
		}
		if (data.many[i]->get_hoehe() > bd->get_hoehe()) {
			break;
		}
	}
	// One more would make 256 grounds, a count that the uint8 loop indices used here can never
	// reach.
	if (ground_size == 255) {
		dbg->warning("planquadrat_t::boden_hinzufuegen()", "no room for a ground at height %i", bd->get_hoehe());
		return;
	}
	grund_t **grounds = new grund_t *[ground_size + 1];
	std::copy_n(data.many, i, grounds);
	grounds[i] = bd;
	std::copy(data.many + i, data.many + ground_size, grounds + i + 1);
	delete[] data.many;
	data.many = grounds;
	ground_size++;
	repaint_map_pixel(bd->get_pos().get_2d());
}

// Only unlists the ground; deleting it is left to the caller. The surface cannot be removed this
// way, which the asserts check together with the ground being listed at all. When two grounds
// become one, the array is given up for data.one.
bool planquadrat_t::boden_entfernen(grund_t *bd)
{
	assert(!bd->ist_karten_boden() && ground_size > 1);
	uint8 i = 1;
	while (i < ground_size && data.many[i] != bd) {
		i++;
	}
	assert(i < ground_size);
	if (ground_size == 2) {
		grund_t *surface = data.many[0];
		delete[] data.many;
		data.one = surface;
		ground_size = 1;
		return true;
	}
	grund_t **grounds = new grund_t *[ground_size - 1];
	std::copy_n(data.many, i, grounds);
	std::copy(data.many + i + 1, data.many + ground_size, grounds + i);
	delete[] data.many;
	data.many = grounds;
	ground_size--;
	return true;
}

// Takes ownership of the new surface. A surface already there is deleted by boden_ersetzen, so
// pointers to it are dead after this call. With startup set, image and map pixel are left to the
// caller.
void planquadrat_t::kartenboden_setzen(grund_t *bd, bool startup)
{
	assert(bd);
	if (grund_t *old = get_kartenboden()) {
		// The old ground's text and objects go to the new one.
		boden_ersetzen(old, bd);
	}
	else {
		data.one = bd;
		ground_size = 1;
		bd->set_flag(grund_t::is_kartenboden);
	}
	if (!startup) {
		bd->calc_image();
		repaint_map_pixel(bd->get_pos().get_2d());
	}
}

void planquadrat_t::kartenboden_loeschen()
{
	assert(ground_size == 1);
	// The square is already empty when the ground is destroyed, so whatever its destruction looks
	// up finds no ground here.
	grund_t *old = data.one;
	data.one = nullptr;
	ground_size = 0;
	delete old;
}

// Puts the new ground into the slot of the old one, moves text, objects and way flags over, and
// deletes the old ground last. The new ground must not belong to a station yet. Whether it is
// flagged as the surface follows from the slot: entry 0 is, the others are not.
void planquadrat_t::boden_ersetzen(grund_t *alt, grund_t *neu)
{
	assert(alt && neu && !neu->is_halt());
	if (ground_size <= 1) {
		assert(data.one == alt || ground_size == 0);
		data.one = neu;
		ground_size = 1;
		neu->set_flag(grund_t::is_kartenboden);
	}
	else {
		uint8 i = 0;
		while (i < ground_size && data.many[i] != alt) {
			i++;
		}
		assert(i < ground_size);
		data.many[i] = neu;
		if (i == 0) {
			neu->set_flag(grund_t::is_kartenboden);
		}
		else {
			neu->clear_flag(grund_t::is_kartenboden);
		}
	}
	if (alt->get_flag(grund_t::has_text)) {
		// The text is copied first, because the returned pointer need not stay valid once the old
		// ground's text is cleared.
		const std::string text = alt->get_text();
		alt->set_text(nullptr);
		neu->set_text(text.c_str());
	}
	// Emptying the old list lets the objects outlive the old ground. They are taken from the end,
	// and obj_add places each one anew.
	while (obj_t *obj = alt->get_objlist().remove_last()) {
		neu->obj_add(obj);
	}
	// The ways went along, and the flags are what finds them.
	for (const grund_t::flag_values way_flag : {grund_t::has_way1, grund_t::has_way2}) {
		alt->get_flag(way_flag) ? neu->set_flag(way_flag) : neu->clear_flag(way_flag);
	}
	delete alt;
}

// A square is stored as a type id and a record for each ground, closed by the id -1. Saving starts
// with the surface, and loading relies on that, as the first ground read becomes the surface.
void planquadrat_t::rdwr(loadsave_t *file, koord pos)
{
	xml_tag_t tag(file, "planquadrat_t");
	if (file->is_saving()) {
		for (uint8 i = 0; i < ground_size; i++) {
			grund_t *gr = get_boden_bei(i);
			file->wr_obj_id(gr->get_typ());
			gr->rdwr(file);
		}
		file->wr_obj_id(-1);
		return;
	}
	karte_t *const world = karte_t::world;
	sint8 grid_height = 0;
	for (sint16 id = file->rd_obj_id(); id != -1 && !file->has_error(); id = file->rd_obj_id()) {
		// The grounds above the surface leave the grid height that the surface gave; most squares have none.
		if (ground_size == 1) {
			grid_height = world->get_grid_hgt(pos);
		}
		// A square noted as scenery may hold one ground only, land or water, which is also what
		// is_plain_scenery() demands.
		if (file->get_scenery_reading() && (ground_size != 0 || (id != grund_t::boden && id != grund_t::wasser))) {
			file->report_corrupt("planquadrat_t::rdwr()", "ground type %d among the squares noted as scenery", id);
			return;
		}
		grund_t *gr = nullptr;
		switch (id) {
			case grund_t::boden:
				gr = new boden_t(file, pos);
				break;
			case grund_t::wasser:
				gr = new wasser_t(koord3d(pos, 0));
				gr->rdwr(file);
				break;
			case grund_t::fundament:
				gr = new fundament_t(file, pos);
				break;
			case grund_t::tunnelboden:
				gr = new tunnelboden_t(koord3d(pos, 0), slope_t::flat);
				gr->rdwr(file);
				break;
			case grund_t::brueckenboden:
				gr = new brueckenboden_t(koord3d(pos, 0), slope_t::flat, slope_t::flat);
				gr->rdwr(file);
				break;
			case grund_t::monorailboden:
				gr = new monorailboden_t(koord3d(pos, 0), slope_t::flat);
				gr->rdwr(file);
				break;
			default:
				// The stream gives nothing more once it has an error, so the load stops here.
				file->report_corrupt("planquadrat_t::rdwr()", "Error while loading game: Unknown ground type '%d'", id);
				return;
		}
		if (gr->get_typ() == grund_t::fundament && !gr->suche_obj(obj_t::gebaeude)) {
			// A foundation without its building is plain land.
			grund_t *plain = new boden_t(gr->get_pos(), slope_t::flat);
			// Here only the flag changes hands, whereas boden_ersetzen sets the text itself again.
			if (gr->get_flag(grund_t::has_text)) {
				plain->set_flag(grund_t::has_text);
				gr->clear_flag(grund_t::has_text);
			}
			while (obj_t *obj = gr->get_objlist().remove_last()) {
				plain->obj_add(obj);
			}
			delete gr;
			gr = plain;
		}
		if (ground_size == 0) {
			data.one = gr;
			ground_size = 1;
			gr->set_flag(grund_t::is_kartenboden);
		}
		else {
			gr->clear_flag(grund_t::is_kartenboden);
			// An unchanged count shows that the ground was turned away. It then belongs to nobody
			// and is deleted here.
			const uint8 before = ground_size;
			boden_hinzufuegen(gr);
			if (ground_size == before) {
				delete gr;
			}
			// Restored after every extra ground, dropped ones included, so the surface's height
			// holds whatever reading the others did to the grid.
			world->set_grid_hgt(pos, grid_height);
		}
	}
}

// True for a single land or water ground without text or ways that carries nothing but trees and
// ground objects. One label or building among the trees is enough for false; an empty object list
// passes.
bool planquadrat_t::is_plain_scenery() const
{
	if (ground_size != 1) {
		return false;
	}
	const grund_t *gr = data.one;
	if ((gr->get_typ() != grund_t::boden && gr->get_typ() != grund_t::wasser) || gr->get_flag(grund_t::has_text) ||
	    gr->hat_wege()) {
		return false;
	}
	const objlist_t &objects = gr->get_objlist();
	for (uint8 i = 0; i < objects.get_top(); i++) {
		if (const obj_t::typ type = objects.bei(i)->get_typ(); type != obj_t::baum && type != obj_t::groundobj) {
			return false;
		}
	}
	return true;
}

// The object lists are asked in either case, but they get true only for a change of season alone.
// When the snow line moves as well, the ground images are recalculated and the lists get false.
void planquadrat_t::check_season_snowline(bool season_change, bool snowline_change)
{
	for (uint8 i = 0; i < ground_size; i++) {
		grund_t *gr = get_boden_bei(i);
		if (snowline_change) {
			gr->calc_image_internal(true);
		}
		gr->get_objlist().check_season(season_change && !snowline_change);
	}
}

namespace {

/// The height of the highest corner, for deciding between land and water.
sint8 top_height(const grund_t *gr, bool with_double)
{
	const slope_t::type s = gr->get_grund_hang();
	if (s == slope_t::flat) {
		return gr->get_hoehe();
	}
	if (with_double) {
		return gr->get_hoehe() + 1 + (slope_t::is_doubles(s) ? 1 : 0);
	}
	// Slopes hold one base-3 digit per corner, as composed in correct_water(). At height 0, slope
	// 4 (both south corners one up) gives 1, and slope 8 (both two up) gives 2.
	return gr->get_hoehe() + (s % 8 == 0 ? 2 : 1);
}

// Called after a square changed between land and water, so that the water squares on its four
// sides calculate their images again. The null test covers neighbours without a surface.
void recalc_water_neighbour_images(koord k)
{
	for (const koord d : koord::nsew) {
		if (grund_t *gr = karte_t::world->lookup_surface(k + d); gr && gr->is_water()) {
			gr->calc_image();
		}
	}
}

} // namespace

// Clears the objects from get_first_obj_index() on and turns land into water once its highest
// corner is no longer above the water. With water at 0, height -2 and slope 4 the top is -1, so
// the square floods; a flat square at exactly 0 floods too.
void planquadrat_t::abgesenkt()
{
	grund_t *gr = get_kartenboden();
	if (!gr) {
		return;
	}
	// Read before the exchange, since the old ground is deleted by it and the water ground is made
	// without a slope.
	const slope_t::type slope = gr->get_grund_hang();
	gr->get_objlist().loesche_alle(nullptr, gr->get_first_obj_index());
	const koord k = gr->get_pos().get_2d();
	if (top_height(gr, false) <= karte_t::world->get_water_hgt(k) && !gr->is_water()) {
		gr = new wasser_t(gr->get_pos());
		kartenboden_setzen(gr, false);
		recalc_water_neighbour_images(k);
	}
	else {
		repaint_map_pixel(k);
	}
	gr->set_grund_hang(slope);
}

// The counterpart of abgesenkt(), with a different answer at the water line: flat water at exactly
// the water height becomes land here, while flat land at that height becomes water there.
void planquadrat_t::angehoben()
{
	grund_t *gr = get_kartenboden();
	if (!gr) {
		return;
	}
	const slope_t::type slope = gr->get_grund_hang();
	gr->get_objlist().loesche_alle(nullptr, gr->get_first_obj_index());
	const koord k = gr->get_pos().get_2d();
	const sint8 water = karte_t::world->get_water_hgt(k);
	if (gr->is_water() && top_height(gr, false) > water) {
		kartenboden_setzen(new boden_t(gr->get_pos(), slope), false);
		recalc_water_neighbour_images(k);
	}
	else if (gr->is_water() && slope == slope_t::flat && gr->get_hoehe() == water) {
		kartenboden_setzen(new boden_t(gr->get_pos(), slope_t::flat), false);
		recalc_water_neighbour_images(k);
	}
	else {
		repaint_map_pixel(k);
	}
}

// Brings the kind and height of the surface into line with the water height of the square. Without
// images, a replaced ground is set as at startup, and its image is the caller's business.
void planquadrat_t::correct_water(bool images)
{
	grund_t *gr = get_kartenboden();
	assert(gr);
	const koord k = gr->get_pos().get_2d();
	karte_t *const world = karte_t::world;
	const sint8 water = world->get_water_hgt(k);
	const sint8 top = top_height(gr, true);
	if (top <= water && !gr->is_water()) {
		gr = new wasser_t(koord3d(k, water));
		kartenboden_setzen(gr, !images);
	}
	else if (top > water && gr->is_water()) {
		gr = new boden_t(gr->get_pos(), gr->get_disp_slope());
		kartenboden_setzen(gr, !images);
	}
	else if (gr->is_water() && gr->get_hoehe() != water) {
		gr->set_hoehe(water);
	}
	// Land that reaches below the water but has a corner above it is cut off at the water line:
	// corners under water are lifted to it and the slope is built again. With water at 0 and
	// corners sw -1, se 1, ne 1, nw 0, the digits are 0, 1, 1, 0 and the slope is 3 + 9 = 12 at
	// height 0. The grid point k itself is the north-west corner.
	if (!gr->is_water() && gr->get_disp_height() < water && world->max_hgt(k) > water) {
		const sint8 sw = std::max<sint8>(world->get_grid_hgt(k + koord(0, 1)), water) - water;
		const sint8 se = std::max<sint8>(world->get_grid_hgt(k + koord(1, 1)), water) - water;
		const sint8 ne = std::max<sint8>(world->get_grid_hgt(k + koord(1, 0)), water) - water;
		const sint8 nw = std::max<sint8>(world->get_grid_hgt(k), water) - water;
		gr->set_hoehe(water);
		gr->set_grund_hang(sw + 3 * se + 9 * ne + 27 * nw);
	}
}

// Draws from back to front: extra grounds up to the surface's height, then the surface's objects,
// then the grounds above. The index i runs on through all three steps, so no extra ground is drawn
// twice.
void planquadrat_t::display_obj(sint16 xpos, sint16 ypos, sint16 raster_tile_width, bool is_global, sint8 hmin,
    sint8 hmax, sint8 clip_num) const
{
	grund_t *gr0 = get_kartenboden();
	if (!gr0) {
		return;
	}
	if (gr0->get_flag(grund_t::dirty)) {
		gr0->get_objlist().set_all_dirty();
	}
	const sint8 h0 = gr0->get_disp_height();
	auto y_at = [&](const grund_t *gr) {
		const sint32 dz = (gr->get_hoehe() - h0) * raster_tile_width * env_t::pak_tile_height_step;
		// Turns a height difference into pixels, rounding down on both sides of zero without
		// shifting a negative number. With a tile width of 64 and a height step of 16, one level
		// up is 1024 >> 6 = 16 pixels higher; a dz of -100 gives -2.
		return static_cast<sint16>(ypos - (dz >= 0 ? dz >> 6 : -((-dz + 63) >> 6)));
	};
	uint8 i = 1;
	if (h0 > hmin) {
		for (; i < ground_size; i++) {
			const grund_t *gr = get_boden_bei(i);
			if (gr->get_hoehe() > h0) {
				break;
			}
			if (gr->get_hoehe() + gr->get_vmove_top() >= hmin) {
				gr->display_boden(xpos, y_at(gr), raster_tile_width, clip_num, false);
				gr->display_obj_all(xpos, y_at(gr), raster_tile_width, is_global, clip_num);
			}
		}
	}
	const bool underground = grund_t::underground_mode == grund_t::ugm_all
	                             ? !gr0->ist_tunnel()
	                             : grund_t::underground_mode == grund_t::ugm_level &&
	                                   gr0->get_hoehe() > grund_t::underground_level;
	if (gr0->get_flag(grund_t::draw_as_obj) || underground) {
		gr0->display_boden(xpos, ypos, raster_tile_width, clip_num, false);
	}
	if (env_t::simple_drawing) {
		gr0->display_obj_all_quick_and_dirty(xpos, ypos, raster_tile_width, is_global, clip_num);
	}
	else {
		bool clipped = false;
		// Looks for the lowest visible ground above the surface, whose position cuts off the
		// surface's objects from above. With ypos 200, tile width 64, height step 16 and that
		// ground one level up, the cut lies at 200 + 48 - 16 = 232, and rows above it are not
		// drawn. Higher grounds do not matter, hence the break.
		for (uint8 j = i; j < ground_size; j++) {
			const grund_t *gr = get_boden_bei(j);
			if (gr->get_hoehe() > hmax) {
				break;
			}
			if (gr->get_hoehe() + gr->get_vmove_top() >= hmin) {
				const sint32 dz = (gr->get_hoehe() - h0) * raster_tile_width * env_t::pak_tile_height_step;
				const scr_coord_val y_clip = ypos + 3 * raster_tile_width / 4 - (dz >> 6);
				const clip_dimension clip = display_get_clip_wh(clip_num);
				// Only a narrower clip: one that starts higher would let the objects out of the view's own.
				if (y_clip >= clip.y) {
					display_push_clip_wh(clip.x, y_clip, clip.w, clip.yy - y_clip, clip_num);
					gr0->display_obj_all(xpos, ypos, raster_tile_width, is_global, clip_num);
					display_pop_clip_wh(clip_num);
					clipped = true;
				}
				break;
			}
		}
		if (!clipped) {
			gr0->display_obj_all(xpos, ypos, raster_tile_width, is_global, clip_num);
		}
	}
	for (; i < ground_size; i++) {
		const grund_t *gr = get_boden_bei(i);
		if (gr->get_hoehe() > hmax) {
			break;
		}
		if (gr->get_hoehe() + gr->get_vmove_top() >= hmin) {
			gr->display_boden(xpos, y_at(gr), raster_tile_width, clip_num, false);
			gr->display_obj_all(xpos, y_at(gr), raster_tile_width, is_global, clip_num);
		}
	}
}

namespace {

/// The image by which a square's overlays tint its surface.
image_id tinted_image(const grund_t *gr)
{
	if (gr->is_water()) {
		return ground_desc_t::outside ? ground_desc_t::outside->get_images().get_image_id(0, 0) : IMG_EMPTY;
	}
	// A ground without an image of its own is tinted in the shape of its ground tile.
	return gr->get_image() != IMG_EMPTY ? gr->get_image() : ground_desc_t::get_ground_tile(gr);
}

/// The palette colour that shows a factory's power supply while transformers are placed.
uint8 power_colour(const fabrik_t *fab)
{
	const bool transformer = fab->get_transformer_connected() != nullptr;
	if (fab->get_desc()->is_electricity_producer()) {
		return transformer ? 55 : 103;
	}
	uint8 colour = transformer ? 155 : 131;
	// For a factory that is no producer, a positive electric factor overrides both transformer
	// colours.
	if (fab->get_prodfactor_electric() > 0) {
		colour = 140;
	}
	return colour;
}

/// The factory whose power the transformer tool shows on this surface ground, or null.
const fabrik_t *powered_factory(const grund_t *gr)
{
	const karte_t *world = karte_t::world;
	// In the level view the surface has to lie exactly one way clearance above the level shown:
	// with level 0 and a clearance of 1, only surfaces at height 1 count.
	const bool view = grund_t::underground_mode == grund_t::ugm_all ||
	                  (grund_t::underground_mode == grund_t::ugm_level &&
	                      gr->get_hoehe() == grund_t::underground_level + world->get_settings().way_height_clearance);
	if (!view || gr->get_typ() != grund_t::fundament) {
		return nullptr;
	}
	const tool_t *tool = world->get_tool(world->get_active_player_nr());
	if (!tool || tool->get_id() != (tool_t::GENERAL_TOOL | 8)) {
		return nullptr;
	}
	const auto *building = static_cast<const gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
	return building ? building->get_fabrik() : nullptr;
}

} // namespace

void planquadrat_t::display_overlay(sint16 xpos, sint16 ypos) const
{
	grund_t *gr0 = get_kartenboden();
	if (!gr0) {
		return;
	}
	// powered_factory() reads the world without testing it, so the test has to come first here.
	if (const fabrik_t *fab = karte_t::world ? powered_factory(gr0) : nullptr) {
		display_rezoomed_img_blend(tinted_image(gr0), xpos, ypos, 0, color_idx_to_rgb(power_colour(fab)) | 0x480000,
		    false, true, 0);
	}
	if (env_t::station_coverage_show && halt_list_count > 0) {
		const halthandle_t *halts = halt_list();
		if (env_t::use_transparency_station_coverage) {
			const image_id image = tinted_image(gr0);
			// Each station adds one translucent layer over the same tile. A station without an
			// owner falls back to palette colour 4.
			for (uint8 i = 0; i < halt_list_count; i++) {
				const player_t *owner = halts[i]->get_owner();
				const int colour = (owner ? owner->get_player_color1() : 0) + 4;
				display_rezoomed_img_blend(image, xpos, ypos, 0, color_idx_to_rgb(colour) | 0xA80000, false, false, 0);
			}
		}
		else {
			// Draws a diagonal row of small boxes, centred on the tile. With a tile width of 64
			// and three stations, side is 8 and d is 2, so the first box lies at xpos + 20, ypos +
			// 44, or 8 pixels higher on a slope, and each next one 2 right and 2 up. The loop runs
			// backwards, which puts the first station of the list on top.
			const sint16 r = tile_raster_width, side = r / 8, d = r >> 5, n = halt_list_count;
			sint16 x = sint16(xpos + r / 2 - (n - 1) * d - side);
			sint16 y = sint16(ypos + 3 * r / 4 - side + (n - 1) * d - (gr0->get_grund_hang() != slope_t::flat ? r >> 3 : 0));
			const bool dirty_flag = gr0->get_flag(grund_t::dirty);
			for (int i = n - 1; i >= 0; i--) {
				const player_t *owner = halts[i]->get_owner();
				const int colour = (owner ? owner->get_player_color1() : 0) + 4;
				display_fillbox_wh_clip_rgb(x, y, side, side, color_idx_to_rgb(colour), dirty_flag);
				x = sint16(x + d);
				y = sint16(y - d);
			}
		}
	}
	gr0->display_overlay(xpos, ypos);
	const sint8 h0 = gr0->get_disp_height();
	for (uint8 i = 1; i < ground_size; i++) {
		grund_t *gr = get_boden_bei(i);
		gr->display_overlay(xpos, ypos - tile_raster_width * (gr->get_disp_height() - h0) / 2);
	}
}

// A plain surface gets only its back image recalculated, while tunnels, bridges and water
// calculate their whole image. Of the extra grounds only tunnels are treated.
void planquadrat_t::update_underground() const
{
	grund_t *gr0 = get_kartenboden();
	if (!gr0) {
		return;
	}
	if (gr0->ist_tunnel() || gr0->ist_bruecke() || gr0->is_water()) {
		gr0->calc_image();
	}
	else {
		gr0->calc_back_image(gr0->get_disp_height(), gr0->get_disp_slope());
	}
	for (uint8 i = 1; i < ground_size; i++) {
		if (get_boden_bei(i)->ist_tunnel()) {
			get_boden_bei(i)->calc_image();
		}
	}
}

// Stations

halthandle_t planquadrat_t::get_halt(player_t *player) const
{
	// The surface is asked first, then the extra grounds upwards. A null player accepts a station
	// of any owner.
	for (uint8 i = 0; i < ground_size; i++) {
		const halthandle_t halt = get_boden_bei(i)->get_halt();
		if (halt.is_bound() && (!player || halt->get_owner() == player)) {
			return halt;
		}
	}
	return halthandle_t();
}

namespace {

/// Tiles from the square to the station's tile nearest to it.
sint32 distance_to(const planquadrat_t *plan, halthandle_t halt)
{
	// Without a surface, a bound station or a station tile the distance is 0, so such entries sort
	// to the front.
	const grund_t *gr = plan->get_kartenboden();
	if (!gr || !halt.is_bound()) {
		return 0;
	}
	const koord here = gr->get_pos().get_2d();
	const koord next = halt->get_next_pos(here);
	return next == koord::invalid ? 0 : static_cast<sint32>(koord_distance(here, next));
}

} // namespace

namespace {

/// The station arrays of all squares, by index; index 0 stands for none. Freed indices are given out again. Only
/// the main thread changes station lists, as it did when each square held its array's address.
struct halt_array_table_t {
	// The null entry at the start keeps index 0 from being given out, as a new index is the size
	// of the vector.
	std::vector<halthandle_t *> arrays{nullptr};
	std::vector<uint32> free_indices;
};

halt_array_table_t &halt_arrays()
{
	// Never destroyed: a world may outlive the static objects at the end of the program.
	static auto *const table = new halt_array_table_t;
	return *table;
}

} // namespace

// Null goes together with a count of 0, so callers may search the empty range without a test. The
// pointer is good only until an insertion exchanges the array.
halthandle_t *planquadrat_t::halt_list() const
{
	return halt_list_index ? halt_arrays().arrays[halt_list_index] : nullptr;
}

// Records an array for the square but never frees the one before; the caller has to do that. A
// square keeps its index when its array is exchanged, and null returns the index for reuse. With
// index 3 free, the next square without an index gets 3; with none free and five entries, it gets
// 5.
void planquadrat_t::set_halt_list(halthandle_t *array)
{
	halt_array_table_t &table = halt_arrays();
	if (!array) {
		if (halt_list_index) {
			table.arrays[halt_list_index] = nullptr;
			table.free_indices.push_back(halt_list_index);
			halt_list_index = 0;
		}
		return;
	}
	if (!halt_list_index) {
		if (table.free_indices.empty()) {
			halt_list_index = uint32(table.arrays.size());
			table.arrays.push_back(nullptr);
		}
		else {
			halt_list_index = table.free_indices.back();
			table.free_indices.pop_back();
		}
	}
	table.arrays[halt_list_index] = array;
}

bool planquadrat_t::is_connected(halthandle_t halt) const
{
	const halthandle_t *const list = halt_list();
	return std::find(list, list + halt_list_count, halt) != list + halt_list_count;
}

void planquadrat_t::halt_list_remove(halthandle_t halt)
{
	halthandle_t *const list = halt_list();
	halthandle_t *const end = list + halt_list_count;
	halthandle_t *const found = std::find(list, end, halt);
	if (found != end) {
		// The gap is closed in order and the freed last slot is reset, so no old handle stays
		// behind. The array keeps its size even when the list becomes empty.
		std::move(found + 1, end, found);
		halt_list_count--;
		list[halt_list_count] = halthandle_t();
	}
}

void planquadrat_t::halt_list_insert_at(halthandle_t halt, uint8 pos)
{
	halthandle_t *list = halt_list();
	// The capacity is not stored: a count divisible by four is taken as full. The fifth station
	// thus moves the list to an array of eight. After a removal from five to four, the next
	// insertion allocates eight again, which costs a copy but does no harm.
	if (halt_list_count % 4 == 0) {
		halthandle_t *grown = new halthandle_t[halt_list_count + 4];
		std::copy_n(list, halt_list_count, grown);
		delete[] list;
		set_halt_list(grown);
		list = grown;
	}
	// A position past the end means appending.
	pos = std::min(pos, halt_list_count);
	std::move_backward(list + pos, list + halt_list_count, list + halt_list_count + 1);
	list[pos] = halt;
	halt_list_count++;
}

// Unsorted adding appends a station that is not listed yet and leaves a listed one in place.
// Sorted adding takes the station out first, so it can be repeated without making duplicates and
// picks up a changed distance.
void planquadrat_t::add_to_haltlist(halthandle_t halt, bool unsorted)
{
	if (!halt.is_bound()) {
		return;
	}
	if (unsorted) {
		if (!is_connected(halt)) {
			halt_list_insert_at(halt, halt_list_count);
		}
		return;
	}
	halt_list_remove(halt);
	const sint32 distance = distance_to(this, halt);
	uint8 pos = 0;
	// Equal distances are passed over, so a newcomer goes behind its equals: a distance of 3 added
	// to 1, 3, 3, 5 lands at position 3.
	while (pos < halt_list_count && distance_to(this, halt_list()[pos]) <= distance) {
		pos++;
	}
	halt_list_insert_at(halt, pos);
}

// Moves the station only if it no longer fits between its neighbours. Adding it again in any case
// would push it behind others at the same distance and change an order that was still valid.
void planquadrat_t::reorder_in_haltlist(halthandle_t halt)
{
	const halthandle_t *const list = halt_list();
	const auto at = std::find(list, list + halt_list_count, halt);
	if (at == list + halt_list_count) {
		return;
	}
	const sint32 distance = distance_to(this, halt);
	const bool after_previous = at == list || distance_to(this, at[-1]) <= distance;
	const bool before_next = at + 1 == list + halt_list_count || distance <= distance_to(this, at[1]);
	if (!after_previous || !before_next) {
		add_to_haltlist(halt, false);
	}
}

// Tells whether the distances alone give the order back. Distances 1, 2, 4 do; 1, 2, 2 do not,
// because the order of the two equal ones cannot be derived. Lists of none or one are true.
bool planquadrat_t::halt_order_follows_distance() const
{
	const halthandle_t *const list = halt_list();
	for (uint8 i = 1; i < halt_list_count; i++) {
		if (distance_to(this, list[i - 1]) >= distance_to(this, list[i])) {
			return false;
		}
	}
	return true;
}

// Brings the stations into the given order without adding or removing any. Names not found here
// are skipped, and stations not named stay behind the placed ones in their former sequence: A, B,
// C, D with the order C, X, A becomes C, A, B, D. Searching from placed on keeps a repeated name
// from moving a station twice.
void planquadrat_t::set_halt_order(const halthandle_t *order, size_t count)
{
	halthandle_t *const list = halt_list();
	uint8 placed = 0;
	for (size_t i = 0; i < count && placed < halt_list_count; i++) {
		halthandle_t *const at = std::find(list + placed, list + halt_list_count, order[i]);
		if (at != list + halt_list_count) {
			std::rotate(list + placed, at, at + 1);
			placed++;
		}
	}
}

// Takes the station out and then searches the coverage area for other tiles of it. The tile being
// given up must have let go of the station before this call, or the search finds it and lists the
// station again.
void planquadrat_t::remove_from_haltlist(halthandle_t halt)
{
	halt_list_remove(halt);
	const grund_t *gr = get_kartenboden();
	if (!gr || !karte_t::world) {
		return;
	}
	// Another tile of the same station may still cover the square.
	karte_t *const world = karte_t::world;
	const koord here = gr->get_pos().get_2d();
	const sint16 radius = world->get_settings().station_coverage;
	// A radius of 2 covers 5 by 5 squares around this one. Squares off the map come back as null.
	for (sint16 dy = -radius; dy <= radius; dy++) {
		for (sint16 dx = -radius; dx <= radius; dx++) {
			const planquadrat_t *plan = world->access(here + koord(dx, dy));
			if (!plan) {
				continue;
			}
			for (uint8 i = 0; i < plan->get_ground_count(); i++) {
				if (plan->get_ground_at(i)->get_halt() == halt) {
					add_to_haltlist(halt, false);
				}
			}
		}
	}
}

// Rebuilds the list by distance and drops repeated stations. A at 3, B at 1, A again and C at 3
// become B, A, C: upper_bound inserts behind equals, so ties keep their former sequence. Each
// distance is worked out once and kept in the node.
void planquadrat_t::sort_haltlist()
{
	if (halt_list_count == 0) {
		return;
	}
	struct halt_dist_node {
		halthandle_t halt;
		sint32 distance;
	};
	halthandle_t *const list = halt_list();
	vector_tpl<halt_dist_node> sorted;
	for (uint8 i = 0; i < halt_list_count; i++) {
		const halthandle_t halt = list[i];
		if (std::any_of(sorted.begin(), sorted.end(), [&](const halt_dist_node &n) { return n.halt == halt; })) {
			continue;
		}
		const halt_dist_node node{halt, distance_to(this, halt)};
		const auto at = std::upper_bound(sorted.begin(), sorted.end(), node.distance,
		    [](sint32 d, const halt_dist_node &n) { return d < n.distance; });
		sorted.insert_at(static_cast<uint32>(at - sorted.begin()), node);
	}
	for (uint32 i = 0; i < sorted.get_count(); i++) {
		list[i] = sorted[i].halt;
	}
	// The slots freed by dropped duplicates are reset before the count shrinks, as
	// halt_list_remove() does for its last slot.
	for (uint32 i = sorted.get_count(); i < halt_list_count; i++) {
		list[i] = halthandle_t();
	}
	halt_list_count = static_cast<uint8>(sorted.get_count());
}
