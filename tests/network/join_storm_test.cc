// Joins that come one right after another, and a storm of joins, beside a player who plays on: the server in this
// process, the player in a process of its own, the joining programs raw connections from loopback addresses.
#include <gmock/gmock.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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
#include "velsys.h"
#include "world/world_support.h"

using namespace testing;

namespace {

constexpr koord PLAYER_TOOL_AT(2, 2);

/// The time of dr_time() and network_time_ms() for the server and the player's process: it stands still while a
/// machine saves and reloads the game for a join, and has then moved on by the given time for the server's and not at
/// all for the player's, so that every synchronisation takes the same time however loaded the machine is. It counts
/// the synchronisations the server begins.
class sync_clock_t {
public:
	explicit sync_clock_t(uint32 sync_ms)
	{
		void *memory = mmap(nullptr, sizeof(shared_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
		EXPECT_NE(memory, MAP_FAILED);
		// The processes forked from now on share it.
		shared = new (memory) shared_t(sync_ms, dr_time(), network_time_ms());
		dr_clock = [] { return shared->dr_base + uint32(shared->elapsed()); };
		network_clock = [] { return shared->net_base + uint32(shared->elapsed()); };
		nwc_sync_t::work_hook = [](bool begins) { shared->work(begins, env_t::server != 0); };
	}
	~sync_clock_t()
	{
		nwc_sync_t::work_hook = nullptr;
		network_clock = nullptr;
		dr_clock = nullptr;
		shared->~shared_t();
		munmap(shared, sizeof(shared_t));
	}
	sync_clock_t(const sync_clock_t &) = delete;
	sync_clock_t &operator=(const sync_clock_t &) = delete;

	uint32 syncs() const { return shared->syncs; }

private:
	struct shared_t {
		shared_t(uint32 sync_ms, uint32 dr_base, uint32 net_base) :
		    origin(std::chrono::steady_clock::now()), dr_base(dr_base), net_base(net_base), sync_ms(sync_ms)
		{
			pthread_mutexattr_t shared_between_processes;
			pthread_mutexattr_init(&shared_between_processes);
			pthread_mutexattr_setpshared(&shared_between_processes, PTHREAD_PROCESS_SHARED);
			pthread_mutex_init(&lock, &shared_between_processes);
			pthread_mutexattr_destroy(&shared_between_processes);
		}
		~shared_t() { pthread_mutex_destroy(&lock); }
		sint64 real_elapsed() const
		{
			using namespace std::chrono;
			return duration_cast<milliseconds>(steady_clock::now() - origin).count();
		}
		sint64 elapsed() const
		{
			const sint64 at = stopped_at;
			return at >= 0 ? at : real_elapsed() + offset;
		}
		/// The two machines' work may overlap: the time runs again when both have ended.
		void work(bool begins, bool server)
		{
			pthread_mutex_lock(&lock);
			if (begins) {
				if (working++ == 0) {
					stopped_at = elapsed();
				}
				syncs += server;
				moved_on += server ? sync_ms : 0;
			}
			else if (--working == 0) {
				offset = stopped_at + moved_on - real_elapsed();
				moved_on = 0;
				stopped_at = -1;
			}
			pthread_mutex_unlock(&lock);
		}
		const std::chrono::steady_clock::time_point origin;
		const uint32 dr_base, net_base, sync_ms;
		pthread_mutex_t lock;
		/// Where the time stands still, -1 while it runs.
		std::atomic<sint64> stopped_at{-1}, offset{0};
		int working = 0;
		sint64 moved_on = 0;
		std::atomic<uint32> syncs{0};
	};
	static inline shared_t *shared = nullptr;
};

/// What the player's process saw of the game, as "key value" lines.
struct player_report_t {
	std::map<std::string, std::string> values;

	explicit player_report_t(const std::string &text)
	{
		std::istringstream in(text);
		for (std::string line; std::getline(in, line);) {
			const size_t space = line.find(' ');
			values[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
		}
	}
	long long number(const std::string &key) const
	{
		const auto found = values.find(key);
		return found == values.end() ? -1 : std::stoll(found->second);
	}
};

/// A program that joins from an address of its own and leaves again without reading what the server sends.
struct joiner_t {
	int sock = -1;
	~joiner_t() { leave(); }
	void leave()
	{
		if (sock >= 0) {
			close(sock);
			sock = -1;
		}
	}
	bool join(int port, const std::string &from)
	{
		leave();
		sock = connect_loopback(port, from.c_str());
		return sock >= 0 && nwc_join_t(from.c_str()).send(sock);
	}
	/// The answer to the join when it has come: 1 joined, 0 refused, -1 not yet.
	int answer()
	{
		if (sock < 0) {
			return -1;
		}
		// The answer is the first packet: its size, version and id, the client id and then the join's fields.
		unsigned char head[6];
		if (recv(sock, head, sizeof(head), MSG_PEEK | MSG_DONTWAIT) != ssize_t(sizeof(head))) {
			return -1;
		}
		const size_t size = head[0] | (head[1] << 8);
		std::vector<unsigned char> packet(size);
		if (size < 7 || recv(sock, packet.data(), size, MSG_PEEK | MSG_DONTWAIT) != ssize_t(size)) {
			return -1;
		}
		return packet[size - 1];
	}
};

class JoinStorm : public world_test_t {
protected:
	JoinStorm() : world_test_t(8, 8)
	{
		old_folder = std::filesystem::current_path();
		std::filesystem::current_path(folder.path());
		nwc_tool_t::tool_factory = create_raise_tool;
		fresh_world();
	}
	~JoinStorm() override
	{
		nwc_join_t::server_join_share = join_share;
		env_t::fps = fps;
		nwc_tool_t::tool_factory = nullptr;
		std::filesystem::current_path(old_folder);
	}

	void fresh_world()
	{
		make_world(8, 8);
		world->get_settings().frames_per_second = 50;
		world->get_settings().random_seed = 4711;
		player_joined = false;
	}

	/// The player: joins, plays, and when the server says "tool" works once; never returns.
	[[noreturn]] void run_player(int out, int orders, const std::string &address)
	{
		network_core_shutdown();
		std::string report;
		int code = 1;
		{
			log_capture_t capture(log_t::LEVEL_WARNING);
			code = play(orders, address, report);
			report += log_summary(capture.text());
		}
		report += "exit " + std::to_string(code) + "\n";
		const ssize_t written = write(out, report.data(), report.size());
		_exit(written == ssize_t(report.size()) ? code : 99);
	}

	int play(int orders, const std::string &address, std::string &report)
	{
		if (const int code = join_as_client(world.get(), address, report)) {
			return code;
		}
		sint32 ms = 0;
		uint32 worked_at = 0;
		bool work = false;
		const uint32 deadline = dr_time() + 90000;
		std::string order;
		while (dr_time() < deadline) {
			world->process_network_commands(&ms);
			if (!env_t::networkmode) {
				report += "disconnected\n";
				return 2;
			}
			// An order of the server: the time and step at which it came, for the player's step rate.
			char c;
			pollfd p{orders, POLLIN, 0};
			while (poll(&p, 1, 0) == 1 && read(orders, &c, 1) == 1) {
				if (c != '\n') {
					order += c;
					continue;
				}
				report += order + "_ms " + std::to_string(dr_time()) + "\n" + order + "_step " +
				          std::to_string(world->get_sync_steps()) + "\n";
				work |= order == "tool";
				if (order == "end") {
					return 0;
				}
				order.clear();
			}
			// Paced as the game's main loop paces a client: some frames behind the server, by the clock.
			if (world->is_paused() || world->get_sync_steps() >= world->get_sync_steps_barrier() ||
			    sint32(dr_time() - world->get_next_step_time()) < 0) {
				continue;
			}
			world->network_frame(ms);
			if (work && worked_at == 0) {
				raise_tool_t tool;
				bool suspended = false;
				world->call_work(&tool, world->get_player(0), koord3d(PLAYER_TOOL_AT, 0), suspended);
				worked_at = world->get_sync_steps();
			}
			if (worked_at != 0 && world->get_sync_steps() == worked_at + 40) {
				report += "height " + std::to_string(world->get_grid_hgt(PLAYER_TOOL_AT)) + "\n";
				return 0;
			}
		}
		report += "timeout\n";
		return 4;
	}

	/// What the player's log says of its reloads and of the checks after the last one.
	static std::string log_summary(const std::string &log)
	{
		int reloads = 0, compared = 0, other_world = 0;
		std::istringstream in(log);
		for (std::string line; std::getline(in, line);) {
			if (line.find("nwc_sync_t::do_command") != std::string::npos && line.find("sync_steps ") != std::string::npos) {
				reloads++;
				compared = other_world = 0;
			}
			compared += line.find("server=[") != std::string::npos && line.find("client=[") != std::string::npos;
			other_world += line.find("do_command(9) from another world") != std::string::npos;
		}
		return "reloads " + std::to_string(reloads) + "\ncompared " + std::to_string(compared) + "\nother_world " +
		       std::to_string(other_world) + "\n";
	}

	/// Serves the player until it has exited and gives its report; `each_frame` runs after every frame of the
	/// server once the player plays, with the server's port, and says "tool" and "end" to the player through `order`.
	std::string serve(const std::function<void(int port, uint32 step)> &each_frame)
	{
		loopback_server_t server;
		nwc_auth_player_t::init_player_lock_server(world.get());
		world->network_game_set_pause(false, 0);
		int report_pipe[2], order_pipe[2];
		EXPECT_EQ(pipe(report_pipe), 0);
		EXPECT_EQ(pipe(order_pipe), 0);
		const pid_t child = fork();
		if (child == 0) {
			close(report_pipe[0]);
			close(order_pipe[1]);
			run_player(report_pipe[1], order_pipe[0], server.address);
		}
		close(report_pipe[1]);
		close(order_pipe[0]);
		orders = order_pipe[1];
		fcntl(report_pipe[0], F_SETFL, O_NONBLOCK);
		sint32 ms = 0;
		std::string report;
		const uint32 deadline = dr_time() + 100000;
		int status = -1;
		while (dr_time() < deadline) {
			world->process_network_commands(&ms);
			if (sint32(dr_time() - world->get_next_step_time()) >= 0) {
				world->network_frame(ms);
				if (socket_list_t::get_playing_clients() > 0 || player_joined) {
					player_joined = true;
					each_frame(server.port, world->get_sync_steps());
				}
			}
			if (client_exited(child, report_pipe[0], report, status)) {
				break;
			}
		}
		finish_client(child, report_pipe[0], report, status);
		close(orders);
		return report;
	}

	void order(const std::string &what) const
	{
		const std::string line = what + "\n";
		EXPECT_EQ(write(orders, line.data(), line.size()), ssize_t(line.size()));
	}

	/// Runs the server's network until a join is under way, or until none is; false when that does not come in a
	/// bounded number of passes.
	bool until_join_accepted() { return until_join_pending(true); }
	bool until_synchronised() { return until_join_pending(false); }
	bool until_join_pending(bool pending)
	{
		sint32 ms = 0;
		for (int i = 0; i < 400 && (nwc_join_t::pending_join_client != -1) != pending; i++) {
			world->process_network_commands(&ms);
		}
		return (nwc_join_t::pending_join_client != -1) == pending;
	}

	temp_dir_t folder;
	std::filesystem::path old_folder;
	const uint32 join_share = nwc_join_t::server_join_share, fps = env_t::fps;
	int orders = -1;
	bool player_joined = false;
};

TEST_F(JoinStorm, JoinsInConsecutiveStepsLeaveThePlayerInStepWithTheServer)
{
	// Joins come as fast as the server takes them here; a storm of them is the next test's.
	nwc_join_t::server_join_share = 100;
	// Every join from an address of its own: one address may join only once in the join interval.
	int addresses = 10;
	for (const int joins : {3, 10, 30}) {
		SCOPED_TRACE(std::to_string(joins) + " joins");
		const sint8 height_before = world->get_grid_hgt(PLAYER_TOOL_AT);
		log_capture_t capture(log_t::LEVEL_WARNING);
		std::vector<uint32> sync_steps;
		joiner_t joiner;
		uint32 started = 0, ordered = 0;
		const std::string report = serve([&](int port, uint32 step) {
			if (started == 0) {
				started = step;
			}
			// The player plays a while before the joins and after them.
			if (step < started + 40 || ordered != 0) {
				return;
			}
			if (int(sync_steps.size()) == joins) {
				// A tool that the player uses before its own reload is for the old map and is dropped, as in any
				// game; it works once it has surely run the last synchronisation too.
				if (until_synchronised() && step > sync_steps.back() + 40) {
					joiner.leave();
					order("tool");
					ordered = step;
				}
				return;
			}
			// Each join is answered right after the synchronisation of the one before has run at this step, so that
			// the synchronisations come at consecutive steps.
			ASSERT_TRUE(until_synchronised());
			ASSERT_TRUE(joiner.join(port, "127.0.0." + std::to_string(addresses++)));
			ASSERT_TRUE(until_join_accepted()) << "join " << sync_steps.size();
			sync_steps.push_back(step + 1);
		});
		const player_report_t player(report);
		ASSERT_EQ(player.values.count("exit"), 1u) << report;
		ASSERT_EQ(int(sync_steps.size()), joins) << report;
		for (size_t i = 1; i < sync_steps.size(); i++) {
			EXPECT_EQ(sync_steps[i], sync_steps[i - 1] + 1);
		}
		// Each of the joins after the player's own reloaded its game, and the player compared the server's checks after
		// the last reload; its tool then ran on the server as on the player's machine.
		EXPECT_EQ(player.number("reloads"), joins) << report;
		EXPECT_GE(player.number("compared"), 1) << report;
		EXPECT_EQ(player.number("height"), world->get_grid_hgt(PLAYER_TOOL_AT)) << report;
		EXPECT_EQ(world->get_grid_hgt(PLAYER_TOOL_AT), height_before + 1);
		EXPECT_THAT(capture.text(), Not(AnyOf(HasSubstr("checklist mismatch"), HasSubstr("invalid map counter"))));
		fresh_world();
	}
}

TEST_F(JoinStorm, AStormOfJoinsKeepsThePlayersStepRate)
{
	// The player settles after its own join, plays alone, then beside the storm. Every synchronisation takes the
	// clock's time, long beside a frame: a server that took joins as fast as they come would spend most of its time
	// on them.
	constexpr uint32 SETTLE_MS = 1000, ALONE_MS = 3000, STORM_MS = 10000, SYNC_MS = 200;
	sync_clock_t clock(SYNC_MS);
	// Frames that leave both machines time to spare on a loaded machine; a reloaded game runs at the server's frame
	// rate.
	env_t::fps = 10;
	// Forty addresses that join, leave once the server has run their synchronisation, and join again as soon as
	// their address may.
	constexpr int ADDRESSES = 40;
	const uint32 again_ms = env_t::server_join_interval * 1000 + 100;
	struct storm_joiner_t {
		joiner_t joiner;
		uint32 joined_at = 0;
		bool answered = false;
	};
	std::vector<storm_joiner_t> joiners(ADDRESSES);
	int accepted = 0, refused = 0;
	uint32 phase_began = 0, syncs_before_storm = 0, storm_syncs = 0;
	enum { joined, playing, alone, storm, ended } phase = joined;
	log_capture_t capture(log_t::LEVEL_WARNING);
	const std::string report = serve([&](int port, uint32) {
		const uint32 now = dr_time();
		if (phase == joined) {
			phase = playing;
			phase_began = now;
		}
		if ((phase == playing && now - phase_began >= SETTLE_MS) || (phase == alone && now - phase_began >= ALONE_MS)) {
			phase = phase == playing ? alone : storm;
			order(phase == alone ? "alone" : "storm");
			phase_began = now;
			syncs_before_storm = clock.syncs();
			return;
		}
		if (phase != storm) {
			return;
		}
		if (now - phase_began >= STORM_MS) {
			phase = ended;
			storm_syncs = clock.syncs() - syncs_before_storm;
			order("end");
			return;
		}
		// A few new connections a frame, as the server's backlog takes them.
		int connecting = 0;
		for (int i = 0; i < ADDRESSES; i++) {
			storm_joiner_t &j = joiners[i];
			if (j.joiner.sock < 0) {
				if ((j.joined_at == 0 || now - j.joined_at >= again_ms) && connecting++ < 4) {
					ASSERT_TRUE(j.joiner.join(port, "127.0.0." + std::to_string(10 + i)));
					j.joined_at = now;
					j.answered = false;
				}
				continue;
			}
			const int answer = j.answered ? 1 : j.joiner.answer();
			if (answer == 0) {
				refused++;
				j.joiner.leave();
			}
			else if (answer == 1 && !j.answered) {
				accepted++;
				j.answered = true;
			}
			else if (answer == 1 && nwc_join_t::pending_join_client == -1) {
				j.joiner.leave();
			}
		}
	});
	const player_report_t player(report);
	ASSERT_EQ(player.number("exit"), 0) << report;
	const double alone_rate = double(player.number("storm_step") - player.number("alone_step")) /
	                          double(player.number("storm_ms") - player.number("alone_ms"));
	const double storm_rate = double(player.number("end_step") - player.number("storm_step")) /
	                          double(player.number("end_ms") - player.number("storm_ms"));
	std::printf("player's steps per second: %.1f alone, %.1f in the storm (%.0f %%); %d joins taken, %d refused, "
	            "%u synchronisations of %u ms in the storm's %u ms\n",
	    alone_rate * 1000, storm_rate * 1000, 100 * storm_rate / alone_rate, accepted, refused, storm_syncs, SYNC_MS,
	    STORM_MS);
	// The server gave the joins its share of the time and no more (the last may begin as the storm ends), and the
	// player's steps kept their pace.
	EXPECT_LE(storm_syncs * SYNC_MS, STORM_MS * nwc_join_t::server_join_share / 100 + SYNC_MS);
	EXPECT_GE(storm_rate, 0.8 * alone_rate) << report;
	// The storm was one: joins went on, and more were refused as busy than taken, each address told why.
	EXPECT_GE(accepted, 3);
	EXPECT_GT(refused, accepted);
	EXPECT_THAT(capture.text(), HasSubstr("may not join yet: the server is busy with the joins before"));
	EXPECT_THAT(capture.text(), Not(HasSubstr("checklist mismatch")));
}

} // namespace
