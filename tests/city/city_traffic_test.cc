// Passengers of two cities joined by a bus of the default pak set: they find the route, ride and come back, and
// both cities count them.
#include <gmock/gmock.h>

#include "bauer/hausbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "support/command_support.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "velconvoi.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velworld.h"

using namespace testing;

namespace {

// The set-up order matters: the pak set comes before the descriptors looked up in it, the road
// before the stops and the depot that stand on it, and the schedule before the command that sends
// the convoy out. After that the test just runs frames and reads the counters they leave behind.
ISOLATED_TEST(CityTraffic, PassengersOfTwoServedCitiesRideTheBusAndComeBack)
{
	env_t::iconsize = {32, 32};
	env_t::num_threads = 1;
	env_t::show_money_message = 0;
	ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
	ASSERT_TRUE(obj_reader_t::finish_loading());
	display_set_base_raster_width(64);
	const way_desc_t *road = way_builder_t::get_desc("city_road");
	const building_tile_desc_t *stop_tile = hausbauer_t::find_tile("bus_stop", 0);
	const building_tile_desc_t *depot_tile = hausbauer_t::find_tile("road_depot", 0);
	ASSERT_NE(road, nullptr);
	ASSERT_NE(stop_tile, nullptr);
	ASSERT_NE(depot_tile, nullptr);

	auto world = std::make_unique<karte_t>();
	settings_t sets = env_t::default_settings;
	sets.size_x = 32;
	sets.size_y = 16;
	sets.city_count = 0;
	sets.climate_borders[mediterran_climate] = sets.climate_borders[tropic_climate];
	world->init(&sets, flat_grid(sets).data());
	world->set_city_road(road);
	// Seeded after init, so the draws from here on start at the same point however many numbers
	// the set-up used.
	setvelrand(12, 0);
	player_t *player = world->get_player(0);

	// Two villages of a town hall each, and its road.
	const auto found = [&](koord pos) {
		auto *city = new stadt_t(world->get_public_player(), pos, 1);
		world->add_city(city);
		city->finish_rd();
		return city;
	};
	stadt_t *a = found(koord(6, 8));
	stadt_t *b = found(koord(25, 8));
	ASSERT_EQ(a->get_buildings().get_count(), 1u);
	ASSERT_EQ(b->get_buildings().get_count(), 1u);
	const auto ground = [&](koord k) { return world->lookup_surface(k); };
	const koord road_a = a->get_townhall_road(), road_b = b->get_townhall_road();
	ASSERT_NE(ground(road_a)->get_weg(road_wt), nullptr);

	// The depot at the far side of A's road tile, opposite its town hall.
	const koord depot_pos = road_a + (road_a - a->get_pos());
	way_builder_t builder(player);
	builder.init_builder(way_builder_t::strasse, road);
	builder.calc_route(ground(depot_pos)->get_pos(), ground(road_a)->get_pos());
	// Two tiles are the depot's own and A's road tile beside it; another count means that no
	// direct link was found.
	ASSERT_EQ(builder.get_count(), 2u);
	builder.build();
	builder.calc_route(ground(road_a)->get_pos(), ground(road_b)->get_pos());
	// The cities lie 19 tiles apart in x, so a route of ten tiles or fewer cannot reach B.
	ASSERT_GT(builder.get_count(), 10u);
	builder.build();

	// The building stands on the tile before the halt takes the tile in, and the station type is
	// worked out last, once the halt has its ground. EXPECT is used because ASSERT does not
	// compile in a function that returns a value.
	const auto bus_stop = [&](koord k) {
		grund_t *gr = ground(k);
		gr->obj_add(new gebaeude_t(gr->get_pos(), player, stop_tile));
		const halthandle_t halt = haltestelle_t::create(k, player);
		EXPECT_TRUE(halt->add_grund(gr));
		halt->recalc_station_type();
		return halt;
	};
	const halthandle_t stop_a = bus_stop(road_a), stop_b = bus_stop(road_b);
	auto *depot = new strassendepot_t(ground(depot_pos)->get_pos(), player, depot_tile);
	ground(depot_pos)->obj_add(depot);

	// No convoy exists yet, hence the empty handle. The bus becomes the depot's one convoy, which
	// the later commands address.
	send_depot_command(player, depot, 'a', {}, "city_bus");
	ASSERT_EQ(depot->get_convoy_list().get_count(), 1u);
	const convoihandle_t cnv = depot->get_convoy_list().front();
	truck_schedule_t schedule;
	schedule.append(ground(road_a));
	schedule.append(ground(road_b));
	schedule.finish_editing();
	send_schedule(player, cnv, schedule);
	send_depot_command(player, depot, 'b', cnv, nullptr);

	// Where they went: B's cell of A's map, in the colour of a route found, at some time of the run.
	const uint32 bx = uint32(b->get_pos().x) * 256 / uint32(world->get_size_x());
	// The map has 256 cells a side whatever the world's size. Multiplying first keeps the integer
	// division from giving 0: x 25 of 32 becomes 25 * 256 / 32 = 200, and y 8 of 16 becomes 128.
	const uint32 by = uint32(b->get_pos().y) * 256 / uint32(world->get_size_y());
	bool recorded_route = false;
	const sint32 month = world->get_current_month();
	// The frame limit ends the run if the calendar stands still; the check of the month after the
	// loop tells the two endings apart.
	for (int frame = 0; frame < 40000 && world->get_current_month() < month + 2; frame++) {
		world->sync_step(64, true, false);
		world->step();
		// Gathered frame by frame, because a colour seen once counts even if the cell shows
		// another one at the end.
		recorded_route |= a->get_destinations_new().get(bx, by) == color_idx_to_rgb(stadt_t::COLOR_ROUTE);
	}
	EXPECT_TRUE(recorded_route);
	ASSERT_GE(world->get_current_month(), month + 2) << "two months went by";

	// Last month's figures, rolled into row 1.
	const auto booked = [](const stadt_t *c, int column) {
		// The loop stops just as a month begins, so row 0 may be nearly empty and row 1 holds the
		// full month before it.
		return c->get_finance_history_month(1, column) + c->get_finance_history_month(0, column);
	};
	for (const stadt_t *c : {a, b}) {
		SCOPED_TRACE(c->get_pos().get_str());
		EXPECT_GT(booked(c, stadt_t::COL_PAX_GENERATED), 0);
		EXPECT_GT(booked(c, stadt_t::COL_PAX_TRANSPORTED), 0) << "some found the bus";
		// A passenger ends in at most one of these two columns: of 100 generated, 60 transported
		// and 30 walked leave 10 with neither.
		EXPECT_LE(booked(c, stadt_t::COL_PAX_TRANSPORTED) + booked(c, stadt_t::COL_PAX_WALKED),
		    booked(c, stadt_t::COL_PAX_GENERATED));
		EXPECT_GT(booked(c, stadt_t::COL_MAIL_GENERATED), 0);
	}
	EXPECT_GT(cnv->get_financial_history(1, CONVOI_TRANSPORTED_GOODS) +
	        cnv->get_financial_history(0, CONVOI_TRANSPORTED_GOODS),
	    0)
	    << "the bus carried them";
	EXPECT_GT(stop_b->get_finance_history(1, haltestelle_t::HALT_STAT_ARRIVED) +
	        stop_b->get_finance_history(0, haltestelle_t::HALT_STAT_ARRIVED) +
	        stop_a->get_finance_history(1, haltestelle_t::HALT_STAT_ARRIVED) +
	        stop_a->get_finance_history(0, haltestelle_t::HALT_STAT_ARRIVED),
	    0);
	EXPECT_GT(stop_a->get_finance_history(0, haltestelle_t::HALT_STAT_HAPPY) +
	        stop_a->get_finance_history(1, haltestelle_t::HALT_STAT_HAPPY),
	    0);
	// The cities, the depot and the player pointer belong to this world and must not be used
	// below.
	world.reset();
}

} // namespace
