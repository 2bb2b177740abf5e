// Loading from the load dialog, a new map and a join, each over a running game with a convoy of every kind, played
// through the real window with the mouse and keys only: the game loads, builds and joins without a fault, writes
// the player's own game as the automatic save before the server's arrives, and keeps it when it quits from the
// network game. The screenshots go to build/test/load_over_game/.
#include <gmock/gmock.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "dataobj/environment.h"
#include "fuzz/fuzz_pakset.h"
#include "player/velplayer.h"
#include "support/game_window.h"
#include "support/loopback_port.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "velversion.h"
#include "velworld.h"

using namespace testing;

namespace {

constexpr scr_size SCREEN = {1024, 768};
/// Places in the windows, from their top left corners: the first saved game of the load dialog; the buttons of
/// the options menu, the start screen and the new-world dialog; the join dialog's address field.
constexpr scr_coord FIRST_GAME = {100, 61}, OPTIONS_NEW_MAP = {292, 31}, OPTIONS_QUIT = {292, 145},
                    BANNER_NEW_MAP = {58, 285}, BANNER_JOIN = {164, 305}, START_GAME = {101, 363},
                    SERVER_ADDRESS = {111, 119};
/// The join dialog's "Join game" from its top right corner: the dialog opens at the size last given to a window
/// of its group (the scenario window's, after a scenario game), and its buttons stand at its right edge.
constexpr scr_coord JOIN_GAME_FROM_RIGHT = {71, 370};

class LoadOverGame : public game_window_test_t {
protected:
	LoadOverGame() : game_window_test_t(SCREEN, VELU_PROGRAM_DIR "../load_over_game/") {}

	/// The small world of every kind of convoy, driving, saved as the game the player runs ("running") and, a
	/// little later, as the one to load ("every_kind") and as the server's game; new maps are small.
	void save_games(const std::string &server_folder) const
	{
		run_isolated([&] {
			karte_t *const world = &fuzz_pakset_world();
			std::filesystem::create_directories(user_folder + "save");
			std::filesystem::create_directories(server_folder + "save");
			// The scenario's script where a loaded game looks for it: in the pak set of the program folder.
			std::filesystem::create_directories(dir.path("velpak64/scenario/scenario"));
			std::filesystem::copy_file(VELU_SOURCE_DIR "/tests/fuzz/scenario/scenario.nut",
			    dir.path("velpak64/scenario/scenario/scenario.nut"));
			const auto drive = [&](int frames) {
				for (int f = 0; f < frames; f++) {
					world->sync_step(64, true, false);
					if (f % 4 == 3) {
						world->step();
					}
				}
			};
			drive(200);
			world->get_player(0)->set_name("Running");
			ASSERT_TRUE(world->save((user_folder + "save/running.sve").c_str(), false, SAVEGAME_VERSION, true));
			drive(200);
			world->get_player(0)->set_name("Every kind");
			ASSERT_TRUE(world->save((user_folder + "save/every_kind.sve").c_str(), false, SAVEGAME_VERSION, true));
			world->get_player(0)->set_name("Server");
			ASSERT_TRUE(world->save((server_folder + "save/served.sve").c_str(), false, SAVEGAME_VERSION, true));
			env_t::default_settings.size_x = env_t::default_settings.size_y = 64;
			env_t::default_settings.city_count = 2;
			env_t::default_settings.factory_count = 2;
			ASSERT_TRUE(env_t::save_settings_file((user_folder + "settings.xml").c_str()));
		});
		// The game to load is the newest: the dialog lists it first.
		const auto now = std::filesystem::file_time_type::clock::now();
		std::filesystem::last_write_time(user_folder + "save/running.sve", now - std::chrono::hours(2));
		std::filesystem::last_write_time(user_folder + "save/every_kind.sve", now - std::chrono::hours(1));
		write_file(server_folder + "veluconf.tab", "listen = 127.0.0.1\n");
	}

	/// The window of the title that opens now, after the action.
	scr_rect opens(const game_process_t &game, const std::string &title, const std::function<void()> &action) const
	{
		const int before = game.count("create_win():\t\"" + title + "\" at ");
		action();
		return opened(game, title, before + 1);
	}

	/// Joins the server at the port through the start screen's join dialog, with the address typed in, and waits
	/// until the server's game runs; the pictures are named from `shot`.
	void join(const game_process_t &game, int port, const std::string &shot_name) const
	{
		const scr_rect options = opens(game, "Settings", [&] { key("o"); });
		const scr_rect banner = opens(game, "", [&] { click(options + OPTIONS_NEW_MAP); });
		const int before_join = game.count("Running world");
		const scr_rect join = opens(game, "Game information", [&] { click(banner + BANNER_JOIN); });
		ASSERT_GT(join.w, 0) << "the join dialog opens";
		const int answers = game.count("network_receive_file");
		// The dialog waits for the main loop, which starts behind it.
		ASSERT_TRUE(game.wait_for("Running world", 60, before_join + 1));
		click(join + SERVER_ADDRESS);
		xdotool("type --delay 100 127.0.0.1:" + std::to_string(port));
		shot(shot_name + "_address");
		xdotool("key Return");
		ASSERT_TRUE(game.wait_for("network_receive_file", 60, answers + 1)) << "the server describes its game";
		xdotool("sleep 1");
		shot(shot_name + "_join_dialog");
		click({scr_coord_val(join.x + join.w - JOIN_GAME_FROM_RIGHT.x), scr_coord_val(join.y + JOIN_GAME_FROM_RIGHT.y)});
		ASSERT_TRUE(game.wait_for("nwc_ready_t::execute", 120)) << game.output();
		xdotool("sleep 2");
		shot(shot_name + "_joined");
		// A black screen is no map; a single point may fall on the black text of a station's name.
		int drawn = 0;
		for (int i = 0; i < 9; i++) {
			for (int j = 0; j < 9; j++) {
				drawn += server.get_pixel({scr_coord_val(SCREEN.w / 2 + (i - 4) * 24),
				             scr_coord_val(SCREEN.h / 2 + (j - 4) * 24)}) != 0u;
			}
		}
		EXPECT_GE(drawn, 72) << "the server's map is drawn";
	}

	/// A dedicated server of its own for the saved game `name` of its save folder.
	std::unique_ptr<game_process_t> start_server(const std::string &home, int port, const std::string &name) const
	{
		auto started = std::make_unique<game_process_t>("cd " + dir.path() + " && exec env XDG_DATA_HOME=" + home +
		        " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LSAN_OPTIONS=detect_leaks=0 '" VELU_PROGRAM_DIR
		        "velu' -use_workdir -lang en -debug 3 -server " +
		        std::to_string(port) + " -load " + name,
		    dir.path("server.log"));
		EXPECT_TRUE(started->wait_for("Running world", 120)) << started->output();
		return started;
	}

	/// The map size of a saved game, read in a process of its own.
	static int map_width(const std::string &path)
	{
		const std::string result = path + ".width";
		run_isolated([&] {
			fuzz_load_default_pakset();
			karte_t world;
			ASSERT_TRUE(world.load(path.c_str()));
			write_file(result, std::to_string(world.get_size().x));
		});
		return std::atoi(read_file(result).c_str());
	}
};

TEST_F(LoadOverGame, TheLoadDialogANewMapAndAJoinRunOverAGameWithConvoysOfEveryKind)
{
	ASSERT_FALSE(server.get_display().empty()) << "no Xvfb";
	const std::string server_home = dir.path("server_home");
	save_games(server_home + "/velmardon/");
	ASSERT_FALSE(HasFailure());
	const int port = free_loopback_port();
	game_process_t network_server("cd " + dir.path() + " && exec env XDG_DATA_HOME=" + server_home +
	        " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LSAN_OPTIONS=detect_leaks=0 '" VELU_PROGRAM_DIR
	        "velu' -use_workdir -lang en -debug 3 -server " +
	        std::to_string(port) + " -load served",
	    dir.path("server.log"));
	ASSERT_TRUE(network_server.wait_for("Running world", 120)) << network_server.output();

	const scr_coord centre = {SCREEN.w / 2, SCREEN.h / 2};
	const auto started = start_game("running", centre);
	game_process_t &game = *started;
	// Both logs beside the pictures, however the test ends.
	const struct logs_t {
		~logs_t()
		{
			write_file(shots + "game.log", game.output());
			write_file(shots + "server.log", network_server.output());
		}
		const std::string &shots;
		const game_process_t &game, &network_server;
	} logs{shots, game, network_server};
	ASSERT_FALSE(HasFailure());
	shot("1_running");

	// The load dialog by its key, and a click on the first saved game.
	const scr_rect load = opens(game, "Load", [&] { key("l"); });
	ASSERT_GT(load.w, 0) << "the load dialog opens";
	shot("2_load_dialog");
	click(load + FIRST_GAME);
	ASSERT_TRUE(game.wait_for("load world", 120)) << game.output();
	EXPECT_THAT(game.output(), HasSubstr("loading game from 'save/every_kind.sve'"));
	xdotool("sleep 2");
	shot("3_loaded");
	EXPECT_NE(server.get_pixel(centre), 0u) << "the loaded map is drawn";

	// A new map from the start screen, which the options menu's "New map" leads to.
	const scr_rect options = opens(game, "Settings", [&] { key("o"); });
	ASSERT_GT(options.w, 0);
	const scr_rect banner = opens(game, "", [&] { click(options + OPTIONS_NEW_MAP); });
	ASSERT_GT(banner.w, 0) << "the start screen comes";
	const scr_rect new_world = opens(game, "New world", [&] { click(banner + BANNER_NEW_MAP); });
	ASSERT_GT(new_world.w, 0);
	const int runs = game.count("Running world");
	click(new_world + START_GAME);
	ASSERT_TRUE(game.wait_for("Running world", 180, runs + 1)) << game.output();
	xdotool("sleep 2");
	shot("4_new_map");
	EXPECT_NE(server.get_pixel(centre), 0u) << "the new map is drawn";

	join(game, port, "5");
	ASSERT_FALSE(HasFailure());
	const std::string log = game.output();
	const size_t joining = log.find("loading game from 'net:127.0.0.1:");
	ASSERT_NE(joining, std::string::npos);
	EXPECT_NE(log.find("saving game to 'autosave-velpak64.sve'", joining), std::string::npos)
	    << "the player's own game is saved before the server's arrives";
	ASSERT_TRUE(std::filesystem::exists(autosave()));
	const std::string own = read_file(autosave());

	// Quitting from the network game leaves the player's own game as it was saved.
	const scr_rect options_last = opens(game, "Settings", [&] { key("o"); });
	click(options_last + OPTIONS_QUIT);
	EXPECT_EQ(game.quit(60), 0) << game.output();
	EXPECT_TRUE(read_file(autosave()) == own) << "the automatic save changed when the network game ended";
	EXPECT_EQ(map_width(autosave()), 64) << "the new map, not the server's game";
}

TEST_F(LoadOverGame, AJoinFromTheServersOwnGameWithAScriptedComputerPlayerRuns)
{
	ASSERT_FALSE(server.get_display().empty()) << "no Xvfb";
	const std::string server_home = dir.path("server_home");
	// The player runs the game that the server serves, one with a scripted computer player, and joins it.
	for (const std::string &folder : {user_folder, server_home + "/velmardon/"}) {
		std::filesystem::create_directories(folder + "save");
		std::filesystem::copy_file(VELU_SOURCE_DIR "/tests/saves/four-computer-players.sve", folder + "save/four.sve");
	}
	write_file(server_home + "/velmardon/veluconf.tab", "listen = 127.0.0.1\n");
	const int port = free_loopback_port();
	const std::unique_ptr<game_process_t> network_server = start_server(server_home, port, "four");
	ASSERT_FALSE(HasFailure());
	const auto started = start_game("four", {SCREEN.w / 2, SCREEN.h / 2});
	game_process_t &game = *started;
	ASSERT_FALSE(HasFailure());
	join(game, port, "1");
	const std::string log = game.output();
	write_file(shots + "scripted_game.log", log);
	write_file(shots + "scripted_server.log", network_server->output());
	EXPECT_NE(log.find("loading game from 'net:127.0.0.1:"), std::string::npos);
	// The joined game runs on.
	xdotool("sleep 3");
	EXPECT_EQ(game.quit(60), 0) << game.output();
}

} // namespace
