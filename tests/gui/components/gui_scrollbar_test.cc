/*
 * Checks how a scroll bar turns its visible part and total into a knob, and how clicks, drags and
 * the wheel move the offset. set_knob() takes the visible amount and then the total, and the
 * offset stays between 0 and their difference. The listener hears an offset when it changes, not
 * when a move is stopped at an end. Click positions are taken from the current knob rectangle, as
 * the knob moves between steps.
 */
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "gui/components/gui_scrollbar.h"
#include "gui/gui_theme.h"

namespace {

class Scrollbar : public control_test_t {
protected:
	Scrollbar()
	{
		bar.add_listener(&heard);
		// Adding both arrows to 200 leaves a track of exactly 200 pixels, whatever the theme's
		// arrow sizes are.
		bar.set_size(scr_size(200 + gui_theme_t::gui_arrow_left_size.w + gui_theme_t::gui_arrow_right_size.w, 14));
	}

	scrollbar_t bar{scrollbar_t::horizontal};
	recorder_t heard;
};

TEST_F(Scrollbar, KnobFollowsVisibleAndTotal)
{
	bar.set_knob(100, 100);
	EXPECT_TRUE(bar.is_full());
	EXPECT_FALSE(bar.is_visible());
	click(bar, {50, 5});
	EXPECT_TRUE(heard.values.empty());
	fill_screen(0);
	bar.draw(scr_coord(0, 0));
	EXPECT_EQ(pixel(50, 5), SCROLL_BACK) << "mode 3 still draws the background";

	// Zero amounts are raised to 1, so the ratio of the two stays defined.
	bar.set_knob(0, 0);
	EXPECT_EQ(bar.get_knob_area(), 1);
	EXPECT_EQ(bar.get_knob_size(), 1);
	EXPECT_EQ(bar.get_knob_offset(), 0);
}

TEST_F(Scrollbar, DraggingTheKnob)
{
	bar.set_knob(100, 1000);
	// 100 of 1000 on a track of 200 gives a knob of 20, unless the theme asks for a longer one.
	EXPECT_EQ(bar.get_knob_rect().w, std::max(20, gui_theme_t::gui_min_scrollbar_size.w));
	const scr_coord_val on_knob = bar.get_knob_rect().x + 5;
	event_t press = make_event(EVC_PRESS, BUTTON_LEFT, {on_knob, 5}, {on_knob, 5}, 1);
	EXPECT_TRUE(bar.infowin_event(&press));
	EXPECT_TRUE(bar.is_dragging());
	event_t drag = make_event(EVC_DRAG, BUTTON_LEFT, {on_knob + 10, 5}, {on_knob, 5}, 1);
	EXPECT_TRUE(bar.infowin_event(&drag));
	// With a knob of 20 the remaining 180 pixels stand for an offset range of 900, so 10 pixels
	// move it by 50. The release adds no second notification.
	EXPECT_EQ(bar.get_knob_offset(), 50);
	event_t release = make_event(EVC_RELEASE, BUTTON_LEFT, {on_knob + 10, 5}, {on_knob, 5}, 0);
	bar.infowin_event(&release);
	EXPECT_FALSE(bar.is_dragging());
	EXPECT_EQ(heard.values, std::vector<sint64>{50});
}

TEST_F(Scrollbar, PagesArrowsAndClamping)
{
	bar.set_knob(100, 1000);
	const scr_coord_val after_knob = bar.get_knob_rect().get_right() + 10;
	// A click on the track pages by the visible amount, here 100, towards the side that was
	// clicked.
	click(bar, {after_knob, 5});
	EXPECT_EQ(bar.get_knob_offset(), 100);
	click(bar, {bar.get_knob_rect().x - 2, 5});
	EXPECT_EQ(bar.get_knob_offset(), 0);
	click(bar, {2, 5});
	EXPECT_EQ(bar.get_knob_offset(), 0) << "clamped at the start, and no notification";
	const scr_coord_val last = bar.get_size().w - 2;
	click(bar, {last, 5});
	EXPECT_EQ(bar.get_knob_offset(), bar.scroll_amount);
	EXPECT_EQ(heard.values, (std::vector<sint64>{100, 0, bar.scroll_amount}));

	// 900 is the largest offset for a total of 1000. With 500 the largest is 500 - 100 = 400.
	bar.set_knob_offset(900);
	bar.set_knob(100, 500);
	EXPECT_EQ(bar.get_knob_offset(), 400) << "a smaller total moves the offset back";
}

TEST_F(Scrollbar, WheelByOrientation)
{
	bar.set_knob(100, 1000);
	event_t wheel = make_event(EVC_PRESS, WHEEL_DOWN, {50, 5});
	EXPECT_FALSE(bar.infowin_event(&wheel)) << "a horizontal bar needs Shift";
	wheel.modifiers = MODIFIER_SHIFT;
	EXPECT_TRUE(bar.infowin_event(&wheel));
	EXPECT_EQ(bar.get_knob_offset(), bar.scroll_amount);

	scrollbar_t vertical(scrollbar_t::vertical);
	vertical.set_knob(10, 10);
	event_t plain = make_event(EVC_PRESS, WHEEL_UP, {5, 5});
	EXPECT_TRUE(vertical.infowin_event(&plain)) << "taken even by a full bar";
}

TEST_F(Scrollbar, DragStartingOnTheTrackPagesOnce)
{
	bar.set_knob(100, 1000);
	const scr_coord_val track = bar.get_knob_rect().get_right() + 30;
	event_t press = make_event(EVC_PRESS, BUTTON_LEFT, {track, 5}, {track, 5}, 1);
	bar.infowin_event(&press);
	event_t drag = make_event(EVC_DRAG, BUTTON_LEFT, {track + 20, 5}, {track, 5}, 1);
	bar.infowin_event(&drag);
	// The press pages by 100 and the drag adds nothing, because its origin was on the track and
	// not on the knob.
	EXPECT_EQ(bar.get_knob_offset(), 100);
	EXPECT_FALSE(bar.is_dragging());
}

TEST_F(Scrollbar, TrackOfNoLength)
{
	// The width of 0 is less than the arrows need. A drag must still give an offset in the valid
	// range, up to 1000 - 10 = 990.
	bar.set_size(scr_size(0, 14));
	bar.set_knob(10, 1000);
	const scr_rect knob = bar.get_knob_rect();
	event_t drag = make_event(EVC_DRAG, BUTTON_LEFT, {knob.x + 30, 5}, {knob.x, 5}, 1);
	bar.infowin_event(&drag);
	EXPECT_GE(bar.get_knob_offset(), 0);
	EXPECT_LE(bar.get_knob_offset(), 990);
}

} // namespace
