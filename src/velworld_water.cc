// Lakes in enclosed basins, lone sea tiles filled, and the beach climate on continuous shores.
#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

#include "boden/grund.h"
#include "dataobj/objlist.h"
#include "velplan.h"
#include "velworld.h"

namespace {

/// The flood fill without recursion or stack: a tile keeps the direction it was entered by (from, one byte a
/// tile, written before it is read) and the direction its search resumes at (visited), so that stepping back
/// replaces a return. ground, when given, holds the surface height of every tile (INT8_MIN for none), which the
/// fill would otherwise look up square by square. region gets every tile.
bool flood_region(const karte_t &world, koord start, sint8 level, sint8 *mask, sint8 *visited, uint8 *from,
    const sint8 *ground, std::vector<uint32> *region)
{
	const sint16 w = world.get_size_x();
	if (!world.is_within_limits(start) || level < world.get_groundwater() - 3) {
		return false;
	}
	const auto index = [w](koord k) { return uint32(k.x) + uint32(k.y) * uint32(w); };
	bool enclosed = true;
	koord at = start;
	mask[index(at)] = 0;
	visited[index(at)] = 0;
	if (region) {
		region->push_back(index(at));
	}
	while (true) {
		const uint32 i = index(at);
		const sint8 direction = visited[i];
		if (direction >= 8) {
			if (at == start) {
				break;
			}
			at = at - koord::neighbours[from[i]];
			continue;
		}
		visited[i] = sint8(direction + 1);
		const koord next = at + koord::neighbours[direction];
		if (!world.is_within_limits(next)) {
			enclosed = false;
			continue;
		}
		const uint32 n = index(next);
		if (visited[n] >= 0 || world.get_water_hgt(next) >= level) {
			continue;
		}
		if (ground) {
			if (ground[n] == INT8_MIN || ground[n] >= level) {
				continue;
			}
		}
		else {
			const grund_t *gr = world.lookup_surface(next);
			if (!gr || gr->get_hoehe() >= level) {
				continue;
			}
		}
		mask[n] = 0;
		visited[n] = 0;
		from[n] = uint8(direction);
		if (region) {
			region->push_back(n);
		}
		at = next;
	}
	return enclosed;
}

} // namespace

bool karte_t::can_flood_to_depth(koord start, sint8 level, sint8 *mask, sint8 *visited) const
{
	std::unique_ptr<sint8[]> own;
	if (!visited) {
		own = std::make_unique<sint8[]>(size_t(map_size.x) * map_size.y);
		std::fill_n(own.get(), size_t(map_size.x) * map_size.y, sint8(-1));
		visited = own.get();
	}
	const auto from = std::make_unique_for_overwrite<uint8[]>(size_t(map_size.x) * map_size.y);
	return flood_region(*this, start, level, mask, visited, from.get(), nullptr, nullptr);
}

void karte_t::flood_to_depth(sint8 level, const sint8 *mask)
{
	for (size_t i = 0; i < size_t(map_size.x) * map_size.y; i++) {
		if (mask[i] != -1) {
			water_hgts[i] = level;
		}
	}
}

namespace {

/// The tiles that lie below a water level, joined into regions as the level rises: a region only ever grows or
/// merges, so each tile joins once for all levels instead of being flooded again at each.
class lake_regions_t {
public:
	explicit lake_regions_t(size_t tiles) : parent(tiles, NONE), open(tiles, 0), lowest(tiles, 0) {}

	/// A tile joins with its own highest corner height the region check needs, and whether it lies on the edge.
	void join(uint32 i, sint8 corner, bool edge)
	{
		parent[i] = i;
		open[i] = edge;
		lowest[i] = corner;
	}

	void unite(uint32 a, uint32 b)
	{
		a = root(a);
		b = root(b);
		if (a == b) {
			return;
		}
		if (a > b) {
			std::swap(a, b);
		}
		parent[b] = a;
		open[a] |= open[b];
		lowest[a] = std::min(lowest[a], lowest[b]);
	}

	uint32 root(uint32 i)
	{
		uint32 r = i;
		while (parent[r] != r) {
			r = parent[r];
		}
		while (parent[i] != r) {
			const uint32 next = parent[i];
			parent[i] = r;
			i = next;
		}
		return r;
	}

	/// Whether the region of a root reaches the map's edge, and the lowest north-west corner of its tiles.
	bool is_open_root(uint32 r) const { return open[r]; }
	sint8 lowest_corner_of_root(uint32 r) const { return lowest[r]; }

private:
	static constexpr uint32 NONE = UINT32_MAX;
	std::vector<uint32> parent;
	std::vector<uint8> open;
	std::vector<sint8> lowest;
};

} // namespace

void karte_t::create_lakes(int old_x, int old_y)
{
	if (old_x > 0 || old_y > 0) {
		return;
	}
	const sint16 w = map_size.x, h = map_size.y;
	const size_t tiles = size_t(w) * h;
	const sint8 g = groundwater;
	// A region of the tiles below level L (water and ground both) that does not reach the map's edge becomes a lake
	// of level L when one of its tiles has its north-west corner below L: the fill from that tile finds exactly the
	// region. A region that reaches the edge at one level still does at every higher one. Lakes change only water
	// heights, and only of tiles that lie below the level already, so each tile joins at the level that its ground
	// and its first water height give.
	struct joining_t {
		uint32 index;
		sint8 corner; ///< its north-west corner height
		bool edge;
	};
	std::vector<std::vector<joining_t>> joining(8);
	// The level at which each tile joins, above the sea's; a tile of the same level joins after those before it.
	constexpr uint8 NEVER = UINT8_MAX;
	std::vector<uint8> rank(tiles, NEVER);
	for (sint16 y = 0; y < h && h - 1 >= 2; y++) {
		for (sint16 x = 0; x < w; x++) {
			const size_t i = size_t(x) + size_t(y) * w;
			const grund_t *gr = plan[i].get_kartenboden();
			if (!gr) {
				continue;
			}
			const sint32 level = std::max<sint32>(std::max<sint32>(gr->get_hoehe(), water_hgts[i]) + 1, g + 1);
			if (level <= g + 7) {
				const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
				joining[size_t(level - g)].push_back({uint32(i), grid_hgts[i + y], edge});
				rank[i] = uint8(level - g);
			}
		}
	}
	lake_regions_t regions(tiles);
	// The tiles below the level whose region is closed; one that reached the edge stays open at every higher
	// level and leaves the list.
	std::vector<uint32> below;
	std::vector<uint8> flooded(tiles, 0);
	const uint32 row = uint32(w);
	// An inner tile's neighbours around it, the four before it in the array first.
	const uint32 ring[8] = {uint32(-1), uint32(-sint32(row) - 1), uint32(-sint32(row)), uint32(-sint32(row) + 1), 1,
	    row + 1, row, row - 1};
	for (sint32 level = g + 1; level <= g + 7 && h - 1 >= 2; level++) {
		const uint8 r = uint8(level - g);
		for (const auto &[i, corner, edge] : joining[r]) {
			regions.join(i, corner, edge);
			if (!edge) {
				// Joined tiles side by side share a region already, so a run of joined neighbours around the tile
				// needs one union; the regions and their roots (a region's first tile) do not depend on the unions.
				// Bit n of joined stands for the neighbour ring[n], and a run starts where the bit before is clear;
				// a full ring is one run.
				// A rank below the bound leaves the sign of the difference set, one instruction fewer than a compare.
				const uint8 *at = &rank[i];
				const auto below_bound = [&](int n, uint32 bound) { return (at[sint32(ring[n])] - bound) >> 31 << n; };
				const auto before = [&](int n) { return below_bound(n, r + 1u); };
				const auto after = [&](int n) { return below_bound(n, r); };
				const uint32 joined =
				    before(0) | before(1) | before(2) | before(3) | after(4) | after(5) | after(6) | after(7);
				uint32 starts = joined & ~(joined << 1 | joined >> 7) & 0xFF;
				if (joined == 0xFF) {
					starts = 1;
				}
				for (; starts != 0; starts &= starts - 1) {
					regions.unite(i, i + ring[std::countr_zero(starts)]);
				}
			}
			else {
				const sint16 x = sint16(i % row), y = sint16(i / row);
				for (const koord &d : koord::neighbours) {
					const koord k(sint16(x + d.x), sint16(y + d.y));
					const uint32 n = uint32(k.x) + uint32(k.y) * row;
					if (is_within_limits(k) && (rank[n] < r || (rank[n] == r && n < i))) {
						regions.unite(i, n);
					}
				}
			}
			below.push_back(i);
		}
		bool found = false;
		size_t kept = 0;
		for (size_t j = 0; j < below.size(); j++) {
			const uint32 i = below[j];
			const uint32 root = regions.root(i);
			if (regions.is_open_root(root)) {
				continue;
			}
			below[kept++] = i;
			if (regions.lowest_corner_of_root(root) < level) {
				water_hgts[i] = sint8(level);
				flooded[i] = 1;
				found = true;
			}
		}
		below.resize(kept);
		if (!found) {
			break;
		}
	}
	// The transitions of the new map make every ground's image afterwards. A tile whose water height the lakes
	// left is as the cleanup made it, which correct_water() keeps, unless the underground view clips its height.
	const bool clipped = grund_t::underground_mode == grund_t::ugm_level;
	for (size_t i = 0; i < tiles; i++) {
		if (flooded[i] || clipped) {
			plan[i].correct_water(false);
		}
	}
}

void karte_t::create_beaches(int old_x, int old_y)
{
	const sint16 w = map_size.x, h = map_size.y;
	const sint8 g = groundwater;
	const auto first_column = [old_x, old_y](
	                              sint16 y) { return y < old_y - 19 ? sint16(std::max(0, old_x - 19)) : sint16(0); };
	// Whether each tile is water, with a border of the map's edge, which counts as water, and whether its ground lies
	// at the sea's height: the passes read every water tile's neighbours, and the grounds once instead of twice.
	const size_t stride = size_t(w) + 2;
	std::vector<uint8> water((size_t(h) + 2) * stride, 1);
	std::vector<uint8> sea_level(size_t(w) * h);
	const auto water_index = [stride](sint16 x, sint16 y) { return size_t(x + 1) + size_t(y + 1) * stride; };
	const auto note = [&](sint16 x, sint16 y, const grund_t *gr) {
		water[water_index(x, y)] = !gr || gr->is_water();
		sea_level[x + size_t(y) * w] = gr && gr->get_hoehe() == g;
	};
	for (sint16 y = 0; y < h; y++) {
		for (sint16 x = 0; x < w; x++) {
			note(x, y, access_nocheck(koord(x, y))->get_kartenboden());
		}
	}
	sint32 offsets[8];
	for (int n = 0; n < 8; n++) {
		offsets[n] = koord::neighbours[n].x + koord::neighbours[n].y * sint32(stride);
	}
	const auto climate_at = [this](koord k) { return access_nocheck(get_closest_coordinate(k))->get_climate(); };
	const auto water_neighbours = [&](sint16 x, sint16 y, bool(&flags)[8]) {
		const uint8 *at = &water[water_index(x, y)];
		int count = 0;
		for (int n = 0; n < 8; n++) {
			flags[n] = at[offsets[n]];
			count += flags[n];
		}
		return count;
	};

	// Lone sea tiles: a water tile whose water neighbours seldom face water across it becomes flat beach.
	for (sint16 y = 0; y < h; y++) {
		for (sint16 x = first_column(y); x < w; x++) {
			const koord k(x, y);
			if (!water[water_index(x, y)] || !sea_level[x + size_t(y) * w]) {
				continue;
			}
			planquadrat_t *square = access_nocheck(k);
			const grund_t *gr = square->get_kartenboden();
			if (gr->kann_alle_obj_entfernen(nullptr)) {
				continue;
			}
			bool flags[8];
			water_neighbours(x, y, flags);
			int score = 0;
			for (int n = 0; n < 8; n++) {
				if (flags[n]) {
					score += 1 + (flags[(n + 3) & 7] || flags[(n + 4) & 7] || flags[(n + 5) & 7]);
				}
			}
			if (score < 4) {
				const sint8 z = gr->get_hoehe();
				water_hgts[x + size_t(y) * w] = sint8(z - 1);
				raise_grid_to(x, y, z);
				raise_grid_to(sint16(x + 1), y, z);
				raise_grid_to(sint16(x + 1), sint16(y + 1), z);
				raise_grid_to(x, sint16(y + 1), z);
				square->correct_water();
				square->set_climate(desert_climate);
				note(x, y, square->get_kartenboden());
			}
		}
	}
	// Spits and points that reach into the sea are no beach.
	for (sint16 y = 0; y < h; y++) {
		for (sint16 x = first_column(y); x < w; x++) {
			const koord k(x, y);
			bool flags[8];
			if (!water[water_index(x, y)] && sea_level[x + size_t(y) * w] && water_neighbours(x, y, flags) > 3) {
				access_nocheck(k)->set_climate(height_to_climate[1]);
			}
		}
	}
	// A beach needs a corner where only water and beach meet it.
	static constexpr koord corners[4][3] = {{koord(-1, 0), koord(0, 1), koord(-1, 1)},
	    {koord(0, 1), koord(1, 0), koord(1, 1)}, {koord(1, 0), koord(0, -1), koord(1, -1)},
	    {koord(-1, 0), koord(0, -1), koord(-1, -1)}};
	for (sint16 y = 0; y < h; y++) {
		for (sint16 x = first_column(y); x < w; x++) {
			const koord k(x, y);
			planquadrat_t *square = access_nocheck(k);
			if (square->get_climate() != desert_climate) {
				continue;
			}
			bool supported = false;
			for (const auto &corner : corners) {
				climate highest = water_climate;
				for (const koord &d : corner) {
					highest = std::max(highest, climate_at(k + d));
				}
				supported |= highest == desert_climate;
			}
			if (!supported) {
				square->set_climate(height_to_climate[1]);
			}
		}
	}
}
