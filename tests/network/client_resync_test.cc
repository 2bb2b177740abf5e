// A client runs the synchronisation of another client's join some frames after the server, which has sent
// commands for the reloaded game meanwhile: they must run on this machine too, as on every other.
#include <gmock/gmock.h>

#include <filesystem>

#include "network/network_support.h"
#include "support/test_support.h"
#include "world/world_support.h"

namespace {

class ClientResync : public world_test_t {
protected:
	ClientResync() : world_test_t(8, 8)
	{
		old_folder = std::filesystem::current_path();
		std::filesystem::current_path(folder.path());
		nwc_tool_t::tool_factory = create_raise_tool;
		env_t::networkmode = true;
	}
	~ClientResync() override
	{
		// The queue outlives the world: a command a case sent for a later step would run in the next test's game.
		world->clear_command_queue();
		env_t::networkmode = false;
		nwc_tool_t::tool_factory = nullptr;
		std::filesystem::current_path(old_folder);
	}

	/// One pass of the client's main loop: the network, then the frame when the server's step allows it.
	void pass()
	{
		world->process_network_commands(&ms);
		if (env_t::networkmode && !world->is_paused() && world->get_sync_steps() < world->get_sync_steps_barrier()) {
			world->network_frame(ms);
		}
	}

	temp_dir_t folder;
	std::filesystem::path old_folder;
	sint32 ms = 0;
};

TEST_F(ClientResync, CommandsForTheReloadedGameThatCameBeforeTheSynchronisationRun)
{
	quiet_server_connection_t server;
	constexpr uint32 OLD_MAP = 100, NEW_MAP = 200;
	world->set_map_counter(OLD_MAP);
	world->network_game_set_pause(false, 10);
	ASSERT_TRUE(nwc_step_t(11, OLD_MAP).send(server.peer));
	ASSERT_TRUE(nwc_sync_t(11, OLD_MAP, 7, NEW_MAP).send(server.peer));
	for (int i = 0; i < 200 && world->get_sync_steps() < 11; i++) {
		pass();
	}
	ASSERT_EQ(world->get_sync_steps(), 11u);
	// The server ran the synchronisation at step 11 and a tool of a client for step 12 after it; both reach this
	// machine before it runs the synchronisation.
	raise_tool_t tool;
	nwc_tool_t work(world->get_player(0), &tool, koord3d(3, 3, 0), 12, NEW_MAP, false);
	work.exec = true;
	ASSERT_TRUE(work.send(server.peer));
	const sint8 before = world->get_grid_hgt(koord(3, 3));
	for (int i = 0; i < 200 && world->get_map_counter() != NEW_MAP; i++) {
		pass();
	}
	ASSERT_EQ(world->get_map_counter(), NEW_MAP);
	ASSERT_TRUE(env_t::networkmode);
	// The server's ready report lets the reloaded game go on.
	ASSERT_TRUE(nwc_ready_t(11, NEW_MAP, work.last_checklist).send(server.peer));
	ASSERT_TRUE(nwc_step_t(20, NEW_MAP).send(server.peer));
	for (int i = 0; i < 2000 && env_t::networkmode && world->get_sync_steps() < 13; i++) {
		pass();
	}
	ASSERT_TRUE(env_t::networkmode);
	ASSERT_GE(world->get_sync_steps(), 13u);
	EXPECT_EQ(world->get_grid_hgt(koord(3, 3)), before + 1);
}

TEST_F(ClientResync, AClientInAnotherGameThanTheServersLeavesAtTheNextCheck)
{
	// A check of the map before the synchronisation may come after it: the server sent it before it ran its own. A
	// check of another map for a later step means that the server plays a game this machine does not have.
	constexpr uint32 OLD_MAP = 100, NEW_MAP = 200, OTHER_MAP = 300;
	const struct {
		const char *what;
		uint32 map, server_step;
		bool stays;
	} cases[] = {
	    {"the old map's check of the synchronisation's step", OLD_MAP, 11, true},
	    {"the new map's check", NEW_MAP, 11, true},
	    {"another map's check of a later step", OTHER_MAP, 12, false},
	};
	for (const auto &[what, map, server_step, stays] : cases) {
		SCOPED_TRACE(what);
		quiet_server_connection_t server;
		env_t::networkmode = true;
		world->set_map_counter(OLD_MAP);
		world->network_game_set_pause(false, 10);
		ASSERT_TRUE(nwc_step_t(11, OLD_MAP).send(server.peer));
		ASSERT_TRUE(nwc_sync_t(11, OLD_MAP, 7, NEW_MAP).send(server.peer));
		for (int i = 0; i < 200 && world->get_map_counter() != NEW_MAP; i++) {
			pass();
		}
		ASSERT_EQ(world->get_map_counter(), NEW_MAP);
		ASSERT_TRUE(nwc_ready_t(11, NEW_MAP, world->get_checklist_at(11)).send(server.peer));
		ASSERT_TRUE(nwc_check_t(server_step + 1, map, world->get_checklist_at(11), server_step).send(server.peer));
		ASSERT_TRUE(nwc_step_t(20, NEW_MAP).send(server.peer));
		for (int i = 0; i < 2000 && env_t::networkmode && world->get_sync_steps() < 14; i++) {
			pass();
		}
		EXPECT_EQ(env_t::networkmode, stays);
	}
}

TEST_F(ClientResync, AToolRequestNamesAStepThatTheServerHasRun)
{
	// A check runs at the step after the server's, so the client may stand one step ahead of the server when its
	// player works; a request for a step the server has not run yet would be dropped there.
	const struct {
		const char *what;
		/// The server step that the check names; 0 for no check after the step commands.
		uint32 checked;
		uint32 client_at, named;
	} cases[] = {
	    {"after step commands", 0, 12, 12},
	    {"after a check", 12, 13, 12},
	    // A server naming a step far ahead moves nothing beyond the client's own step.
	    {"after a check that names a later step", 40, 13, 13},
	};
	for (const auto &[what, checked, client_at, named] : cases) {
		SCOPED_TRACE(what);
		quiet_server_connection_t server;
		// The connection of the case before took the network game with it.
		env_t::networkmode = true;
		constexpr uint32 MAP = 100;
		world->set_map_counter(MAP);
		world->network_game_set_pause(false, 10);
		ASSERT_TRUE(nwc_step_t(12, MAP).send(server.peer));
		for (int i = 0; i < 200 && world->get_sync_steps() < 12; i++) {
			pass();
		}
		ASSERT_EQ(world->get_sync_steps(), 12u);
		if (checked) {
			ASSERT_TRUE(nwc_check_t(13, MAP, world->get_checklist_at(12), checked).send(server.peer));
			for (int i = 0; i < 200 && world->get_sync_steps() < 13; i++) {
				pass();
			}
		}
		ASSERT_TRUE(env_t::networkmode);
		ASSERT_EQ(world->get_sync_steps(), client_at);
		raise_tool_t tool;
		const nwc_tool_t request(world->get_player(0), &tool, koord3d(3, 3, 0), client_at, MAP, false);
		EXPECT_EQ(request.last_sync_step, named);
		EXPECT_TRUE(request.last_checklist == world->get_checklist_at(named));
	}
}

} // namespace
