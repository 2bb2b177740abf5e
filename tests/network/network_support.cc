/*
 * Gives the network tests servers, clients and raw sockets that talk over the loopback interface,
 * in this process or in a forked one. Child processes report through pipes: the parent drains the
 * pipe, collects the exit status and kills a child that hangs, with a status of -1 standing for
 * one not yet reaped. loopback_server_t changes env_t::listen and puts it back when it goes;
 * forked_server_t runs one inside its child, so the parent's own settings stay as they were.
 */
#include "network/network_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "support/test_support.h"
#include "utils/velrandom.h"
#include "velworld.h"

int join_as_client(karte_t *world, const std::string &address, std::string &report)
{
	if (const char *err = network_connect(address.c_str(), world)) {
		report += std::string("error ") + err + "\n";
		return 1;
	}
	// The counter that the world has after connecting is kept across load() and set again, so that
	// loading cannot change it.
	const uint32 map_counter = world->get_map_counter();
	if (!world->load(("client" + std::to_string(network_get_client_id()) + "-network.sve").c_str())) {
		return 3;
	}
	world->set_map_counter(map_counter);
	env_t::networkmode = true;
	setvelrand(world->get_settings().random_seed, KEEP_SEED);
	return 0;
}

void read_client_report(int fd, std::string &report)
{
	char buf[4096];
	// The loop stops at 0, when every writer has closed the pipe, or at -1, which a non-blocking
	// pipe also gives while it is merely empty.
	for (ssize_t got; (got = read(fd, buf, sizeof(buf))) > 0;) {
		report.append(buf, size_t(got));
	}
}

void end_unfinished_client(pid_t child, int &status)
{
	if (status == -1) {
		kill(child, SIGKILL);
		// Reaps the child and replaces the -1 with its real status, which callers may test with
		// WIFEXITED.
		waitpid(child, &status, 0);
		ADD_FAILURE() << "the client did not finish";
	}
}

bool client_exited(pid_t child, int fd, std::string &report, int &status)
{
	read_client_report(fd, report);
	if (waitpid(child, &status, WNOHANG) == child) {
		return true;
	}
	// WNOHANG gives 0 while the child runs; the -1 tells end_unfinished_client() that it still has
	// to be reaped.
	status = -1;
	return false;
}

void finish_client(pid_t child, int fd, std::string &report, int &status)
{
	// The child must be gone before the last read, so that nothing can be written after the report
	// is taken.
	end_unfinished_client(child, status);
	read_client_report(fd, report);
	close(fd);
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

forked_server_t::forked_server_t(karte_t *world, bool stepping)
{
	int stop_pipe[2], report_pipe[2];
	if (pipe(stop_pipe) != 0 || pipe(report_pipe) != 0) {
		ADD_FAILURE() << "no pipes";
		return;
	}
	// Output still buffered here would be copied into the child and could be printed twice.
	fflush(nullptr);
	child = fork();
	if (child == 0) {
		// The child must not keep a write end of its own stop pipe, or it would never see the end
		// of file that tells it to stop.
		close(stop_pipe[1]);
		close(report_pipe[0]);
		std::string log;
		{
			log_capture_t capture(log_t::LEVEL_MESSAGE);
			loopback_server_t server;
			const std::string port_line = std::to_string(server.port) + "\n";
			if (write(report_pipe[1], port_line.data(), port_line.size()) != ssize_t(port_line.size())) {
				_exit(2);
			}
			const uint32 end = network_time_ms() + 60000;
			// The signed difference survives a wrap of the clock: from 4294967290 the end is
			// 59994, and their difference is still 60000.
			for (uint32 step = 1; sint32(end - network_time_ms()) > 0 && !network_wait_socket(stop_pipe[0], false, 0);
			     step++) {
				network_command_t::run(std::unique_ptr<network_command_t>(network_check_activity(world, 10)), world);
				if (stepping) {
					network_send_all(new nwc_step_t(step, world->get_map_counter()), true);
				}
				network_process_send_queues(0);
			}
			log = capture.text();
		}
		const bool written = write(report_pipe[1], log.data(), log.size()) == ssize_t(log.size());
		// _exit() keeps the child from returning into the test program and running the rest of it.
		_exit(written ? 0 : 2);
	}
	close(stop_pipe[0]);
	close(report_pipe[1]);
	stop_fd = stop_pipe[1];
	report_fd = report_pipe[0];
	// The port, before anything else.
	std::string line;
	char c;
	// Reading single bytes stops exactly after the newline and leaves the log for stop(). If the
	// child ends before writing, the line is empty, atoi() gives 0 and the check below fails.
	while (line.find('\n') == std::string::npos && network_wait_socket(report_fd, false, 10000) &&
	       read(report_fd, &c, 1) == 1) {
		line += c;
	}
	port = atoi(line.c_str());
	EXPECT_GT(port, 0) << "the server started";
	address = "127.0.0.1:" + std::to_string(port);
}

std::string forked_server_t::stop()
{
	if (child <= 0) {
		return report;
	}
	// Closing this end makes the child's loop finish. The report is read before waiting for the
	// exit, since a log larger than the pipe's buffer would block the child in write().
	close(stop_fd);
	char buf[4096];
	bool ended = false;
	while (!ended && network_wait_socket(report_fd, false, 10000)) {
		const ssize_t got = read(report_fd, buf, sizeof(buf));
		ended = got <= 0;
		if (got > 0) {
			report.append(buf, size_t(got));
		}
	}
	close(report_fd);
	// The server has written all and ends, or it hangs and is ended.
	int status = -1;
	// After ten seconds of silence without an end of file, status stays -1 and the child is killed
	// below instead of being waited for without limit.
	if (ended && waitpid(child, &status, 0) != child) {
		status = -1;
	}
	end_unfinished_client(child, status);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
	child = -1;
	return report;
}

forked_server_t::~forked_server_t()
{
	stop();
}

namespace {

sockaddr_in loopback_address(int port)
{
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	a.sin_port = htons(uint16_t(port));
	return a;
}

} // namespace

int connect_loopback(int port, const char *from)
{
	const int sock = socket(AF_INET, SOCK_STREAM, 0);
	const sockaddr_in a = loopback_address(port);
	sockaddr_in source = loopback_address(0);
	// Source port 0 leaves the choice of port to the system; only the address is fixed.
	if (from && inet_pton(AF_INET, from, &source.sin_addr) == 1 &&
	    bind(sock, reinterpret_cast<const sockaddr *>(&source), sizeof(source)) != 0) {
		close(sock);
		return -1;
	}
	if (connect(sock, reinterpret_cast<const sockaddr *>(&a), sizeof(a)) != 0) {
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

int listen_loopback(int port)
{
	const int listening = socket(AF_INET, SOCK_STREAM, 0);
	const sockaddr_in a = loopback_address(port);
	EXPECT_EQ(bind(listening, reinterpret_cast<const sockaddr *>(&a), sizeof(a)), 0);
	// The system completes connections in the backlog by itself, so a peer's connect() can succeed
	// before accept() is called.
	EXPECT_EQ(listen(listening, 4), 0);
	return listening;
}

const char *raise_tool_t::work(player_t *, koord3d pos)
{
	karte_t *w = karte_t::world;
	// The step is relative to the present height, so a machine that runs the tool twice ends one
	// higher than a machine that runs it once.
	w->set_grid_hgt(pos.get_2d(), sint8(w->get_grid_hgt(pos.get_2d()) + 1));
	return nullptr;
}

tool_t *create_raise_tool(int id)
{
	return id == raise_tool_t::ID ? new raise_tool_t() : nullptr;
}
