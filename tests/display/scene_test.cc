// Draws a scene with everything the renderer can do and leaves its screenshot in the build folder, as
// scene/screenshot/velscr00.bmp, to be looked at.
#include <filesystem>

#include "dataobj/environment.h"
#include "display/font.h"
#include "display/image_format.h"
#include "support/display_fixture.h"
#include "support/test_fonts.h"

namespace {

constexpr int LEFT = align_left | text_clip;

/// Just the letters of "HEX FONT 3X5".
constexpr const char *TINY_FONT = "0033:00E0206020E000\n0035:00E080C020C000\n0045:00E080C080E000\n0046:00E080C0808000\n"
                                  "0048:00A0A0E0A0A000\n004E:00C0A0A0A0A000\n004F:0040A0A0A04000\n0054:00E04040404000\n"
                                  "0058:00A0A040A0A000\n";

/// A house on a tile of grass, 64 pixels square. Walls and roof have the player's colours; the windows are lights.
PIXVAL house_pixel(int x, int y)
{
	// Distance from the vertical middle line: 0 at x = 31 and 32, growing to 31 at both edges,
	// which makes the outline symmetrical.
	const int from_middle = x < 32 ? 31 - x : x - 32;
	// Height above a base line that rises towards the sides, from y = 56 in the middle to y = 41
	// at the edges, as the front corner of a house does.
	const int above_base = 56 - from_middle / 2 - y;
	if (from_middle < 18 && above_base >= 0 && above_base < 20) {
		// Windows are 4 pixels wide and 7 high, repeating every 8 pixels outwards.
		const bool window = from_middle % 8 >= 3 && from_middle % 8 < 7 && above_base >= 8 && above_base < 15;
		return window ? LIGHT_CODE_BASE : PLAYER_CODE_BASE + (x < 32 ? 6 : 3);
	}
	// No width check is needed, as the two conditions close the roof by themselves. At distance 17
	// rows 27 and 28 remain; at 18 the roof would have to start at row 28 but end at row 27.
	if (above_base >= 20 && y >= 8 + from_middle * 9 / 8) {
		return PLAYER_CODE_BASE + SHADE_COUNT + (x < 32 ? 4 : 1) + above_base / 3 % 2;
	}
	// Packed with five bits per channel. Green alternates between 18 and 20 in patches of 4 by 2
	// pixels.
	const int grass = 8 << 10 | (18 + (x / 4 + y / 2) % 2 * 2) << 5 | 6;
	// A diamond around row 48, where it spans the full width; it ends at rows 33 and 63. The rest
	// of the square is transparent.
	return from_middle + 2 * abs(y - 48) < 32 ? grass : NONE;
}

// The drawing steps share one screen and one current font, so their order matters: draw_texts()
// ends by switching to the tiny font, after the captions and long texts that need the TrueType
// one.
class Scene : public display_test_t {
protected:
	~Scene() override { env_t::fontsize = old_font_size; }

	void draw_houses()
	{
		std::vector<pixels_t> rows(64, pixels_t(64));
		for (int i = 0; i < 64 * 64; i++) {
			rows[i / 64][i % 64] = house_pixel(i % 64, i / 64);
		}
		const image_id house = add_image(rows);
		display_set_base_raster_width(64);

		for (int level = 0, x = 10; level <= MAX_ZOOM_FACTOR; level++) {
			set_zoom_factor(level);
			// Subtracting the zoomed size puts the lower edge of each copy at y = 130, whatever
			// its zoom.
			display_img_aux(house, x, 130 - tile_raster_width, 0, true, true, 0);
			const std::string caption = std::to_string(tile_raster_width);
			display_text_proportional_len_clip_rgb(
			    x + tile_raster_width / 2, 134, caption.c_str(), align_center_h, black, true);
			x += tile_raster_width + 8;
		}

		// Without this the remaining houses would be drawn at the last zoom level of the loop.
		set_zoom_factor(ZOOM_NEUTRAL);
		for (int player = 0; player < 6; player++) {
			display_img_aux(house, 10 + 68 * player, 155, player * 2, true, true, 0);
		}
		display_rezoomed_img_blend(house, 418, 155, 0, TRANSPARENT50_FLAG, true, true, 0);
		display_rezoomed_img_blend(house, 486, 155, 0, TRANSPARENT50_FLAG | OUTLINE_FLAG | red, true, true, 0);
		display_day_night_shift(4);
		display_img_aux(house, 554, 155, 0, true, true, 0);
		// Back to daylight, so the night colours apply to the last house alone.
		display_day_night_shift(0);
	}

	void draw_texts()
	{
		display_multiline_text_rgb(10, 235, "TrueType: The quick brown fox jumps\nGrüße, Ελλάδα, Москва ☺ 日", black);
		display_outline_proportional_rgb(10, 275, white, black, "Outlined", true);
		display_shadow_proportional_rgb(90, 275, white, black, "Shadowed", true);
		const char *const label = "Central Station";
		display_ddd_proportional_clip(190, 281, display_calc_proportional_string_len_width(label) + 7, 0,
		    color_idx_to_rgb(29), black, label, true);

		// Three rows, one for each alignment, with a text that fits and one that must be shortened
		// side by side.
		scr_rect field(330, 232, 140, 20);
		for (const int align : {align_left, align_center_h, align_right}) {
			for (const char *text : {"It fits", "This text is far too long to fit"}) {
				display_ddd_box_clip_rgb(field.x - 2, field.y, field.w + 4, field.h, black, white);
				display_proportional_ellipsis_rgb(field, text, align | align_center_v, black, true);
				field.x += 155;
			}
			field.x = 330;
			field.y += 23;
		}

		// The fill covers the whole screen but may paint only this 100 by 8 area. The text starts
		// 4 pixels left of it and 6 above, so it is cut there as well.
		display_push_clip_wh(124, 305, 100, 8);
		display_fillbox_wh_clip_rgb(0, 0, 640, 480, white, true);
		display_text_proportional_len_clip_rgb(120, 299, "Clipped on every side", LEFT, red, true);
		display_pop_clip_wh();

		// A failed assertion leaves only this method; the test itself goes on with the primitives.
		ASSERT_NE(display_load_font(folder.write("tiny.hex", TINY_FONT).c_str()), 0);
		display_text_proportional_len_clip_rgb(10, 305, "HEX FONT 3X5", LEFT, black, true);
	}

	void draw_primitives()
	{
		// Eight colours to a column: index 17 goes to column 2, row 1, at x = 24 and y = 345.
		for (int index = 0; index < SPECIAL_COLOR_COUNT; index++) {
			display_fillbox_wh_rgb(10 + index / 8 * 7, 335 + index % 8 * 10, 7, 10, color_idx_to_rgb(index), true);
		}
		// Opacity rises from 0 to 100 percent in steps of ten.
		for (int step = 0; step <= 10; step++) {
			display_blend_wh_rgb(10 + step * 18, 400, 18, 60, black, step * 10);
		}
		// Step 0 covers the degenerate cases: a vertical line, a circle of radius 0 and a curve
		// whose control offsets are zero.
		for (int step = 0; step <= 6; step++) {
			display_direct_line_rgb(225, 460, 225 + step * 15, 335 + step * step * 3, black);
			display_circle_rgb(385, 400, step * 9, red);
			draw_bezier_rgb(540, 345, 630, 455, step * 25, 0, -step * 25, 0, step % 2 ? red : black, 0, 0);
		}
		display_direct_line_dotted_rgb(225, 468, 630, 468, 5, 3, black);
		display_filled_circle_rgb(487, 400, 38, white);
	}

	const uint8 old_font_size = env_t::fontsize;
	const PIXVAL black = color_idx_to_rgb(COL_BLACK);
	const PIXVAL white = color_idx_to_rgb(COL_WHITE);
	const PIXVAL red = RGB565.pack(28, 0, 0);
};

TEST_F(Scene, ScreenshotShowsTheScene)
{
	env_t::fontsize = 13;
	ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
	fill_screen(color_idx_to_rgb(COL_LIGHT_GREY));
	draw_houses();
	draw_texts();
	draw_primitives();

	const std::string scene_folder = VELU_PROGRAM_DIR "../scene/";
	// Old screenshots must go first, as the file is read back under the fixed number 00.
	std::filesystem::remove_all(scene_folder);
	std::filesystem::create_directories(scene_folder + "screenshot");
	// The screenshot's path is relative to the working directory, both for writing and for reading
	// back.
	const scoped_chdir_t in_scene_folder(scene_folder);
	ASSERT_TRUE(display_snapshot(0, 0, 640, 480));

	// After the header come the rows from the bottom up, each pixel as blue, green and red.
	constexpr size_t HEADER_SIZE = 54;
	const std::string file = read_file("screenshot/velscr00.bmp");
	// A row takes 640 * 3 = 1920 bytes, a multiple of four, so the BMP format adds no padding and
	// pixels can be addressed without gaps.
	ASSERT_EQ(file.size(), HEADER_SIZE + 640 * 480 * 3);
	for (int i = 0; i < 640 * 480; i++) {
		const auto *bgr = reinterpret_cast<const uint8 *>(&file[HEADER_SIZE + i * 3]);
		// Dropping the low bits returns each channel to 5, 6 and 5 bits. Pixel 0 of the file is
		// compared with screen row 479, pixel 640 with row 478.
		ASSERT_EQ(RGB565.pack(bgr[2] >> 3, bgr[1] >> 2, bgr[0] >> 3), pixel(i % 640, 479 - i / 640)) << i;
	}
}

} // namespace
