// Harbours on a sloped shore and flat harbours beside the water, with the quays of neighbouring harbours joined.
#include "bauer/hausbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "descriptor/building_desc.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "veldebug.h"
#include "velplan.h"
#include "veltool_station.h"
#include "velworld.h"

namespace {

using enum building_desc_t::btype;

/// Harbour layouts by the side on which the water lies: south, east, north, west.
sint32 dock_layout(ribi_t::ribi water, bool sixteen)
{
	// In the sixteen-layout numbers bits 2 and 4 are set for all four sides, and join_quay clears
	// them where a neighbour adjoins: 15 without bit 4 is 11. Bits 1 and 8 tell the sides apart.
	// South shares the default branch.
	switch (water) {
	case ribi_t::east:
		return sixteen ? 14 : 1;
	case ribi_t::north:
		return sixteen ? 7 : 2;
	case ribi_t::west:
		return sixteen ? 6 : 3;
	default:
		return sixteen ? 15 : 0;
	}
}

/// Joins the quay with a harbour beside the land tile: the new layout loses `own`, the neighbour `theirs`.
void join_quay(
    const karte_t &world, const player_t *player, koord k, bool sixteen, sint32 &layout, sint32 own, sint32 theirs)
{
	// Only the surface ground is looked at, and only a station that the player may use is joined;
	// a foreign harbour next door keeps its look and leaves the new layout as it is.
	const grund_t *gr = world.lookup_kartenboden(k);
	if (!gr || !gr->get_halt().is_bound() || !player_t::check_owner(player, gr->get_halt()->get_owner())) {
		return;
	}
	auto *gb = static_cast<gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
	const building_tile_desc_t *tile = gb ? gb->get_tile() : nullptr;
	if (!tile || (tile->building->get_type() != flat_harbour && tile->building->get_type() != harbour)) {
		return;
	}
	// The new layout is only a number here and takes effect when the caller builds, whereas the
	// neighbour already stands and is changed at once. Callers must therefore join before they
	// build.
	if (sixteen) {
		layout &= ~own;
	}
	// A neighbour without sixteen layouts has no such bits, and one whose bit is already clear
	// needs no new tile.
	if (tile->building->layouts == 16 && (tile->get_layout() & theirs)) {
		gb->set_tile(tile->building->get_tile(uint8(tile->get_layout() & ~theirs), 0, 0), false);
	}
}

/// Books the price of every harbour tile at its own square.
void book_dock(player_t *player, halthandle_t halt, const building_desc_t *desc, koord land, koord step, sint16 n)
{
	const settings_t &s = karte_t::world->get_settings();
	sint64 cost = -desc->get_price(s);
	// A harbour at a station of somebody else costs 60 times the maintenance more per tile, except
	// for the public player. With price 500 and maintenance 10 each tile books -1100.
	if (player && halt->get_owner() != player && !player->is_public_service()) {
		cost -= desc->get_maintenance(s) * 60;
	}
	for (sint16 i = 0; i < n; i++) {
		player_t::book_construction_costs(player, cost, land + step * i, water_wt);
	}
}

} // namespace

// Walks from the clicked slope out into the water and checks each square, then clears the land,
// picks the layout, finds or creates the station and builds. No refusal comes after the clearing,
// so a refused click leaves the map as it was.
const char *tool_build_station_t::tool_station_dock_aux(player_t *player, koord3d pos, const building_desc_t *desc)
{
	karte_t *world = karte_t::world;
	grund_t *land = world->lookup_kartenboden(pos.get_2d());
	if (!land || land->get_hoehe() != pos.z) {
		return NOT_ON_SURFACE;
	}
	const slope_t::type slope = land->get_grund_hang();
	if (!slope_t::is_single(slope)) {
		return "Dock must be built on single slope!";
	}
	// u points up the slope, so subtracting it leads from the land toward the water.
	const koord u = koord::from_hang[slope];
	const sint16 n = desc->size.y;
	halthandle_t halt;
	// At least one square beyond the land is checked even if the harbour is one tile long, because
	// it has to border on water: length 1 visits steps 0 and 1, length 3 visits 0 to 2.
	for (sint16 i = 0; i <= std::max<sint16>(1, sint16(n - 1)); i++) {
		const koord k = pos.get_2d() - u * i;
		const planquadrat_t *plan = world->access(k);
		if (!plan) {
			return "Zu nah am Kartenrand";
		}
		// Grounds at all heights count, so a station on a bridge above is found as well. The
		// harbour can join only one station, hence the refusal of a second.
		for (uint8 b = 0; b < plan->get_boden_count(); b++) {
			const halthandle_t h = plan->get_boden_bei(b)->get_halt();
			if (!h.is_bound()) {
				continue;
			}
			if (!player_t::check_owner(player, h->get_owner())) {
				return "Das Feld gehoert\neinem anderen Spieler\n";
			}
			if (halt.is_bound() && halt != h) {
				return "Several halts found.";
			}
			halt = h;
		}
		const grund_t *gr = plan->get_kartenboden();
		if (gr->get_hoehe() != land->get_hoehe()) {
			return "No suitable ground!";
		}
		// Only squares that the harbour will cover must be clearable; the extra square checked for
		// a one-tile harbour stays untouched.
		if (i < n) {
			if (const char *error = gr->kann_alle_obj_entfernen(player)) {
				return error;
			}
		}
		if (i > 0) {
			if (!gr->is_water()) {
				const weg_t *first = station_tool_way(gr, 0), *second = station_tool_way(gr, 1);
				// Instead of open water, a one-tile harbour accepts a canal in front of it. The
				// water way may be the first or the second way of that ground.
				const bool canal = n == 1 && i == 1 && first &&
				    (first->get_waytype() == water_wt ||
				        (first->get_waytype() < water_wt && second && second->get_waytype() == water_wt));
				if (!canal) {
					return "No suitable ground!";
				}
			}
			if (gr->suche_obj(obj_t::gebaeude) || gr->get_depot() || gr->is_halt()) {
				return "Tile not empty.";
			}
		}
		else if (gr->get_typ() != grund_t::boden || gr->hat_wege() || gr->is_halt()) {
			return "Tile not empty.";
		}
	}
	land->obj_loesche_alle(player);
	const bool sixteen = desc->layouts == 16;
	const ribi_t::ribi rises = ribi_type(slope);
	const ribi_t::ribi water = ribi_t::backward(rises);
	sint32 layout = dock_layout(water, sixteen);
	// The builder gets the corner with the smallest coordinates. With water to the north or west
	// that is the outermost water tile: a harbour of length 3 clicked at (10,10) with water to the
	// north starts at (10,8).
	const bool far_base = water == ribi_t::north || water == ribi_t::west;
	const koord base = far_base ? pos.get_2d() - u * sint16(n - 1) : pos.get_2d();
	// Neighbouring quays lie along the shore, at right angles to the slope: west and east of a
	// slope that rises north or south, otherwise north and south.
	if (rises == ribi_t::north || rises == ribi_t::south) {
		join_quay(*world, player, pos.get_2d() + koord::west, sixteen, layout, 4, 2);
		join_quay(*world, player, pos.get_2d() + koord::east, sixteen, layout, 2, 4);
	}
	else if (rises == ribi_t::east || rises == ribi_t::west) {
		join_quay(*world, player, pos.get_2d() + koord::north, sixteen, layout, 4, 2);
		join_quay(*world, player, pos.get_2d() + koord::south, sixteen, layout, 2, 4);
	}
	// A station on the harbour's own squares has priority over one nearby; a new one is created
	// only when both searches find nothing.
	if (!halt.is_bound()) {
		halt = suche_nahe_haltestelle(player, world, land->get_pos());
	}
	const bool new_halt = !halt.is_bound();
	if (new_halt) {
		halt = haltestelle_t::create(pos.get_2d(), player);
	}
	hausbauer_t::build(halt->get_owner(), koord3d(base, pos.z), layout, desc, &halt);
	// The step is -u, so the bookings follow the same squares as the checks, starting at the land.
	book_dock(player, halt, desc, pos.get_2d(), koord(sint16(-u.x), sint16(-u.y)), n);
	finish_station(halt, new_halt ? "Dock" : nullptr, pos.get_2d(), false);
	return nullptr;
}

// Finds the directions in which water adjoins, drops those where the harbour does not fit and
// settles on one, by the rotation or, when that is negative, by the stations already there. The
// map is changed only after direction and station are fixed.
const char *tool_build_station_t::tool_station_flat_dock_aux(
    player_t *player, koord3d pos, const building_desc_t *desc, sint8 rotation)
{
	karte_t *world = karte_t::world;
	grund_t *land = world->lookup_kartenboden(pos.get_2d());
	if (!land || land->get_hoehe() != pos.z) {
		return NOT_ON_SURFACE;
	}
	if (!land->ist_natur() || land->get_grund_hang() != slope_t::flat) {
		return "No suitable ground!";
	}
	// The index is shared with koord::nsew, candidate and found, so the order here must match that
	// of koord::nsew.
	const ribi_t::ribi order[4] = {ribi_t::north, ribi_t::south, ribi_t::east, ribi_t::west};
	bool candidate[4] = {};
	int k = 0;
	for (int d = 0; d < 4; d++) {
		const grund_t *gr = world->lookup_kartenboden(pos.get_2d() + koord::nsew[d]);
		// The water must lie at the height of the land, since the harbour is built on a single
		// level.
		if (gr && gr->is_water() && gr->get_hoehe() == land->get_hoehe()) {
			candidate[d] = true;
			k++;
		}
	}
	if (k == 0) {
		return "No suitable ground!";
	}
	const sint16 n = desc->size.y;
	halthandle_t found[4];
	// k counts the directions still open and must fall together with each cleared candidate,
	// because the choice below relies on it.
	for (int d = 0; d < 4 && n >= 1; d++) {
		if (!candidate[d]) {
			continue;
		}
		const char *error = nullptr;
		for (sint16 j = 0; j < n && !error; j++) {
			const koord t = pos.get_2d() + koord::nsew[d] * j;
			const planquadrat_t *plan = world->access(t);
			const grund_t *gr = plan ? plan->get_kartenboden() : nullptr;
			if (!gr) {
				error = "Zu nah am Kartenrand";
				break;
			}
			if (gr->get_hoehe() != land->get_hoehe()) {
				return "No suitable ground!";
			}
			// Remembers the first usable station on the squares of this direction, at whatever
			// height; it later helps to decide between directions.
			for (uint8 b = 0; b < plan->get_boden_count() && !found[d].is_bound(); b++) {
				const halthandle_t h = plan->get_boden_bei(b)->get_halt();
				if (h.is_bound() && player_t::check_owner(player, h->get_owner())) {
					found[d] = h;
				}
			}
			if (const char *e = gr->kann_alle_obj_entfernen(player)) {
				error = e;
			}
			else if (j > 0 && (!gr->is_water() || gr->suche_obj(obj_t::gebaeude) || gr->get_depot() || gr->is_halt())) {
				error = "Tile not empty.";
			}
		}
		if (error) {
			candidate[d] = false;
			// A direction that fails is only dropped. Its error reaches the player when it was the
			// last one left.
			if (--k == 0) {
				return error;
			}
		}
	}
	int chosen = -1;
	if (rotation < 0) {
		for (int d = 0; d < 4; d++) {
			// A single remaining direction is taken as it is. With more of them, exactly one must
			// have a station on its squares: water to the north and east with a station only to
			// the east gives east, while none or two are refused as ambiguous.
			if (candidate[d] && (k == 1 || found[d].is_bound())) {
				if (chosen >= 0) {
					return "More than one possibility to build this dock found.";
				}
				chosen = d;
			}
		}
		if (chosen < 0) {
			return "More than one possibility to build this dock found.";
		}
	}
	else {
		// The mask keeps the index within the four entries of the table; a rotation above 3 is
		// still refused below.
		const ribi_t::ribi wanted = ribi_t::layout_to_ribi[rotation & 3];
		for (int d = 0; d < 4; d++) {
			if (order[d] == wanted && candidate[d]) {
				chosen = d;
			}
		}
		if (chosen < 0 || rotation > 3) {
			return "No suitable ground!";
		}
	}
	const ribi_t::ribi water = order[chosen];
	// Looking from the land toward the water: first the neighbour to the right, then the one to the left.
	const koord right = water == ribi_t::north ? koord::east
	    : water == ribi_t::south               ? koord::west
	    : water == ribi_t::east                ? koord::south
	                                           : koord::north;
	const koord left = koord(sint16(-right.x), sint16(-right.y));
	// The station is settled before the land is cleared, so that a refusal leaves the map as it was.
	halthandle_t halt = found[chosen];
	if (!halt.is_bound()) {
		halt = suche_nahe_haltestelle(player, world, land->get_pos());
	}
	if (!halt.is_bound()) {
		const grund_t *second = world->lookup_kartenboden(pos.get_2d() + left);
		if (second && second->get_halt().is_bound()) {
			return "Das Feld gehoert\neinem anderen Spieler\n";
		}
	}
	land->obj_loesche_alle(player);
	const bool sixteen = desc->layouts == 16;
	sint32 layout = dock_layout(water, sixteen);
	const koord step = koord::nsew[chosen];
	// As with the sloped harbour, the builder starts at the smallest coordinates. Here step points
	// toward the water, so it is added: length 2 at (10,10) with water to the west starts at
	// (9,10).
	const bool far_base = water == ribi_t::north || water == ribi_t::west;
	const koord base = far_base ? pos.get_2d() + step * sint16(n - 1) : pos.get_2d();
	join_quay(*world, player, pos.get_2d() + right, sixteen, layout, 4, 2);
	join_quay(*world, player, pos.get_2d() + left, sixteen, layout, 2, 4);
	const bool new_halt = !halt.is_bound();
	if (new_halt) {
		halt = haltestelle_t::create(pos.get_2d(), player);
	}
	dbg->message("tool_station_flat_dock_aux()", "building flat dock on square %d,%d", pos.x, pos.y);
	hausbauer_t::build(halt->get_owner(), koord3d(base, pos.z), layout, desc, &halt);
	book_dock(player, halt, desc, pos.get_2d(), step, n);
	// An existing station gets its base position worked out anew, since the harbour may have
	// extended it; a new one is only named.
	finish_station(halt, new_halt ? "Dock" : nullptr, pos.get_2d(), true);
	return nullptr;
}
