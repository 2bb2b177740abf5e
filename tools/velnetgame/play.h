// The two roles of velnetgame's processes, and what they leave in their folders for the process that started them.
#pragma once

#include <cstdint>
#include <string>

/// Files of a role's folder, one record a line, each line flushed as it is written so that a killed process
/// leaves every whole line behind.
///  "checks": "STEP CHECKLIST" at every sync step, a finer record than the server's checks;
///  "status": "joined STEP", "unlocked STEP", "sent N" now and then, and "done N" at a normal end;
///  "rss": "SECONDS KB", the server's resident memory now and then.
///  "fingerprint": "STEP SUMS" at every sync step when VELNETGAME_FINGERPRINT is set: sums of the trees, the
///  objects of every square and the cities, which the checklist does not see.
inline const char *const FINGERPRINT_FILE = "fingerprint";
inline const char *const CHECKS_FILE = "checks", *const STATUS_FILE = "status", *const RSS_FILE = "rss";

/// The sync steps between the server's checks: the game's default.
inline constexpr uint32_t STEPS_BETWEEN_CHECKS = 24;

/// The password of the company in slot n, the slot of client n.
std::string company_password(int client);
inline constexpr int FIRST_CLIENT_SLOT = 4;

struct server_options_t {
	std::string pakset;
	int port = 0;
	uint32_t seed = 1;
	int map_size = 128;
	int clients = 3;
	int computer_players = 2;
};

/// Generates the world, creates the clients' companies with their passwords and the computer players, and serves
/// until SIGTERM. The exit status.
int run_server(const server_options_t &options);

struct client_options_t {
	std::string pakset;
	int port = 0;
	int client = 0;
	uint32_t seed = 1;
	/// The time from the start of the process to its end, the join included.
	int seconds = 60;
	/// Player actions a second; most of them send one command.
	int actions_per_second = 8;
};

/// Joins, unlocks its company and plays for the given time. The exit status: 0 after the whole time, 2 when the
/// game was lost (a checklist mismatch or the server's kick), 1 when it could not join.
int run_client(const client_options_t &options);

/// Starts the game's log on standard error at the level of warnings and loads the pak set, its city rules and the
/// tools, as the game does at start. False with a message when the pak set does not load.
bool start_game(const std::string &pakset);

class karte_t;
/// The sums of the "fingerprint" file.
std::string world_fingerprint(karte_t *world);

/// Appends a line to a file of the current folder and flushes it.
void append_line(const char *file, const std::string &line);
