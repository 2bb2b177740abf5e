// The default pak set's industry at work: a coal mine ships through its truck stop, a coal truck carries the coal
// along a road to the steel mill's stop, and the mill takes it in; and a grain farm with its fields on the map.
// The screenshots go under test/world_view/factory_*.
#include <gmock/gmock.h>

#include "bauer/fabrikbauer.h"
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
#include "player/velplayer.h"
#include "support/command_support.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "utils/cbuffer_t.h"
#include "velconvoi.h"
#include "veldepot.h"
#include "velfab.h"
#include "velhalt.h"
#include "velworld.h"

namespace {

// Both tests start from the same flat world and place their factories directly through the factory
// builder. In the coal test the mill is built before the mine, so that the mine can be given the
// mill's position, and the stops come after both, so that they find the factories around them. The
// truck then runs until the month changes and the results are read from row 1 of the statistics.
// The farm test runs no simulation: it compares a frame drawn before the farm is built with one
// drawn after.
constexpr scr_coord_val WIDTH = 640, HEIGHT = 480;
constexpr sint16 ROW = 8, DEPOT_X = 2, A_X = 4, B_X = 12;

class FactoryEconomy : public display_test_t {
protected:
	FactoryEconomy() : display_test_t({WIDTH, HEIGHT}) {}

	// Loads the pak set and returns a flat world of w by h tiles. The checks are EXPECTs because
	// the function returns a value, so a failed load is recorded and the caller carries on. The
	// view is not centred here; each test does that for the part of the map it draws.
	static std::unique_ptr<karte_t> new_world(sint16 w, sint16 h)
	{
		env_t::iconsize = {32, 32};
		env_t::num_threads = 1;
		env_t::show_money_message = 0;
		EXPECT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		EXPECT_TRUE(obj_reader_t::finish_loading());
		display_set_base_raster_width(64);
		auto world = std::make_unique<karte_t>();
		settings_t sets = env_t::default_settings;
		sets.size_x = w;
		sets.size_y = h;
		sets.factory_count = 0;
		sets.tourist_attractions = 0;
		// The grid is made from these settings, so width and height have to be set before it.
		world->init(&sets, flat_grid(sets).data());
		world->get_viewport()->metrics_updated();
		return world;
	}
};

TEST_F(FactoryEconomy, ATruckCarriesCoalFromTheMineToTheSteelMill)
{
	run_isolated([this] {
		auto world = new_world(18, 16);
		world->get_viewport()->change_world_position(koord3d(8, ROW, 0));
		player_t *player = world->get_player(0);
		// The row defaults to the road's; only the factories are placed on another one.
		const auto ground = [&](sint16 x, sint16 y = ROW) { return world->lookup_surface(koord(x, y)); };
		const factory_desc_t *mine_kind = factory_builder_t::get_desc("coal_mine");
		const factory_desc_t *mill_kind = factory_builder_t::get_desc("steel_mill");
		ASSERT_NE(mine_kind, nullptr);
		ASSERT_NE(mill_kind, nullptr);

		way_builder_t builder(player);
		builder.init_builder(way_builder_t::strasse, way_builder_t::get_desc("city_road"));
		// The road goes one tile past the second stop, to x = 13, so that this stop is not on the
		// road's last tile.
		builder.calc_route(ground(DEPOT_X)->get_pos(), ground(B_X + 1)->get_pos());
		builder.build();

		fabrik_t *mill = factory_builder_t::build_factory(
		    nullptr, mill_kind, -1, 0, ground(11, 5)->get_pos(), world->get_public_player());
		// The builder takes the address of a position, so the mill's position needs a variable of
		// its own.
		koord3d mill_pos = mill->get_pos();
		// The mill's position ties the mine to it as a supplier, which the next check confirms
		// from the mill's side.
		fabrik_t *mine = factory_builder_t::build_factory(
		    &mill_pos, mine_kind, -1, 0, ground(3, 5)->get_pos(), world->get_public_player());
		ASSERT_TRUE(mill->get_suppliers().is_contained(mine->get_pos().get_2d()));
		EXPECT_GT(mine->get_output()[0].stock, 0) << "a producer starts nearly full";

		const building_tile_desc_t *stop_tile = hausbauer_t::find_tile("truck_stop", 0);
		ASSERT_NE(stop_tile, nullptr);
		const auto truck_stop = [&](sint16 x) {
			grund_t *gr = ground(x);
			gr->obj_add(new gebaeude_t(gr->get_pos(), player, stop_tile));
			const halthandle_t halt = haltestelle_t::create(koord(x, ROW), player);
			EXPECT_TRUE(halt->add_grund(gr));
			halt->recalc_station_type();
			return halt;
		};
		// The stops at (4, 8) and (12, 8) each lie three rows below and one column to the right of
		// the tile their factory is built from, (3, 5) and (11, 5). The lists checked below show
		// that this is within reach.
		const halthandle_t a = truck_stop(A_X), b = truck_stop(B_X);
		ASSERT_TRUE(a->get_ware_enabled());
		EXPECT_TRUE(a->get_fab_list().is_contained(mine));
		EXPECT_TRUE(b->get_fab_list().is_contained(mill));
		cbuffer_t connected;
		mine->info_conn(connected);
		EXPECT_NE(strstr(connected.get_str(), a->get_name()), nullptr);

		auto *depot = new strassendepot_t(ground(DEPOT_X)->get_pos(), player, hausbauer_t::find_tile("road_depot", 0));
		ground(DEPOT_X)->obj_add(depot);
		send_depot_command(player, depot, 'a', {}, "coal_truck");
		ASSERT_EQ(depot->get_convoy_list().get_count(), 1u);
		const convoihandle_t cnv = depot->get_convoy_list().front();
		truck_schedule_t schedule;
		schedule.append(ground(A_X));
		schedule.append(ground(B_X));
		schedule.finish_editing();
		send_schedule(player, cnv, schedule);
		// The start comes last, when the truck already has its schedule.
		send_depot_command(player, depot, 'b', cnv, nullptr);

		const sint32 month = world->get_current_month();
		// The limit of 40,000 frames of 64 ticks, or 2,560,000 ticks, ends the loop if the month
		// never changes.
		for (int frame = 0; frame < 40000 && world->get_current_month() == month; frame++) {
			world->sync_step(64, true, false);
			world->step();
		}
		ASSERT_NE(world->get_current_month(), month) << "a month went by";
		const pixels_t after = world_frame(world.get(), WIDTH, HEIGHT);
		world_view_screenshot("factory_truck_chain", WIDTH, HEIGHT);
		const scr_coord mine_at = world->get_viewport()->get_screen_coord(mine->get_pos());
		// Pixels are stored row by row, so this one is at column 320 of row 440, index 440 * 640 +
		// 320 = 281,920. It serves as the colour of bare ground.
		const PIXVAL grass = after[size_t(HEIGHT - 40) * WIDTH + WIDTH / 2];
		// The sample is taken from the middle of the mine's tile image. The index is not clipped,
		// so that tile has to be on the screen.
		EXPECT_NE(
		    after[size_t(mine_at.y + tile_raster_width / 2) * WIDTH + size_t(mine_at.x + tile_raster_width / 2)], grass)
		    << "the mine stands on the map";

		// Last month's figures: the mine produced and shipped, the mill received and holds coal.
		EXPECT_GT(mine->get_output()[0].get_stat(1, GOODS_STAT_CONSUMED), 0) << "produced";
		// On an output, the received figure counts goods passed on to the stop, while on the
		// mill's input below it counts goods that arrived.
		EXPECT_GT(mine->get_output()[0].get_stat(1, GOODS_STAT_RECEIVED), 0) << "handed to the stop";
		const ware_production_t &coal = mill->get_input()[0];
		EXPECT_EQ(coal.type, goods_manager_t::get_info("Coal"));
		EXPECT_GT(coal.get_stat(1, GOODS_STAT_RECEIVED), 0) << "delivered by the truck";
		EXPECT_GT(coal.stock, 0);
		// The load depends on how much coal lay at the stop when the truck called, so any amount
		// from 1 will do.
		EXPECT_GE(cnv->get_financial_history(1, CONVOI_TRANSPORTED_GOODS), 1);
		EXPECT_GT(cnv->get_financial_history(1, CONVOI_REVENUE), 0);
		world.reset();
	});
}

TEST_F(FactoryEconomy, AFarmShowsItsFieldsAroundIt)
{
	run_isolated([this] {
		auto world = new_world(16, 16);
		world->get_viewport()->change_world_position(koord3d(8, 8, 0));
		const factory_desc_t *farm_kind = factory_builder_t::get_desc("grain_farm");
		ASSERT_NE(farm_kind, nullptr);
		ASSERT_NE(farm_kind->get_field_group(), nullptr);
		// This frame has to be drawn before the farm exists, as it is the reference for each
		// comparison below.
		const pixels_t bare = world_frame(world.get(), WIDTH, HEIGHT);
		fabrik_t *farm = factory_builder_t::build_factory(
		    nullptr, farm_kind, -1, 0, world->lookup_surface(koord(7, 8))->get_pos(), world->get_public_player());
		ASSERT_NE(farm, nullptr);
		// The group's minimum is only a lower bound. The loop below goes through the fields the
		// farm really got, however many there are.
		ASSERT_GE(farm->get_fields().get_count(), farm_kind->get_field_group()->min_fields);
		const pixels_t shown = world_frame(world.get(), WIDTH, HEIGHT);
		world_view_screenshot("factory_farm_fields", WIDTH, HEIGHT);
		// Takes a whole coordinate rather than a column, since fields can lie in any direction
		// from the farm.
		const auto centre = [&](koord k) {
			const scr_coord p = world->get_viewport()->get_screen_coord(world->lookup_surface(k)->get_pos());
			return scr_coord(p.x + tile_raster_width / 2, p.y + tile_raster_width * 3 / 4);
		};
		for (const fabrik_t::field_data_t &f : farm->get_fields()) {
			EXPECT_GT(differing_around(bare, shown, centre(f.location), WIDTH, HEIGHT), 40)
			    << "a field shows at " << f.location.get_str();
		}
		EXPECT_GT(differing_around(bare, shown, centre(koord(7, 8)), WIDTH, HEIGHT), 40) << "the farm house";
		// The tile (1, 14) is six columns and six rows from the farm. A difference of exactly 0
		// there shows that the view stayed put between the frames and that the changes above come
		// from the farm.
		EXPECT_EQ(differing_around(bare, shown, centre(koord(1, 14)), WIDTH, HEIGHT), 0) << "land far away is bare";
		world.reset();
	});
}

} // namespace
