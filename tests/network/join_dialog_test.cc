// A player joins a server through the join dialog from a game of their own, as the windows do it: a new map, a
// running scenario, or the same game as the server's with its scripted computer player. The server is a process of
// its own that serves a new map, or a saved game with buses on the road and a scripted player; the joined client must
// run every sync step as the server did (the same ticks and checklist) and leave the scripts to the server.
#include <gmock/gmock.h>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "dataobj/scenario.h"
#include "gui/scenario_frame.h"
#include "gui/server_frame.h"
#include "gui/settings_windows_fixture.h"
#include "network/network.h"
#include "network/pakset_info.h"
#include "player/ai_fixture.h"
#include "player/ai_scripted.h"
#include "support/loopback_port.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "utils/log.h"
#include "utils/velstring.h"
#include "velintr.h"
#include "velsys.h"
#include "velversion.h"

using namespace testing;

namespace {

constexpr uint8 SURVEYOR = 3;
/// The steps the client runs after its join; the server checks every fourth.
constexpr uint32 STEPS_AFTER_JOIN = 40, STEPS_BETWEEN_CHECKS = 4;
constexpr const char *SERVED = "served.sve", *SERVER_STEPS = "server-steps.txt", *SERVER_LOG = "server.log";

/// A sync step as one line: its number, the ticks, and the checklist.
std::string step_record(karte_t *world)
{
	const uint32 step = world->get_sync_steps();
	const checklist_t c = world->get_checklist_at(step);
	char buf[160];
	snprintf(buf, sizeof(buf), "%u ticks=%u rand=%u halt=%u line=%u cnvy=%u", step, world->get_ticks(), c.random_seed,
	    c.halt_entry, c.line_entry, c.convoy_entry);
	return buf;
}

std::map<uint32, std::string> records_of(const std::string &text)
{
	std::map<uint32, std::string> records;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);) {
		records[uint32(std::stoul(line))] = line;
	}
	return records;
}

/// Waits at most the milliseconds for the descriptor to become readable.
bool readable(int fd, int ms)
{
	pollfd p = {fd, POLLIN, 0};
	return poll(&p, 1, ms) == 1;
}

/// Whether the process that holds the other end of the pipe ends within half a minute: its end closes with it.
bool ended(int fd)
{
	char byte;
	while (readable(fd, 30000)) {
		if (read(fd, &byte, 1) <= 0) {
			return true;
		}
	}
	return false;
}

/// Serves the saved game on the port, as a dedicated server started with it does, until the other end of `stop`
/// closes; writes every sync step's record. Never returns.
[[noreturn]] void serve(karte_t *world, int port, int ready, int stop)
{
	static uint8 level = log_t::LEVEL_MESSAGE;
	static log_t log(SERVER_LOG, true, true, false, nullptr, nullptr, &level);
	dbg = &log;
	env_t::server_sync_steps_between_checks = STEPS_BETWEEN_CHECKS;
	// The dialog's query and the join come at once.
	env_t::server_join_interval = 0;
	env_t::server_port = port;
	if (!world->load(SERVED)) {
		_exit(3);
	}
	world->switch_server(true, false);
	if (!env_t::networkmode) {
		_exit(4);
	}
	world->network_game_set_pause(false, 0);
	FILE *steps = fopen(SERVER_STEPS, "w");
	if (!steps || write(ready, "s", 1) != 1) {
		_exit(5);
	}
	sint32 ms = 0;
	const uint32 deadline = dr_time() + 300000;
	while (sint32(dr_time() - deadline) < 0) {
		char byte;
		if (readable(stop, 0) && read(stop, &byte, 1) <= 0) {
			break;
		}
		world->process_network_commands(&ms);
		if (sint32(dr_time() - world->get_next_step_time()) >= 0) {
			world->network_frame(ms);
			fprintf(steps, "%s\n", step_record(world).c_str());
			fflush(steps);
		}
	}
	fclose(steps);
	network_core_shutdown();
	_exit(0);
}

/// The failed parts of the running test so far; a case's process starts with those of the cases before it.
int failures()
{
	const TestResult &result = *UnitTest::GetInstance()->current_test_info()->result();
	int failed = 0;
	for (int i = 0; i < result.total_part_count(); i++) {
		failed += result.GetTestPartResult(i).failed();
	}
	return failed;
}

/// What the server serves, and what the client played before it joined.
enum class served_game { new_map, buses_and_script };
enum class own_game { new_map, scenario, same_game };

class JoinThroughTheDialog : public settings_windows_test_t {
protected:
	JoinThroughTheDialog() : settings_windows_test_t() {}

	/// The game the server serves, saved in the user folder: two villages and a passenger computer player, either
	/// just made, or with the player's buses on the road between them and the program's scripted player beside.
	static void save_served_game(two_towns_t &f, served_game served, bool &saved)
	{
		if (served == served_game::buses_and_script) {
			build_line(f);
			ASSERT_FALSE(f.lines().empty()) << "the computer player opens its bus line";
			f.world->call_change_player_tool(1, SURVEYOR, 4, false);
			auto *surveyor = dynamic_cast<ai_scripted_t *>(f.world->get_player(SURVEYOR));
			ASSERT_NE(surveyor, nullptr);
			ASSERT_EQ(surveyor->init(VELU_PROGRAM_DIR "ai/", "road_surveyor"), nullptr);
			f.run(300);
			bool driving = false;
			for (const convoihandle_t &cnv : f.world->convoys()) {
				driving |= cnv->get_state() != convoi_t::INITIAL;
			}
			ASSERT_TRUE(driving) << "a bus on the road";
		}
		ASSERT_TRUE(f.world->save(SERVED, false, SAVEGAME_VERSION, true));
		saved = true;
	}

	/// The player's own game before the join, as the start screen and the dialogs make it.
	static void start_own_game(karte_t *world, own_game game)
	{
		if (game == own_game::same_game) {
			ASSERT_TRUE(world->load(SERVED));
			const auto *surveyor = dynamic_cast<const ai_scripted_t *>(world->get_player(SURVEYOR));
			ASSERT_NE(surveyor, nullptr);
			ASSERT_TRUE(surveyor->has_script()) << "the player's own game runs the script";
			return;
		}
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 32;
		sets.city_count = 2;
		sets.factory_count = sets.tourist_attractions = 0;
		world->init(&sets, nullptr);
		if (game == own_game::scenario) {
			auto *chooser = new scenario_frame_t();
			create_win(chooser, w_info, magic_load_t);
			chooser->item_action(VELU_PROGRAM_DIR "velpak64/scenario/two_towns");
			ASSERT_TRUE(world->get_scenario()->is_scripted()) << "the scenario runs";
			destroy_all_win(true);
		}
	}

	/// Asks the server through the dialog and joins, the dialog rolled up to its title from the click on Join on
	/// when asked; false when the dialog did not join.
	bool join(karte_t *world, int port, const std::string &shot, bool rolled_up)
	{
		const std::unique_ptr<tool_t> tool(create_tool(tool_t::DIALOGE_TOOL | 28));
		world->set_tool(tool.get(), world->get_active_player());
		auto *dialog = dynamic_cast<server_frame_t *>(win_get_magic(magic_server_frame_t));
		EXPECT_NE(dialog, nullptr) << "the Lists toolbar's game information opens the dialog";
		if (!dialog) {
			return false;
		}
		const std::string address = "127.0.0.1:" + std::to_string(port);
		tstrncpy(server_frame_t::newserver_name, address.c_str(), sizeof(server_frame_t::newserver_name));
		click(dialog, "Query server");
		// The query goes on with the frames, as the main loop draws them.
		const uint32 end = dr_time() + 20000;
		while (dialog->is_querying() && sint32(end - dr_time()) > 0) {
			display_all_win();
		}
		EXPECT_THAT(dialog->get_summary().get_str(), HasSubstr("Towns 2")) << "the server's game is shown";
		EXPECT_TRUE(dialog->get_join_button().is_enabled());
		screenshot(shot);
		// The transfer takes its time in the game: the frame pacing is due when the received game starts to load.
		karte_t::network_connect_hook = [](const char *to, karte_t *w) {
			const char *err = network_connect(to, w);
			intr_set_last_time(dr_time() - 1000);
			return err;
		};
		click(dialog, &dialog->get_join_button());
		if (rolled_up) {
			// A right click on the title bar.
			const scr_coord title = win_get_pos(dialog) + scr_coord(dialog->get_windowsize().w / 2,
			                                                 gui_theme_t::gui_titlebar_height / 2);
			route(click_event(EVC_PRESS, title, BUTTON_RIGHT));
			route(click_event(EVC_RELEASE, title, BUTTON_RIGHT));
			const int index = win_get_open_count() - 1;
			EXPECT_TRUE(index >= 0 && win_get_record(index).gui == dialog && win_get_record(index).rollup);
		}
		// The join goes on with the frames; the main loop's next pass loads the game that came.
		const uint32 joining_end = dr_time() + 120000;
		while (dialog->is_joining() && sint32(joining_end - dr_time()) > 0) {
			display_all_win();
		}
		EXPECT_FALSE(dialog->is_joining()) << dialog->get_summary().get_str();
		// The window closes with a join that has come.
		const std::string said = dialog->get_summary().get_str();
		const bool loaded = world->load_joined_game();
		karte_t::network_connect_hook = network_connect;
		EXPECT_TRUE(loaded) << said;
		return env_t::networkmode;
	}

	/// The main loop's passes of a client until it has run the steps after its join; its records.
	static std::map<uint32, std::string> play(karte_t *world, uint32 steps)
	{
		std::map<uint32, std::string> records;
		sint32 ms = 0;
		uint32 joined_at = 0;
		const uint32 deadline = dr_time() + 120000;
		while (env_t::networkmode && sint32(dr_time() - deadline) < 0) {
			world->process_network_commands(&ms);
			if (!env_t::networkmode || world->is_paused() ||
			    world->get_sync_steps() >= world->get_sync_steps_barrier() ||
			    sint32(dr_time() - world->get_next_step_time()) < 0) {
				continue;
			}
			if (joined_at == 0) {
				joined_at = world->get_sync_steps();
			}
			world->network_frame(ms);
			records[world->get_sync_steps()] = step_record(world);
			if (world->get_sync_steps() >= joined_at + steps) {
				break;
			}
		}
		return records;
	}

	void run_case(served_game served, own_game game, const std::string &name, bool rolled_up)
	{
		load_pakset_once();
		// As the game's start-up does once the pak set is loaded: the dialog compares it with the server's.
		pakset_info_t::calculate_checksum();
		snprintf(env_t::program_dir, sizeof(env_t::program_dir), "%s", VELU_PROGRAM_DIR);
		env_t::objfilename = "velpak64/";
		env_t::announce_address.clear();
		env_t::listen.clear();
		env_t::listen.append("127.0.0.1");
		user_dir = folder.path();
		env_t::user_dir = user_dir.c_str();
		const scoped_chdir_t in_folder(user_dir);
		env_t::fontsize = 11;
		ASSERT_NE(display_load_font(VELU_PROGRAM_DIR "font/DejaVuSans.ttf"), 0);
		ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
		const int failed_before = failures();
		two_towns_t f;
		bool saved = false;
		save_served_game(f, served, saved);
		ASSERT_TRUE(saved);
		karte_t *world = f.world.get();

		const int port = free_loopback_port();
		int ready[2], stop[2];
		ASSERT_EQ(pipe(ready), 0);
		ASSERT_EQ(pipe(stop), 0);
		const pid_t server = fork();
		if (server == 0) {
			close(ready[0]);
			close(stop[1]);
			serve(world, port, ready[1], stop[0]);
		}
		close(ready[1]);
		close(stop[0]);
		char byte = 0;
		const bool serving = readable(ready[0], 60000) && read(ready[0], &byte, 1) == 1;
		EXPECT_TRUE(serving) << "the server serves its game";

		if (serving) {
			start_own_game(world, game);
			win_set_world(world);
			// The running game is paced by the frames, as the game's start-up leaves it.
			intr_set(world, nullptr);
			const log_capture_t log(log_t::LEVEL_WARNING);
			const bool started = failures() == failed_before;
			if (started && join(world, port, "join_" + name, rolled_up)) {
				const std::map<uint32, std::string> client = play(world, STEPS_AFTER_JOIN);
				EXPECT_TRUE(env_t::networkmode) << log.text();
				EXPECT_GE(client.size(), STEPS_AFTER_JOIN) << "the client runs after its join";
				EXPECT_THAT(log.text(), Not(HasSubstr("mismatch")));
				if (game == own_game::same_game) {
					const auto *surveyor = dynamic_cast<const ai_scripted_t *>(world->get_player(SURVEYOR));
					ASSERT_NE(surveyor, nullptr);
					EXPECT_FALSE(surveyor->has_script()) << "on a client no script runs";
				}
				close(stop[1]);
				stop[1] = -1;
				EXPECT_TRUE(ended(ready[0])) << "the server stops";
				const std::map<uint32, std::string> served = records_of(read_file(SERVER_STEPS));
				int compared = 0, differing = 0;
				std::string first;
				for (const auto &[step, record] : client) {
					if (const auto at = served.find(step); at != served.end()) {
						compared++;
						if (record != at->second && differing++ == 0) {
							first = "client " + record + ", server " + at->second;
						}
					}
				}
				EXPECT_GE(compared, int(STEPS_AFTER_JOIN)) << "the server ran the client's steps";
				EXPECT_EQ(differing, 0) << "steps that differ from the server's, the first: " << first;
			}
			else if (started) {
				ADD_FAILURE() << "the dialog joins: " << log.text();
			}
			if (failures() != failed_before) {
				const std::string served = read_file(SERVER_LOG);
				ADD_FAILURE() << "the server's log ends: "
				              << served.substr(served.size() - std::min<size_t>(served.size(), 6000));
			}
			network_core_shutdown();
		}
		if (stop[1] >= 0) {
			close(stop[1]);
		}
		if (!ended(ready[0])) {
			kill(server, SIGKILL);
		}
		int status = 0;
		waitpid(server, &status, 0);
		EXPECT_EQ(status, 0) << "the server ends well";
		close(ready[0]);
		destroy_all_win(true);
		win_set_world(nullptr);
	}
};

} // namespace

TEST_F(JoinThroughTheDialog, TheJoinedClientRunsEveryStepAsTheServerWhateverItsOwnGame)
{
	const struct {
		served_game served;
		own_game game;
		const char *name;
		/// The dialog rolled up to its title while it joins.
		bool rolled_up;
	} cases[] = {{served_game::new_map, own_game::new_map, "new_map", false},
	    {served_game::new_map, own_game::scenario, "scenario", false},
	    {served_game::buses_and_script, own_game::new_map, "loaded_game", false},
	    {served_game::buses_and_script, own_game::same_game, "same_game", false},
	    {served_game::new_map, own_game::new_map, "rolled_up", true}};
	for (const auto &[served, game, name, rolled_up] : cases) {
		SCOPED_TRACE(name);
		run_isolated([&] { run_case(served, game, name, rolled_up); });
	}
}
