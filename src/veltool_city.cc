/*
 * Founds a town, changes the size of the nearest one and hands a city house to a new owner, each
 * for one map position. The methods share no state of their own: they read prices and the city
 * list from karte_t::world, and the size change takes its number from default_param. A work()
 * answers null when it has run through and a text when it stops early. Founding can still fail
 * after the city object exists, so the city joins the world only once it has buildings.
 */
#include "veltool_city.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bauer/hausbauer.h"
#include "boden/grund.h"
#include "dataobj/translator.h"
#include "gui/minimap.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "utils/velstring.h"
#include "velcity.h"
#include "veldebug.h"
#include "velplan.h"
#include "velworld.h"

namespace {

/// Citizens one use of the city-size tool adds or takes.
constexpr sint32 MAX_CITY_SIZE_CHANGE = 1000;

} // namespace

const char *tool_add_city_t::get_tooltip(const player_t *) const
{
	// The price is kept as a negative number of hundredths: -50000 is shown as 500.
	const std::string cost = money_to_string(double(-karte_t::world->get_settings().cost_found_city) / 100.0);
	snprintf(toolstr, sizeof(toolstr), "%s, %s", translator::translate("Found new city"), cost.c_str());
	return toolstr;
}

const char *tool_add_city_t::work(player_t *player, koord3d pos)
{
	karte_t *world = karte_t::world;
	const sint64 cost = world->get_settings().cost_found_city;
	if (player && !player->can_afford(cost)) {
		return "Insufficient funds!";
	}
	const koord k = pos.get_2d();
	const grund_t *gr = world->lookup_surface(k);
	if (!gr) {
		return "";
	}
	if (!gr->ist_natur() || gr->get_typ() == grund_t::wasser || gr->get_grund_hang() != slope_t::flat) {
		return "No suitable ground!";
	}
	const uint16 date = (world->get_settings().use_timeline & 1) ? uint16(world->get_current_month()) : 0;
	// Asked before any city exists, so a climate or date without a town hall ends the call with
	// nothing to undo.
	if (!hausbauer_t::get_special(0, building_desc_t::townhall, date, false, world->access(k)->get_climate())) {
		return "No suitable ground!";
	}
	const uint8 first = gr->get_first_obj_index();
	// The index is tested against the list's top because bare ground may hold no object at all; an
	// object of another type turns into null through the cast.
	const auto *gb =
	    first < gr->get_objlist().get_top() ? dynamic_cast<const gebaeude_t *>(gr->obj_bei(first)) : nullptr;
	if (gb && gb->is_townhall()) {
		dbg->warning("tool_add_city()", "Already a city here");
		return "Tile not empty.";
	}
	// Whole-number division twice: a mean of 1600 gives 1440, then 144 citizens.
	const sint32 citizens = sint32(world->get_settings().mean_citizen_count * 9 / 10) / 10;
	auto *city = new stadt_t(world->get_public_player(), k, citizens);
	// No buildings means the constructor could not place the town; the object is not in the
	// world's list yet, so deleting it here is enough.
	if (city->get_buildings().empty()) {
		delete city;
		return "No suitable ground!";
	}
	world->add_city(city);
	city->finish_rd();
	city->verbinde_fabriken();
	player_t::book_construction_costs(player, cost, k, ignore_wt);
	// The town's area and roads show on an open map at once.
	if (minimap_t::is_visible) {
		minimap_t::get_instance()->calc_map();
	}
	return nullptr;
}

const char *tool_change_city_size_t::get_tooltip(const player_t *) const
{
	return translator::translate(default_param && atoi(default_param) < 0 ? "Shrink city" : "Grow city");
}

bool tool_change_city_size_t::init(player_t *)
{
	// Borrows the cursor of another general tool: "1" takes entry 2, while "-1" or no parameter
	// takes entry 3.
	const uint32 other = default_param && atoi(default_param) >= 1 ? 2 : 3;
	if (other < general_tool.get_count() && general_tool[other]) {
		cursor = general_tool[other]->cursor;
	}
	return true;
}

const char *tool_change_city_size_t::work(player_t *, koord3d pos)
{
	karte_t *world = karte_t::world;
	stadt_t *city = world->find_nearest_city(pos.get_2d());
	if (!city) {
		return "";
	}
	// Each citizen may build, so one command of a player grows a city by a bounded number: the parameter may come
	// from another machine, and every machine runs the growth within one sync step. A script gets its whole change;
	// the server takes that flag from no other machine.
	const sint64 asked = default_param ? strtoll(default_param, nullptr, 10) : 0;
	const sint64 bound = (flags & WFL_SCRIPT) ? INT32_MAX : MAX_CITY_SIZE_CHANGE;
	// With the bound of 1000, "5000" becomes 1000 and "-5000" becomes -1000. The script bound is
	// symmetric too, so the cast to sint32 loses nothing.
	city->change_size(sint32(std::clamp<sint64>(asked, -bound, bound)), false);
	// Cities that already had this one as a target drop it and add it again after the size change;
	// the others stay as they are.
	for (stadt_t *other : world->get_cities()) {
		if (other->get_target_cities().remove(city)) {
			other->add_target_city(city);
		}
	}
	return nullptr;
}

const char *tool_buy_house_t::get_tooltip(const player_t *) const
{
	return translator::translate("Haus kaufen");
}

const char *tool_buy_house_t::work(player_t *player, koord3d pos)
{
	karte_t *world = karte_t::world;
	if (!player || player->is_public_service()) {
		return "";
	}
	const grund_t *gr = world->lookup(pos);
	if (!gr || gr->hat_wege() || gr->is_halt()) {
		return "";
	}
	const auto *gb = static_cast<const gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
	if (!gb || !gb->is_city_building() || !player_t::check_owner(gb->get_owner(), player)) {
		return "Das Feld gehoert\neinem anderen Spieler\n";
	}
	if (gb->get_owner() == player) {
		return "";
	}
	const building_tile_desc_t *tile = gb->get_tile();
	const building_desc_t *desc = tile->building;
	const koord size = desc->get_size(tile->get_layout());
	for (sint16 y = 0; y < size.y; y++) {
		for (sint16 x = 0; x < size.x; x++) {
			const koord3d at = pos + koord3d(x, y, 0);
			const grund_t *g = world->lookup(at);
			auto *b = g ? static_cast<gebaeude_t *>(g->suche_obj(obj_t::gebaeude)) : nullptr;
			// Tiles of the rectangle that hold nothing, another building type or a house the
			// player may not take are passed over, not treated as an error.
			if (!b || b->get_tile()->building != desc || !player_t::check_owner(b->get_owner(), player)) {
				continue;
			}
			// Counted per tile: a setting of 20 and level 3 move 60 of maintenance, and the buyer
			// is booked -60.
			const sint64 m = sint64(world->get_settings().maintenance_building) * desc->level;
			const waytype_t wt = b->get_waytype();
			// The old owner must be read before set_owner replaces it; a house without an owner
			// only adds to the buyer's maintenance.
			if (player_t *old = b->get_owner()) {
				old->add_maintenance(-m, wt);
			}
			player->add_maintenance(m, wt);
			b->set_owner(player);
			player_t::book_construction_costs(player, -m, at.get_2d(), wt);
		}
	}
	return nullptr;
}
