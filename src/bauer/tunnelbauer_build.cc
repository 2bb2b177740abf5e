/*
 * Checks a tunnel request against the map and then builds it tile by tile. build() tests the start
 * slope, asks find_end_pos() for the far end, shapes the exit slope if needed and hands both
 * positions to build_tunnel(). That one turns the start into a portal, digs the tiles between and
 * then either joins a tunnel already there or makes a second portal. Tunnel prices add up in one
 * cost variable across these steps and are booked once, at the entrance.
 */
#include "bauer/tunnelbauer.h"
#include "bauer/wegbauer.h"
#include "boden/tunnelboden.h"
#include "boden/wege/strasse.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "obj/leitung.h"
#include "obj/tunnel.h"
#include "player/velplayer.h"
#include "veldebug.h"
#include "velplan.h"
#include "velworld.h"

namespace {

const char *const not_single_way = "Tunnel must start on single way!";

// way must be a road, since the cast is not checked; the callers test for road_wt first. The
// one-way mask is set only for modes of 0 or below.
void set_road(weg_t *way, sint32 overtaking_mode, uint8 street_flags, ribi_t::ribi one_way)
{
	auto *str = static_cast<strasse_t *>(way);
	str->set_overtaking_mode(static_cast<strasse_t::overtaking_mode_t>(overtaking_mode));
	if (overtaking_mode <= 0) {
		str->set_ribi_mask_oneway(one_way);
	}
	str->set_street_flags(street_flags);
}

void redraw_surface(koord k)
{
	if (grund_t *gr = karte_t::world->lookup_surface(k)) {
		gr->calc_image();
		gr->mark_image_dirty();
	}
}

} // namespace

// Every refusal is returned before the first change to the map, so the terraforming and the
// digging have to stay last.
const char *tunnel_builder_t::build(player_t *player, koord pos, const tunnel_desc_t *desc, bool full_tunnel,
    sint32 overtaking_mode, uint8 street_flags)
{
	assert(desc);
	karte_t *welt = karte_t::world;
	const grund_t *gr = welt->is_within_limits(pos) ? welt->lookup_surface(pos) : nullptr;
	if (!gr) {
		return not_single_way;
	}
	const waytype_t wt = desc->get_waytype();
	const slope_t::type slope = gr->get_grund_hang();
	// A way or line on the start tile may only leave downhill. For a tunnel heading north that is
	// south: a road going south passes, one going north and south is refused.
	const ribi_t::ribi downhill = ribi_t::backward(ribi_type(slope));
	if (gr->get_typ() != grund_t::boden) {
		return not_single_way;
	}
	if (wt == powerline_wt) {
		const leitung_t *line = gr->get_objlist().get_leitung();
		if (gr->hat_wege() || (line && (line->get_ribi() & ~downhill))) {
			return not_single_way;
		}
	}
	else if (gr->is_halt() || gr->get_objlist().get_leitung() || (gr->get_weg_ribi_unmasked(wt) & ~downhill)) {
		return not_single_way;
	}
	const bool height_fits = env_t::pak_height_conversion_factor == 1 ? slope_t::is_single(slope)
	    : env_t::pak_height_conversion_factor == 2                    ? slope_t::is_doubles(slope)
	                                                                  : true;
	if (!slope_t::is_way(slope) || slope == slope_t::flat || !height_fits) {
		return "Tunnel muss an\neinfachem\nHang beginnen!\n";
	}
	if (wt != road_wt && gr->has_two_ways()) {
		return not_single_way;
	}
	const koord zv = koord::from_hang[slope];
	const koord3d start = gr->get_pos();
	const char *msg = nullptr;
	koord3d end = find_end_pos(player, start, zv, desc, full_tunnel, &msg);
	// Tested before the fallback below, which would otherwise turn a scenario's refusal into a
	// lone entrance.
	if (msg) {
		return msg;
	}
	// The end found is kept only if a tunnel lies there. In the other cases, an invalid end
	// included, end becomes start and just the entrance is built.
	if (!full_tunnel) {
		const grund_t *there = end != koord3d::invalid ? welt->lookup(end) : nullptr;
		if (!there || !there->ist_tunnel()) {
			end = start;
		}
	}
	if (end == koord3d::invalid) {
		return not_single_way;
	}
	const grund_t *end_gr = welt->lookup(end);
	if (end_gr) {
		if (weg_t *w = end_gr->get_weg(wt); w && w->is_deletable(player)) {
			return "Das Feld gehoert\neinem anderen Spieler\n";
		}
	}
	const slope_t::type exit_slope = static_cast<slope_t::type>(slope_type(-zv) * env_t::pak_height_conversion_factor);
	if (full_tunnel && (!end_gr || end_gr->get_grund_hang() != exit_slope)) {
		karte_t::terraformer_t raise(welt, true), lower(welt, false);
		// Absolute corner heights of an exit slope facing the tunnel. Both terraformers get the
		// same ones, so that one fills up what is too low and the other cuts what is too high.
		const sint8 corners[4] = {sint8(end.z + slope_t::corner_sw(exit_slope)),
		    sint8(end.z + slope_t::corner_se(exit_slope)), sint8(end.z + slope_t::corner_ne(exit_slope)),
		    sint8(end.z + slope_t::corner_nw(exit_slope))};
		raise.add_raise_node(end.x, end.y, corners[0], corners[1], corners[2], corners[3]);
		lower.add_lower_node(end.x, end.y, corners[0], corners[1], corners[2], corners[3]);
		raise.iterate();
		lower.iterate();
		if (const char *err = raise.can_raise_all(player, false)) {
			return err;
		}
		if (const char *err = lower.can_lower_all(player)) {
			return err;
		}
		// The way builder digs tunnels while a map is made too: the older rule keeps those maps as they were.
		const int n = raise.raise_all() + lower.lower_all(false);
		// Integer division: a sum of 7 pays for one unit of cost_alter_land, a sum of 3 for none.
		player_t::book_construction_costs(player, (n / 4) * welt->get_settings().cost_alter_land, end.get_2d(), wt);
	}
	build_tunnel(player, start, end, zv, desc, overtaking_mode, street_flags);
	return nullptr;
}

bool tunnel_builder_t::build_tunnel(player_t *player, koord3d start, koord3d end, koord zv, const tunnel_desc_t *desc,
    sint32 overtaking_mode, uint8 street_flags)
{
	karte_t *welt = karte_t::world;
	const waytype_t wt = desc->get_waytype();
	dbg->message("tunnel_builder_t::build()", "build from (%d,%d,%d) to (%d,%d,%d) ", start.x, start.y, start.z, end.x,
	    end.y, end.z);
	const way_desc_t *way_desc = desc->get_way_desc();
	if (!way_desc) {
		way_desc = way_builder_t::weg_search(wt, desc->get_topspeed(), 0, type_flat);
	}
	sint64 cost = 0;
	build_tunnel_portal(player, start, zv, desc, way_desc, cost, start != end, overtaking_mode, street_flags, true);
	const ribi_t::ribi back = ribi_type(-zv);
	if (grund_t::underground_mode) {
		redraw_surface(start.get_2d() + zv);
	}
	if (start != end) {
		koord3d pos = start + zv;
		// Compares only the map position, as the end's height may differ: a tunnel at level 5 can
		// join sloped ground at 4, and a full comparison would run past it.
		for (; pos.get_2d() != end.get_2d(); pos = pos + zv) {
			grund_t *gr = new tunnelboden_t(pos, slope_t::flat);
			welt->access(pos.get_2d())->boden_hinzufuegen(gr);
			if (wt == powerline_wt) {
				auto *line = new leitung_t(pos, player);
				line->set_desc(way_desc);
				gr->obj_add(line);
				line->finish_rd();
				if (player) {
					player->add_maintenance(-sint64(way_desc->maintenance), powerline_wt);
				}
			}
			else {
				weg_t *way = weg_t::alloc(wt);
				way->set_desc(way_desc);
				gr->neuen_weg_bauen(way, ribi_t::doppelr[back], player);
				way->set_max_speed(static_cast<uint16>(desc->get_topspeed()));
				if (wt == road_wt) {
					set_road(way, overtaking_mode, street_flags, back);
				}
				// The way's upkeep comes off here and the tunnel's is added below: with 10 and 50
				// the two calls change the total by +40.
				if (player) {
					player->add_maintenance(-sint64(way_desc->maintenance), way_desc->get_finance_waytype());
				}
			}
			gr->obj_add(new tunnel_t(pos, player, desc));
			gr->calc_image();
			gr->mark_image_dirty();
			if (player) {
				player->add_maintenance(desc->maintenance, desc->get_finance_waytype());
			}
			cost += desc->get_price();
		}
		grund_t *gr = welt->lookup(end);
		// An existing underground tile only gets a connection back towards the start. Surface
		// ground becomes a portal, with the direction reversed because it must point into the
		// tunnel.
		if (gr && gr->ist_tunnel() && !gr->ist_karten_boden()) {
			gr->weg_erweitern(wt, back);
		}
		else if (gr && gr->ist_karten_boden()) {
			build_tunnel_portal(player, end, -zv, desc, way_desc, cost, true, overtaking_mode, street_flags, false);
			if (grund_t::underground_mode) {
				redraw_surface(end.get_2d() - zv);
			}
		}
		else {
			dbg->fatal("tunnel_builder_t::build_tunnel()", "no ground to end the tunnel at %s", end.get_str());
		}
	}
	player_t::book_construction_costs(player, -cost, start.get_2d(), wt);
	return true;
}

void tunnel_builder_t::build_tunnel_portal(player_t *player, koord3d end, koord zv, const tunnel_desc_t *desc,
    const way_desc_t *way_desc, sint64 &cost, bool connect_ribi, sint32 overtaking_mode, uint8 street_flags,
    bool beginning)
{
	karte_t *welt = karte_t::world;
	const waytype_t wt = desc->get_waytype();
	grund_t *alter_boden = welt->lookup(end);
	// Read before boden_ersetzen() swaps the old ground out. A power line has no way directions,
	// so it starts with none.
	ribi_t::ribi ribi = wt == powerline_wt ? ribi_t::none : alter_boden->get_weg_ribi_unmasked(wt);
	// Not for a lone entrance, whose way would otherwise lead into the hill with no tile behind
	// it.
	if (connect_ribi) {
		ribi |= ribi_type(zv);
	}
	auto *tunnel = new tunnelboden_t(end, alter_boden->get_grund_hang());
	tunnel->obj_add(new tunnel_t(end, player, desc));
	welt->access(end.get_2d())->boden_ersetzen(alter_boden, tunnel);

	weg_t *way = nullptr;
	if (wt == powerline_wt) {
		leitung_t *line = tunnel->get_objlist().get_leitung();
		if (line) {
			if (player && line->get_desc()) {
				player->add_maintenance(-2 * sint64(line->get_desc()->maintenance), powerline_wt);
			}
		}
		else {
			line = new leitung_t(end, player);
			line->set_desc(way_desc);
			tunnel->obj_add(line);
			if (player && way_desc) {
				player->add_maintenance(-sint64(way_desc->maintenance), powerline_wt);
			}
		}
		line->finish_rd();
	}
	else {
		way = tunnel->get_weg(wt);
		if (way) {
			tunnel->weg_erweitern(wt, ribi);
		}
		else {
			way = weg_t::alloc(wt);
			if (way_desc) {
				way->set_desc(way_desc);
			}
			tunnel->neuen_weg_bauen(way, ribi, player);
		}
		if (player && way->get_desc()) {
			player->add_maintenance(-sint64(way->get_desc()->maintenance), way->get_desc()->get_finance_waytype());
		}
		way->set_max_speed(static_cast<uint16>(desc->get_topspeed()));
		if (wt == road_wt) {
			// Gives the same compass direction along the whole tunnel, although zv is reversed at
			// the far end. Heading north, the entrance has zv north and takes -zv, south; the exit
			// has zv south and takes it as it is.
			set_road(way, overtaking_mode, street_flags, beginning ? ribi_type(-zv) : ribi_type(zv));
		}
	}
	// Takes the sidewalk off a road. Ways are looked for among the first two objects only, and
	// with a single way the first is enough.
	for (uint8 i = 0; i < 2 && tunnel->hat_wege(); i++) {
		auto *w = static_cast<weg_t *>(tunnel->obj_bei(i));
		if (w && w->get_typ() == obj_t::weg && w->get_waytype() == road_wt) {
			static_cast<strasse_t *>(w)->set_gehweg(false);
			break;
		}
		if (!tunnel->has_two_ways()) {
			break;
		}
	}
	tunnel->calc_image();
	tunnel->mark_image_dirty();

	if (way) {
		const planquadrat_t *plan = welt->access(end.get_2d() - zv);
		grund_t *outside = plan ? plan->get_boden_in_hoehe(end.z) : nullptr;
		// A tile one level lower counts only with the same slope, where the descent goes on.
		if (!outside && plan) {
			outside = plan->get_boden_in_hoehe(end.z - 1);
			if (outside && outside->get_grund_hang() != tunnel->get_grund_hang()) {
				outside = nullptr;
			}
		}
		if (outside) {
			if (weg_t *next = outside->get_weg(wt)) {
				way_builder_t builder(player);
				builder.init_builder(static_cast<way_builder_t::bautyp_t>(wt), next->get_desc());
				sint32 step_cost;
				// Both ways get their direction together, so neither points at one that does not
				// answer it. The step cost is not used.
				if (builder.is_allowed_step(tunnel, outside, &step_cost)) {
					way->add_ribi(ribi_type(-zv));
					next->add_ribi(ribi_type(zv));
				}
			}
			else if (wt == water_wt && outside->is_water()) {
				way->add_ribi(ribi_type(-zv));
				outside->calc_image();
			}
		}
	}
	if (player) {
		player->add_maintenance(desc->maintenance, desc->get_finance_waytype());
	}
	cost += desc->get_price();
}
