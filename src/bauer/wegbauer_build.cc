// The way builder's estimate and the construction of a whole route: terraforming, elevated grounds, the laying
// step of the kind, and the bridges and tunnels over its gaps.
#include <algorithm>

#include "bauer/brueckenbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/monorailboden.h"
#include "boden/wege/weg.h"
#include "dataobj/settings.h"
#include "descriptor/bridge_desc.h"
#include "descriptor/groundobj_desc.h"
#include "descriptor/tunnel_desc.h"
#include "obj/groundobj.h"
#include "obj/leitung.h"
#include "obj/tunnel.h"
#include "player/velplayer.h"
#include "velintr.h"
#include "velplan.h"
#include "velworld.h"

namespace {

// Neighbouring route tiles differ by at most one in x and in y, so a larger jump marks a stretch
// left open for a bridge or tunnel. From x 10 to x 11 is no gap, from x 10 to x 14 is one.
bool is_gap(koord3d a, koord3d b)
{
	return std::abs(a.x - b.x) > 1 || std::abs(a.y - b.y) > 1;
}

/// The single slope of the same height rising the other way; flat for any other slope.
slope_t::type opposite(slope_t::type slope)
{
	// Callers compare the result with a real slope, so flat works as "no counterpart".
	if (!slope_t::is_single(slope)) {
		return slope_t::flat;
	}
	// Values not divisible by 8 are mirrored around raised, the others around twice raised, which
	// turns the slope round and keeps its height.
	return static_cast<slope_t::type>(slope % 8 ? slope_t::raised - slope : 2 * slope_t::raised - slope);
}

/// Gives the ground a levelled slope: an all-raised one lifts the ground instead.
void apply_slope(grund_t *gr, slope_t::type slope)
{
	if (slope == slope_t::raised) {
		gr->set_hoehe(gr->get_hoehe() + 1);
		gr->set_grund_hang(slope_t::flat);
	}
	else if (slope == 2 * slope_t::raised) {
		gr->set_hoehe(gr->get_hoehe() + 2);
		gr->set_grund_hang(slope_t::flat);
	}
	else if (slope > slope_t::raised && slope_t::is_single(slope - slope_t::raised)) {
		// A value above raised is one full level plus a single slope: the level goes into the
		// ground height and only the remainder stays as the slope.
		gr->set_hoehe(gr->get_hoehe() + 1);
		gr->set_grund_hang(static_cast<slope_t::type>(slope - slope_t::raised));
	}
	else {
		gr->set_grund_hang(slope);
	}
}

void recalc_images_around(const karte_t *welt, koord k)
{
	for (const koord d : {koord(0, 0), koord(0, 1), koord(1, 0), koord(1, 1)}) {
		if (grund_t *gr = welt->lookup_surface(k + d)) {
			gr->calc_image();
		}
	}
}

} // namespace

// Sums up the route without touching the map: slope changes first, then the way, trees and ground
// objects tile by tile, then the crossings over gaps. The slope and tree settings are subtracted
// because they carry the sign used for booking, while descriptor prices are added as they are. A
// tunnel needs tunnel_desc, everything else needs desc.
sint64 way_builder_t::calc_costs()
{
	const karte_t *welt = karte_t::world;
	const settings_t &s = welt->get_settings();
	const bool tunnel = bautyp & tunnel_flag;
	assert(!tunnel || (tunnel_desc && "tunnel_desc"));
	const sint32 new_speed = tunnel ? tunnel_desc->get_topspeed() : desc->get_topspeed();
	const sint64 new_price = tunnel ? tunnel_desc->get_price() : desc->get_price();
	sint64 costs = 0;

	// Matches no route index: a count of marks could equal the index of a marked step.
	uint32 last_terraformed = UINT32_MAX;
	for (const uint32 i : terraform_index) {
		const grund_t *from = welt->lookup(route[i]);
		const grund_t *to = i + 1 < route.get_count() ? welt->lookup(route[i + 1]) : nullptr;
		uint8 new_from, new_to;
		if (!from || !to || !check_terraforming(from, to, &new_from, &new_to)) {
			continue;
		}
		// Step i covers tiles i and i + 1. When steps 3 and 4 are both marked, tile 4 is the far
		// end of the first and the near end of the second, and is charged once.
		if (from->get_weg_hang() != new_from && i != last_terraformed) {
			costs -= s.cost_set_slope;
		}
		if (to->get_weg_hang() != new_to) {
			costs -= s.cost_set_slope;
			last_terraformed = i + 1;
		}
	}

	// An elevated route still holds the heights of the ground below at this point, so what already
	// stands there is looked up at the raised level.
	const sint8 offset = bautyp & elevated_flag ? elevated_offset() : 0;
	for (uint32 i = 0; i < route.get_count(); i++) {
		// With no way found, -1 stays below the new speed, so the tile is charged even when faster
		// ways are kept.
		sint32 old_speed = -1;
		sint64 replaced_price = 0;
		if (const grund_t *gr = welt->lookup(koord3d(route[i].get_2d(), static_cast<sint8>(route[i].z + offset)))) {
			if (tunnel) {
				const auto *tu = static_cast<const tunnel_t *>(gr->suche_obj(obj_t::tunnel));
				assert(tu && "tunnel");
				if (tu->get_desc() == tunnel_desc) {
					continue;
				}
				old_speed = tu->get_desc()->get_topspeed();
			}
			else if ((bautyp & 0xFF) == leitung) {
				if (const leitung_t *line = gr->get_objlist().get_leitung(); line && line->get_desc()) {
					old_speed = line->get_desc()->get_topspeed();
				}
			}
			else if (const weg_t *w = gr->get_weg(desc->get_waytype())) {
				if (w->get_desc() == desc) {
					continue;
				}
				// The dearer of the two ways is charged, as in replace_way(): a way of 200 laid
				// over one of 300 costs 300.
				replaced_price = w->get_desc() ? w->get_desc()->get_price() : 0;
				const weg_t *first = static_cast<const weg_t *>(gr->obj_bei(0));
				// Flat track leaves a tram track in a road alone, as build_track() does, so the
				// tile costs nothing.
				if (desc->get_styp() == type_flat && w->get_desc() && w->get_desc()->get_styp() == type_tram &&
				    first->get_waytype() == road_wt) {
					continue;
				}
				old_speed = w->get_desc() ? w->get_desc()->get_topspeed() : 0;
			}
			else if (desc->get_waytype() == water_wt && gr->is_water()) {
				// Open water counts as a way of equal speed and is free when faster ways are kept.
				old_speed = new_speed;
			}
			for (uint8 n = 0; n < gr->get_objlist().get_top(); n++) {
				const obj_t *o = gr->obj_bei(n);
				if (o->get_typ() == obj_t::baum) {
					costs -= s.cost_remove_tree;
				}
				else if (o->get_typ() == obj_t::groundobj) {
					if (const groundobj_desc_t *d = static_cast<const groundobj_t *>(o)->get_desc()) {
						costs += d->price;
					}
				}
			}
		}
		if (!(keep_existing_faster_ways && old_speed >= new_speed)) {
			costs += std::max(new_price, replaced_price);
		}
		if (i + 1 < route.get_count() && is_gap(route[i], route[i + 1])) {
			const grund_t *from = welt->lookup(route[i]);
			const grund_t *to = welt->lookup(route[i + 1]);
			// Where the way's slope differs from the ground's, the end is already shaped by
			// something else, and no crossing is estimated. build_tunnel_and_bridges() makes the
			// same test.
			if (from && to && from->get_weg_hang() == from->get_grund_hang() &&
			    to->get_weg_hang() == to->get_grund_hang()) {
				// Both end tiles count: from x 10 to x 14 the length is 4 + 1 = 5.
				const sint64 length = std::abs(route[i + 1].x - route[i].x) + std::abs(route[i + 1].y - route[i].y) + 1;
				const slope_t::type slope = from->get_grund_hang();
				// A flat end, or a slope rising back along the route, takes a bridge; any other
				// slope leads into a tunnel. The test has to match the one in
				// build_tunnel_and_bridges(), or the estimate prices the wrong kind of crossing.
				if (slope == slope_t::flat || slope == slope_type(ribi_type(route[i] - route[i + 1]))) {
					costs += bridge_desc ? bridge_desc->get_price() * length : 0;
				}
				else {
					costs += tunnel_desc ? tunnel_desc->get_price() * length : 0;
				}
			}
		}
	}
	dbg->message("way_builder_t::calc_costs()", "construction estimate: %f", double(costs) / 100.0);
	return costs;
}

// Levels the marked steps before anything is laid. check_terraforming() is asked again for each
// step, so a step sees the slopes and heights that the step before it left behind.
void way_builder_t::do_terraforming()
{
	const karte_t *welt = karte_t::world;
	const sint64 slope_cost = welt->get_settings().cost_set_slope;
	uint32 last_terraformed = UINT32_MAX;
	for (const uint32 i : terraform_index) {
		if (i + 1 >= route.get_count()) {
			continue;
		}
		grund_t *from = welt->lookup(route[i]);
		grund_t *to = welt->lookup(route[i + 1]);
		uint8 new_from, new_to;
		if (!from || !to || !check_terraforming(from, to, &new_from, &new_to)) {
			continue;
		}
		bool changed = false;
		if (from->get_weg_hang() != new_from) {
			apply_slope(from, new_from);
			// Raising the ground moves it to another height, and the later lookups go by the full
			// position, so the route has to follow or the tile would not be found.
			route[i].z = from->get_hoehe();
			// The tile was already paid for as the far end of the previous step, even if its slope
			// changes a second time here.
			if (i != last_terraformed) {
				player_t::book_construction_costs(player, slope_cost, route[i].get_2d(), ignore_wt);
			}
			changed = true;
		}
		if (to->get_weg_hang() != new_to) {
			apply_slope(to, new_to);
			route[i + 1].z = to->get_hoehe();
			player_t::book_construction_costs(player, slope_cost, route[i + 1].get_2d(), ignore_wt);
			last_terraformed = i + 1;
			changed = true;
		}
		if (changed) {
			recalc_images_around(welt, route[i].get_2d());
			recalc_images_around(welt, route[i + 1].get_2d());
		}
	}
}

// Puts an elevated ground over each route tile that has none at that height, with the slope of the
// ground below, or flat if there is none. It also moves the route itself up, so it may run only
// once per route and must come before the laying step, which looks its tiles up by route position.
void way_builder_t::build_elevated()
{
	const karte_t *welt = karte_t::world;
	const sint8 offset = elevated_offset();
	for (koord3d &pos : route) {
		planquadrat_t *plan = welt->access(pos.get_2d());
		const grund_t *below = plan ? plan->get_boden_in_hoehe(pos.z) : nullptr;
		pos.z = static_cast<sint8>(pos.z + offset);
		if (!plan || plan->get_boden_in_hoehe(pos.z)) {
			continue;
		}
		grund_t *gr = new monorailboden_t(pos, below ? below->get_grund_hang() : slope_t::flat);
		plan->boden_hinzufuegen(gr);
		gr->calc_image();
	}
}

// Runs after the laying step and handles two cases: gaps in the route, and two adjacent sloped
// tiles that form a crest or a dip. The pair i, i + 1 needs a route tile on either side, so a
// route of four tiles is checked only between its second and third.
void way_builder_t::build_tunnel_and_bridges()
{
	if ((!bridge_desc && !tunnel_desc) || route.get_count() < 4) {
		return;
	}
	const karte_t *welt = karte_t::world;
	const waytype_t wt = desc->get_waytype();
	for (uint32 i = 1; i + 2 < route.get_count(); i++) {
		const koord3d here = route[i], next = route[i + 1];
		if (is_gap(here, next)) {
			// Crossings run straight along one axis, so a gap that changes both x and y is
			// reported and passed over.
			if (here.x != next.x && here.y != next.y) {
				dbg->error("way_builder_t::build_tunnel_and_bridges()",
				    "cannot built a bridge between %s (n=%i, max_n=%i) and %s", here.get_str(), i,
				    route.get_count() - 1, next.get_fullstr());
				continue;
			}
			dbg->message("way_builder_t::build_tunnel_and_bridges()", "built bridge %p between %s and %s",
			    static_cast<const void *>(bridge_desc), here.get_str(), next.get_fullstr());
			const grund_t *from = welt->lookup(here);
			const grund_t *to = welt->lookup(next);
			if (!from || !to || from->get_weg_hang() != from->get_grund_hang() ||
			    to->get_weg_hang() != to->get_grund_hang()) {
				continue;
			}
			const slope_t::type slope = from->get_grund_hang();
			const char *err;
			// The ground rises into the gap, so the route goes through it; otherwise a bridge
			// spans it from the far end back to this one.
			if (slope != slope_t::flat && slope != slope_type(ribi_type(here - next))) {
				err = tunnel_builder_t::build(player, here.get_2d(), tunnel_desc, true, overtaking_mode, street_flags);
			}
			else {
				// The span the search chose, or none: another end would leave the route's ends apart.
				err = bridge_builder_t::build(player, next, bridge_desc, overtaking_mode, street_flags, here);
			}
			if (err) {
				dbg->message("way_builder_t::build_tunnel_and_bridges()", "no crossing between %s and %s: %s",
				    here.get_str(), next.get_fullstr(), err);
				// Counted because the route stays parted here. A failed attempt on adjacent tiles
				// below is not counted, since their ways remain joined.
				unbuilt_crossings++;
			}
			interrupt_check("way_builder_t::build_tunnel_and_bridges()");
			continue;
		}
		const koord3d after = route[i + 2];
		// Replacing a crest or dip is left out for power lines and where the route does not go on
		// to a directly adjacent tile.
		if ((bautyp & 0xFF) == leitung || std::abs(after.x - next.x) + std::abs(after.y - next.y) != 1) {
			continue;
		}
		grund_t *from = welt->lookup(here);
		grund_t *to = welt->lookup(next);
		if (!from || !to) {
			continue;
		}
		// Both tiles must carry plain ground slopes that mirror each other, which makes them the
		// two sides of a crest or a dip.
		const slope_t::type s = from->get_weg_hang();
		if (s != from->get_grund_hang() || to->get_weg_hang() != to->get_grund_hang() || s == slope_t::flat ||
		    to->get_weg_hang() != opposite(s)) {
			continue;
		}
		weg_t *w1 = from->get_weg(wt);
		weg_t *w2 = to->get_weg(wt);
		// Both ways must belong to the builder's player, as their connections are changed below.
		if (!w1 || !w2 || w1->get_owner() != player || w2->get_owner() != player) {
			continue;
		}
		// A failed bridge or tunnel leaves the ways connected as they were.
		const ribi_t::ribi old1 = w1->get_ribi_unmasked(), old2 = w2->get_ribi_unmasked();
		const char *err = nullptr;
		bool tried = false;
		// The slope rises towards the next tile, so the pair is a crest and takes a tunnel; a dip
		// takes a bridge. Either way, each tile first keeps only its connection away from the
		// other. Going east over a crest, the first keeps west and the second east, which cuts the
		// surface link that the crossing replaces.
		if (ribi_type(s) == ribi_type(next - here)) {
			if (tunnel_desc) {
				w1->set_ribi_unmasked(ribi_type(opposite(s)));
				w2->set_ribi_unmasked(ribi_type(s));
				err = tunnel_builder_t::build(player, here.get_2d(), tunnel_desc, true, overtaking_mode, street_flags);
				tried = true;
			}
		}
		else if (bridge_desc) {
			w1->set_ribi_unmasked(ribi_type(s));
			w2->set_ribi_unmasked(ribi_type(opposite(s)));
			err = bridge_builder_t::build(player, here, bridge_desc, overtaking_mode, street_flags);
			tried = true;
		}
		if (tried && err) {
			w1->set_ribi_unmasked(old1);
			w2->set_ribi_unmasked(old2);
		}
		interrupt_check("way_builder_t::build_tunnel_and_bridges()");
	}
}

// Builds the whole route in a fixed order: terraforming, elevated grounds, laying, crossings. Each
// step relies on the heights or ways left by the one before.
void way_builder_t::build()
{
	// Reset before the route is checked, so a rejected route does not report the count of an
	// earlier build.
	unbuilt_crossings = 0;
	if (route.get_count() < 2 || route.get_count() > maximum) {
		dbg->message("way_builder_t::build()", "called, but no valid route.");
		return;
	}
	dbg->message("way_builder_t::build()", "type=%d max_n=%d start=%d,%d end=%d,%d", bautyp, route.get_count() - 1,
	    route[0].x, route[0].y, route[route.get_count() - 1].x, route[route.get_count() - 1].y);
	// Only plain surface ways are terraformed here: elevated and tunnel routes are excluded, and
	// build_river() lowers its own bed.
	if ((bautyp & 0xFF) != river && (bautyp & (elevated_flag | terraform_flag | tunnel_flag)) == terraform_flag) {
		do_terraforming();
	}
	// Tunnel tiles are laid in one pass, with no further laying or crossing step.
	if (bautyp & tunnel_flag) {
		build_tunnel_tile();
		return;
	}
	if (bautyp & elevated_flag) {
		build_elevated();
	}
	interrupt_check("way_builder_t::build()");
	switch (bautyp & 0xFF) {
	case schiene:
	case wasser:
	case monorail:
	case maglev:
	case schiene_tram:
	case narrowgauge:
	case luft:
		dbg->message("way_builder_t::build()", "schiene");
		build_track();
		break;
	case strasse:
		build_road();
		dbg->message("way_builder_t::build()", "road");
		break;
	case leitung:
		build_powerline();
		break;
	case river:
		build_river();
		break;
	default:
		break;
	}
	interrupt_check("way_builder_t::build()");
	// Comes last because adjacent slopes are crossed only where both tiles already have a way.
	build_tunnel_and_bridges();
	interrupt_check("way_builder_t::build()");
}
