/*
 * Connects to a server and fetches the description of its game in short steps. A connector
 * resolves the address, pairs local with remote addresses as routes and tries these in turn; the
 * query takes its socket, sends the request, waits for the answer and receives a temporary file,
 * from which the description is read. Callers repeat step until it returns false and then look at
 * the error. A name is resolved in a detached thread, which shares just the lookup with the
 * connector; the other work is done inside the calls.
 */
#include "network/network_query.h"

#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <netdb.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "dataobj/environment.h"
#include "dataobj/gameinfo.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "network/network.h"
#include "network/network_cmd.h"
#include "network/network_join.h"
#include "network/network_socket_list.h"
#include "utils/log.h"

struct network_connector_t::route_t {
	sockaddr_storage local = {}, remote = {};
	socklen_t local_length = 0, remote_length = 0;
	int family = AF_UNSPEC, protocol = 0;
};

// Shared by the connector and the resolving thread, and kept by whichever lives longer. The mutex
// guards it until ready is set; after that the thread writes nothing more, so the connector reads
// it without the lock.
struct network_connector_t::lookup_t {
	std::mutex mutex;
	std::condition_variable done;
	bool ready = false;
	/// The host has no address.
	bool bad_address = false;
	std::vector<route_t> routes;
	/// Entries of env_t::listen that have no address.
	std::vector<std::string> unresolved;
};

namespace {

/// Stream addresses of any family; null when there are none (with numeric_only also for a name that is no number).
addrinfo *resolve(const char *host, const char *service, bool passive, bool numeric_only)
{
	addrinfo hints = {};
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_STREAM;
	hints.ai_flags = (passive ? AI_PASSIVE : 0) | (numeric_only ? AI_NUMERICHOST | AI_NUMERICSERV : 0);
	addrinfo *found = nullptr;
	if (getaddrinfo(host, service, &hints, &found) != 0) {
		return nullptr;
	}
	return found;
}

/// host and port of "name", "name:port", "[v6]" or "[v6]:port".
void split_address(const std::string &address, std::string &host, std::string &port)
{
	// In "[::1]:5000" the last colon stands behind the bracket and splits off the port; in "[::1]"
	// it stands before it, and the default port stays. A v6 address needs its brackets, as
	// otherwise its last group would be taken for the port.
	const size_t colon = address.rfind(':'), close = address.rfind(']'), open = address.find('[');
	port = std::to_string(NETWORK_DEFAULT_PORT);
	host = address;
	if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
		port = address.substr(colon + 1);
		host = address.substr(0, colon);
	}
	if (open != std::string::npos && close != std::string::npos && open < close) {
		host = address.substr(open + 1, close - open - 1);
	}
}

/// Every pair of a local address of each listen entry and a remote address of its family, in that order. Touches
/// nothing but its arguments, as it may run beside the main thread.
void find_routes(network_connector_t::lookup_t &lookup, const std::string &host, const std::string &port,
    const std::vector<std::string> &listen, bool numeric_only)
{
	addrinfo *remote = resolve(host.c_str(), port.c_str(), false, numeric_only);
	if (!remote) {
		lookup.bad_address = true;
		return;
	}
	for (const std::string &name : listen) {
		addrinfo *local = resolve(name.empty() ? nullptr : name.c_str(), nullptr, true, numeric_only);
		if (!local) {
			lookup.unresolved.push_back(name);
			continue;
		}
		for (const addrinfo *l = local; l; l = l->ai_next) {
			for (const addrinfo *r = remote; r; r = r->ai_next) {
				// A socket has one family, so its local and remote address must agree: a v4 listen
				// entry and a host with one v4 and one v6 address give a single route. The lengths
				// are checked because the addresses are copied into fixed storage.
				if (r->ai_family != l->ai_family || l->ai_addrlen > sizeof(sockaddr_storage) ||
				    r->ai_addrlen > sizeof(sockaddr_storage)) {
					continue;
				}
				network_connector_t::route_t route;
				memcpy(&route.local, l->ai_addr, l->ai_addrlen);
				memcpy(&route.remote, r->ai_addr, r->ai_addrlen);
				route.local_length = l->ai_addrlen;
				route.remote_length = r->ai_addrlen;
				route.family = r->ai_family;
				route.protocol = r->ai_protocol;
				lookup.routes.push_back(route);
			}
		}
		freeaddrinfo(local);
	}
	freeaddrinfo(remote);
}

std::string numeric_text(const sockaddr_storage &a, socklen_t length)
{
	char host[NI_MAXHOST] = {};
	// A result other than 0 is a failure. The numeric form needs no name service, so logging a
	// route does not wait for one.
	if (getnameinfo(reinterpret_cast<const sockaddr *>(&a), length, host, sizeof(host), nullptr, 0, NI_NUMERICHOST)) {
		return "?";
	}
	return host;
}

void set_blocking(int sock, bool blocking)
{
	const int flags = fcntl(sock, F_GETFL, 0);
	if (flags >= 0) {
		fcntl(sock, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
	}
}

/// What is left of a wait of `total` ms that began at `since`, but no more than `at_most`.
int left_of(uint32 since, int total, int at_most)
{
	// The unsigned difference stays right when the clock wraps: from 4294967290 to 4 is 10 ms.
	// With a total of 1000 and an at_most of 100, 700 ms gone leave 100, 950 leave 50 and 1200
	// leave 0.
	const sint32 left = sint32(total) - sint32(network_time_ms() - since);
	return std::max(0, std::min<int>(at_most, left));
}

bool expired(uint32 since, int total)
{
	return sint32(network_time_ms() - since) >= total;
}

} // namespace

network_connector_t::network_connector_t(const char *address_text) :
    address(address_text ? address_text : ""), lookup(std::make_shared<lookup_t>()), started(network_time_ms())
{
	std::string host, port;
	split_address(address, host, port);
	// A copy, since the thread may still read it while the main thread removes entries from
	// env_t::listen.
	const std::vector<std::string> listen(env_t::listen.begin(), env_t::listen.end());
	// Numbers need no name service; a name may take the name service long to answer.
	find_routes(*lookup, host, port, listen, true);
	// One listen entry that is a name is enough to send the whole search to the thread. The
	// partial result is dropped with its lookup, or its routes would appear twice.
	if (!lookup->bad_address && lookup->unresolved.empty()) {
		lookup->ready = true;
		return;
	}
	lookup = std::make_shared<lookup_t>();
	std::thread([lookup = lookup, host, port, listen] {
		// The search fills a lookup of its own, so the lock is held just for the moves and step
		// can give up its wait on time. The captured pointer keeps the shared lookup alive if the
		// connector is gone by then.
		lookup_t found;
		find_routes(found, host, port, listen, false);
		const std::lock_guard<std::mutex> lock(lookup->mutex);
		lookup->bad_address = found.bad_address;
		lookup->routes = std::move(found.routes);
		lookup->unresolved = std::move(found.unresolved);
		lookup->ready = true;
		lookup->done.notify_all();
	}).detach();
}

network_connector_t::~network_connector_t()
{
	if (sock >= 0) {
		close(sock);
	}
}

int network_connector_t::take_socket()
{
	if (!connected) {
		return -1;
	}
	// The socket now belongs to the caller, and the destructor no longer closes it. step must not
	// be called after this: it would find no socket and try the next route.
	connected = false;
	return std::exchange(sock, -1);
}

// The error text is also the mark of failure: once it is set, step does nothing more. The key must
// have one %s for the address.
void network_connector_t::fail(const char *key)
{
	char text[512];
	snprintf(text, sizeof(text), translator::translate(key), address.c_str());
	error = text;
	if (sock >= 0) {
		close(sock);
		sock = -1;
	}
}

// Starts the next route that can be started. True means that a connection is under way and step
// has to wait for it; false means that it is connected, or that no route is left and the error is
// set.
bool network_connector_t::connect_next()
{
	while (next_route < lookup->routes.size()) {
		const route_t &route = lookup->routes[next_route++];
		dbg->message("network_open_address", "Potential remote address: %s from %s",
		    numeric_text(route.remote, route.remote_length).c_str(),
		    numeric_text(route.local, route.local_length).c_str());
		sock = socket(route.family, SOCK_STREAM, route.protocol);
		if (sock < 0) {
			dbg->message("network_open_address", "Could not create socket! Error: \"%s\"", strerror(errno));
			continue;
		}
		// Numbers from FD_SETSIZE on are refused because the wait for the connection uses select.
		// The bind makes the connection leave from the route's local address.
		if (sock >= FD_SETSIZE || bind(sock, reinterpret_cast<const sockaddr *>(&route.local), route.local_length)) {
			dbg->message("network_open_address", "Unable to bind socket to local IP address! Error: \"%s\"",
			    strerror(errno));
			close(sock);
			sock = -1;
			continue;
		}
		// Without this connect would hold the caller until the server answers. The socket is set
		// back to blocking once connected.
		set_blocking(sock, false);
		route_started = network_time_ms();
		if (connect(sock, reinterpret_cast<const sockaddr *>(&route.remote), route.remote_length) == 0) {
			connected = true;
			set_blocking(sock, true);
			return false;
		}
		if (errno == EINPROGRESS) {
			return true;
		}
		dbg->message("network_open_address", "Could not connect using this socket. Error: \"%s\"", strerror(errno));
		close(sock);
		sock = -1;
	}
	fail("Could not connect to %s");
	return false;
}

bool network_connector_t::step(int wait_ms)
{
	if (connected || !error.empty()) {
		return false;
	}
	if (sock < 0) {
		{
			// With numeric addresses the lookup is ready from the start and this does not wait.
			// Otherwise the wait ends at the answer, after wait_ms or when connect_ms is used up,
			// whichever comes first.
			std::unique_lock<std::mutex> lock(lookup->mutex);
			const int wait = left_of(started, network_query_times.connect_ms, wait_ms);
			if (!lookup->done.wait_for(lock, std::chrono::milliseconds(wait), [this] { return lookup->ready; })) {
				if (!expired(started, network_query_times.connect_ms)) {
					return true;
				}
				lock.unlock();
				// The name service keeps silent; its answer, should it come, goes nowhere.
				dbg->message("network_open_address", "No address for %s within %d ms", address.c_str(),
				    network_query_times.connect_ms);
				fail("Bad address %s");
				return false;
			}
		}
		// A local address that does not resolve is dropped for the rest of the run.
		for (const std::string &name : lookup->unresolved) {
			dbg->warning("network_open_address", "Failed to getaddrinfo for %s, error was: %s", name.c_str(),
			    "cannot resolve");
			// Done here and not in the thread, as env_t::listen is not guarded by the lookup's
			// mutex.
			env_t::listen.remove(name);
		}
		lookup->unresolved.clear();
		if (lookup->bad_address) {
			fail("Bad address %s");
			return false;
		}
		return connect_next();
	}
	// A socket becomes writable when its connection attempt ends, whether well or badly; SO_ERROR
	// tells which. Each route has connect_ms of its own, so a slow lookup and two silent routes
	// can take nearly three times that.
	if (network_wait_socket(sock, true, left_of(route_started, network_query_times.connect_ms, wait_ms))) {
		int result = 0;
		socklen_t size = sizeof(result);
		if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &result, &size) == 0 && result == 0) {
			connected = true;
			set_blocking(sock, true);
			return false;
		}
		dbg->message("network_open_address", "Could not connect using this socket. Error: \"%s\"", strerror(result));
	}
	else if (expired(route_started, network_query_times.connect_ms)) {
		dbg->message("network_open_address", "No connection within %d ms", network_query_times.connect_ms);
	}
	else {
		return true;
	}
	close(sock);
	sock = -1;
	return connect_next();
}

gameinfo_query_t::gameinfo_query_t(const char *address_text) :
    address(address_text ? address_text : ""), connector(std::make_unique<network_connector_t>(address_text)),
    started(network_time_ms())
{
}

gameinfo_query_t::~gameinfo_query_t()
{
	// A receiver still present means that the file is incomplete. It goes first, so that the file
	// is no longer in use when it is removed.
	if (receiver) {
		receiver.reset();
		remove(file_name.c_str());
	}
	if (sock >= 0) {
		close(sock);
	}
}

uint32 gameinfo_query_t::get_age() const
{
	return network_time_ms() - started;
}

// Ends the query from whichever stage it is in; null stands for success. The text is copied before
// anything is released, as it may belong to the connector.
void gameinfo_query_t::finish(const char *text)
{
	stage = finished;
	error = text ? text : "";
	answer.reset();
	if (receiver) {
		receiver.reset();
		remove(file_name.c_str());
	}
	if (sock >= 0) {
		close(sock);
		sock = -1;
	}
	// The connector is dropped as soon as it has given its socket, so if it is still there the
	// connection itself failed.
	if (text && connector) {
		// Nobody listening there is the player's business, not a fault of this machine.
		dbg->message("network_gameinfo", "%s", text);
	}
	else if (text) {
		dbg->warning("network_gameinfo", "%s", text);
	}
}

// Each call works on one stage and returns, so a caller sees the stages change between calls. The
// result is false from the call on that finishes the query.
bool gameinfo_query_t::step(int wait_ms)
{
	switch (stage) {
	case connecting:
		if (connector->step(wait_ms)) {
			return true;
		}
		sock = connector->take_socket();
		if (sock < 0) {
			finish(connector->get_error());
			break;
		}
		connector.reset();
		if (nwc_gameinfo_t request; !request.send(sock)) {
			finish("send of NWC_GAMEINFO failed");
			break;
		}
		answer = std::make_unique<packet_t>(sock);
		// The wait for the answer starts here, however long the connection took.
		last_progress = network_time_ms();
		stage = waiting;
		break;
	case waiting: receive_answer(wait_ms); break;
	case receiving: receive_file(wait_ms); break;
	case finished: break;
	}
	return stage != finished;
}

void gameinfo_query_t::receive_answer(int wait_ms)
{
	// Until it has answered, a server sends the asking connection what it sends every connection of its game:
	// the steps and checks of the world, tools, chat. Those go, all that have come, within the wait for the answer.
	std::unique_ptr<network_command_t> cmd;
	// Only the first round may wait; the later ones take what is already there, so a busy game
	// cannot stretch one call beyond wait_ms by much.
	for (bool first = true;; first = false) {
		const int wait = first ? left_of(last_progress, network_query_times.answer_ms, wait_ms) : 0;
		if (network_wait_socket(sock, false, wait)) {
			answer->recv();
		}
		if (answer->has_failed()) {
			finish("Server did not respond!");
			return;
		}
		if (!answer->is_ready()) {
			// Neither a part of a packet nor a command passed by moves last_progress, so other
			// traffic does not prolong the wait.
			if (expired(last_progress, network_query_times.answer_ms)) {
				finish("Server did not respond!");
			}
			return;
		}
		// The packet is given away here, so each further round needs a new one.
		cmd.reset(network_command_t::read_from_packet(answer.release()));
		// The bound ends the query on a server that sends other commands without end: the first
		// one after MAX_PASSED_BY of them leaves the loop and is reported as a protocol error.
		if (!cmd || cmd->get_id() == network_command_t::NWC_GAMEINFO || passed_by >= MAX_PASSED_BY) {
			break;
		}
		passed_by++;
		answer = std::make_unique<packet_t>(sock);
	}
	if (!cmd || cmd->get_id() != network_command_t::NWC_GAMEINFO) {
		finish("Protocol error (expected NWC_GAMEINFO)");
		return;
	}
	length = static_cast<const nwc_gameinfo_t *>(cmd.get())->len;
	if (length == 0) {
		busy = true;
		finish("Server busy");
		return;
	}
	// The cast comes before the multiplication, as 4096 MiB are 4294967296 bytes, one more than 32
	// bits can hold.
	if (length > sint64(env_t::network_max_game_file_mib) * 1024 * 1024) {
		dbg->warning("network_gameinfo", "refused a description of %lli bytes", static_cast<long long>(length));
		finish("Not enough bytes transferred");
		return;
	}
	// With the error code a missing current folder does not throw; the path is then empty and the
	// name relative. A length of 1234 gives "client1234-network.sve".
	std::error_code ignored;
	file_name =
	    (std::filesystem::current_path(ignored) / ("client" + std::to_string(length) + "-network.sve")).string();
	receiver = std::make_unique<network_file_receiver_t>(
	    sock, file_name.c_str(), length, int(network_query_times.answer_ms));
	if (receiver->get_error()) {
		finish("Not enough bytes transferred");
		return;
	}
	stage = receiving;
}

void gameinfo_query_t::receive_file(int wait_ms)
{
	if (receiver->step(wait_ms)) {
		// This limit, in seconds in the setting, runs from the start of the query and so includes
		// connecting and waiting for the answer.
		if (expired(started, int(env_t::network_transfer_timeout * 1000u))) {
			dbg->warning("network_receive_file", "Timeout during transfer: %lli of %lli bytes",
			    static_cast<long long>(receiver->get_received()), static_cast<long long>(length));
			finish("Not enough bytes transferred");
		}
	}
	else if (receiver->get_error()) {
		finish("Not enough bytes transferred");
	}
	else {
		read_file();
	}
}

void gameinfo_query_t::read_file()
{
	// The receiver has to let go of the file before it is opened for reading. As finish removes
	// the file only while there is a receiver, it is removed below.
	receiver.reset();
	const char *failure = nullptr;
	loadsave_t in;
	if (in.rd_open(file_name.c_str())) {
		info = std::make_unique<gameinfo_t>(&in);
		in.close();
	}
	else {
		failure = in.get_last_error() == loadsave_t::FILE_ERROR_FUTURE_VERSION ? "Server version too new"
		                                                                       : "Unreadable game information";
	}
	remove(file_name.c_str());
	finish(failure);
}

// Runs a whole query and returns when it has ended, so the caller waits through all its stages.
// The error text is static and holds until the next failing call overwrites it; info is changed
// only on success.
const char *network_gameinfo(const char *address, gameinfo_t *info)
{
	static std::string error;
	gameinfo_query_t query(address);
	while (query.step(100)) {
	}
	if (const char *failure = query.get_error()) {
		error = failure;
		return error.c_str();
	}
	*info = *query.get_info();
	return nullptr;
}
