// The height field of new land: noise heights, first grounds, and the smoothing that makes the grid walkable; then
// what the new land is filled with.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "bauer/fabrikbauer.h"
#include "boden/boden.h"
#include "boden/wasser.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "descriptor/ground_desc.h"
#include "obj/baum.h"
#include "obj/groundobj.h"
#include "utils/velrandom.h"
#include "vehicle/movingobj.h"
#include "vehicle/velpeople.h"
#include "vehicle/velroadtraffic.h"
#include "velcity.h"
#include "velloadingscreen.h"
#include "veldebug.h"
#include "velplan.h"
#include "velworld.h"

namespace {

sint8 height_of_noise(const settings_t *sets, double noise)
{
	return sint8(sint32(noise * sets->max_mountain_height) / 16);
}

// The sample points are 16-bit, so that a map far out in the field wraps as it always has.
sint32 sample_x(const settings_t *sets, sint32 u)
{
	return sint16(u + sets->origin_x);
}

sint32 sample_y(const settings_t *sets, sint32 v)
{
	return sint16(v + sets->origin_y);
}

sint8 noise_height(const settings_t *sets, sint32 u, sint32 v)
{
	return height_of_noise(
	    sets, perlin_noise_2D(double(sample_x(sets, u)), double(sample_y(sets, v)), sets->map_roughness));
}

/// The least heights at or above those of the grid of w + 1 by h + 1 points (w, h >= 1) that no neighbour of a point
/// exceeds by more than step (1 or 2), for heights of INT8_MIN + 2 and more.
void smooth_grid(sint8 *grid, sint16 w, sint16 h, sint8 step)
{
	// A point ends at the most, over all points, of their height less the step for each move between them. The pass
	// in the array's order takes each point from the neighbours before it (the three north of it and west), the
	// pass back from those after it, and between any two points some shortest way makes all its moves of the first
	// kind before those of the second. Within a row the three of the row before come first, side by side.
	const size_t row = size_t(w) + 1;
	const auto raise = [step](sint8 &at, sint8 neighbour) { at = std::max(at, sint8(neighbour - step)); };
	const auto from_row = [&](sint8 *at, const sint8 *other) {
		raise(at[0], std::max(other[0], other[1]));
		for (sint16 x = 1; x < w; x++) {
			raise(at[x], std::max({other[x - 1], other[x], other[x + 1]}));
		}
		raise(at[w], std::max(other[w - 1], other[w]));
	};
	for (sint16 y = 0; y <= h; y++) {
		sint8 *at = grid + size_t(y) * row;
		if (y > 0) {
			from_row(at, at - row);
		}
		for (sint16 x = 1; x <= w; x++) {
			raise(at[x], at[x - 1]);
		}
	}
	for (sint16 y = h; y >= 0; y--) {
		sint8 *at = grid + size_t(y) * row;
		if (y < h) {
			from_row(at, at + row);
		}
		for (sint16 x = sint16(w - 1); x >= 0; x--) {
			raise(at[x], at[x + 1]);
		}
	}
}

} // namespace

sint32 karte_t::perlin_hoehe(const settings_t *sets, koord pos, koord size)
{
	switch (sets->rotation & 3) {
	case 1:
		return noise_height(sets, pos.y, size.x - pos.x);
	case 2:
		return noise_height(sets, size.x - pos.x, size.y - pos.y);
	case 3:
		return noise_height(sets, size.y - pos.y, pos.x);
	default:
		return noise_height(sets, pos.x, pos.y);
	}
}

void karte_t::perlin_hoehe_loop(sint16 x_min, sint16 x_max, sint16 y_min, sint16 y_max)
{
	const settings_t *sets = &settings;
	const uint8 rotation = sets->rotation & 3;
	// The field's rows run along the map's x, or along its y when it is turned by a quarter.
	const bool across = rotation == 1 || rotation == 3;
	const sint16 first = across ? y_min : x_min, last = across ? y_max : x_max;
	const sint16 row_min = across ? x_min : y_min, row_max = across ? x_max : y_max;
	const sint32 u_sign = rotation < 2 ? 1 : -1, v_sign = rotation == 0 || rotation == 3 ? 1 : -1;
	std::vector<sint32> xs;
	for (sint16 a = first; a < last; a++) {
		xs.push_back(sample_x(sets, u_sign * a));
	}
	std::vector<double> noise(xs.size());
	perlin_rows_t noise_rows(sets->map_roughness, std::move(xs));
	const size_t row = size_t(map_size.x) + 1;
	for (sint16 b = row_min; b < row_max; b++) {
		noise_rows.row(sample_y(sets, v_sign * b), noise.data());
		for (sint16 a = first; a < last; a++) {
			const sint8 height = height_of_noise(sets, noise[size_t(a - first)]);
			if (across) {
				grid_hgts[b + a * row] = height;
			}
			else {
				grid_hgts[a + b * row] = height;
			}
		}
	}
}

void karte_t::create_grounds_loop(sint16 x_min, sint16 x_max, sint16 y_min, sint16 y_max)
{
	const size_t row = size_t(map_size.x) + 1;
	sint8 band_min = INT8_MAX, band_max = INT8_MIN;
	for (sint16 y = y_min; y < y_max; y++) {
		const sint8 *north = grid_hgts.get() + size_t(y) * row, *south = north + row;
		const sint8 *water_row = water_hgts.get() + size_t(y) * map_size.x;
		planquadrat_t *square_row = access_nocheck(koord(0, y));
		for (sint16 x = x_min; x < x_max; x++) {
			const koord k(x, y);
			const sint8 water = water_row[x];
			const sint8 lowest = std::min({north[x], north[x + 1], south[x], south[x + 1]});
			const sint8 highest = std::max({north[x], north[x + 1], south[x], south[x + 1]});
			const sint8 z = std::max(lowest, water);
			// Images come with the transitions, after the neighbours in other bands have their grounds too. A tile
			// that lies under water already is made water at once: a water ground is larger than a plain one, and
			// a plain ground replaced later would leave its node free for good. The cleanup of the map replaces
			// the few that its smoothing lifts above the water.
			grund_t *gr = highest <= water ? static_cast<grund_t *>(new wasser_t(koord3d(k, z)))
			                               : new boden_t(koord3d(k, z), slope_t::flat);
			square_row[x].set_first_kartenboden(gr);
			band_min = std::min(band_min, z);
			band_max = std::max(band_max, z);
		}
	}
	// One update of the shared extremes a band, not one a tile.
	if (band_min <= band_max) {
		update_min_max_height(band_min);
		update_min_max_height(band_max);
	}
}

void karte_t::cleanup_karte(int old_x, int old_y)
{
	const sint16 w = map_size.x, h = map_size.y;
	const size_t points = size_t(w + 1) * (h + 1);
	const sint8 *grid = grid_hgts.get();
	sint8 lowest = INT8_MAX, highest = INT8_MIN;
	for (size_t i = 0; i < points; i++) {
		lowest = std::min(lowest, grid[i]);
		highest = std::max(highest, grid[i]);
	}
	// Raising every point by one and lowering it again leaves the least heights at or above the grid's that no
	// neighbour exceeds by more than the step. Where neither the raise nor a step below it wraps a height, two
	// passes over a new map's grid give them.
	if (old_x == 0 && old_y == 0 && w >= 1 && h >= 1 && lowest >= INT8_MIN + 2 && highest <= INT8_MAX - 1) {
		smooth_grid(grid_hgts.get(), w, h, ground_desc_t::double_grounds ? 2 : 1);
	}
	else {
		const auto copy = std::make_unique_for_overwrite<sint8[]>(points);
		std::copy_n(grid_hgts.get(), points, copy.get());
		const auto first_column = [old_x, old_y](sint16 y) { return y < old_y ? sint16(old_x) : sint16(0); };
		for (sint16 y = 0; y <= h; y++) {
			for (sint16 x = first_column(y); x <= w; x++) {
				raise_grid_to(x, y, sint8(copy[x + size_t(y) * (w + 1)] + 1));
			}
		}
		for (sint16 y = 0; y <= h; y++) {
			for (sint16 x = first_column(y); x <= w; x++) {
				grid_hgts[x + size_t(y) * (w + 1)]--;
			}
		}
	}
	// On the calling thread, as the water grounds that replace plain ones come from one allocator under one lock.
	if (old_x == 0 && old_y == 0) {
		cleanup_grounds_loop(0, w, 0, h);
	}
	else {
		cleanup_grounds_loop(0, w, sint16(old_y), h);
		cleanup_grounds_loop(sint16(old_x), w, 0, sint16(old_y));
	}
}

void karte_t::cleanup_grounds_loop(sint16 x_min, sint16 x_max, sint16 y_min, sint16 y_max)
{
	// One update of the shared extremes a band, not one a tile.
	sint8 band_min = groundwater, band_max = groundwater;
	const size_t row = size_t(map_size.x) + 1;
	for (sint16 y = y_min; y < y_max; y++) {
		const sint8 *north = grid_hgts.get() + size_t(y) * row, *south = north + row;
		sint8 *water_row = water_hgts.get() + size_t(y) * map_size.x;
		planquadrat_t *square_row = access_nocheck(koord(0, y));
		for (sint16 x = x_min; x < x_max; x++) {
			const koord k(x, y);
			planquadrat_t *square = &square_row[x];
			grund_t *gr = square->get_kartenboden();
			sint8 corners[4] = {south[x], south[x + 1], north[x + 1], north[x]};
			const sint8 highest = *std::max_element(corners, corners + 4);
			const sint8 water = water_row[x];
			sint8 base = *std::min_element(corners, corners + 4);
			if (water > base) {
				for (sint8 &c : corners) {
					c = std::max(c, water);
				}
				base = water;
			}
			const slope_t::type slope = slope_t::type(
			    (corners[0] - base) + 3 * (corners[1] - base) + 9 * (corners[2] - base) + 27 * (corners[3] - base));
			gr->set_pos(koord3d(k, base));
			// The ground goes before its replacement is made, which then may take its node.
			const bool is_water = gr->is_water();
			if (!is_water && water >= highest) {
				square->kartenboden_loeschen();
				square->kartenboden_setzen(new wasser_t(koord3d(k, base)), true);
			}
			else if (is_water && water < highest) {
				square->kartenboden_loeschen();
				square->kartenboden_setzen(new boden_t(koord3d(k, base), slope), true);
			}
			else {
				gr->set_grund_hang(slope);
			}
			if (water < highest) {
				water_row[x] = sint8(groundwater - 4);
			}
			band_min = std::min(band_min, base);
			band_max = std::max(band_max, base);
		}
	}
	update_min_max_height(band_min);
	update_min_max_height(band_max);
}

void karte_t::distribute_groundobjs_cities(int new_cities, int mean_citizens, sint16 old_x, sint16 old_y)
{
	dbg->message("karte_t::distribute_groundobjs_cities()", "distributing rivers");
	if (env_t::river_types > 0 && settings.river_number > 0 && !given_landscape) {
		create_rivers(settings.river_number);
	}

	// The cities of the new area and their intercity roads, before the scenery.
	if (new_cities > 0 && stadt_t::distribute_cities(new_cities, mean_citizens, old_x, old_y) > 0) {
		month_history[0][WORLD_TOWNS] = year_history[0][WORLD_TOWNS] = cities.get_count();
		month_history[0][WORLD_CITIZENS] = year_history[0][WORLD_CITIZENS] = last_month_citizens;
	}

	const sint16 w = map_size.x, h = map_size.y;
	dbg->message("karte_t::distribute_groundobjs_cities()", "distributing groundobjs");
	if (const uint32 p = env_t::ground_object_probability; p != 0 && !given_landscape) {
		sint32 counter = sint32(velrand(2 * p - 1));
		for (sint16 y = 0; y < h; y++) {
			for (sint16 x = y < old_y ? old_x : sint16(0); x < w; x++) {
				const koord k(x, y);
				grund_t *gr = access_nocheck(k)->get_kartenboden();
				if (gr->get_typ() != grund_t::boden || gr->hat_wege()) {
					continue;
				}
				if (counter >= 1) {
					counter--;
					continue;
				}
				bool by_water = false;
				for (const koord &n : koord::neighbours) {
					const planquadrat_t *plan = access(k + n);
					by_water |= plan && plan->get_climate() == water_climate;
				}
				const climate_bits climates =
				    by_water ? climate_bits(1u << water_climate) : climate_bits(1u << access_nocheck(k)->get_climate());
				const groundobj_desc_t *desc =
				    groundobj_t::random_groundobj_for_climate(climates, gr->get_grund_hang());
				counter = sint32(velrand(2 * p - 1));
				if (desc) {
					gr->obj_add(new groundobj_t(gr->get_pos(), desc));
				}
			}
		}
	}

	dbg->message("karte_t::distribute_groundobjs_cities()", "distributing movingobjs");
	if (const uint32 p = env_t::moving_object_probability; p != 0 && !given_landscape) {
		const bool water_movers = movingobj_t::random_movingobj_for_climate(water_climate) != nullptr;
		sint32 counter = sint32(velrand(2 * p));
		for (sint16 y = 1; y < h - 1; y++) {
			for (sint16 x = y < old_y ? old_x : sint16(1); x < w - 1; x++) {
				const koord k(x, y);
				grund_t *gr = access_nocheck(k)->get_kartenboden();
				const bool land = gr->get_typ() == grund_t::boden && gr->get_grund_hang() == slope_t::flat;
				if (gr->obj_count() > 0 || gr->hat_wege() || !(land || (water_movers && gr->is_water()))) {
					continue;
				}
				if (counter-- >= 1) {
					continue;
				}
				const groundobj_desc_t *desc =
				    movingobj_t::random_movingobj_for_climate(access_nocheck(k)->get_climate());
				if (desc && desc->speed != 0 && (desc->waytype != water_wt || gr->get_hoehe() <= get_water_hgt(k))) {
					counter = sint32(velrand(2 * p));
					gr->obj_add(new movingobj_t(gr->get_pos(), desc));
				}
			}
		}
	}
}

void karte_t::populate_new_world()
{
	// Trees first: the factories clear their sites of them, and the trees draw their places from the generator
	// before the factories do.
	dbg->message("karte_t::init()", "distributing trees");
	if (!settings.no_trees && !given_landscape) {
		baum_t::distribute_trees(3);
	}
	dbg->message("karte_t::init()", "built timeline");
	private_car_t::build_timeline_list(this);
	pedestrian_t::build_timeline_list(this);
	distribute_industry();
}

void karte_t::distribute_industry()
{
	dbg->message("karte_t::init()", "Creating factories ...");
	factory_builder_t::new_world();
	const uint32 wanted = uint32(std::max(settings.factory_count, 0));
	// The cities' share of the bar was filled while they were founded.
	const uint32 cities_part = uint32(std::max(settings.city_count, 0)) * 4 + 16;
	loadingscreen_t screen(translator::translate("distributing factories"), wanted + cities_part, true, true);
	// The fourth failure in a row ends the search: the pak set or the map has no room for more.
	int failures = 0;
	while (fab_list.get_count() < wanted) {
		if (factory_builder_t::increase_industry_density(false) != 0) {
			failures = 0;
		}
		else if (failures++ == 3) {
			break;
		}
		screen.set_progress(std::min(wanted, fab_list.get_count()) + cities_part);
	}
	settings.factory_count = sint32(fab_list.get_count());
	month_history[0][WORLD_FACTORIES] = year_history[0][WORLD_FACTORIES] = fab_list.get_count();
	factory_builder_t::distribute_attractions(settings.tourist_attractions);
}
