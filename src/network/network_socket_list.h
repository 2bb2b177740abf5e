// The table of every socket of network play, and the peers' addresses.
#pragma once

#include <sys/select.h>

#include <deque>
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
	/// Takes the packet; a failed one is deleted.
	void send_queue_append(packet_t *p);
	/// Sends without waiting what the socket takes; a failed send removes the client.
	void process_send_queue();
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
};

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
	/// The next socket of the range in the set from position on, or -1.
	static int fd_isset(const fd_set *set, bool server_range, uint32 &position);
	/// The client list record: the count, every state, and address of the playing ones.
	static void rdwr(memory_rw_t *packet, std::vector<std::unique_ptr<socket_info_t>> *l);
};
