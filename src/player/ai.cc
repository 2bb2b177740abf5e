/*
 * Gives the computer players their common means to test, pay for and build things. Tools come from
 * the shared registry, so a tool's parameter is lent for one use and put back. In a network game
 * the tool is worked directly on each machine, otherwise through the world. Roads are planned
 * twice and priced before anything is laid, and the tiles that were without a road are noted
 * first, so that a strategy can take the road back. Failures come back as plain results, with
 * refused_for_money telling a lack of money from other causes.
 */
#include "player/ai.h"

#include "bauer/brueckenbauer.h"
#include "bauer/hausbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/route.h"
#include "dataobj/translator.h"
#include "descriptor/building_desc.h"
#include "descriptor/vehicle_desc.h"
#include "descriptor/way_desc.h"
#include "network/network.h"
#include "obj/gebaeude.h"
#include "player/finance.h"
#include "utils/log.h"
#include "vehicle/velvehicle.h"
#include "velcity.h"
#include "velconvoi.h"
#include "velplan.h"
#include "veltool.h"
#include "velware.h"
#include "velworld.h"

/// In a network game every machine must build at the same pace: the game's setting counts there, not this
/// machine's preference.
ai_t::ai_t(uint8 player_nr) :
    player_t(player_nr),
    construction_speed(sint32(env_t::networkmode && karte_t::world ? karte_t::world->get_settings().ai_construction_speed
                                                                    : env_t::default_ai_construction_speed))
{
}

void ai_t::rdwr(loadsave_t *file)
{
	player_t::rdwr(file);
	// Files without these fields leave the values that the constructor set. The five fields below
	// are read and written in this fixed order.
	if (file->get_version_number() < 111001 || file->get_company_form() >= loadsave_t::AI_AS_PERSON) {
		return;
	}
	file->rdwr(construction_speed, road_transport, rail_transport, air_transport, ship_transport);
}

uint16 ai_t::timeline_month()
{
	const karte_t *world = karte_t::world;
	// Only the lowest bit of use_timeline switches the timeline on: 1 and 3 give the month, 2
	// gives 0, and so does a missing world.
	return world && (world->get_settings().use_timeline & 1) ? uint16(world->get_current_month()) : 0;
}

// Costs are negative here, so a caller holding a positive price must negate it. With starting
// money of 800000 the reserve is 100000: from a balance of 150000 a cost of -40000 leaves 110000
// and passes, while -60000 leaves 90000 and fails. Free play passes every cost.
bool ai_t::can_afford(sint64 cost) const
{
	// Vehicles count as assets, not as money: a company that spent them went into overdraft.
	return karte_t::world->get_settings().freeplay ||
	    get_finance()->get_account_balance() + cost >= get_finance()->get_starting_money() / 8;
}

tool_t *ai_t::general_tool(int tool_id)
{
	const vector_tpl<tool_t *> &tools = tool_t::general_tool;
	// The sign is tested before the cast, since a negative number would turn into a huge index.
	tool_t *tool = tool_id >= 0 && uint32(tool_id) < tools.get_count() ? tools[uint32(tool_id)] : nullptr;
	if (!tool || tool->get_id() != (tool_t::GENERAL_TOOL | tool_id)) {
		dbg->error("ai_t::general_tool()", "no general tool %i in the registry", tool_id);
		return nullptr;
	}
	return tool;
}

bool ai_t::call_general_tool(int tool_id, koord pos, const char *param)
{
	karte_t *world = karte_t::world;
	tool_t *tool = general_tool(tool_id);
	if (!tool) {
		return false;
	}
	const grund_t *gr = world->lookup_kartenboden(pos);
	const koord3d at = gr ? gr->get_pos() : koord3d::invalid;
	// The tool object belongs to the registry and serves other users too, so its parameter must be
	// put back on success and on failure alike.
	const char *old_param = tool->default_param;
	tool->default_param = param;
	const char *err;
	if (env_t::networkmode) {
		// Every machine steps its computer players in the same order, so each works the tool itself: sending it
		// would build it once for every machine.
		tool->flags |= tool_t::WFL_LOCAL;
		err = tool->check_pos(this, at);
		if (!err) {
			err = tool->work(this, at);
		}
		// Clears all flags of the tool, not just the local one set above.
		tool->flags = 0;
	}
	else {
		bool suspended = false;
		err = tool->check_pos(this, at);
		if (!err) {
			err = world->call_work(tool, this, at, suspended);
		}
	}
	tool->default_param = old_param;
	if (err) {
		// An empty message is a refusal without a reason. It is logged differently but still makes
		// the call return false.
		if (*err == 0) {
			dbg->message("ai_t::call_general_tool()", "not successful for tool %i at (%s)", tool_id, at.get_str());
		}
		else {
			dbg->message("ai_t::call_general_tool()", "failed for tool %i at (%s) because of \"%s\"", tool_id,
			    at.get_str(), err);
		}
	}
	return err == nullptr;
}

bool ai_t::let_lost_convoy_go(convoihandle_t cnv, koord3d target)
{
	// Handles three cases. A bound convoy without a route destroys itself if the company is not
	// played on this machine. In a network game it goes even where the company is played, and that
	// machine also gets the news. Everything else is only reported.
	const bool played_here = karte_t::world->get_active_player() == this;
	// Each machine of a network game plays its own company, while all of them must keep the same convoys.
	if (!cnv.is_bound() || cnv->get_state() != convoi_t::NO_ROUTE || (played_here && !env_t::networkmode)) {
		return player_t::report_vehicle_problem(cnv, target);
	}
	if (played_here) {
		player_t::report_vehicle_problem(cnv, target);
	}
	dbg->message("ai_passenger_t::report_vehicle_problem", "Vehicle %s can't find a route to (%i,%i)!", cnv->get_name(),
	    target.x, target.y);
	cnv->self_destruct();
	return true;
}

bool ai_t::two_click_tool(int tool_id, const char *param, koord a, koord b)
{
	karte_t *world = karte_t::world;
	tool_t *tool = general_tool(tool_id);
	if (!tool) {
		return false;
	}
	const char *old_param = tool->default_param;
	tool->default_param = param;
	// The tool is initialised before the first click and again after the last, so that a corner
	// kept from another use does not pair with a, nor one of ours with somebody else's click.
	tool->init(this);
	const char *err = nullptr;
	for (const koord k : {a, b}) {
		const grund_t *gr = world->lookup_kartenboden(k);
		const koord3d at = gr ? gr->get_pos() : koord3d::invalid;
		if (env_t::networkmode) {
			// Every machine steps its computer players alike, so each works the tool itself.
			tool->flags |= tool_t::WFL_LOCAL;
			err = tool->work(this, at);
			tool->flags = 0;
		}
		else {
			bool suspended = false;
			err = world->call_work(tool, this, at, suspended);
		}
		// Only a message with text stops the clicks; an empty one after a lets b follow. The
		// result is that of the last click worked, so an empty answer to b still counts as a
		// refusal.
		if (err && *err) {
			break;
		}
	}
	tool->init(this);
	tool->default_param = old_param;
	return err == nullptr;
}

halthandle_t ai_t::get_halt(koord pos) const
{
	const grund_t *gr = karte_t::world->lookup_kartenboden(pos);
	return gr ? haltestelle_t::get_halt(gr->get_pos(), this) : halthandle_t();
}

bool ai_t::is_connected(koord start, koord target, const goods_desc_t *goods) const
{
	const planquadrat_t *plan = karte_t::world->access(start);
	// Without a station serving start there is nowhere to begin, so the route search is not even
	// asked.
	if (!plan || plan->get_halt_list_count() == 0) {
		return false;
	}
	// A packet of one unit stands in for real freight. Everything but search_result_none counts as
	// connected.
	ware_t packet(goods);
	packet.set_amount(1);
	packet.zielpos = target;
	return haltestelle_t::search_route(plan->get_halt_list(), plan->get_halt_list_count(), false, packet) !=
	    haltestelle_t::search_result_none;
}

uint32 ai_t::road_route_length(koord3d from, koord3d to) const
{
	// A slow vehicle of its own, which no stop, sign or wire rule keeps off an ordinary road.
	vehicle_desc_t test_desc;
	test_desc.wtype = road_wt;
	test_desc.topspeed = 25;
	test_desc.engine_type = vehicle_desc_t::diesel;
	test_desc.weight = 1;
	test_desc.power = 1;
	test_desc.gear = 64;
	test_desc.len = 8;
	// The vehicle lives on the stack and never enters the map, hence the flag below. It keeps a
	// pointer to test_desc, which is declared first and therefore outlives it. The const_cast is
	// needed because a vehicle takes a non-const owner.
	road_vehicle_t driver(from, &test_desc, const_cast<ai_t *>(this), nullptr);
	driver.set_flag(obj_t::not_on_map);
	route_t route;
	if (route.calc_route(karte_t::world, from, to, &driver, 0, 0) == route_t::route_none) {
		return 0;
	}
	return route.get_count();
}

bool ai_t::create_simple_road_transport(
    koord p1, koord p2, const way_desc_t *road, vector_tpl<koord3d> *laid, sint64 reserve)
{
	karte_t *world = karte_t::world;
	if (!road) {
		dbg->message("ai_t::create_simple_road_transport()", "called without valid way.");
		return false;
	}
	const grund_t *g1 = world->lookup_kartenboden(p1), *g2 = world->lookup_kartenboden(p2);
	if (!g1 || !g2) {
		return false;
	}
	for (const koord p : {p1, p2}) {
		// Each place is levelled to its own present height, which takes away a slope without
		// moving the place to another level.
		if (!level_tile(this, p, world->lookup_kartenboden(p)->get_hoehe())) {
			dbg->message("ai_t::create_simple_road_transport()", "cannot level the stop place %d,%d", p.x, p.y);
			return false;
		}
	}
	// Looked up again because levelling may have changed or replaced the ground that the old
	// pointers named.
	g1 = world->lookup_kartenboden(p1);
	g2 = world->lookup_kartenboden(p2);
	const uint16 month = timeline_month();
	const tunnel_desc_t *tunnel = tunnel_builder_t::get_tunnel_desc(road_wt, road->get_topspeed(), month);
	const bridge_desc_t *bridge = bridge_builder_t::find_bridge(road_wt, road->get_topspeed(), month);

	// An existing road counts when it is shorter than twice the straight distance: for places 20
	// apart, 39 tiles are good enough and 40 are not. laid is not touched here, so a caller's
	// fresh list stays empty and nothing of the old road is taken up later.
	if (const uint32 driven = road_route_length(g1->get_pos(), g2->get_pos());
	    driven > 0 && driven < 2 * uint32(koord_distance(p1, p2))) {
		dbg->message("ai_passenger_t::create_simple_road_transport()",
		    "Already connection between %d,%d to %d,%d is only %i", p1.x, p1.y, p2.x, p2.y, int(driven));
		return true;
	}

	way_builder_t plain(this);
	plain.init_builder(way_builder_t::strasse, road, tunnel, bridge);
	plain.set_keep_existing_faster_ways(true);
	plain.keep_city_roads = true;
	plain.maximum = SIMPLE_ROAD_MAXIMUM;
	plain.calc_route(g1->get_pos(), g2->get_pos());
	const uint32 p_count = plain.get_count();
	const sint64 p_cost = p_count >= 2 ? plain.calc_costs() : 0;
	// The price of the plain route is the gate for both routes. Without a plain route p_cost is 0,
	// and only the reserve has to be covered here.
	if (!can_afford(-p_cost - reserve)) {
		dbg->message("ai_t::create_simple_road_transport()", "cannot afford %lld for the road from %d,%d to %d,%d",
		    (long long)(p_cost + reserve), p1.x, p1.y, p2.x, p2.y);
		refused_for_money = true;
		return false;
	}
	way_builder_t terraform(this);
	terraform.init_builder(way_builder_t::strasse | way_builder_t::terraform_flag, road, tunnel, bridge);
	terraform.set_keep_existing_faster_ways(true);
	terraform.keep_city_roads = true;
	terraform.maximum = SIMPLE_ROAD_MAXIMUM;
	terraform.calc_route(g1->get_pos(), g2->get_pos());
	const uint32 t_count = terraform.get_count();
	// Length decides, not price: the levelling route wins when there is no usable plain one or
	// when it is more than a tenth shorter. Against 20 plain tiles, 17 win (170 < 180) and 18 do
	// not (180 < 180 is false). If its price is too high, the plain route is still tried below.
	if (t_count >= 3 && (p_count < 3 || 10 * t_count < 9 * p_count) && can_afford(-terraform.calc_costs() - reserve)) {
		dbg->message("ai_t::create_simple_road_transport()", "building not so simple road from %d,%d to %d,%d", p1.x,
		    p1.y, p2.x, p2.y);
		// Must come before build, because afterwards every tile of the route has a road and none
		// would be noted.
		note_new_road(terraform, laid);
		terraform.build();
		return true;
	}
	if (p_count >= 3) {
		dbg->message(
		    "ai_t::create_simple_road_transport()", "building simple road from %d,%d to %d,%d", p1.x, p1.y, p2.x, p2.y);
		note_new_road(plain, laid);
		plain.build();
		return true;
	}
	dbg->message("ai_t::create_simple_road_transport()", "building simple road from %d,%d to %d,%d failed", p1.x, p1.y,
	    p2.x, p2.y);
	return false;
}

void ai_t::note_new_road(const way_builder_t &builder, vector_tpl<koord3d> *laid)
{
	if (!laid) {
		return;
	}
	laid->clear();
	for (const koord3d &pos : builder.get_route()) {
		const grund_t *gr = karte_t::world->lookup(pos);
		// A position without any ground yet is noted as well, since whatever appears there comes
		// with this road.
		if (!gr || !gr->hat_weg(road_wt)) {
			laid->append(pos);
		}
	}
}

void ai_t::remove_laid_road(const vector_tpl<koord3d> &laid)
{
	for (const koord3d &pos : laid) {
		// The road may have changed since it was noted, so each tile is looked up afresh at its
		// exact height and judged by what stands there now.
		grund_t *gr = karte_t::world->lookup(pos);
		const weg_t *road = gr ? gr->get_weg(road_wt) : nullptr;
		// Bridges, tunnels and tiles that gained a stop, a depot or a crossing since stay as they are.
		if (!road || road->get_owner() != this || gr->get_typ() != grund_t::boden || gr->is_halt() || gr->get_depot() ||
		    gr->has_two_ways()) {
			continue;
		}
		// The cost of the removal comes back as a positive number and is booked as an expense: 500
		// becomes -500.
		const sint32 cost = gr->weg_entfernen(road_wt, true);
		book_construction_costs(this, -sint64(cost), pos.get_2d(), road_wt);
	}
}

bool ai_t::level_tile(player_t *player, koord k, sint8 h)
{
	karte_t *world = karte_t::world;
	planquadrat_t *plan = world->access(k);
	if (!plan) {
		return false;
	}
	// The climate is read before levelling, because give_water_back needs the one the tile had
	// beforehand.
	const climate cl = plan->get_climate();
	if (!world->flatten_tile(player, k, h)) {
		return false;
	}
	const grund_t *gr = world->lookup_kartenboden(k);
	if (gr && gr->is_water()) {
		give_water_back(k, cl);
	}
	return true;
}

void ai_t::give_water_back(koord k, climate cl)
{
	karte_t *world = karte_t::world;
	planquadrat_t *plan = world->access(k);
	// The square must exist, as plan is used without a test; level_tile has checked that. The
	// water goes one level below the ground, and the climate is set only after the water has been
	// corrected.
	world->set_water_hgt(k, sint8(plan->get_kartenboden()->get_hoehe() - 1));
	plan->correct_water();
	// Land made of water takes the climate of its height: on water climate no land stop binds to its station.
	if (cl == water_climate) {
		world->calc_climate(k, true);
	}
	else {
		world->set_climate(k, cl, true);
	}
}

const vehicle_desc_t *ai_t::vehikel_search(
    waytype_t wt, uint32 target_power, sint32 target_speed, const goods_desc_t *freight, bool include_electric) const
{
	// The setting says whether obsolete vehicles are allowed, while the search asks whether to
	// leave them out, hence the negation.
	const bool not_obsolete = !karte_t::world->get_settings().allow_buying_obsolete_vehicles;
	return vehicle_builder_t::vehikel_search(
	    wt, timeline_month(), target_power, target_speed, freight, include_electric, not_obsolete);
}

bool ai_t::built_update_headquarter()
{
	karte_t *world = karte_t::world;
	const building_desc_t *desc = hausbauer_t::get_headquarters(get_headquarter_level(), timeline_month());
	if (!desc) {
		return false;
	}
	const settings_t &sets = world->get_settings();
	// The multiplier counts as an expense and is negative, so the cost is added to the balance
	// below. With -100000, level 2 and a size of 2 by 2 the cost is -800000.
	const sint64 cost = sets.cost_multiply_headquarter * desc->level * desc->get_size(0).x * desc->get_size(0).y;
	if (get_finance()->get_account_balance() + cost <= get_finance()->get_starting_money()) {
		return false;
	}
	koord place = get_headquarter_pos();
	if (place != koord::invalid) {
		const grund_t *gr = world->lookup_kartenboden(place);
		const gebaeude_t *old = gr ? static_cast<const gebaeude_t *>(gr->suche_obj(obj_t::gebaeude)) : nullptr;
		if (!old || !old->get_tile()) {
			place = koord::invalid;
		}
		else if (old->get_tile()->building->get_size(old->get_tile()->get_layout()) != desc->get_size(0)) {
			// A new building of another size does not fit the old site, so a fresh place is
			// searched.
			place = koord::invalid;
		}
		else {
			// The position found may be any tile of the building, so its offset is taken off to
			// reach the corner: tile (12,7) with offset (1,0) gives (11,7).
			place = old->get_pos().get_2d() - old->get_tile()->get_offset();
		}
	}
	if (place == koord::invalid) {
		for (const halthandle_t &halt : haltestelle_t::alle_haltestellen) {
			if (halt->get_owner() != this) {
				continue;
			}
			if (const stadt_t *city = world->find_nearest_city(halt->get_basis_pos())) {
				bool rotate = desc->layouts > 1;
				place = ai_building_place_with_road_finder(world).find_place(
				    city->get_pos(), desc->get_size(0).x, desc->get_size(0).y, desc->allowed_climates, &rotate);
			}
			// Only the player's first station is considered. If no city or no place is found for
			// it, the search ends with place still invalid.
			break;
		}
	}
	const char *err = "No suitable ground!";
	tool_t *tool = place != koord::invalid ? general_tool(TOOL_HEADQUARTER) : nullptr;
	if (tool) {
		const grund_t *gr = world->lookup_kartenboden(place);
		if (gr) {
			bool suspended = false;
			err = env_t::networkmode ? tool->work(this, gr->get_pos())
			                         : world->call_work(tool, this, gr->get_pos(), suspended);
			if (!err) {
				return true;
			}
		}
	}
	dbg->warning("ai_t::built_update_headquarter()", "HQ failed with : %s", translator::translate(err));
	return false;
}

bool ai_building_place_with_road_finder::is_road_at(sint16 x, sint16 y) const
{
	// Beyond the map edge there is no ground and the answer is false, so is_area_ok may probe the
	// tiles around an area at the border.
	const grund_t *gr = world->lookup_kartenboden(koord(x, y));
	return gr && gr->hat_weg(road_wt);
}

// Only tiles that share an edge with the area count as its roadside; a road touching just a corner
// does not. For 2 by 1 tiles at (5,5) the test looks at (4,5) and (7,5), then at (5,4), (5,6),
// (6,4) and (6,6).
bool ai_building_place_with_road_finder::is_area_ok(koord pos, sint16 w, sint16 h, climate_bits cl) const
{
	if (!world->square_is_free(pos, w, h, nullptr, cl)) {
		return false;
	}
	for (sint16 y = pos.y; y < pos.y + h; y++) {
		for (sint16 x = pos.x; x < pos.x + w; x++) {
			if (is_road_at(x, y)) {
				return false;
			}
		}
	}
	for (sint16 y = pos.y; y < pos.y + h; y++) {
		if (is_road_at(sint16(pos.x - 1), y) || is_road_at(sint16(pos.x + w), y)) {
			return true;
		}
	}
	for (sint16 x = pos.x; x < pos.x + w; x++) {
		if (is_road_at(x, sint16(pos.y - 1)) || is_road_at(x, sint16(pos.y + h))) {
			return true;
		}
	}
	return false;
}
