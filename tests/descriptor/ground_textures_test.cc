/*
 * Composes ground tiles from small light, mask and texture images and checks the pixels, image
 * numbers, screen drawing and log lines that come out. The first tests call the composing
 * functions directly on hand-made images; most later ones set up test_grounds_t or load the built
 * pak set, call init_ground_textures and then ask ground_desc_t for tiles by slope, climate or
 * corner set. ground_desc_t and env_t hold static state that outlives a test, so changed settings
 * are put back when the guarding objects leave scope, and the order of declarations matters. Two
 * tests also draw a field of tiles and save a screenshot.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "dataobj/environment.h"
#include "descriptor/ground_textures.h"
#include "descriptor/reader/obj_reader.h"
#include "descriptor/writer/image_encoder.h"
#include "display/image_format.h"
#include "display/velgraph16.h"
#include "display/velgraph16_images.h"
#include "support/display_fixture.h"
#include "support/ground_fixture.h"
#include "support/test_support.h"

namespace {

// Pixel codes hold five bits per channel with red on top, and the shift binds tighter than the
// mask. For 20 << 10 | 10 << 5 | 2 the three helpers give 20, 10 and 2; bit 15 falls away.
constexpr PIXVAL red(PIXVAL code)
{
	return code >> 10 & 31;
}
constexpr PIXVAL green(PIXVAL code)
{
	return code >> 5 & 31;
}
constexpr PIXVAL blue(PIXVAL code)
{
	return code & 31;
}

/// The pixel code of image data at a position of its box, or CLEAR_PIXEL.
PIXVAL pixel_at(const PIXVAL *data, sint32 x, sint32 y)
{
	// Stays CLEAR_PIXEL when no run covers the column, so a gap and a column past the last run
	// read the same.
	PIXVAL found = CLEAR_PIXEL;
	// Nothing here compares y with the height, so callers must pass a row that the image has.
	const PIXVAL *line = skip_image_lines(data, y);
	for_each_run(line, [&](int column, const PIXVAL *codes, int count) {
		// The run starts at column, so three codes at column 4 cover 4 to 6 and x = 5 reads
		// codes[1].
		if (x >= column && x < column + count) {
			found = codes[x - column];
		}
	});
	return found;
}

PIXVAL pixel_at(const image_t &image, sint32 x, sint32 y)
{
	return pixel_at(image.data, x, y);
}

/// A registered image's pixel.
PIXVAL pixel_at(image_id n, sint32 x, sint32 y)
{
	return pixel_at(find_image(n)->base_data, x, y);
}

std::unique_ptr<image_t> full_square(int size, PIXVAL color)
{
	return encode_image(std::vector<PIXVAL>(size * size, color), size);
}

/// Restores what composing changes in the user settings.
struct saved_settings_t {
	// Read when the object is made, so a test declares it before anything that changes the
	// setting; declared first, it is also destroyed last.
	uint32 water_animation = env_t::water_animation;
	~saved_settings_t() { env_t::water_animation = water_animation; }
};

} // namespace

TEST(GroundTextures, TexturedTileCopiesOrShades)
{
	// A light image of one row: 0, 16 (neutral), 8 (half) and 31 (clamped) in all channels, below row 1 of a 4-wide
	// texture two rows high that starts at row 0.
	const auto light = encode_image(std::vector<PIXVAL>{0, 16 * 0x421, 8 * 0x421, 31 * 0x421}, 4);
	light->y = 1;
	const PIXVAL color = 20 << 10 | 10 << 5 | 2;
	auto texture = full_square(4, 0);
	// A full row of four takes 7 words: gap 0, count 4, four codes and the closing 0. So 7 + 2 is
	// the first code of row 1, the row that the light was moved to, and the other rows stay 0.
	std::fill_n(texture->data + 7 + 2, 4, color);

	const auto copied = create_textured_tile(light.get(), *texture, true);
	const auto shaded = create_textured_tile(light.get(), *texture, false);
	// Shading multiplies each channel by light / 16 and rounds down: light 8 turns 20, 10, 2 into
	// 10, 5, 1, and light 31 gives 38, 19, 3 with 38 clamped to 31. A light pixel of 0 stays 0
	// even when copying.
	const struct {
		int column;
		PIXVAL copy, shade;
	} cases[] = {{0, 0, 0}, {1, color, color}, {2, color, 10 << 10 | 5 << 5 | 1}, {3, color, 31 << 10 | 19 << 5 | 3}};
	for (const auto &[column, copy, shade] : cases) {
		EXPECT_EQ(pixel_at(*copied, column, 0), copy) << column;
		EXPECT_EQ(pixel_at(*shaded, column, 0), shade) << column;
	}
	// The result keeps the runs of the light image, so the number of words does not change.
	EXPECT_EQ(copied->len, light->len);
	// Without a light image the result is an image one pixel wide, not null.
	EXPECT_EQ(create_textured_tile(nullptr, *texture, true)->w, 1);
}

TEST(GroundTextures, WaterTextureRepeatsAcrossTiles)
{
	const auto reference = full_square(8, 1);
	// The dot covers columns 2 and 3 of row 1. Half of 8 is 4 columns and a quarter is 2 rows, so
	// one copy lies at columns 6 and 7 of row 3, while a copy two rows higher would need row -1.
	auto dot = encode_image(std::vector<PIXVAL>{5, 5}, 2);
	dot->x = 2;
	dot->y = 1;
	const auto texture = create_texture_from_tile(*reference, dot.get());
	std::string picture;
	for (int y = 0; y < 8; y++) {
		for (int x = 0; x < 8; x++) {
			picture += pixel_at(*texture, x, y) == 5 ? '#' : '.';
		}
		picture += '|';
	}
	// Half a tile to either side and a quarter up or down; copies above row 0 fall away.
	EXPECT_EQ(picture, "........|..##....|........|......##|........|........|........|........|");
	EXPECT_EQ(create_texture_from_tile(*reference, nullptr)->w, 1);
	// A texture one pixel wide is treated like a missing one.
	EXPECT_EQ(create_texture_from_tile(*reference, full_square(1, 3).get())->w, 1);
}

TEST(GroundTextures, AlphaTileMapsTheCornersOfTheMask)
{
	const saved_settings_t saved;
	// saved_settings_t covers the water animation alone, so the height step is kept by hand.
	const sint8 old_step = env_t::pak_tile_height_step;
	env_t::pak_tile_height_step = 16;
	const auto light = test_grounds_t::light_image(slope_t::flat);
	const auto mask = encode_image(
	    [] {
		    std::vector<PIXVAL> pixels(64 * 64);
		    for (int i = 0; i < 64 * 64; i++) {
			    // Halving brings 64 columns and rows into the 0 to 31 of a channel: columns 0 and
			    // 1 give red 0, columns 62 and 63 give red 31.
			    pixels[i] = PIXVAL((i % 64 / 2) << 10 | (i / 64 / 2) << 5);
		    }
		    return pixels;
	    }(),
	    64);
	const auto alpha = create_alpha_tile(light.get(), slope_t::flat, mask.get());
	// Put back before the first ASSERT, because a failed one returns at once and would leave the
	// step changed for later tests.
	env_t::pak_tile_height_step = old_step;

	// The flat tile spans rows 32 to 63; its west corner is at row 48. Red is the mask's column, green its row.
	const struct {
		const char *corner;
		sint32 x, y;
		PIXVAL red, green;
	} cases[] = {{"west", 0, 16, 0, 0}, {"north", 32, 1, 31, 0}, {"south", 32, 30, 0, 31}, {"east", 63, 16, 31, 31}};
	// The y values count within the tile's box, so 16 is row 48 less 32. The colours are bound as
	// r and g because the names red and green would hide the functions called below.
	for (const auto &[corner, x, y, r, g] : cases) {
		const PIXVAL code = pixel_at(*alpha, x, y);
		ASSERT_NE(code, CLEAR_PIXEL) << corner;
		EXPECT_EQ(code & 0x8000, 0) << corner;
		EXPECT_NEAR(red(code), r, 2) << corner;
		EXPECT_NEAR(green(code), g, 2) << corner;
	}
	EXPECT_EQ(create_alpha_tile(light.get(), 0, nullptr)->w, 1);
	EXPECT_EQ(create_alpha_tile(light.get(), 0, full_square(1, 1).get())->w, 1);
}

namespace {

// Reads the numbering that the last init_ground_textures left, so that call must come first. The
// entry 255 means no images. Slopes come out in ascending order with 80 last, and callers that
// want tiles drop that one.
std::vector<int> slopes_with_images()
{
	std::vector<int> slopes;
	for (int s = 0; s <= slope_t::max_number; s++) {
		if (ground_desc_t::doubleslope_to_imgnr[s] != 255) {
			slopes.push_back(s);
		}
	}
	return slopes;
}

} // namespace

TEST(GroundTextures, SlopesWithoutDoubleHeightsAreNumberedInOrder)
{
	const saved_settings_t saved;
	const test_grounds_t grounds({.double_heights = false});
	ground_desc_t::init_ground_textures(nullptr);
	EXPECT_FALSE(ground_desc_t::double_grounds);
	// Before the closing 80 these are the sums of 1, 3, 9 and 27 with each used at most once,
	// including the empty sum 0 and without 40, the sum of all four: 15 slopes, and 16 with slope
	// 80.
	EXPECT_EQ(slopes_with_images(), (std::vector<int>{0, 1, 3, 4, 9, 10, 12, 13, 27, 28, 30, 31, 36, 37, 39, 80}));
	for (int s = 1; s < 80; s++) {
		if (slope_t::flags[s] & (slope_t::all_up | slope_t::doubles)) {
			EXPECT_EQ(ground_desc_t::doubleslope_to_imgnr[s], 255) << s;
		}
	}
	for (int n = 0; n < 16; n++) {
		EXPECT_EQ(ground_desc_t::doubleslope_to_imgnr[slopes_with_images()[n]], n);
	}
}

TEST(GroundTextures, AMissingDoubleLightImageTurnsDoubleHeightsOff)
{
	const saved_settings_t saved;
	{
		// The braces end the life of this pak set before the complete one is made.
		const test_grounds_t grounds({.missing_light_list = 47});
		ground_desc_t::init_ground_textures(nullptr);
		EXPECT_FALSE(ground_desc_t::double_grounds);
		// A second world of the same run keeps them off.
		ground_desc_t::init_ground_textures(nullptr);
		EXPECT_FALSE(ground_desc_t::double_grounds);
	}
	const test_grounds_t grounds;
	ground_desc_t::init_ground_textures(nullptr);
	EXPECT_TRUE(ground_desc_t::double_grounds) << "a new pak set starts afresh";
}

TEST(GroundTextures, LookupsFollowTheNumbering)
{
	const saved_settings_t saved;
	const test_grounds_t grounds;
	ground_desc_t::init_ground_textures(nullptr);
	ASSERT_TRUE(ground_desc_t::double_grounds);
	EXPECT_EQ(ground_desc_t::water_animation_stages, 4);
	EXPECT_EQ(ground_desc_t::water_depth_levels, 2);

	const std::vector<int> slopes = slopes_with_images();
	const int land_slopes = int(slopes.size()) - 1; // slope 80 has a number but no tiles
	int alphas = 0, beaches = 0;
	for (int s = 0; s < 80; s++) {
		alphas += s > 0 && ground_desc_t::get_alpha_tile(s) != IMG_EMPTY;
		for (uint8 c = 1; c <= 15; c++) {
			beaches += ground_desc_t::get_beach_tile(s, c) != IMG_EMPTY;
			// A transition by corner set exists for exactly the slopes that have a number. Beaches
			// may be missing for some pairs, so they are counted instead.
			EXPECT_EQ(ground_desc_t::get_alpha_tile(s, c) != IMG_EMPTY, ground_desc_t::doubleslope_to_imgnr[s] != 255);
		}
	}
	EXPECT_EQ(alphas, land_slopes - 1);
	// Each land slope has 12 tiles, 4 water stages and 8 for seven climates and snow. Then come
	// one transition per sloping tile, 15 corner sets per slope and the beaches found. Counting
	// from image_offset leaves out images registered earlier.
	EXPECT_EQ(get_image_count() - ground_desc_t::image_offset,
	    uint32((4 + 8) * land_slopes + alphas + land_slopes * 15 + beaches));

	const slope_t::type second = slope_t::type(slopes[2]);
	// Water tiles are numbered slope by slope with the stages of a slope together: slopes[2] has
	// number 2, so stage 3 is at 2 * 4 + 3 = 11.
	EXPECT_EQ(ground_desc_t::get_water_tile(second, 3), ground_desc_t::image_offset + 11);
	EXPECT_EQ(ground_desc_t::get_climate_tile(water_climate, 4), ground_desc_t::get_climate_tile(desert_climate, 4));
	EXPECT_NE(ground_desc_t::get_climate_tile(arctic_climate, 4), ground_desc_t::get_snow_tile(4));
	// Climates lie in blocks of land_slopes images, with tropic right after desert.
	EXPECT_EQ(ground_desc_t::get_climate_tile(tropic_climate, 0),
	    ground_desc_t::get_climate_tile(desert_climate, 0) + land_slopes);
	EXPECT_STREQ(ground_desc_t::get_climate_name_from_bit(mediterran_climate), "mediterran");
	EXPECT_EQ(ground_desc_t::get_climate_name_from_bit(MAX_CLIMATES), nullptr);

	const image_id depth0 = ground_desc_t::sea->get_images().get_image_id(0, 0);
	const image_id depth2 = ground_desc_t::sea->get_images().get_image_id(2, 0);
	const struct {
		sint8 z;
		slope_t::type slope;
		climate cl;
		image_id expected;
	} tiles[] = {
	    {2, slope_t::flat, temperate_climate, depth0},
	    {2, slope_t::southwest, temperate_climate, ground_desc_t::get_climate_tile(temperate_climate, 1)},
	    {1, slope_t::southwest, temperate_climate, ground_desc_t::sea->get_images().get_image_id(1, 0)},
	    {-5, slope_t::flat, desert_climate, depth2},
	    {9, slope_t::flat, tropic_climate, ground_desc_t::get_snow_tile(0)},
	    {3, slope_t::flat, water_climate, ground_desc_t::get_climate_tile(desert_climate, 0)},
	    {3, slope_t::flat, desert_climate, ground_desc_t::get_climate_tile(desert_climate, 0)},
	    {3, slope_t::flat, rocky_climate, ground_desc_t::get_climate_tile(rocky_climate, 0)},
	};
	// The 2 is the water height and the 9 the snow height. Flat ground at 2 is water, while a
	// slope at 2 rises out of it as land; a slope at 1 is water of depth 1. Height -5 would be
	// depth 7 but is held at the deepest image, 2. At height 9 snow replaces the climate.
	for (const auto &[z, slope, cl, expected] : tiles) {
		EXPECT_EQ(ground_desc_t::get_ground_tile(z, slope, 2, 9, cl), expected) << int(z) << " " << int(slope);
	}
}

TEST(GroundTextures, CornerSetFifteenUsesTheMasksOfTheFullSlope)
{
	const saved_settings_t saved;
	const test_grounds_t grounds;
	ground_desc_t::init_ground_textures(nullptr);
	// Blue tells the mask list: SlopeTrans k is k, ShoreTrans k is 16 + k. Corner set 1 is the south-west corner.
	const struct {
		uint8 corners;
		PIXVAL land, shore;
	} cases[] = {{15, 14, 16 + 11}, {1, 2, 16 + 1}, {14, 1, 16 + 2}, {5, 3, 16 + 3}};
	for (const auto &[corners, land, shore] : cases) {
		EXPECT_EQ(blue(pixel_at(ground_desc_t::get_alpha_tile(0, corners), 32, 16)), land) << int(corners);
		const image_id beach = ground_desc_t::get_beach_tile(0, corners);
		if (shore == 255) {
			EXPECT_EQ(beach, IMG_EMPTY) << int(corners);
		}
		else {
			EXPECT_EQ(blue(pixel_at(beach, 32, 16)), shore) << int(corners);
		}
	}
	// The form with one argument picks the mask by slope instead of corner set; northwest takes
	// SlopeTrans 2, as corner set 1 does on flat ground.
	EXPECT_EQ(blue(pixel_at(ground_desc_t::get_alpha_tile(slope_t::northwest), 32, 16)), 2);
}

TEST(GroundTextures, ASingleWaterStageSwitchesTheAnimationOff)
{
	const saved_settings_t saved;
	// Set after saved took its copy, so the old value comes back at the end.
	env_t::water_animation = 250;
	{
		const test_grounds_t grounds({.water_stages = 4});
		// Making the grounds already decides this, without init_ground_textures: four stages leave
		// the setting alone, one stage sets it to 0.
		EXPECT_EQ(env_t::water_animation, 250u);
	}
	const test_grounds_t grounds({.water_stages = 1});
	EXPECT_EQ(env_t::water_animation, 0u);
	EXPECT_EQ(ground_desc_t::water_animation_stages, 1);
}

TEST(GroundTextures, RegisteringAndCompletionLogWhatTheyFound)
{
	const saved_settings_t saved;
	// Must exist before the grounds, because registering them writes most of the lines looked for
	// below.
	const log_capture_t log(log_t::LEVEL_MESSAGE);
	const test_grounds_t grounds({.water_stages = 2});
	// A second registering of the same object brings the "already defined" line for Water but not
	// for Outside.
	ground_desc_t::register_desc(ground_desc_t::sea);
	ground_desc_t::successfully_loaded();
	const std::string text = log.text();
	const std::string width = std::to_string(ground_desc_t::outside->get_images().get_image(0, 0)->w);
	const struct {
		std::string line;
		bool logged;
	} cases[] = {
	    {"register_desc():\tsetting raster width to " + width + "\n", true},
	    {"register_desc():\timage(0,0)=", true},
	    {"register_desc():\timage(0,1)=", true},
	    {"register_desc():\timage(0,2)=", false},
	    {"Notice: obj Water already defined", true},
	    {"Notice: obj Outside already defined", false},
	    {"ground_desc_t::successfully_loaded():\tboden\n", true},
	};
	for (const auto &[line, logged] : cases) {
		EXPECT_EQ(text.find(line) != std::string::npos, logged) << line << "\n" << text;
	}
}

namespace {

class GroundField : public display_test_t {
protected:
	GroundField() : display_test_t({1280, 1024}) {}

	// Declared before grounds, so it takes its copy first and restores it after the grounds are
	// gone.
	const saved_settings_t saved;
	const test_grounds_t grounds;
};

} // namespace

TEST_F(GroundField, EverySlopeAndClimateIsDrawnAndSaved)
{
	ground_desc_t::init_ground_textures(nullptr);
	const std::vector<int> slopes = [] {
		std::vector<int> list = slopes_with_images();
		list.pop_back(); // slope 80 has no tiles
		return list;
	}();
	fill_screen(0);
	const auto tile_at = [](int column, int row) { return scr_coord{column * 64, row * 80}; };
	// Rows 0 to 2: every slope of the temperate climate. Then one row per kind: water, climates 1 to 7, snow.
	for (size_t i = 0; i < slopes.size(); i++) {
		const scr_coord at = tile_at(int(i % 20), int(i / 20));
		display_img_aux(ground_desc_t::get_climate_tile(temperate_climate, slopes[i]), at.x, at.y, 0, true, false, 0);
	}
	for (int kind = 0; kind < 9; kind++) {
		for (int column = 0; column < 20; column++) {
			// Spreads 20 samples evenly over the list. Column 0 gets slopes[0], the flat tile,
			// which the checks at the end rely on.
			const slope_t::type s = slope_t::type(slopes[column * slopes.size() / 20]);
			const image_id n = kind == 0 ? ground_desc_t::get_water_tile(s, 0)
			    : kind == 8              ? ground_desc_t::get_snow_tile(s)
			                             : ground_desc_t::get_climate_tile(climate(kind), s);
			const scr_coord at = tile_at(column, 3 + kind);
			display_img_aux(n, at.x, at.y, 0, true, false, 0);
		}
	}

	const std::string folder = VELU_PROGRAM_DIR "../test/ground_textures/";
	// A screenshot left from an earlier run would let the check for velscr00.bmp pass without a
	// new one.
	std::filesystem::remove_all(folder + "screenshot"); // pakset/ beside it belongs to another test
	std::filesystem::create_directories(folder + "screenshot");
	{
		const scoped_chdir_t in_folder(folder);
		ASSERT_TRUE(display_snapshot(0, 0, 1280, 1024));
	}
	EXPECT_TRUE(std::filesystem::exists(folder + "screenshot/velscr00.bmp"));

	// The centre of a flat tile shows its texture unchanged; draw each texture beside the field to compare.
	const image_array_t &textures = ground_texture_sources().climate_texture->get_images();
	for (int kind = 0; kind < 9; kind++) {
		const scr_coord at = tile_at(0, 3 + kind);
		// The diamond of a flat tile covers rows 32 to 63, so its centre lies 32 to the right and
		// 48 down.
		const PIXVAL tile_centre = pixel(at.x + 32, at.y + 48);
		const uint8 list = kind == 8 ? 7 : kind;
		// The twelve rows end at 12 * 80 = 960, so the texture lands on free space below them,
		// each kind over the one before.
		display_img_aux(textures.get_image_id(list, 0), 1200, 960, 0, true, false, 0);
		EXPECT_EQ(tile_centre, pixel(1232, 970)) << "kind " << kind;
		EXPECT_NE(tile_centre, 0) << "kind " << kind;
	}
	// Snow and the arctic climate share a texture and look the same.
	EXPECT_EQ(pixel(tile_at(0, 11).x + 32, tile_at(0, 11).y + 48), pixel(tile_at(0, 10).x + 32, tile_at(0, 10).y + 48));
	// The light of the fixture falls from the west, and the corners outside the tile stay clear.
	const scr_coord flat = tile_at(0, 0);
	EXPECT_NE(pixel(flat.x + 4, flat.y + 48), pixel(flat.x + 60, flat.y + 48));
	EXPECT_EQ(pixel(flat.x + 2, flat.y + 34), 0);
	EXPECT_EQ(pixel(flat.x + 62, flat.y + 62), 0);
}

TEST_F(GroundField, ANewWorldKeepsImagesRegisteredAfterTheGrounds)
{
	ground_desc_t::init_ground_textures(nullptr);
	const image_id old_flat = ground_desc_t::get_climate_tile(temperate_climate, 0);
	const image_id theme = add_image({{3, 3, 3, 3}});
	const image_id others = add_image({{4, 4}});

	ground_desc_t::init_ground_textures(nullptr);
	// The later images keep their numbers, so the new grounds start behind them and the old tiles
	// stay registered as empty images.
	EXPECT_EQ(ground_desc_t::image_offset, others + 1);
	scr_coord_val x, y, w, h;
	display_get_base_image_offset(theme, &x, &y, &w, &h);
	EXPECT_EQ(w, 4);
	display_get_base_image_offset(old_flat, &x, &y, &w, &h);
	EXPECT_EQ(h, 0) << "the old tile is empty";

	fill_screen(0);
	display_img_aux(theme, 10, 10, 0, true, false, 0);
	display_img_aux(old_flat, 100, 100, 0, true, false, 0);
	// The theme image is one row of equal codes, so its columns 2 and 3 must show the same colour
	// while its data still hold 3.
	EXPECT_EQ(pixel(12, 10), pixel_at(find_image(theme)->base_data, 2, 0) == 3 ? pixel(13, 10) : 1);
	EXPECT_NE(pixel(12, 10), 0);
	EXPECT_EQ(pixels({90, 90, 80, 80}), pixels_t(80 * 80, 0));

	// Without images after them, the next world takes the same numbers again.
	const image_id offset = ground_desc_t::image_offset;
	ground_desc_t::init_ground_textures(nullptr);
	EXPECT_EQ(ground_desc_t::image_offset, offset);
}

namespace {

/// The default pak set that the build makes, composed into the images of a world.
class DefaultPaksetGrounds : public display_test_t {
protected:
	DefaultPaksetGrounds() : display_test_t({1280, 1024}) {}
	~DefaultPaksetGrounds() override
	{
		// This body runs before the members and the base class are destroyed, so the objects are
		// unloaded while the display still exists.
		obj_reader_t::unload_all();
		env_t::pak_tile_height_step = old_height_step;
	}

	const saved_settings_t saved;
	const sint8 old_height_step = env_t::pak_tile_height_step;
};

} // namespace

TEST_F(DefaultPaksetGrounds, ComposeForEverySlopeClimateAndTransition)
{
	const std::string pakset = VELU_PROGRAM_DIR "velpak64/";
	if (!std::filesystem::exists(pakset + "ground.Outside.pak")) {
		GTEST_SKIP() << "the default pak set is not built";
	}
	// The destructor of the fixture puts the step back, also when an ASSERT ends the test early.
	env_t::pak_tile_height_step = 16;
	ASSERT_TRUE(obj_reader_t::load(pakset.c_str(), ""));
	ASSERT_TRUE(obj_reader_t::finish_loading());
	ground_desc_t::init_ground_textures(nullptr);
	EXPECT_TRUE(ground_desc_t::double_grounds);

	fill_screen(0);
	std::vector<int> slopes = slopes_with_images();
	slopes.pop_back();
	// Read after loading, because registering the grounds sets the raster width.
	const int width = base_tile_raster_width;
	const auto tile_at = [width](int column, int row) { return scr_coord{column * width, 40 + row * width}; };
	// Rows 0 to 2: every slope in the temperate climate, then per slope the land of its corner set 5 over water.
	for (size_t i = 0; i < slopes.size(); i++) {
		const scr_coord at = tile_at(int(i % 20), int(i / 20));
		const slope_t::type s = slope_t::type(slopes[i]);
		display_img_aux(ground_desc_t::get_climate_tile(temperate_climate, s), at.x, at.y, 0, true, false, 0);
		const scr_coord below = tile_at(int(i % 20), 3 + int(i / 20));
		display_img_aux(ground_desc_t::get_water_tile(s, 0), below.x, below.y, 0, true, false, 0);
		// The beach tile serves as the mask that lays the land over the water tile just drawn at
		// the same place.
		display_alpha(ground_desc_t::get_climate_tile(temperate_climate, s), ground_desc_t::get_beach_tile(s, 5),
		    ALPHA_RED | ALPHA_GREEN | ALPHA_BLUE, below.x, below.y, 0, 0, true, false, 0);
	}
	// Then a row per kind: water, the seven climates and snow, each on four slopes.
	const slope_t::type shown[] = {slope_t::flat, slope_t::rising_north, slope_t::northeast, 2 * slope_t::rising_west};
	for (int kind = 0; kind < 9; kind++) {
		for (int i = 0; i < 4; i++) {
			const image_id n = kind == 0 ? ground_desc_t::get_water_tile(shown[i], 0)
			    : kind == 8              ? ground_desc_t::get_snow_tile(shown[i])
			                             : ground_desc_t::get_climate_tile(climate(kind), shown[i]);
			// A kind takes two columns and the rows 6 and 8: i = 0 and 1 fill the first column, 2
			// and 3 the second. From kind 5 on everything moves one column right, so kind 4 ends
			// at column 9 and kind 5 starts at 11.
			const scr_coord at = tile_at(kind * 2 + i / 2 + (kind >= 5), 6 + i % 2 * 2);
			display_img_aux(n, at.x, at.y, 0, true, false, 0);
		}
	}
	const std::string folder = VELU_PROGRAM_DIR "../test/ground_textures/pakset/";
	std::filesystem::remove_all(folder);
	std::filesystem::create_directories(folder + "screenshot");
	{
		const scoped_chdir_t in_folder(folder);
		ASSERT_TRUE(display_snapshot(0, 0, 1280, 1024));
	}

	// The centre of every flat land tile is drawn, and the climates differ from one another.
	std::set<PIXVAL> centres;
	for (int kind = 1; kind < 9; kind++) {
		// The formula from above with i = 0, the flat tile; both must change together.
		const scr_coord at = tile_at(kind * 2 + (kind >= 5), 6);
		const PIXVAL centre = pixel(at.x + width / 2, at.y + width * 3 / 4);
		EXPECT_NE(centre, 0) << "kind " << kind;
		centres.insert(centre);
	}
	// Eight centres go in and the set merges equal ones, so one pair, such as arctic and snow, may
	// match.
	EXPECT_GE(centres.size(), 7u);
}
