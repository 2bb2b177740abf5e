// The city's growth attempt and its roads: laying a road tile with its connections and bridges over water, and
// taking over the roads next to new houses.
#include <cstdlib>
#include <cstring>

#include "bauer/brueckenbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "descriptor/bridge_desc.h"
#include "descriptor/way_desc.h"
#include "gui/minimap.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "veldebug.h"
#include "velintr.h"
#include "velplan.h"
#include "velworld.h"

namespace {

/// South, east, north, west, then the diagonals.
constexpr koord neighbors[8] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// A null road, or a way that is no strasse_t, gives false, because dynamic_cast then yields null.
// Callers can therefore pass the result of get_weg() unchecked.
bool avoids_city(const weg_t *road)
{
	const auto *str = dynamic_cast<const strasse_t *>(road);
	return str && (str->get_street_flags() & strasse_t::AVOID_CITYROAD);
}

/// The building standing on a road tile (a stop), or null.
const gebaeude_t *building_on(const grund_t *gr)
{
	return static_cast<const gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
}

} // namespace

// One attempt draws one site and does at most one thing there: lay a road, else build a house,
// else perhaps renovate. A matching rule ends the attempt even when build_road() then refuses the
// tile, as its result is not read.
void stadt_t::build()
{
	karte_t *world = karte_t::world;
	// The area changes far less often than a growing city draws a site in it.
	const uint16 w = uint16(bounds_max.x + 2 - bounds_min.x), h = uint16(bounds_max.y + 2 - bounds_min.y);
	if (site_bound_x.max != w) [[unlikely]] {
		site_bound_x = velrand_bound_t(w);
	}
	if (site_bound_y.max != h) [[unlikely]] {
		site_bound_y = velrand_bound_t(h);
	}
	// With bounds from 10 to 20 the width is 12, so the draw gives 0 to 11 and the site lies at 9
	// to 20.
	const koord k = koord::koord_random(site_bound_x, site_bound_y) + bounds_min - koord(1, 1);
	const koord size = world->get_size();
	// The site needs a neighbour on every side: on a map 64 wide, x runs from 1 to 62. A site
	// outside is not drawn again, and the unchecked access below relies on this test.
	if (k.x < 1 || k.y < 1 || k.x + 1 >= size.x || k.y + 1 >= size.y) {
		return;
	}
	// A square within the map, which is there when the map has a size.
	const grund_t *gr = world->access_nocheck(k)->get_kartenboden();
	if (!gr) {
		return;
	}
	if (gr->ist_natur()) {
		// Nearly every call of a growing city draws its chances here and builds nothing, so the rules are tried
		// without the bookkeeping of bewerte_strasse() and bewerte_haus().
		const int rule = search_site_rules(k);
		// Road rules go first, and house rules are tried only when none of them holds. After a
		// road match best_haus therefore keeps its earlier value.
		best_strasse = {rule == 1 ? 1 : 0, k};
		if (rule == 1) {
			build_road(k, nullptr, false);
			interrupt_check("stadt_t::build");
			return;
		}
		best_haus = {rule == 2 ? 1 : 0, k};
		if (rule == 2) {
			build_city_building(k);
			interrupt_check("stadt_t::build");
			return;
		}
	}
	// With 25 percent, draws of 0 to 25 go on and 26 to 99 stop. A negative percentage is raised
	// to 0 before the cast, which would otherwise turn it into a huge number that every draw
	// passes.
	if (buildings.empty() || velrand(100) > uint32(std::max(renovation_percentage, 0))) {
		return;
	}
	// The same building may be drawn more than once, and after four that fail the owner check the
	// attempt ends without a renovation.
	for (int i = 0; i < 4; i++) {
		gebaeude_t *gb = buildings[velrand(buildings.get_count())];
		if (player_t::check_owner(gb->get_owner(), nullptr)) {
			renovate_city_building(gb);
			break;
		}
	}
	interrupt_check("stadt_t::build");
}

koord stadt_t::get_zufallspunkt()
{
	if (buildings.empty()) {
		return koord(0, 0);
	}
	gebaeude_t *gb = pick_any_weighted(buildings);
	const koord k = gb->get_pos().get_2d();
	if (!karte_t::world->is_within_limits(k)) {
		dbg->error("stadt_t::get_zufallspunkt()", "illegal building in city list of %s: %p removing!", name.c_str(),
		    static_cast<void *>(gb));
		// Taken off the list so that later picks cannot meet it again; the building itself is not
		// deleted here. The caller gets (0, 0), the same answer as for a city without buildings.
		buildings.remove(gb);
		return koord(0, 0);
	}
	return k;
}

// First the tile is checked and levelled if needed, then the joinable directions are collected,
// and only then are roads changed. Unless forced, a road needs at least one neighbouring road to
// join. A result of false does not mean that nothing changed, since the ground may already have
// been levelled.
bool stadt_t::build_road(koord k, player_t *player, bool forced)
{
	karte_t *world = karte_t::world;
	grund_t *bd = world->lookup_surface(k);
	if (!bd || bd->get_typ() != grund_t::boden) {
		return false;
	}
	if (bd->hat_wege() && !bd->hat_weg(road_wt) && !bd->hat_weg(track_wt)) {
		return false;
	}
	if (bd->kann_alle_obj_entfernen(nullptr)) {
		return false;
	}
	if (avoids_city(bd->get_weg(road_wt))) {
		return false;
	}
	const way_desc_t *city_road = world->get_city_road();
	if (!city_road) {
		return false;
	}
	if (!slope_t::is_way(bd->get_grund_hang())) {
		// The climate is kept from before the levelling, because a tile that turns into water has
		// to get it back when it is made land again.
		const climate cl = world->access(k)->get_climate();
		const sint8 h = bd->get_hoehe();
		if (world->can_flatten_tile(nullptr, k, sint8(h + 1), true)) {
			world->flatten_tile(nullptr, k, sint8(h + 1), true);
		}
		else if (world->get_water_hgt(k) >= h) {
			return false;
		}
		else if (world->can_flatten_tile(nullptr, k, h)) {
			world->flatten_tile(nullptr, k, h);
		}
		else {
			return false;
		}
		// Changing the terrain can replace the ground object, so the old pointer must not be used
		// any further.
		bd = world->lookup_surface(k);
		if (bd && bd->get_typ() == grund_t::wasser) {
			world->set_water_hgt(k, sint8(h - 1));
			world->access(k)->correct_water();
			world->set_climate(k, cl, true);
			bd = world->lookup_surface(k);
		}
		if (!bd || bd->get_typ() != grund_t::boden) {
			return false;
		}
	}
	// On a slope the road can only run up and down: a slope facing north allows north and south.
	ribi_t::ribi allowed =
	    bd->get_grund_hang() == slope_t::flat ? ribi_t::all : ribi_t::doppelr[ribi_type(bd->get_weg_hang())];
	if (const gebaeude_t *gb = building_on(bd); gb && gb->get_tile()) {
		const building_desc_t *desc = gb->get_tile()->building;
		const uint8 layout = gb->get_tile()->get_layout();
		// A building with four layouts opens to one side only, others are passed through along an
		// axis. Layout 5 of eight, for example, uses table entry 5 & 1 = 1 and its opposite.
		if (desc->layouts == 4) {
			allowed = ribi_t::layout_to_ribi[layout & 3];
		}
		else if (desc->layouts != 0) {
			allowed = ribi_t::doppelr[ribi_t::layout_to_ribi[layout & 1]];
		}
		else {
			dbg->error("stadt_t::build_road()", "building on road with not directions at %i,%i?!?", k.x, k.y);
		}
	}
	if (const weg_t *track = bd->get_weg(track_wt); track && track->get_desc()->get_styp() != type_tram) {
		const ribi_t::ribi r = track->get_ribi_unmasked();
		if (!ribi_t::is_straight(r)) {
			return false;
		}
		// A road crosses a railway only at a right angle, so a track from north to south leaves
		// east and west.
		allowed &= ribi_t::ribi(~ribi_t::doppelr[r]);
	}
	way_builder_t checker(nullptr);
	checker.init_builder(way_builder_t::strasse | way_builder_t::terraform_flag, city_road);
	ribi_t::ribi connection = ribi_t::none;
	for (int i = 0; i < 4; i++) {
		const ribi_t::ribi d = ribi_t::nsew[i];
		if (!(allowed & d)) {
			continue;
		}
		grund_t *bd2 = nullptr;
		// The last test drops decks and tunnel floors that are not the surface, since the loop
		// that extends the roads finds its tiles again with lookup_surface().
		if (!bd->get_neighbour(bd2, invalid_wt, d) || bd2->get_typ() == grund_t::fundament ||
		    bd2->get_typ() == grund_t::wasser || bd2 != world->lookup_surface(bd2->get_pos().get_2d())) {
			continue;
		}
		if (bd2->ist_tunnel() && d != ribi_type(bd2->get_grund_hang())) {
			continue;
		}
		if (bd2->ist_bruecke()) {
			const bool fits = bd2->get_grund_hang() != slope_t::flat
			    ? ribi_t::backward(d) == ribi_type(bd2->get_grund_hang())
			    : d == ribi_type(bd2->get_weg_hang());
			if (!fits) {
				continue;
			}
		}
		const weg_t *road2 = bd2->get_weg(road_wt);
		if (!road2 || avoids_city(road2)) {
			continue;
		}
		if (const gebaeude_t *gb = building_on(bd2); gb && gb->get_tile()) {
			const building_desc_t *desc = gb->get_tile()->building;
			const uint8 layout = gb->get_tile()->get_layout();
			bool fits = false;
			if (desc->layouts == 2 || desc->layouts == 8 || desc->layouts == 16) {
				fits = ribi_t::doppelr[ribi_t::layout_to_ribi[layout & 1]] & d;
			}
			else if (desc->layouts == 4) {
				// The one open side must face back to this tile: going north, the stop has to open
				// to the south.
				fits = ribi_t::backward(ribi_t::layout_to_ribi[layout & 3]) == d;
			}
			else {
				dbg->error("stadt_t::build_road()", "building on road with not directions at %i,%i?!?", k.x, k.y);
			}
			if (!fits) {
				continue;
			}
		}
		else if (bd2->get_depot() || !checker.check_slope(bd, bd2)) {
			continue;
		}
		connection |= d;
	}
	// Without a connection this loop touches nothing, so the refusal below leaves the neighbours
	// as they were.
	for (int i = 0; i < 4; i++) {
		const ribi_t::ribi d = ribi_t::nsew[i];
		if (connection & d) {
			grund_t *bd2 = world->lookup_surface(k + koord::nsew[i]);
			if (bd2 && bd2->weg_erweitern(road_wt, ribi_t::backward(d))) {
				bd2->calc_image();
				bd2->set_flag(grund_t::dirty);
			}
		}
	}
	if (connection == ribi_t::none && !forced) {
		return false;
	}
	// A road already here only gains directions and keeps its type and owner; player matters for a
	// new road alone.
	if (bd->hat_weg(road_wt)) {
		bd->weg_erweitern(road_wt, connection);
	}
	else {
		auto *road = new strasse_t();
		road->set_desc(city_road);
		road->set_gehweg(true);
		road->set_overtaking_mode(strasse_t::overtaking_twoway);
		bd->neuen_weg_bauen(road, connection, player);
	}
	bd->calc_image();
	if (!ribi_t::is_single(connection)) {
		return true;
	}
	// A dead end that points at water or a river may go on over a bridge.
	const koord zv = koord::from_ribi[ribi_t::backward(connection)];
	const grund_t *ahead = world->lookup_surface(k + zv);
	const weg_t *river = ahead ? ahead->get_weg(water_wt) : nullptr;
	if (!ahead || !(ahead->get_typ() == grund_t::wasser || (river && river->get_desc()->get_styp() == type_all))) {
		return true;
	}
	const uint16 date = choice_date();
	const bridge_desc_t *bridge = bridge_builder_t::find_bridge(road_wt, city_road->get_topspeed(), date);
	if (!bridge) {
		// The road tile is already laid here.
		return false;
	}
	const char *msg = nullptr;
	sint8 deck_offset = 0;
	// The computer players' lower ends are taken when no end is found or only a far one.
	const auto find_end = [&]() {
		msg = nullptr;
		koord3d end =
		    bridge_builder_t::find_end_pos(nullptr, bd->get_pos(), zv, bridge, msg, deck_offset, false, 0, false);
		if (msg || koord_distance(end.get_2d(), k) >= 4) {
			msg = nullptr;
			end = bridge_builder_t::find_end_pos(nullptr, bd->get_pos(), zv, bridge, msg, deck_offset, true, 0, false);
		}
		return end;
	};
	koord3d end = find_end();
	// Raising the start cannot shorten a bridge, so that message is left out. It is recognised by
	// its exact text, line break included, which has to stay the same as in the bridge builder.
	if (msg && *msg && strcmp(msg, "Bridge is too long for this type!\n") != 0 &&
	    bd->get_weg_hang() != slope_t::flat) {
		// A sloped end reaches no bank above its top: the road is raised flat there to start the bridge higher.
		const sint8 old_height = bd->get_hoehe();
		const slope_t::type old_slope = bd->get_grund_hang();
		const auto place = [bd](sint8 height, slope_t::type slope) {
			bd->set_hoehe(height);
			bd->set_grund_hang(slope);
			// The objects hold their own positions and must follow the tile to its new height.
			for (uint8 i = 0; i < bd->get_objlist().get_top(); i++) {
				obj_t *obj = bd->obj_bei(i);
				obj->set_pos(bd->get_pos());
				obj->set_flag(obj_t::dirty);
			}
		};
		// The new height is that of the slope's top: from height 3, a single slope gives 4 and a
		// double one 5.
		place(sint8(old_height + (slope_t::is_doubles(old_slope) ? 2 : 1)), slope_t::flat);
		end = find_end();
		if ((!msg || !*msg) && end != koord3d::invalid && koord_distance(end.get_2d(), k) < 6) {
			for (const koord d : {koord(0, 1), koord(1, 0), koord(1, 1)}) {
				if (grund_t *gr = world->lookup_surface(k + d)) {
					if (gr->ist_tunnel() || gr->ist_bruecke() || gr->is_water()) {
						gr->calc_image();
					}
					else {
						gr->calc_back_image(gr->get_disp_height(), gr->get_disp_slope());
					}
				}
			}
			bd->calc_image();
			bd->set_flag(grund_t::dirty);
		}
		else {
			// Height and slope go back together, or the tile would stay raised without a bridge.
			place(old_height, old_slope);
		}
	}
	if (msg && *msg) {
		return true;
	}
	// From (10, 10) heading (0, -1) with the end at (10, 7), this is (10, 6).
	const koord beyond = end.get_2d() + zv;
	if (koord_distance(end.get_2d(), k) <= 5 && world->is_within_limits(beyond)) {
		bridge_builder_t::build_bridge(
		    nullptr, bd->get_pos(), end, zv, deck_offset, bridge, city_road, strasse_t::overtaking_twoway, 0);
		// This call may itself end at water and build a further bridge.
		build_road(beyond, nullptr, false);
		const uint32 count = buildings.get_count();
		for (const koord n : koord::neighbours) {
			if (world->is_within_limits(beyond + n)) {
				build_city_building(beyond + n);
				// A changed count shows that a house was built, and one is enough.
				if (buildings.get_count() != count) {
					break;
				}
			}
		}
	}
	return true;
}

// Changes at most one road per call, trying the straight neighbours before the diagonal ones, and
// returns whether it did. Roads that already have the sidewalk and the city's type are passed
// over, so repeated calls reach the others.
bool update_city_street(koord k)
{
	karte_t *world = karte_t::world;
	const way_desc_t *city_road = world->get_city_road();
	if (!city_road) {
		return false;
	}
	for (const koord n : neighbors) {
		grund_t *gr = world->lookup_surface(k + n);
		auto *road = gr ? static_cast<strasse_t *>(gr->get_weg(road_wt)) : nullptr;
		// A road on a bridge or in a tunnel keeps the speed and owner of its bridge or tunnel, which a load gives it.
		if (!road || gr->ist_bruecke() || gr->ist_tunnel() || avoids_city(road) ||
		    (road->hat_gehweg() && road->get_desc() == city_road)) {
			continue;
		}
		// The upkeep must be taken off the owner's account before the owner and the type are
		// changed, since it is worked out from both.
		if (player_t *owner = road->get_owner()) {
			owner->add_maintenance(-road->get_desc()->maintenance, road_wt);
			road->set_owner(nullptr);
		}
		road->set_gehweg(true);
		road->set_desc(city_road);
		gr->calc_image();
		minimap_t::get_instance()->calc_map_pixel(k + n);
		return true;
	}
	return false;
}
