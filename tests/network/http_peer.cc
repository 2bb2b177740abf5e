/*
 * Plays an HTTP server for tests with canned answers. The constructor binds a loopback port and
 * starts a thread, which takes one connection per answer, records the request and replies. The
 * recorded requests are shared without a lock, so they may be read only after the thread is
 * joined, which requests() does.
 */
#include "network/http_peer.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Bounds each single wait, not a whole request: every piece that arrives starts it anew.
constexpr int WAIT_MS = 3000;

bool readable(int fd, int ms)
{
	pollfd p = {fd, POLLIN, 0};
	// A hang-up counts as readable too, and the recv that follows reports it; a timeout or an
	// error gives false.
	return poll(&p, 1, ms) > 0;
}

/// The request up to its announced body; what arrives within the bound.
std::string read_request(int fd)
{
	std::string request;
	char buffer[4096];
	while (readable(fd, WAIT_MS)) {
		const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
		if (n <= 0) {
			break;
		}
		request.append(buffer, size_t(n));
		const size_t end = request.find("\r\n\r\n");
		if (end == std::string::npos) {
			continue;
		}
		size_t length = 0;
		if (const char *field = strcasestr(request.c_str(), "\r\nContent-Length:")) {
			// The 17 skips the line break and "Content-Length:", 2 + 15 characters; strtoul passes
			// over the blank after it. Without the field the length stays 0.
			length = strtoul(field + 17, nullptr, 10);
		}
		// With the blank line found at 50 and a length of 10, the request is complete at 50 + 4 +
		// 10 = 64 bytes.
		if (request.size() >= end + 4 + length) {
			break;
		}
	}
	return request;
}

} // namespace

http_peer_t::http_peer_t(std::vector<std::string> answers, bool ipv6, int accept_ms)
{
	listener = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
	sockaddr_storage address = {};
	socklen_t length;
	if (ipv6) {
		auto *a = reinterpret_cast<sockaddr_in6 *>(&address);
		a->sin6_family = AF_INET6;
		a->sin6_addr = in6addr_loopback;
		length = sizeof(*a);
	}
	else {
		auto *a = reinterpret_cast<sockaddr_in *>(&address);
		a->sin_family = AF_INET;
		a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		length = sizeof(*a);
	}
	if (bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || listen(listener, 4) != 0 ||
	    getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
		ADD_FAILURE() << "no loopback port: " << strerror(errno);
	}
	const int port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port
	                            : reinterpret_cast<sockaddr_in *>(&address)->sin_port);
	text = (ipv6 ? "[::1]:" : "127.0.0.1:") + std::to_string(port);
	// Started last, as the thread uses the listener at once.
	thread = std::thread(&http_peer_t::serve, this, std::move(answers), accept_ms);
}

http_peer_t::~http_peer_t()
{
	// Joins first, so the listener is not closed under the running thread.
	requests();
	close(listener);
}

std::vector<std::string> http_peer_t::requests()
{
	if (thread.joinable()) {
		thread.join();
	}
	return received;
}

void http_peer_t::serve(std::vector<std::string> answers, int accept_ms)
{
	for (const std::string &answer : answers) {
		if (!readable(listener, accept_ms)) {
			return;
		}
		const int fd = accept(listener, nullptr, nullptr);
		if (fd < 0) {
			return;
		}
		received.push_back(read_request(fd));
		if (answer.empty()) {
			// Silent: wait for the game to give up and close.
			char c;
			while (readable(fd, WAIT_MS) && recv(fd, &c, 1, 0) > 0) {
			}
		}
		else {
			for (size_t sent = 0; sent < answer.size();) {
				// MSG_NOSIGNAL turns a connection closed early into an error instead of a signal
				// that would end the test program.
				const ssize_t n = send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
				if (n <= 0) {
					break;
				}
				sent += size_t(n);
			}
		}
		close(fd);
	}
}

std::string closed_address()
{
	const int fd = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(a);
	bind(fd, reinterpret_cast<sockaddr *>(&a), length);
	getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length);
	// The port was bound but never listened on, so a connection to it is refused.
	close(fd);
	return "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
}
