#include <gmock/gmock.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "network/network_support.h"
#include "support/test_support.h"

using namespace testing;

namespace {

// Each test may change the listen list and the ban lists freely, as the destructor restores the
// first and empties the others. Other settings a test changes it must put back itself.
class ConnectionTest : public ::testing::Test {
protected:
	// The copy is taken in the initialiser list, before the body clears the list.
	ConnectionTest() : old_listen(env_t::listen)
	{
		env_t::listen.clear();
		env_t::listen.append("127.0.0.1");
	}
	~ConnectionTest() override
	{
		network_core_shutdown();
		env_t::listen = old_listen;
		blacklist.clear();
		banned_networks.clear();
	}
	vector_tpl<std::string> old_listen;
};

TEST_F(ConnectionTest, AddressesAndTheirErrors)
{
	const int port = free_loopback_port();
	const char *err = nullptr;
	// Nobody listens there yet.
	EXPECT_EQ(network_open_address(("127.0.0.1:" + std::to_string(port)).c_str(), err), -1);
	EXPECT_THAT(err, StartsWith("Could not connect to 127.0.0.1:"));
	// The top-level name "invalid" is reserved and never resolves, so this fails at the lookup,
	// before any connection is tried.
	EXPECT_EQ(network_open_address("no-such-host.invalid:4000", err), -1);
	EXPECT_STREQ(err, "Bad address no-such-host.invalid:4000");

	const int listening = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	a.sin_port = htons(uint16_t(port));
	ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr *>(&a), sizeof(a)), 0);
	// Nobody calls accept here: the system completes connections into the backlog, which is enough
	// for the opens below to succeed.
	ASSERT_EQ(listen(listening, 4), 0);
	for (const std::string &address : {"127.0.0.1:" + std::to_string(port), "[127.0.0.1]:" + std::to_string(port)}) {
		SCOPED_TRACE(address);
		const int sock = network_open_address(address.c_str(), err);
		EXPECT_GE(sock, 0);
		// Before the loop err held the bad address message, so null shows that a successful open
		// resets it.
		EXPECT_EQ(err, nullptr);
		close(sock);
	}
	close(listening);

	// A local address that does not resolve is dropped for the rest of the run.
	env_t::listen.clear();
	env_t::listen.append("no-such-host.invalid");
	env_t::listen.append("127.0.0.1");
	// The listening socket is closed by now, so the open fails in any case; what counts is the
	// list, which shrinks from two entries to the one that resolves.
	EXPECT_EQ(network_open_address(("127.0.0.1:" + std::to_string(port)).c_str(), err), -1);
	EXPECT_EQ(env_t::listen.get_count(), 1u);
	env_t::listen.clear();
	EXPECT_EQ(network_open_address("127.0.0.1", err), -1);
	EXPECT_STREQ(err, "Could not connect to 127.0.0.1");
}

TEST_F(ConnectionTest, BannedPeersAreClosedAtOnce)
{
	loopback_server_t server;
	// A partial address stands for its whole network: "127" covers the peer 127.0.0.1.
	blacklist.push_back(net_address_t("127"));
	const int sock = connect_loopback(server.port);
	ASSERT_GE(sock, 0);
	// A closed connection counts as readable, so the loop ends once the server has hung up, or
	// after 20 polls. Commands returned by a poll are the caller's to delete, and deleting null
	// does nothing.
	for (int i = 0; i < 20 && network_wait_socket(sock, false, 0) == false; i++) {
		delete network_check_activity(nullptr, 10);
	}
	char byte;
	EXPECT_LE(recv(sock, &byte, 1, 0), 0);
	// Only the listening sockets are left in the list, with no entry for the refused peer.
	EXPECT_EQ(socket_list_t::get_count(), socket_list_t::server_sockets);
	close(sock);

	// The same address comes in once the list is empty, which shows that the ban alone kept it
	// out.
	blacklist.clear();
	const int allowed = connect_loopback(server.port);
	for (int i = 0; i < 20 && socket_list_t::connected_clients == 0; i++) {
		delete network_check_activity(nullptr, 10);
	}
	EXPECT_EQ(socket_list_t::connected_clients, 1u);
	// Clients stand behind the listening sockets in the list, so the index server_sockets is the
	// first client.
	EXPECT_STREQ(socket_list_t::get_client(socket_list_t::server_sockets).address.get_str(), "127.0.0.1");
	close(allowed);
}

TEST_F(ConnectionTest, ABannedIPv6NetworkIsClosedAtOnceAndIPv4PeersStillComeIn)
{
	const int port = free_loopback_port();
	env_t::listen.clear();
	env_t::listen.append("::1");
	env_t::listen.append("127.0.0.1");
	ASSERT_TRUE(network_init_server(port));
	const auto connect_v6 = [port] {
		const int sock = socket(AF_INET6, SOCK_STREAM, 0);
		sockaddr_in6 a = {};
		a.sin6_family = AF_INET6;
		a.sin6_addr = in6addr_loopback;
		a.sin6_port = htons(uint16_t(port));
		EXPECT_EQ(connect(sock, reinterpret_cast<sockaddr *>(&a), sizeof(a)), 0);
		return sock;
	};
	// Runs all 20 rounds instead of stopping at the first client, because a refused peer leaves no
	// count to wait for.
	const auto accept_all = [] {
		for (int i = 0; i < 20; i++) {
			delete network_check_activity(nullptr, 10);
		}
	};

	// What the server records for ::1: no IPv4 address, and the key of its network.
	const int first = connect_v6();
	accept_all();
	ASSERT_EQ(socket_list_t::connected_clients, 1u);
	const socket_info_t &entry = socket_list_t::get_client(socket_list_t::server_sockets);
	EXPECT_EQ(entry.address.ip, 0u);
	// The key comes from the entry the server made itself, so the ban is compared with the very
	// form it records for a peer.
	banned_networks.push_back(entry.peer_key);
	close(first);

	const int banned = connect_v6();
	const int v4 = connect_loopback(port);
	accept_all();
	char byte;
	ASSERT_TRUE(network_wait_socket(banned, false, 1000));
	EXPECT_EQ(recv(banned, &byte, 1, 0), 0);
	// The first client has left, the banned one was refused and the IPv4 one came in: 1 - 1 + 0 +
	// 1.
	EXPECT_EQ(socket_list_t::connected_clients, 1u);
	close(banned);
	close(v4);
}

TEST_F(ConnectionTest, FileTransferEdges)
{
	temp_dir_t folder;
	const std::string old = folder.write("old.sve", "old");
	// A length of 0 succeeds without a usable socket, yet the old file of that name is gone
	// afterwards.
	EXPECT_EQ(network_receive_file(-1, old.c_str(), 0, 0), nullptr);
	EXPECT_FALSE(std::filesystem::exists(old));
	const std::string game = folder.write("game.sve", "game");
	socket_list_t::reset();
	EXPECT_STREQ(network_send_file(7, game.c_str()), "Client closed connection during transfer");
	EXPECT_STREQ(network_send_file(0, folder.path("missing.sve").c_str()), "Could not open file");

	// A transfer cut short leaves the error.
	int fd[2];
	ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
	ASSERT_EQ(write(fd[1], "abc", 3), 3);
	// The three bytes stay readable after the close; then the receiver meets the end of the stream
	// with seven of the ten missing.
	close(fd[1]);
	const std::string cut = folder.path("cut.sve");
	EXPECT_STREQ(network_receive_file(fd[0], cut.c_str(), 10, 1000), "Not enough bytes transferred");
	close(fd[0]);
	EXPECT_EQ(std::filesystem::file_size(cut), 3u);
}

TEST_F(ConnectionTest, AReceivedGameFileIsBoundedInSizeAndTimeAndMustBeWritten)
{
	temp_dir_t folder;
	const uint32 size_limit = env_t::network_max_game_file_mib, time_limit = env_t::network_transfer_timeout;
	// One MiB is 1 << 20 = 1048576 bytes. The case one byte above sends nothing, so the announced
	// length alone must refuse it.
	env_t::network_max_game_file_mib = 1;
	env_t::network_transfer_timeout = 1;
	const struct {
		const char *what;
		sint64 length;
		std::string sent;
		std::string save_as;
		const char *error;
	} cases[] = {
	    {"all of it", 5, "abcde", "whole.sve", nullptr},
	    {"exactly the limit", 1 << 20, std::string(1 << 20, 'g'), "limit.sve", nullptr},
	    {"one byte more than the limit", (1 << 20) + 1, "", "large.sve", "File too large"},
	    {"slower than the deadline", 10, "abc", "slow.sve", "Not enough bytes transferred"},
	    {"into a folder that is not there", 3, "abc", "missing/game.sve", "Could not write the game file"},
	};
	for (const auto &[what, length, sent, save_as, error] : cases) {
		SCOPED_TRACE(what);
		int fd[2];
		ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
		// The sender stays open: only the deadline ends a transfer that stalls.
		const std::string path = folder.path(save_as);
		const char *result = nullptr;
		if (sent.size() > 65536) {
			// More than the socket holds before the receiver reads: a child writes it.
			fflush(nullptr);
			const pid_t child = fork();
			if (child == 0) {
				for (size_t off = 0; off < sent.size();) {
					// A write may take only part of the data, so the loop goes on from the offset
					// reached.
					const ssize_t put = write(fd[1], sent.data() + off, sent.size() - off);
					if (put <= 0) {
						_exit(1);
					}
					off += size_t(put);
				}
				// _exit runs no destructors, so the temporary folder stays for the parent, and the
				// child does not go on with the tests.
				_exit(0);
			}
			result = network_receive_file(fd[0], path.c_str(), length, 1000);
			int status = 0;
			waitpid(child, &status, 0);
			// Zero means a normal exit with code 0, thus that every byte was written.
			EXPECT_EQ(status, 0);
		}
		else {
			ASSERT_EQ(write(fd[1], sent.data(), sent.size()), ssize_t(sent.size()));
			result = network_receive_file(fd[0], path.c_str(), length, 1000);
		}
		if (error) {
			EXPECT_STREQ(result, error);
		}
		else {
			EXPECT_EQ(result, nullptr);
			EXPECT_EQ(read_file(path), sent);
		}
		close(fd[0]);
		close(fd[1]);
	}
	env_t::network_max_game_file_mib = size_limit;
	env_t::network_transfer_timeout = time_limit;
}

TEST_F(ConnectionTest, JoinWithoutAServerGivesTheConnectError)
{
	// A port held by a socket that does not listen: nobody else can serve on it while the test runs, and the
	// connection cannot meet itself on a free ephemeral port.
	const int held = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	// The port is still 0 here, so the system picks a free one, and getsockname reads back which.
	ASSERT_EQ(bind(held, reinterpret_cast<sockaddr *>(&a), sizeof(a)), 0);
	socklen_t length = sizeof(a);
	ASSERT_EQ(getsockname(held, reinterpret_cast<sockaddr *>(&a), &length), 0);
	const std::string address = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
	EXPECT_THAT(network_connect(address.c_str(), nullptr), StartsWith("Could not connect to"));
	close(held);
}

} // namespace
