/*
 * Sends hand-made mouse and key events to buttons of several kinds and checks three things: the
 * pressed flag, the values that reach the listeners, and the pixels drawn. Size rules are compared
 * with the theme's measures and the font height. The fixture supplies one button with a recorder
 * attached; tests that go through a table of kinds build a fresh button per row, so no state
 * carries over.
 */
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "display/font.h"
#include "gui/components/gui_aligned_container.h"
#include "gui/components/gui_button.h"
#include "gui/gui_theme.h"

namespace {

class Button : public control_test_t {
protected:
	Button()
	{
		button.add_listener(&heard);
		button.set_pos(scr_coord(0, 0));
	}

	button_t button;
	recorder_t heard;
};

TEST_F(Button, ReleaseOutsidePopsUpWithoutNotifying)
{
	button.init(button_t::box, "Go", scr_coord(0, 0), scr_size(40, 14));
	event_t press = make_event(EVC_PRESS, BUTTON_LEFT, {5, 5}, {5, 5}, 1);
	EXPECT_TRUE(button.infowin_event(&press));
	EXPECT_TRUE(button.pressed);

	// The click position stays at the press while the mouse has moved to x = 60, beyond the width
	// of 40. The button must judge by the mouse position here.
	event_t release = make_event(EVC_RELEASE, BUTTON_LEFT, {60, 5}, {5, 5}, 0);
	EXPECT_FALSE(button.infowin_event(&release));
	EXPECT_FALSE(button.pressed);
	EXPECT_TRUE(heard.values.empty());
}

TEST_F(Button, TogglesAndNotifiesByKind)
{
	// Both the check box and the square keep their new state after one click; the plain box and
	// box_state come up again, since without the automatic flag the owner has to set their state.
	struct {
		int type;
		bool pressed_after_click;
	} const cases[] = {
	    {button_t::checkbox | button_t::automatic, true},
	    {button_t::square_state, true},
	    {button_t::box_state, false},
	    {button_t::box, false},
	};
	for (const auto &[type, pressed_after_click] : cases) {
		SCOPED_TRACE(type);
		button_t b;
		recorder_t r;
		bool pressed_when_heard = false;
		// The recorder stores only the values it is handed, so this second listener samples the
		// pressed flag at the very moment of the call. Reading the flag after the click could not
		// show whether the toggle came first.
		struct probe_t : action_listener_t {
			button_t *b;
			bool *seen;
			bool action_triggered(gui_action_creator_t *, value_t) override
			{
				*seen = b->pressed;
				return false;
			}
		} probe;
		probe.b = &b;
		probe.seen = &pressed_when_heard;
		b.init(type, "", scr_coord(0, 0), scr_size(20, 14));
		b.add_listener(&r);
		b.add_listener(&probe);
		click(b, {3, 3});
		EXPECT_EQ(r.values, std::vector<sint64>{0});
		EXPECT_EQ(b.pressed, pressed_after_click);
		EXPECT_EQ(pressed_when_heard, pressed_after_click) << "the toggle comes before the listeners";
	}
}

TEST_F(Button, DisabledIgnoresInputAndDrawsDisabled)
{
	button.init(button_t::box, "", scr_coord(0, 0), scr_size(20, 14));
	button.disable();
	click(button, {3, 3});
	EXPECT_TRUE(heard.values.empty());
	button.draw(scr_coord(10, 10));
	// Drawn with an offset of (10, 10), the 20 by 14 button covers x 10 to 29 and y 10 to 23, so
	// this pixel lies inside it.
	EXPECT_EQ(pixel(15, 15), BUTTON[2]);
}

TEST_F(Button, RepeatingArrowNotifiesOnEveryRepeat)
{
	button.init(button_t::repeat_arrow_right, nullptr);
	const scr_coord at(2, 2);
	event_t press = make_event(EVC_PRESS, BUTTON_LEFT, at, at, 1);
	event_t repeat = make_event(EVC_REPEAT, BUTTON_LEFT, at, at, 1);
	event_t release = make_event(EVC_RELEASE, BUTTON_LEFT, at, at, 0);
	button.infowin_event(&press);
	button.infowin_event(&repeat);
	button.infowin_event(&repeat);
	button.infowin_event(&release);
	// Each repeat reports 1 and the release closes with 0; the press adds no value of its own.
	EXPECT_EQ(heard.values, (std::vector<sint64>{1, 1, 0}));
}

TEST_F(Button, SpaceOnFocusedBoxNotifiesWithoutToggling)
{
	button.init(button_t::box_state_automatic, "Go");
	event_t space = key_event(' ');
	// Only the key event is sent, with no press or release, so the notification comes from the
	// keyboard path, which leaves even an automatic button's flag alone.
	EXPECT_TRUE(button.infowin_event(&space));
	EXPECT_EQ(heard.values, std::vector<sint64>{0});
	EXPECT_FALSE(button.pressed);

	event_t other = key_event('x');
	EXPECT_FALSE(button.infowin_event(&other));

	button.disable();
	EXPECT_FALSE(button.infowin_event(&space)) << "a disabled button has no focus";
}

TEST_F(Button, SizesByKind)
{
	// Kinds that carry text are at least one line of the font high, hence the maximum with the
	// theme's height in the rows below. The last row is a type number that matches no kind and has
	// to give an empty size.
	const scr_coord_val line = large_font_total_height;
	struct {
		int type;
		const char *text;
		scr_size min;
	} const cases[] = {
	    {button_t::checkbox, "", scr_size(gui_theme_t::gui_checkbox_size.w, std::max(gui_theme_t::gui_checkbox_size.h, line))},
	    {button_t::checkbox, "AAA",
	        scr_size(gui_theme_t::gui_checkbox_size.w + gui_theme_t::gui_hspace + display_calc_proportional_string_len_width("AAA"),
	            std::max(gui_theme_t::gui_checkbox_size.h, line))},
	    {button_t::box, "A", scr_size(gui_theme_t::gui_button_size.w, std::max(gui_theme_t::gui_button_size.h, line))},
	    {button_t::arrow_up, nullptr, gui_theme_t::gui_arrow_up_size},
	    {button_t::pos_button, nullptr, gui_theme_t::gui_pos_button_size},
	    {0x55, nullptr, scr_size(0, 0)},
	};
	for (const auto &[type, text, min] : cases) {
		SCOPED_TRACE(type);
		button_t b;
		b.init(type, text);
		EXPECT_EQ(b.get_min_size(), min);
		EXPECT_EQ(b.get_max_size(), min);
		// The check box is the kind checked for taking its minimum size straight from init, with
		// no size passed.
		if (type == button_t::checkbox) {
			EXPECT_EQ(b.get_size(), min);
		}
	}
}

TEST_F(Button, FlexibleBoxStretchesToTheColumn)
{
	gui_aligned_container_t table(1, 0);
	button_t wide;
	wide.init(button_t::box | button_t::flexible, "A");
	button_t plain;
	plain.init(button_t::box, "A");
	table.add_component(&wide);
	table.add_component(&plain);
	table.set_size(scr_size(300, 100));
	// The table has one column, so the column's width is the table's 300 less the left and right
	// margins. The flexible button fills it, while the plain one keeps the theme's width.
	const scr_coord_val column = 300 - table.get_margin_top_left().w - table.get_margin_bottom_right().w;
	EXPECT_EQ(wide.get_size().w, column);
	EXPECT_EQ(plain.get_size().w, gui_theme_t::gui_button_size.w);
}

TEST_F(Button, PositionButtonReportsItsTarget)
{
	button.init(button_t::pos_button, nullptr);
	button.set_targetpos(koord(12, 34));
	click(button, {2, 2});
	ASSERT_EQ(heard.pointers.size(), 1u);
	// The recorder keeps the bare pointer, so the target must still exist when it is read here.
	EXPECT_EQ(*static_cast<const koord *>(heard.pointers[0]), koord(12, 34));
}

TEST_F(Button, FocusFrameLeavesTheCornersFree)
{
	const PIXVAL white = color_idx_to_rgb(COL_WHITE);
	// The rectangle covers x 20 to 29 and y 20 to 25. The frame runs one pixel outside it, in
	// columns 19 and 30 and rows 19 and 26, which gives the coordinates below.
	button_t::draw_focus_rect(scr_rect(20, 20, 10, 6));
	EXPECT_EQ(pixel(19, 19), 0) << "corner";
	EXPECT_EQ(pixel(30, 26), 0) << "corner";
	EXPECT_EQ(pixel(20, 19), white);
	EXPECT_EQ(pixel(29, 26), white);
	EXPECT_EQ(pixel(19, 20), white);
	EXPECT_EQ(pixel(30, 25), white);
}

TEST_F(Button, DrawsTheStateOfEachKind)
{
	struct {
		int type;
		bool pressed;
		PIXVAL expected;
	} const cases[] = {
	    {button_t::box, false, BUTTON[0]},
	    {button_t::box_state, true, BUTTON[1]},
	    {button_t::roundbox_state, true, BUTTON[1]},
	    {button_t::square_state, true, CHECK[1]},
	    {button_t::arrow_down, false, ARROW[0]},
	    {button_t::pos_button, true, POS[1]},
	    {button_t::pos_button, false, POS[0]},
	};
	for (const auto &[type, pressed, expected] : cases) {
		SCOPED_TRACE(type);
		button_t b;
		b.init(type, nullptr, scr_coord(100, 100));
		b.pressed = pressed;
		fill_screen(0);
		b.draw(scr_coord(0, 0));
		// Samples the middle row, because a control can be higher than its picture: a check box
		// grows to the line height. For a height of 14 the row is 101 + 13 / 2 = 107.
		EXPECT_EQ(pixel(101, 101 + (b.get_size().h - 1) / 2), expected);
	}
}

} // namespace
