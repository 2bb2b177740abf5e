// The parts of the window layer that need a world: the status bar, the ticker line and the input method.
#include <gtest/gtest.h>

#include "display/font.h"
#include "gui/gui_window_fixture.h"
#include "gui/velwin_internal.h"
#include "velticker.h"
#include "velworld.h"

namespace {

class velwin_world : public window_test_t {
protected:
	velwin_world() { win_set_world(&world); }
	~velwin_world() override { win_set_world(nullptr); }

	karte_t world;
};

/// A focusable field that takes the input method's text.
class composing_field_t : public gui_component_t, public composition_handler_t {
public:
	composing_field_t() { set_focusable(true); }
	void draw(scr_coord) override {}
	void set_composition_status(const char *t, int s, int l) override
	{
		text = t ? t : "";
		start = s;
		length = l;
	}
	bool has_composition() const override { return !text.empty(); }
	std::string text;
	int start = -1, length = -1;
};

} // namespace

TEST_F(velwin_world, status_bar_is_drawn_below_the_windows)
{
	win_display_flush(0);
	const int sb_h = win_get_statusbar_height();
	EXPECT_EQ(pixel(400, 600 - sb_h - 1), gui_theme_t::gui_color_statusbar_divider);
	EXPECT_EQ(pixel(5, 600 - 1), gui_theme_t::gui_color_statusbar_background);
	EXPECT_EQ(pixel(400, 300), 0) << "nothing drawn over the map";
}

TEST_F(velwin_world, windows_mark_the_world_for_repainting)
{
	auto *f = new test_frame_t("f");
	create_win(100, 100, f, w_info, magic_none);
	world.unset_background_dirty();
	route(click_event(EVC_PRESS, {250, 105}, BUTTON_RIGHT)); // rolled up
	EXPECT_TRUE(world.is_background_dirty());
	world.unset_background_dirty();
	destroy_win(f);
	EXPECT_TRUE(world.is_background_dirty());
	world.unset_dirty();
	win_redraw_world();
	EXPECT_TRUE(world.is_dirty());
}

TEST_F(velwin_world, input_method_reaches_the_focused_field_of_the_top_window)
{
	auto *f = new test_frame_t("f");
	composing_field_t field;
	field.set_size(scr_size(50, 10));
	f->add_component(&field);
	f->set_focus(&field);
	create_win(100, 100, f, w_info, magic_none);
	composition_handler_t *handler = win_composition_handler();
	handler->set_composition_status("ka", 0, 2);
	EXPECT_EQ(field.text, "ka");
	EXPECT_TRUE(handler->has_composition());
	f->set_focus(nullptr);
	handler->set_composition_status("x", 0, 1);
	EXPECT_EQ(field.text, "ka") << "only the focused field";
	EXPECT_FALSE(handler->has_composition());
	f->remove_all();
}

TEST_F(velwin_world, ticker_line_swallows_clicks_while_it_shows)
{
	const int y = 600 - win_get_statusbar_height() - 2;
	EXPECT_FALSE(route(click_event(EVC_PRESS, {300, y}))) << "no ticker: the map gets it";
	ticker::add_msg("News of the day", koord::invalid, 0);
	win_display_flush(0);
	EXPECT_TRUE(route(click_event(EVC_PRESS, {300, y})));
	ticker::clear_messages();
}
