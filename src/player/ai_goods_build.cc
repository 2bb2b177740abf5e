// The freight player's building: the two station places of a link, the rail connection with its stations and its
// train, the truck stops with their line, and the dock with its ships.
#include "player/ai_goods.h"

#include <algorithm>

#include "bauer/brueckenbauer.h"
#include "bauer/hausbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "descriptor/building_desc.h"
#include "descriptor/factory_desc.h"
#include "descriptor/vehicle_desc.h"
#include "descriptor/way_desc.h"
#include "obj/wayobj.h"
#include "player/finance.h"
#include "utils/log.h"
#include "vehicle/velvehicle.h"
#include "velfab.h"
#include "velintr.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "velplan.h"
#include "veltool.h"
#include "velworld.h"

namespace {

// Gives -1, 0 or 1, so an extent of whatever length becomes a single step and zero stays zero.
sint16 sign(sint32 v)
{
	return sint16((v > 0) - (v < 0));
}

// Turns the signed extent of a station place into the step from one tile to the next: (3, 0)
// becomes (1, 0) and (0, -4) becomes (0, -1). A size of (0, 0) gives (0, 0), which the rail
// builder refuses as no direction.
koord direction_of(koord size)
{
	return koord(sign(size.x), sign(size.y));
}

koord footprint(const fabrik_t *fab)
{
	return fab->get_size();
}

/// A ground where a truck stop may be built: flat, without a way or a power line.
bool is_stop_ground(const grund_t *gr)
{
	// The null test comes first, so a map lookup may be passed in unchecked.
	return gr && gr->get_grund_hang() == slope_t::flat && !gr->hat_wege() && !gr->get_objlist().get_leitung();
}

/// The longest wait for a full load at a truck line's loading stop, as the schedule holds it: a quarter of a month.
constexpr uint8 LOADING_WAIT_SHIFT = 14;

// Two calls may answer with different buildings, so a caller that needs price and name of the same
// one keeps the pointer. Callers also test it for null.
const building_desc_t *freight_station(building_desc_t::btype kind, waytype_t wt)
{
	return hausbauer_t::get_random_station(kind, wt, ai_t::timeline_month(), building_desc_t::ENABLES_FREIGHT);
}

} // namespace

// Widens the list in place by a square around each tile already in it: one tile with distance 1
// becomes nine. The original tiles stay at the front, duplicates are dropped, and an empty list
// stays empty.
void add_neighbourhood(vector_tpl<koord> &tiles, uint16 distance)
{
	// The count is taken before the loop, so the tiles appended below are not widened in their
	// turn.
	const uint32 n = tiles.get_count();
	const sint16 d = sint16(distance);
	for (uint32 i = 0; i < n; i++) {
		// A copy and not a reference, because the append below may move the vector's storage.
		const koord base = tiles[i];
		for (sint16 dx = sint16(-d); dx <= d; dx++) {
			for (sint16 dy = sint16(-d); dy <= d; dy++) {
				tiles.append_unique(base + koord(dx, dy));
			}
		}
	}
}

// Finds both ends of a link and stores them only when both are found. A nonzero length asks for
// straight rows of that many tiles, zero asks for single truck stops, and a supplier placed on
// water asks for a dock whatever the length. On failure the old places stay in the fields, though
// their markers are already gone.
bool ai_goods_t::suche_platz1_platz2(fabrik_t *supplier, fabrik_t *consumer, int length)
{
	karte_t *world = karte_t::world;
	// The old markers go first: once the fields are overwritten below, nothing tells where they
	// were.
	clean_marker(start_place, start_size);
	clean_marker(end_place, end_size);
	koord p1 = supplier->get_pos().get_2d(), p2 = consumer->get_pos().get_2d();
	koord size1(sint16(length), 0), size2(sint16(length), 0);
	const auto by_rows = [&] {
		// The second search aims at p1 as the first has just left it, so the order of the two
		// matters.
		return suche_platz(p1, size1, p2, footprint(supplier)) && suche_platz(p2, size2, p1, footprint(consumer));
	};
	bool ok = false;
	if (supplier->get_desc()->placement == factory_desc_t::water) {
		ok = find_harbour(p1, size1, p2) && suche_platz(p2, size2, p1, footprint(consumer));
	}
	else if (length != 0) {
		ok = by_rows();
	}
	else {
		const sint16 cov = world->get_settings().station_coverage;
		vector_tpl<koord3d> ends[2];
		const fabrik_t *fabs[2] = {supplier, consumer};
		vector_tpl<koord> areas[2];
		for (int f = 0; f < 2; f++) {
			fabs[f]->get_tile_list(areas[f]);
			// Each area now holds the tiles from which a stop still reaches the factory: with a
			// coverage of 2, a factory of 2 by 2 tiles gives a square of 6 by 6.
			add_neighbourhood(areas[f], uint16(cov));
		}
		// A stop that also reaches the other factory leaves the trucks a road of two or three tiles, where a truck
		// waiting for its load stands in the way of the others and each trip earns next to nothing.
		const auto usable = [&](int f, const grund_t *gr) {
			return is_stop_ground(gr) && !areas[1 - f].is_contained(gr->get_pos().get_2d());
		};
		for (int f = 0; f < 2; f++) {
			const vector_tpl<koord> &tiles = areas[f];
			// Existing stops are looked for one tile beyond the coverage area; a stop tile out on
			// that rim counts only if its stop already serves the factory.
			vector_tpl<koord> ring = tiles;
			add_neighbourhood(ring, 1);
			vector_tpl<koord> candidates;
			vector_tpl<koord> seen;
			for (const koord k : ring) {
				const halthandle_t h = get_halt(k);
				// A stop of several tiles turns up several times in the ring, so its base position
				// marks it as done.
				if (!h.is_bound() || seen.is_contained(h->get_basis_pos())) {
					continue;
				}
				seen.append(h->get_basis_pos());
				const bool serves = h->get_fab_list().is_contained(const_cast<fabrik_t *>(fabs[f]));
				for (const haltestelle_t::tile_t &t : h->get_tiles()) {
					const koord tk = t.grund->get_pos().get_2d();
					// A stop that serves the factory offers all its tiles, another one just those
					// inside the coverage area.
					if (serves || tiles.is_contained(tk)) {
						candidates.append_unique(tk);
					}
				}
			}
			// The tiles beside the stops are what is wanted here. Stop tiles that carry a way drop
			// out again in the ground test.
			add_neighbourhood(candidates, 1);
			for (const koord k : candidates) {
				const grund_t *gr = world->lookup_kartenboden(k);
				if (usable(f, gr)) {
					ends[f].append_unique(gr->get_pos());
				}
			}
			// With no usable ground beside an existing stop, the whole coverage area is offered
			// instead.
			if (ends[f].empty()) {
				for (const koord k : tiles) {
					const grund_t *gr = world->lookup_kartenboden(k);
					if (usable(f, gr)) {
						ends[f].append_unique(gr->get_pos());
					}
				}
			}
		}
		bool routed = false;
		if (road_way && !ends[0].empty() && !ends[1].empty()) {
			const uint16 month = timeline_month();
			way_builder_t builder(this);
			builder.init_builder(way_builder_t::strasse, road_way,
			    tunnel_builder_t::get_tunnel_desc(road_wt, road_way->get_topspeed(), month),
			    bridge_builder_t::find_bridge(road_wt, road_way->get_topspeed(), month));
			builder.set_keep_existing_faster_ways(true);
			builder.keep_city_roads = true;
			builder.maximum = SIMPLE_ROAD_MAXIMUM;
			// All possible starts and ends go into one search, so the route itself settles which
			// pair of stops is used.
			builder.calc_route(ends[0], ends[1]);
			// Three tiles are the least that is accepted: the two stops and one tile of road
			// between them.
			if (builder.get_count() >= 3) {
				koord3d a = builder.get_route().front(), b = builder.get_route().back();
				// The route may run from the consumer to the supplier, but p1 has to be the
				// supplier's end.
				if (!ends[0].is_contained(a)) {
					std::swap(a, b);
				}
				p1 = a.get_2d();
				p2 = b.get_2d();
				size1 = size2 = koord(0, 0);
				routed = true;
			}
		}
		// The fallback without a road route looks for two single tiles. The row search is not
		// given the coverage areas, so its result is held against them afterwards.
		if (!routed) {
			size1 = size2 = koord(0, 0);
			routed = by_rows() && !areas[1].is_contained(p1) && !areas[0].is_contained(p2);
		}
		ok = routed;
	}
	if (!ok) {
		dbg->message("ai_t::suche_platz1_platz2()", "no suitable locations found");
		return false;
	}
	start_place = p1;
	start_size = size1;
	end_place = p2;
	end_size = size2;
	dbg->message("ai_t::suche_platz1_platz2()", "platz1=%d,%d platz2=%d,%d", start_place.x, start_place.y, end_place.x,
	    end_place.y);
	set_marker(start_place, start_size);
	set_marker(end_place, end_size);
	return true;
}

// Prices the link with a trial route, levels and lays the two station tracks, then builds the line
// and joins it to them. On success start_place and end_place name the closed ends of their
// stations, where the track has a single direction, as the walk in baue_bahnhof needs.
bool ai_goods_t::create_simple_rail_transport()
{
	karte_t *world = karte_t::world;
	const koord d1 = direction_of(start_size), d2 = direction_of(end_size);
	clean_marker(start_place, start_size);
	clean_marker(end_place, end_size);
	if (!rail_way || !rail_engine || d1 == koord(0, 0) || d2 == koord(0, 0)) {
		return false;
	}
	const uint16 month = timeline_month();
	const tunnel_desc_t *tunnel = tunnel_builder_t::get_tunnel_desc(track_wt, rail_engine->get_topspeed(), month);
	const bridge_desc_t *bridge = bridge_builder_t::find_bridge(track_wt, rail_engine->get_topspeed(), month);
	const auto make = [&](way_builder_t &b, uint32 kind) {
		b.init_builder(way_builder_t::bautyp_t(kind), rail_way, tunnel, bridge);
		b.set_keep_existing_ways(false);
	};

	const grund_t *g1 = world->lookup_kartenboden(start_place), *g2 = world->lookup_kartenboden(end_place);
	if (!g1 || !g2) {
		return false;
	}
	// The station level is the ground's own height, but at least one above the water: ground 0
	// with water 0 gives 1, ground 3 with water 0 gives 3.
	const sint8 z1 = sint8(std::max<sint32>(world->get_water_hgt(start_place) + 1, g1->get_hoehe()));
	const sint8 z2 = sint8(std::max<sint32>(world->get_water_hgt(end_place) + 1, g2->get_hoehe()));
	vector_tpl<koord3d> starts, ends;
	// The line may leave the row at either end, one tile outside it. A row at (10, 5) with size
	// (3, 0) covers x = 10 to 12, so the candidates are (13, 5) and (9, 5).
	for (const koord k : {start_place + start_size, start_place - d1}) {
		if (const grund_t *gr = world->lookup_kartenboden(k)) {
			starts.append(gr->get_pos());
		}
	}
	for (const koord k : {end_place + end_size, end_place - d2}) {
		if (const grund_t *gr = world->lookup_kartenboden(k)) {
			ends.append(gr->get_pos());
		}
	}
	// Nothing is levelled or laid for a connection whose train and track the player cannot pay: a player short of
	// money would otherwise spend what it earns on levelling for plans that it gives up.
	{
		way_builder_t probe(this);
		make(probe, way_builder_t::schiene | way_builder_t::bot_flag);
		probe.calc_route(starts, ends);
		// A trial route of fewer than two tiles counts as costing nothing here; the stations and
		// the train are still checked.
		const sint64 track = probe.get_count() >= 2 ? probe.calc_costs() : 0;
		if (!can_afford(-track - stations_and_train_price())) {
			dbg->message("ai_goods_t::create_simple_rail_transport()", "cannot afford %lld for track and train",
			    (long long)(track + stations_and_train_price()));
			refused_for_money = true;
			return false;
		}
	}
	// What the station tracks, the levelling and the track cost is checked by the route's own price below; the
	// station tracks alone are short.
	for (koord k = start_place; k != start_place + start_size; k += d1) {
		if (!ai_t::level_tile(this, k, z1)) {
			return false;
		}
	}
	for (koord k = end_place; k != end_place + end_size; k += d2) {
		if (!ai_t::level_tile(this, k, z2)) {
			return false;
		}
	}
	// The size counts tiles, so the last tile is one step short of place plus size: x = 12 for a
	// start at 10 and a size of 3.
	const koord3d s1(start_place, z1), e1(start_place + start_size - d1, z1);
	const koord3d s2(end_place, z2), e2(end_place + end_size - d2, z2);
	way_builder_t station1(this), station2(this);
	make(station1, way_builder_t::schiene | way_builder_t::bot_flag);
	make(station2, way_builder_t::schiene | way_builder_t::bot_flag);
	station1.calc_route(s1, e1);
	station2.calc_route(s2, e2);
	// The track is laid only when its stations and the train can be paid as well: track alone earns nothing and
	// costs its maintenance every month.
	const sint64 station_cost = station1.calc_costs() + station2.calc_costs() + stations_and_train_price();
	if (!can_afford(-station_cost)) {
		refused_for_money = true;
		return false;
	}
	station1.build();
	station2.build();

	way_builder_t plain(this);
	make(plain, way_builder_t::schiene | way_builder_t::bot_flag);
	plain.calc_route(starts, ends);
	interrupt_check();
	const bool plain_ok = plain.get_count() >= 5 && can_afford(-plain.calc_costs() - station_cost);
	way_builder_t terraform(this);
	make(terraform, way_builder_t::schiene | way_builder_t::bot_flag | way_builder_t::terraform_flag);
	terraform.calc_route(starts, ends);
	const way_builder_t *built = nullptr;
	// Terraforming wins when the plain route is too short to use or when it saves more than a
	// tenth of the tiles: 44 against 50 passes (440 < 450), 45 does not (450 < 450). If it is too
	// dear, the plain route still gets its chance below.
	if (terraform.get_count() >= 5 && (plain.get_count() < 5 || 10 * terraform.get_count() < 9 * plain.get_count()) &&
	    can_afford(-terraform.calc_costs() - station_cost)) {
		terraform.build();
		built = &terraform;
	}
	else if (plain_ok) {
		plain.build();
		built = &plain;
	}
	else {
		// Neither line can be built, so the station tracks laid above are taken up again. Removing
		// them costs money too, which is booked as a negative amount.
		for (const auto &[place, size, d] : {std::tuple{start_place, start_size, d1}, {end_place, end_size, d2}}) {
			for (koord k = place; k != place + size; k += d) {
				if (grund_t *gr = world->lookup_kartenboden(k)) {
					const sint32 cost = gr->weg_entfernen(track_wt, true);
					player_t::book_construction_costs(this, -sint64(cost), k, track_wt);
				}
			}
		}
		return false;
	}
	dbg->message("ai_goods_t::create_simple_rail_transport()", "building simple track from %d,%d to %d,%d",
	    start_place.x, start_place.y, end_place.x, end_place.y);
	// The route may come back in either direction; the end contained in starts is the supplier's.
	koord3d start_end = built->get_route().front(), end_end = built->get_route().back();
	if (!starts.is_contained(start_end)) {
		std::swap(start_end, end_end);
	}
	// The line begins one tile outside the station, so a straight piece has to join them. Starting
	// at the row's first tile serves both cases: the piece crosses the whole station or takes one
	// step back.
	way_builder_t joint(this);
	make(joint, way_builder_t::schiene);
	joint.calc_straight_route(s1, start_end);
	joint.build();
	joint.calc_straight_route(s2, end_end);
	joint.build();
	// If the line leaves on the side of start_place, the row is turned round: (10, 5) with size
	// (3, 0) and a line from (9, 5) becomes (12, 5) with size (-3, 0). Place plus size then still
	// names the first tile of the line, here (9, 5), which the train's placing relies on.
	if (start_end.get_2d() != start_place + start_size) {
		start_place = start_place + start_size - d1;
		start_size = -start_size;
	}
	if (end_end.get_2d() != end_place + end_size) {
		end_place = end_place + end_size - d2;
	}
	return true;
}

// Estimates what has to be paid besides the track: a station at both ends and one train. Without
// an engine or a wagon the answer is 0, and without a station building the stations count as free.
sint64 ai_goods_t::stations_and_train_price() const
{
	if (!rail_engine || !rail_wagon) {
		return 0;
	}
	const int cars = std::max<int>(0, rail_car_count);
	// A tile holds 16 units of length, and a part of a tile counts as a whole one: an engine of 8
	// with five wagons of 8 makes 48, and (48 + 15) / 16 = 3 tiles. The same formula stands in
	// baue_bahnhof, and the two have to change together.
	const int length = std::max(1, (rail_wagon->get_length() * cars + rail_engine->get_length() + 15) / 16);
	const building_desc_t *desc = freight_station(building_desc_t::station, track_wt);
	const sint64 station = desc ? desc->get_price(karte_t::world->get_settings()) : 0;
	return 2 * length * station + rail_engine->get_price() + sint64(cars) * rail_wagon->get_price();
}

// Builds a station along the track from *place and returns how many wagons fit beside it, at most
// the number asked for; 0 means no station. *place has to be a closed end, since the track's
// direction there becomes the direction of the walk.
int ai_goods_t::baue_bahnhof(const koord *place, int wagons)
{
	karte_t *world = karte_t::world;
	if (!rail_wagon || !rail_engine) {
		return 0;
	}
	const int length = std::max(1, (rail_wagon->get_length() * wagons + rail_engine->get_length() + 15) / 16);
	const grund_t *start = world->lookup_kartenboden(*place);
	if (!start) {
		return 0;
	}
	const koord z = koord::from_ribi[start->get_weg_ribi(track_wt)];
	koord t = *place;
	int n = 0;
	while (n < length) {
		const grund_t *gr = world->lookup_kartenboden(t);
		// A missing ground, a second way, a lack of track or a slope ends the platform, so n may
		// stay below the wanted length.
		if (!gr || gr->has_two_ways() || !gr->hat_weg(track_wt) || gr->get_weg_hang() != slope_t::flat) {
			break;
		}
		n++;
		t += z;
		// Without a direction the walk would count the same tile over and over.
		if (z == koord(0, 0)) {
			break;
		}
	}
	if (n < 2) {
		return 0;
	}
	const building_desc_t *desc = freight_station(building_desc_t::station, track_wt);
	if (!desc) {
		return 0;
	}
	const sint64 price = desc->get_price(world->get_settings());
	bool started = false;
	// The first pass runs from the far end back towards *place. It builds nothing until a tile
	// touches an own stop at a corner, and from there on it builds on each further tile the player
	// can pay for. *place itself is left to the second pass.
	for (koord k = t - z; k != *place; k -= z) {
		if (!started) {
			for (const koord diag : {koord(-1, -1), koord(-1, 1), koord(1, -1), koord(1, 1)}) {
				const halthandle_t h = get_halt(k + diag);
				started |= h.is_bound() && h->get_owner() == this;
			}
		}
		if (started && can_afford(-price)) {
			call_general_tool(TOOL_BUILD_STATION, k, desc->get_name());
		}
		interrupt_check();
	}
	// The second pass covers the whole platform from *place on and skips the tiles that already
	// belong to an own stop, among them those of the first pass.
	for (koord k = *place; k != t; k += z) {
		const halthandle_t h = get_halt(k);
		if ((!h.is_bound() || h->get_owner() != this) && can_afford(-price)) {
			call_general_tool(TOOL_BUILD_STATION, k, desc->get_name());
		}
	}
	// Three tiles with an engine of 8 and wagons of 8 hold (48 - 8) / 8 = 5 wagons. The lower
	// bound of 1 keeps a wagon without length from dividing by zero.
	return std::min(wagons, (n * 16 - rail_engine->get_length()) / std::max<int>(1, rail_wagon->get_length()));
}

// Buys one train and sends it between p1 and p2 on a schedule of its own, without a line. It waits
// for its load at p1 only; minimum_loading is stored in a byte and has to fit there.
bool ai_goods_t::create_rail_transport_vehikel(koord p1, koord p2, int wagons, int minimum_loading)
{
	karte_t *world = karte_t::world;
	if (convoihandle_t::is_exhausted() || !rail_engine || !rail_wagon) {
		return false;
	}
	const sint64 price = rail_engine->get_price() + sint64(wagons) * rail_wagon->get_price();
	if (!can_afford(-price)) {
		dbg->message("ai_goods_t::create_rail_transport_vehikel", "cannot afford a train for %lld", (long long)price);
		refused_for_money = true;
		return false;
	}
	if (rail_engine->engine_type == vehicle_desc_t::electric) {
		if (const way_obj_desc_t *line = wayobj_t::get_overhead_line(track_wt, timeline_month())) {
			two_click_tool(TOOL_BUILD_WAYOBJ, line->get_name(), p1, p2);
		}
	}
	// The train is set down one station length away from p1, along the longer axis of start_size.
	// With p1 at start_place this is the first tile of the line outside the station.
	const koord at =
	    std::abs(start_size.x) > std::abs(start_size.y) ? p1 + koord(start_size.x, 0) : p1 + koord(0, start_size.y);
	const grund_t *gr = world->lookup_kartenboden(at);
	const grund_t *g1 = world->lookup_kartenboden(p1), *g2 = world->lookup_kartenboden(p2);
	if (!gr || !g1 || !g2) {
		return false;
	}
	// The engine is built before the convoy, so a failure here leaves no empty convoy behind.
	vehicle_t *engine = vehicle_builder_t::build(gr->get_pos(), this, nullptr, rail_engine);
	if (!engine) {
		return false;
	}
	auto *cnv = new convoi_t(this);
	cnv->set_name(rail_engine->get_name(), true);
	cnv->add_vehikel(engine);
	dbg->message("ai_goods_t::create_rail_transport_vehikel", "for %i cars", wagons);
	for (int i = 0; i < wagons; i++) {
		// A wagon that cannot be built is left out and the train runs shorter.
		if (vehicle_t *w = vehicle_builder_t::build(gr->get_pos(), this, nullptr, rail_wagon)) {
			cnv->add_vehikel(w);
		}
	}
	// The schedule is made by the first vehicle, so the engine has to be in the convoy by now.
	schedule_t *schedule = cnv->front()->generate_new_schedule();
	schedule->set_current_stop(0);
	schedule->append(g1, uint8(minimum_loading), 0, 0);
	schedule->append(g2, 0, 0, 0);
	schedule->finish_editing();
	cnv->set_schedule(schedule);
	cnv->start();
	return true;
}

// Makes sure that both stops exist, sets up one line between them and buys up to the given number
// of trucks. One running truck is enough for success; a lack of money or of convoy handles after
// that merely ends the buying.
bool ai_goods_t::create_road_transport_vehikel(fabrik_t *supplier, int trucks)
{
	karte_t *world = karte_t::world;
	const building_desc_t *desc = freight_station(building_desc_t::station, road_wt);
	if (!desc || !road_vehicle) {
		return false;
	}
	for (const koord place : {start_place, end_place}) {
		const halthandle_t h = get_halt(place);
		// An own stop at the place is used again. Where there is none, or one of another owner,
		// the building is tried and its failure ends the attempt.
		if (h.is_bound() && h->get_owner() == this) {
			continue;
		}
		if (!can_afford(-sint64(desc->get_price(world->get_settings()))) ||
		    !call_general_tool(TOOL_BUILD_STATION, place, desc->get_name())) {
			return false;
		}
	}
	const grund_t *q1 = world->lookup_kartenboden(start_place), *q2 = world->lookup_kartenboden(end_place);
	if (!q1 || !q2) {
		return false;
	}
	const koord s = supplier->get_pos().get_2d();
	const auto sq = [s](koord k) { return sint32(k.x - s.x) * (k.x - s.x) + sint32(k.y - s.y) * (k.y - s.y); };
	// Loading takes place at the stop nearer to the supplier, at start_place on a tie. The
	// schedule keeps its order of start and end; what changes sides is the wait for a load and the
	// first destination.
	const bool far_first = sq(start_place) > sq(end_place);
	const grund_t *loading = far_first ? q2 : q1;
	// Trucks are set down on the road tile next to the loading stop. If the step leads to no
	// ground, the stop itself serves.
	const koord at = loading->get_pos().get_2d() + koord::from_ribi[loading->get_weg_ribi_unmasked(road_wt)];
	const grund_t *start = world->lookup_kartenboden(at);
	if (!start) {
		start = loading;
	}
	// A truck that waits for a full load leaves after a quarter of a month: the stop is a dead end of one tile, and
	// a truck that never fills, once the supplier or its consumer stops, would hold the trucks behind it for ever.
	truck_schedule_t schedule;
	schedule.append(q1, far_first ? 0 : 100, far_first ? 0 : LOADING_WAIT_SHIFT, 0);
	schedule.append(q2, far_first ? 100 : 0, far_first ? LOADING_WAIT_SHIFT : 0, 0);
	schedule.set_current_stop(far_first ? 1 : 0);
	schedule.finish_editing();
	const linehandle_t line = get_line_management().create_line(velline_t::truckline, this, &schedule);
	int bought = 0;
	for (int i = 0; i < trucks && !convoihandle_t::is_exhausted(); i++) {
		if (!can_afford(-sint64(road_vehicle->get_price()))) {
			break;
		}
		vehicle_t *v = vehicle_builder_t::build(start->get_pos(), this, nullptr, road_vehicle);
		if (!v) {
			break;
		}
		auto *cnv = new convoi_t(this);
		cnv->set_name(road_vehicle->get_name(), true);
		cnv->add_vehikel(v);
		cnv->set_line(line);
		cnv->start();
		// Put on its line before it started, the convoy is known neither to the line's goods nor to its stops.
		line->recalc_catg_index();
		cnv->unregister_stops();
		cnv->register_stops();
		bought++;
	}
	world->set_schedule_counter();
	// The line was created before the first truck, so without one it has to be removed again.
	if (bought == 0) {
		get_line_management().delete_line(line);
		return false;
	}
	return true;
}

// Builds a dock at start_place and buys ships that fetch the goods at the supplier, out on the
// water, and bring them to the dock. The way from there to the consumer is not part of this
// method.
bool ai_goods_t::create_ship_transport_vehikel(fabrik_t *supplier, int ships)
{
	karte_t *world = karte_t::world;
	if (!ship_vehicle) {
		return false;
	}
	const vehicle_desc_t *second = nullptr;
	// A vehicle without power cannot sail alone. Its first leader becomes the ship and pulls it,
	// or, lacking a leader, it takes its first trailer along. In the first case the member
	// ship_vehicle itself changes, and the prices and names below are the leader's.
	if (ship_vehicle->power == 0) {
		if (const vehicle_desc_t *leader = ship_vehicle->get_leader(0)) {
			second = ship_vehicle;
			ship_vehicle = leader;
		}
		else if (const vehicle_desc_t *trailer = ship_vehicle->get_trailer(0)) {
			second = trailer;
		}
		else {
			return false;
		}
	}
	dbg->message("ai_goods_t::create_ship_transport_vehikel()", "for %i ships", ships);
	if (convoihandle_t::is_exhausted()) {
		return false;
	}
	grund_t *harbour = world->lookup_kartenboden(start_place);
	const building_desc_t *desc = freight_station(building_desc_t::harbour, water_wt);
	if (!harbour || !desc) {
		return false;
	}
	harbour->obj_loesche_alle(this);
	// A dock without a ship would only cost its maintenance, and the clean-up after a failure keeps it.
	const sint64 ship_price = ship_vehicle->get_price() + (second ? second->get_price() : 0);
	if (!can_afford(-sint64(desc->get_price(world->get_settings())) - ship_price) ||
	    !call_general_tool(TOOL_BUILD_STATION, start_place, desc->get_name())) {
		return false;
	}
	// The ground is looked up anew, because building the dock may have replaced it.
	harbour = world->lookup_kartenboden(start_place);
	const halthandle_t h = haltestelle_t::get_halt(harbour->get_pos(), this);
	// One dock length from the dock tile, against the direction of its slope, lies the water in
	// front of it.
	const koord w = start_place - koord::from_hang[harbour->get_grund_hang()] * desc->get_size(0).y;
	const sint16 cov = world->get_settings().station_coverage;
	koord best = w;
	for (sint16 y = sint16(w.y - cov); y <= w.y + cov; y++) {
		for (sint16 x = sint16(w.x - cov); x <= w.x + cov; x++) {
			const grund_t *gr = world->lookup_kartenboden(koord(x, y));
			// Among the water tiles that belong to the dock's stop and hold no depot, the one
			// farthest from end_place wins; on a tie the earlier one stays. The tile in front of
			// the dock is the starting value.
			if (gr && gr->is_water() && get_halt(koord(x, y)) == h && !gr->get_depot() &&
			    koord_distance(best, end_place) < koord_distance(koord(x, y), end_place)) {
				best = koord(x, y);
			}
		}
	}
	const grund_t *stop = world->lookup_kartenboden(best);
	const grund_t *home = world->lookup_kartenboden(supplier->get_pos().get_2d());
	if (best == koord::invalid || !stop || !home) {
		return false;
	}
	ship_schedule_t schedule;
	// Ships fill up completely at the supplier and do not wait at the dock. The current stop 1
	// sends them to the supplier first.
	schedule.append(stop, 0, 0, 0);
	schedule.append(home, 100, 0, 0);
	schedule.set_current_stop(1);
	schedule.finish_editing();
	const linehandle_t line = get_line_management().create_line(velline_t::shipline, this, &schedule);
	int built = 0;
	// Ends the buying early: a line with at least one ship stays and counts as success, an empty
	// one is deleted.
	const auto stop_buying = [&] {
		if (built == 0) {
			get_line_management().delete_line(line);
		}
		return built > 0;
	};
	for (int i = 0; i < ships; i++) {
		if (convoihandle_t::is_exhausted() || !can_afford(-ship_price)) {
			return stop_buying();
		}
		vehicle_t *v = vehicle_builder_t::build(supplier->get_pos(), this, nullptr, ship_vehicle);
		if (!v) {
			return stop_buying();
		}
		auto *cnv = new convoi_t(this);
		cnv->set_name(ship_vehicle->get_name(), true);
		cnv->add_vehikel(v);
		if (second) {
			if (vehicle_t *v2 = vehicle_builder_t::build(supplier->get_pos(), this, nullptr, second)) {
				cnv->add_vehikel(v2);
			}
		}
		cnv->set_line(line);
		cnv->start();
		line->recalc_catg_index();
		cnv->unregister_stops();
		cnv->register_stops();
		built++;
	}
	clean_marker(start_place, start_size);
	clean_marker(end_place, end_size);
	// The place moves one step to the land side of the dock, the opposite direction from the water
	// tile above.
	start_place = start_place + koord::from_hang[harbour->get_grund_hang()];
	return true;
}
