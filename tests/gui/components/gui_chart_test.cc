/*
 * Feeds small value series to a chart and checks the computed scale, the labels, the drawn pixels
 * and the tooltip, and then the links between buttons and curves, including saving and loading
 * them. The fixture gives the chart a size of 600 by 200 and four positions, and the expected
 * coordinates are derived from these numbers and the font height. The direction of the graphs and
 * the tooltip are static, so they are shared beyond a single chart.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "control_fixture.h"
#include "dataobj/environment.h"
#include "display/font.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_chart.h"
#include "gui/gui_theme.h"
#include "utils/velstring.h"

namespace {

class Chart : public control_test_t {
protected:
	Chart()
	{
		// Labels and tooltips are compared as text, so the decimal sign must not depend on the
		// language in use.
		set_fraction_sep('.');
		chart.set_size(scr_size(600, 200));
		chart.x_elements = 4;
	}

	/// The zero line's distance from the top and the two labels.
	struct scale_t {
		sint64 baseline;
		// Value units per pixel: a value divided by this gives its height above the zero line.
		double scale;
		std::string min, max;
	};
	scale_t scale()
	{
		scale_t s;
		char min[64], max[64];
		chart.calc_gui_chart_values(&s.baseline, &s.scale, min, max, 18);
		s.min = min;
		s.max = max;
		return s;
	}

	// The height of the drawing area, for the fixture's chart height of 200 only. With a font
	// height of 14 it is 200 - 6 - 14 - 7 = 173.
	scr_coord_val height() const
	{
		return 200 - 6 - large_font_total_height - large_font_total_height / 2;
	}

	gui_chart_t chart;
};

TEST_F(Chart, ScaleOfAllZeros)
{
	const sint64 values[4] = {0, 0, 0, 0};
	chart.add_curve(0x1111, values, 1, 0, 4, gui_chart_t::STANDARD, true, false, 0);
	const scale_t s = scale();
	// A series without any extent still gets a range of 0 to 1, so the scale does not collapse to
	// zero.
	EXPECT_EQ(s.max, "1");
	EXPECT_EQ(s.min, "0");
	EXPECT_EQ(s.baseline, height()) << "the zero line lies at the bottom";
}

TEST_F(Chart, ScaleOfNegativeValues)
{
	const sint64 values[4] = {-10, -40, -20, -5};
	chart.add_curve(0x1111, values, 1, 0, 4, gui_chart_t::STANDARD, true, false, 0);
	const scale_t s = scale();
	EXPECT_EQ(s.max, "0");
	EXPECT_EQ(s.min, "-40");
	EXPECT_EQ(s.baseline, 0) << "the zero line at the top";
}

TEST_F(Chart, HiddenCurvesDoNotScale)
{
	const sint64 small[2] = {1, 2};
	const sint64 large[2] = {1000, 2000};
	chart.add_curve(0x1111, small, 1, 0, 2, gui_chart_t::STANDARD, true, false, 0);
	const int big = chart.add_curve(0x2222, large, 1, 0, 2, gui_chart_t::STANDARD, true, false, 0);
	EXPECT_EQ(scale().max, "2,000");
	chart.hide_curve(unsigned(big));
	EXPECT_EQ(scale().max, "2");
	// No curve has the number 99; hiding or showing it must change nothing.
	chart.hide_curve(99);
	chart.show_curve(99);
	EXPECT_EQ(scale().max, "2");
}

TEST_F(Chart, MoneyInHundredths)
{
	// Records of two values: the chart reads the second of each.
	const sint64 values[8] = {0, 12345, 0, 12345, 0, 12345, 0, 12345};
	// A step of 2 and an offset of 1 pick elements 1, 3, 5 and 7, each 12345. Taken as hundredths
	// that is 123.45, which the axis label shortens to 123$ and the tooltip shows in full.
	chart.add_curve(0x1111, values, 2, 1, 4, gui_chart_t::MONEY, true, true, 2);
	EXPECT_EQ(scale().max, "123$");

	// Hold the left button on the second point: the value shows in the tooltip.
	chart.set_pos(scr_coord(0, 0));
	const scr_coord_val label = 130;
	const scr_coord_val cw = 600 - label - 10;
	// Four positions make three steps: the area is 600 - 130 - 10 = 460 wide, a step is 460 / 3 =
	// 153, and so the second point is at x = 283.
	const scr_coord_val x1 = label + cw / 3;
	const scale_t s = scale();
	// The scale counts whole units of money, not hundredths, so the point lies 123 / scale pixels
	// above the zero line.
	const scr_coord_val y = scr_coord_val(s.baseline - sint64(123 / s.scale));
	event_t hold = make_event(EVC_PRESS, BUTTON_LEFT, {x1, y}, {x1, y}, 1);
	EXPECT_TRUE(chart.infowin_event(&hold));
	chart.draw(scr_coord(0, 0));
	EXPECT_STREQ(gui_chart_t::tooltip, "123.45$");

	event_t move = make_event(EVC_MOVE, 0, {x1, y}, {x1, y}, 0);
	EXPECT_TRUE(chart.infowin_event(&move));
	EXPECT_STREQ(gui_chart_t::tooltip, "") << "any other event removes it";
}

TEST_F(Chart, DrawsFrameGridAndCurves)
{
	const sint64 values[4] = {10, 20, 30, 40};
	chart.add_curve(0xF800, values, 1, 0, 4, gui_chart_t::STANDARD, true, false, 0);
	chart.set_background(0x0400);
	chart.draw(scr_coord(0, 0));
	const scr_coord_val x0 = 130;
	const scr_coord_val y0 = large_font_total_height / 2;
	const scale_t s = scale();
	EXPECT_EQ(pixel(x0 + 1, y0 + scr_coord_val(s.baseline)), gui_theme_t::gui_color_chart_lines_zero);
	// Baselines count from the top of the drawing area, which itself starts half a font height
	// down; hence y0 is added. A higher value means a smaller y.
	const scr_coord_val y_last = y0 + scr_coord_val(s.baseline) - scr_coord_val(float(40 / s.scale));
	const scr_coord_val cw = 600 - x0 - 10;
	// Dividing before multiplying repeats the chart's rounding: 460 / 3 * 3 is 459, so the last
	// marker is at x = 589, not 590.
	EXPECT_EQ(pixel(x0 + cw / 3 * 3, y_last), 0xF800) << "the marker of the last value";
	EXPECT_EQ(pixel(x0 + 5, y0 + 5), 0x0400) << "the background";
}

TEST_F(Chart, DrawsEachValueWhereItsScalePutsItAndJoinsThem)
{
	// With the highest value as tall as the drawing area and the lowest 0, one unit is one pixel.
	const sint64 h = height();
	// With h = 173 the heights are 0, 173, 86 and 43 pixels, so a point's y is simply top + h -
	// value.
	const sint64 values[4] = {0, h, h / 2, h / 4};
	const sint64 hidden[4] = {h / 3, h / 3, h / 3, h / 3};
	constexpr PIXVAL CURVE = 0xF800, HIDDEN = 0x001F, BACKGROUND = 0x0400;
	chart.add_curve(CURVE, values, 1, 0, 4, gui_chart_t::STANDARD, true, false, 0);
	chart.add_curve(HIDDEN, hidden, 1, 0, 4, gui_chart_t::STANDARD, false, false, 0);
	chart.set_background(BACKGROUND);
	// The area begins right of the 130 pixels of labels; 460 pixels wide, it has three steps of 153.
	const scr_coord_val top = large_font_total_height / 2;
	// The flag reverses the order: the first value is at the left edge when it is false and at the
	// right edge when it is true.
	const struct {
		bool left_to_right;
		scr_coord_val x[4];
	} cases[] = {
	    {false, {130, 283, 436, 589}},
	    {true, {589, 436, 283, 130}},
	};
	for (const auto &[left_to_right, x] : cases) {
		SCOPED_TRACE(left_to_right);
		env_t::left_to_right_graphs = left_to_right;
		// Clears the previous pass, whose markers would otherwise satisfy the checks at the same x
		// positions.
		fill_screen(0);
		chart.draw(scr_coord(0, 0));
		scr_coord_val y[4];
		for (int i = 0; i < 4; i++) {
			y[i] = scr_coord_val(top + h - values[i]);
			// The marker: five by five pixels around the point.
			for (const auto &[dx, dy] : {std::pair{-2, -2}, {2, -2}, {0, 0}, {-2, 2}, {2, 2}}) {
				EXPECT_EQ(pixel(x[i] + dx, y[i] + dy), CURVE) << "value " << i << " at " << dx << "," << dy;
			}
		}
		for (int i = 1; i < 4; i++) {
			// The line crosses the middle column within a pixel of the straight line's middle.
			const scr_coord_val mx = (x[i - 1] + x[i]) / 2, my = (y[i - 1] + y[i]) / 2;
			// Counts curve pixels in three neighbouring rows, because rounding may put the line
			// one pixel above or below the computed middle.
			int on_line = 0;
			for (scr_coord_val dy = -1; dy <= 1; dy++) {
				on_line += pixel(mx, my + dy) == CURVE;
			}
			EXPECT_GT(on_line, 0) << "the line to value " << i;
			EXPECT_EQ(pixel(mx, my + 20), BACKGROUND) << "nothing else below the line to value " << i;
		}
		for (scr_coord_val yy = top; yy < top + h; yy++) {
			for (scr_coord_val xx = 130; xx < 590; xx++) {
				// Asserting rather than expecting stops at the first wrong pixel instead of
				// reporting thousands.
				ASSERT_NE(pixel(xx, yy), HIDDEN) << "the hidden curve at " << xx << "," << yy;
			}
		}
	}
	env_t::left_to_right_graphs = false;
}

TEST_F(Chart, LabelColumnByWidth)
{
	const sint64 values[4] = {100, 0, 0, 0};
	chart.add_curve(0xF800, values, 1, 0, 4, gui_chart_t::STANDARD, true, false, 0);
	// The labels take 130 pixels in a chart 600 wide and 50 in one 300 wide. The frame starts
	// where the labels end, so its left edge shows which width was chosen.
	for (const auto &[width, label] : {std::pair{600, 130}, std::pair{300, 50}}) {
		fill_screen(0);
		chart.set_size(scr_size(width, 200));
		chart.draw(scr_coord(0, 0));
		const scr_coord_val y0 = large_font_total_height / 2;
		EXPECT_EQ(pixel(label, y0 + 20), gui_theme_t::gui_shadow_color) << "the frame's left edge at " << label;
	}
}

TEST_F(Chart, FewerThanTwoPositionsDrawWithoutDividing)
{
	const sint64 values[1] = {5};
	chart.add_curve(0xF800, values, 1, 0, 1, gui_chart_t::STANDARD, true, true, 0);
	// The steps number one less than the positions, so a single position would mean dividing by
	// zero. The two passes also cover both graph directions, and the held button brings in the
	// tooltip's search for a point. There are no expectations: the test passes by getting through.
	for (const sint32 n : {0, 1}) {
		chart.x_elements = n;
		env_t::left_to_right_graphs = n == 1;
		event_t hold = make_event(EVC_PRESS, BUTTON_LEFT, {300, 50}, {300, 50}, 1);
		chart.infowin_event(&hold);
		chart.draw(scr_coord(0, 0));
	}
	env_t::left_to_right_graphs = false;
	// An empty chart leaves a negative area once the labels and margins are taken off, and drawing
	// must cope with it.
	chart.set_size(scr_size(0, 0));
	chart.draw(scr_coord(0, 0));
}

TEST_F(Chart, ButtonsToggleAndRestoreCurves)
{
	const sint64 values[2] = {1, 2};
	const int a = chart.add_curve(0x1111, values, 1, 0, 2, gui_chart_t::STANDARD, false, false, 0);
	const int b = chart.add_curve(0x2222, values, 1, 0, 2, gui_chart_t::STANDARD, true, false, 0);
	button_t first, second;
	first.init(button_t::box_state_automatic, "A", scr_coord(0, 0), scr_size(20, 14));
	second.init(button_t::box_state_automatic, "B", scr_coord(0, 0), scr_size(20, 14));
	second.pressed = true;
	gui_button_to_chart_array_t links;
	links.append(&first, &chart, a);
	links.append(&second, &chart, b);
	click(first, {3, 3});
	EXPECT_TRUE(chart.is_curve_shown(unsigned(a)));
	click(first, {3, 3});
	EXPECT_FALSE(chart.is_curve_shown(unsigned(a)));

	// Set directly rather than by clicking, so the chart is not told: curve a stays hidden and b
	// shown until the record is loaded.
	first.pressed = true;
	second.pressed = false;
	const std::string path = folder.path("chart.sve");
	save_and_load(
	    path, [&](loadsave_t &file) { links.rdwr(&file); },
	    [&](loadsave_t &file) {
		    // Both flags are turned round before loading, so that a value left over from saving
		    // cannot pass for one that was read.
		    first.pressed = false;
		    second.pressed = true;
		    links.rdwr(&file);
	    });
	EXPECT_TRUE(first.pressed);
	EXPECT_TRUE(chart.is_curve_shown(unsigned(a)));
	// Loading acts on entries stored as pressed and skips the others, so the second button keeps
	// the state it had just before.
	EXPECT_TRUE(second.pressed) << "an entry stored as not pressed hides nothing";
	EXPECT_TRUE(chart.is_curve_shown(unsigned(b)));
}

} // namespace

namespace {

TEST_F(Chart, DamagedCountOfButtonsEndsAtTheEndOfTheData)
{
	const sint64 values[2] = {1, 2};
	chart.add_curve(0x1111, values, 1, 0, 2, gui_chart_t::STANDARD, false, false, 0);
	button_t button;
	button.init(button_t::box_state_automatic, "A");
	gui_button_to_chart_array_t links;
	links.append(&button, &chart, 0);
	const std::string path = folder.path("damaged.sve");
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 1, "pak/", SAVEGAME_VERSION));
		// The count promises 4294967280 entries and none follow. Loading has to stop when the data
		// run out, leaving the file's error set and the linked curve hidden, instead of looping
		// through the whole count.
		uint32 count = 0xFFFFFFF0;
		file.rdwr_long(count);
		ASSERT_EQ(file.close(), nullptr);
	}
	loadsave_t file;
	ASSERT_TRUE(file.rd_open(path.c_str()));
	links.rdwr(&file);
	EXPECT_TRUE(file.has_error());
	EXPECT_FALSE(chart.is_curve_shown(0));
}

} // namespace
