/*
 * Drives packet_t over local socket pairs and checks how it receives, sends and fails. In most
 * tests raw bytes or a second packet work one end while the packet under test works the other, so
 * partial headers, full buffers and closed peers can be produced at will. A packet passes through
 * repeated recv() or send() calls until is_ready() or has_failed() tells that it is done, and its
 * fields are read only after that.
 */
#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "network/network_packet.h"
#include "network/network_socket_list.h"
#include "support/test_support.h"

using namespace testing;

namespace {

/// Two connected stream sockets.
struct socket_pair_t {
	socket_pair_t() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0); }
	~socket_pair_t()
	{
		// A test that closes an end itself sets it to -1, so that this does not close a descriptor
		// number that has been reused meanwhile.
		close(fd[0]);
		close(fd[1]);
	}
	void write(const std::vector<uint8> &bytes) const
	{
		ASSERT_EQ(::write(fd[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
	}
	int fd[2] = {-1, -1};
};

// Three 16-bit fields, low byte first: a size of 8193, or 0x2001, becomes the bytes 01 20.
std::vector<uint8> header(uint16 size, uint16 version, uint16 id)
{
	return {uint8(size), uint8(size >> 8), uint8(version), uint8(version >> 8), uint8(id), uint8(id >> 8)};
}

TEST(Packet, AReceivedPacketHoldsTheBytesItsHeaderAnnouncesAndNoMore)
{
	// Until the six header bytes are in, the capacity is just those six; afterwards it is the
	// announced size. With 3 of 20 bytes it is 6, with 10 of 20 it is 20, though the body is still
	// incomplete.
	const struct {
		uint16 size;
		size_t arrives;
		uint32 holds;
	} cases[] = {
	    {0, 0, 6},
	    {20, 3, 6},
	    {20, 10, 20},
	    {20, 20, 20},
	    {8192, 6, 8192},
	};
	for (const auto &[size, arrives, holds] : cases) {
		SCOPED_TRACE(testing::Message() << size << " bytes, " << arrives << " of them in");
		socket_pair_t pair;
		std::vector<uint8> bytes = header(size, 1, 2);
		// The packet is built whole and then cut to what arrives: for 8192 and 6 that leaves the
		// header alone.
		bytes.resize(std::max<size_t>(size, 6), 'b');
		bytes.resize(arrives);
		if (!bytes.empty()) {
			pair.write(bytes);
		}
		packet_t in(pair.fd[0]);
		in.recv();
		EXPECT_EQ(in.get_capacity(), holds);
		EXPECT_EQ(in.is_ready(), arrives == size && size > 0);
		EXPECT_EQ(in.is_partial(), arrives > 0 && arrives < size);
	}
}

TEST(Packet, HeaderInPiecesThenTheBodyOfTheSameBurst)
{
	socket_pair_t pair;
	packet_t p(pair.fd[0]);
	std::vector<uint8> bytes = header(10, 1, 7);
	bytes.insert(bytes.end(), {1, 2, 3, 4});
	// Two of the six header bytes must neither complete the packet nor count as an error. The
	// other eight then bring the rest of the header and the four bytes of body together.
	pair.write({bytes.begin(), bytes.begin() + 2});
	p.recv();
	EXPECT_FALSE(p.is_ready());
	EXPECT_FALSE(p.has_failed());
	pair.write({bytes.begin() + 2, bytes.end()});
	p.recv();
	ASSERT_TRUE(p.is_ready());
	EXPECT_EQ(p.get_id(), 7);
	uint32 value = 0;
	p.rdwr_long(value);
	EXPECT_EQ(value, 0x04030201u);
	EXPECT_FALSE(p.has_failed());
	// The packet holds no more than its size: one more field overflows.
	uint8 extra = 0;
	p.rdwr_byte(extra);
	EXPECT_TRUE(p.has_failed());
}

TEST(Packet, BadHeadersFail)
{
	const struct {
		uint16 size, version;
		// Size 5 is less than a header and 8193 one above the largest packet. Size 6 is a header
		// without a body, so it is ready at once with version 0 or 1, while version 2 is refused.
		bool fails;
	} cases[] = {{5, 1, true}, {8193, 1, true}, {6, 2, true}, {6, 1, false}, {6, 0, false}};
	for (const auto &[size, version, fails] : cases) {
		SCOPED_TRACE(testing::Message() << "size " << size << " version " << version);
		socket_pair_t pair;
		log_capture_t capture;
		packet_t p(pair.fd[0]);
		pair.write(header(size, version, 8));
		p.recv();
		EXPECT_EQ(p.has_failed(), fails);
		EXPECT_EQ(p.is_ready(), !fails);
		if (size != 6) {
			EXPECT_THAT(capture.text(), HasSubstr("has wrong size (" + std::to_string(size) + ")"));
		}
	}
}

TEST(Packet, LargestPacketGoesThroughAndOneByteMoreIsNeverSent)
{
	socket_pair_t pair;
	// Nobody reads during the send, so buffers well above the packet's size are requested to let
	// it through in one call.
	int size = 1 << 16;
	setsockopt(pair.fd[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
	setsockopt(pair.fd[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
	packet_t out;
	std::vector<char> payload(packet_t::MAX_PACKET_SIZE - packet_t::HEADER_SIZE, 'x');
	out.rdwr(payload.data(), uint32(payload.size()));
	out.set_id(9);
	out.send(pair.fd[0], true);
	ASSERT_TRUE(out.is_ready());
	packet_t in(pair.fd[1]);
	for (int i = 0; i < 100 && !in.is_ready() && !in.has_failed(); i++) {
		in.recv();
	}
	EXPECT_TRUE(in.is_ready());
	EXPECT_EQ(in.get_size(), packet_t::MAX_PACKET_SIZE);

	packet_t too_big;
	payload.push_back('y');
	too_big.rdwr(payload.data(), uint32(payload.size()));
	EXPECT_TRUE(too_big.has_failed());
	too_big.send(pair.fd[0], true);
	EXPECT_FALSE(too_big.is_ready());
	char byte;
	// The first packet has been read completely, so any byte found here would come from the
	// oversized one.
	EXPECT_EQ(recv(pair.fd[1], &byte, 1, MSG_DONTWAIT), -1);
}

TEST(Packet, FullSocketTakesPartNowAndTheRestLater)
{
	socket_pair_t pair;
	fcntl(pair.fd[0], F_SETFL, O_NONBLOCK);
	// Fill the socket first, so that the packet finds it full.
	std::vector<char> junk(1024, 'j');
	size_t filled = 0;
	// Counts the bytes the socket really took, as the last piece may be accepted only in part; -1
	// means that it is full.
	for (ssize_t n; (n = ::send(pair.fd[0], junk.data(), junk.size(), MSG_DONTWAIT)) > 0;) {
		filled += size_t(n);
	}
	packet_t out;
	std::vector<char> payload(8000, 'z');
	out.rdwr(payload.data(), uint32(payload.size()));
	out.send(pair.fd[0], false);
	ASSERT_FALSE(out.has_failed());
	ASSERT_FALSE(out.is_ready());
	packet_t in(pair.fd[1]);
	std::vector<char> drain(4096);
	for (int i = 0; i < 10000 && filled > 0; i++) {
		// Never takes more than the junk that is left, or it would swallow the start of the
		// packet: with 5000 bytes left it reads at most 4096, then at most the remaining 904.
		const ssize_t n = recv(pair.fd[1], drain.data(), std::min(drain.size(), filled), 0);
		ASSERT_GT(n, 0);
		filled -= size_t(n);
		out.send(pair.fd[0], false);
	}
	for (int i = 0; i < 1000 && !(out.is_ready() && in.is_ready()); i++) {
		in.recv();
		out.send(pair.fd[0], false);
	}
	ASSERT_TRUE(out.is_ready());
	ASSERT_TRUE(in.is_ready());
	EXPECT_EQ(in.get_size(), 8006);
	uint8 first = 0;
	in.rdwr_byte(first);
	// A 'z' rather than a 'j' shows that the packet starts exactly where the junk ended.
	EXPECT_EQ(first, 'z');
}

TEST(Packet, ClosedPeerAndNoData)
{
	socket_pair_t pair;
	uint8 buffer[4];
	uint16 received = 99;
	// Nothing there within the time-out is no failure.
	EXPECT_TRUE(network_receive_data(pair.fd[0], buffer, 4, received, 0));
	// The 99 set before must be overwritten, even though nothing arrived.
	EXPECT_EQ(received, 0);
	close(pair.fd[1]);
	pair.fd[1] = -1;
	packet_t p(pair.fd[0]);
	p.recv();
	EXPECT_TRUE(p.has_failed());
	// A send into a closed connection fails instead of ending the program.
	socket_pair_t other;
	close(other.fd[1]);
	other.fd[1] = -1;
	packet_t out;
	out.send(other.fd[0], true);
	EXPECT_TRUE(out.has_failed());
}

TEST(Packet, SentByServerTakesEntryZero)
{
	socket_list_t::reset();
	packet_t p;
	p.sent_by_server();
	EXPECT_EQ(p.get_sender(), -1);
}

} // namespace
