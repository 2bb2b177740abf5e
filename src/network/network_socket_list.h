// The table of every socket of network play, and the peers' addresses.
#pragma once

#include <sys/select.h>

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "network/network_packet.h"
#include "utils/plainstring.h"
#include "veltypes.h"

class network_command_t;

/// An IPv4 address with a mask, as the ban list and the client list hold them.
class net_address_t {
public:
	explicit net_address_t(uint32 ip = 0, uint32 mask = 0xFFFFFFFFu);
	/// Parses a dotted address; fewer parts give a range ("192.168" is 192.168.0.0/255.255.0.0).
	explicit net_address_t(const char *text);

	/// Whether a lies in this range; a's own mask plays no part.
	bool matches(const net_address_t &a) const { return ((a.ip ^ ip) & mask) == 0; }
	const char *get_str() const { return text; }
	/// ip and mask, 8 bytes.
	void rdwr(memory_rw_t *packet);

	uint32 ip, mask;

private:
	void init_ipstr();
	char text[16] = {};
};

/// A list of addresses with its wire form: a count, then ip and mask of each.
class address_list_t : public std::vector<net_address_t> {
public:
	bool contains(const net_address_t &a) const;
	void rdwr(memory_rw_t *packet);
};

/// The server's ban list, consulted for every new connection.
inline address_list_t blacklist;
/// The bans of peers that the ban list cannot name, by peer key: the /64 networks of IPv6 clients.
inline std::vector<uint64> banned_networks;
/// Whether a new connection from the peer is refused: an IPv4 address on the ban list, or a banned IPv6 network.
bool network_is_banned(uint64 peer_key, uint32 ip);

/// One connection, or one listening socket.
class socket_info_t {
public:
	enum : uint8 { inactive = 0, server = 1, connected = 2, playing = 3, has_left = 4, admin = 5 };

	socket_info_t() = default;
	socket_info_t(const socket_info_t &) = delete;
	socket_info_t &operator=(const socket_info_t &) = delete;
	~socket_info_t() { reset(); }

	/// Drops the packets and closes the socket; a client that has left stays left.
	void reset();
	/// A complete command from this connection, or null; a failed packet removes the client.
	network_command_t *receive_nwc();
	/// Takes the packet; a failed one is deleted. On a server a bounded queue that the packet would overflow drops
	/// the client; the game file to a joiner is not bounded by it but by its deadline.
	void send_queue_append(packet_t *p, bool bounded = true);
	/// Sends without waiting what the socket takes; a failed send removes the client, and so does an empty queue
	/// after the last answer to a connection that only asked for information.
	void process_send_queue();
	/// The reason to drop this connection now, or null.
	const char *timed_out(uint32 now) const;
	/// Looks at what the kernel still holds for the peer: a send buffer of megabytes would hide a peer that stopped
	/// reading long after the send time-out.
	void watch_kernel_queue(uint32 now);
	bool is_active() const { return state != inactive; }
	bool is_player_unlocked(uint8 player_nr) const { return player_nr < 15 && (player_unlocked & (1u << player_nr)); }
	void rdwr(memory_rw_t *packet) { address.rdwr(packet); }

	net_address_t address = net_address_t(0, 0xFFFFFFFFu);
	plainstring nickname;
	std::unique_ptr<packet_t> packet;
	std::deque<std::unique_ptr<packet_t>> send_queue;
	uint8 state = inactive;
	int socket = -1;
	uint16 player_unlocked = 0;

	// A server's accounts of what the connection costs it; times are network_time_ms().
	/// Who the peer is for the limits per address: its IPv4 address, or for IPv6, whose addresses do not fit
	/// the address field, its /64 network.
	uint64 peer_key = 0;
	/// When a byte last arrived (or the connection was made), and when the packet under way began.
	uint32 last_received = 0, packet_started = 0;
	/// When the connection was made, and whether a command has come on it since.
	uint32 connected_at = 0;
	bool has_asked = false;
	/// The bytes of the send queue but the game file's, and when it last took bytes or became non-empty.
	uint32 queued_bytes = 0, send_progress_at = 0;
	/// The bytes the kernel held for the peer when last looked at.
	uint32 kernel_held = 0;
	/// When the game file to this client must be out; 0 when none is going.
	uint32 transfer_deadline = 0;
	bool close_when_sent = false;
	/// Commands taken in this sync step.
	uint32 step_commands = 0;
	/// The commands per second a client may send, as thousandths of a command that fill up with the time: at most
	/// a second's worth, and beyond it what the client may have sent while the server did not look (rate_credit_ms,
	/// the last such absence). Set when the first command comes.
	uint64 rate_tokens = 0;
	uint32 rate_tokens_at = 0, rate_credit_ms = 0;
	bool rate_started = false;
	/// Wrong passwords so far, and the time before which the next attempt is not checked.
	uint32 auth_failures = 0, auth_retry_at = 0;
	/// Commands refused in the interval that began at refused_since.
	uint32 refused = 0, refused_since = 0;
};

/// Monotonic milliseconds, for the time-outs of the connections.
uint32 network_time_ms();
/// The clock of network_time_ms() when set; a test runs one of its own to force the timing.
inline uint32 (*network_clock)() = nullptr;

/// What a server logs about a peer: a refused connection, a dropped one, a command it did not take, a connection
/// that failed or that the peer closed.
enum class peer_log_t : uint8 { connection, drop, command, socket, count };

/// What a server remembers of one peer address across its connections.
struct address_record_t {
	/// The last join or game information request.
	uint32 last_request = 0;
	bool has_requested = false;
	uint32 auth_failures = 0;
	/// Until then no password from the address is checked.
	uint32 auth_locked_until = 0;
};

/// The records of the addresses a server has heard from; bounded, the oldest forgotten first.
class address_records_t {
public:
	static constexpr size_t MAX_RECORDS = 4096;
	static address_record_t &get(uint64 peer_key);
	static void clear() { records.clear(); }

private:
	static inline std::map<uint64, address_record_t> records;
	/// Addresses in the order they were first seen, for forgetting.
	static inline std::deque<uint64> order;
};

/// A warning about the peer, of which a few per address and kind are logged in an interval, so that a hostile peer
/// cannot fill the log; the first line of the next interval counts those held back.
[[gnu::format(printf, 3, 4)]] void network_log_peer(uint64 peer_key, peer_log_t kind, const char *format, ...);
/// A command of the client that this machine does not take, logged as network_log_peer() logs the peer's lines. A
/// server drops a connection that keeps sending such commands.
[[gnu::format(printf, 2, 3)]] void network_refuse_command(uint32 client, const char *format, ...);
/// Who is at the far end of a socket for network_log_peer(): the key of its entry in the socket list, else of the
/// address it is connected to; 0 when it has none.
uint64 network_socket_peer(int sock);
/// A new game or server: every peer's lines are logged again.
void network_forget_peer_logs();

/// Listening sockets first, client connections behind them. A connection's index is its client id and never changes
/// meaning: entries are only reset, never removed.
class socket_list_t {
public:
	static inline std::vector<std::unique_ptr<socket_info_t>> list;
	static inline uint32 server_sockets = 0;
	/// Entries in the connected state.
	static inline uint32 connected_clients = 0;
	/// Entries in the playing state.
	static inline uint32 playing_clients = 0;

	static uint32 get_playing_clients() { return playing_clients; }
	static uint32 get_count() { return uint32(list.size()); }
	static socket_info_t &get_client(uint32 client_id);

	static void reset();
	static void reset_clients();
	static void book_state_change(uint8 state, sint32 delta);
	static void change_state(uint32 client_id, uint8 new_state);
	static void add_server(int sock);
	static void add_client(int sock, uint32 ip = 0);
	/// Playing clients of a server become left, others free. False when no entry holds the socket.
	static bool remove_client(int sock);
	static bool has_client(int sock);
	/// The list's length when no entry in use holds the socket.
	static uint32 get_client_id(int sock);
	/// Changes bit player_nr of every playing entry but except_client, and tells each changed one.
	static void unlock_player_all(uint8 player_nr, bool unlock, uint32 except_client);
	/// Queues a copy of the command's packet to every qualifying client; player_nr 15 or more takes all.
	static void send_all(network_command_t *cmd, bool only_game_clients, uint8 player_nr = 255);
	/// Adds every socket in use to the set; the highest socket + 1, or 1.
	static int fill_set(fd_set *set);
	/// Entries in use that are connections, not listening sockets: in all, or from one address.
	static uint32 count_connections();
	static uint32 count_connections(uint64 peer_key);
	/// The connection that gives way to a new one when all are taken: the oldest that has not joined, one that has
	/// asked nothing first; never a join under way. The list's length when there is none.
	static uint32 find_giving_way();
	/// Drops every connection that a time-out says to drop, with a log line each. A time in which the server
	/// itself did not look (a step that took long) counts against no peer.
	static void drop_timed_out(uint32 now);
	/// A new sync step: every client may send its commands again.
	static void new_step();
	/// The server did not look at the sockets for this long: what waited meanwhile counts against no client's rate.
	static void credit_absence(uint32 absent_ms);
	/// The next socket of the range in the set from position on, or -1.
	static int fd_isset(const fd_set *set, bool server_range, uint32 &position);
	/// The client list record: the count, every state, and address of the playing ones.
	static void rdwr(memory_rw_t *packet, std::vector<std::unique_ptr<socket_info_t>> *l);
};
