/*
 * Runs game tools from parameter strings and checks what they change in the world, the finances or
 * the settings. A string reaches its tool in one of two ways: through the world's own tool
 * selection, or wrapped in a network command that is executed directly. Rights depend on the
 * sender, so several tests repeat one string with different senders. Refusals show as unchanged
 * state, often together with a captured log line. Network mode and the day and night settings are
 * static and outlive a test, so they have to be put back afterwards.
 */
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "dataobj/environment.h"
#include "gui/velwin.h"
#include "network/network_cmd.h"
#include "obj/baum.h"
#include "obj/label.h"
#include "obj/roadsign.h"
#include "player/finance.h"
#include "support/test_support.h"
#include "vehicle/convoy_support.h"
#include "velcity.h"
#include "vellinemgmt.h"
#include "veltool_command.h"

using namespace testing;

namespace {

class CommandToolTest : public convoy_world_test_t {
protected:
	CommandToolTest()
	{
		road_row(2, 12, 5);
		pub = world->get_public_player();
		if (!world->get_player(2)) {
			world->init_new_player(2, 1);
		}
		other = world->get_player(2);
	}
	~CommandToolTest() override
	{
		// These values are static, so a test that stops at a failed ASSERT or ends in network mode
		// would otherwise pass them on to the next one. night_shift is not among them; the test
		// that sets it puts it back itself.
		env_t::networkmode = false;
		env_t::daynight_level = 0;
		destroy_all_win(true);
	}

	/// Runs the command as the world's selection of the tool does.
	void send(uint16 id, const std::string &param, player_t *who)
	{
		// The tool is destroyed when this call returns, so callers judge the result by the world
		// and the log. A failed ASSERT here leaves send alone, and the calling test goes on.
		std::unique_ptr<tool_t> tool(create_tool(id));
		ASSERT_NE(tool, nullptr);
		tool->default_param = param.c_str();
		world->set_tool(tool.get(), who);
	}

	/// The command as every machine of a network game runs it.
	void send_networked(uint16 id, const std::string &param, player_t *who)
	{
		std::unique_ptr<tool_t> tool(create_tool(id));
		tool->default_param = param.c_str();
		// These commands have no click position, hence the invalid coordinate. Sync step and map
		// counter come from the running world, so the command matches its present state. Network
		// mode is not switched on here; the caller sets env_t::networkmode first.
		nwc_tool_t cmd(who, tool.get(), koord3d::invalid, world->get_sync_steps(), world->get_map_counter(), true);
		cmd.do_command(world.get());
	}

	sint64 balance(player_t *p) const { return p->get_finance()->get_account_balance(); }

	player_t *pub = nullptr;
	player_t *other = nullptr;
};

TEST_F(CommandToolTest, CompanyCommandsNeedTheRightActor)
{
	ASSERT_NE(other, nullptr);
	const sint64 before = balance(other);
	send(tool_change_player_t::ID, "$,2,100000", player);
	EXPECT_EQ(balance(other), before) << "only the public service gives money";
	send(tool_change_player_t::ID, "$,2,100000", pub);
	EXPECT_EQ(balance(other), before + 100000);
	EXPECT_EQ(other->get_finance()->get_history_com_month(0, ATC_CASH), before + 100000);

	send(tool_change_player_t::ID, "c,2,40,48", player);
	EXPECT_NE(other->get_player_color1(), 40) << "a company sets only its own colours";
	send(tool_change_player_t::ID, "c,2,40,48", other);
	EXPECT_EQ(other->get_player_color1(), 40);
	EXPECT_EQ(other->get_player_color2(), 48);

	const bool active = player->is_active();
	send(tool_change_player_t::ID, "a,0,1", pub);
	EXPECT_EQ(player->is_active(), active) << "a human company is no computer player";

	// The public service sends these and has just been shown to give money, so the "$" entries
	// must fail on their text. 99999999999 exceeds 32 bits, and 300 would turn into 44 if it were
	// cut to eight bits.
	const std::string refused[] = {"", "   ", "$", "$,", "$,x,5", "$,2", "$,2,99999999999", "c,2,40", "c,2,300,8",
	    "c,2,-8,8", "q,2,1", "f,2,1", "n,2"};
	for (const std::string &param : refused) {
		log_capture_t log;
		send(tool_change_player_t::ID, param, pub);
		EXPECT_EQ(balance(other), before + 100000) << param;
		EXPECT_EQ(other->get_player_color1(), 40) << param;
		EXPECT_FALSE(log.text().empty()) << "refused with a log line: " << param;
	}
}

TEST_F(CommandToolTest, AComputerPlayerIsSwitchedOnlyByThePublicServiceInANetworkGame)
{
	if (!world->get_player(3)) {
		ASSERT_EQ(world->init_new_player(3, 3), nullptr);
	}
	player_t *ai = world->get_player(3);
	ASSERT_NE(ai->get_ai_id(), 1);
	const bool was = ai->is_active();
	env_t::networkmode = true;
	// Asks for the opposite of the present state, "a,3,0" when the player is active, so a command
	// that is carried out is bound to show.
	send_networked(tool_change_player_t::ID, was ? "a,3,0" : "a,3,1", player);
	EXPECT_EQ(ai->is_active(), was) << "a company may not switch another";
	send_networked(tool_change_player_t::ID, was ? "a,3,0" : "a,3,1", pub);
	EXPECT_EQ(ai->is_active(), !was);
	EXPECT_EQ(world->get_settings().player_active[3], !was);
	env_t::networkmode = false;
}

TEST_F(CommandToolTest, MalformedNetworkCommandsOfEveryToolChangeNothing)
{
	convoi_t *cnv = bus_at(3, 5, {koord(3, 5)});
	const linehandle_t line = player->get_line_management().create_line(1, player);
	const std::string cnv_name = cnv->get_name();
	const sint64 money = balance(player);
	// The strings fail in different ways: missing or empty fields, trailing separators, or numbers
	// outside a 16-bit range, such as 65536 unsigned and -40000 signed.
	const struct {
		uint16 tool;
		std::vector<std::string> params;
	} cases[] = {
	    {tool_change_line_t::ID,
	        {"", ",", "c,,1,0,0|1|", "c,0,1,99999999999999999999,0|1|", "g,65536,0|1|", "w,-1,1", "t", "u"}},
	    {tool_change_player_t::ID, {"$", "$,0,1000000000000", "c,0,8", "a", "\x01\x02"}},
	    {tool_change_traffic_light_t::ID, {"", "1,2,3", "-40000,5,0,1,1", "1,1,1000,0,1"}},
	    {tool_change_roadsign_t::ID, {"", "1,2,3,4", "1,2,3,4,", "1,2,3,4,ss", "3,5,0,1,q"}},
	    {tool_change_city_t::ID, {"", "g", "g3", "g3,5,"}},
	    {tool_rename_t::ID,
	        {"", "c", "c,", "cx,name", "c99999999999,name", "h0,name", "l0,name", "f", "m1,2", "t-1,name", "p"}},
	    {tool_add_message_t::ID, {"", "x", "11,text", "-1,text"}},
	};
	env_t::networkmode = true;
	for (const auto &[tool, params] : cases) {
		for (const std::string &param : params) {
			send_networked(tool, param, player);
			EXPECT_EQ(cnv->get_name(), cnv_name) << tool << " " << param;
			EXPECT_EQ(balance(player), money) << tool << " " << param;
			EXPECT_EQ(player->get_line_management().get_line_list().get_count(), 1u) << tool << " " << param;
		}
	}
	env_t::networkmode = false;
	// The count of one would also hold if the line had been deleted and another created; the bound
	// handle rules that out.
	EXPECT_TRUE(line.is_bound());
}

TEST_F(CommandToolTest, RenamingFollowsOwnership)
{
	convoi_t *cnv = bus_at(3, 5, {koord(3, 5)});
	const linehandle_t line = player->get_line_management().create_line(1, player);
	grund_t *marked = surface(8, 5);
	marked->obj_add(new label_t(marked->get_pos(), player, "mark"));
	auto *city = new stadt_t(pub, koord(1, 1), 100);
	world->add_city(city);
	const std::string c = std::to_string(cnv->self_handle().get_id());
	const std::string l = std::to_string(line.get_id());
	const std::string m = marked->get_pos().get_str();
	const struct {
		std::string param;
		player_t *who;
		bool network;
		bool renamed;
	} cases[] = {
	    {"c" + c + ",Express", player, false, true},
	    {"c" + c + ",Stolen", other, true, false},
	    {"c" + c + ",Public", pub, true, true},
	    {"l" + l + ",Blue", player, false, true},
	    {"l" + l + ",Red", other, true, false},
	    {"p0,Acme", player, false, true},
	    {"p2,Acme", player, false, false},
	    {"t0,Townsville", player, false, false},
	    {"t0,Townsville", pub, false, true},
	    {"t5,Nowhere", pub, false, false},
	    {"c9999,Ghost", player, false, false},
	    {"m" + m + ",Here", player, false, true},
	    {"m" + m + ",There", other, true, false},
	};
	for (const auto &[param, who, network, renamed] : cases) {
		// Five names are joined, so one comparison notices a change to any of them, including one
		// the command was not meant for. A label without text counts as empty. Company 2's name is
		// not included, so the "p2,Acme" row relies on the log line.
		const std::string before = std::string(cnv->get_name()) + line->get_name() + player->get_name() +
		    city->get_name() + (marked->get_text() ? marked->get_text() : "");
		log_capture_t log;
		env_t::networkmode = network;
		if (network) {
			send_networked(tool_rename_t::ID, param, who);
		}
		else {
			send(tool_rename_t::ID, param, who);
		}
		env_t::networkmode = false;
		const std::string after = std::string(cnv->get_name()) + line->get_name() + player->get_name() +
		    city->get_name() + (marked->get_text() ? marked->get_text() : "");
		EXPECT_EQ(after != before, renamed) << param;
		if (renamed) {
			// The new name starts after the last comma, since a marker's position can hold commas
			// itself: "p0,Acme" gives "Acme".
			EXPECT_THAT(after, HasSubstr(param.substr(param.rfind(',') + 1))) << param;
		}
		else if (param[0] != 'm') {
			// A refused marker is judged by its unchanged text alone; the other refusals must also
			// name the rejected parameter in the log.
			EXPECT_THAT(log.text(), HasSubstr("could not perform (" + param + ")"));
		}
	}
	log_capture_t log;
	send(tool_rename_t::ID, "x1,name", player);
	EXPECT_THAT(log.text(), HasSubstr("illegal request! (x1,name)"));
	send(tool_rename_t::ID, "f1,2,name", pub);
	EXPECT_THAT(log.text(), HasSubstr("no position given for marker/factory! (f1,2,name)"));
	world->remove_city(city);
}

TEST_F(CommandToolTest, TrafficLightPhasesShareTheirTimeAndPrivateSignsKeepBothMasks)
{
	const roadsign_desc_t *light_kind = descs.sign("light", road_wt, roadsign_desc_t::NONE, 8);
	const roadsign_desc_t *private_kind = descs.sign("private", road_wt, roadsign_desc_t::PRIVATE_WAY, 4);
	auto *light = new roadsign_t(player, surface(4, 5)->get_pos(), ribi_t::east, light_kind);
	surface(4, 5)->obj_add(light);
	auto *sign = new roadsign_t(player, surface(6, 5)->get_pos(), ribi_t::east, private_kind);
	surface(6, 5)->obj_add(sign);
	const std::string at_light = surface(4, 5)->get_pos().get_str();
	const std::string at_sign = surface(6, 5)->get_pos().get_str();
	// Starting from 100 and 100, setting ow to 200 would make 300 in all, so the light cuts ns to
	// 256 - 200 = 56. The private sign uses the same two fields as masks, not as shares of a
	// cycle, and keeps 200 and 100.
	light->set_ticks(100, 100, 0);
	sign->set_ticks(100, 100, 0);
	// The number after the position selects the field: 0 for ow, 1 for ns, 2 for the offset and 3
	// for the phase directions.
	send(tool_change_traffic_light_t::ID, at_light + ",0,200", player);
	EXPECT_EQ(light->get_ticks_ow(), 200);
	EXPECT_EQ(light->get_ticks_ns(), 56) << "both phases together at most 256";
	send(tool_change_traffic_light_t::ID, at_sign + ",0,200", player);
	EXPECT_EQ(sign->get_ticks_ow(), 200);
	EXPECT_EQ(sign->get_ticks_ns(), 100);
	send(tool_change_traffic_light_t::ID, at_light + ",2,7", player);
	EXPECT_EQ(light->get_ticks_offset(), 7);
	send(tool_change_traffic_light_t::ID, at_light + ",3,90", player);
	EXPECT_EQ(light->get_phase_dirs(), 90);

	const std::string refused[] = {at_light + ",1,30", at_light, at_light + ",1", "4,5,x,1,30", "99,99,0,1,30",
	    "4,5,99999999999,1,30", at_light + ",1,30,", at_light + ",9,30"};
	for (const std::string &param : refused) {
		// The first string is well formed and is refused because another company sends it; the
		// owner sends the rest, which must fail by themselves.
		send(tool_change_traffic_light_t::ID, param, param == refused[0] ? other : player);
		EXPECT_EQ(light->get_ticks_ns(), 56) << param;
		EXPECT_EQ(light->get_ticks_ow(), 200) << param;
	}
	send(tool_change_traffic_light_t::ID, at_light + ",1,30", pub);
	EXPECT_EQ(light->get_ticks_ns(), 30) << "the public service may change every sign";
}

TEST_F(CommandToolTest, OnlyThePublicServiceSwitchesCityGrowth)
{
	// The first command has the accepted form but comes from a company. The rest come from the
	// public service and are malformed: missing numbers, a wrong letter, a value beyond 16 bits, a
	// trailing character.
	for (const auto &[param, who] : {std::pair{"g12,34,0", player}, {"g", pub}, {"g1,2", pub}, {"x1,2,0", pub},
	         {"g99999,2,0", pub}, {"g1,2,0x", pub}}) {
		log_capture_t log;
		send(tool_change_city_t::ID, param, who);
		EXPECT_FALSE(log.text().empty()) << param;
	}
	log_capture_t log;
	send(tool_change_city_t::ID, "g3,3,0", pub);
	// The test sets up no city at 3,3, so other log lines are possible; what must be absent is the
	// complaint about rights.
	EXPECT_TRUE(log.text().find("may change") == std::string::npos) << "a well-formed command of the public player";
}

TEST_F(CommandToolTest, DayAndNightToggleAndStep)
{
	// "3" switches between 0 and 3, "-" raises the level by one, "+" lowers it but not below 0,
	// and an empty parameter leaves it.
	const struct {
		const char *param;
		sint8 from, to;
	} cases[] = {
	    {"3", 0, 3},
	    {"3", 3, 0},
	    {"-", 3, 4},
	    {"+", 4, 3},
	    {"+", 0, 0},
	    {"", 2, 2},
	};
	for (const auto &[param, from, to] : cases) {
		env_t::daynight_level = from;
		send(uint16(tool_t::SIMPLE_TOOL | 19), param, player);
		EXPECT_EQ(env_t::daynight_level, to) << param << " from " << int(from);
	}
	env_t::night_shift = true;
	env_t::daynight_level = 0;
	send(uint16(tool_t::SIMPLE_TOOL | 19), "3", player);
	EXPECT_EQ(env_t::daynight_level, 0) << "the day and night cycle decides";
	env_t::night_shift = false;
}

TEST_F(CommandToolTest, LockingNeedsAProtectedPublicService)
{
	// One tool object is worked repeatedly while the world changes around it. work() returns
	// nullptr on success, a message on refusal, and an empty string in network mode, where it
	// declines without a message.
	std::unique_ptr<tool_t> lock(create_tool(tool_t::GENERAL_TOOL | 28));
	EXPECT_STREQ(lock->work(player, koord3d::invalid),
	    "In order to lock the game, you have to protect the public player by password!");
	EXPECT_TRUE(world->get_settings().allow_player_change);
	pwd_hash_t hash;
	hash[0] = 1;
	pub->set_password_hash(hash);
	pub->set_locked(false);
	EXPECT_EQ(lock->work(player, koord3d::invalid), nullptr);
	EXPECT_FALSE(world->get_settings().allow_player_change);
	EXPECT_EQ(world->get_active_player_nr(), 0);
	// Player change is already off by now, so a second lock is refused even with the password set.
	EXPECT_STREQ(lock->work(player, koord3d::invalid), "Only public player can lock games!");
	env_t::networkmode = true;
	EXPECT_FALSE(lock->init(player)) << "not in a network game";
	EXPECT_STREQ(lock->work(player, koord3d::invalid), "");
}

TEST_F(CommandToolTest, AForestNeedsTreeKinds)
{
	std::unique_ptr<tool_t> forest(create_tool(tool_t::GENERAL_TOOL | 30));
	ASSERT_TRUE(baum_t::tree_list.get_count() < 2) << "the fixture has no tree kinds";
	EXPECT_FALSE(forest->init(player)) << "nothing to plant";
	EXPECT_EQ(forest->get_icon(player), IMG_EMPTY);
}

TEST_F(CommandToolTest, UndoWithNothingToUndoChangesNothing)
{
	// The balance is what this test watches: an undo without a recorded step must neither refund
	// nor charge anything.
	const sint64 before = balance(player);
	send(uint16(tool_t::SIMPLE_TOOL | 4), "", player);
	EXPECT_EQ(balance(player), before);
}

} // namespace
