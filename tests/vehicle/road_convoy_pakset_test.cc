// The default pak set's bus on its city road, drawn through the world view while it drives and at its stop; the
// screenshots go under test/world_view/pakset_bus_*.
#include <gmock/gmock.h>

#include "support/flat_world.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "player/velplayer.h"
#include "support/display_fixture.h"
#include "support/pak_support.h"
#include "velconvoi.h"
#include "velhalt.h"
#include "velworld.h"

using namespace testing;

namespace {

// The road, the stop and the convoy are put together by hand here, with no route search by the way
// builder, no depot and no player commands. The world is then stepped until the bus reaches chosen
// tiles, and a frame is drawn at each. Comparing the two frames must show a change where the bus
// was and where it is, and none on a tile between.
constexpr scr_coord_val WIDTH = 640, HEIGHT = 480;

class PaksetBusView : public display_test_t {
protected:
	PaksetBusView() : display_test_t({WIDTH, HEIGHT}) {}
};

TEST_F(PaksetBusView, TheCityBusDrivesItsRoadToTheStop)
{
	run_isolated([this] {
		env_t::iconsize = {32, 32};
		env_t::num_threads = 1;
		env_t::show_money_message = 0;
		ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		ASSERT_TRUE(obj_reader_t::finish_loading());
		display_set_base_raster_width(64);
		const way_desc_t *road = way_builder_t::get_desc("city_road");
		const vehicle_desc_t *bus = vehicle_builder_t::get_info("city_bus");
		ASSERT_NE(road, nullptr);
		ASSERT_NE(bus, nullptr);

		auto world = std::make_unique<karte_t>();
		settings_t sets = env_t::default_settings;
		// The map shows only what the test builds.
		sets.factory_count = sets.tourist_attractions = 0;
		sets.size_x = sets.size_y = 16;
		sets.city_count = 0;
		world->init(&sets, flat_grid(sets).data());
		world->get_viewport()->metrics_updated();
		world->get_viewport()->change_world_position(koord3d(8, 8, 0));
		player_t *player = world->get_player(0);
		// Each tile is joined to its neighbours by its direction bits, and the ends are open only
		// inwards: x = 3 gets east alone, x = 13 west alone and x = 7 both.
		for (sint16 x = 3; x <= 13; x++) {
			weg_t *w = weg_t::alloc(road_wt);
			w->set_desc(road);
			world->lookup_surface(koord(x, 8))
			    ->neuen_weg_bauen(w, (x > 3 ? ribi_t::west : 0) | (x < 13 ? ribi_t::east : 0), player);
		}
		const halthandle_t stop = haltestelle_t::create(player, haltestelle_t::busstop);
		stop->add_grund(world->lookup_surface(koord(12, 8)));

		auto *cnv = new convoi_t(player);
		// The bus starts on the tile of the first schedule entry, so its first real trip is to x =
		// 12.
		cnv->add_vehikel(new road_vehicle_t(world->lookup_surface(koord(4, 8))->get_pos(), bus, player, nullptr));
		auto *s = new truck_schedule_t();
		s->append(world->lookup_surface(koord(4, 8)));
		s->append(world->lookup_surface(koord(12, 8)));
		s->finish_editing();
		cnv->set_schedule(s);
		cnv->start();
		// Tests the condition before each frame and gives up after 5,000 frames. It does not
		// report which of the two ended it, so the caller has to check the outcome.
		const auto frames_until = [&](auto done) {
			for (int frame = 0; frame < 5000 && !done(); frame++) {
				world->sync_step(64, true, false);
				world->step();
			}
		};
		frames_until([&] { return cnv->front()->get_pos().x == 6; });
		const pixels_t driving = world_frame(world.get(), WIDTH, HEIGHT);
		world_view_screenshot("pakset_bus_driving", WIDTH, HEIGHT);
		// The position alone would already hold while the bus is still rolling onto the tile, so
		// the state has to have left DRIVING too.
		frames_until([&] { return cnv->front()->get_pos().x == 12 && cnv->get_state() != convoi_t::DRIVING; });
		ASSERT_EQ(cnv->front()->get_pos().x, 12);
		const pixels_t at_stop = world_frame(world.get(), WIDTH, HEIGHT);
		world_view_screenshot("pakset_bus_at_stop", WIDTH, HEIGHT);

		const auto centre = [&](sint16 x) {
			const scr_coord p = world->get_viewport()->get_screen_coord(world->lookup_surface(koord(x, 8))->get_pos());
			return scr_coord(p.x + tile_raster_width / 2, p.y + tile_raster_width * 3 / 4);
		};
		EXPECT_GT(differing_around(driving, at_stop, centre(6), WIDTH, HEIGHT), 40) << "the bus left this tile";
		EXPECT_GT(differing_around(driving, at_stop, centre(12), WIDTH, HEIGHT), 40) << "and stands here now";
		// The tile x = 9 is three tiles from both places of the bus, so its picture touches it in
		// neither frame, and a single changed pixel there fails the test.
		EXPECT_EQ(differing_around(driving, at_stop, centre(9), WIDTH, HEIGHT), 0) << "a tile it stood on in neither frame";
		// The convoy is taken down while the world it stands in still exists.
		cnv->destroy();
		world.reset();
	});
}

} // namespace
