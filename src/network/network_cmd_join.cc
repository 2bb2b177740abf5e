// Joining a game: the game information, nicknames, the join, the synchronisation and the ready reports.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sys/socket.h>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/gameinfo.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "network/network.h"
#include "network/network_cmd.h"
#include "network/network_cmd_chat.h"
#include "network/network_socket_list.h"
#include "player/velplayer.h"
#include "unicode.h"
#include "utils/atomic_file.h"
#include "utils/log.h"
#include "utils/velrandom.h"
#include "utils/velstring.h"
#include "veltool.h"
#include "velloadingscreen.h"
#include "velsys.h"
#include "velversion.h"
#include "velworld.h"

namespace {

/// The game that a join sends is in the program's own form, which the client's load takes as it was.
constexpr const char *NETWORK_VERSION_TEXT = SAVEGAME_VERSION;
/// The longest nickname the server takes, in bytes.
constexpr size_t MAX_NICKNAME_LENGTH = 255;

/// The piece of a file that one queued packet carries.
constexpr size_t FILE_PIECE = 16384;

/// Queues the announcement and the file's bytes behind it to the connection; the deadline is the transfer time-out.
/// False when the connection or the file is gone.
bool queue_file(int sock, network_command_t &announce, FILE *file)
{
	const uint32 id = socket_list_t::get_client_id(sock);
	// The announcement has to enter the send queue before the first piece, because the file's
	// bytes follow it with no header of their own from here.
	if (id >= socket_list_t::get_count() || !network_send_to(sock, announce)) {
		return false;
	}
	socket_info_t &entry = socket_list_t::get_client(id);
	char buffer[FILE_PIECE];
	for (size_t read; (read = fread(buffer, 1, sizeof(buffer), file)) > 0;) {
		// A full piece is 16384 bytes, so the cast to uint16 loses nothing. A file of 40000 bytes
		// goes out as pieces of 16384, 16384 and 7232.
		entry.send_queue_append(packet_t::raw(buffer, uint16(read)).release(), false);
	}
	// The time-out is in seconds, the clock in milliseconds. Setting the lowest bit keeps the
	// deadline from being 0 even if the sum wraps to it, and moves it by one millisecond at most.
	entry.transfer_deadline = (network_time_ms() + env_t::server_transfer_timeout * 1000u) | 1u;
	// fread returns 0 at the end of the file and on a read error alike; ferror tells the two
	// apart.
	return !ferror(file);
}

/// Whether the address may join or ask for the game information now; counts the request when it may.
bool request_allowed(uint64 peer_key)
{
	address_record_t &record = address_records_t::get(peer_key);
	const uint32 now = network_time_ms();
	// With an interval of 10 and a last request at 5000, a request at 12000 is refused (7000 <
	// 10000) and one at 15000 passes. A refusal leaves last_request alone, so asking again early
	// does not lengthen the wait. Game information and joins share this record: one delays the
	// other.
	if (record.has_requested && sint32(now - record.last_request) < sint32(env_t::server_join_interval * 1000)) {
		return false;
	}
	record.has_requested = true;
	record.last_request = now;
	return true;
}

/// Writes the file whole or not at all: a failure keeps what the name held.
bool write_atomically(const std::string &name, const std::function<void(loadsave_t &)> &write)
{
	const std::string part = name + ".part";
	{
		// The inner block ends the life of the loadsave_t before the part file is opened again for
		// reading.
		loadsave_t file;
		if (!file.wr_open(part.c_str(), loadsave_t::zipped, 1, "hashes", NETWORK_VERSION_TEXT)) {
			return false;
		}
		write(file);
		// A non-zero result from close means the part file is not complete, so it is dropped
		// before the target has been touched.
		if (file.close()) {
			remove(part.c_str());
			return false;
		}
	}
	atomic_file_t target;
	FILE *written = fopen(part.c_str(), "rb");
	bool ok = written && target.open(name.c_str());
	char buffer[4096];
	for (size_t read; ok && (read = fread(buffer, 1, sizeof(buffer), written)) > 0;) {
		target.write(buffer, read);
	}
	// The order matters: commit runs only when the part file was opened and read to its end
	// without an error. Otherwise the target is left uncommitted.
	ok = ok && !ferror(written) && target.commit() == 0;
	if (written) {
		fclose(written);
	}
	remove(part.c_str());
	return ok;
}

/// Every machine goes on from the seed the game was saved with, whatever loading drew.
void continue_random_of_saved_game(karte_t *world)
{
	setvelrand(world->get_settings().random_seed, KEEP_SEED);
}

/// One record of the chat log; a nickname cannot add fields or lines.
void chat_log(std::initializer_list<const char *> fields)
{
	nwc_chat_t::log(fields);
}

std::string checklists_text(const checklist_t &server, const checklist_t &client)
{
	char buf[256] = {};
	server.print(buf, sizeof(buf), "server");
	client.print(buf, sizeof(buf), "client");
	return buf;
}

} // namespace

// Game information and the game file

void nwc_gameinfo_t::rdwr()
{
	// The same method reads and writes the packet, so the order of these calls is the wire format:
	// the base class's part first, then the command's own fields.
	network_command_t::rdwr();
	packet->rdwr_long(len);
}

// Answers a request on the server: the game information is written to a temporary file, measured,
// and queued behind an answer that carries its length. A client ignores the command.
void nwc_gameinfo_t::execute(karte_t *world)
{
	if (!env_t::server) {
		return;
	}
	const int sock = get_sender();
	const uint32 client = socket_list_t::get_client_id(sock);
	if (client >= socket_list_t::get_count()) {
		return;
	}
	socket_info_t &entry = socket_list_t::get_client(client);
	// The connection closes once the answer is out; the time-outs bound how long that may take.
	entry.close_when_sent = true;
	if (!request_allowed(entry.peer_key)) {
		network_log_peer(entry.peer_key, peer_log_t::connection, "%s asks too often", entry.address.get_str());
		// An address that asks too often still gets an answer, a default one with no file behind
		// it, so that close_when_sent has something to send before the connection ends.
		nwc_gameinfo_t busy;
		network_send_to(sock, busy);
		return;
	}
	const char *info_name = "serverinfo.sve";
	{
		loadsave_t file;
		if (file.wr_open(info_name, loadsave_t::xml_bzip2, 1, "info", NETWORK_VERSION_TEXT)) {
			gameinfo_t info(world);
			info.rdwr(&file);
			file.close();
		}
	}
	if (FILE *f = fopen(info_name, "rb")) {
		// The length is found by seeking to the end; the second seek is needed because queue_file
		// reads from the current position.
		fseek(f, 0, SEEK_END);
		len = uint32(ftell(f));
		fseek(f, 0, SEEK_SET);
		nwc_gameinfo_t answer;
		answer.len = len;
		if (!queue_file(sock, answer, f)) {
			dbg->warning("nwc_gameinfo_t::execute", "send of NWC_GAMEINFO failed");
		}
		// Nothing reads the file after queue_file has returned, so it can go although its pieces
		// may still wait in the queue.
		fclose(f);
		remove(info_name);
	}
	return;
}

void nwc_game_t::rdwr()
{
	network_command_t::rdwr();
	packet->rdwr_long(len);
}

// Nicknames

void nwc_nick_t::rdwr()
{
	network_command_t::rdwr();
	packet->rdwr_str(nickname);
	if (packet->is_loading() && nickname) {
		// A name is shown and logged as one line, and spaces around it cannot make it pass for another.
		nickname = trim(utf8_one_line(nickname)).c_str();
	}
}

// Returns whether the name is acceptable and, if not, replaces it: client 3 asking for "Admin"
// ends up with nickname "Client#3" and false. A caller can therefore drop the request, as
// nwc_nick_t::execute does, or go on with the substitute, as nwc_join_t::execute does.
bool nwc_nick_t::check_nickname(uint32 client_id)
{
	// As long as the nickname field of the server window holds.
	bool refused =
	    !nickname || !*nickname.c_str() || nickname == "Admin" || strlen(nickname.c_str()) > MAX_NICKNAME_LENGTH;
	for (uint32 i = 0; i < socket_list_t::get_count() && !refused; i++) {
		const socket_info_t &other = socket_list_t::get_client(i);
		// The client's own entry is skipped, so it may ask for the name it already has. Entry 0,
		// the server's own player, counts in any state; other connections hold their names only
		// while they play.
		if (i != client_id && (i == 0 || other.state == socket_info_t::playing) && other.nickname == nickname) {
			refused = true;
		}
	}
	if (refused) {
		nickname = ("Client#" + std::to_string(client_id)).c_str();
	}
	return !refused;
}

// On a client this is the server's word on the client's name, and it is stored as it comes. On the
// server it is a request to be renamed.
void nwc_nick_t::execute(karte_t *world)
{
	if (!env_t::server) {
		env_t::nickname = nickname ? nickname.c_str() : "(null)";
		return;
	}
	const uint32 client_id = socket_list_t::get_client_id(get_sender());
	if (client_id >= socket_list_t::get_count()) {
		return;
	}
	// A refused name changes nothing: the substitute that check_nickname left behind is not used
	// here.
	if (check_nickname(client_id)) {
		server_tools(world, client_id, CHANGE, nickname);
	}
	return;
}

// Carries out a name change, or takes note of a player coming or going, then writes the chat log
// and sends the notice to the players as a tool command. For CHANGE, nick is the new name; the
// other two events use the stored name and ignore nick.
void nwc_nick_t::server_tools(karte_t *world, uint32 client_id, uint8 what, const char *nick)
{
	if (client_id >= socket_list_t::get_count()) {
		return;
	}
	socket_info_t &info = socket_list_t::get_client(client_id);
	const int language = world->get_settings().get_name_language_id();
	// Notices are in the language of the game's names; with a negative language id the English key
	// itself is the text.
	auto translate = [&](const char *key) { return language >= 0 ? translator::translate(key, language) : key; };
	char notice[512];
	const char *name = info.nickname ? info.nickname.c_str() : "";
	switch (what) {
	case CHANGE: {
		if (!nick || info.nickname == nick) {
			return;
		}
		snprintf(notice, sizeof(notice), translate("%s now known as %s."), name, nick);
		// The company lists hold copies of the name, found by address and old nickname. This must
		// run before info.nickname is set below, or no entry would match. The same goes for the
		// notice and the log record, which use the old name.
		for (auto &clients : nwc_chg_player_t::company_active_clients) {
			for (connection_info_t &who : clients) {
				if (who.address.ip == info.address.ip && who.nickname == info.nickname) {
					who.nickname = nick;
				}
			}
		}
		chat_log({"namechange", std::to_string(client_id).c_str(), info.address.get_str(), name, nick});
		info.nickname = nick;
		// A remote player's machine learns its new name through an nwc_nick_t, whose execute
		// stores it there. Client 0 is this machine, so its name is set directly.
		if (client_id != 0) {
			nwc_nick_t change(nick);
			network_send_to(info.socket, change);
		}
		else {
			env_t::nickname = nick;
		}
		break;
	}
	case WELCOME:
	case FAREWELL:
		snprintf(notice, sizeof(notice), translate(what == WELCOME ? "Welcome, %s!" : "%s has left."), name);
		chat_log({what == WELCOME ? "connect" : "disconnect", std::to_string(client_id).c_str(),
		    info.address.get_str(), name});
		break;
	default: return;
	}
	const std::string text = std::string("32768,") + notice;
	// Without a factory no notice goes out, but the name change and the log record above have
	// already been made.
	if (!nwc_tool_t::tool_factory) {
		return;
	}
	if (tool_t *tool = nwc_tool_t::tool_factory(0x2020)) {
		tool->default_param = text.c_str();
		network_send_server(new nwc_tool_t(nullptr, tool, koord3d::invalid, 0, world->get_map_counter(), true));
		delete tool;
	}
}

// Joining

void nwc_join_t::rdwr()
{
	nwc_nick_t::rdwr();
	packet->rdwr_long(client_id);
	packet->rdwr_byte(answer);
}

// Decides on the server whether a client may join. The reply carries the client's id, the name it
// was given and the answer; on a yes, an nwc_sync_t goes to the connections and leads to the save
// and reload in nwc_sync_t::do_command.
void nwc_join_t::execute(karte_t *world)
{
	if (!env_t::server) {
		return;
	}
	dbg->message("nwc_join_t::execute", "nwc_join_t::execute");
	const int sock = get_sender();
	nwc_join_t reply;
	reply.client_id = socket_list_t::get_client_id(sock);
	const bool valid = reply.client_id < socket_list_t::get_count();
	if (valid) {
		// The result is not needed: a refused name does not bar the join, since nickname then
		// holds the substitute and the reply tells the client which name it has.
		check_nickname(reply.client_id);
		reply.nickname = nickname;
		socket_list_t::get_client(reply.client_id).nickname = nickname;
	}
	const bool active = valid && socket_list_t::get_client(reply.client_id).is_active();
	// Every join reloads the game on every machine: neither one address nor all of them together may make them do
	// it over and over.
	bool allowed = active && pending_join_client == -1;
	if (allowed && !server_has_time_for_join(network_time_ms())) {
		const socket_info_t &entry = socket_list_t::get_client(reply.client_id);
		network_log_peer(entry.peer_key, peer_log_t::connection,
		    "%s may not join yet: the server is busy with the joins before", entry.address.get_str());
		allowed = false;
	}
	// This test comes last because request_allowed counts the request: a join turned down for
	// another pending join or a busy server does not use up the address's interval. The short
	// circuit also keeps get_client from being called with an invalid id.
	allowed = allowed && request_allowed(socket_list_t::get_client(reply.client_id).peer_key);
	reply.answer = allowed ? 1 : 0;
	dbg->message("nwc_join_t::execute", "client_id=%i active=%i pending_join_client=%i active=%d", reply.client_id,
	    active, pending_join_client, reply.answer);
	if (!network_send_to(sock, reply)) {
		dbg->warning("nwc_join_t::execute", "send of NWC_JOIN failed");
		return;
	}
	if (reply.answer != 1) {
		return;
	}
	// The new counter is drawn once here and travels in the nwc_sync_t, so that the machines that
	// run it all set the same one after the reload.
	const uint32 new_map_counter = world->generate_new_map_counter();
	// The joining client is among the connections that get it, right behind the answer in its queue.
	network_send_all(new nwc_sync_t(world->get_sync_steps() + 1, world->get_map_counter(), reply.client_id,
	                     new_map_counter),
	    false, 255);
	// Holds the joiner's socket, not its client id. While it is not -1 other joins are refused;
	// nwc_sync_t::do_command sets it back.
	pending_join_client = sock;
	dbg->message("nwc_join_t::execute", "pending_join_client now %i", pending_join_client);
	if (world->is_paused()) {
		world->set_pause(false);
	}
	return;
}

// Limits synchronisations to server_join_share percent of the time. With a share of 20 and a last
// synchronisation of 3000 ms, the idle time times 20 must reach 3000 * 80 = 240000, so 12000 ms
// have to pass: 3000 of 15000 is 20 percent.
bool nwc_join_t::server_has_time_for_join(uint32 now)
{
	// The upper bound keeps the unsigned 100 - share from wrapping; the lower one keeps a share of
	// 0 from shutting out joins for good after the first synchronisation.
	const uint32 share = std::clamp<uint32>(server_join_share, 1, 100);
	// The products are formed in 64 bits, as a long time in milliseconds times 100 can exceed 32.
	return share == 100 || uint64(now - last_sync_end) * share >= uint64(last_sync_ms) * (100 - share);
}

void nwc_join_t::note_synchronisation(uint32 began, uint32 now)
{
	last_sync_end = now;
	// Unsigned subtraction gives the right duration even when the millisecond clock wraps in
	// between.
	last_sync_ms = now - began;
}

// Ready reports

void nwc_ready_t::note_map_counter_at(uint32 sync_step, uint32 map_counter)
{
	// A ring indexed by the step modulo its size: a later step that falls on the same slot
	// overwrites the older record.
	recent_syncs[sync_step % recent_syncs.size()] = {sync_step, map_counter, true};
}

bool nwc_ready_t::names_recent_sync() const
{
	// The slot may belong to another step with the same remainder, so the step is compared as well
	// as the counter. The used flag keeps a slot that was never written from matching.
	const sync_record_t &record = recent_syncs[sync_step % recent_syncs.size()];
	return record.used && record.sync_step == sync_step && record.map_counter == map_counter;
}

void nwc_ready_t::append_map_counter(uint32 counter)
{
	// Newest first, seven at most: the eighth counter pushes out the oldest.
	if (all_map_counters.size() >= 7) {
		all_map_counters.pop_back();
	}
	all_map_counters.insert(all_map_counters.begin(), counter);
}

void nwc_ready_t::rdwr()
{
	network_command_t::rdwr();
	packet->rdwr_long(sync_step);
	packet->rdwr_long(map_counter);
	checklist.rdwr(packet.get());
}

// Closes the handshake after a reload. A client reports step, map counter and checklist and stays
// paused; the server compares them with its own and either returns the same values or removes the
// client. The returned command lets the client run on.
void nwc_ready_t::execute(karte_t *world)
{
	if (!env_t::server) {
		dbg->warning("nwc_ready_t::execute", "set sync_step=%d where map_counter=%d", sync_step, map_counter);
		// The counter says which load of the game the server means. If it is not the one this
		// client has, the two cannot go on together and the client leaves.
		if (map_counter == world->get_map_counter()) {
			world->network_game_set_pause(false, sync_step);
			world->set_checklist_at(sync_step, checklist);
		}
		else {
			world->network_disconnect();
			dbg->warning("nwc_ready_t::execute", "disconnecting due to map counter mismatch");
		}
		return;
	}
	const int sock = get_sender();
	// The checklists are compared only while the server is less than 64 steps past the reported
	// one: a report for step 100 is compared up to step 163. After that only the map counter below
	// decides.
	if (world->get_sync_steps() < sync_step + 64 && !(checklist == world->get_checklist_at(sync_step))) {
		socket_list_t::remove_client(sock);
		dbg->warning("nwc_ready_t::execute", "disconnect client due to checklist mismatch : sync_step=%u %s", sync_step,
		    checklists_text(world->get_checklist_at(sync_step), checklist).c_str());
		return;
	}
	// Either proof is enough: a counter in the list of known ones, or a step and counter that
	// together match a recorded synchronisation still within the ring's reach.
	if (std::find(all_map_counters.begin(), all_map_counters.end(), map_counter) != all_map_counters.end() ||
	    (world->get_sync_steps() < sync_step + recent_syncs.size() && names_recent_sync())) {
		nwc_ready_t answer(sync_step, map_counter, checklist);
		if (!network_send_to(sock, answer)) {
			dbg->warning("nwc_ready_t::execute", "send of NWC_READY failed");
		}
		return;
	}
	socket_list_t::remove_client(sock);
	dbg->warning("nwc_ready_t::execute", "disconnect client id=%u due to invalid map counter", our_client_id);
	return;
}

// The synchronisation

void nwc_sync_t::rdwr()
{
	network_world_command_t::rdwr();
	packet->rdwr_long(client_id);
	packet->rdwr_long(new_map_counter);
	// Synchronisations are issued by the server, so one that arrives there from a connection is
	// marked as an error.
	if (packet->is_loading() && env_t::server) {
		packet->set_error();
	}
}

// Brings the machines to the same state by having each save its game and load it back, as the
// joiner will start from a saved game too. What belongs to this machine alone (view, active
// company, locks, working folder) is remembered first and put back last. The server also sends its
// save to the joiner.
void nwc_sync_t::do_command(karte_t *world)
{
	dbg->warning("nwc_sync_t::do_command", "sync_steps %d", sync_step);
	viewport_t *view = world->get_viewport();
	const koord view_pos = view ? view->get_world_position() : koord(0, 0);
	const sint16 x_off = view ? view->get_x_off() : 0, y_off = view ? view->get_y_off() : 0;
	const uint8 active_nr = world->get_active_player_nr();
	// One bit for each company: with 0, 1 and 4 unlocked the mask is 1 + 2 + 16 = 19.
	uint16 unlocked = 0;
	for (uint8 i = 0; i < 15; i++) {
		const player_t *player = world->get_player(i);
		if (player && !player->is_locked()) {
			unlocked |= uint16(1u << i);
		}
	}
	// The save files below have relative names and so land in the user folder; the old working
	// folder is restored after the reload.
	const std::string folder = std::filesystem::current_path().string();
	if (env_t::user_dir) {
		dr_chdir(env_t::user_dir);
	}
	const bool old_restore_ui = env_t::restore_UI;
	if (env_t::server) {
		if (work_hook) {
			work_hook(true);
		}
		const uint32 began = network_time_ms();
		const std::string hash_name = "server" + std::to_string(env_t::server) + "-pwdhash.sve";
		// The hashes must be written before the loop below clears them in the players, or the file
		// would hold empty ones.
		if (!write_atomically(hash_name, [&](loadsave_t &file) { world->rdwr_player_password_hashes(&file); })) {
			dbg->warning("nwc_sync_t::do_command", "could not write %s; it keeps the hashes it had",
			    hash_name.c_str());
		}
		// The reload must not lose a password whatever became of the file.
		std::array<pwd_hash_t, 15> hashes;
		// The companies the joiner may use at once: those with no password, and the numbers no
		// company holds. If only company 2 has a password, every bit from 0 to 14 but bit 2 is
		// set, which is 0x7FFB.
		uint16 client_unlock = 0;
		for (uint8 i = 0; i < 15; i++) {
			player_t *player = world->get_player(i);
			if (player) {
				hashes[i] = player->get_password_hash();
			}
			if (!player || player->get_password_hash().empty()) {
				client_unlock |= uint16(1u << i);
			}
			else {
				// The game that leaves this machine carries no password hashes.
				player->set_password_hash(pwd_hash_t());
			}
		}
		const std::string game_name = "server" + std::to_string(env_t::server) + "-network.sve";
		env_t::restore_UI = true;
		world->save(game_name.c_str(), false, NETWORK_VERSION_TEXT, true);
		// A failed transfer is only logged. The other clients have been told to reload too, so the
		// server must carry on in step with them.
		if (const char *err = network_send_file(client_id, game_name.c_str())) {
			dbg->warning("nwc_sync_t::do_command", "send game failed with: %s", err);
		}
		// Taken before the load, because the game resumes at this step afterwards, and the ready
		// report and the record of this synchronisation both name it.
		const uint32 old_sync_steps = world->get_sync_steps();
		world->load(game_name.c_str());
		continue_random_of_saved_game(world);
		if (work_hook) {
			work_hook(false);
		}
		// The loaded game has no password hashes, so the ones kept in memory go back to their
		// companies.
		for (uint8 i = 0; i < 15; i++) {
			if (player_t *player = world->get_player(i)) {
				player->set_password_hash(hashes[i]);
			}
		}
		env_t::restore_UI = old_restore_ui;
		world->network_game_set_pause(false, old_sync_steps);
		world->set_map_counter(new_map_counter);
		// Lets nwc_ready_t::execute recognise the reports that the clients send once they have
		// reloaded.
		nwc_ready_t::note_map_counter_at(old_sync_steps, new_map_counter);
		// The joiner may have gone by now; then only its own part is skipped.
		if (client_id < socket_list_t::get_count() && socket_list_t::get_client(client_id).is_active() &&
		    socket_list_t::get_client(client_id).socket >= 0) {
			socket_info_t &info = socket_list_t::get_client(client_id);
			// Queued behind the game file, so the joiner has the game before it is told the step
			// and counter to start with.
			nwc_ready_t ready(old_sync_steps, world->get_map_counter(), world->get_checklist_at(old_sync_steps));
			if (network_send_to(info.socket, ready)) {
				socket_list_t::change_state(client_id, socket_info_t::playing);
				// The same mask is kept on the server, where chat is checked against the unlocked
				// companies, and sent to the client.
				info.player_unlocked = client_unlock;
				nwc_auth_player_t auth;
				auth.unlock = client_unlock;
				network_send_to(info.socket, auth);
				nwc_nick_t::server_tools(world, client_id, nwc_nick_t::WELCOME, nullptr);
			}
			else {
				dbg->warning("nwc_sync_t::do_command", "send of NWC_READY failed");
			}
		}
		// Done whether or not the joiner made it; otherwise later joins would all be refused.
		nwc_join_t::pending_join_client = -1;
		// The time for saving, queueing and loading is what server_has_time_for_join weighs
		// against the idle time since.
		nwc_join_t::note_synchronisation(began, network_time_ms());
	}
	else {
		const std::string game_name = "client" + std::to_string(network_get_client_id()) + "-network.sve";
		if (work_hook) {
			work_hook(true);
		}
		env_t::restore_UI = true;
		world->save(game_name.c_str(), true, NETWORK_VERSION_TEXT, true);
		const uint32 old_sync_steps = world->get_sync_steps();
		// The server ran the synchronisation before this machine and has sent commands for the reloaded game since;
		// the load empties the queue, but every other machine runs them.
		auto reloaded_game_commands = world->take_queued_commands(new_map_counter);
		world->load(game_name.c_str());
		continue_random_of_saved_game(world);
		if (work_hook) {
			work_hook(false);
		}
		env_t::restore_UI = old_restore_ui;
		// Unlike the server, a client stays paused here until the server's answer to the report
		// below arrives.
		world->network_game_set_pause(true, old_sync_steps);
		// Must come before the report, which reads the counter back from the world.
		world->set_map_counter(new_map_counter);
		client_map_step = old_sync_steps;
		for (auto &cmd : reloaded_game_commands) {
			world->command_queue_append(std::move(cmd));
		}
		network_send_server(
		    new nwc_ready_t(old_sync_steps, world->get_map_counter(), world->get_checklist_at(old_sync_steps)));
	}
	dr_chdir(folder.c_str());
	// The viewport is fetched anew, as the pointer from before the load may no longer be valid.
	if ((view = world->get_viewport())) {
		view->change_world_position(view_pos, x_off, y_off);
	}
	world->switch_active_player(active_nr, true);
	for (uint8 i = 0; i < 15; i++) {
		if (player_t *player = world->get_player(i)) {
			player->set_locked(!(unlocked & (1u << i)));
		}
	}
}

// A file after its announcing command

const char *network_send_file(uint32 client_index, const char *path)
{
	// Returns null once the file is queued, otherwise a text for the log. The handle closes the
	// file on each way out.
	unique_file_t file(fopen(path, "rb"));
	if (!file) {
		dbg->warning("network_send_file", "could not open file %s", path);
		return "Could not open file";
	}
	fseek(file.get(), 0, SEEK_END);
	const long length = ftell(file.get());
	fseek(file.get(), 0, SEEK_SET);
	// Checked before get_client is used for the socket below, since the index may no longer name a
	// live connection.
	if (client_index >= socket_list_t::get_count() || !socket_list_t::get_client(client_index).is_active() ||
	    socket_list_t::get_client(client_index).socket < 0) {
		return "Client closed connection during transfer";
	}
	// Queued: the world goes on while the file goes out, and the transfer's deadline drops a joiner too slow for it.
	nwc_game_t announce{uint32(length)};
	if (!queue_file(socket_list_t::get_client(client_index).socket, announce, file.get())) {
		return "Client closed connection during transfer";
	}
	return nullptr;
}
