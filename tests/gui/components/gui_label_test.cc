/*
 * Checks labels, text areas and the divider, partly by their sizes and partly by the pixels they
 * draw. Expected sizes are built from the width of the letter "A" and the line height, so they
 * follow the loaded font. Where the place of a text matters, painted_columns() finds the columns
 * it touched, which needs a black screen beforehand. Buffered labels differ from plain ones in
 * that printed text appears only after a drawing or an update().
 */
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "display/font.h"
#include "gui/components/gui_aligned_container.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_textarea.h"
#include "gui/gui_theme.h"
#include "utils/cbuffer_t.h"
#include "utils/velstring.h"

namespace {

using Label = control_test_t;

scr_coord_val width_of(const char *text)
{
	return display_calc_proportional_string_len_width(text);
}

/// The columns in which something other than black was drawn in a row.
std::vector<scr_coord_val> painted_columns(scr_coord_val y, scr_coord_val x0, scr_coord_val x1)
{
	std::vector<scr_coord_val> columns;
	for (scr_coord_val x = x0; x < x1; x++) {
		for (scr_coord_val dy = 0; dy < large_font_total_height; dy++) {
			if (*pixel_address(x, y + dy) != 0) {
				// Leaving the inner loop at the first hit lists a column once. The result is
				// ascending, so front() is the leftmost painted column and back() the rightmost;
				// x1 itself is not examined.
				columns.push_back(x);
				break;
			}
		}
	}
	return columns;
}

// Both labels hold the same text in a table of one column. The right-aligned one takes the full
// column, 300 less the two margins, while the other stays as wide as its text.
TEST_F(Label, RightAlignedStretchesLeftAlignedKeepsItsWidth)
{
	gui_aligned_container_t table(1, 0);
	gui_label_t left("AAAA", color_idx_to_rgb(COL_WHITE), gui_label_t::left);
	gui_label_t right("AAAA", color_idx_to_rgb(COL_WHITE), gui_label_t::right);
	table.add_component(&left);
	table.add_component(&right);
	table.set_size(scr_size(300, 100));
	EXPECT_EQ(left.get_size().w, width_of("AAAA"));
	EXPECT_EQ(right.get_size().w, 300 - table.get_margin_top_left().w - table.get_margin_bottom_right().w);
}

TEST_F(Label, MoneyLinesUpAtTheSeparator)
{
	// The separator decides where an amount is split, so it is set before the text is given.
	set_fraction_sep(',');
	const PIXVAL white = color_idx_to_rgb(COL_WHITE);
	gui_label_t money(nullptr, white, gui_label_t::money_right);
	money.set_text_pointer("1A,AA$", false);
	money.set_size(scr_size(100, 10));
	money.set_pos(scr_coord(0, 0));
	money.draw(scr_coord(20, 20));
	// The label spans x = 20 to 120, and the separator column starts separator_width before its
	// right edge.
	const scr_coord_val x_sep = 20 + 100 - gui_label_t::separator_width;
	// The fixture's font has only the glyph "A": the one before the comma ends at x_sep, those after follow it.
	const auto columns = painted_columns(20, 0, 200);
	ASSERT_FALSE(columns.empty());
	EXPECT_LT(columns.front(), x_sep);
	EXPECT_GE(columns.back(), x_sep);

	// A text that starts with a letter and is no number goes to the right edge.
	fill_screen(0);
	gui_label_t word(nullptr, white, gui_label_t::money_right);
	word.set_text_pointer("AAAA", false);
	word.set_size(scr_size(100, 10));
	word.draw(scr_coord(20, 20));
	// Works only because the screen was cleared: columns left from the first label would be
	// counted as well.
	const auto word_columns = painted_columns(20, 0, 200);
	ASSERT_FALSE(word_columns.empty());
	EXPECT_GT(word_columns.back(), x_sep);
	EXPECT_LT(word_columns.back(), 120);
}

TEST_F(Label, BufferedLabelJoinsWhatWasPrintedBetweenDrawings)
{
	gui_label_buf_t label;
	label.buf().append("A");
	label.buf().append("AA");
	label.draw(scr_coord(0, 0));
	EXPECT_STREQ(label.get_text_pointer(), "AAA");
	// The first buf() after a drawing starts a new text, so the result is "B" and not "AAAB".
	// update() brings it to view without drawing.
	label.buf().append("B");
	EXPECT_STREQ(label.get_text_pointer(), "AAA") << "shown from the next drawing on";
	label.update();
	EXPECT_STREQ(label.get_text_pointer(), "B");
}

// The colour changes with the call itself, without a drawing. No drawing lies between the two
// amounts, and the sign of the last one decides.
TEST_F(Label, BufferedMoneyTakesTheColourOfItsSign)
{
	gui_label_buf_t label;
	label.buf();
	label.append_money(-5.0);
	EXPECT_EQ(label.get_color(), gui_theme_t::gui_color_text_minus);
	label.append_money(5.0);
	EXPECT_EQ(label.get_color(), gui_theme_t::gui_color_text_plus);
}

// The height counts lines: a newline at the end opens no further one, an empty line in the middle
// counts. "AA", "AAAA" and a final newline give two lines, "A", nothing and "A" give three. The
// width is that of the widest line plus 10.
TEST_F(Label, TextAreaCountsLines)
{
	const scr_coord_val line = large_font_total_height;
	struct {
		const char *text;
		scr_size size;
	} const cases[] = {
	    {"", scr_size(11, 0)},
	    {"AA\nAAAA\n", scr_size(width_of("AAAA") + 10, 2 * line)},
	    {"A\n\nA", scr_size(width_of("A") + 10, 3 * line)},
	};
	for (const auto &[text, size] : cases) {
		SCOPED_TRACE(text);
		cbuffer_t buf;
		buf.append(text);
		gui_textarea_t area(&buf);
		EXPECT_EQ(area.get_size(), size);
		EXPECT_EQ(area.get_min_size(), size);
	}
}

// Ten letters at four per line become 4 + 4 + 2, hence three lines. With 5 of 10 letter widths
// reserved in the first line, "AAAA" fits beside the corner, but the second word moves down,
// although both would fit on a free line.
TEST_F(Label, FixedWidthAreaWraps)
{
	const scr_coord_val a = width_of("A");
	const scr_coord_val line = large_font_total_height;
	struct {
		const char *text;
		scr_coord_val width;
		scr_size reserved;
		int lines;
	} const cases[] = {
	    // a word longer than the line is split
	    {"AAAAAAAAAA", 4 * a, scr_size(0, 0), 3},
	    // two words of three on lines of five
	    {"AAA AAA", 5 * a, scr_size(0, 0), 2},
	    // leading spaces are free
	    {"    AAAA", 5 * a, scr_size(0, 0), 1},
	    {"A\nA\n", 5 * a, scr_size(0, 0), 2},
	    // the first line leaves the reserved corner free
	    {"AAAA AAAA", 10 * a, scr_size(5 * a, 1), 2},
	    {"", 10 * a, scr_size(0, 0), 0},
	};
	for (const auto &[text, width, reserved, lines] : cases) {
		SCOPED_TRACE(text);
		cbuffer_t buf;
		buf.append(text);
		gui_fixedwidth_textarea_t area(&buf, width);
		area.set_reserved_area(reserved);
		area.recalc_size();
		EXPECT_EQ(area.get_size(), scr_size(width, lines * line));
		// The minimum height also has to hold the reserved corner, so the larger of the two
		// counts.
		EXPECT_EQ(area.get_min_size().h, std::max(lines * line, reserved.h));
	}
}

TEST_F(Label, FixedWidthAreaIgnoresBadSizes)
{
	cbuffer_t buf;
	buf.append("AAAA");
	gui_fixedwidth_textarea_t area(&buf, 0);
	EXPECT_EQ(area.get_size(), scr_size(0, 0));
	area.set_width(-5);
	EXPECT_EQ(area.get_size(), scr_size(0, 0));
	// One negative part is enough to refuse the pair: the valid height 4 is not taken over either.
	area.set_reserved_area(scr_size(-1, 4));
	EXPECT_EQ(area.get_reserved_area(), scr_size(0, 0));
	area.draw(scr_coord(0, 0));
	EXPECT_EQ(area.get_size().h, 0) << "a width of zero wraps nothing";
}

TEST_F(Label, DividerDrawsItsTiles)
{
	gui_divider_t divider;
	divider.set_size(scr_size(40, 2));
	divider.draw(scr_coord(10, 10));
	EXPECT_EQ(pixel(10, 10), DIVIDER);
	// The last pixel of a 40 x 2 divider placed at (10, 10), so the tiles must reach its far
	// corner.
	EXPECT_EQ(pixel(49, 11), DIVIDER);
	EXPECT_EQ(divider.get_max_size(), scr_size(scr_size::inf.w, gui_theme_t::gui_divider_size.h));
}

} // namespace
