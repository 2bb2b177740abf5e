/*
 * Drives the loading screen through set_progress and checks the bar's pixels, the areas drawn and
 * the events that arrive meanwhile. A call to set_progress also polls SDL, and keys found there
 * are held back until the screen is destroyed. The event queue must be empty before a test pushes
 * its own events.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "dataobj/environment.h"
#include "display/velcolor.h"
#include "support/display_fixture.h"
#include "velevent.h"
#include "velloadingscreen.h"

namespace {

class loading_screen_test_t : public display_test_t {
protected:
	void SetUp() override
	{
		// The window's own events would each take one poll of the screen.
		SDL_PumpEvents();
		SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
	}

	static void push_key(SDL_Keycode key)
	{
		// Only the type is given, so the remaining fields start at zero and the key comes without
		// modifiers.
		SDL_Event event = {SDL_KEYDOWN};
		event.key.keysym.sym = key;
		push(event);
	}

	/// Without SDL's end-of-round mark, so that the next poll finds the event.
	static void push(SDL_Event event)
	{
		ASSERT_EQ(SDL_PushEvent(&event), 1);
		SDL_FlushEvent(SDL_POLLSENTINEL);
	}

	/// The colour inside the bar at a share of its full width.
	static PIXVAL bar_pixel(double share)
	{
		// The bar fills the middle half of the width at half the height. On a width of 640, a
		// share of 0.25 is read at 160 + 80 = 240.
		const scr_coord_val w = display_get_width(), h = display_get_height();
		return pixel(scr_coord_val(w / 4 + (w / 2) * share), h / 2);
	}
};

} // namespace

TEST_F(loading_screen_test_t, bar_follows_progress_and_is_drawn_once_per_width)
{
	loadingscreen_t screen("Loading", 4);
	screen.set_progress(2);
	EXPECT_EQ(bar_pixel(0.25), color_idx_to_rgb(147)) << "done part";
	EXPECT_EQ(bar_pixel(0.75), color_idx_to_rgb(213)) << "rest of the bar";

	// Taking the rectangles also clears them, so the next call shows just what the repeated
	// progress drew.
	take_dirty_rects();
	screen.set_progress(2);
	EXPECT_TRUE(take_dirty_rects().empty()) << "the same width is not drawn again";
	screen.set_progress(4);
	EXPECT_EQ(bar_pixel(0.9), color_idx_to_rgb(147));
}

TEST_F(loading_screen_test_t, a_maximum_of_zero_shows_an_empty_bar)
{
	loadingscreen_t screen(nullptr, 0);
	// Progress 0 of 0 must not end in a division by zero. The screen has no text here either.
	screen.set_progress(0);
	EXPECT_EQ(bar_pixel(0.1), color_idx_to_rgb(213));
}

TEST_F(loading_screen_test_t, keys_are_delivered_afterwards_in_order_and_quit_is_noted)
{
	env_t::quit_velmardon = false;
	{
		loadingscreen_t screen("Loading", 10);
		push_key(SDLK_ESCAPE);
		// One event is pushed before each call, as a poll takes a single event.
		screen.set_progress(1);
		push_key(SDLK_TAB);
		screen.set_progress(2);
		push(SDL_Event{SDL_QUIT});
		screen.set_progress(3);
		EXPECT_TRUE(env_t::quit_velmardon);

		event_t ev;
		display_poll_event(&ev);
		EXPECT_EQ(ev.event_class, EVC_NONE) << "kept until the screen goes";
	}
	event_t first, second;
	display_poll_event(&first);
	display_poll_event(&second);
	EXPECT_EQ(first.event_class, EVC_KEY);
	EXPECT_EQ(first.event_code, uint64(KEY_ESCAPE));
	EXPECT_EQ(second.event_class, EVC_KEY);
	EXPECT_EQ(second.event_code, uint64(KEY_TAB));
	env_t::quit_velmardon = false;
}
