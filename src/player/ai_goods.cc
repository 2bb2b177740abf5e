// The freight player's plan: the choice of a chain and of its lowest missing link, the estimate of rail against
// road, the states that build, and the retirement of convoys between plans.
#include "player/ai_goods.h"

#include <algorithm>
#include <utility>

#include "bauer/goods_manager.h"
#include "bauer/hausbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "descriptor/building_desc.h"
#include "descriptor/factory_desc.h"
#include "descriptor/vehicle_desc.h"
#include "descriptor/way_desc.h"
#include "obj/wayobj.h"
#include "player/finance.h"
#include "utils/cbuffer_t.h"
#include "utils/log.h"
#include "utils/velrandom.h"
#include "vehicle/velvehicle.h"
#include "velfab.h"
#include "velhalt.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "velmesg.h"
#include "velworld.h"

namespace {

const char *const KI = "ai_goods_t::do_ki()";
// Marks a transport kind that cannot be used. Real counts stay below it: trucks are capped at 254,
// and rail cars come out at 23 at most.
constexpr sint32 IMPOSSIBLE = 255;

/// The output slot of the factory for the goods, -1 when it makes none.
int output_slot(const fabrik_t *fab, const goods_desc_t *goods)
{
	const array_tpl<ware_production_t> &out = fab->get_output();
	for (uint32 i = 0; i < out.get_count(); i++) {
		if (out[i].type == goods) {
			return int(i);
		}
	}
	return -1;
}

const ware_production_t *input_of(const fabrik_t *fab, const goods_desc_t *goods)
{
	for (const ware_production_t &in : fab->get_input()) {
		if (in.type == goods) {
			return &in;
		}
	}
	return nullptr;
}

/// An end consumer with nothing to ask for. Its status 0 means that every input is full, or else that its inputs are
/// empty while any company's station covers its square (a bus stop in its town), and then it waits for supply.
bool is_satisfied(const fabrik_t *fab)
{
	if (fab->get_status() != 0) {
		return false;
	}
	// A single input with room left makes the consumer worth supplying. A factory with status 0
	// and no inputs at all counts as satisfied.
	for (const ware_production_t &in : fab->get_input()) {
		if (in.stock < in.capacity) {
			return false;
		}
	}
	return true;
}

} // namespace

ai_goods_t::ai_goods_t(uint8 player_nr) : ai_t(player_nr)
{
	// The first plan starts 50 steps after the player is created.
	next_construction_step = (karte_t::world ? karte_t::world->get_steps() : 0) + 50;
	// The player number spreads the strategies: player 2 uses roads but no rails, players 3 to 6
	// use both, and player 7 uses rails without roads. Ships are open to each of them.
	road_transport = player_nr != 7;
	rail_transport = player_nr > 2;
	ship_transport = true;
	air_transport = false;
}

ai_goods_t::~ai_goods_t()
{
	// The list owns its entries, but not the factories and goods that they point to.
	while (!blocked_connections.empty()) {
		delete blocked_connections.remove_first();
	}
}

bool ai_goods_t::is_forbidden(const fabrik_t *supplier, const fabrik_t *consumer, const goods_desc_t *goods) const
{
	for (const fabconnection_t *c : blocked_connections) {
		// All three must match, so a blocked link leaves other goods between the same two
		// factories open.
		if (c->supplier == supplier && c->consumer == consumer && c->goods == goods) {
			return true;
		}
	}
	return false;
}

void ai_goods_t::block_connection(fabrik_t *supplier, fabrik_t *consumer, const goods_desc_t *goods)
{
	// Appends without looking for an equal entry; a caller that may meet the same link twice has
	// to ask is_forbidden first.
	blocked_connections.append(new fabconnection_t{supplier, consumer, goods});
}

// Walks down the supply tree and counts the links still to be built. The result is 0 when nothing
// is missing and -1 when some input has no usable supplier, which makes the whole chain
// impossible. The count covers all usable suppliers, not just the best: a consumer with two
// unconnected mines for one kind of goods gives 2.
int ai_goods_t::get_factory_tree_missing_count(fabrik_t *fab)
{
	const factory_desc_t *desc = fab->get_desc();
	if (desc->supplier_count == 0) {
		return 0;
	}
	int count = 0;
	for (uint16 i = 0; i < desc->supplier_count; i++) {
		const goods_desc_t *g = desc->get_supplier(i)->get_goods();
		if (fab->get_suppliers().empty()) {
			return -1;
		}
		bool served = false;
		for (const koord pos : fab->get_suppliers()) {
			fabrik_t *q = fabrik_t::get_fab(pos);
			if (!q) {
				dbg->error("fabrik_t::get_fab()", "fab %s at %s does not find supplier at %s.", fab->get_name(),
				    fab->get_pos().get_str(), pos.get_str());
				continue;
			}
			if (is_forbidden(q, fab, g)) {
				continue;
			}
			for (uint16 j = 0; j < q->get_desc()->product_count; j++) {
				if (q->get_desc()->get_product(j)->get_goods() != g) {
					continue;
				}
				// A supplier whose own chain is impossible adds nothing and does not serve the
				// input, but another supplier of the same goods still can.
				const int n = get_factory_tree_missing_count(q);
				if (n >= 0) {
					count += n;
					if (!is_connected(pos, fab->get_pos().get_2d(), g)) {
						count++;
					}
					served = true;
				}
			}
		}
		if (!served) {
			// One input that nobody can serve spoils the factory, however well the other inputs
			// are supplied.
			return -1;
		}
	}
	return count;
}

// Searches for the next link to build and leaves it in start_factory, target_factory and freight.
// When it returns false these three keep their old values, so they may be read only after true.
bool ai_goods_t::get_factory_tree_lowest_missing(fabrik_t *fab)
{
	const factory_desc_t *desc = fab->get_desc();
	for (uint16 i = 0; i < desc->supplier_count; i++) {
		const goods_desc_t *g = desc->get_supplier(i)->get_goods();
		// An input more than a quarter full is being looked after already. With a capacity of 100,
		// a stock of 26 is skipped and 25 is examined.
		if (const ware_production_t *in = input_of(fab, g); in && in->stock > in->capacity / 4) {
			continue;
		}
		for (const koord pos : fab->get_suppliers()) {
			fabrik_t *q = fabrik_t::get_fab(pos);
			if (!q) {
				continue;
			}
			for (uint16 j = 0; j < q->get_desc()->product_count; j++) {
				if (q->get_desc()->get_product(j)->get_goods() != g || is_forbidden(q, fab, g)) {
					continue;
				}
				if (is_connected(pos, fab->get_pos().get_2d(), g)) {
					continue;
				}
				const int slot = output_slot(q, g);
				// A supplier with at most an eighth of its output store filled has little to ship,
				// so the links below it come first. With a capacity of 80 that means a stock of 10
				// or less. If nothing is missing further down, this link is taken after all.
				const bool nearly_empty =
				    slot >= 0 && q->get_output()[uint32(slot)].stock <= q->get_output()[uint32(slot)].capacity / 8;
				if (nearly_empty && !q->get_suppliers().empty() && get_factory_tree_lowest_missing(q)) {
					return true;
				}
				start_factory = q;
				target_factory = fab;
				freight = g;
				return true;
			}
		}
	}
	return false;
}

void ai_goods_t::step()
{
	karte_t *world = karte_t::world;
	player_t::step();
	if (!is_active() || world->get_steps() < next_construction_step) {
		return;
	}
	// Its vehicles count as money: a fleet worth more than the floor keeps it planning.
	if (const sint64 floor = get_finance()->get_starting_money() / 8; get_finance()->get_netwealth() < floor) {
		dbg->message(KI,
		    "%s builds nothing: its account and vehicles hold %lld, less than an eighth of the starting money (%lld)",
		    get_name(), (long long)get_finance()->get_netwealth(), (long long)floor);
		// Drops the plan under way but not root_factory, so do_init goes on with the same consumer
		// once there is money. Convoys are still retired meanwhile.
		state = NR_CHECK_CONVOYS;
	}
	// Must run before the switch, since the states below use these pointers without testing them.
	check_loaded_plan();
	switch (state) {
	case NR_INIT:
		do_init();
		break;
	case NR_FIND_CONNECTION:
		do_find_connection();
		break;
	case NR_CHOOSE_TRANSPORT:
		do_choose_transport();
		break;
	case NR_BUILD_RAIL_ROUTE:
		do_build_rail_route();
		break;
	case NR_BUILD_ROAD_ROUTE:
		do_build_road_route();
		break;
	case NR_BUILD_WATER_ROUTE:
		do_build_water_route();
		break;
	case NR_BUILD_CLEAN_UP:
		do_clean_up();
		break;
	case NR_RAIL_BUILT:
	case NR_ROAD_BUILT:
		do_announce();
		break;
	case NR_CHECK_CONVOYS:
		do_check_convoys();
		break;
	default:
		dbg->warning("ai_goods_t::step()", "Illegal state!");
		state = NR_INIT;
	}
}

void ai_goods_t::check_loaded_plan()
{
	// A loaded plan may name a factory, vehicle or way that the world or its pak set no longer has.
	const bool building = state >= NR_FIND_CONNECTION && state <= NR_BUILD_WATER_ROUTE;
	// The range test relies on the order of the state constants. NR_FIND_CONNECTION is left out
	// because that state is the one that fills in the three values.
	if (building && state != NR_FIND_CONNECTION && (!start_factory || !target_factory || !freight)) {
		// While the transport is still being chosen nothing stands on the map, so the plan simply
		// starts over. Later states may have left markers or a dock, which do_clean_up has to
		// remove.
		state = state == NR_CHOOSE_TRANSPORT ? NR_INIT : NR_BUILD_CLEAN_UP;
	}
	else if (state == NR_FIND_CONNECTION && !root_factory) {
		state = NR_INIT;
	}
	else if (state == NR_BUILD_RAIL_ROUTE && (!rail_engine || !rail_wagon || !rail_way)) {
		state = NR_BUILD_CLEAN_UP;
	}
	else if (state == NR_BUILD_ROAD_ROUTE && (!road_vehicle || !road_way)) {
		state = NR_BUILD_CLEAN_UP;
	}
	else if (state == NR_BUILD_WATER_ROUTE && !ship_vehicle) {
		state = NR_BUILD_CLEAN_UP;
	}
}

void ai_goods_t::do_init()
{
	state = NR_FIND_CONNECTION;
	plan_counter = 0;
	built_update_headquarter();
	// A consumer drawn earlier is kept over several plans until its chain has no missing link
	// left.
	if (root_factory) {
		return;
	}
	vector_tpl<fabrik_t *> candidates;
	vector_tpl<uint32> weights;
	uint32 total = 0;
	for (fabrik_t *fab : karte_t::world->get_fab_list()) {
		// Only factories that produce nothing are drawn, so every plan starts at the end of a
		// chain and works down from there.
		if (fab->get_desc()->product_count != 0 || is_satisfied(fab)) {
			continue;
		}
		const int m = get_factory_tree_missing_count(fab);
		if (m > 0) {
			// The fewer links are missing, the likelier the consumer: 1 missing gives a weight of
			// 51, 3 give 26 and 9 give 11. The added 1 keeps very long chains above zero.
			const uint32 w = uint32(100 / (m + 1) + 1);
			candidates.append(fab);
			weights.append(w);
			total += w;
		}
	}
	if (total > 0) {
		// A weighted draw: with weights 51 and 26, r from 0 to 50 takes the first candidate, and
		// from 51 to 76 the second, after 51 has been subtracted.
		uint32 r = velrand(total);
		for (uint32 i = 0; i < candidates.get_count(); i++) {
			if (r < weights[i]) {
				root_factory = candidates[i];
				break;
			}
			r -= weights[i];
		}
	}
	if (!root_factory) {
		dbg->message(KI, "no end consumer has a chain with a missing link that may be built: %u links are blocked",
		    blocked_connections.get_count());
		state = NR_CHECK_CONVOYS;
	}
}

void ai_goods_t::do_find_connection()
{
	if (!get_factory_tree_lowest_missing(root_factory)) {
		// Nothing is left to build for this consumer, so the next do_init draws another.
		root_factory = nullptr;
		state = NR_CHECK_CONVOYS;
		return;
	}
	if (start_factory->get_desc()->placement == factory_desc_t::water &&
	    !vehikel_search(water_wt, 0, 10, freight, false)) {
		// A supplier in the water cannot be served without a ship. Only this link is blocked;
		// root_factory stays, so the next round looks for another link of the same chain.
		block_connection(start_factory, target_factory, freight);
		state = NR_CHECK_CONVOYS;
		return;
	}
	dbg->message("ai_goods_t::do_ki", "Consider route from %s (%i,%i) to %s (%i,%i)", start_factory->get_name(),
	    start_factory->get_pos().x, start_factory->get_pos().y, target_factory->get_name(), target_factory->get_pos().x,
	    target_factory->get_pos().y);
	state = NR_CHOOSE_TRANSPORT;
}

// What is left to carry is the smaller of the consumer's base production and the supplier's
// unshipped output. The product factor counts in 256ths: base 100 with factor 128 makes 50, less
// 30 delivered leaves 20. The result is negative when more was delivered than that production, and
// the callers must deal with it.
sint32 ai_goods_t::production_to_carry() const
{
	const int slot = output_slot(start_factory, freight);
	// An output counts what it delivered in whole goods.
	const sint64 delivered = slot >= 0 ? start_factory->get_output()[uint32(slot)].get_stat(1, GOODS_STAT_RECEIVED) : 0;
	// The slot found in the factory's output also serves as the index of the product in its
	// description, so both lists must run in the same order.
	const sint64 factor = slot >= 0 ? start_factory->get_desc()->get_product(uint16(slot))->factor : 256;
	const sint64 supply = sint64(start_factory->get_base_production()) * factor / 256 - delivered;
	return sint32(std::min<sint64>(target_factory->get_base_production(), supply));
}

void ai_goods_t::do_choose_transport()
{
	const uint16 month = timeline_month();
	// At least 1, because the distance is a divisor in the estimates below.
	const sint32 dist = std::max<sint32>(
	    1, sint32(koord_distance(start_factory->get_pos().get_2d(), target_factory->get_pos().get_2d())));
	// Goods with a higher speed bonus get faster trucks: a bonus of 10 asks for 110, and from 14
	// on the limit of 130 holds.
	const sint32 best_road_speed = std::min(60 + 5 * sint32(freight->speed_bonus), 130);
	if (rail_transport) {
		rail_wagon = vehikel_search(track_wt, 0, 80, freight, true);
		rail_engine = nullptr;
		rail_way = nullptr;
		dbg->message("do_ki()", "rail vehicle %s", rail_wagon ? rail_wagon->get_name() : "none");
	}
	if (road_transport) {
		road_vehicle = vehikel_search(road_wt, 10, best_road_speed, freight, false);
		road_way = nullptr;
		dbg->message("do_ki()", "road vehicle %s", road_vehicle ? road_vehicle->get_name() : "none");
	}
	// From here on a ship_vehicle that is set tells the later states that the link starts with a
	// water leg. It must therefore be cleared for suppliers on land.
	ship_vehicle = nullptr;
	if (start_factory->get_desc()->placement == factory_desc_t::water) {
		ship_vehicle = vehikel_search(water_wt, 0, 20, freight, false);
	}
	// A supplier that already ships more than it makes leaves nothing to carry, not a negative fleet.
	const sint64 prod = std::max<sint32>(0, production_to_carry());

	dbg->message(KI, "check railway");
	rail_car_count = IMPOSSIBLE;
	sint32 rail_speed = 80;
	if (rail_wagon && rail_wagon->get_capacity() > 0) {
		sint32 s = std::max<sint32>(1, std::min<sint32>(rail_wagon->get_topspeed(), 51));
		// A first guess, needed only to find an engine. For 100 units over 50 tiles, at speed 51
		// with 20 units a car, it gives 5000 / 1020 + 1 = 5 cars.
		rail_car_count = sint32(prod * dist / (s * rail_wagon->get_capacity()) + 1);
		// The loaded weight of all cars, divided by 1000, is the power asked of the engine: 20
		// units of 1000 and an empty car of 10000 make 30000, and five such cars ask for 150.
		const uint32 weight =
		    uint32((sint64(freight->get_weight_per_unit()) * rail_wagon->get_capacity() + rail_wagon->get_weight()) *
		        rail_car_count / 1000);
		// Electric engines are considered only when an overhead line for tracks can be had this
		// month.
		const bool electric = wayobj_t::get_overhead_line(track_wt, month) != nullptr;
		rail_engine = vehikel_search(track_wt, weight, s, nullptr, electric);
		if (rail_engine) {
			s = std::min(rail_engine->get_topspeed(), rail_wagon->get_topspeed());
			rail_way = way_builder_t::weg_search(track_wt, s, month, type_flat);
		}
		if (rail_engine && rail_way) {
			s = std::max<sint32>(1, std::min(s, rail_way->get_topspeed()));
			// The real estimate, now with the speed that engine, wagon and track all allow. At
			// speed 80 the example gives 15000 / 3200 = 4 cars; 22 is the upper limit.
			const sint64 cars = std::min<sint64>(22, 3 * prod * dist / (2 * sint64(rail_wagon->get_capacity()) * s));
			rail_car_count = sint32(std::max<sint64>(cars, 0));
			const sint64 pull = sint64(rail_engine->gear) * rail_engine->power;
			// Each car takes 5120 of the engine's gear times power. Gear 64 with power 1600 gives
			// 102400, enough for 20 cars.
			if (sint64(rail_car_count) * 5120 > pull) {
				rail_car_count = sint32(pull / 5120);
			}
			// Makes the number of cars odd, so that the train with its one engine has an even
			// number of vehicles: 4 becomes 5, 5 becomes 7 and 0 becomes 1.
			rail_car_count = ((rail_car_count + 1) | 1) & 0xFF;
			rail_speed = s;
			dbg->message(KI, "Engine %s guess to need %d rail cars %s for route (%s)", rail_engine->get_name(),
			    rail_car_count, rail_wagon->get_name(), rail_way->get_name());
		}
		else {
			dbg->message(KI, "No railway possible.");
			// Clearing the wagon also tells do_build_water_route that the land leg cannot go by
			// rail.
			rail_wagon = nullptr;
			rail_car_count = IMPOSSIBLE;
		}
	}

	dbg->message(KI, "check railway");
	road_car_count = IMPOSSIBLE;
	sint32 road_speed = 0;
	if (road_vehicle && road_vehicle->get_capacity() > 0) {
		road_speed = road_vehicle->get_topspeed();
		road_way = way_builder_t::weg_search(road_wt, road_speed, month, type_flat);
		if (road_way) {
			road_speed = std::max<sint32>(1, std::min(road_speed, road_way->get_topspeed()));
			// Trucks needed for the round trip, plus 2 spare: 100 units over 50 tiles with 20
			// units a truck at speed 50 give 5000 / 2000 + 2 = 4.
			road_car_count = sint32(
			    std::min<sint64>(254, prod * dist / (sint64(road_vehicle->get_capacity()) * road_speed * 2) + 2));
			dbg->message(KI, "guess to need %d road cars %s for route %s", road_car_count, road_vehicle->get_name(),
			    road_way->get_name());
		}
		else {
			dbg->message(KI, "No roadway possible.");
		}
	}

	// Both figures are costs less income, so the lower one wins and a negative one is a profit. A
	// kind that is impossible keeps the huge start value.
	sint64 cost_rail = 2147483647, cost_road = 2147483647;
	const sint64 value = freight->value, bonus_rate = freight->speed_bonus;
	if (rail_car_count <= 254) {
		const sint64 s = rail_speed;
		const sint64 price = value * rail_car_count * rail_wagon->get_capacity() / 24;
		// At speed 80 the factor is 8 whatever the goods. The division is whole, so small bonuses
		// vanish: a rate of 25 at speed 160 gives 10000 / 1000 = 10, but a rate of 10 at speed 100
		// still gives 8.
		const sint64 bonus = (bonus_rate * (s - 80) + 8000) / 1000;
		// do_build_rail_route gives up on trains of fewer than 3 cars, so none is planned.
		rail_car_count = std::max(3, rail_car_count);
		const sint64 income = price * s * bonus / (rail_car_count + 2 * dist);
		const sint64 cost = ((rail_car_count + 1) / 2 * 300) / dist + rail_way->maintenance +
		    ((sint64(rail_car_count) * rail_wagon->get_running_cost() + rail_engine->get_running_cost()) * s) /
		        (2 * dist + rail_car_count);
		dbg->message(KI, "Netto credits per day for rail transport %.2f (income %.2f)", double(cost) / 100.0,
		    double(income) / 100.0);
		cost_rail = cost - income;
	}
	if (road_car_count <= 254) {
		const sint64 s = road_speed;
		// On short links the number of trucks is limited by the distance, but never below 2: 10
		// tiles at speed 50 allow 3.
		road_car_count = sint32(std::min<sint64>(road_car_count, std::max<sint64>(2, 15 * dist / s)));
		const sint64 price = value * road_vehicle->get_capacity() * road_car_count / 24;
		const sint64 bonus = (bonus_rate * (s - 80) + 8000) / 1000;
		const sint64 fixed = 300 / dist + road_way->maintenance;
		const sint64 running = sint64(road_car_count) * s * road_vehicle->get_running_cost() / (2 * dist + 5);
		const sint64 income = price * s * bonus / (2 * dist + 5);
		dbg->message(KI, "Netto credits per day and km for road transport %.2f (income %.2f)",
		    double(fixed + running) / 100.0, double(income) / 100.0);
		cost_road = fixed + running - income;
	}

	// The link is blocked so that it is not proposed again, while root_factory stays and other
	// links of the same chain get their turn.
	const auto give_up = [this] {
		block_connection(start_factory, target_factory, freight);
		target_factory = nullptr;
		state = NR_CHECK_CONVOYS;
	};
	if (rail_car_count == IMPOSSIBLE && road_car_count == IMPOSSIBLE) {
		give_up();
		return;
	}
	if (cost_rail < cost_road) {
		// Vehicle lengths count in sixteenths of a tile, and the sum is rounded up: an engine and
		// five cars of length 8 make 48, which needs 3 tiles.
		const int length = (rail_engine->get_length() + rail_car_count * rail_wagon->get_length() + 15) / 16;
		// If no site for a train is found, the road is tried below instead of giving up.
		if (suche_platz1_platz2(start_factory, target_factory, length)) {
			state = ship_vehicle ? NR_BUILD_WATER_ROUTE : NR_BUILD_RAIL_ROUTE;
			next_construction_step += 10;
			return;
		}
	}
	if (road_car_count == IMPOSSIBLE) {
		give_up();
	}
	else if (suche_platz1_platz2(start_factory, target_factory, 0)) {
		// With a water leg, do_build_water_route decides between rail and road by this count, so
		// it must no longer look like a rail plan.
		rail_car_count = IMPOSSIBLE;
		state = ship_vehicle ? NR_BUILD_WATER_ROUTE : NR_BUILD_ROAD_ROUTE;
		next_construction_step += 10;
	}
	else {
		give_up();
	}
}

void ai_goods_t::do_build_rail_route()
{
	// Another line may have joined the two factories since the choice was made; then nothing more
	// needs to be built.
	if (is_connected(start_factory->get_pos().get_2d(), target_factory->get_pos().get_2d(), freight)) {
		state = ship_vehicle ? NR_BUILD_CLEAN_UP : NR_CHECK_CONVOYS;
		return;
	}
	// Cleared before the attempt, so that a refusal left from an earlier step is not taken for one
	// of this step.
	refused_for_money = false;
	if (create_simple_rail_transport()) {
		const sint32 old = rail_car_count;
		// Each station returns the number of cars it has room for. The second is built for what
		// the first allowed, and the train gets the smaller number.
		rail_car_count = baue_bahnhof(&start_place, rail_car_count);
		if (rail_car_count >= 3) {
			rail_car_count = baue_bahnhof(&end_place, rail_car_count);
		}
		if (rail_car_count >= 3) {
			// A shorter train can do with a weaker engine. Three cars of 30 each plus 100 make
			// 190, and at speed 50 the factor is 2, so 380 is asked for. The new engine is taken
			// only if it costs less to run.
			if (rail_car_count < old) {
				const sint32 s = std::min<sint32>(rail_wagon->get_topspeed(), 51);
				const double load = double(sint64(freight->get_weight_per_unit()) * rail_wagon->get_capacity() +
				                        rail_wagon->get_weight()) *
				        0.001 * rail_car_count +
				    100.0;
				const uint32 power = uint32(load * (double(s) * s / 2500.0 + 1.0));
				const vehicle_desc_t *engine = vehikel_search(track_wt, power, 0, nullptr, false);
				if (engine && engine->get_running_cost() < rail_engine->get_running_cost()) {
					rail_engine = engine;
				}
			}
			if (create_rail_transport_vehikel(start_place, end_place, rail_car_count, 100)) {
				state = NR_RAIL_BUILT;
				return;
			}
		}
		// Stations too short, or no train: the track would stand alone.
		dbg->message("ai_goods_t::step()", "remove already constructed rail between %i,%i and %i,%i and try road",
		    start_place.x, start_place.y, end_place.x, end_place.y);
		two_click_tool(TOOL_WAYREMOVER, "2", start_place, end_place);
	}
	// The places found for the train fit its stations, so the road needs a new search with length
	// 0. It overwrites the start and end places, which is why the track is removed first.
	if (road_car_count != IMPOSSIBLE && suche_platz1_platz2(start_factory, target_factory, 0)) {
		state = NR_BUILD_ROAD_ROUTE;
	}
	else if (refused_for_money && !ship_vehicle) {
		// Waiting is for land links only. With a ship the dock already stands, and do_clean_up has
		// to take it away.
		wait_for_money();
	}
	else {
		state = NR_BUILD_CLEAN_UP;
	}
}

void ai_goods_t::wait_for_money()
{
	// Blocked, a link that the company cannot pay yet would stay out of reach for years after its money came, and
	// a company short of money would block one link after the other until it had none left to build.
	dbg->message("ai_goods_t::step()", "%s waits for the money to connect %s and %s", get_name(),
	    start_factory->get_name(), target_factory->get_name());
	clean_marker(start_place, start_size);
	clean_marker(end_place, end_size);
	harbour_pos = koord::invalid;
	target_factory = nullptr;
	// The consumer is given up but the link is not blocked, so a later draw can come back to it.
	root_factory = nullptr;
	state = NR_CHECK_CONVOYS;
}

void ai_goods_t::do_build_road_route()
{
	if (is_connected(start_factory->get_pos().get_2d(), target_factory->get_pos().get_2d(), freight)) {
		state = ship_vehicle ? NR_BUILD_CLEAN_UP : NR_CHECK_CONVOYS;
		return;
	}
	// The markers held the stop places free until now and must go before the road and its stops
	// are built there.
	clean_marker(start_place, start_size);
	clean_marker(end_place, end_size);
	refused_for_money = false;
	// The road is paid first; the stops and the first truck must be there too, or the road would stand alone.
	const building_desc_t *stop = hausbauer_t::get_random_station(
	    building_desc_t::station, road_wt, timeline_month(), building_desc_t::ENABLES_FREIGHT);
	// Two stops and one truck, as a positive sum: stops at 5000 each and a truck at 20000 make
	// 30000. The 0 is never used, since a missing stop or truck ends the attempt below.
	const sint64 fixed = stop && road_vehicle
	    ? 2 * sint64(stop->get_price(karte_t::world->get_settings())) + road_vehicle->get_price()
	    : 0;
	vector_tpl<koord3d> laid;
	if (!stop || !road_vehicle) {
		dbg->message("ai_goods_t::step()", "no %s for a truck line", stop ? "truck" : "truck stop");
		state = NR_BUILD_CLEAN_UP;
		return;
	}
	if (!can_afford(-fixed)) {
		dbg->message("ai_goods_t::step()", "cannot afford %lld for stops and a truck", (long long)fixed);
		refused_for_money = true;
	}
	// fixed goes along as the reserve, so a road is accepted only if the stops and the truck can
	// still be paid after it.
	if (refused_for_money || !create_simple_road_transport(start_place, end_place, road_way, &laid, fixed)) {
		if (refused_for_money && !ship_vehicle) {
			wait_for_money();
		}
		else {
			state = NR_BUILD_CLEAN_UP;
		}
		return;
	}
	// Asked again because the road has been paid in the meantime. The truck line itself is tried
	// only if the money still reaches.
	if (can_afford(-fixed) && create_road_transport_vehikel(start_factory, road_car_count)) {
		state = NR_ROAD_BUILT;
		return;
	}
	// Without its stops and trucks the new road would stand alone and cost its maintenance every month.
	dbg->message("ai_goods_t::step()", "remove road between %i,%i and %i,%i without trucks", start_place.x,
	    start_place.y, end_place.x, end_place.y);
	// get_halt also returns public stations, so the owner is tested before anything is removed.
	// The stops must go before the road, because remove_laid_road leaves tiles with a station
	// alone.
	for (const koord place : {start_place, end_place}) {
		if (const halthandle_t h = get_halt(place); h.is_bound() && h->get_owner() == this) {
			remove_at(place);
		}
	}
	remove_laid_road(laid);
	state = NR_BUILD_CLEAN_UP;
}

void ai_goods_t::do_build_water_route()
{
	if (is_connected(start_factory->get_pos().get_2d(), target_factory->get_pos().get_2d(), freight)) {
		state = NR_CHECK_CONVOYS;
		return;
	}
	const sint32 prod = production_to_carry();
	// Below zero the supplier already delivers more than this link could take from it, so no
	// harbour is built and the link is not blocked.
	if (prod < 0) {
		state = NR_CHECK_CONVOYS;
		return;
	}
	// Remembers where the dock is to stand, so that do_clean_up can find it again if the land leg
	// fails.
	harbour_pos = start_place;
	// Ships for the distance from the dock to the supplier, always at least 1: 30 tiles with 100
	// units at speed 20 and a capacity of 100 give 3000 / 2000 + 1 = 2.
	const sint32 ships = sint32(koord_distance(start_place, start_factory->get_pos().get_2d())) * prod /
	        (std::max<sint32>(20, ship_vehicle->get_topspeed()) * std::max<sint32>(1, ship_vehicle->get_capacity())) +
	    1;
	if (!create_ship_transport_vehikel(start_factory, ships)) {
		// Without ships there is no water leg to undo, and clearing this keeps do_clean_up from
		// looking for a dock.
		ship_vehicle = nullptr;
		state = NR_BUILD_CLEAN_UP;
		return;
	}
	bool direct = false;
	if (const planquadrat_t *plan = karte_t::world->access(harbour_pos)) {
		// Every ground of the square is looked at, not just the surface. If a station there
		// already reaches the consumer, no land leg is needed.
		for (uint8 i = 0; i < plan->get_boden_count(); i++) {
			const halthandle_t h = plan->get_boden_bei(i)->get_halt();
			if (h.is_bound() && h->get_fab_list().is_contained(target_factory)) {
				direct = true;
			}
		}
	}
	const bool rail = rail_wagon && rail_car_count < IMPOSSIBLE;
	if (direct) {
		// The land leg is dropped, so this player's objects on its end place, such as the marker,
		// are no longer needed.
		if (grund_t *gr = karte_t::world->lookup_kartenboden(end_place)) {
			gr->obj_loesche_alle(this);
		}
		state = rail ? NR_RAIL_BUILT : NR_ROAD_BUILT;
	}
	else {
		state = rail ? NR_BUILD_RAIL_ROUTE : NR_BUILD_ROAD_ROUTE;
	}
}

koord ai_goods_t::remove_ship_lines_at(halthandle_t dock, koord near)
{
	koord harbour = koord::invalid;
	vector_tpl<linehandle_t> lines;
	// The lines are copied into a list of their own, so deleting one below does not disturb the
	// loop.
	get_line_management().get_lines(velline_t::shipline, &lines);
	for (const linehandle_t &line : lines) {
		const schedule_t *s = line->get_schedule();
		if (!s || s->get_count() < 2 || haltestelle_t::get_halt(s->get_entry(0).pos, this) != dock) {
			continue;
		}
		const koord first = s->get_entry(0).pos.get_2d();
		// A convoy that cannot go at once stays on its line; the bound keeps a stuck one from holding us here.
		for (uint32 guard = 0; line->count_convoys() > 0 && guard < 1024; guard++) {
			const convoihandle_t cnv = line->get_convoy(0);
			// A convoy may still exist after this call, and its own step then lets it finish.
			// Without that the count of the line might not fall.
			cnv->self_destruct();
			if (cnv.is_bound()) {
				cnv->step();
			}
		}
		// The midpoint between the ships' first stop and near: (10,4) and (14,4) give (12,4). With
		// several lines the last one decides, and without any the result stays invalid.
		harbour = koord(sint16((first.x + near.x) / 2), sint16((first.y + near.y) / 2));
		get_line_management().delete_line(line);
	}
	return harbour;
}

void ai_goods_t::do_clean_up()
{
	if (start_factory && target_factory) {
		// Blocked before target_factory is cleared below, since the entry needs both ends.
		block_connection(start_factory, target_factory, freight);
	}
	if (ship_vehicle) {
		const halthandle_t h = get_halt(harbour_pos);
		if (h.is_bound() && (h->get_station_type() & haltestelle_t::dock)) {
			// The ships and their lines go before the dock that they call at.
			remove_ship_lines_at(h, harbour_pos);
			remove_at(harbour_pos);
		}
	}
	harbour_pos = koord::invalid;
	target_factory = nullptr;
	clean_marker(start_place, start_size);
	clean_marker(end_place, end_size);
	state = NR_CHECK_CONVOYS;
}

void ai_goods_t::do_announce()
{
	if (start_factory && target_factory) {
		cbuffer_t text;
		const koord s = start_factory->get_pos().get_2d(), t = target_factory->get_pos().get_2d();
		// The state still tells which kind of line was built, so it must not change before the
		// message is made.
		const vehicle_desc_t *shown = state == NR_RAIL_BUILT ? rail_engine : road_vehicle;
		if (state == NR_RAIL_BUILT) {
			text.printf(translator::translate("%s\nopened a new railway\nbetween %s\nat (%i,%i) and\n%s at (%i,%i)."),
			    get_name(), translator::translate(start_factory->get_name()), s.x, s.y,
			    translator::translate(target_factory->get_name()), t.x, t.y);
		}
		else {
			text.printf(translator::translate("%s\nnow operates\n%i trucks between\n%s at (%i,%i)\nand %s at (%i,%i)."),
			    get_name(), road_car_count, translator::translate(start_factory->get_name()), s.x, s.y,
			    translator::translate(target_factory->get_name()), t.x, t.y);
		}
		karte_t::world->get_message()->add_message(text, s, message_t::ai, message_t::PLAYER_FLAG | get_player_nr(),
		    shown ? shown->get_image_id(ribi_t::dir_south, nullptr) : IMG_EMPTY);
	}
	// The dock now belongs to a working line; forgetting it keeps a later clean-up from removing
	// it.
	harbour_pos = koord::invalid;
	state = NR_CHECK_CONVOYS;
}

void ai_goods_t::do_check_convoys()
{
	karte_t *world = karte_t::world;
	// The next attempt comes after 25 steps plus a random part below construction_speed: with
	// 8000, between 25 and 8024 steps. A negative speed counts as 0.
	next_construction_step = world->get_steps() + 25 + sint32(velrand(uint32(std::max(construction_speed, 0))));
	state = NR_INIT;
	const vector_tpl<convoihandle_t> &all = world->convoys();
	for (uint32 i = all.get_count(); i-- > 0;) {
		const convoihandle_t cnv = all[i];
		// Ships are not judged here. They go together with their dock, once the land line that
		// they feed has lost its last convoy.
		if (!cnv.is_bound() || cnv->get_owner() != this || !cnv->front() ||
		    cnv->front()->get_desc()->get_waytype() == water_wt) {
			continue;
		}
		sint64 profit = 0, carried = 0;
		for (int m = 0; m < 12; m++) {
			profit += cnv->get_financial_history(m, CONVOI_PROFIT);
		}
		for (int m = 0; m < 6; m++) {
			carried += cnv->get_financial_history(m, CONVOI_TRANSPORTED_GOODS);
		}
		const sint32 age = sint32(world->get_current_month()) - cnv->front()->get_purchase_month();
		// An overdrawn company sells a convoy only when its loss over twelve months exceeds its
		// remaining value: a loss of 6000 against 5000 retires it, a loss of 4000 does not.
		const bool on_loan = get_finance()->get_account_overdrawn() > 0 && profit < -cnv->calc_restwert();
		// Without a loan, three things must come together: no profit in twelve months, nothing
		// carried in six, and an age of at least 7 months, which spares convoys that have hardly
		// started.
		const bool idle = profit <= 0 && age >= 7 && carried == 0;
		if (!on_loan && !idle) {
			continue;
		}
		dbg->message(KI, "%s retires convoi %s!", get_name(), cnv->get_name());
		koord3d stops[2] = {koord3d(0, 0, 0), koord3d(0, 0, 0)};
		if (const schedule_t *s = cnv->get_schedule(); s && s->get_count() >= 2) {
			stops[0] = s->get_entry(0).pos;
			stops[1] = s->get_entry(1).pos;
		}
		// The line and the way type are read now, because the convoy may be gone after
		// self_destruct.
		const linehandle_t line = cnv->get_line();
		const waytype_t wt = cnv->front()->get_desc()->get_waytype();
		// The links that the convoy served, taken before its stops may go with it.
		vector_tpl<std::pair<fabrik_t *, fabrik_t *>> served;
		const goods_desc_t *goods =
		    cnv->back()->get_desc()->get_capacity() > 0 ? cnv->back()->get_desc()->get_freight_type() : nullptr;
		const halthandle_t ends[2] = {haltestelle_t::get_halt(stops[0], this), haltestelle_t::get_halt(stops[1], this)};
		// Only an idle convoy gets its links blocked. One sold because of debts says nothing
		// against the link, which may be built again.
		if (idle && goods && ends[0].is_bound() && ends[1].is_bound()) {
			// Either stop may be the loading one, so both directions are tried. A pair counts only
			// if the consumer names the factory as its supplier and that factory makes the goods.
			for (int e = 0; e < 2; e++) {
				for (fabrik_t *supplier : ends[e]->get_fab_list()) {
					for (fabrik_t *consumer : ends[1 - e]->get_fab_list()) {
						if (consumer->get_suppliers().is_contained(supplier->get_pos().get_2d()) &&
						    output_slot(supplier, goods) >= 0) {
							served.append({supplier, consumer});
						}
					}
				}
			}
		}
		cnv->self_destruct();
		if (cnv.is_bound()) {
			cnv->step();
		}
		// A link whose last convoy carried nothing for half a year would be built again at once, and be given up
		// again after its road or track was paid for the second time: it waits among the blocked links.
		if (!line.is_bound() || line->count_convoys() == 0) {
			for (const auto &[supplier, consumer] : served) {
				// Several convoys may have served the same pair, and block_connection itself does
				// not look for duplicates.
				if (!is_forbidden(supplier, consumer, goods)) {
					block_connection(supplier, consumer, goods);
				}
			}
		}
		if (!line.is_bound() || line->count_convoys() == 0) {
			const halthandle_t dock = haltestelle_t::get_halt(stops[0], this);
			if (dock.is_bound() && (dock->get_station_type() & haltestelle_t::dock)) {
				// The ship lines go first, and the place of the dock is worked out from the stop
				// of the ships and that of the land line.
				const koord harbour = remove_ship_lines_at(dock, stops[0].get_2d());
				remove_at(harbour);
			}
		}
		// Track is taken up together with its train, while other ways wait until their line has no
		// convoy left.
		if (wt == track_wt) {
			two_click_tool(TOOL_WAYREMOVER, "2", stops[0].get_2d(), stops[1].get_2d());
		}
		else if (line.is_bound() && line->count_convoys() == 0) {
			get_line_management().delete_line(line);
			char param[16];
			// The way remover takes the way type as a decimal number in text form.
			snprintf(param, sizeof(param), "%d", int(wt));
			// If the way cannot be removed in one piece, at least the tiles of the two stops are
			// cleared, each as an area of a single tile.
			if (!two_click_tool(TOOL_WAYREMOVER, param, stops[0].get_2d(), stops[1].get_2d())) {
				two_click_tool(TOOL_WAYREMOVER, param, stops[0].get_2d(), stops[0].get_2d());
				two_click_tool(TOOL_WAYREMOVER, param, stops[1].get_2d(), stops[1].get_2d());
			}
		}
		// At most one convoy is retired in each round. Going on would also mean walking a list
		// that has just changed.
		break;
	}
}
