// Cities of a new map: where they go, how big they start, and the roads that join them.
#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "bauer/brueckenbauer.h"
#include "bauer/hausbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/route.h"
#include "dataobj/translator.h"
#include "display/viewport.h"
#include "obj/gebaeude.h"
#include "tpl/slist_tpl.h"
#include "utils/velrandom.h"
#include "vehicle/velvehicle.h"
#include "velcity.h"
#include "veldebug.h"
#include "velloadingscreen.h"
#include "velmesg.h"
#include "velsys_base.h"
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
	// A distance below 1 would make cells of no size; such a map keeps its cities one tile apart.
	const sint32 t = std::max<sint32>(sint32(world->get_settings().minimum_city_distance), 1);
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

/// The intercity road network of the new cities: first every new city is joined to a network, nearest pair
/// first; then each network gets shortcuts where the roads between two of its cities make a long detour.
class city_joiner_t {
public:
	city_joiner_t(uint32 c0, uint32 places, loadingscreen_t &screen) :
	    world(karte_t::world), cities(world->get_cities()), n(cities.get_count()), c0(c0), places(places),
	    limit(env_t::intercity_road_length), screen(screen)
	{
	}

	void join()
	{
		pairs = sint64(n) * (n - 1) / 2 - sint64(c0) * (c0 > 0 ? c0 - 1 : 0) / 2;
		if (pairs <= 0 || n < 2) {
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
		builder.init_builder(way_builder_t::strasse | way_builder_t::terraform_flag, road,
		    tunnel_builder_t::get_tunnel_desc(road_wt, 15, date), bridge_builder_t::find_bridge(road_wt, 15, date));
		builder.set_keep_existing_ways(true);
		builder.maximum = uint32(std::max(limit, 0));
		points.resize(n);
		for (uint32 i = 0; i < n; i++) {
			points[i] = connection_point(cities[i]);
			if (points[i] == koord3d::invalid) {
				dbg->message("stadt_t::distribute_cities()", "town %u has no road to attach to", i);
			}
		}
		dist.resize(size_t(n) * n);
		for (uint32 i = 0; i < n; i++) {
			for (uint32 j = 0; j < n; j++) {
				const bool valid = points[i] != koord3d::invalid && points[j] != koord3d::invalid;
				d(i, j) = i == j ? 0 : valid ? sint32(koord_distance(points[i].get_2d(), points[j].get_2d())) : limit + 1;
			}
		}
		for (uint32 i = 0; i < n; i++) {
			for (uint32 j = std::max(i + 1, c0); j < n; j++) {
				done += d(i, j) >= limit;
			}
		}
		show_progress();
		checker_desc.wtype = road_wt;
		checker_desc.topspeed = 80;
		checker_desc.price = 0;
		checker.reset(vehicle_builder_t::build(koord3d::invalid, world->get_public_player(), nullptr, &checker_desc));
		if (!checker) {
			return;
		}
		checker->set_flag(obj_t::not_on_map);
		mark.assign(n, 0);
		for (uint32 i = 0; i < c0; i++) {
			mark[i] = 1;
		}
		if (c0 == 0) {
			mark[0] = 1;
		}
		join_networks();
		add_shortcuts();
		join_apart();
	}

private:
	sint32 &d(uint32 i, uint32 j) { return dist[size_t(i) * n + j]; }

	void show_progress() { screen.set_progress(unsigned(sint64(n) * done * 2 / pairs + places * 2 + 16)); }

	void settle(uint32 i, uint32 j, sint32 value)
	{
		d(i, j) = d(j, i) = value;
		done++;
		show_progress();
	}

	/// Whether the roads lead from point i to point j, as the route checker drives.
	bool road_joins(uint32 i, uint32 j) { return road_leads(points[i], points[j]); }

	bool road_leads(koord3d from, koord3d to)
	{
		route_t route;
		return route.calc_route(world, from, to, checker.get(), 0, 0) != route_t::route_none && route.back() == to;
	}

	/// Lays the road when the search finds one of at least two tiles; true when it joins the two. A gap whose
	/// bridge or tunnel was refused leaves the road broken there: the search runs again, and as the laid road
	/// offers no crossing at that gap any more, it finds another way or none. The log says why a road is missing.
	bool build_road(uint32 i, uint32 j)
	{
		for (int attempt = 1; attempt <= 3; attempt++) {
			builder.calc_route(points[i], points[j]);
			if (builder.get_count() < 2) {
				dbg->message("stadt_t::distribute_cities()",
				    "no road between towns %u and %u: none found within the search limit", i, j);
				return false;
			}
			builder.build();
			if (builder.get_unbuilt_crossings() == 0 && road_joins(i, j)) {
				return true;
			}
			dbg->message("stadt_t::distribute_cities()", "the road between towns %u and %u is broken, search %d", i, j,
			    attempt);
		}
		dbg->message("stadt_t::distribute_cities()", "no road between towns %u and %u: the road laid stays broken", i, j);
		return false;
	}

	void join_networks()
	{
		uint32 current = 1;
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
				if (build_road(bi, bj)) {
					mark[bj] = current;
					settle(bi, bj, limit);
				}
				else {
					settle(bi, bj, limit + 1);
					for (uint32 k = 0; k < n; k++) {
						if (mark[k] == current && d(bj, k) < limit) {
							dbg->message("stadt_t::distribute_cities()",
							    "no road between towns %u and %u: given up with its nearest link", k, bj);
							settle(bj, k, limit + 1);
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
			if (unjoined == n) {
				return;
			}
			dbg->message("stadt_t::distribute_cities()",
			    "town %u starts a road network of its own: every link to the others is too long or given up", unjoined);
			mark[unjoined] = ++current;
		}
	}

	/// Whether a city already joined to both lies between the two.
	bool joined_between(uint32 i, uint32 j)
	{
		for (uint32 k = 0; k < n; k++) {
			if (k == i || k == j || mark[k] != mark[i] || d(i, k) != limit || d(j, k) != limit) {
				continue;
			}
			const koord a = points[i].get_2d(), b = points[j].get_2d(), m = points[k].get_2d();
			const sint32 dot = sint32(sint16(a.x - m.x)) * sint16(b.x - m.x) + sint32(sint16(a.y - m.y)) * sint16(b.y - m.y);
			if (dot < 0) {
				return true;
			}
		}
		return false;
	}

	void add_shortcuts()
	{
		for (;;) {
			sint32 best = limit;
			uint32 bi = 0, bj = 0;
			for (uint32 i = 0; i < n; i++) {
				for (uint32 j = std::max(i + 1, c0); j < n; j++) {
					if (mark[i] != mark[j] || d(i, j) >= best) {
						continue;
					}
					if (joined_between(i, j)) {
						settle(i, j, limit + 1);
						continue;
					}
					best = d(i, j);
					bi = i;
					bj = j;
				}
			}
			if (best >= limit) {
				return;
			}
			route_t existing;
			const bool found = existing.calc_route(world, points[bi], points[bj], checker.get(), 0, 0) !=
			        route_t::route_none &&
			    existing.back() == points[bj];
			if (found && sint64(existing.get_count()) * 2 <= best) {
				settle(bi, bj, limit + 1);
				continue;
			}
			builder.maximum = found ? existing.get_count() / 2 : uint32(limit);
			settle(bi, bj, build_road(bi, bj) ? limit : limit + 1);
		}
	}

	/// Networks that the rules above leave apart get a second attempt: pairs of towns of two networks, nearest
	/// first, with twice the cost limit, so that a dear bridge or a detour round a lake still joins them, and a
	/// town closed in by its own houses opens a street. Pairs too far apart for the limit stay apart. Maps whose
	/// towns are all joined by the rules above do not change.
	void join_apart()
	{
		std::vector<uint32> group(mark);
		const auto merge = [&](uint32 from, uint32 to) {
			for (uint32 &g : group) {
				g = g == from ? to : g;
			}
		};
		const sint32 second_limit = 2 * limit;
		opened.assign(n, false);
		// The pairs near enough for the limit, nearest first, each tried once, and at most a few times between
		// the same two networks.
		struct pair_t {
			sint32 distance;
			uint32 i, j;
		};
		std::vector<pair_t> near;
		for (uint32 i = 0; i < n; i++) {
			for (uint32 j = i + 1; j < n; j++) {
				if (group[i] != group[j] && points[i] != koord3d::invalid && points[j] != koord3d::invalid) {
					const sint32 distance = sint32(koord_distance(points[i].get_2d(), points[j].get_2d()));
					if (distance < limit) {
						near.push_back(pair_t{distance, i, j});
					}
				}
			}
		}
		if (near.empty()) {
			return;
		}
		std::stable_sort(
		    near.begin(), near.end(), [](const pair_t &a, const pair_t &b) { return a.distance < b.distance; });
		const int tries = 3;
		std::map<std::pair<uint32, uint32>, int> failed;
		for (const pair_t &p : near) {
			const uint32 bi = p.i, bj = p.j;
			const std::pair<uint32, uint32> networks(std::min(group[bi], group[bj]), std::max(group[bi], group[bj]));
			if (group[bi] == group[bj] || failed[networks] >= tries) {
				continue;
			}
			if (road_joins(bi, bj)) {
				merge(group[bj], group[bi]);
				continue;
			}
			builder.maximum = uint32(second_limit);
			bool joined = build_road(bi, bj);
			if (!joined && (open_streets(bi, bj) || open_streets(bj, bi))) {
				joined = build_road(bi, bj);
			}
			if (joined) {
				dbg->message("stadt_t::distribute_cities()", "towns %u and %u joined on a second attempt", bi, bj);
				merge(group[bj], group[bi]);
			}
			else {
				dbg->message("stadt_t::distribute_cities()",
				    "no road between towns %u and %u: not even on a second attempt", bi, bj);
				failed[networks]++;
			}
		}
	}

	/// A town whose streets lead nowhere, closed in by its own houses or ending at a shore, loses a house beside
	/// them, the one nearest to the town the road is to reach whose ground and the level land beyond lead on to
	/// another road. Once for each town; true when a house gave way.
	bool open_streets(uint32 i, uint32 toward)
	{
		if (opened[i]) {
			return false;
		}
		// The streets that the town's point reaches; a network this large is no closed-in town.
		const uint32 most = 1024;
		std::vector<grund_t *> streets;
		std::vector<koord3d> seen;
		if (grund_t *gr = world->lookup(points[i])) {
			streets.push_back(gr);
			seen.push_back(points[i]);
		}
		for (size_t at = 0; at < streets.size(); at++) {
			grund_t *gr = streets[at];
			const weg_t *road = gr->get_weg(road_wt);
			for (const ribi_t::ribi d : ribi_t::nsew) {
				grund_t *to = nullptr;
				if (!road || !(road->get_ribi_unmasked() & d) || !gr->get_neighbour(to, road_wt, d) ||
				    std::find(seen.begin(), seen.end(), to->get_pos()) != seen.end()) {
					continue;
				}
				if (streets.size() >= most) {
					return false;
				}
				streets.push_back(to);
				seen.push_back(to->get_pos());
			}
		}
		const koord size = world->get_size();
		std::vector<bool> own(size_t(size.x) * size_t(size.y), false);
		const auto index = [&](koord k) { return size_t(k.y) * size_t(size.x) + size_t(k.x); };
		for (const grund_t *gr : streets) {
			own[index(gr->get_pos().get_2d())] = true;
		}
		{
			std::vector<bool> seen(own);
			if (leads_to_road(std::vector<const grund_t *>(streets.begin(), streets.end()), seen)) {
				return false;
			}
		}
		// The houses beside the streets: one of a single tile before a larger one, one with a road beyond it
		// before one with land, and then the nearest to the partner.
		struct candidate_t {
			sint32 score;
			const gebaeude_t *gb;
			koord beside;
			const grund_t *far;
			bool road;
		};
		std::vector<candidate_t> houses;
		for (const grund_t *gr : streets) {
			for (const ribi_t::ribi d : ribi_t::nsew) {
				const koord beside = gr->get_pos().get_2d() + koord::from_ribi[d];
				const grund_t *to = world->lookup_surface(beside);
				const auto *gb = to ? static_cast<const gebaeude_t *>(to->suche_obj(obj_t::gebaeude)) : nullptr;
				if (!gb || gb->get_stadt() != cities[i] || !gb->is_city_building() || gb->get_owner()) {
					continue;
				}
				// The house must leave level ground at its height, so that the road crosses it onto level land
				// beyond at that height.
				sint8 z = to->get_hoehe();
				const grund_t *far = world->lookup_surface(beside + koord::from_ribi[d]);
				if (world->recalc_natural_slope(beside, z) != slope_t::flat || z != to->get_hoehe() || !far ||
				    far->get_grund_hang() != slope_t::flat || far->get_hoehe() != z) {
					continue;
				}
				// Beyond it lies another road, level and no bridge's ramp, or open land.
				const bool road = far->hat_weg(road_wt) && !own[index(far->get_pos().get_2d())] &&
				    far->get_weg_hang() == slope_t::flat && !far->has_two_ways();
				if (!road && (!far->ist_natur() || far->is_water() || far->suche_obj(obj_t::gebaeude))) {
					continue;
				}
				const building_tile_desc_t *tile = gb->get_tile();
				const bool single = tile->building->get_size(tile->get_layout()) == koord(1, 1);
				houses.push_back(candidate_t{(single ? 0 : 1024) + (road ? 0 : 512) +
				        sint32(koord_distance(beside, points[toward].get_2d())),
				    gb, beside, far, road});
			}
		}
		std::stable_sort(houses.begin(), houses.end(),
		    [](const candidate_t &a, const candidate_t &b) { return a.score < b.score; });
		// A house gives way only where the land beyond it leads on to another road.
		const size_t tries = 8;
		for (size_t k = 0; k < houses.size() && k < tries; k++) {
			std::vector<bool> seen(own);
			seen[index(houses[k].beside)] = true;
			seen[index(houses[k].far->get_pos().get_2d())] = true;
			// A road beyond must lead to the partner; land beyond must lead to some road.
			if (houses[k].road ? !road_leads(houses[k].far->get_pos(), points[toward])
			                   : !leads_to_road({houses[k].far}, seen)) {
				continue;
			}
			opened[i] = true;
			dbg->message("stadt_t::distribute_cities()", "town %u has no street out: the house at %s gives way", i,
			    houses[k].gb->get_pos().get_str());
			hausbauer_t::remove(world->get_public_player(), houses[k].gb);
			return true;
		}
		return false;
	}

	/// Whether land that a road may step on leads from the grounds to a road not yet seen, tile by tile as the
	/// road search steps, bridges left out. Land too wide to walk to its end counts as leading on.
	bool leads_to_road(std::vector<const grund_t *> land, std::vector<bool> &seen)
	{
		const size_t most = 16384;
		const koord size = world->get_size();
		for (size_t at = 0; at < land.size(); at++) {
			if (land.size() >= most) {
				return true;
			}
			const grund_t *from = land[at];
			for (const ribi_t::ribi d : ribi_t::nsew) {
				const koord beside = from->get_pos().get_2d() + koord::from_ribi[d];
				const grund_t *to = world->lookup_surface(beside);
				sint32 cost;
				// Levelled only from flat ground, as the search steps.
				if (!to || seen[size_t(beside.y) * size_t(size.x) + size_t(beside.x)] ||
				    !(from->get_grund_hang() == slope_t::flat || builder.check_slope(from, to)) ||
				    !builder.is_allowed_step(from, to, &cost)) {
					continue;
				}
				// A bridge's ramp is reached from its own bridge only, not from the land below the bridge.
				if (to->hat_weg(road_wt)) {
					if (to->get_weg_hang() == to->get_grund_hang()) {
						return true;
					}
					continue;
				}
				seen[size_t(beside.y) * size_t(size.x) + size_t(beside.x)] = true;
				land.push_back(to);
			}
		}
		return false;
	}

	karte_t *world;
	const weighted_vector_tpl<stadt_t *> &cities;
	const uint32 n, c0, places;
	const sint32 limit;
	loadingscreen_t &screen;
	way_builder_t builder{karte_t::world->get_public_player()};
	/// The route checker: a road vehicle of no price, not on the map.
	vehicle_desc_t checker_desc;
	std::unique_ptr<vehicle_t> checker;
	std::vector<koord3d> points;
	/// The distance of each pair; limit once a road joins them, limit + 1 when the pair is given up.
	std::vector<sint32> dist;
	std::vector<uint32> mark;
	/// Towns whose closed-in streets a house was taken from.
	std::vector<bool> opened;
	/// Pairs joined or given up, for the progress.
	sint64 done = 0, pairs = 0;
};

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
	const uint32 k = places->get_count();
	dbg->message("karte_t::distribute_groundobjs_cities()", "Creating cities: %d", k);
	sets.city_count = sint32(c0);
	const bool new_map = old_x == 0 && old_y == 0;
	loadingscreen_t screen(translator::translate("distributing cities"),
	    unsigned((c0 + k) * 2 + k * 2 + 16 + (new_map ? uint32(std::max<sint32>(sets.factory_count, 0)) : 0)), false,
	    true);
	const uint32 started = dr_time();
	for (uint32 i = 0; i < places->get_count(); i++) {
		auto *city = new stadt_t(world->get_public_player(), (*places)[i], 1);
		dbg->message("karte_t::distribute_groundobjs_cities()", "Creating city %i with %ld inhabitants", i,
		    long(city->get_einwohner()));
		if (city->get_buildings().empty()) {
			delete city;
		}
		else {
			world->add_city(city);
		}
	}
	if (new_map && !world->get_cities().empty() && world->get_viewport()) {
		world->get_viewport()->change_world_position(koord3d(world->get_cities()[0]->get_pos(), 0));
	}
	dbg->message("karte_t::distribute_groundobjs_cities()", "took %lu ms for all towns",
	    static_cast<unsigned long>(dr_time() - started));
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
		// The setting is the median size: the draw of r + 100 from 100 to 20099 has its median at 10100. The few
		// towns of the long tail are held at eight times the median, which a small map still has room for.
		const sint64 target =
		    std::min((sint64(mean_citizens) * 10100) / (velrand(20000) + 100), sint64(mean_citizens) * 8);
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
		screen.set_progress(16 + (i - c0) + 1);
	}
	world->set_current_month(now);
	sets.industry_increase_every = industry;
	world->get_message()->clear();
	city_joiner_t(c0, places->get_count(), screen).join();
	return sint32(cities.get_count() - c0);
}
