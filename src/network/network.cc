#include "network/network.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include "dataobj/environment.h"
#include "tpl/vector_tpl.h"
#include "veldebug.h"

namespace {

vector_tpl<int> listen_sockets;

/// Binds every address that the name resolves to.
void open_listen_socket(const char *host, int port)
{
	addrinfo hints = {};
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_STREAM;
	hints.ai_flags = AI_PASSIVE;
	const std::string service = std::to_string(port);
	addrinfo *found = nullptr;
	if (getaddrinfo(host, service.c_str(), &hints, &found) != 0) {
		dbg->warning("network_init_server()", "cannot resolve '%s'", host ? host : "");
		return;
	}
	for (addrinfo *a = found; a; a = a->ai_next) {
		const int fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
		if (fd < 0) {
			continue;
		}
		const int on = 1;
		setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
		if (a->ai_family == AF_INET6) {
			setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
		}
		if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 32) != 0) {
			dbg->warning("network_init_server()", "cannot listen on port %d: %s", port, strerror(errno));
			close(fd);
			continue;
		}
		listen_sockets.append(fd);
	}
	freeaddrinfo(found);
}

} // namespace

bool network_init_server(int port)
{
	if (port == 0) {
		dbg->fatal("network_init_server()", "Trying to init server with no port");
	}
	if (env_t::listen.empty()) {
		open_listen_socket(nullptr, port);
	}
	for (const std::string &address : env_t::listen) {
		open_listen_socket(address.empty() ? nullptr : address.c_str(), port);
	}
	if (listen_sockets.empty()) {
		return false;
	}
	network_server_port = uint16(port);
	return true;
}

void network_core_shutdown()
{
	for (int fd : listen_sockets) {
		close(fd);
	}
	listen_sockets.clear();
	env_t::networkmode = false;
	network_server_port = 0;
}
