// A network game of a server, two computer players and three clients, each a process of its own, played by the
// velnetgame program for a minute and more, with a client killed and joining again. It fails on a checklist
// mismatch, a kick, a lost client, a crash or a sanitizer report of any process. Every process leaves its folder
// and log under build/test/long_game/.
#include <gmock/gmock.h>

#include <string>

#include "support/test_support.h"

using namespace testing;

TEST(LongNetworkGame, ThreeClientsAndTwoComputerPlayersStayInStep)
{
	const std::string folder = VELU_PROGRAM_DIR "../long_game";
	const command_result_t run = run_command(std::string("'" VELNETGAME_PROGRAM "' --seconds 75 --clients 3 ") +
	                                         "--computer-players 2 --kill-at 35 --seed 7 --max-rss-growth 100 " +
	                                         "--folder '" + folder + "' 2>&1");
	EXPECT_EQ(run.status, 0) << run.output;
	EXPECT_THAT(run.output, HasSubstr("desyncs 0"));
	EXPECT_THAT(run.output, HasSubstr("PASSED"));
	// The game was played: every client sent commands and was compared with the server.
	for (const char *client : {"client0:", "client1:", "client2:", "client0-rejoined:"}) {
		EXPECT_THAT(run.output, HasSubstr(client));
	}
	EXPECT_THAT(run.output, Not(HasSubstr(" 0 commands")));
	EXPECT_THAT(run.output, Not(HasSubstr(" 0 sync steps compared")));
}
