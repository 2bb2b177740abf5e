// A month of the default pak set's bus between two stops: bought in a depot, given its schedule and started by
// the player's commands, it carries the passengers waiting at the first stop and earns its fare. The screenshots go
// under test/world_view/economy_bus_*.
#include <gmock/gmock.h>

#include "support/flat_world.h"
#include "bauer/goods_manager.h"
#include "bauer/hausbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "obj/gebaeude.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "support/command_support.h"
#include "support/display_fixture.h"
#include "support/pak_support.h"
#include "velconvoi.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velware.h"
#include "velworld.h"

using namespace testing;

namespace {

// The test puts up one straight road on a flat map, places two stops and a depot on it, and then
// works through player commands: buy, give the schedule, start. The schedule goes to the convoy
// while it is still in the depot, since the start command comes last. The world is stepped until
// the month number changes, because the checks read the closed month in row 1 of the histories. On
// the way two frames are kept, and comparing them around two tiles shows that the bus really
// moved.
constexpr scr_coord_val WIDTH = 640, HEIGHT = 480;
constexpr sint16 ROW = 8, DEPOT_X = 2, A_X = 4, B_X = 12;

class EconomyBus : public display_test_t {
protected:
	EconomyBus() : display_test_t({WIDTH, HEIGHT}) {}
};

TEST_F(EconomyBus, AMonthOfServiceCarriesThePassengersAndBooksTheFare)
{
	// A failed ASSERT returns from this lambda only, not from the test function around it.
	run_isolated([this] {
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
		ASSERT_NE(vehicle_builder_t::get_info("city_bus"), nullptr);

		auto world = std::make_unique<karte_t>();
		settings_t sets = env_t::default_settings;
		// The map shows only what the test builds.
		sets.factory_count = sets.tourist_attractions = 0;
		sets.size_x = sets.size_y = 16;
		sets.city_count = 0;
		// The height grid is made from the same settings, so the map size has to be set before
		// this call. The temporary grid lives until the end of the statement.
		world->init(&sets, flat_grid(sets).data());
		world->get_viewport()->metrics_updated();
		world->get_viewport()->change_world_position(koord3d(8, ROW, 0));
		player_t *player = world->get_player(0);
		const auto ground = [&](sint16 x) { return world->lookup_surface(koord(x, ROW)); };

		way_builder_t builder(player);
		builder.init_builder(way_builder_t::strasse, road);
		builder.calc_route(ground(DEPOT_X)->get_pos(), ground(B_X)->get_pos());
		// Both ends count: from x = 2 to x = 12 a straight route has 12 - 2 + 1 = 11 tiles. Any
		// other length fails here, before anything is built.
		ASSERT_EQ(builder.get_count(), uint32(B_X - DEPOT_X + 1));
		builder.build();

		// Puts the stop building on the road tile, creates a halt there, joins the tile to it and
		// then works out anew what the halt can handle. The check inside is an EXPECT because an
		// ASSERT returns no value and would not compile in a lambda that returns a handle.
		const auto bus_stop = [&](sint16 x) {
			grund_t *gr = ground(x);
			gr->obj_add(new gebaeude_t(gr->get_pos(), player, stop_tile));
			const halthandle_t halt = haltestelle_t::create(koord(x, ROW), player);
			EXPECT_TRUE(halt->add_grund(gr));
			halt->recalc_station_type();
			return halt;
		};
		const halthandle_t a = bus_stop(A_X), b = bus_stop(B_X);
		ASSERT_TRUE(a->get_pax_enabled());
		auto *depot = new strassendepot_t(ground(DEPOT_X)->get_pos(), player, depot_tile);
		ground(DEPOT_X)->obj_add(depot);

		// With an unbound handle the command makes a new convoy of the named vehicle, which the
		// depot's list then holds.
		send_depot_command(player, depot, 'a', {}, "city_bus");
		ASSERT_EQ(depot->get_convoy_list().get_count(), 1u);
		const convoihandle_t cnv = depot->get_convoy_list().front();
		ASSERT_EQ(cnv->get_vehicle_count(), 1);

		// The schedule travels in its text form, as a window sends it.
		truck_schedule_t schedule;
		schedule.append(ground(A_X));
		schedule.append(ground(B_X));
		schedule.finish_editing();
		send_schedule(player, cnv, schedule);
		ASSERT_NE(cnv->get_schedule(), nullptr);
		ASSERT_EQ(cnv->get_schedule()->get_count(), 2);

		// Passengers for B wait at A, their route through B already known.
		ware_t riders(goods_manager_t::passengers);
		// Nobody changes on the way, so the next transfer and the final destination are the same
		// stop.
		riders.set_amount(20);
		riders.ziel = b;
		riders.zwischenziel = b;
		riders.zielpos = koord(B_X, ROW);
		EXPECT_EQ(a->starte_mit_route(riders), 20u);
		ASSERT_EQ(a->get_ware_summe(goods_manager_t::passengers), 20u);

		send_depot_command(player, depot, 'b', cnv, nullptr);
		ASSERT_FALSE(depot->is_contained(cnv)) << "started";

		const sint32 month = world->get_current_month();
		pixels_t driving, at_stop;
		sint16 bus_x = -1;
		// Each frame is 64 ticks. The limit of 20,000 frames, or 1,280,000 ticks, ends the loop if
		// the month never changes.
		for (int frame = 0; frame < 20000 && world->get_current_month() == month; frame++) {
			world->sync_step(64, true, false);
			world->step();
			const koord3d p = cnv->front()->get_pos();
			// The test for an empty frame keeps only the first match. The tile x = 8 lies halfway
			// between the stops at 4 and 12.
			if (driving.empty() && cnv->get_state() == convoi_t::DRIVING && p.x == 8) {
				driving = world_frame(world.get(), WIDTH, HEIGHT);
				world_view_screenshot("economy_bus_driving", WIDTH, HEIGHT);
				bus_x = p.x;
			}
			if (at_stop.empty() && cnv->get_state() != convoi_t::DRIVING && p.x == B_X) {
				at_stop = world_frame(world.get(), WIDTH, HEIGHT);
				world_view_screenshot("economy_bus_at_stop", WIDTH, HEIGHT);
			}
		}
		ASSERT_NE(world->get_current_month(), month) << "a month went by";
		ASSERT_FALSE(driving.empty());
		ASSERT_FALSE(at_stop.empty());
		// The ground diamond fills the lower half of a tile's square image, so its centre is half
		// the width across and three quarters down: 32 and 48 pixels with a raster of 64.
		const auto centre = [&](sint16 x) {
			const scr_coord p = world->get_viewport()->get_screen_coord(ground(x)->get_pos());
			return scr_coord(p.x + tile_raster_width / 2, p.y + tile_raster_width * 3 / 4);
		};
		EXPECT_GT(differing_around(driving, at_stop, centre(bus_x), WIDTH, HEIGHT), 40) << "the bus drove on from here";
		EXPECT_GT(differing_around(driving, at_stop, centre(B_X), WIDTH, HEIGHT), 40) << "and stands at B";

		// The month change moved the figures of the month of service to row 1.
		EXPECT_GE(cnv->get_financial_history(1, CONVOI_TRANSPORTED_GOODS), 20);
		EXPECT_GT(cnv->get_financial_history(1, CONVOI_REVENUE), 0);
		EXPECT_LT(cnv->get_financial_history(1, CONVOI_OPERATIONS), 0);
		// Running costs are booked as negative numbers, so the profit is a plain sum: 500 earned
		// and -120 for running give 380 before the toll is added.
		EXPECT_EQ(cnv->get_financial_history(1, CONVOI_PROFIT),
		    cnv->get_financial_history(1, CONVOI_REVENUE) + cnv->get_financial_history(1, CONVOI_OPERATIONS) +
		        cnv->get_financial_history(1, CONVOI_WAYTOLL));
		EXPECT_GE(cnv->get_financial_history(1, CONVOI_DISTANCE), B_X - A_X);
		EXPECT_EQ(a->get_ware_summe(goods_manager_t::passengers), 0u) << "every passenger boarded";
		EXPECT_GE(b->get_finance_history(1, haltestelle_t::HALT_STAT_ARRIVED), 20);

		const finance_t *finance = player->get_finance();
		// The player's only convoy carries only passengers, so the company's passenger revenue on
		// roads must equal the convoy's own.
		EXPECT_EQ(finance->get_history_veh_month(TT_ROAD, 1, ATV_REVENUE_PASSENGER),
		    cnv->get_financial_history(1, CONVOI_REVENUE));
		world.reset();
	});
}

} // namespace
