// The way remover: the ways of one type along a connected stretch, with the bridges and the grounds they leave.
#include <cstdlib>

#include "bauer/brueckenbauer.h"
#include "bauer/wegbauer.h"
#include "boden/boden.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/scenario.h"
#include "dataobj/translator.h"
#include "descriptor/bridge_desc.h"
#include "obj/bruecke.h"
#include "obj/leitung.h"
#include "obj/zeiger.h"
#include "script/script_changes.h"
#include "veldebug.h"
#include "velplan.h"
#include "veltool_way.h"
#include "veltool_way_drivers.h"
#include "velworld.h"

namespace {

/// Tram track is searched and checked as track.
waytype_t search_type(waytype_t wt)
{
	// Tram track lies on a tile as a way of type track_wt, so a search for tram_wt itself would
	// not find it.
	return wt == tram_wt ? track_wt : wt;
}

bool carries(const grund_t *gr, waytype_t wt)
{
	// Power lines are objects and not ways, so hat_weg() cannot answer for them. A missing ground
	// carries nothing.
	return gr && (wt == powerline_wt ? gr->get_objlist().get_leitung() != nullptr : gr->hat_weg(wt));
}

const weg_t *first_way(const grund_t *gr)
{
	return gr->hat_wege() ? static_cast<const weg_t *>(gr->obj_bei(0)) : nullptr;
}

/// The first refusal among the objects of a route tile that stand in the way of removing its way of type wt.
const char *route_tile_refusal(const grund_t *gr, waytype_t wt, const player_t *player)
{
	const objlist_t &objects = gr->get_objlist();
	const weg_t *first = first_way(gr);
	// On a bridge, tunnel or elevated ground with two ways whose first is of type wt, do_work()
	// may clear the whole ground. Every object there is then asked, including those of the other
	// way.
	const bool everything = !gr->ist_karten_boden() && gr->has_two_ways() && first && first->get_waytype() == wt;
	for (uint8 i = 0; i < objects.get_top(); i++) {
		obj_t *obj = objects.bei(i);
		if (!obj || obj->get_typ() == obj_t::leitung || obj->get_typ() == obj_t::pillar) {
			continue;
		}
		// Otherwise the objects asked are those without a way type and those of the type being
		// removed. A building counts only where there is a single way, since with two it may
		// belong to the other one.
		const bool asked = everything || obj->get_waytype() == invalid_wt || obj->get_waytype() == wt ||
		    (obj->get_typ() == obj_t::gebaeude && !gr->has_two_ways());
		if (!asked) {
			continue;
		}
		if (const char *refusal = obj->is_deletable(player)) {
			return refusal;
		}
	}
	return nullptr;
}

} // namespace

grund_t *tool_intern_koord_to_weg_grund(const player_t *player, const karte_t *world, koord3d pos, waytype_t wt)
{
	grund_t *gr = world ? world->lookup(pos) : nullptr;
	if (!gr) {
		return nullptr;
	}
	if (wt == tram_wt) {
		weg_t *track = gr->get_weg(track_wt);
		// The style is checked as well, so the tram remover does not start on ordinary track.
		// is_deletable() returns a refusal text, and null means the player may remove the way.
		return track && track->get_desc() && track->get_desc()->get_styp() == type_tram && !track->is_deletable(player)
		    ? gr
		    : nullptr;
	}
	if (wt == powerline_wt) {
		leitung_t *line = gr->get_objlist().get_leitung();
		return line && !line->is_deletable(player) ? gr : nullptr;
	}
	weg_t *way = gr->get_weg(wt);
	return way && !way->is_deletable(player) ? gr : nullptr;
}

// Repeats the lookup to find the reason after tool_intern_koord_to_weg_grund() gave null. The
// general text also covers a way that refuses nothing but has the wrong style, such as ordinary
// track under the tram remover.
const char *tool_intern_way_refusal(const player_t *player, const karte_t *world, koord3d pos, waytype_t wt)
{
	grund_t *gr = world ? world->lookup(pos) : nullptr;
	obj_t *way = nullptr;
	if (gr) {
		way = wt == tram_wt      ? static_cast<obj_t *>(gr->get_weg(track_wt))
		    : wt == powerline_wt ? static_cast<obj_t *>(gr->get_objlist().get_leitung())
		                         : static_cast<obj_t *>(gr->get_weg(wt));
	}
	const char *refusal = way ? way->is_deletable(player) : nullptr;
	return refusal ? refusal : "No suitable way on the ground!";
}

waytype_t tool_wayremover_t::get_waytype() const
{
	return default_param ? waytype_t(atoi(default_param)) : invalid_wt;
}

const char *tool_wayremover_t::get_tooltip(const player_t *) const
{
	switch (get_waytype()) {
	case road_wt:
		return translator::translate("remove roads");
	case track_wt:
	case tram_wt:
		return translator::translate("remove tracks");
	case water_wt:
		return translator::translate("remove channels");
	case monorail_wt:
		return translator::translate("remove monorails");
	case maglev_wt:
		return translator::translate("remove maglev tracks");
	case narrowgauge_wt:
		return translator::translate("remove narrowgauge tracks");
	case air_wt:
		return translator::translate("remove airstrips");
	case powerline_wt:
		return translator::translate("remove powerlines");
	default:
		return nullptr;
	}
}

image_id tool_wayremover_t::get_icon(const player_t *) const
{
	if (!default_param) {
		return IMG_EMPTY;
	}
	const karte_t *world = karte_t::world;
	const uint16 month = world && (world->get_settings().use_timeline & 1) ? uint16(world->get_current_month()) : 0;
	// The icon disappears when no way of the type is available in the month; month 0 stands for
	// play without timeline.
	return way_builder_t::waytype_available(get_waytype(), month) ? icon : IMG_EMPTY;
}

uint8 tool_wayremover_t::is_valid_pos(player_t *player, const koord3d &pos, const char *&err, const koord3d &)
{
	const script_changes_t::hold_t hold;
	karte_t *world = karte_t::world;
	const grund_t *gr = tool_intern_koord_to_weg_grund(player, world, pos, get_waytype());
	if (!gr) {
		dbg->message("tool_wayremover_t::is_valid_pos()", "no ground on %i,%i", pos.x, pos.y);
		err = tool_intern_way_refusal(player, world, pos, get_waytype());
		return 0;
	}
	if (gr->get_depot()) {
		err = "No suitable ground!";
		return 0;
	}
	if (const scenario_t *scenario = world->get_scenario(); scenario && scenario->is_scripted()) {
		// Despite its name the call returns the refusal text, and null when the work is allowed.
		if (const char *refusal = scenario->is_work_allowed_here(player, get_id(), sint16(get_waytype()), pos)) {
			dbg->warning("tool_wayremover_t::is_valid_pos()", "%s", refusal);
			err = refusal;
			return 0;
		}
	}
	return VALID_TWO;
}

// Searches the stretch, then asks each tile on it. The result covers the whole stretch: one
// refusing tile makes it false. The preview and do_work() both call it, and do_work() reads the
// reason from error afterwards.
bool tool_wayremover_t::calc_route(route_t &route, player_t *player, const koord3d &from, const koord3d &to)
{
	karte_t *world = karte_t::world;
	const waytype_t wt = search_type(get_waytype());
	route.clear();
	// A search needs two different tiles, so a single tile is put into the route by hand, and only
	// when it carries the way.
	if (from == to) {
		if (carries(world->lookup(from), wt)) {
			route.append(from);
		}
	}
	else {
		const std::unique_ptr<test_driver_t> driver = way_tool_drivers::make_driver(wt, get_id(), player);
		route.calc_route(world, from, to, driver.get(), 0, 0);
	}
	dbg->message("tool_wayremover_t::calc_route()", "route with %d tile found", int(route.get_count()));
	// Cleared on each call so that no refusal from an earlier drag is reported. False with a null
	// error means the tiles are not connected.
	error = nullptr;
	bool can_remove = route.get_count() >= 2 || (from == to && route.get_count() == 1);
	// A failed search leaves the start behind; that is no stretch between two different tiles.
	if (from != to && (route.get_count() < 2 || route.back() != to)) {
		can_remove = false;
	}
	// can_remove is part of the loop condition, so the first refusal ends the loop and its text
	// stays in error.
	for (uint32 i = 0; can_remove && i < route.get_count(); i++) {
		const grund_t *gr = world->lookup(route.at(i));
		if (wt == powerline_wt) {
			leitung_t *line = gr ? gr->get_objlist().get_leitung() : nullptr;
			error = line ? line->is_deletable(player) : nullptr;
			can_remove = line && !error;
			continue;
		}
		if (!carries(gr, wt)) {
			can_remove = false;
			continue;
		}
		error = route_tile_refusal(gr, wt, player);
		can_remove = !error;
	}
	dbg->message("tool_wayremover_t::calc_route()", "route search returned %d", int(can_remove));
	return can_remove;
}

void tool_wayremover_t::mark_tiles(player_t *player, const koord3d &from, const koord3d &to)
{
	route_t route;
	// Nothing is marked unless the whole stretch can be removed, so the preview never shows a part
	// of it.
	if (!calc_route(route, player, from, to)) {
		return;
	}
	karte_t *world = karte_t::world;
	for (uint32 i = 0; i < route.get_count(); i++) {
		grund_t *gr = world->lookup(route.at(i));
		if (!gr) {
			continue;
		}
		auto *marker = new zeiger_t(route.at(i), nullptr);
		marker->set_image(cursor);
		markers.insert(marker);
		gr->obj_add(marker);
		marker->mark_image_dirty(marker->get_image(), 0);
	}
}

const char *tool_wayremover_t::do_work(player_t *player, const koord3d &from, const koord3d &to)
{
	route_t route;
	// The route is searched again because the map may have changed since the preview; the checks
	// must hold at the moment of removal.
	if (!calc_route(route, player, from, to)) {
		dbg->message("tool_wayremover_t::do_work()", "no route found");
		return error && *error ? error : "Ways not connected";
	}
	karte_t *world = karte_t::world;
	const waytype_t wt = search_type(get_waytype());
	// Gathers the results of all tiles. A tile that fails turns it false for good, but the loop
	// goes on to the next one.
	bool can_delete = true;
	for (uint32 i = 0; i < route.get_count(); i++) {
		const koord3d pos = route.at(i);
		grund_t *gr = world->lookup(pos);
		// Bridge removal below can take away grounds further along the route, so a later tile may
		// no longer exist.
		if (!gr || gr->is_water()) {
			continue;
		}
		if (gr->ist_bruecke()) {
			const bruecke_t *bridge = static_cast<const bruecke_t *>(gr->suche_obj(obj_t::bruecke));
			if (bridge && bridge->get_desc() && bridge->get_desc()->get_waytype() == wt) {
				// A bridge is removed as a whole from its start; its other tiles are passed over.
				// A bridge for another way type falls through to the ordinary removal.
				if (!bridge_builder_t::is_start_of_bridge(gr)) {
					continue;
				}
				if (const char *err = bridge_builder_t::remove(player, pos, wt)) {
					return err;
				}
				// The old pointer must not be used after the removal, since the ground may have
				// been replaced or deleted.
				gr = world->lookup(pos);
				if (!gr) {
					continue;
				}
			}
		}
		// Only the directions the route runs along are taken, so branches survive. A tile removed
		// with mask 5 keeps 10: a line with mask 5 goes, while one with 7 still has direction 2. A
		// single-tile route takes all directions and keeps none.
		const ribi_t::ribi removed = route.get_count() > 1 ? route.get_route().get_ribi(i) : ribi_t::all;
		const ribi_t::ribi kept = ribi_t::ribi(~removed & ribi_t::all);
		if (wt == powerline_wt) {
			leitung_t *line = gr->get_objlist().get_leitung();
			if (line && (line->get_ribi() & kept) == 0) {
				// cleanup() needs the intact object and therefore comes before the delete.
				line->cleanup(player);
				delete line;
				if (gr->ist_tunnel()) {
					gr->obj_loesche_alle(player);
					gr->set_flag(grund_t::dirty);
					planquadrat_t *plan = world->access(pos.get_2d());
					// A square keeps its map ground, so a tunnel there is replaced by plain ground
					// of the same slope. A ground below the surface is taken off the square, and
					// deleted only once that has succeeded.
					if (gr->ist_karten_boden()) {
						grund_t *plain = new boden_t(pos, gr->get_grund_hang());
						plan->kartenboden_setzen(plain);
						plain->calc_image();
					}
					else if (plan->boden_entfernen(gr)) {
						delete gr;
					}
				}
			}
			continue;
		}
		const weg_t *first = first_way(gr);
		// Layered grounds lie off the surface and exist for the sake of their way. They can
		// disappear with it; other grounds lose only the way.
		const bool layered = (gr->ist_tunnel() || gr->get_typ() == grund_t::monorailboden) && !gr->ist_karten_boden();
		if (!layered || !first || first->get_waytype() != wt) {
			can_delete &= gr->remove_everything_from_way(player, wt, kept);
			continue;
		}
		const bool removed_way = gr->remove_everything_from_way(player, wt, kept);
		can_delete &= removed_way;
		// If directions outside the route remain, the way is still there and its ground has to
		// stay.
		if (!can_delete || gr->hat_weg(wt)) {
			continue;
		}
		// A second way cannot outlive the ground, so it goes with all its directions. This is why
		// route_tile_refusal() asked every object beforehand.
		if (const weg_t *other = first_way(gr)) {
			gr->remove_everything_from_way(player, other->get_waytype(), ribi_t::none);
		}
		gr->obj_loesche_alle(player);
		gr->set_flag(grund_t::dirty);
		// The surface over the tile before this one is redrawn, as its look can depend on the
		// tunnel next to it. The test for i > 0 keeps the unsigned i - 1 from wrapping at the
		// first tile.
		if (gr->ist_tunnel() && i > 0 && gr->is_visible()) {
			if (grund_t *surface = world->lookup_kartenboden(route.at(i - 1).get_2d())) {
				surface->calc_image();
				surface->set_flag(grund_t::dirty);
			}
		}
		planquadrat_t *plan = world->access(pos.get_2d());
		// The square must let go of the ground before it is deleted, or it would keep a pointer to
		// freed memory.
		if (plan && plan->boden_entfernen(gr)) {
			delete gr;
		}
	}
	return can_delete ? nullptr : "";
}
