// The passenger computer player on a flat map with two villages: its cycle from the choice of towns to a bus line
// that earns money, its record saved in the middle of a plan, and its money limits.
#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "bauer/hausbauer.h"
#include "bauer/map_picture.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/schedule.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "player/ai_fixture.h"
#include "player/ai_passenger.h"
#include "player/finance.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "velconvoi.h"
#include "veldepot.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "veltool.h"
#include "velversion.h"
#include "velworld.h"

using namespace testing;

namespace {

// A computer player is set to work in a world of two towns, and the tests judge it by what then
// stands on the map and in its books. Each case builds its own two_towns_t inside run_isolated and
// reaches world and company through it. Most let the player act by itself, through build_line or
// by running until a named state, then read its lines, stops, depots and finances. The street test
// instead switches the player off and calls its route building directly. Only the first test uses
// this display fixture, since it also draws the map; the other suites are plain tests.
class PassengerPlayer : public display_test_t {
protected:
	PassengerPlayer() : display_test_t({640, 480}) {}
};

TEST_F(PassengerPlayer, BuildsABusLineBetweenTheTownsThatCarriesPassengersAndEarns)
{
	run_isolated([] {
		two_towns_t f;
		ASSERT_TRUE(f.ai()->is_active());
		// Without a road between the town halls at the start, the road found between the stops
		// further down must have been built by the player.
		ASSERT_FALSE(f.road_joins(f.west->get_townhall_road(), f.east->get_townhall_road()));
		const sint64 start_money = f.ai()->get_finance()->get_account_balance();
		build_line(f);
		ASSERT_EQ(f.lines().size(), 1u) << "state " << f.ai()->get_state();

		const std::vector<halthandle_t> stops = f.stops();
		ASSERT_EQ(stops.size(), 2u);
		// Comparing the two cities rejects a line whose stops both lie in one town, which the
		// count of two stops alone would accept.
		const stadt_t *a = f.city_of(stops[0]->get_basis_pos()), *b = f.city_of(stops[1]->get_basis_pos());
		EXPECT_TRUE(a && b && a != b) << "one stop in each town";
		EXPECT_TRUE(stops[0]->get_pax_enabled() && stops[1]->get_pax_enabled());
		EXPECT_TRUE(f.road_joins(stops[0]->get_basis_pos(), stops[1]->get_basis_pos())) << "a road joins the stops";
		const std::vector<depot_t *> depots = f.depots();
		ASSERT_EQ(depots.size(), 1u);
		EXPECT_EQ(depots[0]->get_waytype(), road_wt);

		const linehandle_t line = f.lines()[0];
		EXPECT_EQ(line->get_linetype(), velline_t::truckline);
		ASSERT_EQ(line->get_schedule()->get_count(), 2u);
		ASSERT_GE(line->count_convoys(), 1u);
		const convoihandle_t bus = line->get_convoy(0);
		EXPECT_EQ(bus->get_owner(), f.ai());
		EXPECT_GT(bus->front()->get_desc()->get_capacity(), 0);
		EXPECT_TRUE(depots[0]->get_convoy_list().empty()) << "the bus left its depot";
		EXPECT_LT(f.ai()->get_finance()->get_account_balance(), start_money) << "the building was paid for";

		// Some months of service.
		sint64 carried = 0;
		// Ends as soon as a passenger has been carried, so six rounds are the limit for a slow
		// start and not the usual length.
		for (int month = 0; month < 6 && carried == 0; month++) {
			f.run(4096);
			carried = f.ai()->get_finance()->get_history_veh_year(TT_ROAD, 0, ATV_TRANSPORTED_PASSENGER);
		}
		EXPECT_GT(carried, 0) << "the buses carry passengers";
		EXPECT_GT(f.ai()->get_finance()->get_history_veh_year(TT_ROAD, 0, ATV_REVENUE_PASSENGER), 0)
		    << "and earn money with them";

		// The map with its line, the towns at both ends.
		const map_picture_t picture(f.world.get(), MAP_W, MAP_H, koord3d(16, 8, 0));
		map_picture_t::save(VELU_PROGRAM_DIR "../test/ai_passenger/");
		const koord s0 = stops[0]->get_basis_pos();
		// The stop's tile is compared with the tile of the same column on the last map row, so the
		// check fails if the stop is not drawn.
		EXPECT_GT(picture.differing(s0, koord(s0.x, sint16(MAP_H - 1))), 40) << "the stop shows on the map";
	});
}

TEST(PassengerPlayerCityLines, AStreetIsCoveredWithStopsWhereHousesLackServiceAndOpenLandGetsNone)
{
	// Whether cottages line the street, and whether the walk finds places for stops.
	for (const bool houses : {false, true}) {
		run_isolated([houses] {
			two_towns_t f;
			ai_passenger_t *ai = f.ai();
			// With its own planning off, the stops and lines counted below come only from the
			// direct calls in this test.
			ai->set_active(false);
			// A straight unowned street, as cities build them, along row 12, with its hub at x = 4 and cottages on both
			// sides.
			const way_desc_t *road = way_builder_t::get_desc("road");
			for (sint16 x = 2; x <= 29; x++) {
				weg_t *w = weg_t::alloc(road_wt);
				w->set_desc(road);
				// Each tile is linked to its neighbours in the row, except at the ends: x = 2 has
				// only east and x = 29 only west, so the street leads nowhere beyond its 28 tiles.
				f.world->lookup_kartenboden(koord(x, 12))
				    ->neuen_weg_bauen(w, (x > 2 ? ribi_t::west : 0) | (x < 29 ? ribi_t::east : 0), nullptr);
				if (houses) {
					for (const sint16 y : {11, 13}) {
						ASSERT_NE(hausbauer_t::build(f.world->get_public_player(),
						              f.world->lookup_kartenboden(koord(x, y))->get_pos(), 0,
						              hausbauer_t::get_desc("cottage")),
						    nullptr);
					}
				}
			}
			const koord hub(4, 12);
			// The hub's stop has to stand before the walk begins. It is also the single stop that
			// remains in the case without houses.
			ASSERT_TRUE(ai->call_general_tool(19, hub, "bus_stop"));
			ai->cover_city_with_bus_route(hub, 6);
			const std::vector<linehandle_t> lines = f.lines();
			ASSERT_EQ(lines.size(), houses ? 1u : 0u) << "a walk that finds no place deletes its line";
			if (!houses) {
				EXPECT_EQ(f.stops().size(), 1u);
				return;
			}
			// Radius 2: a stop where fewer than 8 of the 25 tiles around are served, so every fourth tile on.
			const schedule_t *s = lines[0]->get_schedule();
			ASSERT_EQ(s->get_count(), 6u);
			// Stops are expected at x = 4, 8, 12, 16, 20 and 24. The stop at 4 serves columns 2 to
			// 6; around x = 7 two of those columns, 10 tiles, are already served, which is too
			// many, but around x = 8 only one column, 5 tiles, is. The street has room for another
			// at x = 28, so it is the 6 passed to the walk that ends the route.
			for (uint8 i = 0; i < 6; i++) {
				EXPECT_EQ(s->get_entry(i).pos.get_2d(), koord(sint16(4 + 4 * i), 12)) << int(i);
				EXPECT_TRUE(haltestelle_t::get_halt(s->get_entry(i).pos, ai).is_bound()) << int(i);
			}
			EXPECT_EQ(lines[0]->count_convoys(), 1u);
			EXPECT_EQ(f.stops().size(), 6u);
		});
	}
}

TEST(PassengerPlayerLineCare, AFullLineGetsABusAndAnEmptyOneGivesOneUpButKeepsItsLast)
{
	run_isolated([] {
		two_towns_t f;
		build_line(f);
		ASSERT_EQ(f.lines().size(), 1u);
		const linehandle_t line = f.lines()[0];
		// Counts the line's convoys without those marked for self-destruction, because a bus that
		// has been given up may still be listed in the line.
		const auto running = [&] {
			int n = 0;
			for (uint32 i = 0; i < line->count_convoys(); i++) {
				n += line->get_convoy(i)->get_state() != convoi_t::SELF_DESTRUCT;
			}
			return n;
		};
		ASSERT_EQ(running(), 1);
		// The month's capacity left unused and the passengers carried, and the buses afterwards.
		for (const auto &[unused, carried, buses] :
		    {std::tuple{500000, 9500000, 2}, {5000000, 5000000, 1}, {5000000, 5000000, 1}, {3000000, 7000000, 1}}) {
			// The figures must be booked after the player arrives at its line check and before
			// that check is carried out. Reaching NR_INIT afterwards shows that the round is over
			// and the number of buses can be read.
			ASSERT_TRUE(f.run_until_state(ai_passenger_t::NR_CHECK_LINES, 20000));
			line->book(unused, LINE_CAPACITY);
			line->book(carried, LINE_TRANSPORTED_GOODS);
			ASSERT_TRUE(f.run_until_state(ai_passenger_t::NR_INIT, 20000));
			// The cases build on each other, each with a total of 10000000. With 5% unused a
			// second bus comes; with 50% unused one goes; with 50% again the last bus stays; with
			// 30% none is added.
			EXPECT_EQ(running(), buses) << unused << " unused of " << unused + carried;
			// Takes the booked amounts back, so that the next case's shares are not mixed with
			// this one's.
			line->book(-unused, LINE_CAPACITY);
			line->book(-carried, LINE_TRANSPORTED_GOODS);
		}
	});
}

TEST(PassengerPlayerRecord, SavedInTheMiddleOfItsPlanItGoesOnAfterLoading)
{
	run_isolated([] {
		const std::string file = VELU_PROGRAM_DIR "../test/ai_passenger_mid_plan.sve";
		std::filesystem::create_directories(VELU_PROGRAM_DIR "../test");
		sint32 state = 0, delay = 0;
		koord start, end;
		std::string start_name, end_name;
		{
			// The block ends the first world before the second is made. What is compared later is
			// therefore copied out, the towns as names, since pointers to them would not outlive
			// it.
			two_towns_t f;
			ASSERT_TRUE(f.run_until_state(ai_passenger_t::NR_BAUE_ROUTE1, 4000));
			ASSERT_TRUE(f.lines().empty());
			state = f.ai()->get_state();
			// Kept as a distance from the current step, so the comparison does not depend on the
			// step counter being the same after loading.
			delay = f.ai()->get_next_construction_step() - f.world->get_steps();
			start = f.ai()->get_start_pos();
			end = f.ai()->get_end_pos();
			start_name = f.ai()->get_start_city()->get_name();
			end_name = f.ai()->get_end_city()->get_name();
			ASSERT_TRUE(f.world->save(file.c_str(), false, SAVEGAME_VERSION, true));
		}
		two_towns_t f;
		ASSERT_TRUE(f.world->load(file.c_str()));
		ai_passenger_t *ai = f.ai();
		ASSERT_NE(ai, nullptr);
		ASSERT_EQ(ai->get_ai_id(), 3);
		EXPECT_EQ(ai->get_state(), state);
		EXPECT_EQ(ai->get_next_construction_step() - f.world->get_steps(), delay);
		EXPECT_EQ(ai->get_start_pos(), start);
		EXPECT_EQ(ai->get_end_pos(), end);
		ASSERT_NE(ai->get_start_city(), nullptr);
		ASSERT_NE(ai->get_end_city(), nullptr);
		EXPECT_EQ(ai->get_start_city()->get_name(), start_name);
		EXPECT_EQ(ai->get_end_city()->get_name(), end_name);
		EXPECT_TRUE(ai->is_active());
		EXPECT_TRUE(ai->has_road_transport());
		EXPECT_FALSE(ai->has_rail_transport());
		// Exactly two stops and one depot afterwards show that the loaded plan was continued and
		// not begun a second time beside what was already built.
		build_line(f);
		ASSERT_EQ(f.lines().size(), 1u) << "the plan goes on: state " << ai->get_state();
		EXPECT_EQ(f.stops().size(), 2u);
		EXPECT_EQ(f.depots().size(), 1u);
	});
}

TEST(PassengerPlayerMoney, BuildsOnlyWithMoneyItHas)
{
	// Starting money in hundredths: too little for two stops, a depot and a bus; plenty.
	for (const auto &[money, builds] : {std::pair<sint64, bool>{100, false}, {200000000, true}}) {
		// The init-captures copy the structured bindings into ordinary variables of the lambda, as
		// capturing bindings directly is not allowed before C++20.
		run_isolated([money = money, builds = builds] {
			two_towns_t f(money);
			build_line(f);
			EXPECT_EQ(!f.lines().empty(), builds) << money;
			if (!builds) {
				EXPECT_TRUE(f.stops().empty());
				EXPECT_TRUE(f.depots().empty());
				// An unchanged balance is stricter than finding no stops or depots: it also rules
				// out money spent on a road or on something torn down again.
				EXPECT_EQ(f.ai()->get_finance()->get_account_balance(), money) << "nothing was spent";
			}
			EXPECT_GE(f.ai()->get_finance()->get_netwealth(), 0);
		});
	}
}

TEST(PassengerPlayerMoney, AComputerPlayerInDebtWithNothingLeftGoesBankruptAtTheMonthEnd)
{
	run_isolated([] {
		two_towns_t f;
		build_line(f);
		ASSERT_FALSE(f.lines().empty());
		const std::vector<halthandle_t> stops = f.stops();
		ASSERT_FALSE(stops.empty());
		const uint32 convoys = f.world->convoys().get_count();
		ASSERT_GT(convoys, 0u);
		// The debt is set far beyond the worth of the one line just built, so selling what the
		// company owns could not cover it.
		f.ai()->get_finance()->set_account_balance(-1000000000000);
		// The month's end is called directly, so the player gets no further steps in which to earn
		// or build.
		f.world->step_month();
		EXPECT_EQ(f.world->get_player(SLOT), nullptr) << "the company is dissolved";
		EXPECT_EQ(f.world->convoys().get_count(), 0u) << "its buses go with it";
		for (const halthandle_t &h : stops) {
			// The handles were taken before the bankruptcy, so each must be tested for being bound
			// before its owner is asked for.
			EXPECT_TRUE(!h.is_bound() || h->get_owner() == f.world->get_public_player()) << "passed on or torn down";
		}
	});
}

TEST(PassengerPlayerSwitches, RailStaysOffAndOnlyABusSwitchesItOn)
{
	run_isolated([] {
		two_towns_t f;
		// The request to switch rail on is made explicitly, so the next check shows that it is
		// ignored and not merely that rail is off by default.
		f.ai()->set_rail_transport(true);
		EXPECT_FALSE(f.ai()->has_rail_transport());
		EXPECT_TRUE(f.ai()->has_road_transport() && f.ai()->has_ship_transport() && f.ai()->has_air_transport());
		f.ai()->set_active(false);
		EXPECT_FALSE(f.ai()->is_active());
		const sint32 before = f.world->get_steps();
		f.run(200);
		EXPECT_EQ(f.ai()->get_state(), ai_passenger_t::NR_INIT) << "an inactive player does nothing";
		EXPECT_GE(f.world->get_steps(), before);
	});
}

} // namespace
