// Random input on a stack of windows that open and close windows from their handlers: nothing may crash, leak
// or leave the stack inconsistent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "gui/gui_window_fixture.h"
#include "gui/velwin_internal.h"

namespace {

using velwin_random = window_test_t;

/// Opens, closes or raises windows when it gets certain events.
class busy_frame_t : public test_frame_t {
public:
	busy_frame_t(std::minstd_rand *random, int *alive)
	    : test_frame_t("busy", nullptr, {120, 90}), random(random), alive(alive)
	{
		++*alive;
		set_resizemode(int((*random)() % 4));
	}
	~busy_frame_t() override { --*alive; }
	// An event may close, open or raise windows in the middle of dispatch. destroy_win(this) only
	// puts the frame on a waiting list while its handler runs, so the call to the base class at
	// the end still has a living object.
	bool infowin_event(const event_t *ev) override
	{
		events.clear();
		// Four of the sixteen values change the stack. Value 15 does nothing, which is what calm
		// asks for.
		switch (calm ? 15 : (*random)() % 16) {
		case 0:
			destroy_win(this);
			break;
		case 1:
			// Identifiers from 1 to 40 soon repeat, so some new frames are refused and deleted at
			// once; zero is avoided because it asserts.
			create_win(int((*random)() % 700), int((*random)() % 500), new busy_frame_t(random, alive), w_info,
			    (*random)() % 2 ? magic_none : ptrdiff_t(1 + (*random)() % 40));
			break;
		case 2:
			destroy_all_win(false);
			break;
		case 3:
			top_win(win_get_top(), false);
			break;
		default:
			break;
		}
		return test_frame_t::infowin_event(ev);
	}
	std::minstd_rand *random;
	int *alive;
	static inline bool calm = false;
};

} // namespace

TEST_F(velwin_random, random_events_keep_the_stack_sound)
{
	const char *seed_text = std::getenv("VELU_RANDOM_SEED");
	std::minstd_rand random(seed_text ? uint32(std::atol(seed_text)) : 12345u);
	int alive = 0;
	busy_frame_t::calm = false;
	env_t::window_snap_distance = 10;
	for (int i = 0; i < 8; i++) {
		create_win(int(random() % 700), int(random() % 500), new busy_frame_t(&random, &alive), w_info, magic_none);
	}
	const event_class_t classes[] = {EVC_PRESS, EVC_RELEASE, EVC_DRAG, EVC_MOVE, EVC_REPEAT, EVC_KEY, EVC_NONE};
	for (int step = 0; step < 3000; step++) {
		event_t ev;
		ev.event_class = classes[random() % std::size(classes)];
		ev.event_code = ev.event_class == EVC_KEY ? uint64(random() % 300) : uint64(1 << (random() % 3));
		// Points run from -10 to 809 across and from -10 to 609 down, so some lie off the screen
		// on each side.
		ev.click_x = int(random() % 820) - 10;
		ev.click_y = int(random() % 620) - 10;
		ev.mouse_x = ev.click_x + int(random() % 61) - 30;
		ev.mouse_y = ev.click_y + int(random() % 61) - 30;
		ev.buttons = int(random() % 2);
		check_pos_win(&ev);
		if (step % 50 == 0) {
			win_display_flush(0);
		}
		ASSERT_LE(win_get_open_count(), 64);
		// Each frame counts itself in its constructor and out in its destructor, so a leak or an
		// early delete shows up in the same step.
		ASSERT_EQ(win_get_open_count(), alive)
		    << "every open window is alive and every live frame open; waiting " << win_state().kill_list.get_count()
		    << ", busy " << win_state().busy.get_count() << " at step " << step;
		if (win_get_open_count() == 0) {
			create_win(10, 40, new busy_frame_t(&random, &alive), w_info, magic_none);
		}
	}
	// Handlers must stop opening windows now, or closing everything could go on adding new ones.
	busy_frame_t::calm = true;
	destroy_all_win(true);
	event_t none;
	check_pos_win(&none);
	EXPECT_EQ(alive, 0);
	busy_frame_t::calm = false;
}
