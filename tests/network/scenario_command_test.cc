// The scenario's commands: the rule record's bytes, both commands through a socket, who may change rules, and
// what a client does with the server's won and lost players and texts.
#include "network/network_cmd_scenario.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "network/memory_rw.h"
#include "network/network_packet.h"
#include "script/dynamic_string.h"
#include "support/network_command_support.h"
#include "world/world_support.h"

namespace {

scenario_t::forbidden_t area_rule()
{
	scenario_t::forbidden_t rule;
	rule.type = scenario_t::forbidden_t::AREA_RULE;
	rule.player_nr = 3;
	rule.toolnr = 0x100e;
	rule.waytype = 1;
	rule.pos_nw = koord(2, -1);
	rule.pos_se = koord(260, 4);
	rule.hmin = -2;
	rule.hmax = 9;
	rule.error = "No";
	return rule;
}

/// A network client's scenario: rules and masks from the server, no script.
class client_scenario_t : public scenario_t {
public:
	explicit client_scenario_t(karte_t *world) : scenario_t(world) { what_scenario = SCRIPTED_NETWORK; }
};

class ScenarioCommandTest : public world_test_t {};

} // namespace

TEST(ScenarioRuleRecord, BytesInTheirOrder)
{
	scenario_t::forbidden_t rule = area_rule();
	uint8 bytes[32] = {};
	memory_rw_t out(bytes, sizeof(bytes), true);
	rule.rdwr(&out);
	const std::vector<uint8> expected = {2, 3, 0x0e, 0x10, 1, 0, 2, 0, 0xff, 0xff, 4, 1, 4, 0, 0xfe, 9, 2, 0, 'N', 'o'};
	ASSERT_EQ(out.get_position(), expected.size());
	EXPECT_EQ(std::vector<uint8>(bytes, bytes + expected.size()), expected);

	// A kind that no rule has reads as a tool rule.
	bytes[0] = 7;
	memory_rw_t in(bytes, sizeof(bytes), false);
	scenario_t::forbidden_t back;
	back.rdwr(&in);
	EXPECT_EQ(back.type, scenario_t::forbidden_t::TOOL_RULE);
	EXPECT_EQ(back.pos_se, koord(260, 4));
	EXPECT_EQ(back.error, "No");
}

TEST_F(ScenarioCommandTest, ARuleChangeTravelsAndOnlyTheServersOwnIsPassedOn)
{
	scenario_t::forbidden_t rule = area_rule();
	rule.player_nr = 15;
	nwc_scenario_rules_t cmd(5, 7);
	cmd.rule = rule;
	cmd.forbid = false;
	std::unique_ptr<network_command_t> back = as_received(cmd);
	ASSERT_NE(back, nullptr);
	ASSERT_EQ(back->get_id(), network_command_t::NWC_SCENARIO_RULES);
	auto *rules = static_cast<nwc_scenario_rules_t *>(back.get());
	EXPECT_EQ(rules->get_sync_step(), 5u);
	EXPECT_FALSE(rules->forbid);
	EXPECT_TRUE(rules->rule == rule);
	EXPECT_EQ(rules->rule.error, "No");
	// The sender of this packet is no client of a server's list: the request goes nowhere.
	EXPECT_EQ(std::unique_ptr<network_broadcast_world_command_t>(rules->clone(world.get())), nullptr);

	// At its sync step every machine's scenario takes the rule.
	auto *scenario = new client_scenario_t(world.get());
	world->set_scenario(scenario);
	rules->forbid = true;
	rules->do_command(world.get());
	ASSERT_EQ(scenario->get_rules().size(), 1u);
	const char *refusal = scenario->is_work_allowed_here(world->get_player(0), 0x100e, 1, koord3d(3, 0, 0));
	ASSERT_NE(refusal, nullptr);
	EXPECT_STREQ(refusal, "No");
}

TEST_F(ScenarioCommandTest, AClientTakesWonLostAndTextsFromTheServer)
{
	// A packet is written once: each sending gets a command of its own.
	const auto from_server = [](uint16 what) {
		nwc_scenario_t cmd;
		cmd.what = what;
		cmd.lost = 0x24;
		cmd.function = "get_goal_text(0)";
		cmd.result = "Carry more";
		return as_received(cmd);
	};
	std::unique_ptr<network_command_t> back = from_server(nwc_scenario_t::UPDATE_WON_LOST);
	ASSERT_NE(back, nullptr);
	auto *scen = static_cast<nwc_scenario_t *>(back.get());
	EXPECT_EQ(scen->lost, 0x24);
	EXPECT_STREQ(scen->function.c_str(), "get_goal_text(0)");
	EXPECT_STREQ(scen->result.c_str(), "Carry more");

	// A free game ignores it.
	network_command_t::run(std::move(back), world.get());
	EXPECT_EQ(world->get_scenario()->get_lost_mask(), 0);

	world->set_scenario(new client_scenario_t(world.get()));
	network_command_t::run(from_server(nwc_scenario_t::UPDATE_WON_LOST), world.get());
	EXPECT_EQ(world->get_scenario()->get_lost_mask(), 0x24);
	EXPECT_EQ(world->get_scenario()->get_completion(2), -1);

	network_command_t::run(from_server(nwc_scenario_t::CALL_FUNCTION_FORCED), world.get());
	EXPECT_STREQ(dynamic_string::fetch_result("get_goal_text(0)", nullptr), "Carry more");
}
