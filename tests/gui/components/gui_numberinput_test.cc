/*
 * Checks the number field: which values its step modes lead to, how keys, wheel, typing and arrow
 * buttons change it, and how wide it wants to be. init() sets value, limits, step and wrapping,
 * and comes first in the tests. Most of them send events straight to the control, but the test of
 * out-of-range typing needs a window, because it depends on the focus. The listener records the
 * values that user input brings about.
 */
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "display/velgraph16.h"
#include "gui/components/gui_numberinput.h"
#include "gui/gui_frame.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"

namespace {

class NumberInput : public control_test_t {
protected:
	NumberInput() { number.add_listener(&heard); }

	gui_numberinput_t number;
	recorder_t heard;
};

// Going up stops at multiples of the step, 95 to 100, while going down subtracts it, 95 to 85.
// With -4 and step 3 the remainder is -1, so up gives -4 + 3 + 1 = 0; down gives -7, which the
// minimum lifts to -5. At a limit the value jumps to the other end only when wrapping is on.
TEST_F(NumberInput, Stepping)
{
	struct {
		sint32 min, max, step, value;
		bool wrap;
		sint32 next, prev;
	} const cases[] = {
	    {0, 100, 10, 95, true, 100, 85},
	    {0, 100, 10, 100, true, 0, 90},
	    {0, 100, 10, 100, false, 100, 90},
	    {0, 100, 10, 0, true, 10, 100},
	    {0, 100, 10, 0, false, 10, 0},
	    {0, 1000, gui_numberinput_t::POWER2, 5, true, 8, 4},
	    {0, 1000, gui_numberinput_t::POWER2, 1, true, 2, 0},
	    {0, 1000, gui_numberinput_t::POWER2, 4, true, 8, 2},
	    {0, 1000, gui_numberinput_t::AUTOLINEAR, 500, true, 510, 490},
	    {0, 50, gui_numberinput_t::AUTOLINEAR, 20, true, 21, 19},
	    // the next multiple, with a truncating remainder
	    {-5, 5, 3, -4, true, 0, -5},
	};
	for (const auto &[min, max, step, value, wrap, next, prev] : cases) {
		SCOPED_TRACE(testing::Message() << value << " step " << step);
		// POWER2 goes to the neighbouring powers of two, 5 to 8 or 4, and from 1 down to 0.
		// AUTOLINEAR takes its step from the range: 10 for a maximum of 1000, but 1 for a maximum
		// of 50.
		number.init(value, min, max, step, wrap);
		EXPECT_EQ(number.get_next_value(), next);
		EXPECT_EQ(number.get_prev_value(), prev);
	}
}

// Each result is fed back as the new value. The stops are fixed shares of the maximum, from 0.5 %
// (5 of 1000) over 2.5, 5, 10, 25 and 50 % to the whole, and the eighth step stays at 1000 as
// wrapping is off.
TEST_F(NumberInput, ProgressModeStops)
{
	number.init(0, 0, 1000, gui_numberinput_t::PROGRESS, false);
	std::vector<sint32> stops;
	for (int i = 0; i < 8; i++) {
		number.set_value(number.get_next_value());
		stops.push_back(number.get_value());
	}
	EXPECT_EQ(stops, (std::vector<sint32>{5, 25, 50, 100, 250, 500, 1000, 1000}));
	number.set_value(1000);
	EXPECT_EQ(number.get_prev_value(), 500);
	number.set_value(5);
	EXPECT_EQ(number.get_prev_value(), 0);
}

TEST_F(NumberInput, ArrowKeysAndWheelStep)
{
	number.init(5, 0, 10, 1, false);
	event_t up = key_event(KEY_UP);
	EXPECT_TRUE(number.infowin_event(&up));
	event_t down = key_event(KEY_DOWN);
	EXPECT_TRUE(number.infowin_event(&down));
	EXPECT_TRUE(number.infowin_event(&down));
	EXPECT_EQ(heard.values, (std::vector<sint64>{6, 5, 4}));

	// Setting the value from code is not reported, so the listener still has the three values from
	// the keys.
	number.set_value(10);
	event_t wheel = make_event(EVC_PRESS, WHEEL_UP, {30, 5});
	number.infowin_event(&wheel);
	EXPECT_EQ(number.get_value(), 10) << "at the top without wrapping the wheel goes on to the text field";
	EXPECT_EQ(heard.values.size(), 3u);
	EXPECT_FALSE(number.infowin_event(&up)) << "the same value gives false";
}

// With a minimum of 0 a minus sign is refused just like a letter.
TEST_F(NumberInput, MinusOnlyWithANegativeMinimum)
{
	number.init(0, 0, 10);
	event_t minus = key_event('-');
	EXPECT_FALSE(number.infowin_event(&minus));
	event_t letter = key_event('x');
	EXPECT_FALSE(number.infowin_event(&letter));
}

TEST_F(NumberInput, TypingBeyondTheMaximumWhileFocused)
{
	gui_frame_t *frame = new gui_frame_t("frame");
	frame->add_component(&number);
	number.init(0, 0, 100, 1, false);
	number.set_pos(scr_coord(0, 0));
	number.set_size(number.get_min_size());
	ASSERT_GE(create_win(10, 10, frame, w_info, magic_none), 0);
	frame->set_focus(&number);
	ASSERT_EQ(win_get_focus(), &number);

	// Select all and replace the text by typing.
	event_t all = key_event(1, MODIFIER_CONTROL);
	number.infowin_event(&all);
	for (const char c : {'1', '5', '0'}) {
		event_t ev = key_event(uint64(c));
		number.infowin_event(&ev);
	}
	// The third digit makes 150, beyond the maximum of 100, so it is not reported. The text keeps
	// what was typed while get_value() gives the limit, and the colour marks the difference until
	// Backspace restores 15.
	EXPECT_EQ(heard.values, (std::vector<sint64>{1, 15}));
	EXPECT_EQ(number.get_text_value(), 150);
	EXPECT_EQ(number.get_value(), 100);
	EXPECT_EQ(number.get_text_color(), color_idx_to_rgb(131));
	event_t back = key_event(KEY_BACKSPACE);
	number.infowin_event(&back);
	EXPECT_EQ(number.get_text_color(), gui_theme_t::gui_color_edit_text);
	// The control belongs to the fixture, so it has to leave the frame before the frame is
	// destroyed with its window.
	frame->remove_component(&number);
	destroy_win(frame);
}

TEST_F(NumberInput, SizesFollowTheDigits)
{
	// A limit of 9 counts as two characters.
	number.init(0, 0, 9, 1, false, 2);
	EXPECT_EQ(number.get_max_size().w, number.get_min_size().w);
	// With a last argument of 1 the minimum width has room for one character less than the two of
	// the limit, so the sizes differ by exactly one character width.
	number.init(0, 0, 9, 1, false, 1);
	EXPECT_EQ(number.get_max_size().w - number.get_min_size().w, display_get_char_max_width("+-/0123456789"));
	number.init(0, 0, 123456, 1, false, 2);
	EXPECT_GT(number.get_max_size().w, number.get_min_size().w);
}

TEST_F(NumberInput, ArrowButtonsStep)
{
	number.init(5, 0, 10, 1, false);
	number.set_pos(scr_coord(0, 0));
	number.set_size(scr_size(100, 20));
	// In a width of 100, x = 2 hits the left arrow and x = 97 the right one.
	click(number, {2, 10});
	EXPECT_EQ(number.get_value(), 4);
	click(number, {97, 10});
	EXPECT_EQ(number.get_value(), 5);
	EXPECT_EQ(heard.values, (std::vector<sint64>{4, 5}));
}

} // namespace
