#include <gmock/gmock.h>

#include "network/memory_rw.h"
#include "support/test_support.h"
#include "network/network_cmd.h"
#include "network/network_support.h"
#include "veltool.h"
#include "world/world_support.h"

using namespace testing;

namespace {

/// Where the recording tools worked, in order; the tool commands make their own tools by id.
std::vector<int> *work_log = nullptr;

/// Notes where it worked, and in which order.
class recording_tool_t : public tool_t {
public:
	static constexpr uint16 ID = 0x1000 | 9;
	explicit recording_tool_t(std::vector<int> &log, bool safe_here = false) : tool_t(ID), log(log), safe_here(safe_here) {}
	const char *work(player_t *, koord3d pos) override
	{
		log.push_back(pos.x);
		return nullptr;
	}
	bool is_work_here_network_save(player_t *, koord3d) override { return safe_here; }

	std::vector<int> &log;
	bool safe_here;
};

tool_t *create_recording_tool(int id)
{
	return id == recording_tool_t::ID && work_log ? new recording_tool_t(*work_log) : nullptr;
}

class WorldCommandTest : public world_test_t {
protected:
	WorldCommandTest()
	{
		env_t::networkmode = true;
		nwc_tool_t::tool_factory = create_recording_tool;
	}
	~WorldCommandTest() override
	{
		world->clear_command_queue();
		env_t::networkmode = false;
		nwc_tool_t::tool_factory = create_tool;
		work_log = nullptr;
	}

	/// A client of a server that stays connected.
	quiet_server_connection_t connection;

	/// The server's copy of a work, ready to run at its step.
	std::unique_ptr<nwc_tool_t> work_at(uint32 step, sint16 x, tool_t *tool, uint32 checklist_step = 0,
	    checklist_t check = {})
	{
		auto cmd = std::make_unique<nwc_tool_t>(world->get_player(0), tool, koord3d(x, 0, 0), step,
		    world->get_map_counter(), false);
		cmd->last_sync_step = checklist_step;
		cmd->last_checklist = check;
		cmd->exec = true;
		return cmd;
	}

	/// Runs the queue at each sync step in turn.
	void run_steps(uint32 from, uint32 to)
	{
		for (uint32 s = from; s <= to; s++) {
			world->network_game_set_pause(false, s);
			world->process_network_commands(nullptr);
		}
	}
};

TEST_F(WorldCommandTest, CommandsRunAtTheirStepInArrivalOrderAlikeOnTwoWorlds)
{
	std::vector<std::vector<int>> runs;
	for (int run = 0; run < 2; run++) {
		make_world(8, 8);
		// A new world ends the network game of the old one: the client joins this one again.
		env_t::networkmode = true;
		const quiet_server_connection_t rejoined;
		std::vector<int> log;
		work_log = &log;
		recording_tool_t tool(log);
		world->network_game_set_pause(false, 100);
		world->command_queue_append(work_at(102, 1, &tool));
		world->command_queue_append(work_at(101, 2, &tool));
		world->command_queue_append(work_at(102, 3, &tool));
		world->command_queue_append(work_at(104, 4, &tool));
		EXPECT_EQ(world->get_next_command_step(), 101u);
		run_steps(100, 100);
		EXPECT_TRUE(log.empty());
		run_steps(101, 101);
		EXPECT_THAT(log, ElementsAre(2));
		run_steps(102, 103);
		EXPECT_THAT(log, ElementsAre(2, 1, 3));
		EXPECT_EQ(world->get_next_command_step(), 104u);
		run_steps(104, 104);
		EXPECT_EQ(world->get_next_command_step(), 0xFFFFFFFFu);
		runs.push_back(log);
	}
	EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(WorldCommandTest, ToolCommandsCompareTheirChecklistWhileItIsKept)
{
	std::vector<int> log;
	work_log = &log;
	recording_tool_t tool(log);
	const checklist_t kept{11, 1, 2, 3}, other{12, 1, 2, 3};
	world->network_game_set_pause(false, 100);
	world->set_checklist_at(90, kept);
	// Agrees; too old to compare (64 or more steps back); disagrees.
	world->command_queue_append(work_at(100, 1, &tool, 90, kept));
	world->command_queue_append(work_at(100, 2, &tool, 30, other));
	world->process_network_commands(nullptr);
	EXPECT_THAT(log, ElementsAre(1, 2));
	EXPECT_TRUE(env_t::networkmode);

	log_capture_t capture;
	world->command_queue_append(work_at(100, 3, &tool, 90, other));
	world->command_queue_append(work_at(105, 4, &tool));
	world->process_network_commands(nullptr);
	EXPECT_THAT(log, ElementsAre(1, 2));
	EXPECT_THAT(capture.text(), HasSubstr("skipping command due to checklist mismatch : sync_step=90 server=[rand=12"));
	// A client leaves the game, and its queue with it.
	EXPECT_FALSE(env_t::networkmode);
	EXPECT_EQ(world->get_next_command_step(), 0xFFFFFFFFu);
}

TEST_F(WorldCommandTest, CheckCommandsAndLateCommands)
{
	world->network_game_set_pause(false, 50);
	const checklist_t own{5, 6, 7, 8};
	world->set_checklist_at(50, own);
	world->command_queue_append(std::make_unique<nwc_check_t>(50, world->get_map_counter(), own, 50));
	world->process_network_commands(nullptr);
	EXPECT_TRUE(env_t::networkmode);

	// A late check is dropped; a late tool command means the client lost the game.
	std::vector<int> log;
	work_log = &log;
	recording_tool_t tool(log);
	world->do_network_world_command(std::make_unique<nwc_check_t>(40, world->get_map_counter(), own, 40).get());
	EXPECT_TRUE(env_t::networkmode);
	// A command of another world is not executed.
	std::unique_ptr<nwc_tool_t> foreign(work_at(50, 1, &tool));
	foreign->map_counter++;
	world->do_network_world_command(foreign.get());
	EXPECT_TRUE(log.empty());
	EXPECT_TRUE(env_t::networkmode);
	world->do_network_world_command(std::unique_ptr<nwc_tool_t>(work_at(49, 1, &tool)).get());
	EXPECT_TRUE(log.empty());
	EXPECT_FALSE(env_t::networkmode);

	env_t::networkmode = true;
	world->command_queue_append(
	    std::make_unique<nwc_check_t>(50, world->get_map_counter(), checklist_t{9, 6, 7, 8}, 50));
	world->process_network_commands(nullptr);
	EXPECT_FALSE(env_t::networkmode);
}

TEST_F(WorldCommandTest, OnlyLateMessagesAreDroppedQuietly)
{
	world->network_game_set_pause(false, 50);
	tool_t message(0x2020), road(0x1005);
	for (tool_t *tool : {&message, &road}) {
		std::unique_ptr<nwc_tool_t> late(work_at(49, 1, tool));
		EXPECT_EQ(late->ignore_old_events(), tool == &message);
		// Arriving late: the message is dropped, anything else means this client lost the game.
		network_command_t::run(std::move(late), world.get());
		EXPECT_EQ(world->get_next_command_step(), 0xFFFFFFFFu);
		EXPECT_EQ(env_t::networkmode, tool == &message);
	}
}

TEST_F(WorldCommandTest, WorkRunsAtOnceOnlyWhereItIsNetworkSafe)
{
	std::vector<int> log;
	work_log = &log;
	recording_tool_t safe(log, true), unsafe(log, false);
	// A server of its own: the request goes to itself and comes back for the next sync step.
	loopback_server_t server;
	nwc_auth_player_t::init_player_lock_server(world.get());
	world->network_game_set_pause(false, 20);
	bool suspended = true;
	EXPECT_EQ(world->call_work(&safe, world->get_player(0), koord3d(7, 0, 0), suspended), nullptr);
	EXPECT_FALSE(suspended);
	EXPECT_THAT(log, ElementsAre(7));
	EXPECT_EQ(world->call_work(&unsafe, world->get_player(0), koord3d(8, 0, 0), suspended), nullptr);
	EXPECT_TRUE(suspended);
	EXPECT_THAT(log, ElementsAre(7));
	world->process_network_commands(nullptr);
	EXPECT_EQ(world->get_next_command_step(), 21u);
	EXPECT_THAT(log, ElementsAre(7));
	run_steps(21, 21);
	EXPECT_THAT(log, ElementsAre(7, 8));

	env_t::networkmode = false;
	EXPECT_EQ(world->call_work(&unsafe, world->get_player(0), koord3d(9, 0, 0), suspended), nullptr);
	EXPECT_THAT(log, ElementsAre(7, 8, 9));
}

TEST(Checklist, StreamFormIsTenBytesAndPrintsBothSides)
{
	checklist_t check{0x01020304, 5, 6, 7};
	uint8 buffer[16] = {};
	memory_rw_t out(buffer, sizeof(buffer), true);
	check.rdwr(&out);
	EXPECT_EQ(out.get_position(), 10u);
	EXPECT_EQ(buffer[0], 0x04);
	EXPECT_EQ(buffer[4], 5);
	checklist_t back;
	memory_rw_t in(buffer, sizeof(buffer), false);
	back.rdwr(&in);
	EXPECT_EQ(back, check);

	char text[160] = {};
	check.print(text, sizeof(text), "server");
	back.print(text, sizeof(text), "client");
	EXPECT_STREQ(text, "server=[rand=16909060 halt=5 line=6 cnvy=7] client=[rand=16909060 halt=5 line=6 cnvy=7] ");
	char small[20] = {};
	check.print(small, sizeof(small), "server");
	EXPECT_EQ(strlen(small), sizeof(small) - 1);
}

} // namespace
