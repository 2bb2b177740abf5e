/*
 * Turns packets into commands and runs them. read_from_packet() makes the object for the packet's
 * id and lets receive() fill it through the virtual rdwr(); run() then calls execute(), which
 * either finishes the command or marks it for the world's queue. World commands carry a sync step
 * and a map counter, by which late ones and those of another map are told apart. A broadcast
 * command passes through twice: as a client's request, which the server clones, and as the
 * server's copy marked exec, which is queued.
 */
#include "network/network_cmd.h"

#include "dataobj/environment.h"
#include "network/network.h"
#include "network/network_admin.h"
#include "network/network_cmd_chat.h"
#include "network/network_cmd_scenario.h"
#include "network/network_cmd_settings.h"
#include "network/network_socket_list.h"
#include "utils/log.h"
#include "velworld.h"

network_command_t::network_command_t(uint16 id) :
    packet(std::make_unique<packet_t>()), id(id), our_client_id(network_get_client_id())
{
}

// There is no packet yet, so receive() must come before anything that calls rdwr().
network_command_t::network_command_t() : id(NWC_INVALID), our_client_id(0)
{
}

void network_command_t::rdwr()
{
	if (packet->is_saving()) {
		packet->set_id(id);
		// Marks the fields as written, so that prepare_to_send() does not append them a second
		// time.
		ready = true;
	}
	packet->rdwr_long(our_client_id);
	dbg->message("network_command_t::rdwr", "%s packet_id=%d, client_id=%ld", packet->is_saving() ? "write" : "read",
	    id, long(our_client_id));
}

// Being ready from the start, a received command is never written into its packet again. The
// packet belongs to the command even when reading fails.
bool network_command_t::receive(packet_t *p)
{
	ready = true;
	packet.reset(p);
	id = p->get_id();
	rdwr();
	return !packet->has_failed();
}

void network_command_t::prepare_to_send()
{
	if (!ready) {
		rdwr();
	}
}

bool network_command_t::send(int sock)
{
	prepare_to_send();
	packet->send(sock, true);
	const bool sent = packet->is_ready() && !packet->has_failed();
	if (!sent) {
		dbg->warning("network_command_t::send", "send packet_id=%d to [%d] failed", id, sock);
	}
	return sent;
}

// The caller owns the copy. The fields are not written here, so prepare_to_send() has to come
// first for a command made on this machine.
packet_t *network_command_t::copy_packet() const
{
	if (!packet || packet->has_failed()) {
		return nullptr;
	}
	return new packet_t(*packet);
}

void network_command_t::run(std::unique_ptr<network_command_t> cmd, karte_t *world)
{
	if (!cmd) {
		return;
	}
	cmd->execute(world);
	// The cast is unchecked: only classes derived from network_world_command_t may set
	// for_world_queue.
	if (cmd->for_world_queue) {
		world->command_queue_append(
		    std::unique_ptr<network_world_command_t>(static_cast<network_world_command_t *>(cmd.release())));
	}
}

namespace {

// A new command needs its case here besides its id; without one, read_from_packet() refuses it as
// not served.
network_command_t *create_command(uint16 id)
{
	switch (id) {
	case network_command_t::NWC_GAMEINFO: return new nwc_gameinfo_t();
	case network_command_t::NWC_NICK: return new nwc_nick_t();
	case network_command_t::NWC_CHAT: return new nwc_chat_t();
	case network_command_t::NWC_JOIN: return new nwc_join_t();
	case network_command_t::NWC_SYNC: return new nwc_sync_t();
	case network_command_t::NWC_GAME: return new nwc_game_t();
	case network_command_t::NWC_READY: return new nwc_ready_t();
	case network_command_t::NWC_TOOL: return new nwc_tool_t();
	case network_command_t::NWC_CHECK: return new nwc_check_t();
	case network_command_t::NWC_PAKSETINFO: return new nwc_pakset_info_t();
	case network_command_t::NWC_SERVICE: return new nwc_service_t();
	case network_command_t::NWC_AUTH_PLAYER: return new nwc_auth_player_t();
	case network_command_t::NWC_CHG_PLAYER: return new nwc_chg_player_t();
	case network_command_t::NWC_STEP: return new nwc_step_t();
	case network_command_t::NWC_SCENARIO: return new nwc_scenario_t();
	case network_command_t::NWC_SCENARIO_RULES: return new nwc_scenario_rules_t();
	case network_command_t::NWC_SETTINGS: return new nwc_settings_t();
	default: return nullptr;
	}
}

} // namespace

network_command_t *network_command_t::read_from_packet(packet_t *p)
{
	// Frees the packet on each early return until receive() takes it over.
	std::unique_ptr<packet_t> owned(p);
	if (!p || p->has_failed() || (p->is_loading() && p->get_version() > packet_t::VERSION)) {
		dbg->warning("network_command_t::read_from_packet", "error in packet");
		return nullptr;
	}
	const uint16 id = p->get_id();
	// Looked up now because the packet may be gone with the command by the time a failure is
	// reported.
	const uint32 sender = socket_list_t::get_client_id(p->get_sender());
	if (id == NWC_INVALID || id >= NWC_COUNT) {
		network_refuse_command(sender, "received unknown packet id %d", id);
		return nullptr;
	}
	std::unique_ptr<network_command_t> cmd(create_command(id));
	if (!cmd) {
		network_refuse_command(sender, "command id %d is not served here", id);
		return nullptr;
	}
	if (!cmd->receive(owned.release()) || cmd->packet->has_failed()) {
		network_refuse_command(sender, "error while reading cmd from packet");
		return nullptr;
	}
	return cmd.release();
}

// World commands

network_world_command_t::network_world_command_t(uint16 id, uint32 sync_step, uint32 map_counter) :
    network_command_t(id), sync_step(sync_step), map_counter(map_counter)
{
}

void network_world_command_t::rdwr()
{
	network_command_t::rdwr();
	packet->rdwr_long(sync_step);
	packet->rdwr_long(map_counter);
}

void network_world_command_t::execute(karte_t *world)
{
	dbg->message("network_world_command_t::execute", "do_command %d at sync_step %d world now at %d", id, sync_step,
	    world->get_sync_steps());
	// With the world at step 100, a command for 99 is late, while one for 100 is still queued. A
	// late command that may not be ignored means that this machine has missed a change, so it
	// leaves the game.
	if (sync_step < world->get_sync_steps()) {
		if (ignore_old_events()) {
			return;
		}
		dbg->warning("network_world_command_t::execute", "wanted to execute(%d) in the past", id);
		world->network_disconnect();
		return;
	}
	if (map_counter != world->get_map_counter()) {
		dbg->warning("network_world_command_t::execute", "wanted to execute(%d) from another world (mpc=%d)", id,
		    map_counter);
		// A server drops a command of another map; a client only logs it and queues it all the
		// same.
		if (env_t::server) {
			return;
		}
	}
	for_world_queue = true;
}

void network_broadcast_world_command_t::rdwr()
{
	network_world_command_t::rdwr();
	packet->rdwr_bool(exec);
	if (packet->is_loading() && env_t::server && exec) {
		// No client may send a command that is already marked for execution.
		packet->set_error();
	}
}

void network_broadcast_world_command_t::execute(karte_t *world)
{
	// The server's own copy comes back here with exec set and is queued like any world command.
	if (exec) {
		network_world_command_t::execute(world);
		return;
	}
	if (!env_t::server) {
		dbg->warning("network_broadcast_world_command_t::execute", "should not reach here!");
		return;
	}
	if (map_counter != world->get_map_counter()) {
		// A client's request of the world before the last synchronisation: no fault, but a client may send many.
		network_log_peer(
		    network_socket_peer(get_sender()), peer_log_t::command, "wanted to execute(%d) from another world", id);
		return;
	}
	// clone() decides whether the request is allowed; null ends it without an answer from here.
	if (network_broadcast_world_command_t *copy = clone(world)) {
		copy->exec = true;
		// Replaces the step the client named: with the server at 200 the copy runs at 201. This
		// and exec must be set before the fields are written into the packet.
		copy->sync_step = world->get_sync_steps() + 1;
		// The server is not excluded, since it has to run the command at the same step as the
		// clients.
		network_send_all(copy, false, 255);
	}
}

// An error set while reading makes receive() fail, so read_from_packet() discards the command
// before execute() could run.
void nwc_check_t::rdwr()
{
	network_world_command_t::rdwr();
	server_checklist.rdwr(packet.get());
	packet->rdwr_long(server_sync_step);
	if (packet->is_loading() && env_t::server) {
		// Checks go only from the server to the clients.
		packet->set_error();
	}
}

// A step adds no fields of its own; the sync step of the base class is the whole message.
void nwc_step_t::rdwr()
{
	network_world_command_t::rdwr();
	if (packet->is_loading() && env_t::server) {
		// Steps go only from the server to the clients.
		packet->set_error();
	}
}
