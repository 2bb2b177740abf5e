// The road surveyor: finds the two towns nearest to each other, surveys the land of a road between them a few
// tiles per step, and reports its findings as news and in the script log. It surveys again every year.

const road_waytype = 1
// Tiles looked at in one step: well inside the operation budget of a step.
const tiles_per_step = 8
// Towns are searched on a grid of this spacing, one row per step.
const town_grid = 8

persistent.player <- 0
persistent.phase <- "towns"
persistent.row <- 0
persistent.towns <- []
persistent.route <- null
persistent.months <- 0
persistent.surveys <- 0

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

function start(player_nr)
{
	persistent.player = player_nr
	print("Road surveyor started for company " + player_nr)
	begin_survey()
}

function begin_survey()
{
	persistent.phase = "towns"
	persistent.row = 0
	persistent.towns = []
	persistent.route = null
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

function choose_towns()
{
	local towns = persistent.towns
	if (towns.len() < 2) {
		print("Fewer than two towns: nothing to join yet")
		persistent.phase = "idle"
		return
	}
	local best = null
	for (local i = 0; i < towns.len(); i++) {
		for (local j = i + 1; j < towns.len(); j++) {
			if (best == null || distance(towns[i], towns[j]) < distance(best[0], best[1])) {
				best = [towns[i], towns[j]]
			}
		}
	}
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
		persistent.phase = "done"
		tell("Road survey " + persistent.surveys + ": " + route.length + " tiles from " + route.from.x + ","
			+ route.from.y + " to " + route.to.x + "," + route.to.y + ", " + route.road + " with road, "
			+ route.open + " open land, " + route.water + " water, " + route.built + " built on", route.from)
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
	}
}

function new_month()
{
	persistent.months++
	if (persistent.phase == "idle") {
		begin_survey()
	}
}

function new_year()
{
	print("A new year after " + persistent.months + " months: surveying again")
	begin_survey()
}

function resume_game(player_nr)
{
	persistent.player = player_nr
	print("Road surveyor goes on in phase " + persistent.phase)
}
