/*
 * Recognises bridge ends and takes whole bridges away. remove() first spreads from the given tile
 * over connected bridge grounds and sorts them into decks and ends; every refusal comes in this
 * phase, while the map is still untouched. It then deletes the decks with their pillars, and after
 * them turns the ends back into plain ground with their ways cut back. The order matters, because
 * the deck phase still consults the list of ends.
 */
#include "bauer/brueckenbauer.h"
#include "boden/boden.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/marker.h"
#include "gui/minimap.h"
#include "obj/bruecke.h"
#include "obj/leitung.h"
#include "tpl/slist_tpl.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velobj.h"
#include "velplan.h"
#include "velworld.h"

namespace {

constexpr ribi_t::ribi nsew[4] = {ribi_t::north, ribi_t::south, ribi_t::east, ribi_t::west};

/// The neighbour's way of the type loses its direction back; a way left without any goes with everything on it,
/// and so does an elevated ground left empty.
void cut_connection(player_t *player, grund_t *to, waytype_t wt, ribi_t::ribi back)
{
	weg_t *way = to->get_weg(wt);
	if (!way) {
		return;
	}
	// Only the direction towards the bridge goes; a way that leads elsewhere as well survives with
	// a new image.
	way->remove_ribi(back);
	if (way->get_ribi_unmasked() != ribi_t::none) {
		way->calc_image();
		return;
	}
	to->remove_everything_from_way(player, wt, ribi_t::none);
	if (to->get_weg(wt)) {
		to->weg_entfernen(wt, true);
	}
	// The ground is deleted here, so a caller must not touch its pointer after the call.
	if (to->get_typ() == grund_t::monorailboden && !to->hat_wege()) {
		karte_t::world->access(to->get_pos().get_2d())->boden_entfernen(to);
		delete to;
	}
}

bool is_bridge_ground(const grund_t *gr)
{
	// Null counts as no bridge, so lookups that found nothing can be passed straight in.
	return gr && gr->get_typ() == grund_t::brueckenboden;
}

} // namespace

bool bridge_builder_t::is_start_of_bridge(const grund_t *gr)
{
	if (!is_bridge_ground(gr)) {
		return false;
	}
	// A bridge ground that is also the tile's surface is a ramp, and so an end.
	if (gr->ist_karten_boden()) {
		return true;
	}
	const waytype_t wt = gr->get_objlist().get_leitung() ? powerline_wt
	    : gr->obj_bei(0)                                 ? gr->obj_bei(0)->get_waytype()
	                                                     : invalid_wt;
	const ribi_t::ribi dirs =
	    wt == powerline_wt ? gr->get_objlist().get_leitung()->get_ribi() : gr->get_weg_ribi_unmasked(wt);
	// A raised deck is an end where its way or line leads to a ground of the same height that is
	// no bridge: a deck at height 3 leading east to an elevated way at height 3 counts. The plan
	// is null beyond the edge of the map.
	for (const ribi_t::ribi r : nsew) {
		if (!(dirs & r)) {
			continue;
		}
		const planquadrat_t *plan = karte_t::world->access(gr->get_pos().get_2d() + koord::from_ribi[r]);
		const grund_t *next = plan ? plan->get_boden_in_hoehe(gr->get_hoehe()) : nullptr;
		if (next && !is_bridge_ground(next)) {
			return true;
		}
	}
	return false;
}

const char *bridge_builder_t::remove(player_t *player, koord3d pos, waytype_t wt)
{
	karte_t *welt = karte_t::world;
	marker_t &marker = marker_t::instance(welt->get_size().x, welt->get_size().y);
	// A power line is no way, so neighbours are asked for without a way type; the bridge's own
	// type is tested further down instead.
	const waytype_t neighbour_wt = wt == powerline_wt ? invalid_wt : wt;
	slist_tpl<koord3d> open, decks, ends;
	grund_t *first = welt->lookup(pos);
	if (!first) {
		return "Die Bruecke ist nicht frei!\n";
	}
	// Tiles are marked as they are queued, so none is queued twice and the search ends.
	marker.mark(first);
	open.insert(pos);
	const koord all(0, 0);
	while (!open.empty()) {
		const koord3d here = open.remove_first();
		grund_t *gr = welt->lookup(here);
		// A null offset with look_all false looks nowhere.
		koord v = all;
		bool look_all = false;
		// A bridge leaves a hillside over its low edge but climbs a ramp on flat ground towards
		// the deck, so the two slopes give opposite signs. With neither slope the direction is
		// unknown and all four are tried.
		if (gr->ist_karten_boden()) {
			if (gr->get_grund_hang() != slope_t::flat) {
				v = -koord::from_hang[gr->get_grund_hang()];
			}
			else if (gr->get_weg_hang() != slope_t::flat) {
				v = koord::from_hang[gr->get_weg_hang()];
			}
			else {
				look_all = true;
			}
			ends.insert(here);
		}
		else if (here == pos) {
			const leitung_t *line = gr->get_objlist().get_leitung();
			const weg_t *way = gr->get_weg(any_wt);
			const ribi_t::ribi dirs = wt == powerline_wt ? (line ? line->get_ribi() : ribi_t::none)
			                                             : (way ? way->get_ribi_unmasked() : ribi_t::none);
			// A part with two directions counts as leading on without a look at the neighbours; a
			// single one must reach another bridge ground.
			const auto leads_on = [&](ribi_t::ribi part) {
				if (part == ribi_t::none) {
					return false;
				}
				if (!ribi_t::is_single(part)) {
					return true;
				}
				grund_t *to = nullptr;
				return gr->get_neighbour(to, neighbour_wt, part) && is_bridge_ground(to);
			};
			const ribi_t::ribi ne = dirs & (ribi_t::north | ribi_t::east);
			const ribi_t::ribi sw = dirs & (ribi_t::south | ribi_t::west);
			const bool ne_on = leads_on(ne), sw_on = leads_on(sw);
			// On an east-west bridge a middle tile leads on both ways and is refused. At its
			// western end only the east leads on, so the search goes east and leaves what lies to
			// the west alone.
			if (ne_on && sw_on) {
				return "Cannot delete a bridge from its centre";
			}
			v = ne_on ? koord::from_ribi[ne] : sw ? koord::from_ribi[sw] : all;
			decks.insert(here);
		}
		else {
			if (is_bridge_ground(gr)) {
				decks.insert(here);
			}
			look_all = true;
		}
		// Each tile found must be free, and a stop on it must belong to the player; one bad tile
		// refuses the whole removal.
		if (gr->kann_alle_obj_entfernen(player)) {
			return "Die Bruecke ist nicht frei!\n";
		}
		if (const halthandle_t halt = gr->get_halt(); halt.is_bound() && halt->get_owner() != player) {
			return "Die Bruecke ist nicht frei!\n";
		}
		for (const ribi_t::ribi r : nsew) {
			if (!look_all && (v == all || v != koord::from_ribi[r])) {
				continue;
			}
			grund_t *to = nullptr;
			if (!gr->get_neighbour(to, neighbour_wt, r) || marker.is_marked(to) || !is_bridge_ground(to)) {
				continue;
			}
			// Without a way type the neighbour may belong to a road or rail bridge alongside; the
			// search must not spill over into it.
			if (wt == powerline_wt) {
				const auto *span = static_cast<const bruecke_t *>(to->suche_obj(obj_t::bruecke));
				if (!span || !span->get_desc() || span->get_desc()->get_waytype() != powerline_wt) {
					continue;
				}
			}
			open.insert(to->get_pos());
			marker.mark(to);
		}
	}

	bool first_deck = true;
	while (!decks.empty()) {
		const koord3d here = decks.remove_first();
		grund_t *gr = welt->lookup(here);
		// Ways that joined the deck at its own height lose their link to it. Without any end tiles
		// every deck is checked for them, otherwise only the first one taken. Bridge grounds and
		// the ends still listed are left out, as they are dealt with on their own.
		if (first_deck || ends.empty()) {
			const ribi_t::ribi dirs = gr->get_weg_ribi_unmasked(wt);
			for (const ribi_t::ribi r : nsew) {
				grund_t *to = nullptr;
				if (!(dirs & r) || !gr->get_neighbour(to, wt, r) || is_bridge_ground(to) ||
				    ends.is_contained(to->get_pos())) {
					continue;
				}
				cut_connection(player, to, wt, ribi_t::backward(r));
			}
		}
		first_deck = false;
		if (obj_t *span = gr->suche_obj(obj_t::bruecke)) {
			span->cleanup(player);
			delete span;
		}
		gr->remove_everything_from_way(player, wt, ribi_t::none);
		// A second way of another type on the deck has to go as well before the ground is deleted.
		if (const weg_t *other = gr->get_weg(any_wt)) {
			gr->remove_everything_from_way(player, other->get_waytype(), ribi_t::none);
		}
		// The line over the deck goes on its own first: deleted with the rest, it would keep its maintenance.
		if (leitung_t *line = gr->get_objlist().get_leitung()) {
			line->cleanup(player);
			delete line;
		}
		gr->obj_loesche_alle(player);
		gr->mark_image_dirty();
		planquadrat_t *plan = welt->access(here.get_2d());
		plan->boden_entfernen(gr);
		delete gr;
		grund_t *surface = plan->get_kartenboden();
		// The pillars stand on the surface ground, not on the deck, and there may be one for each
		// level, so the search repeats until none is found. Each is cleaned up for its own owner.
		while (obj_t *pillar = surface->suche_obj(obj_t::pillar)) {
			pillar->cleanup(pillar->get_owner());
			delete pillar;
		}
		// The deck's objects went while it was still the top ground: the open map would keep showing it.
		minimap_t::get_instance()->calc_map_pixel(here.get_2d());
	}

	while (!ends.empty()) {
		const koord3d here = ends.remove_first();
		grund_t *gr = welt->lookup(here);
		const ribi_t::ribi dirs = gr->get_weg_ribi_unmasked(wt);
		leitung_t *fresh = nullptr;
		for (const ribi_t::ribi r : nsew) {
			grund_t *to = nullptr;
			// The decks are gone by now, so this catches a higher way that joined the ramp
			// directly: for an end at height 2, a way at 3 is cut and one at 2 stays.
			if ((dirs & r) && gr->get_neighbour(to, wt, r) && to->get_hoehe() > gr->get_hoehe() && to->hat_wege()) {
				cut_connection(player, to, wt, ribi_t::backward(r));
			}
		}
		if (wt == powerline_wt) {
			while (obj_t *span = gr->suche_obj(obj_t::bruecke)) {
				span->cleanup(player);
				delete span;
			}
			if (leitung_t *line = gr->get_objlist().get_leitung()) {
				player_t *owner = line->get_owner();
				const way_desc_t *line_desc = line->get_desc();
				line->cleanup(owner);
				delete line;
				// A new line with the old owner and descriptor takes the place of the old one. It
				// goes onto the old ground so that the swap below carries it over, and finish_rd()
				// waits until then.
				fresh = new leitung_t(here, owner);
				fresh->set_desc(line_desc);
				gr->obj_add(fresh);
			}
		}
		else {
			const slope_t::type way_slope = gr->get_weg_hang();
			const ribi_t::ribi d = way_slope != slope_t::flat ? ribi_t::backward(ribi_type(way_slope)) : ribi_t::none;
			// The way keeps only directions across the ramp: if the ramp runs east and west, north
			// and south may stay. A flat way slope keeps none.
			const ribi_t::ribi keep = d ? ribi_t::ribi(ribi_t::all & ~ribi_t::doppelr[d]) : ribi_t::none;
			if (obj_t *span = gr->suche_obj(obj_t::bruecke)) {
				span->cleanup(player);
				delete span;
			}
			// Neither may stay on a ramp whose way goes.
			if (gr->is_halt()) {
				haltestelle_t::remove(player, here);
			}
			if (depot_t *depot = gr->get_depot()) {
				depot->cleanup(player);
				delete depot;
			}
			if (gr->has_two_ways()) {
				const weg_t *second = static_cast<const weg_t *>(gr->obj_bei(1));
				gr->remove_everything_from_way(player, second->get_waytype(), keep);
			}
			gr->remove_everything_from_way(player, wt, keep);
			if (weg_t *way = gr->get_weg(wt)) {
				way->set_desc(way->get_desc());
				way->set_ribi_unmasked(dirs & keep);
				// A way whose descriptor has no double slopes cannot stay where the ramp was a
				// double one.
				if (slope_t::is_doubles(way_slope) && !way->get_desc()->has_double_slopes()) {
					gr->weg_entfernen(wt, true);
				}
			}
		}
		// The plain ground takes over the ground slope but not the way slope, so the ramp
		// disappears with the swap. From here on only plain may be used, not gr.
		auto *plain = new boden_t(here, gr->get_grund_hang());
		welt->access(here.get_2d())->boden_ersetzen(gr, plain);
		if (fresh) {
			// On its new ground: it joins the net beside it and its owner pays for it again.
			fresh->finish_rd();
		}
		else if (leitung_t *line = plain->get_objlist().get_leitung()) {
			line->calc_neighbourhood();
		}
		plain->calc_image();
		minimap_t::get_instance()->calc_map_pixel(here.get_2d());
	}
	welt->set_dirty();
	return nullptr;
}
