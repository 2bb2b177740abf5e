// The real game under a real window: the player picks the raise-land tool from its toolbar and clicks the map.
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "support/flat_world.h"
#include "dataobj/environment.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "support/x_server.h"
#include "velversion.h"
#include "velworld.h"

using namespace testing;

namespace {

constexpr scr_size SCREEN = {704, 560};
constexpr sint16 MAP = 24;

class GameInput : public Test {
protected:
	GameInput()
	{
		for (const auto &entry : std::filesystem::directory_iterator(VELU_PROGRAM_DIR)) {
			if (entry.path().filename() != "velu") {
				std::filesystem::copy(
				    entry.path(), dir.path(entry.path().filename()), std::filesystem::copy_options::recursive);
			}
		}
	}

	/// A flat map saved where the game looks for it; its grid heights, and the player's balance.
	void save_flat_map()
	{
		run_isolated([&] {
			settings_t sets = env_t::default_settings;
			sets.size_x = sets.size_y = MAP;
			karte_t world;
			world.init(&sets, flat_grid(sets).data());
			std::filesystem::create_directories(user_folder + "save");
			ASSERT_TRUE(world.save((user_folder + "save/flat.sve").c_str(), false, SAVEGAME_VERSION, true));
		});
	}

	/// Moves the pointer there and clicks the left button, as a player does.
	void click(const x_server_t &server, scr_coord at) const
	{
		const std::string command = "DISPLAY=" + server.get_display() + " xdotool mousemove " + std::to_string(at.x) +
		    " " + std::to_string(at.y) + " sleep 0.3 mousedown 1 sleep 0.15 mouseup 1 sleep 0.5";
		EXPECT_EQ(run_command(command).status, 0) << command;
	}

	/// Waits, but not for ever, until the pixel differs from what it was.
	static bool wait_for_change(const x_server_t &server, scr_coord at, uint32 was)
	{
		for (int i = 0; i < 600; i++) {
			if (server.get_pixel(at) != was) {
				return true;
			}
			usleep(100000);
		}
		return false;
	}

	temp_dir_t dir;
	scoped_env_t data_home{"XDG_DATA_HOME", dir.path("home").c_str()};
	std::string user_folder = dir.path("home/velmardon/");
};

TEST_F(GameInput, TheRaiseToolFromItsToolbarRaisesTheLandWhereThePlayerClicks)
{
	const x_server_t server(SCREEN, 96);
	ASSERT_FALSE(server.get_display().empty()) << "no Xvfb";
	save_flat_map();
	const std::string shots = VELU_PROGRAM_DIR "../game_input/";
	std::filesystem::create_directories(shots);
	// The main menu's icons, 32 pixels each: six dialogs, the query and removal tools, then the toolbars of roads,
	// rails, ships, planes and slopes.
	const scr_coord slope_tools = {12 * 32 + 16, 16};
	// The loaded view shows the middle of the map, whose land covers the middle of the screen.
	const scr_coord land = {300, 180};
	uint32 before_click = 0;
	const command_result_t result = run_until_marker("cd " + dir.path() +
	        " && exec env DISPLAY=" + server.get_display() +
	        " SDL_VIDEODRIVER=x11 SDL_VIDEO_X11_XRANDR=0 DBUS_SESSION_BUS_ADDRESS=disabled: XMODIFIERS= "
	        "SDL_AUDIODRIVER=dummy"
	        " LSAN_OPTIONS=detect_leaks=0 '" VELU_PROGRAM_DIR
	        "velu' -use_workdir -lang en -debug 3 -screensize 704x560 -load flat",
	    "Running world", 120, [&] {
		    // The map is drawn within a few frames.
		    for (int i = 0; i < 1200 && server.get_pixel(land) == 0; i++) {
			    usleep(50000);
		    }
		    usleep(500000);
		    EXPECT_TRUE(server.save_bmp(shots + "game_before.bmp", SCREEN));
		    const scr_coord first_tool = {16, 32 + 18 + 16};
		    const uint32 toolbar_pixel = server.get_pixel(first_tool);
		    click(server, slope_tools);
		    EXPECT_TRUE(wait_for_change(server, first_tool, toolbar_pixel)) << "the slope toolbar opens below the menu";
		    EXPECT_TRUE(server.save_bmp(shots + "game_toolbar.bmp", SCREEN));
		    click(server, first_tool);
		    before_click = server.get_pixel(land);
		    click(server, land);
		    EXPECT_TRUE(wait_for_change(server, land, before_click)) << "the raised land is drawn anew";
		    usleep(300000);
		    EXPECT_TRUE(server.save_bmp(shots + "game_raised.bmp", SCREEN));
	    });
	EXPECT_EQ(result.status, 0) << result.output;
	EXPECT_THAT(result.output, HasSubstr("Call tool at"));
	EXPECT_TRUE(std::filesystem::exists(shots + "game_raised.bmp"));

	// What the game saved on quitting: one grid point higher, paid for by the player.
	const std::string autosave = user_folder + "autosave-velpak64.sve";
	ASSERT_TRUE(std::filesystem::exists(autosave)) << result.output;
	int raised = 0;
	sint64 spent = 0, cost = 0;
	run_isolated([&] {
		karte_t world;
		ASSERT_TRUE(world.load(autosave.c_str()));
		const sint8 ground = world.get_grid_hgt(koord(0, 0));
		for (sint16 y = 0; y <= MAP; y++) {
			for (sint16 x = 0; x <= MAP; x++) {
				raised += world.get_grid_hgt(koord(x, y)) == ground + 1;
			}
		}
		const finance_t *finance = world.get_player(0)->get_finance();
		spent = finance->get_account_balance() - finance->get_starting_money();
		cost = world.get_settings().cost_alter_land;
		write_file(
		    dir.path("result.txt"), std::to_string(raised) + " " + std::to_string(spent) + " " + std::to_string(cost));
	});
	const std::string numbers = read_file(dir.path("result.txt"));
	EXPECT_EQ(sscanf(numbers.c_str(), "%d %lld %lld", &raised, reinterpret_cast<long long *>(&spent),
	              reinterpret_cast<long long *>(&cost)),
	    3);
	EXPECT_EQ(raised, 1) << numbers;
	EXPECT_EQ(spent, cost) << numbers;
}

TEST_F(GameInput, TheQuitToolSavesTheRunningGameAsClosingTheWindowDoes)
{
	const x_server_t server(SCREEN, 96);
	ASSERT_FALSE(server.get_display().empty()) << "no Xvfb";
	save_flat_map();
	const std::string autosave = user_folder + "autosave-velpak64.sve";
	const std::string pid_file = dir.path("velu.pid");
	bool ended_by_itself = false;
	const command_result_t result = run_until_marker("cd " + dir.path() + " && echo $$ > velu.pid" +
	        " && exec env DISPLAY=" + server.get_display() +
	        " SDL_VIDEODRIVER=x11 SDL_VIDEO_X11_XRANDR=0 DBUS_SESSION_BUS_ADDRESS=disabled: XMODIFIERS= "
	        "SDL_AUDIODRIVER=dummy"
	        " LSAN_OPTIONS=detect_leaks=0 '" VELU_PROGRAM_DIR
	        "velu' -use_workdir -lang en -debug 3 -screensize 704x560 -load flat",
	    "Running world", 120, [&] {
		    const scr_coord land = {352, 280};
		    for (int i = 0; i < 100 && server.get_pixel(land) == 0; i++) {
			    usleep(50000);
		    }
		    // The default pak set gives the quit tool the key Q, as the options menu's Quit calls it.
		    const std::string key = "DISPLAY=" + server.get_display() + " xdotool key Q";
		    EXPECT_EQ(run_command(key).status, 0) << key;
		    // The game must end by itself, before the test's own request to quit could save it.
		    const std::string stat = "/proc/" + read_file(pid_file).substr(0, read_file(pid_file).find('\n')) + "/stat";
		    for (int i = 0; i < 600 && !ended_by_itself; i++) {
			    const std::string state = read_file(stat);
			    ended_by_itself = state.empty() || state.find(") Z ") != std::string::npos;
			    usleep(100000);
		    }
	    });
	EXPECT_TRUE(ended_by_itself) << result.output;
	EXPECT_EQ(result.status, 0) << result.output;
	EXPECT_THAT(result.output, HasSubstr("saving game to 'autosave-velpak64.sve'"));
	EXPECT_TRUE(std::filesystem::exists(autosave)) << result.output;
}

} // namespace
