/*
 * Loads tiny hand-made fonts, measures and draws text with them and compares the numbers and
 * pixels exactly. The constructor loads a font for each test, which may replace it or take it
 * away. Drawing goes to one screen, which screen_picture() and pixels() read back, so cases drawn
 * in a loop clear it with fill_screen(0) first. The areas marked for redrawing are a second
 * result, read with take_dirty_rects().
 */
#include "display/font.h"
#include "support/display_fixture.h"
#include "support/screen_picture.h"
#include "support/test_fonts.h"

namespace {

constexpr int LEFT = align_left | text_clip;

/// With a font two pixels high. The advances: 'a' 4, 'i' 2, '.' 1, '€' 5, 'W' 13, the space 3, missing characters 8.
class Text : public display_test_t {
protected:
	Text() : display_test_t({64, 48})
	{
		// The four numbers of a glyph are its box: width, height, x and y offset. The box may
		// differ from the advance: 'W' is 12 wide but advances 13.
		load(2,
		    bdf_glyph('a', 4, "3 2 0 0", "A0 E0") + bdf_glyph('i', 2, "1 2 0 0", "80 80") +
		        bdf_glyph('.', 1, "1 1 0 0", "80") + bdf_glyph(0x20AC, 5, "2 2 2 0", "C0 80") +
		        bdf_glyph('W', 13, "12 2 0 0", "8010 FFF0"));
	}

	void load(int height, const std::string &glyphs)
	{
		EXPECT_NE(display_load_font(folder.write("a.bdf", bdf_font(height, 0, 300, glyphs)).c_str(), true), 0);
	}
};

TEST_F(Text, MeasuresLines)
{
	// A length that ends inside a character still counts all of it: 2 bytes of "a€i" give 4 + 5 =
	// 9. After a break, "aa" measures 8 + 4 + 4 = 16.
	const struct {
		const char *text;
		size_t len;
		int first_line, w, h;
	} cases[] = {// A line after a break starts with the break's advance, here that of a missing character.
	    {"", 0, 0, 0, 2}, {"ai a", 4, 13, 13, 2}, {"ai a", 2, 6, 6, 2}, {"ai", 99, 6, 6, 2},
	    {"a€i", 2, 9, 9, 2}, {"b😀\xFF", 6, 24, 24, 2}, {"i\naa\ni", 6, 2, 16, 6}, {"i\naa", 3, 2, 12, 4},
	    {"a\n", 2, 4, 8, 4}, {"aaa\ni", 5, 12, 12, 4}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(display_calc_proportional_string_len_width(c.text, c.len), c.first_line);
		scr_size size;
		display_calc_proportional_multiline_string_len_width(size.w, size.h, c.text, c.len);
		EXPECT_EQ(size, scr_size(c.w, c.h));
	}
	EXPECT_EQ(display_get_char_max_width("iaW", 2), 4);
	EXPECT_EQ(display_get_char_max_width("i€"), 8);
	EXPECT_TRUE(has_character(0x20AC));
	EXPECT_FALSE(has_character('b'));
}

TEST_F(Text, StepsOverCharacters)
{
	const char *const start = "a€\ni";
	const char *position = start;
	uint8 bytes, width;
	using step_t = std::tuple<uint32, int, int, ptrdiff_t>;
	// The call is evaluated as the argument before the body reads bytes, width and position, so
	// the tuple holds what the call left there.
	const auto step = [&](uint32 code) { return step_t(code, bytes, width, position - start); };

	EXPECT_EQ(step(get_next_char_with_metrics(position, bytes, width)), step_t('a', 1, 4, 1));
	EXPECT_EQ(step(get_next_char_with_metrics(position, bytes, width)), step_t(0x20AC, 3, 5, 4));
	EXPECT_EQ(step(get_next_char_with_metrics(position, bytes, width)), step_t(0, 0, 0, 4));
	EXPECT_EQ(step(get_prev_char_with_metrics(position, start, bytes, width)), step_t(0x20AC, 3, 5, 1));
	EXPECT_EQ(step(get_prev_char_with_metrics(position, start, bytes, width)), step_t('a', 1, 4, 0));
	EXPECT_EQ(step(get_prev_char_with_metrics(position, start, bytes, width)), step_t(0, 0, 0, 0));
	EXPECT_EQ(get_prev_char(start, -1), 0);
}

TEST_F(Text, FitsBytesIntoAWidth)
{
	// The text must stay narrower than the width: three 'a' take 12 and need 13. Room for the
	// ellipsis counts only when the text is too long, so 8 + 3 fits into 12, while 8 + 4 does not
	// and leaves one character.
	const struct {
		const char *text;
		int width, ellipsis;
		size_t bytes;
	} cases[] = {{"aaa", 13, 0, 3}, {"aaa", 12, 0, 2}, {"aaa", 13, 6, 3}, {"aaa", 12, 3, 2}, {"aaa", 12, 4, 1},
	    {"a€a", 10, 0, 4}, {"aa\naaaa", 9, 3, 2}, {"a", -5, 0, 0}};
	for (const auto &c : cases) {
		EXPECT_EQ(display_fit_proportional(c.text, c.width, c.ellipsis), c.bytes) << c.text << ' ' << c.width;
	}
}

TEST_F(Text, DrawsAlignedLines)
{
	// For align_right x is the right end, 10 - 6 = 4; for align_center_h it is the middle, 6 - 7 /
	// 2 = 3. The returned width includes what is cut off at the left, but is 0 for the line that
	// starts at the right edge of the screen.
	const struct {
		int x;
		const char *text;
		int align, len, width;
		const char *picture;
	} cases[] = {
	    {1, "a€i\na", align_left, -1, 11, ".1.1...11.1...|.111...1..1...|"},
	    {0, "W", align_none, -1, 13, "1..........1..|111111111111..|"},
	    {0, "b", align_left, -1, 8, "..............|.111111.......|"},
	    {0, "€a", align_left, 1, 5, "..11..........|..1...........|"},
	    {0, "a", align_left, 0, 0, "..............|..............|"},
	    {10, "aia", align_right, 2, 6, "....1.1.1.....|....111.1.....|"},
	    {6, "ai.", align_center_h, -1, 7, "...1.1.1......|...111.1.1....|"},
	    {-3, "W", align_left, -1, 13, "........1.....|111111111.....|"},
	    {64, "a", align_left, -1, 0, "..............|..............|"},
	};
	for (const auto &c : cases) {
		fill_screen(0);
		EXPECT_EQ(display_text_proportional_len_clip_rgb(c.x, 0, c.text, c.align, 1, false, c.len), c.width) << c.text;
		EXPECT_EQ(screen_picture({0, 0, 14, 2}), c.picture) << c.text;
		EXPECT_EQ(screen_picture({0, 2, 4, 1}), "....|") << "rows beyond the line's height";
	}
}

TEST_F(Text, EveryClipEdgeCutsExactly)
{
	// The line is higher than a glyph can be, and the second glyph has pixels beyond its width.
	load(30, bdf_glyph('W', 16, "16 3 0 27", "FFFF A5A5 FFFF") + bdf_glyph('a', 9, "3 2 7 7", "E0 A0"));
	const scr_rect screen(0, 0, 64, 48);
	const auto draw = [&](int flags) {
		fill_screen(0);
		display_text_proportional_len_clip_rgb(38, 25, "Wa", flags, 1, false, -1, 3);
		return pixels(screen);
	};
	// Drawn without text_clip, while clip 3 is not set, so this is the uncut picture that the
	// clipped ones are checked against.
	const pixels_t whole = draw(align_left);
	EXPECT_EQ(screen_picture({60, 46, 4, 2}), ".111|.1.1|");

	// The glyphs cover x 38 to 63 and y 25 to 47, so the edge passes over each of their columns
	// and rows and also lies outside them.
	for (int edge = 20; edge <= 64; edge++) {
		for (const scr_rect clip : {scr_rect(edge, 0, 64, 48), {0, 0, edge, 48}, {0, edge, 64, 48}, {0, 0, 64, edge}}) {
			pixels_t expected = whole;
			for (int i = 0; i < 64 * 48; i++) {
				expected[i] *=
				    i % 64 >= clip.x && i % 64 < clip.get_right() && i / 64 >= clip.y && i / 64 < clip.get_bottom();
			}
			display_set_clip_wh(clip.x, clip.y, clip.w, clip.h, 3);
			ASSERT_EQ(draw(LEFT), expected) << testing::PrintToString(clip);
		}
	}
}

TEST_F(Text, MarksTheTilesOfTheLine)
{
	display_text_proportional_len_clip_rgb(8, 15, "aaaa", LEFT, 1, false);
	EXPECT_TRUE(take_dirty_rects().empty());
	// Right-aligned at 32 the line covers x 16 to 31 and y 15 to 16, which is one tile wide and
	// two high.
	display_text_proportional_len_clip_rgb(32, 15, "aaaa", align_right, 1, true);
	EXPECT_EQ(take_dirty_rects(), std::vector{scr_rect(16, 0, 16, 32)});
}

TEST_F(Text, Ellipsis)
{
	// The dots take 3: at width 11 two letters fit with 8 + 3, at 10 only one. The dots are drawn
	// whole even in a width of 2.
	const struct {
		const char *text;
		int w, align, result;
		const char *picture;
	} cases[] = {
	    {"aaa", 12, align_left, 12, ".1.1.1.1.1.1.|.111.111.111.|"},
	    {"aaa", 11, align_left, 11, ".1.1.1.1.....|.111.111.111.|"},
	    {"aaa", 10, align_left, 7, ".1.1.........|.111.111.....|"},
	    {"aaa", 10, align_right, 8, "..1.1........|..111.111....|"},
	    {"aaa", 2, align_left, 3, ".............|.111.........|"},
	    {"i", 10, align_right, 2, ".........1...|.........1...|"},
	    {"i\naaaa", 10, align_center_h, 2, ".....1.......|.....1.......|"},
	};
	for (const auto &c : cases) {
		fill_screen(0);
		EXPECT_EQ(
		    display_proportional_ellipsis_rgb({1, 0, c.w, 9}, c.text, c.align | align_center_v, 1, false), c.result);
		EXPECT_EQ(screen_picture({0, 3, 13, 2}), c.picture) << c.text << ' ' << c.w;
	}

	fill_screen(0);
	display_proportional_ellipsis_rgb({0, 0, 5, 9}, "iii", align_left, 1, false, true, 2);
	display_proportional_ellipsis_rgb({7, 0, 5, 9}, "i", align_left, 1, false, true, 2);
	EXPECT_EQ(screen_picture({0, 0, 9, 3}), "1......1.|12111..12|.2.222..2|");
}

TEST_F(Text, OutlineShadowAndSeveralLines)
{
	// With this font both functions put the text five rows below the given y, so -4 leads to row
	// 1. The outline shows at the upper left and the lower right only.
	EXPECT_EQ(display_outline_proportional_rgb(1, -4, 1, 2, "ia", false, 1), 2);
	EXPECT_EQ(display_shadow_proportional_rgb(4, -4, 1, 2, "i", false), 2);
	EXPECT_EQ(screen_picture({0, 0, 6, 4}), "2.....|21..1.|.12.12|..2..2|");

	EXPECT_EQ(display_multiline_text_rgb(0, 20, "i\n\na\n", 1), 4);
	EXPECT_EQ(screen_picture({0, 20, 3, 7}), "1..|1..|...|...|1.1|111|...|");
	EXPECT_EQ(take_dirty_rects(), std::vector{scr_rect(0, 16, 16, 16)});
	EXPECT_EQ(display_multiline_text_rgb(0, 0, nullptr, 1), 0);
}

TEST_F(Text, LabelBoxIsDrawnInsideItsOwnClip)
{
	const PIXVAL box = 0x8410, light = 0x9CF3, dark = 0x630C, ink = 1;
	// Clip 0 is empty, so a part of the box drawn with it instead of clip 2 would be missing.
	display_set_clip_wh(0, 0, 0, 0, 0);
	display_set_clip_wh(0, 0, 64, 48, 2);
	EXPECT_EQ(display_ddd_proportional_clip(3, 4, 7, 0, box, ink, "i", true, 2), 2);
	EXPECT_EQ(pixels({0, 1, 9, 1}), pixels_t({0, light, light, light, light, light, light, dark, 0}));
	EXPECT_EQ(pixels({0, 6, 9, 1}), pixels_t({0, light, dark, dark, dark, dark, dark, dark, 0}));
	EXPECT_EQ(pixels({5, 0, 1, 8}), pixels_t({0, light, box, box, ink, ink, dark, 0}));
	EXPECT_EQ(take_dirty_rects(), std::vector{scr_rect(0, 0, 16, 16)});
}

TEST_F(Text, WithoutAFontNothingIsDrawn)
{
	// The calls must then return 0 and leave the screen, which is all 0, untouched.
	large_font = {};
	EXPECT_EQ(display_calc_proportional_string_len_width("a€"), 0);
	EXPECT_EQ(display_multiline_text_rgb(1, 1, "a\n€", 1), 0);
	EXPECT_EQ(display_proportional_ellipsis_rgb({1, 1, 2, 2}, "aaa", align_right, 1, true), 0);
	EXPECT_EQ(pixels({0, 0, 64, 48}), pixels_t(64 * 48, 0));
}

} // namespace
