// A loopback HTTP service on a thread of its own, for the tests of the game's requests.
#pragma once

#include <string>
#include <thread>
#include <vector>

/// Listens on a free loopback port and serves the given answers, one connection each, in order. Every
/// wait is bounded, so a test that expects more requests than come fails instead of hanging.
class http_peer_t {
public:
	/// An answer of "" keeps silent until the game closes the connection.
	explicit http_peer_t(std::vector<std::string> answers, bool ipv6 = false, int accept_ms = 3000);
	~http_peer_t();
	http_peer_t(const http_peer_t &) = delete;
	http_peer_t &operator=(const http_peer_t &) = delete;

	/// "127.0.0.1:port" or "[::1]:port".
	const std::string &address() const { return text; }
	/// Waits for the thread and gives the requests as they arrived, headers and body.
	std::vector<std::string> requests();

private:
	void serve(std::vector<std::string> answers, int accept_ms);

	int listener = -1;
	std::string text;
	std::vector<std::string> received;
	std::thread thread;
};

/// A loopback address with no service behind it.
std::string closed_address();
