/*
 * Exercises a scroll pane around a probe client that records the events it gets. The tests cover
 * when the bars show, how long they are, where wheel, click and drag events end up, and how focus,
 * drawing and loading treat the scroll offset. In each test the client exists before the pane,
 * which takes a pointer to it, and is destroyed after it. The pane is then given its size, 100 by
 * 100, because the layout made there decides which bars are visible and how far the view can
 * scroll.
 */
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "gui/components/gui_container.h"
#include "display/velgraph16.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/gui_theme.h"

namespace {

/// A component that counts the events it is given.
class probe_t : public gui_component_t {
public:
	explicit probe_t(scr_size s) : size_wanted(s) { size = s; }
	scr_size get_min_size() const override { return size_wanted; }
	scr_size get_max_size() const override { return scr_size::inf; }
	// Taking everything with true makes the pane's own result telling: a false from the pane means
	// the event was not handed on to the client.
	bool infowin_event(const event_t *ev) override
	{
		// Kept as a copy, so the coordinates the pane passed down can be read after the call has
		// returned.
		events.push_back(*ev);
		return true;
	}
	void draw(scr_coord offset) override { display_fillbox_wh_clip_rgb(offset.x + pos.x, offset.y + pos.y, size.w, size.h, 0x1234, true); }
	scr_size size_wanted;
	std::vector<event_t> events;
};

class ScrollPane : public control_test_t {
protected:
	const scr_coord_val bar = gui_theme_t::gui_scrollbar_size.w;
};

TEST_F(ScrollPane, BarsOnlyWhenTheClientIsLarger)
{
	// A client exactly as wide as the pane (100) still fits, one pixel more brings the horizontal
	// bar. In the last row the width of 50 leaves room beside the vertical bar, so that one does
	// not bring the other along.
	struct {
		scr_size client;
		bool horizontal, vertical;
	} const cases[] = {
	    {scr_size(50, 50), false, false},
	    {scr_size(100, 50), false, false},
	    {scr_size(101, 50), true, false},
	    {scr_size(50, 300), false, true},
	};
	for (const auto &[client_size, horizontal, vertical] : cases) {
		SCOPED_TRACE(testing::Message() << client_size.w << "x" << client_size.h);
		probe_t client(client_size);
		gui_scrollpane_t pane(&client, true, true);
		pane.set_size(scr_size(100, 100));
		EXPECT_EQ(pane.get_horizontal_bar().is_visible(), horizontal);
		EXPECT_EQ(pane.get_vertical_bar().is_visible(), vertical);
		if (!horizontal && !vertical) {
			EXPECT_EQ(pane.get_client(), scr_rect(0, 0, 100, 100));
			EXPECT_EQ(pane.get_scroll_x(), 0);
		}
	}
}

TEST_F(ScrollPane, SizeCornerShortensTheVerticalBar)
{
	for (const bool corner : {true, false}) {
		probe_t client(scr_size(50, 300));
		gui_scrollpane_t pane(&client, false, true);
		// Set before set_size, so that the layout made there takes the corner into account. The
		// height of a horizontal bar is then left free although this pane has none.
		pane.set_size_corner(corner);
		pane.set_size(scr_size(100, 100));
		EXPECT_EQ(pane.get_vertical_bar().get_size().h, corner ? 100 - gui_theme_t::gui_scrollbar_size.h : 100);
	}
}

TEST_F(ScrollPane, RoutesWheelAndMouse)
{
	probe_t client(scr_size(200, 300));
	gui_scrollpane_t pane(&client, true, true);
	pane.set_size(scr_size(100, 100));
	// Must follow set_size, which would show the bar again for a client 200 wide.
	pane.get_horizontal_bar().set_visible(false);

	event_t shift_wheel = make_event(EVC_PRESS, WHEEL_DOWN, {10, 10}, {10, 10}, 0, MODIFIER_SHIFT);
	pane.infowin_event(&shift_wheel);
	EXPECT_EQ(client.events.size(), 1u) << "with the horizontal bar hidden the client gets it";

	event_t wheel = make_event(EVC_PRESS, WHEEL_DOWN, {10, 10});
	EXPECT_TRUE(pane.infowin_event(&wheel));
	EXPECT_EQ(pane.get_scroll_y(), pane.get_vertical_bar().scroll_amount);

	// The pane covers x from 0 to 99, so 100 is the first column outside it.
	event_t outside = make_event(EVC_PRESS, BUTTON_LEFT, {100, 10});
	EXPECT_FALSE(pane.infowin_event(&outside));
	event_t click_in = make_event(EVC_PRESS, BUTTON_LEFT, {10, 10});
	EXPECT_TRUE(pane.infowin_event(&click_in));
	// The Shift wheel and the inner click. The plain wheel was used up by the pane and the outside
	// click was refused.
	ASSERT_EQ(client.events.size(), 2u);
	EXPECT_EQ(client.events.back().mouse_y, 10 + pane.get_scroll_y()) << "translated by the scroll offset";
}

TEST_F(ScrollPane, DragStartedOnABarStaysWithIt)
{
	probe_t client(scr_size(50, 1000));
	gui_scrollpane_t pane(&client, false, true);
	pane.set_size(scr_size(100, 100));
	const scrollbar_t &v = pane.get_vertical_bar();
	// The knob's rectangle is relative to the bar, hence the bar's own position is added before
	// aiming 3 and 2 pixels inside.
	const scr_coord on_knob(v.get_pos().x + 3, v.get_pos().y + v.get_knob_rect().y + 2);
	event_t press = make_event(EVC_PRESS, BUTTON_LEFT, on_knob, on_knob, 1);
	pane.infowin_event(&press);
	// The pointer is now at x = 20, over the client, while the click position stays on the knob.
	// The bar has to keep the drag, or the client would see it.
	event_t drag = make_event(EVC_DRAG, BUTTON_LEFT, {20, on_knob.y + 10}, on_knob, 1);
	pane.infowin_event(&drag);
	EXPECT_GT(pane.get_scroll_y(), 0);
	EXPECT_TRUE(client.events.empty());
}

TEST_F(ScrollPane, FocusScrollsIntoView)
{
	gui_container_t column;
	probe_t top(scr_size(50, 20));
	probe_t bottom(scr_size(50, 20));
	top.set_focusable(true);
	bottom.set_focusable(true);
	top.set_pos(scr_coord(0, 0));
	bottom.set_pos(scr_coord(0, 380));
	column.add_component(&top);
	column.add_component(&bottom);
	column.set_size(scr_size(50, 500));
	gui_scrollpane_t pane(&column, false, true);
	pane.set_size(scr_size(100, 100));
	column.set_focus(&bottom);
	pane.show_focused();
	// The height of a horizontal bar is taken off though the pane shows none. With a bar 14 high,
	// the view would be 86 and the offset 380 - 86 + 20 = 314.
	const scr_coord_val visible = 100 - gui_theme_t::gui_scrollbar_size.h;
	EXPECT_EQ(pane.get_scroll_y(), 380 - visible + 20) << "its bottom meets the bottom of the view";
	column.set_focus(&top);
	pane.show_focused();
	EXPECT_EQ(pane.get_scroll_y(), 0);
}

TEST_F(ScrollPane, DrawsTheClientClipped)
{
	probe_t client(scr_size(200, 300));
	gui_scrollpane_t pane(&client, true, true);
	pane.set_pos(scr_coord(10, 10));
	pane.set_size(scr_size(100, 100));
	pane.draw(scr_coord(0, 0));
	EXPECT_EQ(pixel(10, 10), 0x1234);
	EXPECT_EQ(pixel(10 + 100 - bar - 1, 20), 0x1234);
	EXPECT_NE(pixel(10 + 100 - bar, 20), 0x1234) << "the bar";
	// The client is 200 wide and starts at x = 10, so without clipping it would paint this pixel.
	EXPECT_EQ(pixel(150, 20), 0) << "clipped";
}

TEST_F(ScrollPane, SavedOffsetIsClamped)
{
	probe_t client(scr_size(50, 300));
	gui_scrollpane_t pane(&client, false, true);
	pane.set_size(scr_size(100, 100));
	const std::string path = folder.path("pane.sve");
	save_and_load(
	    path,
	    [](loadsave_t &file) {
		    // The pane reads x first and then y. An offset of 5000 is far beyond a client 300
		    // high.
		    sint32 x = 0, y = 5000;
		    file.rdwr_long(x);
		    file.rdwr_long(y);
	    },
	    [&](loadsave_t &file) { pane.rdwr(&file); });
	const scrollbar_t &v = pane.get_vertical_bar();
	// The largest offset the bar allows. The pane got its size before loading, so this limit is
	// known when the offset is read.
	EXPECT_EQ(pane.get_scroll_y(), v.get_knob_area() - v.get_knob_size());
}

} // namespace
