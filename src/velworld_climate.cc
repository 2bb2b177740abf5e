// Climates by height and the corners where neighbouring climates meet.
#include <algorithm>

#include "boden/grund.h"
#include "velplan.h"
#include "velworld.h"

namespace {

enum corner_t { SW, SE, NE, NW };
/// Indices into koord::neighbours.
enum neighbour_t { N_NW, N_W, N_SW, N_S, N_SE, N_E, N_NE, N_N };

/// For each own corner, the three neighbours that share it and their corner that touches it.
constexpr std::pair<neighbour_t, corner_t> corner_neighbours[4][3] = {
    {{N_W, SE}, {N_SW, NE}, {N_S, NW}},
    {{N_S, NE}, {N_SE, NW}, {N_E, SW}},
    {{N_E, NW}, {N_NE, SW}, {N_N, SE}},
    {{N_N, SW}, {N_NW, SE}, {N_W, NE}},
};

} // namespace

void karte_t::init_height_to_climate()
{
	std::array<sint16, MAX_CLIMATES> borders = settings.climate_borders;
	const sint16 g = groundwater;
	for (int c = desert_climate; c < arctic_climate; c++) {
		if (borders[c] > borders[arctic_climate]) {
			borders[c] = static_cast<sint16>(g - 1);
		}
	}
	borders[water_climate] = borders[arctic_climate] >= g ? g : static_cast<sint16>(g - 1);
	for (int i = 0; i < 128; i++) {
		const sint16 h = static_cast<sint16>(g + i);
		climate best = arctic_climate;
		sint16 best_border = INT16_MAX;
		for (int c = 0; c < MAX_CLIMATES; c++) {
			if (borders[c] >= h && borders[c] < best_border) {
				best = static_cast<climate>(c);
				best_border = borders[c];
			}
		}
		height_to_climate[i] = best;
	}
}

climate karte_t::get_climate_at_height(sint16 height) const
{
	const sint32 d = std::max<sint32>(groundwater + 1, height) - groundwater;
	return d >= 128 ? arctic_climate : height_to_climate[d];
}

void karte_t::calc_climate(koord k, bool recalc)
{
	planquadrat_t *plan = access(k);
	if (!plan) {
		return;
	}
	const grund_t *gr = plan->get_kartenboden();
	if (gr->is_water()) {
		plan->set_climate_data(water_climate);
	}
	else {
		climate cl = get_climate_at_height(gr->get_hoehe());
		if (gr->get_hoehe() == groundwater) {
			for (const koord d : koord::neighbours) {
				const grund_t *n = lookup_kartenboden(k + d);
				if (n && n->is_water()) {
					cl = desert_climate;
					break;
				}
			}
		}
		plan->set_climate_data(cl);
	}
	if (recalc) {
		recalc_transitions(k);
		for (const koord d : koord::neighbours) {
			recalc_transitions(k + d);
		}
	}
}

void karte_t::recalc_transitions(koord k)
{
	planquadrat_t *plan = access(k);
	if (!plan) {
		return;
	}
	grund_t *gr = plan->get_kartenboden();
	if (!gr->is_water()) {
		const climate own = plan->get_climate();
		sint8 heights[8][4];
		get_neighbour_heights(k, heights);
		climate neighbour_climate[8];
		for (int n = 0; n < 8; n++) {
			neighbour_climate[n] = access(get_closest_coordinate(k + koord::neighbours[n]))->get_climate();
		}
		const sint8 z = gr->get_hoehe();
		const slope_t::type s = gr->get_grund_hang();
		const sint8 corners[4] = {static_cast<sint8>(z + s % 3), static_cast<sint8>(z + (s / 3) % 3),
		    static_cast<sint8>(z + (s / 9) % 3), static_cast<sint8>(z + (s / 27) % 3)};
		uint8 bits = 0;
		for (int c = 0; c < 4; c++) {
			int highest = -1, lowest = MAX_CLIMATES;
			for (const auto &[n, touching] : corner_neighbours[c]) {
				if (heights[n][touching] == corners[c]) {
					highest = std::max<int>(highest, neighbour_climate[n]);
					lowest = std::min<int>(lowest, neighbour_climate[n]);
				}
			}
			if (highest > own || lowest == water_climate) {
				bits |= uint8(1 << c);
			}
		}
		const uint8 old = plan->get_climate_data();
		plan->set_climate_data(uint8(bits * 16 + (bits ? (old & 15) | 8 : old & 7)));
	}
	gr->calc_image();
}

void karte_t::recalc_transitions_loop(sint16 x_min, sint16 x_max, sint16 y_min, sint16 y_max)
{
	for (sint16 y = y_min; y < y_max; y++) {
		for (sint16 x = x_min; x < x_max; x++) {
			recalc_transitions(koord(x, y));
		}
	}
}
