// Tool calls from scripts: command_x, its build members and the settings class, on a small world.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "dataobj/environment.h"
#include "network/network.h"
#include "network/network_cmd.h"
#include "network/network_cmd_settings.h"
#include "script/script_desc_support.h"
#include "veltool.h"

using namespace testing;

namespace {

using ScriptCommandTest = script_builder_test_t;

// Success is answered with null. All 12 tiles of the row are examined, so a road that runs past x
// = 1 to 6 fails the test just like one that is too short.
TEST_F(ScriptCommandTest, BuildWayLaysTheRoadForThePassedCompany)
{
	EXPECT_EQ(evaluate("command_x.build_way(player_x(0), coord3d(1, 2, 0), coord3d(6, 2, 0), way_desc_x(\"road\"), "
	                   "true)"),
	    "null");
	for (sint16 x = 0; x < 12; x++) {
		const weg_t *way = surface(x, 2)->get_weg(road_wt);
		EXPECT_EQ(way != nullptr, x >= 1 && x <= 6) << x;
		if (way) {
			EXPECT_EQ(way->get_owner(), company) << x;
		}
	}
	EXPECT_EQ(surface(3, 3)->get_weg(road_wt), nullptr);
	// The work of the general tool by number does the same.
	EXPECT_EQ(
	    evaluate("command_x(tool_build_way).work(player_x(0), coord3d(3, 4, 0), coord3d(3, 6, 0), \"road\")"), "null");
	for (sint16 y = 4; y <= 6; y++) {
		EXPECT_NE(surface(3, y)->get_weg(road_wt), nullptr) << y;
	}
}

TEST_F(ScriptCommandTest, AToolsRefusalIsTheResultNotAnError)
{
	// The road belongs to the rival, so the company's remover has to refuse it.
	lay(8, 5, road, ribi_t::east, rival);
	// The same click without a script, for the text the tool itself gives.
	std::unique_ptr<tool_t> remover(create_tool(tool_t::GENERAL_TOOL | 1));
	remover->default_param = "";
	remover->flags = tool_t::WFL_SCRIPT | tool_t::WFL_NO_CHK;
	ASSERT_TRUE(remover->init(company));
	bool suspended = false;
	// The refused click leaves the road in place, so the script's call below meets the same
	// situation and must get the same text.
	const char *expected = world->call_work(remover.get(), company, at(8, 5), suspended);
	ASSERT_NE(expected, nullptr);
	// The refusal arrives as an ordinary return value without the "error: " prefix, so a script
	// can test it without catching anything.
	EXPECT_EQ(evaluate("command_x(tool_remover).work(player_x(0), coord3d(8, 5, 0), \"\")"), expected);
	EXPECT_NE(surface(8, 5)->get_weg(road_wt), nullptr);
	// For player 2 the same call succeeds, so the refusal depended on the player passed and not on
	// the tile.
	EXPECT_EQ(evaluate("command_x(tool_remover).work(player_x(2), coord3d(8, 5, 0), \"\")"), "null");
	EXPECT_EQ(surface(8, 5)->get_weg(road_wt), nullptr);
}

TEST_F(ScriptCommandTest, RefusedCallsRaiseTheirMessage)
{
	// These calls raise errors, in contrast to a tool's own refusal. The message gives the tool
	// number twice, first its lower 12 bits and then the whole: 0x2017 leaves 0x17, which is 23,
	// and 0x1fff leaves 4095. A descriptor of the wrong class counts as none, so a bridge passed
	// as a way gives "No way provided". The map is 12 tiles wide, which makes x = 12 the first
	// position outside.
	for (const auto &[expression, message] : std::vector<std::pair<std::string, std::string>>{
	         {"command_x(tool_set_traffic_level)", "Invalid tool called (23 / 0x2017)"},
	         {"command_x(0x1fff)", "Invalid tool called (4095 / 0x1fff)"},
	         {"command_x(tool_buy_house).work(player_x(0), coord3d(1, 1, 0), coord3d(2, 1, 0), \"\")",
	             "Cannot call this tool with two coordinates"},
	         {"command_x(tool_build_way).work(player_x(0), coord3d(1, 1, 0), \"road\")", "Tool has no effects"},
	         {"command_x(tool_build_way).work(player_x(0), coord3d(1, 1, 0), coord3d(2, 1, 0), \"no such way\")",
	             "Error during initializing tool"},
	         {"command_x(tool_remover).work(player_x(5), coord3d(1, 1, 0), \"\")", "Called tool with player == null"},
	         {"command_x.work.call(coord(1, 1), player_x(0), coord3d(1, 1, 0))",
	             "Called from an instance different to tool_x"},
	         {"command_x(tool_remover).work(player_x(0), coord3d(12, 1, 0), \"\")",
	             "Called tool at 12,1,0, outside the map"},
	         {"command_x.build_way(player_x(0), coord3d(1, 1, 0), coord3d(1, -1, 0), way_desc_x(\"road\"), false)",
	             "outside the map"},
	         {"command_x.build_way(player_x(0), coord3d(1, 1, 0), coord3d(2, 1, 0), null, false)", "No way provided"},
	         {"command_x.build_way(player_x(0), coord3d(1, 1, 0), coord3d(2, 1, 0), bridge_desc_x(\"road bridge\"), "
	          "false)",
	             "No way provided"},
	         {"command_x.build_depot(player_x(0), coord3d(1, 1, 0), way_desc_x(\"road\"))", "No depot provided"},
	         {"command_x.build_station(player_x(0), coord3d(1, 1, 0), 7)", "No building provided"},
	         {"command_x.build_bridge(player_x(0), coord3d(1, 1, 0), coord3d(4, 1, 0), way_desc_x(\"road\"))",
	             "No bridge provided"},
	         {"command_x.build_bridge_at(player_x(0), coord3d(1, 1, 0), null)", "No bridge provided"},
	         {"command_x.build_sign_at(player_x(0), coord3d(1, 1, 0), way_desc_x(\"road\"))", "No sign provided"},
	     }) {
		EXPECT_THAT(evaluate(expression), AllOf(StartsWith("error: "), HasSubstr(message))) << expression;
	}
	// Most of the calls name this tile, and none of them may have built before it failed.
	EXPECT_EQ(surface(1, 1)->get_weg(road_wt), nullptr);
}

TEST_F(ScriptCommandTest, OnlyShiftAndControlAreFlags)
{
	ASSERT_TRUE(host->define("cmd <- command_x(tool_build_way)"));
	// Only the two lowest bits are kept: 7 is 4 + 2 + 1 and comes back as 3, while 16 has neither
	// of them and comes back as 0.
	for (const auto &[set, got] : std::vector<std::pair<int, std::string>>{{7, "3"}, {2, "2"}, {16, "0"}, {1, "1"}}) {
		EXPECT_EQ(
		    evaluate("(function() { cmd.set_flags(" + std::to_string(set) + "); return cmd.get_flags() })()"), got)
		    << set;
	}
}

TEST_F(ScriptCommandTest, AComputerPlayerActsForItselfWhateverItPasses)
{
	// The argument false replaces the scenario by a computer player. The script passes player 2,
	// yet the road must belong to the machine's own company.
	start_host(false);
	EXPECT_EQ(evaluate("command_x.build_way(player_x(2), coord3d(1, 3, 0), coord3d(3, 3, 0), way_desc_x(\"road\"), "
	                   "false)"),
	    "null");
	for (sint16 x = 1; x <= 3; x++) {
		// An assertion, because the next line uses the way and must not meet a null pointer.
		ASSERT_NE(surface(x, 3)->get_weg(road_wt), nullptr) << x;
		EXPECT_EQ(surface(x, 3)->get_weg(road_wt)->get_owner(), company) << x;
	}
}

TEST_F(ScriptCommandTest, InANetworkGameACallThatMayNotWaitIsRefused)
{
	// In a network game a tool call has to wait until its command comes back, but an expression
	// under evaluation cannot be suspended. Both calls are therefore refused, the one with
	// positions and the one that only sets a value.
	env_t::networkmode = true;
	const std::string result = evaluate("command_x.build_way(player_x(0), coord3d(1, 3, 0), coord3d(3, 3, 0), "
	                                    "way_desc_x(\"road\"), false)");
	const std::string init = evaluate("settings.set_traffic_level(3)");
	// Reset before the checks, because the flag is global and would reach the tests that follow.
	env_t::networkmode = false;
	EXPECT_THAT(result, HasSubstr("Cannot call this tool from within `probe_expression'."));
	EXPECT_THAT(init, HasSubstr("Cannot call this tool from within `probe_expression'."));
	EXPECT_EQ(surface(2, 3)->get_weg(road_wt), nullptr);
}

/// The server's own machine: what it sends waits in its queue until the test runs it.
class ScriptNetworkCommandTest : public ScriptCommandTest {
protected:
	void SetUp() override
	{
		// Runs before network mode is switched on, so world and script host are set up as in a
		// local game.
		ScriptCommandTest::SetUp();
		env_t::networkmode = true;
		network_server_port = 13353;
	}
	void TearDown() override
	{
		// Commands that a test did not run would otherwise be received by the next one. Whoever
		// takes a command from the queue owns it and must delete it.
		while (network_command_t *left = network_get_received_command()) {
			delete left;
		}
		env_t::networkmode = false;
		network_server_port = 0;
	}

	/// Runs the next tool command that was sent, as every machine does at its sync step.
	void run_sent_tool()
	{
		std::unique_ptr<network_command_t> cmd(network_get_received_command());
		ASSERT_NE(cmd, nullptr);
		// The id is checked before the cast, which is only valid for a tool command.
		ASSERT_EQ(cmd->get_id(), network_command_t::NWC_TOOL);
		static_cast<nwc_tool_t *>(cmd.get())->do_command(world.get());
	}
};

TEST_F(ScriptNetworkCommandTest, TheScriptWaitsForItsCommandAndGoesOnWithTheAnswer)
{
	// The function build issues three calls that each wait for their command, and keeps every
	// answer in a global array. The function idle does nothing and serves only as a further call
	// to the machine.
	ASSERT_TRUE(host->define("answers <- []\nfunction build() {\n"
	                         "answers.append(command_x.build_way(player_x(0), coord3d(1, 3, 0), coord3d(4, 3, 0), "
	                         "way_desc_x(\"road\"), false))\n"
	                         "answers.append(command_x(tool_remover).work(player_x(0), coord3d(9, 6, 0), \"\"))\n"
	                         "answers.append(settings.set_traffic_level(9))\n"
	                         "return 0 }\n"
	                         "function idle() { return 0 }"));
	plainstring result;
	// The first tool call stops build in the middle, so the caller sees "suspended" and not the
	// function's return value.
	ASSERT_STREQ(host->host->call_function(script_vm_t::QUEUED, "build", result), "suspended");
	EXPECT_EQ(surface(2, 3)->get_weg(road_wt), nullptr) << "nothing happens before the command runs";
	run_sent_tool();
	EXPECT_NE(surface(2, 3)->get_weg(road_wt), nullptr);
	// The order matters: the command runs first, then the machine is called again. After that
	// build has taken its answer and sent the next command for run_sent_tool to fetch.
	host->host->call_function(script_vm_t::QUEUED, "idle", result);
	// The removal of nothing comes back as the tool's text.
	run_sent_tool();
	host->host->call_function(script_vm_t::QUEUED, "idle", result);
	// The third command has been sent but not run, so the level is still the old one.
	EXPECT_NE(world->get_settings().citycar_level, 9);
	run_sent_tool();
	EXPECT_EQ(world->get_settings().citycar_level, 9);
	host->host->call_function(script_vm_t::QUEUED, "idle", result);
	// Three answers show that build went on to its last call; none of them was lost or entered
	// twice.
	EXPECT_EQ(evaluate("answers.len()"), "3");
	EXPECT_EQ(evaluate("answers[0]"), "null");
	EXPECT_NE(evaluate("answers[1]"), "null");
	EXPECT_EQ(evaluate("answers[2]"), "false") << "the traffic level tool answers false once it ran";
}

TEST_F(ScriptCommandTest, SettingsAreReadAndTheTrafficLevelSetThroughItsTool)
{
	settings_t &s = world->get_settings();
	s.starting_year = 1950;
	s.starting_month = 2;
	s.industry_increase_every = 1234;
	s.station_coverage = 3;
	s.factory_worker_radius = 55;
	s.avoid_overcrowding = true;
	s.allow_buying_obsolete_vehicles = false;
	// The rows depend on their order, as each reading of the traffic level checks the setting
	// before it: 40 is cut to 16 and -3 to 0. Methods work on the class itself and on an instance,
	// as settings() shows. The raw start time counts months, here 1950 * 12 + 2 = 23402.
	for (const auto &[expression, expected] : std::vector<std::pair<std::string, std::string>>{
	         {"settings.get_industry_increase_every()", "1234"},
	         {"settings().get_station_coverage()", "3"},
	         {"settings.get_factory_worker_radius()", "55"},
	         {"settings.avoid_overcrowding()", "true"},
	         {"settings.obsolete_vehicles_allowed()", "false"},
	         {"settings.get_start_time().raw", std::to_string(1950 * 12 + 2)},
	         {"settings.get_start_time().year", "1950"},
	         {"settings.get_start_time().month", "2"},
	         {"settings.set_traffic_level(40)", "true"},
	         {"settings.get_traffic_level()", "16"},
	         {"settings.set_traffic_level(-3)", "true"},
	         {"settings.get_traffic_level()", "0"},
	         {"settings.set_traffic_level(7)", "true"},
	     }) {
		EXPECT_EQ(evaluate(expression), expected) << expression;
	}
	EXPECT_EQ(s.citycar_level, 7);
	EXPECT_EQ(evaluate("(function() { settings.set_industry_increase_every(99); return 0 })()"), "0");
	EXPECT_EQ(s.industry_increase_every, 99u);
	// A negative year counts as 0. Otherwise the raw value would be -20 * 12 + 2 = -238; only the
	// month's 2 is left.
	s.starting_year = -20;
	EXPECT_EQ(evaluate("settings.get_start_time().raw"), "2");
}

TEST_F(ScriptNetworkCommandTest, TheIndustryIncreaseChangesOnEveryMachineAtTheSameStep)
{
	world->get_settings().industry_increase_every = 1234;
	// This setter does not wait for its command, so it works inside an evaluated expression even
	// in network mode, where set_traffic_level is refused.
	EXPECT_EQ(evaluate("(function() { settings.set_industry_increase_every(99); return 0 })()"), "0");
	EXPECT_EQ(world->get_settings().industry_increase_every, 1234u) << "not on the server alone, before the others";
	std::unique_ptr<network_command_t> cmd(network_get_received_command());
	ASSERT_NE(cmd, nullptr);
	// The change travels as a settings command, not as a tool command, so run_sent_tool cannot be
	// used for it.
	ASSERT_EQ(cmd->get_id(), network_command_t::NWC_SETTINGS);
	static_cast<nwc_settings_t *>(cmd.get())->do_command(world.get());
	EXPECT_EQ(world->get_settings().industry_increase_every, 99u);
}

} // namespace
