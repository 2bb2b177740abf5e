// The private cars that a city of the default pak set sends onto its roads each month, by the traffic level.
#include <gmock/gmock.h>

#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "utils/velrandom.h"
#include "vehicle/velroadtraffic.h"
#include "velcity.h"
#include "velworld.h"

using namespace testing;

namespace {

// Runs the same city for eight months at traffic level 0 and again at 16, each time in a new
// world, and compares the city's statistic with the cars found on the map.
ISOLATED_TEST(CityCars, ACitySendsCarsOntoItsStraightRoadsAsTheTrafficLevelAsks)
{
	load_default_pakset_with_cityrules();
	for (const auto &[level, some] : {std::pair{0, false}, std::pair{16, true}}) {
		SCOPED_TRACE(level);
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 40;
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		sets.climate_borders[mediterran_climate] = sets.climate_borders[tropic_climate];
		sets.citycar_level = level;
		auto world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		world->set_city_road(way_builder_t::get_desc("city_road"));
		// Seeded after init(), so the draws that follow start from the same state at both levels.
		setvelrand(5, 0);
		private_car_t::build_timeline_list(world.get());
		// With no cars to choose from, level 0 would pass for the wrong reason.
		ASSERT_FALSE(private_car_t::list_empty()) << "the pak set has city cars";
		auto *city = new stadt_t(world->get_public_player(), koord(18, 18), 2500);
		world->add_city(city);
		city->finish_rd();
		sint64 sent = 0;
		for (int month = 0; month < 8; month++) {
			city->new_month(false);
			// Entry 0 is read after each new_month() and summed, so 3 cars in one month and 2 in
			// the next count as 5. The world itself is not stepped in between.
			sent += city->get_finance_history_month(0, stadt_t::COL_CITYCARS);
		}
		int on_map = 0;
		for (sint16 y = 0; y < 40; y++) {
			for (sint16 x = 0; x < 40; x++) {
				const grund_t *gr = world->lookup_kartenboden(koord(x, y));
				for (uint8 i = 0; i < gr->get_objlist().get_top(); i++) {
					if (gr->obj_bei(i)->get_typ() == obj_t::private_car) {
						on_map++;
						EXPECT_TRUE(ribi_t::is_twoway(gr->get_weg_ribi_unmasked(road_wt))) << koord(x, y).get_str();
					}
				}
			}
		}
		EXPECT_EQ(on_map, sent) << "the statistic counts the cars placed";
		// Level 0 must place no car at all, level 16 at least one.
		EXPECT_EQ(on_map > 0, some);
		// A lower bound only, as the list may hold other objects besides the cars.
		EXPECT_EQ(world->get_sync_list().get_count() >= uint32(on_map), true);
	}
}

} // namespace
