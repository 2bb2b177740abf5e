// What one hostile connection can cost a server: refused commands, floods, slow readers, caps and time-outs.
#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "network/network_admin.h"
#include "network/network_support.h"
#include "support/test_support.h"
#include "velsys.h"
#include "veltool.h"
#include "velcity.h"
#include "veltool_city.h"
#include "veltool_general.h"
#include "world/world_support.h"

using namespace testing;

namespace {

/// A nickname command as a client writes it, typed by hand: size, version 1, id 2, client id 0, the text.
std::vector<char> nick_packet(const std::string &nick)
{
	const size_t size = 6 + 4 + 2 + nick.size();
	std::vector<char> bytes = {char(size), char(size >> 8), 1, 0, 2, 0, 0, 0, 0, 0, char(nick.size()),
	    char(nick.size() >> 8)};
	bytes.insert(bytes.end(), nick.begin(), nick.end());
	return bytes;
}

/// Whether the peer has closed the connection; waits at most wait_ms for a sign.
bool closed_by_peer(int sock, int wait_ms = 2000)
{
	std::vector<char> buffer(1 << 16);
	for (int waited = 0; waited <= wait_ms; waited += 10) {
		if (network_wait_socket(sock, false, 10)) {
			// Anything the server sent before it closed is skipped.
			ssize_t got;
			while ((got = recv(sock, buffer.data(), buffer.size(), MSG_DONTWAIT)) > 0) {
			}
			if (got == 0) {
				return true;
			}
		}
	}
	return false;
}

/// The port of the far end of a socket.
int peer_port(int sock)
{
	sockaddr_in a = {};
	socklen_t length = sizeof(a);
	return getpeername(sock, reinterpret_cast<sockaddr *>(&a), &length) == 0 ? ntohs(a.sin_port) : -1;
}

int own_port(int sock)
{
	sockaddr_in a = {};
	socklen_t length = sizeof(a);
	return getsockname(sock, reinterpret_cast<sockaddr *>(&a), &length) == 0 ? ntohs(a.sin_port) : -1;
}

/// Puts a setting to a value for the life of the object.
template <class T>
class setting_t {
public:
	setting_t(T &target, T value) : target(target), old(target) { target = value; }
	~setting_t() { target = old; }
	setting_t(const setting_t &) = delete;
	setting_t &operator=(const setting_t &) = delete;

private:
	T &target;
	T old;
};

/// Connections to a server on the loopback interface that this process runs; closed at the end.
class loopback_peers_t {
public:
	~loopback_peers_t()
	{
		for (int sock : peers) {
			close(sock);
		}
	}

	/// A new connection, once the server has accepted it: its client id, or the list's length when it was refused.
	uint32 connect(int &sock)
	{
		sock = connect_loopback(server.port);
		peers.push_back(sock);
		const int port = own_port(sock);
		for (int i = 0; i < 50; i++) {
			delete network_check_activity(nullptr, 10);
			for (uint32 id = socket_list_t::server_sockets; id < socket_list_t::get_count(); id++) {
				const int server_end = socket_list_t::get_client(id).socket;
				if (server_end >= 0 && peer_port(server_end) == port) {
					return id;
				}
			}
			if (closed_by_peer(sock, 0)) {
				break;
			}
		}
		return socket_list_t::get_count();
	}

	loopback_server_t server;
	std::vector<int> peers;
};

/// The log as the server program writes it, each line echoed to standard error, and standard error itself in a
/// file, while the object lives: both grow by the same bounded lines.
class server_output_t {
public:
	server_output_t()
	{
		fflush(stderr);
		saved_stderr = dup(STDERR_FILENO);
		const int fd = open(folder.path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		dup2(fd, STDERR_FILENO);
		close(fd);
		log = std::make_unique<log_t>(
		    folder.path("log").c_str(), true, true, true, nullptr, nullptr, &env_t::verbose_debug);
		previous_log = std::exchange(dbg, log.get());
		// "-debug 2", as the README starts a server.
		previous_level = std::exchange(env_t::verbose_debug, uint8(log_t::LEVEL_WARNING));
	}
	~server_output_t()
	{
		dbg = previous_log;
		env_t::verbose_debug = previous_level;
		log.reset();
		fflush(stderr);
		dup2(saved_stderr, STDERR_FILENO);
		close(saved_stderr);
	}
	server_output_t(const server_output_t &) = delete;
	server_output_t &operator=(const server_output_t &) = delete;

	std::string log_text() const { return read_file(folder.path("log")); }
	std::string stderr_text() const
	{
		fflush(stderr);
		return read_file(folder.path("stderr"));
	}

private:
	temp_dir_t folder;
	std::unique_ptr<log_t> log;
	log_t *previous_log;
	uint8 previous_level;
	int saved_stderr;
};

size_t count_lines(const std::string &text)
{
	return size_t(std::count(text.begin(), text.end(), '\n'));
}

class ServerLimitsTest : public ::testing::Test, protected loopback_peers_t {
protected:
	/// Looks at the sockets and runs the send queues and the time-outs until the condition holds, at most wait_ms.
	bool poll_until(const std::function<bool()> &done, int wait_ms)
	{
		const uint32 start = network_time_ms();
		while (!done()) {
			if (sint32(network_time_ms() - start) > wait_ms) {
				return false;
			}
			if (network_command_t *cmd = network_check_activity(nullptr, 10)) {
				arrived.emplace_back(cmd);
			}
			network_process_send_queues(0);
		}
		return true;
	}

	/// Reads from the socket while polling until `sent` bytes have come in all, `heard` of them already, for at most
	/// two seconds; the bytes read in all.
	size_t read_up_to(int sock, size_t heard, size_t sent)
	{
		std::vector<char> buffer(1 << 16);
		poll_until(
		    [&] {
			    for (ssize_t got; (got = recv(sock, buffer.data(), buffer.size(), MSG_DONTWAIT)) > 0;) {
				    heard += size_t(got);
			    }
			    return heard >= sent;
		    },
		    2000);
		return heard;
	}

	/// What the polls received, oldest first.
	std::deque<std::unique_ptr<network_command_t>> arrived;
};

TEST_F(ServerLimitsTest, ASocketThatNeverJoinedMayOnlyAskAndJoin)
{
	tool_t road(0x1005);
	const std::function<network_command_t *()> commands[] = {
	    [&] { return new nwc_tool_t(nullptr, &road, koord3d(1, 1, 0), 0, 0, false); },
	    [] { return new nwc_chg_player_t(0, 0, nwc_chg_player_t::CREATE, 3, 1); },
	    [] { return new nwc_auth_player_t(1, pwd_hash_t()); },
	    [] { return new nwc_nick_t("Eve"); },
	    [] { return new nwc_ready_t(0, 0); },
	    [] { return new nwc_gameinfo_t(); },
	    [] { return new nwc_join_t("Eve"); },
	};
	for (const auto &make : commands) {
		for (const bool playing : {false, true}) {
			std::unique_ptr<network_command_t> cmd(make());
			SCOPED_TRACE(testing::Message() << cmd->get_name() << (playing ? " from a playing client" : ""));
			const uint16 id = cmd->get_id();
			int sock = -1;
			const uint32 client = connect(sock);
			ASSERT_LT(client, socket_list_t::get_count());
			if (playing) {
				socket_list_t::change_state(client, socket_info_t::playing);
			}
			log_capture_t capture;
			ASSERT_TRUE(cmd->send(sock));
			arrived.clear();
			poll_until([&] { return !arrived.empty() || socket_list_t::get_client(client).socket < 0; }, 1000);
			std::unique_ptr<network_command_t> received = arrived.empty() ? nullptr : std::move(arrived.front());
			const bool asks_or_joins = id == network_command_t::NWC_GAMEINFO || id == network_command_t::NWC_JOIN;
			if (asks_or_joins != playing) {
				ASSERT_NE(received, nullptr);
				EXPECT_EQ(received->get_id(), id);
			}
			else {
				EXPECT_EQ(received, nullptr);
				EXPECT_THAT(capture.text(), HasSubstr("not allowed in state"));
				EXPECT_TRUE(closed_by_peer(sock));
			}
			network_reset_server();
		}
	}
}

TEST_F(ServerLimitsTest, AFloodIsTakenAtTheBudgetOfEachStepAndThenDropped)
{
	setting_t per_step(env_t::server_commands_per_step, 8u);
	setting_t per_second(env_t::server_commands_per_second, 100u);
	int flooder = -1, quiet = -1;
	const uint32 flooding_client = connect(flooder);
	const uint32 quiet_client = connect(quiet);
	ASSERT_LT(quiet_client, socket_list_t::get_count());
	socket_list_t::change_state(flooding_client, socket_info_t::playing);
	socket_list_t::change_state(quiet_client, socket_info_t::playing);
	const int flooder_socket = socket_list_t::get_client(flooding_client).socket;
	fcntl(flooder, F_SETFL, O_NONBLOCK);
	const std::vector<char> packet = nick_packet("flood");
	log_capture_t capture;
	bool quiet_heard = false;
	uint32 steps = 0;
	for (; steps < 1000 && socket_list_t::get_client(flooding_client).socket >= 0; steps++) {
		// As much as the socket takes, up to 64 packets a step.
		for (int i = 0; i < 64 && write(flooder, packet.data(), packet.size()) == ssize_t(packet.size()); i++) {
		}
		if (steps == 3) {
			const std::vector<char> hello = nick_packet("quiet");
			ASSERT_EQ(write(quiet, hello.data(), hello.size()), ssize_t(hello.size()));
		}
		network_new_step();
		uint32 from_flooder = 0;
		for (int call = 0; call < 20; call++) {
			std::unique_ptr<network_command_t> cmd(network_check_activity(nullptr, call == 0 ? 5 : 0));
			if (cmd) {
				from_flooder += cmd->get_sender() == flooder_socket;
				quiet_heard |= cmd->get_sender() != flooder_socket;
			}
		}
		EXPECT_LE(from_flooder, 8u) << "step " << steps;
	}
	EXPECT_LT(steps, 1000u) << "the flooder was not dropped";
	EXPECT_THAT(capture.text(), HasSubstr("more than 100 commands in a second"));
	EXPECT_TRUE(quiet_heard);
	EXPECT_GE(socket_list_t::get_client(quiet_client).socket, 0);
	EXPECT_TRUE(closed_by_peer(flooder));
}

/// The connections' clock for the life of the object: it stands until the test moves it.
class forced_clock_t {
public:
	forced_clock_t()
	{
		now = 1000000;
		network_clock = [] { return now; };
	}
	~forced_clock_t() { network_clock = nullptr; }
	forced_clock_t(const forced_clock_t &) = delete;
	forced_clock_t &operator=(const forced_clock_t &) = delete;

	static inline uint32 now = 0;
};

TEST_F(ServerLimitsTest, TheCommandRateCountsNoTimeTheServerSpentOnAJoin)
{
	setting_t per_step(env_t::server_commands_per_step, 8u);
	setting_t per_second(env_t::server_commands_per_second, 200u);
	const struct {
		uint32 rate;
		bool dropped;
	} cases[] = {{190, false}, {400, true}};
	for (const auto &[rate, dropped] : cases) {
		SCOPED_TRACE(rate);
		forced_clock_t clock;
		int sock = -1;
		const uint32 client = connect(sock);
		ASSERT_LT(client, socket_list_t::get_count());
		socket_list_t::change_state(client, socket_info_t::playing);
		const std::vector<char> packet = nick_packet("steady");
		log_capture_t capture;
		uint32 sent = 0, taken = 0;
		const uint32 start = forced_clock_t::now;
		const auto send_due = [&] {
			for (; sent < uint64(forced_clock_t::now - start) * rate / 1000; sent++) {
				ASSERT_EQ(write(sock, packet.data(), packet.size()), ssize_t(packet.size()));
			}
		};
		// Thirteen seconds in frames of 10 ms; every four seconds another player joins, and for two seconds the
		// server saves and sends its game and reads nothing while the client's commands wait in the socket.
		for (uint32 ms = 0; ms < 13000 && socket_list_t::get_client(client).socket >= 0; ms += 10) {
			if (ms % 4000 == 2000) {
				forced_clock_t::now += 2000;
				send_due();
				ms += 2000;
			}
			forced_clock_t::now += 10;
			send_due();
			network_new_step();
			for (int call = 0; call < 20; call++) {
				std::unique_ptr<network_command_t> cmd(network_check_activity(nullptr, 0));
				taken += cmd != nullptr;
			}
		}
		EXPECT_EQ(socket_list_t::get_client(client).socket < 0, dropped) << taken << " of " << sent << " taken";
		EXPECT_EQ(capture.text().find("commands in a second") != std::string::npos, dropped);
		if (!dropped) {
			EXPECT_GE(taken + 200, sent) << "the client is not left behind";
		}
		network_reset_server();
	}
}

TEST_F(ServerLimitsTest, AConnectionThatNeitherAsksNorJoinsGoesWithinAFewSeconds)
{
	forced_clock_t clock;
	int silent = -1, player = -1;
	const uint32 silent_client = connect(silent);
	const uint32 playing_client = connect(player);
	ASSERT_LT(playing_client, socket_list_t::get_count());
	socket_list_t::change_state(playing_client, socket_info_t::playing);
	log_capture_t capture;
	// Seven seconds, looked at twice a second; far from the idle time-out.
	for (int look = 0; look < 14; look++) {
		forced_clock_t::now += 500;
		network_process_send_queues(0);
	}
	EXPECT_LT(socket_list_t::get_client(silent_client).socket, 0);
	EXPECT_THAT(capture.text(), HasSubstr("it asked nothing"));
	EXPECT_TRUE(closed_by_peer(silent));
	EXPECT_GE(socket_list_t::get_client(playing_client).socket, 0);
	network_reset_server();
}

TEST_F(ServerLimitsTest, APeerThatDoesNotReadIsDroppedAndTheOthersStillHearEverything)
{
	const struct {
		const char *what;
		uint32 queue_kib, timeout;
		const char *logged;
	} cases[] = {
	    {"its queue overflows", 64, 30, "its send queue is full"},
	    {"it reads nothing for a while", 100000, 1, "it does not read"},
	};
	for (const auto &[what, queue_kib, timeout, logged] : cases) {
		SCOPED_TRACE(what);
		setting_t queue(env_t::server_send_queue_kib, queue_kib);
		setting_t wait(env_t::server_send_timeout, timeout);
		int slow = -1, reader = -1;
		const uint32 slow_client = connect(slow);
		const uint32 reading_client = connect(reader);
		ASSERT_LT(reading_client, socket_list_t::get_count());
		socket_list_t::change_state(slow_client, socket_info_t::playing);
		socket_list_t::change_state(reading_client, socket_info_t::playing);
		// Small socket buffers, so that the queue fills soon.
		const int small = 4096;
		setsockopt(socket_list_t::get_client(slow_client).socket, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
		setsockopt(slow, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
		log_capture_t capture;
		const std::string name(2000, 'n');
		size_t sent = 0, heard = 0;
		std::vector<char> buffer(1 << 16);
		const uint32 start = network_time_ms();
		const auto going_on = [&] {
			return socket_list_t::get_client(slow_client).socket >= 0 && sint32(network_time_ms() - start) < 5000;
		};
		// About 16 MB at most, and at most five seconds.
		for (int round = 0; round < 8000 && going_on(); round++) {
			network_send_all(new nwc_nick_t(name.c_str()), true);
			sent += nick_packet(name).size();
			network_process_send_queues(0);
			for (ssize_t got; (got = recv(reader, buffer.data(), buffer.size(), MSG_DONTWAIT)) > 0;) {
				heard += size_t(got);
			}
			if (timeout == 1) {
				// Slowly enough that the reader is never behind: only the time tells the slow peer.
				network_wait_socket(reader, false, 1);
			}
		}
		EXPECT_LT(socket_list_t::get_client(slow_client).socket, 0);
		EXPECT_THAT(capture.text(), HasSubstr(logged));
		EXPECT_TRUE(closed_by_peer(slow));
		// The reader gets the rest of what was sent.
		heard = read_up_to(reader, heard, sent);
		EXPECT_EQ(heard, sent);
		EXPECT_GE(socket_list_t::get_client(reading_client).socket, 0);
		network_reset_server();
	}
}

TEST_F(ServerLimitsTest, APeerThatStopsReadingIsDroppedAtTheTimeOutThoughTheKernelStillTakesBytes)
{
	// The server's socket keeps its own send buffer, which on the loopback interface holds megabytes: at the pace
	// of a game's commands the server's queue would stay empty far longer than the time-out.
	setting_t wait(env_t::server_send_timeout, 1u);
	int silent = -1, reader = -1;
	const uint32 silent_client = connect(silent);
	const uint32 reading_client = connect(reader);
	ASSERT_LT(reading_client, socket_list_t::get_count());
	socket_list_t::change_state(silent_client, socket_info_t::playing);
	socket_list_t::change_state(reading_client, socket_info_t::playing);
	const int small = 2048;
	setsockopt(silent, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
	log_capture_t capture(log_t::LEVEL_WARNING);
	const std::string name(200, 'n');
	size_t sent = 0, heard = 0;
	std::vector<char> buffer(1 << 16);
	const uint32 start = network_time_ms();
	uint32 dropped_after = 0;
	// 20 KB a second for at most eight seconds.
	while (sint32(network_time_ms() - start) < 8000) {
		network_send_all(new nwc_nick_t(name.c_str()), true);
		sent += nick_packet(name).size();
		network_process_send_queues(0);
		for (ssize_t got; (got = recv(reader, buffer.data(), buffer.size(), MSG_DONTWAIT)) > 0;) {
			heard += size_t(got);
		}
		if (socket_list_t::get_client(silent_client).socket < 0) {
			dropped_after = network_time_ms() - start;
			break;
		}
		network_wait_socket(reader, false, 10);
	}
	// Dropped within the eight seconds, and not before the time-out.
	EXPECT_GT(dropped_after, 1000u);
	EXPECT_THAT(capture.text(), HasSubstr("it does not read"));
	EXPECT_TRUE(closed_by_peer(silent));
	heard = read_up_to(reader, heard, sent);
	EXPECT_EQ(heard, sent);
	EXPECT_GE(socket_list_t::get_client(reading_client).socket, 0);
	network_reset_server();
}

TEST_F(ServerLimitsTest, AStepOfTheServerLongerThanTheTimeOutCountsAgainstNoPeer)
{
	// A server that was busy (a long step, a machine that gave it no time) did not send: a peer that reads what
	// comes afterwards stays.
	setting_t wait(env_t::server_send_timeout, 1u);
	int reader = -1;
	const uint32 reading_client = connect(reader);
	ASSERT_LT(reading_client, socket_list_t::get_count());
	socket_list_t::change_state(reading_client, socket_info_t::playing);
	log_capture_t capture(log_t::LEVEL_WARNING);
	const std::string name(200, 'n');
	network_process_send_queues(0);
	network_send_all(new nwc_nick_t(name.c_str()), true);
	dr_sleep(1500);
	network_process_send_queues(0);
	EXPECT_GE(socket_list_t::get_client(reading_client).socket, 0);
	EXPECT_THAT(capture.text(), Not(HasSubstr("it does not read")));
	EXPECT_EQ(read_up_to(reader, 0, nick_packet(name).size()), nick_packet(name).size());
	network_reset_server();
}

TEST_F(ServerLimitsTest, TheGameFileGoesOutInPiecesBeforeItsDeadline)
{
	setting_t queue(env_t::server_send_queue_kib, 16u);
	temp_dir_t folder;
	std::string game(2000000, 0);
	for (size_t i = 0; i < game.size(); i++) {
		game[i] = char(i * 7 + i / 251);
	}
	const std::string path = folder.write("game.sve", game);
	const struct {
		const char *what;
		bool reads;
		uint32 deadline;
	} cases[] = {
	    {"a joiner that reads gets all, the commands behind the file too", true, 300},
	    {"a joiner that does not read is dropped at the deadline", false, 1},
	};
	for (const auto &[what, reads, deadline] : cases) {
		SCOPED_TRACE(what);
		setting_t transfer(env_t::server_transfer_timeout, deadline);
		int sock = -1;
		const uint32 client = connect(sock);
		ASSERT_LT(client, socket_list_t::get_count());
		// Socket buffers far smaller than the file, so that most of it stays in the server's queue.
		const int small = 32768;
		setsockopt(socket_list_t::get_client(client).socket, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
		setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
		log_capture_t capture;
		// Far more than the send queue may hold: the file is not counted against it.
		ASSERT_EQ(network_send_file(client, path.c_str()), nullptr);
		for (uint32 step = 0; step < 50; step++) {
			network_send_all(new nwc_step_t(step, 0), true);
		}
		const size_t announce = 6 + 4 + 4, step_packet = 6 + 4 + 4 + 4;
		const size_t expected = announce + game.size() + 50 * step_packet;
		std::string heard;
		std::vector<char> buffer(1 << 16);
		poll_until(
		    [&] {
			    for (ssize_t got; reads && (got = recv(sock, buffer.data(), buffer.size(), MSG_DONTWAIT)) > 0;) {
				    heard.append(buffer.data(), size_t(got));
			    }
			    return heard.size() >= expected || socket_list_t::get_client(client).socket < 0;
		    },
		    5000);
		if (reads) {
			ASSERT_EQ(heard.size(), expected);
			EXPECT_EQ(uint8(heard[4]), network_command_t::NWC_GAME);
			EXPECT_EQ(heard.substr(announce, game.size()), game);
			EXPECT_EQ(uint8(heard[announce + game.size() + 4]), network_command_t::NWC_STEP);
			EXPECT_GE(socket_list_t::get_client(client).socket, 0);
		}
		else {
			EXPECT_LT(socket_list_t::get_client(client).socket, 0);
			EXPECT_THAT(capture.text(), HasSubstr("the game file did not reach it in time"));
		}
		network_reset_server();
	}
}

TEST_F(ServerLimitsTest, ConnectionsAreCappedInAllAndPerAddress)
{
	const struct {
		const char *what;
		uint32 in_all, per_address;
		bool joined, refused;
		const char *logged;
	} cases[] = {
	    {"in all, every place joined", 2, 10, true, true, "too many connections"},
	    {"in all, the oldest that has not joined gives way", 2, 10, false, false, "gives way to a new one"},
	    {"per address", 10, 2, false, true, "too many connections"},
	};
	for (const auto &[what, in_all, per_address, joined, refused, logged] : cases) {
		SCOPED_TRACE(what);
		setting_t all(env_t::server_max_connections, in_all);
		setting_t address(env_t::server_max_connections_per_address, per_address);
		log_capture_t capture;
		int socks[3];
		uint32 ids[3];
		for (int i = 0; i < 3; i++) {
			ids[i] = connect(socks[i]);
			if (joined && i < 2) {
				ASSERT_LT(ids[i], socket_list_t::get_count());
				socket_list_t::change_state(ids[i], socket_info_t::playing);
			}
		}
		EXPECT_LT(ids[0], socket_list_t::get_count());
		EXPECT_LT(ids[1], socket_list_t::get_count());
		EXPECT_EQ(ids[2] == socket_list_t::get_count(), refused);
		EXPECT_EQ(socket_list_t::count_connections(), 2u);
		EXPECT_THAT(capture.text(), HasSubstr(logged));
		// The new one is refused, or the oldest goes.
		EXPECT_TRUE(closed_by_peer(socks[refused ? 2 : 0]));
		EXPECT_FALSE(closed_by_peer(socks[1], 0));
		network_reset_server();
	}
}

TEST_F(ServerLimitsTest, IdleAndUnfinishedConnectionsTimeOut)
{
	setting_t idle(env_t::server_idle_timeout, 1u);
	setting_t unfinished(env_t::server_packet_timeout, 1u);
	const struct {
		const char *what;
		std::vector<char> bytes;
		bool playing;
		const char *logged;
	} cases[] = {
	    {"says nothing", {}, false, "it idled without joining"},
	    {"half a header", {8, 0, 1}, false, "it did not finish a packet"},
	    {"half a packet while playing", nick_packet("unfinished"), true, "it did not finish a packet"},
	    {"a quiet playing client stays", {}, true, nullptr},
	};
	for (const auto &[what, bytes, playing, logged] : cases) {
		SCOPED_TRACE(what);
		int sock = -1;
		const uint32 client = connect(sock);
		ASSERT_LT(client, socket_list_t::get_count());
		if (playing) {
			socket_list_t::change_state(client, socket_info_t::playing);
		}
		// A whole packet is cut short by one byte.
		const size_t length = bytes.size() > 6 ? bytes.size() - 1 : bytes.size();
		ASSERT_EQ(write(sock, bytes.data(), length), ssize_t(length));
		log_capture_t capture;
		const bool dropped = poll_until([&] { return socket_list_t::get_client(client).socket < 0; }, 2500);
		EXPECT_EQ(dropped, logged != nullptr);
		if (logged) {
			EXPECT_THAT(capture.text(), HasSubstr(logged));
			EXPECT_TRUE(closed_by_peer(sock));
		}
		network_reset_server();
	}
}

class ServerWorldTest : public world_test_t, protected loopback_peers_t {
protected:
	ServerWorldTest() : world_test_t(8, 8)
	{
		world->get_settings().frames_per_second = 100;
		world->network_game_set_pause(false, 0);
	}
};

TEST_F(ServerWorldTest, TheWorldKeepsSteppingWhileOneClientFloods)
{
	setting_t per_step(env_t::server_commands_per_step, 8u);
	// A flood that is never dropped for its rate: only the budget of each step holds it.
	setting_t per_second(env_t::server_commands_per_second, 1000000u);
	int flooder = -1, other = -1;
	const uint32 flooding_client = connect(flooder);
	const uint32 other_client = connect(other);
	ASSERT_LT(other_client, socket_list_t::get_count());
	socket_list_t::change_state(flooding_client, socket_info_t::playing);
	socket_list_t::change_state(other_client, socket_info_t::playing);
	std::vector<char> burst;
	for (int i = 0; i < 64; i++) {
		const std::vector<char> packet = nick_packet("flood" + std::to_string(i));
		burst.insert(burst.end(), packet.begin(), packet.end());
	}
	// The flood comes from another process, as fast as the socket takes it, for five seconds at most.
	fflush(nullptr);
	const pid_t child = fork();
	if (child == 0) {
		const uint32 until = dr_time() + 5000;
		while (sint32(until - dr_time()) > 0 && write(flooder, burst.data(), burst.size()) > 0) {
		}
		_exit(0);
	}
	std::vector<char> buffer(1 << 16);
	sint32 ms = 0;
	const uint32 start = world->get_sync_steps(), started = dr_time();
	constexpr uint32 FRAMES = 60;
	for (int pass = 0; pass < 20000 && world->get_sync_steps() < start + FRAMES; pass++) {
		const uint32 before = dr_time();
		world->process_network_commands(&ms);
		// Without a bound on what one client may deliver this would never return.
		ASSERT_LT(dr_time() - before, 1000u) << "pass " << pass;
		if (sint32(dr_time() - world->get_next_step_time()) >= 0) {
			world->network_frame(ms);
		}
		while (recv(other, buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) {
		}
		// What waits for the flooder, which never reads, stays within its bound until it is dropped for it.
		EXPECT_LE(socket_list_t::get_client(flooding_client).queued_bytes, env_t::server_send_queue_kib * 1024u);
	}
	EXPECT_GE(world->get_sync_steps(), start + FRAMES);
	// Frames of 10 ms: the world keeps its pace, with room for a busy machine.
	EXPECT_LT(dr_time() - started, FRAMES * 10 * 4);
	EXPECT_GE(socket_list_t::get_client(other_client).socket, 0);
	kill(child, SIGKILL);
	waitpid(child, nullptr, 0);
}

TEST_F(ServerWorldTest, ToolCommandsFromAClientAddFewLinesToTheServersLog)
{
	// Only the count of lines is looked at here, not the rate.
	setting_t per_second(env_t::server_commands_per_second, 100000u);
	// The game's own tools, whatever a test before has left.
	setting_t<tool_t *(*)(int)> tools(nwc_tool_t::tool_factory, create_tool);
	ASSERT_NE(world->get_player(1), nullptr);
	int sock = -1;
	const uint32 client = connect(sock);
	ASSERT_LT(client, socket_list_t::get_count());
	socket_list_t::change_state(client, socket_info_t::playing);
	socket_list_t::get_client(client).player_unlocked = 1 << 0;
	tool_add_message_t message;
	message.default_param = "0,hello";
	tool_raise_t raise;
	const struct {
		const char *what;
		tool_t *tool;
		koord3d pos;
		uint8 plnr;
		bool init;
	} kinds[] = {
	    {"a notice", &message, koord3d::invalid, 255, true},
	    {"raising land, again and again on one corner", &raise, koord3d(2, 2, 0), 0, false},
	    {"a position outside the map", &raise, koord3d(100, 100, 0), 0, false},
	    {"a slot without a company", &raise, koord3d(2, 2, 0), 3, false},
	    {"a company that is not unlocked", &raise, koord3d(2, 2, 0), 1, false},
	};
	constexpr int EACH = 60;
	const sint8 height = world->get_grid_hgt(koord(2, 2));
	log_capture_t capture(log_t::LEVEL_WARNING);
	int sent = 0;
	for (int i = 0; i < EACH; i++) {
		for (const auto &[what, tool, pos, plnr, init] : kinds) {
			nwc_tool_t cmd(nullptr, tool, pos, world->get_sync_steps(), world->get_map_counter(), init);
			cmd.plnr = plnr;
			ASSERT_TRUE(cmd.send(sock)) << what;
			sent++;
		}
	}
	std::vector<char> buffer(1 << 16);
	sint32 ms = 0;
	const uint32 start = world->get_sync_steps();
	for (int pass = 0; pass < 100000 && world->get_sync_steps() < start + 200; pass++) {
		world->process_network_commands(&ms);
		if (sint32(dr_time() - world->get_next_step_time()) >= 0) {
			world->network_frame(ms);
		}
		while (recv(sock, buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) {
		}
	}
	EXPECT_GT(world->get_grid_hgt(koord(2, 2)), height) << "the server ran the client's work";
	EXPECT_GE(socket_list_t::get_client(client).socket, 0);
	const std::string text = capture.text();
	const size_t lines = size_t(std::count(text.begin(), text.end(), '\n'));
	EXPECT_LT(lines, size_t(sent / 10)) << text.substr(0, 4000);
	// The refusals are there, once.
	EXPECT_THAT(text, HasSubstr("a position outside the map"));
}

TEST_F(ServerWorldTest, FloodsOfRefusedCommandsAndClosedConnectionsAddFewLinesAndTheFlooderGoes)
{
	// Only the refusals are looked at here, not the rate.
	setting_t per_second(env_t::server_commands_per_second, 100000u);
	setting_t<tool_t *(*)(int)> tools(nwc_tool_t::tool_factory, create_tool);
	setting_t password(env_t::server_admin_pw, std::string("sesame"));
	// Every login after the first wrong one comes too soon.
	setting_t delay(env_t::server_auth_delay_ms, 600000u);
	constexpr int PACKETS = 240;
	tool_raise_t raise;
	enum flood_t { closing, unknown_packet, unknown_tool, service, login };
	const struct {
		const char *what;
		flood_t flood;
	} cases[] = {
	    {"connections that close at once", closing},
	    {"packets of no command", unknown_packet},
	    {"a tool that no number names", unknown_tool},
	    {"service requests before the login", service},
	    {"logins too soon after a wrong one", login},
	};
	std::vector<char> buffer(1 << 16);
	sint32 ms = 0;
	const auto serve = [&](const std::function<bool()> &done, uint32 steps) {
		const uint32 start = world->get_sync_steps();
		for (int pass = 0; pass < 100000 && world->get_sync_steps() < start + steps && !done(); pass++) {
			world->process_network_commands(&ms);
			if (sint32(dr_time() - world->get_next_step_time()) >= 0) {
				world->network_frame(ms);
			}
		}
	};
	for (const auto &[what, flood] : cases) {
		SCOPED_TRACE(what);
		// Each flood's own lines, as from a peer not heard before.
		network_forget_peer_logs();
		server_output_t output;
		if (flood == closing) {
			const auto all_gone = [] {
				for (uint32 i = 0; i < socket_list_t::server_sockets; i++) {
					if (network_wait_socket(socket_list_t::get_client(i).socket, false, 0)) {
						return false; // one waits to be accepted
					}
				}
				return socket_list_t::count_connections() == 0;
			};
			// A few at a time, as many as one address may hold.
			for (int sent = 0; sent < PACKETS; sent += 4) {
				for (int i = 0; i < 4; i++) {
					close(connect_loopback(server.port));
				}
				serve(all_gone, 100);
			}
			EXPECT_TRUE(all_gone());
		}
		else {
			int sock = -1;
			const uint32 client = connect(sock);
			ASSERT_LT(client, socket_list_t::get_count());
			if (flood == unknown_tool) {
				socket_list_t::change_state(client, socket_info_t::playing);
				socket_list_t::get_client(client).player_unlocked = 1 << 0;
			}
			for (int i = 0; i < PACKETS; i++) {
				std::unique_ptr<network_command_t> cmd;
				if (flood == unknown_packet) {
					// Size 10, version 1, command 200, client 0.
					const char bytes[] = {10, 0, 1, 0, char(200), 0, 0, 0, 0, 0};
					ASSERT_EQ(write(sock, bytes, sizeof(bytes)), ssize_t(sizeof(bytes)));
					continue;
				}
				if (flood == unknown_tool) {
					auto *tool = new nwc_tool_t(
					    nullptr, &raise, koord3d(2, 2, 0), world->get_sync_steps(), world->get_map_counter(), false);
					tool->plnr = 0;
					tool->tool_id = 0x1FFF;
					cmd.reset(tool);
				}
				else if (flood == service) {
					cmd = std::make_unique<nwc_service_t>(nwc_service_t::SRVC_GET_CLIENT_LIST);
				}
				else {
					cmd = std::make_unique<nwc_service_t>(nwc_service_t::SRVC_LOGIN_ADMIN, 0, "open");
				}
				ASSERT_TRUE(cmd->send(sock));
			}
			const auto gone = [&] { return socket_list_t::get_client(client).socket < 0; };
			serve(
			    [&] {
				    while (recv(sock, buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) {
				    }
				    return gone();
			    },
			    200);
			EXPECT_TRUE(gone()) << "the server keeps a connection that sends only what it refuses";
			EXPECT_TRUE(closed_by_peer(sock));
		}
		const std::string log = output.log_text(), errors = output.stderr_text();
		EXPECT_LT(count_lines(log), size_t(PACKETS / 10)) << log.substr(0, 4000);
		EXPECT_LT(count_lines(errors), size_t(PACKETS / 10)) << errors.substr(0, 4000);
		EXPECT_THAT(log, Not(HasSubstr("ERROR")));
		EXPECT_THAT(errors, Not(HasSubstr("ERROR")));
		EXPECT_GT(count_lines(log), 0u) << "a refusal is logged";
	}
}

TEST_F(ServerWorldTest, AClientsCitySizeCommandStaysBoundedThoughItClaimsAScript)
{
	setting_t<tool_t *(*)(int)> tools(nwc_tool_t::tool_factory, create_tool);
	auto *city = new stadt_t(world->get_public_player(), koord(4, 4), 0);
	world->add_city(city);
	city->change_size(2000, false);
	const sint32 before = city->get_population();
	int sock = -1;
	const uint32 client = connect(sock);
	ASSERT_LT(client, socket_list_t::get_count());
	socket_list_t::change_state(client, socket_info_t::playing);
	// The city-size tool acts for the public service.
	socket_list_t::get_client(client).player_unlocked = (1 << 0) | (1 << 1);
	tool_change_city_size_t grow;
	grow.default_param = "5000";
	nwc_tool_t cmd(nullptr, &grow, koord3d(4, 4, 0), world->get_sync_steps(), world->get_map_counter(), false);
	cmd.plnr = 0;
	cmd.flags = tool_t::WFL_SCRIPT;
	ASSERT_TRUE(cmd.send(sock));
	std::vector<char> buffer(1 << 16);
	sint32 ms = 0;
	const uint32 start = world->get_sync_steps();
	for (int pass = 0; pass < 100000 && world->get_sync_steps() < start + 200 && city->get_population() == before;
	     pass++) {
		world->process_network_commands(&ms);
		if (sint32(dr_time() - world->get_next_step_time()) >= 0) {
			world->network_frame(ms);
		}
		while (recv(sock, buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) {
		}
	}
	EXPECT_EQ(city->get_population() - before, 1000);
}

TEST_F(ServerWorldTest, AfterAStallTheServerMakesUpOnlyAFewFrames)
{
	// Thirty frames of 10 ms go by without a step.
	dr_sleep(300);
	sint32 ms = 0;
	int frames = 0;
	while (sint32(dr_time() - world->get_next_step_time()) >= 0 && frames < 100) {
		world->network_frame(ms);
		frames++;
	}
	EXPECT_GE(frames, 2);
	EXPECT_LE(frames, 10);
}

} // namespace
