// The text functions of every script and the scenario's rules, debug and gui classes, through a scenario's host.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "dataobj/environment.h"
#include "dataobj/scenario.h"
#include "dataobj/translator.h"
#include "gui/scenario_info.h"
#include "network/network.h"
#include "network/network_cmd_scenario.h"
#include "script/script_fixture.h"
#include "support/network_command_support.h"
#include "utils/velstring.h"
#include "velmesg.h"

namespace {

// Ties the window code to this world for the length of a test. The destructor runs before the base
// class gives up the world, so no pointer to it stays behind.
class ScriptScenarioTest : public script_world_test_t {
protected:
	ScriptScenarioTest() { win_set_world(world.get()); }
	~ScriptScenarioTest() override { win_set_world(nullptr); }
};

} // namespace

TEST_F(ScriptScenarioTest, TextsAreFormattedForThePlayer)
{
	// The rotation is static and may hold a value from elsewhere, so it is set up before positions
	// are printed.
	script_api::coordinate_transform_t::initialize();
	// Month numbers wrap around the year: 13 is 12 + 1 and gives the name of month 1.
	for (const auto &[expression, expected] :
	    std::vector<std::pair<std::string, std::string>>{{"coord_to_string(coord(3, 4))", "3,4"},
	        {"coord3d_to_string(coord3d(3, 4, 5))", "3,4,5"}, {"coord_to_string(coord(-1, -1))", "koord invalid"},
	        {"translate(\"No such text here\")", "No such text here"},
	        {"integer_to_string(1234567)", number_to_string(1234567, 0)},
	        {"double_to_string(1234.5, 1)", number_to_string(1234.5, 1)}, {"double_to_string(2, 0)", "2"},
	        {"get_month_name(13)", translator::get_month_name(1)}}) {
		EXPECT_EQ(evaluate(expression), expected) << expression;
	}
	// The script's own position, printed where it lies on the turned map.
	world->rotate90();
	// After one turn the printed x is 16 - 1 - 4 = 11 and the printed y is the script's x, 3.
	EXPECT_EQ(evaluate("coord_to_string(coord(3, 4))"), "11,3");
}

TEST_F(ScriptScenarioTest, RulesReachTheWorldsScenario)
{
	const scenario_t *scenario = world->get_scenario();
	ASSERT_TRUE(host->define(R"(
function forbid()
{
	rules.forbid_tool(player_all, 0x1003)
	rules.forbid_way_tool_rect(player_all, 0x100e, 1, coord(10, 12), coord(5, 8), "x")
	return debug.get_forbidden_text()
}
function allow()
{
	rules.allow_way_tool_rect(player_all, 0x100e, 1, coord(5, 12), coord(10, 8))
	rules.clear()
})"));
	// The tool numbers are printed in decimal: 0x1003 is 4099 and 0x100e is 4110. The corners were
	// given as (10, 12) and (5, 8) and come out sorted. allow() names the same rectangle by its
	// other diagonal, and clear() then drops what is left.
	EXPECT_EQ(evaluate("forbid()"),
	    "<h1>Forbidden stuff:</h1><br>[0] Player = 15, Tool = 4099<br>[1] Player = 15, "
	    "Tool = 4110, Waytype = 1, Rect = (5,8) x (10,12)<br>");
	EXPECT_EQ(scenario->get_rules().size(), 2u);
	EXPECT_EQ(evaluate("allow()"), "null");
	EXPECT_TRUE(scenario->get_rules().empty());
}

TEST_F(ScriptScenarioTest, OnANetworkServerClearingTheRulesTravelsInTheOrderOfTheOtherChanges)
{
	scenario_t *scenario = world->get_scenario();
	scenario_t::forbidden_t older;
	older.player_nr = 15;
	older.toolnr = 0x1001;
	// Entered directly, without the script, as a rule that was there before the change. It must
	// outlast the script call and fall to the clear command later.
	scenario->intern_forbid(older, true);
	ASSERT_TRUE(host->define("function change() { rules.forbid_tool(player_all, 0x1003)\nrules.clear()\n"
	                         "rules.forbid_tool(player_all, 0x1002)\nreturn 0 }"));
	env_t::networkmode = true;
	network_server_port = 13353;
	EXPECT_EQ(evaluate("change()"), "0");
	EXPECT_EQ(scenario->get_rules().size(), 1u) << "nothing changes before the sync step";
	// Every machine, the clients still holding the older rule, runs the changes as they come over the wire.
	std::vector<std::unique_ptr<network_command_t>> sent;
	// Takes the queued commands out in order and takes over their ownership.
	while (network_command_t *cmd = network_get_received_command()) {
		sent.emplace_back(cmd);
	}
	// Both globals are reset before the next ASSERT, which could leave the test early and pass
	// server mode on to later tests.
	env_t::networkmode = false;
	network_server_port = 0;
	ASSERT_EQ(sent.size(), 3u);
	// Each command goes through its wire form before it runs. In order, the first forbids 0x1003,
	// the second clears that and the older rule, and the third forbids 0x1002, so one rule
	// remains. A clear run out of turn would leave a different set.
	for (const std::unique_ptr<network_command_t> &cmd : sent) {
		std::unique_ptr<network_command_t> back = as_received(*cmd);
		ASSERT_NE(back, nullptr);
		ASSERT_EQ(back->get_id(), network_command_t::NWC_SCENARIO_RULES);
		static_cast<nwc_scenario_rules_t *>(back.get())->do_command(world.get());
	}
	ASSERT_EQ(scenario->get_rules().size(), 1u);
	EXPECT_EQ(scenario->get_rules()[0].toolnr, 0x1002);
}

TEST_F(ScriptScenarioTest, TheWindowOpensOnTheNamedTabAndMessagesArePosted)
{
	// Tab names are matched by case: \"result\" opens tab 3, while \"Result\" is unknown and ends
	// on tab 0, as does a call without a name.
	for (const auto &[call, tab] : std::vector<std::pair<std::string, int>>{{"gui.open_info_win_at(\"result\")", 3},
	         {"gui.open_info_win_client(\"about\", 3)", 4}, {"gui.open_info_win_at(\"Result\")", 0},
	         {"gui.open_info_win()", 0}}) {
		EXPECT_EQ(evaluate(call), "null") << call;
		auto *frame = dynamic_cast<scenario_info_t *>(win_get_magic(scenario_t::info_win_magic));
		ASSERT_NE(frame, nullptr) << call;
		EXPECT_EQ(frame->get_active_tab(), tab) << call;
	}
	message_t *messages = world->get_message();
	ASSERT_NE(messages, nullptr);
	messages->clear();
	EXPECT_EQ(evaluate("gui.add_message_at(\"Hello\", coord(2, 3))"), "null");
	// A null text is accepted without an error but posts nothing, so the count below stays at 1.
	EXPECT_EQ(evaluate("gui.add_message_at(null, coord(2, 3))"), "null");
	ASSERT_EQ(messages->get_list().get_count(), 1u);
	const message_t::node *node = messages->get_list().front();
	EXPECT_STREQ(node->msg, "Hello");
	// The low byte of the type holds the message kind; the mask drops the bits above it.
	EXPECT_EQ(node->type & 0xff, int(message_t::scenario));
	EXPECT_EQ(node->pos, koord(2, 3));
	EXPECT_EQ(node->color, message_t::PLAYER_FLAG | world->get_active_player_nr());
}

// The scenario's message for a company goes through the message tool, whose call the script gets back.
TEST_F(ScriptScenarioTest, AMessageForACompanyIsAToolCallWithItsResult)
{
	ASSERT_EQ(world->init_new_player(3, 1), nullptr);
	message_t *messages = world->get_message();
	ASSERT_NE(messages, nullptr);
	// Unlike add_message_at, this call answers with the tool's result, true, and the message
	// colour carries the number of the addressed company instead of the active player's.
	for (const auto &[call, text, player_nr] : std::vector<std::tuple<std::string, const char *, int>>{
	         {"gui.add_message(player_x(3), \"For three\")", "For three", 3},
	         {"gui.add_message(player_x(0), \"For the first\")", "For the first", 0}}) {
		messages->clear();
		EXPECT_EQ(evaluate(call), "true") << call;
		ASSERT_EQ(messages->get_list().get_count(), 1u) << call;
		const message_t::node *node = messages->get_list().front();
		EXPECT_STREQ(node->msg, text) << call;
		EXPECT_EQ(node->type & 0xff, int(message_t::scenario)) << call;
		EXPECT_EQ(node->color, message_t::PLAYER_FLAG | player_nr) << call;
	}
	for (const char *call : {"gui.add_message(player_x(3), null)"}) {
		messages->clear();
		EXPECT_EQ(evaluate(call), "null") << "no text, no message and no error: " << call;
		EXPECT_EQ(messages->get_list().get_count(), 0u) << call;
	}
}
