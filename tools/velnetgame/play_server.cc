// The server of velnetgame: a generated world of the pak set, the clients' companies and computer players.
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/tabfile.h"
#include "descriptor/reader/obj_reader.h"
#include "network/network.h"
#include "network/network_cmd_player.h"
#include "network/network_socket_list.h"
#include "network/pwd_hash.h"
#include "player/velplayer.h"
#include "play.h"
#include "utils/sha1.h"
#include "utils/velrandom.h"
#include "boden/grund.h"
#include "obj/baum.h"
#include "velcity.h"
#include "velplan.h"
#include "veldebug.h"
#include "velintr.h"
#include "velsys.h"
#include "veltool.h"
#include "velworld.h"

namespace {

// The signal handler and the serving loop share nothing but this flag, in a type that a signal
// handler may write.
volatile std::sig_atomic_t stop_requested = 0;

// Only sets the flag. The loop in run_server tests it between passes, so a frame in progress is
// finished and the closing lines are still written.
void request_stop(int)
{
	stop_requested = 1;
}

/// The resident memory of this process in kB, 0 when /proc does not tell.
long resident_kb()
{
	FILE *f = fopen("/proc/self/status", "r");
	if (!f) {
		return 0;
	}
	long kb = 0;
	char line[256];
	while (fgets(line, sizeof(line), f)) {
		// The space in the format matches any run of blanks or tabs, and sscanf returns 1 only
		// once the number is converted. Without such a line kb keeps its 0.
		if (sscanf(line, "VmRSS: %ld", &kb) == 1) {
			break;
		}
	}
	fclose(f);
	return kb;
}

pwd_hash_t password_hash(const std::string &password)
{
	SHA1 sha;
	// Hashes the bytes of the text without the terminating zero, so the other side has to hash the
	// same length to get an equal result.
	sha.Input(password.c_str(), unsigned(password.size()));
	pwd_hash_t hash;
	hash.set(sha);
	return hash;
}

std::string checklist_text(const checklist_t &c)
{
	// Zeroed first, so that the result is a valid, empty string even if nothing is printed into
	// it.
	char buf[160] = {};
	c.print(buf, sizeof(buf), "c");
	return buf;
}

} // namespace

// Gives one line to compare between two runs at the same step; the separate sums show which part
// differs. The sums depend on order: the same objects in another order on a tile give another
// value.
std::string world_fingerprint(karte_t *world)
{
	// FNV-1a over the parts of the world that the checklist does not see, one sum a part.
	uint64_t trees = 1469598103934665603ull, objects = trees, cities = trees, moving = trees;
	const auto mix = [](uint64_t &h, int64_t v) {
		// Feeds all eight bytes, lowest first, so every value takes the same number of rounds
		// whatever its size.
		for (int i = 0; i < 8; i++) {
			h = (h ^ uint8_t(v >> (8 * i))) * 1099511628211ull;
		}
	};
	for (sint16 y = 0; y < world->get_size().y; y++) {
		for (sint16 x = 0; x < world->get_size().x; x++) {
			const planquadrat_t *plan = world->access(koord(x, y));
			for (uint8 g = 0; plan && g < plan->get_boden_count(); g++) {
				const grund_t *gr = plan->get_boden_bei(g);
				mix(objects, gr->get_pos().z * 256 + gr->get_typ());
				// Object indices on a tile need not start at 0, so the bound is the count plus the
				// first index.
				for (uint8 i = 0; i < gr->obj_count() + gr->get_first_obj_index(); i++) {
					const obj_t *o = gr->obj_bei(i);
					// Type in the upper half, tile in the lower: x 3 and y 5 give 3 * 65536 + 5 =
					// 196613. Moving objects have their own sum, which keeps a vehicle on another
					// tile from changing the objects sum.
					mix(o->is_moving() ? moving : objects, (int64_t(o->get_typ()) << 32) | (x << 16) | y);
					// A tree is counted in the object sums by type and tile, and here again with
					// its kind, age and offset within the tile.
					if (const auto *tree = dynamic_cast<const baum_t *>(o)) {
						mix(trees, (x << 16) | y);
						mix(trees, (int64_t(tree->get_tree_id()) << 32) | tree->get_age());
						mix(trees, tree->get_xoff() * 256 + tree->get_yoff());
					}
				}
			}
		}
	}
	for (const stadt_t *city : world->get_cities()) {
		mix(cities, city->get_einwohner());
		mix(cities, city->get_buildings().get_count());
	}
	// The longest text is 38 characters of labels, 64 hex digits and 10 digits of ticks, 112 in
	// all, so it fits.
	char buf[160];
	snprintf(buf, sizeof(buf), "trees=%016llx objects=%016llx cities=%016llx moving=%016llx ticks=%u",
	    (unsigned long long)trees, (unsigned long long)objects, (unsigned long long)cities,
	    (unsigned long long)moving, world->get_ticks());
	return buf;
}

// Takes the client's index from 0, not its company slot: client 0 has "velnetgame-0".
std::string company_password(int client)
{
	return "velnetgame-" + std::to_string(client);
}

// Opens and closes the file for each line, so a reader sees every line as soon as it is written. A
// file that cannot be opened is skipped silently.
void append_line(const char *file, const std::string &line)
{
	if (FILE *f = fopen(file, "a")) {
		fprintf(f, "%s\n", line.c_str());
		fclose(f);
	}
}

// Prepares the global state that a world is built from and returns false after reporting a
// failure. The path must end in a separator, because the config names are appended to it directly.
bool start_game(const std::string &pakset)
{
	// Warnings and errors: the checklist mismatches, the kicks and the refused commands are warnings.
	static const uint8 verbosity = getenv("VELNETGAME_DEBUG") ? log_t::LEVEL_MESSAGE : log_t::LEVEL_WARNING;
	init_logging("stderr", true, true, "velnetgame\n", nullptr, &verbosity);
	env_t::init();
	env_t::num_threads = 1;
	env_t::show_money_message = 0;
	if (!obj_reader_t::load(pakset.c_str(), "") || !obj_reader_t::finish_loading()) {
		fprintf(stderr, "velnetgame: the pak set in %s does not load\n", pakset.c_str());
		return false;
	}
	std::string error;
	if (!stadt_t::cityrules_parse((pakset + "config/cityrules.tab").c_str(), error)) {
		fprintf(stderr, "velnetgame: %s\n", error.c_str());
		return false;
	}
	tool_t::init_menu();
	tabfile_t config;
	// This file is optional: without it the default settings stay as they are, whereas unreadable
	// city rules end the start.
	if (config.open((pakset + "config/veluconf.tab").c_str())) {
		sint16 width = 0, height = 0, fullscreen = 0;
		std::string pak_path;
		env_t::default_settings.parse_veluconf(config, width, height, fullscreen, pak_path);
	}
	// Set after the configuration is parsed, so that this value holds whatever the file says.
	env_t::server_sync_steps_between_checks = STEPS_BETWEEN_CHECKS;
	return true;
}

int run_server(const server_options_t &options)
{
	if (!start_game(options.pakset)) {
		return 1;
	}
	std::signal(SIGTERM, request_stop);
	// Computer players that try often, so that they build through the whole game.
	env_t::default_ai_construction_speed = 200;
	// A copy taken after start_game, so it includes what the configuration changed; the options
	// then override size and seed.
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = sint16(options.map_size);
	sets.map_number = options.seed;
	sets.random_seed = options.seed;
	// Seeded before the world is made, so that equal options start from the same random state.
	setvelrand(options.seed, 0);
	auto world = std::make_unique<karte_t>();
	world->init(&sets, nullptr);
	intr_disable();
	// The clients' companies wait for them behind their passwords.
	for (int c = 0; c < options.clients; c++) {
		const uint8 slot = uint8(FIRST_CLIENT_SLOT + c);
		if (!world->change_player_tool(1, slot, 1, true, true)) {
			fprintf(stderr, "velnetgame: no company in slot %d\n", slot);
			return 1;
		}
		const pwd_hash_t hash = password_hash(company_password(c));
		// The hash is stored both in the player and in the world's own table.
		world->get_player(slot)->set_password_hash(hash);
		world->store_player_password_hash(slot, hash);
	}
	// Freight and passenger computer players in turn, from slot 2 on.
	for (int a = 0; a < options.computer_players && 2 + a < FIRST_CLIENT_SLOT; a++) {
		world->change_player_tool(1, uint8(2 + a), uint16(a % 2 == 0 ? 2 : 3), true, true);
	}
	env_t::listen.clear();
	env_t::listen.append("127.0.0.1");
	env_t::server_port = options.port;
	world->switch_server(true, false);
	// The switch returns no result here; network mode still being off is the sign that it failed.
	if (!env_t::networkmode) {
		fprintf(stderr, "velnetgame: cannot serve on port %d\n", options.port);
		return 1;
	}
	world->network_game_set_pause(false, 0);
	// Written only once the port is open and the game unpaused, so a process waiting for this line
	// can connect.
	append_line(STATUS_FILE, "serving " + std::to_string(options.port));
	const uint32 start = dr_time();
	uint32 next_rss = start;
	sint32 ms = 0;
	while (!stop_requested) {
		world->process_network_commands(&ms);
		const uint32 now = dr_time();
		// The signed difference stays right when the 32-bit clock wraps: now 5 and next_rss
		// 4294967290 give 11, which is due.
		if (sint32(now - next_rss) >= 0) {
			append_line(RSS_FILE, std::to_string((now - start) / 1000) + " " + std::to_string(resident_kb()));
			// Advances from the planned time, not from now, so the samples do not drift; after a
			// long frame the missed ones follow in successive passes.
			next_rss += 5000;
		}
		// Until the next step is due the loop goes back to the network commands, so these are
		// handled between frames too.
		if (sint32(now - world->get_next_step_time()) < 0) {
			continue;
		}
		world->network_frame(ms);
		// Read after the frame, so the number and the checklist belong to the step just done.
		const uint32 step = world->get_sync_steps();
		append_line(CHECKS_FILE, std::to_string(step) + " " + checklist_text(world->get_checklist_at(step)));
		if (getenv("VELNETGAME_FINGERPRINT")) {
			append_line(FINGERPRINT_FILE, std::to_string(step) + " " + world_fingerprint(world.get()));
		}
	}
	append_line(RSS_FILE, std::to_string((dr_time() - start) / 1000) + " " + std::to_string(resident_kb()));
	append_line(STATUS_FILE, "done " + std::to_string(world->get_sync_steps()) + " clients " +
	                             std::to_string(socket_list_t::get_playing_clients()));
	network_core_shutdown();
	return 0;
}
