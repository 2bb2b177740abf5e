// Runs the real executable, with a program folder and a user folder of its own.

#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <gmock/gmock.h>

#include "dataobj/environment.h"
#include "network/network_support.h"
#include "network/network_cmd_player.h"
#include "utils/sha1.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/game_window.h"
#include "support/loopback_port.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "support/x_input.h"
#include "support/x_server.h"
#include "velsys.h"
#include "velversion.h"
#include "velworld.h"

using namespace testing;

namespace {

class StartUp : public Test {
protected:
	StartUp()
	{
		for (const std::string folder : {"config", "text", "themes", "font"}) {
			std::filesystem::copy(VELU_PROGRAM_DIR + folder, dir.path(folder), std::filesystem::copy_options::recursive);
		}
		write_minimal_pakset(dir.path("pak/"));
		// The world composes its ground images at start, which needs grounds of real tiles: the default set's.
		for (const auto &entry : std::filesystem::directory_iterator(VELU_PROGRAM_DIR "velpak64")) {
			if (entry.path().filename().string().starts_with("ground.")) {
				std::filesystem::copy_file(entry.path(), dir.path("pak/") + entry.path().filename().string(),
				    std::filesystem::copy_options::overwrite_existing);
			}
		}
		dir.write("pak/config/menuconf.tab", "toolbar[0][0]=toolbar[1],0,,Tools\n");
		dir.write("pak/config/cityrules.tab", "cluster_factor=10\n");
	}

	/// Runs the game headless until its outer loop shows the start screen, then asks it to quit.
	command_result_t run(const std::string &options) const
	{
		return run_until_marker("cd " + dir.path() + " && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" VELU_PROGRAM_DIR
		                        "velu' -use_workdir -lang en -debug 3 " + options,
		    "Show banner", 120);
	}

	void expect_to_run(const std::string &options) const
	{
		const command_result_t result = run(options);
		EXPECT_EQ(result.status, 0) << result.output;
	}

	/// Checks what the last run has saved, without changing this process's preferences.
	void with_saved_settings(const std::function<void(const settings_t &)> &check) const
	{
		run_isolated([&] {
			ASSERT_TRUE(env_t::load_settings_file(settings_file.c_str()));
			check(env_t::default_settings);
		});
	}

	/// Writes a small world to the path, as an automatic save or as a saved game.
	static void save_small_world(const std::string &path, bool autosave)
	{
		run_isolated([&] {
			settings_t sets = env_t::default_settings;
			sets.size_x = sets.size_y = 16;
			karte_t world;
			world.init(&sets, flat_grid(sets).data());
			std::filesystem::create_directories(std::filesystem::path(path).parent_path());
			ASSERT_TRUE(world.save(path.c_str(), autosave, SAVEGAME_VERSION, true));
		});
	}

	/// Writes a small world as the player's automatic save and returns the file's bytes.
	std::string save_small_autosave(const std::string &autosave) const
	{
		save_small_world(autosave, true);
		return read_file(autosave);
	}

	temp_dir_t dir;
	scoped_env_t data_home{"XDG_DATA_HOME", dir.path("home").c_str()};
	std::string user_folder = dir.path("home/velmardon/");
	std::string settings_file = user_folder + "settings.xml";
};

TEST_F(StartUp, FindsItsFoldersLogsAndSaysThatItHasNoPakSet)
{
	const command_result_t result =
	    run_command("cd / && SDL_VIDEODRIVER=dummy '" VELU_PROGRAM_DIR "velu' -log -debug 3 -objects none 2>&1");
	EXPECT_EQ(result.status, 0);
	EXPECT_THAT(result.output, HasSubstr("*** No pak set found ***"));
	EXPECT_THAT(read_file(user_folder + "velu.log"),
	    AllOf(StartsWith(VERSION_BANNER), HasSubstr(std::filesystem::canonical(VELU_PROGRAM_DIR).string())));
	for (const char *folder : {"maps", "save", "screenshot"}) {
		EXPECT_TRUE(std::filesystem::is_directory(user_folder + folder));
	}
}

TEST_F(StartUp, LaterConfigurationFilesOverrideEarlierOnes)
{
	dir.write("config/veluconf.tab", "max_hops=1\nmax_transfers=1\nbonus_basefactor=1\npassenger_factor=1\n");
	dir.write("pak/config/veluconf.tab",
	    "max_transfers=2\nbonus_basefactor=2\npassenger_factor=2\nheight_conversion_factor=2\n");
	write_file(user_folder + "addons/pak/config/veluconf.tab", "bonus_basefactor=3\npassenger_factor=3\n");
	write_file(user_folder + "veluconf.tab", "passenger_factor=4\npak_file_path=pak/\n");

	expect_to_run("");
	with_saved_settings([](const settings_t &settings) {
		EXPECT_EQ(settings.max_hops, 1);
		EXPECT_EQ(settings.max_transfers, 2);
		EXPECT_EQ(settings.bonus_basefactor, 3);
		EXPECT_EQ(settings.passenger_factor, 4);
		EXPECT_EQ(settings.way_height_clearance, 2);
	});

	expect_to_run("-objects pak -noaddons");
	with_saved_settings([](const settings_t &settings) { EXPECT_EQ(settings.bonus_basefactor, 2); });
}

TEST_F(StartUp, TheChosenThemeIsFoundAgainAtTheNextStart)
{
	std::filesystem::create_directories(user_folder + "themes");
	for (const char *file : {"velmardon.pak", "themes.tab"}) {
		std::filesystem::copy_file(dir.path("themes/") + file, user_folder + "themes/" + (file[0] == 't' ? "mine.tab" : file));
	}
	const auto saved_theme = [&] {
		std::string theme;
		run_isolated([&] {
			ASSERT_TRUE(env_t::load_settings_file(settings_file.c_str()));
			write_file(dir.path("theme.txt"), env_t::default_theme.c_str() ? env_t::default_theme.c_str() : "");
		});
		return read_file(dir.path("theme.txt"));
	};
	const struct {
		const char *options;
		std::string theme;
	} cases[] = {
	    {"", std::filesystem::canonical(dir.path()).string() + "/themes/themes.tab"},
	    {"-theme mine.tab", user_folder + "themes/mine.tab"},
	};
	for (const auto &[options, theme] : cases) {
		SCOPED_TRACE(options);
		expect_to_run(std::string("-objects pak ") + options);
		ASSERT_EQ(saved_theme(), theme);
		// Again without the option: the stored path as it is, and nothing to warn of.
		const command_result_t again = run("-objects pak -debug 2");
		EXPECT_EQ(again.status, 0) << again.output;
		EXPECT_THAT(again.output, Not(HasSubstr("Can't read themes"))) << again.output;
		EXPECT_EQ(saved_theme(), theme);
	}
}

TEST_F(StartUp, AMissingAddOnFolderMeansNoAddOnsWithoutComplaint)
{
	const struct {
		bool folder;
		bool complaint;
	} cases[] = {{false, false}, {true, true}};
	for (const auto [folder, complaint] : cases) {
		SCOPED_TRACE(folder);
		if (folder) {
			std::filesystem::create_directories(user_folder + "addons/pak");
		}
		const command_result_t result = run("-objects pak -addons");
		EXPECT_EQ(result.status, 0) << result.output;
		EXPECT_EQ(result.output.find("reading addon object data failed") != std::string::npos, complaint) << result.output;
		with_saved_settings([&](const settings_t &settings) { EXPECT_EQ(settings.with_private_paks, !complaint); });
	}
}

TEST_F(StartUp, ADamagedSettingsFileIsReplacedByAGoodOne)
{
	expect_to_run("-objects pak");
	const std::string good = read_file(settings_file);
	write_file(settings_file, good.substr(0, good.size() / 2));

	const command_result_t result = run("-objects pak");
	EXPECT_EQ(result.status, 0);
	EXPECT_THAT(result.output, HasSubstr("Ignoring " + settings_file));
	// The same file again, but for the random seed that every run draws anew.
	std::istringstream written(read_file(settings_file)), expected(good);
	int differing = 0, lines = 0;
	for (std::string a, b; std::getline(written, a) && std::getline(expected, b); lines++) {
		differing += a != b;
	}
	EXPECT_GT(lines, 100);
	EXPECT_LE(differing, 1);
	EXPECT_EQ(read_file(settings_file).size() / 10, good.size() / 10);
}

TEST_F(StartUp, ADamagedPakFileIsSkippedButMissingLanguagesAreFatal)
{
	dir.write("pak/broken.pak", read_file(dir.path("pak/ground.Outside.pak")).substr(0, 90));
	command_result_t result = run("-objects pak");
	EXPECT_EQ(result.status, 0);
	EXPECT_THAT(result.output, HasSubstr("broken.pak"));
	// Said in the start-up's warning window (the log where nobody could read it), without "-showoverlay".
	EXPECT_THAT(result.output, HasSubstr("These pak files are damaged and were not loaded:</strong><p>"));
	EXPECT_THAT(result.output, HasSubstr("broken.pak (node tree: "));

	std::filesystem::remove_all(dir.path("text"));
	result = run("-objects pak");
	EXPECT_EQ(result.status, 1);
	EXPECT_THAT(result.output, HasSubstr("Unable to load any language files"));
}

TEST_F(StartUp, ADamagedPakFileIsNamedOnTheScreenUntilAKeyIsPressed)
{
	constexpr scr_size SCREEN = {704, 560};
	const x_server_t server(SCREEN, 96);
	ASSERT_FALSE(server.get_display().empty()) << "no Xvfb";
	dir.write("pak/broken.pak", read_file(dir.path("pak/ground.Outside.pak")).substr(0, 90));
	const std::string shot = VELU_PROGRAM_DIR "../startup/damaged_pak.bmp";
	std::filesystem::create_directories(VELU_PROGRAM_DIR "../startup");
	std::filesystem::remove(shot);
	// The warning stands in the middle of the black screen of the start.
	const auto covered = [&] {
		int count = 0;
		for (const scr_coord at : {scr_coord(352, 200), scr_coord(352, 280), scr_coord(300, 240), scr_coord(400, 240)}) {
			count += server.get_pixel(at) != 0;
		}
		return count >= 3;
	};
	bool shown = false;
	int strong = 0;
	std::thread player([&] {
		shown = wait_until(covered, 90);
		usleep(300000);
		EXPECT_TRUE(server.save_bmp(shot, SCREEN));
		// The line that names what went wrong is written in the strong (red) text colour.
		for (scr_coord_val y = 140; y < 420; y += 2) {
			for (scr_coord_val x = 100; x < 600; x += 2) {
				const uint32 rgb = server.get_pixel({x, y});
				strong += (rgb >> 16) > 0x90 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60;
			}
		}
		x_input_t(server.get_display()).key("Escape");
	});
	const command_result_t result = run_until_marker("cd " + dir.path() + " && exec env DISPLAY=" + server.get_display() +
	        " SDL_VIDEODRIVER=x11 SDL_VIDEO_X11_XRANDR=0 DBUS_SESSION_BUS_ADDRESS=disabled: XMODIFIERS= SDL_AUDIODRIVER=dummy"
	        " LSAN_OPTIONS=detect_leaks=0 '" VELU_PROGRAM_DIR
	        "velu' -use_workdir -lang en -debug 3 -screensize 704x560 -objects pak",
	    "Show banner", 120);
	player.join();
	EXPECT_TRUE(shown) << result.output;
	EXPECT_GT(strong, 50) << "the window says what went wrong";
	// A key closed the window, and the game went on to its start screen.
	EXPECT_EQ(result.status, 0) << result.output;
}

TEST_F(StartUp, ReachesTheOuterLoopAndQuitsCleanlyOnAQuitRequest)
{
	const command_result_t result = run("-objects pak -log");
	EXPECT_EQ(result.status, 0) << result.output;
	EXPECT_THAT(result.output, AllOf(HasSubstr("Reading menu configuration"), HasSubstr("Show banner")));
	EXPECT_TRUE(std::filesystem::exists(settings_file));
	EXPECT_THAT(read_file(user_folder + "velu.log"), HasSubstr("Show banner"));
}

TEST_F(StartUp, TheLogCountsTheCityBuildingRulesRead)
{
	// A gap after the second house rule ends the list.
	dir.write("pak/config/cityrules.tab", "house_1 = ... .n. ...\nhouse_2 = ... .n. ..s\nhouse_4 = ... .n. ...\n"
	                                      "road_1 = ... .n. .s.\n");
	const command_result_t result = run("-objects pak -log");
	EXPECT_EQ(result.status, 0) << result.output;
	for (const std::string &text : {result.output, read_file(user_folder + "velu.log")}) {
		EXPECT_THAT(text, AllOf(HasSubstr("stadt_t::init():\tRead 2 house building rules"),
		                      HasSubstr("stadt_t::init():\tRead 1 road building rules")));
	}
}

TEST_F(StartUp, InvalidScreenOptionsEndWithTheirExitStatus)
{
	struct {
		const char *options;
		int status;
		const char *message;
	} const cases[] = {
	    {"-res 6", 0, "invalid resolution"},
	    {"-res 0 -res", 0, "invalid resolution"},
	    {"-screensize 800", 1, "invalid argument for -screensize option"},
	    {"-help", 0, "-until YEAR.MONTH"},
	};
	for (auto [options, status, message] : cases) {
		const command_result_t result = run_command(
		    "cd " + dir.path() + " && SDL_VIDEODRIVER=dummy '" VELU_PROGRAM_DIR "velu' -use_workdir " + options + " 2>&1");
		EXPECT_EQ(result.status, status) << options;
		EXPECT_THAT(result.output, HasSubstr(message)) << options;
	}
}

TEST_F(StartUp, TheDefaultWorldRunsBehindTheStartScreen)
{
	// A last option without its value is ignored.
	const command_result_t result = run("-objects pak -res");
	EXPECT_EQ(result.status, 0) << result.output;
	EXPECT_THAT(result.output, Not(HasSubstr("invalid resolution")));
	EXPECT_THAT(result.output, HasSubstr("init with default map"));
	EXPECT_THAT(result.output, HasSubstr("map size now 64 x 64"));
	EXPECT_THAT(result.output, HasSubstr("reset_timer():\tcalled, mode=$2")) << "stepped into its sixth month at full speed";
	EXPECT_THAT(result.output, HasSubstr("destroying world"));
}

TEST_F(StartUp, ASavedGameIsLoadedAndItsLoopEndsInTheGivenMonth)
{
	std::string until;
	run_isolated([&] {
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 16;
		karte_t world;
		world.init(&sets, flat_grid(sets).data());
		world.step_month(2);
		std::filesystem::create_directories(user_folder + "save");
		ASSERT_TRUE(world.save((user_folder + "save/mini.sve").c_str(), false, SAVEGAME_VERSION, true));
	});
	ASSERT_TRUE(std::filesystem::exists(user_folder + "save/mini.sve"));
	const command_result_t result = run_command("cd " + dir.path() +
	    " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" VELU_PROGRAM_DIR
	    "velu' -use_workdir -lang en -debug 3 -objects pak -load mini -until 1930.3 2>&1");
	EXPECT_EQ(result.status, 0) << result.output;
	EXPECT_THAT(result.output, HasSubstr("loading savegame \"save/mini.sve\""));
	EXPECT_THAT(result.output, HasSubstr("Running world"));
	EXPECT_THAT(result.output, Not(HasSubstr("Show banner"))) << "a loaded game skips the start screen";
	EXPECT_THAT(result.output, Not(HasSubstr("init with default map")));
}

TEST_F(StartUp, ASnapshotAskedOnTheCommandLineIsTakenOfTheLoadedGameAndEndsTheProgram)
{
	save_small_world(user_folder + "save/mini.sve", false);
	// Without the snapshot the game would run for ten years.
	const command_result_t result = run_until_marker("cd " + dir.path() +
	        " && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" VELU_PROGRAM_DIR
	        "velu' -use_workdir -lang en -debug 3 -objects pak -screensize 320x240 -load mini -snapshot 8,8,0,3 -until 1940.1",
	    "no such marker", 60);
	EXPECT_EQ(result.status, 0) << result.output;
	EXPECT_THAT(result.output, HasSubstr("-snapshot x,y,z,f=8,8,0,3"));
	const std::string shot = user_folder + "screenshot/velscr00.bmp";
	ASSERT_TRUE(std::filesystem::exists(shot)) << result.output;
	std::filesystem::create_directories(VELU_PROGRAM_DIR "../test/command_line_snapshot/");
	std::filesystem::copy_file(shot, VELU_PROGRAM_DIR "../test/command_line_snapshot/snapshot.bmp",
	    std::filesystem::copy_options::overwrite_existing);
	// The whole screen, with the map in it.
	const std::string bmp = read_file(shot);
	ASSERT_GT(bmp.size(), 54u);
	ASSERT_EQ(bmp.substr(0, 2), "BM");
	const auto word = [&](size_t at) {
		return uint32(uint8(bmp[at])) | uint32(uint8(bmp[at + 1])) << 8 | uint32(uint8(bmp[at + 2])) << 16 |
		    uint32(uint8(bmp[at + 3])) << 24;
	};
	EXPECT_EQ(word(18), 320u);
	EXPECT_EQ(sint32(word(22)) < 0 ? uint32(-sint32(word(22))) : word(22), 240u);
	size_t lit = 0;
	for (size_t i = word(10); i < bmp.size(); i++) {
		lit += bmp[i] != 0;
	}
	EXPECT_GT(lit, (bmp.size() - word(10)) / 4) << "the ground of the map fills the picture";
}

TEST_F(StartUp, QuittingARunningGameSavesItForTheNextStart)
{
	save_small_world(user_folder + "save/mini.sve", false);
	const std::string autosave = user_folder + "autosave-pak.sve";
	const command_result_t first = run_until_marker("cd " + dir.path() +
	        " && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" VELU_PROGRAM_DIR
	        "velu' -use_workdir -lang en -debug 3 -objects pak -load mini",
	    "Running world", 120);
	EXPECT_EQ(first.status, 0) << first.output;
	ASSERT_TRUE(std::filesystem::exists(autosave)) << first.output;

	// The next start without a game to load takes the saved one up again.
	const command_result_t second = run_until_marker("cd " + dir.path() +
	        " && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" VELU_PROGRAM_DIR
	        "velu' -use_workdir -lang en -debug 3 -objects pak",
	    "Running world", 120);
	EXPECT_EQ(second.status, 0) << second.output;
	EXPECT_THAT(second.output, Not(HasSubstr("init with default map")));
	EXPECT_THAT(second.output, Not(HasSubstr("Show banner")));
}

TEST_F(StartUp, AServerWithoutADisplayWaitsForNobody)
{
	const struct {
		const char *what;
		bool doubled_objects;
		const char *logged;
	} cases[] = {
	    {"no language chosen yet", false, "No language selected, will use English (en)!"},
	    {"a pak set that holds an object twice", true, "way::Road"},
	};
	for (const auto &[what, doubled_objects, logged] : cases) {
		SCOPED_TRACE(what);
		if (doubled_objects) {
			std::filesystem::copy_file(dir.path("pak/base.pak"), dir.path("pak/again.pak"),
			    std::filesystem::copy_options::overwrite_existing);
		}
		const int port = free_loopback_port();
		dir.write("home/velmardon/veluconf.tab", "listen = 127.0.0.1\n");
		// As an operator starts it: no display, a fresh user folder without a language, the log in that folder.
		const std::string start = "cd " + dir.path() +
		                          " && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "
		                          "LSAN_OPTIONS=detect_leaks=0 '" VELU_PROGRAM_DIR "velu' -use_workdir -objects pak -log "
		                          "-debug 3 -server " + std::to_string(port);
		const command_result_t result = run_until_marker(start, "Running world", 120);
		EXPECT_EQ(result.status, 0) << result.output;
		const std::string log = read_file(user_folder + "velu-server" + std::to_string(port) + ".log");
		EXPECT_THAT(log, AllOf(HasSubstr(logged), HasSubstr("Starting a new world without a screen"),
		                     HasSubstr("Running world")))
		    << result.output;
	}
}

TEST_F(StartUp, AServerAndAGameStartedOnAnEmptyUserFolderLogNoError)
{
	const int port = free_loopback_port();
	dir.write("home/velmardon/veluconf.tab", "listen = 127.0.0.1\n");
	const std::string server = "cd " + dir.path() +
	                           " && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "
	                           "LSAN_OPTIONS=detect_leaks=0 '" VELU_PROGRAM_DIR "velu' -use_workdir -objects pak -log "
	                           "-debug 3 -server " + std::to_string(port);
	const command_result_t served = run_until_marker(server, "Running world", 120);
	EXPECT_EQ(served.status, 0) << served.output;
	const std::string log = read_file(user_folder + "velu-server" + std::to_string(port) + ".log");
	EXPECT_THAT(log, HasSubstr("Running world"));
	EXPECT_THAT(log, Not(HasSubstr("ERROR"))) << log;
	std::filesystem::remove_all(user_folder);
	const command_result_t played = run("-objects pak");
	EXPECT_EQ(played.status, 0) << played.output;
	EXPECT_THAT(played.output, HasSubstr("Show banner"));
	EXPECT_THAT(played.output, Not(HasSubstr("ERROR"))) << played.output;
}

TEST_F(StartUp, AServerStoppedBySigtermGoesOnFromThereAtItsNextStart)
{
	const int port = free_loopback_port();
	const std::string name = "server" + std::to_string(port);
	run_isolated([&] {
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 16;
		karte_t world;
		world.init(&sets, flat_grid(sets).data());
		std::filesystem::create_directories(user_folder + "save");
		// The game of the server's last join, older than anything the server does next.
		ASSERT_TRUE(world.save((user_folder + name + "-network.sve").c_str(), false, SAVEGAME_VERSION, true));
		world.step_month(2);
		ASSERT_TRUE(world.save((user_folder + "save/mini.sve").c_str(), false, SAVEGAME_VERSION, true));
	});
	dir.write("home/velmardon/veluconf.tab", "listen = 127.0.0.1\n");
	const std::string start = "cd " + dir.path() + " && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" VELU_PROGRAM_DIR
	                          "velu' -use_workdir -lang en -debug 3 -objects pak -server " + std::to_string(port);
	// run_until_marker stops the program with SIGTERM.
	const command_result_t first = run_until_marker(start + " -load mini", "Running world", 120);
	EXPECT_EQ(first.status, 0) << first.output;
	EXPECT_THAT(first.output, HasSubstr("saved the game as " + name + "-restore.sve"));
	ASSERT_TRUE(std::filesystem::exists(user_folder + name + "-restore.sve")) << first.output;

	const command_result_t second = run_until_marker(start, "Running world", 120);
	EXPECT_EQ(second.status, 0) << second.output;
	EXPECT_THAT(second.output, HasSubstr("the server goes on from " + name + "-restore.sve")) << second.output;
	EXPECT_THAT(second.output, Not(HasSubstr("Starting a new world without a screen")));
}

TEST_F(StartUp, AServerGivenAGameThatItCannotLoadSaysWhyAndServesNoOtherMap)
{
	const int port = free_loopback_port();
	std::string whole;
	run_isolated([&] {
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 16;
		karte_t world;
		world.init(&sets, flat_grid(sets).data());
		ASSERT_TRUE(world.save(dir.path("whole.sve").c_str(), false, SAVEGAME_VERSION, true));
	});
	whole = read_file(dir.path("whole.sve"));
	dir.write("home/velmardon/veluconf.tab", "listen = 127.0.0.1\n");
	const struct {
		const char *name;
		std::string content;
	} games[] = {{"notagame", "this is no saved game\n"}, {"cut", whole.substr(0, whole.size() / 2)}};
	for (const auto &[name, content] : games) {
		SCOPED_TRACE(name);
		write_file(user_folder + "save/" + name + ".sve", content);
		// Without -debug: the log has only what a server always writes.
		const command_result_t result = run_until_marker("cd " + dir.path() +
		        " && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" VELU_PROGRAM_DIR
		        "velu' -use_workdir -lang en -objects pak -log -server " + std::to_string(port) + " -load " + name,
		    "Running world", 120);
		const std::string said = std::string("the server cannot load save/") + name + ".sve: ";
		EXPECT_NE(result.status, 0) << result.output;
		EXPECT_THAT(result.output, HasSubstr(said));
		EXPECT_THAT(read_file(user_folder + "velu-server" + std::to_string(port) + ".log"), HasSubstr(said));
	}
}

/// What a client sends: the company and the password it sets or tries.
struct password_send_t {
	uint8 company;
	const char *password;
};

/// A client that joins the server at the port, sends each password and waits for the server's answer to it, then
/// leaves. Adds to the report the unlock sets it was given, the join's first, one a line, or "error" and why; 0
/// when it got every answer.
int password_client(int port, const std::vector<password_send_t> &sends, std::string &report)
{
	// The client's own end binds to the loopback address, as its configuration would say.
	env_t::listen.clear();
	env_t::listen.append("127.0.0.1");
	// The server may still be starting.
	const std::string address = "127.0.0.1:" + std::to_string(port);
	const char *err = network_connect(address.c_str(), nullptr);
	for (int attempt = 0; err && attempt < 600; attempt++) {
		usleep(100000);
		err = network_connect(address.c_str(), nullptr);
	}
	if (err) {
		report += std::string("error ") + err + "\n";
		return 1;
	}
	const auto next_answer = [&] {
		for (const uint32 deadline = dr_time() + 30000; dr_time() < deadline && socket_list_t::get_count() > 0;) {
			network_process_send_queues(0);
			std::unique_ptr<network_command_t> cmd(network_check_activity(nullptr, 50));
			if (cmd && cmd->get_id() == network_command_t::NWC_AUTH_PLAYER) {
				report += std::to_string(static_cast<nwc_auth_player_t *>(cmd.get())->unlock) + "\n";
				return true;
			}
		}
		report += "error no answer\n";
		return false;
	};
	if (!next_answer()) {
		return 2;
	}
	for (const auto &[company, password] : sends) {
		SHA1 sha;
		sha.Input(password, unsigned(strlen(password)));
		pwd_hash_t hash;
		hash.set(sha);
		network_send_server(new nwc_auth_player_t(company, hash));
		if (!next_answer()) {
			return 3;
		}
	}
	return 0;
}

/// password_client() in a process of its own, which writes its report to `out`, and the game it receives into the
/// folder; its exit status is the client's.
pid_t start_password_client(int port, const std::vector<password_send_t> &sends, const std::string &folder, int out)
{
	fflush(nullptr);
	const pid_t child = fork();
	if (child == 0) {
		std::string report;
		if (chdir(folder.c_str()) != 0) {
			_exit(98);
		}
		const int code = password_client(port, sends, report);
		network_core_shutdown();
		const ssize_t written = write(out, report.data(), report.size());
		_exit(written == ssize_t(report.size()) ? code : 99);
	}
	return child;
}

/// The child's report and its exit status, once it has ended.
std::string password_client_report(pid_t child, int in, int &status)
{
	std::string report;
	char block[256];
	for (ssize_t got; (got = read(in, block, sizeof(block))) > 0;) {
		report.append(block, size_t(got));
	}
	close(in);
	waitpid(child, &status, 0);
	return report;
}

TEST_F(StartUp, APasswordSetDuringAServerRunHoldsAfterSigtermAndARestart)
{
	// The stop signal reaches the game through the window layer's quit request, or, without the window layer's
	// handler, through the main loop's own look at it; the loop's look is followed by the quit's save as well.
	for (const char *seen_by : {"", "SDL_NO_SIGNAL_HANDLERS=1 "}) {
		SCOPED_TRACE(*seen_by ? "the main loop sees the signal" : "the window layer sees the signal");
		const int port = free_loopback_port();
		const std::string name = "server" + std::to_string(port);
		save_small_world(user_folder + "save/mini.sve", false);
		// Wrong passwords are answered at once, so that the right one that follows is checked.
		dir.write("home/velmardon/veluconf.tab", "listen = 127.0.0.1\nserver_auth_delay_ms = 0\n");
		const std::string start = "cd " + dir.path() + " && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
		                          seen_by + "'" VELU_PROGRAM_DIR "velu' -use_workdir -lang en -debug 3 -objects pak -server " +
		                          std::to_string(port);
		constexpr uint16 FIRST = 1 << 0, PUBLIC = 1 << 1;
		// The client that leaves is the marker: by then the server has taken its passwords. run_until_marker then
		// stops the server with SIGTERM.
		const char *left = "remove client socket";
		struct run_t {
			const char *what;
			const char *options;
			std::vector<password_send_t> sends;
		} const runs[] = {
		    // A company and the public player, which would unlock every company without a password.
		    {"setting", " -load mini", {{0, "first-secret"}, {1, "public-secret"}}},
		    {"after the restart", "", {{0, "wrong"}, {0, "first-secret"}}},
		};
		std::vector<std::string> reports;
		std::vector<std::string> outputs;
		for (const auto &[what, options, sends] : runs) {
			SCOPED_TRACE(what);
			int pipe_ends[2];
			ASSERT_EQ(pipe(pipe_ends), 0);
			const pid_t client = start_password_client(port, sends, dir.path(), pipe_ends[1]);
			close(pipe_ends[1]);
			const command_result_t server = run_until_marker(start + options, left, 120);
			int status = -1;
			reports.push_back(password_client_report(client, pipe_ends[0], status));
			outputs.push_back(server.output);
			EXPECT_EQ(server.status, 0) << server.output;
			ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << reports.back() << server.output;
			EXPECT_THAT(server.output, HasSubstr("saved the game as " + name + "-restore.sve"));
		}
		const auto unlocks = [](const std::string &report) {
			std::vector<int> found;
			std::istringstream lines(report);
			for (std::string line; std::getline(lines, line);) {
				found.push_back(std::stoi(line));
			}
			return found;
		};
		// Everything without a password is open at the join; the client keeps what it protected.
		const std::vector<int> first = unlocks(reports[0]);
		ASSERT_EQ(first.size(), 3u) << reports[0];
		EXPECT_EQ(first[0] & (FIRST | PUBLIC), FIRST | PUBLIC);
		EXPECT_EQ(first[2] & (FIRST | PUBLIC), FIRST | PUBLIC);
		EXPECT_THAT(outputs[1], HasSubstr("the server goes on from " + name + "-restore.sve"));
		// After the restart both passwords hold: the join opens neither company, a wrong password is refused and
		// the right one accepted.
		const std::vector<int> second = unlocks(reports[1]);
		ASSERT_EQ(second.size(), 3u) << reports[1];
		EXPECT_EQ(second[0] & (FIRST | PUBLIC), 0) << reports[1] << outputs[0];
		EXPECT_EQ(second[1] & FIRST, 0) << "a wrong password";
		EXPECT_EQ(second[2] & (FIRST | PUBLIC), FIRST) << "the right password";
	}
}

TEST_F(StartUp, EveryWayOutOfARunningGameSavesIt)
{
	const std::string autosave = user_folder + "autosave-pak.sve";
	struct {
		const char *way;
		const char *options;
		const char *marker;
	} const cases[] = {
	    // The request to quit arrives as the window's close does.
	    {"closing the window", "", "Running world"},
	    // The game ends itself when the month comes; nothing asks it to quit.
	    {"the last month of -until", "-until 1930.3", nullptr},
	};
	for (const auto &[way, options, marker] : cases) {
		SCOPED_TRACE(way);
		run_isolated([&] {
			settings_t sets = env_t::default_settings;
			sets.size_x = sets.size_y = 16;
			karte_t world;
			world.init(&sets, flat_grid(sets).data());
			world.step_month(2);
			std::filesystem::create_directories(user_folder + "save");
			ASSERT_TRUE(world.save((user_folder + "save/mini.sve").c_str(), false, SAVEGAME_VERSION, true));
		});
		std::filesystem::remove(autosave);
		const std::string command = "cd " + dir.path() +
		    " && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" VELU_PROGRAM_DIR
		    "velu' -use_workdir -lang en -debug 3 -objects pak -load mini " + options;
		const command_result_t result = marker ? run_until_marker(command, marker, 120) : run_command(command + " 2>&1");
		EXPECT_EQ(result.status, 0) << result.output;
		EXPECT_TRUE(std::filesystem::exists(autosave)) << result.output;
	}
}

TEST_F(StartUp, TheEndOfANetworkGameLeavesThePlayersOwnGameAsTheAutomaticSave)
{
	const int port = free_loopback_port();
	const std::string autosave = user_folder + "autosave-pak.sve";
	const std::string server_folder = dir.path("server_home/velmardon/");
	run_isolated([&] {
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 16;
		karte_t world;
		world.init(&sets, flat_grid(sets).data());
		world.get_player(0)->set_name("Own");
		std::filesystem::create_directories(user_folder);
		ASSERT_TRUE(world.save(autosave.c_str(), true, SAVEGAME_VERSION, true));
		world.get_player(0)->set_name("Server's");
		world.step_month(2);
		std::filesystem::create_directories(server_folder + "save");
		ASSERT_TRUE(world.save((server_folder + "save/served.sve").c_str(), false, SAVEGAME_VERSION, true));
	});
	const std::string own = read_file(autosave);
	ASSERT_FALSE(own.empty());
	write_file(server_folder + "veluconf.tab", "listen = 127.0.0.1\n");
	write_file(user_folder + "veluconf.tab", "listen = 127.0.0.1\n");
	const auto program = [&](const std::string &home, const std::string &options) {
		return "cd " + dir.path() + " && exec env XDG_DATA_HOME=" + dir.path(home) +
		    " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" VELU_PROGRAM_DIR
		    "velu' -use_workdir -lang en -debug 3 -objects pak " +
		    options;
	};
	auto server = std::make_unique<game_process_t>(
	    program("server_home", "-server " + std::to_string(port) + " -load served"), dir.path("server.log"));
	ASSERT_TRUE(server->wait_for("Running world", 120)) << server->output();
	game_process_t client(program("home", "-load net:127.0.0.1:" + std::to_string(port)), dir.path("client.log"));
	ASSERT_TRUE(client.wait_for("Running world", 120)) << client.output();
	// The server goes away as a crash takes it; the client's network game ends and its start screen follows, the
	// second one: the first stood beside the join.
	server.reset();
	EXPECT_TRUE(client.wait_for("Show banner", 120, 2)) << client.output();
	EXPECT_EQ(client.quit(60), 0) << client.output();
	EXPECT_THAT(client.output(), HasSubstr("Lost synchronisation with server."));
	EXPECT_TRUE(read_file(autosave) == own) << "the server's game took the place of the player's own\n"
	                                        << client.output();
}

TEST_F(StartUp, AJoinGivenAtTheStartGoesOnBesideTheStartScreenWhileTheServerIsSilent)
{
	const std::string autosave = user_folder + "autosave-pak.sve";
	const std::string own = save_small_autosave(autosave);
	write_file(user_folder + "veluconf.tab", "listen = 127.0.0.1\n");
	// The server takes the connection into its queue and never answers: the join waits its whole time (50 s), which
	// only a start that held the game for it would see run out.
	const int port = free_loopback_port();
	const int listener = listen_loopback(port);
	game_process_t client("cd " + dir.path() + " && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" VELU_PROGRAM_DIR
	                      "velu' -use_workdir -lang en -debug 3 -objects pak -load net:127.0.0.1:" +
	                          std::to_string(port),
	    dir.path("client.log"));
	ASSERT_TRUE(client.wait_for("Show banner", 120)) << client.output();
	pollfd p = {listener, POLLIN, 0};
	ASSERT_EQ(poll(&p, 1, 60000), 1) << "the join connects";
	const int peer = accept(listener, nullptr, nullptr);
	ASSERT_GE(peer, 0);
	p = {peer, POLLIN, 0};
	EXPECT_EQ(poll(&p, 1, 60000), 1) << "the join asks";
	// The start screen runs the game behind it and takes the window's close while the join waits.
	EXPECT_THAT(client.output(), HasSubstr("\"Join game\" at"));
	EXPECT_THAT(client.output(), Not(HasSubstr("Server did not respond")));
	EXPECT_EQ(client.quit(40), 0) << client.output();
	EXPECT_THAT(client.output(), Not(HasSubstr("Server did not respond"))) << "the quit came within the wait";
	EXPECT_TRUE(read_file(autosave) == own) << "the map behind the start screen is not the player's own game";
	close(peer);
	close(listener);
}

TEST_F(StartUp, AnAbortedGameLeavesTheLastSaveOnQuitForTheNextStart)
{
	const std::string autosave = user_folder + "autosave-pak.sve";
	const std::string saved = save_small_autosave(autosave);
	ASSERT_FALSE(saved.empty());
	// The shell's number is the game's, which takes its place.
	const std::string start = "cd " + dir.path() +
	    " && echo $$ > velu.pid && exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" VELU_PROGRAM_DIR
	    "velu' -use_workdir -lang en -debug 3 -objects pak";
	const command_result_t aborted = run_until_marker(start, "Running world", 120, [&] {
		// As a crash ends it: nothing of the game runs after this signal.
		EXPECT_EQ(kill(pid_t(std::stol(read_file(dir.path("velu.pid")))), SIGKILL), 0);
	});
	EXPECT_THAT(aborted.output, HasSubstr("autosave-pak.sve"));
	EXPECT_THAT(aborted.output, Not(HasSubstr("init with default map")));
	EXPECT_EQ(read_file(autosave), saved) << "the game it was playing is still there";
	EXPECT_FALSE(std::filesystem::exists(user_folder + "temp-load.sve"));

	const command_result_t next = run_until_marker(start, "Running world", 120);
	EXPECT_EQ(next.status, 0) << next.output;
	EXPECT_THAT(next.output, HasSubstr("autosave-pak.sve"));
	EXPECT_THAT(next.output, Not(HasSubstr("init with default map")));
}

TEST_F(StartUp, TheAdminPasswordNeverReachesTheLog)
{
	const command_result_t result = run("-objects pak -server_admin_pw s3cr3t-word");
	EXPECT_EQ(result.status, 0) << result.output;
	EXPECT_THAT(result.output, Not(HasSubstr("s3cr3t-word")));
}

TEST_F(StartUp, TheFirstScreenAfterLoadingIsTheStartScreen)
{
	constexpr scr_size SCREEN = {704, 560};
	const x_server_t server(SCREEN, 96);
	ASSERT_FALSE(server.get_display().empty()) << "no Xvfb";
	// The default pak set and program folder, as a player starts them.
	std::filesystem::remove_all(dir.path());
	std::filesystem::create_directories(dir.path());
	for (const auto &entry : std::filesystem::directory_iterator(VELU_PROGRAM_DIR)) {
		if (entry.path().filename() != "velu") {
			std::filesystem::copy(entry.path(), dir.path(entry.path().filename()), std::filesystem::copy_options::recursive);
		}
	}
	const std::string shot = VELU_PROGRAM_DIR "../startup/first_screen.bmp";
	std::filesystem::create_directories(VELU_PROGRAM_DIR "../startup");
	std::filesystem::remove(shot);
	// Places on the start screen's background, which the window covers in the middle of the screen.
	const scr_coord on_window[] = {{230, 130}, {480, 300}, {230, 420}, {480, 420}, {260, 160}};
	const auto covered = [&] {
		int count = 0;
		for (const scr_coord at : on_window) {
			count += server.get_pixel(at) != 0;
		}
		return count;
	};
	int centre = 0;
	const command_result_t result = run_until_marker("cd " + dir.path() + " && exec env DISPLAY=" + server.get_display() +
	                                                     " SDL_VIDEODRIVER=x11 SDL_VIDEO_X11_XRANDR=0 DBUS_SESSION_BUS_ADDRESS=disabled: XMODIFIERS= SDL_AUDIODRIVER=dummy"
	                                                     // SDL unloads the X libraries at exit, and their leaks can
	                                                     // no longer be told apart; the headless runs check leaks.
	                                                     " LSAN_OPTIONS=detect_leaks=0 '" VELU_PROGRAM_DIR
	                                                     "velu' -use_workdir -lang en -debug 3 -screensize 704x560",
	    "Show banner", 120, [&] {
		    // The start screen is drawn within a few frames; wait for it, but not for ever.
		    for (int i = 0; i < 1200 && covered() < 4; i++) {
			    usleep(50000);
		    }
		    usleep(300000);
		    EXPECT_TRUE(server.save_bmp(shot, SCREEN));
		    centre = covered();
	    });
	EXPECT_EQ(result.status, 0) << result.output;
	EXPECT_GE(centre, 4) << "the start screen covers the middle of the screen";
	EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST_F(StartUp, AFatalErrorOnTheScreenWaitsForAKey)
{
	constexpr scr_size SCREEN = {640, 480};
	const x_server_t server(SCREEN, 96);
	ASSERT_FALSE(server.get_display().empty()) << "no Xvfb";
	const x_input_t hand(server.get_display());
	const scr_coord centre(SCREEN.w / 2, SCREEN.h / 2);
	const std::string shot = VELU_PROGRAM_DIR "../startup/fatal_error.bmp";
	std::filesystem::create_directories(VELU_PROGRAM_DIR "../startup");
	std::filesystem::remove(shot);
	bool shown = false, gone = false;
	// A language that no file has is fatal once the display is open, before any window was.
	const command_result_t result = run_until_marker("cd " + dir.path() + " && exec env DISPLAY=" + server.get_display() +
	                                                     " SDL_VIDEODRIVER=x11 SDL_VIDEO_X11_XRANDR=0 DBUS_SESSION_BUS_ADDRESS=disabled: XMODIFIERS= SDL_AUDIODRIVER=dummy"
	                                                     " LSAN_OPTIONS=detect_leaks=0 '" VELU_PROGRAM_DIR
	                                                     "velu' -use_workdir -debug 3 -objects pak -screensize 640x480 -lang xx",
	    "Illegal language definition", 120, [&] {
		    shown = wait_until([&] { return server.get_pixel(centre) != 0; }, 30);
		    EXPECT_TRUE(server.save_bmp(shot, SCREEN));
		    hand.key("space");
		    gone = wait_until([&] { return server.get_pixel(centre) == 0; }, 30);
	    });
	EXPECT_TRUE(shown) << "the message stands in the middle of the screen\n" << result.output;
	EXPECT_TRUE(gone) << "a key ends the program";
	EXPECT_EQ(result.status, 1) << result.output;
}

TEST_F(StartUp, AGameThatDoesNotLoadAtTheStartSaysWhyBeforeTheStartScreen)
{
	constexpr scr_size SCREEN = {640, 480};
	const x_server_t server(SCREEN, 96);
	ASSERT_FALSE(server.get_display().empty()) << "no Xvfb";
	std::filesystem::create_directories(user_folder + "save");
	dir.write("home/velmardon/save/broken.sve", std::string(4000, 'x'));
	const std::string shot = VELU_PROGRAM_DIR "../startup/game_not_loaded.bmp";
	std::filesystem::create_directories(VELU_PROGRAM_DIR "../startup");
	std::filesystem::remove(shot);
	// The notice's title bar in the middle of the screen: a band of the title colour wider than the start screen.
	const auto title_coloured = [&] {
		int orange = 0;
		for (scr_coord_val y = SCREEN.h / 2 - 56; y < SCREEN.h / 2 - 40; y += 2) {
			for (scr_coord_val x = SCREEN.w / 2 - 198; x < SCREEN.w / 2 + 198; x += 4) {
				const uint32 rgb = server.get_pixel(scr_coord(x, y));
				orange += (rgb >> 16) > 0xB0 && ((rgb >> 8) & 0xFF) > 0x40 && ((rgb >> 8) & 0xFF) < 0x90 && (rgb & 0xFF) < 0x30;
			}
		}
		return orange > 300;
	};
	bool shown = false;
	const command_result_t result = run_until_marker("cd " + dir.path() + " && exec env DISPLAY=" + server.get_display() +
	                                                     " SDL_VIDEODRIVER=x11 SDL_VIDEO_X11_XRANDR=0 DBUS_SESSION_BUS_ADDRESS=disabled: XMODIFIERS= SDL_AUDIODRIVER=dummy"
	                                                     " LSAN_OPTIONS=detect_leaks=0 '" VELU_PROGRAM_DIR
	                                                     "velu' -use_workdir -lang en -debug 3 -objects pak -screensize 640x480 -load broken",
	    "init with default map", 120, [&] {
		    shown = wait_until(title_coloured, 60);
		    EXPECT_TRUE(server.save_bmp(shot, SCREEN));
	    });
	EXPECT_TRUE(shown) << "the notice of the damaged game stands in the middle of the screen\n" << result.output;
	EXPECT_THAT(result.output, HasSubstr("save/broken.sve"));
}

} // namespace
