/*
 * Checks which image a ground picks from its slope, climate, height and water depth, and that
 * drawing puts this image on the screen. The first test sets up one tile per case, compares image
 * numbers, then draws the tiles and compares their middle pixels with expected images drawn
 * separately. The second sets the fixture's world up anew with 6 by 6 squares and draws it through
 * the viewport, grounds first and objects after. Both save a snapshot to a folder that they empty
 * beforehand.
 */
#include <gmock/gmock.h>

#include <filesystem>

#include "boden/fundament.h"
#include "boden/wasser.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/ground_fixture.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class GroundImageTest : public display_test_t {
protected:
	GroundImageTest() : display_test_t({640, 480})
	{
		settings_t sets = env_t::default_settings;
		sets.size_x = 8;
		sets.size_y = 4;
		sets.groundwater = -2;
		use_temperate_lowland(sets);
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
	}

	const test_grounds_t grounds;
	std::unique_ptr<karte_t> world;
};

TEST_F(GroundImageTest, ImagesFollowSlopeClimateSnowAndWater)
{
	ASSERT_NE(ground_desc_t::image_offset, IMG_EMPTY) << "the world composed the ground images";
	const sint8 snowline = world->get_snowline();
	const struct {
		koord pos;
		sint8 z;
		slope_t::type slope;
		climate cl;
		image_id expected;
	} cases[] = {
	    {{0, 0}, 0, slope_t::flat, temperate_climate, ground_desc_t::get_climate_tile(temperate_climate, 0)},
	    {{1, 0}, 0, slope_t::rising_north, temperate_climate,
	        ground_desc_t::get_climate_tile(temperate_climate, slope_t::rising_north)},
	    {{2, 0}, 1, slope_t::southwest, desert_climate, ground_desc_t::get_climate_tile(desert_climate, slope_t::southwest)},
	    {{3, 0}, 1, slope_t::flat, tropic_climate, ground_desc_t::get_climate_tile(tropic_climate, 0)},
	    {{4, 0}, snowline, slope_t::flat, temperate_climate, ground_desc_t::get_snow_tile(0)},
	    {{5, 0}, static_cast<sint8>(snowline - 1), slope_t::rising_east, rocky_climate,
	        ground_desc_t::get_climate_tile(rocky_climate, slope_t::rising_east)},
	    {{6, 0}, 2, 2 * slope_t::rising_south, arctic_climate,
	        ground_desc_t::get_climate_tile(arctic_climate, 2 * slope_t::rising_south)},
	};
	for (const auto &[pos, z, slope, cl, expected] : cases) {
		grund_t *gr = world->lookup_surface(pos);
		gr->set_hoehe(z);
		gr->set_grund_hang(slope);
		world->access(pos)->set_climate(cl);
		// Height, slope and climate must be in place by now, since the image is worked out from
		// them. At the snow line a flat tile turns to snow, while a slope one level below keeps
		// its climate tile.
		gr->calc_image();
		EXPECT_EQ(gr->get_image(), expected) << pos.get_str();
		EXPECT_NE(gr->get_image(), IMG_EMPTY);
	}

	// A foundation shows the flat land of its place.
	auto *foundation = new fundament_t(koord3d(7, 0, 0), slope_t::rising_north);
	// The foundation is built with a slope rising north, yet the tile of slope 0 is expected.
	world->access(koord(7, 0))->kartenboden_setzen(foundation, false);
	EXPECT_EQ(foundation->get_image(), ground_desc_t::get_climate_tile(temperate_climate, 0));

	// Water keeps its depth, clipped to the depth levels of the pak set.
	world->set_grid_hgt(koord(0, 2), -6);
	auto *deep = new wasser_t(koord3d(0, 2, 0));
	world->access(koord(0, 2))->kartenboden_setzen(deep, false);
	// The corner at -6 lies six below the water at 0, but the number stops at the deepest level.
	// It is a depth and not the id of a drawable image.
	EXPECT_EQ(deep->get_image(), image_id(ground_desc_t::water_depth_levels));
	world->set_grid_hgt(koord(1, 2), 1);
	auto *shallow = new wasser_t(koord3d(1, 2, 0));
	world->access(koord(1, 2))->kartenboden_setzen(shallow, false);
	EXPECT_EQ(shallow->get_image(), 0u) << "a corner above the water level gives depth 0";

	// Drawn in a row, each tile shows its image.
	fill_screen(0);
	// Steps of 80 pixels keep the 64 pixel wide tiles apart, so a sampled pixel belongs to one
	// tile only.
	for (size_t i = 0; i < std::size(cases); i++) {
		world->lookup_surface(cases[i].pos)->display_boden(static_cast<sint16>(i * 80), 40, 64, 0, false);
	}
	const std::string folder = VELU_PROGRAM_DIR "../test/ground_images/";
	// Without this, a picture left by an earlier run would satisfy the check for velscr00.bmp.
	std::filesystem::remove_all(folder);
	std::filesystem::create_directories(folder + "screenshot");
	{
		// The snapshot lands in the screenshot folder under the working directory, so the
		// directory changes for this scope alone.
		const scoped_chdir_t in_folder(folder);
		ASSERT_TRUE(display_snapshot(0, 0, 640, 160));
	}
	EXPECT_TRUE(std::filesystem::exists(folder + "screenshot/velscr00.bmp"));
	for (size_t i = 0; i < std::size(cases); i++) {
		const scr_coord_val x = static_cast<scr_coord_val>(i * 80);
		scr_coord_val ix, iy, w, h;
		display_get_image_offset(cases[i].expected, &ix, &iy, &w, &h);
		// An image may cover only a part of its tile, so the sample is the middle of the image's
		// own box.
		const PIXVAL centre = pixel(x + ix + w / 2, 40 + iy + h / 2);
		EXPECT_NE(centre, 0) << i;
		// The expected image is drawn once more at height 300, clear of the row at 40, and the
		// same spot in both must have the same colour.
		display_img_aux(cases[i].expected, x, 300, 0, true, false, 0);
		if (cases[i].z == snowline - 1 && cases[i].slope != slope_t::flat) {
			// Snow reaches down over the raised corners of a slope one level below the snow line.
			display_alpha(ground_desc_t::get_snow_tile(cases[i].slope), ground_desc_t::get_alpha_tile(cases[i].slope),
			    ALPHA_GREEN | ALPHA_BLUE, x, 300, 0, 0, true, false, 0);
		}
		EXPECT_EQ(centre, pixel(x + ix + w / 2, 300 + iy + h / 2)) << i;
	}
	EXPECT_NE(pixel(0 * 80 + 32, 88), pixel(3 * 80 + 32, 88)) << "temperate and desert differ";
}

} // namespace

namespace {

TEST_F(GroundImageTest, ASmallMapDrawsItsGroundsAndObjects)
{
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 6;
	use_temperate_lowland(sets);
	world->init(&sets, flat_grid(sets).data());
	for (sint16 x = 0; x < 6; x++) {
		// The whole of row 2 turns to desert, and the images are computed again after the climate
		// has changed.
		world->access(koord(x, 2))->set_climate(desert_climate);
		world->lookup_surface(koord(x, 2))->calc_image();
	}
	// An object with an image of its own on one tile: a small red block.
	const image_id block = add_image({{0x7C00, 0x7C00, 0x7C00, 0x7C00}, {0x7C00, 0x7C00, 0x7C00, 0x7C00}},
	    scr_coord{30, 40}, false);
	auto *marker = new test_obj_t(obj_t::gebaeude);
	marker->image = block;
	grund_t *marked = world->lookup_surface(koord(3, 3));
	marker->set_pos(marked->get_pos());
	marked->obj_add(marker);

	// The fixture's slope images are whole tiles, which as map-edge walls would cover the tiles behind them.
	const bool old_border = env_t::draw_earth_border;
	env_t::draw_earth_border = false;
	// The flag is shared by the whole program, and a failed ASSERT leaves the test early, so a
	// destructor puts the old value back on either way out.
	struct restore_t {
		bool value;
		~restore_t() { env_t::draw_earth_border = value; }
	} restore{old_border};
	// The offsets of 32 and 48 pixels used below fit 64 pixel tiles only, so another raster width
	// ends the test here.
	ASSERT_EQ(tile_raster_width, 64) << "the tiles of the fixture's grounds";
	world->get_viewport()->metrics_updated();
	world->get_viewport()->change_world_position(koord3d(3, 3, 0));
	fill_screen(0);
	const auto screen_of = [&](koord k) {
		return world->get_viewport()->get_screen_coord(world->lookup_surface(k)->get_pos());
	};
	// The grounds get a pass of their own before the objects; in a single pass the ground of a
	// nearer tile could be drawn over the block.
	for (sint16 y = 0; y < 6; y++) {
		for (sint16 x = 0; x < 6; x++) {
			const scr_coord at = screen_of(koord(x, y));
			world->lookup_surface(koord(x, y))->display_if_visible(at.x, at.y, 64, 0, false);
		}
	}
	for (sint16 y = 0; y < 6; y++) {
		for (sint16 x = 0; x < 6; x++) {
			const scr_coord at = screen_of(koord(x, y));
			world->access(koord(x, y))->display_obj(at.x, at.y, 64, true, -128, 127, 0);
		}
	}
	const std::string folder = VELU_PROGRAM_DIR "../test/world_map/";
	std::filesystem::remove_all(folder);
	std::filesystem::create_directories(folder + "screenshot");
	{
		const scoped_chdir_t in_folder(folder);
		// Taken before the comparison images are drawn, so the picture shows the map alone.
		ASSERT_TRUE(display_snapshot(0, 0, 640, 480));
	}
	EXPECT_TRUE(std::filesystem::exists(folder + "screenshot/velscr00.bmp"));

	const image_id flat = ground_desc_t::get_climate_tile(temperate_climate, 0);
	const image_id desert = ground_desc_t::get_climate_tile(desert_climate, 0);
	// The middle of a flat tile's diamond, in the lower half of its square.
	const auto centre_of = [&](koord k) {
		const scr_coord at = screen_of(k);
		return pixel(at.x + 32, at.y + 48);
	};
	// Draw the two textures and the block apart, below the map, and compare.
	display_img_aux(flat, 0, 400, 0, true, false, 0);
	display_img_aux(desert, 100, 400, 0, true, false, 0);
	display_img_aux(block, 200, 400, 0, true, false, 0);
	// The samples use the same offsets as on the map: 32 and 48 for the tiles, giving 448 at
	// height 400, and 31 and 40 for the block, which begins at 30 and 40 within its tile.
	const PIXVAL flat_pixel = pixel(32, 448), desert_pixel = pixel(132, 448), red = pixel(231, 440);
	ASSERT_NE(flat_pixel, desert_pixel);
	EXPECT_EQ(centre_of(koord(1, 1)), flat_pixel);
	// This square lies in the desert row, while the ones checked before and after it lie outside
	// and keep the temperate texture.
	EXPECT_EQ(centre_of(koord(4, 2)), desert_pixel);
	EXPECT_EQ(centre_of(koord(5, 5)), flat_pixel);
	const scr_coord at = screen_of(koord(3, 3));
	EXPECT_EQ(pixel(at.x + 31, at.y + 40), red) << "the object stands on its tile";
	// The neighbouring tile must not take the block's colour, so the object was drawn at its own
	// place only.
	EXPECT_NE(centre_of(koord(2, 3)), red);
}

} // namespace
