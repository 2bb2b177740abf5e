// System events, the main menu bar and font changes.
#include <gtest/gtest.h>

#include "display/font.h"
#include "gui/gui_window_fixture.h"
#include "support/test_fonts.h"
#include "veltool.h"

namespace {

using velwin_events = window_test_t;

// The event is made with new and handed over by pointer. Nothing happens until a test calls
// win_poll_event, which takes it from the queue.
void queue_system(uint64 code, int w = 0, int h = 0)
{
	auto *ev = new event_t();
	ev->event_class = EVC_SYSTEM;
	ev->event_code = code;
	ev->size_w = w;
	ev->size_h = h;
	queue_event(ev);
}

} // namespace

TEST_F(velwin_events, theme_change_reaches_every_window_and_is_consumed)
{
	auto *a = new test_frame_t("a");
	auto *b = new test_frame_t("b");
	create_win(10, 40, a, w_info, magic_none);
	create_win(300, 40, b, w_info, magic_none);
	queue_system(SYS_THEME_CHANGED);
	event_t ev;
	win_poll_event(&ev);
	// The poll acts on the event itself and hands back an empty one, so the caller has nothing
	// left to route.
	EXPECT_EQ(ev.event_class, EVC_NONE);
	EXPECT_TRUE(a->saw(EVC_SYSTEM, SYS_THEME_CHANGED));
	EXPECT_TRUE(b->saw(EVC_SYSTEM, SYS_THEME_CHANGED));
}

TEST_F(velwin_events, screen_resize_resizes_the_display)
{
	queue_system(SYS_RESIZE, 640, 400);
	event_t ev;
	win_poll_event(&ev);
	EXPECT_EQ(ev.event_class, EVC_NONE);
	EXPECT_EQ(display_get_width(), 640);
	EXPECT_EQ(display_get_height(), 400);
}

TEST_F(velwin_events, main_menu_gets_everything_above_the_menu_bar_but_keys)
{
	toolbar_t menu_bar;
	test_frame_t menu("menu");
	menu.swallow = true;
	menu_bar.set_tool_selector(&menu);
	tool_t::toolbar_tool.append(&menu_bar);
	auto *below = new test_frame_t("below");
	create_win(0, 40, below, w_info, magic_none);

	EXPECT_TRUE(route(click_event(EVC_PRESS, {100, 10})));
	ASSERT_EQ(menu.events.size(), 1u);
	// The screen row is shifted down by the title bar height: with a height of 16, row 10 arrives
	// as 26.
	EXPECT_EQ(menu.events[0].click_y, 10 + gui_theme_t::gui_titlebar_height)
	    << "the bar's frame lies with its title bar above the screen";
	// The menu still swallows here, so a key offered to it first would raise its count to 2 and
	// never reach the window below.
	below->swallow = true;
	EXPECT_TRUE(route(key_event('k')));
	EXPECT_TRUE(below->saw(EVC_KEY, 'k'));
	EXPECT_EQ(menu.events.size(), 1u);

	// The bar is drawn with its title bar above the screen.
	win_display_flush(0);
	// The list holds the address of a local variable, so it is emptied before menu_bar goes out of
	// scope.
	tool_t::toolbar_tool.clear();
}

TEST_F(velwin_events, font_change_queues_a_theme_change)
{
	const std::string theme = folder.write("plain.tab", "name=plain\n");
	ASSERT_TRUE(gui_theme_t::themes_init(theme.c_str(), false));
	auto *a = new test_frame_t("a");
	create_win(10, 40, a, w_info, magic_none);
	win_load_font(TRUETYPE_FONT, 12);
	EXPECT_EQ(env_t::fontsize, 12);
	// The bar follows the font but keeps a floor of 16: a font height of 20 gives 22, one of 10
	// gives 16.
	EXPECT_EQ(gui_theme_t::gui_titlebar_height, std::max(16, large_font_total_height + 2));
	event_t ev;
	win_poll_event(&ev);
	EXPECT_TRUE(a->saw(EVC_SYSTEM, SYS_THEME_CHANGED));

	// A font that cannot be read keeps the old size and font.
	const std::string before = env_t::fontname;
	win_load_font(folder.path("missing.ttf").c_str(), 30);
	EXPECT_EQ(env_t::fontsize, 12);
	EXPECT_EQ(env_t::fontname, before);
}
