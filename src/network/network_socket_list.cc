/*
 * Keeps the table of sockets through which a server or client talks to its peers, and decides when
 * a connection must go. Incoming bytes gather in an entry's packet until receive_nwc() can turn
 * them into a command. Outgoing packets wait in the entry's queue until process_send_queue() has
 * passed them to the socket. Failures, full queues, repeated refusals and time-outs all end in
 * remove_client(), which resets the entry in place, so loops over the list may go on after it. The
 * state counters must follow every change of an entry's state, which is why the old state is
 * booked out before the new one is booked in.
 */
#include "network/network_socket_list.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dataobj/environment.h"
#include "network/network.h"
#include "network/network_cmd.h"
#include "network/network_cmd_player.h"
#include "utils/log.h"
#include "utils/velstring.h"

// Addresses

net_address_t::net_address_t(uint32 ip, uint32 mask) : ip(ip), mask(mask)
{
	init_ipstr();
}

net_address_t::net_address_t(const char *str) : ip(0), mask(0)
{
	const char *part = str ? str : "";
	for (int octet = 0; octet < 4; octet++) {
		const uint32 value = uint32(atoi(part)) & 0xFF;
		ip |= value << (24 - 8 * octet);
		mask |= 0xFFu << (24 - 8 * octet);
		part = strchr(part, '.');
		if (!part) {
			break;
		}
		part++;
	}
	init_ipstr();
}

void net_address_t::init_ipstr()
{
	snprintf(text, sizeof(text), "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
}

void net_address_t::rdwr(memory_rw_t *packet)
{
	packet->rdwr_long(ip);
	packet->rdwr_long(mask);
	// The text does not travel with the packet, so it has to be made again from the ip just read.
	if (packet->is_loading()) {
		init_ipstr();
	}
}

bool address_list_t::contains(const net_address_t &a) const
{
	for (const net_address_t &entry : *this) {
		if (entry.matches(a)) {
			return true;
		}
	}
	return false;
}

void address_list_t::rdwr(memory_rw_t *packet)
{
	// When loading, the packet's number replaces this one, and the entries read are appended to
	// whatever the list already holds.
	uint32 count = uint32(size());
	packet->rdwr_long(count);
	if (packet->is_saving()) {
		for (net_address_t &entry : *this) {
			entry.rdwr(packet);
		}
		return;
	}
	// A count beyond what the packet can hold is damage, not a reason to allocate.
	for (uint32 i = 0; i < count && !packet->is_overflow(); i++) {
		net_address_t entry;
		entry.rdwr(packet);
		// The read that ran past the end leaves an incomplete entry, which must not become a ban.
		if (!packet->is_overflow()) {
			push_back(entry);
		}
	}
}

bool network_is_banned(uint64 peer_key, uint32 ip)
{
	// An IPv4 peer's key is its address, so a key that differs from ip marks an IPv6 peer, which
	// is looked up by its network alone.
	if (peer_key != ip) {
		// Such a peer has no IPv4 address: the number 0 it is recorded with would match many ban list entries.
		return std::find(banned_networks.begin(), banned_networks.end(), peer_key) != banned_networks.end();
	}
	// The mask of 0 has no effect here: contains() applies the mask of each list entry, not that
	// of the address asked about.
	return blacklist.contains(net_address_t(ip, 0));
}

// Entries

namespace {

/// Seconds within which a new connection asks or joins.
constexpr uint32 REQUEST_TIMEOUT = 5;

} // namespace

uint32 network_time_ms()
{
	if (network_clock) {
		return network_clock();
	}
	using namespace std::chrono;
	// The cast keeps the low 32 bits, so the value starts again from 0 after about 49.7 days.
	// Times must therefore be compared by the signed difference, as is done throughout, and not
	// with a plain less-than.
	return uint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

address_record_t &address_records_t::get(uint64 ip)
{
	// A record found here keeps its place in the order, so the one forgotten first is the one
	// first seen, not the one longest unused. The returned reference holds until its record is
	// erased, which a later call for a new address can do.
	if (auto found = records.find(ip); found != records.end()) {
		return found->second;
	}
	if (records.size() >= MAX_RECORDS) {
		records.erase(order.front());
		order.pop_front();
	}
	order.push_back(ip);
	return records[ip];
}

namespace {

/// The lines of one peer and kind in the interval that began at `since`, and those held back in it.
struct peer_log_record_t {
	uint32 since = 0, lines = 0, held_back = 0;
};

// The kind is part of the key, so a peer that uses up its lines for refused commands can still
// have its drop logged.
std::map<std::pair<uint64, peer_log_t>, peer_log_record_t> peer_logs;

/// The interval of the bounds on what one peer may cost the log.
constexpr uint32 PEER_INTERVAL_MS = 10000;

} // namespace

void network_forget_peer_logs()
{
	peer_logs.clear();
}

namespace {

void vlog_peer(uint64 peer_key, peer_log_t kind, const char *format, va_list args)
{
	constexpr uint32 LINES = 8;
	constexpr size_t MAX_RECORDS = 4096;
	const auto key = std::make_pair(peer_key, kind);
	// A new key that finds the table full empties it whole. This bounds the memory, at the cost of
	// the counts of lines held back so far.
	if (peer_logs.size() >= MAX_RECORDS && !peer_logs.contains(key)) {
		peer_logs.clear();
	}
	const uint32 now = network_time_ms();
	auto [at, fresh] = peer_logs.try_emplace(key);
	peer_log_record_t &record = at->second;
	// A fresh record has since at 0, which says nothing about its age, so it opens an interval
	// regardless. The unsigned subtraction also works across the wrap: from 4294967290 to 10 it
	// gives 16 ms.
	if (fresh || sint32(now - record.since) >= sint32(PEER_INTERVAL_MS)) {
		record.since = now;
		// held_back is kept here on purpose: the line about to be logged reports it and only then
		// sets it to 0.
		record.lines = 0;
	}
	else if (record.lines >= LINES) {
		record.held_back++;
		return;
	}
	record.lines++;
	const std::string text = vformat_string(format, args);
	if (record.held_back > 0) {
		dbg->warning("network", "%s (and %u more of this kind from there before, not logged)", text.c_str(),
		    record.held_back);
		record.held_back = 0;
	}
	else {
		dbg->warning("network", "%s", text.c_str());
	}
}

} // namespace

void network_log_peer(uint64 peer_key, peer_log_t kind, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	vlog_peer(peer_key, kind, format, args);
	va_end(args);
}

void network_refuse_command(uint32 client, const char *format, ...)
{
	// A client of the game never sends what its server refuses this often; a flood of them only costs the server.
	constexpr uint32 REFUSED = 16;
	// An id outside the list has no entry to take a key from, so its lines share the key 0.
	const bool known = client < socket_list_t::get_count();
	va_list args;
	va_start(args, format);
	vlog_peer(known ? socket_list_t::get_client(client).peer_key : 0, peer_log_t::command, format, args);
	va_end(args);
	// Only a server drops anyone, and ids below server_sockets are listening sockets, which must
	// stay open whatever is refused.
	if (!env_t::server || !known || client < socket_list_t::server_sockets) {
		return;
	}
	socket_info_t &entry = socket_list_t::get_client(client);
	if (entry.socket < 0) {
		return;
	}
	const uint32 now = network_time_ms();
	// A count of 0 means that no interval is running, so refused_since may hold any old value and
	// is set anew.
	if (entry.refused == 0 || sint32(now - entry.refused_since) >= sint32(PEER_INTERVAL_MS)) {
		entry.refused = 0;
		entry.refused_since = now;
	}
	// The 17th refusal within ten seconds drops the client. The line is logged first because
	// remove_client() resets the entry and its socket number is then -1. A caller must not count
	// on the connection still being there afterwards.
	if (++entry.refused > REFUSED) {
		network_log_peer(entry.peer_key, peer_log_t::drop,
		    "dropping client %u [%d] from %s: more than %u refused commands in %u seconds", client, entry.socket,
		    entry.address.get_str(), REFUSED, PEER_INTERVAL_MS / 1000);
		socket_list_t::remove_client(entry.socket);
	}
}

// Address, nickname and peer_key keep their values, and the counters of socket_list_t are not
// touched: the caller books the state out or zeroes them itself.
void socket_info_t::reset()
{
	packet.reset();
	send_queue.clear();
	if (socket != -1) {
		network_close_socket(socket);
	}
	socket = -1;
	player_unlocked = 0;
	// remove_client() sets has_left before it calls this, and the entry must keep that state so
	// that add_client() does not hand its place to another connection.
	if (state != has_left) {
		state = inactive;
	}
	last_received = packet_started = queued_bytes = send_progress_at = transfer_deadline = kernel_held = 0;
	connected_at = 0;
	close_when_sent = has_asked = false;
	step_commands = auth_failures = auth_retry_at = 0;
	refused = refused_since = 0;
	rate_tokens = 0;
	rate_tokens_at = rate_credit_ms = 0;
	rate_started = false;
}

network_command_t *socket_info_t::receive_nwc()
{
	if (!is_active() || socket < 0) {
		return nullptr;
	}
	const uint32 now = network_time_ms();
	// The packet stays in the entry between calls, so a command that arrives in pieces is put
	// together over several of them.
	if (!packet) {
		packet = std::make_unique<packet_t>(socket);
		packet_started = now;
	}
	packet->recv();
	if (packet->has_failed()) {
		// Removing the client also destroys the packet, so nothing of it may be used after this.
		socket_list_t::remove_client(socket);
		return nullptr;
	}
	last_received = now;
	if (!packet->is_ready()) {
		if (!packet->is_partial()) {
			// Nothing of it has come: its time begins with its first byte.
			packet_started = now;
		}
		return nullptr;
	}
	// release() leaves packet null, which makes the next call begin a new one.
	return network_command_t::read_from_packet(packet.release());
}

void socket_info_t::send_queue_append(packet_t *p, bool bounded)
{
	if (!p) {
		return;
	}
	// From here the packet is freed on each early return, so the caller must not delete it.
	std::unique_ptr<packet_t> owned(p);
	if (owned->has_failed()) {
		return;
	}
	// An unbounded packet counts as 0 bytes, so a large game file does not use up the room of the
	// commands queued behind it.
	const uint32 bytes = bounded ? owned->get_capacity() : 0;
	owned->unbounded = !bounded;
	// The packet's capacity is what counts. With a limit of 1 KiB and 1000 bytes queued, a packet
	// of 24 still fits and one of 25 drops the client.
	if (bounded && env_t::server && queued_bytes + bytes > env_t::server_send_queue_kib * 1024u) {
		network_log_peer(peer_key, peer_log_t::drop, "dropping client [%d] from %s: its send queue is full", socket,
		    address.get_str());
		socket_list_t::remove_client(socket);
		return;
	}
	// Bytes that the kernel still holds for the peer are a wait that goes on (watch_kernel_queue).
	if (send_queue.empty() && kernel_held == 0) {
		send_progress_at = network_time_ms();
	}
	queued_bytes += bytes;
	send_queue.push_back(std::move(owned));
}

void socket_info_t::process_send_queue()
{
	while (!send_queue.empty()) {
		packet_t &head = *send_queue.front();
		// Comparing the unsent bytes before and after the send shows whether the socket took any.
		// While the kernel still holds bytes, that proves nothing about the peer, and
		// watch_kernel_queue() judges the progress instead.
		const uint32 unsent = head.get_unsent();
		head.send(socket, false);
		if (head.has_failed()) {
			socket_list_t::remove_client(socket);
			return;
		}
		if (head.get_unsent() != unsent && kernel_held == 0) {
			send_progress_at = network_time_ms();
		}
		// The socket takes no more for now; the packet stays at the head and goes on from there at
		// the next call.
		if (!head.is_ready()) {
			return;
		}
		// The same amount must come off as send_queue_append() put on, so unbounded packets take
		// off 0. The minimum keeps the unsigned count from going below 0.
		queued_bytes -= std::min(queued_bytes, head.unbounded ? 0 : head.get_capacity());
		send_queue.pop_front();
	}
	// The queue is empty, so a game file in it has gone out too and its deadline ends. A call with
	// nothing queued also gets here, and then closes a connection marked close_when_sent.
	transfer_deadline = 0;
	if (close_when_sent) {
		socket_list_t::remove_client(socket);
	}
}

const char *socket_info_t::timed_out(uint32 now) const
{
	// Listening sockets, free entries and clients that have left have no time-outs.
	if (socket < 0 || (state != connected && state != playing && state != admin)) {
		return nullptr;
	}
	// The limit itself is still allowed: with 5 seconds, a wait of 5000 ms passes and one of 5001
	// ms does not.
	const auto past = [now](uint32 since, uint32 seconds) { return sint32(now - since) > sint32(seconds * 1000); };
	if (transfer_deadline != 0 && sint32(now - transfer_deadline) > 0) {
		return "the game file did not reach it in time";
	}
	// Bytes in the kernel count as well, since an empty send queue does not show that the peer has
	// read anything.
	if ((!send_queue.empty() || kernel_held > 0) && past(send_progress_at, env_t::server_send_timeout)) {
		return "it does not read";
	}
	if (packet && packet->is_partial() && past(packet_started, env_t::server_packet_timeout)) {
		return "it did not finish a packet";
	}
	if (state == connected && send_queue.empty() && past(last_received, env_t::server_idle_timeout)) {
		return "it idled without joining";
	}
	// A player's program asks at once; a connection that only takes a place goes first.
	if (state == connected && !has_asked && past(connected_at, REQUEST_TIMEOUT)) {
		return "it asked nothing";
	}
	return nullptr;
}

void socket_info_t::watch_kernel_queue(uint32 now)
{
	int held = 0;
	// The game file under way has its own deadline.
	if (socket < 0 || transfer_deadline != 0 || ioctl(socket, SIOCOUTQ, &held) != 0 || held < 0) {
		kernel_held = 0;
		return;
	}
	// Bytes that were not there at the last look wait since now; fewer than then means the peer reads.
	if (held == 0 ? send_queue.empty() : (kernel_held == 0 || uint32(held) < kernel_held)) {
		send_progress_at = now;
	}
	kernel_held = uint32(held);
}

// The list

socket_info_t &socket_list_t::get_client(uint32 client_id)
{
	// The caller must have checked the id, as network_refuse_command() does.
	assert(client_id < list.size() && "client_id < list.get_count()");
	return *list[client_id];
}

void socket_list_t::reset()
{
	for (auto &entry : list) {
		entry->reset();
	}
	// The entries stay in the list. With server_sockets at 0 they all lie in the client range, and
	// the next add_server() puts a new entry in front of them.
	connected_clients = playing_clients = server_sockets = 0;
}

void socket_list_t::reset_clients()
{
	for (uint32 i = server_sockets; i < list.size(); i++) {
		list[i]->reset();
	}
	connected_clients = playing_clients = 0;
}

// Only these two states are counted, so a call for any other changes nothing.
void socket_list_t::book_state_change(uint8 state, sint32 delta)
{
	if (state == socket_info_t::connected) {
		connected_clients += delta;
	}
	else if (state == socket_info_t::playing) {
		playing_clients += delta;
	}
}

void socket_list_t::change_state(uint32 client_id, uint8 new_state)
{
	if (client_id >= list.size()) {
		dbg->fatal("socket_list_t::change_state", "%s: index out of bounds: %i not in 0..%d", "socket_list_t",
		    int(client_id), int(list.size()) - 1);
	}
	socket_info_t &entry = *list[client_id];
	book_state_change(entry.state, -1);
	entry.state = new_state;
	// A change of state takes back every unlocked player, so players must be unlocked after it.
	entry.player_unlocked = 0;
	book_state_change(new_state, +1);
}

void socket_list_t::add_server(int sock)
{
	// Inserting a listening entry below moves each entry behind it up by one, which would change
	// the ids of clients already in play.
	assert(connected_clients == 0 && playing_clients == 0);
	dbg->message("socket_list_t::add_server", "add server socket[%d]", sock);
	uint32 index = server_sockets;
	for (uint32 i = 0; i < server_sockets; i++) {
		if (list[i]->socket == sock && list[i]->state == socket_info_t::server) {
			return;
		}
		if (index == server_sockets && list[i]->state == socket_info_t::inactive) {
			index = i;
		}
	}
	// No free listening entry was found, so one is inserted at the end of the listening range,
	// which keeps that range in one piece at the front.
	if (index == server_sockets) {
		list.insert(list.begin() + server_sockets, std::make_unique<socket_info_t>());
		server_sockets++;
	}
	socket_info_t &entry = *list[index];
	entry.socket = sock;
	book_state_change(entry.state, -1);
	entry.state = socket_info_t::server;
	book_state_change(entry.state, +1);
	entry.player_unlocked = 0;
	if (index == 0) {
		if (env_t::nickname.empty()) {
			env_t::nickname = "Server#0";
		}
		entry.nickname = env_t::nickname.c_str();
	}
	network_set_socket_nodelay(sock);
}

void socket_list_t::add_client(int sock, uint32 ip)
{
	dbg->message("socket_list_t::add_client", "add client socket[%d] from %u", sock, ip);
	uint32 index = uint32(list.size());
	for (uint32 i = server_sockets; i < list.size(); i++) {
		if (list[i]->socket == sock && list[i]->is_active()) {
			return;
		}
		// The first free entry is taken again. Clients that have left are not free, so their ids
		// are not given to others.
		if (index == list.size() && list[i]->state == socket_info_t::inactive) {
			index = i;
		}
	}
	if (index == list.size()) {
		list.push_back(std::make_unique<socket_info_t>());
	}
	socket_info_t &entry = *list[index];
	entry.socket = sock;
	entry.address = net_address_t(ip, 0);
	entry.peer_key = ip;
	// All the time-outs of a new connection run from now; a time left at 0 could look long past at
	// once.
	entry.last_received = entry.connected_at = network_time_ms();
	entry.has_asked = false;
	entry.state = socket_info_t::connected;
	book_state_change(entry.state, +1);
	entry.player_unlocked = 0;
	network_set_socket_nodelay(sock);
}

bool socket_list_t::remove_client(int sock)
{
	dbg->message("socket_list_t::remove_client", "remove client socket[%d]", sock);
	for (auto &e : list) {
		socket_info_t &entry = *e;
		// A negative number marks entries without a socket and must not match them.
		if (entry.socket != sock || sock < 0) {
			continue;
		}
		book_state_change(entry.state, -1);
		// The new state has to be set before reset(), which keeps has_left but turns other states
		// into inactive.
		entry.state = env_t::server && entry.state == socket_info_t::playing ? socket_info_t::has_left
		                                                                     : socket_info_t::inactive;
		entry.player_unlocked = 0;
		entry.reset();
		return true;
	}
	return false;
}

bool socket_list_t::has_client(int sock)
{
	return get_client_id(sock) < list.size();
}

uint32 socket_list_t::get_client_id(int sock)
{
	for (uint32 i = 0; i < list.size(); i++) {
		if (list[i]->is_active() && list[i]->socket == sock) {
			return i;
		}
	}
	return uint32(list.size());
}

void socket_list_t::unlock_player_all(uint8 player_nr, bool unlock, uint32 except_client)
{
	for (uint32 i = 0; i < list.size(); i++) {
		socket_info_t &entry = *list[i];
		// Entry 0 is handled whatever its state, the others only while playing. There are bits for
		// players 0 to 14 only.
		if (i == except_client || (i != 0 && entry.state != socket_info_t::playing) || player_nr >= 15) {
			continue;
		}
		const uint16 old = entry.player_unlocked;
		const uint16 bit = uint16(1u << player_nr);
		// With players 0 and 2 unlocked the old value is 5; locking player 2 gives 5 & ~4 = 1. An
		// entry whose value stays the same is sent nothing.
		entry.player_unlocked = unlock ? (old | bit) : (old & ~bit);
		if (entry.player_unlocked == old) {
			continue;
		}
		dbg->warning("socket_list_t::unlock_player_all", "old = %d  new = %d  id = %d", old, entry.player_unlocked, i);
		auto *answer = new nwc_auth_player_t();
		answer->unlock = entry.player_unlocked;
		if (i == 0) {
			network_send_server(answer);
		}
		else {
			network_send_to(entry.socket, *answer);
			delete answer;
		}
	}
}

void socket_list_t::send_all(network_command_t *cmd, bool only_game_clients, uint8 player_nr)
{
	for (uint32 i = server_sockets; i < list.size(); i++) {
		socket_info_t &entry = *list[i];
		const bool game_state = entry.state == socket_info_t::connected || entry.state == socket_info_t::playing;
		// A connection that only waits for its answer to go out before it closes gets nothing more.
		if (!entry.is_active() || entry.socket < 0 || entry.close_when_sent || (only_game_clients && !game_state) ||
		    (player_nr < 15 && !entry.is_player_unlocked(player_nr))) {
			continue;
		}
		// Each client gets its own copy and cmd remains the caller's. A full queue can remove the
		// client here, but its entry stays in place.
		entry.send_queue_append(cmd->copy_packet());
	}
}

int socket_list_t::fill_set(fd_set *set)
{
	int highest = 0;
	for (const auto &entry : list) {
		// An fd_set has no room for sockets from FD_SETSIZE on, and FD_SET on one would write
		// outside it.
		if (entry->is_active() && entry->socket >= 0 && entry->socket < FD_SETSIZE) {
			FD_SET(entry->socket, set);
			highest = std::max(highest, entry->socket);
		}
	}
	// This is the first argument select() expects.
	return highest + 1;
}

uint32 socket_list_t::count_connections()
{
	uint32 count = 0;
	for (uint32 i = server_sockets; i < list.size(); i++) {
		count += list[i]->socket >= 0 && list[i]->is_active() && list[i]->state != socket_info_t::has_left;
	}
	return count;
}

uint32 socket_list_t::count_connections(uint64 peer_key)
{
	uint32 count = 0;
	for (uint32 i = server_sockets; i < list.size(); i++) {
		const socket_info_t &entry = *list[i];
		count += entry.socket >= 0 && entry.is_active() && entry.state != socket_info_t::has_left &&
		         entry.peer_key == peer_key;
	}
	return count;
}

uint32 socket_list_t::find_giving_way()
{
	uint32 found = uint32(list.size());
	// A connection that has asked nothing comes before one that has, whatever their ages; among
	// equals the older comes first.
	const auto before = [](const socket_info_t &a, const socket_info_t &b) {
		return a.has_asked != b.has_asked ? !a.has_asked : sint32(a.connected_at - b.connected_at) < 0;
	};
	for (uint32 i = server_sockets; i < list.size(); i++) {
		const socket_info_t &entry = *list[i];
		// A join is under way from the request until the game file is out, and neither stage may
		// lose its connection.
		const bool joining = entry.socket == nwc_join_t::pending_join_client || entry.transfer_deadline != 0;
		if (entry.state != socket_info_t::connected || entry.socket < 0 || joining) {
			continue;
		}
		if (found == list.size() || before(entry, *list[found])) {
			found = i;
		}
	}
	return found;
}

void socket_list_t::drop_timed_out(uint32 now)
{
	// The server looks every pass of its loop; a longer absence was its own, and the peers' clocks skip it.
	constexpr sint32 ABSENT_MS = 1000;
	// The first call sets last_look to now, so it finds no absence.
	static uint32 last_look = now;
	const sint32 absent = sint32(now - last_look);
	last_look = now;
	const auto skip = [&](uint32 &since) {
		// The absence is taken off the wait. After a gap of 5000 ms up to now = 15000, a time of
		// 8000 becomes 13000, which leaves a wait of 2000 ms. A time of 12000 lies within the gap
		// and becomes now, so it never ends up in the future.
		since = sint32(now - since) > absent ? since + uint32(absent) : now;
	};
	for (uint32 i = server_sockets; i < list.size(); i++) {
		socket_info_t &entry = *list[i];
		if (absent > ABSENT_MS) {
			skip(entry.send_progress_at);
			skip(entry.packet_started);
			skip(entry.last_received);
			skip(entry.connected_at);
		}
		// This must come before timed_out(), which judges by the kernel_held and send_progress_at
		// it sets.
		entry.watch_kernel_queue(now);
		if (const char *reason = entry.timed_out(now)) {
			network_log_peer(entry.peer_key, peer_log_t::drop, "dropping client %u [%d] from %s: %s", i,
			    entry.socket, entry.address.get_str(), reason);
			remove_client(entry.socket);
		}
	}
}

void socket_list_t::new_step()
{
	for (uint32 i = server_sockets; i < list.size(); i++) {
		list[i]->step_commands = 0;
	}
}

void socket_list_t::credit_absence(uint32 absent_ms)
{
	// Beyond a minute the client has long been dropped for not reading.
	const uint32 credit = std::min<uint32>(absent_ms, 60000);
	for (uint32 i = server_sockets; i < list.size(); i++) {
		// The larger credit stays and they do not add up: 2000 ms followed by 500 ms remains 2000
		// ms.
		list[i]->rate_credit_ms = std::max(list[i]->rate_credit_ms, credit);
	}
}

int socket_list_t::fd_isset(const fd_set *set, bool server_range, uint32 &position)
{
	const uint32 end = server_range ? server_sockets : uint32(list.size());
	while (position < end) {
		// position moves past the socket before it is returned, so repeated calls with the same
		// variable go through the whole set. For connections the caller starts at server_sockets,
		// as the range has only an upper end here.
		const int sock = list[position++]->socket;
		if (sock >= 0 && sock < FD_SETSIZE && FD_ISSET(sock, set)) {
			return sock;
		}
	}
	return -1;
}

void socket_list_t::rdwr(memory_rw_t *packet, std::vector<std::unique_ptr<socket_info_t>> *l)
{
	// Loading appends entries, so it must go into a separate list and not among the live
	// connections.
	assert((packet->is_saving() || l != &socket_list_t::list) && "p->is_saving() || list!=&socket_list_t::list");
	uint32 count = uint32(l->size());
	packet->rdwr_long(count);
	for (uint32 i = 0; i < count && !packet->is_overflow(); i++) {
		if (packet->is_loading()) {
			l->push_back(std::make_unique<socket_info_t>());
		}
		socket_info_t &entry = packet->is_loading() ? *l->back() : *(*l)[i];
		// The state is set directly, without booking it in the counters, and a loaded entry has no
		// socket.
		packet->rdwr_byte(entry.state);
		// The state comes first because it tells the reader whether an address follows. A
		// listening entry and a playing one take 4 + 1 + (1 + 8) = 14 bytes.
		if (entry.state == socket_info_t::playing) {
			entry.rdwr(packet);
		}
	}
}
