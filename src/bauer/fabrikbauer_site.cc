// The spacing map of factories and the search for their sites.
#include "bauer/fabrikbauer.h"

#include <memory>

#include "bauer/hausbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "descriptor/way_desc.h"
#include "obj/baum.h"
#include "utils/velrandom.h"
#include "velfab.h"
#include "velplan.h"
#include "velworld.h"

namespace {

/// One bit per square, rows of fab_map_w bytes.
std::unique_ptr<uint8[]> fab_map;
// Bytes per row, rounded up so that a width that is no multiple of 8 still fits: 100 squares take
// 13 bytes.
sint32 fab_map_w = 0;
koord fab_map_size;

// Does not check its argument: the map must exist and the square must lie on it. For x = 13 it
// sets bit 5 of byte 1 in the row.
void mark(koord k)
{
	fab_map[size_t(k.y) * size_t(fab_map_w) + size_t(k.x / 8)] |= uint8(1 << (k.x % 8));
}

uint16 count_trees(const grund_t *gr)
{
	uint16 trees = 0;
	for (uint8 i = 0; i < gr->get_objlist().get_top(); i++) {
		trees += gr->obj_bei(i)->get_typ() == obj_t::baum;
	}
	return trees;
}

bool is_river(const grund_t *gr)
{
	const weg_t *way = gr->get_weg(water_wt);
	return way && way->get_desc() && way->get_desc()->get_styp() == type_all; // rivers carry the system type 255
}

} // namespace

void factory_builder_t::new_world()
{
	const karte_t *world = karte_t::world;
	fab_map.reset();
	fab_map_w = 0;
	fab_map_size = koord(0, 0);
	if (!world) {
		return;
	}
	// Size and row width must be set before the factories are entered, since
	// add_factory_to_fab_map() returns without marking when the size differs from the world's. The
	// new array starts zeroed, that is, with no square marked.
	fab_map_size = world->get_size();
	fab_map_w = (fab_map_size.x + 7) / 8;
	fab_map = std::make_unique<uint8[]>(size_t(fab_map_w) * size_t(std::max<sint16>(fab_map_size.y, 0)));
	for (const fabrik_t *fab : world->get_fab_list()) {
		add_factory_to_fab_map(world, fab);
	}
	const settings_t &settings = world->get_settings();
	const sint32 longest = std::max(fab_map_size.x, fab_map_size.y);
	// A percentage other than 0 takes precedence over the fixed spacing and refers to the longer
	// side: 25 percent on a map of 256 by 128 gives 64.
	distance = settings.max_factory_spacing_percentage ? sint32(settings.max_factory_spacing_percentage) * longest / 100
	                                                   : settings.max_factory_spacing;
}

void factory_builder_t::add_factory_to_fab_map(const karte_t *world, const fabrik_t *fab)
{
	// A factory without its kind has no footprint to mark.
	if (!fab_map || !world || world->get_size() != fab_map_size || !fab->get_desc() ||
	    !fab->get_desc()->get_building()) {
		return;
	}
	// The spacing is added on all sides of the footprint. A factory at x = 10 that is 2 wide, with
	// a spacing of 3, marks columns 7 to 14, as x_end = 15 is excluded. Marking a square twice
	// does no harm, so the areas of neighbouring factories may overlap.
	const sint32 spacing = world->get_settings().min_factory_spacing;
	const koord pos = fab->get_pos().get_2d();
	const koord size = fab->get_size();
	// The last row and column are never marked.
	const sint32 x_end = std::min<sint32>(pos.x + size.x + spacing, fab_map_size.x - 1);
	const sint32 y_end = std::min<sint32>(pos.y + size.y + spacing, fab_map_size.y - 1);
	for (sint32 y = std::max<sint32>(0, pos.y - spacing); y < y_end; y++) {
		for (sint32 x = std::max<sint32>(0, pos.x - spacing); x < x_end; x++) {
			mark(koord(sint16(x), sint16(y)));
		}
	}
}

bool factory_builder_t::is_marked(koord k)
{
	if (!fab_map || k.x < 0 || k.y < 0 || k.x >= fab_map_size.x || k.y >= fab_map_size.y) {
		return false;
	}
	return fab_map[size_t(k.y) * size_t(fab_map_w) + size_t(k.x / 8)] & (1 << (k.x % 8));
}

bool factory_site_searcher_t::is_area_ok(koord pos, sint16 w, sint16 h, climate_bits cl) const
{
	if (!world->square_is_free(pos, w, h, nullptr, cl)) {
		return false;
	}
	// A forest site must hold a number of trees that grows with the footprint: 2 by 3 squares need
	// 6 + 2 + 3 = 11. For the other placements one matching corner is enough.
	const uint16 needed = site == factory_desc_t::forest ? uint16(w * h + w + h) : 1;
	uint16 count = 0;
	const settings_t &settings = world->get_settings();
	for (sint16 dy = -1; dy <= h; dy++) {
		for (sint16 dx = -1; dx <= w; dx++) {
			const koord k(sint16(pos.x + dx), sint16(pos.y + dy));
			const grund_t *gr = world->lookup_kartenboden(k);
			// This holds for the ring as well as the footprint, so a building keeps at least one
			// square away from the edge of the map and from marked squares.
			if (!gr || factory_builder_t::is_marked(k)) {
				return false;
			}
			if (dx >= 0 && dy >= 0 && dx < w && dy < h) {
				// A power line, or another ground one level above such as a bridge, rules the
				// square out even though the surface itself is free.
				if (gr->get_objlist().get_leitung() || world->lookup(gr->get_pos() + koord3d(0, 0, 1))) {
					return false;
				}
				if (site == factory_desc_t::forest && count < needed && !settings.no_trees) {
					count = uint16(count + count_trees(gr));
				}
			}
			else if (count < needed && (dx == -1 || dx == w) && (dy == -1 || dy == h)) {
				switch (site) {
				case factory_desc_t::shore:
					count += world->access(k)->get_climate() == water_climate;
					break;
				case factory_desc_t::river:
					// On a map set up without rivers a corner counts as it is, or factories with
					// this placement could never be built there.
					if (settings.river_number <= 0) {
						count++;
					}
					else if (is_river(gr)) {
						count++;
						printf("Found river near %s\n", pos.get_str());
					}
					break;
				case factory_desc_t::city:
					count += gr->hat_weg(road_wt);
					break;
				default:
					break;
				}
			}
		}
	}
	if (count >= 3 && site == factory_desc_t::forest) {
		dbg->message("factory_site_searcher_t::is_area_ok()", "found %d at %s", count, pos.get_str());
	}
	return count >= needed;
}

bool factory_builder_t::check_construction_site(
    koord pos, koord size, factory_desc_t::site_t site, bool is_factory, climate_bits cl)
{
	karte_t *world = karte_t::world;
	if (!world) {
		return false;
	}
	// Water is tested first and by itself: all squares have to be flat water, which leaves out
	// slopes at the coast. The climates play no part here.
	if (site == factory_desc_t::water) {
		for (sint16 y = 0; y < size.y; y++) {
			for (sint16 x = 0; x < size.x; x++) {
				const grund_t *gr = world->lookup_kartenboden(pos + koord(x, y));
				if (!gr || !gr->is_water() || gr->get_grund_hang() != slope_t::flat) {
					return false;
				}
			}
		}
		return true;
	}
	// Only factories are bound to their placement. Other buildings, such as attractions, go
	// through the plain test for free land below.
	if (site != factory_desc_t::land && is_factory) {
		return factory_site_searcher_t(world, site).is_area_ok(pos, size.x, size.y, cl);
	}
	if (!world->is_within_limits(pos) || is_marked(pos)) {
		return false;
	}
	return world->square_is_free(pos, size.x, size.y, nullptr, cl);
}

koord3d factory_builder_t::find_random_construction_site(koord pos, sint32 radius, koord size,
    factory_desc_t::site_t site, const building_desc_t *desc, bool ignore_climates, uint32 max_iterations)
{
	const char *const who = "factory_builder_t::find_random_construction_site()";
	karte_t *world = karte_t::world;
	if (!world || !desc || radius < 0) {
		return koord3d::invalid;
	}
	const climate_bits cl = ignore_climates ? climate_bits(0xFF) : desc->allowed_climates;
	const bool water = site == factory_desc_t::water;
	// For water the tested area is six larger both ways and the building is set in by 3, so a
	// building of 2 by 2 needs 8 by 8 squares of open water.
	const koord tested = water ? size + koord(6, 6) : size;
	const bool reported = site >= factory_desc_t::city;
	const uint32 d = uint32(2 * radius + 1);
	const uint32 area = d * d;
	uint32 i = velrand(area);
	const uint32 footprint = uint32(std::max<sint32>(tested.x * tested.y, 1));
	// Large footprints cover many starting squares at once, so fewer tries will do. A radius of 20
	// gives d = 41 and an area of 1681; for a building of 2 by 2 the limit is then at most 1681 /
	// 4 + 1 = 421.
	max_iterations = std::min(max_iterations, area / footprint + 1);
	for (uint32 n = 0; n < max_iterations; n++) {
		const koord k(sint16(pos.x - radius + sint32(i % d)), sint16(pos.y - radius + sint32(i / d)));
		if (check_construction_site(k, tested, site, desc->get_type() == building_desc_t::factory, cl)) {
			const grund_t *gr = world->lookup_kartenboden(water ? k + koord(3, 3) : k);
			if (gr) {
				if (reported) {
					dbg->message(who, "Found spot for %d at %s / %d\n", site, k.get_str(), max_iterations);
				}
				return gr->get_pos();
			}
		}
		// A linear congruential step with the multiplier d + 1 over an area of d * d. It visits
		// all squares once before it repeats, unless d is a multiple of 37, and needs no further
		// random number. With d = 41 the index 0 leads to 37 and then to 1591, which is column 33
		// in row 38. The product is formed in 64 bits because it can exceed 32.
		i = uint32((uint64(i) * uint64(2 * radius + 2) + 37) % area);
	}
	if (reported) {
		dbg->message(who, "No spot found for location %d of %s near %s / %d\n", site, desc->get_name(), pos.get_str(),
		    max_iterations);
	}
	return koord3d::invalid;
}

void factory_builder_t::distribute_attractions(sint32 max_number)
{
	karte_t *world = karte_t::world;
	if (!world) {
		return;
	}
	const uint16 time = world->get_settings().use_timeline & 1 ? uint16(world->get_current_month()) : 0;
	if (!hausbauer_t::get_random_desc(hausbauer_t::attractions_land, time, true, temperate_climate)) {
		return;
	}
	printf("Distributing %i tourist attractions ...\n", max_number);
	// This is the limit for failures in a row, not in total, because a success below sets it back.
	// With 10 attractions wanted, 40 misses one after another end the search.
	sint32 retries = 4 * max_number;
	sint32 placed = 0;
	const koord map = world->get_size();
	while (placed < max_number && retries > 0) {
		const koord pos = koord::koord_random(map.x, map.y);
		retries--;
		const building_desc_t *attraction =
		    hausbauer_t::get_random_desc(hausbauer_t::attractions_land, time, true, climate(velrand(MAX_CLIMATES)));
		if (!attraction || (time != 0 && time < attraction->intro_date)) {
			continue;
		}
		const uint8 rotation = uint8(velrand(uint32(std::max<sint32>(attraction->layouts - 1, 0))));
		const koord3d site = find_random_construction_site(
		    pos, 20, attraction->get_size(rotation), factory_desc_t::land, attraction, false, 0xfffffff);
		// Also catches koord3d::invalid from a search without a result; the try is then spent and
		// another position is drawn.
		if (world->is_within_limits(site.get_2d()) && world->lookup(site)) {
			hausbauer_t::build(world->get_public_player(), site, rotation, attraction, nullptr);
			placed++;
			retries = 4 * max_number;
		}
	}
}
