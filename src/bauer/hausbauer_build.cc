// Putting buildings on the map and taking them off again.
#include "bauer/hausbauer.h"

#include <algorithm>
#include <vector>

#include "boden/boden.h"
#include "boden/fundament.h"
#include "boden/wasser.h"
#include "dataobj/environment.h"
#include "obj/gebaeude.h"
#include "obj/transformer.h"
#include "player/velplayer.h"
#include "velfab.h"
#include "velhalt.h"
#include "velplan.h"
#include "velworld.h"

namespace {

// Both harbour types are put on the ground as it is, without a foundation, and their tiles are
// built even without an image.
bool is_harbour(building_desc_t::btype type)
{
	return type == building_desc_t::harbour || type == building_desc_t::flat_harbour;
}

bool is_transport_building(const gebaeude_t *gb)
{
	// No building or no tile gives 0, which lies outside the range, so callers may pass the result
	// of a failed search.
	const sint32 type = gb && gb->get_tile() ? gb->get_tile()->building->get_type() : 0;
	return type >= 8 && type <= 36;
}

void recalc_surface_image(karte_t &world, koord k)
{
	if (grund_t *gr = world.lookup_kartenboden(k)) {
		gr->calc_image();
	}
}

/// The ground and building object of each tile of gb's building, rows first. A quarter turn moves the tiles of a
/// building with one layout without giving them turned ones, so the footprint is laid over the map in each of the
/// four turns and the one that finds most of its tiles counts; the parts of a factory are all those that belong to it.
std::vector<std::pair<grund_t *, gebaeude_t *>> building_parts(karte_t &world, const gebaeude_t *gb)
{
	const building_tile_desc_t *tile = gb->get_tile();
	const building_desc_t *desc = tile->building;
	const uint8 layout = tile->get_layout();
	const koord size = desc->get_size(layout);
	const sint8 h = gb->get_pos().z;
	const auto part_on = [&](koord k) -> std::pair<grund_t *, gebaeude_t *> {
		const planquadrat_t *plan = world.access(k);
		// Looks only at the height of gb; a building above or below it on the same square does not
		// count.
		grund_t *gr = plan ? plan->get_boden_in_hoehe(h) : nullptr;
		return {gr, gr ? static_cast<gebaeude_t *>(gr->suche_obj(obj_t::gebaeude)) : nullptr};
	};
	std::vector<std::pair<grund_t *, gebaeude_t *>> parts;
	if (const fabrik_t *fab = gb->get_fabrik()) {
		// gb may be any tile of the factory, and the farthest other one is one less than the
		// longer side away: for 3x2 the search goes 2 squares in each direction.
		const sint16 reach = sint16(std::max(size.x, size.y) - 1);
		for (sint16 y = sint16(-reach); y <= reach; y++) {
			for (sint16 x = sint16(-reach); x <= reach; x++) {
				const auto found = part_on(gb->get_pos().get_2d() + koord(x, y));
				if (found.second && found.second->get_fabrik() == fab) {
					parts.push_back(found);
				}
			}
		}
		return parts;
	}
	// Places a tile of the unturned footprint. For 3x2 the tile (2,0) lands on (2,0), (1,2), (0,1)
	// and (0,0) in the turns 0 to 3.
	const auto turned = [size](int turn, koord k) {
		switch (turn) {
		case 0: return k;
		case 1: return koord(sint16(size.y - 1 - k.y), k.x);
		case 2: return koord(sint16(size.x - 1 - k.x), sint16(size.y - 1 - k.y));
		default: return koord(k.y, sint16(size.x - 1 - k.x));
		}
	};
	for (int turn = 0; turn < 4; turn++) {
		// Chosen so that gb's own tile falls on its own square in each turn; the other tiles
		// decide which turn is right.
		const koord origin = gb->get_pos().get_2d() - turned(turn, tile->get_offset());
		std::vector<std::pair<grund_t *, gebaeude_t *>> found;
		for (sint16 y = 0; y < size.y; y++) {
			for (sint16 x = 0; x < size.x; x++) {
				const auto on = part_on(origin + turned(turn, koord(x, y)));
				if (on.second && on.second->get_tile() == desc->get_tile(layout, x, y)) {
					found.push_back(on);
				}
			}
		}
		// Strictly more, so the earlier turn wins a tie.
		if (found.size() > parts.size()) {
			parts = std::move(found);
		}
	}
	return parts;
}

/// Builds one tile on the surface of k; null when the list of the ground is full.
gebaeude_t *build_tile(
    karte_t &world, player_t *player, koord k, sint8 z, const building_tile_desc_t *tile, void *param)
{
	const building_desc_t *desc = tile->building;
	auto *gb = new gebaeude_t(koord3d(k, z), player, tile);
	if (desc->get_type() == building_desc_t::factory) {
		gb->set_fab(static_cast<fabrik_t *>(param));
	}
	else if (world.get_ticks() <= 1) {
		// Built while the world is made: it should not look new.
		gb->add_alter(10000);
	}
	// Not tested for null: build() skips squares without a ground before it calls this.
	grund_t *gr = world.lookup_kartenboden(k);
	if (gr->is_water() || is_harbour(desc->get_type())) {
		if (!gr->obj_add(gb)) {
			delete gb;
			return nullptr;
		}
	}
	else {
		// Objects of the types leitung and pillar are taken out before the rest is deleted and go
		// onto the foundation afterwards. The index stays after a removal, since the next object
		// moves into the free place.
		vector_tpl<obj_t *> kept;
		if (!gr->hat_wege()) {
			objlist_t &objs = gr->get_objlist();
			for (uint8 i = gr->get_first_obj_index(); i < objs.get_top();) {
				obj_t *obj = objs.bei(i);
				if (obj->get_typ() == obj_t::leitung || obj->get_typ() == obj_t::pillar) {
					objs.remove(obj);
					kept.append(obj);
				}
				else {
					i++;
				}
			}
			gr->obj_loesche_alle(player);
		}
		// Takes position and slope from the old ground before that is replaced; from then on gr
		// must mean the foundation.
		auto *foundation = new fundament_t(gr->get_pos(), gr->get_grund_hang());
		world.access(k)->boden_ersetzen(gr, foundation);
		gr = foundation;
		gr->obj_add(gb);
		for (obj_t *obj : kept) {
			obj->set_pos(gr->get_pos());
			if (!gr->obj_add(obj)) {
				delete obj;
			}
		}
	}
	// gb was made with the height given by the caller, while the ground here may lie at another
	// one.
	if (gb->get_pos() != gr->get_pos()) {
		gb->set_pos(gr->get_pos());
		gb->set_flag(obj_t::dirty);
	}
	if (desc->is_attraction()) {
		world.add_attraction(gb);
	}
	if (!desc->is_city_building()) {
		// For buildings in this list param is a station handle, for a factory it is a fabrik_t, so
		// the list is asked before the cast.
		if (hausbauer_t::station_building.is_contained(desc) && param) {
			if (halthandle_t halt = *static_cast<halthandle_t *>(param); halt.is_bound()) {
				halt->add_grund(gr);
			}
		}
		if (is_harbour(desc->get_type())) {
			gb->set_yoff(0);
			if (gr->is_water()) {
				static_cast<wasser_t *>(gr)->recalc_water_neighbours();
			}
		}
	}
	gr->calc_image();
	return gb;
}

/// The ground of a neighbour of a station tile at the way height h, or at an end of an elevated or bridge way one
/// or two steps below.
grund_t *station_neighbour(const karte_t &world, koord k, sint8 h)
{
	const planquadrat_t *plan = world.access(k);
	if (!plan) {
		return nullptr;
	}
	if (grund_t *gr = plan->get_boden_in_hoehe(h)) {
		return gr;
	}
	const sint8 step = std::max<sint8>(env_t::pak_tile_height_step, 1);
	for (sint8 below = 1; below <= 2; below++) {
		grund_t *gr = plan->get_boden_in_hoehe(sint8(h - below));
		// With a step of 16, a ground one level below counts when its way is raised by 16, which
		// brings the way up to h.
		if (gr && gr->get_weg_yoff() / step == below) {
			return gr;
		}
	}
	return nullptr;
}

/// Clears the end bit of a station neighbour of the same orientation that the new tile touches.
void clear_end(gebaeude_t *gb, sint32 layout, uint8 keep)
{
	const building_tile_desc_t *tile = gb->get_tile();
	const building_desc_t *desc = tile->building;
	// Only descriptors with more than four layouts have end bits. The lowest bit is the direction,
	// and a neighbour that runs across the new tile keeps its ends.
	if (desc->layouts > 4 && (tile->get_layout() & 1) == (layout & 1)) {
		const koord offset = tile->get_offset();
		gb->set_tile(desc->get_tile(uint8(tile->get_layout() & keep), offset.x, offset.y), false);
	}
}

// Works out the end bits of a station tile from its two neighbours in line. Bit 2 is an open end
// towards the larger coordinate, bit 4 one towards the smaller. A transport building on a side
// clears the bit here and, through clear_end(), the matching bit of the neighbour. With 8 layouts,
// layout 1 with a neighbour only at x + 1 becomes 4 | 1 = 5, and a neighbour of the same direction
// loses its bit 4.
sint32 fit_station_layout(const karte_t &world, koord3d pos, sint32 layout, const building_desc_t *desc)
{
	const grund_t *here = world.lookup(pos);
	const sint8 step = std::max<sint8>(env_t::pak_tile_height_step, 1);
	const sint8 h = sint8(pos.z + (here ? here->get_weg_yoff() / step : 0));
	const koord far = layout & 1 ? koord(1, 0) : koord(0, 1);
	uint8 corner = 6;
	if (grund_t *gr = station_neighbour(world, pos.get_2d() + far, h)) {
		auto *gb = static_cast<gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
		if (!gb) {
			// The station may stand on another ground of the square, such as a bridge deck.
			const planquadrat_t *plan = world.access(pos.get_2d() + far);
			for (uint8 i = 0; i < plan->get_boden_count(); i++) {
				grund_t *other = plan->get_boden_bei(i);
				if (other->is_halt()) {
					gb = static_cast<gebaeude_t *>(other->suche_obj(obj_t::gebaeude));
				}
			}
		}
		if (is_transport_building(gb)) {
			corner = 4;
			clear_end(gb, layout, 0xb);
		}
	}
	if (grund_t *gr = station_neighbour(world, pos.get_2d() - far, h)) {
		auto *gb = static_cast<gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
		if (is_transport_building(gb)) {
			// Keeps only the bit of the far side: 6 becomes 2, and 4 becomes 0 for a tile with
			// neighbours on both sides.
			corner &= 2;
			clear_end(gb, layout, 0xd);
		}
	}
	if (desc->layouts > 4) {
		// Bits 1 and 8 of the wanted layout stay. The remainder brings the result into range: 9
		// with both ends open is 15, and 7 with 8 layouts.
		layout = (corner | (layout & 9)) % desc->layouts;
	}
	return layout;
}

// The way types for which build_station_extension_depot() accepts a depot; it ends the program for
// any other.
bool has_depot_class(waytype_t wt)
{
	switch (wt) {
	case road_wt:
	case track_wt:
	case water_wt:
	case monorail_wt:
	case maglev_wt:
	case tram_wt:
	case narrowgauge_wt:
	case air_wt:
		return true;
	default:
		return false;
	}
}

/// The factory's transformers beside its buildings and one level below them, each with a tunnel stub that held
/// nothing else; the transformers of other factories stay.
void remove_transformers(karte_t &world, const fabrik_t *fab, sint8 h)
{
	const koord origin = fab->get_pos().get_2d(), size = fab->get_size();
	// Covers the footprint and one row around it: for 2x2 the offsets -1 to 2. Under the footprint
	// the level below is searched, around it the surface.
	for (sint16 dy = -1; dy <= size.y; dy++) {
		for (sint16 dx = -1; dx <= size.x; dx++) {
			planquadrat_t *plan = world.access(origin + koord(dx, dy));
			if (!plan) {
				continue;
			}
			const bool inside = dx >= 0 && dy >= 0 && dx < size.x && dy < size.y;
			grund_t *gr = inside ? plan->get_boden_in_hoehe(sint8(h - 1)) : plan->get_kartenboden();
			if (!gr) {
				continue;
			}
			bool held = false;
			const auto remove_own = [&](auto *transformer) {
				// Noted before the deletion, and for another factory's transformer too. That one
				// stays in the list beside the tunnel object, so the count below is above 1 and
				// the stub is kept.
				held |= transformer != nullptr;
				if (transformer && transformer->get_factory() == fab) {
					transformer->set_flag(obj_t::dirty);
					delete transformer;
				}
			};
			remove_own(static_cast<senke_t *>(gr->suche_obj(obj_t::senke)));
			remove_own(static_cast<pumpe_t *>(gr->suche_obj(obj_t::pumpe)));
			if (held && gr->ist_tunnel() && gr != plan->get_kartenboden() && gr->get_objlist().get_top() <= 1) {
				if (obj_t *tunnel = gr->suche_obj(obj_t::tunnel)) {
					tunnel->cleanup(tunnel->get_owner());
					delete tunnel;
				}
				plan->get_kartenboden()->clear_flag(grund_t::marked);
				plan->boden_entfernen(gr);
				delete gr;
			}
		}
	}
}

/// Takes a stop tile out of its station before its ground goes away.
void leave_station(grund_t *gr)
{
	if (!gr->is_halt()) {
		return;
	}
	if (halthandle_t halt = gr->get_halt(); halt.is_bound()) {
		halt->rem_grund(gr);
	}
	gr->set_halt(halthandle_t());
}

/// A foundation gives the square its natural ground back.
void restore_natural_ground(karte_t &world, grund_t *gr)
{
	const koord k = gr->get_pos().get_2d();
	planquadrat_t *plan = world.access(k);
	sint8 z = gr->get_hoehe();
	const slope_t::type slope = world.recalc_natural_slope(k, z);
	grund_t *other = plan->get_boden_in_hoehe(z);
	// A slope also reaches into the level above, so another ground there is in the way as well.
	if (slope != slope_t::flat && (!other || other == gr)) {
		other = plan->get_boden_in_hoehe(sint8(z + 1));
	}
	const auto redraw_east_and_south = [&] {
		for (const koord d : {koord(1, 0), koord(0, 1)}) {
			recalc_surface_image(world, k + d);
		}
	};
	// Comes before the branches below, each of which puts a new ground in the place of gr.
	leave_station(gr);
	if (other && other != gr) {
		// Another ground takes the natural height: the land stays flat where the foundation was.
		plan->kartenboden_setzen(new boden_t(gr->get_pos(), slope_t::flat));
	}
	else if (slope != slope_t::flat || z > world.get_water_hgt(k)) {
		const slope_t::type old_slope = gr->get_grund_hang();
		plan->kartenboden_setzen(new boden_t(koord3d(k, z), slope));
		if (slope != old_slope) {
			redraw_east_and_south();
		}
	}
	else {
		// Flat land at or below the water height turns into water: with water at 0, height 0 does
		// and height 1 does not.
		auto *water = new wasser_t(koord3d(k, z));
		plan->kartenboden_setzen(water);
		world.calc_climate(k, true);
		water->recalc_water_neighbours();
		redraw_east_and_south();
	}
}

} // namespace

gebaeude_t *hausbauer_t::build(player_t *player, koord3d pos, sint32 layout, const building_desc_t *desc, void *param)
{
	karte_t *world = karte_t::world;
	if (!world || !desc) {
		return nullptr;
	}
	const uint8 l = desc->adjust_layout(uint8(layout));
	const koord size = desc->get_size(uint8(layout));
	gebaeude_t *first = nullptr;
	bool sloped = false;
	for (sint16 y = 0; y < size.y; y++) {
		for (sint16 x = 0; x < size.x; x++) {
			const koord k = pos.get_2d() + koord(x, y);
			const building_tile_desc_t *tile = desc->get_tile(l, x, y);
			// A building need not fill its footprint: a tile without an image is left out, except
			// for harbours.
			if (!tile || (!is_harbour(desc->get_type()) && !tile->has_image())) {
				dbg->message("hausbauer_t::build()", "get_tile() empty at %i,%i", x, y);
				continue;
			}
			const grund_t *ground = world->lookup_kartenboden(k);
			if (!ground) {
				continue;
			}
			// Read before build_tile() can put a foundation in place of this ground. Once set, it
			// stays set for the tiles that follow.
			sloped |= ground->get_grund_hang() != slope_t::flat && !ground->is_water();
			gebaeude_t *gb = build_tile(*world, player, k, pos.z, tile, param);
			if (!first) {
				first = gb;
			}
			// Only tiles of the last column or row have neighbours to the east or south outside
			// the building.
			if (sloped && (x + 1 == size.x || y + 1 == size.y) && world->is_within_limits(k + koord(1, 1))) {
				for (const koord d : {koord(1, 0), koord(0, 1), koord(1, 1)}) {
					recalc_surface_image(*world, k + d);
				}
			}
		}
	}
	// get_list() offers the monument no more until remove() puts it back.
	if (desc->get_type() == building_desc_t::monument) {
		unbuilt_monuments.remove(desc);
	}
	return first;
}

gebaeude_t *hausbauer_t::build_station_extension_depot(
    player_t *player, koord3d pos, sint32 layout, const building_desc_t *desc, void *param)
{
	karte_t *world = karte_t::world;
	grund_t *gr = world ? world->lookup(pos) : nullptr;
	if (!gr || !desc) {
		return nullptr;
	}
	if (desc->get_type() >= 8 && desc->get_type() <= 36 && desc->layouts > 1) {
		layout = fit_station_layout(*world, pos, layout, desc);
	}
	const building_tile_desc_t *tile = desc->get_tile(uint8(layout), 0, 0);
	if (desc->get_type() == building_desc_t::depot && !has_depot_class(waytype_t(desc->extra_data))) {
		dbg->fatal("hausbauer_t::build_station_extension_depot()", "waytpe %i has no depots!", desc->extra_data);
	}
	auto *gb = new gebaeude_t(pos, player, tile);
	// The cursor object leaves the ground before the building goes on and is marked as off the
	// map; it is not deleted here.
	if (obj_t *cursor = gr->suche_obj(obj_t::zeiger)) {
		gr->obj_remove(cursor);
		cursor->set_flag(obj_t::not_on_map);
	}
	if (!gr->obj_add(gb)) {
		delete gb;
		return nullptr;
	}
	// Depots are in this list too but do not join a station.
	if (station_building.is_contained(desc) && desc->get_type() != building_desc_t::depot) {
		if (param) {
			if (halthandle_t halt = *static_cast<halthandle_t *>(param); halt.is_bound()) {
				halt->add_grund(gr);
			}
		}
		gr->calc_image();
	}
	else {
		gb->calc_image();
	}
	if (desc->is_attraction()) {
		world->add_attraction(gb);
	}
	return gb;
}

void hausbauer_t::remove(player_t *player, const gebaeude_t *gb)
{
	karte_t *world = karte_t::world;
	const building_tile_desc_t *tile = gb ? gb->get_tile() : nullptr;
	if (!world || !tile) {
		return;
	}
	const building_desc_t *desc = tile->building;
	if (desc->get_type() == building_desc_t::headquarter) {
		if (player_t *owner = gb->get_owner()) {
			owner->set_headquarter(0, koord::invalid);
		}
	}
	// A monument already in the list is not added again, so that it is offered once.
	if (desc->get_type() == building_desc_t::monument && !unbuilt_monuments.is_contained(desc)) {
		unbuilt_monuments.append(desc);
	}
	// Collected before anything is deleted, because the search reads gb, which is itself one of
	// the parts. Callers must not use gb after this method.
	const std::vector<std::pair<grund_t *, gebaeude_t *>> parts = building_parts(*world, gb);
	if (fabrik_t *fab = gb->get_fabrik()) {
		// The order matters: the factory was read from gb before the links are cut here, and
		// remove_transformers() still needs it, so rem_fab() comes last.
		for (const auto &[gr, part] : parts) {
			part->set_fab(nullptr);
		}
		remove_transformers(*world, fab, gb->get_pos().z);
		world->rem_fab(fab);
	}
	for (const auto &[gr, part] : parts) {
		part->cleanup(player);
		delete part;
		// A stop of several tiles loses them all, whichever of them was removed.
		if (gr->is_halt()) {
			haltestelle_t::remove(player, gr->get_pos());
		}
		if (gr->get_typ() == grund_t::fundament) {
			restore_natural_ground(*world, gr);
		}
		else if (gr->is_water()) {
			static_cast<wasser_t *>(gr)->recalc_water_neighbours();
		}
	}
}
