/*
 * Builds a 12 x 10 map by hand, has a road bridge, a rail tunnel and a coal mine built on it for a
 * company, and draws the result into a 640 x 480 display. The river must lie before the road is
 * routed, or there would be nothing to bridge. Once everything stands, images are calculated, the
 * viewport is set, and ground and objects are drawn in two passes. The test then checks that the
 * screenshot file exists and compares changed squares with plain ones in the same column.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "bauer/brueckenbauer.h"
#include "bauer/fabrikbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/powernet.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "player/velplayer.h"
#include "support/display_fixture.h"
#include "support/pak_support.h"
#include "velfab.h"
#include "velplan.h"
#include "velworld.h"

namespace {

class BridgeTunnelScreenshotTest : public display_test_t {
protected:
	BridgeTunnelScreenshotTest() : display_test_t({640, 480}) {}
};

TEST_F(BridgeTunnelScreenshotTest, ARoadOverARiverBridgeARailwayThroughATunnelAndAFactoryShowOnTheMap)
{
	run_isolated([this] {
		ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		ASSERT_TRUE(obj_reader_t::finish_loading());
		constexpr sint16 w = 12, h = 10;
		settings_t sets = env_t::default_settings;
		// The map shows only what the test builds.
		sets.factory_count = sets.tourist_attractions = 0;
		sets.size_x = w;
		sets.city_count = 0;
		sets.size_y = h;
		// A ridge from x = 7 to x = 11 in the southern rows.
		std::vector<sint8> grid(size_t(w + 1) * (h + 1));
		// Heights belong to corners, hence 13 x 11 values for 12 x 10 squares. In the southern
		// rows square 7 rises from 0 to 1, square 9 is flat at 2 and square 11 falls from 1 to 0,
		// so 7 and 11 are the slopes that take the portals.
		for (sint16 y = 0; y <= h; y++) {
			for (sint16 x = 0; x <= w; x++) {
				static constexpr sint8 ridge[w + 1] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 1, 0};
				grid[size_t(x + y * (w + 1))] = y >= 5 ? ridge[x] : 0;
			}
		}
		auto world = std::make_unique<karte_t>();
		world->init(&sets, grid.data());
		auto surface = [&](sint16 x, sint16 y) { return world->lookup_surface(koord(x, y)); };
		player_t *company = world->get_player(0);
		const way_desc_t *road = way_builder_t::get_desc("road");
		const way_desc_t *canal = way_builder_t::get_desc("canal");
		const way_desc_t *track = way_builder_t::get_desc("wooden_sleeper_track");
		const bridge_desc_t *bridge = bridge_builder_t::get_desc("road_bridge");
		const tunnel_desc_t *tunnel = tunnel_builder_t::get_desc("rail_tunnel");
		ASSERT_NE(road, nullptr);
		ASSERT_NE(canal, nullptr);
		ASSERT_NE(track, nullptr);
		ASSERT_NE(bridge, nullptr);
		ASSERT_NE(tunnel, nullptr);

		// The river runs north to south at x = 4.
		for (sint16 y = 0; y < h; y++) {
			weg_t *river = weg_t::alloc(water_wt);
			river->set_desc(canal);
			surface(4, y)->neuen_weg_bauen(river, ribi_t::northsouth, nullptr);
		}
		way_builder_t roads(company);
		roads.init_builder(way_builder_t::strasse, road, nullptr, bridge);
		roads.calc_route(surface(0, 2)->get_pos(), surface(9, 2)->get_pos());
		ASSERT_GT(roads.get_count(), 0u);
		roads.build();
		// With the river at x = 4, the ramps must have taken the banks at 3 and 5.
		ASSERT_TRUE(surface(3, 2)->ist_bruecke());
		ASSERT_TRUE(surface(5, 2)->ist_bruecke());

		// The railway climbs to the ridge's foot and runs through it to the plain beyond.
		way_builder_t rails(company);
		rails.init_builder(way_builder_t::schiene, track);
		rails.calc_route(surface(5, 7)->get_pos(), surface(7, 7)->get_pos());
		ASSERT_GT(rails.get_count(), 0u);
		rails.build();
		// Only the western entrance is named; the far portal has to come out where the ridge falls
		// again, at x = 11.
		ASSERT_EQ(tunnel_builder_t::build(company, koord(7, 7), tunnel, true, 1, 0), nullptr);
		ASSERT_TRUE(surface(7, 7)->ist_tunnel());
		ASSERT_TRUE(surface(11, 7)->ist_tunnel()) << "the exit at the map's edge";

		// A coal mine of 2 x 2 tiles on the plain west of the river.
		const fabrik_t *mine = factory_builder_t::build_factory(
		    nullptr, factory_builder_t::get_desc("coal_mine"), -1, 0, surface(1, 5)->get_pos(), company);
		ASSERT_NE(mine, nullptr);
		// The mine's origin is (1, 5), so the opposite corner of its 2 x 2 squares must answer
		// with the same factory.
		ASSERT_EQ(fabrik_t::get_fab(koord(2, 6)), mine);

		for (sint16 y = 0; y < h; y++) {
			for (sint16 x = 0; x < w; x++) {
				const planquadrat_t *plan = world->access(koord(x, y));
				// A square can hold several grounds, such as the river and the bridge deck above
				// it.
				for (uint8 i = 0; i < plan->get_boden_count(); i++) {
					plan->get_boden_bei(i)->calc_image();
				}
			}
		}
		world->get_viewport()->metrics_updated();
		world->get_viewport()->change_world_position(koord3d(6, 5, 0));
		fill_screen(0);
		const auto screen_of = [&](koord k) {
			return world->get_viewport()->get_screen_coord(world->lookup_surface(k)->get_pos());
		};
		// The ground of the whole map is drawn before the objects, so that no ground drawn later
		// covers an object of an earlier square.
		for (sint16 y = 0; y < h; y++) {
			for (sint16 x = 0; x < w; x++) {
				const scr_coord at = screen_of(koord(x, y));
				surface(x, y)->display_if_visible(at.x, at.y, 64, 0, false);
			}
		}
		for (sint16 y = 0; y < h; y++) {
			for (sint16 x = 0; x < w; x++) {
				const scr_coord at = screen_of(koord(x, y));
				// As the main view draws: nothing below the surface.
				world->access(koord(x, y))->display_obj(at.x, at.y, 64, true, surface(x, y)->get_hoehe(), 127, 0);
			}
		}
		const std::string folder = VELU_PROGRAM_DIR "../test/bauer/";
		// An old picture would satisfy the check for the file below even if this run wrote none.
		std::filesystem::remove_all(folder + "bridge_tunnel");
		std::filesystem::create_directories(folder + "bridge_tunnel/screenshot");
		{
			const scoped_chdir_t in_folder(folder + "bridge_tunnel");
			ASSERT_TRUE(display_snapshot(0, 0, 640, 480));
		}
		EXPECT_TRUE(std::filesystem::exists(folder + "bridge_tunnel/screenshot/velscr00.bmp"));

		// The bridge over the river and the tunnel's portals each look unlike the same tile in a row without them.
		const auto differing = [&](koord a, koord b) {
			const scr_coord pa = screen_of(a), pb = screen_of(b);
			int count = 0;
			// Covers the 64 rows from the square's screen position downwards, 4096 pixels in all;
			// the limit of 100 below is about 2.4 percent of them.
			for (int dy = -32; dy < 32; dy++) {
				for (int dx = 0; dx < 64; dx++) {
					count += pixel(pa.x + dx, pa.y + 32 + dy) != pixel(pb.x + dx, pb.y + 32 + dy);
				}
			}
			return count;
		};
		// Both squares of a pair share their column and so their slope: (7, 9) lies on the same
		// ridge flank as (7, 7), and (4, 0) is river without a bridge.
		const struct {
			koord with, without;
		} pairs[] = {{{4, 2}, {4, 0}}, {{7, 7}, {7, 9}}, {{11, 7}, {11, 9}}, {{1, 5}, {1, 9}}, {{2, 6}, {2, 9}}};
		for (const auto &[with, without] : pairs) {
			EXPECT_GT(differing(with, without), 100) << with.x << "," << with.y;
		}
		world.reset();
		powernet_t::new_world();
	});
}

} // namespace
