// A network game of real processes as players play it: a server started as the README says, clients that reach
// the join dialog from the start screen or from a running game, join through it by mouse and keys, and build a bus
// line each; then what every machine logged and what every client's screen shows is checked.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dataobj/koord.h"
#include "support/player_machine.h"

/// The tiles of a bus line: a straight road of seven tiles, the depot at its dead end and two stops on it.
struct bus_line_t {
	static constexpr int TILES = 7, DEPOT = 0, FIRST_STOP = 2, SECOND_STOP = 5;

	koord tiles[TILES];
	/// The middle of each tile's ground on every client's screen.
	scr_coord points[TILES];
	/// Where the schedule editor goes while its stops are clicked: beside them.
	scr_coord editor;
};

/// Bus lines for `count` clients on the screen of a client that was sent the saved game, apart from each other and
/// nearest the middle of the screen; fewer when the screen has no room for them. `plan` is the file that carries them
/// from the process that loads the game.
std::vector<bus_line_t> plan_bus_lines(const std::string &game, size_t count, scr_size screen, const std::string &plan);

/// What a saved game holds of a bus line of the first company.
struct line_report_t {
	/// For each tile, 'r' for a road, '-' for none.
	std::string roads;
	bool depot = false;
	int stops = 0;
	/// The buses with the schedule of the two stops, and those of them that left the depot and drove.
	int buses = 0, driving = 0;
};
/// One report for each line; none when the game does not load. `report` carries them as `plan` above.
std::vector<line_report_t> report_bus_lines(
    const std::string &game, const std::vector<bus_line_t> &lines, const std::string &report);

class players_game_t : public testing::Test {
protected:
	/// `folder` is the test's own under build/test/.
	explicit players_game_t(std::string folder);
	~players_game_t() override;

	/// False, with the reason as a failure, when the release build is missing.
	bool release_program_present() const;
	player_machine_t &add_server();
	player_machine_t &add_client(const std::string &name);
	bool all_screens() const;

	/// Starts the server as the README says, "velu -server PORT" followed by the arguments, and waits until its
	/// world runs.
	void start_server(const std::string &arguments);

	/// Runs each function on a thread of its own and waits for all of them.
	static void in_parallel(const std::vector<std::function<void()>> &work);

	// The ways of a client into the game.
	void join_from_start_screen(player_machine_t &client);
	/// Starts the program folder's scenario from the start screen.
	void start_scenario(player_machine_t &client);
	/// Starts the saved game of the user folder's "save/".
	void start_saved_game(player_machine_t &client, const std::string &name);
	/// Opens the join dialog from the running game's lists toolbar and joins through it.
	void join_from_game(player_machine_t &client);

	/// Every client that joined builds a bus line at once with the others; then the game is watched and checked.
	/// A test that awaits a mend ends as skipped when that fault was seen, unless something else failed too.
	void play_and_watch();

	/// Marks the test as awaiting the mend of a fault of the game described: a client that ends, loses
	/// synchronisation or stops comparing checklists as it joins counts as that fault instead of failing the test;
	/// the rest of the game goes on with the other clients and is checked as ever. Without the fault seen the test
	/// runs and is checked in full, and says that the mark can go.
	void awaits_mend(const std::string &fault);

private:
	/// Starts the client and waits for its start screen; the screen's place, empty with a failure when it never
	/// opened.
	static scr_rect show_start_screen(player_machine_t &client);
	void join_through_dialog(player_machine_t &client, const scr_rect &dialog);
	/// A client fell out of the game as it joined: a failure, or the fault that the test awaits the mend of.
	void join_fault(const player_machine_t &client, const std::string &what);
	/// Waits until the client has joined and compared its first checklists with the server's. False with a failure
	/// that tells why when it did not.
	bool in_step(player_machine_t &client);
	/// A line for each client in the game, found on the server's game as the clients were sent it.
	bool plan_lines();
	void build_line(player_machine_t &client, const bus_line_t &line) const;
	/// What the client's log says of its checklists, its connection, and its time behind the server, which was
	/// `behind_before` ms when the `watched_ms` of watching began.
	void check_log(const player_machine_t &client, long long behind_before, long long watched_ms) const;
	/// The lines and buses of every client in the game the server saved when it was stopped.
	void check_server_game() const;

	const std::string shots;
	int port = 0;
	std::unique_ptr<player_machine_t> server;
	std::vector<std::unique_ptr<player_machine_t>> clients;
	/// The clients that joined and compared their first checklists, in the order of their joins.
	std::vector<player_machine_t *> in_game;
	std::vector<bus_line_t> lines;
	std::string awaited;
	/// What happened of the awaited fault, and to which clients.
	std::vector<std::string> awaited_seen, faulted;
	std::mutex turn;
	/// The server answers one request for its game (a query or a join) from one address in its join interval, and
	/// the clients share the loopback address: one client's dialog at a time, the next one after that interval.
	std::mutex dialog_turn;
	std::chrono::steady_clock::time_point last_request;
};
