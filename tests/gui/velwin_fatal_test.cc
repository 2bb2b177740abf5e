/*
 * Shows what a fatal error does to open windows, and what a full stack of 64 gives up for a new
 * window. The message window replaces the others and then waits for a key, so tests queue the key
 * before the call. Calls that end the process run in a child through EXPECT_EXIT, which checks
 * exit code and error text and leaves the parent's windows alone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "gui/gui_window_fixture.h"
#include "gui/messagebox.h"

namespace {

using velwin_fatal = window_test_t;

void queue_key(uint64 code)
{
	auto *ev = new event_t();
	ev->event_class = EVC_KEY;
	ev->event_code = code;
	queue_event(ev);
}

} // namespace

TEST_F(velwin_fatal, fatal_window_replaces_all_windows_until_a_key)
{
	create_win(10, 40, new test_frame_t("a"), w_info, magic_goodslist);
	create_win(10, 40, new test_frame_t("b"), w_info, magic_none);
	queue_key('q');
	ASSERT_TRUE(win_show_fatal("It broke\n"));
	ASSERT_EQ(win_get_open_count(), 1);
	gui_frame_t *shown = win_get_top();
	EXPECT_NE(dynamic_cast<fatal_news *>(shown), nullptr);
	const scr_size s = shown->get_windowsize();
	EXPECT_EQ(win_get_pos(shown), scr_coord(400 - s.w / 2, 300 - s.h / 2));
	EXPECT_EQ(win_get_record(0).magic_number, magic_none);
}

TEST_F(velwin_fatal, fatal_error_with_a_window_waits_for_a_key_then_ends)
{
	EXPECT_EXIT(
	    {
		    create_win(10, 40, new test_frame_t("a"), w_info, magic_none);
		    queue_key(' ');
		    dbg->fatal("test", "deliberate %d", 42);
	    },
	    ::testing::ExitedWithCode(1), "FATAL ERROR: test - deliberate 42");
}

// No key is queued. If the call waited, the alarm would kill the child after 60 seconds, and the
// exit code check would fail instead of hanging the run.
TEST_F(velwin_fatal, without_a_screen_a_fatal_error_ends_at_once_though_a_window_is_open)
{
	// A dedicated server has windows too, and nobody to press a key: it must end, not wait for ever.
	EXPECT_EXIT(
	    {
		    alarm(60);
		    create_win(10, 40, new test_frame_t("a"), w_info, magic_none);
		    dbg->fatal("test", "deliberate %d", 43);
	    },
	    ::testing::ExitedWithCode(1), "FATAL ERROR: test - deliberate 43");
}

TEST_F(velwin_fatal, full_stack_closes_the_oldest_news_window_without_identifier)
{
	int deleted = 0;
	create_win(10, 40, new test_frame_t("first"), w_info, magic_none);
	auto *news = new news_window("old news", env_t::default_window_title_color);
	create_win(10, 40, news, w_info, magic_none);
	// Two windows are open already, so 62 more fill the stack to 64.
	for (int i = 2; i < 64; i++) {
		ASSERT_GT(create_win(10, 40, new test_frame_t("w"), w_info, magic_none), 0);
	}
	ASSERT_EQ(win_get_open_count(), 64);
	auto *extra = new test_frame_t("extra", &deleted);
	EXPECT_EQ(create_win(10, 40, extra, w_info, magic_none), 64);
	// The news window was opened second, yet it is the one to go, and the older plain window
	// stays.
	EXPECT_FALSE(win_is_open(news));
	EXPECT_EQ(win_get_top(), extra);
	EXPECT_EQ(deleted, 0);
	destroy_all_win(true);
	EXPECT_EQ(deleted, 1);
}
