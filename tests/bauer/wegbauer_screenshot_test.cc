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
		sets.size_x = 10;
		sets.size_y = 8;
		// A hill one step high from x = 4 to x = 6.
		std::vector<sint8> grid(11 * 9);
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
		ASSERT_GT(builder.get_count(), 0u);
		const sint64 estimate = builder.calc_costs();
		const sint64 before = company->get_finance()->get_account_balance();
		builder.build();
		EXPECT_EQ(before - company->get_finance()->get_account_balance(), estimate);
		std::vector<koord> road_tiles;
		for (const koord3d &k : builder.get_route()) {
			road_tiles.push_back(k.get_2d());
			ASSERT_NE(surface(k.x, k.y)->get_weg(road_wt), nullptr) << k.x << "," << k.y;
			EXPECT_NE(surface(k.x, k.y)->get_weg(road_wt)->get_image(), IMG_EMPTY) << k.x << "," << k.y;
		}
		for (sint16 y = 0; y < 8; y++) {
			for (sint16 x = 0; x < 10; x++) {
				surface(x, y)->calc_image();
			}
		}

		world->get_viewport()->metrics_updated();
		world->get_viewport()->change_world_position(koord3d(5, 4, 0));
		fill_screen(0);
		const auto screen_of = [&](koord k) {
			return world->get_viewport()->get_screen_coord(world->lookup_surface(k)->get_pos());
		};
		for (sint16 y = 0; y < 8; y++) {
			for (sint16 x = 0; x < 10; x++) {
				const scr_coord at = screen_of(koord(x, y));
				surface(x, y)->display_if_visible(at.x, at.y, 64, 0, false);
			}
		}
		for (sint16 y = 0; y < 8; y++) {
			for (sint16 x = 0; x < 10; x++) {
				const scr_coord at = screen_of(koord(x, y));
				world->access(koord(x, y))->display_obj(at.x, at.y, 64, true, -128, 127, 0);
			}
		}
		const std::string folder = VELU_PROGRAM_DIR "../test/bauer/";
		std::filesystem::remove_all(folder + "screenshot");
		std::filesystem::create_directories(folder + "screenshot");
		{
			const scoped_chdir_t in_folder(folder);
			ASSERT_TRUE(display_snapshot(0, 0, 640, 480));
		}
		EXPECT_TRUE(std::filesystem::exists(folder + "screenshot/velscr00.bmp"));

		// Each road tile shows something else than the same kind of ground without a road; diagonal pieces
		// cover only part of the tile, so the whole diamond is compared.
		const auto differing = [&](koord a, koord b) {
			const scr_coord pa = screen_of(a), pb = screen_of(b);
			int count = 0;
			for (int dy = 0; dy < 32; dy++) {
				const int half = dy < 16 ? 2 * dy : 2 * (31 - dy);
				for (int dx = 32 - half; dx < 32 + half; dx++) {
					count += pixel(pa.x + dx, pa.y + 32 + dy) != pixel(pb.x + dx, pb.y + 32 + dy);
				}
			}
			return count;
		};
		int compared = 0;
		for (const koord k : road_tiles) {
			// The tile of the same slope and height three rows away carries no road.
			const koord plain_tile(k.x, sint16(k.y >= 4 ? k.y - 3 : k.y + 3));
			if (std::find(road_tiles.begin(), road_tiles.end(), plain_tile) != road_tiles.end() ||
			    surface(plain_tile.x, plain_tile.y)->get_grund_hang() != surface(k.x, k.y)->get_grund_hang() ||
			    surface(plain_tile.x, plain_tile.y)->get_hoehe() != surface(k.x, k.y)->get_hoehe()) {
				continue;
			}
			EXPECT_GT(differing(k, plain_tile), 40) << k.x << "," << k.y;
			compared++;
		}
		EXPECT_GE(compared, 4);
		world.reset();
		powernet_t::new_world();
	});
}

} // namespace
