/*
 * Passes stations from one player to another and joins stations into one. change_owner() hands
 * over buildings, ways and way objects with their maintenance; make_private_and_join() gives the
 * station to a player and absorbs that player's adjoining stations; merge_halt() absorbs one given
 * station after changing its owner to this station's. An absorbed station first gives up its
 * statistics, tiles and goods and is destroyed last. Maintenance moves in pairs of calls, so that
 * what one player sheds the other takes on.
 */
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "descriptor/building_desc.h"
#include "descriptor/tunnel_desc.h"
#include "descriptor/way_desc.h"
#include "obj/gebaeude.h"
#include "obj/tunnel.h"
#include "obj/wayobj.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "velhalt.h"
#include "velmesg.h"
#include "velplan.h"
#include "velworld.h"

namespace {

karte_t *welt()
{
	return karte_t::world;
}

/// What taking over a maintenance costs: the setting's months of it, scaled to the length of a month.
sint64 price_of(sint64 maintenance)
{
	const sint64 total = maintenance * welt()->get_settings().cost_make_public_months;
	const uint32 shift = welt()->get_ticks_per_world_month_shift();
	// Shift 18 is the unscaled month. A maintenance of 50 over 60 months costs 3000 there, 12000
	// at shift 20 and 750 at shift 16. Shifting only the 1 and then multiplying or dividing keeps
	// this valid for negative amounts.
	return shift >= 18 ? total * (sint64(1) << (shift - 18)) : total / (sint64(1) << (18 - shift));
}

void add_maintenance(player_t *player, sint64 change, waytype_t wt)
{
	// A null player stands for no owner, whose share is not booked.
	if (player) {
		player->add_maintenance(change, wt);
	}
}

uint32 color_of(const player_t *player)
{
	return message_t::PLAYER_FLAG | (player ? player->get_player_nr() : 0);
}

/// A news message of the network game; a translation that cannot stand in for its key is not used.
template <class... args_t>
void post_news(const char *key, koord pos, const player_t *player, args_t... args)
{
	if (!env_t::networkmode || !welt()->get_message()) {
		return;
	}
	const char *translated = translator::translate(key);
	cbuffer_t text;
	text.printf(cbuffer_t::check_format_strings(key, translated) ? translated : key, args...);
	welt()->get_message()->add_message(text.get_str(), pos, message_t::ai, color_of(player));
}

gebaeude_t *building_of(const grund_t *gr)
{
	return static_cast<gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
}

sint64 building_maintenance(const gebaeude_t *gb)
{
	const building_desc_t *desc = gb->get_tile() ? gb->get_tile()->building : nullptr;
	return desc ? sint64(welt()->get_settings().maintenance_building) * desc->level : 0;
}

waytype_t building_waytype(const gebaeude_t *gb)
{
	const building_desc_t *desc = gb->get_tile() ? gb->get_tile()->building : nullptr;
	return desc ? desc->get_finance_waytype() : ignore_wt;
}

/// Hands a way of the ground (and a tunnel around it) to the public player.
void make_way_public(grund_t *gr, weg_t *way, player_t *old_owner, player_t *new_owner)
{
	player_t *public_player = welt()->get_public_player();
	// The way goes to the public player whoever takes the station; new_owner only decides whether
	// the news is posted.
	way->set_owner(public_player);
	way->set_flag(obj_t::dirty);
	sint64 m = way->get_desc() ? way->get_desc()->maintenance : 0;
	if (auto *tunnel = static_cast<tunnel_t *>(gr->suche_obj(obj_t::tunnel))) {
		tunnel->set_owner(public_player);
		tunnel->set_flag(obj_t::dirty);
		// The tunnel's maintenance replaces that of the way instead of adding to it, while the way
		// type below still comes from the way.
		m = tunnel->get_desc() ? tunnel->get_desc()->maintenance : 0;
	}
	const waytype_t wt = way->get_desc() ? way->get_desc()->get_finance_waytype() : way->get_waytype();
	add_maintenance(old_owner, -m, wt);
	add_maintenance(public_player, m, wt);
	if (new_owner != public_player) {
		post_news("(%s) now public way.", way->get_pos().get_2d(), new_owner, way->get_pos().get_str());
	}
	player_t::book_construction_costs(old_owner, -sint64(sint32(price_of(m))), koord::invalid, wt);
}

} // namespace

void haltestelle_t::change_owner(player_t *new_owner)
{
	if (new_owner == owner) {
		return;
	}
	for (const tile_t &t : tiles) {
		grund_t *gr = t.grund;
		if (gebaeude_t *gb = building_of(gr)) {
			player_t *old_owner = gb->get_owner();
			gb->set_owner(new_owner);
			gb->set_flag(obj_t::dirty);
			const sint64 m = building_maintenance(gb);
			const waytype_t wt = building_waytype(gb);
			add_maintenance(old_owner, -m, wt);
			add_maintenance(new_owner, m, wt);
			const sint64 c = price_of(m);
			// The old owner is booked -c and the new one +c; make_private_and_join() uses the
			// opposite signs.
			player_t::book_construction_costs(old_owner, -c, get_basis_pos(), wt);
			player_t::book_construction_costs(new_owner, c, koord::invalid, wt);
		}
		if (weg_t *way = gr->get_weg(any_wt); way && way->get_owner() != new_owner) {
			make_way_public(gr, way, way->get_owner(), new_owner);
		}
		if (gr->has_two_ways()) {
			auto *second = static_cast<weg_t *>(gr->obj_bei(1));
			if (second && second->get_owner() != new_owner) {
				make_way_public(gr, second, second->get_owner(), new_owner);
			}
		}
		for (uint8 i = 1; i < gr->get_objlist().get_top(); i++) {
			obj_t *obj = gr->obj_bei(i);
			if (!obj || obj->get_typ() != obj_t::wayobj) {
				continue;
			}
			auto *wayobj = static_cast<wayobj_t *>(obj);
			player_t *old_owner = wayobj->get_owner();
			// Skips objects that already have the wanted owner, which for a null new_owner means
			// those without one.
			if (new_owner ? old_owner == new_owner : !old_owner) {
				continue;
			}
			const sint64 m = wayobj->get_desc() ? wayobj->get_desc()->maintenance : 0;
			const waytype_t wt = wayobj->get_desc() ? wayobj->get_desc()->get_waytype() : ignore_wt;
			wayobj->set_owner(new_owner);
			add_maintenance(old_owner, -m, wt);
			add_maintenance(new_owner, m, wt);
			player_t::book_construction_costs(old_owner, m, koord::invalid, wt);
			wayobj->set_flag(obj_t::dirty);
		}
	}
	owner = new_owner;
	// The new owner is in place before this station and those linked to it rebuild their
	// connections.
	rebuild_connections();
	rebuild_linked_connections();
	if (new_owner && new_owner == welt()->get_public_player()) {
		const koord pos = get_basis_pos();
		post_news("%s at (%i,%i) now public stop.", pos, new_owner, get_name(), int(pos.x), int(pos.y));
	}
}

void haltestelle_t::make_private_and_join(player_t *player, bool no_cost)
{
	if (player == owner) {
		return;
	}
	vector_tpl<halthandle_t> joining;
	for (const tile_t &t : tiles) {
		grund_t *gr = t.grund;
		if (gebaeude_t *gb = building_of(gr)) {
			player_t *old_owner = gb->get_owner();
			gb->set_owner(player);
			gb->set_flag(obj_t::dirty);
			const sint64 m = building_maintenance(gb);
			const waytype_t wt = building_waytype(gb);
			add_maintenance(old_owner, -m, wt);
			add_maintenance(player, m, wt);
			// no_cost waives the price alone; the maintenance has already moved.
			if (!no_cost) {
				const sint64 c = price_of(m);
				player_t::book_construction_costs(old_owner, c, get_basis_pos(), wt);
				player_t::book_construction_costs(player, -c, koord::invalid, wt);
			}
		}
		const koord k = gr->get_pos().get_2d();
		// -1 is the tile's own square and 0 to 7 are its neighbours. Each ground on a square is
		// looked at, so stations above or below are found too.
		for (int n = -1; n < 8; n++) {
			const planquadrat_t *plan = welt()->access(n < 0 ? k : k + koord::neighbours[n]);
			for (uint8 i = 0; plan && i < plan->get_ground_count(); i++) {
				const halthandle_t other = plan->get_ground_at(i)->get_halt();
				if (other.is_bound() && other->get_owner() == player) {
					joining.append_unique(other);
				}
			}
		}
	}
	// Set only after the search. Until then this station still has its old owner and fails the
	// owner test above, which keeps it out of its own joining list.
	owner = player;

	if (!joining.empty()) {
		// The first joined station's name is copied first: set_name() may free the text it points to.
		const std::string name = joining[0]->get_name();
		set_name(name.c_str());
	}
	for (const halthandle_t &other : joining) {
		// Each pass moves one tile, so a station of three tiles takes three passes. The pass that
		// takes the last tile also moves the goods and destroys the station.
		while (other.is_bound() && other != self) {
			for (int month = 0; month < MAX_MONTHS; month++) {
				for (int kind = 0; kind < MAX_HALT_COST; kind++) {
					financial_history[month][kind] += other->financial_history[month][kind];
					// Set to zero because the next pass runs through these figures again and would
					// add them a second time.
					other->financial_history[month][kind] = 0;
				}
			}
			grund_t *gr = other->tiles.empty() ? nullptr : other->tiles.front().grund;
			if (gr) {
				other->rem_grund(gr);
				add_grund(gr, true);
			}
			if (other->tiles.empty()) {
				other->transfer_goods(self);
				other->rebuild_linked_connections();
				destroy(other);
				break;
			}
		}
	}

	if (player && !player->is_public_service()) {
		const koord pos = get_basis_pos();
		post_news("%s at (%i,%i) now private stop.", pos, player, get_name(), int(pos.x), int(pos.y));
	}
	recalc_station_type();
}

void haltestelle_t::merge_halt(halthandle_t halt_merged)
{
	if (halt_merged == self || !halt_merged.is_bound()) {
		return;
	}
	// Has to run while the other station still has its tiles, since change_owner() walks them to
	// hand over buildings and maintenance.
	halt_merged->change_owner(owner);
	for (int month = 0; month < MAX_MONTHS; month++) {
		for (int kind = 0; kind < MAX_HALT_COST; kind++) {
			financial_history[month][kind] += halt_merged->financial_history[month][kind];
			halt_merged->financial_history[month][kind] = 0;
		}
	}
	// rem_grund() changes the tile list, so the move below walks a copy of the grounds.
	vector_tpl<grund_t *> moving;
	for (const tile_t &t : halt_merged->tiles) {
		moving.append(t.grund);
	}
	for (grund_t *gr : moving) {
		halt_merged->rem_grund(gr);
		add_grund(gr, true);
	}
	assert(halt_merged->tiles.empty());
	halt_merged->transfer_goods(self);
	destroy(halt_merged);
	// Position, type and connections are worked out anew only after all tiles and goods have
	// arrived.
	recalc_basis_pos();
	recalc_station_type();
	rebuild_connections();
	rebuild_linked_connections();
}

void haltestelle_t::transfer_goods(halthandle_t dest)
{
	// With dest equal to self, the loop would append to the very list it walks and then delete it.
	if (!self.is_bound() || !dest.is_bound() || dest == self) {
		return;
	}
	for (uint32 c = 0; c < cargo.get_count(); c++) {
		vector_tpl<ware_t> *list = cargo[c];
		if (!list) {
			continue;
		}
		for (const ware_t &ware : *list) {
			// Packets are added one by one without merging, so dest can end up with several for
			// the same destination.
			dest->add_ware_to_halt(ware);
		}
		delete list;
		// Null marks the category as unused again, so goods_list() does not hand out the deleted
		// list.
		cargo[c] = nullptr;
	}
}
