// The depot tool: a depot at the dead end of a way, facing along it; ship depots on open water.
#include "veltool_depot.h"

#include "bauer/builder_tools.h"
#include "bauer/hausbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/translator.h"
#include "descriptor/building_desc.h"
#include "descriptor/way_desc.h"
#include "obj/zeiger.h"
#include "player/velplayer.h"
#include "veldebug.h"
#include "veldepot.h"
#include "velplan.h"
#include "veltool_station.h"
#include "veltool_way.h"
#include "velworld.h"

namespace {

/// The depot object of the line type that the descriptor's way type names; null for one without depots.
depot_t *new_depot(koord3d pos, player_t *player, const building_tile_desc_t *tile)
{
	switch (waytype_t(tile->building->extra_data)) {
	case road_wt:
		return new strassendepot_t(pos, player, tile);
	case track_wt:
		return new bahndepot_t(pos, player, tile);
	case water_wt:
		return new schiffdepot_t(pos, player, tile);
	case monorail_wt:
		return new monoraildepot_t(pos, player, tile);
	case maglev_wt:
		return new maglevdepot_t(pos, player, tile);
	case tram_wt:
		return new tramdepot_t(pos, player, tile);
	case narrowgauge_wt:
		return new narrowgaugedepot_t(pos, player, tile);
	case air_wt:
		return new airdepot_t(pos, player, tile);
	default:
		// tool_depot_aux() turns this null into an error before it changes the tile.
		return nullptr;
	}
}

} // namespace

void select_query_tool(player_t *player)
{
	const vector_tpl<tool_t *> &tools = tool_t::general_tool;
	// The id is compared as well, so that another tool standing first in the registry is not
	// selected by mistake.
	if (!tools.empty() && tools[0] && tools[0]->get_id() == (tool_t::GENERAL_TOOL | 0)) {
		karte_t::world->set_tool(tools[0], player);
	}
}

// The descriptor is looked up from default_param at each call and not stored, so a changed
// parameter takes effect in the icon, the tooltip and the work without a new init().
const building_desc_t *tool_build_depot_t::get_desc() const
{
	const building_tile_desc_t *tile = default_param ? hausbauer_t::find_tile(default_param, 0) : nullptr;
	const building_desc_t *desc = tile ? tile->building : nullptr;
	// Any other building would be put on the map as a depot.
	return desc && desc->get_type() == building_desc_t::depot ? desc : nullptr;
}

image_id tool_build_depot_t::get_icon(const player_t *player) const
{
	const building_desc_t *desc = get_desc();
	if (!player || player->is_public_service() || !desc) {
		return IMG_EMPTY;
	}
	const karte_t *world = karte_t::world;
	if (world && world->get_settings().use_timeline && !desc->is_available(builder_tools::timeline_date())) {
		return IMG_EMPTY;
	}
	const skin_desc_t &skin = desc->get_cursor();
	// Image 1 of the cursor skin is the icon and image 0, set in init(), the map cursor; a skin
	// with a single image therefore gives a cursor but no icon.
	return skin.get_count() >= 2 ? skin.get_image_id(1) : IMG_EMPTY;
}

bool tool_build_depot_t::init(player_t *player)
{
	const building_desc_t *desc = get_desc();
	if (!desc || (player && player->is_public_service())) {
		return false;
	}
	const skin_desc_t &skin = desc->get_cursor();
	cursor = skin.get_count() > 0 ? skin.get_image_id(0) : IMG_EMPTY;
	return true;
}

// For a tram depot this gives tram_wt, although work() looks for a track to build on.
waytype_t tool_build_depot_t::get_waytype() const
{
	const building_desc_t *desc = get_desc();
	return desc ? waytype_t(desc->extra_data) : invalid_wt;
}

const char *tool_build_depot_t::get_tooltip(const player_t *) const
{
	const building_desc_t *desc = get_desc();
	const karte_t *world = karte_t::world;
	if (!desc || !world) {
		return nullptr;
	}
	const char *key;
	switch (waytype_t(desc->extra_data)) {
	case road_wt:
		key = "Build road depot";
		break;
	case track_wt:
		key = "Build train depot";
		break;
	case water_wt:
		key = "Build ship depot";
		break;
	case monorail_wt:
		key = "Build monorail depot";
		break;
	case maglev_wt:
		key = "Build maglev depot";
		break;
	case tram_wt:
		key = "Build tram depot";
		break;
	case narrowgauge_wt:
		key = "Build narrowgauge depot";
		break;
	case air_wt:
		key = "Build air depot";
		break;
	default:
		return nullptr;
	}
	const settings_t &s = world->get_settings();
	// The price is negated because the tooltip takes a cost as a negative amount, as the booking
	// does. Upkeep grows with the level: level 3 at 50 a level gives 150.
	return tooltip_with_price_maintenance(
	    world, key, -desc->get_price(s), sint64(desc->level) * s.maintenance_building);
}

// Runs all checks on the tile first, then places the depot, and books the price last, so a refusal
// costs nothing. wt is the way to look for on the tile, while the kind of depot comes from the
// descriptor; the two differ for a tram depot, which work() sends here with track_wt.
const char *tool_build_depot_t::tool_depot_aux(player_t *player, koord3d pos, const building_desc_t *desc, waytype_t wt)
{
	karte_t *world = karte_t::world;
	if (!world->is_within_limits(pos.get_2d())) {
		return "";
	}
	grund_t *gr = nullptr;
	// Open water needs no way. Where the surface is not water, gr stays null and the search below
	// looks for a way of type water_wt instead.
	if (wt == water_wt) {
		grund_t *surface = world->lookup_kartenboden(pos.get_2d());
		gr = surface && surface->is_water() ? surface : nullptr;
	}
	if (!gr) {
		gr = tool_intern_koord_to_weg_grund(player, world, pos, wt);
	}
	if (!gr) {
		return "A depot needs a way of its kind here that you may use.";
	}
	if (gr->has_two_ways()) {
		return "A depot cannot be built on a crossing.";
	}
	if (desc->extra_data == uint32(air_wt)) {
		const weg_t *first = station_tool_way(gr, 0), *second = station_tool_way(gr, 1);
		const weg_t *air = first && first->get_waytype() == air_wt ? first : second;
		// The way type alone is not enough: an air way of a style other than type_flat is refused
		// too.
		if (!air || air->get_waytype() != air_wt || air->get_desc()->get_styp() != type_flat) {
			return "An air depot is built on a taxiway.";
		}
	}
	if (const char *error = gr->kann_alle_obj_entfernen(player)) {
		return error;
	}
	if (gr->is_halt()) {
		return "A depot cannot be built on a stop.";
	}
	if (gr->get_depot()) {
		return "There is a depot here already.";
	}
	// Open water has no way directions to read, so south stands in for them. It is a single
	// direction, passes the dead-end test below and gives layout 0.
	const ribi_t::ribi d = gr->is_water() && !gr->hat_wege() ? ribi_t::south : gr->get_weg_ribi_unmasked(wt);
	if (gr->get_weg_hang() != slope_t::flat) {
		return "A depot cannot be built on a slope.";
	}
	if (!ribi_t::is_single(d)) {
		// Beside a platform's last tile, too: the way goes on into the stop.
		return "A depot is built where its way ends, not where the way goes on.";
	}
	// The test above leaves one direction, so the final 0 stands for south. A way that leaves the
	// tile to the east gives layout 1, and adjust_layout() then fits the number to the building.
	const uint8 layout = d == ribi_t::north ? 2 : d == ribi_t::west ? 3 : d == ribi_t::east ? 1 : 0;
	depot_t *depot = new_depot(gr->get_pos(), player, desc->get_tile(desc->adjust_layout(layout), 0, 0));
	if (!depot) {
		return "Unknown depot object";
	}
	// A cursor on the tile is taken off before the depot is added. It is flagged as off the map
	// but not deleted here.
	if (obj_t *cursor = gr->suche_obj(obj_t::zeiger)) {
		gr->obj_remove(cursor);
		cursor->set_flag(obj_t::not_on_map);
	}
	// The depot was created before it had a place on the tile; when the tile refuses it, it has to
	// be deleted here, and nothing has been booked yet.
	if (!gr->obj_add(depot)) {
		depot->set_flag(obj_t::not_on_map);
		delete depot;
		return "Cannot built depot here!";
	}
	depot->calc_image();
	gr->calc_image();
	player_t::book_construction_costs(
	    player, -desc->get_price(world->get_settings()), pos.get_2d(), desc->get_finance_waytype());
	// Just the machine on which the active player built by hand changes its tool; scripts and
	// other machines in a network game keep theirs.
	if ((flags & WFL_LOCAL) && !(flags & WFL_SCRIPT) && player == world->get_active_player()) {
		select_query_tool(player);
	}
	return nullptr;
}

// Without a player, or for the public service, nothing is built and no error is reported.
const char *tool_build_depot_t::work(player_t *player, koord3d pos)
{
	if (!player || player->is_public_service()) {
		return nullptr;
	}
	const building_desc_t *desc = get_desc();
	if (!desc) {
		return "Unknown depot object";
	}
	const waytype_t wt = waytype_t(desc->extra_data);
	switch (wt) {
	case road_wt:
	case track_wt:
	case water_wt:
	case maglev_wt:
	case narrowgauge_wt:
	case air_wt:
		return tool_depot_aux(player, pos, desc, wt);
	case tram_wt:
		// A tram depot stands on any track.
		return tool_depot_aux(player, pos, desc, track_wt);
	case monorail_wt: {
		const char *error = tool_depot_aux(player, pos, desc, monorail_wt);
		const building_desc_t *foundation = hausbauer_t::elevated_foundation_desc;
		const karte_t *world = karte_t::world;
		if (!error && foundation) {
			grund_t *surface = world->lookup_kartenboden(pos.get_2d());
			const grund_t *gr = world->lookup(pos);
			// The foundation is built after the depot succeeded, and just where the track runs
			// exactly one level above untouched ground: with the surface at height 2 and the depot
			// at 3 it is built, with the surface at 1 it is not. A depot on the surface itself
			// gets none.
			if (surface && gr && gr != surface && gr->get_hoehe() == surface->get_hoehe() + 1 && surface->ist_natur()) {
				hausbauer_t::build(player, surface->get_pos(), 0, foundation);
			}
		}
		return error;
	}
	default:
		dbg->warning("tool_build_depot()", "called with unknown desc %s", desc->get_name());
		return "Unknown depot object";
	}
}
