// The image table and zooming.
#include "display/velgraph16_images.h"

#include <random>

#include "support/display_fixture.h"

namespace {

using rows_t = std::vector<pixels_t>;

// A and B average to (15, 5, 10) with fractions dropped, which is M in the doubling test.
constexpr PIXVAL A = RGB555.pack(30, 0, 1);
constexpr PIXVAL B = RGB555.pack(1, 10, 20);
constexpr PIXVAL SHADE = PLAYER_CODE_BASE + 3;
constexpr PIXVAL GLASS = alpha_code(500, 9);

class image_table_test : public display_test_t {
protected:
	image_table_test() { display_set_base_raster_width(64); }

	static scr_rect box_of(image_id n)
	{
		// The value -9 survives when the call does not write the box, which tells an unknown
		// number from an image with an empty box.
		scr_rect box(-9, -9, -9, -9);
		display_get_image_offset(n, &box.x, &box.y, &box.w, &box.h);
		return box;
	}

	/// The pixel codes of an image at the current zoom.
	static rows_t zoomed(image_id n)
	{
		// The copy for the current zoom has to exist before current_data() is read. for_each_run()
		// returns the start of the next line, so the rows must be walked in order; columns that no
		// run covers stay NONE.
		rezoom_img(n);
		const image_record_t &image = *find_image(n);
		rows_t rows(image.box.h, pixels_t(image.box.w, NONE));
		const PIXVAL *line = image.current_data();
		for (pixels_t &row : rows) {
			line =
			    for_each_run(line, [&](int x, const PIXVAL *codes, int count) { std::copy_n(codes, count, &row[x]); });
		}
		return rows;
	}
};

TEST_F(image_table_test, damaged_images_are_refused)
{
	const struct {
		const char *name;
		scr_size size;
		// Gap, count and codes for each run, and 0 at the end of a line. Gaps count from the end
		// of the previous run, so "second run too wide" puts B in column 2 of an image 2 wide. In
		// "run beyond the data" two words are left for five codes. The run of "huge width" would
		// fit, so it is the size that is refused.
		pixels_t words;
		bool sound;
	} cases[] = {
	    {"spare word", {1, 1}, {0, 0, 0, 0}, true},
	    {"touching runs", {2, 1}, {0, 1, A, NO_GAP, SPECIAL_RUN | 1, GLASS, 0}, true},
	    {"empty run beyond the width", {2, 1}, {64, 0, 0}, true},
	    {"run too wide", {2, 1}, {1, 2, A, B, 0}, false},
	    {"second run too wide", {2, 1}, {0, 1, A, 1, 1, B, 0}, false},
	    {"run beyond the data", {9, 1}, {0, 5, A, 0}, false},
	    {"no end word", {1, 1}, {0, 1, A}, false},
	    {"no run word", {5, 1}, {0, 1, A, 2}, false},
	    {"line missing", {1, 2}, {0, 1, A, 0}, false},
	    {"negative width", {-1, 1}, {0, 0, 0}, false},
	    {"negative height", {1, -1}, {0, 0, 0}, false},
	    {"huge width", {0x10001, 1}, {0, 2, A, B, 0}, false},
	};
	for (const auto &test : cases) {
		const log_capture_t log;
		const image_id next = get_image_count();
		EXPECT_EQ(add_raw_image({{}, test.size}, test.words), test.sound ? next : IMG_EMPTY) << test.name;
		// `sound` adds 0 or 1: a refused image must not use up a number.
		EXPECT_EQ(get_image_count(), next + test.sound) << test.name;
		EXPECT_EQ(log.text().find("ERROR: register_image") == std::string::npos, test.sound) << test.name;
	}
	image_t empty;
	// Preset, so that the check below shows the call itself writing IMG_EMPTY.
	empty.imageid = 0;
	EXPECT_FALSE(register_image(&empty));
	EXPECT_EQ(empty.imageid, IMG_EMPTY);
}

TEST_F(image_table_test, numbers_are_dense_and_reused_after_freeing)
{
	const image_id first = get_image_count();
	for (int i = 0; i < 1100; i++) {
		// Offset i and position -i cancel out, so each image lands in column 0, and it is drawn
		// while the table is still growing.
		ASSERT_EQ(add_image({{0x7FFF}}, {i, 0}), first + i);
		display_img_aux(first + i, -i, 0, 0, true, false, 0);
	}
	EXPECT_EQ(box_of(first + 1099), scr_rect(1099, 0, 1, 1));

	// The given number is freed too, as the untouched box in the next check shows.
	display_free_all_images_above(first + 600);
	EXPECT_EQ(box_of(first + 600), scr_rect(-9, -9, -9, -9));
	EXPECT_EQ(add_image({{31, 31}}, {20, 0}), first + 600);
	display_img_aux(first + 600, -20, 0, 0, true, false, 0);
	EXPECT_EQ(pixels({0, 0, 2, 1}), pixels_t({31, 31}));

	// Offset 20 plus 11 puts the two pixels in columns 31 and 32, on either side of a block
	// border, so two blocks of 16 are marked.
	display_mark_img_dirty(first + 600, 11, 16);
	display_mark_img_dirty(IMG_EMPTY, 0, 0);
	EXPECT_EQ(take_dirty_rects(), std::vector<scr_rect>({{16, 16, 32, 16}}));
}

TEST_F(image_table_test, zoom_stops_at_the_ends_and_at_tiny_tiles)
{
	std::vector<int> widths;
	set_zoom_factor(0);
	EXPECT_FALSE(zoom_factor_up());
	// The width is noted before the step, so the last level is recorded although the step beyond
	// it is refused.
	do {
		widths.push_back(tile_raster_width);
	} while (zoom_factor_down());
	EXPECT_EQ(widths, std::vector<int>({128, 96, 85, 64, 48, 40, 32, 24, 16, 8}));

	set_zoom_factor(7);
	// With a base of 16, level 7 gives tiles of 16 * 3 / 8 = 6 pixels and level 8 would give 4.
	// After the step down and two numbers out of range the level still has to be 7.
	EXPECT_EQ(display_set_base_raster_width(16), 64);
	EXPECT_TRUE(zoom_factor_down());
	set_zoom_factor_safe(-1);
	set_zoom_factor_safe(10);
	EXPECT_EQ(get_zoom_factor(), 7);
	EXPECT_EQ(tile_raster_width, 6);
}

TEST_F(image_table_test, halving_averages_colours_and_keeps_special_codes)
{
	// Two by two pixels become one. The first block has red (30 + 1 + 1 + 30) / 4 = 15. The second
	// divides by three, as its gap does not count: 32 / 3 = 10. In the third the first special
	// code in reading order wins over averaging.
	const image_id n = add_image({{A, B, A, B, A, A, NONE, NONE}, {B, A, NONE, B, SHADE, GLASS, NONE, NONE}});
	set_zoom_factor(6);
	EXPECT_EQ(zoomed(n), rows_t({{RGB555.pack(15, 5, 10), RGB555.pack(10, 6, 13), SHADE, NONE}}));
}

TEST_F(image_table_test, doubling_smooths_outlines)
{
	constexpr PIXVAL o = NONE, M = RGB555.pack(15, 5, 10), S = SHADE;
	const struct {
		const char *name;
		// A gap between two adjoining neighbours gets the quarter facing them filled with their
		// mean, or with the player colour if one is among them. A pixel with gaps on two adjoining
		// sides loses that quarter; the isolated one would lose all four and keeps the lower
		// right. "single pixel" stays whole, so the image border does not count as a gap.
		rows_t source, doubled;
	} cases[] = {
	    {"solid", {{A, B}, {S, A}}, {{A, A, B, B}, {A, A, B, B}, {S, S, A, A}, {S, S, A, A}}},
	    {"notch", {{o, A}, {B, A}}, {{o, o, A, A}, {o, M, A, A}, {B, B, A, A}, {B, B, A, A}}},
	    {"notch at a player colour", {{A, S}, {A, o}}, {{A, A, S, S}, {A, A, S, S}, {A, A, S, o}, {A, A, o, o}}},
	    {"corner", {{A, o}, {o, o}}, {{A, A, o, o}, {A, o, o, o}, {o, o, o, o}, {o, o, o, o}}},
	    {"isolated pixel", {{o, o, o}, {o, A, o}, {o, o, o}},
	        {pixels_t(6, o), pixels_t(6, o), pixels_t(6, o), {o, o, o, A, o, o}, pixels_t(6, o), pixels_t(6, o)}},
	    {"single pixel", {{A}}, {{A, A}, {A, A}}},
	};
	set_zoom_factor(0);
	for (const auto &test : cases) {
		EXPECT_EQ(zoomed(add_image(test.source)), test.doubled) << test.name;
	}

	const image_id n = add_image({{A, GLASS, NONE, S, NONE}});
	rezoom_img(n);
	// The translucent code gets its own run, joined by NO_GAP and marked by SPECIAL_RUN. The
	// player colour stays in an unmarked run, and the gap at the end is not stored.
	const pixels_t line = {0, 2, A, A, NO_GAP, SPECIAL_RUN | 2, GLASS, GLASS, 2, 2, S, S, 0};
	EXPECT_EQ(pixels_t(find_image(n)->current_data(), skip_image_lines(find_image(n)->current_data(), 1)), line);
}

/// One pixel of a supersampled image, the slow and obvious way.
PIXVAL supersampled(const rows_t &source, scr_coord offset, int num, int den, int x, int y)
{
	int red = 0, green = 0, blue = 0, count = 0;
	for (int i = 0; i < den * den; i++) {
		// A source pixel is num units wide and a target pixel den units; the remainder of the
		// scaled offset shifts the grid. At 3/4 an offset of -5 gives -15 / 4 = -3 with remainder
		// -3, so target column 0 samples units 3 to 6, which are source columns 1, 1, 1 and 2.
		const size_t row = (y * den - offset.y * num % den + i / den) / num;
		const size_t column = (x * den - offset.x * num % den + i % den) / num;
		// A quotient below zero becomes a huge size_t and fails the same test as one past the end.
		// Skipped samples do not count in the average.
		if (row >= source.size() || column >= source[row].size() || source[row][column] == NONE) {
			continue;
		}
		const PIXVAL code = source[row][column];
		if (code >= PLAYER_CODE_BASE) {
			return code;
		}
		red += RGB555.red(code);
		green += RGB555.green(code);
		blue += RGB555.blue(code);
		count++;
	}
	return count == 0 ? NONE : RGB555.pack(red / count, green / count, blue / count);
}

TEST_F(image_table_test, every_level_samples_the_right_pixels)
{
	std::minstd_rand random;
	rows_t source(17, pixels_t(25));
	for (pixels_t &row : source) {
		for (PIXVAL &code : row) {
			const int kind = random() % 100;
			code = kind < 30 ? NONE : kind < 33 ? PLAYER_CODE_BASE + random() % 100 : random() % 0x7000;
		}
	}
	// Level, numerator and denominator. Level 0 is absent because doubling smooths outlines
	// instead of sampling.
	const int levels[][3] = {{1, 3, 2}, {2, 4, 3}, {4, 3, 4}, {5, 5, 8}, {6, 1, 2}, {7, 3, 8}, {8, 1, 4}, {9, 1, 8}};
	for (const scr_coord offset : {scr_coord(0, 0), {-5, 7}, {7, -7}, {3, -3}}) {
		const image_id n = add_image(source, offset);
		for (const auto [level, num, den] : levels) {
			set_zoom_factor(level);
			// The size is rounded up to whole groups of den source pixels: 25 columns at 3/4 give
			// (24 / 4 + 1) * 3 = 21.
			const scr_rect box(offset.x * num / den, offset.y * num / den, (24 / den + 1) * num, (16 / den + 1) * num);
			rows_t expected(box.h);
			for (int i = 0; i < box.w * box.h; i++) {
				expected[i / box.w].push_back(supersampled(source, offset, num, den, i % box.w, i / box.w));
			}
			EXPECT_EQ(zoomed(n), expected) << "level " << level;
			EXPECT_EQ(box_of(n), box) << "level " << level;
		}
		set_zoom_factor(ZOOM_NEUTRAL);
		EXPECT_EQ(zoomed(n), source);
	}
}

TEST_F(image_table_test, a_vanished_image_comes_back)
{
	const image_id n = add_image({{31, 31}, {31, 31}});
	set_zoom_factor(8);
	display_img_aux(n, 0, 0, 0, true, true, 0);
	EXPECT_EQ(box_of(n).h, 0);
	EXPECT_EQ(pixel(0, 0), 0);
	// The copy of level 8 has no lines left, so this level has to be made from the original
	// pixels.
	set_zoom_factor(6);
	display_img_aux(n, 0, 0, 0, true, true, 0);
	EXPECT_EQ(pixels({0, 0, 2, 1}), pixels_t({31, 0}));
}

TEST_F(image_table_test, a_fitted_icon_keeps_its_size_across_zoom_changes)
{
	const image_id icon = add_image(rows_t(24, pixels_t(24, A)), {}, false);
	// Wanted and resulting width: the largest zoom step of the 24 pixels that is not too wide, so
	// 47 just misses 48 and gets 36. For 2 even an eighth, 3 pixels, is too wide and the 18 of the
	// pair before stays, so the order of the pairs matters.
	for (const auto &[wanted, fitted] : {std::pair{100, 48}, {47, 36}, {31, 24}, {3, 3}, {23, 18}, {2, 18}}) {
		display_fit_img_to_width(icon, wanted);
		EXPECT_EQ(box_of(icon).w, fitted) << wanted;
	}
	EXPECT_EQ(get_zoom_factor(), ZOOM_NEUTRAL);
	set_zoom_factor(0);
	EXPECT_EQ(zoomed(icon), rows_t(18, pixels_t(18, A)));
}

} // namespace
