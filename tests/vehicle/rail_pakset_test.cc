// Trains of the default pak set: bought in a rail depot by the player's commands, they run through two stations
// carrying the passengers waiting there; a second train waits at a block signal while the first stands in the
// block. The screenshots go under test/world_view/rail_*.
#include <gmock/gmock.h>

#include "bauer/goods_manager.h"
#include "bauer/hausbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/schiene.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "obj/gebaeude.h"
#include "obj/signal.h"
#include "player/velplayer.h"
#include "support/command_support.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "velconvoi.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velware.h"
#include "velworld.h"

using namespace testing;

namespace {

constexpr scr_coord_val WIDTH = 640, HEIGHT = 480;
// The order along the row matters: depot at 1, A on 4 and 5, signal at 8, B on 12 and 13. With the
// signal between the stations, a train standing at B fills the block behind it.
constexpr sint16 ROW = 8, DEPOT_X = 1, A_X = 4, SIGNAL_X = 8, B_X = 13;

class RailPakset : public display_test_t {
protected:
	RailPakset() : display_test_t({WIDTH, HEIGHT}) {}
};

TEST_F(RailPakset, TrainsFromTheDepotCarryPassengersAndWaitAtASignal)
{
	// The whole test runs inside this call, from loading the pak set to the end of the world.
	run_isolated([this] {
		env_t::iconsize = {32, 32};
		env_t::num_threads = 1;
		env_t::show_money_message = 0;
		ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		ASSERT_TRUE(obj_reader_t::finish_loading());
		display_set_base_raster_width(64);
		const way_desc_t *track = way_builder_t::get_desc("wooden_sleeper_track");
		const building_tile_desc_t *stop_tile = hausbauer_t::find_tile("train_station", 0);
		const building_tile_desc_t *depot_tile = hausbauer_t::find_tile("train_depot", 0);
		const roadsign_desc_t *block = roadsign_t::find_desc("block_signal");
		ASSERT_NE(track, nullptr);
		ASSERT_NE(stop_tile, nullptr);
		ASSERT_NE(depot_tile, nullptr);
		ASSERT_NE(block, nullptr);
		ASSERT_NE(vehicle_builder_t::get_info("steam_engine"), nullptr);
		ASSERT_NE(vehicle_builder_t::get_info("passenger_car"), nullptr);

		auto world = std::make_unique<karte_t>();
		// This is a copy, so the default settings stay as they are. Without cities, factories and
		// attractions nothing but the trains should change the picture, which the final comparison
		// needs.
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 16;
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		world->init(&sets, flat_grid(sets).data());
		world->get_viewport()->metrics_updated();
		world->get_viewport()->change_world_position(koord3d(9, ROW, 0));
		player_t *player = world->get_player(0);
		const auto ground = [&](sint16 x) { return world->lookup_surface(koord(x, ROW)); };

		way_builder_t builder(player);
		builder.init_builder(way_builder_t::schiene, track);
		builder.calc_route(ground(DEPOT_X)->get_pos(), ground(B_X)->get_pos());
		// 13 - 1 + 1 = 13 tiles means that the builder went straight along the row; a detour would
		// have more.
		ASSERT_EQ(builder.get_count(), uint32(B_X - DEPOT_X + 1));
		builder.build();

		// Founds the stop on the first x, then puts a building on each tile before adding that
		// tile to the stop. The type is worked out once all buildings stand, which the
		// get_pax_enabled() check relies on. The lambdas that return a value use EXPECT, because a
		// failing gtest ASSERT returns nothing.
		const auto station = [&](std::initializer_list<sint16> xs) {
			const halthandle_t halt = haltestelle_t::create(koord(*xs.begin(), ROW), player);
			for (const sint16 x : xs) {
				grund_t *gr = ground(x);
				gr->obj_add(new gebaeude_t(gr->get_pos(), player, stop_tile));
				EXPECT_TRUE(halt->add_grund(gr));
			}
			halt->recalc_station_type();
			return halt;
		};
		const halthandle_t a = station({A_X, A_X + 1}), b = station({B_X - 1, B_X});
		ASSERT_TRUE(a->get_pax_enabled());
		auto *depot = new bahndepot_t(ground(DEPOT_X)->get_pos(), player, depot_tile);
		ground(DEPOT_X)->obj_add(depot);
		// Facing both ways, so that trains return through it.
		auto *sig = new signal_t(player, ground(SIGNAL_X)->get_pos(), ribi_t::eastwest, block);
		ground(SIGNAL_X)->obj_add(sig);
		sig->set_dir(ribi_t::eastwest);

		// An 'a' command with an empty handle adds a new convoy, found at the end of the depot's
		// list; with a handle it appends to that convoy. The schedule is sent after both vehicles
		// are in.
		const auto buy_train = [&] {
			const uint32 before = depot->get_convoy_list().get_count();
			send_depot_command(player, depot, 'a', {}, "steam_engine");
			EXPECT_EQ(depot->get_convoy_list().get_count(), before + 1);
			const convoihandle_t cnv = depot->get_convoy_list().back();
			send_depot_command(player, depot, 'a', cnv, "passenger_car");
			EXPECT_EQ(cnv->get_vehicle_count(), 2);
			train_schedule_t schedule;
			schedule.append(ground(A_X + 1));
			schedule.append(ground(B_X));
			schedule.finish_editing();
			send_schedule(player, cnv, schedule);
			EXPECT_NE(cnv->get_schedule(), nullptr);
			return cnv;
		};
		const convoihandle_t first = buy_train();
		ASSERT_EQ(first->front()->get_typ(), obj_t::rail_vehicle);

		ware_t riders(goods_manager_t::passengers);
		riders.set_amount(30);
		// Destination and next transfer are the same stop, as the train runs from A to B directly.
		riders.ziel = b;
		riders.zwischenziel = b;
		riders.zielpos = koord(B_X, ROW);
		EXPECT_EQ(a->starte_mit_route(riders), 30u);

		send_depot_command(player, depot, 'b', first, nullptr);
		ASSERT_FALSE(depot->is_contained(first)) << "started";
		// Gives the number of frames stepped before done() was true, or -1 at the limit. done() is
		// asked before stepping, so a condition already met gives 0 and the world does not move.
		const auto frames = [&](int limit, auto done) {
			for (int frame = 0; frame < limit; frame++) {
				if (done()) {
					return frame;
				}
				world->sync_step(64, true, false);
				world->step();
			}
			return -1;
		};
		// Through A, where the passengers board, on to B.
		ASSERT_GE(frames(30000, [&] { return b->get_finance_history(0, haltestelle_t::HALT_STAT_ARRIVED) >= 30; }), 0)
		    << convoi_t::state_names[first->get_state()] << " at " << first->get_pos().get_str();
		EXPECT_EQ(a->get_ware_summe(goods_manager_t::passengers), 0u) << "every passenger boarded";
		EXPECT_GT(first->get_financial_history(0, CONVOI_REVENUE), 0);

		// The first train comes back to B and waits there for a full load; the second stops at the signal before
		// the block.
		first->get_schedule()->access_entry(1).minimum_loading = 100;
		// The full load asked for at entry 1, which is B, keeps the first train standing there
		// while the second is bought and sent out.
		ASSERT_GE(
		    frames(40000, [&] { return first->get_state() == convoi_t::LOADING && first->get_pos().x == B_X; }), 0)
		    << convoi_t::state_names[first->get_state()] << " at " << first->get_pos().get_str();
		// The reference picture has to be taken now, with the first train already at B and the
		// second not yet bought, so that the second train is what differs later.
		const pixels_t empty_signal = world_frame(world.get(), WIDTH, HEIGHT);
		const convoihandle_t second = buy_train();
		send_depot_command(player, depot, 'b', second, nullptr);
		// Being on the signal's tile is not enough, as a train passing a green signal is there
		// too; is_stuck() tells that it is held up.
		ASSERT_GE(frames(30000, [&] { return second->get_pos().x == SIGNAL_X && second->front()->is_stuck(); }), 0)
		    << convoi_t::state_names[second->get_state()] << " at " << second->get_pos().get_str();
		EXPECT_EQ(sig->get_state(), signal_t::red);
		EXPECT_EQ(first->get_pos().x, B_X);
		const pixels_t waiting = world_frame(world.get(), WIDTH, HEIGHT);
		world_view_screenshot("rail_train_at_signal", WIDTH, HEIGHT);
		// Gives a point half a raster to the right and three quarters down from the tile's screen
		// position: 32 and 48 pixels for a raster of 64.
		const auto centre = [&](sint16 x) {
			const scr_coord p = world->get_viewport()->get_screen_coord(ground(x)->get_pos());
			return scr_coord(p.x + tile_raster_width / 2, p.y + tile_raster_width * 3 / 4);
		};
		EXPECT_GT(differing_around(empty_signal, waiting, centre(SIGNAL_X), WIDTH, HEIGHT), 40)
		    << "a train at the signal";
		// x = 2 lies between the depot and A. The second train has already passed it, so the tile
		// has to look as it did before.
		EXPECT_EQ(differing_around(empty_signal, waiting, centre(A_X - 2), WIDTH, HEIGHT), 0) << "nothing else moved";
		world.reset();
	});
}

} // namespace
