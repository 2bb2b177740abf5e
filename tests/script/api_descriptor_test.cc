/*
 * Checks how scripts find descriptors by name, how inherited methods work on them, and how dates,
 * month length and speed enter their results. Expressions are evaluated as text and compared with
 * values from the C++ descriptors or with fixed strings. The lookup test runs each valid
 * expression for both the scenario and the computer player, while the others use the scenario
 * alone. The timeline test changes a loaded descriptor before it creates its scenes.
 */
#include <gmock/gmock.h>

#include "bauer/goods_manager.h"
#include "bauer/vehicle_builder.h"
#include "descriptor/vehicle_desc.h"
#include "descriptor/way_desc.h"
#include "script/economy_fixture.h"
#include "support/pak_support.h"

using namespace testing;

namespace {

TEST(ScriptDescriptorTest, DescriptorsAreFoundByNameAndReadThroughTheirBaseClasses)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene(false);
		const vehicle_desc_t *bus = vehicle_builder_t::get_info("city_bus");
		const way_desc_t *road = way_builder_t::get_desc("road");
		const goods_desc_t *coal = goods_manager_t::get_info("Coal");
		ASSERT_TRUE(bus && road && coal);
		const auto yes_no = [](bool b) { return std::string(b ? "true" : "false"); };
		// An unknown name still gives an object, whose is_valid() is false, but unknown goods and
		// list indexes out of range, such as -1 or the count itself, read as "None". Comparing
		// with another class or a plain table is false, not an error. The rows with .call run a
		// base class method directly on an instance of a derived class.
		for (const auto &[expression, expected] : std::vector<std::pair<std::string, std::string>>{
		         {"vehicle_desc_x(\"city_bus\").get_name()", "city_bus"},
		         {"vehicle_desc_x(\"city_bus\").is_valid()", "true"},
		         {"vehicle_desc_x(\"no such bus\").is_valid()", "false"},
		         {"tree_desc_x(\"oak\").is_valid()", "true"},
		         {"tree_desc_x(\"no such tree\").is_valid()", "false"},
		         {"building_desc_x(\"bus_stop\").get_name()", "bus_stop"},
		         {"tunnel_desc_x(\"road_tunnel\").is_valid()", "true"},
		         {"bridge_desc_x(\"road_bridge\").is_valid()", "true"},
		         {"sign_desc_x(\"one_way_sign\").is_valid()", "true"},
		         {"way_desc_x(\"road\").get_topspeed()", std::to_string(road->get_topspeed())},
		         {"way_desc_x(\"road\").get_cost()", std::to_string(road->get_price())},
		         {"way_desc_x(\"road\").get_waytype()", "1"},
		         {"vehicle_desc_x(\"city_bus\").get_intro_date().raw", std::to_string(bus->intro_date)},
		         {"vehicle_desc_x(\"city_bus\").get_retire_date().raw", std::to_string(bus->retire_date)},
		         {"vehicle_desc_x(\"city_bus\").is_available(0)", "true"},
		         {"vehicle_desc_x(\"city_bus\").is_future(0)", "false"},
		         {"vehicle_desc_x(\"city_bus\").is_retired(0)", "false"},
		         {"building_desc_x(\"bus_stop\").is_available(0)", "true"},
		         {"vehicle_desc_x(\"city_bus\").is_equal(vehicle_desc_x(\"city_bus\"))", "true"},
		         {"(function() { local v = vehicle_desc_x(\"city_bus\"); return v.is_equal(v) })()", "true"},
		         {"vehicle_desc_x(\"city_bus\").is_equal(way_desc_x(\"road\"))", "false"},
		         {"way_desc_x(\"road\").is_equal(way_desc_x(\"no such road\"))", "false"},
		         {"way_desc_x(\"road\").is_equal({name = \"road\"})", "false"},
		         {"obj_desc_transport_x.get_topspeed.call(vehicle_desc_x(\"city_bus\"))",
		             std::to_string(bus->get_topspeed())},
		         {"obj_desc_x.get_name.call(sign_desc_x(\"one_way_sign\"))", "one_way_sign"},
		         {"good_desc_x(\"Coal\").get_catg_index()", std::to_string(coal->get_catg_index())},
		         {"good_desc_x(\"Coal\").get_weight_per_unit()", std::to_string(coal->get_weight_per_unit())},
		         {"good_desc_x(\"Coal\").is_interchangeable(good_desc_x(\"Coal\"))", "true"},
		         {"good_desc_x(\"Coal\").is_interchangeable(good_desc_x.passenger)",
		             yes_no(coal->get_catg_index() == 0)},
		         {"good_desc_x(\"no such goods\").get_name()", "None"},
		         {"good_desc_x.passenger.get_name()", goods_manager_t::passengers->get_name()},
		         {"good_desc_x.mail.get_name()", goods_manager_t::mail->get_name()},
		         {"(function() { local n = 0; foreach (g in good_desc_list_x()) { n++ } return n })()",
		             std::to_string(goods_manager_t::get_count())},
		         {"good_desc_list_x()[0].get_name()", goods_manager_t::goods[0]->get_name()},
		         {"good_desc_list_x()[" + std::to_string(goods_manager_t::get_count()) + "].get_name()", "None"},
		         {"good_desc_list_x()[-1].get_name()", "None"},
		     }) {
			EXPECT_EQ(scene.scenario->evaluate(expression), expected) << expression;
			EXPECT_EQ(scene.ai->evaluate(expression), expected) << "computer player: " << expression;
		}
		// These calls must fail instead of returning a value. Reading the name of an unknown tree
		// is an error although is_valid() on it is not. A table with a matching name field does
		// not pass for a descriptor, and the message names the class that declares the method,
		// here the base class for get_topspeed.
		for (const auto &[expression, message] :
		    std::vector<std::pair<std::string, std::string>>{
		        {"tree_desc_x(\"no such tree\").get_name()", ""},
		        {"good_desc_x(\"Coal\").is_interchangeable(vehicle_desc_x(\"city_bus\"))",
		            "Expected instance of class good_desc_x."},
		        {"good_desc_x(\"Coal\").is_interchangeable({name = \"Coal\"})",
		            "Expected instance of class good_desc_x."},
		        {"way_desc_x.get_topspeed.call({name = \"road\"})", "Expected instance of class obj_desc_transport_x."},
		    }) {
			EXPECT_THAT(scene.scenario->evaluate(expression), AllOf(StartsWith("error: "), HasSubstr(message)))
			    << expression;
		}
	});
}

TEST(ScriptDescriptorTest, TimelineTestsAndMaintenanceFollowTheMonthAndItsLength)
{
	run_isolated([] {
		load_default_pakset();
		// The builder hands out a const descriptor, so the cast is needed to give the road known
		// dates and upkeep. The scripts look up the same road by name and see these values.
		auto *road = const_cast<way_desc_t *>(way_builder_t::get_desc("road"));
		ASSERT_NE(road, nullptr);
		road->intro_date = 100;
		road->retire_date = 200;
		road->maintenance = -5;
		// Maintenance is scaled by a power of two relative to 18 bits: 20 bits give -5 * 4 = -20,
		// and 16 bits give -5 / 4 = -1.25, rounded down to -2. The negative value matters, since
		// division that truncates toward zero would give -1.
		for (const auto &[bits, maintenance] :
		    std::vector<std::pair<sint16, std::string>>{{18, "-5"}, {20, "-20"}, {16, "-2"}}) {
			economy_scene_t scene(false, bits);
			EXPECT_EQ(scene.scenario->evaluate("way_desc_x(\"road\").get_maintenance()"), maintenance) << bits;
		}
		economy_scene_t scene(false);
		// The road is available from month 100 up to but not including 200, so both edges are
		// tested from each side. Month 0 is not compared with the dates: it counts as available
		// although it lies before 100.
		for (const auto &[call, month, expected] : std::vector<std::tuple<std::string, int, bool>>{
		         {"is_future", 99, true},
		         {"is_future", 100, false},
		         {"is_available", 99, false},
		         {"is_available", 100, true},
		         {"is_available", 199, true},
		         {"is_available", 200, false},
		         {"is_retired", 199, false},
		         {"is_retired", 200, true},
		         {"is_available", 0, true},
		         {"is_retired", 0, false},
		     }) {
			const std::string expression = "way_desc_x(\"road\")." + call + "(" + std::to_string(month) + ")";
			EXPECT_EQ(scene.scenario->evaluate(expression), expected ? "true" : "false") << expression;
			// A month may also be passed as a table with a raw field, and must give the same
			// answer as the plain number.
			const std::string as_time = "way_desc_x(\"road\")." + call + "({raw = " + std::to_string(month) + "})";
			EXPECT_EQ(scene.scenario->evaluate(as_time), expected ? "true" : "false") << as_time;
		}
	});
}

TEST(ScriptDescriptorTest, RevenueGrowsWithSpeedAboveTheReference)
{
	run_isolated([] {
		load_default_pakset();
		economy_scene_t scene(false);
		const goods_desc_t *coal = goods_manager_t::get_info("Coal");
		const sint32 reference = scene.world->get_average_speed(0);
		// The reference speed is a divisor below, so it must not be zero.
		ASSERT_GT(reference, 0);
		const sint64 base = scene.world->get_settings().bonus_basefactor;
		for (const sint32 speed : {reference, reference / 2, reference * 2}) {
			// Each percent above or below the reference adds or takes speed_bonus from 1000, and
			// base is the lower limit. With a reference of 50 and a bonus of 10, speed 100 gives
			// 1000 + 100 * 10 = 2000, and speed 25 gives 500 unless base is higher. The division
			// drops fractions, so the order of multiplying and dividing affects the result.
			const sint64 factor =
			    std::max<sint64>(1000 + (sint64(speed) * 100 / reference - 100) * coal->speed_bonus, base);
			// The expected revenue is the factor times scaled_value, with the 1000 left in and not
			// divided out.
			EXPECT_EQ(scene.scenario->evaluate("good_desc_x(\"Coal\").calc_revenue(1, " + std::to_string(speed) + ")"),
			    std::to_string(factor * coal->scaled_value))
			    << speed;
		}
	});
}

} // namespace
