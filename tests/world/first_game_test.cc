// A first game on a generated map with the default pak set, fast-forwarded by the world's own step: a bus line of
// two stops and two buses between the two nearest towns, built with the tools, pays for itself in its first year
// and leaves the company richer after two.
#include <gmock/gmock.h>

#include <cstdio>
#include <memory>

#include "bauer/hausbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "obj/gebaeude.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "descriptor/reader/obj_reader.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "support/command_support.h"
#include "support/generated_world.h"
#include "support/pak_support.h"
#include "support/town_roads.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "velconvoi.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velintr.h"
#include "veltool.h"
#include "veltool_way.h"
#include "velworld.h"

using namespace testing;

namespace {

// Time handed to the world with each sync_step while the buses are spaced out.
constexpr uint32 FRAME = 64;

sint64 net_wealth(const player_t *player)
{
	return player->get_finance()->get_netwealth();
}

TEST(FirstGame, ABusLineBetweenTheNearestTownsEarnsInItsFirstYearAndLeavesTheCompanyRicher)
{
	run_isolated([] {
		const auto world = generated_world(256, 7, 0);
		const auto &cities = world->get_cities();
		ASSERT_GE(cities.get_count(), 2u);
		const auto [nearest, best] = nearest_towns(*world);
		const auto [a, b] = nearest;
		player_t *company = world->get_player(0);
		const sint64 start_wealth = net_wealth(company);

		// Applies a building's tool to one ground for the company; a null result means success.
		// The ASSERTs leave only this lambda, so the caller runs on after a failure until it asks
		// HasFailure.
		const auto build = [&](const char *building, grund_t *gr) {
			ASSERT_NE(gr, nullptr) << building;
			tool_t *tool = hausbauer_t::get_builder(hausbauer_t::get_desc(building));
			ASSERT_NE(tool, nullptr) << building;
			bool suspended = false;
			EXPECT_EQ(world->call_work(tool, company, gr->get_pos(), suspended), nullptr) << building;
		};
		grund_t *stop_a = road_near(*world, cities[a], false);
		build("bus_stop", stop_a);
		grund_t *stop_b = road_near(*world, cities[b], false);
		build("bus_stop", stop_b);
		// The depot at the end of a road of one tile that the player lays off a street, when the town has no end.
		grund_t *depot_ground = road_near(*world, cities[a], true);
		if (!depot_ground) {
			tool_build_way_t road_tool;
			road_tool.default_param = "road";
			ASSERT_TRUE(road_tool.init(company));
			// Each round scans the whole square around the town, inner tiles included: 9 tiles at
			// r = 1, 25 at r = 2, up to 529 at r = 11. Streets near the centre are thus tried
			// first.
			for (sint16 r = 1; r < 12 && !depot_ground; r++) {
				for (sint16 y = sint16(cities[a]->get_pos().y - r); y <= cities[a]->get_pos().y + r && !depot_ground; y++) {
					for (sint16 x = sint16(cities[a]->get_pos().x - r); x <= cities[a]->get_pos().x + r && !depot_ground; x++) {
						grund_t *gr = world->lookup_kartenboden(koord(x, y));
						// Only a flat street tile with a single way and no stop serves as the
						// start; the null test covers squares off the map.
						if (!gr || gr == stop_a || !gr->hat_weg(road_wt) || gr->get_halt().is_bound() ||
						    gr->get_weg_hang() != slope_t::flat || gr->has_two_ways()) {
							continue;
						}
						for (const ribi_t::ribi d : ribi_t::nsew) {
							grund_t *next = world->lookup_kartenboden(koord(x, y) + koord::from_ribi[d]);
							if (free_beside(*world, gr, d)) {
								bool suspended = false;
								// The way tool takes two calls, first the start and then the end,
								// and has to keep the start in between, so both go to the same
								// object. An error from the second moves the search on to the next
								// direction.
								world->call_work(&road_tool, company, gr->get_pos(), suspended);
								const char *err = world->call_work(&road_tool, company, next->get_pos(), suspended);
								if (!err) {
									depot_ground = next;
									// Leaves only the loop over directions; the three outer loops
									// end by their own test of depot_ground.
									break;
								}
							}
						}
					}
				}
			}
		}
		build("road_depot", depot_ground);
		// Stops here if a stop or the depot failed, since the next line dereferences the depot's
		// ground.
		ASSERT_FALSE(testing::Test::HasFailure());
		depot_t *depot = depot_ground->get_depot();
		ASSERT_NE(depot, nullptr);

		truck_schedule_t schedule;
		schedule.append(stop_a);
		schedule.append(stop_b);
		schedule.finish_editing();
		for (int bus = 0; bus < 2; bus++) {
			send_depot_command(company, depot, 'a', {}, "city_bus");
			// The first bus has left before the second is bought, so the list holds just the new
			// convoy and front() is the right one.
			ASSERT_EQ(depot->get_convoy_list().get_count(), 1u);
			const convoihandle_t cnv = depot->get_convoy_list().front();
			send_schedule(company, cnv, schedule);
			send_depot_command(company, depot, 'b', cnv, nullptr);
			ASSERT_FALSE(depot->is_contained(cnv)) << "started";
			// The second bus a few days behind the first.
			for (int f = 0; f < 200; f++) {
				// 200 frames of 64 advance the world by 12800 after each bus starts.
				world->sync_step(FRAME, true, false);
				world->step();
			}
		}
		const sint64 built_wealth = net_wealth(company);

		run_months(*world, 12);
		const finance_t *f = company->get_finance();
		sint64 revenue = 0, running = 0, upkeep = 0, carried = 0;
		for (int month = 0; month < 12; month++) {
			revenue += f->get_history_veh_month(TT_ALL, month, ATV_REVENUE);
			// Costs are booked as negative amounts, so the profit check below adds them to the
			// revenue instead of subtracting them.
			running += f->get_history_veh_month(TT_ALL, month, ATV_RUNNING_COST) +
			    f->get_history_veh_month(TT_ALL, month, ATV_VEHICLE_MAINTENANCE);
			upkeep += f->get_history_veh_month(TT_ALL, month, ATV_INFRASTRUCTURE_MAINTENANCE);
		}
		for (const convoihandle_t &cnv : world->convoys()) {
			for (int month = 0; month < 12; month++) {
				carried += cnv->get_financial_history(month, CONVOI_TRANSPORTED_GOODS);
			}
		}
		// Amounts are kept in hundredths: the division by 100 is for printing only, and the checks
		// use the full values.
		std::fprintf(stderr,
		    "towns %d and %d citizens, %u apart: carried %lld, revenue %lld, running %lld, upkeep %lld, wealth %lld "
		    "-> %lld -> %lld\n",
		    cities[a]->get_einwohner(), cities[b]->get_einwohner(), best, (long long)carried,
		    (long long)(revenue / 100), (long long)(running / 100), (long long)(upkeep / 100),
		    (long long)(start_wealth / 100), (long long)(built_wealth / 100), (long long)(net_wealth(company) / 100));
		EXPECT_GT(carried, 0);
		EXPECT_GT(revenue + running + upkeep, 0) << "the line earns more than it costs to run in its first year";

		run_months(*world, 12);
		// The start value was taken before the first stop was built, so the money spent on
		// building counts against the line.
		EXPECT_GT(net_wealth(company), start_wealth) << "richer after two years than before building";
		EXPECT_GT(f->get_account_balance(), 0);
	});
}

} // namespace
