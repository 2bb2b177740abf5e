#include "network/network_http.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include "dataobj/environment.h"
#include "network/network_socket_list.h"
#include "utils/cbuffer_t.h"
#include "velsys.h"
#include "veldebug.h"

namespace {

constexpr const char *REVISION = "8943";
constexpr const char *DEFAULT_GAME_PORT = "13353";
constexpr size_t MAX_HEADER_LINE = 1023;
constexpr uint32 MAX_GET_BODY = 65535;

/// The error text of a failed connection; valid until the next request.
char address_error[256];

const char *set_address_error(const char *format, const char *address)
{
	snprintf(address_error, sizeof(address_error), format, address);
	return address_error;
}

/// A connected socket, closed with its owner.
class http_socket_t {
public:
	explicit http_socket_t(int fd) : fd(fd) {}
	http_socket_t(const http_socket_t &) = delete;
	http_socket_t &operator=(const http_socket_t &) = delete;
	~http_socket_t()
	{
		if (fd >= 0) {
			close(fd);
		}
	}
	int get() const { return fd; }

private:
	int fd;
};

/// Milliseconds left until the deadline, 0 when it has passed.
int remaining(uint32 deadline)
{
	const sint32 left = sint32(deadline - dr_time());
	return left > 0 ? left : 0;
}

/// Waits for the events on the socket until the deadline; poll, because a socket number may pass FD_SETSIZE.
bool wait_for(int fd, short events, uint32 deadline)
{
	for (;;) {
		pollfd p = {fd, events, 0};
		const int n = poll(&p, 1, remaining(deadline));
		if (n < 0 && errno == EINTR) {
			continue;
		}
		return n > 0;
	}
}

/// Splits "host:port", "[v6]:port" and "[v6]" as the game's own addresses are split.
void split_address(const std::string &address, std::string &host, std::string &port)
{
	const size_t colon = address.rfind(':'), close = address.rfind(']'), open = address.find('[');
	if (colon != std::string::npos && (close == std::string::npos || colon > close)) {
		host = address.substr(0, colon);
		port = address.substr(colon + 1);
	}
	else {
		host = address;
		port = DEFAULT_GAME_PORT;
	}
	if (open != std::string::npos && close != std::string::npos && open < close) {
		host = address.substr(open + 1, close - open - 1);
	}
}

/// Connects within the connect time-out; each resolved address in turn. -1 with the error text in err.
int open_connection(const char *address, const char *&err)
{
	err = nullptr;
	std::string host, port;
	split_address(address, host, port);
	addrinfo hints = {};
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_STREAM;
	addrinfo *found = nullptr;
	if (host.empty() || getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
		err = set_address_error("Bad address %s", address);
		return -1;
	}
	int connected = -1;
	for (addrinfo *a = found; a && connected < 0; a = a->ai_next) {
		const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
		if (fd < 0) {
			dbg->message("network_http", "Could not create socket! Error: \"%s\"", strerror(errno));
			continue;
		}
		bool ok = connect(fd, a->ai_addr, a->ai_addrlen) == 0;
		if (!ok && errno == EINPROGRESS && wait_for(fd, POLLOUT, dr_time() + http_timeouts.connect_ms)) {
			int error = 0;
			socklen_t len = sizeof(error);
			ok = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
			errno = error;
		}
		if (ok) {
			connected = fd;
		}
		else {
			dbg->message("network_http", "Could not connect using this socket. Error: \"%s\"", strerror(errno));
			close(fd);
		}
	}
	freeaddrinfo(found);
	if (connected < 0) {
		err = set_address_error("Could not connect to %s", address);
	}
	return connected;
}

/// Sends everything within the time-out.
bool send_all(int fd, const std::string &data, uint32 timeout_ms)
{
	const uint32 deadline = dr_time() + timeout_ms;
	size_t sent = 0;
	while (sent < data.size()) {
		const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
		if (n > 0) {
			sent += size_t(n);
		}
		else if (n < 0 && errno == EINTR) {
			continue;
		}
		else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_for(fd, POLLOUT, deadline)) {
			continue;
		}
		else {
			network_log_peer(network_socket_peer(fd), peer_log_t::socket, "error while sending to [%d]", fd);
			return false;
		}
	}
	return true;
}

/// Receives up to length bytes until the deadline. False on an error or a closed connection; a time-out
/// only ends the waiting.
bool receive(int fd, char *data, size_t length, size_t &received, uint32 deadline)
{
	received = 0;
	for (;;) {
		if (!wait_for(fd, POLLIN, deadline)) {
			return true;
		}
		const ssize_t n = recv(fd, data + received, length - received, 0);
		if (n == 0) {
			network_log_peer(network_socket_peer(fd), peer_log_t::socket, "connection [%d] already closed", fd);
			return false;
		}
		if (n < 0) {
			if (errno == EINTR) {
				continue;
			}
			if (errno == EAGAIN || errno == EWOULDBLOCK) {
				return true;
			}
			const int error = errno; // before the look at the peer
			network_log_peer(
			    network_socket_peer(fd), peer_log_t::socket, "error %d while receiving from [%d]", error, fd);
			return false;
		}
		received += size_t(n);
		if (received == length) {
			return true;
		}
	}
}

/// The decimal number at the start of text, 0 without one; saturates far above any accepted length.
uint32 parse_length(const char *text)
{
	while (*text == ' ' || *text == '\t') {
		text++;
	}
	uint64 value = 0;
	for (; *text >= '0' && *text <= '9'; text++) {
		value = std::min<uint64>(value * 10 + uint64(*text - '0'), UINT32_MAX);
	}
	return uint32(value);
}

/// Reads the header lines up to the empty line. The body length from "Content-Length:", 0 without.
uint32 read_header(int fd, bool &has_length, bool &answered)
{
	const uint32 deadline = dr_time() + http_timeouts.receive_ms;
	uint32 length = 0;
	has_length = answered = false;
	std::string line;
	for (;;) {
		char c;
		size_t got = 0;
		if (!receive(fd, &c, 1, got, deadline) || got == 0) {
			return length;
		}
		answered = true;
		if (c == '\n') {
			if (line.empty()) {
				dbg->message("network_http", "all headers received, message body follows");
				return length;
			}
			dbg->message("network_http", "received header: %s", line.c_str());
			if (line.size() >= 15 && strncasecmp(line.c_str(), "Content-Length:", 15) == 0) {
				length = parse_length(line.c_str() + 15);
				has_length = true;
			}
			line.clear();
		}
		else if (const unsigned char b = c; b >= 32 && b <= 127 && line.size() < MAX_HEADER_LINE) {
			line += c;
		}
	}
}

/// Receives the body into a file of that name, replacing any old one.
const char *receive_file(int fd, const char *save_as, uint32 length)
{
	remove(save_as);
	dbg->message("network_http", "File size %li", long(length));
	if (length == 0) {
		return nullptr;
	}
	unique_file_t file(dr_fopen(save_as, "wb"));
	if (!file) {
		return "Not enough bytes transferred";
	}
	const uint32 deadline = dr_time() + http_timeouts.receive_ms;
	uint32 done = 0;
	char buffer[4096];
	while (done < length) {
		size_t got = 0;
		const bool ok = receive(fd, buffer, std::min<size_t>(sizeof(buffer), length - done), got, deadline);
		if (got == 0 || fwrite(buffer, 1, got, file.get()) != got) {
			if (ok && got == 0) {
				dbg->warning("network_http", "Timeout during transfer: %s", strerror(ETIMEDOUT));
			}
			break;
		}
		done += uint32(got);
	}
	return done < length ? "Not enough bytes transferred" : nullptr;
}

/// The request line and the headers that every request carries.
std::string request_head(const char *method, const char *path, const char *address)
{
	return std::string(method) + " " + path + " HTTP/1.1\r\nUser-Agent: Velmardon/r" + REVISION + "\r\nHost: " +
	    address + "\r\n";
}

/// The body of "/get_IP.php" without surrounding blanks when it is an address; false for anything else.
bool get_own_address(const char *service, cbuffer_t &result)
{
	cbuffer_t answer;
	if (const char *err = network_http_get(service, "/get_IP.php", answer)) {
		dbg->warning("get_external_IP()", "address service %s: %s", service, err);
		return false;
	}
	std::string text = answer.get_str();
	const size_t first = text.find_first_not_of(" \t\r\n"), last = text.find_last_not_of(" \t\r\n");
	text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
	char numeric[16];
	const bool ipv6 = text.find(':') != std::string::npos;
	if (text.empty() || text.size() > 255 || inet_pton(ipv6 ? AF_INET6 : AF_INET, text.c_str(), numeric) != 1) {
		dbg->warning("get_external_IP()", "address service %s sent no address", service);
		return false;
	}
	result.append(text.c_str());
	return true;
}

} // namespace

const char *network_http_get(const char *address, const char *path, cbuffer_t &result)
{
	const char *err = nullptr;
	const http_socket_t sock(open_connection(address, err));
	if (sock.get() < 0) {
		return err;
	}
	if (strlen(path) + strlen(address) + 60 > 1023) {
		return "Error: String too long";
	}
	if (!send_all(sock.get(), request_head("GET", path, address) + "\r\n", http_timeouts.send_ms)) {
		err = "Server did not respond!";
	}
	bool has_length, answered;
	const uint32 length = read_header(sock.get(), has_length, answered);
	if (!answered) {
		// Nothing at all within the time-out is no answer, not an empty one.
		return "Server did not respond!";
	}
	if (length > MAX_GET_BODY) {
		return "Error: Bytes received does not match length!";
	}
	std::string body(length, '\0');
	size_t received = 0;
	if (has_length && length == 0) {
		// An announced empty body is complete: waiting for it could only fail.
	}
	else if (!receive(sock.get(), body.data(), length, received, dr_time() + http_timeouts.receive_ms)) {
		err = "Error: network_receive_data failed!";
	}
	else if (received != length) {
		err = "Error: Bytes received does not match length!";
	}
	else {
		result.append(body.c_str(), body.size());
	}
	dbg->message("network_http_get", "received data length: %i", int(result.len()));
	return err;
}

const char *network_http_post(const char *address, const char *path, const char *form_data, const char *local_file)
{
	// A long server name or comment must not end the game: the post is refused instead.
	if (strlen(path) + strlen(address) + strlen(form_data) + 132 > 4060) {
		dbg->error("network_http_post", "Error: String too long (>4096)");
		return "Error: String too long (>4096)";
	}
	const char *err = nullptr;
	const http_socket_t sock(open_connection(address, err));
	if (sock.get() < 0) {
		return err;
	}
	const std::string request = request_head("POST", path, address) +
	    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(strlen(form_data)) +
	    "\r\n\r\n" + form_data;
	if (!send_all(sock.get(), request, http_timeouts.send_ms)) {
		err = "Server did not respond!";
	}
	bool has_length, answered;
	const uint32 length = read_header(sock.get(), has_length, answered);
	if (local_file && *local_file) {
		err = receive_file(sock.get(), local_file, length);
	}
	return err;
}

bool get_external_IP(cbuffer_t &address, cbuffer_t &alt_address)
{
	address.clear();
	alt_address.clear();
	if (!get_own_address(env_t::address_service.c_str(), alt_address)) {
		address.append(alt_address.get_str());
		alt_address.clear();
		return false;
	}
	if (!strchr(alt_address.get_str(), ':')) {
		address.append(alt_address.get_str());
		alt_address.clear();
		return true;
	}
	if (get_own_address(env_t::address_service_ipv4.c_str(), address) &&
	    strcmp(address.get_str(), alt_address.get_str()) == 0) {
		alt_address.clear();
	}
	return true;
}

bool prepare_for_server(char *external_ip, char *, int)
{
	cbuffer_t answer;
	if (!get_own_address(env_t::address_service.c_str(), answer)) {
		return false;
	}
	snprintf(external_ip, 256, "%s", answer.get_str());
	return true;
}

void remove_port_forwarding(int)
{
}
