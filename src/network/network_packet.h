// One message of the game protocol on a TCP connection, and the raw socket primitives beneath it.
#pragma once

#include <memory>
#include <vector>

#include "network/memory_rw.h"
#include "veltypes.h"

/// The bytes of a packet, a base so that they exist before the stream over them.
struct packet_storage_t {
	std::vector<char> data;
};

/// A packet: a six-byte header (size, version, id) and a command's fields. Received a few bytes at a time and sent
/// from queues, so that the main loop never waits on a slow peer.
class packet_t : private packet_storage_t, public memory_rw_t {
public:
	static constexpr uint16 MAX_PACKET_SIZE = 8192;
	static constexpr uint16 HEADER_SIZE = 6;
	static constexpr uint16 VERSION = 1;

	/// For sending: the write position stands behind the room for the header.
	packet_t();
	/// For receiving from the socket; failed from the start without one. Holds only the header until the header
	/// has told the size.
	explicit packet_t(int sock);
	/// For sending a copy: the source's header room and payload as written so far.
	packet_t(const packet_t &other);
	packet_t &operator=(const packet_t &) = delete;

	/// Bytes that go out as they are, without a header: a file after its announcing command.
	static std::unique_ptr<packet_t> raw(const char *bytes, uint16 length);

	void rdwr_header();
	/// Takes what the socket has now, without waiting.
	void recv();
	/// Sends the rest; blocking waits up to 250 ms whenever the socket is full.
	void send(int sock, bool blocking);
	/// Marks the packet as the server's own: its socket becomes that of entry 0 of the socket list.
	void sent_by_server();

	bool has_failed() const { return error || is_overflow(); }
	bool is_ready() const { return ready; }
	/// Some bytes of a received packet are in, but not all.
	bool is_partial() const { return !ready && count > 0; }
	uint16 get_id() const { return id; }
	void set_id(uint16 new_id) { id = new_id; }
	uint16 get_version() const { return version; }
	uint16 get_size() const { return size; }
	/// What is still to go out of a packet being sent.
	uint32 get_unsent() const;
	/// The bytes the packet holds in memory.
	uint32 get_capacity() const { return uint32(data.size()); }
	int get_sender() const { return sock; }
	/// A reader that finds a field no client may send refuses the packet this way.
	void set_error() { error = true; }

	/// Not counted against the bound of the send queue that holds it: a piece of the game file to a joiner.
	bool unbounded = false;

private:
	uint16 size = 0, version = VERSION, id = 0;
	int sock = -1;
	bool error = false, ready = false;
	uint16 count = 0;
};

/// Sends length bytes; sent counts what went out. With a time-out of 0 or less, a full socket ends it with success.
bool network_send_data(int sock, const char *data, uint16 length, uint16 &sent, int timeout_ms);
/// Receives up to length bytes; nothing more arriving within the time-out is success, a closed peer is failure.
bool network_receive_data(int sock, void *data, uint16 length, uint16 &received, int timeout_ms);
/// Closes the socket and forgets it where a join or a pak set comparison waits on it; -1 does nothing.
void network_close_socket(int sock);
void network_set_socket_nodelay(int sock);
/// Waits until the socket can be read (or written); false after the time-out or for a socket select cannot watch.
bool network_wait_socket(int sock, bool for_write, int timeout_ms);
