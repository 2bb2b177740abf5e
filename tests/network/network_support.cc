#include "network/network_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

void read_client_report(int fd, std::string &report)
{
	char buf[4096];
	for (ssize_t got; (got = read(fd, buf, sizeof(buf))) > 0;) {
		report.append(buf, size_t(got));
	}
}

void end_unfinished_client(pid_t child, int &status)
{
	if (status == -1) {
		kill(child, SIGKILL);
		waitpid(child, &status, 0);
		ADD_FAILURE() << "the client did not finish";
	}
}

loopback_server_t::loopback_server_t() : port(free_loopback_port()), address("127.0.0.1:" + std::to_string(port))
{
	old_listen = env_t::listen;
	env_t::listen.clear();
	env_t::listen.append("127.0.0.1");
	env_t::networkmode = network_init_server(port);
}

loopback_server_t::~loopback_server_t()
{
	network_core_shutdown();
	env_t::listen = old_listen;
}

int connect_loopback(int port)
{
	const int sock = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	a.sin_port = htons(uint16_t(port));
	if (connect(sock, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0) {
		close(sock);
		return -1;
	}
	return sock;
}

quiet_server_connection_t::quiet_server_connection_t()
{
	int fd[2];
	if (socketpair(AF_UNIX, SOCK_STREAM, 0, fd) == 0) {
		peer = fd[1];
		socket_list_t::reset();
		socket_list_t::add_client(fd[0], 0);
		socket_list_t::change_state(0, socket_info_t::playing);
	}
}

quiet_server_connection_t::~quiet_server_connection_t()
{
	network_core_shutdown();
	if (peer >= 0) {
		close(peer);
	}
}
