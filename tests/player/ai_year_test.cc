// A year of a passenger and a freight computer player on a generated map with the default pak set, fast-forwarded
// by the world's own step: both build a service that earns (the freight company's coal train to a power station),
// and neither ever ends a month with less than nothing in the account. The log goes to
// build/test/computer_players_year/.
#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "player/finance.h"
#include "player/velplayer.h"
#include "support/generated_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "veldebug.h"
#include "velconvoi.h"
#include "velworld.h"

using namespace testing;

namespace {

TEST(ComputerPlayersYear, APassengerAndAFreightCompanyStaySolventThroughTheirFirstYear)
{
	run_isolated([] {
		// The program log, to find what went wrong on the map.
		static uint8 verbosity = 3;
		const std::string log = VELU_PROGRAM_DIR "../computer_players_year/game.log";
		std::filesystem::create_directories(VELU_PROGRAM_DIR "../computer_players_year");
		init_logging(log.c_str(), true, true, "computer players year", nullptr, &verbosity);
		env_t::default_ai_construction_speed = 200;
		const auto world = generated_world(256, 11, 20);
		// As the player list starts them: the company command creates each and switches it on.
		const struct {
			uint8 slot, kind;
		} companies[] = {{2, 3}, {3, 2}};
		for (const auto &[slot, kind] : companies) {
			world->call_change_player_tool(1, slot, kind, false);
			ASSERT_NE(world->get_player(slot), nullptr);
		}
		sint64 lowest[2] = {INT64_MAX, INT64_MAX};
		for (int month = 0; month < 12; month++) {
			run_months(*world, 1);
			for (int i = 0; i < 2; i++) {
				const player_t *player = world->get_player(companies[i].slot);
				ASSERT_NE(player, nullptr) << "company " << i << " wound up in month " << month;
				lowest[i] = std::min(lowest[i], player->get_finance()->get_account_balance());
			}
		}
		// A train set down on open track is placed without taking its wagons off tiles they never entered.
		EXPECT_THAT(read_file(log), Not(HasSubstr("could not be removed")));
		for (int i = 0; i < 2; i++) {
			const player_t *player = world->get_player(companies[i].slot);
			int convoys = 0;
			sint64 carried = 0;
			for (const convoihandle_t &cnv : world->convoys()) {
				if (cnv->get_owner() == player) {
					convoys++;
					for (int month = 0; month < 12; month++) {
						carried += cnv->get_financial_history(month, CONVOI_TRANSPORTED_GOODS);
					}
				}
			}
			const finance_t *f = player->get_finance();
			sint64 revenue = 0, running = 0;
			for (int month = 0; month < 12; month++) {
				revenue += f->get_history_veh_month(TT_ALL, month, ATV_REVENUE);
				running += f->get_history_veh_month(TT_ALL, month, ATV_RUNNING_COST) +
				    f->get_history_veh_month(TT_ALL, month, ATV_INFRASTRUCTURE_MAINTENANCE);
			}
			std::fprintf(stderr, "company %d: money %lld, lowest %lld, convoys %d, carried %lld, revenue %lld, costs %lld\n",
			    i, (long long)(f->get_account_balance() / 100), (long long)(lowest[i] / 100), convoys,
			    (long long)carried, (long long)(revenue / 100), (long long)(running / 100));
			EXPECT_GT(convoys, 0) << "company " << i << " built a service";
			EXPECT_GT(carried, 0) << "company " << i;
			EXPECT_GT(revenue + running, 0) << "company " << i << "'s service earns more than it costs to run";
			EXPECT_GE(lowest[i], 0) << "company " << i << " never spent money it did not have";
		}
	});
}

} // namespace
