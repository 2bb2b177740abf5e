// The road surveyor: finds the two towns nearest to each other, surveys the land between them, then joins them by
// road with a bus stop in each town centre, a depot and a bus line. Every month it looks after the line: a bus
// again if the line has none, a second one when its bus runs full or passengers wait and the money allows. Towns it
// cannot join are left for the next pair. It surveys its route again every year.
//
// All work is done in small phases kept in "persistent", so a game saved in the middle of the plan goes on.

const road_waytype = 1
// Tiles looked at in one step: well inside the operation budget of a step.
const tiles_per_step = 8
// Towns are searched on a grid of this spacing, one row per step.
const town_grid = 8
// How far from a town hall a stop may lie, in tiles.
const centre_reach = 4
const max_buses = 2

persistent.player <- 0
persistent.phase <- "towns"
persistent.row <- 0
persistent.towns <- []
persistent.route <- null
persistent.months <- 0
persistent.surveys <- 0

// Keys that came after the first saved games of this script: such a game loads without them.
function add_missing_keys()
{
	local defaults = {tried = [], link = null, told_none = false, months = 0, surveys = 0}
	foreach (key, value in defaults) {
		if (!(key in persistent)) {
			persistent[key] <- value
		}
	}
}
add_missing_keys()

function me()
{
	return world.get_player(persistent.player)
}

function distance(a, b)
{
	return abs(a.x - b.x) + abs(a.y - b.y)
}

function tell(text, pos)
{
	print(text)
	gui.add_message_at(me(), text, coord(pos.x, pos.y))
}

// The outcome of a plan goes without a position: the game leaves out a computer player's news near one of its
// recent ones, which the survey of the same towns just was.
function announce(text)
{
	print(text)
	gui.add_message_at(me(), text, coord(-1, -1))
}

function start(player_nr)
{
	persistent.player = player_nr
	print("Road surveyor started for company " + player_nr)
	begin_survey()
}

function begin_survey()
{
	persistent.phase <- "towns"
	persistent.row <- 0
	persistent.towns <- []
	persistent.route <- null
}

// One row of the grid: the towns nearest to its points that are not known yet.
function find_towns()
{
	local size = world.get_size()
	if (persistent.row >= size.y) {
		choose_towns()
		return
	}
	for (local x = 0; x < size.x; x += town_grid) {
		local city = world.find_nearest_city(coord(x, persistent.row))
		if (city == null) {
			continue
		}
		local known = false
		foreach (t in persistent.towns) {
			if (t.x == city.x && t.y == city.y) {
				known = true
				break
			}
		}
		if (!known) {
			persistent.towns.append({x = city.x, y = city.y})
		}
	}
	persistent.row += town_grid
}

function pair_key(a, b)
{
	// The same key whichever town comes first.
	if (a.x > b.x || (a.x == b.x && a.y > b.y)) {
		local t = a
		a = b
		b = t
	}
	return a.x + "," + a.y + "-" + b.x + "," + b.y
}

function was_tried(a, b)
{
	return persistent.tried.find(pair_key(a, b)) != null
}

// The nearest pair of towns not given up yet.
function choose_towns()
{
	local towns = persistent.towns
	local best = null
	for (local i = 0; i < towns.len(); i++) {
		for (local j = i + 1; j < towns.len(); j++) {
			if (was_tried(towns[i], towns[j])) {
				continue
			}
			if (best == null || distance(towns[i], towns[j]) < distance(best[0], best[1])) {
				best = [towns[i], towns[j]]
			}
		}
	}
	if (best == null) {
		local text = towns.len() < 2 ? "Fewer than two towns: nothing to join yet"
			: "No pair of towns left that a road could join"
		if (persistent.told_none || towns.len() < 2) {
			print(text)
		}
		else {
			announce(text)
			persistent.told_none = true
		}
		persistent.phase = "idle"
		return
	}
	persistent.told_none = false
	persistent.route = {from = best[0], to = best[1], next = 0, length = distance(best[0], best[1]) + 1,
		road = 0, water = 0, open = 0, built = 0}
	persistent.phase = "survey"
	print("Surveying a road from " + best[0].x + "," + best[0].y + " to " + best[1].x + "," + best[1].y)
}

// The n-th tile of the route: along x first, then along y.
function route_tile(route, n)
{
	local from = route.from, to = route.to
	local dx = to.x - from.x, dy = to.y - from.y
	if (n <= abs(dx)) {
		return coord(from.x + (dx < 0 ? -n : n), from.y)
	}
	local m = n - abs(dx)
	return coord(to.x, from.y + (dy < 0 ? -m : m))
}

function survey()
{
	local route = persistent.route
	for (local i = 0; i < tiles_per_step && route.next < route.length; i++) {
		local k = route_tile(route, route.next)
		local tile = square_x(k.x, k.y).get_ground_tile()
		if (tile.is_water()) {
			route.water++
		}
		else if (tile.has_way(road_waytype)) {
			route.road++
		}
		else if (tile.is_empty()) {
			route.open++
		}
		else {
			route.built++
		}
		route.next++
	}
	if (route.next >= route.length) {
		persistent.surveys++
		tell("Road survey " + persistent.surveys + ": " + route.length + " tiles from " + route.from.x + ","
			+ route.from.y + " to " + route.to.x + "," + route.to.y + ", " + route.road + " with road, "
			+ route.open + " open land, " + route.water + " water, " + route.built + " built on", route.from)
		if (persistent.link != null && persistent.link.done) {
			persistent.phase = "serve"
		}
		else {
			begin_link(route.from, route.to)
		}
	}
}

// ---- Choosing what to build with

function cheapest(list, fits)
{
	local best = null
	foreach (d in list) {
		if (fits(d) && (best == null || d.get_cost() < best.get_cost())) {
			best = d
		}
	}
	return best
}

function pick_bus()
{
	local best = null
	foreach (v in vehicle_desc_x.get_available_vehicles(road_waytype)) {
		if (v.get_power() <= 0 || v.get_capacity() <= 0 || !v.can_be_first() || !v.can_be_last()
			|| !v.get_freight().is_equal(good_desc_x.passenger)) {
			continue
		}
		// The most seats, then the cheaper.
		if (best == null || v.get_capacity() > best.get_capacity()
			|| (v.get_capacity() == best.get_capacity() && v.get_cost() < best.get_cost())) {
			best = v
		}
	}
	return best
}

// Names of the road, stop, depot and bus, or null when the pak set lacks one of them.
function pick_descriptors()
{
	local bus = pick_bus()
	if (bus == null) {
		return null
	}
	// A road slower than the bus would waste it; without such a road any road does.
	local road = cheapest(way_desc_x.get_available_ways(road_waytype, 0),
		@(w) w.get_topspeed() >= bus.get_topspeed())
	if (road == null) {
		road = cheapest(way_desc_x.get_available_ways(road_waytype, 0), @(w) true)
	}
	local one_tile = @(b) b.get_size(0).x == 1 && b.get_size(0).y == 1
	local stop = cheapest(building_desc_x.get_available_stations(building_desc_x.station, road_waytype,
		good_desc_x.passenger), one_tile)
	local depot = cheapest(building_desc_x.get_available_stations(building_desc_x.depot, road_waytype,
		good_desc_x.passenger), one_tile)
	if (road == null || stop == null || depot == null) {
		return null
	}
	return {road = road.get_name(), stop = stop.get_name(), depot = depot.get_name(), bus = bus.get_name()}
}

// ---- Money

// The company's cash in the same hundredths as the prices.
function cash()
{
	return (me().get_current_cash() * 100).tointeger()
}

function road_estimate(link)
{
	return way_desc_x(link.desc.road).get_cost() * (distance(link.from, link.to) + 2)
}

// ---- Places

function ground(x, y)
{
	if (!world.is_coord_valid(coord(x, y))) {
		return null
	}
	return square_x(x, y).get_ground_tile()
}

function straight_road(tile)
{
	if (tile == null || !tile.has_way(road_waytype) || tile.has_two_ways() || tile.get_halt() != null
		|| tile.get_slope() != slope.flat) {
		return false
	}
	local d = tile.get_way_dirs(road_waytype)
	return d == dir.northsouth || d == dir.eastwest
}

function open_flat(tile)
{
	return tile != null && tile.is_empty() && !tile.is_water() && tile.get_slope() == slope.flat
}

// The tiles of the square ring at distance r around the centre, in a fixed order.
function ring(centre, r)
{
	local out = []
	for (local y = centre.y - r; y <= centre.y + r; y++) {
		for (local x = centre.x - r; x <= centre.x + r; x++) {
			if (abs(x - centre.x) == r || abs(y - centre.y) == r) {
				out.append(coord(x, y))
			}
		}
	}
	return out
}

function pos_of(tile)
{
	return {x = tile.x, y = tile.y, z = tile.z}
}

// Open land next to a road tile without a stop, for a stub; null when there is none in reach.
function stub_place(centre)
{
	for (local r = 1; r <= centre_reach; r++) {
		foreach (k in ring(centre, r)) {
			local tile = ground(k.x, k.y)
			if (!open_flat(tile)) {
				continue
			}
			foreach (n in [coord(0, -1), coord(1, 0), coord(0, 1), coord(-1, 0)]) {
				local road = ground(k.x + n.x, k.y + n.y)
				if (road != null && road.has_way(road_waytype) && !road.has_two_ways() && road.get_halt() == null
					&& road.get_slope() == slope.flat) {
					return {at = pos_of(tile), from = pos_of(road)}
				}
			}
		}
	}
	return null
}

// A stop place in the town: a straight road tile nearest the town hall, else open land beside a road.
function stop_place(town)
{
	for (local r = 0; r <= centre_reach; r++) {
		foreach (k in ring(town, r)) {
			local tile = ground(k.x, k.y)
			if (straight_road(tile)) {
				return {at = pos_of(tile), from = null}
			}
		}
	}
	return stub_place(town)
}

// Where the new road leaves the town: its road tile nearest the other town. One ring of tiles per call, which
// keeps the step well inside its budget; true once the search of this town is over.
function scan_road_end(link, town, other)
{
	foreach (k in ring(town, link.scan)) {
		local tile = ground(k.x, k.y)
		if (tile != null && tile.has_way(road_waytype)
			&& (link.best == null || distance(k, other) < distance(link.best, other))) {
			link.best = pos_of(tile)
		}
	}
	link.scan++
	return link.scan > centre_reach
}

// ---- Building the link, one phase per step

function begin_link(from, to)
{
	persistent.link = {from = from, to = to, desc = null, ends = [], scan = 0, best = null, stops = [], depot = null,
		done = false}
	persistent.phase = "choose"
}

function give_up(why)
{
	local link = persistent.link
	announce("Leaving the towns at " + link.from.x + "," + link.from.y + " and " + link.to.x + "," + link.to.y + ": "
		+ why)
	persistent.tried.append(pair_key(link.from, link.to))
	persistent.link = null
	// Back to the nearest pair not tried yet.
	choose_towns()
}

// A tool's refusal for a message; some tools refuse without a text.
function because(err)
{
	return err == "" ? "" : " (" + err + ")"
}

function as_coord3d(p)
{
	return coord3d(p.x, p.y, p.z)
}

function build_road(link)
{
	if (cash() < road_estimate(link)) {
		return
	}
	local a = link.ends[0], b = link.ends[1]
	local err = command_x.build_way(me(), as_coord3d(a), as_coord3d(b), way_desc_x(link.desc.road), false)
	if (err != null) {
		give_up("no road can be built between them" + because(err))
		return
	}
	print("Road built from " + a.x + "," + a.y + " to " + b.x + "," + b.y)
	persistent.phase = "stops"
}

// A stub of road from a road tile to the open tile beside it.
function build_stub(place, link)
{
	if (place.from == null) {
		return null
	}
	return command_x.build_way(me(), as_coord3d(place.from), as_coord3d(place.at), way_desc_x(link.desc.road), false)
}

// One town's stop per step, placed once the road is there, so that the road leaves it straight.
function build_stop(link)
{
	local stop = building_desc_x(link.desc.stop)
	if (cash() < stop.get_cost() + way_desc_x(link.desc.road).get_cost()) {
		return
	}
	local town = link.stops.len() == 0 ? link.from : link.to
	local place = stop_place(town)
	local err = place == null ? "no road in the town centre" : build_stub(place, link)
	if (err == null) {
		err = command_x.build_station(me(), as_coord3d(place.at), stop)
	}
	if (err != null) {
		give_up("no stop in the town at " + town.x + "," + town.y + because(err))
		return
	}
	link.stops.append(place)
	if (link.stops.len() == 2) {
		persistent.phase = "depot"
	}
}

function build_depot(link)
{
	local depot = building_desc_x(link.desc.depot)
	if (cash() < depot.get_cost() + way_desc_x(link.desc.road).get_cost()) {
		return
	}
	local place = stub_place(link.stops[0].at)
	local err = place == null ? "no open land beside a road" : build_stub(place, link)
	if (err == null) {
		err = command_x.build_depot(me(), as_coord3d(place.at), depot)
	}
	if (err != null) {
		give_up("no depot" + because(err))
		return
	}
	link.depot = place.at
	persistent.phase = "line"
}

// The company's line that serves the first stop of the link, or null.
function find_line(link)
{
	local first = link.stops[0].at
	foreach (line in me().get_line_list()) {
		if (line.get_waytype() != road_waytype) {
			continue
		}
		foreach (e in line.get_schedule().entries) {
			if (e.x == first.x && e.y == first.y) {
				return line
			}
		}
	}
	return null
}

function build_line(link)
{
	if (find_line(link) != null) {
		persistent.phase = "bus"
		return
	}
	// A new line starts with no stops; it is the one whose schedule is still empty.
	me().create_line(road_waytype)
	local line = null
	foreach (l in me().get_line_list()) {
		if (l.get_waytype() == road_waytype && l.get_schedule().entries.len() == 0) {
			line = l
		}
	}
	if (line == null) {
		give_up("no line could be made")
		return
	}
	local entries = []
	foreach (place in link.stops) {
		entries.append(schedule_entry_x(as_coord3d(place.at), 0, 0))
	}
	line.change_schedule(me(), schedule_x(road_waytype, entries))
	persistent.phase = "bus"
}

function buy_bus(link)
{
	local bus = vehicle_desc_x(link.desc.bus)
	local line = find_line(link)
	if (line == null) {
		persistent.phase = "line"
		return
	}
	if (cash() < bus.get_cost()) {
		persistent.phase = link.done ? "serve" : "bus"
		return
	}
	local depot = depot_x(link.depot.x, link.depot.y, link.depot.z)
	local before = depot.get_convoy_list().len()
	depot.append_vehicle(me(), convoy_x(0), bus)
	local convoys = depot.get_convoy_list()
	if (convoys.len() <= before) {
		give_up("no bus could be bought")
		return
	}
	local cnv = convoys[convoys.len() - 1]
	cnv.set_line(me(), line)
	depot.start_convoy(me(), cnv)
	if (!link.done) {
		link.done = true
		announce("Bus line opened between the towns at " + link.from.x + "," + link.from.y + " and " + link.to.x + ","
			+ link.to.y)
	}
	else {
		print("Another bus for the line, now " + (line.get_convoy_count()[0]) + " of them")
	}
	persistent.phase = "serve"
}

function build_step()
{
	local link = persistent.link
	switch (persistent.phase) {
	case "choose":
		link.desc = pick_descriptors()
		if (link.desc == null) {
			give_up("the pak set has no road, bus stop, depot or bus for passengers")
			return
		}
		persistent.phase = "places"
		break
	case "places":
		local first = link.ends.len() == 0
		if (!scan_road_end(link, first ? link.from : link.to, first ? link.to : link.from)) {
			break
		}
		if (link.best == null) {
			give_up("a town without a road near its town hall")
			return
		}
		link.ends.append(link.best)
		link.scan = 0
		link.best = null
		if (link.ends.len() == 2) {
			persistent.phase = "road"
		}
		break
	case "road":
		build_road(link)
		break
	case "stops":
		build_stop(link)
		break
	case "depot":
		build_depot(link)
		break
	case "line":
		build_line(link)
		break
	case "bus":
		buy_bus(link)
		break
	}
}

// ---- Looking after the line

function waiting_at(place)
{
	local halt = square_x(place.at.x, place.at.y).get_halt()
	return halt == null ? 0 : halt.get_waiting()[0]
}

function check_line()
{
	local link = persistent.link
	local line = find_line(link)
	if (line == null) {
		print("The line is gone: building it again")
		persistent.phase = "line"
		return
	}
	local buses = line.get_convoy_count()[0]
	local seats = vehicle_desc_x(link.desc.bus).get_capacity()
	// The month just ended and the new one: the line's statistics may have turned over already or not.
	local offered = line.get_capacity(), carried = line.get_transported_goods()
	local full = 4 * (carried[0] + carried[1]) > 3 * (offered[0] + offered[1])
	local busy = full || waiting_at(link.stops[0]) > seats || waiting_at(link.stops[1]) > seats
	if (buses == 0 || (busy && buses < max_buses && cash() > 2 * vehicle_desc_x(link.desc.bus).get_cost())) {
		persistent.phase = "bus"
	}
}

function step()
{
	switch (persistent.phase) {
	case "towns":
		find_towns()
		break
	case "survey":
		survey()
		break
	case "idle":
	case "serve":
		break
	default:
		build_step()
		break
	}
}

function new_month()
{
	persistent.months++
	if (persistent.phase == "serve") {
		check_line()
	}
}

function new_year()
{
	if (persistent.phase == "serve") {
		print("A new year after " + persistent.months + " months: surveying the route again")
		local link = persistent.link
		persistent.route = {from = link.from, to = link.to, next = 0, length = distance(link.from, link.to) + 1,
			road = 0, water = 0, open = 0, built = 0}
		persistent.phase = "survey"
	}
	else if (persistent.phase == "idle") {
		print("A new year after " + persistent.months + " months: looking for towns again")
		begin_survey()
	}
}

function resume_game(player_nr)
{
	// Data that no surveyor saved (another script's, or none) has no phase: the surveyor starts afresh.
	local fresh = !("phase" in persistent)
	persistent.player <- player_nr
	add_missing_keys()
	if (fresh) {
		print("Road surveyor finds no plan of its own and starts again")
		begin_survey()
		return
	}
	print("Road surveyor goes on in phase " + persistent.phase)
	if (persistent.phase == "done") {
		// Saved when the surveyor only surveyed: it surveys again and builds this time.
		begin_survey()
	}
}
