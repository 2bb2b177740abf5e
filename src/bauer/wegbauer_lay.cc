// The laying steps of the way builder: tunnel tiles, roads, track-like ways and power lines along a route.
#include <algorithm>

#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/tunnelboden.h"
#include "boden/wege/strasse.h"
#include "boden/wege/weg.h"
#include "descriptor/tunnel_desc.h"
#include "gui/minimap.h"
#include "obj/crossing.h"
#include "obj/leitung.h"
#include "obj/tunnel.h"
#include "obj/wayobj.h"
#include "player/velplayer.h"
#include "velintr.h"
#include "velplan.h"
#include "velworld.h"

namespace {

/// A way object slower than the way holds the way to its speed.
void cap_by_wayobj(const grund_t *gr, weg_t *w)
{
	if (const wayobj_t *wo = gr->get_wayobj(w->get_waytype()); wo && wo->get_desc()) {
		// Only ever lowers the limit: a way for 160 under a way object for 120 is held to 120,
		// while one for 100 stays at 100. It has to follow set_desc(), which sets the limit
		// afresh.
		if (wo->get_desc()->get_topspeed() < w->get_max_speed()) {
			w->set_max_speed(static_cast<uint16>(wo->get_desc()->get_topspeed()));
		}
	}
}

/// Moves the way to the new descriptor and owner with the maintenance; the larger of the two prices.
sint64 replace_way(weg_t *w, const way_desc_t *desc, player_t *player)
{
	const way_desc_t *old = w->get_desc();
	if (player_t *owner = w->get_owner(); owner && old) {
		owner->add_maintenance(-sint64(old->maintenance), old->get_finance_waytype());
	}
	w->set_desc(desc);
	if (player) {
		player->add_maintenance(desc->maintenance, desc->get_finance_waytype());
	}
	w->set_owner(player);
	return std::max<sint64>(old ? old->get_price() : 0, desc->get_price());
}

} // namespace

// Sets the driving direction of one route tile from its neighbours on the route. It reads the
// road's own mode first, so the mode must be set before the call.
void way_builder_t::update_ribi_mask_oneway(strasse_t *str, uint32 i)
{
	// A road in a mode above one-way has no fixed direction, so an old mask is cleared.
	if (str->get_overtaking_mode() > strasse_t::overtaking_oneway) {
		str->set_ribi_mask_oneway(ribi_t::none);
		return;
	}
	// The road is one-way but was not built as such here, or there is no neighbour to give a
	// direction: its mask stays.
	if ((overtaking_mode != strasse_t::overtaking_oneway && overtaking_mode != strasse_t::overtaking_halt) ||
	    route.get_count() < 2) {
		return;
	}
	// Direction from tile i to route tile j. The first tile has no previous direction and the last
	// no next one; both use none.
	const auto toward = [&](uint32 j) { return ribi_typ_intern(route[j].x - route[i].x, route[j].y - route[i].y); };
	const uint32 last = route.get_count() - 1;
	const ribi_t::ribi previous = i > 0 ? toward(i - 1) : ribi_t::none;
	const ribi_t::ribi next = i < last ? toward(i + 1) : ribi_t::none;
	// The route is stored against the building direction, so the neighbours swap roles and traffic
	// still runs the way the route was meant.
	if (route_reversed) {
		str->update_ribi_mask_oneway(next, previous);
	}
	else {
		str->update_ribi_mask_oneway(previous, next);
	}
}

// Digs missing tunnel tiles and extends or upgrades existing ones. Existing ground that is no
// tunnel is left as it is. The price is collected as a negative sum and booked once on the first
// tile, so the route must not be empty, which build() ensures.
bool way_builder_t::build_tunnel_tile()
{
	karte_t *welt = karte_t::world;
	const waytype_t wt = tunnel_desc->get_waytype();
	const way_desc_t *way_desc = tunnel_desc->get_way_desc();
	// A tunnel without a way of its own gets one found by its waytype and top speed.
	if (!way_desc) {
		way_desc = weg_search(wt, tunnel_desc->get_topspeed(), 0, type_flat);
	}
	sint64 sum = 0;
	const auto set_road = [&](grund_t *gr, uint32 i) {
		if (auto *str = static_cast<strasse_t *>(gr->get_weg(road_wt))) {
			str->set_overtaking_mode(static_cast<strasse_t::overtaking_mode_t>(overtaking_mode));
			update_ribi_mask_oneway(str, i);
			str->set_street_flags(street_flags);
		}
	};
	for (uint32 i = 0; i < route.get_count(); i++) {
		grund_t *gr = welt->lookup(route[i]);
		if (!gr) {
			planquadrat_t *plan = welt->access(route[i].get_2d());
			if (!plan) {
				continue;
			}
			gr = new tunnelboden_t(route[i], slope_t::flat);
			plan->boden_hinzufuegen(gr);
			if (wt == powerline_wt) {
				gr->obj_add(new tunnel_t(route[i], player, tunnel_desc));
				auto *line = new leitung_t(route[i], player);
				line->set_desc(way_desc);
				gr->obj_add(line);
				line->finish_rd();
				// A tunnel tile costs the tunnel's maintenance, added below, so the line's own is
				// taken off the player.
				if (player && way_desc) {
					player->add_maintenance(-sint64(way_desc->maintenance), powerline_wt);
				}
			}
			else {
				weg_t *w = weg_t::alloc(wt);
				if (way_desc) {
					w->set_desc(way_desc);
				}
				gr->neuen_weg_bauen(w, route.get_ribi(i), player);
				gr->obj_add(new tunnel_t(route[i], player, tunnel_desc));
				// The tunnel sets the speed of the way inside it. This follows the descriptor and
				// the building of the way so that it has the last word.
				w->set_max_speed(static_cast<uint16>(tunnel_desc->get_topspeed()));
				if (wt == road_wt) {
					set_road(gr, i);
				}
				if (player && w->get_desc()) {
					player->add_maintenance(-sint64(w->get_desc()->maintenance), w->get_desc()->get_finance_waytype());
				}
			}
			gr->calc_image();
			sum -= tunnel_desc->get_price();
			if (player) {
				player->add_maintenance(tunnel_desc->maintenance, tunnel_desc->get_finance_waytype());
			}
		}
		else if (gr->ist_tunnel()) {
			// On an existing tunnel tile a power line is connected or added, and the tunnel itself
			// is neither replaced nor charged.
			if (wt == powerline_wt) {
				if (leitung_t *line = gr->get_objlist().get_leitung()) {
					line->finish_rd();
					if (player && line->get_desc()) {
						player->add_maintenance(-sint64(line->get_desc()->maintenance), powerline_wt);
					}
				}
				else {
					auto *new_line = new leitung_t(route[i], player);
					new_line->set_desc(way_desc);
					gr->obj_add(new_line);
				}
				continue;
			}
			// The connections are extended even if the faster tunnel is kept below; otherwise the
			// route would be broken at this tile.
			gr->weg_erweitern(wt, route.get_ribi(i));
			auto *tu = static_cast<tunnel_t *>(gr->suche_obj(obj_t::tunnel));
			assert(tu && "tunnel");
			if (!(keep_existing_faster_ways && tu->get_desc()->get_topspeed() >= tunnel_desc->get_topspeed())) {
				if (player) {
					// The old maintenance is taken off before the tunnel changes its descriptor,
					// from which the amount is read.
					player->add_maintenance(
					    -sint64(tu->get_desc()->maintenance), tu->get_desc()->get_finance_waytype());
					player->add_maintenance(tunnel_desc->maintenance, tunnel_desc->get_finance_waytype());
				}
				tu->set_desc(tunnel_desc);
				if (weg_t *w = gr->get_weg(wt)) {
					if (way_desc) {
						w->set_desc(way_desc);
					}
					// The order matters: the descriptor sets a limit, the tunnel's speed replaces
					// it, and a slower way object may then lower it.
					w->set_max_speed(static_cast<uint16>(tunnel_desc->get_topspeed()));
					if (wt == road_wt) {
						auto *str = static_cast<strasse_t *>(w);
						str->set_overtaking_mode(static_cast<strasse_t::overtaking_mode_t>(overtaking_mode));
						str->set_street_flags(street_flags);
					}
					cap_by_wayobj(gr, w);
					gr->calc_image();
					w->count_sign();
				}
				sum -= tunnel_desc->get_price();
			}
			// Also done for a kept tunnel, as its road may have gained a connection.
			if (wt == road_wt) {
				if (auto *str = static_cast<strasse_t *>(gr->get_weg(road_wt))) {
					update_ribi_mask_oneway(str, i);
				}
			}
		}
	}
	player_t::book_construction_costs(player, sum, route[0].get_2d(), wt);
	return true;
}

// Lays new road or upgrades existing road along the route, and books the cost tile by tile. Every
// existing road is at least connected to the route, even where its descriptor stays.
void way_builder_t::build_road()
{
	karte_t *welt = karte_t::world;
	const bool city_road = build_sidewalk && (!player || player->is_public_service());
	// A road with sidewalk built by nobody or by the public service belongs to no player. The
	// builder's own player is cleared, so the crossing step that follows also works with ownerless
	// ways.
	if (city_road) {
		player = nullptr;
	}
	if (player) {
		player->init_undo(road_wt, static_cast<uint16>(route.get_count()));
	}
	const auto mode = static_cast<strasse_t::overtaking_mode_t>(overtaking_mode);
	for (uint32 i = 0; i < route.get_count(); i++) {
		if (i % 4 == 0) {
			interrupt_check("way_builder_t::build_road()");
		}
		grund_t *gr = welt->lookup(route[i]);
		if (!gr) {
			continue;
		}
		const ribi_t::ribi ribi = route.get_short_ribi(i);
		// False means that the ground had no road yet; in that case the new one is created below.
		const bool extended = gr->weg_erweitern(road_wt, ribi);
		auto *str = static_cast<strasse_t *>(gr->get_weg(road_wt));
		// Bridges and tunnels keep their descriptor, since it belongs to the structure; only mode,
		// direction and flags follow the new road.
		if (gr->ist_bruecke() || gr->ist_tunnel()) {
			if (str) {
				str->set_overtaking_mode(mode);
				update_ribi_mask_oneway(str, i);
				str->set_street_flags(street_flags);
			}
			continue;
		}
		sint64 cost = 0;
		if (!extended) {
			str = new strasse_t();
			str->set_gehweg(city_road);
			str->set_desc(desc);
			str->set_overtaking_mode(mode);
			str->set_street_flags(street_flags);
			cost = desc->get_price() + gr->neuen_weg_bauen(str, ribi, player);
			if (player) {
				player->add_undo(route[i]);
			}
		}
		else if (gr->get_typ() == grund_t::monorailboden && !(bautyp & elevated_flag)) {
			str->set_overtaking_mode(mode);
			str->set_street_flags(street_flags);
		}
		else {
			// A road stays if nothing would change, if a keep option covers it, or if
			// is_deletable() returns something for this player. Only a strictly faster road counts
			// as faster: one of equal speed but another kind is replaced.
			const bool keep = (str->get_desc() == desc && str->get_overtaking_mode() == mode &&
			                      str->get_street_flags() == street_flags) ||
			    keep_existing_ways || (keep_city_roads && str->hat_gehweg()) ||
			    (keep_existing_faster_ways && str->get_desc() &&
			        str->get_desc()->get_topspeed() > desc->get_topspeed()) ||
			    (player && str->is_deletable(player));
			if (!keep) {
				// The sidewalk first, so that the new descriptor sets the speed limit that goes with it.
				str->set_gehweg(city_road);
				cost = replace_way(str, desc, player);
				str->set_overtaking_mode(mode);
				str->set_street_flags(street_flags);
				cap_by_wayobj(gr, str);
				str->count_sign();
			}
		}
		// Comes after all branches because it reads the mode that the road ended up with. A kept
		// road books a cost of zero.
		update_ribi_mask_oneway(str, i);
		gr->calc_image();
		// A replaced way changes no object, so the open map would not hear of its new owner or speed.
		minimap_t::get_instance()->calc_map_pixel(route[i].get_2d());
		player_t::book_construction_costs(player, -cost, route[i].get_2d(), road_wt);
	}
}

// Lays rails, canals, runways and the like. Tiles of open water are skipped, as they need no way.
// Existing ways are connected first and then kept or replaced.
void way_builder_t::build_track()
{
	if (route.get_count() < 2) {
		return;
	}
	karte_t *welt = karte_t::world;
	const waytype_t wt = desc->get_waytype();
	if (player) {
		player->init_undo(wt, static_cast<uint16>(route.get_count()));
	}
	for (uint32 i = 0; i < route.get_count(); i++) {
		grund_t *gr = welt->lookup(route[i]);
		if (!gr || gr->is_water()) {
			continue;
		}
		const ribi_t::ribi ribi = route.get_short_ribi(i);
		const bool extended = gr->weg_erweitern(wt, ribi);
		// A bridge or tunnel already carrying this kind of way first only needed the connection
		// made above.
		if ((gr->ist_bruecke() || gr->ist_tunnel()) && gr->hat_wege() &&
		    static_cast<const weg_t *>(gr->obj_bei(0))->get_waytype() == wt) {
			continue;
		}
		sint64 cost = 0;
		if (!extended) {
			weg_t *w = weg_t::alloc(wt);
			w->set_desc(desc);
			cost = desc->get_price() + gr->neuen_weg_bauen(w, ribi, player);
			// A new canal opens towards adjacent open water. On a slope only the two directions
			// along it are allowed; on flat ground all four are tried.
			if (wt == water_wt) {
				const slope_t::type slope = gr->get_weg_hang();
				const ribi_t::ribi allowed = slope == slope_t::flat ? ribi_t::all : ribi_t::doppelr[ribi_type(slope)];
				for (const ribi_t::ribi d : ribi_t::nsew) {
					grund_t *next = nullptr;
					if ((allowed & d) && gr->get_neighbour(next, invalid_wt, d) && next->is_water()) {
						gr->weg_erweitern(water_wt, d);
						next->calc_image();
					}
				}
			}
			if (player) {
				player->add_undo(route[i]);
			}
		}
		else {
			weg_t *w = gr->get_weg(wt);
			const way_desc_t *old = w->get_desc();
			const bool tram_in_road =
			    gr->has_two_ways() && desc->get_styp() == type_flat && old && old->get_styp() == type_tram;
			// Kept are the same way, a tram track in a road, ways covered by the keep options, and
			// the way on an elevated ground met by a route that is not elevated. Only a strictly
			// faster way counts as faster.
			bool keep = old == desc || tram_in_road || keep_existing_ways ||
			    (keep_existing_faster_ways && old && old->get_topspeed() > desc->get_topspeed()) ||
			    (gr->get_typ() == grund_t::monorailboden && !(bautyp & elevated_flag) &&
			        static_cast<const weg_t *>(gr->obj_bei(0))->get_waytype() == wt);
			weg_t *crossed = nullptr;
			// A tram track replaces a normal track that crosses another way. Tram and road share
			// the tile, so the crossing object goes.
			if (gr->has_two_ways() && desc->get_styp() == type_tram && (!old || old->get_styp() != type_tram)) {
				if (obj_t *cr = gr->get_objlist().suche(obj_t::crossing, 2)) {
					cr->mark_image_dirty(cr->get_image(), 0);
					cr->cleanup(player);
					delete cr;
				}
				auto *first = static_cast<weg_t *>(gr->obj_bei(0));
				// Setting the same descriptor again gives the way back its own speed limit.
				first->set_desc(first->get_desc());
				crossed = first == w ? static_cast<weg_t *>(gr->obj_bei(1)) : first;
				// Overrides the keep options: with the crossing gone, the track must become a tram
				// track.
				keep = false;
			}
			if (!keep) {
				cost = replace_way(w, desc, player);
				cap_by_wayobj(gr, w);
				w->count_sign();
			}
			// Counted once the track is a tram track, which makes no crossing: both ways lose the flag.
			if (crossed) {
				crossed->count_sign();
			}
		}
		gr->calc_image();
		minimap_t::get_instance()->calc_map_pixel(route[i].get_2d());
		// Booked under the descriptor's finance type, which can differ from the waytype of the
		// way.
		player_t::book_construction_costs(player, -cost, route[i].get_2d(), desc->get_finance_waytype());
		if (i % 4 == 0) {
			interrupt_check("way_builder_t::build_track()");
		}
	}
}

// Lays a line on every route tile that has ground. A replaced line costs just the new price,
// unlike a replaced way, which costs the dearer of the two.
void way_builder_t::build_powerline()
{
	if (route.empty()) {
		return;
	}
	karte_t *welt = karte_t::world;
	if (player) {
		player->init_undo(powerline_wt, static_cast<uint16>(route.get_count()));
	}
	for (uint32 i = 0; i < route.get_count(); i++) {
		grund_t *gr = welt->lookup(route[i]);
		if (!gr) {
			continue;
		}
		leitung_t *line = gr->get_objlist().get_leitung();
		bool lay = true;
		if (line) {
			// A line at least as fast is kept and costs nothing; equal speed is enough here,
			// unlike for roads and tracks.
			if (keep_existing_faster_ways && line->get_desc() &&
			    line->get_desc()->get_topspeed() >= desc->get_topspeed()) {
				lay = false;
			}
			else if (player_t *owner = line->get_owner(); owner && line->get_desc()) {
				// Has to happen before set_desc() below, while the old descriptor still gives the
				// amount.
				owner->add_maintenance(-sint64(line->get_desc()->maintenance), powerline_wt);
			}
		}
		else {
			if (gr->ist_natur()) {
				player_t::book_construction_costs(player, -gr->remove_trees(), route[i].get_2d(), powerline_wt);
			}
			line = new leitung_t(route[i], player);
			gr->obj_add(line);
			if (player) {
				player->add_undo(route[i]);
			}
		}
		if (lay) {
			line->set_desc(desc);
			player_t::book_construction_costs(player, -desc->get_price(), route[i].get_2d(), powerline_wt);
			// Comes once the line stands on its tile and has its descriptor.
			line->finish_rd();
			minimap_t::get_instance()->calc_map_pixel(route[i].get_2d());
		}
		if (i % 4 == 0) {
			interrupt_check("way_builder_t::build_powerline()");
		}
	}
}
