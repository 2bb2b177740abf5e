// A join of a server's game a little at a time: the connection, the join request and its answer, the
// synchronisation and the game's file, so that the main loop draws and takes input while the server is slow to
// answer or does not answer at all.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "veltypes.h"

class karte_t;
class network_command_t;
class network_connector_t;

/// How long each wait of a join may last, in milliseconds; the connection's is network_query_times.connect_ms.
struct network_join_times_t {
	/// For the answer to the join request, and for the synchronisation after it.
	uint32 answer_ms = 50000;
	/// For the server to prepare its game.
	uint32 game_ms = 300000;
	/// For each piece of the game's file.
	int piece_ms = 10000;
};
inline network_join_times_t network_join_times;

/// Receives length raw bytes into the file save_as, which it replaces, each piece within piece_ms and all of them
/// within env_t::network_transfer_timeout; a file longer than env_t::network_max_game_file_mib is refused.
class network_file_receiver_t {
public:
	network_file_receiver_t(int sock, const char *save_as, sint64 length, int piece_ms);
	~network_file_receiver_t();
	network_file_receiver_t(const network_file_receiver_t &) = delete;
	network_file_receiver_t &operator=(const network_file_receiver_t &) = delete;

	/// Takes what has come, waiting at most wait_ms for more; false once all has come or it failed.
	bool step(int wait_ms);
	/// Null while it goes on and once all has come; else the error text.
	const char *get_error() const { return error; }
	sint64 get_received() const { return received; }
	sint64 get_length() const { return length; }

private:
	void finish(const char *text);

	int sock;
	std::string path;
	FILE *file = nullptr;
	sint64 length, received = 0;
	int piece_ms;
	uint32 deadline = 0, last_progress = 0;
	bool done = false;
	const char *error = nullptr;
};

class network_join_t {
public:
	enum stage_t { connecting, asking, waiting_to_ask, waiting_for_sync, waiting_for_game, receiving, joined, failed };

	/// The game's file goes into the folder; null or empty for the current one.
	network_join_t(const char *address, const char *folder);
	/// Closes the connection unless the game took it.
	~network_join_t();
	network_join_t(const network_join_t &) = delete;
	network_join_t &operator=(const network_join_t &) = delete;

	/// Goes on, waiting at most wait_ms; false once it has joined or failed.
	bool step(int wait_ms);
	stage_t get_stage() const { return stage; }
	const std::string &get_address() const { return address; }
	/// Null unless it failed; then an untranslated key or the connection's translated reason.
	const char *get_error() const { return stage == failed ? error.c_str() : nullptr; }
	/// The stage it failed in.
	stage_t get_failed_stage() const { return failed_stage; }
	/// The milliseconds since the join began.
	uint32 get_age() const;
	/// How often the join was asked for; the server may refuse for a while.
	uint32 get_attempt() const { return attempt; }
	/// The game file's bytes so far and all of them, once its length is known.
	sint64 get_received() const { return received; }
	sint64 get_length() const { return length; }

	/// Once joined, the connection plays on in the game: sets the world's map counter to the game's and leaves the
	/// connection to the socket list. Null, or the error text, which holds until the next call.
	const char *hand_over(karte_t *world);

	/// Whether a join exists, going on or joined: one at a time, as each takes the socket list over.
	static bool exists() { return count > 0; }

	/// The joined join that the main loop is to load; the join dialog puts it here.
	static void set_joined(std::unique_ptr<network_join_t> join);
	/// The address of the joined game that waits for the main loop's load; null for none.
	static const char *get_joined_address();
	/// The joined join for the address, which the load of "net:address" takes; null for none.
	static std::unique_ptr<network_join_t> take_joined(const char *address);

private:
	static inline int count = 0;

	void fail(const char *text);
	/// The wanted command when it has come; drops others, of which each after the first few costs a wait.
	std::unique_ptr<network_command_t> poll_for(uint16 wanted, int wait_ms);
	void begin(stage_t next);
	/// Whether the stage's wait is over: its time, less what the other commands cost.
	bool expired() const;
	/// What is left of the stage's wait, but no more than at_most.
	int left(int at_most) const;
	bool send_join();

	std::string address, folder, file_name;
	stage_t stage = connecting, failed_stage = connecting;
	std::unique_ptr<network_connector_t> connector;
	int sock = -1;
	/// The socket belongs to the socket list; after the hand over, to the game.
	bool listed = false, handed_over = false;
	uint32 started = 0, stage_started = 0, attempt = 1;
	/// Other commands than the wanted one in this stage, and the time they took from its wait.
	int others = 0;
	uint32 others_cost = 0;
	uint32 map_counter = 0;
	std::unique_ptr<network_file_receiver_t> receiver;
	sint64 length = 0, received = 0;
	std::string error;
};
