// A client that joins while the stations' lists of the convoys and lines whose freight the next steps check are
// pending: the server in this process, the client in a process of its own. Both check that freight at the same steps.
#include <gmock/gmock.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "network/network_cmd_player.h"
#include "network/network_support.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "velconvoi.h"
#include "velhalt.h"
#include "velsys.h"
#include "velworld.h"
#include "world/trucks_world.h"

using namespace testing;

namespace {

/// The world steps that both machines play after the join.
constexpr uint32 STEPS = 200;

/// What the freight checks have left after a world step: the goods each truck carries and the lists still to check.
std::string freight_state(const trucks_world_t &s)
{
	std::string state;
	for (const convoihandle_t &cnv : s.world->convoys()) {
		state += std::to_string(cnv.get_id()) + ":" + std::to_string(cnv->front()->get_total_freight()) + " ";
	}
	state += "convoys";
	for (const uint16 id : s.stale_convoys()) {
		state += " " + std::to_string(id);
	}
	state += " lines";
	for (const uint16 id : s.stale_lines()) {
		state += " " + std::to_string(id);
	}
	return state;
}

/// "step <sync step> <state>" after each world step, then what the client's log says of the server's checks.
[[noreturn]] void run_client(trucks_world_t &s, const std::string &address, int out)
{
	network_core_shutdown();
	std::string report;
	int code = 0;
	{
		log_capture_t capture(log_t::LEVEL_WARNING);
		code = join_as_client(s.world.get(), address, report);
		if (code == 0) {
			report += "loaded " + freight_state(s) + "\n";
			karte_t &world = *s.world;
			const uint32 per_step = world.get_settings().frames_per_step;
			const uint32 last = world.get_sync_steps() + STEPS * per_step;
			const uint32 deadline = dr_time() + 120000;
			sint32 ms = 0;
			while (env_t::networkmode && world.get_sync_steps() < last && sint32(deadline - dr_time()) > 0) {
				world.process_network_commands(&ms);
				if (!env_t::networkmode || world.is_paused() ||
				    world.get_sync_steps() >= world.get_sync_steps_barrier() ||
				    sint32(dr_time() - world.get_next_step_time()) < 0) {
					continue;
				}
				world.network_frame(ms);
				if (world.get_sync_steps() % per_step == 0) {
					report += "step " + std::to_string(world.get_sync_steps()) + " " + freight_state(s) + "\n";
				}
			}
			code = env_t::networkmode ? (world.get_sync_steps() >= last ? 0 : 4) : 2;
		}
		std::istringstream log(capture.text());
		int compared = 0;
		for (std::string line; std::getline(log, line);) {
			compared += line.find("server=[") != std::string::npos && line.find("client=[") != std::string::npos;
			if (line.find("checklist mismatch") != std::string::npos) {
				report += "mismatch " + line + "\n";
			}
		}
		report += "compared " + std::to_string(compared) + "\n";
	}
	report += "exit " + std::to_string(code) + "\n";
	const ssize_t written = write(out, report.data(), report.size());
	_exit(written == ssize_t(report.size()) ? code : 99);
}

/// The states of the report's lines that begin with "step", by sync step.
std::map<uint32, std::string> states_of(const std::string &report)
{
	std::map<uint32, std::string> states;
	std::istringstream in(report);
	for (std::string line; std::getline(in, line);) {
		if (line.rfind("step ", 0) == 0) {
			const size_t space = line.find(' ', 5);
			states[uint32(std::stoul(line.substr(5, space - 5)))] = line.substr(space + 1);
		}
	}
	return states;
}

} // namespace

// Trucks carry goods for two removed stops when the client joins: the game it is sent holds the lists, and both
// machines drop the goods at the same steps, their checklists alike.
ISOLATED_TEST(StaleFreightJoin, AClientThatJoinsWhileTheFreightOfRemovedStopsWaitsForItsCheckStaysInStep)
{
	// The game files of both machines.
	const std::filesystem::path old_folder = std::filesystem::current_path();
	const std::string folder = VELU_PROGRAM_DIR "../stale_freight_join/";
	std::filesystem::create_directories(folder);
	std::filesystem::current_path(folder);
	trucks_world_t s;
	ASSERT_NO_FATAL_FAILURE(s.build());
	ASSERT_GT(s.carried(), 0u);
	karte_t &world = *s.world;
	world.get_settings().frames_per_second = 100;
	const std::string pending_before = freight_state(s);

	log_capture_t capture(log_t::LEVEL_WARNING);
	std::string report, pending_at_join;
	std::map<uint32, std::string> server_states;
	{
		loopback_server_t server;
		ASSERT_TRUE(env_t::networkmode);
		nwc_auth_player_t::init_player_lock_server(&world);
		world.network_game_set_pause(false, 0);
		int report_pipe[2];
		ASSERT_EQ(pipe(report_pipe), 0);
		fflush(nullptr);
		const pid_t child = fork();
		if (child == 0) {
			close(report_pipe[0]);
			run_client(s, server.address, report_pipe[1]);
		}
		close(report_pipe[1]);
		fcntl(report_pipe[0], F_SETFL, O_NONBLOCK);
		// The server steps from the join on, so that its lists are still pending when it saves the game.
		bool joining = false;
		sint32 ms = 0;
		int status = -1;
		const uint32 deadline = dr_time() + 150000;
		while (dr_time() < deadline) {
			world.process_network_commands(&ms);
			joining |= nwc_join_t::pending_join_client != -1;
			if (joining && sint32(dr_time() - world.get_next_step_time()) >= 0) {
				world.network_frame(ms);
				if (pending_at_join.empty() && socket_list_t::get_playing_clients() > 0) {
					pending_at_join = freight_state(s);
				}
				if (world.get_sync_steps() % world.get_settings().frames_per_step == 0) {
					server_states[world.get_sync_steps()] = freight_state(s);
				}
			}
			if (client_exited(child, report_pipe[0], report, status)) {
				break;
			}
		}
		finish_client(child, report_pipe[0], report, status);
	}
	std::filesystem::current_path(old_folder);

	ASSERT_THAT(report, HasSubstr("exit 0")) << report;
	// The server saved the game with the lists pending (no world step ran before the join's synchronisation), kept
	// them through its reload, and the client's game had them.
	EXPECT_EQ(pending_at_join, pending_before) << "the synchronisation changed what waits for its check";
	EXPECT_THAT(report, HasSubstr("loaded " + pending_before + "\n")) << report;
	// Both dropped the same goods at the same steps, and the client compared the server's checks all along.
	const std::map<uint32, std::string> client_states = states_of(report);
	int common = 0;
	for (const auto &[step, state] : client_states) {
		if (const auto found = server_states.find(step); found != server_states.end()) {
			EXPECT_EQ(state, found->second) << "at sync step " << step;
			common++;
		}
	}
	EXPECT_GE(common, int(STEPS) - 10);
	EXPECT_EQ(s.carried(), 0u) << "the goods for the removed stops are dropped";
	EXPECT_THAT(report, Not(HasSubstr("mismatch "))) << report;
	EXPECT_THAT(report, ContainsRegex("compared [1-9][0-9]"));
	EXPECT_THAT(capture.text(), Not(HasSubstr("checklist mismatch")));
}
