/*
 * Digs a river along a route that runs upstream from existing water, and then enlarges the rivers
 * it flows into. The last route tile that already touches a river or lies at water level becomes
 * the junction, and the bed is lowered from there until a tile cannot be lowered. Ownerless water
 * ways are then laid on the bed. A search from the junction to flat open water finds the rivers
 * below, each of which grows by one size. Adjacent open water is updated last, because the search
 * must see it unchanged.
 */
#include <algorithm>

#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wasser.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/route.h"
#include "dataobj/test_driver.h"
#include "velplan.h"
#include "velworld.h"

namespace {

/// Follows the rivers downstream to the nearest flat water.
class fluss_test_driver_t : public test_driver_t {
public:
	bool check_next_tile(const grund_t *gr) const override { return gr->get_weg_ribi_unmasked(water_wt) != 0; }
	ribi_t::ribi get_ribi(const grund_t *gr) const override { return gr->get_weg_ribi_unmasked(water_wt); }
	waytype_t get_waytype() const override { return invalid_wt; }
	// Every tile costs the same, so the search looks for the fewest tiles.
	int get_cost(const grund_t *, const weg_t *, int, ribi_t::ribi) const override { return 1; }
	bool is_target(const grund_t *gr, const grund_t *) const override
	{
		return gr->is_water() && gr->get_grund_hang() == slope_t::flat;
	}
};

/// The water way of the ground as the first way, or the second when the first is of a smaller type.
weg_t *water_way(const grund_t *gr)
{
	if (!gr || !gr->hat_wege()) {
		return nullptr;
	}
	auto *first = static_cast<weg_t *>(gr->obj_bei(0));
	if (first->get_waytype() == water_wt) {
		return first;
	}
	if (gr->has_two_ways() && first->get_waytype() < water_wt) {
		auto *second = static_cast<weg_t *>(gr->obj_bei(1));
		return second->get_waytype() == water_wt ? second : nullptr;
	}
	return nullptr;
}

} // namespace

void way_builder_t::build_river()
{
	karte_t *welt = karte_t::world;
	const uint32 n = route.get_count();
	uint32 start = 0;
	for (uint32 i = 0; i < n; i++) {
		const planquadrat_t *plan = welt->access(route[i].get_2d());
		if (!plan) {
			continue;
		}
		const grund_t *gr = plan->get_boden_in_hoehe(route[i].z);
		const sint16 height = plan->get_boden_count() > 1 ? route[i].z : plan->get_kartenboden()->get_hoehe();
		// The last match wins: with rivers at route tiles 0 and 3, the new river starts at 3.
		if (water_way(gr) || height == welt->get_water_hgt(route[i].get_2d())) {
			start = i;
		}
	}
	if (start == n - 1) {
		return;
	}

	// The bed: every tile one level lower, never below the junction.
	const sint8 base = route[start].z;
	const auto lower = [&](uint32 from, uint32 to) {
		for (uint32 j = from; j <= to; j++) {
			const koord k = route[j].get_2d();
			// With the junction at height 2, a tile at 4 goes to 3, one at 3 goes to 2, and one at
			// 2 stays.
			const sint8 h = std::max<sint8>(sint8(route[j].z - 1), base);
			if (welt->can_flatten_tile(nullptr, k, h)) {
				welt->flatten_tile(nullptr, k, h);
			}
		}
	};
	uint32 end = n;
	// Tiles are lowered in runs, from the junction upwards, each run ending where the route
	// climbs. For heights 2, 2, 3, 3, 4 the tiles 0 to 1 come first, then 2 to 3, and tile 4 last.
	for (uint32 k = start, s = start; k < n; k++) {
		if (route[k].z > route[s].z) {
			lower(s, k - 1);
			s = k;
		}
		else if (!welt->can_flatten_tile(nullptr, route[k].get_2d(), std::max<sint8>(sint8(route[k].z - 1), base))) {
			lower(s, k);
			// The river ends with the tile that could not be lowered; the rest of the route is
			// dropped.
			end = k + 1;
			break;
		}
		if (k == n - 1) {
			lower(s, k);
		}
	}
	// A single tile makes no river. This also guarantees that the last tile has a predecessor when
	// its direction is worked out below.
	if (start + 1 >= end) {
		return;
	}

	grund_t *junction = nullptr;
	for (uint32 k = start; k < end; k++) {
		grund_t *gr = welt->lookup_surface(route[k].get_2d());
		if (!gr || gr->get_typ() == grund_t::wasser) {
			continue;
		}
		junction = junction ? junction : gr;
		const ribi_t::ribi dirs =
		    k + 1 < end ? route.get_short_ribi(k) : ribi_type(route[k - 1].get_2d() - route[k].get_2d());
		if (gr->get_weg(water_wt)) {
			gr->weg_erweitern(water_wt, dirs);
		}
		else {
			weg_t *river = weg_t::alloc(water_wt);
			river->set_desc(desc);
			gr->neuen_weg_bauen(river, dirs, nullptr);
		}
	}
	// Redrawn at the end, once the river beside it is laid.
	if (junction) {
		junction->calc_image();
	}

	// The water at the river's ends opens towards it, or ships could not sail in before a load. After the rivers
	// downstream grew, whose search follows the water as it was.
	const auto open_water = [&] {
		for (uint32 k = start; k < end; k++) {
			const grund_t *gr = welt->lookup_surface(route[k].get_2d());
			if (!gr || gr->is_water()) {
				continue;
			}
			for (const ribi_t::ribi d : {ribi_t::north, ribi_t::south, ribi_t::east, ribi_t::west}) {
				grund_t *side = welt->lookup_surface(route[k].get_2d() + koord::from_ribi[d]);
				if (side && side->is_water()) {
					static_cast<wasser_t *>(side)->recalc_ribis();
				}
			}
		}
	};
	if (env_t::river_types < 2) {
		open_water();
		return;
	}
	fluss_test_driver_t driver;
	route_t downstream;
	const grund_t *from = welt->lookup_surface(route[start].get_2d());
	if (!from || !downstream.find_route(welt, from->get_pos(), &driver, 0, ribi_t::all, 0x7FFFFFFF, false)) {
		open_water();
		return;
	}
	for (const koord3d &pos : downstream.get_route()) {
		weg_t *river = water_way(welt->lookup(pos));
		if (!river) {
			continue;
		}
		// Lower indices are larger rivers, so type 2 becomes type 1, and type 0 cannot grow.
		// Leaving the loop after the first match limits the growth to one size.
		for (int r = env_t::river_types - 1; r >= 1; r--) {
			if (river->get_desc() == get_desc(env_t::river_type[r])) {
				// An unknown larger kind leaves the river as it is.
				if (const way_desc_t *larger = get_desc(env_t::river_type[r - 1])) {
					river->set_desc(larger);
					river->calc_image();
				}
				break;
			}
		}
	}
	open_water();
}
