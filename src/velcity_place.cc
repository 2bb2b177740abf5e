// Cities of a new map: where they go, how big they start, and the roads that join them.
#include <memory>

#include "bauer/hausbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "obj/gebaeude.h"
#include "tpl/slist_tpl.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "veldebug.h"
#include "velmesg.h"
#include "velworld.h"

std::unique_ptr<vector_tpl<koord>> stadt_t::random_place(sint32 count, sint16 old_x, sint16 old_y)
{
	karte_t *world = karte_t::world;
	auto result = std::make_unique<vector_tpl<koord>>(uint32(std::max(count, 0)));
	climate_bits mask = 0;
	for (int c = 0; c < 8; c++) {
		if (hausbauer_t::get_special(0, building_desc_t::townhall, choice_date(), false, climate(c))) {
			mask |= climate_bits(1u << c);
		}
	}
	dbg->message("karte_t::init()", "get random places in climates %x", mask);
	std::unique_ptr<slist_tpl<koord>> candidates(world->find_squares(5, 5, mask, old_x, old_y));
	dbg->message("karte_t::init()", "found %i places", candidates->get_count());
	// A distance of 0 would make cells of no size; such a map keeps its cities one tile apart.
	const sint32 t = std::max<sint32>(sint32(world->get_settings().minimum_city_distance), 2);
	const sint32 w = world->get_size_x(), h = world->get_size_y();

	const sint32 coarse_w = 2 * w / t + 1, coarse_h = 2 * h / t + 1;
	std::vector<vector_tpl<koord>> coarse(size_t(coarse_w) * size_t(coarse_h));
	for (const koord k : *candidates) {
		coarse[size_t(2 * k.x / t) * size_t(coarse_h) + size_t(2 * k.y / t)].append(k);
	}
	weighted_vector_tpl<uint32> cells;
	for (uint32 i = 0; i < coarse.size(); i++) {
		if (!coarse[i].empty()) {
			cells.append(i, coarse[i].get_count());
		}
	}
	const sint32 fine_w = w / t + 1, fine_h = h / t + 1;
	std::vector<vector_tpl<koord>> fine(size_t(fine_w) * size_t(fine_h));
	for (sint32 wanted = 0; wanted < count; wanted++) {
		while (!cells.empty()) {
			const uint32 r = velrand(cells.get_sum_weight());
			uint32 index = 0;
			// The entry whose weight range holds r.
			for (uint32 sum = 0; index < cells.get_count(); index++) {
				sum += coarse[cells[index]].get_count();
				if (r < sum) {
					break;
				}
			}
			const uint32 cell = cells[index];
			cells.remove_at(index);
			vector_tpl<koord> &list = coarse[cell];
			const uint32 k = velrand(list.get_count());
			const koord z = list[k];
			bool too_close = false;
			for (sint32 fx = z.x / t - 1; fx <= z.x / t + 1 && !too_close; fx++) {
				for (sint32 fy = z.y / t - 1; fy <= z.y / t + 1 && !too_close; fy++) {
					if (fx < 0 || fy < 0 || fx >= fine_w || fy >= fine_h) {
						continue;
					}
					for (const koord chosen : fine[size_t(fx) * size_t(fine_h) + size_t(fy)]) {
						too_close |= sint32(koord_distance(chosen, z)) < t;
					}
				}
			}
			if (!too_close) {
				result->append(z);
				fine[size_t(z.x / t) * size_t(fine_h) + size_t(z.y / t)].append(z);
				list.clear();
				break;
			}
			list.remove_at(k);
			if (!list.empty()) {
				cells.append(cell, list.get_count());
			}
		}
		if (cells.empty() && wanted + 1 < count) {
			dbg->warning("stadt_t::random_place()", "Not enough places found!");
			break;
		}
	}
	return result;
}

namespace {

/// Where intercity roads attach to a city: the road before its town hall, else a road around it.
koord3d connection_point(const stadt_t *city)
{
	const karte_t *world = karte_t::world;
	if (const grund_t *gr = world->lookup_surface(city->get_townhall_road()); gr && gr->hat_weg(road_wt)) {
		return gr->get_pos();
	}
	const grund_t *hall = world->lookup_surface(city->get_pos());
	const auto *gb = hall ? static_cast<const gebaeude_t *>(hall->suche_obj(obj_t::gebaeude)) : nullptr;
	if (!gb || !gb->is_townhall()) {
		return koord3d::invalid;
	}
	const koord size = gb->get_tile()->building->get_size(gb->get_tile()->get_layout());
	koord k = city->get_pos() - koord(1, 1);
	const koord steps[4] = {koord(1, 0), koord(0, 1), koord(-1, 0), koord(0, -1)};
	const sint16 lengths[4] = {sint16(size.x + 1), sint16(size.y + 1), sint16(size.x + 1), sint16(size.y + 1)};
	for (int side = 0; side < 4; side++) {
		for (sint16 i = 0; i < lengths[side]; i++) {
			if (const grund_t *gr = world->lookup_surface(k); gr && gr->hat_weg(road_wt)) {
				return gr->get_pos();
			}
			k += steps[side];
		}
	}
	return koord3d::invalid;
}

/// Joins every new city to a road network, nearest pair first.
void join_cities(uint32 c0)
{
	karte_t *world = karte_t::world;
	const auto &cities = world->get_cities();
	const uint32 n = cities.get_count();
	if (n <= c0 || n < 2) {
		return;
	}
	const uint16 date = (world->get_settings().use_timeline & 1) ? uint16(world->get_current_month()) : 0;
	const way_desc_t *road = world->get_settings().get_intercity_road_type(date);
	if (!road) {
		road = way_builder_t::weg_search(road_wt, 80, date, type_flat);
	}
	if (!road) {
		return;
	}
	const sint32 limit = env_t::intercity_road_length;
	way_builder_t builder(world->get_public_player());
	builder.init_builder(way_builder_t::strasse | way_builder_t::terraform_flag, road);
	builder.set_keep_existing_ways(true);
	std::vector<koord3d> points(n);
	for (uint32 i = 0; i < n; i++) {
		points[i] = connection_point(cities[i]);
	}
	std::vector<sint32> dist(size_t(n) * n);
	const auto d = [&](uint32 i, uint32 j) -> sint32 & { return dist[size_t(i) * n + j]; };
	for (uint32 i = 0; i < n; i++) {
		for (uint32 j = 0; j < n; j++) {
			const bool valid = points[i] != koord3d::invalid && points[j] != koord3d::invalid;
			d(i, j) = i == j ? 0 : valid ? sint32(koord_distance(points[i].get_2d(), points[j].get_2d())) : limit + 1;
		}
	}
	std::vector<uint8> mark(n, 0);
	for (uint32 i = 0; i < c0; i++) {
		mark[i] = 1;
	}
	if (c0 == 0) {
		mark[0] = 1;
	}
	uint8 current = 1;
	for (;;) {
		sint32 best = limit;
		uint32 bi = 0, bj = 0;
		for (uint32 i = 0; i < n; i++) {
			if (mark[i] != current) {
				continue;
			}
			for (uint32 j = c0; j < n; j++) {
				if (mark[j] == 0 && d(i, j) < best) {
					best = d(i, j);
					bi = i;
					bj = j;
				}
			}
		}
		if (best < limit) {
			builder.maximum = uint32(limit);
			builder.calc_route(points[bi], points[bj]);
			if (builder.get_count() >= 2) {
				builder.build();
				mark[bj] = current;
				d(bi, bj) = d(bj, bi) = limit;
			}
			else {
				d(bi, bj) = d(bj, bi) = limit + 1;
				for (uint32 k = 0; k < n; k++) {
					if (mark[k] == current && d(bj, k) < limit) {
						d(bj, k) = d(k, bj) = limit + 1;
					}
				}
			}
			continue;
		}
		uint32 unjoined = n;
		for (uint32 j = c0; j < n && unjoined == n; j++) {
			if (mark[j] == 0) {
				unjoined = j;
			}
		}
		if (unjoined == n || current == 255) {
			break;
		}
		mark[unjoined] = ++current;
	}
}

} // namespace

sint32 stadt_t::distribute_cities(sint32 count, sint32 mean_citizens, sint16 old_x, sint16 old_y)
{
	karte_t *world = karte_t::world;
	settings_t &sets = world->get_settings();
	dbg->message("karte_t::distribute_groundobjs_cities()", "prepare cities");
	if (!world->get_city_road()) {
		const uint16 date = choice_date();
		const way_desc_t *road = sets.get_city_road_type(date);
		world->set_city_road(road ? road : way_builder_t::weg_search(road_wt, 50, date, type_flat));
	}
	const auto places = random_place(count, old_x, old_y);
	const uint32 c0 = world->get_cities().get_count();
	if (places->empty()) {
		sets.city_count = sint32(c0);
		return 0;
	}
	dbg->message("karte_t::distribute_groundobjs_cities()", "Creating cities: %d", places->get_count());
	sets.city_count = sint32(c0);
	for (uint32 i = 0; i < places->get_count(); i++) {
		auto *city = new stadt_t(world->get_public_player(), (*places)[i], 1);
		dbg->message("karte_t::distribute_groundobjs_cities()", "Erzeuge stadt %i with %ld inhabitants", i,
		    long(city->get_einwohner()));
		if (city->get_buildings().empty()) {
			delete city;
		}
		else {
			world->add_city(city);
		}
	}
	// The cities grow as if over the years since their first town halls and roads: the older chunks of a city
	// take the buildings of older dates. Growth founds no industries while the map is made.
	const sint32 now = world->get_current_month();
	sint32 start = now;
	if (const vector_tpl<const building_desc_t *> *halls = hausbauer_t::get_list(building_desc_t::townhall)) {
		for (const building_desc_t *hall : *halls) {
			start = std::min<sint32>(start, hall->intro_date);
		}
	}
	if (const way_desc_t *earliest = way_builder_t::get_earliest_way(road_wt)) {
		start = std::max<sint32>(start, earliest->intro_date);
	}
	const uint32 industry = sets.industry_increase_every;
	sets.industry_increase_every = 0;
	const sint32 span = (now - start) >> 1;
	const auto &cities = world->get_cities();
	for (uint32 i = c0; i < cities.get_count(); i++) {
		stadt_t *city = cities[i];
		city->finish_rd();
		const sint64 target = (sint64(mean_citizens) * 2500) / (velrand(20000) + 100);
		world->set_current_month(start);
		if (target > 1) {
			sint64 done = 1, chunk = 32;
			sint32 d = span;
			bool first = true;
			do {
				chunk = std::min(2 * chunk, target - done);
				city->change_size(chunk, first);
				first = false;
				world->set_current_month(world->get_current_month() + d);
				done += chunk;
				d >>= 1;
			} while (done < target);
		}
	}
	world->set_current_month(now);
	sets.industry_increase_every = industry;
	world->get_message()->clear();
	join_cities(c0);
	return sint32(cities.get_count() - c0);
}
