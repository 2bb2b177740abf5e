// The passenger player's ferries and airports: their sites, docks, airports, ship and air lines and the bus feeders
// between them and the city hubs.
#include <cstdlib>

#include "bauer/brueckenbauer.h"
#include "bauer/goods_manager.h"
#include "bauer/hausbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/route.h"
#include "dataobj/schedule.h"
#include "descriptor/building_desc.h"
#include "descriptor/vehicle_desc.h"
#include "descriptor/way_desc.h"
#include "obj/gebaeude.h"
#include "player/ai_passenger.h"
#include "utils/log.h"
#include "vehicle/velvehicle_water.h"
#include "velcity.h"
#include "velconvoi.h"
#include "vellinemgmt.h"
#include "velplan.h"
#include "velworld.h"

namespace {

const char *const WATER = "ai_passenger_t::create_water_transport_vehikel()";
const char *const AIR = "ai_passenger_t::create_air_transport_vehikel()";
const char *const AIRPORT = "ai_passenger_t::build_airport()";

/// The site search that docks and airports share: the cheapest tile around the city that passes the test, the
/// first of equal cost. Tiles outside the city's rectangle cost 5 more; the search reaches 25 tiles to the west
/// and keeps off the map's edges.
template <typename F>
koord search_around(const karte_t *world, const stadt_t *city, F &&qualifies)
{
	const koord lo = city->get_linksoben(), hi = city->get_rechtsunten(), c = city->get_pos();
	const sint32 y0 = std::max<sint32>(lo.y - 10, 6), y1 = std::min<sint32>(hi.y + 10, world->get_size().y - 9);
	const sint32 x0 = std::max<sint32>(lo.x - 25, 6), x1 = std::min<sint32>(hi.x + 10, world->get_size().x - 9);
	koord best_pos = koord::invalid;
	sint32 best = 999999;
	for (sint32 y = y0; y <= y1; y++) {
		for (sint32 x = x0; x <= x1; x++) {
			sint32 d = std::abs(x - c.x) + std::abs(y - c.y);
			if (!(x + 2 >= lo.x && y < hi.y && x < hi.x && y + 2 >= lo.y)) {
				d += 5;
			}
			const koord k{sint16(x), sint16(y)};
			if (d < best && qualifies(k)) {
				best = d;
				best_pos = k;
			}
		}
	}
	return best_pos;
}

const building_desc_t *road_stop_desc()
{
	return hausbauer_t::get_random_station(
	    building_desc_t::station, road_wt, ai_t::timeline_month(), building_desc_t::ENABLES_PAX);
}

/// The first station that the hub reaches directly for passengers and that has a stop of the kind.
halthandle_t connected_stop(halthandle_t hub, haltestelle_t::stationtyp kind)
{
	if (!hub.is_bound()) {
		return halthandle_t();
	}
	for (const haltestelle_t::connection_t &c : hub->get_link(goods_manager_t::INDEX_PASSENGERS).connections) {
		if (c.halt.is_bound() && (c.halt->get_station_type() & kind)) {
			return c.halt;
		}
	}
	return halthandle_t();
}

/// The harbour tile of a dock: a station joins its dock with the road stop behind it, and its base may be either.
koord dock_site(const karte_t *world, halthandle_t dock)
{
	for (const haltestelle_t::tile_t &tile : dock->get_tiles()) {
		const grund_t *gr = tile.grund;
		const koord k = gr->get_pos().get_2d();
		if (gr->get_hoehe() == world->get_water_hgt(k) && slope_t::is_single(gr->get_grund_hang()) && !gr->is_water()) {
			return k;
		}
	}
	return dock->get_basis_pos();
}

/// The tile of the station that carries a road, where a feeder bus stops; its base when it has none.
koord road_tile(halthandle_t halt)
{
	for (const haltestelle_t::tile_t &tile : halt->get_tiles()) {
		if (tile.grund->hat_weg(road_wt)) {
			return tile.grund->get_pos().get_2d();
		}
	}
	return halt->get_basis_pos();
}

/// A convoy of one new vehicle at the position, put on the line and started.
bool launch(player_t *player, const vehicle_desc_t *desc, koord3d at, linehandle_t line)
{
	vehicle_t *v = vehicle_builder_t::build(at, player, nullptr, desc);
	if (!v) {
		return false;
	}
	auto *cnv = new convoi_t(player);
	cnv->set_name(desc->get_name(), true);
	cnv->add_vehikel(v);
	cnv->set_line(line);
	cnv->start();
	// Unknown to the stops until registered, the line would carry nothing.
	line->recalc_catg_index();
	cnv->unregister_stops();
	cnv->register_stops();
	karte_t::world->set_schedule_counter();
	return true;
}

/// Whether ships can sail between the two water tiles.
bool ship_route_exists(player_t *player, koord3d from, koord3d to)
{
	vehicle_desc_t probe_desc;
	probe_desc.wtype = water_wt;
	probe_desc.topspeed = 10;
	water_vehicle_t probe(from, &probe_desc, player, nullptr);
	probe.set_flag(obj_t::not_on_map);
	route_t route;
	return probe.calc_route(from, to, 10, &route);
}

/// The way builder of the player's access roads: faster ways and city roads stay as they are.
void init_road_builder(way_builder_t &builder, const way_desc_t *road, const vehicle_desc_t *bus, bool bridges)
{
	const uint16 month = ai_t::timeline_month();
	const sint32 speed = bus ? bus->get_topspeed() : road->get_topspeed();
	builder.init_builder(way_builder_t::strasse, road, tunnel_builder_t::get_tunnel_desc(road_wt, speed, month),
	    bridges ? bridge_builder_t::find_bridge(road_wt, speed, month) : nullptr);
	builder.set_keep_existing_faster_ways(true);
	builder.keep_city_roads = true;
	builder.maximum = 10000;
}

/// The 3x3 site seen from its corner nearest the city: corner 0 and the signs of the steps away from it.
struct airport_site_t {
	sint16 x0, y0, sx, sy;
	koord corner(int i) const
	{
		return koord(sint16(x0 + ((i & 1) ? 2 * sx : 0)), sint16(y0 + ((i & 2) ? 2 * sy : 0)));
	}
	koord centre() const { return koord(sint16(x0 + sx), sint16(y0 + sy)); }
	koord tile(sint16 i, sint16 j) const { return koord(sint16(x0 + i * sx), sint16(y0 + j * sy)); }
};

/// Takes the air ways of the site's taxiway cross away again, with their stops.
void remove_taxiway_cross(player_t *player, koord centre)
{
	karte_t *world = karte_t::world;
	for (const koord d : {koord::north, koord::south, koord::east, koord::west, koord(0, 0)}) {
		if (grund_t *gr = world->lookup_kartenboden(centre + d)) {
			gr->remove_everything_from_way(player, air_wt, ribi_t::none);
		}
	}
}

/// Levels the tile to h; ground that was water gets its water back below it and keeps its climate.
bool level_site_tile(player_t *player, koord k, sint8 h)
{
	karte_t *world = karte_t::world;
	planquadrat_t *plan = world->access(k);
	const grund_t *before = plan ? plan->get_kartenboden() : nullptr;
	if (!before) {
		return false;
	}
	const bool was_water = before->is_water();
	const climate cl = plan->get_climate();
	// Each corner moved costs a quarter of the land price; up to two steps more on a slope.
	const sint64 steps = std::abs(h - before->get_hoehe()) + 2;
	if (!player->can_afford(steps * world->get_settings().cost_alter_land) || !world->flatten_tile(player, k, h)) {
		return false;
	}
	if (was_water) {
		ai_t::give_water_back(k, cl);
	}
	return true;
}

/// Plans the straight air way between the two tiles of the site and builds it when it has at least three tiles
/// and the player can pay for it.
bool build_air_way(player_t *player, const way_desc_t *desc, koord from, koord to)
{
	karte_t *world = karte_t::world;
	way_builder_t builder(player);
	builder.init_builder(way_builder_t::luft, desc);
	builder.calc_straight_route(world->lookup_kartenboden(from)->get_pos(), world->lookup_kartenboden(to)->get_pos());
	if (builder.get_count() < 3 || !player->can_afford(-builder.calc_costs())) {
		dbg->message(AIRPORT, "no %s from (%i,%i) to (%i,%i)", desc->get_name(), from.x, from.y, to.x, to.y);
		return false;
	}
	builder.build();
	return true;
}

/// Takes down an airport that nothing uses: the road stop at the road tile and the air ways on the 3x3 square
/// centred at centre, with their stops.
void take_down_airport(player_t *player, koord road, koord centre)
{
	karte_t *world = karte_t::world;
	if (grund_t *gr = world->lookup_kartenboden(road)) {
		gr->remove_everything_from_way(player, road_wt, ribi_t::none);
	}
	for (sint16 y = -1; y <= 1; y++) {
		for (sint16 x = -1; x <= 1; x++) {
			if (grund_t *gr = world->lookup_kartenboden(centre + koord(x, y))) {
				gr->remove_everything_from_way(player, air_wt, ribi_t::none);
			}
		}
	}
}

} // namespace

koord find_airport_pos(karte_t *world, const stadt_t *city)
{
	return search_around(world, city, [&](koord k) { return world->square_is_free(k, 3, 3, nullptr, 255); });
}

koord ai_passenger_t::find_harbour_pos(karte_t *world, const stadt_t *city) const
{
	return search_around(world, city, [&](koord k) {
		const grund_t *gr = world->lookup_kartenboden(k);
		if (!gr || !gr->ist_natur() || gr->get_hoehe() != world->get_water_hgt(k) ||
		    !slope_t::is_way(gr->get_grund_hang())) {
			return false;
		}
		const koord v = koord::from_hang[gr->get_grund_hang()];
		if (v == koord(0, 0)) {
			return false;
		}
		// Four tiles of open water in front of the dock, the way out for its ships.
		for (sint16 i = 1; i <= 4; i++) {
			if (!world->is_water(k - v * i, koord(1, 1))) {
				return false;
			}
		}
		const grund_t *behind = world->lookup_kartenboden(k + v);
		return behind && behind->ist_natur();
	});
}

bool ai_passenger_t::create_water_transport_vehikel(const stadt_t *start_city, koord target)
{
	karte_t *world = karte_t::world;
	const settings_t &sets = world->get_settings();
	const uint16 month = timeline_month();
	const vehicle_desc_t *ship = vehikel_search(water_wt, 10, 40, goods_manager_t::passengers, false);
	if (!ship) {
		dbg->message(WATER, "the pak set has no ship for passengers: no ferry");
		return false;
	}
	if (convoihandle_t::is_exhausted() || !start_city) {
		return false;
	}

	// The target: a city by its town hall, else the dock of a factory in the water.
	const grund_t *target_gr = world->lookup_kartenboden(target);
	if (!target_gr) {
		return false;
	}
	const stadt_t *end_city = nullptr;
	if (const auto *hall = static_cast<const gebaeude_t *>(target_gr->suche_obj(obj_t::gebaeude));
	    hall && hall->is_townhall()) {
		end_city = hall->get_stadt();
	}
	if (!end_city && (!target_gr->is_halt() || !target_gr->is_water())) {
		return false;
	}

	halthandle_t start_connect_hub, end_connect_hub, start_dock, end_dock;
	koord start_site = koord::invalid, end_site = koord::invalid;
	// A hub that is a dock serves as such; one that reaches a dock already gets no second ferry.
	const auto find_dock = [&](halthandle_t hub, halthandle_t &connect_hub, halthandle_t &dock, koord &site) {
		if (hub.is_bound() && (hub->get_station_type() & haltestelle_t::dock)) {
			dock = hub;
			site = dock_site(world, dock);
			return true;
		}
		connect_hub = hub;
		if (connected_stop(hub, haltestelle_t::dock).is_bound()) {
			dbg->message(WATER, "%s is connected to a dock already", hub->get_name());
			return false;
		}
		return true;
	};
	if (!find_dock(get_our_hub(start_city), start_connect_hub, start_dock, start_site)) {
		return false;
	}
	if (!start_dock.is_bound()) {
		start_site = find_harbour_pos(world, start_city);
	}
	halthandle_t end_hub;
	if (end_city) {
		end_hub = get_our_hub(end_city);
	}
	else {
		// Only a stop the player may use: a ship would never load at another company's dock.
		end_hub = target_gr->get_halt();
		if (!end_hub.is_bound() || !player_t::check_owner(end_hub->get_owner(), this)) {
			return false;
		}
	}
	if (!find_dock(end_hub, end_connect_hub, end_dock, end_site)) {
		return false;
	}
	if (!end_dock.is_bound() && end_city) {
		end_site = find_harbour_pos(world, end_city);
	}
	if (start_site == koord::invalid || end_site == koord::invalid || start_site == end_site) {
		dbg->message(WATER, "no dock site");
		return false;
	}

	const grund_t *start_gr = world->lookup_kartenboden(start_site), *end_gr = world->lookup_kartenboden(end_site);
	const koord vs = koord::from_hang[start_gr->get_grund_hang()], ve = koord::from_hang[end_gr->get_grund_hang()];
	const grund_t *start_front = world->lookup_kartenboden(start_site - vs);
	const grund_t *end_front = world->lookup_kartenboden(end_site - ve);
	if (!start_front || !end_front || !ship_route_exists(this, start_front->get_pos(), end_front->get_pos())) {
		dbg->message(
		    WATER, "no way for ships from (%i,%i) to (%i,%i)", start_site.x, start_site.y, end_site.x, end_site.y);
		return false;
	}

	// What the stops and the ship cost must be there before anything is built.
	const building_desc_t *stop = road_stop_desc();
	const building_desc_t *harbour = hausbauer_t::get_random_station(building_desc_t::harbour, water_wt, month, 0);
	if (!stop || !harbour) {
		return false;
	}
	const int new_docks = !start_dock.is_bound() + !end_dock.is_bound();
	const sint64 fixed = new_docks * (2 * stop->get_price(sets) + harbour->get_price(sets)) + ship->get_price();
	if (!can_afford(-fixed)) {
		dbg->message(WATER, "cannot afford %lld for docks and a ship", (long long)fixed);
		return false;
	}

	// Roads from the land behind each new dock to the city's hub place.
	const way_desc_t *road = way_builder_t::weg_search(road_wt, 25, month, type_flat);
	const auto build_road = [&](bool missing, koord site, koord v, const stadt_t *city) {
		if (!missing || !city) {
			return true;
		}
		const koord land = site + v, hub = find_place_for_hub(city);
		if (land == hub) {
			return true;
		}
		const grund_t *from = world->lookup_kartenboden(land), *to = world->lookup_kartenboden(hub);
		if (!road || !from || !to) {
			return false;
		}
		way_builder_t builder(this);
		init_road_builder(builder, road, road_vehicle, false);
		builder.calc_route(from->get_pos(), to->get_pos());
		// What the docks and the ship will cost stays in hand.
		if (builder.get_count() < 3 || !can_afford(-(builder.calc_costs() + fixed))) {
			dbg->message(WATER, "no road from (%i,%i) to the hub at (%i,%i)", land.x, land.y, hub.x, hub.y);
			return false;
		}
		builder.build();
		return true;
	};
	if (!build_road(!start_dock.is_bound(), start_site, vs, start_city) ||
	    !build_road(!end_dock.is_bound(), end_site, ve, end_city)) {
		return false;
	}

	// The docks: a road stop on the land behind, the harbour on the shore, and the city's hub if it has none.
	const auto build_dock = [&](halthandle_t &dock, koord site, koord v, const stadt_t *city,
	                            halthandle_t &connect_hub) {
		if (dock.is_bound()) {
			return true;
		}
		const koord land = site + v;
		if (!can_afford(-stop->get_price(sets)) || !call_general_tool(TOOL_BUILD_STATION, land, stop->get_name())) {
			return false;
		}
		if (const halthandle_t h = get_halt(land); h.is_bound()) {
			h->set_name(h->create_name(land, "Dock").c_str());
		}
		grund_t *gr = world->lookup_kartenboden(site);
		gr->obj_loesche_alle(this);
		if (!can_afford(-harbour->get_price(sets)) ||
		    !call_general_tool(TOOL_BUILD_STATION, site, harbour->get_name())) {
			return false;
		}
		dock = get_halt(site);
		if (!dock.is_bound()) {
			return false;
		}
		if (city && !get_our_hub(city).is_bound()) {
			const koord place = find_place_for_hub(city);
			if (place != koord::invalid && can_afford(-stop->get_price(sets))) {
				call_general_tool(TOOL_BUILD_STATION, place, stop->get_name());
			}
		}
		if (city && !connect_hub.is_bound()) {
			connect_hub = get_our_hub(city);
		}
		// The hub's place may refuse a stop; without a hub no feeder could run.
		return !city || connect_hub.is_bound();
	};
	if (!build_dock(start_dock, start_site, vs, start_city, start_connect_hub) ||
	    !build_dock(end_dock, end_site, ve, end_city, end_connect_hub)) {
		dbg->message(WATER, "a dock could not be built");
		return false;
	}

	// Where the ships stop: the water tile near the front served first by the dock, nearest to the other dock.
	const sint16 cov = sets.station_coverage;
	const auto ship_stop = [&](koord front, halthandle_t dock, koord toward) {
		koord best = front;
		for (sint16 y = sint16(front.y - cov); y <= front.y + cov; y++) {
			for (sint16 x = sint16(front.x - cov); x <= front.x + cov; x++) {
				const koord k(x, y);
				const grund_t *gr = world->lookup_kartenboden(k);
				const planquadrat_t *plan = world->access(k);
				if (gr && gr->is_water() && !gr->is_halt() && plan->get_halt_list_count() > 0 &&
				    plan->get_halt_list()[0] == dock && koord_distance(k, toward) < koord_distance(best, toward)) {
					best = k;
				}
			}
		}
		return world->lookup_kartenboden(best);
	};
	const grund_t *start_stop = ship_stop(start_site - vs, start_dock, end_site);
	const grund_t *end_stop = ship_stop(end_site - ve, end_dock, start_site);
	dbg->message(WATER, "ship stops (%s) and (%s)", start_stop ? start_stop->get_pos().get_str() : "-",
	    end_stop ? end_stop->get_pos().get_str() : "-");
	ship_schedule_t schedule;
	if (!start_stop || !end_stop || !schedule.append(start_stop, 0, 0, 0) || !schedule.append(end_stop, 90, 0, 0)) {
		return false;
	}
	schedule.set_current_stop(1);
	schedule.finish_editing();
	const linehandle_t line = get_line_management().create_line(velline_t::shipline, this, &schedule);
	if (!can_afford(-sint64(ship->get_price())) || !launch(this, ship, start_stop->get_pos(), line)) {
		get_line_management().delete_line(line);
		return false;
	}
	dbg->message(WATER, "ferry %s from (%i,%i) to (%i,%i)", ship->get_name(), start_site.x, start_site.y, end_site.x,
	    end_site.y);

	const auto feeder = [&](halthandle_t hub, halthandle_t dock, koord land) {
		if (hub.is_bound() && hub != dock) {
			const koord stops[2] = {land, hub->get_basis_pos()};
			create_bus_transport_vehikel(hub->get_basis_pos(), 1, stops, 2, false);
		}
	};
	feeder(start_connect_hub, start_dock, start_site + vs);
	feeder(end_connect_hub, end_dock, end_site + ve);
	return true;
}

halthandle_t ai_passenger_t::build_airport(const stadt_t *city, koord pos, int)
{
	karte_t *world = karte_t::world;
	const settings_t &sets = world->get_settings();
	const uint16 month = timeline_month();
	if (!city || pos.x < 6 || pos.y < 6 || pos.x + 9 >= world->get_size().x || pos.y + 9 >= world->get_size().y) {
		return halthandle_t();
	}
	const way_desc_t *taxiway = way_builder_t::weg_search(air_wt, 25, month, type_flat);
	const way_desc_t *runway = way_builder_t::weg_search(air_wt, 250, month, type_runway);
	const way_desc_t *road = way_builder_t::weg_search(road_wt, 25, month, type_flat);
	const building_desc_t *stop = road_stop_desc();
	if (!taxiway || !runway || !road || !stop) {
		dbg->message(AIRPORT, "the pak set lacks a taxiway, runway, road or bus stop");
		return halthandle_t();
	}
	// Corner 0 lies on the site's west side unless the city's west edge lies east of it, likewise north.
	const koord lo = city->get_linksoben();
	const bool base_west = lo.x <= pos.x, base_north = lo.y <= pos.y;
	const airport_site_t site{sint16(base_west ? pos.x : pos.x + 2), sint16(base_north ? pos.y : pos.y + 2),
	    sint16(base_west ? 1 : -1), sint16(base_north ? 1 : -1)};
	const koord centre = site.centre();

	const halthandle_t hub = get_our_hub(city);
	const koord target = hub.is_bound() ? hub->get_basis_pos() : find_place_for_hub(city);
	const grund_t *target_gr = target != koord::invalid ? world->lookup_kartenboden(target) : nullptr;
	if (!target_gr) {
		return halthandle_t();
	}

	const grund_t *base = world->lookup_kartenboden(site.corner(0));
	const sint8 h = sint8(std::max<sint32>(base->get_hoehe(), world->get_water_hgt(site.corner(0)) + 1));
	for (sint16 j = 0; j < 3; j++) {
		for (sint16 i = 0; i < 3; i++) {
			if (!level_site_tile(this, site.tile(i, j), h)) {
				dbg->message(AIRPORT, "cannot level (%i,%i)", site.tile(i, j).x, site.tile(i, j).y);
				return halthandle_t();
			}
		}
	}

	// The taxiway cross, which the levelled free site always takes unless money runs short.
	if (!build_air_way(this, taxiway, centre + koord::north, centre + koord::south)) {
		return halthandle_t();
	}
	if (!build_air_way(this, taxiway, centre + koord::west, centre + koord::east)) {
		remove_taxiway_cross(this, centre);
		return halthandle_t();
	}

	// The road from the corner with the shortest route to the hub.
	int road_corner = -1;
	uint32 fewest = 0;
	for (int i = 0; i < 4; i++) {
		way_builder_t builder(this);
		init_road_builder(builder, road, road_vehicle, true);
		builder.calc_route(world->lookup_kartenboden(site.corner(i))->get_pos(), target_gr->get_pos());
		const uint32 n = builder.get_count();
		if (n >= 2 && n <= 9999 && (road_corner < 0 || n < fewest)) {
			road_corner = i;
			fewest = n;
		}
	}
	if (road_corner < 0) {
		dbg->message(AIRPORT, "no road from the site at (%i,%i) to the hub", pos.x, pos.y);
		remove_taxiway_cross(this, centre);
		return halthandle_t();
	}
	const koord corner = site.corner(road_corner);
	way_builder_t builder(this);
	init_road_builder(builder, road, road_vehicle, true);
	builder.calc_route(world->lookup_kartenboden(corner)->get_pos(), target_gr->get_pos());
	if (builder.get_count() < 2 || !can_afford(-(builder.calc_costs() + stop->get_price(sets)))) {
		remove_taxiway_cross(this, centre);
		return halthandle_t();
	}
	builder.build();
	if (!call_general_tool(TOOL_BUILD_STATION, corner, stop->get_name())) {
		remove_taxiway_cross(this, centre);
		return halthandle_t();
	}
	halthandle_t airport = get_halt(corner);
	if (!airport.is_bound()) {
		remove_taxiway_cross(this, centre);
		return halthandle_t();
	}
	airport->set_name(airport->create_name(corner, "Airport").c_str());

	// The runway along the side away from the road.
	static constexpr int runway_ends[4][2] = {{3, 1}, {0, 2}, {0, 1}, {0, 2}};
	if (!build_air_way(
	        this, runway, site.corner(runway_ends[road_corner][0]), site.corner(runway_ends[road_corner][1]))) {
		// Short of money: an airport without a runway would strand its aircraft.
		take_down_airport(this, corner, centre);
		return halthandle_t();
	}

	// Air stops at the dead ends of the taxiways, those beside the road stop first, so that they join its station.
	const building_desc_t *air_stop = hausbauer_t::get_random_station(building_desc_t::station, air_wt, month, 0);
	for (const bool near : {true, false}) {
		for (const koord d : {koord::north, koord::south, koord::east, koord::west}) {
			const koord k = centre + d;
			const grund_t *gr = world->lookup_kartenboden(k);
			if (!air_stop || !gr || !ribi_t::is_single(gr->get_weg_ribi_unmasked(air_wt)) ||
			    (koord_distance(k, corner) == 1) != near) {
				continue;
			}
			if (can_afford(-air_stop->get_price(sets))) {
				call_general_tool(TOOL_BUILD_STATION, k, air_stop->get_name());
			}
		}
	}
	return get_halt(corner);
}

bool ai_passenger_t::create_air_transport_vehikel(const stadt_t *start_city, const stadt_t *end_city)
{
	karte_t *world = karte_t::world;
	const settings_t &sets = world->get_settings();
	const uint16 month = timeline_month();
	const vehicle_desc_t *plane = vehikel_search(air_wt, 10, 900, goods_manager_t::passengers, false);
	if (!plane) {
		dbg->message(AIR, "the pak set has no aircraft for passengers: no airport");
		return false;
	}
	if (convoihandle_t::is_exhausted() || !start_city || !end_city || start_city == end_city) {
		return false;
	}

	halthandle_t start_connect_hub, end_connect_hub, start_airport, end_airport;
	const auto find_airport = [&](const stadt_t *city, halthandle_t &connect_hub, halthandle_t &airport, koord &site) {
		const halthandle_t hub = get_our_hub(city);
		if (hub.is_bound() && (hub->get_station_type() & haltestelle_t::airstop)) {
			airport = hub;
			return;
		}
		connect_hub = hub;
		airport = connected_stop(hub, haltestelle_t::airstop);
		if (!airport.is_bound()) {
			site = find_airport_pos(world, city);
		}
	};
	koord start_site = koord::invalid, end_site = koord::invalid;
	find_airport(start_city, start_connect_hub, start_airport, start_site);
	find_airport(end_city, end_connect_hub, end_airport, end_site);
	if ((!start_airport.is_bound() && start_site == koord::invalid) ||
	    (!end_airport.is_bound() && end_site == koord::invalid)) {
		dbg->message(AIR, "no airport site");
		return false;
	}
	const building_desc_t *stop = road_stop_desc();
	const building_desc_t *air_stop = hausbauer_t::get_random_station(building_desc_t::station, air_wt, month, 0);
	if (!stop || !air_stop) {
		dbg->message(AIR, "the pak set has no bus stop or air stop: no airport");
		return false;
	}
	// The stops and air ways of the new airports and the aircraft must be affordable before anything is built;
	// the roads check their own price.
	const way_desc_t *taxiway = way_builder_t::weg_search(air_wt, 25, month, type_flat);
	const way_desc_t *runway = way_builder_t::weg_search(air_wt, 250, month, type_runway);
	if (!taxiway || !runway) {
		dbg->message(AIR, "the pak set has no taxiway or runway: no airport");
		return false;
	}
	const sint64 one_airport = 2 * stop->get_price(sets) + 3 * air_stop->get_price(sets) +
	    5 * sint64(taxiway->get_price()) + 3 * sint64(runway->get_price());
	const int new_airports = !start_airport.is_bound() + !end_airport.is_bound();
	const sint64 fixed = new_airports * one_airport + plane->get_price();
	if (!can_afford(-fixed)) {
		dbg->message(AIR, "cannot afford %lld for airports and an aircraft", (long long)fixed);
		return false;
	}

	const auto settle_hub = [&](const stadt_t *city, halthandle_t &connect_hub) {
		if (connect_hub.is_bound()) {
			return true;
		}
		if (!get_our_hub(city).is_bound()) {
			const koord place = find_place_for_hub(city);
			if (place != koord::invalid && can_afford(-stop->get_price(sets))) {
				call_general_tool(TOOL_BUILD_STATION, place, stop->get_name());
			}
		}
		connect_hub = get_our_hub(city);
		return connect_hub.is_bound();
	};
	bool built_start = false;
	if (!start_airport.is_bound()) {
		start_airport = build_airport(start_city, start_site, 0);
		if (!start_airport.is_bound()) {
			return false;
		}
		built_start = true;
	}
	const koord start_road = road_tile(start_airport);
	if (!settle_hub(start_city, start_connect_hub)) {
		dbg->message(AIR, "no hub in %s", start_city->get_name());
		return false;
	}
	if (!end_airport.is_bound()) {
		// The first airport's road may have left too little for the second and the aircraft.
		if (can_afford(-(one_airport + plane->get_price()))) {
			end_airport = build_airport(end_city, end_site, 0);
		}
		if (!end_airport.is_bound()) {
			// An airport that nothing uses would only cost its upkeep.
			if (start_airport->get_link(goods_manager_t::INDEX_PASSENGERS).connections.empty()) {
				koord centre = koord::invalid;
				if (built_start) {
					centre = start_site + koord(1, 1);
				}
				else if (const grund_t *gr = world->lookup_kartenboden(start_airport->get_basis_pos())) {
					centre = gr->get_pos().get_2d() + koord::from_ribi[gr->get_weg_ribi_unmasked(air_wt)];
				}
				dbg->message(AIR, "no second airport: the first one at (%i,%i) goes", centre.x, centre.y);
				take_down_airport(this, start_road, centre);
			}
			return false;
		}
	}
	if (!settle_hub(end_city, end_connect_hub)) {
		dbg->message(AIR, "no hub in %s", end_city->get_name());
		return false;
	}

	const grund_t *start_gr = start_airport->find_matching_position(air_wt);
	const grund_t *end_gr = end_airport->find_matching_position(air_wt);
	airplane_schedule_t schedule;
	if (!start_gr || !end_gr || !schedule.append(start_gr, 0, 0, 0) || !schedule.append(end_gr, 90, 0, 0)) {
		dbg->message(AIR, "an airport has no air stop");
		return false;
	}
	schedule.set_current_stop(1);
	schedule.finish_editing();
	const linehandle_t line = get_line_management().create_line(velline_t::airline, this, &schedule);
	if (!can_afford(-sint64(plane->get_price())) || !launch(this, plane, start_gr->get_pos(), line)) {
		get_line_management().delete_line(line);
		return false;
	}
	dbg->message(AIR, "%s between %s and %s", plane->get_name(), start_city->get_name(), end_city->get_name());

	const auto feeder = [&](halthandle_t hub, halthandle_t airport) {
		if (hub.is_bound() && hub != airport) {
			const koord stops[2] = {road_tile(airport), hub->get_basis_pos()};
			create_bus_transport_vehikel(hub->get_basis_pos(), 1, stops, 2, false);
		}
	};
	feeder(start_connect_hub, start_airport);
	feeder(end_connect_hub, end_airport);
	return true;
}
