/*
 * Removes a whole tunnel from one of its squares, for ways and power lines alike. A walk over the
 * connected squares sorts them into inner ones and portals; the inner ones are then deleted with
 * what stands on them, and the portals become open ground again, keeping the parts of the way that
 * lead outside.
 */
#include "bauer/tunnelbauer.h"
#include "boden/boden.h"
#include "boden/tunnelboden.h"
#include "boden/wege/weg.h"
#include "dataobj/marker.h"
#include "gui/minimap.h"
#include "obj/leitung.h"
#include "obj/tunnel.h"
#include "tpl/slist_tpl.h"
#include "velplan.h"
#include "velworld.h"

namespace {

constexpr ribi_t::ribi nsew[4] = {ribi_t::north, ribi_t::south, ribi_t::east, ribi_t::west};

ribi_t::ribi tunnel_dirs(const grund_t *gr, waytype_t wegtyp)
{
	if (wegtyp == powerline_wt) {
		const leitung_t *line = gr->get_objlist().get_leitung();
		return line ? line->get_ribi() : ribi_t::none;
	}
	return gr->get_weg_ribi_unmasked(wegtyp);
}

/// The tunnel object on the side tile of a broad portal redraws itself.
void redraw_broad_neighbour(koord3d pos, ribi_t::ribi inward, uint8 broad_type)
{
	const ribi_t::ribi sides = ribi_t::doppelr[inward] == ribi_t::northsouth ? ribi_t::eastwest : ribi_t::northsouth;
	for (const ribi_t::ribi side : nsew) {
		if (!(sides & side) || !broad_type) {
			continue;
		}
		if (grund_t *gr = karte_t::world->lookup(pos + koord::from_ribi[side])) {
			if (auto *tu = static_cast<tunnel_t *>(gr->suche_obj(obj_t::tunnel))) {
				tu->calc_image();
			}
		}
	}
}

} // namespace

// Returns null on success and otherwise a text for the player. Each refusal happens during the
// walk, before the first removal, so a refused tunnel stays as it was. remove_all lifts only the
// ban on branches.
const char *tunnel_builder_t::remove(player_t *player, koord3d start, waytype_t wegtyp, bool remove_all)
{
	karte_t *welt = karte_t::world;
	marker_t &marker = marker_t::instance(welt->get_size().x, welt->get_size().y);
	slist_tpl<koord3d> todo, inner, portals;
	grund_t *first = welt->lookup(start);
	if (!first) {
		return "Der Tunnel ist nicht frei!\n";
	}
	marker.mark(first);
	todo.insert(start);
	while (!todo.empty()) {
		const koord3d pos = todo.remove_first();
		grund_t *gr = welt->lookup(pos);
		const bool portal = gr->ist_karten_boden();
		(portal ? portals : inner).append(pos);
		if (gr->kann_alle_obj_entfernen(player)) {
			return "Der Tunnel ist nicht frei!\n";
		}
		const ribi_t::ribi dirs = tunnel_dirs(gr, wegtyp);
		if (!remove_all && (ribi_t::is_threeway(dirs) || dirs == ribi_t::all)) {
			return "This tunnel branches. You can try Control+Click to remove.";
		}
		// From a portal the walk goes only inward. Looking outward as well would follow the way
		// into the open and delete squares that are not part of the tunnel.
		const ribi_t::ribi look = portal ? ribi_type(gr->get_grund_hang()) : ribi_t::all;
		for (const ribi_t::ribi r : nsew) {
			grund_t *to = nullptr;
			if (!(look & r) || !gr->get_neighbour(to, wegtyp == powerline_wt ? invalid_wt : wegtyp, r)) {
				continue;
			}
			if (wegtyp == powerline_wt && !to->get_objlist().get_leitung()) {
				continue;
			}
			// Marking a square when it is found, not when it is taken from the list, keeps loops
			// from queuing it twice.
			if (!marker.is_marked(to)) {
				marker.mark(to);
				todo.insert(to->get_pos());
			}
		}
	}

	for (const koord3d &pos : inner) {
		grund_t *gr = welt->lookup(pos);
		if (gr->has_two_ways()) {
			const weg_t *second = static_cast<const weg_t *>(gr->obj_bei(1));
			gr->remove_everything_from_way(player, second->get_waytype(), ribi_t::none);
		}
		if (wegtyp != powerline_wt) {
			gr->remove_everything_from_way(player, wegtyp, ribi_t::none);
		}
		gr->obj_loesche_alle(player);
		gr->mark_image_dirty();
		// The square must let go of the ground before the delete, or it would keep a pointer to
		// freed memory.
		welt->access(pos.get_2d())->boden_entfernen(gr);
		delete gr;
		// Its objects went while it was still the square's last ground: the open map would keep showing it.
		minimap_t::get_instance()->calc_map_pixel(pos.get_2d());
	}

	for (const koord3d &pos : portals) {
		grund_t *gr = welt->lookup(pos);
		// Slope and broad type are read now, because removing the way below can take the tunnel
		// object and the ground with it.
		const slope_t::type slope = gr->get_grund_hang();
		const auto *tu = static_cast<const tunnel_t *>(gr->suche_obj(obj_t::tunnel));
		const uint8 broad = tu ? tu->get_broad_type() : 0;
		// A flat portal's way slope is flat as well: nothing points inward.
		const ribi_t::ribi inward = ribi_type(slope);
		if (wegtyp == powerline_wt) {
			// The line goes only when it connects nowhere but inward; with a further direction it
			// serves the land outside and stays.
			if (leitung_t *line = gr->get_objlist().get_leitung(); line && !(line->get_ribi() & ~inward)) {
				line->cleanup(player);
				delete line;
			}
		}
		else {
			if (gr->has_two_ways()) {
				auto *second = static_cast<weg_t *>(gr->obj_bei(1));
				second->set_ribi_unmasked(second->get_ribi_unmasked() & ~inward);
			}
			// The directions to keep: north and south with north inward leave south, so the way
			// outside stays connected. A way that led only inward has none left.
			const ribi_t::ribi rest = gr->get_weg_ribi_unmasked(wegtyp) & ~inward;
			gr->remove_everything_from_way(player, wegtyp, rest);
			// A portal left without a way has become plain ground already, its tunnel gone with the way.
			gr = welt->lookup(pos);
			if (weg_t *way = gr->get_weg(wegtyp)) {
				way->set_ribi_unmasked(rest);
				if (gr->has_two_ways()) {
					static_cast<weg_t *>(gr->obj_bei(1))->set_ribi_unmasked(rest);
				}
			}
		}
		if (obj_t *left = gr->suche_obj(obj_t::tunnel)) {
			left->cleanup(player);
			delete left;
		}
		if (weg_t *way = wegtyp == powerline_wt ? nullptr : gr->get_weg(wegtyp)) {
			way->set_desc(way->get_desc());
		}
		redraw_broad_neighbour(pos, inward, broad);
		// Ground that is still tunnel ground is replaced by plain ground of the same slope. gr
		// moves along, since the steps below must work on the new one.
		if (gr->get_typ() == grund_t::tunnelboden) {
			auto *plain = new boden_t(pos, slope);
			welt->access(pos.get_2d())->boden_ersetzen(gr, plain);
			gr = plain;
		}
		if (leitung_t *line = gr->get_objlist().get_leitung()) {
			line->finish_rd();
		}
		gr->calc_image();
		if (grund_t *beyond = welt->lookup_surface(pos.get_2d() + koord::from_ribi[inward])) {
			beyond->calc_image();
			beyond->mark_image_dirty();
		}
	}
	return nullptr;
}
