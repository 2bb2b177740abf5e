/*
 * Exercises the static socket list and the address types on real descriptors, without any traffic
 * between machines. The list, its counters, the server port and the nickname are global state, so
 * a fixture clears them around the tests built on it. Inside a test the order of the add calls
 * fixes the entry indices, and the later expectations rely on those indices. Serialisation is
 * checked by writing to a byte buffer, comparing its bytes or length, and reading the same buffer
 * back.
 */
#include <gmock/gmock.h>

#include <sys/socket.h>
#include <unistd.h>

#include "dataobj/environment.h"
#include "network/network.h"
#include "network/network_socket_list.h"
#include "support/test_support.h"

using namespace testing;

namespace {

/// Socket numbers the list may close: the ends of real socket pairs.
int new_socket()
{
	int fd[2];
	// A fatal ASSERT contains a bare return, which does not compile in a function that returns
	// int.
	EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
	// Only the returned end stays open, so the list has one descriptor per entry to close.
	close(fd[1]);
	return fd[0];
}

class SocketListTest : public ::testing::Test {
protected:
	SocketListTest()
	{
		socket_list_t::list.clear();
		socket_list_t::reset();
		env_t::nickname.clear();
	}
	// Port 4000 must not carry over into the tests that add clients without a server.
	~SocketListTest() override
	{
		socket_list_t::list.clear();
		socket_list_t::reset();
		network_server_port = 0;
	}
};

TEST_F(SocketListTest, ServerSocketsFirstAndClientIdentifiersBehindThem)
{
	network_server_port = 4000;
	const int a = new_socket(), b = new_socket();
	socket_list_t::add_server(a);
	socket_list_t::add_server(b);
	// The same descriptor again must not make a third entry.
	socket_list_t::add_server(a);
	EXPECT_EQ(socket_list_t::server_sockets, 2u);
	EXPECT_EQ(env_t::nickname, "Server#0");
	EXPECT_EQ(socket_list_t::get_client(0).nickname, "Server#0");

	const int c = new_socket();
	socket_list_t::add_client(c, 0x0A000001);
	// An identifier is the index in the list: the servers hold 0 and 1, so the first client gets
	// 2.
	EXPECT_EQ(socket_list_t::get_client_id(c), 2u);
	socket_list_t::add_client(c, 0x0A000001);
	EXPECT_EQ(socket_list_t::get_count(), 3u);
	EXPECT_EQ(socket_list_t::connected_clients, 1u);
	EXPECT_STREQ(socket_list_t::get_client(2).address.get_str(), "10.0.0.1");

	// A playing client that leaves keeps its entry; the next client gets a new one.
	socket_list_t::change_state(2, socket_info_t::playing);
	EXPECT_EQ(socket_list_t::connected_clients, 0u);
	EXPECT_EQ(socket_list_t::playing_clients, 1u);
	EXPECT_TRUE(socket_list_t::remove_client(c));
	EXPECT_EQ(socket_list_t::get_client(2).state, socket_info_t::has_left);
	EXPECT_EQ(socket_list_t::playing_clients, 0u);
	// The system may hand out the number that c had, so the lookup below must not stop at the
	// entry c left behind.
	const int d = new_socket();
	socket_list_t::add_client(d, 0);
	EXPECT_EQ(socket_list_t::get_client_id(d), 3u);
	// A connected client that leaves frees its entry for the next one.
	EXPECT_TRUE(socket_list_t::remove_client(d));
	EXPECT_EQ(socket_list_t::get_client(3).state, socket_info_t::inactive);
	const int e = new_socket();
	socket_list_t::add_client(e, 0);
	EXPECT_EQ(socket_list_t::get_client_id(e), 3u);

	// An unknown socket gives the count, one past the last index, so callers have to compare
	// before they use the result.
	EXPECT_EQ(socket_list_t::get_client_id(12345), socket_list_t::get_count());
	EXPECT_FALSE(socket_list_t::has_client(12345));
	EXPECT_FALSE(socket_list_t::remove_client(12345));
}

TEST_F(SocketListTest, ClientFreesTheServerConnection)
{
	const int s = new_socket();
	socket_list_t::add_client(s, 0);
	EXPECT_EQ(socket_list_t::get_client_id(s), 0u);
	EXPECT_TRUE(socket_list_t::remove_client(s));
	EXPECT_EQ(socket_list_t::get_client(0).state, socket_info_t::inactive);
	EXPECT_EQ(socket_list_t::connected_clients, 0u);
}

TEST_F(SocketListTest, ChangeStateMovesTheCountAndClearsUnlocks)
{
	const int s = new_socket();
	socket_list_t::add_client(s, 0);
	socket_list_t::change_state(0, socket_info_t::playing);
	// One bit for each player: 5 is players 0 and 2.
	socket_list_t::get_client(0).player_unlocked = 5;
	socket_list_t::change_state(0, socket_info_t::connected);
	EXPECT_EQ(socket_list_t::playing_clients, 0u);
	EXPECT_EQ(socket_list_t::connected_clients, 1u);
	EXPECT_EQ(socket_list_t::get_client(0).player_unlocked, 0);
}

TEST_F(SocketListTest, UnlockAllChangesOnlyWhatDiffers)
{
	network_server_port = 4000;
	socket_list_t::add_server(new_socket());
	const int c = new_socket();
	socket_list_t::add_client(c, 0);
	socket_list_t::change_state(1, socket_info_t::playing);
	log_capture_t capture;
	// The last argument is the entry to leave out; uint32(-1) matches none, yet player 15 still
	// unlocks nothing.
	socket_list_t::unlock_player_all(15, true, uint32(-1));
	EXPECT_EQ(socket_list_t::get_client(1).player_unlocked, 0);
	// Entry 1 is left out, so only the server's entry gets the bit 1 << 3 = 8.
	socket_list_t::unlock_player_all(3, true, 1);
	EXPECT_EQ(socket_list_t::get_client(1).player_unlocked, 0);
	EXPECT_EQ(socket_list_t::get_client(0).player_unlocked, 8);
	// With entry 0 left out and entry 1 already holding the bit, nothing differs, so nothing may
	// be logged.
	socket_list_t::get_client(1).player_unlocked = 8;
	const std::string before = capture.text();
	socket_list_t::unlock_player_all(3, true, 0);
	EXPECT_EQ(capture.text(), before);
}

TEST_F(SocketListTest, ClientListRecord)
{
	network_server_port = 4000;
	socket_list_t::add_server(new_socket());
	for (int i = 0; i < 3; i++) {
		socket_list_t::add_client(new_socket(), 0x01020304u + i);
	}
	socket_list_t::change_state(2, socket_info_t::playing);
	socket_list_t::change_state(3, socket_info_t::playing);
	// Entry 3 was playing and becomes has_left, which gives the record four different states.
	socket_list_t::remove_client(socket_list_t::get_client(3).socket);
	uint8 buffer[64] = {};
	memory_rw_t out(buffer, sizeof(buffer), true);
	socket_list_t::rdwr(&out, &socket_list_t::list);
	const uint8 expected[] = {4, 0, 0, 0, 1, 2, 3, 5, 3, 2, 1, 0, 0, 0, 0, 4};
	ASSERT_EQ(out.get_position(), sizeof(expected));
	EXPECT_THAT(std::vector<uint8>(buffer, buffer + sizeof(expected)), ElementsAreArray(expected));

	std::vector<std::unique_ptr<socket_info_t>> copy;
	memory_rw_t in(buffer, out.get_position(), false);
	socket_list_t::rdwr(&in, &copy);
	ASSERT_EQ(copy.size(), 4u);
	EXPECT_STREQ(copy[2]->address.get_str(), "1.2.3.5");
	// A count that the record cannot hold ends at its end.
	uint8 lying[] = {0xFF, 0xFF, 0xFF, 0x7F, 1};
	std::vector<std::unique_ptr<socket_info_t>> cut;
	memory_rw_t short_in(lying, sizeof(lying), false);
	socket_list_t::rdwr(&short_in, &cut);
	EXPECT_TRUE(short_in.is_overflow());
	EXPECT_LE(cut.size(), 2u);
}

TEST(NetAddress, ParsingMatchingAndWireForm)
{
	const struct {
		const char *text;
		const char *printed;
		uint32 mask;
	} cases[] = {{"192.168", "192.168.0.0", 0xFFFF0000u}, {"10", "10.0.0.0", 0xFF000000u},
	    {"1.2.3.4", "1.2.3.4", 0xFFFFFFFFu}, {"", "0.0.0.0", 0xFF000000u}, {"300.1", "44.1.0.0", 0xFFFF0000u}};
	// The mask covers the parts given, and a part keeps its low eight bits: 300 - 256 = 44.
	for (const auto &[text, printed, mask] : cases) {
		const net_address_t a(text);
		EXPECT_STREQ(a.get_str(), printed) << text;
		EXPECT_EQ(a.mask, mask) << text;
	}
	EXPECT_STREQ(net_address_t(0xC0A80102u, 0).get_str(), "192.168.1.2");
	const net_address_t ten(0x0A000000u, 0xFF000000u);
	EXPECT_TRUE(ten.matches(net_address_t(0x0A141E28u, 0)));
	EXPECT_FALSE(ten.matches(net_address_t(0x0B000001u, 0)));
	// A zero mask compares no bits, so it matches whatever it is given.
	EXPECT_TRUE(net_address_t(0x01020304u, 0).matches(net_address_t(0x7F000001u, 0)));

	address_list_t list;
	list.push_back(ten);
	list.push_back(net_address_t("1.2.3.4"));
	uint8 buffer[32] = {};
	memory_rw_t out(buffer, sizeof(buffer), true);
	list.rdwr(&out);
	// Four bytes of count and eight for each of the two addresses.
	EXPECT_EQ(out.get_position(), 20u);
	address_list_t back;
	memory_rw_t in(buffer, 20, false);
	back.rdwr(&in);
	ASSERT_EQ(back.size(), 2u);
	EXPECT_STREQ(back[1].get_str(), "1.2.3.4");
	uint8 zero[4] = {};
	address_list_t empty;
	memory_rw_t none(zero, 4, false);
	empty.rdwr(&none);
	EXPECT_TRUE(empty.empty());
}

} // namespace
