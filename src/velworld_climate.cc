// Climates by height, the beach climate on the shore and the transition corners between climates.
#include <algorithm>
#include <vector>

#include "boden/grund.h"
#include "velplan.h"
#include "velworld.h"

void karte_t::init_height_to_climate()
{
	std::array<sint16, MAX_CLIMATES> borders = settings.climate_borders;
	const sint16 g = groundwater;
	// A climate that would lie above the arctic one does not occur at all.
	for (int c = desert_climate; c < arctic_climate; c++) {
		if (borders[c] > borders[arctic_climate]) {
			borders[c] = sint16(g - 1);
		}
	}
	borders[water_climate] = borders[arctic_climate] >= g ? g : sint16(g - 1);
	for (int i = 0; i < int(height_to_climate.size()); i++) {
		const sint16 h = sint16(g + i);
		climate found = arctic_climate;
		sint16 best = INT16_MAX;
		for (int c = 0; c < MAX_CLIMATES; c++) {
			if (borders[c] >= h && borders[c] < best) {
				best = borders[c];
				found = climate(c);
			}
		}
		height_to_climate[i] = found;
	}
}

void karte_t::calc_climate(koord k, bool recalc)
{
	planquadrat_t *square = access(k);
	const grund_t *gr = square ? square->get_kartenboden() : nullptr;
	if (!gr) {
		return;
	}
	if (gr->is_water()) {
		square->set_climate_data(water_climate);
	}
	else {
		const sint16 h = gr->get_hoehe();
		bool shore = false;
		if (h == groundwater) {
			for (const koord &n : koord::neighbours) {
				const grund_t *ng = lookup_kartenboden(k + n);
				shore |= ng && ng->is_water();
			}
		}
		const sint32 d = std::max<sint32>(groundwater + 1, h) - groundwater;
		const climate cl = shore ? desert_climate : d >= 128 ? arctic_climate : height_to_climate[d];
		square->set_climate_data(cl);
	}
	if (recalc) {
		recalc_transitions(k);
		for (const koord &n : koord::neighbours) {
			recalc_transitions(k + n);
		}
	}
}

void karte_t::calc_climates()
{
	const sint16 w = map_size.x, h = map_size.y;
	const sint8 g = groundwater;
	// Each tile's kind and height in bytes, with a border of no ground around the map: the shore test reads the
	// neighbours of every tile at the water's height, which would otherwise each take a ground and a virtual call.
	enum : uint8 { NONE, LAND, WATER };
	const size_t stride = size_t(w) + 2;
	std::vector<uint8> kind((size_t(h) + 2) * stride, NONE);
	std::vector<sint8> height(size_t(w) * h);
	for (sint16 y = 0; y < h; y++) {
		const planquadrat_t *square_row = access_nocheck(koord(0, y));
		uint8 *kind_row = &kind[1 + size_t(y + 1) * stride];
		for (sint16 x = 0; x < w; x++) {
			if (const grund_t *gr = square_row[x].get_kartenboden()) {
				kind_row[x] = gr->is_water() ? WATER : LAND;
				height[x + size_t(y) * w] = gr->get_hoehe();
			}
		}
	}
	sint32 offsets[8];
	for (int n = 0; n < 8; n++) {
		offsets[n] = koord::neighbours[n].x + koord::neighbours[n].y * sint32(stride);
	}
	for (sint16 y = 0; y < h; y++) {
		planquadrat_t *square_row = access_nocheck(koord(0, y));
		const uint8 *kind_row = &kind[1 + size_t(y + 1) * stride];
		for (sint16 x = 0; x < w; x++) {
			const uint8 *at = &kind_row[x];
			if (*at == WATER) {
				square_row[x].set_climate_data(water_climate);
			}
			else if (*at == LAND) {
				const sint16 z = height[x + size_t(y) * w];
				bool shore = false;
				if (z == g) {
					for (const sint32 offset : offsets) {
						shore |= at[offset] == WATER;
					}
				}
				const sint32 d = std::max<sint32>(g + 1, z) - g;
				const climate cl = shore ? desert_climate : d >= 128 ? arctic_climate : height_to_climate[d];
				square_row[x].set_climate_data(cl);
			}
		}
	}
}

void karte_t::recalc_transitions(koord k)
{
	planquadrat_t *square = access(k);
	grund_t *gr = square ? square->get_kartenboden() : nullptr;
	if (!gr) {
		return;
	}
	if (!gr->is_water()) {
		const climate own = square->get_climate();
		climate neighbour_climate[8];
		const bool inner = k.x > 0 && k.y > 0 && k.x < map_max.x && k.y < map_max.y;
		// Inside the edge, each neighbour's square lies at a fixed distance in the array.
		const sint32 row = map_size.x;
		const auto read_neighbours = [&] {
			for (int n = 0; n < 8; n++) {
				neighbour_climate[n] = inner ? square[koord::neighbours[n].x + koord::neighbours[n].y * row].get_climate()
				                             : access_nocheck(get_closest_coordinate(k + koord::neighbours[n]))->get_climate();
			}
		};
		// Only a higher climate or water around makes a transition corner: most tiles of a new map have neither,
		// and their neighbours' heights are not needed. An inner tile first asks for the climates around it as a set.
		uint32 around = 0;
		if (inner) {
			for (const planquadrat_t *line : {square - row, square, square + row}) {
				around |= 1u << line[-1].get_climate() | 1u << line[1].get_climate();
			}
			around |= 1u << square[-row].get_climate() | 1u << square[row].get_climate();
		}
		else {
			read_neighbours();
			for (int n = 0; n < 8; n++) {
				around |= 1u << neighbour_climate[n];
			}
		}
		const uint32 higher_or_water = 1u << water_climate | (0xFFu << (own + 1) & 0xFF);
		uint8 bits = 0;
		if (around & higher_or_water) {
			if (inner) {
				read_neighbours();
			}
			sint8 heights[8][4];
			get_neighbour_heights(k, heights);
			const sint8 z = gr->get_hoehe();
			const slope_t::type s = gr->get_grund_hang();
			const sint8 corner[4] = {sint8(z + slope_t::corner_sw(s)), sint8(z + slope_t::corner_se(s)),
			    sint8(z + slope_t::corner_ne(s)), sint8(z + slope_t::corner_nw(s))};
			// Per own corner: the neighbours that share it, each with its corner (sw, se, ne, nw) that touches it.
			static constexpr int meets[4][3][2] = {{{1, 1}, {2, 2}, {3, 3}}, {{3, 2}, {4, 3}, {5, 0}},
			    {{5, 3}, {6, 0}, {7, 1}}, {{7, 0}, {0, 1}, {1, 2}}};
			for (int c = 0; c < 4; c++) {
				bool met = false;
				climate highest = water_climate, lowest = arctic_climate;
				for (const auto &[n, their_corner] : meets[c]) {
					if (heights[n][their_corner] == corner[c]) {
						met = true;
						highest = std::max(highest, neighbour_climate[n]);
						lowest = std::min(lowest, neighbour_climate[n]);
					}
				}
				if (met && (highest > own || lowest == water_climate)) {
					bits |= uint8(1 << c);
				}
			}
		}
		const uint8 old = square->get_climate_data();
		square->set_climate_data(uint8(bits << 4 | (bits ? (old & 15) | 8 : old & 7)));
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

void karte_t::rotate_transitions(koord k)
{
	planquadrat_t *square = access(k);
	if (!square) {
		return;
	}
	// Bits 4 to 7: south-west, south-east, north-east, north-west. After a quarter turn the old south-east corner
	// is the south-west one, and the old south-west corner the north-west one.
	const uint8 data = square->get_climate_data();
	if (data >= 16) {
		square->set_climate_data(uint8((data & 15) | ((data >> 1) & 0x70) | ((data & 0x10) << 3)));
	}
}
