// Servers and peers on the loopback interface for the network tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/types.h>

#include "dataobj/environment.h"
#include "network/network.h"
#include "network/network_cmd.h"
#include "network/network_socket_list.h"
#include "veltool.h"

class karte_t;
#include "support/loopback_port.h"


/// Connects the world to the server as a client and loads the game the server sends, as a joining player does: 0,
/// 1 when the connection failed (the error is added to the report) or 3 when the game did not load.
int join_as_client(karte_t *world, const std::string &address, std::string &report);
/// Appends what a client process's pipe holds now to its report; the pipe does not block.
void read_client_report(int fd, std::string &report);
/// Ends a client process that did not finish in time (its status is -1) and fails the test.
void end_unfinished_client(pid_t child, int &status);
/// Appends what the client process's pipe holds now to its report; true once the process has exited, with its status.
bool client_exited(pid_t child, int fd, std::string &report, int &status);
/// Ends the client process if it is still running (a failure), adds the rest of its report and closes the pipe.
void finish_client(pid_t child, int fd, std::string &report, int &status);

/// This process serves on a free loopback port for the life of the object.
class loopback_server_t {
public:
	loopback_server_t();
	~loopback_server_t();
	loopback_server_t(const loopback_server_t &) = delete;
	loopback_server_t &operator=(const loopback_server_t &) = delete;

	int port;
	std::string address;

private:
	vector_tpl<std::string> old_listen;
};

/// A server in a process of its own, forked from this one with its world, on a free loopback port: it answers
/// what it receives until the object goes or a minute has passed.
class forked_server_t {
public:
	/// A stepping server sends a step to every connection on each pass, as a running game does with its frames.
	explicit forked_server_t(karte_t *world, bool stepping = false);
	~forked_server_t();
	forked_server_t(const forked_server_t &) = delete;
	forked_server_t &operator=(const forked_server_t &) = delete;

	/// Ends the server and gives what it logged, messages and worse; a bounded wait.
	std::string stop();

	int port = 0;
	std::string address;

private:
	pid_t child = -1;
	int stop_fd = -1, report_fd = -1;
	std::string report;
};

/// A plain TCP connection to a port on 127.0.0.1, for raw bytes, from another loopback address when one is given;
/// -1 on failure.
int connect_loopback(int port, const char *from = nullptr);
/// A socket that listens on the port of 127.0.0.1 and takes connections only when the test accepts them.
int listen_loopback(int port);

/// A client's connection to a server that is only the other end of a socket pair: it stays open and says nothing.
class quiet_server_connection_t {
public:
	quiet_server_connection_t();
	~quiet_server_connection_t();
	quiet_server_connection_t(const quiet_server_connection_t &) = delete;
	quiet_server_connection_t &operator=(const quiet_server_connection_t &) = delete;

	/// The server's end.
	int peer = -1;
};

/// Raises a grid corner: a change that every machine must make alike.
class raise_tool_t : public tool_t {
public:
	static constexpr uint16 ID = 0x1000 | 7;
	raise_tool_t() : tool_t(ID) {}
	const char *work(player_t *, koord3d pos) override;
};

/// The tool factory of games that know only the raise tool.
tool_t *create_raise_tool(int id);
