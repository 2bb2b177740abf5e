// Stops and a depot of the default pak set built with their tools, as the player sees them on the map.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bauer/hausbauer.h"
#include "bauer/map_picture.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/powernet.h"
#include "descriptor/reader/obj_reader.h"
#include "support/display_fixture.h"
#include "support/pak_support.h"
#include "velhalt.h"
#include "veltool.h"
#include "velworld.h"

namespace {

class StationToolScreenshot : public display_test_t {
protected:
	StationToolScreenshot() : display_test_t({640, 480}) {}
};

TEST_F(StationToolScreenshot, StopsAndADepotBuiltWithTheToolsShowOnTheRoad)
{
	run_isolated([] {
		ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		ASSERT_TRUE(obj_reader_t::finish_loading());
		settings_t sets = env_t::default_settings;
		sets.size_x = 12;
		sets.size_y = 10;
		// No town and no attraction: a town grown to the median size reaches over the corner of plain ground.
		sets.city_count = 0;
		sets.tourist_attractions = 0;
		std::vector<sint8> grid(13 * 11, 0);
		auto world = std::make_unique<karte_t>();
		world->init(&sets, grid.data());
		player_t *company = world->get_player(0);
		const auto surface = [&](sint16 x, sint16 y) { return world->lookup_surface(koord(x, y)); };
		const way_desc_t *road = way_builder_t::get_desc("road");
		ASSERT_NE(road, nullptr);
		for (sint16 x = 2; x <= 8; x++) {
			weg_t *w = weg_t::alloc(road_wt);
			w->set_desc(road);
			surface(x, 4)->neuen_weg_bauen(w,
			    x == 8       ? ribi_t::west
			        : x == 2 ? ribi_t::east
			                 : ribi_t::eastwest,
			    company);
		}
		const auto use = [&](const char *building, koord k) {
			tool_t *tool = hausbauer_t::get_builder(hausbauer_t::get_desc(building));
			ASSERT_NE(tool, nullptr) << building;
			bool suspended = false;
			EXPECT_EQ(world->call_work(tool, company, surface(k.x, k.y)->get_pos(), suspended), nullptr) << building;
		};
		use("bus_stop", koord(4, 4));
		use("bus_stop", koord(5, 4));
		use("road_depot", koord(8, 4));
		ASSERT_TRUE(surface(4, 4)->get_halt().is_bound());
		EXPECT_EQ(surface(5, 4)->get_halt(), surface(4, 4)->get_halt());
		ASSERT_NE(surface(8, 4)->get_depot(), nullptr);

		const map_picture_t picture(world.get(), 12, 10, koord3d(6, 5, 0));
		map_picture_t::save(VELU_PROGRAM_DIR "../test/tools/stations/");
		const koord plain_road(3, 4);
		for (const koord k : {koord(4, 4), koord(5, 4), koord(8, 4)}) {
			EXPECT_GT(picture.differing(k, plain_road), 100) << k.x << "," << k.y;
		}
		// Only the sign post of the stop beside it reaches into the next road tile.
		EXPECT_LT(picture.differing(koord(6, 4), plain_road), 100) << "the road beside the stops stays a road";
		EXPECT_EQ(picture.differing(koord(0, 9), koord(1, 9)), 0) << "plain ground stays plain";
		haltestelle_t::destroy_all();
		world.reset();
		powernet_t::new_world();
	});
}

} // namespace
