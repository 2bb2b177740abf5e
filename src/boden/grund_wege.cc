// The ways of a ground: lookup, neighbours, building, extending and removing.
#include <cassert>

#include "boden/boden.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/crossing_logic.h"
#include "obj/crossing.h"
#include "obj/groundobj.h"
#include "obj/roadsign.h"
#include "obj/wayobj.h"
#include "player/velplayer.h"
#include "veldebug.h"
#include "velhalt.h"
#include "velplan.h"
#include "velworld.h"

// Finds, joins, builds and removes the ways of a ground. The ways stand at the front of the object
// list, and the flags has_way1 and has_way2 must match them, since the casts rely on both.
// Building and removing therefore change list and flags together and look after the crossing of
// two ways. get_neighbour joins grounds by the height of their shared edge, and extending and
// removing go through it to reach the next ground. remove_everything_from_way clears signs and
// other objects first and calls weg_entfernen once no direction remains.
weg_t *grund_t::get_weg(waytype_t wt) const
{
	if (!(flags & has_way1) || objlist.empty()) {
		return nullptr;
	}
	auto *first = static_cast<weg_t *>(objlist.bei(0));
	if (!first) {
		return nullptr;
	}
	const waytype_t t = first->get_waytype();
	// The way with the lower type stands first, so if that one is already above wt, the second
	// cannot match either.
	if (t > wt) {
		return nullptr;
	}
	if (t == wt || (wt == any_wt && t > 0)) {
		return first;
	}
	if ((flags & has_way2) && objlist.get_top() >= 2) {
		auto *second = static_cast<weg_t *>(objlist.bei(1));
		if (second && second->get_waytype() == wt) {
			return second;
		}
	}
	return nullptr;
}

ribi_t::ribi grund_t::get_weg_ribi(waytype_t wt) const
{
	const weg_t *w = get_weg(wt);
	return w ? w->get_ribi() : ribi_t::none;
}

ribi_t::ribi grund_t::get_weg_ribi_unmasked(waytype_t wt) const
{
	const weg_t *w = get_weg(wt);
	return w ? w->get_ribi_unmasked() : ribi_t::none;
}

// With two ways the slower one counts: 120 and 80 give 80. A ground without a way gives 0.
uint16 grund_t::get_max_speed() const
{
	uint16 speed = 0;
	if ((flags & has_way1) && !objlist.empty()) {
		const auto *first = static_cast<const weg_t *>(objlist.bei(0));
		speed = first ? first->get_max_speed() : 0;
	}
	if ((flags & has_way2) && objlist.get_top() >= 2) {
		const auto *second = static_cast<const weg_t *>(objlist.bei(1));
		speed = std::min<uint16>(speed, second ? second->get_max_speed() : 0);
	}
	return speed;
}

wayobj_t *grund_t::get_wayobj(waytype_t wt) const
{
	auto same = [](waytype_t a) { return a == tram_wt ? track_wt : a; };
	for (uint8 i = 0; i < objlist.get_top(); i++) {
		obj_t *o = objlist.bei(i);
		if (o->get_typ() == obj_t::wayobj && same(o->get_waytype()) == same(wt)) {
			return static_cast<wayobj_t *>(o);
		}
	}
	return nullptr;
}

sint8 grund_t::get_edge_height(ribi_t::ribi dir) const
{
	sint8 h = pos.z;
	const slope_t::type w = get_weg_hang();
	if (w != slope_t::flat) {
		// The north-east corner lies on both the north and the east edge, the south-west corner on
		// the other two. At height 2, a way slope of 4 gives 3 to the south and 2 to the north.
		h += dir & (ribi_t::north | ribi_t::east) ? slope_t::corner_ne(w) : slope_t::corner_sw(w);
	}
	if (get_typ() == brueckenboden && w != slope && slope != slope_t::flat) {
		// The straight ramp under the deck.
		h += slope & 7 ? 1 : 2;
	}
	return h;
}

// With a real waytype, the way must lead out of this ground and back from the other one; with
// invalid_wt only the heights have to fit. When nothing fits, the result is false and the pointer
// is left as it was.
bool grund_t::get_neighbour(grund_t *&to, waytype_t wt, ribi_t::ribi dir) const
{
	assert(ribi_t::is_single(dir) && "ribi_t::is_single(ribi)");
	const karte_t *world = karte_t::world;
	if (!world) {
		return false;
	}
	if (wt != invalid_wt && !(get_weg_ribi_unmasked(wt) & dir)) {
		return false;
	}
	const planquadrat_t *plan = world->access(pos.get_2d() + koord::from_ribi[dir]);
	if (!plan) {
		return false;
	}
	const ribi_t::ribi back = ribi_t::backward(dir);
	auto connects = [&](const grund_t *gr) { return wt == invalid_wt || (gr->get_weg_ribi_unmasked(wt) & back); };
	if (slope == slope_t::flat && get_weg_hang() == slope_t::flat) {
		// Most squares hold one ground: its height is tested here instead of by a call.
		grund_t *gr = plan->get_boden_count() == 1 ? plan->get_kartenboden() : plan->get_boden_in_hoehe(pos.z);
		if (gr && gr->get_hoehe() == pos.z && gr->get_grund_hang() == slope_t::flat &&
		    gr->get_weg_hang() == slope_t::flat && connects(gr)) {
			to = gr;
			return true;
		}
	}
	const sint8 edge = get_edge_height(dir);
	// Grounds of different heights can still meet at their edge: one at height 2 with a way slope
	// of 4 joins flat ground at height 3 on its south side.
	for (uint8 i = 0; i < plan->get_boden_count(); i++) {
		grund_t *gr = plan->get_boden_bei(i);
		if (gr->get_edge_height(back) == edge && connects(gr)) {
			to = gr;
			return true;
		}
	}
	return false;
}

sint64 grund_t::neuen_weg_bauen(weg_t *weg, ribi_t::ribi ribi, player_t *player)
{
	// A second way of the same type is refused, and weg is neither placed nor added to the list.
	if (get_weg(weg->get_waytype())) {
		return 0;
	}
	sint64 refund = 0;
	auto place = [&] {
		weg->set_ribi_unmasked(ribi);
		if (weg->get_pos() != pos) {
			weg->set_pos(pos);
			set_flag(dirty);
		}
	};
	if (!(flags & has_way1)) {
		refund = remove_trees();
		place();
		objlist.add(weg);
		set_flag(has_way1);
	}
	else {
		if (flags & has_way2) {
			dbg->fatal("grund_t::neuen_weg_bauen()", "cannot built more than two ways on %i,%i,%i!", pos.x, pos.y,
			    pos.z);
		}
		place();
		objlist.add(weg);
		set_flag(has_way2);
		const weg_t *second = static_cast<const weg_t *>(objlist.bei(1));
		if (!second->get_desc() || second->get_desc()->get_styp() != type_tram) {
			// The new way may have gone to either place in the list, so the old one is whichever
			// is not weg.
			const weg_t *old = static_cast<const weg_t *>(objlist.bei(objlist.bei(0) == weg ? 1 : 0));
			const uint16 date = welt()->get_settings().use_timeline & 1 ? welt()->get_current_month() : 0;
			const crossing_desc_t *cd = crossing_logic_t::get_crossing(weg->get_waytype(), old->get_waytype(),
			    weg->get_max_speed(), old->get_desc() ? old->get_desc()->get_topspeed() : 0, date);
			if (!cd) {
				dbg->fatal("crossing_t::crossing_t()", "requested for waytypes %i and %i but nothing defined!",
				    weg->get_waytype(), old->get_waytype());
			}
			const weg_t *first_kind = get_weg(static_cast<waytype_t>(cd->waytype1));
			const bool ns = first_kind && (ribi_t::flags[first_kind->get_ribi_unmasked()] & ribi_t::straight_ns);
			auto *cr = new crossing_t(objlist.bei(0)->get_owner(), pos, cd, ns);
			objlist.add(cr);
			// While loading, this call waits until the whole map is read; when building, the
			// neighbours already stand and it is made at once.
			cr->finish_rd();
		}
	}
	if (player && !is_water()) {
		player->add_maintenance(weg->get_desc() ? weg->get_desc()->maintenance : 0,
		    weg->get_desc() ? weg->get_desc()->get_finance_waytype() : weg->get_waytype());
		weg->set_owner(player);
	}
	weg->calc_image();
	report_change();
	return refund;
}

bool grund_t::weg_erweitern(waytype_t wt, ribi_t::ribi ribi)
{
	weg_t *weg = get_weg(wt);
	if (!weg) {
		return false;
	}
	// This has to come first, because get_neighbour() below answers only for directions that the
	// way already has.
	weg->add_ribi(ribi);
	weg->count_sign();
	if (weg->has_wayobj()) {
		wayobj_t *wo = get_wayobj(wt);
		if (wo && !(wo->get_dir() & ribi)) {
			for (ribi_t::ribi d : ribi_t::nsew) {
				grund_t *next;
				if (!(ribi & d) || !get_neighbour(next, wt, d)) {
					continue;
				}
				if (wayobj_t *other = next->get_wayobj(wt)) {
					wo->set_dir(wo->get_dir() | d);
					other->set_dir(other->get_dir() | ribi_t::backward(d));
					wo->calc_image();
					other->calc_image();
				}
			}
		}
	}
	calc_image();
	set_flag(dirty);
	return true;
}

sint32 grund_t::weg_entfernen(waytype_t wt, bool ribi_rem)
{
	weg_t *weg = get_weg(wt);
	if (!weg) {
		return 0;
	}
	weg->mark_image_dirty(get_image(), 0);
	// The neighbours are found through the directions of this way, so their ends are taken back
	// while it still exists. The price is read before the deletion for the same reason.
	if (ribi_rem) {
		const ribi_t::ribi r = weg->get_ribi_unmasked();
		for (ribi_t::ribi d : ribi_t::nsew) {
			grund_t *next;
			if ((r & d) && get_neighbour(next, wt, d)) {
				if (weg_t *other = next->get_weg(wt)) {
					other->remove_ribi(ribi_t::backward(d));
					next->calc_image();
				}
			}
		}
	}
	const sint32 price = weg->get_desc() ? weg->get_desc()->get_price() : 0;
	weg->cleanup(nullptr);
	delete weg;
	if (flags & has_way2) {
		clear_flag(has_way2);
		// The code counts on the deleted way having left the list: the remaining way is then at
		// place 0, and the crossing is sought from place 1.
		if (obj_t *cr = objlist.suche(obj_t::crossing, 1)) {
			cr->cleanup(nullptr);
			delete cr;
		}
		auto *rest = static_cast<weg_t *>(objlist.bei(0));
		rest->set_desc(rest->get_desc());
		rest->count_sign();
	}
	else {
		clear_flag(has_way1);
	}
	calc_image();
	report_change();
	return price;
}

sint64 grund_t::remove_trees()
{
	sint64 amount = 0;
	// A deletion must take the object out of the list, or the loop would not end. Tree costs are
	// subtracted and ground object prices added: three trees at 50 and an object at 200 give 50.
	while (obj_t *tree = suche_obj(obj_t::baum)) {
		tree->mark_image_dirty(get_image(), 0);
		delete tree;
		amount -= welt()->get_settings().cost_remove_tree;
	}
	while (obj_t *o = suche_obj(obj_t::groundobj)) {
		if (const groundobj_desc_t *d = static_cast<groundobj_t *>(o)->get_desc()) {
			amount += d->price;
		}
		delete o;
	}
	return amount;
}

// rem holds the directions that are to stay. The result is false only if a station could not be
// removed; a ground without such a way counts as done.
bool grund_t::remove_everything_from_way(player_t *player, waytype_t wt, ribi_t::ribi rem)
{
	weg_t *weg = get_weg(wt);
	if (!weg) {
		return true;
	}
	const waytype_t t = weg->get_waytype();
	const waytype_t finance = weg->get_desc() ? weg->get_desc()->get_finance_waytype() : t;
	if (const halthandle_t halt = get_halt(); halt.is_bound() && !has_two_ways()) {
		// Another company's station stays with its way.
		const bool may = halt->get_owner() == player || (player && player->is_public_service());
		if (may && !haltestelle_t::remove(player, pos)) {
			return false;
		}
		// Removing the station may have changed the ground, so the old pointer is not used again.
		weg = get_weg(wt);
		if (!weg) {
			return true;
		}
	}
	sint64 cost = 0;
	const planquadrat_t *plan = welt()->access(pos.get_2d());
	const sint8 water_h = plan ? welt()->get_water_hgt(pos.get_2d()) : welt()->get_groundwater();
	const bool canal_to_sea = t == water_wt && pos.z == water_h && slope != slope_t::flat;
	if (canal_to_sea) {
		// A sloping canal at water level loses both directions along its slope, even those the
		// caller wanted to keep.
		rem &= ~ribi_t::doppelr[ribi_type(slope)];
	}
	ribi_t::ribi remaining = rem & weg->get_ribi_unmasked();
	// Tram signs and tram way objects belong to the track they stand on.
	auto on_this_way = [t](waytype_t of_object) { return (of_object == tram_wt ? track_wt : of_object) == t; };
	// The list is walked from its end, because deletions on the way would otherwise shift objects
	// not yet visited.
	for (uint8 i = objlist.get_top(); i-- > 0;) {
		obj_t *o = objlist.bei(i);
		if (!o || o->get_typ() == obj_t::weg) {
			continue;
		}
		switch (o->get_typ()) {
			case obj_t::roadsign: {
				auto *sign = static_cast<roadsign_t *>(o);
				// A sign goes as soon as one of its directions is lost: directions 5 with 4
				// remaining give 5 & ~4 = 1.
				if (sign->get_desc() && on_this_way(sign->get_desc()->get_waytype()) &&
				    (sign->get_dir() & ~remaining)) {
					cost -= sign->get_desc()->get_price();
					delete o;
				}
				break;
			}
			case obj_t::signal: {
				auto *signal = static_cast<roadsign_t *>(o);
				if (signal->get_desc() && on_this_way(signal->get_desc()->get_waytype())) {
					cost -= signal->get_desc()->get_price();
					delete o;
				}
				break;
			}
			case obj_t::wayobj: {
				auto *wo = static_cast<wayobj_t *>(o);
				if (remaining == ribi_t::none && wo->get_desc() && on_this_way(wo->get_desc()->get_waytype())) {
					cost -= wo->get_desc()->get_price();
					delete o;
				}
				break;
			}
			case obj_t::private_car:
			case obj_t::pedestrian:
				if (t == road_wt) {
					delete o;
				}
				break;
			case obj_t::tunnel:
				if (o->get_waytype() == t) {
					if (has_two_ways()) {
						// With a second way in the tunnel, its directions are added to those that
						// remain. Unless it has none, the first way is then kept with them, and
						// the tunnel is not deleted in this branch.
						remaining |= static_cast<weg_t *>(objlist.bei(1))->get_ribi_unmasked();
						weg->calc_image();
					}
					else if (remaining == ribi_t::none) {
						o->cleanup(player);
						delete o;
					}
				}
				break;
			default: break;
		}
	}
	if (remaining != ribi_t::none) {
		dbg->message("tool_wayremover()", "change remaining way to ribi %d", remaining);
		weg->set_ribi_unmasked(remaining);
		calc_image();
	}
	else {
		// Prices are subtracted, so the booked sum is negative: a sign of 500 and a way of 1000
		// give -1500.
		cost -= weg_entfernen(t, true);
		if (ist_karten_boden()) {
			if (canal_to_sea) {
				if (grund_t *sea = welt()->lookup_surface(pos.get_2d() - koord::from_ribi[ribi_type(slope)])) {
					if (sea->is_water()) {
						sea->calc_image();
					}
				}
			}
			if (get_typ() == tunnelboden && !hat_wege()) {
				objlist.loesche_alle(player, get_first_obj_index());
				// This ground is deleted by the replacement: nothing of it may be read afterwards.
				const koord here = pos.get_2d();
				welt()->access(here)->kartenboden_setzen(new boden_t(pos, slope));
				if (cost) {
					player_t::book_construction_costs(player, cost, here, finance);
				}
				return true;
			}
		}
	}
	if (cost) {
		player_t::book_construction_costs(player, cost, pos.get_2d(), finance);
	}
	return true;
}
