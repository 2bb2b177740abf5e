/*
 * Draws small images into a 128 by 64 screen buffer, reads the pixels back and compares them with
 * pictures written as digits or with blending formulas computed here. The base fixture turns
 * pictures and random rows into registered images. The derived one works in two screen formats:
 * its check() copies a background of noise, applies a formula to the copy and then draws, so both
 * sides start from the same pixels. in_both_views() repeats a test for a window at night, after
 * measuring the darkened translucent colours and handing them to the same formulas.
 */
#include <algorithm>
#include <random>
#include <thread>

#include "display/image_format.h"
#include "support/display_fixture.h"

namespace {

using rows_t = std::vector<pixels_t>;
using rects_t = std::vector<scr_rect>;
using picture_t = std::vector<std::string>;

// Red, green and blue at 31, the highest value of a five-bit channel.
constexpr PIXVAL WHITE_CODE = 0x7FFF;

class draw_test : public display_test_t {
protected:
	draw_test() : display_test_t({128, 64}) { display_set_base_raster_width(64); }

	/// Pure blues look the same as codes and on the screen, so pictures can be written as digits. '.' is nothing.
	image_id add_picture(const picture_t &picture, scr_coord offset = {})
	{
		rows_t rows;
		for (const std::string &line : picture) {
			rows.emplace_back();
			for (const char c : line) {
				// A '0' would become code 0, which is black and reads back as '.', so the pictures
				// use digits from 1 up.
				rows.back().push_back(c == '.' ? NONE : c - '0');
			}
		}
		return add_image(rows, offset);
	}

	static picture_t picture(scr_rect area)
	{
		picture_t lines(area.h);
		int i = 0;
		for (const PIXVAL color : pixels(area)) {
			lines[i++ / area.w] += color == 0 ? '.' : char('0' + color);
		}
		return lines;
	}

	/// Runs of every length from 1 to 40, of all kinds of codes.
	rows_t random_rows(bool with_special_codes)
	{
		// Row y keeps a gap at column y + 1, which leaves y + 1 pixels to its left and 46 - y to
		// its right: runs of 1 and 46 in row 0, of 40 and 7 in row 39.
		rows_t rows(40, pixels_t(48, NONE));
		for (int y = 0; y < 40; y++) {
			for (int x = 0; x < 48; x++) {
				// Even rows are translucent right of the gap and odd rows left of it, so such runs
				// occur both first and last in a line.
				const bool alpha = with_special_codes && (x > y + 1) == (y % 2 == 0);
				// With player colours the translucent codes start at colour 0. plain() cannot work
				// those out, as it subtracts 31 from the colour number and would get a negative
				// one.
				const int first = alpha ? alpha_code(with_player_colors ? 0 : FIRST_ALPHA_COLOR, 1) : 0;
				const int end = alpha ? alpha_code(FIRST_ALPHA_COLOR + ALPHA_COLOR_COUNT, 1) : PLAYER_CODE_BASE;
				if (x != y + 1) {
					rows[y][x] =
					    with_player_colors && x % 9 == 0 ? PLAYER_CODE_BASE + y % 31 : first + random() % (end - first);
				}
			}
		}
		return rows;
	}

	// Read by random_rows(), so a test has to set it before making its images. pixel_format_test
	// makes its rows during construction and therefore with false.
	bool with_player_colors = false;
	// Default seed, so images and noise repeat from run to run and a failure can be reproduced.
	std::minstd_rand random;
};

TEST_F(draw_test, images_are_cut_at_every_edge_and_mark_what_they_drew)
{
	// The offset puts the image at (15, 14) when it is drawn at (17, 11). It then crosses column
	// 16 and row 16, and since marks come in blocks of 16 pixels, four blocks are marked as one
	// rectangle of 32 by 32.
	const image_id n = add_picture({"1234", "....", "5.67", ".89."}, {-2, 3});
	display_img_aux(n, 17, 11, 0, true, true, 0);
	EXPECT_EQ(picture({14, 14, 6, 4}), picture_t({".1234.", "......", ".5.67.", "..89.."}));
	EXPECT_EQ(take_dirty_rects(), rects_t({{0, 0, 32, 32}}));

	fill_screen(0);
	// Clip record 4 leaves columns 16 and 17 of row 16. That row holds "5.67" from column 15 on,
	// so column 16 meets the gap and just the 6 in column 17 shows.
	display_set_clip_wh(16, 16, 2, 1, 4);
	display_img_aux(n, 17, 11, 0, true, true, 4);
	EXPECT_EQ(picture({14, 14, 6, 4}), picture_t({"......", "......", "...6..", "......"}));
	EXPECT_EQ(take_dirty_rects(), rects_t({{16, 16, 16, 16}}));

	// Here the image starts at (-2, -2) and shows its lower right quarter; the next draw starts at
	// (126, 63) and shows its first two pixels.
	display_img_aux(n, 0, -5, 0, true, false, 0);
	display_img_aux(n, 128, 60, 0, true, false, 0);
	EXPECT_EQ(picture({0, 0, 3, 2}), picture_t({"67.", "9.."}));
	EXPECT_EQ(picture({125, 63, 3, 1}), picture_t({".12"}));

	fill_screen(0);
	// None of the following draws may change or mark the screen: a clip rectangle without width,
	// the empty image, a blend colour without a transparency level, and a mask number beyond the
	// last added image.
	display_set_clip_wh(17, 0, 0, 64, 4);
	display_img_aux(n, 17, 11, 0, true, true, 4);
	display_img_aux(IMG_EMPTY, 17, 11, 0, true, true, 0);
	display_rezoomed_img_blend(n, 17, 11, 0, OUTLINE_FLAG | 0xFFFF, true, true, 0);
	display_rezoomed_img_alpha(n, n + 1, ALPHA_BLUE, 17, 11, 0, 0, true, true, 0);
	EXPECT_EQ(pixels({0, 0, 128, 64}), pixels_t(128 * 64));
	EXPECT_EQ(take_dirty_rects(), rects_t());
}

// A line keeps the side to the left of its direction of travel as seen on the screen: going right
// keeps what is above, going down keeps what is to the right. Swapping the end points keeps the
// other side, as "floor" and "ceiling" show; the row of the line itself stays in both.
TEST_F(draw_test, polygon_lines_cut_rows)
{
	struct line_t {
		int x0, y0, x1, y1, ribi;
	};
	// An active mask of 15 leaves the flag bit off, 31 includes it. With 15 the line from (4, 2)
	// is prolonged along its slope and also cuts rows 0 and 1. With 31 the edge runs straight up
	// from its upper end, so rows 0 and 1 are cut like row 2.
	const int upright = 1 | POLY_CLIP_VERTICAL_ABOVE;
	const struct {
		const char *name;
		std::vector<line_t> lines;
		// A line whose ribi shares no bit with this mask is ignored: with 2, the line of ribi 1 in
		// "inactive edge" cuts nothing.
		int active;
		picture_t expected;
	} cases[] = {
	    {"left edge", {{0, 0, 8, 4, 1}}, 15, {".1111111", "...11111", ".....111", ".......1"}},
	    {"right edge", {{0, 4, 8, 0, 1}}, 15, {"11111111", "111111..", "1111....", "11......"}},
	    {"steep edges", {{2, 0, 2, 4, 1}, {4, 4, 6, 0, 2}}, 15, {"...111..", "...11...", "...11...", "...1...."}},
	    {"inactive edge", {{2, 0, 2, 4, 1}, {4, 4, 4, 0, 2}}, 2, picture_t(4, "1111....")},
	    {"floor", {{0, 1, 8, 1, 1}}, 15, {"11111111", "11111111", "........", "........"}},
	    {"ceiling", {{8, 1, 0, 1, 1}}, 15, {"........", "11111111", "11111111", "11111111"}},
	    {"prolonged", {{4, 2, 8, 4, upright}}, 15, {".1111111", "...11111", ".....111", ".......1"}},
	    {"left edge, vertical above", {{4, 2, 8, 4, upright}}, 31, {".....111", ".....111", ".....111", ".......1"}},
	    {"right edge, vertical above", {{0, 4, 4, 2, upright}}, 31, {"1111....", "1111....", "1111....", "11......"}},
	    {"seventh line", {{}, {}, {}, {}, {}, {3, 3, 3, 3, 1}, {4, 0, 4, 4, 1}}, 15, picture_t(4, "11111111")},
	};
	const image_id n = add_picture(picture_t(4, "11111111"));
	display_day_night_shift(-1); // keeps the faint blue, and takes day colours along their own path
	for (const auto &test : cases) {
		// Lines add up until they are cleared, and there is room for six. In the last case five
		// empty lines and one of a single point fill it, so the seventh, which would cut at column
		// 4, has no effect.
		clear_all_poly_clip();
		for (const line_t &line : test.lines) {
			add_poly_clip(20 + line.x0, 10 + line.y0, 20 + line.x1, 10 + line.y1, line.ribi);
		}
		activate_ribi_clip(test.active);
		for (const bool daynight : {true, false}) {
			fill_screen(0);
			display_color_img(n, 20, 10, 0, daynight, false, 0);
			EXPECT_EQ(picture({20, 10, 8, 4}), test.expected) << test.name;
		}
	}
}

/// Every mode against its formula, pixel by pixel, in both screen formats.
class pixel_format_test : public draw_test, public testing::WithParamInterface<int> {
protected:
	// The member initialisers run before this body, so the image is registered before bitdepth is
	// set; its codes are the same for both screen formats. `format` has to be read after bitdepth,
	// on which it depends.
	pixel_format_test()
	{
		bitdepth = GetParam();
		init_colors();
		format = screen_format();
	}

	PIXVAL by_channels(PIXVAL back, PIXVAL color, int opacity) const
	{
		// Opacity goes from 0 to 32, where 32 gives the full colour. The shift rounds down for
		// negative differences too: from 31 to 0 at opacity 1 the step is -31 >> 5 = -1, giving
		// 30, while from 0 to 31 it is 0.
		const auto mix = [=](int from, int to) { return from + ((to - from) * opacity >> 5); };
		return format.pack(mix(format.red(back), format.red(color)), mix(format.green(back), format.green(color)),
		    mix(format.blue(back), format.blue(color)));
	}

	// What a code should leave over `back` without a blend mode. Player codes have no case here,
	// so the rows given to it must be made without them.
	PIXVAL plain(PIXVAL back, PIXVAL code) const
	{
		// Six-bit green is the five-bit value doubled, so green 31 becomes 62 and not 63.
		const int green_scale = bitdepth == 0 ? 2 : 1;
		if (code < ALPHA_CODE_BASE) {
			return format.pack(RGB555.red(code), RGB555.green(code) * green_scale, RGB555.blue(code));
		}
		// A colour takes 31 consecutive codes, for opacities 1 to 31, and the first 31 colours are
		// skipped. The number then holds red above bit 6, four bits of green and three of blue:
		// 669 splits into 5, 3 and 5, which gives red 20, green 6 (12 with six bits) and blue 20.
		const int number = (code - ALPHA_CODE_BASE) / 31 - 31, opacity = (code - ALPHA_CODE_BASE) % 31 + 1;
		const PIXVAL color = night_alpha.empty()
		                         ? format.pack((number >> 7) * 4, (number >> 3 & 15) * 2 * green_scale, (number & 7) * 4)
		                         : night_alpha[number];
		// Opacities 8, 16 and 24 are whole quarters and are summed from quartered colours; 24
		// takes one quarter of the background and three of the colour. This can round differently
		// from by_channels(), so the two cases must stay apart.
		return opacity % 8 == 0 ? format.quarter(back) * (4 - opacity / 8) + format.quarter(color) * (opacity / 8)
		                        : by_channels(back, color, opacity);
	}

	/// The screen colours of the alpha colours as the main view blends them now, from one draw at opacity 31
	/// over black and one over white.
	std::vector<PIXVAL> blended_alpha_colors()
	{
		// One pixel for each alpha colour, 128 to a row, so colour i is read back at (i % 128, i /
		// 128). Opacity 31 is not a multiple of 8, so the screen follows the per-channel formula,
		// which the lambda below can undo.
		rows_t probe(ALPHA_COLOR_COUNT / 128, pixels_t(128));
		for (int i = 0; i < ALPHA_COLOR_COUNT; i++) {
			probe[i / 128][i % 128] = alpha_code(FIRST_ALPHA_COLOR + i, 31);
		}
		const image_id n = add_image(probe);
		const scr_rect area(0, 0, 128, ALPHA_COLOR_COUNT / 128);
		// An earlier check() leaves a small clip rectangle, which would cut the probe.
		display_set_clip_wh(0, 0, 128, 64);
		fill_screen(0);
		display_base_img(n, 0, 0, 0, true, false, 0);
		const pixels_t over_black = pixels(area);
		const PIXVAL white = format.pack(31, format.green_max, 31);
		fill_screen(white);
		display_base_img(n, 0, 0, 0, true, false, 0);
		const pixels_t over_white = pixels(area);
		std::vector<PIXVAL> colors(ALPHA_COLOR_COUNT);
		for (int i = 0; i < ALPHA_COLOR_COUNT; i++) {
			// Over white a channel shows its value or one more; over black the two candidates differ.
			const auto channel = [&](int w, int b, int max, auto get) {
				// Example for a six-bit green of 20: over white it shows 63 + (-43 * 31 >> 5) =
				// 21, over black 20 * 31 >> 5 = 19. Candidate 21 would show 20 over black and is
				// refused; 20 fits both.
				for (const int candidate : {w, w - 1}) {
					const int on_black = candidate * 31 >> 5, on_white = max + ((candidate - max) * 31 >> 5);
					if (candidate >= 0 && get(over_black[i]) == on_black && get(over_white[i]) == on_white) {
						return candidate;
					}
				}
				ADD_FAILURE() << "no colour blends to " << w << " and " << b;
				return 0;
			};
			const int red = channel(format.red(over_white[i]), format.red(over_black[i]), 31,
			    [&](PIXVAL c) { return int(format.red(c)); });
			const int green = channel(format.green(over_white[i]), format.green(over_black[i]), format.green_max,
			    [&](PIXVAL c) { return int(format.green(c)); });
			const int blue = channel(format.blue(over_white[i]), format.blue(over_black[i]), 31,
			    [&](PIXVAL c) { return int(format.blue(c)); });
			colors[i] = format.pack(red, green, blue);
		}
		return colors;
	}

	/// Has draw() put `rows` at the origin over noise, whole and cut on all sides.
	void check(const std::function<void()> &draw, const std::function<PIXVAL(PIXVAL back, int x, int y)> &formula)
	{
		// The image is 48 by 40, and the second rectangle ends before column 43 and row 39, so it
		// cuts something off on all four sides.
		for (const scr_rect clip : {scr_rect(0, 0, 128, 64), {3, 2, 40, 37}}) {
			// Noise gives translucent pixels varied backgrounds. In the 15-bit format the shift
			// keeps the top bit clear.
			std::generate_n(textur, 128 * 64, [&] { return random() & (0xFFFF >> bitdepth); });
			// Copied before drawing, because the formula needs the old background. It spans the
			// whole screen, so a pixel written into a gap or outside the clip rectangle fails the
			// comparison as well.
			pixels_t expected = pixels({0, 0, 128, 64});
			for (int y = clip.y; y < std::min(clip.get_bottom(), 40); y++) {
				for (int x = clip.x; x < std::min(clip.get_right(), 48); x++) {
					if (rows[y][x] != NONE) {
						expected[y * 128 + x] = formula(expected[y * 128 + x], x, y);
					}
				}
			}
			display_set_clip_wh(clip.x, clip.y, clip.w, clip.h);
			draw();
			EXPECT_EQ(pixels({0, 0, 128, 64}), expected) << "clip width " << clip.w;
		}
	}

	/// The main view by day without zoom, then a view in a window in day colours on a zoomed map at night.
	/// At night the translucent colours darken also in day colours.
	void in_both_views(const std::function<void()> &test)
	{
		// Zoom, night and image procedures stay changed at the end, so a second call within a test
		// would not begin by day. The tests here call this once, as their last step.
		display_set_image_procs(true);
		test();
		SCOPED_TRACE("in a window");
		set_zoom_factor(5);
		display_day_night_shift(3);
		display_set_image_procs(false);
		EXPECT_EQ(current_tile_raster_width, 64);
		// Has to follow the switch to night, as it measures what the screen shows at that moment.
		// Once filled, it makes plain() use these colours in the second run.
		night_alpha = blended_alpha_colors();
		EXPECT_NE(night_alpha[ALPHA_COLOR_COUNT - 1], format.pack(31, format.green_max, 31));
		test();
		night_alpha.clear();
	}

	/// By colour number after the player and light colours; empty for the day colours.
	std::vector<PIXVAL> night_alpha;

	pixel_format_t format;
	// Has to stay before `image`, whose initialiser reads it.
	const rows_t rows = random_rows(true);
	const image_id image = add_image(rows);
};

TEST_P(pixel_format_test, opaque_and_translucent_runs)
{
	in_both_views([&] {
		check([&] { display_color(image, 0, 0, 0, false, false, 0); },
		    [&](PIXVAL back, int x, int y) { return plain(back, rows[y][x]); });
	});
}

TEST_P(pixel_format_test, blends_and_outlines)
{
	in_both_views([&] {
		for (int level = 1; level <= 3; level++) {
			// The low bits are a colour that counts with OUTLINE_FLAG alone. Without the flag a
			// pixel is first formed with its own opacity, and that result is then mixed in by
			// `level` quarters. With it, a pixel that is not a gap takes 0x5ACF whatever its code.
			const FLAGGED_PIXVAL color = level << TRANSPARENT_SHIFT | 0x5ACF;
			check([&] { display_blend(image, 0, 0, 0, color, false, false, 0); },
			    [&](PIXVAL back, int x, int y) { return format.mix(back, plain(back, rows[y][x]), level); });
			check([&] { display_blend(image, 0, 0, 0, color | OUTLINE_FLAG, false, false, 0); },
			    [&](PIXVAL back, int, int) { return format.mix(back, 0x5ACF, level); });
		}
	});
}

TEST_P(pixel_format_test, masks_with_the_same_and_with_other_runs)
{
	// Has its gaps where the image has them, as random_rows() places them by the row number; the
	// codes differ.
	const rows_t matching = random_rows(false);
	rows_t other = random_rows(false);
	// Thirty rows in reverse order put the gap of row y at column 30 - y and leave the last ten
	// image rows without a mask. One row is then emptied and another ends at column 20.
	other.resize(30);
	std::reverse(other.begin(), other.end());
	std::fill(other[7].begin(), other[7].end(), NONE);
	std::fill(other[8].begin() + 20, other[8].end(), NONE);
	const std::pair<rows_t, uint32> cases[] = {
	    {matching, ALPHA_RED}, {matching, ALPHA_GREEN | ALPHA_BLUE}, {other, ALPHA_BLUE}, {{{NONE}}, ALPHA_RED}};

	in_both_views([&] {
		for (const auto &test : cases) {
			const rows_t &mask = test.first;
			const uint32 flags = test.second;
			const auto formula = [&](PIXVAL back, size_t x, size_t y) {
				// Where the mask has a gap or has ended, m is 0, which means opacity 0 and an
				// unchanged background.
				const PIXVAL m = y < mask.size() && x < mask[y].size() && mask[y][x] != NONE ? mask[y][x] : 0;
				const int sum = (flags & ALPHA_RED ? RGB555.red(m) : 0) + (flags & ALPHA_GREEN ? RGB555.green(m) : 0) +
				    (flags & ALPHA_BLUE ? RGB555.blue(m) : 0);
				// The chosen channels add up to the opacity: sums to 15 stay, 16 to 30 go up by
				// one, larger ones give 32. So 16 becomes 17, while green 20 and blue 15 make 35
				// and cover fully.
				return by_channels(back, plain(back, rows[y][x]), sum > 30 ? 32 : sum + (sum > 15));
			};
			check([&] { display_alpha(image, add_image(mask), flags, 0, 0, 0, 0, false, false, 0); }, formula);
		}
	});
}

TEST_P(pixel_format_test, known_values)
{
	const image_id white = add_image({{WHITE_CODE}});
	display_rezoomed_img_blend(white, 0, 0, 0, TRANSPARENT50_FLAG, true, false, 0);
	display_rezoomed_img_blend(white, 1, 0, 0, TRANSPARENT75_FLAG, true, false, 0);
	display_rezoomed_img_alpha(white, add_image({{16}}), ALPHA_BLUE, 2, 0, 0, 0, true, false, 0);
	// Literals that do not pass through the formulas above. With six-bit green, half of white is
	// (15, 31, 15), and three cut-off quarters are (21, 45, 21). Mask value 16 means opacity 17:
	// 31 * 17 >> 5 = 16 and 62 * 17 >> 5 = 32.
	EXPECT_EQ(
	    pixels({0, 0, 3, 1}), bitdepth == 0 ? pixels_t({0x7BEF, 0xADB5, 0x8410}) : pixels_t({0x3DEF, 0x56B5, 0x4210}));
}

TEST_P(pixel_format_test, codes_count_whatever_their_run_claims)
{
	constexpr PIXVAL glass = alpha_code(700, 15);
	// A line is a list of runs, as gap, count and codes, closed by 0. The first run has no special
	// mark although it holds a translucent code, and the marked second run begins with an opaque
	// one; the codes themselves have to decide. The word 0xFFFF must leave its pixel black.
	const pixels_t words = {0, 2, 5, glass, NO_GAP, SPECIAL_RUN | 3, WHITE_CODE, glass, 0xFFFF, 0};
	display_img_aux(add_raw_image({0, 0, 5, 1}, words), 0, 0, 0, true, false, 0);
	EXPECT_EQ(pixels({0, 0, 5, 1}), pixels_t({5, plain(0, glass), plain(0, WHITE_CODE), plain(0, glass), 0}));
}

/// Wholly inside images take a path without clipping tests. Each image touches or crosses one edge of the clip
/// rectangle by one pixel, or lies just outside; it has empty lines, a line of one pixel and touching runs.
TEST_P(pixel_format_test, images_touching_and_crossing_each_edge_of_the_clip_rectangle)
{
	rows_t sparse = rows;
	sparse[1].assign(48, NONE);
	sparse[17].assign(48, NONE);
	sparse[9].assign(48, NONE);
	// The single pixel sits in the last column, behind a gap of 47.
	sparse[9][47] = WHITE_CODE;
	const image_id n = add_image(sparse);
	// Covers columns 20 to 79 and rows 10 to 54. An image at (32, 15) ends exactly at both far
	// edges, as 32 + 48 = 80 and 15 + 40 = 55; one at (-28, 12) ends just before column 20.
	const scr_rect clip(20, 10, 60, 45);
	const struct {
		const char *name;
		scr_coord_val x, y;
	} cases[] = {
	    {"inside at the top left", 20, 10},
	    {"inside at the bottom right", 32, 15},
	    {"across the left edge", 19, 12},
	    {"across the top edge", 24, 9},
	    {"across the right edge", 33, 12},
	    {"across the bottom edge", 24, 16},
	    {"across all but the right edge", -10, -5},
	    {"left of it", -28, 12},
	    {"right of it", 80, 12},
	    {"above it", 24, -30},
	    {"below it", 24, 55},
	};
	const int quarters = 2;
	const FLAGGED_PIXVAL blend = quarters << TRANSPARENT_SHIFT;
	in_both_views([&] {
		for (const auto &[name, x0, y0] : cases) {
			for (const bool blended : {false, true}) {
				std::generate_n(textur, 128 * 64, [&] { return random() & (0xFFFF >> bitdepth); });
				// Drops earlier marks, so that those read below come from this draw.
				take_dirty_rects();
				pixels_t expected = pixels({0, 0, 128, 64});
				for (int y = std::max(clip.y, y0); y < std::min(clip.get_bottom(), y0 + 40); y++) {
					for (int x = std::max(clip.x, x0); x < std::min(clip.get_right(), x0 + 48); x++) {
						const PIXVAL code = sparse[y - y0][x - x0];
						if (code != NONE) {
							PIXVAL &pixel = expected[y * 128 + x];
							// The old pixel serves twice, as background of the code and of the
							// mix, before it is overwritten.
							pixel = blended ? format.mix(pixel, plain(pixel, code), quarters) : plain(pixel, code);
						}
					}
				}
				display_set_clip_wh(clip.x, clip.y, clip.w, clip.h);
				if (blended) {
					display_blend(n, x0, y0, 0, blend, false, true, 0);
				}
				else {
					display_color(n, x0, y0, 0, false, true, 0);
				}
				EXPECT_EQ(pixels({0, 0, 128, 64}), expected) << name << (blended ? ", blended" : "");
				// Marked: at least the part of the image's box inside the clip rectangle, and nothing without it.
				const scr_rect inside(std::max(clip.x, x0), std::max(clip.y, y0), 0, 0);
				const scr_coord_val right = std::min(clip.get_right(), x0 + 48);
				const scr_coord_val bottom = std::min(clip.get_bottom(), y0 + 40);
				const std::vector<scr_rect> marked = take_dirty_rects();
				// Without overlap in one direction nothing can be drawn, and then nothing may be
				// marked either.
				if (inside.x >= right || inside.y >= bottom) {
					EXPECT_EQ(marked, rects_t()) << name;
					continue;
				}
				// Marks may reach beyond the drawn part, so they are not compared for equality; a
				// single rectangle has to cover that part whole.
				const auto covers = [&](const scr_rect &rect) {
					return rect.x <= inside.x && rect.y <= inside.y && rect.get_right() >= right &&
					    rect.get_bottom() >= bottom;
				};
				EXPECT_TRUE(std::any_of(marked.begin(), marked.end(), covers)) << name;
			}
		}
	});
}

// Runs the parameterised tests with six-bit green (0) and with five-bit green (1).
INSTANTIATE_TEST_SUITE_P(bitdepth, pixel_format_test, testing::Values(0, 1));

/// Player colours and alpha codes: an image cut by the clip rectangle shows what it shows when drawn whole.
TEST_F(draw_test, a_cut_image_shows_the_same_pixels_as_the_whole_image)
{
	with_player_colors = true;
	const image_id n = add_image(random_rows(true));
	// The formulas do not cover player colours, so an uncut draw is the reference. At (70, 20) the
	// image ends before column 118 and row 60 and fits on the screen. Both draws need the same
	// player number and a black background, on which translucent pixels depend.
	display_color_img(n, 70, 20, 5, true, false, 0);
	const pixels_t whole = pixels({70, 20, 48, 40});
	const scr_rect clip(30, 10, 60, 45);
	const struct {
		const char *name;
		scr_coord_val x, y;
	} cases[] = {
	    {"inside", 35, 12},
	    {"across the left edge", 29, 12},
	    {"across the right edge", 43, 12},
	    {"across the top edge", 35, 9},
	    {"across the bottom edge", 35, 16},
	    {"across every edge", 20, 0},
	    {"outside", 90, 12},
	};
	for (const auto &[name, x0, y0] : cases) {
		fill_screen(0);
		display_set_clip_wh(clip.x, clip.y, clip.w, clip.h);
		display_color_img(n, x0, y0, 5, true, false, 0);
		pixels_t expected(128 * 64);
		for (int y = std::max<int>(clip.y, y0); y < std::min<int>(clip.get_bottom(), y0 + 40); y++) {
			for (int x = std::max<int>(clip.x, x0); x < std::min<int>(clip.get_right(), x0 + 48); x++) {
				// Turns a screen position back into one of the image: with x0 = 29, screen column
				// 30 shows image column 1.
				expected[y * 128 + x] = whole[(y - y0) * 48 + x - x0];
			}
		}
		EXPECT_EQ(pixels({0, 0, 128, 64}), expected) << name;
	}
}

TEST_F(draw_test, strips_on_threads_give_the_picture_of_one_thread)
{
	with_player_colors = true;
	std::vector<image_id> ids;
	for (int i = 0; i < 14; i++) {
		// Odd images contain translucent codes, even ones do not; the offsets run from (-7, 5) to
		// (6, -8).
		ids.push_back(add_image(random_rows(i % 2), {i - 7, 5 - i}));
	}
	// Draws the complete scene and lets the clip record cut out the strip. Strips do not overlap,
	// so the threads write different pixels, and inside a strip the draws keep the order of the
	// single thread, which blended pixels depend on.
	const auto draw_strip = [&](int left, int width, sint8 clip_num) {
		display_set_clip_wh(left, 0, width, 64, clip_num);
		for (int i = 0; i < 60; i++) {
			const image_id n = ids[i % ids.size()];
			// x stays within -30 to 119 and y within -20 to 59, so images also hang over the
			// screen edges.
			const int x = i * 37 % 150 - 30, y = i * 23 % 80 - 20;
			// The line of an earlier image would otherwise cut this one too.
			clear_all_poly_clip(clip_num);
			if (i % 3 == 0) {
				add_poly_clip(x, y + 10, x + 32, y + 26, 15, clip_num);
			}
			display_color_img(n, x, y, i % 16, true, true, clip_num);
			display_rezoomed_img_blend(n, x + 9, y, 0, TRANSPARENT25_FLAG, true, true, clip_num);
			display_rezoomed_img_alpha(n, ids[i % 5], ALPHA_GREEN, x, y + 7, 0, 0, true, true, clip_num);
		}
	};
	for (int level = 0; level <= MAX_ZOOM_FACTOR; level++) {
		// The threads go first, so that they race to rebuild the copies.
		set_zoom_factor(level);
		display_day_night_shift(level % 3);
		fill_screen(0);
		std::vector<std::thread> threads;
		// Strips of 11 columns need at least twelve clip records to cover 128 columns (12 * 11 =
		// 132); with fewer, the right part would stay black and differ.
		for (int i = 0; i < MAX_CLIP_RECORDS; i++) {
			threads.emplace_back(draw_strip, 11 * i, 11, i);
		}
		// Joining has to come before the pixels are read and before the vector goes, as destroying
		// a joinable std::thread ends the program.
		for (std::thread &thread : threads) {
			thread.join();
		}
		const pixels_t threaded = pixels({0, 0, 128, 64});

		set_zoom_factor(level);
		fill_screen(0);
		draw_strip(0, 128, 0);
		EXPECT_EQ(threaded, pixels({0, 0, 128, 64})) << "level " << level;
	}
}

TEST_F(draw_test, alignment_makes_up_for_the_offset_except_at_the_top_left)
{
	const image_id n = add_picture({"11", "11"}, {-4, -2});
	// Left and top keep the offset: 20 - 4 = 16 and 30 - 2 = 28. The others go by the 2 by 2
	// pixels themselves: right 20 + 11 - 2 = 29, bottom 30 + 9 - 2 = 37, centre 20 + 9 / 2 = 24
	// and 30 + 7 / 2 = 33.
	const std::pair<int, scr_coord> cases[] = {{align_none, {16, 28}}, {align_left | align_bottom, {16, 37}},
	    {align_center_h | align_center_v, {24, 33}}, {align_right | align_top, {29, 28}}};
	for (const auto &[align, corner] : cases) {
		fill_screen(0);
		display_img_aligned(n, {20, 30, 11, 9}, align, false);
		EXPECT_EQ(picture({corner, {3, 3}}), picture_t({"11.", "11.", "..."})) << align;
	}

	fill_screen(0);
	// Level 0 doubles the image to 4 by 4, and alignment has to use that size: 6 - 4 = 2 columns
	// stay free at the left.
	set_zoom_factor(0);
	display_img_aligned(n, {0, 0, 6, 4}, align_right | align_bottom, false);
	EXPECT_EQ(picture({0, 0, 7, 4}), picture_t(4, "..1111."));
}

TEST_F(draw_test, stretching_repeats_and_cuts_the_middle_pieces)
{
	const image_id o = IMG_EMPTY, corner = add_picture({"1"}), edge = add_picture({"23"});
	const image_id side = add_picture({"4", "5"}), middle = add_picture({"67", "89"});
	// Has a height but no width, so repeating it would make no headway; its case expects the
	// middle to stay empty and the call to return.
	const image_id no_width = add_raw_image({0, 0, 0, 1}, {0, 0, 0});
	const struct {
		// The outer index is the column and the inner one the row, so the first triple is the left
		// side from top to bottom. In the first case the corners leave 5 of 7 columns, filled as
		// 23232 with the last copy cut.
		stretch_map_t pieces;
		// A lone row of pieces is centred, (5 - 1) / 2 = 2 lines down, and a lone column lands at
		// (7 - 1) / 2 = 3.
		picture_t expected;
	} cases[] = {
	    {{{corner, side, corner}, {edge, middle, edge}, {corner, side, corner}},
	        {"1232321.", "4676764.", "5898985.", "4676764.", "1232321.", "........"}},
	    {{{corner, o, o}, {edge, o, o}, {corner, o, o}},
	        {"........", "........", "1232321.", "........", "........", "........"}},
	    {{{corner, side, corner}, {o, o, o}, {o, o, o}},
	        {"...1....", "...4....", "...5....", "...4....", "...1....", "........"}},
	    {{{corner, o, o}, {no_width, o, o}, {corner, o, o}},
	        {"........", "........", "1.....1.", "........", "........", "........"}},
	};
	for (const auto &test : cases) {
		fill_screen(0);
		display_img_stretch(test.pieces, {20, 20, 7, 5});
		EXPECT_EQ(picture({20, 20, 8, 6}), test.expected);
		EXPECT_EQ(take_dirty_rects(), rects_t({{16, 16, 16, 16}}));
		// Cutting the middle pieces must leave the caller's clip rectangle as it was.
		EXPECT_EQ(display_get_clip_wh(), screen_bounds());
	}

	// Every pixel is blended once, and a cut piece does not widen the clip.
	fill_screen(0);
	// Leaves five columns and four rows of the area. Blue 4 at 50 percent over black gives 2; a
	// second blend of the same pixel would bring it closer to 4.
	display_set_clip_wh(0, 0, 25, 24);
	display_img_stretch_blend(cases[0].pieces, {20, 20, 7, 5}, TRANSPARENT50_FLAG | OUTLINE_FLAG | 4);
	picture_t expected(4, "22222...");
	expected.push_back("........");
	EXPECT_EQ(picture({20, 20, 8, 5}), expected);
}

} // namespace
