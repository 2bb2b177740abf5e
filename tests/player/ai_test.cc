// The services of the computer player base on a flat map with two villages: general tools in the player's name,
// simple road connections, hub places, road-side building places, the headquarters and the saved switches.
#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "bauer/goods_manager.h"
#include "bauer/hausbauer.h"
#include "boden/wege/strasse.h"
#include "boden/wege/weg.h"
#include "dataobj/loadsave.h"
#include "descriptor/building_desc.h"
#include "descriptor/vehicle_desc.h"
#include "obj/gebaeude.h"
#include "player/ai_fixture.h"
#include "player/finance.h"
#include "support/pak_support.h"
#include "velversion.h"

using namespace testing;

namespace {

/// A road of the given owner along row y from x0 to x1; a town's road has sidewalks.
void lay_road(const two_towns_t &f, sint16 y, sint16 x0, sint16 x1, player_t *owner, bool town = false)
{
	const way_desc_t *road = way_builder_t::get_desc(town ? "city_road" : "road");
	for (sint16 x = x0; x <= x1; x++) {
		weg_t *w = weg_t::alloc(road_wt);
		w->set_desc(road);
		if (town) {
			static_cast<strasse_t *>(w)->set_gehweg(true);
		}
		f.world->lookup_kartenboden(koord(x, y))
		    ->neuen_weg_bauen(w, (x > x0 ? ribi_t::west : 0) | (x < x1 ? ribi_t::east : 0), owner);
	}
}

/// A road of the owner from (x0, y0) south to row y1, along it to x1 and north again to (x1, y0).
void lay_detour(const two_towns_t &f, sint16 y0, sint16 y1, sint16 x0, sint16 x1, player_t *owner)
{
	const way_desc_t *road = way_builder_t::get_desc("road");
	const auto lay = [&](koord k, ribi_t::ribi dirs) {
		weg_t *w = weg_t::alloc(road_wt);
		w->set_desc(road);
		f.world->lookup_kartenboden(k)->neuen_weg_bauen(w, dirs, owner);
	};
	for (sint16 y = y0; y <= y1; y++) {
		const ribi_t::ribi along = (y < y1 ? ribi_t::south : 0) | (y > y0 ? ribi_t::north : 0);
		lay(koord(x0, y), along | (y == y1 ? ribi_t::east : 0));
		lay(koord(x1, y), along | (y == y1 ? ribi_t::west : 0));
	}
	for (sint16 x = sint16(x0 + 1); x < x1; x++) {
		lay(koord(x, y1), ribi_t::east | ribi_t::west);
	}
}

sint64 balance(const player_t *p)
{
	return p->get_finance()->get_account_balance();
}

TEST(AiBase, GeneralToolsRunInThePlayersNameAndKeepTheirParameter)
{
	run_isolated([] {
		two_towns_t f;
		ai_passenger_t *ai = f.ai();
		f.ai()->set_active(false);
		lay_road(f, 12, 4, 10, ai);
		tool_t *station = tool_t::general_tool[19];
		station->default_param = "something else";
		// Where, with which building, and whether the tool builds.
		for (const auto &[pos, param, built] :
		    {std::tuple{koord(7, 12), "bus_stop", true}, std::tuple{koord(7, 13), "bus_stop", false},
		        std::tuple{koord(-3, 40), "bus_stop", false}, std::tuple{koord(8, 12), "no_such_building", false}}) {
			const sint64 before = balance(ai);
			EXPECT_EQ(ai->call_general_tool(19, pos, param), built) << pos.get_str() << " " << param;
			EXPECT_STREQ(station->default_param, "something else") << "the parameter is put back";
			EXPECT_EQ(ai->get_halt(pos).is_bound(), built) << pos.get_str();
			EXPECT_EQ(balance(ai) < before, built) << "a built stop is paid for: " << pos.get_str();
		}
		EXPECT_EQ(ai->get_halt(koord(7, 12))->get_owner(), ai);
		EXPECT_FALSE(ai->call_general_tool(9999, koord(7, 12), nullptr)) << "no such tool";
	});
}

TEST(AiBase, InANetworkGameEveryMachineWorksTheComputerPlayersToolItself)
{
	run_isolated([] {
		two_towns_t f;
		ai_passenger_t *ai = f.ai();
		ai->set_active(false);
		lay_road(f, 12, 4, 10, ai);
		// Every machine steps the computer players alike; a tool sent as a command would build once per machine.
		env_t::networkmode = true;
		EXPECT_TRUE(ai->call_general_tool(19, koord(7, 12), "bus_stop"));
		env_t::networkmode = false;
		EXPECT_TRUE(ai->get_halt(koord(7, 12)).is_bound()) << "built at once";
		EXPECT_EQ(f.world->get_next_command_step(), 0xFFFFFFFFu) << "and nothing queued";
	});
}

TEST(AiBase, ASimpleRoadIsBuiltOnlyWhereNoRoadJoinsThePlacesAndOnlyWhenPaidFor)
{
	enum joined_t { NONE, STRAIGHT, TOWN, DETOUR };
	// What road runs between the places first, the starting money, and what comes of it. A road that a vehicle
	// drives in less than twice the distance joins them, a town's road too, which stays as it is.
	for (const auto &[joined, money, result, builds] :
	    {std::tuple{STRAIGHT, sint64(0), true, false}, {TOWN, sint64(0), true, false}, {DETOUR, sint64(0), true, false},
	        {NONE, sint64(0), true, true}, {NONE, sint64(100), false, false}}) {
		run_isolated([joined = joined, money = money, result = result, builds = builds] {
			two_towns_t f(money);
			ai_passenger_t *ai = f.ai();
			ai->set_active(false);
			if (joined == STRAIGHT || joined == TOWN) {
				lay_road(f, 12, 3, 26, f.world->get_public_player(), joined == TOWN);
			}
			if (joined == DETOUR) {
				lay_detour(f, 12, 15, 3, 26, f.world->get_public_player());
			}
			const way_desc_t *road = way_builder_t::get_desc("road");
			const sint64 before = balance(ai);
			EXPECT_EQ(ai->create_simple_road_transport(koord(3, 12), koord(26, 12), road), result);
			int own = 0;
			for (sint16 x = 0; x < MAP_W; x++) {
				for (sint16 y = 0; y < MAP_H; y++) {
					const weg_t *w = f.world->lookup_kartenboden(koord(x, y))->get_weg(road_wt);
					own += w && w->get_owner() == ai;
				}
			}
			EXPECT_EQ(own > 0, builds) << own;
			EXPECT_EQ(balance(ai) < before, builds);
			EXPECT_GE(ai->get_finance()->get_netwealth(), 0);
			if (joined == TOWN) {
				for (sint16 x = 3; x <= 26; x++) {
					const auto *w =
					    static_cast<const strasse_t *>(f.world->lookup_kartenboden(koord(x, 12))->get_weg(road_wt));
					ASSERT_NE(w, nullptr);
					EXPECT_TRUE(w->hat_gehweg()) << x;
				}
			}
		});
	}
	run_isolated([] {
		two_towns_t f;
		EXPECT_FALSE(f.ai()->create_simple_road_transport(koord(3, 12), koord(26, 12), nullptr)) << "no road type";
	});
}

TEST(AiBase, HubPlacesPreferStopsThenStraightRoadsThenOpenLand)
{
	run_isolated([] {
		two_towns_t f;
		ai_passenger_t *ai = f.ai();
		ai->set_active(false);
		// A straight road three tiles from the aim in row 12, open land nearer.
		lay_road(f, 12, 10, 14, ai);
		const koord aim(12, 9);
		EXPECT_EQ(ai->find_area_for_hub(koord(8, 8), koord(16, 13), aim), koord(12, 9))
		    << "open land at the aim beats a road three tiles off (penalty 2)";
		EXPECT_EQ(ai->find_area_for_hub(koord(8, 11), koord(16, 13), aim), koord(12, 12))
		    << "a straight road beats open land at the same distance and one nearer";
		// Another company's road is never taken.
		two_towns_t *g = &f;
		lay_road(*g, 14, 10, 14, f.world->get_player(0));
		EXPECT_EQ(ai->find_area_for_hub(koord(10, 14), koord(14, 14), koord(12, 14)), koord::invalid);
		// An own stop anywhere in the rectangle comes first.
		ASSERT_TRUE(ai->call_general_tool(19, koord(14, 12), "bus_stop"));
		EXPECT_EQ(ai->find_area_for_hub(koord(8, 8), koord(16, 13), aim), koord(14, 12));
		EXPECT_FALSE(ai->get_our_hub(f.west).is_bound()) << "the stop stands outside both villages";
	});
}

TEST(AiBase, StopRowsNeedNaturalGroundWithoutStationsAlongOneOfTwoDirections)
{
	run_isolated([] {
		two_towns_t f;
		ai_passenger_t *ai = f.ai();
		ai->set_active(false);
		lay_road(f, 12, 10, 14, ai);
		const koord east_south[2] = {koord(1, 0), koord(0, 1)};
		// Start, asked size, whether a row fits, and the size given back.
		for (const auto &[pos, size, fits, result] : {std::tuple{koord(2, 2), koord(0, 0), true, koord(0, 0)},
		         std::tuple{koord(2, 2), koord(3, 0), true, koord(3, 0)},
		         std::tuple{koord(7, 12), koord(3, 0), true, koord(0, 3)},   // east runs onto the road at x = 10
		         std::tuple{koord(12, 12), koord(0, 0), false, koord(0, 0)}, // a road is no natural ground
		         std::tuple{koord(MAP_W - 2, 2), koord(3, 0), true, koord(0, 3)},
		         std::tuple{koord(MAP_W - 2, MAP_H - 2), koord(3, 0), false, koord(3, 0)}}) {
			koord s = size;
			EXPECT_EQ(ai->suche_platz(pos, s, east_south), fits) << pos.get_str() << " " << size.get_str();
			EXPECT_EQ(s, result) << pos.get_str();
		}
	});
}

TEST(AiBase, TheAreaSearchTakesTheNearestFittingPlaceAndTriesBesideOwnStops)
{
	run_isolated([] {
		two_towns_t f;
		ai_passenger_t *ai = f.ai();
		ai->set_active(false);
		// Open land: the tile nearest to the target within the widened area, the first one on a tie.
		koord start(4, 4), size(2, 0);
		EXPECT_TRUE(ai->suche_platz(start, size, koord(20, 4), koord(3, 3)));
		EXPECT_EQ(start, koord(8, 4)) << "coverage 2 widens the area to x < 4 + 3 + 2";
		EXPECT_EQ(size, koord(2, 0));
		// A row of road tiles covered by an own stop at (12, 12): its neighbours are tried.
		lay_road(f, 12, 3, 20, ai);
		ASSERT_TRUE(ai->call_general_tool(19, koord(12, 12), "bus_stop"));
		start = koord(12, 12);
		size = koord(0, 0);
		EXPECT_TRUE(ai->suche_platz(start, size, koord(12, 12), koord(0, 0)));
		EXPECT_EQ(koord_distance(start, koord(12, 12)), 1u) << start.get_str();
		EXPECT_NE(start.y, 12) << "never on the road";
	});
}

TEST(AiBase, MarkersCoverTheRectangleOnTheMapAndGoAgain)
{
	run_isolated([] {
		two_towns_t f;
		ai_passenger_t *ai = f.ai();
		const auto marked = [&] {
			std::vector<koord> out;
			for (sint16 y = 0; y < MAP_H; y++) {
				for (sint16 x = 0; x < MAP_W; x++) {
					if (const obj_t *m = f.world->lookup_kartenboden(koord(x, y))->suche_obj(obj_t::zeiger)) {
						EXPECT_EQ(m->get_owner(), ai);
						out.push_back(koord(x, y));
					}
				}
			}
			return out;
		};
		ai->set_marker(koord(5, 3), koord(-2, 0));
		EXPECT_THAT(marked(), ElementsAre(koord(3, 3), koord(4, 3), koord(5, 3)));
		ai->clean_marker(koord(5, 3), koord(-2, 0));
		EXPECT_THAT(marked(), IsEmpty());
		// Past the south-east corner only the tiles on the map.
		ai->set_marker(koord(MAP_W - 2, MAP_H - 1), koord(3, 2));
		EXPECT_THAT(marked(), ElementsAre(koord(MAP_W - 2, MAP_H - 1), koord(MAP_W - 1, MAP_H - 1)));
		ai->clean_marker(koord(MAP_W - 2, MAP_H - 1), koord(3, 2));
		EXPECT_THAT(marked(), IsEmpty());
	});
}

TEST(AiBase, TakingItsMarkersAwayLeavesAPlayersToolMarkersInPlace)
{
	run_isolated([] {
		two_towns_t f;
		ai_passenger_t *ai = f.ai();
		// The computer player reserves a place; then the player drags a road across it, which marks the tiles of
		// its preview.
		ai->set_marker(koord(3, 3), koord(2, 0));
		player_t *player = f.world->get_player(0);
		tool_t *tool = way_builder_t::get_desc("road")->builder;
		ASSERT_NE(tool, nullptr);
		tool->flags = tool_t::WFL_LOCAL;
		tool->init(player);
		tool->flags = tool_t::WFL_LOCAL;
		grund_t *gr = f.world->lookup_kartenboden(koord(4, 3));
		tool->work(player, f.world->lookup_kartenboden(koord(1, 3))->get_pos());
		tool->move(player, 1, f.world->lookup_kartenboden(koord(7, 3))->get_pos());
		const auto markers = [&] {
			std::vector<const obj_t *> found;
			for (uint8 i = 0; i < gr->get_objlist().get_top(); i++) {
				if (gr->obj_bei(i)->get_typ() == obj_t::zeiger) {
					found.push_back(gr->obj_bei(i));
				}
			}
			return found;
		};
		ASSERT_EQ(markers().size(), 2u) << "the reservation and the preview";
		const obj_t *drag = markers()[0]->get_owner() == ai ? markers()[1] : markers()[0];
		ASSERT_NE(drag->get_owner(), ai);
		ai->clean_marker(koord(3, 3), koord(2, 0));
		EXPECT_THAT(markers(), ElementsAre(drag)) << "the player's marker stays";
		for (sint16 x = 3; x <= 5; x++) {
			const grund_t *g = f.world->lookup_kartenboden(koord(x, 3));
			for (uint8 i = 0; i < g->get_objlist().get_top(); i++) {
				EXPECT_NE(g->obj_bei(i)->get_owner(), ai) << "none of the computer player's markers is left at " << x;
			}
		}
		// The tool takes its own marker away when the drag ends.
		tool->init(player);
		EXPECT_THAT(markers(), IsEmpty());
		tool->flags = 0;
	});
}

TEST(AiBase, TheShoreIsTheLastLandTileOnTheLine)
{
	run_isolated([] {
		// Sea from x = 22 on, a beach slope at x = 21.
		two_towns_t f(0, false, 22);
		ASSERT_TRUE(f.world->lookup_kartenboden(koord(25, 5))->is_water());
		ASSERT_FALSE(f.world->lookup_kartenboden(koord(20, 5))->is_water());
		ai_passenger_t *ai = f.ai();
		for (const auto &[from, to, shore] : {std::tuple{koord(2, 5), koord(12, 9), koord(12, 9)},
		         std::tuple{koord(2, 5), koord(28, 5), koord(21, 5)}, std::tuple{koord(5, 5), koord(5, 5), koord(5, 5)},
		         std::tuple{koord(26, 5), koord(29, 9), koord(26, 5)}}) {
			EXPECT_EQ(ai->find_shore(from, to), shore) << from.get_str() << " to " << to.get_str();
		}
	});
}

TEST(AiBase, BuildingPlacesBesideARoad)
{
	run_isolated([] {
		two_towns_t f;
		lay_road(f, 12, 10, 14, f.world->get_public_player());
		ai_building_place_with_road_finder finder(f.world.get());
		// The 2 x 2 area's corner, and whether it stands beside the road without covering it.
		for (const auto &[pos, ok] : {std::pair{koord(11, 10), true}, {koord(11, 13), true}, {koord(11, 11), false},
		         {koord(15, 10), false}, {koord(11, 7), false}, {koord(8, 11), true}}) {
			EXPECT_EQ(finder.is_area_ok(pos, 2, 2, 0xFFFF), ok) << pos.get_str();
		}
	});
}

TEST(AiBase, TheHeadquartersIsBuiltBesideARoadOfTheTownOfTheFirstStopWhenTheMoneyStays)
{
	// Starting money, and the balance the company holds when it tries.
	for (const auto &[extra, builds] : {std::pair{sint64(0), false}, {sint64(100000000), true}}) {
		run_isolated([extra = extra, builds = builds] {
			two_towns_t f;
			ai_passenger_t *ai = f.ai();
			ai->set_active(false);
			EXPECT_FALSE(ai->built_update_headquarter()) << "no station yet";
			lay_road(f, 10, 4, 8, ai);
			ASSERT_TRUE(ai->call_general_tool(19, koord(6, 10), "bus_stop"));
			ai->get_finance()->set_account_balance(ai->get_finance()->get_starting_money() + extra);
			EXPECT_EQ(ai->built_update_headquarter(), builds);
			EXPECT_EQ(ai->get_headquarter_level() > 0, builds);
			if (builds) {
				const koord hq = ai->get_headquarter_pos();
				EXPECT_EQ(f.world->find_nearest_city(hq), f.west);
				EXPECT_LT(koord_distance(hq, f.west->get_pos()), 8u);
			}
		});
	}
}

TEST(AiBase, VehicleTypesForTheJob)
{
	run_isolated([] {
		two_towns_t f;
		const vehicle_desc_t *bus = f.ai()->vehikel_search(road_wt, 50, 80, goods_manager_t::passengers, false);
		ASSERT_NE(bus, nullptr);
		EXPECT_EQ(bus->get_waytype(), road_wt);
		EXPECT_EQ(bus->get_freight_type(), goods_manager_t::passengers);
		for (const auto &[wt, speed] : {std::pair{water_wt, 40}, {air_wt, 900}}) {
			const vehicle_desc_t *v = f.ai()->vehikel_search(wt, 10, speed, goods_manager_t::passengers, false);
			ASSERT_NE(v, nullptr) << "the default pak set carries passengers by ship and by air";
			EXPECT_EQ(v->get_waytype(), wt);
			EXPECT_EQ(v->get_freight_type(), goods_manager_t::passengers);
			EXPECT_GT(v->power, 0u);
		}
		EXPECT_FALSE(f.ai()->create_water_transport_vehikel(f.west, f.east->get_pos())) << "level land has no shore";
	});
}

TEST(AiBase, SwitchesAndConstructionSpeedSurviveSaveAndLoad)
{
	run_isolated([] {
		const std::string file = VELU_PROGRAM_DIR "../test/ai_switches.sve";
		std::filesystem::create_directories(VELU_PROGRAM_DIR "../test");
		{
			two_towns_t f;
			EXPECT_EQ(f.ai()->get_construction_speed(), 200) << "the user preference";
			f.ai()->set_ship_transport(false);
			f.ai()->set_road_transport(false);
			f.ai()->set_construction_speed(4321);
			ASSERT_TRUE(f.world->save(file.c_str(), false, SAVEGAME_VERSION, true));
		}
		two_towns_t f;
		ASSERT_TRUE(f.world->load(file.c_str()));
		const ai_passenger_t *ai = f.ai();
		EXPECT_EQ(ai->get_construction_speed(), 4321);
		EXPECT_FALSE(ai->has_road_transport());
		EXPECT_FALSE(ai->has_rail_transport());
		EXPECT_FALSE(ai->has_ship_transport());
		EXPECT_TRUE(ai->has_air_transport());
	});
}

} // namespace
