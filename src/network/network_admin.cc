/*
 * Carries out an operator's requests on a server. A request is read by rdwr(), where the flag
 * decides which payload follows, and execute() then finds the sender's entry in the socket list. A
 * login goes through check_login() and password_matches() and sets the entry's state to admin; the
 * other requests are refused until that has happened. Answers are new nwc_service_t objects queued
 * to the same connection, and on the reading side rdwr() puts their lists into the object's own
 * members. Wrong logins are counted both per connection and per peer key.
 */
#include "network/network_admin.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "dataobj/environment.h"
#include "network/network.h"
#include "network/network_cmd_chat.h"
#include "network/network_cmd_player.h"
#include "player/velplayer.h"
#include "unicode.h"
#include "utils/log.h"
#include "utils/sha1.h"
#include "velworld.h"

namespace {

constexpr uint8 PUBLIC_PLAYER_NR = 1;
// Valid company numbers are 0 to 14; company_report() takes this value or a higher one as a wish
// for all of them.
constexpr uint32 SLOTS = 15;

// Writer and reader both call this with the flag already known, so they agree on whether a text
// follows. A flag that gains a text must be added here, or its text never goes into the packet.
bool carries_text(uint32 flag)
{
	switch (flag) {
	case nwc_service_t::SRVC_LOGIN_ADMIN:
	case nwc_service_t::SRVC_BAN_IP:
	case nwc_service_t::SRVC_UNBAN_IP:
	case nwc_service_t::SRVC_ADMIN_MSG:
	case nwc_service_t::SRVC_GET_COMPANY_LIST:
	case nwc_service_t::SRVC_GET_COMPANY_INFO: return true;
	default: return false;
	}
}

void digest_of(const char *text, uint8 (&digest)[SHA1::DIGEST_SIZE])
{
	SHA1 sha;
	sha.Input(text, strlen(text));
	sha.Result(digest);
}

// Formats one line of a report; what goes beyond 511 bytes is cut off.
std::string printed(const char *format, auto... values)
{
	char buf[512];
	snprintf(buf, sizeof(buf), format, values...);
	return buf;
}

// A missing nickname becomes an empty string, since %s must not be given a null pointer. The
// result points into s and lives no longer than it.
const char *text_of(const plainstring &s)
{
	return s ? s.c_str() : "";
}

void answer(uint32 client, nwc_service_t &reply)
{
	socket_info_t &info = socket_list_t::get_client(client);
	network_send_to(info.socket, reply);
}

// The number comes from the request, so it is checked against the list before use, and the
// listening sockets at its front are left alone.
void ban_client(uint32 client, bool ban)
{
	if (client >= socket_list_t::get_count()) {
		return;
	}
	socket_info_t &info = socket_list_t::get_client(client);
	if (!info.is_active() || info.socket < 0 || client < socket_list_t::server_sockets) {
		return;
	}
	const net_address_t address = info.address;
	// An IPv6 client's address is 0.0.0.0: by it every IPv6 client would go and stay out. Its network is its own.
	const uint64 peer = info.peer_key;
	if (info.state == socket_info_t::playing) {
		socket_list_t::remove_client(info.socket);
	}
	if (!ban) {
		return;
	}
	// A ban reaches the peer's other connections too, for instance a second game from the same
	// machine, whatever state they are in.
	for (uint32 i = socket_list_t::server_sockets; i < socket_list_t::get_count(); i++) {
		socket_info_t &other = socket_list_t::get_client(i);
		if (other.is_active() && other.socket >= 0 && other.peer_key == peer) {
			socket_list_t::remove_client(other.socket);
		}
	}
	// An equal key marks an IPv4 peer: its single address goes on the blacklist under a full mask.
	// Other keys go into banned_networks, once each.
	if (peer == address.ip) {
		blacklist.push_back(net_address_t(address.ip, 0xFFFFFFFFu));
	}
	else if (std::find(banned_networks.begin(), banned_networks.end(), peer) == banned_networks.end()) {
		banned_networks.push_back(peer);
	}
}

// Orders a save and reload that no client is joining with, hence the client id 0xFFFFFFFF. It is
// set for the next step: with the world at step 500 it runs at 501 on the server and the clients
// alike.
void force_sync(karte_t *world)
{
	const uint32 new_map_counter = world->generate_new_map_counter();
	auto sync = std::make_unique<nwc_sync_t>(world->get_sync_steps() + 1, world->get_map_counter(), 0xFFFFFFFFu,
	    new_map_counter);
	if (world->is_paused()) {
		// A paused world takes no world commands; with nobody playing the server alone may reload at once.
		if (socket_list_t::get_playing_clients() == 0) {
			sync->do_command(world);
		}
		// The command was not sent, and the unique_ptr frees it here.
		return;
	}
	network_send_all(sync.release(), false);
}

} // namespace

// The flag has to be read before the payload, because the branches below choose by it on both
// sides.
void nwc_service_t::rdwr()
{
	network_command_t::rdwr();
	packet->rdwr_long(flag);
	packet->rdwr_long(number);
	if (carries_text(flag)) {
		packet->rdwr_str(text);
	}
	else if (flag == SRVC_GET_CLIENT_LIST) {
		// Writing takes the server's live list; reading fills a list of this object, so the
		// reader's own connections stay untouched.
		if (packet->is_saving()) {
			socket_list_t::rdwr(packet.get(), &socket_list_t::list);
		}
		else if (!env_t::server) {
			// A server reads nothing that a request might carry here: only its answers hold lists.
			socket_info = std::make_unique<std::vector<std::unique_ptr<socket_info_t>>>();
			socket_info->reserve(10);
			socket_list_t::rdwr(packet.get(), socket_info.get());
		}
	}
	else if (flag == SRVC_GET_BLACK_LIST) {
		if (packet->is_saving()) {
			blacklist.rdwr(packet.get());
		}
		else if (!env_t::server) {
			address_list = std::make_unique<address_list_t>();
			address_list->rdwr(packet.get());
		}
	}
}

bool nwc_service_t::password_matches(const char *login)
{
	// Without a configured password no login succeeds, not even an empty one, which keeps the
	// service closed.
	if (env_t::server_admin_pw.empty() || !login) {
		return false;
	}
	// The login carries the password. Their digests, of equal length and compared without an early exit, tell a
	// guesser nothing of where or how long they differ.
	uint8 given[SHA1::DIGEST_SIZE], configured[SHA1::DIGEST_SIZE];
	digest_of(login, given);
	digest_of(env_t::server_admin_pw.c_str(), configured);
	// Collects each differing bit: equal bytes add 0, while 0x5A against 0x5B adds 1, which later
	// bytes cannot clear. Only equal digests leave 0.
	uint8 difference = 0;
	for (size_t i = 0; i < SHA1::DIGEST_SIZE; i++) {
		difference |= uint8(given[i] ^ configured[i]);
	}
	return difference == 0;
}

bool nwc_service_t::check_login(uint32 client)
{
	socket_info_t &info = socket_list_t::get_client(client);
	const uint32 now = network_time_ms();
	address_record_t &record = address_records_t::get(info.peer_key);
	// Whether a deadline is still ahead; 0 stands for none. The signed difference survives the
	// wrap of the 32-bit clock: at 0xFFFFFFF0 with a deadline of 0x11 it is -33, so the wait goes
	// on.
	const auto before = [now](uint32 until) { return until != 0 && sint32(now - until) < 0; };
	// A login that comes too early is turned away before its password is looked at, so even the
	// right one has to wait, and it does not add to the two counts below.
	if (before(info.auth_retry_at) || before(record.auth_locked_until)) {
		network_refuse_command(client, "login from %s not checked: too soon after a wrong one", info.address.get_str());
		return false;
	}
	if (password_matches(text)) {
		info.auth_failures = 0;
		return true;
	}
	dbg->warning("nwc_service_t::execute", "wrong administration password from %s", info.address.get_str());
	// Setting the lowest bit keeps a deadline from becoming 0, which would mean none, at the cost
	// of at most one millisecond.
	info.auth_retry_at = env_t::server_auth_delay_ms ? (now + env_t::server_auth_delay_ms) | 1u : 0;
	record.auth_failures++;
	// Either count can end the connection. With 3 attempts allowed, two wrong logins on one
	// connection and one on the next from the same peer bring the record to 3, though the new
	// connection has only 1.
	if (++info.auth_failures < env_t::server_auth_attempts && record.auth_failures < env_t::server_auth_attempts) {
		return false;
	}
	if (record.auth_failures >= env_t::server_auth_attempts) {
		// The count starts afresh, so after the lockout the peer has its full number of attempts
		// again.
		record.auth_failures = 0;
		record.auth_locked_until = env_t::server_auth_lockout ? (now + env_t::server_auth_lockout * 1000u) | 1u : 0;
	}
	dbg->warning("nwc_service_t::execute", "dropping client [%d] from %s after %u wrong administration passwords",
	    info.socket, info.address.get_str(), info.auth_failures);
	// The answer goes first, so that the program on the other end learns why.
	nwc_service_t refused(SRVC_LOGIN_ADMIN, 0);
	network_send_to(info.socket, refused);
	info.close_when_sent = true;
	return false;
}

void nwc_service_t::execute(karte_t *world)
{
	// The flag is taken from the packet as it came, so values beyond the known requests are
	// dropped here.
	if (!env_t::server || flag >= SRVC_MAX) {
		return;
	}
	const uint32 client = socket_list_t::get_client_id(get_sender());
	if (client >= socket_list_t::get_count() || client < socket_list_t::server_sockets) {
		return;
	}
	socket_info_t &info = socket_list_t::get_client(client);
	if (flag == SRVC_LOGIN_ADMIN) {
		if (info.close_when_sent) {
			return;
		}
		// A connection that is already logged in is confirmed without another check, so a repeated
		// login cannot count as a wrong one.
		const bool ok = info.state == socket_info_t::admin || check_login(client);
		// check_login() has sent the refusal itself when it sets close_when_sent; a second answer
		// must not follow.
		if (info.close_when_sent || info.socket < 0) {
			return;
		}
		if (ok && info.state != socket_info_t::admin) {
			socket_list_t::change_state(client, socket_info_t::admin);
			dbg->warning("nwc_service_t::execute", "client %u from %s logged in as administrator", client,
			    info.address.get_str());
		}
		// The number is the client's index on success and 0 on failure. Indexes below
		// server_sockets were excluded above, so with a listening socket open the two cannot be
		// confused.
		nwc_service_t reply(SRVC_LOGIN_ADMIN, ok ? client : 0);
		answer(client, reply);
		return;
	}
	if (info.state != socket_info_t::admin) {
		network_refuse_command(client, "service %u from client %u, which has not logged in: ignored", flag, client);
		return;
	}
	switch (flag) {
	case SRVC_ANNOUNCE_SERVER: world->announce_server(0); break;
	case SRVC_GET_CLIENT_LIST: {
		nwc_service_t reply(SRVC_GET_CLIENT_LIST);
		answer(client, reply);
		break;
	}
	case SRVC_KICK_CLIENT:
	case SRVC_BAN_CLIENT: ban_client(number, flag == SRVC_BAN_CLIENT); break;
	case SRVC_GET_BLACK_LIST: {
		nwc_service_t reply(SRVC_GET_BLACK_LIST);
		answer(client, reply);
		break;
	}
	case SRVC_BAN_IP:
	case SRVC_UNBAN_IP: {
		const net_address_t address(text_of(text));
		if (address.ip == 0) {
			break;
		}
		if (flag == SRVC_BAN_IP) {
			blacklist.push_back(address);
			break;
		}
		// Address and mask must both match: lifting the ban of one address leaves a banned range
		// around it in place. The loop has to end after erase(), which invalidates the iterator.
		for (auto it = blacklist.begin(); it != blacklist.end(); ++it) {
			if (it->ip == address.ip && it->mask == address.mask) {
				blacklist.erase(it);
				break;
			}
		}
		break;
	}
	case SRVC_ADMIN_MSG:
		if (text) {
			auto *msg = new nwc_chat_t(text, sint8(PUBLIC_PLAYER_NR), "Admin");
			// The server shows the message itself before network_send_all() takes the command, and
			// is then excluded from the sending so that it does not appear twice.
			msg->add_message(world);
			nwc_chat_t::log({"adminmsg", text.c_str()});
			network_send_all(msg, true, 255);
		}
		break;
	case SRVC_SHUTDOWN: world->stop(true); break;
	case SRVC_FORCE_SYNC: force_sync(world); break;
	case SRVC_GET_COMPANY_LIST:
	case SRVC_GET_COMPANY_INFO: {
		// A single company's number of 15 or more also ends in the short report of all companies.
		const uint32 slot = flag == SRVC_GET_COMPANY_LIST ? SLOTS : number;
		const std::string report = company_report(world, slot);
		nwc_service_t reply(flag, number, report.c_str());
		answer(client, reply);
		break;
	}
	case SRVC_UNLOCK_COMPANY:
		if (number < SLOTS) {
			if (player_t *p = world->get_player(uint8(number))) {
				p->set_password_hash(pwd_hash_t());
				socket_list_t::unlock_player_all(uint8(number), true, client);
				p->set_locked(false);
				p->set_unlock_pending(false);
			}
		}
		break;
	case SRVC_REMOVE_COMPANY:
		if (number < SLOTS) {
			auto remove = std::make_unique<nwc_chg_player_t>(world->get_sync_steps(), world->get_map_counter(),
			    nwc_chg_player_t::DELETE, uint8(number));
			remove->get_packet()->sent_by_server();
			// Runs the removal as if the command had just arrived, so it takes the same path as
			// one from a client.
			network_command_t::run(std::move(remove), world);
		}
		break;
	default: break;
	}
}

std::string nwc_service_t::company_report(const karte_t *world, uint32 slot)
{
	std::string out;
	const bool short_form = slot >= SLOTS;
	// Slot 15 gives the range 0 to 14, slot 3 only 3 itself.
	for (uint32 i = short_form ? 0 : slot; i < (short_form ? SLOTS : slot + 1); i++) {
		const player_t *p = world->get_player(uint8(i));
		if (!p) {
			continue;
		}
		out += printed("Company #%d: %s\n", int(i), p->get_name());
		out += printed("    Password: %sset\n", p->get_password_hash().empty() ? "NOT " : "");
		if (const connection_info_t *founder = nwc_chg_player_t::company_creator[i].get()) {
			out += printed("    founded by %s at %s\n", text_of(founder->nickname), founder->address.get_str());
		}
		for (uint32 c = 0; c < socket_list_t::get_count(); c++) {
			const socket_info_t &entry = socket_list_t::get_client(c);
			if (entry.is_active() && entry.is_player_unlocked(uint8(i))) {
				out += printed("    unlocked for [%d] %s at %s\n", int(c), text_of(entry.nickname),
				    entry.address.get_str());
			}
		}
		const std::vector<connection_info_t> &players = nwc_chg_player_t::company_active_clients[i];
		// The short form names up to five players; six become four names and ".. and 2 more."
		const size_t listed = short_form && players.size() > 5 ? 4 : players.size();
		for (size_t c = 0; c < listed; c++) {
			out += printed("    played by %s at %s\n", text_of(players[c].nickname), players[c].address.get_str());
		}
		if (listed < players.size()) {
			out += printed("    .. and %d more.\n", int(players.size() - listed));
		}
	}
	// Cuts at a character's start. If a three-byte character begins at byte 7935, byte 7936 is a
	// continuation, so the end moves back to 7935 and the whole character goes.
	if (out.size() > MAX_TEXT) {
		size_t end = MAX_TEXT;
		while (end > 0 && utf8_is_continuation(out[end])) {
			end--;
		}
		out.resize(end);
	}
	return out;
}
