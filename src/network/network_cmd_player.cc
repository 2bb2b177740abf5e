/*
 * Decides who may act for which company and applies the creation and removal of companies. A
 * password command reaches execute on the server, which sets a new hash or tries to unlock, then
 * answers with the sender's whole unlock set; the client hands that set to set_locks. A company
 * change passes two stages: clone tests the request on the server, and do_command carries it out
 * later. Both rest on the player_unlocked bits of the connection, where client 0 is the server
 * itself.
 */
#include "network/network_cmd_player.h"

#include "dataobj/environment.h"
#include "gui/player_frame_t.h"
#include "network/network.h"
#include "player/velplayer.h"
#include "utils/log.h"
#include "velworld.h"

namespace {

constexpr uint8 PUBLIC_PLAYER_NR = 1;

// Bit i set means company i is open: an unlock value of 3 opens companies 0 and 1 and locks the
// others. Empty slots are skipped.
void set_locks(karte_t *world, uint16 unlock)
{
	for (uint8 i = 0; i < 15; i++) {
		if (player_t *player = world->get_player(i)) {
			player->set_locked(!(unlock & (1u << i)));
			player->set_unlock_pending(false);
		}
	}
}

} // namespace

void nwc_auth_player_t::rdwr()
{
	network_command_t::rdwr();
	for (size_t i = 0; i < SHA1::DIGEST_SIZE; i++) {
		packet->rdwr_byte(hash[i]);
	}
	packet->rdwr_byte(plnr);
	packet->rdwr_short(unlock);
}

void nwc_auth_player_t::execute(karte_t *world)
{
	dbg->message("nwc_auth_player_t::execute", "plnr = %d  unlock = %d  our_client_id = %d", plnr, unlock,
	    our_client_id);
	const uint32 sender = env_t::server ? socket_list_t::get_client_id(get_sender()) : 0;
	if (!env_t::server || (sender == 0 && plnr == 255)) {
		set_locks(world, unlock);
		ki_kontroll_t::update_open_list();
		return;
	}
	if (sender >= socket_list_t::get_count()) {
		return;
	}
	socket_info_t &info = socket_list_t::get_client(sender);
	player_t *player = plnr < 15 ? world->get_player(plnr) : nullptr;
	// Whoever already has the company unlocked, or is an admin, sets its password with this
	// command; for others the same hash is an attempt to unlock. Sending the current hash again
	// changes nothing.
	if (player && (info.is_player_unlocked(plnr) || info.state == socket_info_t::admin)) {
		dbg->message("nwc_auth_player_t::execute", "set pwd for plnr = %d", plnr);
		if (!(hash == player->get_password_hash())) {
			player->set_password_hash(hash);
			socket_list_t::unlock_player_all(plnr, hash.empty(), sender);
		}
	}
	else if (plnr < 15) {
		// With the public player unlocked no password is needed. The server's own attempt is
		// compared directly, without the limits that check_password puts on clients.
		if (info.is_player_unlocked(PUBLIC_PLAYER_NR) || (sender != 0 ? check_password(info, player)
		                                                             : player && hash == player->get_password_hash())) {
			info.player_unlocked |= uint16(1u << plnr);
			dbg->message("nwc_auth_player_t::execute", "unlock plnr = %d at our_client_id = %d", plnr, sender);
		}
		// check_password may have removed the client, and then there is nobody left to answer.
		if (info.socket < 0) {
			return;
		}
	}
	// The answer goes out after a wrong password too, with the set as it stands, and its plnr
	// keeps the default 255.
	if (sender != 0) {
		nwc_auth_player_t answer;
		answer.unlock = info.player_unlocked;
		network_send_to(info.socket, answer);
	}
	else if (player) {
		player->set_locked(!info.is_player_unlocked(plnr));
		player->set_unlock_pending(false);
	}
	ki_kontroll_t::update_open_list();
}

bool nwc_auth_player_t::check_password(socket_info_t &info, const player_t *player) const
{
	const uint32 now = network_time_ms();
	address_record_t &record = address_records_t::get(info.peer_key);
	// The signed difference stays right when the 32-bit clock wraps: with now at 5000 and until at
	// 5500 it is -500, so the wait goes on.
	const auto before = [now](uint32 until) { return until != 0 && sint32(now - until) < 0; };
	// An attempt during a wait is refused before the hash is compared, so even the right password
	// fails, and it is not counted.
	if (before(info.auth_retry_at) || before(record.auth_locked_until)) {
		network_log_peer(info.peer_key, peer_log_t::command,
		    "password for %d from %s not checked: too soon after a wrong one", plnr, info.address.get_str());
		return false;
	}
	if (player && hash == player->get_password_hash()) {
		info.auth_failures = 0;
		return true;
	}
	// 0 stands for no wait.
	info.auth_retry_at = env_t::server_auth_delay_ms ? (now + env_t::server_auth_delay_ms) | 1u : 0;
	record.auth_failures++;
	// Either count can drop the client. With a limit of 3, two wrong attempts on one connection
	// and one on another from the same address bring the record to 3.
	if (++info.auth_failures < env_t::server_auth_attempts && record.auth_failures < env_t::server_auth_attempts) {
		return false;
	}
	if (record.auth_failures >= env_t::server_auth_attempts) {
		record.auth_failures = 0;
		// The low bit is set so that a deadline that wraps to 0 is not taken for no lockout.
		record.auth_locked_until = env_t::server_auth_lockout ? (now + env_t::server_auth_lockout * 1000u) | 1u : 0;
	}
	dbg->warning("nwc_auth_player_t::execute", "dropping client [%d] from %s after %u wrong passwords", info.socket,
	    info.address.get_str(), info.auth_failures);
	socket_list_t::remove_client(info.socket);
	return false;
}

void nwc_auth_player_t::init_player_lock_server(karte_t *world)
{
	uint16 unlocked = 0;
	for (uint8 i = 0; i < 15; i++) {
		const player_t *player = world->get_player(i);
		// A slot without a company counts as unlocked as well.
		if (!player || player->get_password_hash() == world->get_player_password_hash(i)) {
			unlocked |= uint16(1u << i);
		}
	}
	set_locks(world, unlocked);
	if (!socket_list_t::list.empty()) {
		socket_list_t::list[0]->player_unlocked = unlocked;
	}
	dbg->message("nwc_auth_player_t::init_player_lock_server", "new = %d", unlocked);
}

void nwc_chg_player_t::rdwr()
{
	network_broadcast_world_command_t::rdwr();
	packet->rdwr_byte(cmd);
	packet->rdwr_byte(plnr);
	packet->rdwr_short(param);
	packet->rdwr_bool(scripted_call);
}

network_broadcast_world_command_t *nwc_chg_player_t::clone(karte_t *world)
{
	const uint32 sender = socket_list_t::get_client_id(get_sender());
	if (sender >= socket_list_t::get_count()) {
		return nullptr;
	}
	if (sender != 0) {
		// Only scripts on the server may act without the public player.
		scripted_call = false;
	}
	socket_info_t &info = socket_list_t::get_client(sender);
	const bool public_unlocked = info.is_player_unlocked(PUBLIC_PLAYER_NR) || scripted_call;
	// The last argument is false here, where the request is only tested, and true in do_command. A
	// client's DELETE needs the public player on top of that test.
	if (!world->change_player_tool(cmd, plnr, param, public_unlocked, false) ||
	    (cmd == DELETE && sender != 0 && !public_unlocked)) {
		return nullptr;
	}
	auto *copy = new nwc_chg_player_t(sync_step, map_counter, cmd, plnr, param, false);
	// Address and nickname are copied now, because the connection may be gone when do_command
	// runs.
	if (cmd == CREATE) {
		copy->pending_company_creator = std::make_unique<connection_info_t>(connection_info_t{info.address,
		    info.nickname});
		dbg->warning("nwc_chg_player_t::clone", "pending_company_creator for %d is set to %s/%s", plnr,
		    info.address.get_str(), info.nickname ? info.nickname.c_str() : "");
	}
	return copy;
}

void nwc_chg_player_t::do_command(karte_t *world)
{
	world->change_player_tool(cmd, plnr, param, true, true);
	if (env_t::server && cmd == CREATE && plnr < 15) {
		company_creator[plnr] = std::move(pending_company_creator);
		if (const connection_info_t *who = company_creator[plnr].get()) {
			dbg->warning("nwc_chg_player_t::do_command", "company_creator for %d is set to %s/%s", plnr,
			    who->address.get_str(), who->nickname ? who->nickname.c_str() : "");
		}
	}
	// A DELETE counts only if the slot is really empty afterwards.
	if (plnr < 15 && (cmd == CREATE || (cmd == DELETE && !world->get_player(plnr)))) {
		socket_list_t::unlock_player_all(plnr, true, uint32(-1));
	}
	ki_kontroll_t::update_open_list();
}

void nwc_chg_player_t::company_removed(uint8 slot)
{
	if (slot < 15) {
		company_creator[slot].reset();
		company_active_clients[slot].clear();
	}
}
