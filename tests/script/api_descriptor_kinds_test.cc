/*
 * Compares what scripts read through the descriptor classes with what the C++ descriptors hold.
 * Each test loads the pakset, builds an economy scene, and then pairs script expressions, put
 * together as text, with expected strings worked out from the C++ objects. The scenario evaluates
 * every expression and the results are compared as text, so numbers and booleans are turned into
 * strings first. Most expectations are derived from descriptor fields, so changed pakset values
 * carry over into them, while a few names and constants are fixed.
 */
#include <gmock/gmock.h>

#include "bauer/brueckenbauer.h"
#include "bauer/goods_manager.h"
#include "bauer/vehicle_builder.h"
#include "descriptor/bridge_desc.h"
#include "descriptor/roadsign_desc.h"
#include "descriptor/vehicle_desc.h"
#include "obj/roadsign.h"
#include "script/economy_fixture.h"
#include "support/pak_support.h"

using namespace testing;

namespace {

// Makes a script string literal without escaping anything, so a name holding a quote or backslash
// would break the expression. The name must not be null.
std::string quoted(const char *name)
{
	return std::string("\"") + name + "\"";
}

const char *yes_no(bool b)
{
	return b ? "true" : "false";
}

/// A list of descriptors joined by name.
std::string names_script(const std::string &list)
{
	// The function is called on the spot, so the expression yields the joined text and a caller
	// can append a method such as .find() to it. Names keep list order, which makes a comparison
	// sensitive to order as well as content. The closing semicolon keeps a search for "road;" from
	// matching "road_bridge;".
	return "(function() { local s = \"\"; foreach (d in " + list + ") { s += d.get_name() + \";\" } return s })()";
}

TEST(ScriptDescriptorKindsTest, VehiclesCoupleAsTheirListsSay)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene(false);
		vector_tpl<const vehicle_desc_t *> all;
		for (const waytype_t wt : {road_wt, track_wt, water_wt, air_wt, tram_wt}) {
			std::string names;
			for (const vehicle_desc_t *desc : vehicle_builder_t::get_info(wt, vehicle_builder_t::sb_name)) {
				// A descriptor listed under more than one way type is kept once, so the pairwise
				// loop below does not repeat it.
				all.append_unique(desc);
				names += std::string(desc->get_name()) + ";";
			}
			EXPECT_EQ(scene.scenario->evaluate(
			              names_script("vehicle_desc_x.get_available_vehicles(" + std::to_string(int(wt)) + ")")),
			    names)
			    << "the timeline is off: every vehicle of the way type";
		}
		// With an empty list the loops below would pass without checking anything. A failed ASSERT
		// only leaves the enclosing lambda.
		ASSERT_GT(all.get_count(), 3u);
		// Only equality of the two lists is required here, not what they contain.
		EXPECT_EQ(scene.scenario->evaluate(names_script("vehicle_desc_x.get_available_vehicles(16)")),
		    scene.scenario->evaluate(names_script("vehicle_desc_x.get_available_vehicles(128)")));
		for (const vehicle_desc_t *desc : all) {
			const std::string v = "vehicle_desc_x(" + quoted(desc->get_name()) + ")";
			// No constraint on a side means the vehicle may stand at that end. Otherwise a null
			// entry among the constraints grants it: with prev == 2 and leaders {A, null}, first
			// becomes true, with {A, B} it stays false.
			bool first = desc->prev == 0, last = desc->next == 0;
			for (uint8 i = 0; i < desc->prev; i++) {
				first |= desc->get_leader(i) == nullptr;
			}
			for (uint8 i = 0; i < desc->next; i++) {
				last |= desc->get_trailer(i) == nullptr;
			}
			// Power is expected with the gear multiplied in, and fixed cost times 4, widened to 64
			// bits before multiplying. The last two rows cover a missing partner: the name "none"
			// behind the vehicle gives the can_be_last answer, and a way descriptor in front,
			// which is no vehicle at all, gives the can_be_first answer.
			for (const auto &[expression, expected] : std::vector<std::pair<std::string, std::string>>{
			         {v + ".can_be_first()", yes_no(first)},
			         {v + ".can_be_last()", yes_no(last)},
			         {v + ".get_power()", std::to_string(desc->power * desc->gear)},
			         {v + ".get_capacity()", std::to_string(desc->capacity)},
			         {v + ".get_weight()", std::to_string(desc->weight)},
			         {v + ".get_length()", std::to_string(desc->len)},
			         {v + ".get_running_cost()", std::to_string(desc->running_cost)},
			         {v + ".get_maintenance()", std::to_string(sint64(desc->fixed_cost) * 4)},
			         {v + ".get_freight() == null ? \"-\" : " + v + ".get_freight().get_name()",
			             desc->get_freight_type() ? desc->get_freight_type()->get_name() : "-"},
			         {"vehicle_desc_x.is_coupling_allowed(" + v + ", vehicle_desc_x(\"none\"))", yes_no(last)},
			         {"vehicle_desc_x.is_coupling_allowed(way_desc_x(\"road\"), " + v + ")", yes_no(first)},
			     }) {
				EXPECT_EQ(scene.scenario->evaluate(expression), expected) << expression;
			}
			for (const vehicle_desc_t *back : all) {
				const std::string expression =
				    "vehicle_desc_x.is_coupling_allowed(" + v + ", vehicle_desc_x(" + quoted(back->get_name()) + "))";
				// Both sides must agree: if desc accepts back as its trailer but back does not
				// accept desc as its leader, the script must say false. The pairs include each
				// vehicle with itself.
				EXPECT_EQ(scene.scenario->evaluate(expression), yes_no(desc->can_lead(back) && back->can_follow(desc)))
				    << expression;
			}
		}
	});
}

TEST(ScriptDescriptorKindsTest, SignsWaysAndBridgesReadTheirDescriptors)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene(false);
		for (const char *name : {"block_signal", "one_way_sign", "pre_signal", "traffic_light"}) {
			const roadsign_desc_t *sign = roadsign_t::find_desc(name);
			ASSERT_NE(sign, nullptr) << name;
			const std::string s = "sign_desc_x(" + quoted(name) + ")";
			const uint16 f = sign->flags;
			// Expected answers come straight from the flag bits. A plain signal needs bit 8 and
			// none of 2, 16, 64 or 256: flags 9 pass because bit 1 is not in the mask, while 24 (8
			// + 16) fails and counts as a pre-signal. A traffic light has none of the signal bits
			// 8, 16, 64 and 256, and more than 4 images.
			for (const auto &[call, expected] : std::vector<std::pair<std::string, bool>>{
			         {"is_one_way", f & 1},
			         {"is_choose_sign", f & 2},
			         {"is_private_way", f & 4},
			         {"is_pre_signal", f & 16},
			         {"is_longblock_signal", f & 64},
			         {"is_end_choose_signal", f & 128},
			         {"is_priority_signal", f & 256},
			         {"is_signal", (f & (2 | 8 | 16 | 64 | 256)) == 8},
			         {"is_traffic_light", !(f & (8 | 16 | 64 | 256)) && sign->get_images().get_count() > 4},
			     }) {
				EXPECT_EQ(scene.scenario->evaluate(s + "." + call + "()"), yes_no(expected)) << s << "." << call;
			}
		}
		const way_desc_t *road = way_builder_t::get_desc("road");
		const bridge_desc_t *bridge = bridge_builder_t::get_desc("road_bridge");
		ASSERT_TRUE(road && bridge);
		std::string bridges;
		for (const bridge_desc_t *b : bridge_builder_t::get_available_bridges(road_wt)) {
			bridges += std::string(b->get_name()) + ";";
		}
		// Ways, tunnels and signs are searched for one name, so other entries may come and go,
		// whereas the bridge list must match completely and in order. The road is expected among
		// the available ways only if it has a builder.
		for (const auto &[expression, expected] : std::vector<std::pair<std::string, std::string>>{
		         {"way_desc_x(\"road\").get_system_type()", std::to_string(road->styp)},
		         {"way_desc_x(\"road\").has_double_slopes()", yes_no(road->has_double_slopes())},
		         {names_script("way_desc_x.get_available_ways(1, 0)") + ".find(\"road;\") != null",
		             yes_no(road->builder != nullptr)},
		         {names_script("way_desc_x.get_available_ways(1, 99)"), ""},
		         {"bridge_desc_x(\"road_bridge\").get_max_length()", std::to_string(bridge->get_max_length())},
		         {"bridge_desc_x(\"road_bridge\").get_max_height()", std::to_string(bridge->get_max_height())},
		         {"bridge_desc_x(\"road_bridge\").has_double_ramp()", yes_no(bridge->has_double_ramp())},
		         {names_script("bridge_desc_x.get_available_bridges(1)"), bridges},
		         {names_script("tunnel_desc_x.get_available_tunnels(1)") + ".find(\"road_tunnel;\") != null", "true"},
		         {names_script("sign_desc_x.get_available_signs(2)") + ".find(\"block_signal;\") != null", "true"},
		     }) {
			EXPECT_EQ(scene.scenario->evaluate(expression), expected) << expression;
		}
	});
}

TEST(ScriptDescriptorKindsTest, BuildingsTellTheirKindSizeCostAndStations)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene(false);
		const settings_t &sets = scene.world->get_settings();
		ASSERT_GT(hausbauer_t::station_building.get_count(), 0u);
		for (const building_desc_t *desc : hausbauer_t::station_building) {
			const std::string b = "building_desc_x(" + quoted(desc->get_name()) + ")";
			const koord size = desc->size;
			// Rotation 3 swaps the sides, so a 2 by 1 building reads "2,1" and then "1,2". Cost
			// covers all tiles, giving 6 times the price for 2 by 3, but maintenance is not
			// multiplied by the size. For allow_underground, 0 rules out building below ground, 1
			// rules out building above ground, and other values permit both.
			for (const auto &[expression, expected] : std::vector<std::pair<std::string, std::string>>{
			         {b + ".get_size(0).x + \",\" + " + b + ".get_size(0).y",
			             std::to_string(size.x) + "," + std::to_string(size.y)},
			         {b + ".get_size(3).x + \",\" + " + b + ".get_size(3).y",
			             std::to_string(size.y) + "," + std::to_string(size.x)},
			         {b + ".get_cost()", std::to_string(desc->get_price(sets) * size.x * size.y)},
			         {b + ".get_maintenance()", std::to_string(desc->get_maintenance(sets) * 4)},
			         {b + ".get_capacity()", std::to_string(desc->capacity)},
			         {b + ".get_type()", std::to_string(int(desc->get_type()))},
			         {b + ".get_waytype()", std::to_string(int(desc->get_finance_waytype()))},
			         {b + ".get_headquarter_level()", "-1"},
			         {b + ".enables_pax()", yes_no(desc->enables & 1)},
			         {b + ".enables_freight()", yes_no(desc->enables & 4)},
			         {b + ".is_terminus()", yes_no(desc->get_type() == building_desc_t::station && desc->layouts == 4)},
			         {b + ".can_be_built_underground()", yes_no(desc->allow_underground != 0)},
			         {b + ".can_be_built_aboveground()", yes_no(desc->allow_underground != 1)},
			         {b + ".is_attraction()", "false"},
			     }) {
				EXPECT_EQ(scene.scenario->evaluate(expression), expected) << expression;
			}
		}
		const auto count = [&](const std::string &list) {
			return scene.scenario->evaluate(
			    "(function() { local n = 0; foreach (d in " + list + ") { n++ } return n })()");
		};
		const std::string stations = std::to_string(hausbauer_t::station_building.get_count());
		// Asking for depots or for stations returns the whole station_building list, not just the
		// buildings of that type. Filtering by type is tested with get_available_stations below.
		EXPECT_EQ(count("building_desc_x.get_building_list(building_desc_x.depot)"), stations);
		EXPECT_EQ(count("building_desc_x.get_building_list(building_desc_x.station)"), stations);
		EXPECT_EQ(count("building_desc_x.get_building_list(building_desc_x.factory)"), "0");
		EXPECT_EQ(
		    count("building_desc_x.get_available_stations(building_desc_x.factory, 1, good_desc_x.passenger)"), "0");
		EXPECT_EQ(count("building_desc_x.get_building_list(building_desc_x.headquarter)"),
		    std::to_string(hausbauer_t::headquarters.get_count()));
		for (const auto &[kind, wt, good] :
		    std::vector<std::tuple<building_desc_t::btype, waytype_t, const goods_desc_t *>>{
		        {building_desc_t::station, road_wt, goods_manager_t::passengers},
		        {building_desc_t::station, road_wt, goods_manager_t::get_info("Coal")},
		        {building_desc_t::station, track_wt, goods_manager_t::mail},
		        {building_desc_t::depot, road_wt, goods_manager_t::get_info("Coal")},
		        {building_desc_t::harbour, water_wt, goods_manager_t::passengers},
		    }) {
			// Picks the enables bit that a building must have for the good: category 0 gives 1,
			// category 1 gives 2, the rest 4. Depots get 0, which switches the goods test off in
			// the filter below, so a depot is expected even when asked for with coal.
			const uint8 mask = kind == building_desc_t::depot ? 0
			    : good->get_catg_index() == 0                 ? 1
			    : good->get_catg_index() == 1                 ? 2
			                                                  : 4;
			std::string expected;
			for (const building_desc_t *desc : hausbauer_t::station_building) {
				if (desc->get_type() == kind && desc->extra_data == uint32(wt) && (!mask || desc->enables & mask)) {
					expected += std::string(desc->get_name()) + ";";
				}
			}
			const std::string expression =
			    names_script("building_desc_x.get_available_stations(" + std::to_string(int(kind)) + ", " +
			        std::to_string(int(wt)) + ", good_desc_x(" + quoted(good->get_name()) + "))");
			EXPECT_EQ(scene.scenario->evaluate(expression), expected) << expression;
		}
		// The numbers are written out instead of being taken from the C++ enum, so renumbering a
		// constant that scripts see makes this fail.
		for (const auto &[name, value] : std::vector<std::pair<std::string, int>>{{"attraction_city", 1},
		         {"attraction_land", 2}, {"monument", 3}, {"factory", 4}, {"townhall", 5}, {"headquarter", 7},
		         {"harbour", 11}, {"flat_harbour", 36}, {"depot", 33}, {"station", 34}, {"station_extension", 35}}) {
			EXPECT_EQ(scene.scenario->evaluate("building_desc_x." + name), std::to_string(value)) << name;
		}
	});
}

} // namespace
