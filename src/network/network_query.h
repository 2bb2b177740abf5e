// Opening a connection and asking a server for the description of its game a little at a time, so that the main
// loop goes on while a server is slow to answer or does not answer at all.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "veltypes.h"

class gameinfo_t;
class network_file_receiver_t;
class packet_t;

/// How long each wait of a connection or a game information query may last, in milliseconds.
struct network_query_times_t {
	/// For the name service to give the server's addresses, and for one of them to take the connection.
	int connect_ms = 5000;
	/// For the server's answer, and for each piece of the description after it.
	int answer_ms = 10000;
};
inline network_query_times_t network_query_times;

/// A connection to "host", "host:port", "[v6]" or "[v6]:port", tried from each address of env_t::listen to each
/// address of the host in turn. A host name is looked up beside the main loop.
class network_connector_t {
public:
	explicit network_connector_t(const char *address);
	~network_connector_t();
	network_connector_t(const network_connector_t &) = delete;
	network_connector_t &operator=(const network_connector_t &) = delete;

	/// Goes on, waiting at most wait_ms; false once it has connected or failed.
	bool step(int wait_ms);
	/// The connected socket, blocking as sockets of the game are, which the caller then owns; -1 for none.
	int take_socket();
	/// Null while it goes on and after it connected; else the translated reason.
	const char *get_error() const { return error.empty() ? nullptr : error.c_str(); }

	/// A pair of local and remote address.
	struct route_t;
	/// The routes of a lookup, in the order they are tried; ready is set once they are filled in.
	struct lookup_t;

private:
	/// Opens the next route; false when none is left.
	bool connect_next();
	void fail(const char *key);

	std::string address;
	std::shared_ptr<lookup_t> lookup;
	/// When the lookup began; it has the time of one connection.
	uint32 started = 0;
	size_t next_route = 0;
	int sock = -1;
	bool connected = false;
	uint32 route_started = 0;
	std::string error;
};

/// Asks a server for the description of its game: the connection, the request, the answer and the file after it.
class gameinfo_query_t {
public:
	enum stage_t { connecting, waiting, receiving, finished };
	/// How many commands of the server's game may come before its answer.
	static constexpr int MAX_PASSED_BY = 1000;

	explicit gameinfo_query_t(const char *address);
	~gameinfo_query_t();
	gameinfo_query_t(const gameinfo_query_t &) = delete;
	gameinfo_query_t &operator=(const gameinfo_query_t &) = delete;

	/// Goes on, waiting at most wait_ms; false once it has finished.
	bool step(int wait_ms);
	stage_t get_stage() const { return stage; }
	const std::string &get_address() const { return address; }
	/// Null when the description has come; otherwise, once finished, one of the fixed failure texts or the
	/// connection's translated reason.
	const char *get_error() const { return error.empty() ? nullptr : error.c_str(); }
	/// The server answered, but sent no description: it is busy, or was asked too often.
	bool is_busy() const { return busy; }
	/// The description; null until it has come.
	const gameinfo_t *get_info() const { return info.get(); }
	/// The milliseconds since the query began.
	uint32 get_age() const;

private:
	void receive_answer(int wait_ms);
	void receive_file(int wait_ms);
	void read_file();
	void finish(const char *text);

	std::string address;
	stage_t stage = connecting;
	std::unique_ptr<network_connector_t> connector;
	int sock = -1;
	std::unique_ptr<packet_t> answer;
	std::string file_name;
	std::unique_ptr<network_file_receiver_t> receiver;
	sint64 length = 0;
	uint32 started = 0, last_progress = 0;
	/// The commands of the server's game that came before its answer.
	int passed_by = 0;
	bool busy = false;
	std::unique_ptr<gameinfo_t> info;
	std::string error;
};
