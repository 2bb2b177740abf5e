/*
 * Runs the sockets of a game server or client and turns what arrives into a queue of commands.
 * network_check_activity() waits for input, accepts connections, takes complete commands from
 * readable sockets and hands out the oldest one; network_process_send_queues() separately writes
 * out what waits in the send queues. On a server, an incoming command must suit the state of its
 * connection and keep within a rate before it is queued. Commands that the server issues itself
 * enter the same queue. The socket list must be set up first, by network_activate() or
 * network_init_server().
 */
#include "network/network.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <netdb.h>
#include <string>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "network/network_cmd.h"
#include "network/network_query.h"
#include "network/network_socket_list.h"
#include "utils/log.h"

namespace {

bool network_active = false;
uint32 client_id = 0;
/// Complete commands waiting to be executed; the queue owns them.
std::deque<std::unique_ptr<network_command_t>> received_command_queue;
// Backs the err pointer of network_open_address(), so a message lasts until the next failed
// attempt.
char error_text[256];

/// Resolves a name to stream addresses of any family; the caller frees the list.
addrinfo *resolve(const char *host, const char *service, bool passive)
{
	addrinfo hints = {};
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_STREAM;
	// With AI_PASSIVE, a null host resolves to the wildcard addresses, on which a server listens
	// on all interfaces.
	hints.ai_flags = passive ? AI_PASSIVE : 0;
	addrinfo *found = nullptr;
	const int result = getaddrinfo(host, service, &hints, &found);
	if (result != 0) {
		errno = 0;
		return nullptr;
	}
	return found;
}

// The address in digits, without a name lookup. An empty result makes network_init_server() skip
// the address.
std::string numeric_text(const addrinfo *a)
{
	char host[NI_MAXHOST] = {};
	const int result = getnameinfo(a->ai_addr, a->ai_addrlen, host, sizeof(host), nullptr, 0, NI_NUMERICHOST);
	if (result != 0) {
		dbg->warning("network_open_address", "Call to getnameinfo() failed with error: \"%s\"", gai_strerror(result));
		return {};
	}
	return host;
}

/// The peer's IPv4 address with the first octet on top; 0 for other families.
uint32 peer_ip(const sockaddr_storage &peer)
{
	if (peer.ss_family == AF_INET) {
		return ntohl(reinterpret_cast<const sockaddr_in &>(peer).sin_addr.s_addr);
	}
	if (peer.ss_family == AF_INET6) {
		const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(peer).sin6_addr;
		// An IPv4 peer seen through an IPv6 socket gets the same value as through an IPv4 one.
		if (IN6_IS_ADDR_V4MAPPED(&v6)) {
			return uint32(v6.s6_addr[12]) << 24 | uint32(v6.s6_addr[13]) << 16 | uint32(v6.s6_addr[14]) << 8 |
			       v6.s6_addr[15];
		}
	}
	return 0;
}

/// The peer for the limits per address: the IPv4 address, or the /64 network of an IPv6 one, which one host
/// usually has whole. Its top bit set keeps it apart from every IPv4 address.
uint64 peer_key(const sockaddr_storage &peer)
{
	if (peer.ss_family == AF_INET6) {
		const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(peer).sin6_addr;
		if (!IN6_IS_ADDR_V4MAPPED(&v6)) {
			uint64 network = 0;
			for (int i = 0; i < 8; i++) {
				network = network << 8 | v6.s6_addr[i];
			}
			return network | 1ull << 63;
		}
	}
	return peer_ip(peer);
}

void clear_received_commands()
{
	received_command_queue.clear();
}

void accept_clients(const fd_set &set)
{
	uint32 position = 0;
	for (int sock; (sock = socket_list_t::fd_isset(&set, true, position)) != -1;) {
		sockaddr_storage peer = {};
		socklen_t length = sizeof(peer);
		const int client = accept(sock, reinterpret_cast<sockaddr *>(&peer), &length);
		if (client < 0) {
			continue;
		}
		if (client >= FD_SETSIZE) {
			// Beyond what the waits can watch.
			network_log_peer(peer_key(peer), peer_log_t::connection, "refused connection: socket %d is too high",
			    client);
			network_close_socket(client);
			continue;
		}
		const uint32 ip = peer_ip(peer);
		const uint64 key = peer_key(peer);
		// Comes before the limits, so that a banned peer cannot push out another client.
		if (network_is_banned(key, ip)) {
			network_close_socket(client);
			continue;
		}
		// Room is made only for an address that is below its own limit. Otherwise an old client
		// would be dropped for a newcomer that the next check refuses anyway.
		if (socket_list_t::count_connections(key) < env_t::server_max_connections_per_address &&
		    socket_list_t::count_connections() >= env_t::server_max_connections) {
			// Connections that only take a place must not keep players out.
			if (const uint32 old = socket_list_t::find_giving_way(); old < socket_list_t::get_count()) {
				socket_info_t &entry = socket_list_t::get_client(old);
				network_log_peer(entry.peer_key, peer_log_t::drop,
				    "dropping client %u [%d] from %s: it gives way to a new one", old, entry.socket,
				    entry.address.get_str());
				socket_list_t::remove_client(entry.socket);
			}
		}
		// The total is checked again because there may have been no client to give way.
		if (socket_list_t::count_connections() >= env_t::server_max_connections ||
		    socket_list_t::count_connections(key) >= env_t::server_max_connections_per_address) {
			network_log_peer(key, peer_log_t::connection, "refused connection from %s: too many connections",
			    net_address_t(ip, 0).get_str());
			network_close_socket(client);
			continue;
		}
		dbg->message("network_check_activity", "Accepted connection from: %s.", net_address_t(ip, 0).get_str());
		socket_list_t::add_client(client, ip);
		// add_client() is given only the IPv4 address, so the key that identifies the peer in logs
		// is stored here.
		if (const uint32 id = socket_list_t::get_client_id(client); id < socket_list_t::get_count()) {
			socket_list_t::get_client(id).peer_key = key;
		}
	}
}

/// Commands one connection may deliver in one look at the sockets. A client machine takes one at a time from its
/// server, because a game file may follow the packet that announces it.
uint32 receive_budget(const socket_info_t &entry)
{
	if (!env_t::server) {
		return 1;
	}
	// A connection that waits for its answer to go out before it closes has said all it may.
	if (entry.close_when_sent || received_command_queue.size() >= env_t::server_command_queue) {
		return 0;
	}
	// The minimum keeps the unsigned difference from wrapping: with a limit of 10, 4 commands
	// taken leave 6, and 12 leave 0.
	return env_t::server_commands_per_step - std::min(entry.step_commands, env_t::server_commands_per_step);
}

/// Counts the command against the client's rates; false when the client floods and was dropped.
bool count_command(socket_info_t &entry, uint32 client, uint32 now)
{
	entry.step_commands++;
	// A token bucket in thousandths of a command: each millisecond adds `rate` tokens and each
	// command costs 1000. At a rate of 20, the starting 20000 tokens allow 20 commands at once,
	// and after that one every 50 ms.
	const uint64 rate = env_t::server_commands_per_second, second = rate * 1000;
	if (!entry.rate_started) {
		entry.rate_started = true;
		entry.rate_tokens = second;
		entry.rate_tokens_at = now;
	}
	// One second's worth plus the credited absence: a rate of 20 with 500 ms of credit gives 20000
	// + 10000, enough for 30 commands.
	const uint64 bound = second + uint64(entry.rate_credit_ms) * rate;
	// The signed difference survives the wrap of the millisecond counter, and a `now` older than
	// the last refill counts as 0 instead of as a huge time.
	const uint32 elapsed = uint32(std::max<sint32>(sint32(now - entry.rate_tokens_at), 0));
	// The outer maximum keeps a refill from taking tokens away when the bound is lower than what
	// is already there.
	entry.rate_tokens = std::max(entry.rate_tokens, std::min(bound, entry.rate_tokens + uint64(elapsed) * rate));
	entry.rate_tokens_at = now;
	if (entry.rate_tokens <= second) {
		// What waited during the absence has come.
		entry.rate_credit_ms = 0;
	}
	if (entry.rate_tokens < 1000) {
		network_log_peer(entry.peer_key, peer_log_t::drop,
		    "dropping client %u [%d] from %s: more than %u commands in a second", client, entry.socket,
		    entry.address.get_str(), env_t::server_commands_per_second);
		socket_list_t::remove_client(entry.socket);
		return false;
	}
	entry.rate_tokens -= 1000;
	return true;
}

/// When the server last looked at the sockets, for the time it was away from them (a long step, a join's save).
uint32 last_look = 0;
// False until the first wait after network_init_server(), so that the time before it is not
// credited as an absence.
bool has_looked = false;

// Credits the clients for the time in which their commands piled up unread, since the backlog
// would otherwise look like flooding. The time runs from the end of the last wait: a gap of 250 ms
// is credited whole, one of 100 ms not at all.
void note_absence(uint32 now)
{
	// A pass of the main loop comes back within a few milliseconds; a step of a large map takes tens.
	constexpr uint32 ABSENT_MS = 100;
	const uint32 absent = has_looked ? now - last_look : 0;
	if (env_t::server && sint32(absent) > sint32(ABSENT_MS)) {
		socket_list_t::credit_absence(absent);
	}
}

/// Takes the complete commands of one readable connection, as many as its budget allows.
void receive_from(uint32 client)
{
	socket_info_t &entry = socket_list_t::get_client(client);
	const uint32 now = network_time_ms();
	// The budget is fixed before the first read, so receiving can take the queue past
	// server_command_queue by less than one connection's share for a step. The next connection
	// then gets a budget of 0.
	for (uint32 budget = receive_budget(entry); budget > 0 && entry.socket >= 0; budget--) {
		// Copied before the read, so that the command is judged by the state in which the
		// connection was when the read began.
		const int sock = entry.socket;
		const uint8 state = entry.state;
		std::unique_ptr<network_command_t> cmd(entry.receive_nwc());
		if (!cmd) {
			// Nothing waits any more: what came during an absence has all been taken.
			entry.rate_credit_ms = 0;
			// With the credit gone, the tokens saved up beyond one second's worth have to go as
			// well.
			entry.rate_tokens = std::min<uint64>(entry.rate_tokens, uint64(env_t::server_commands_per_second) * 1000);
			return;
		}
		if (env_t::server) {
			// Checked on arrival, before the command costs tokens or takes a place in the queue. A
			// client machine skips this and the rate, and queues whatever its server sends.
			if (!network_command_allowed(state, cmd->get_id())) {
				network_log_peer(entry.peer_key, peer_log_t::drop,
				    "dropping client %u [%d] from %s: %s not allowed in state %u", client, sock,
				    entry.address.get_str(), cmd->get_name(), state);
				socket_list_t::remove_client(sock);
				return;
			}
			if (!count_command(entry, client, now)) {
				return;
			}
			entry.has_asked = true;
		}
		dbg->message("network_check_activity()", "received cmd id=%d %s from socket[%d]", cmd->get_id(),
		    cmd->get_name(), sock);
		received_command_queue.push_back(std::move(cmd));
	}
}

} // namespace

// Prefers the key stored in the socket list and asks the system only about a socket that is not
// listed. A negative socket or a failed getpeername() gives 0.
uint64 network_socket_peer(int sock)
{
	if (const uint32 client = socket_list_t::get_client_id(sock); client < socket_list_t::get_count()) {
		return socket_list_t::get_client(client).peer_key;
	}
	sockaddr_storage peer = {};
	socklen_t length = sizeof(peer);
	return sock >= 0 && getpeername(sock, reinterpret_cast<sockaddr *>(&peer), &length) == 0 ? peer_key(peer) : 0;
}

// A list of what is permitted: an id or state not named here is refused, and receive_from() then
// drops the client. NWC_TOOL, for example, passes while playing but costs a merely connected
// client its connection. A new command that clients send to the server needs an entry here.
bool network_command_allowed(uint8 state, uint16 id)
{
	switch (state) {
	case socket_info_t::connected:
		// Like the game description, the pak set comparison is a question before joining; an operator logs in.
		return id == network_command_t::NWC_GAMEINFO || id == network_command_t::NWC_JOIN ||
		       id == network_command_t::NWC_PAKSETINFO || id == network_command_t::NWC_SERVICE;
	case socket_info_t::playing:
		return id == network_command_t::NWC_NICK || id == network_command_t::NWC_CHAT ||
		       id == network_command_t::NWC_READY || id == network_command_t::NWC_TOOL ||
		       id == network_command_t::NWC_AUTH_PLAYER || id == network_command_t::NWC_CHG_PLAYER ||
		       id == network_command_t::NWC_SERVICE || id == network_command_t::NWC_SCENARIO;
	// An administrator's connection takes no part in the game.
	case socket_info_t::admin: return id == network_command_t::NWC_SERVICE;
	default: return false;
	}
}

void network_set_client_id(uint32 id)
{
	client_id = id;
}

uint32 network_get_client_id()
{
	return client_id;
}

bool network_is_active()
{
	return network_active;
}

// The socket list is reset only on the change from inactive to active, so a repeated call keeps
// the existing connections.
void network_activate()
{
	if (!network_active) {
		socket_list_t::reset();
	}
	network_active = true;
}

// Blocks until the connector is done. Success returns the socket and leaves err null; failure
// returns a negative number and points err at a static text, which may be empty.
int network_open_address(const char *address, const char *&err)
{
	err = nullptr;
	network_activate();
	// Each address of the server gets its bounded time; a peer that never answers does not hold the game for the
	// minutes the system would wait.
	network_connector_t connector(address);
	while (connector.step(100)) {
	}
	const int sock = connector.take_socket();
	if (sock < 0) {
		// The connector and its text end with this function, hence the copy; a long message is cut
		// to 255 characters.
		snprintf(error_text, sizeof(error_text), "%s", connector.get_error() ? connector.get_error() : "");
		err = error_text;
	}
	return sock;
}

// Opens a listening socket for each usable address behind the env_t::listen entries, then clears
// what was remembered of earlier clients. An address whose socket cannot be created is skipped
// with a warning, while a failed bind() or listen() is fatal.
bool network_init_server(int port)
{
	if (port == 0) {
		dbg->fatal("network_init_server()", "Cannot host on port 0!");
	}
	if (!network_active) {
		socket_list_t::reset();
	}
	network_active = true;
	// Also applies when the network was already active: sockets of an earlier session must not
	// stay beside the new listeners.
	socket_list_t::reset();
	const std::string service = std::to_string(port);
	for (const std::string &name : env_t::listen) {
		dbg->message("network_init_server()", "Preparing to bind address: \"%s\"", name.c_str());
		addrinfo *found = resolve(name.empty() ? nullptr : name.c_str(), service.c_str(), true);
		if (!found) {
			dbg->fatal("network_init_server()",
			    "Call to getaddrinfo() failed for: \"%s\", error was: \"%s\" - check listen directive in veluconf.tab!",
			    name.c_str(), "cannot resolve");
		}
		dbg->message("network_init_server()", "Attempting to bind listening sockets for: \"%s\"\n", name.c_str());
		for (addrinfo *a = found; a; a = a->ai_next) {
			const std::string text = numeric_text(a);
			if (text.empty()) {
				continue;
			}
			dbg->message("network_init_server()", "Potential bind address: %s", text.c_str());
			const int sock = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
			if (sock < 0) {
				dbg->warning("network_init_server()", "Could not create socket! Error: \"%s\"", strerror(errno));
				continue;
			}
			const int on = 1;
			// Without this option an IPv6 wildcard socket can claim the IPv4 side of the port too,
			// and binding the IPv4 wildcard address to the same port would then fail.
			if (a->ai_family == AF_INET6 && setsockopt(sock, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on)) != 0) {
				dbg->warning("network_init_server()",
				    "Call to setsockopt(IPV6_V6ONLY) failed for: \"%s\", error was: \"%s\"", text.c_str(),
				    strerror(errno));
				close(sock);
				continue;
			}
			// Lets a restarted server bind while connections of its previous run are still in
			// TIME_WAIT. Binding may well work without it, so a failure only warns.
			if (setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) {
				dbg->warning("network_init_server()",
				    "Call to setsockopt(SO_REUSEADDR) failed for: \"%s\", error was: \"%s\"", text.c_str(),
				    strerror(errno));
			}
			if (bind(sock, a->ai_addr, a->ai_addrlen) != 0) {
				dbg->fatal("network_init_server()", "Unable to bind socket to IP address: \"%s\", error was: \"%s\"",
				    text.c_str(), strerror(errno));
			}
			if (::listen(sock, 32) != 0) {
				dbg->fatal("network_init_server()",
				    "Unable to set socket to listen for incoming connections on: \"%s\"", text.c_str());
			}
			dbg->message("network_init_server()", "Added valid listen socket for address: \"%s\"\n", text.c_str());
			// Listening sockets go in before any client and so hold the indices below
			// server_sockets; the loops over clients start at that number.
			socket_list_t::add_server(sock);
		}
		freeaddrinfo(found);
	}
	if (socket_list_t::server_sockets == 0) {
		dbg->fatal("network_init_server()", "Unable to add any server sockets!");
	}
	printf("Server started, added %d server sockets\n", socket_list_t::server_sockets);
	network_server_port = uint16(port);
	client_id = 0;
	has_looked = false;
	clear_received_commands();
	socket_list_t::reset_clients();
	address_records_t::clear();
	network_forget_peer_logs();
	nwc_ready_t::clear_map_counters();
	nwc_join_t::forget_synchronisations();
	return true;
}

// Drops the clients and the queued commands but, unlike network_init_server(), leaves the
// listening sockets and the address records in place.
void network_reset_server()
{
	network_forget_peer_logs();
	clear_received_commands();
	socket_list_t::reset_clients();
	nwc_ready_t::clear_map_counters();
}

// Takes the oldest command from the queue, or returns null when there is none. Ownership passes to
// the caller.
network_command_t *network_get_received_command()
{
	if (received_command_queue.empty()) {
		return nullptr;
	}
	network_command_t *cmd = received_command_queue.front().release();
	received_command_queue.pop_front();
	return cmd;
}

// Returns at most one command, however many have arrived; the others wait in the queue for later
// calls. The result is null when the queue is empty, and it belongs to the caller.
network_command_t *network_check_activity(karte_t *, int timeout_ms)
{
	fd_set set;
	FD_ZERO(&set);
	int highest = 0;
	for (uint32 i = 0; i < socket_list_t::get_count(); i++) {
		const socket_info_t &entry = socket_list_t::get_client(i);
		// A client that has used up its share stays unread, so that its bytes wait in the socket.
		const bool listening = i < socket_list_t::server_sockets;
		if (entry.is_active() && entry.socket >= 0 && entry.socket < FD_SETSIZE &&
		    (listening || receive_budget(entry) > 0)) {
			FD_SET(entry.socket, &set);
			highest = std::max(highest, entry.socket);
		}
	}
	// Has to come before select(), because the time spent waiting there is no absence; last_look
	// is set as soon as the wait ends.
	note_absence(network_time_ms());
	// 1500 ms become 1 s and 500000 microseconds; a negative timeout counts as 0 and only polls.
	timeval tv = {std::max(timeout_ms, 0) / 1000, std::max(timeout_ms, 0) % 1000 * 1000};
	const int ready = select(highest + 1, &set, nullptr, nullptr, &tv);
	last_look = network_time_ms();
	has_looked = true;
	if (ready > 0) {
		accept_clients(set);
		uint32 position = socket_list_t::server_sockets;
		for (int sock; (sock = socket_list_t::fd_isset(&set, false, position)) != -1;) {
			const uint32 id = socket_list_t::get_client_id(sock);
			if (id < socket_list_t::get_count()) {
				receive_from(id);
			}
		}
	}
	return network_get_received_command();
}

// Sends only on sockets that select() reports as writable, so that one slow receiver does not hold
// up the others. A server first drops the clients that have timed out, which keeps them out of the
// set.
void network_process_send_queues(int timeout_ms)
{
	if (env_t::server) {
		socket_list_t::drop_timed_out(network_time_ms());
	}
	fd_set set;
	FD_ZERO(&set);
	int highest = -1;
	for (uint32 i = socket_list_t::server_sockets; i < socket_list_t::get_count(); i++) {
		const socket_info_t &entry = socket_list_t::get_client(i);
		// An entry that is to close is watched even with an empty queue, so that
		// process_send_queue() still runs for it.
		if (entry.is_active() && entry.socket >= 0 && entry.socket < FD_SETSIZE &&
		    (!entry.send_queue.empty() || entry.close_when_sent)) {
			FD_SET(entry.socket, &set);
			highest = std::max(highest, entry.socket);
		}
	}
	// Without a socket to watch, select() would merely sleep for the whole timeout.
	if (highest < 0) {
		return;
	}
	timeval tv = {std::max(timeout_ms, 0) / 1000, std::max(timeout_ms, 0) % 1000 * 1000};
	int ready = select(highest + 1, nullptr, &set, nullptr, &tv);
	uint32 position = socket_list_t::server_sockets;
	// `ready` counts down the sockets that select() reported, which ends the search once all of
	// them are served.
	for (int sock; ready > 0 && (sock = socket_list_t::fd_isset(&set, false, position)) != -1; ready--) {
		const uint32 id = socket_list_t::get_client_id(sock);
		if (id < socket_list_t::get_count()) {
			socket_list_t::get_client(id).process_send_queue();
		}
	}
}

// Queues a copy of the packet, so cmd stays the caller's and may be reused or destroyed at once.
// False means that the socket is not in the list or that its entry lost it during the append.
bool network_send_to(int sock, network_command_t &cmd)
{
	const uint32 id = socket_list_t::get_client_id(sock);
	if (sock < 0 || id >= socket_list_t::get_count()) {
		return false;
	}
	cmd.prepare_to_send();
	socket_info_t &entry = socket_list_t::get_client(id);
	entry.send_queue_append(cmd.copy_packet());
	return entry.socket == sock;
}

void network_new_step()
{
	socket_list_t::new_step();
}

// Polls for an exceptional condition without waiting. Only a result of 0 counts as connected, so
// an error of select() also reports a lost connection. On a client machine, having no playing
// connection gives false at once.
bool network_check_server_connection()
{
	if (env_t::server) {
		return true;
	}
	if (socket_list_t::get_playing_clients() == 0) {
		return false;
	}
	fd_set set;
	FD_ZERO(&set);
	const int highest = socket_list_t::fill_set(&set);
	timeval tv = {0, 0};
	return select(highest, nullptr, nullptr, &set, &tv) == 0;
}

// Takes ownership of cmd. A server that does not exclude itself also puts the command into its own
// queue, where it is handed out like a received one; otherwise it is deleted on return.
void network_send_all(network_command_t *cmd, bool exclude_self, uint8 player_nr)
{
	if (!cmd) {
		return;
	}
	std::unique_ptr<network_command_t> owned(cmd);
	cmd->prepare_to_send();
	socket_list_t::send_all(cmd, true, player_nr);
	if (env_t::server && !exclude_self) {
		cmd->get_packet()->sent_by_server();
		received_command_queue.push_back(std::move(owned));
	}
}

// Takes ownership of cmd. On the server nothing is transmitted: the command is prepared, marked as
// the server's own and queued, so callers need not know which side they run on.
void network_send_server(network_command_t *cmd)
{
	if (!cmd) {
		return;
	}
	std::unique_ptr<network_command_t> owned(cmd);
	cmd->prepare_to_send();
	if (env_t::server) {
		cmd->get_packet()->sent_by_server();
		received_command_queue.push_back(std::move(owned));
		return;
	}
	socket_list_t::send_all(cmd, true, 255);
}

// Deletes the queued commands unexecuted and forgets all sockets and peers. Clearing
// network_active makes the next activation start with a fresh socket list.
void network_core_shutdown()
{
	clear_received_commands();
	socket_list_t::reset();
	address_records_t::clear();
	network_forget_peer_logs();
	network_active = false;
	env_t::networkmode = false;
	network_server_port = 0;
}
