/*
 * Joins a client to a network game through a state machine that its caller advances in short
 * steps. A join connects, asks to be let in (again after a pause while the server is busy), waits
 * for the synchronisation and the game's announcement, and then receives the game file. One socket
 * carries first commands and then the raw file, so no command may be read once the announcement is
 * taken. network_connect() uses a finished join parked by set_joined() or runs one itself; both
 * end in hand_over(), until which the join still owns its socket.
 */
#include "network/network_join.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/socket.h>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "display/velgraph16.h"
#include "network/network.h"
#include "network/network_cmd.h"
#include "network/network_query.h"
#include "network/network_socket_list.h"
#include "utils/log.h"
#include "velloadingscreen.h"
#include "velworld.h"

namespace {

/// How often a client asks a busy server to join, and how long it waits in between: longer than the join interval
/// a server keeps between joins from one address by default. A server that gives joins a tenth of its time makes
/// the third of three players who ask at once wait eighteen times as long as one join takes: two minutes cover
/// joins of several seconds each.
constexpr uint32 JOIN_ATTEMPTS = 48;
constexpr uint32 JOIN_RETRY_MS = 2500;
/// Other commands than the wanted one that come free; after them each costs a wait, so that a peer cannot keep
/// the join waiting with them.
constexpr int FREE_OTHERS = 64;
constexpr uint32 OTHER_COST_MS = 10000;
/// The commands and the file's pieces one step takes at most, so that a stream that never ends leaves the frame.
constexpr int COMMANDS_PER_STEP = 256;
// With the 4096-byte buffer of the file receiver this bounds one step to 1 MiB.
constexpr int PIECES_PER_STEP = 256;

/// The join that waits for the main loop's load.
std::unique_ptr<network_join_t> joined_join;


} // namespace

// Any old file of that name goes first, even when the transfer is then refused. A length of zero
// or less is complete at once, without an error and without a file. The two clocks are set only
// after the file is open; every earlier return sets done, so step() never reads them unset.
network_file_receiver_t::network_file_receiver_t(int sock, const char *save_as, sint64 length, int piece_ms) :
    sock(sock), path(save_as), length(length), piece_ms(piece_ms)
{
	remove(save_as);
	dbg->message("network_receive_file", "File size %li", long(length));
	if (length <= 0) {
		done = true;
		return;
	}
	if (length > sint64(env_t::network_max_game_file_mib) * 1024 * 1024) {
		dbg->warning("network_receive_file", "refused a file of %lli bytes", static_cast<long long>(length));
		finish("File too large");
		return;
	}
	file = fopen(save_as, "wb");
	if (!file) {
		finish("Could not write the game file");
		return;
	}
	last_progress = network_time_ms();
	deadline = last_progress + env_t::network_transfer_timeout * 1000u;
}

// Closes the file of a transfer given up halfway. The partial file stays on disk; removing it is
// the owner's part.
network_file_receiver_t::~network_file_receiver_t()
{
	if (file) {
		fclose(file);
	}
}

// Ends the transfer; a null text means success. Buffered data may fail to reach the disk only now,
// so a failed flush or close turns even a complete transfer into a write error. A write error also
// removes the file, while a network error leaves the partial one to the caller.
void network_file_receiver_t::finish(const char *text)
{
	done = true;
	error = text;
	bool written = true;
	if (file) {
		written = fflush(file) == 0;
		written = fclose(file) == 0 && written;
		file = nullptr;
	}
	if (!written || (text && strcmp(text, "Could not write the game file") == 0)) {
		dbg->warning("network_receive_file", "could not write %s: %s", path.c_str(), strerror(errno));
		remove(path.c_str());
		error = "Could not write the game file";
	}
}

// True while more is to come. Two limits apply: the deadline for the whole file, and piece_ms
// since the last bytes arrived.
bool network_file_receiver_t::step(int wait_ms)
{
	if (done) {
		return false;
	}
	// The signed difference stays right when the millisecond counter wraps between start and
	// deadline.
	const sint32 left = sint32(deadline - network_time_ms());
	if (left <= 0) {
		dbg->warning("network_receive_file", "transfer took longer than %u s", env_t::network_transfer_timeout);
		finish("Not enough bytes transferred");
		return false;
	}
	const uint32 since = network_time_ms() - last_progress;
	// Without a positive piece_ms only the deadline of the whole transfer counts.
	const sint32 piece_left = piece_ms > 0 ? sint32(piece_ms) - sint32(since) : left;
	if (piece_left <= 0) {
		dbg->warning("network_receive_file", "Timeout during transfer: %lli of %lli bytes",
		    static_cast<long long>(received), static_cast<long long>(length));
		finish("Not enough bytes transferred");
		return false;
	}
	// Waits no longer than the nearer limit. Silence is no failure here: the next call finds out
	// whether a limit has passed.
	if (!network_wait_socket(sock, false, std::min<int>({wait_ms, left, piece_left}))) {
		return true;
	}
	char buffer[4096];
	// What the socket holds now, without waiting for more.
	for (int pieces = 0; received < length && pieces < PIECES_PER_STEP; pieces++) {
		// Never asks for more than the file still lacks, so bytes sent after it stay in the
		// socket. A file of 10000 bytes takes at most 4096, 4096 and then 1808.
		const ssize_t got =
		    recv(sock, buffer, size_t(std::min<sint64>(sizeof(buffer), length - received)), MSG_DONTWAIT);
		if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
			break;
		}
		// Zero means that the peer closed the connection; before the full length that is a failure
		// too.
		if (got <= 0) {
			if (got < 0) {
				dbg->warning("network_receive_file", "recv failed with %i", errno);
			}
			finish("Not enough bytes transferred");
			return false;
		}
		if (fwrite(buffer, 1, size_t(got), file) != size_t(got)) {
			finish("Could not write the game file");
			return false;
		}
		received += got;
		last_progress = network_time_ms();
	}
	if (received >= length) {
		finish(nullptr);
		return false;
	}
	return true;
}

// Blocks until the transfer ends. timeout_ms bounds the silence between pieces, not the whole
// transfer.
const char *network_receive_file(int sock, const char *save_as, sint64 length, int timeout_ms)
{
	network_file_receiver_t receiver(sock, save_as, length, timeout_ms);
	std::optional<loadingscreen_t> progress;
	if (is_display_init() && length > 0 && !receiver.get_error()) {
		progress.emplace(translator::translate("Transferring game ..."), unsigned(length));
	}
	while (receiver.step(100)) {
		if (progress) {
			progress->set_progress(unsigned(receiver.get_received()));
		}
	}
	return receiver.get_error();
}

network_join_t::network_join_t(const char *address_text, const char *folder_text) :
    address(address_text ? address_text : ""), folder(folder_text ? folder_text : ""), connector(std::make_unique<network_connector_t>(address_text)),
    started(network_time_ms()), stage_started(started)
{
	count++;
}

// The receiver goes first, so that the file is closed before it is removed. A joined game keeps
// its file for loading, even if nobody takes over the join. The socket is closed directly when it
// never got into the list or the list did not remove it.
network_join_t::~network_join_t()
{
	count--;
	receiver.reset();
	if (stage != joined && !file_name.empty()) {
		remove(file_name.c_str());
	}
	if (sock >= 0 && !handed_over) {
		if (!listed || !socket_list_t::remove_client(sock)) {
			network_close_socket(sock);
		}
	}
}

uint32 network_join_t::get_age() const
{
	return network_time_ms() - started;
}

// Keeps the stage in which the join failed, for get_stage() shows only the failure from now on.
// The text is copied before the receiver goes, as it may come from there. The socket stays open
// until the destructor.
void network_join_t::fail(const char *text)
{
	failed_stage = stage;
	stage = failed;
	error = text ? text : "";
	receiver.reset();
	if (!file_name.empty()) {
		remove(file_name.c_str());
	}
	dbg->warning("network_connect", "%s", error.c_str());
}

// Each stage starts with its full time and a fresh allowance of unwanted commands.
void network_join_t::begin(stage_t next)
{
	stage = next;
	stage_started = network_time_ms();
	others = 0;
	others_cost = 0;
}

// The milliseconds this stage may still wait, at most at_most. In the 2500 ms pause before asking
// again, left(100) gives 100 at first, 50 after 2450 ms and 0 from 2500 ms on.
int network_join_t::left(int at_most) const
{
	// Read at each step, so that a shorter time takes effect on a wait that runs.
	const uint32 total = stage == waiting_to_ask     ? JOIN_RETRY_MS
	                     : stage == waiting_for_game ? network_join_times.game_ms
	                                                 : network_join_times.answer_ms;
	// The cost is capped at the total, as the unsigned subtraction would otherwise wrap to a huge
	// wait.
	const uint32 wait = total - std::min(total, others_cost), gone = network_time_ms() - stage_started;
	return gone >= wait ? 0 : int(std::min<uint32>(uint32(std::max(at_most, 0)), wait - gone));
}

bool network_join_t::expired() const
{
	return left(1) == 0;
}

bool network_join_t::send_join()
{
	nwc_join_t join(env_t::nickname.c_str());
	if (!join.send(sock)) {
		fail("send of NWC_JOIN failed");
		return false;
	}
	return true;
}

// Gives the wanted command or null, and drops the others. Null may mean silence or a full step of
// unwanted commands, so the caller must check expired(). The 65th unwanted command of a stage
// takes 10 s off its time, the 67th makes it 30 s.
std::unique_ptr<network_command_t> network_join_t::poll_for(uint16 wanted, int wait_ms)
{
	for (int i = 0; i < COMMANDS_PER_STEP; i++) {
		// What has come already first: a read of the socket after the game's announcement would take the file's
		// first bytes for a command.
		std::unique_ptr<network_command_t> cmd(network_get_received_command());
		if (!cmd) {
			// Only the first look may wait; the later ones take what is already there.
			cmd.reset(network_check_activity(nullptr, i == 0 ? left(wait_ms) : 0));
		}
		if (!cmd) {
			break;
		}
		if (cmd->get_id() == wanted) {
			return cmd;
		}
		if (++others > FREE_OTHERS) {
			others_cost += OTHER_COST_MS;
		}
	}
	return nullptr;
}

// Does one bounded piece of work for the current stage and returns true while the join is under
// way. After false, get_stage() tells joined from failed.
bool network_join_t::step(int wait_ms)
{
	switch (stage) {
	case connecting: {
		if (connector->step(wait_ms)) {
			return true;
		}
		sock = connector->take_socket();
		if (sock < 0) {
			fail(connector->get_error());
			break;
		}
		connector.reset();
		network_activate();
		// The socket is not listed yet, so after a failed send the destructor closes it directly.
		if (!send_join()) {
			break;
		}
		socket_list_t::reset();
		socket_list_t::add_client(sock, 0);
		listed = true;
		begin(asking);
		break;
	}
	case asking:
	case waiting_for_sync:
	case waiting_for_game: {
		static constexpr uint16 wanted[] = {network_command_t::NWC_JOIN, network_command_t::NWC_SYNC,
		    network_command_t::NWC_GAME};
		static constexpr const char *silent[] = {"Server did not respond!", "Protocol error (expected NWC_SYNC)",
		    "Protocol error (expected NWC_GAME)"};
		// Picks the command and the error text of the stage; both tables must keep the same order.
		const int index = stage == asking ? 0 : stage == waiting_for_sync ? 1 : 2;
		std::unique_ptr<network_command_t> cmd = poll_for(wanted[index], wait_ms);
		if (!cmd) {
			if (!socket_list_t::has_client(sock) || expired()) {
				// A server that sent other commands but no answer to the request did respond,
				// hence the different text.
				fail(stage == asking && others > 0 ? "Protocol error (expected NWC_JOIN)" : silent[index]);
			}
			break;
		}
		if (stage == asking) {
			const auto *answer = static_cast<const nwc_join_t *>(cmd.get());
			// Any answer but 1 counts as busy and leads to another attempt. On acceptance the
			// server's form of the nickname replaces the own one.
			if (answer->answer == 1) {
				env_t::nickname = answer->nickname ? answer->nickname.c_str() : "";
				network_set_client_id(answer->client_id);
				begin(waiting_for_sync);
			}
			else if (attempt >= JOIN_ATTEMPTS) {
				fail("Server busy");
			}
			else {
				dbg->warning("network_connect", "server busy, asking again in %u ms (attempt %u of %u)",
				    JOIN_RETRY_MS, attempt + 1, JOIN_ATTEMPTS);
				begin(waiting_to_ask);
			}
		}
		else if (stage == waiting_for_sync) {
			// The game that follows is the one of the synchronisation, with its new map counter.
			map_counter = static_cast<const nwc_sync_t *>(cmd.get())->new_map_counter;
			nwc_sync_t::client_map_step = static_cast<const nwc_sync_t *>(cmd.get())->get_sync_step();
			begin(waiting_for_game);
		}
		else {
			length = static_cast<const nwc_game_t *>(cmd.get())->len;
			// The id came with the accepted request: client 3 writes "client3-network.sve".
			// Clients with different ids can thus share a folder.
			const std::string name = "client" + std::to_string(network_get_client_id()) + "-network.sve";
			file_name = folder.empty() ? name : (std::filesystem::path(folder) / name).string();
			receiver = std::make_unique<network_file_receiver_t>(
			    sock, file_name.c_str(), length, network_join_times.piece_ms);
			begin(receiving);
		}
		break;
	}
	case waiting_to_ask:
		// What the server sends meanwhile (its steps) is not for a client that has not joined.
		for (int i = 0; i < COMMANDS_PER_STEP; i++) {
			std::unique_ptr<network_command_t> dropped(
			    network_check_activity(nullptr, i == 0 ? left(wait_ms) : 0));
			if (!dropped) {
				break;
			}
		}
		if (!socket_list_t::has_client(sock)) {
			fail("Server did not respond!");
		}
		else if (expired() && send_join()) {
			// Reached only when the request went out; a failed send has already set the failed
			// stage.
			attempt++;
			begin(asking);
		}
		break;
	case receiving:
		if (receiver->step(wait_ms)) {
			received = receiver->get_received();
			break;
		}
		received = receiver->get_received();
		if (const char *err = receiver->get_error()) {
			fail(err);
			break;
		}
		receiver.reset();
		socket_list_t::change_state(socket_list_t::get_client_id(sock), socket_info_t::playing);
		stage = joined;
		break;
	case joined:
	case failed: break;
	}
	return stage != joined && stage != failed;
}

// Null on success; the destructor then leaves the socket open. The error text is static because
// network_connect() destroys its join on return; it holds until the next failed call.
const char *network_join_t::hand_over(karte_t *world)
{
	static std::string text;
	if (stage != joined) {
		text = stage == failed ? error : "Server did not respond!";
		return text.c_str();
	}
	if (world) {
		world->set_map_counter(map_counter);
	}
	handed_over = true;
	return nullptr;
}

// A join already waiting here is destroyed, and its connection closed with it.
void network_join_t::set_joined(std::unique_ptr<network_join_t> join)
{
	joined_join = std::move(join);
}

// The pointer is good only while that join waits here.
const char *network_join_t::get_joined_address()
{
	return joined_join ? joined_join->address.c_str() : nullptr;
}

// The address must match exactly; otherwise the waiting join stays. A second call finds nothing,
// since the move empties the holder.
std::unique_ptr<network_join_t> network_join_t::take_joined(const char *address)
{
	if (!joined_join || !address || joined_join->address != address) {
		return nullptr;
	}
	return std::move(joined_join);
}

const char *network_connect(const char *address, karte_t *world)
{
	std::unique_ptr<network_join_t> join = network_join_t::take_joined(address);
	if (!join) {
		// A join that no window began, as a program without the game's windows makes: a bounded wait.
		join = std::make_unique<network_join_t>(address, nullptr);
		std::optional<loadingscreen_t> screen;
		network_join_t::stage_t shown = network_join_t::connecting;
		while (join->step(100)) {
			if (!is_display_init()) {
				continue;
			}
			const network_join_t::stage_t now = join->get_stage();
			if (now != shown) {
				shown = now;
				screen.reset();
				const char *text = now == network_join_t::waiting_to_ask   ? "Server busy"
				                   : now == network_join_t::waiting_for_game ? "Server preparing game ..."
				                   : now == network_join_t::receiving       ? "Transferring game ..."
				                                                            : nullptr;
				if (text) {
					// At least 1, so that the progress bar never gets a range of zero.
					screen.emplace(translator::translate(text),
					    now == network_join_t::receiving ? unsigned(std::max<sint64>(join->get_length(), 1)) : 1u);
				}
			}
			if (screen && now == network_join_t::receiving) {
				screen->set_progress(unsigned(join->get_received()));
			}
		}
	}
	return join->hand_over(world);
}
