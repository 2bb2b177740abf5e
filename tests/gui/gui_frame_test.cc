/*
 * Drives gui_frame_t directly, without the window stack, by handing it events, sizes and draw
 * calls and reading back its size, position, dirty flag and pixels. Probe components record what
 * the frame passes on to its contents. They are held by pointer, so the tests with a probe take it
 * out of the frame before it goes out of scope. Expected heights use the title bar height of the
 * loaded theme.
 */
#include <gtest/gtest.h>

#include "gui/gui_window_fixture.h"

namespace {

using gui_frame = window_test_t;

// The mouse fields carry the change in size here, not a pointer position.
event_t resize_event(int dx, int dy)
{
	event_t ev;
	ev.event_class = EVC_WINDOW_RESIZE;
	ev.mouse_x = dx;
	ev.mouse_y = dy;
	return ev;
}

class untitled_t : public gui_frame_t {
public:
	untitled_t() : gui_frame_t("untitled") {}
	bool has_title() const override { return false; }
};

} // namespace

TEST_F(gui_frame, construction)
{
	gui_frame_t f("name");
	EXPECT_EQ(f.get_windowsize(), scr_size(200, 100));
	EXPECT_EQ(f.get_pos(), scr_coord(0, gui_theme_t::gui_titlebar_height));
	EXPECT_TRUE(f.is_dirty());
	EXPECT_TRUE(f.is_opaque());
	EXPECT_EQ(f.get_titlecolor(), env_t::default_window_title_color);
	// Zero percent counts as opaque again, whatever the colour.
	f.set_transparent(40, 215);
	EXPECT_FALSE(f.is_opaque());
	f.set_transparent(0, 215);
	EXPECT_TRUE(f.is_opaque());
	EXPECT_TRUE(f.has_sticky());
	EXPECT_FALSE(f.has_prev());
}

TEST_F(gui_frame, size_never_below_minimum_and_resize_modes)
{
	const struct {
		int mode;
		scr_coord delta;
		scr_size expected;
	} cases[] = {
	    {gui_frame_t::no_resize, {50, 50}, {200, 100}},
	    {gui_frame_t::vertical_resize, {50, 50}, {200, 150}},
	    {gui_frame_t::horizontal_resize, {50, 50}, {250, 100}},
	    {gui_frame_t::diagonal_resize, {-500, -500}, {120, 80}},
	};
	for (const auto &[mode, delta, expected] : cases) {
		// A new frame per case starts at 200 by 100, so a delta of 50 downwards gives 150 and -500
		// both ways stops at the minimum.
		gui_frame_t f("f");
		f.set_min_windowsize(scr_size(120, 80));
		f.set_resizemode(mode);
		event_t ev = resize_event(delta.x, delta.y);
		EXPECT_TRUE(f.infowin_event(&ev));
		EXPECT_EQ(f.get_windowsize(), expected) << mode;
	}
	gui_frame_t f("f");
	f.set_min_windowsize(scr_size(120, 80));
	// Each axis is limited on its own: the width 10 rises to 120 while the height 500 stays.
	f.set_windowsize(scr_size(10, 500));
	EXPECT_EQ(f.get_windowsize(), scr_size(120, 500));
	event_t min_size;
	min_size.event_class = EVC_WINDOW_MIN_SIZE;
	EXPECT_TRUE(f.infowin_event(&min_size));
	EXPECT_EQ(f.get_windowsize(), scr_size(120, 80));
}

TEST_F(gui_frame, theme_change_follows_the_new_minimum)
{
	for (const bool at_minimum : {true, false}) {
		gui_frame_t f("f");
		f.set_table_layout(1, 0);
		probe_t p("p", {100, 50}, {100, 50});
		f.add_component(&p);
		f.reset_min_windowsize();
		const scr_size first_min = f.get_min_windowsize();
		EXPECT_EQ(first_min, scr_size(10 + 100 + 10, 10 + 50 + 10 + gui_theme_t::gui_titlebar_height));
		if (!at_minimum) {
			f.set_windowsize(scr_size(400, 300));
		}
		f.set_windowsize(at_minimum ? first_min : scr_size(400, 300));
		// Stands in for a theme with smaller parts. With margins of 10 on each side the minimum
		// falls from 120 to 60 + 20 = 80 in width.
		p.min = p.max = scr_size(60, 30);
		event_t ev;
		ev.event_class = EVC_SYSTEM;
		ev.event_code = SYS_THEME_CHANGED;
		EXPECT_TRUE(f.infowin_event(&ev));
		EXPECT_TRUE(p.events.empty()) << "the contents do not see it";
		const scr_size second_min = f.get_min_windowsize();
		EXPECT_EQ(second_min, scr_size(80, 50 + gui_theme_t::gui_titlebar_height));
		EXPECT_EQ(f.get_windowsize(), at_minimum ? second_min : scr_size(400, 300));
		// The probe is declared after the frame and so destroyed first.
		f.remove_all();
	}
}

TEST_F(gui_frame, untitled_frame_passes_events_untranslated)
{
	const struct {
		bool titled;
		int expected_y;
	} cases[] = {{false, 30}, {true, 30 - gui_theme_t::gui_titlebar_height}};
	for (const auto &[titled, expected_y] : cases) {
		untitled_t plain;
		gui_frame_t titled_frame("t");
		gui_frame_t &f = titled ? titled_frame : plain;
		f.set_windowsize(scr_size(200, 100));
		probe_t p("p");
		p.set_size(scr_size(200, 100));
		f.add_component(&p);
		// This move lies outside the frame. Only the last logged event is checked below, so it
		// does not matter whether the probe sees this one.
		event_t warm = click_event(EVC_MOVE, {500, 500});
		f.infowin_event(&warm);
		event_t ev = click_event(EVC_PRESS, {5, 30});
		f.infowin_event(&ev);
		ASSERT_FALSE(p.events.empty());
		EXPECT_EQ(p.events.back().click_y, expected_y) << titled;
		EXPECT_EQ(f.get_pos().y, titled ? gui_theme_t::gui_titlebar_height : 0);
		f.remove_all();
	}
}

TEST_F(gui_frame, draws_background_and_contents_inside_its_clip)
{
	// Without skin images the background draws nothing; a child draws at the frame's contents origin.
	gui_frame_t f("f");
	probe_t p("p");
	p.set_pos(scr_coord(3, 4));
	p.set_size(scr_size(10, 10));
	f.add_component(&p);
	f.draw(scr_coord(50, 60), scr_size(200, 100));
	ASSERT_EQ(p.drawn_at.size(), 1u);
	EXPECT_EQ(p.drawn_at[0], scr_coord(53, 60 + gui_theme_t::gui_titlebar_height + 4));
	EXPECT_FALSE(f.is_dirty());

	f.set_transparent(50, color_idx_to_rgb(215));
	// Starting from black, a pixel that is not 0 must come from the blended background.
	fill_screen(0);
	f.draw(scr_coord(50, 60), scr_size(200, 100));
	EXPECT_NE(pixel(100, 100), 0) << "blended over the black screen";
	EXPECT_EQ(pixel(50, 100), 0) << "the left border column stays";
	f.remove_all();
}
