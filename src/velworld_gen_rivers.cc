// Rivers of a new map: springs on high land, mouths in the sea or a lake, the route left to the way builder.
#include <cstdlib>

#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "tpl/vector_tpl.h"
#include "tpl/weighted_vector_tpl.h"
#include "utils/velrandom.h"
#include "veldebug.h"
#include "velworld.h"

namespace {

// Samples the map on a coarse grid, taking water tiles as possible mouths and land above its water
// level as possible springs. It then joins springs to mouths through the way builder until the
// requested number is built or the springs or the budget run out. Springs are drawn by height, and
// the Manhattan distance decides both how they spread and which mouths each may use.
sint32 manhattan(koord a, koord b)
{
	return std::abs(a.x - b.x) + std::abs(a.y - b.y);
}

} // namespace

void karte_t::create_rivers(sint16 number)
{
	const way_desc_t *river =
	    env_t::river_types > 0 ? way_builder_t::get_desc(env_t::river_type[env_t::river_types - 1].c_str()) : nullptr;
	if (!river) {
		dbg->warning("karte_t::create_rivers()", "There is no river defined!\n");
		return;
	}
	const sint16 w = map_size.x, h = map_size.y;
	if (h - 1 < 9) {
		dbg->message("karte_t::create_rivers()", "There aren't any water tiles!\n");
		return;
	}

	// A coarse sample: springs spread over the map, each one higher than the last or far enough from it.
	vector_tpl<koord> water_tiles;
	weighted_vector_tpl<koord> springs;
	sint16 highest = 1;
	koord last_spring(0, 0);
	// Both coordinates start at 8 and advance by 16, so a 64 by 64 map is sampled at 8, 24, 40 and
	// 56 each way.
	for (sint16 y = 8; y < h - 1; y += 16) {
		for (sint16 x = 8; x < w - 1; x += 16) {
			const koord k(x, y);
			const grund_t *gr = lookup_surface(k);
			if (!gr) {
				continue;
			}
			if (gr->is_water()) {
				water_tiles.append(k);
				continue;
			}
			const sint16 above = sint16(gr->get_hoehe() - get_water_hgt(k));
			if (above < 1) {
				continue;
			}
			// A tile at least as high as the highest so far is taken without a random draw. A
			// lower one passes only if the draw falls below its distance from the last spring.
			if (above < highest && sint32(velrand(uint32((w - 1) + (h - 1)))) >= manhattan(k, last_spring)) {
				continue;
			}
			highest = std::max(highest, above);
			springs.append(k, uint32(above));
			last_spring = k;
		}
	}
	if (water_tiles.empty()) {
		dbg->message("karte_t::create_rivers()", "There aren't any water tiles!\n");
		return;
	}

	const sint32 min_length = settings.river_min_length, max_length = settings.river_max_length;
	// A spring without a river costs one, while a built river gets its cost back. For 3 rivers the
	// budget is 6, so the sixth failure ends the search.
	sint32 budget = 2 * number;
	sint32 missing = number;
	while (missing > 0) {
		if (budget < 1 || springs.empty()) {
			dbg->warning("karte_t::create_rivers()", "Too many rivers requested! (%i not constructed)", int(missing));
			return;
		}
		const koord spring = springs.at_weight(velrand(springs.get_sum_weight()));
		springs.remove(spring);

		vector_tpl<koord> mouths;
		for (const koord &k : water_tiles) {
			const sint32 d = manhattan(k, spring);
			if (d > min_length && d < max_length) {
				mouths.append(k);
			}
		}
		if (mouths.empty()) {
			budget--;
			continue;
		}
		bool built = false;
		for (int attempt = 0; attempt < 256 && !built && !mouths.empty(); attempt++) {
			const uint32 i = velrand(mouths.get_count());
			const koord mouth = mouths[i];
			mouths.remove_at(i);
			way_builder_t builder(get_public_player());
			builder.init_builder(way_builder_t::river, river);
			builder.maximum = uint32(50 * manhattan(spring, mouth));
			builder.calc_route(lookup_surface(spring)->get_pos(), lookup_surface(mouth)->get_pos());
			// A route that is too short is dropped unbuilt, and another of the remaining mouths is
			// drawn.
			if (builder.get_count() >= uint32(std::max<sint32>(min_length, 0))) {
				builder.build();
				built = true;
				missing--;
				budget++;
			}
		}
		budget--;
	}
}
