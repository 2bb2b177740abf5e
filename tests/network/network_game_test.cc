// A server and a client, each a process of its own, playing one game over the loopback interface.
#include <gmock/gmock.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "network/network_support.h"
#include "support/test_support.h"
#include "utils/velrandom.h"
#include "dataobj/gameinfo.h"
#include "dataobj/scenario.h"
#include "player/velplayer.h"
#include "velconvoi.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "veltool.h"
#include "velsys.h"
#include "world/world_support.h"

using namespace testing;

namespace {

/// Where the tool worked, as "step:x" in order.
std::vector<std::string> work_log;

/// Raises a grid corner and draws a synchronous random number: a change that every machine must make alike.
class raise_corner_tool_t : public tool_t {
public:
	static constexpr uint16 ID = 0x1000 | 7;
	/// A second tool of the same kind, for the scenario's rules.
	static constexpr uint16 OTHER_ID = 0x1000 | 8;
	explicit raise_corner_tool_t(uint16 id = ID) : tool_t(id) {}
	const char *work(player_t *, koord3d pos) override
	{
		karte_t *w = karte_t::world;
		w->set_grid_hgt(pos.get_2d(), sint8(w->get_grid_hgt(pos.get_2d()) + 1));
		velrand(1000);
		work_log.push_back(std::to_string(w->get_sync_steps()) + ":" + std::to_string(pos.x));
		return nullptr;
	}
};

/// Works for its company, as most tools do: it needs one.
class company_tool_t : public tool_t {
public:
	static constexpr uint16 ID = 0x1000 | 9;
	company_tool_t() : tool_t(ID) {}
	const char *work(player_t *player, koord3d pos) override
	{
		work_log.push_back(std::to_string(karte_t::world->get_sync_steps()) + ":" + std::to_string(pos.x) +
		                   " company " + std::to_string(player->get_player_nr()));
		return nullptr;
	}
};

tool_t *create_test_tool(int id)
{
	if (id == company_tool_t::ID) {
		return new company_tool_t();
	}
	if (id == raise_corner_tool_t::ID || id == raise_corner_tool_t::OTHER_ID) {
		return new raise_corner_tool_t(uint16(id));
	}
	return id == 0x1025 ? create_tool(id) : nullptr;
}

/// A network game's scenario with rules and no script, as a client keeps one.
class rules_scenario_t : public scenario_t {
public:
	explicit rules_scenario_t(karte_t *world) : scenario_t(world) { what_scenario = SCRIPTED_NETWORK; }
};

/// The scenario rules of the tests: the raise tool refused at (2,2) with a text, the other raise tool everywhere.
void forbid_test_tools(scenario_t *scenario)
{
	scenario_t::forbidden_t area;
	area.type = scenario_t::forbidden_t::AREA_RULE;
	area.player_nr = 15;
	area.toolnr = raise_corner_tool_t::ID;
	area.waytype = -1;
	area.pos_nw = koord(2, 2);
	area.pos_se = koord(2, 2);
	area.hmin = -128;
	area.hmax = 127;
	area.error = "Not here";
	scenario->intern_forbid(area, true);
	scenario_t::forbidden_t tool;
	tool.type = scenario_t::forbidden_t::TOOL_RULE;
	tool.player_nr = 15;
	tool.toolnr = raise_corner_tool_t::OTHER_ID;
	tool.waytype = -1;
	scenario->intern_forbid(tool, true);
}

/// A client's tool command for a slot of its choosing.
void send_company_tool(karte_t *world, uint8 slot, sint16 x)
{
	company_tool_t tool;
	auto *cmd = new nwc_tool_t(nullptr, &tool, koord3d(x, x, 0), world->get_sync_steps(), world->get_map_counter(),
	    false);
	cmd->plnr = slot;
	network_send_server(cmd);
}

std::string checklist_text(const checklist_t &c)
{
	char buf[128] = {};
	c.print(buf, sizeof(buf), "c");
	return buf;
}

/// How the client misbehaves.
enum class client_fault {
	none,
	random_seed,
	random_seed_then_tool,
	gameinfo_query,
	/// Asks for the game information and then joins.
	query_then_join,
	extra_line,
	extra_convoy,
	empty_slots,
	scenario_rules,
	lines_before_join
};

/// Creates lines and deletes them again: the search for a free line handle then starts further on.
void create_and_delete_lines(karte_t *world, int count)
{
	vellinemgmt_t &lines = world->get_player(0)->get_line_management();
	for (int i = 0; i < count; i++) {
		lines.delete_line(lines.create_line(velline_t::truckline, world->get_player(0)));
	}
}

/// What the client saw, one line per item, written to the pipe.
struct client_report_t {
	std::string text;
	void add(const std::string &line) { text += line + "\n"; }
};

class NetworkGameTest : public world_test_t {
protected:
	NetworkGameTest() : world_test_t(8, 8)
	{
		old_folder = std::filesystem::current_path();
		std::filesystem::current_path(folder.path());
		nwc_tool_t::tool_factory = create_test_tool;
		work_log.clear();
		world->get_settings().frames_per_second = 100;
		world->get_settings().random_seed = 4711;
	}
	~NetworkGameTest() override
	{
		nwc_tool_t::tool_factory = nullptr;
		env_t::server_sync_steps_between_checks = 24;
		std::filesystem::current_path(old_folder);
	}

	/// The client's side, in the forked process; never returns.
	[[noreturn]] void run_client(int out, const std::string &address, client_fault fault)
	{
		client_report_t report;
		// The server's sockets belong to the parent.
		network_core_shutdown();
		if (!client_address.empty()) {
			env_t::listen.clear();
			env_t::listen.append(client_address);
		}
		log_capture_t capture;
		const int code = client_steps(address, fault, report);
		if (capture.text().find("disconnecting due to checklist mismatch") != std::string::npos) {
			report.add("check mismatch");
		}
		std::istringstream logged(capture.text());
		for (std::string line; std::getline(logged, line);) {
			if (line.find("failed with") != std::string::npos || line.find("holds no company") != std::string::npos) {
				report.add("logged " + line.substr(line.find(':') + 1));
			}
		}
		if (code != 0) {
			// What the client logged, for the failure message.
			std::istringstream lines(capture.text());
			for (std::string line; std::getline(lines, line);) {
				if (line.rfind("Warning", 0) == 0 || line.rfind("Error", 0) == 0) {
					report.add("log " + line);
				}
			}
		}
		report.add("exit " + std::to_string(code));
		const ssize_t written = write(out, report.text.data(), report.text.size());
		_exit(written == ssize_t(report.text.size()) ? code : 99);
	}

	int client_steps(const std::string &address, client_fault fault, client_report_t &report)
	{
		if (fault == client_fault::gameinfo_query) {
			gameinfo_t info(world.get());
			if (const char *err = network_gameinfo(address.c_str(), &info)) {
				report.add(std::string("error ") + err);
				return 1;
			}
			report.add("info " + std::to_string(info.get_map_width()) + "x" + std::to_string(info.get_map_height()));
			return 0;
		}
		if (fault == client_fault::query_then_join) {
			gameinfo_t info(world.get());
			const char *err = network_gameinfo(address.c_str(), &info);
			report.add(err ? std::string("query error ") + err
			               : "info " + std::to_string(info.get_map_width()) + "x" +
			                     std::to_string(info.get_map_height()));
		}
		if (fault == client_fault::lines_before_join) {
			// The game this machine played before it joined had lines that the server never saw.
			create_and_delete_lines(world.get(), 2);
		}
		if (const char *err = network_connect(address.c_str(), world.get())) {
			report.add(std::string("error ") + err);
			return 1;
		}
		const std::string game = "client" + std::to_string(network_get_client_id()) + "-network.sve";
		report.add("received " + std::to_string(std::filesystem::exists(game)));
		const uint32 map_counter = world->get_map_counter();
		if (!world->load(game.c_str())) {
			report.add("load failed");
			return 3;
		}
		world->set_map_counter(map_counter);
		env_t::networkmode = true;
		setvelrand(world->get_settings().random_seed, KEEP_SEED);
		raise_corner_tool_t tool;
		sint32 ms = 0;
		uint32 start = 0;
		bool sent_for_wound_up = false;
		const uint32 deadline = dr_time() + 30000;
		while (dr_time() < deadline) {
			world->process_network_commands(&ms);
			if (!env_t::networkmode) {
				report.add("disconnected");
				break;
			}
			if (world->is_paused() || world->get_sync_steps() >= world->get_sync_steps_barrier()) {
				continue;
			}
			world->network_frame(ms);
			const uint32 now = world->get_sync_steps();
			report.add("check " + std::to_string(now) + " " + checklist_text(world->get_checklist_at(now)));
			if (start == 0) {
				if (!server_has_joined()) {
					continue;
				}
				start = now;
			}
			if (now == start + 10) {
				bool suspended = false;
				world->call_work(&tool, world->get_player(0), koord3d(2, 2, 0), suspended);
			}
			if (fault == client_fault::empty_slots) {
				if (now == start + 12) {
					// The company goes at the step that the server gives the removal; the tool, sent with it, comes
					// at that step after it.
					network_send_server(
					    new nwc_chg_player_t(world->get_sync_steps(), world->get_map_counter(), 3, 2));
					send_company_tool(world.get(), 2, 4);
					send_company_tool(world.get(), 5, 5);
					send_company_tool(world.get(), 0, 6);
				}
				if (now > start + 12 && !world->get_player(2) && !sent_for_wound_up) {
					sent_for_wound_up = true;
					send_company_tool(world.get(), 2, 7);
				}
			}
			if (fault == client_fault::scenario_rules) {
				bool suspended = false;
				if (now == start + 14) {
					raise_corner_tool_t other(raise_corner_tool_t::OTHER_ID);
					world->call_work(&other, world->get_player(0), koord3d(4, 4, 0), suspended);
				}
				if (now == start + 40) {
					// The rules reached this machine too: it refuses at once and sends nothing.
					world->set_scenario(new rules_scenario_t(world.get()));
					forbid_test_tools(world->get_scenario());
					const char *refusal = world->call_work(&tool, world->get_player(0), koord3d(2, 2, 0), suspended);
					report.add(std::string("own refusal ") + (refusal ? refusal : "(none)") + " suspended " +
					           std::to_string(suspended));
				}
			}
			if (now == start + 30) {
				// A world that differs from the server's in one thing only.
				if (fault == client_fault::random_seed || fault == client_fault::random_seed_then_tool) {
					velrand(1000);
				}
				else if (fault == client_fault::extra_line) {
					world->get_player(0)->get_line_management().create_line(velline_t::truckline, world->get_player(0));
				}
				else if (fault == client_fault::extra_convoy) {
					new convoi_t(world->get_player(0));
				}
			}
			if (fault == client_fault::random_seed_then_tool && now == start + 32) {
				bool suspended = false;
				world->call_work(&tool, world->get_player(0), koord3d(4, 4, 0), suspended);
			}
			if (now >= start + 80) {
				break;
			}
		}
		for (const std::string &w : work_log) {
			report.add("work " + w);
		}
		report.add("companies 2 " + std::to_string(world->get_player(2) != nullptr) + " 5 " +
		           std::to_string(world->get_player(5) != nullptr));
		const player_t *first = world->get_player(0);
		report.add("company 0 hash empty " + std::to_string(first->get_password_hash().empty()) + " locked " +
		           std::to_string(first->is_locked()));
		for (sint16 x = 2; x <= 4; x++) {
			report.add("height " + std::to_string(x) + " " + std::to_string(world->get_grid_hgt(koord(x, x))));
		}
		return env_t::networkmode ? 0 : 2;
	}

	/// Serves until the client has exited; the client's report. prepare sees the port before the client starts.
	std::string serve(client_fault fault, const std::function<void(int port)> &prepare = nullptr)
	{
		loopback_server_t server;
		if (prepare) {
			prepare(server.port);
		}
		nwc_auth_player_t::init_player_lock_server(world.get());
		world->network_game_set_pause(false, 0);
		int pipe_fd[2];
		EXPECT_EQ(pipe(pipe_fd), 0);
		// The server tells the client that it has run when_joined, so that the client's work cannot reach the
		// server before the server's own set-up, however the two processes are scheduled.
		int joined_fd[2];
		EXPECT_EQ(pipe(joined_fd), 0);
		const pid_t child = fork();
		if (child == 0) {
			close(pipe_fd[0]);
			close(joined_fd[1]);
			server_joined_fd = when_joined ? joined_fd[0] : -1;
			if (!when_joined) {
				close(joined_fd[0]);
			}
			run_client(pipe_fd[1], server.address, fault);
		}
		close(pipe_fd[1]);
		close(joined_fd[0]);
		fcntl(pipe_fd[0], F_SETFL, O_NONBLOCK);
		raise_corner_tool_t tool;
		sint32 ms = 0;
		uint32 joined = 0;
		std::string report;
		const uint32 deadline = dr_time() + 40000;
		int status = -1;
		while (dr_time() < deadline) {
			world->process_network_commands(&ms);
			if (each_pass) {
				each_pass();
			}
			if (sint32(dr_time() - world->get_next_step_time()) >= 0) {
				world->network_frame(ms);
				const uint32 now = world->get_sync_steps();
				server_checks[now] = checklist_text(world->get_checklist_at(now));
				if (joined == 0 && socket_list_t::get_playing_clients() > 0) {
					joined = now;
					if (when_joined) {
						when_joined();
						EXPECT_EQ(write(joined_fd[1], "j", 1), 1);
					}
				}
				if (joined != 0 && now == joined + 20) {
					bool suspended = false;
					world->call_work(&tool, world->get_player(0), koord3d(3, 3, 0), suspended);
				}
			}
			read_client_report(pipe_fd[0], report);
			if (waitpid(child, &status, WNOHANG) == child) {
				break;
			}
			status = -1;
		}
		end_unfinished_client(child, status);
		read_client_report(pipe_fd[0], report);
		close(pipe_fd[0]);
		close(joined_fd[1]);
		// Let the server see the client go.
		for (int i = 0; i < 20 && socket_list_t::get_playing_clients() > 0; i++) {
			world->process_network_commands(&ms);
		}
		server_playing_after = socket_list_t::get_playing_clients();
		return report;
	}

	/// The warnings and errors of a log text.
	static std::string warnings(const std::string &log)
	{
		std::string found;
		std::istringstream in(log);
		for (std::string line; std::getline(in, line);) {
			if ((line.rfind("Warning", 0) == 0 && line.find("nwc_step_t") == std::string::npos) ||
			    line.rfind("Error", 0) == 0) {
				found += line + "\n";
			}
		}
		return found;
	}

	static std::vector<std::string> lines_with(const std::string &report, const std::string &prefix)
	{
		std::vector<std::string> found;
		std::istringstream in(report);
		for (std::string line; std::getline(in, line);) {
			if (line.rfind(prefix, 0) == 0) {
				found.push_back(line.substr(prefix.size()));
			}
		}
		return found;
	}

	/// Runs on the server once the client plays.
	std::function<void()> when_joined;
	/// Runs on the server at every pass of its loop.
	std::function<void()> each_pass;
	/// The loopback address the client connects from; empty for the default.
	std::string client_address;
	/// In the client: the pipe on which the server says it has run when_joined, -1 when there is nothing to wait for.
	int server_joined_fd = -1;

	/// In the client: whether the server has run when_joined; never blocks.
	bool server_has_joined()
	{
		if (server_joined_fd < 0) {
			return true;
		}
		pollfd p{server_joined_fd, POLLIN, 0};
		char c;
		if (poll(&p, 1, 0) == 1 && read(server_joined_fd, &c, 1) == 1) {
			close(server_joined_fd);
			server_joined_fd = -1;
			return true;
		}
		return false;
	}
	temp_dir_t folder;
	std::filesystem::path old_folder;
	std::map<uint32, std::string> server_checks;
	uint32 server_playing_after = 99;
};

TEST_F(NetworkGameTest, ClientJoinsAndBothRunTheSameToolsAtTheSameSteps)
{
	log_capture_t capture;
	const std::string report = serve(client_fault::none);
	ASSERT_THAT(report, HasSubstr("exit 0")) << report << "server:\n" << warnings(capture.text());
	EXPECT_THAT(lines_with(report, "received "), ElementsAre("1"));
	// The same work at the same sync step on both machines, the client's and the server's.
	EXPECT_THAT(lines_with(report, "work "), ElementsAreArray(work_log));
	ASSERT_EQ(work_log.size(), 2u);
	EXPECT_THAT(lines_with(report, "height "), ElementsAre("2 " + std::to_string(world->get_grid_hgt(koord(2, 2))),
	                                                "3 " + std::to_string(world->get_grid_hgt(koord(3, 3))),
	                                                "4 " + std::to_string(world->get_grid_hgt(koord(4, 4)))));
	// Every step that both recorded has the same checklist.
	int compared = 0;
	for (const std::string &line : lines_with(report, "check ")) {
		const uint32 step = uint32(std::stoul(line));
		const auto server = server_checks.find(step);
		if (server != server_checks.end()) {
			EXPECT_EQ(line.substr(line.find(' ') + 1), server->second) << "step " << step;
			compared++;
		}
	}
	EXPECT_GE(compared, 60);
	EXPECT_THAT(capture.text(), Not(HasSubstr("checklist mismatch")));
}

TEST_F(NetworkGameTest, PasswordLocksTheCompanyForTheClientAndNeverLeavesTheServer)
{
	pwd_hash_t hash;
	hash[0] = 0x5A;
	world->get_player(0)->set_password_hash(hash);
	world->store_player_password_hash(0, hash);
	log_capture_t capture;
	const std::string report = serve(client_fault::none);
	ASSERT_THAT(report, HasSubstr("exit 0")) << report << "server:\n" << warnings(capture.text());
	// The game that reached the client carries no hash, and the client may not act for the company.
	EXPECT_THAT(lines_with(report, "company 0 "), ElementsAre("hash empty 1 locked 1"));
	EXPECT_THAT(capture.text(), HasSubstr("client 1 not allowed to act as player 0"));
	ASSERT_EQ(work_log.size(), 1u);
	EXPECT_THAT(work_log[0], EndsWith(":3"));
	EXPECT_THAT(lines_with(report, "work "), ElementsAreArray(work_log));
	// The server got its hash back after sending the game.
	EXPECT_EQ(world->get_player(0)->get_password_hash(), hash);
	EXPECT_FALSE(world->get_player(0)->is_locked());
}

TEST_F(NetworkGameTest, AHashFileThatCannotBeWrittenLosesNoPassword)
{
	pwd_hash_t hash;
	hash[0] = 0x5B;
	world->get_player(0)->set_password_hash(hash);
	world->store_player_password_hash(0, hash);
	log_capture_t capture;
	const std::string report = serve(client_fault::none, [](int port) {
		// A folder where the file should go: it cannot be replaced by a file.
		const std::string name = "server" + std::to_string(port) + "-pwdhash.sve";
		std::filesystem::create_directory(std::string(env_t::user_dir ? env_t::user_dir : "") + name);
	});
	ASSERT_THAT(report, HasSubstr("exit 0")) << report << "server:\n" << warnings(capture.text());
	EXPECT_THAT(capture.text(), HasSubstr("it keeps the hashes it had"));
	EXPECT_THAT(lines_with(report, "company 0 "), ElementsAre("hash empty 1 locked 1"));
	EXPECT_EQ(world->get_player(0)->get_password_hash(), hash);
	EXPECT_FALSE(world->get_player(0)->is_locked());
}

TEST_F(NetworkGameTest, AClientThatFindsTheServerBusyAsksAgainAndJoins)
{
	log_capture_t capture;
	int asker = -1;
	const std::string report = serve(client_fault::none, [&](int port) {
		// Another program at the same address asked a moment ago: joins from there wait for the join interval.
		asker = connect_loopback(port);
		ASSERT_GE(asker, 0);
		ASSERT_TRUE(nwc_gameinfo_t().send(asker));
		sint32 ms = 0;
		char answer[64];
		for (int i = 0; i < 200 && recv(asker, answer, sizeof(answer), MSG_DONTWAIT) <= 0; i++) {
			world->process_network_commands(&ms);
		}
	});
	close(asker);
	ASSERT_THAT(report, HasSubstr("exit 0")) << report << "server:\n" << warnings(capture.text());
	EXPECT_THAT(lines_with(report, "received "), ElementsAre("1"));
	EXPECT_THAT(capture.text(), HasSubstr("active=0"));
}

TEST_F(NetworkGameTest, ConnectionsThatOnlyTakeAPlaceGiveWayToAPlayerWhoAsksAndJoins)
{
	const uint32 join_interval = env_t::server_join_interval;
	env_t::server_join_interval = 0;
	log_capture_t capture;
	// Sixteen addresses hold four connections each, which say nothing and come back at once when dropped.
	std::vector<std::pair<std::string, int>> holders;
	int returned = 0;
	client_address = "127.0.0.17";
	const std::string report = serve(client_fault::query_then_join, [&](int port) {
		sint32 ms = 0;
		for (int a = 1; a <= 16; a++) {
			for (int i = 0; i < 4; i++) {
				const std::string from = "127.0.0." + std::to_string(a);
				holders.emplace_back(from, connect_loopback(port, from.c_str()));
				ASSERT_GE(holders.back().second, 0) << from;
				for (int pass = 0; pass < 100 && socket_list_t::count_connections() < holders.size(); pass++) {
					world->process_network_commands(&ms);
				}
			}
		}
		ASSERT_EQ(socket_list_t::count_connections(), env_t::server_max_connections);
		each_pass = [&, port] {
			char byte;
			for (auto &[from, sock] : holders) {
				if (sock >= 0 && recv(sock, &byte, 1, MSG_DONTWAIT) == 0) {
					close(sock);
					sock = connect_loopback(port, from.c_str());
					returned++;
				}
			}
		};
	});
	each_pass = nullptr;
	for (const auto &[from, sock] : holders) {
		close(sock);
	}
	env_t::server_join_interval = join_interval;
	EXPECT_THAT(lines_with(report, "info "), ElementsAre("8x8")) << report;
	EXPECT_THAT(lines_with(report, "received "), ElementsAre("1")) << report;
	EXPECT_THAT(report, HasSubstr("exit 0"));
	EXPECT_GE(returned, 2) << "the query and the join each took the place of one";
	EXPECT_THAT(capture.text(), HasSubstr("gives way to a new one"));
}

TEST_F(NetworkGameTest, GameInformationOfARunningServer)
{
	make_world(12, 9);
	world->get_settings().frames_per_second = 100;
	const std::string report = serve(client_fault::gameinfo_query);
	EXPECT_THAT(lines_with(report, "info "), ElementsAre("12x9")) << report;
	EXPECT_THAT(report, HasSubstr("exit 0"));
	EXPECT_FALSE(std::filesystem::exists("serverinfo.sve"));
	EXPECT_EQ(socket_list_t::connected_clients, 0u);
}

TEST_F(NetworkGameTest, ClientWithAnotherRandomSeedLeavesAtTheNextCheck)
{
	env_t::server_sync_steps_between_checks = 4;
	const std::string report = serve(client_fault::random_seed);
	EXPECT_THAT(report, HasSubstr("check mismatch")) << report;
	EXPECT_THAT(report, HasSubstr("exit 2"));
	EXPECT_EQ(server_playing_after, 0u);
}

TEST_F(NetworkGameTest, ClientWithAnotherLineOrConvoyLeavesAtTheNextCheck)
{
	for (const auto &[fault, name, entry] : {std::tuple{client_fault::extra_line, "line", "line="},
	         std::tuple{client_fault::extra_convoy, "convoy", "cnvy="}}) {
		SCOPED_TRACE(name);
		env_t::server_sync_steps_between_checks = 4;
		log_capture_t capture;
		const std::string report = serve(fault);
		EXPECT_THAT(report, HasSubstr("check mismatch")) << report;
		EXPECT_THAT(report, HasSubstr("exit 2"));
		EXPECT_EQ(server_playing_after, 0u);
		// Where the client's record first differs from the server's, the random seeds agree: only the handle entry
		// tells the worlds apart.
		std::string client_differs, server_had;
		for (const std::string &line : lines_with(report, "check ")) {
			if (line.empty() || !isdigit(uint8(line[0]))) {
				continue;
			}
			const auto server = server_checks.find(uint32(std::stoul(line)));
			if (server != server_checks.end() && line.substr(line.find(' ') + 1) != server->second) {
				client_differs = line.substr(line.find(' ') + 1);
				server_had = server->second;
				break;
			}
		}
		ASSERT_FALSE(client_differs.empty()) << report;
		const auto field = [](const std::string &text, const std::string &name) {
			const size_t at = text.find(name);
			return text.substr(at, text.find_first_of(" ]", at) - at);
		};
		EXPECT_EQ(field(client_differs, "rand="), field(server_had, "rand="));
		EXPECT_NE(field(client_differs, entry), field(server_had, entry));
		make_world(8, 8);
		world->get_settings().frames_per_second = 100;
		world->get_settings().random_seed = 4711;
		server_checks.clear();
	}
}

TEST_F(NetworkGameTest, LinesThatAMachineHadBeforeTheGameWasLoadedLeaveNoTrace)
{
	// Each machine's line handles were taken and freed in its own way before the game that they all load.
	create_and_delete_lines(world.get(), 1);
	env_t::server_sync_steps_between_checks = 4;
	log_capture_t capture;
	const std::string report = serve(client_fault::lines_before_join);
	ASSERT_THAT(report, HasSubstr("exit 0")) << report << "server:\n" << warnings(capture.text());
	EXPECT_THAT(report, Not(HasSubstr("check mismatch")));
	int compared = 0;
	for (const std::string &line : lines_with(report, "check ")) {
		if (line.empty() || !isdigit(uint8(line[0]))) {
			continue;
		}
		const auto server = server_checks.find(uint32(std::stoul(line)));
		if (server != server_checks.end()) {
			EXPECT_EQ(line.substr(line.find(' ') + 1), server->second) << "step " << line;
			compared++;
		}
	}
	EXPECT_GE(compared, 60);
	EXPECT_EQ(server_playing_after, 0u);
}

TEST_F(NetworkGameTest, NoMachineRunsAToolForASlotWithoutACompany)
{
	ASSERT_TRUE(world->change_player_tool(1, 2, 1, true, true));
	ASSERT_EQ(world->get_player(5), nullptr);
	log_capture_t capture;
	const std::string report = serve(client_fault::empty_slots);
	ASSERT_THAT(report, HasSubstr("exit 0")) << report << "server:\n" << warnings(capture.text());
	EXPECT_EQ(world->get_player(2), nullptr);
	EXPECT_THAT(lines_with(report, "companies "), ElementsAre("2 0 5 0"));
	// Only the tool for the company that still exists ran, on both machines alike.
	std::vector<std::string> company_work;
	for (const std::string &w : work_log) {
		if (w.find(" company ") != std::string::npos) {
			company_work.push_back(w);
		}
	}
	ASSERT_EQ(company_work.size(), 1u) << report;
	EXPECT_THAT(company_work[0], EndsWith(":6 company 0"));
	EXPECT_THAT(lines_with(report, "work "), ElementsAreArray(work_log));
	// The slot that was never a company and the wound-up company's slot are refused by the server; the tool that
	// passed before the company went is skipped by every machine.
	EXPECT_THAT(capture.text(), HasSubstr("tool 4105 for slot 5, which holds no company"));
	EXPECT_THAT(capture.text(), HasSubstr("tool 4105 for slot 2, which holds no company"));
	EXPECT_THAT(capture.text(), HasSubstr("tool 4105 for slot 2, which holds no company: skipped"));
	EXPECT_THAT(report, HasSubstr("tool 4105 for slot 2, which holds no company: skipped"));
	EXPECT_THAT(capture.text(), Not(HasSubstr("checklist mismatch")));
}

TEST_F(NetworkGameTest, ScenarioRulesBindAClientsTools)
{
	when_joined = [this] {
		world->set_scenario(new rules_scenario_t(world.get()));
		forbid_test_tools(world->get_scenario());
	};
	log_capture_t capture;
	const std::string report = serve(client_fault::scenario_rules);
	ASSERT_THAT(report, HasSubstr("exit 0")) << report << "server:\n" << warnings(capture.text());
	// The work at (2,2) became the error message on both machines; the forbidden tool went nowhere.
	EXPECT_THAT(capture.text(), HasSubstr("error=Not here"));
	EXPECT_THAT(capture.text(), HasSubstr("tool_id=4104  wt=65535 tool not allowed"));
	EXPECT_THAT(capture.text(), HasSubstr("failed with 'Not here'"));
	EXPECT_THAT(report, HasSubstr("failed with 'Not here'"));
	EXPECT_EQ(world->get_grid_hgt(koord(2, 2)), world->get_grid_hgt(koord(5, 5)));
	EXPECT_EQ(world->get_grid_hgt(koord(4, 4)), world->get_grid_hgt(koord(5, 5)));
	ASSERT_EQ(work_log.size(), 1u);
	EXPECT_THAT(work_log[0], EndsWith(":3"));
	EXPECT_THAT(lines_with(report, "work "), ElementsAreArray(work_log));
	// With the rules at hand the client refuses by itself and the server hears of that work once only.
	EXPECT_THAT(lines_with(report, "own refusal "), ElementsAre("Not here suspended 0"));
	size_t refusals = 0;
	for (size_t at = 0; (at = capture.text().find("error=Not here", at)) != std::string::npos; at++) {
		refusals++;
	}
	EXPECT_EQ(refusals, 1u);
}

TEST_F(NetworkGameTest, ServerKicksAClientWhoseToolCarriesAnotherChecklist)
{
	// No check reaches the client before its tool does.
	env_t::server_sync_steps_between_checks = 100000;
	log_capture_t capture;
	const std::string report = serve(client_fault::random_seed_then_tool);
	EXPECT_THAT(capture.text(), HasSubstr("kicking client due to checklist mismatch"));
	EXPECT_THAT(report, HasSubstr("disconnected")) << report;
	EXPECT_EQ(server_playing_after, 0u);
	// The kicked client's work never ran on the server.
	EXPECT_EQ(world->get_grid_hgt(koord(4, 4)), world->get_grid_hgt(koord(5, 5)));
}

} // namespace
