/*
 * Checks how commands travel as bytes between a client and the server. Hand-built packets go over
 * a loopback connection, and the tests poll network_check_activity themselves, so bytes written
 * before a poll are already waiting when the server reads. One test takes a command through a
 * socket pair without the server, and another looks at the static list of map counters. The packet
 * helpers spell out the byte layout by hand, which keeps the input independent of the game's own
 * packet writer.
 */
#include <gmock/gmock.h>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "network/network_support.h"
#include "veltool.h"
#include "support/test_support.h"

using namespace testing;

namespace {

/// The bytes of a packet as a peer would send them.
std::vector<uint8> packet_bytes(uint16 id, const std::vector<uint8> &payload, uint16 version = 1, int size = -1)
{
	// The header is six bytes: size, version and id, two bytes each with the low byte first. The
	// size counts the header too, so a four-byte payload gives 10, sent as 10, 0. A size of zero
	// or more replaces it and lets the header disagree with the bytes that follow.
	const uint16 total = size < 0 ? uint16(payload.size() + 6) : uint16(size);
	std::vector<uint8> bytes = {uint8(total), uint8(total >> 8), uint8(version), uint8(version >> 8), uint8(id),
	    uint8(id >> 8)};
	bytes.insert(bytes.end(), payload.begin(), payload.end());
	return bytes;
}

std::vector<uint8> le32(uint32 v)
{
	return {uint8(v), uint8(v >> 8), uint8(v >> 16), uint8(v >> 24)};
}

std::vector<uint8> join(std::initializer_list<std::vector<uint8>> parts)
{
	std::vector<uint8> all;
	for (const auto &p : parts) {
		all.insert(all.end(), p.begin(), p.end());
	}
	return all;
}

/// Polls the server until a command comes or the bounded polls are used up.
std::unique_ptr<network_command_t> poll_command(int polls = 50)
{
	for (int i = 0; i < polls; i++) {
		if (network_command_t *cmd = network_check_activity(nullptr, 20)) {
			// The command belongs to whoever polled it, so it goes straight into an owning
			// pointer.
			return std::unique_ptr<network_command_t>(cmd);
		}
	}
	return nullptr;
}

class ServerInputTest : public ::testing::Test {
protected:
	loopback_server_t server;
};

TEST_F(ServerInputTest, MalformedPacketsAreDroppedWithALogLine)
{
	// A string is its length in two bytes, low byte first, then its characters. The case with 200,
	// 0, 'x' thus announces 200 characters and brings one.
	const std::vector<uint8> nick = {3, 0, 'B', 'o', 'b'};
	// A whole tool command for a server: a client may not send it marked for execution.
	const std::vector<uint8> executable_tool = join({le32(0), le32(5), le32(6), {1}, le32(0), std::vector<uint8>(10),
	    {0}, {1, 0, 2, 0, 0}, {0x09, 0x10}, {0, 0}, {0, 0}, {0}, le32(0), {0}, le32(0)});
	const struct {
		const char *what;
		std::vector<uint8> bytes;
		const char *logged;
		bool closes;
	} cases[] = {
	    {"unknown id 0", packet_bytes(0, le32(0)), "received unknown packet id 0", false},
	    {"unknown id 18", packet_bytes(18, le32(0)), "received unknown packet id 18", false},
	    {"tool command cut after the client id", packet_bytes(8, le32(0)), "error while reading cmd from packet", false},
	    {"nickname longer than its packet", packet_bytes(2, join({le32(0), {200, 0, 'x'}})),
	        "error while reading cmd from packet", false},
	    {"a check from a client", packet_bytes(9, join({le32(0), le32(1), le32(2), std::vector<uint8>(10), le32(1)})),
	        "error while reading cmd from packet", false},
	    {"executable broadcast from a client", packet_bytes(8, executable_tool), "error while reading cmd from packet",
	        false},
	    {"a step from a client", packet_bytes(16, join({le32(0), le32(1), le32(2)})),
	        "error while reading cmd from packet", false},
	    {"a synchronisation from a client", packet_bytes(5, join({le32(0), le32(1), le32(2), le32(3), le32(4)})),
	        "error while reading cmd from packet", false},
	    {"short size", packet_bytes(2, {}, 1, 5), "has wrong size (5)", true},
	    {"oversized", packet_bytes(2, {}, 1, 9000), "has wrong size (9000)", true},
	    {"newer version", packet_bytes(2, join({le32(0), nick}), 2), "remove client socket", true},
	};
	for (const auto &[what, bytes, logged, closes] : cases) {
		SCOPED_TRACE(what);
		const int sock = connect_loopback(server.port);
		ASSERT_GE(sock, 0);
		log_capture_t capture;
		ASSERT_EQ(write(sock, bytes.data(), bytes.size()), ssize_t(bytes.size()));
		// A good packet follows on the same connection: a join, which a connection that has not joined may send.
		const std::vector<uint8> good = packet_bytes(4, join({le32(0), nick, le32(0), {0}}));
		ASSERT_EQ(write(sock, good.data(), good.size()), ssize_t(good.size()));
		// A dropped packet gives no command, so the first one to come is the join behind it. Where
		// the connection closes, the polls run out and the result is null.
		std::unique_ptr<network_command_t> cmd = poll_command();
		EXPECT_THAT(capture.text(), HasSubstr(logged));
		if (closes) {
			EXPECT_EQ(cmd, nullptr);
			char byte;
			// An orderly close gives 0. A close with unread bytes still queued, as the good packet
			// may be, can arrive as a reset and give -1, so both count as closed.
			EXPECT_LE(recv(sock, &byte, 1, 0), 0) << "the server closed the connection";
		}
		else {
			ASSERT_NE(cmd, nullptr);
			EXPECT_EQ(cmd->get_id(), network_command_t::NWC_JOIN);
			EXPECT_EQ(static_cast<nwc_nick_t *>(cmd.get())->nickname, "Bob");
		}
		close(sock);
		network_reset_server();
	}
}

TEST_F(ServerInputTest, CommandsOfOneBurstComeOneByOneAndLocalOnesToo)
{
	const int sock = connect_loopback(server.port);
	std::vector<uint8> burst;
	for (const char *name : {"A", "B", "C"}) {
		// The payload is 4 + 3 + 4 + 1 = 12 bytes, so each packet has 18 and the burst 54, written
		// at once. The server has to find the borders by the sizes alone.
		const std::vector<uint8> p = packet_bytes(4, join({le32(0), {1, 0, uint8(name[0])}, le32(0), {0}}));
		burst.insert(burst.end(), p.begin(), p.end());
	}
	ASSERT_EQ(write(sock, burst.data(), burst.size()), ssize_t(burst.size()));
	std::string names;
	for (int i = 0; i < 3; i++) {
		std::unique_ptr<network_command_t> cmd = poll_command();
		ASSERT_NE(cmd, nullptr);
		names += static_cast<nwc_nick_t *>(cmd.get())->nickname.c_str();
	}
	// Joining the names in order of arrival shows a lost, doubled or swapped command alike.
	EXPECT_EQ(names, "ABC");
	// What the server sends to itself comes out with the server's own client id 0.
	network_send_all(new nwc_step_t(7, 8), false);
	std::unique_ptr<network_command_t> own(network_check_activity(nullptr, 0));
	ASSERT_NE(own, nullptr);
	EXPECT_EQ(socket_list_t::get_client_id(own->get_sender()), 0u);
	close(sock);
}

TEST(NetworkCommand, WrittenOnceAndReadBack)
{
	tool_t road(0x1005);
	road.default_param = "road";
	nwc_tool_t cmd(nullptr, &road, koord3d(3, -4, 5), 0, 0, false);
	cmd.plnr = 2;
	cmd.custom_data[0] = 42;
	cmd.custom_data_size = 1;
	cmd.prepare_to_send();
	// Later changes do not reach the packet.
	cmd.tool_id = 0x1006;
	std::unique_ptr<packet_t> copy(cmd.copy_packet());
	ASSERT_NE(copy, nullptr);
	// Turn the written bytes into a received packet through a socket pair.
	int fd[2];
	ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
	copy->send(fd[0], true);
	auto *in = new packet_t(fd[1]);
	// A stream may hand over the packet in pieces, so one recv need not complete it; the bound
	// keeps a broken packet from looping forever.
	for (int i = 0; i < 10 && !in->is_ready(); i++) {
		in->recv();
	}
	std::unique_ptr<network_command_t> back(network_command_t::read_from_packet(in));
	close(fd[0]);
	close(fd[1]);
	ASSERT_NE(back, nullptr);
	const auto *tool = static_cast<const nwc_tool_t *>(back.get());
	EXPECT_EQ(tool->tool_id, 0x1005);
	EXPECT_EQ(tool->pos, koord3d(3, -4, 5));
	EXPECT_EQ(tool->defpar, "road");
	EXPECT_EQ(tool->plnr, 2);
	EXPECT_EQ(tool->custom_data_size, 1);
	EXPECT_EQ(tool->custom_data[0], 42);
}

TEST(NetworkCommand, MapCountersKeepTheNewestSeven)
{
	// The counters are static and outlive a test, so they are cleared before and after.
	nwc_ready_t::clear_map_counters();
	for (uint32 i = 1; i <= 8; i++) {
		nwc_ready_t::append_map_counter(i);
	}
	// Newest first: the eighth append pushes out 1, the oldest.
	EXPECT_THAT(nwc_ready_t::all_map_counters, ElementsAre(8, 7, 6, 5, 4, 3, 2));
	nwc_ready_t::clear_map_counters();
}

} // namespace
