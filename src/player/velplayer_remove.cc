// Undoing the last way construction and dissolving a company.
#include <vector>

#include "bauer/brueckenbauer.h"
#include "bauer/hausbauer.h"
#include "bauer/tunnelbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/translator.h"
#include "descriptor/bridge_desc.h"
#include "descriptor/tunnel_desc.h"
#include "obj/bruecke.h"
#include "obj/gebaeude.h"
#include "obj/leitung.h"
#include "obj/tunnel.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "vehicle/velvehicle.h"
#include "veldebug.h"
#include "velconvoi.h"
#include "vellinemgmt.h"
#include "velhalt.h"
#include "velmesg.h"
#include "veltool.h"
#include "velworld.h"

namespace {

/// Objects that may stay under or on a way that is taken away again.
bool may_stay_on_undone_way(const obj_t *obj, waytype_t undo_type)
{
	// Type 3 is an old kind that no longer has a class.
	switch (int(obj->get_typ())) {
		case 3:
		case obj_t::zeiger:
		case obj_t::leitung:
		case obj_t::pillar:
		case obj_t::weg:
		case obj_t::label:
		case obj_t::crossing:
		case obj_t::pedestrian:
		case obj_t::private_car:
		case obj_t::movingobj:
			return true;
		case obj_t::air_vehicle:
			// A flying aircraft does not touch the runway, so it blocks nothing while an air way
			// is undone; one on the ground, or any aircraft over another kind of way, makes the
			// undo fail.
			return undo_type == air_wt && static_cast<const vehicle_base_t *>(obj)->is_flying();
		default:
			return false;
	}
}

} // namespace

// Works in two passes: the first only tests each recorded tile, the second removes. One unfit tile
// therefore ends the undo before anything on the map has changed. The cost is only returned, so
// booking it is up to the caller.
sint64 player_t::undo()
{
	if (last_built.empty()) {
		return 0;
	}
	karte_t *world = karte_t::world;
	for (const koord3d &pos : last_built) {
		const grund_t *gr = world->lookup(pos);
		bool fits = gr && gr->get_typ() == grund_t::boden;
		// Starts behind the ways, which fill the indices below get_first_obj_index(). Without a
		// ground, fits is already false and the loop body never runs.
		for (uint8 i = gr ? gr->get_first_obj_index() : 0; fits && i < gr->get_objlist().get_top(); i++) {
			fits = may_stay_on_undone_way(gr->obj_bei(i), undo_type);
		}
		if (!fits) {
			last_built.clear();
			return 0;
		}
	}
	sint64 cost = 0;
	// The first pass found a ground at every position, so the lookup is not tested again here.
	for (const koord3d &pos : last_built) {
		grund_t *gr = world->lookup(pos);
		if (undo_type == powerline_wt) {
			// A power line is an object and not a way, so weg_entfernen() cannot take it; it is
			// cleaned up and deleted by hand. A line without a descriptor adds 0 to the cost.
			if (auto *line = static_cast<leitung_t *>(gr->suche_obj(obj_t::leitung))) {
				cost += line->get_desc() ? line->get_desc()->get_price() : 0;
				line->cleanup(nullptr);
				delete line;
			}
		}
		else {
			cost += gr->weg_entfernen(undo_type, true);
		}
	}
	last_built.clear();
	return cost;
}

namespace {

/// Moves a monthly maintenance from a company to the public service.
void hand_over_maintenance(player_t *from, player_t *to, sint64 maintenance, waytype_t wt)
{
	// The same amount leaves one company and reaches the other: 50 becomes -50 here and +50 there.
	// The owner of the object is not touched, so callers set it themselves.
	from->add_maintenance(-maintenance, wt);
	to->add_maintenance(maintenance, wt);
}

} // namespace

// The order matters: convoys go first so that their lines count no convoys, then lines and
// stations, and the map sweep comes last. Ways in public stations must change owner before the
// sweep, which would otherwise tear out the rails among them.
void player_t::ai_bankrupt()
{
	karte_t *world = karte_t::world;
	player_t *pub = world->get_public_player();

	dbg->message("player_t::ai_bankrupt()", "Removing convois");
	// Destroying a convoy may shorten the list by more than one entry, hence the backward walk
	// with a second index test. If five convoys shrink to three after index 4, index 3 is skipped
	// and the loop goes on at 2.
	for (uint32 i = world->convoys().get_count(); i-- > 0;) {
		if (i < world->convoys().get_count()) {
			const convoihandle_t cnv = world->convoys()[i];
			if (cnv.is_bound() && cnv->get_owner() == this) {
				cnv->destroy();
			}
		}
	}
	// Loops over a copy, so deleting a line cannot disturb the iteration.
	const vector_tpl<linehandle_t> lines = linemgmt->get_line_list();
	for (const linehandle_t &line : lines) {
		if (line->count_convoys() == 0) {
			linemgmt->delete_line(line);
		}
	}
	headquarter_pos = koord::invalid;

	// Stations are collected first because destroying one while walking the global list could
	// invalidate the iteration.
	std::vector<halthandle_t> own_stations;
	for (const halthandle_t &halt : haltestelle_t::alle_haltestellen) {
		if (halt->get_owner() == this) {
			own_stations.push_back(halt);
		}
	}
	for (const halthandle_t &halt : own_stations) {
		haltestelle_t::destroy(halt);
	}

	// Ways of this company inside public stations stay for the public service.
	for (const halthandle_t &halt : haltestelle_t::alle_haltestellen) {
		if (halt->get_owner() != pub) {
			continue;
		}
		for (const haltestelle_t::tile_t &tile : halt->get_tiles()) {
			grund_t *gr = tile.grund;
			for (uint8 i = 0; i < gr->get_first_obj_index(); i++) {
				auto *way = static_cast<weg_t *>(gr->obj_bei(i));
				if (way->get_owner() != this) {
					continue;
				}
				// On bridges and tunnels only the owner changes here; their maintenance is moved
				// with the bridge or tunnel object in hand_over_or_remove().
				if (!gr->ist_bruecke() && !gr->ist_tunnel() && way->get_desc()) {
					hand_over_maintenance(this, pub, way->get_desc()->maintenance, way->get_desc()->get_finance_waytype());
				}
				way->set_owner(pub);
			}
		}
	}

	if (!tool_t::general_tool.empty()) {
		world->set_tool(tool_t::general_tool[0], this);
	}

	for (sint16 y = 0; y < world->get_size().y; y++) {
		for (sint16 x = 0; x < world->get_size().x; x++) {
			planquadrat_t *pl = world->access(koord(x, y));
			// Runs from the top index down and tests it again, since removing a bridge or tunnel
			// can take several grounds away from one tile.
			for (int g = int(pl->get_ground_count()) - 1; g >= 0; g--) {
				if (g >= int(pl->get_ground_count())) {
					continue;
				}
				grund_t *gr = pl->get_ground_at(uint8(g));
				if ((gr->ist_bruecke() || gr->ist_tunnel()) && gr->get_objlist().get_top() > 0 &&
				    gr->obj_bei(0)->get_owner() == this) {
					// Whole bridges and tunnels go; one that is still in use passes to the public service below.
					const koord3d pos = gr->get_pos();
					// With ways on the ground, object 0 is a way and names the type; without them,
					// the bridge or tunnel is treated as one for power lines.
					const waytype_t wt = gr->hat_wege() ? gr->obj_bei(0)->get_waytype() : powerline_wt;
					if (gr->ist_bruecke()) {
						bridge_builder_t::remove(this, pos, wt);
					}
					else {
						tunnel_builder_t::remove(this, pos, wt, true);
					}
					// The builder may have deleted the ground, so the old pointer must not be used
					// again. The height saved in pos finds what is there now, and null means
					// nothing is left to handle.
					gr = pl->get_boden_in_hoehe(pos.z);
					if (!gr) {
						continue;
					}
				}
				gr = hand_over_or_remove(gr);
				// The map ground itself always stays; only an emptied extra ground is detached
				// from its tile and then deleted.
				if (gr && !gr->ist_karten_boden() && gr->get_objlist().get_top() == 0) {
					pl->boden_entfernen(gr);
					delete gr;
				}
			}
		}
	}

	automat = false;
	const sint64 balance = finance->get_account_balance();
	// Leaves a rich company just below zero. A balance of 5000 becomes -1 and the net wealth drops
	// by 5001, the same difference. A balance of zero or less is kept.
	if (balance > 0) {
		finance->set_account_balance(-1);
		finance->set_cash_row0(-1);
		finance->add_netwealth_row0(-(balance + 1));
	}
	cbuffer_t text;
	text.printf(translator::translate("%s\nwas liquidated."), get_name());
	world->get_message()->add_message(text, koord::invalid, message_t::ai, message_t::PLAYER_FLAG | player_nr);
}

grund_t *player_t::hand_over_or_remove(grund_t *gr)
{
	karte_t *world = karte_t::world;
	player_t *pub = world->get_public_player();
	const bool deck = gr->ist_bruecke(), tunnel = gr->ist_tunnel();
	// Bridges and tunnels that their builders could not remove pass to the public service with their maintenance.
	for (int i = int(gr->get_objlist().get_top()) - 1; i >= 0; i--) {
		// Removing one object can take others along, so the index may already lie past the end.
		if (i >= gr->get_objlist().get_top()) {
			continue;
		}
		obj_t *obj = gr->obj_bei(uint8(i));
		if (obj->get_owner() != this) {
			continue;
		}
		const obj_t::typ type = obj->get_typ();
		switch (type) {
			case obj_t::gebaeude: {
				auto *building = static_cast<gebaeude_t *>(obj);
				if (!building->get_tile()) {
					building->cleanup(this);
					delete building;
					break;
				}
				// Both values are read before the removal, after which neither the building nor
				// the ground may be used.
				const bool factory = building->get_fabrik() != nullptr;
				const koord3d pos = gr->get_pos();
				hausbauer_t::remove(this, building);
				if (!factory) {
					// The whole building is gone and a foundation may have become new land: start this ground again.
					gr = world->lookup(pos);
					if (!gr) {
						return nullptr;
					}
					// The loop's decrement makes this the last object again. Objects already
					// handed over are passed by because their owner has changed.
					i = gr->get_objlist().get_top();
				}
				break;
			}
			case obj_t::signal:
			case obj_t::bahndepot:
			case obj_t::strassendepot:
			case obj_t::schiffdepot:
			case obj_t::airdepot:
			case obj_t::monoraildepot:
			case obj_t::tramdepot:
			case obj_t::pumpe:
			case obj_t::senke:
			case obj_t::roadsign:
			case obj_t::wayobj:
			case obj_t::label:
				obj->cleanup(this);
				delete obj;
				break;
			case obj_t::bruecke:
				if (const bridge_desc_t *desc = static_cast<bruecke_t *>(obj)->get_desc()) {
					hand_over_maintenance(this, pub, desc->maintenance, obj->get_waytype());
				}
				obj->set_owner(pub);
				break;
			case obj_t::tunnel:
				if (const tunnel_desc_t *desc = static_cast<tunnel_t *>(obj)->get_desc()) {
					hand_over_maintenance(this, pub, desc->maintenance, desc->get_finance_waytype());
				}
				obj->set_owner(pub);
				break;
			case obj_t::leitung:
				// A line on a bridge stays with the bridge and changes owner; anywhere else it is
				// torn down.
				if (deck) {
					if (const way_desc_t *desc = static_cast<leitung_t *>(obj)->get_desc()) {
						hand_over_maintenance(this, pub, desc->maintenance, powerline_wt);
					}
					obj->set_owner(pub);
				}
				else {
					obj->cleanup(this);
					delete obj;
				}
				break;
			case obj_t::weg: {
				auto *way = static_cast<weg_t *>(obj);
				const waytype_t wt = way->get_waytype();
				// The maintenance has moved with the bridge or tunnel object, so moving the way's
				// own would count too much.
				if (deck || tunnel) {
					way->set_owner(pub);
				}
				else if (wt == road_wt || wt == water_wt) {
					if (way->get_desc()) {
						hand_over_maintenance(this, pub, way->get_desc()->maintenance, way->get_desc()->get_finance_waytype());
					}
					way->set_owner(pub);
				}
				else {
					gr->weg_entfernen(wt, true);
				}
				break;
			}
			default:
				obj->set_owner(pub);
				break;
		}
	}
	return gr;
}
