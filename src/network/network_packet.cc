/*
 * Moves the packets of the game protocol over sockets piece by piece. In both directions size is
 * the whole length with the header and count the bytes already moved; a packet is ready once the
 * two meet. recv and send go on where their last call stopped, so they are called again until the
 * packet is ready or has failed. With a time-out of 0 the socket functions below them report a
 * full or silent socket as success with fewer bytes, and a broken connection as failure.
 */
#include "network/network_packet.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include "network/network_cmd.h"
#include "network/network_socket_list.h"
#include "utils/log.h"

packet_t::packet_t() :
    packet_storage_t{std::vector<char>(MAX_PACKET_SIZE)}, memory_rw_t(data.data(), MAX_PACKET_SIZE, true)
{
	set_position(HEADER_SIZE);
}

packet_t::packet_t(int sock) :
    packet_storage_t{std::vector<char>(HEADER_SIZE)}, memory_rw_t(data.data(), HEADER_SIZE, false), version(0),
    sock(sock), error(sock < 0)
{
}

// The copy ends at the source's write position, so it has to be made before the source is first
// sent: send moves that position back to the end of the header. size and count start at 0 again,
// so the copy writes its own header.
packet_t::packet_t(const packet_t &other) :
    packet_storage_t{std::vector<char>(other.data.begin(),
        other.data.begin() + std::min<uint32>(other.get_position(), uint32(other.data.size())))},
    memory_rw_t(data.data(), MAX_PACKET_SIZE, true), version(other.version), id(other.id), error(other.error),
    ready(other.ready)
{
	set_block(data.data(), uint32(data.size()));
	set_position(uint32(data.size()));
}

std::unique_ptr<packet_t> packet_t::raw(const char *bytes, uint16 length)
{
	auto p = std::make_unique<packet_t>(-1);
	p->data.assign(bytes, bytes + length);
	p->set_block(p->data.data(), length);
	// Without a socket the constructor marks the packet as failed, which is undone here. The size
	// set below keeps send from writing a header over the bytes.
	p->error = false;
	p->size = length;
	p->version = VERSION;
	// send takes a size of 0 for a header not yet written, so an empty piece must count as sent
	// from the start.
	if (length == 0) {
		p->ready = true;
	}
	return p;
}

uint32 packet_t::get_unsent() const
{
	if (ready) {
		return 0;
	}
	// Until the first send size is 0 and the write position stands in for it: 20 bytes of fields
	// give 26.
	return (size != 0 ? size : get_position()) - count;
}

void packet_t::rdwr_header()
{
	rdwr_short(size);
	rdwr_short(version);
	rdwr_short(id);
	if (version > VERSION) {
		error = true;
	}
}

void packet_t::recv()
{
	if (error || ready) {
		return;
	}
	if (count < HEADER_SIZE) {
		uint16 received = 0;
		if (!network_receive_data(sock, data.data() + count, HEADER_SIZE - count, received, 0)) {
			error = true;
		}
		count += received;
		if (count < HEADER_SIZE) {
			return;
		}
		set_position(0);
		set_size(HEADER_SIZE);
		rdwr_header();
		if (error) {
			return;
		}
		// The size includes the header, so a smaller one would make size - count negative below.
		// This comes before the resize, so that the peer's number cannot ask for more than
		// MAX_PACKET_SIZE.
		if (size < HEADER_SIZE || size > MAX_PACKET_SIZE) {
			network_log_peer(
			    network_socket_peer(sock), peer_log_t::socket, "packet from [%d] has wrong size (%d)", sock, size);
			error = true;
			return;
		}
		data.resize(size);
		data.shrink_to_fit();
		// The resize may have moved the bytes, so the stream needs the new address. Reading then
		// starts at the command's fields.
		set_block(data.data(), size);
		set_position(HEADER_SIZE);
	}
	if (count < size) {
		uint16 received = 0;
		if (!network_receive_data(sock, data.data() + count, size - count, received, 0)) {
			error = true;
		}
		count += received;
	}
	// A packet of six bytes has no fields and becomes ready in the call that completes its header.
	if (!error && count == size) {
		ready = true;
	}
}

void packet_t::send(int s, bool blocking)
{
	if (has_failed()) {
		return;
	}
	if (size == 0) {
		size = uint16(get_position());
		set_position(0);
		set_size(HEADER_SIZE);
		rdwr_header();
		if (error) {
			return;
		}
	}
	uint16 sent = 0;
	if (!network_send_data(s, data.data() + count, size - count, sent, blocking ? 250 : 0)) {
		network_log_peer(network_socket_peer(s), peer_log_t::socket, "error while sending to [%d]", s);
		error = true;
		return;
	}
	count += sent;
	if (count == size) {
		ready = true;
		dbg->message("packet_t::send", "sent %d bytes to socket[%d]; id=%d, size=%d", count, s, id, size);
	}
	else {
		dbg->message("packet_t::send", "sent %d bytes to socket[%d]; id=%d, size=%d, left=%d", count, s, id, size,
		    size - count);
	}
}

void packet_t::sent_by_server()
{
	sock = -1;
	if (!socket_list_t::list.empty() && socket_list_t::list[0]->state != socket_info_t::inactive) {
		sock = socket_list_t::list[0]->socket;
	}
}

bool network_wait_socket(int sock, bool for_write, int timeout_ms)
{
	// FD_SET with a number outside this range would write beyond the set.
	if (sock < 0 || sock >= FD_SETSIZE) {
		return false;
	}
	fd_set set;
	FD_ZERO(&set);
	FD_SET(sock, &set);
	// 1250 ms become 1 s and 250000 µs; a negative time-out only looks and returns.
	timeval tv = {std::max(timeout_ms, 0) / 1000, std::max(timeout_ms, 0) % 1000 * 1000};
	const int found = select(sock + 1, for_write ? nullptr : &set, for_write ? &set : nullptr, nullptr, &tv);
	return found > 0;
}

bool network_send_data(int sock, const char *data, uint16 length, uint16 &sent, int timeout_ms)
{
	sent = 0;
	while (sent < length) {
		// A closed peer gives an error here instead of the SIGPIPE signal, and a full socket gives
		// EAGAIN even if the socket is a blocking one.
		const ssize_t taken = ::send(sock, data + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
		if (taken == 0) {
			network_log_peer(network_socket_peer(sock), peer_log_t::socket,
			    "connection [%d] took nothing after %d of %d bytes", sock, sent, length);
			return false;
		}
		if (taken < 0) {
			if (errno != EAGAIN && errno != EWOULDBLOCK) {
				const int error = errno; // before the look at the peer
				network_log_peer(network_socket_peer(sock), peer_log_t::socket, "error \"%s\" while sending to [%d]",
				    strerror(error), sock);
				return false;
			}
			if (timeout_ms <= 0) {
				return true;
			}
			// The time-out starts anew at each wait, so a peer that takes a little each time can
			// hold the call for longer.
			if (!network_wait_socket(sock, true, timeout_ms)) {
				network_log_peer(network_socket_peer(sock), peer_log_t::socket,
				    "socket [%d] did not take data within %d ms", sock, timeout_ms);
				return false;
			}
			continue;
		}
		sent += uint16(taken);
	}
	return true;
}

bool network_receive_data(int sock, void *data, uint16 length, uint16 &received, int timeout_ms)
{
	received = 0;
	char *bytes = static_cast<char *>(data);
	while (received < length) {
		if (!network_wait_socket(sock, false, timeout_ms)) {
			return true;
		}
		const ssize_t got = ::recv(sock, bytes + received, length - received, MSG_DONTWAIT);
		if (got == 0) {
			network_log_peer(network_socket_peer(sock), peer_log_t::socket, "connection [%d] already closed", sock);
			return false;
		}
		if (got < 0) {
			if (errno == EAGAIN || errno == EWOULDBLOCK) {
				return true;
			}
			const int error = errno; // before the look at the peer
			network_log_peer(
			    network_socket_peer(sock), peer_log_t::socket, "error %d while receiving from [%d]", error, sock);
			return false;
		}
		received += uint16(got);
	}
	return true;
}

void network_close_socket(int sock)
{
	if (sock < 0) {
		return;
	}
	close(sock);
	// The system may give the same number to the next socket, which would then pass for the one
	// waited on.
	if (sock == nwc_join_t::pending_join_client) {
		nwc_join_t::pending_join_client = -1;
		dbg->message("network_close_socket()", "Close pending_join_client [%d]", nwc_join_t::pending_join_client);
	}
	if (sock == nwc_pakset_info_t::server_receiver) {
		nwc_pakset_info_t::server_receiver = -1;
	}
}

void network_set_socket_nodelay(int sock)
{
	const int on = 1;
	setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}
