// The freight computer player on the generated map of the first-year window test, started beside a passenger
// player at other world steps, after it, and from other random states, as clicks in the player list fall: each
// case builds a service that carries goods within its year. The passenger player's bus stops in the towns turn
// the status of an empty department store to 0, which must not hide it from the freight player. The logs go to
// build/test/computer_players_start/.
#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "descriptor/factory_desc.h"
#include "player/velplayer.h"
#include "support/generated_world.h"
#include "support/pak_support.h"
#include "utils/velrandom.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velconvoi.h"
#include "velfab.h"
#include "velworld.h"

using namespace testing;

namespace {

const std::string FOLDER = VELU_PROGRAM_DIR "../computer_players_start/";
constexpr uint8 PASSENGER_SLOT = 2, FREIGHT_SLOT = 3;

struct start_t {
	/// World steps before the passenger company starts, then before the freight company starts.
	uint32 wait, delay;
	/// The synchronous random state both companies start from.
	uint32 seed;
};

void run_steps(karte_t &world, uint32 steps)
{
	for (uint32 i = 0; i < steps; i++) {
		world.sync_step(64, true, false);
		world.step();
	}
}

/// What the freight company carried in the last twelve months.
sint64 freight_carried(const karte_t &world, int &convoys)
{
	const player_t *freight = world.get_player(FREIGHT_SLOT);
	sint64 carried = 0;
	convoys = 0;
	for (const convoihandle_t &cnv : world.convoys()) {
		if (cnv->get_owner() == freight) {
			convoys++;
			for (int m = 0; m < 12; m++) {
				carried += cnv->get_financial_history(m, CONVOI_TRANSPORTED_GOODS);
			}
		}
	}
	return carried;
}

class ComputerPlayersStart : public TestWithParam<start_t> {};

TEST_P(ComputerPlayersStart, AFreightCompanyCarriesGoodsWithinItsYear)
{
	const start_t start = GetParam();
	std::filesystem::create_directories(FOLDER);
	const std::string name = UnitTest::GetInstance()->current_test_info()->name();
	const std::string log = FOLDER + name.substr(name.rfind('/') + 1) + ".log";
	run_isolated([&] {
		static uint8 verbosity = 3;
		init_logging(log.c_str(), true, true, "computer players start", nullptr, &verbosity);
		env_t::default_ai_construction_speed = 200;
		const auto world = generated_world(128, 11, 8);
		run_steps(*world, start.wait);
		setvelrand(start.seed, 0);
		// As the player list starts them: the company command creates each and switches it on.
		world->call_change_player_tool(1, PASSENGER_SLOT, 3, false);
		run_steps(*world, start.delay);
		world->call_change_player_tool(1, FREIGHT_SLOT, 2, false);
		ASSERT_NE(world->get_player(PASSENGER_SLOT), nullptr);
		ASSERT_NE(world->get_player(FREIGHT_SLOT), nullptr);
		int convoys = 0;
		sint64 carried = 0;
		for (int month = 0; month < 12 && carried == 0; month++) {
			run_months(*world, 1);
			ASSERT_NE(world->get_player(FREIGHT_SLOT), nullptr) << "wound up in month " << month;
			carried = freight_carried(*world, convoys);
		}
		std::string consumers;
		for (const fabrik_t *fab : world->get_fab_list()) {
			if (fab->get_desc()->product_count == 0) {
				consumers += format_string(" %s at %s status %d;", fab->get_name(), fab->get_pos().get_str(),
				    int(fab->get_status()));
			}
		}
		EXPECT_GT(carried, 0) << convoys << " convoys; end consumers:" << consumers << " the log is " << log;
	});
}

// A lead of a thousand steps and more gives the passenger company time to set its first stops in the towns before the
// freight company looks for a chain to complete.
INSTANTIATE_TEST_SUITE_P(Starts, ComputerPlayersStart,
    Values(
        start_t{0, 0, 1000}, start_t{37, 300, 1001}, start_t{74, 600, 1002}, start_t{111, 900, 1003},
        start_t{148, 1200, 1004}, start_t{185, 1500, 1005}, start_t{22, 1800, 1006}, start_t{59, 2100, 1007},
        start_t{96, 0, 1008}, start_t{133, 300, 1009}, start_t{170, 600, 1010}, start_t{7, 900, 1011},
        start_t{44, 1200, 1012}, start_t{81, 1500, 1013}, start_t{118, 1800, 1014}, start_t{155, 2100, 1015},
        start_t{192, 0, 1016}, start_t{29, 300, 1017}, start_t{66, 600, 1018}, start_t{103, 900, 1019},
        start_t{140, 1200, 1020}, start_t{177, 1500, 1021}, start_t{14, 1800, 1022}, start_t{51, 2100, 1023}),
    [](const TestParamInfo<start_t> &info) { return "case_" + std::to_string(info.index); });

} // namespace
