// Growing the map: a new world grows from 0 x 0, a running game by strips along its right and bottom edges.
#include <algorithm>
#include <memory>
#include <optional>

#include "bauer/fabrikbauer.h"
#include "boden/boden.h"
#include "boden/wasser.h"
#include "dataobj/translator.h"
#include "descriptor/ground_desc.h"
#include "display/velgraph16.h"
#include "utils/log.h"
#include "utils/velrandom.h"
#include "veldebug.h"
#include "velintr.h"
#include "velloadingscreen.h"
#include "velplan.h"
#include "veltool.h"
#include "velcity.h"
#include "velworld.h"

namespace {

/// The neighbours of a grid point in the order the height changes spread.
constexpr koord spread_order[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

} // namespace

// Sets the point to at least h, then spreads outwards by recursion: a neighbour lower than h less
// one step is raised to that height in turn. With a step of 1, raising one point of a flat 0 grid
// to 3 leaves rings of 2 and 1 around it. It ends because the height asked for falls with each
// call and a point already high enough returns at once.
void karte_t::raise_grid_to(sint16 x, sint16 y, sint8 h)
{
	const koord k(x, y);
	if (!is_within_grid(k) || get_grid_hgt(k) >= h) {
		return;
	}
	set_grid_hgt(k, h);
	const sint8 next = sint8(h - (ground_desc_t::double_grounds ? 2 : 1));
	// The test before the call: a new map's smoothing raises every point, and nearly no neighbour needs it. An inner
	// point reads its neighbours by their distance in the grid.
	if (x > 0 && y > 0 && x < map_size.x && y < map_size.y) {
		const sint32 row = map_size.x + 1;
		const sint8 *at = grid_hgts.get() + x + sint32(y) * row;
		for (const koord &n : spread_order) {
			// The height is read afresh for each neighbour, since the recursion for one of them
			// may already have raised the next.
			if (at[n.x + n.y * row] < next) {
				raise_grid_to(sint16(x + n.x), sint16(y + n.y), next);
			}
		}
		return;
	}
	for (const koord &n : spread_order) {
		const koord m(sint16(x + n.x), sint16(y + n.y));
		if (is_within_grid(m) && get_grid_hgt(m) < next) {
			raise_grid_to(m.x, m.y, next);
		}
	}
}

// The counterpart of raise_grid_to: a point above h is set down to h, and its neighbours may stay
// at most 2 higher. Lowering one point of a plateau of 5 to 0 leaves rings of 2 and 4. Bounds and
// height are tested on entry, so the loop may pass points outside the grid.
void karte_t::lower_grid_to(sint16 x, sint16 y, sint8 h)
{
	const koord k(x, y);
	if (!is_within_grid(k) || get_grid_hgt(k) <= h) {
		return;
	}
	set_grid_hgt(k, h);
	const sint8 next = sint8(h + 2);
	for (const koord &n : spread_order) {
		lower_grid_to(sint16(x + n.x), sint16(y + n.y), next);
	}
}

// The grid point with the square's own coordinate is its north-west corner. If no corner rises
// above the water, the ground is water at the water's height; otherwise the lowest corner gives
// the height and the others the slope.
void karte_t::create_ground_from_grid(koord k)
{
	const sint8 sw = get_grid_hgt(k + koord(0, 1)), se = get_grid_hgt(k + koord(1, 1));
	const sint8 ne = get_grid_hgt(k + koord(1, 0)), nw = get_grid_hgt(k);
	const sint8 water = get_water_hgt(k);
	const sint8 base = std::min({sw, se, ne, nw});
	planquadrat_t *square = access_nocheck(k);
	grund_t *gr;
	if (std::max({sw, se, ne, nw}) <= water) {
		gr = new wasser_t(koord3d(k, water));
	}
	else {
		// A slope keeps one base-3 digit per corner, hence the cap at 2. Corners sw 4, se 5, ne 7
		// and nw 4 give base 4 and digits 0, 1, 2 and 0, so the slope is 3 + 18 = 21.
		const auto step = [base](sint8 h) { return static_cast<uint8>(std::min(h - base, 2)); };
		const slope_t::type slope = step(sw) + 3 * step(se) + 9 * step(ne) + 27 * step(nw);
		gr = new boden_t(koord3d(k, base), slope);
	}
	square->kartenboden_setzen(gr, true);
	update_min_max_height(gr->get_hoehe());
}

// The stages run in a fixed order, as later ones read what earlier ones leave: heights, grounds,
// smoothing, lakes, climates, beaches, transitions, then cities and scenery. The heights argument
// counts for a new map alone; when it is null, noise makes the land.
void karte_t::enlarge_map(const settings_t *sets, const sint8 *heights)
{
	const sint16 old_x = map_size.x, old_y = map_size.y;
	const bool new_map = old_x == 0 || old_y == 0;
	// An enlargement never gives up squares: a smaller size keeps the old one in that direction.
	const sint16 new_x = sint16(std::clamp<sint32>(sets->size_x, std::max<sint32>(old_x, 1), INT16_MAX - 1));
	// The upper bound leaves room for the grid's extra point: the sint16 loops up to and including
	// new_y must be able to step past it to end.
	const sint16 new_y = sint16(std::clamp<sint32>(sets->size_y, std::max<sint32>(old_y, 1), INT16_MAX - 1));
	const sint32 cities_to_add = sets->city_count;

	if (old_y > 0 && new_y != old_y) {
		grund_t::enlarge_map(new_x, new_y);
	}

	auto new_plan = make_page_array<planquadrat_t>(size_t(new_x) * new_y);
	auto new_grid = make_page_array<sint8>(size_t(new_x + 1) * (new_y + 1));
	auto new_water = make_page_array<sint8>(size_t(new_x) * new_y);
	std::fill_n(new_grid.get(), size_t(new_x + 1) * (new_y + 1), groundwater);
	std::fill_n(new_water.get(), size_t(new_x) * new_y, groundwater);
	settings.size_x = new_x;
	settings.size_y = new_y;
	intr_disable();

	if (!new_map) {
		is_sound = false;
		if (is_display_init()) {
			display_show_pointer(false);
		}
		for (sint16 y = 0; y < old_y; y++) {
			for (sint16 x = 0; x < old_x; x++) {
				// The index changes with the width: from 64 to 96 columns, square (3, 2) moves
				// from 131 to 195.
				swap(new_plan[x + y * new_x], plan[x + y * old_x]);
				new_water[x + y * new_x] = water_hgts[x + y * old_x];
			}
		}
		for (sint16 y = 0; y <= old_y; y++) {
			for (sint16 x = 0; x <= old_x; x++) {
				new_grid[x + y * (new_x + 1)] = grid_hgts[x + y * (old_x + 1)];
			}
		}
	}

	std::optional<loadingscreen_t> progress;
	if (new_map) {
		// This function fills 16 steps of the bar. With 3 cities and 10 factories its length is 10
		// + 16 + 12 = 38, and distribute_industry goes on from 28.
		progress.emplace(translator::translate("Init map ..."),
		    unsigned(std::max<sint32>(settings.factory_count, 0) + 16 + std::max<sint32>(cities_to_add, 0) * 4));
	}
	else {
		progress.emplace(translator::translate("enlarge map"),
		    unsigned(4 * cities.get_count() + 16 + 2 * std::max<sint32>(cities_to_add, 0)));
	}

	const auto advance = [&progress](unsigned step) {
		progress->set_progress(step);
		dbg->debug("karte_t::enlarge_map()", "progress %u", step);
	};

	plan = std::move(new_plan);
	grid_hgts = std::move(new_grid);
	water_hgts = std::move(new_water);
	// The size has to change together with the arrays, because it gives the row length for
	// indexing them.
	map_size = koord(new_x, new_y);
	map_max = map_size - koord(1, 1);
	if (new_map) {
		min_height = max_height = groundwater;
	}

	setvelrand(KEEP_SEED, static_cast<uint32>(settings.map_number));
	clear_random_mode(0xFF);
	set_random_mode(MAP_CREATE_RANDOM);

	// Heights. Corner heights that a caller passes without a height-field file make the land exactly as given.
	const bool exact = new_map && heights && settings.heightfield.empty();
	// Later steps read this flag to leave out rivers, trees and scenery objects. An enlargement
	// clears it, so its new land does get them.
	given_landscape = exact;
	if (new_map && heights && !settings.heightfield.empty()) {
		for (sint16 y = 0; y <= new_y; y++) {
			for (sint16 x = 0; x <= new_x; x++) {
				// Here heights has one value per square, while the grid has one more point each
				// way, so the last column and row are repeated: at width 128, point 128 reads
				// value 127.
				const sint16 sx = std::min<sint16>(x, sint16(new_x - 1)), sy = std::min<sint16>(y, sint16(new_y - 1));
				set_grid_hgt(koord(x, y), sint8(heights[sx + sy * new_x] + 1));
			}
		}
		advance(2);
	}
	else if (exact) {
		for (sint16 y = 0; y <= new_y; y++) {
			for (sint16 x = 0; x <= new_x; x++) {
				set_grid_hgt(koord(x, y), heights[x + y * (new_x + 1)]);
			}
		}
		advance(2);
	}
	else {
		const bool cached = sets->rotation == 0 && sets->origin_x == 0 && sets->origin_y == 0;
		if (cached) {
			init_perlin_map(new_x, new_y);
		}
		if (new_map) {
			world_xy_loop(&karte_t::perlin_hoehe_loop, GRIDPOINTS);
			advance(2);
		}
		else {
			const koord old_size(old_x, old_y);
			for (sint16 y = 0; y <= new_y; y++) {
				// Old grid points run up to and including old_x, so with an old size of 64 row 10
				// starts at 65 and row 65 at 0.
				for (sint16 x = y <= old_y ? sint16(old_x + 1) : sint16(0); x <= new_x; x++) {
					set_grid_hgt(koord(x, y), sint8(perlin_hoehe(&settings, koord(x, y), old_size)));
				}
				advance(unsigned(y * 16 / new_y));
			}
		}
		if (cached) {
			exit_perlin_map();
		}
	}

	// Grounds.
	if (exact) {
		// No smoothing follows for a given landscape, so these grounds get their final slopes at
		// once, unlike the flat ones of create_grounds_loop.
		for (sint16 y = 0; y < new_y; y++) {
			for (sint16 x = 0; x < new_x; x++) {
				create_ground_from_grid(koord(x, y));
			}
		}
		advance(10);
	}
	else if (new_map) {
		// On the calling thread: every ground comes from one allocator under one lock.
		create_grounds_loop(0, new_x, 0, new_y);
		advance(10);
	}
	else {
		// Sets a point to exactly h from either side; whichever call does not apply returns at
		// once. The neighbours are drawn along within the permitted steps.
		const auto join = [this](sint16 x, sint16 y, sint8 h) {
			raise_grid_to(x, y, h);
			lower_grid_to(x, y, h);
		};
		for (sint16 x = 0; x < old_x && new_y > old_y; x++) {
			const grund_t *gr = lookup_surface(koord(x, sint16(old_y - 1)));
			if (gr && !gr->is_water()) {
				// The remainder by 3 is the south-west digit of the slope. Its height is carried
				// one point beyond the old edge, so that the land continues level there.
				join(x, sint16(old_y + 1), sint8(gr->get_hoehe() + gr->get_grund_hang() % 3));
			}
		}
		for (sint16 y = 0; y < old_y && new_x > old_x; y++) {
			const grund_t *gr = lookup_surface(koord(sint16(old_x - 1), y));
			if (gr && !gr->is_water()) {
				// This takes the north-east digit: height 3 with slope 18 gives 3 + 2 = 5.
				join(sint16(old_x + 1), y, sint8(gr->get_hoehe() + (gr->get_grund_hang() / 9) % 3));
			}
		}
		if (new_x > old_x && new_y > old_y) {
			const grund_t *gr = lookup_surface(koord(sint16(old_x - 1), sint16(old_y - 1)));
			if (gr && !gr->is_water()) {
				join(sint16(old_x + 1), sint16(old_y + 1), sint8(gr->get_hoehe() + (gr->get_grund_hang() / 3) % 3));
			}
		}
		// The two calls cover the new area without overlap. From 64 x 64 to 96 x 80, the first
		// takes rows 64 to 79 in full, the second columns 64 to 95 of rows 0 to 63.
		create_grounds_loop(0, new_x, old_y, new_y);
		create_grounds_loop(old_x, new_x, 0, old_y);
	}
	if (new_map) {
		advance(11);
	}
	if (!exact) {
		cleanup_karte(old_x, old_y);
	}
	if (new_map) {
		advance(12);
	}
	// Climates depend on which grounds are water, so the lakes come before them.
	if (sets->lakes && !exact) {
		create_lakes(new_map ? 0 : old_x, new_map ? 0 : old_y);
	}
	if (new_map) {
		advance(13);
	}

	// Climates of the new area and a margin of the old map.
	const auto margin_start = [&](sint16 y, sint16 margin) {
		// Gives the first column to redo in a row. With an old size of 64 x 64 and a margin of 19,
		// rows 0 to 44 start at column 45 and later rows at 0.
		return new_map ? sint16(0) : y < old_y - margin ? sint16(std::max(0, old_x - margin)) : sint16(0);
	};
	if (new_map) {
		calc_climates();
	}
	else {
		for (sint16 y = 0; y < new_y; y++) {
			for (sint16 x = margin_start(y, 19); x < new_x; x++) {
				// Transitions wait for their own pass, as they read neighbours whose climates this
				// loop may not have set yet.
				calc_climate(koord(x, y), false);
			}
		}
	}
	if (new_map) {
		advance(14);
	}
	if (!exact) {
		create_beaches(new_map ? 0 : old_x, new_map ? 0 : old_y);
	}
	if (new_map) {
		advance(15);
		world_xy_loop(&karte_t::recalc_transitions_loop, 0);
		advance(16);
	}
	else {
		for (sint16 y = 0; y < new_y; y++) {
			// The margin is one wider than for the climates, because a square's corners also
			// depend on the climates next to it.
			for (sint16 x = margin_start(y, 20); x < new_x; x++) {
				recalc_transitions(koord(x, y));
			}
		}
		// The old grounds near the edge meet new neighbours.
		for (sint16 y = 0; y < old_y; y++) {
			for (sint16 x = y < old_y - 20 ? sint16(std::max(0, old_x - 20)) : sint16(0); x < old_x; x++) {
				if (grund_t *gr = lookup_surface(koord(x, y))) {
					gr->calc_image();
				}
			}
		}
	}

	// The noise field stays continuous when the map is rotated later.
	switch (settings.rotation & 3) {
	case 3:
		settings.origin_x = sint16(settings.origin_x + old_y - new_y);
		break;
	// Under this rotation perlin_hoehe samples size.x - x. Growing from 64 to 96, point 70 was
	// made at 64 - 70 = -6; now 96 - 70 = 26, and the origin's shift by -32 gives -6 again.
	case 2:
		settings.origin_x = sint16(settings.origin_x + old_x - new_x);
		settings.origin_y = sint16(settings.origin_y + old_y - new_y);
		break;
	case 1:
		settings.origin_y = sint16(settings.origin_y + old_y - new_y);
		break;
	default:
		break;
	}

	distribute_groundobjs_cities(cities_to_add, sets->mean_citizen_count, new_map ? 0 : old_x, new_map ? 0 : old_y);

	set_schedule_counter();

	// Stations near the old edge serve the new squares within their coverage.
	const sint16 r = settings.station_coverage;
	// Enters the stops found on square k in the rectangle's squares, both ends included. The
	// caller must clip it to the map, as access_nocheck tests nothing.
	const auto reach = [this](koord k, sint16 x0, sint16 x1, sint16 y0, sint16 y1) {
		const planquadrat_t *square = access_nocheck(k);
		for (uint8 i = 0; i < square->get_ground_count(); i++) {
			const halthandle_t halt = square->get_ground_at(i)->get_halt();
			if (!halt.is_bound()) {
				continue;
			}
			for (sint16 y = y0; y <= y1; y++) {
				for (sint16 x = x0; x <= x1; x++) {
					access_nocheck(koord(x, y))->add_to_haltlist(halt, false);
				}
			}
		}
	};
	if (!new_map && new_y > old_y) {
		// Rows further up cannot reach the new land: with a coverage of 2 and an old height of 64,
		// row 62 reaches row 64, but row 61 ends at 63.
		for (sint16 y = sint16(std::max(0, old_y - r)); y < old_y; y++) {
			for (sint16 x = 0; x < old_x; x++) {
				reach(koord(x, y), sint16(std::max(0, x - r)), sint16(std::min(x + r, new_x - 1)), y,
				    sint16(std::min(y + r, new_y - 1)));
			}
		}
	}
	if (!new_map && new_x > old_x) {
		for (sint16 x = sint16(std::max(0, old_x - r)); x < old_x; x++) {
			for (sint16 y = 0; y < old_y; y++) {
				reach(koord(x, y), x, sint16(std::min(x + r, new_x - 1)), sint16(std::max(0, y - r)),
				    sint16(std::min(y + r, new_y - 1)));
			}
		}
	}

	clear_random_mode(MAP_CREATE_RANDOM);
	if (!new_map) {
		if (is_display_init()) {
			display_show_pointer(true);
		}
		is_sound = true;
		set_dirty();
		reset_timer();
	}
	factory_builder_t::new_world();
	tool_t::update_toolbars();
	dbg->message("karte_t::enlarge_map()", "map size now %i x %i", new_x, new_y);
}
