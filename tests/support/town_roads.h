// Finding the places of a first game in a generated town: stops, a depot's road, the nearest towns.
#pragma once

#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/koord.h"
#include "obj/gebaeude.h"
#include "velcity.h"
#include "velhalt.h"
#include "velworld.h"

/// The town road nearest to the town hall whose directions fit the stop: straight through, or a dead end.
inline grund_t *road_near(karte_t &world, const stadt_t *city, bool dead_end)
{
	const koord c = city->get_pos();
	for (sint16 r = 1; r < 12; r++) {
		for (sint16 y = sint16(c.y - r); y <= c.y + r; y++) {
			for (sint16 x = sint16(c.x - r); x <= c.x + r; x++) {
				grund_t *gr = world.lookup_kartenboden(koord(x, y));
				const weg_t *road = gr ? gr->get_weg(road_wt) : nullptr;
				if (!road || gr->has_two_ways() || gr->get_halt().is_bound() || gr->get_depot() ||
				    gr->get_weg_hang() != slope_t::flat || road->get_owner()) {
					continue;
				}
				const ribi_t::ribi dirs = road->get_ribi_unmasked();
				if (dead_end ? ribi_t::is_single(dirs) : ribi_t::is_straight(dirs) && !ribi_t::is_single(dirs)) {
					return gr;
				}
			}
		}
	}
	return nullptr;
}

/// The indices of the two towns nearest to each other, and their distance.
inline std::pair<std::pair<uint32, uint32>, uint32> nearest_towns(const karte_t &world)
{
	const auto &cities = world.get_cities();
	uint32 a = 0, b = 1, best = 1u << 30;
	for (uint32 i = 0; i < cities.get_count(); i++) {
		for (uint32 j = i + 1; j < cities.get_count(); j++) {
			if (const uint32 d = koord_distance(cities[i]->get_pos(), cities[j]->get_pos()); d < best) {
				best = d;
				a = i;
				b = j;
			}
		}
	}
	return {{a, b}, best};
}

/// Empty level land beside a ground at its height, where a way can end: no way, building or water.
inline bool free_beside(karte_t &world, const grund_t *gr, ribi_t::ribi dir)
{
	const grund_t *next = world.lookup_kartenboden(gr->get_pos().get_2d() + koord::from_ribi[dir]);
	return next && next->ist_natur() && next->get_grund_hang() == slope_t::flat &&
	    next->get_hoehe() == gr->get_hoehe() && !next->hat_wege() && !next->suche_obj(obj_t::gebaeude);
}

struct pos_order_t {
	bool operator()(const koord3d &a, const koord3d &b) const
	{
		return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
	}
};
using networks_t = std::map<koord3d, int, pos_order_t>;

/// The road network each road tile belongs to, numbered from 1, by walking the roads' directions, bridges
/// included.
inline networks_t road_networks(karte_t &world)
{
	networks_t network;
	int next = 0;
	for (const weg_t *way : weg_t::get_alle_wege()) {
		if (way->get_waytype() != road_wt || network.count(way->get_pos())) {
			continue;
		}
		next++;
		std::vector<koord3d> todo{way->get_pos()};
		network[way->get_pos()] = next;
		while (!todo.empty()) {
			grund_t *gr = world.lookup(todo.back());
			todo.pop_back();
			const weg_t *road = gr ? gr->get_weg(road_wt) : nullptr;
			for (const ribi_t::ribi d : ribi_t::nsew) {
				grund_t *to = nullptr;
				if (road && (road->get_ribi_unmasked() & d) && gr->get_neighbour(to, road_wt, d) &&
				    !network.count(to->get_pos())) {
					network[to->get_pos()] = next;
					todo.push_back(to->get_pos());
				}
			}
		}
	}
	return network;
}
