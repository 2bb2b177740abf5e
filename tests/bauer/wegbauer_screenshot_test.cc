/*
 * Builds a road over a low hill with the graphics of the default pak set and checks the money, the
 * map and the picture in turn. The builder finds a route, its estimate is compared with what the
 * company's account loses, and each tile of the route must then carry a road with an image. Last,
 * road tiles are compared in the drawn picture with bare tiles of the same shape, so the picture
 * is taken only after build().
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/powernet.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "bauer/map_picture.h"
#include "support/display_fixture.h"
#include "support/pak_support.h"
#include "velplan.h"
#include "velworld.h"

namespace {

class WayBuilderScreenshotTest : public display_test_t {
protected:
	WayBuilderScreenshotTest() : display_test_t({640, 480}) {}
};

TEST_F(WayBuilderScreenshotTest, ARoadBuiltOverAHillShowsOnTheMap)
{
	run_isolated([this] {
		ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		ASSERT_TRUE(obj_reader_t::finish_loading());
		settings_t sets = env_t::default_settings;
		// The map shows only what the test builds.
		sets.factory_count = sets.tourist_attractions = 0;
		sets.size_x = 10;
		sets.size_y = 8;
		// A hill one step high from x = 4 to x = 6.
		std::vector<sint8> grid(11 * 9);
		// Heights belong to the corners of tiles, so 10 x 8 tiles need 11 x 9 values and both
		// loops include their upper bound. Corner (4, 2) lies at index 4 + 2 * 11 = 26.
		for (sint16 y = 0; y <= 8; y++) {
			for (sint16 x = 0; x <= 10; x++) {
				grid[size_t(x + y * 11)] = sint8(x >= 4 && x <= 6 ? 1 : 0);
			}
		}
		auto world = std::make_unique<karte_t>();
		world->init(&sets, grid.data());
		auto surface = [&](sint16 x, sint16 y) { return world->lookup_surface(koord(x, y)); };
		player_t *company = world->get_player(0);
		const way_desc_t *road = way_builder_t::get_desc("road");
		ASSERT_NE(road, nullptr);

		// From the west edge over the hill, then north to the top row.
		way_builder_t builder(company);
		builder.init_builder(way_builder_t::strasse, road);
		builder.calc_route(surface(0, 5)->get_pos(), surface(9, 1)->get_pos());
		// An empty route would leave the loops below nothing to check.
		ASSERT_GT(builder.get_count(), 0u);
		const sint64 estimate = builder.calc_costs();
		const sint64 before = company->get_finance()->get_account_balance();
		builder.build();
		EXPECT_EQ(before - company->get_finance()->get_account_balance(), estimate);
		std::vector<koord> road_tiles;
		for (const koord3d &k : builder.get_route()) {
			road_tiles.push_back(k.get_2d());
			// Asserted rather than expected, because the next line dereferences the way.
			ASSERT_NE(surface(k.x, k.y)->get_weg(road_wt), nullptr) << k.x << "," << k.y;
			EXPECT_NE(surface(k.x, k.y)->get_weg(road_wt)->get_image(), IMG_EMPTY) << k.x << "," << k.y;
		}
		const map_picture_t picture(world.get(), 10, 8, koord3d(5, 4, 0));
		map_picture_t::save(VELU_PROGRAM_DIR "../test/bauer/");
		const auto differing = [&](koord a, koord b) { return picture.differing(a, b); };
		int compared = 0;
		for (const koord k : road_tiles) {
			// The tile of the same slope and height three rows away carries no road.
			const koord plain_tile(k.x, sint16(k.y >= 4 ? k.y - 3 : k.y + 3));
			// The shift by three stays on the map: row 5 is compared with row 2, row 1 with row 4.
			// A partner that is itself road, or has another slope or height, would prove nothing
			// about the road's image.
			if (std::find(road_tiles.begin(), road_tiles.end(), plain_tile) != road_tiles.end() ||
			    surface(plain_tile.x, plain_tile.y)->get_grund_hang() != surface(k.x, k.y)->get_grund_hang() ||
			    surface(plain_tile.x, plain_tile.y)->get_hoehe() != surface(k.x, k.y)->get_hoehe()) {
				continue;
			}
			EXPECT_GT(differing(k, plain_tile), 40) << k.x << "," << k.y;
			compared++;
		}
		// Without this minimum the test would pass even if every tile had been skipped.
		EXPECT_GE(compared, 4);
		// Freed by hand, since the pointer would otherwise release the world only at the end of
		// the lambda, after new_world().
		world.reset();
		powernet_t::new_world();
	});
}

} // namespace
