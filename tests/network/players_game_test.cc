// Network games played as players play them, with the release program: a server started as the README says, on a
// new map and on a saved game with computer players of all four kinds, and clients each in a virtual screen of its
// own that join through the join dialog by mouse and keys, from the start screen, from a running scenario and from
// their own running game with computer players. Each client builds a bus line through its toolbars (a road, two
// stops, a depot, a bus bought and started). Then every client's checklists must agree with the server's, the
// clients stay connected, their dates move, and each client's screen shows the other client's line and its bus;
// the server's game, saved when it is stopped, holds both lines. A case that awaits the mend of a fault of the joins
// ends as skipped while that fault happens, and as failed on any other fault. Every machine leaves its log and
// screenshots under build/test/players_game/; VELU_PLAYERS_GAME_SECONDS sets how long the game is watched (the long
// form in the README).
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "support/loopback_port.h"
#include "support/player_machine.h"
#include "network/players_game.h"

using namespace testing;

namespace {

class PlayersNetworkGame : public players_game_t {
protected:
	PlayersNetworkGame() : players_game_t(VELU_PROGRAM_DIR "../players_game/" + folder_name() + "/") {}

	static std::string folder_name()
	{
		const TestInfo *test = UnitTest::GetInstance()->current_test_info();
		return test ? test->name() : "game";
	}
};

TEST_F(PlayersNetworkGame, NewMapJoinedFromTheStartScreenAndFromARunningScenario)
{
	ASSERT_TRUE(release_program_present());
	player_machine_t &server = add_server();
	player_machine_t &fresh = add_client("fresh"), &scenario = add_client("scenario");
	ASSERT_TRUE(all_screens()) << "no Xvfb";

	start_server("");
	ASSERT_TRUE(server.running()) << "server: " << server.ending();
	in_parallel({
	    [&] { join_from_start_screen(fresh); },
	    [&] {
		    start_scenario(scenario);
		    join_from_game(scenario);
	    },
	});
	play_and_watch();
}

TEST_F(PlayersNetworkGame, SavedGameWithFourComputerPlayersJoinedFromItsOwnGameAndFromTheStartScreen)
{
	ASSERT_TRUE(release_program_present());
	player_machine_t &server = add_server();
	player_machine_t &own = add_client("own_game"), &fresh = add_client("fresh");
	ASSERT_TRUE(all_screens()) << "no Xvfb";

	// Two passenger players, a freight player and a scripted one, November 1930; the server and the client that
	// joins from its own running game both have it.
	for (const player_machine_t *machine : {&server, &own}) {
		std::filesystem::create_directories(machine->user_folder() + "save");
		std::filesystem::copy_file(VELU_SOURCE_DIR "/tests/saves/four-computer-players.sve",
		    machine->user_folder() + "save/four-computer-players.sve");
	}
	start_server(" -load four-computer-players");
	ASSERT_TRUE(server.running()) << "server: " << server.ending();
	in_parallel({
	    [&] {
		    start_saved_game(own, "four-computer-players");
		    join_from_game(own);
	    },
	    [&] { join_from_start_screen(fresh); },
	});
	play_and_watch();
}

} // namespace
