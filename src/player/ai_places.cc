// The computer players' place searches: stop rows, ground markers, shores and harbour sites.
#include "boden/grund.h"
#include "dataobj/ribi.h"
#include "descriptor/skin_desc.h"
#include "obj/zeiger.h"
#include "player/ai.h"
#include "utils/log.h"
#include "velskin.h"
#include "velworld.h"

namespace {

sint16 sign(sint32 v)
{
	return sint16((v > 0) - (v < 0));
}

/// The rectangle from place to place + size with both size components made positive.
void normalise(koord &place, koord &size)
{
	// For example, place.x = 10 with size.x = -3 becomes 7 with 3, which covers the same tiles 7
	// to 10.
	if (size.x < 0) {
		place.x = sint16(place.x + size.x);
		size.x = sint16(-size.x);
	}
	if (size.y < 0) {
		place.y = sint16(place.y + size.y);
		size.y = sint16(-size.y);
	}
}

} // namespace

// Looks for a clear row that begins at pos and runs along one of two directions, the first
// preferred. size is expected to have one zero component: (0,-3) gives a length of 3, which means
// four tiles, as both ends count. On success size is rewritten along the direction found, for
// example (3,0); on failure it is unchanged.
bool ai_t::suche_platz(koord pos, koord &size, const koord *dirs) const
{
	karte_t *world = karte_t::world;
	const sint32 length = std::abs(size.x + size.y);
	const grund_t *start = world->lookup_kartenboden(pos);
	if (!start) {
		return false;
	}
	const sint8 height = start->get_hoehe();
	// The start tile must level to its own height, whichever way the row runs.
	if (!world->can_flatten_tile(const_cast<ai_t *>(this), pos, height)) {
		return false;
	}
	// A length of zero is the start tile alone, so a second direction would only test the same
	// tile again.
	for (int n = 0; n < (length == 0 ? 1 : 2); n++) {
		const koord d = dirs[n];
		bool ok = true;
		for (sint32 i = 0; i <= length && ok; i++) {
			const koord k(sint16(pos.x + d.x * i), sint16(pos.y + d.y * i));
			const grund_t *gr = world->lookup_kartenboden(k);
			ok = gr && !gr->is_halt() && gr->ist_natur() && !gr->kann_alle_obj_entfernen(this) &&
			    gr->get_hoehe() >= world->get_water_hgt(k);
		}
		if (ok) {
			size = koord(sint16(d.x * length), sint16(d.y * length));
			return true;
		}
	}
	return false;
}

// Searches around start for the row nearest to target and overwrites start and size only when one
// is found. Rows along the longer axis towards target are tried first: from (10,10) to (30,14)
// that is (1,0), then (0,1).
bool ai_t::suche_platz(koord &start, koord &size, koord target, koord off) const
{
	karte_t *world = karte_t::world;
	const sint16 cov = world->get_settings().station_coverage;
	koord dirs[2];
	if (std::abs(start.x - target.x) < std::abs(start.y - target.y)) {
		dirs[0] = koord(0, sign(target.y - start.y));
		dirs[1] = koord(sign(target.x - start.x), 0);
	}
	else {
		dirs[0] = koord(sign(target.x - start.x), 0);
		dirs[1] = koord(0, sign(target.y - start.y));
	}
	dbg->message("ai_t::suche_platz()", "at (%i,%i) for size (%i,%i)", start.x, start.y, off.x, off.y);
	// The loops overwrite start, but the left edge is worked out anew for each row, so it needs
	// the original position.
	const koord from = start;
	// The upper bounds are exclusive. With from.x = 20, off.x = 3 and a coverage of 2, x runs from
	// 18 to 24.
	const sint32 max_y = std::min<sint32>(world->get_size().y, from.y + off.y + cov);
	const sint32 max_x = std::min<sint32>(world->get_size().x, from.x + off.x + cov);
	sint32 best = 2147483647;
	for (sint32 y = std::max(0, from.y - cov); y < max_y; y++) {
		for (sint32 x = std::max(0, from.x - cov); x < max_x; x++) {
			const koord k{sint16(x), sint16(y)};
			const grund_t *gr = world->lookup_kartenboden(k);
			if (!gr || gr->get_hoehe() <= world->get_water_hgt(k)) {
				continue;
			}
			const sint32 d = sint32(koord_distance(k, target));
			koord s = size;
			// The distance is compared first, which spares the row search for tiles that could not
			// win anyway.
			if (d < best && suche_platz(k, s, dirs)) {
				start = k;
				size = s;
				best = d;
			}
			else if (get_halt(k).is_bound() && get_halt(k)->get_owner() == this) {
				dbg->message("ai_t::suche_platz()", "Search around stop at (%i,%i)", x, y);
				// The four neighbours of an own stop are tried as well, so that the row can adjoin
				// it. They may lie one tile outside the searched rectangle.
				for (const koord n : {koord(-1, 0), koord(0, -1), koord(1, 0), koord(0, 1)}) {
					const koord t = k + n;
					const sint32 dt = sint32(koord_distance(t, target));
					koord st = size;
					if (dt < best && suche_platz(t, st, dirs)) {
						start = t;
						size = st;
						best = dt;
					}
				}
			}
		}
	}
	return best < 2147483647;
}

// Both ends of the rectangle are included, so a size of (2,0) marks three tiles.
void ai_t::set_marker(koord place, koord size)
{
	karte_t *world = karte_t::world;
	normalise(place, size);
	const image_id image = skinverwaltung_t::belegtzeiger ? skinverwaltung_t::belegtzeiger->get_image_id(0) : IMG_EMPTY;
	for (sint16 y = place.y; y <= place.y + size.y; y++) {
		for (sint16 x = place.x; x <= place.x + size.x; x++) {
			grund_t *gr = world->lookup_kartenboden(koord(x, y));
			if (!gr) {
				continue;
			}
			auto *marker = new zeiger_t(gr->get_pos(), this);
			marker->set_image(image);
			// A marker that the tile did not accept is deleted here; the others stay on their
			// tiles until clean_marker() removes them.
			if (!gr->obj_add(marker)) {
				marker->set_flag(obj_t::not_on_map);
				delete marker;
			}
		}
	}
}

// Takes the same place and size as set_marker() and removes at most one marker from each tile in a
// call.
void ai_t::clean_marker(koord place, koord size)
{
	karte_t *world = karte_t::world;
	normalise(place, size);
	for (sint16 y = place.y; y <= place.y + size.y; y++) {
		for (sint16 x = place.x; x <= place.x + size.x; x++) {
			grund_t *gr = world->lookup_kartenboden(koord(x, y));
			// Only its own: a player's drag and the schedule editor mark tiles with markers they delete themselves.
			obj_t *marker = nullptr;
			for (uint8 i = 0; gr && !marker && i < gr->get_objlist().get_top(); i++) {
				obj_t *obj = gr->obj_bei(i);
				if (obj->get_typ() == obj_t::zeiger && obj->get_owner() == this) {
					marker = obj;
				}
			}
			if (marker) {
				gr->obj_remove(marker);
				marker->set_flag(obj_t::not_on_map);
				delete marker;
			}
		}
	}
}

// Walks the straight line from start to end and returns the last tile on it that is not water.
// Water in between does not stop the walk. If no later tile is land, start is returned, whatever
// it is.
koord ai_t::find_shore(koord start, koord end) const
{
	const karte_t *world = karte_t::world;
	const sint32 dx = end.x - start.x, dy = end.y - start.y;
	sint32 steps = std::max(std::abs(dx), std::abs(dy));
	if (steps == 0) {
		steps = 1;
	}
	// 16.16 fixed point, so that every machine walks the same tiles.
	const sint32 step_x = dx * 65536 / steps, step_y = dy * 65536 / steps;
	// The added half puts the walk in the middle of the tile. From (0,0) to (4,2) it visits (0,0),
	// (1,1), (2,1), (3,2) and (4,2).
	sint32 x = start.x * 65536 + 32768, y = start.y * 65536 + 32768;
	koord result = start;
	for (sint32 i = 0; i <= steps; i++, x += step_x, y += step_y) {
		const koord k(sint16(x >> 16), sint16(y >> 16));
		if (k == result) {
			continue;
		}
		const grund_t *gr = world->lookup_kartenboden(k);
		if (gr && !gr->is_water()) {
			result = k;
		}
	}
	return result;
}

// Looks near the shore for a slope at water level with navigable water below it and room for a row
// above it. On success start is the slope itself, while size describes the row that begins one
// tile further up. On failure both keep their values.
bool ai_t::find_harbour(koord &start, koord &size, koord target) const
{
	const karte_t *world = karte_t::world;
	const koord shore = find_shore(target, start);
	sint32 best = 2147483647;
	bool found = false;
	// This gives up to 11 by 11 tiles around shore, held off the map's edge so that the tiles on
	// both sides of k exist.
	const sint32 max_y = std::min<sint32>(shore.y + 6, world->get_size().y - 2);
	const sint32 max_x = std::min<sint32>(shore.x + 6, world->get_size().x - 2);
	for (sint32 y = std::max(1, shore.y - 5); y < max_y; y++) {
		for (sint32 x = std::max(1, shore.x - 5); x < max_x; x++) {
			const koord k{sint16(x), sint16(y)};
			const grund_t *gr = world->lookup_kartenboden(k);
			if (!gr) {
				continue;
			}
			const slope_t::type slope = gr->get_grund_hang();
			if (!slope_t::is_way(slope) || !gr->ist_natur() || gr->get_hoehe() != world->get_water_hgt(k) ||
			    gr->is_halt()) {
				continue;
			}
			const koord up = koord::from_hang[slope];
			const grund_t *below = world->lookup_kartenboden(k - up);
			if (!below || below->get_weg_ribi(water_wt) == ribi_t::none) {
				continue;
			}
			const sint32 d = sint32(koord_distance(k, target));
			// The row runs straight on from the slope if possible, otherwise across it: for up =
			// (0,1) the second direction is (1,0).
			const koord dirs[2] = {up, koord(up.y, up.x)};
			koord s = size;
			if (d < best && suche_platz(k + up, s, dirs)) {
				start = k;
				size = s;
				best = d;
				found = true;
			}
		}
	}
	return found;
}
