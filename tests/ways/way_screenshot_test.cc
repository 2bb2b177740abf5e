/*
 * Builds small flat worlds from the pak set in velpak64, draws them into a 640 by 480 screen
 * buffer and checks objects, saved pictures and single pixels. Both tests follow the same path:
 * load the descriptors, create the world, lay ways and objects, recalculate the images, place the
 * viewport, draw the ground and then the objects. The first test looks for roads, track, canal,
 * crossing and power line on one map. The second draws one sign under both traffic rules and
 * measures how far its pixels moved. Screen positions come from the viewport, so it has to be set
 * up before anything is drawn or sampled.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <tuple>
#include <vector>

#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/powernet.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "obj/leitung.h"
#include "obj/roadsign.h"
#include "obj/wayobj.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "velplan.h"
#include "velworld.h"

using namespace testing;

namespace {

class WayScreenshotTest : public display_test_t {
protected:
	// The size has to agree with the 640 and 480 written out in the snapshots and in the pixel
	// loops of the second test.
	WayScreenshotTest() : display_test_t({640, 480}) {}
};

TEST_F(WayScreenshotTest, TheDefaultPaksetsWaysShowOnASmallMap)
{
	// An ASSERT inside this lambda returns from the lambda alone, so whatever follows it in the
	// body, the final world.reset() included, is skipped on failure.
	run_isolated([this] {
		ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		ASSERT_TRUE(obj_reader_t::finish_loading());
		settings_t sets = env_t::default_settings;
		// The map shows only what the test builds.
		sets.factory_count = sets.tourist_attractions = 0;
		sets.size_x = sets.size_y = 8;
		auto world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		auto surface = [&](sint16 x, sint16 y) { return world->lookup_surface(koord(x, y)); };
		// Puts one way on a tile. A tram descriptor can carry the waytype of ordinary track, so
		// its type is asked first and the way is allocated as tram_wt. The ASSERT leaves only this
		// helper: after an unknown name the calling loop goes on with its next tile.
		auto lay = [&](sint16 x, sint16 y, const char *name, ribi_t::ribi r) {
			const way_desc_t *d = way_builder_t::get_desc(name);
			ASSERT_NE(d, nullptr) << name;
			weg_t *w = weg_t::alloc(d->get_styp() == type_tram ? tram_wt : d->get_waytype());
			w->set_desc(d);
			surface(x, y)->neuen_weg_bauen(w, r, world->get_public_player());
		};
		// A road east-west on row 3, crossed by a track running north-south on column 4.
		for (sint16 x = 0; x < 8; x++) {
			// The two end tiles point inwards only, since there is no tile beyond the map edge to
			// connect to: x = 0 gets east, x = 7 gets west, and the six between get both.
			lay(x, 3, "road", x == 0 ? ribi_t::east : x == 7 ? ribi_t::west : ribi_t::eastwest);
		}
		for (sint16 y = 0; y < 8; y++) {
			lay(4, y, "wooden_sleeper_track", y == 0 ? ribi_t::south : y == 7 ? ribi_t::north : ribi_t::northsouth);
		}
		// Nothing above places a crossing by hand. It has to appear by itself when the track is
		// laid as the second way on (4, 3), where the road already lies.
		ASSERT_NE(surface(4, 3)->suche_obj(obj_t::crossing), nullptr);
		const way_obj_desc_t *catenary = wayobj_t::find_desc("overheadline");
		ASSERT_NE(catenary, nullptr);
		// Rows 5 to 7 get the overhead line, so column 4 shows track with it and track without it.
		// The checks below use (4, 6) for the first and (4, 1) for the second.
		for (sint16 y = 5; y < 8; y++) {
			wayobj_t::extend_wayobj(surface(4, y)->get_pos(), world->get_public_player(), ribi_t::northsouth, catenary,
			    false);
		}
		// A canal on column 6, broken where the road passes.
		for (sint16 y = 0; y < 8; y++) {
			// Row 3 belongs to the road, so the canal becomes two pieces. Their ends at y = 2 and
			// y = 4 point away from the gap, north and south, and neither claims a connection to
			// the road tile.
			if (y != 3) {
				lay(6, y, "canal", y == 2 ? ribi_t::north : y == 4 ? ribi_t::south : ribi_t::northsouth);
			}
		}
		for (sint16 x = 0; x < 3; x++) {
			auto *line = new leitung_t(surface(x, 6)->get_pos(), world->get_public_player());
			surface(x, 6)->obj_add(line);
			line->finish_rd();
		}
		// Images are recalculated once everything stands, because the image of a way can depend on
		// neighbours that were laid after it.
		for (sint16 y = 0; y < 8; y++) {
			for (sint16 x = 0; x < 8; x++) {
				surface(x, y)->calc_image();
			}
		}

		world->get_viewport()->metrics_updated();
		world->get_viewport()->change_world_position(koord3d(4, 4, 0));
		fill_screen(0);
		const auto screen_of = [&](koord k) {
			return world->get_viewport()->get_screen_coord(world->lookup_surface(k)->get_pos());
		};
		// Ground and objects are drawn in two separate passes over the map. In a single pass the
		// ground of a later tile could paint over an object that reaches out of an earlier one.
		for (sint16 y = 0; y < 8; y++) {
			for (sint16 x = 0; x < 8; x++) {
				const scr_coord at = screen_of(koord(x, y));
				surface(x, y)->display_if_visible(at.x, at.y, 64, 0, false);
			}
		}
		for (sint16 y = 0; y < 8; y++) {
			for (sint16 x = 0; x < 8; x++) {
				const scr_coord at = screen_of(koord(x, y));
				world->access(koord(x, y))->display_obj(at.x, at.y, 64, true, -128, 127, 0);
			}
		}
		const std::string folder = VELU_PROGRAM_DIR "../test/ways/";
		// Emptying the folder first keeps a picture from an earlier run from satisfying the
		// existence check below.
		std::filesystem::remove_all(folder + "screenshot"); // signs/ beside it belongs to another test
		std::filesystem::create_directories(folder + "screenshot");
		{
			// The snapshot call takes no path, so the working directory decides where the picture
			// lands. The inner block limits the change of directory to this one call.
			const scoped_chdir_t in_folder(folder);
			ASSERT_TRUE(display_snapshot(0, 0, 640, 480));
		}
		EXPECT_TRUE(std::filesystem::exists(folder + "screenshot/velscr00.bmp"));

		// Every way shows an image, and it changes what the tile shows.
		const auto centre_of = [&](koord k) {
			// Samples one pixel half way across the 64 pixel raster and three quarters down. A
			// tile drawn at (100, 200) is read at (132, 248).
			const scr_coord at = screen_of(k);
			return pixel(at.x + 32, at.y + 48);
		};
		// Tile (1, 1) carries no way, line or canal, so its colour stands for bare ground on this
		// map.
		const PIXVAL plain = centre_of(koord(1, 1));
		// One tile for each kind of surface: road, bare track, track under the overhead line, and
		// canal. The crossing and the power line are objects of their own and are checked
		// separately below.
		for (const koord k : {koord(1, 3), koord(4, 1), koord(4, 6), koord(6, 5)}) {
			EXPECT_NE(surface(k.x, k.y)->get_weg(any_wt)->get_image(), IMG_EMPTY) << k.x << "," << k.y;
			EXPECT_NE(centre_of(k), plain) << k.x << "," << k.y;
		}
		EXPECT_NE(surface(4, 3)->suche_obj(obj_t::crossing)->get_image(), IMG_EMPTY);
		EXPECT_NE(surface(1, 6)->get_objlist().get_leitung()->get_image(), IMG_EMPTY);
		EXPECT_TRUE(surface(4, 6)->get_weg(track_wt)->is_electrified());
		// The helper lambdas above hold the world by reference, so none of them may be called from
		// here on.
		world.reset();
		powernet_t::new_world();
	});
}

TEST_F(WayScreenshotTest, SignsStandOnTheSideOfTheTraffic)
{
	run_isolated([this] {
		ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		ASSERT_TRUE(obj_reader_t::finish_loading());
		// The pak set's raster, in which one offset unit is one pixel.
		display_set_base_raster_width(64);
		current_tile_raster_width = 64;
		settings_t sets = env_t::default_settings;
		// The map shows only what the test builds.
		sets.factory_count = sets.tourist_attractions = 0;
		sets.size_x = sets.size_y = 12;
		auto world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		auto surface = [&](sint16 x, sint16 y) { return world->lookup_surface(koord(x, y)); };
		const way_desc_t *road = way_builder_t::get_desc("road");
		ASSERT_NE(road, nullptr);
		// The default pak set's signs stand on the right only; this one learns to stand on the left.
		auto *sign_kind = const_cast<roadsign_desc_t *>(roadsign_t::find_desc("one_way_sign"));
		ASSERT_NE(sign_kind, nullptr);
		// The expected shifts at the end follow from this value: 2 * 8 = 16 pixels to the right
		// and 8 pixels up.
		sign_kind->offset_left = 8;
		// A single tile, so that nothing of a neighbour covers the sign.
		for (const koord k : {koord(2, 2)}) {
			weg_t *w = weg_t::alloc(road_wt);
			w->set_desc(road);
			surface(k.x, k.y)->neuen_weg_bauen(w, ribi_t::eastwest, world->get_public_player());
		}
		const auto screen_of = [&](koord k) {
			return world->get_viewport()->get_screen_coord(world->lookup_surface(k)->get_pos());
		};
		// Draws the whole map and returns a copy of the screen, row by row, so that pixel (x, y)
		// is found at index y * 640 + x. The images are recalculated on every call because the
		// traffic side changes between calls, and the screen is cleared so that nothing of the
		// previous picture remains.
		const auto render = [&] {
			for (sint16 y = 0; y < 12; y++) {
				for (sint16 x = 0; x < 12; x++) {
					surface(x, y)->calc_image();
				}
			}
			fill_screen(0);
			for (sint16 y = 0; y < 12; y++) {
				for (sint16 x = 0; x < 12; x++) {
					const scr_coord at = screen_of(koord(x, y));
					surface(x, y)->display_if_visible(at.x, at.y, 64, 0, false);
				}
			}
			for (sint16 y = 0; y < 12; y++) {
				for (sint16 x = 0; x < 12; x++) {
					const scr_coord at = screen_of(koord(x, y));
					world->access(koord(x, y))->display_obj(at.x, at.y, 64, true, -128, 127, 0);
				}
			}
			std::vector<PIXVAL> shown;
			for (int y = 0; y < 480; y++) {
				for (int x = 0; x < 640; x++) {
					shown.push_back(pixel(x, y));
				}
			}
			return shown;
		};
		world->get_viewport()->metrics_updated();
		world->get_viewport()->change_world_position(koord3d(5, 5, 0));
		// The reference picture is taken with the road in place but before the sign exists.
		// Differences from it can then be put down to the sign.
		const std::vector<PIXVAL> without_signs = render();
		// The same sign at (2, 2) in right-hand traffic, then in left-hand traffic.
		roadsign_t *sign = new roadsign_t(nullptr, surface(2, 2)->get_pos(), ribi_t::east, sign_kind);
		surface(2, 2)->obj_add(sign);
		sign->set_dir(ribi_t::east);
		const std::string folder = VELU_PROGRAM_DIR "../test/ways/signs/";
		// The checks below expect the names velscr00 and velscr01, so the two snapshots need a
		// folder without older pictures.
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder + "screenshot");
		const auto shoot = [&] {
			const scoped_chdir_t in_folder(folder);
			return display_snapshot(0, 0, 640, 480);
		};
		const std::vector<PIXVAL> on_the_right = render();
		ASSERT_NE(sign->get_front_image(), IMG_EMPTY) << "on the right the sign stands in front";
		ASSERT_TRUE(shoot());
		// Only the setting changes here; the sign object stays the same. The render() that follows
		// recalculates its images, and the sign moves from the front image to the back one.
		world->get_settings().drive_left = true;
		const std::vector<PIXVAL> on_the_left = render();
		ASSERT_NE(sign->get_image(), IMG_EMPTY) << "on the left behind the way";
		ASSERT_TRUE(shoot());
		EXPECT_TRUE(std::filesystem::exists(folder + "screenshot/velscr00.bmp"));
		EXPECT_TRUE(std::filesystem::exists(folder + "screenshot/velscr01.bmp"));

		// Where a sign's pixels lie: the mean of the pixels near its tile that the sign changed.
		const auto sign_centre = [&](const std::vector<PIXVAL> &with_sign) {
			const scr_coord a = screen_of(koord(2, 2));
			sint64 sx = 0, sy = 0, n = 0;
			for (int dy = -96; dy < 64; dy++) {
				for (int dx = -32; dx < 96; dx++) {
					const int x = a.x + dx, y = a.y + dy;
					if (x >= 0 && y >= 0 && x < 640 && y < 480 &&
					    with_sign[y * 640 + x] != without_signs[y * 640 + x]) {
						sx += dx, sy += dy, n++;
					}
				}
			}
			return std::tuple(n, n ? double(sx) / n : 0.0, n ? double(sy) / n : 0.0);
		};
		const auto [right_count, right_x, right_y] = sign_centre(on_the_right);
		const auto [left_count, left_x, left_y] = sign_centre(on_the_left);
		ASSERT_GT(right_count, 0) << "the sign shows";
		ASSERT_GT(left_count, 0);
		EXPECT_EQ(left_count, right_count) << "the same image, uncovered";
		// Both pictures show the same number of sign pixels, so the mean moves exactly as far as
		// the image does. The tolerance only has to absorb floating point rounding.
		EXPECT_NEAR(left_x - right_x, 16, 0.01) << "moved by twice the left offset to the right";
		EXPECT_NEAR(left_y - right_y, -8, 0.01) << "and by the offset up";
		world.reset();
	});
}

} // namespace
