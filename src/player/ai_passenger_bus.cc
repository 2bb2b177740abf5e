// The passenger player's hubs, bus connections, depots and bus lines.
#include "player/ai_passenger.h"

#include "bauer/goods_manager.h"
#include "bauer/hausbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/marker.h"
#include "dataobj/schedule.h"
#include "descriptor/building_desc.h"
#include "descriptor/vehicle_desc.h"
#include "descriptor/way_desc.h"
#include "utils/log.h"
#include "velcity.h"
#include "veldepot.h"
#include "vellinemgmt.h"
#include "velplan.h"
#include "velworld.h"

namespace {

/// A dead end or a straight piece of road, where a stop may stand.
bool is_end_or_straight(ribi_t::ribi r)
{
	return ribi_t::is_single(r) || ribi_t::is_straight(r);
}

/// The road depot type available now, the cheapest first.
const building_desc_t *road_depot_desc()
{
	const building_desc_t *best = nullptr;
	// The result is null when no road depot is on offer this month, so callers must allow for
	// that. Of two equal prices the earlier one in the list stays, because only a strictly lower
	// price replaces it.
	const uint16 month = ai_t::timeline_month();
	for (const building_desc_t *desc : hausbauer_t::station_building) {
		if (desc->get_type() != building_desc_t::depot || desc->extra_data != uint32(road_wt) ||
		    !desc->is_available(month)) {
			continue;
		}
		if (!best ||
		    desc->get_price(karte_t::world->get_settings()) < best->get_price(karte_t::world->get_settings())) {
			best = desc;
		}
	}
	return best;
}

/// A convoy put on a line before it started is known neither to the line's goods nor to its stops, and the
/// stations would find no route over it.
void serve_stops(linehandle_t line, convoihandle_t cnv)
{
	line->recalc_catg_index();
	cnv->unregister_stops();
	cnv->register_stops();
	karte_t::world->set_schedule_counter();
}

} // namespace

// Returns the first stop in list order that is this player's own, takes passengers, counts as a
// bus stop and has its base position in the city's rectangle, borders included. A stop just
// outside the limits is not found, even if it reaches houses inside. Without a match the handle is
// unbound.
halthandle_t ai_passenger_t::get_our_hub(const stadt_t *city) const
{
	const koord lo = city->get_linksoben(), hi = city->get_rechtsunten();
	for (const halthandle_t &halt : haltestelle_t::alle_haltestellen) {
		if (halt->get_owner() != this || !halt->get_pax_enabled() ||
		    !(halt->get_station_type() & haltestelle_t::busstop)) {
			continue;
		}
		const koord pos = halt->get_basis_pos();
		if (pos.x >= lo.x && pos.x <= hi.x && pos.y >= lo.y && pos.y <= hi.y) {
			return halt;
		}
	}
	return halthandle_t();
}

// An existing hub is reused. Otherwise the search covers the city's rectangle and measures from
// the city's position; the result is koord::invalid if no tile fits.
koord ai_passenger_t::find_place_for_hub(const stadt_t *city) const
{
	if (const halthandle_t hub = get_our_hub(city); hub.is_bound()) {
		return hub->get_basis_pos();
	}
	return find_area_for_hub(city->get_linksoben(), city->get_rechtsunten(), city->get_pos());
}

// Each usable tile gets a score and the lowest wins. A road tile scores its distance from basis,
// counted along x plus y, and free ground scores two more, so a road at distance 5 beats open land
// at distance 4. On equal scores the tile visited first stays. The corners may lie off the map,
// since tiles without ground are skipped.
koord ai_passenger_t::find_area_for_hub(koord lo, koord hi, koord basis) const
{
	const karte_t *world = karte_t::world;
	koord result = koord::invalid;
	sint32 best = 999;
	for (sint16 x = lo.x; x <= hi.x; x++) {
		for (sint16 y = lo.y; y <= hi.y; y++) {
			const grund_t *gr = world->lookup_kartenboden(koord(x, y));
			if (!gr || gr->get_typ() != grund_t::boden || gr->get_grund_hang() != slope_t::flat) {
				continue;
			}
			if (const obj_t *first = gr->obj_bei(0); first && first->get_owner() && first->get_owner() != this) {
				continue;
			}
			const sint32 d = std::abs(x - basis.x) + std::abs(y - basis.y);
			const bool road = gr->hat_weg(road_wt);
			// A stop on a road that this player may use ends the search at once, however far it is
			// from basis, so that no second stop is built beside it.
			if (gr->is_halt() && road) {
				const halthandle_t halt = haltestelle_t::get_halt(gr->get_pos(), this);
				if (halt.is_bound() && player_t::check_owner(halt->get_owner(), this)) {
					return koord(x, y);
				}
			}
			if (d < best && !gr->is_halt() && road) {
				// A road tile that fails this test is passed over altogether; it does not fall
				// through to the free ground case below.
				if (is_end_or_straight(gr->get_weg_ribi_unmasked(road_wt)) && !gr->get_depot()) {
					result = koord(x, y);
					best = d;
				}
			}
			else if (d + 2 < best && gr->ist_natur()) {
				result = koord(x, y);
				best = d + 2;
			}
		}
	}
	dbg->message("ai_passenger_t::find_area_for_hub()", "suggest hub at (%i,%i)", result.x, result.y);
	return result;
}

// The pick is random, so two calls may return different stops. Callers keep the result, so that
// the price they check belongs to the stop they build. It can be null if no stop is available.
const building_desc_t *ai_passenger_t::bus_stop_desc() const
{
	return hausbauer_t::get_random_station(
	    building_desc_t::station, road_wt, timeline_month(), building_desc_t::ENABLES_PAX);
}

// Lays the road, then the stops, then creates a line with one bus. Once the road is laid, any
// failure falls through to the end, where the new stops and the road are removed again. start_pos
// and end_pos may be changed on the way, because a stop that cannot be built is moved.
bool ai_passenger_t::create_bus_route()
{
	karte_t *world = karte_t::world;
	const building_desc_t *stop = bus_stop_desc();
	const building_desc_t *depot_desc = road_depot_desc();
	if (!stop || !road_vehicle) {
		return false;
	}
	// What the stops, the depot and the first bus cost must be there before anything is built; the road checks
	// its own price.
	const settings_t &sets = world->get_settings();
	// A missing depot type counts as nothing and does not end the attempt, as an existing depot
	// may serve. With stops at 500, a depot at 1000 and a bus at 3000, fixed is 5000, and
	// can_afford() is asked about -5000.
	const sint64 fixed =
	    2 * stop->get_price(sets) + (depot_desc ? depot_desc->get_price(sets) : 0) + road_vehicle->get_price();
	if (!can_afford(-fixed)) {
		dbg->message("ai_passenger_t::create_bus_route()", "cannot afford %lld for stops and a bus", (long long)fixed);
		return false;
	}
	vector_tpl<koord3d> laid;
	if (!create_simple_road_transport(start_pos, end_pos, road_way, &laid, fixed)) {
		return false;
	}
	vector_tpl<koord> new_stops;
	bool stops_built = true;
	// The loop takes pointers to the members, so a stop that moves also changes the position that
	// the line is given below.
	for (koord *place : {&start_pos, &end_pos}) {
		// A stop that already stands is used as it is. It stays out of new_stops, so a later
		// failure does not tear it down.
		if (get_halt(*place).is_bound()) {
			continue;
		}
		// The road has been paid for since the first check, so the money is checked again before
		// each stop.
		if (!can_afford(-stop->get_price(sets))) {
			stops_built = false;
			break;
		}
		if (!call_general_tool(TOOL_BUILD_STATION, *place, stop->get_name())) {
			// The copy keeps the old centre while *place is overwritten. The second try looks at
			// the 5 by 5 tiles around it: for (20,30) that is (18,28) to (22,32).
			const koord p = *place;
			*place = find_area_for_hub(p - koord(2, 2), p + koord(2, 2), p);
			if (*place == koord::invalid || !call_general_tool(TOOL_BUILD_STATION, *place, stop->get_name())) {
				stops_built = false;
				break;
			}
		}
		new_stops.append(*place);
	}
	if (stops_built) {
		const koord stops[2] = {start_pos, end_pos};
		const linehandle_t line = create_bus_transport_vehikel(start_pos, 1, stops, 2, end_city == nullptr);
		// A line alone is no success, because create_bus_transport_vehikel() returns one even when
		// no bus could be bought or started.
		if (line.is_bound() && line->count_convoys() > 0) {
			return true;
		}
		if (line.is_bound()) {
			get_line_management().delete_line(line);
		}
	}
	// A road without a bus would only cost its maintenance: what this attempt built goes again.
	dbg->message("ai_passenger_t::create_bus_route()", "removing the road from (%i,%i) to (%i,%i) without a bus line",
	    start_pos.x, start_pos.y, end_pos.x, end_pos.y);
	for (const koord place : new_stops) {
		remove_at(place);
	}
	remove_laid_road(laid);
	return false;
}

// Prefers the nearest own road depot within a distance of 16, then tries to build one near pos. If
// that is impossible, the nearest depot is returned however far away it is. Null therefore means
// that the player has no road depot at all and could not build one.
depot_t *ai_passenger_t::find_or_build_depot(koord pos)
{
	karte_t *world = karte_t::world;
	depot_t *nearest = nullptr;
	for (depot_t *depot : depot_t::get_depot_list()) {
		if (depot->get_owner() == this && depot->get_waytype() == road_wt &&
		    (!nearest ||
		        koord_distance(depot->get_pos().get_2d(), pos) < koord_distance(nearest->get_pos().get_2d(), pos))) {
			nearest = depot;
		}
	}
	if (nearest && koord_distance(nearest->get_pos().get_2d(), pos) <= 16) {
		return nearest;
	}
	const building_desc_t *desc = road_depot_desc();
	const way_desc_t *road = road_way ? road_way : way_builder_t::weg_search(road_wt, 10, timeline_month(), type_flat);
	// The price covers the depot and both tiles of the stub, the road tile it starts from
	// included.
	if (!desc || !road || !can_afford(-(desc->get_price(world->get_settings()) + 2 * road->get_price()))) {
		return nearest;
	}
	// A depot stands at the end of a way: a stub of one tile from a road near pos onto free ground.
	for (sint16 r = 1; r <= 4; r++) {
		for (sint16 y = sint16(pos.y - r); y <= pos.y + r; y++) {
			for (sint16 x = sint16(pos.x - r); x <= pos.x + r; x++) {
				const grund_t *from = world->lookup_kartenboden(koord(x, y));
				if (!from || !from->hat_weg(road_wt) || from->is_halt() || from->get_depot() ||
				    from->get_grund_hang() != slope_t::flat || from->has_two_ways()) {
					continue;
				}
				for (const koord dir : koord::nsew) {
					const grund_t *to = world->lookup_kartenboden(koord(x, y) + dir);
					// kann_alle_obj_entfernen() gives a non-null result when something on the tile
					// may not be cleared, so here a result means that the tile is no use.
					if (!to || to->get_typ() != grund_t::boden || !to->ist_natur() || to->hat_wege() ||
					    to->get_grund_hang() != slope_t::flat || to->get_hoehe() != from->get_hoehe() ||
					    to->kann_alle_obj_entfernen(this)) {
						continue;
					}
					way_builder_t stub(this);
					stub.init_builder(way_builder_t::strasse, road);
					stub.set_keep_existing_faster_ways(true);
					stub.calc_straight_route(from->get_pos(), to->get_pos());
					// Two tiles means exactly from and to. Any other count is no straight stub,
					// and nothing has been built yet at this point.
					if (stub.get_count() != 2) {
						continue;
					}
					stub.build();
					if (call_general_tool(TOOL_BUILD_DEPOT, to->get_pos().get_2d(), desc->get_name())) {
						return world->lookup_kartenboden(koord(x, y) + dir)->get_depot();
					}
				}
			}
		}
	}
	return nearest;
}

// Buys one vehicle, puts it on the line and starts it, either out of a depot or directly on the
// map. start matters only for the second way. An unbound handle means that no convoy was added: no
// free handle, no vehicle type, no money, or a vehicle that could not be made or started.
convoihandle_t ai_passenger_t::add_convoy(linehandle_t line, const vehicle_desc_t *desc, depot_t *depot, koord3d start)
{
	if (convoihandle_t::is_exhausted() || !desc || !can_afford(-sint64(desc->get_price()))) {
		return convoihandle_t();
	}
	// Buses come from a depot near the first stop; other vehicles (aircraft) are made at the first stop itself.
	if (!depot && line->get_linetype() == velline_t::truckline && line->get_schedule() &&
	    !line->get_schedule()->empty()) {
		depot = find_or_build_depot(line->get_schedule()->get_entry(0).pos.get_2d());
	}
	if (depot) {
		vehicle_t *v = depot->buy_vehicle(desc);
		if (!v) {
			return convoihandle_t();
		}
		convoihandle_t cnv = depot->add_convoi(false);
		depot->append_vehicle(cnv, v, false, false);
		cnv->set_name(desc->get_name(), true);
		cnv->set_line(line);
		if (!depot->start_convoi(cnv, false)) {
			// A bus that cannot leave its depot would wait there for ever; it is sold at once.
			depot->disassemble_convoi(cnv, true);
			return convoihandle_t();
		}
		serve_stops(line, cnv);
		return cnv;
	}
	// Without a given start the first schedule entry is used, so the line must then have a
	// schedule with at least one stop.
	if (start == koord3d::invalid) {
		start = line->get_schedule()->get_entry(0).pos;
	}
	vehicle_t *v = vehicle_builder_t::build(start, this, nullptr, desc);
	if (!v) {
		return convoihandle_t();
	}
	auto *cnv = new convoi_t(this);
	cnv->set_name(desc->get_name(), true);
	cnv->add_vehikel(v);
	cnv->set_line(line);
	cnv->start();
	serve_stops(cnv->get_line(), cnv->self_handle());
	return cnv->self_handle();
}

// Creates a line over the given stops and tries to put count buses on it. The handle is unbound
// only if startpos has no ground, there are fewer than two stops or a stop cannot be entered in
// the schedule. Otherwise the line may hold fewer buses than asked, even none, and the caller has
// to check.
linehandle_t ai_passenger_t::create_bus_transport_vehikel(
    koord startpos, int count, const koord *stops, int stop_count, bool do_wait)
{
	karte_t *world = karte_t::world;
	dbg->message("ai_passenger_t::create_bus_transport_vehikel()", "bus at (%i,%i)", startpos.x, startpos.y);
	const grund_t *start = world->lookup_kartenboden(startpos);
	if (!start || stop_count < 2) {
		return linehandle_t();
	}
	truck_schedule_t schedule;
	for (int i = 0; i < stop_count; i++) {
		const grund_t *gr = world->lookup_kartenboden(stops[i]);
		// The condition reads as (do_wait && i > 0) ? 10 : 0. With do_wait and three stops the
		// values are 0, 10 and 10, so the first stop is never one to wait at.
		if (!gr || !schedule.append(gr, do_wait && i > 0 ? 10 : 0, 0, 0)) {
			return linehandle_t();
		}
	}
	// A bus that sets out at the first stop heads for the second one, as it would otherwise be
	// sent to where it already is.
	schedule.set_current_stop(startpos == stops[0] ? 1 : 0);
	schedule.finish_editing();
	const linehandle_t line = get_line_management().create_line(velline_t::truckline, this, &schedule);
	depot_t *depot = find_or_build_depot(startpos);
	for (int i = 0; i < count; i++) {
		if (!add_convoy(line, road_vehicle, depot, start->get_pos()).is_bound()) {
			// After one failure the rest are not tried, since they would ask for the same vehicle
			// from the same depot.
			break;
		}
	}
	return line;
}

// Builds a line that starts with one stop and lets walk_city() add the others while it follows the
// roads. marker is set only for the length of this walk. The line must exist before the walk,
// because the new stops are appended directly to its schedule.
void ai_passenger_t::cover_city_with_bus_route(koord start, int count_of_stops)
{
	karte_t *world = karte_t::world;
	grund_t *gr = world->lookup_kartenboden(start);
	if (convoihandle_t::is_exhausted() || !gr) {
		return;
	}
	marker = &marker_t::instance(world->get_size().x, world->get_size().y);
	truck_schedule_t schedule;
	schedule.append(gr, 0, 0, 0);
	const linehandle_t line = get_line_management().create_line(velline_t::truckline, this, &schedule);
	walk_city(line, gr, count_of_stops);
	line->get_schedule()->finish_editing();
	// This replaces the member that create_bus_route() also reads. A null result is harmless to
	// the call below, since add_convoy() refuses a missing type.
	road_vehicle = vehikel_search(road_wt, 1, 50, goods_manager_t::passengers, false);
	if (line->get_schedule()->get_count() < 2) {
		get_line_management().delete_line(line);
	}
	else {
		add_convoy(line, road_vehicle, find_or_build_depot(start), gr->get_pos());
	}
	marker = nullptr;
}

// Follows the road depth first and appends stops in the order in which it reaches them. marker
// keeps tiles from being entered again, so ring roads do not go round for ever. limit counts all
// schedule entries, the starting stop included, and is tested on entry.
void ai_passenger_t::walk_city(linehandle_t line, grund_t *start, int limit)
{
	karte_t *world = karte_t::world;
	// A city's roads joined to a long country network could otherwise recurse deep enough to end the stack.
	if (line->get_schedule()->get_count() >= limit || walk_depth >= MAX_WALK_DEPTH) {
		return;
	}
	// The destructor lowers walk_depth on each way out, including the return in the middle of the
	// loop.
	struct depth_t {
		sint32 &depth;
		explicit depth_t(sint32 &d) : depth(d) { depth++; }
		~depth_t() { depth--; }
	} const deeper(walk_depth);
	const ribi_t::ribi ways = start->get_weg_ribi(road_wt);
	const sint16 r = world->get_settings().station_coverage;
	for (const ribi_t::ribi dir : {ribi_t::north, ribi_t::south, ribi_t::east, ribi_t::west}) {
		if (!(ways & dir)) {
			continue;
		}
		grund_t *to = nullptr;
		// get_neighbour() has to come first, because it fills in the tile that the marker is asked
		// about.
		if (!start->get_neighbour(to, road_wt, dir) || marker->is_marked(to)) {
			continue;
		}
		if (const obj_t *first = to->obj_bei(0); first && !player_t::check_owner(first->get_owner(), this)) {
			continue;
		}
		marker->mark(to);
		// Other tiles, such as junctions, get no stop, but the walk still goes on through them.
		if (is_end_or_straight(to->get_weg_ribi(road_wt))) {
			int covered = 0, houses = 0;
			const koord c = to->get_pos().get_2d();
			for (sint16 y = sint16(c.y - r); y <= c.y + r; y++) {
				for (sint16 x = sint16(c.x - r); x <= c.x + r; x++) {
					const planquadrat_t *plan = world->access(koord(x, y));
					if (!plan) {
						continue;
					}
					houses += plan->get_kartenboden()->get_typ() == grund_t::fundament;
					// The break counts a tile once however many own stops reach it, so covered is
					// a number of tiles, not of stops.
					for (uint8 i = 0; i < plan->get_halt_list_count(); i++) {
						const halthandle_t h = plan->get_halt_list()[i];
						if (h->get_owner() == this && h->get_pax_enabled()) {
							covered++;
							break;
						}
					}
				}
			}
			// At least three building tiles must be in reach and less than a third of the square
			// may be served already. With r = 2 the square has 25 tiles and 25 / 3 gives 8, so up
			// to 7 covered tiles still allow a stop.
			if (houses >= 3 && covered < (2 * r + 1) * (2 * r + 1) / 3) {
				const building_desc_t *stop = bus_stop_desc();
				if (stop && can_afford(-stop->get_price(world->get_settings())) &&
				    call_general_tool(TOOL_BUILD_STATION, c, stop->get_name())) {
					line->get_schedule()->append(to, 0, 0, 0);
				}
			}
			else if (houses == 0) {
				// No building in reach means that the town has ended here. This leaves the whole
				// loop, so the other directions of start are dropped too, while the calls further
				// up carry on with theirs.
				return;
			}
		}
		walk_city(line, to, limit);
	}
}
