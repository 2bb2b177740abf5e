// Grid lookups and placement queries.
#include <algorithm>
#include <vector>

#include "boden/grund.h"
#include "utils/log.h"
#include "veldebug.h"
#include "velworld.h"

namespace {

/// A tile's climate for placing something on it: land beside water counts as water where water is allowed.
climate placement_climate(const karte_t &world, koord pos, const planquadrat_t *plan, climate_bits cl)
{
	const climate own = plan->get_climate();
	if ((cl & (1 << water_climate)) && own != water_climate) {
		for (const koord &d : koord::neighbours) {
			if (const planquadrat_t *n = world.access(pos + d); n && n->get_climate() == water_climate) {
				return water_climate;
			}
		}
	}
	return own;
}

/// Whether a ground can be cleared for a building: natural, of an allowed climate, nothing on it that cannot go,
/// and no ground above its slope.
bool ground_takes_building(const planquadrat_t *plan, const grund_t *gr, climate tile_climate, climate_bits cl)
{
	// The climate first, which asks nothing of the ground; nearly no ground holds objects when towns are placed.
	if (!(cl & (1 << tile_climate)) || !gr->ist_natur() ||
	    (gr->get_objlist().get_top() != 0 && gr->kann_alle_obj_entfernen(nullptr) != nullptr)) {
		return false;
	}
	const slope_t::type slope = gr->get_grund_hang();
	return slope == slope_t::flat ||
	    (plan->get_boden_in_hoehe(gr->get_hoehe() + 1) == nullptr &&
	        !(slope_t::is_doubles(slope) && plan->get_boden_in_hoehe(gr->get_hoehe() + 2) != nullptr));
}

} // namespace

grund_t *karte_t::lookup_gridcoords(const koord3d &pos) const
{
	koord k = pos.get_2d();
	if (k.x == map_size.x) {
		k.x--;
	}
	if (k.y == map_size.y) {
		k.y--;
	}
	return lookup(koord3d(k, pos.z));
}

koord karte_t::get_closest_coordinate(koord k) const
{
	return koord(std::clamp<sint16>(k.x, 0, std::max<sint16>(map_max.x, 0)),
	    std::clamp<sint16>(k.y, 0, std::max<sint16>(map_max.y, 0)));
}

sint8 karte_t::min_hgt(koord k) const
{
	return std::min({get_grid_hgt(k), get_grid_hgt(k + koord(1, 0)), get_grid_hgt(k + koord(0, 1)),
	    get_grid_hgt(k + koord(1, 1))});
}

sint8 karte_t::max_hgt(koord k) const
{
	return std::max({get_grid_hgt(k), get_grid_hgt(k + koord(1, 0)), get_grid_hgt(k + koord(0, 1)),
	    get_grid_hgt(k + koord(1, 1))});
}

bool karte_t::is_water(koord pos, koord dim) const
{
	for (sint16 y = pos.y; y < pos.y + dim.y; y++) {
		for (sint16 x = pos.x; x < pos.x + dim.x; x++) {
			const koord k(x, y);
			if (!is_within_grid(k + koord(1, 1)) || get_water_hgt(k) < max_hgt(k)) {
				return false;
			}
		}
	}
	return true;
}

bool karte_t::square_is_free(koord k, sint16 w, sint16 h, int *last_y, climate_bits cl) const
{
	if (k.x < 0 || k.y < 0 || k.x + w > map_size.x || k.y + h > map_size.y) {
		return false;
	}
	const grund_t *gr = lookup_surface(k);
	if (!gr) {
		return false;
	}
	const sint16 area_height = gr->get_grund_hang() == slope_t::flat ? gr->get_hoehe() : max_hgt(k);
	for (sint16 y = k.y + h - 1; y >= k.y; y--) {
		for (sint16 x = k.x; x < k.x + w; x++) {
			const koord pos(x, y);
			const planquadrat_t *plan = access_nocheck(pos);
			gr = plan->get_kartenboden();
			const climate tile_climate = placement_climate(*this, pos, plan, cl);
			const bool fails = !gr || gr->get_hoehe() + gr->get_vmove_top() != area_height ||
			    !ground_takes_building(plan, gr, tile_climate, cl);
			if (fails) {
				if (last_y) {
					*last_y = y;
				}
				return false;
			}
		}
	}
	return true;
}

slist_tpl<koord> *karte_t::find_squares(sint16 w, sint16 h, climate_bits cl, sint16 old_x, sint16 old_y) const
{
	dbg->message("karte_t::finde_plaetze()", "for size (%i,%i) in map (%i,%i)", w, h, map_size.x, map_size.y);
	auto *list = new slist_tpl<koord>();
	if (w >= map_size.x || w <= 0 || h <= 0 || h > map_size.y) {
		// The tile by tile test, for sizes that the rows below do not cover.
		for (sint16 x = 0; x < map_size.x - w; x++) {
			for (sint16 y = x < old_x ? old_y : 0; y < map_size.y - h; y++) {
				int last_y = y;
				if (square_is_free(koord(x, y), w, h, &last_y, cl)) {
					list->insert(koord(x, y));
				}
				else {
					y = static_cast<sint16>(last_y);
				}
			}
		}
		return list;
	}
	// square_is_free() for every origin, from the tiles' tests made once each: a tile fits when it passes its own
	// test and its top is the origin's height, so a row of the square fits when the run of equal fitting tiles
	// from its west end is long enough. A failing square gives the lowest row that failed, as the test by tile does.
	const sint16 mw = map_size.x, mh = map_size.y;
	const size_t tiles = size_t(mw) * mh;
	std::vector<uint8> fits(tiles, 0);
	std::vector<sint16> top(tiles, 0), origin_height(tiles, 0);
	std::vector<uint16> run(tiles, 0);
	for (sint16 y = 0; y < mh; y++) {
		for (sint16 x = 0; x < mw; x++) {
			const koord pos(x, y);
			const size_t i = size_t(x) + size_t(y) * mw;
			const planquadrat_t *plan = access_nocheck(pos);
			const grund_t *gr = plan->get_kartenboden();
			if (!gr) {
				continue;
			}
			origin_height[i] = gr->get_grund_hang() == slope_t::flat ? gr->get_hoehe() : max_hgt(pos);
			const climate tile_climate = placement_climate(*this, pos, plan, cl);
			top[i] = sint16(gr->get_hoehe() + gr->get_vmove_top());
			fits[i] = ground_takes_building(plan, gr, tile_climate, cl);
		}
		// Runs of fitting tiles of one top, counted from the east, capped at the width asked for.
		for (sint16 x = sint16(mw - 1); x >= 0; x--) {
			const size_t i = size_t(x) + size_t(y) * mw;
			if (!fits[i]) {
				continue;
			}
			const bool joins = x + 1 < mw && fits[i + 1] && top[i + 1] == top[i];
			run[i] = uint16(std::min<int>(joins ? run[i + 1] + 1 : 1, w));
		}
	}
	const auto lowest_failing_row = [&](sint16 x, sint16 y) {
		const sint16 height = origin_height[size_t(x) + size_t(y) * mw];
		for (sint16 r = sint16(y + h - 1); r >= y; r--) {
			const size_t i = size_t(x) + size_t(r) * mw;
			if (!fits[i] || top[i] != height || run[i] < w) {
				return int(r);
			}
		}
		return -1;
	};
	// Each column's origins are tried from the north, a failing square's rows skipped, and the squares listed column
	// by column. The columns go on side by side, a row of origins at a time, so that the tests read the few rows
	// below it and not a column of every array.
	const sint16 columns = sint16(mw - w);
	std::vector<sint16> next(size_t(std::max<sint16>(columns, 0)));
	for (sint16 x = 0; x < columns; x++) {
		next[x] = x < old_x ? old_y : 0;
	}
	std::vector<koord> found;
	std::vector<uint32> in_column(next.size() + 1, 0);
	for (sint16 y = 0; y < mh - h; y++) {
		const planquadrat_t *squares = access_nocheck(koord(0, y));
		for (sint16 x = 0; x < columns; x++) {
			if (next[x] != y) {
				continue;
			}
			next[x] = sint16(y + 1);
			if (squares[x].get_kartenboden() == nullptr) {
				continue;
			}
			const int failed = lowest_failing_row(x, y);
			if (failed < 0) {
				found.emplace_back(x, y);
				in_column[x + 1]++;
			}
			else {
				next[x] = sint16(failed + 1);
			}
		}
	}
	for (size_t x = 1; x < in_column.size(); x++) {
		in_column[x] += in_column[x - 1];
	}
	std::vector<koord> by_column(found.size());
	for (const koord &k : found) {
		by_column[in_column[k.x]++] = k;
	}
	for (const koord &k : by_column) {
		list->insert(k);
	}
	return list;
}

void karte_t::set_climate(koord k, climate cl, bool recalc)
{
	planquadrat_t *plan = access(k);
	if (!plan) {
		return;
	}
	plan->set_climate(cl);
	if (recalc) {
		recalc_transitions(k);
		for (const koord &n : koord::neighbours) {
			recalc_transitions(k + n);
		}
	}
}

void karte_t::mark_area(koord3d pos, koord size, bool mark) const
{
	for (sint16 y = pos.y; y < pos.y + size.y; y++) {
		for (sint16 x = pos.x; x < pos.x + size.x; x++) {
			const planquadrat_t *plan = access(koord(x, y));
			if (!plan) {
				continue;
			}
			grund_t *gr = plan->get_boden_in_hoehe(pos.z);
			if (!gr) {
				gr = plan->get_kartenboden();
			}
			if (!gr) {
				continue;
			}
			if (mark) {
				gr->set_flag(grund_t::marked);
			}
			else {
				gr->clear_flag(grund_t::marked);
			}
			gr->set_flag(grund_t::dirty);
		}
	}
}
