/*
 * Asks the same questions of two script machines, the fixture's scenario machine and a computer
 * player's machine, and compares what each says about the economy classes. One test queries
 * running machines with `typeof` and `in`, so a member registered on the wrong machine shows up as
 * a different answer. The other reads the type log left by creating a machine at a raised debug
 * level and searches it for exact signatures. Answers are compared as text, in the form evaluate()
 * returns them.
 */
#include <gmock/gmock.h>

#include <unistd.h>

#include "dataobj/environment.h"
#include "script/script_fixture.h"

using namespace testing;

namespace {

class ScriptEconomyRegistrationTest : public script_world_test_t {};

const std::vector<std::string> economy_classes = {"obj_desc_x", "obj_desc_time_x", "obj_desc_transport_x",
    "vehicle_desc_x", "tree_desc_x", "building_desc_x", "way_desc_x", "tunnel_desc_x", "bridge_desc_x",
    "good_desc_list_x", "good_desc_x", "sign_desc_x", "city_list_x", "city_x", "factory_list_x", "factory_x",
    "factory_production_x", "halt_list_x", "halt_x", "player_x", "schedule_entry_x", "schedule_x", "convoy_list_x",
    "convoy_x", "line_list_x", "line_x"};

TEST_F(ScriptEconomyRegistrationTest, BothMachinesGetTheClassesAndOnlyTheirOwnCompanyMethods)
{
	// The flag false makes this a computer player's machine. It uses the same script folder as the
	// fixture's own machine, so differences come from the kind of machine and not from the script.
	test_host_t ai(dir, false);
	ASSERT_TRUE(ai.load_ok);
	for (const std::string &name : economy_classes) {
		EXPECT_EQ(evaluate("typeof " + name), "class") << name;
		EXPECT_EQ(ai.evaluate("typeof " + name), "class") << "computer player: " << name;
	}
	// Each row gives an expression, the scenario's answer and the computer player's answer. Rows
	// with equal answers matter too: they show that separating `self` and `book_cash` leaves
	// shared members such as `create_line` on both machines.
	for (const auto &[expression, scenario, computer] : std::vector<std::tuple<std::string, std::string, std::string>>{
	         {"\"self\" in player_x", "false", "true"},
	         {"\"book_cash\" in player_x", "true", "false"},
	         {"\"create_line\" in player_x", "true", "true"},
	         {"\"get_available_vehicles\" in vehicle_desc_x", "true", "true"},
	         {"\"is_coupling_allowed\" in vehicle_desc_x", "true", "true"},
	         {"building_desc_x.station", "34", "34"},
	     }) {
		EXPECT_EQ(evaluate(expression), scenario) << expression;
		EXPECT_EQ(ai.evaluate(expression), computer) << "computer player: " << expression;
	}
}

TEST_F(ScriptEconomyRegistrationTest, TheTypeLogListsTheEconomyClasses)
{
	temp_dir_t work;
	// Must come before the machine is made: the type log is looked for in the temporary folder,
	// while the script itself still comes from `dir`.
	scoped_chdir_t in(work.path());
	for (const bool scenario : {true, false}) {
		env_t::verbose_debug = 2;
		test_host_t logged(dir, scenario);
		env_t::verbose_debug = 0;
		const std::string text =
		    read_file(work.path(scenario ? "squirrel_types_scenario.awk" : "squirrel_types_ai.awk"));
		// The leading tab and closing newline are part of the search, so the whole signature has
		// to match, including the return type and the parameters.
		for (const char *line : {
		         "\texport_types[\"obj_desc_x::get_name\"] = \"string()\"\n",
		         "\texport_types[\"obj_desc_time_x::is_available\"] = \"bool(time_x)\"\n",
		         "\texport_types[\"vehicle_desc_x::get_successors\"] = \"array<vehicle_desc_x>()\"\n",
		         "\texport_types[\"building_desc_x::get_available_stations\"] = \"array<building_desc_x>(integer, "
		         "integer, "
		         "good_desc_x)\"\n",
		         "\texport_types[\"good_desc_x::calc_revenue\"] = \"integer(integer, integer)\"\n",
		         "\texport_types[\"city_x::get_citizens\"] = \"array<integer>()\"\n",
		         "\texport_types[\"city_x::change_size\"] = \"string(integer)\"\n",
		         "\texport_types[\"factory_x::get_halt_list\"] = \"array<halt_x>()\"\n",
		         "\texport_types[\"factory_list_x::get_count\"] = \"integer()\"\n",
		         "\texport_types[\"halt_x::is_valid\"] = \"bool()\"\n",
		         "\texport_types[\"halt_x::get_freight_to_dest\"] = \"integer(good_desc_x, coord)\"\n",
		         "\texport_types[\"player_x::is_valid\"] = \"bool()\"\n",
		         "\texport_types[\"player_x::get_income\"] = \"array<integer>()\"\n",
		         "\texport_types[\"schedule_entry_x::get_halt\"] = \"halt_x(player_x)\"\n",
		         "\texport_types[\"convoy_x::get_schedule\"] = \"schedule_x()\"\n",
		         "\texport_types[\"convoy_x::set_line\"] = \"bool(player_x, line_x)\"\n",
		         "\texport_types[\"line_x::get_convoy_count\"] = \"array<integer>()\"\n",
		     }) {
			EXPECT_THAT(text, HasSubstr(line)) << (scenario ? "scenario" : "computer player");
		}
		EXPECT_EQ(text.find("player_x::book_cash") != std::string::npos, scenario);
		EXPECT_EQ(text.find("player_x::self") != std::string::npos, !scenario);
		EXPECT_THAT(text, Not(HasSubstr("world::get_count"))) << "the factory count is the factory list's";
	}
}

} // namespace
