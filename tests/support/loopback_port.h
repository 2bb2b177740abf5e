// A free port on the loopback interface for servers that tests and tools start.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

/// A port on 127.0.0.1 that nobody listens on now, 0 when none is found. It lies below the kernel's range of
/// ephemeral ports: a port the kernel handed out could be taken again as the local end of any connection on the
/// machine before the server binds it, or between a server's stop and its restart.
inline int free_loopback_port()
{
	int low = 32768;
	if (FILE *range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
		if (std::fscanf(range, "%d", &low) != 1) {
			low = 32768;
		}
		std::fclose(range);
	}
	const int first = 10000;
	if (low <= first + 100) {
		low = 65536; // no room below the range: any port above the first will do
	}
	static std::atomic<unsigned> turn{0};
	const unsigned span = unsigned(low - first);
	// Processes that start together begin at other ports.
	unsigned at = (unsigned(getpid()) * 7919u + turn.fetch_add(101u)) % span;
	for (unsigned tries = 0; tries < span; tries++, at = (at + 1) % span) {
		const int port = first + int(at);
		const int sock = socket(AF_INET, SOCK_STREAM, 0);
		if (sock < 0) {
			return 0;
		}
		sockaddr_in a = {};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		a.sin_port = htons(uint16_t(port));
		const bool free = bind(sock, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0;
		close(sock);
		if (free) {
			return port;
		}
	}
	return 0;
}
