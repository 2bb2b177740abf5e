// Shipments of the default pak set's coal mine to a steel mill beside it that the same truck stops serve: every
// packet walks from the stop into the mill without a vehicle.
#include <gtest/gtest.h>

#include "bauer/fabrikbauer.h"
#include "bauer/goods_manager.h"
#include "bauer/hausbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "velfab.h"
#include "velhalt.h"
#include "velworld.h"

namespace {

ISOLATED_TEST(FactoryShipments, GoFromTheStopIntoTheConsumerItServes)
{
	env_t::num_threads = 1;
	ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
	ASSERT_TRUE(obj_reader_t::finish_loading());
	auto world = std::make_unique<karte_t>();
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 16;
	// No factories or attractions are asked of the map itself, so the mill and the mine built
	// below stand alone on it.
	sets.factory_count = sets.tourist_attractions = 0;
	sets.just_in_time = 0;
	world->init(&sets, flat_grid(sets).data());
	player_t *player = world->get_player(0);
	const auto surface = [&](sint16 x, sint16 y) { return world->lookup_surface(koord(x, y)); };

	// The mill comes first because its position is handed to the builder of the mine, which links
	// the mine to it as consumer.
	fabrik_t *mill = factory_builder_t::build_factory(nullptr, factory_builder_t::get_desc("steel_mill"), -1, 0,
	    surface(8, 4)->get_pos(), world->get_public_player());
	koord3d mill_pos = mill->get_pos();
	fabrik_t *mine = factory_builder_t::build_factory(&mill_pos, factory_builder_t::get_desc("coal_mine"), -1, 0,
	    surface(4, 4)->get_pos(), world->get_public_player());
	ASSERT_EQ(mine->get_lieferziele().get_count(), 1u);

	// Two stops on a road between the two, each covering both.
	way_builder_t builder(player);
	builder.init_builder(way_builder_t::strasse, way_builder_t::get_desc("city_road"));
	builder.calc_route(surface(5, 7)->get_pos(), surface(9, 7)->get_pos());
	builder.build();
	const building_tile_desc_t *stop_tile = hausbauer_t::find_tile("truck_stop", 0);
	// Makes a one-tile stop. The building stands on the tile before the halt takes the ground in,
	// and the type is worked out last, when the halt already holds its tile.
	const auto stop = [&](sint16 x, sint16 y) {
		grund_t *gr = surface(x, y);
		gr->obj_add(new gebaeude_t(gr->get_pos(), player, stop_tile));
		const halthandle_t halt = haltestelle_t::create(koord(x, y), player);
		EXPECT_TRUE(halt->add_grund(gr));
		halt->recalc_station_type();
		return halt;
	};
	stop(6, 7);
	stop(7, 7);
	ASSERT_EQ(world->access(mine->get_pos().get_2d())->get_halt_list_count(), 2);

	ware_production_t &out = mine->get_output()[0];
	ware_production_t &in = mill->get_input()[0];
	// Stock counts 1024 units to a good at factor 1.0 (256): a shipment of 10240 units is 10240 *
	// 256 >> 18 = 10 goods. The product is taken in 64 bits because 32 would overflow from 8192
	// goods on.
	const sint32 shipment = out.get_min_shipment();
	const uint32 goods = uint32((sint64(shipment) * 256) >> 18); // the coal factor is 1.0
	ASSERT_GT(goods, 0u);
	// Starts empty, so the stock after call i is exactly i shipments.
	in.stock = 0;
	for (int i = 1; i <= 4; i++) {
		// Read anew in each round, since a call is checked against the stock the previous one
		// left.
		const sint32 stock = out.stock;
		mine->verteile_waren(0);
		EXPECT_EQ(out.stock, stock - shipment) << "one shipment a call";
		// Whole goods go back to units with << 10: after the third call with 10 goods a shipment,
		// 30 << 10 = 30720.
		EXPECT_EQ(in.stock, sint32(i * goods) << 10) << "delivered at once";
		EXPECT_EQ(out.get_stat(0, GOODS_STAT_RECEIVED), sint64(i * goods));
	}
	EXPECT_EQ(in.get_stat(0, GOODS_STAT_RECEIVED), sint64(4 * goods));
	EXPECT_EQ(in.get_stat(0, GOODS_STAT_TRANSIT), 0) << "in transit and arrived cancel out";
	EXPECT_TRUE(mine->is_active_lieferziel(mill->get_pos().get_2d()));
	mine->new_month();
	EXPECT_FALSE(mine->is_active_lieferziel(mill->get_pos().get_2d())) << "a new month clears the marks";

	// A consumer that stops ordering (just in time) gets nothing.
	world->get_settings().just_in_time = 1;
	// The mill is still linked and its stock still has room; this flag alone must hold the
	// shipment back, and the mine must not take goods out of its stock before a consumer accepts
	// them.
	in.wants_goods = 0;
	const sint32 stock = out.stock;
	mine->verteile_waren(0);
	EXPECT_EQ(out.stock, stock);
	world.reset();
}

} // namespace
