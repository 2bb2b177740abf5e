/*
 * Checks boxes, lines, circles, blending and scrolling on a 64 by 48 screen. Shapes are compared
 * with small text pictures. For clipping, a primitive is drawn once over the whole screen and cut
 * by computation, then drawn again inside clip rectangles; the pixels that should remain are
 * marked one by one to obtain the expected dirty rectangles. Blending and scrolling are compared
 * with tables of channel values and of moved pixel ranges.
 */
#include <functional>
#include <numeric>

#include "support/display_fixture.h"
#include "support/screen_picture.h"

namespace {

using rects_t = std::vector<scr_rect>;

class Primitives : public display_test_t {
protected:
	Primitives() : display_test_t({64, 48}) {}
};

TEST_F(Primitives, Shapes)
{
	const PIXVAL array[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
	// The first case ends with clip bounds whose far sides are excluded, leaving columns 1 and 2
	// of row 1. A height of INT32_MAX would overflow if it were added to y = 1 before clipping.
	// Negative sizes draw nothing.
	const struct {
		std::function<void()> draw;
		std::string picture;
	} cases[] = {
	    {[] { display_fb_internal(0, 0, 9, 9, 1, false, 1, 3, 1, 2); }, "....|.11.|....|"},
	    {[] { display_fillbox_wh_rgb(-2, 1, 4, INT32_MAX, 1, false); }, "...|11.|11.|"},
	    {[] { display_fillbox_wh_rgb(2, 2, -2, -2, 1, false); }, "...|...|...|"},
	    {[] { display_vline_wh_rgb(1, -1, 3, 1, false); }, ".1.|.1.|...|"},
	    {[] { display_ddd_box_rgb(0, 0, 4, 4, 1, 2, false); }, "1111.|1..2.|1..2.|2222.|.....|"},
	    {[] { display_ddd_box_clip_rgb(-1, -1, 4, 3, 1, 2); }, "..2.|222.|....|"},
	    {[&] { display_array_wh(-1, -1, 3, 3, array); }, "56.|89.|...|"},
	    {[] { display_direct_line_rgb(1, 1, 1, 1, 1); }, "...|.1.|...|"},
	    {[] { display_direct_line_rgb(0, 0, 4, 2, 1); }, "11....|..11..|....1.|"},
	    {[] { display_direct_line_rgb(2, 4, 0, 0, 1); }, "1..|1..|.1.|.1.|..1|"},
	    {[] { display_direct_line_rgb(-30000, 1, 30000, 1, 1); }, "...|111|...|"},
	    {[] { display_direct_line_dotted_rgb(0, 0, 12, 0, 3, 2, 1); }, "11..111..111..|"},
	    {[] { display_circle_rgb(1, 1, 0, 1); }, "...|.1.|...|"},
	    {[] { display_circle_rgb(3, 3, 3, 1); }, "..111..|.1...1.|1.....1|1.....1|1.....1|.1...1.|..111..|"},
	    {[] { display_filled_circle_rgb(3, 3, 3, 1); }, "..11...|.1111..|111111.|1111111|111111.|.1111..|..11...|"},
	    {[] { draw_bezier_rgb(0, 0, 4, 0, 0, 4, 0, 4, 1, 0, 0); }, "1..11|1..1.|1111.|..1..|.....|"},
	};
	for (const auto &c : cases) {
		fill_screen(0);
		c.draw();
		// The first '|' gives the width and the length gives the height: "...|.1.|...|" has 12
		// characters, so it is 3 wide and 12 / 4 = 3 high.
		const int w = c.picture.find('|');
		EXPECT_EQ(screen_picture(scr_rect(0, 0, w, c.picture.size() / (w + 1))), c.picture);
	}
}

TEST_F(Primitives, ClippingAndMarking)
{
	// The rectangle that should limit a primitive. The values index `areas` below, so both have to
	// keep the same order.
	enum bounds_t { SCREEN, CLIP_0, CLIP_1 };
	const pixels_t array(80 * 80, 1);
	const struct {
		const char *name;
		std::function<void()> draw;
		bounds_t bounds;
		bool marks;
	} cases[] = {
	    {"box", [] { display_fillbox_wh_rgb(-9, -9, 99, 99, 1, true); }, SCREEN, true},
	    {"clipped box", [] { display_fillbox_wh_clip_rgb(-9, -9, 99, 99, 1, true, 1); }, CLIP_1, true},
	    {"unmarked box", [] { display_fillbox_wh_clip_rgb(-9, -9, 99, 99, 1, false); }, CLIP_0, false},
	    {"vline", [] { display_vline_wh_rgb(63, -9, 99, 1, true); }, SCREEN, true},
	    {"clipped vline", [] { display_vline_wh_clip_rgb(20, -9, 99, 1, true, 1); }, CLIP_1, true},
	    {"frame", [] { display_ddd_box_rgb(20, 20, 99, 99, 1, 2, true); }, SCREEN, true},
	    {"clipped frame", [] { display_ddd_box_clip_rgb(20, 20, 99, 99, 1, 2); }, CLIP_0, true},
	    {"array", [&] { display_array_wh(-9, -9, 80, 80, array.data()); }, CLIP_0, true},
	    {"blend", [] { display_blend_wh_rgb(-9, -9, 99, 99, 0xFFFF, 30); }, CLIP_0, false},
	    {"opaque blend", [] { display_blend_wh_rgb(-9, -9, 99, 99, 1, 100); }, CLIP_0, false},
	    {"line", [] { display_direct_line_rgb(-9, -9, 99, 80, 1); }, CLIP_0, true},
	    {"circle", [] { display_circle_rgb(0, 0, 35, 1); }, CLIP_0, true},
	    {"disc", [] { display_filled_circle_rgb(0, 0, 70, 1); }, CLIP_0, false},
	};
	const scr_rect screen(0, 0, 64, 48);
	const scr_rect areas[] = {screen, {10, 12, 30, 25}, {18, 3, 5, 20}};
	const auto contains = [](scr_rect r, int x, int y) {
		return x >= r.x && x < r.get_right() && y >= r.y && y < r.get_bottom();
	};
	for (const auto &c : cases) {
		const auto draw_within = [&](scr_rect first, scr_rect second) {
			fill_screen(0);
			// Drops the marks of the draw before, so that those read after the call stem from
			// c.draw().
			take_dirty_rects();
			display_set_clip_wh(first.x, first.y, first.w, first.h, 0);
			display_set_clip_wh(second.x, second.y, second.w, second.h, 1);
			c.draw();
			return pixels(screen);
		};
		pixels_t expected = draw_within(screen, screen);
		const pixels_t drawn = draw_within(areas[CLIP_0], areas[CLIP_1]);
		// Has to be read before the loop below adds its own marks.
		const rects_t marked = take_dirty_rects();
		for (int i = 0; i < screen.w * screen.h; i++) {
			const int x = i % screen.w, y = i / screen.w;
			// The bool acts as a factor of 1 or 0 and blackens what lies outside the rectangle.
			expected[i] *= contains(areas[c.bounds], x, y);
			if (expected[i] && c.marks) {
				// The corners are inclusive, so this marks one pixel, and the expected marks go
				// through the same rounding to blocks.
				mark_rect_dirty_wc(x, y, x, y);
			}
		}
		// A primitive that drew nothing would match its equally empty reference, so that is ruled
		// out first.
		EXPECT_NE(drawn, pixels_t(drawn.size(), 0)) << c.name;
		EXPECT_EQ(drawn, expected) << c.name;
		EXPECT_EQ(marked, take_dirty_rects()) << c.name;
	}
}

TEST_F(Primitives, Blending)
{
	// Red fades out while green and blue fade in.
	const struct {
		int bitdepth;
		// 26 percent comes out as a quarter: red 3 * (31 / 4) = 21 and green 63 / 4 = 15. At 30
		// percent red is 31 * 0.7 = 21.7, which one function rounds to 22 and the other cuts to
		// 21. 1 percent leaves the background as it is, and 150 counts as 100.
		int percent;
		int colors[3]; ///< the channels that display_blend_colors() gives
		int box[3];    ///< those of display_blend_wh_rgb(), which rounds down
	} cases[] = {{0, 1, {31, 0, 0}, {31, 0, 0}}, {0, 26, {21, 15, 7}, {21, 15, 7}}, {0, 30, {22, 19, 9}, {21, 18, 9}},
	    {0, 50, {15, 31, 15}, {15, 31, 15}}, {0, 75, {7, 45, 21}, {7, 45, 21}}, {0, 100, {0, 63, 31}, {0, 63, 31}},
	    {0, 150, {0, 63, 31}, {0, 63, 31}}, {1, 25, {21, 7, 7}, {21, 7, 7}}, {1, 30, {22, 9, 9}, {21, 9, 9}}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.percent);
		bitdepth = c.bitdepth;
		// Read anew for each case, because it depends on bitdepth.
		const pixel_format_t format = screen_format();
		const PIXVAL red = format.pack(31, 0, 0);
		const PIXVAL cyan = format.pack(0, format.green_max, 31);
		EXPECT_EQ(display_blend_colors(red, cyan, c.percent), format.pack(c.colors[0], c.colors[1], c.colors[2]));

		fill_screen(red);
		display_blend_wh_rgb(1, 0, 2, 1, cyan, c.percent);
		const PIXVAL mixed = format.pack(c.box[0], c.box[1], c.box[2]);
		EXPECT_EQ(pixels({0, 0, 4, 1}), pixels_t({red, mixed, mixed, red}));
	}
	bitdepth = 0;
}

TEST_F(Primitives, ScrollingStaysInsideTheBandAndTheBuffer)
{
	const struct {
		int y, offset, h;
		// For {2, 3, 2} the band starts at 2 * 64 = 128 and has 128 pixels; 128 - 3 = 125 of them
		// take the value three places further on, across row ends, and the last three keep theirs.
		// Six rows from -5 leave just row 0. An offset of 65 exceeds a band of one row, so nothing
		// moves, as with a negative offset or height.
		int first, moved; ///< in pixels from the start of the buffer
	} cases[] = {{2, 3, 2, 128, 125}, {-5, 1, 6, 0, 63}, {47, 4, 9, 47 * 64, 60}, {48, 4, 9, 0, 0}, {47, 65, 1, 0, 0},
	    {0, -3, 48, 0, 0}, {5, 3, -2, 0, 0}};
	for (const auto &c : cases) {
		// A pixel holds its own index, so a moved one tells where it came from; 64 * 48 = 3072
		// values fit into 16 bits.
		std::iota(textur, textur + 64 * 48, 0);
		pixels_t expected = pixels({0, 0, 64, 48});
		std::iota(&expected[c.first], &expected[c.first + c.moved], c.first + c.offset);
		display_scroll_band(c.y, c.offset, c.h);
		EXPECT_EQ(pixels({0, 0, 64, 48}), expected) << c.y << ' ' << c.offset << ' ' << c.h;
	}
}

} // namespace
