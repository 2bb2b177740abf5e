/*
 * Opens, raises, closes, sizes and places windows, and checks the stack and who deletes each
 * frame. create_win returns the number of open windows after adding one, or -1 when it adds none.
 * A frame that is turned down is deleted unless it is already open or marked w_do_not_delete. An
 * identifier can be open once, while magic_none may be shared by many windows. Tests pass the
 * frame a counter to see that it is deleted exactly as often as expected.
 */
#include <gtest/gtest.h>

#include <array>

#include "gui/gui_window_fixture.h"

namespace {

using velwin = window_test_t;

int open(test_frame_t *f, ptrdiff_t magic, int x = 100, int y = 100, wintype type = w_info)
{
	return create_win(x, y, f, type, magic);
}

/// Three windows a, b, c from the bottom up, all at the same place.
std::array<test_frame_t *, 3> open_three()
{
	std::array<test_frame_t *, 3> frames{new test_frame_t("a"), new test_frame_t("b"), new test_frame_t("c")};
	for (test_frame_t *f : frames) {
		open(f, magic_none);
	}
	return frames;
}

} // namespace

TEST_F(velwin, open_stack_and_magic)
{
	auto *a = new test_frame_t("a");
	auto *b = new test_frame_t("b");
	EXPECT_EQ(open(a, magic_finances_t), 1);
	EXPECT_EQ(open(b, magic_none), 2);
	EXPECT_EQ(win_get_top(), b);
	EXPECT_EQ(win_get_magic(magic_finances_t), a);
	// b was opened with magic_none, yet it cannot be looked up by it, since that value names no
	// particular window.
	EXPECT_EQ(win_get_magic(magic_none), nullptr);
	EXPECT_EQ(win_get_magic(0), nullptr);
	EXPECT_TRUE(a->saw(EVC_WINDOW, WIN_OPEN));
	const velwin_t &record = win_get_record(0);
	EXPECT_TRUE(record.flags.close);
	EXPECT_TRUE(record.flags.title);
	EXPECT_TRUE(record.flags.sticky);
	// The largest value means no time limit; a timed window starts with 80 instead.
	EXPECT_EQ(record.lifetime, UINT32_MAX);
	EXPECT_EQ(win_get_pos(a), scr_coord(100, 100));
	EXPECT_FALSE(destroy_win(magic_none));
}

TEST_F(velwin, second_open_raises_and_unrolls_existing_and_deletes_the_new_frame)
{
	int deleted = 0;
	auto *a = new test_frame_t("a");
	open(a, magic_goodslist);
	open(new test_frame_t("b"), magic_none, 500, 100);
	// Roll a up by hand through the title bar.
	route(click_event(EVC_PRESS, {150, 105}, BUTTON_RIGHT));
	EXPECT_TRUE(win_get_record(0).rollup);

	auto *again = new test_frame_t("again", &deleted);
	EXPECT_EQ(open(again, magic_goodslist), -1);
	EXPECT_EQ(deleted, 1) << "a frame that was not taken is deleted once";
	EXPECT_EQ(win_get_top(), a);
	// Raising moved a from index 0 to index 1, and opening it again also unrolled it.
	EXPECT_FALSE(win_get_record(1).rollup);
	EXPECT_EQ(win_get_open_count(), 2);
}

TEST_F(velwin, second_open_closes_when_set)
{
	env_t::second_open_closes_win = true;
	int deleted = 0;
	open(new test_frame_t("a", &deleted), magic_goodslist);
	EXPECT_EQ(open(new test_frame_t("b", &deleted), magic_goodslist), -1);
	// One deletion is the open window being closed, the other the new frame that was not taken.
	EXPECT_EQ(deleted, 2);
	EXPECT_EQ(win_get_open_count(), 0);
}

TEST_F(velwin, kept_frame_is_not_deleted)
{
	int deleted = 0;
	open(new test_frame_t("a"), magic_goodslist);
	test_frame_t kept("kept", &deleted);
	// kept is a local variable of the test, so the manager must never delete it; w_do_not_delete
	// says so.
	EXPECT_EQ(create_win(0, 40, &kept, wintype(w_info | w_do_not_delete), magic_goodslist), -1);
	EXPECT_EQ(deleted, 0);
	EXPECT_EQ(create_win(0, 40, &kept, wintype(w_info | w_do_not_delete), magic_none), 2);
	destroy_win(&kept);
	EXPECT_EQ(deleted, 0);
}

TEST_F(velwin, opening_an_open_frame_again_keeps_it)
{
	int deleted = 0;
	auto *a = new test_frame_t("a", &deleted);
	open(a, magic_none);
	open(new test_frame_t("b"), magic_none);
	EXPECT_EQ(open(a, magic_none), -1);
	// The refused frame is the very one on show, so it must not be deleted as an unused duplicate
	// would be.
	EXPECT_EQ(deleted, 0);
	EXPECT_EQ(win_get_top(), a);
	destroy_all_win(true);
	EXPECT_EQ(deleted, 1);
}

TEST_F(velwin, closing_top_raises_the_one_below_first)
{
	auto [a, b, c] = open_three();
	b->events.clear();
	EXPECT_TRUE(destroy_win(c));
	EXPECT_EQ(win_get_top(), b);
	EXPECT_TRUE(b->saw(EVC_WINDOW, WIN_TOP));
	EXPECT_FALSE(destroy_win(c));
}

/// Closes itself twice from inside its handler and notes what it sees there.
class self_closer_t : public test_frame_t {
public:
	using test_frame_t::test_frame_t;
	// Inside the handler destroy_win only queues the frame for closing. It may be called again,
	// win_is_open already says no, and the count still includes it. Members stay usable until the
	// handler returns.
	bool infowin_event(const event_t *ev) override
	{
		if (ev->event_class == EVC_PRESS) {
			first = destroy_win(this);
			second = destroy_win(this);
			open_inside = win_is_open(this);
			count_inside = win_get_open_count();
		}
		return test_frame_t::infowin_event(ev);
	}
	bool first = false, second = false, open_inside = true;
	int count_inside = 0;
};

TEST_F(velwin, frame_closing_itself_goes_through_kill_list)
{
	int deleted = 0;
	bool first = false, second = false, open_inside = true;
	int count_inside = 0;
	// The frame is deleted before route returns, so its findings are copied to the test's
	// variables in its destructor.
	struct spy_t : self_closer_t {
		using self_closer_t::self_closer_t;
		~spy_t() override
		{
			*out_first = first;
			*out_second = second;
			*out_open = open_inside;
			*out_count = count_inside;
		}
		bool *out_first, *out_second, *out_open;
		int *out_count;
	};
	auto *a = new spy_t("a", &deleted);
	a->out_first = &first;
	a->out_second = &second;
	a->out_open = &open_inside;
	a->out_count = &count_inside;
	open(a, magic_none, 100, 100);
	EXPECT_TRUE(route(click_event(EVC_PRESS, {150, 200})));
	EXPECT_EQ(deleted, 1);
	EXPECT_EQ(win_get_open_count(), 0);
	EXPECT_TRUE(first);
	EXPECT_TRUE(second);
	EXPECT_FALSE(open_inside);
	EXPECT_EQ(count_inside, 1) << "still in the stack until the kill list is processed";
}

TEST_F(velwin, full_stack_closes_oldest_news_or_refuses)
{
	int deleted = 0;
	for (int i = 0; i < 64; i++) {
		ASSERT_EQ(open(new test_frame_t("w"), magic_none, 10, 40), i + 1);
	}
	auto *extra = new test_frame_t("extra", &deleted);
	// No news window is in this stack, so none can make room and the new frame is refused.
	EXPECT_EQ(open(extra, magic_none), -1);
	EXPECT_EQ(deleted, 1);
	EXPECT_EQ(win_get_open_count(), 64);

	test_frame_t kept("kept", &deleted);
	EXPECT_EQ(create_win(0, 40, &kept, wintype(w_info | w_do_not_delete), magic_none), -1);
	EXPECT_EQ(deleted, 1);
}

TEST_F(velwin, timed_window_record)
{
	open(new test_frame_t("t"), magic_none, 10, 40, w_time_delete);
	EXPECT_EQ(win_get_record(0).wt, w_info);
	EXPECT_EQ(win_get_record(0).lifetime, 80u);
}

TEST_F(velwin, timed_window_closes_on_the_80th_flush)
{
	int deleted = 0;
	open(new test_frame_t("t", &deleted), magic_none, 10, 40, w_time_delete);
	for (int i = 0; i < 79; i++) {
		win_display_flush(0);
	}
	EXPECT_EQ(win_get_open_count(), 1);
	win_display_flush(0);
	EXPECT_EQ(win_get_open_count(), 0);
	EXPECT_EQ(deleted, 1);
}

TEST_F(velwin, destroy_all_keeps_sticky_in_order)
{
	auto [a, b, c] = open_three();
	for (gui_frame_t *f : {static_cast<gui_frame_t *>(a), static_cast<gui_frame_t *>(c)}) {
		// The sticky gadget sits after close on a plain title bar.
		const scr_coord p = win_get_pos(f);
		// All three windows lie at the same place, so each is raised before its gadget can be
		// clicked. The order goes a b c, then b c a, then b a c, and removing b leaves a c.
		top_win(f, false);
		route(click_event(EVC_PRESS, {p.x + 16 + 3, p.y + 3}));
		route(click_event(EVC_RELEASE, {p.x + 16 + 3, p.y + 3}));
	}
	destroy_all_win(false);
	ASSERT_EQ(win_get_open_count(), 2);
	EXPECT_EQ(win_get_record(0).gui, a);
	EXPECT_EQ(win_get_record(1).gui, c);
}

TEST_F(velwin, remembered_size_is_bounded_by_default_and_screen)
{
	const struct {
		scr_size remembered;
		scr_size expected;
	} cases[] = {
	    {{500, 350}, {500, 350}}, {{50, 50}, {400, 278}},             // the default window size
	    {{5000, 5000}, {800, 600 - 32 - win_get_statusbar_height()}}, // below the menu, above the status bar
	};
	// The remembered size is held between the default size, 400 by 278, and the room on the
	// screen. With a status bar of 16 the greatest height is 552.
	for (const auto &[remembered, expected] : cases) {
		remembered_window_sizes().clear();
		remembered_window_sizes().put(magic_convoi_info, remembered);
		auto *f = new test_frame_t("c");
		f->set_resizemode(gui_frame_t::diagonal_resize);
		open(f, magic_convoi_info + 17);
		EXPECT_EQ(f->get_windowsize(), expected);
		destroy_win(f);
	}
	// Closing remembers the size under the folded identifier.
	auto *f = new test_frame_t("c");
	f->set_resizemode(gui_frame_t::diagonal_resize);
	open(f, magic_convoi_info + 3);
	f->set_windowsize(scr_size(450, 300));
	destroy_win(f);
	EXPECT_EQ(remembered_window_sizes().get(magic_convoi_info), scr_size(450, 300));
}

TEST_F(velwin, fixed_window_keeps_its_size)
{
	auto *f = new test_frame_t("f", nullptr, {120, 80});
	open(f, magic_none);
	// Without a resize mode the default size of 400 by 278 is not forced on the frame.
	EXPECT_EQ(f->get_windowsize(), scr_size(120, 80));
}

TEST_F(velwin, remembered_position_under_no_identifier)
{
	env_t::remember_window_positions = true;
	auto *a = new test_frame_t("a");
	open(a, magic_none, 123, 145);
	destroy_win(a);
	auto *b = new test_frame_t("b");
	create_win(b, w_info, magic_none);
	EXPECT_EQ(win_get_pos(b), scr_coord(123, 145));
	win_set_world(nullptr); // forgets the positions
	destroy_win(b);
	// Closing b stored its position again, so the positions are cleared once more before c opens.
	win_set_world(nullptr);
	auto *c = new test_frame_t("c");
	create_win(c, w_info, magic_none);
	EXPECT_NE(win_get_pos(c), scr_coord(123, 145));
}

TEST_F(velwin, automatic_placement)
{
	// No overlap: stacked at the left edge below the menu bar.
	auto *t1 = new test_frame_t("t1", nullptr, {100, 50});
	auto *t2 = new test_frame_t("t2", nullptr, {100, 60});
	create_win(t1, wintype(w_info | w_no_overlap), magic_none);
	create_win(t2, wintype(w_info | w_no_overlap), magic_none);
	EXPECT_EQ(win_get_pos(t1), scr_coord(0, 32));
	// t2 goes directly below t1, at 32 + 50.
	EXPECT_EQ(win_get_pos(t2), scr_coord(0, 82));
	// An explicit x below 0 becomes 0, y at least the menu bar.
	auto *e = new test_frame_t("e", nullptr, {100, 50});
	create_win(-20, 5, e, w_info, magic_none);
	EXPECT_EQ(win_get_pos(e), scr_coord(0, 32));
}

TEST_F(velwin, guess_magic_number_table)
{
	const struct {
		ptrdiff_t magic;
		ptrdiff_t expected;
	} cases[] = {{29, 29}, {32, 29}, {44, 29}, {45, 45}, {204, 189}, {211, 211}, {5000, 211}, {131283, 131283},
	    {262354, 131283}, {262355, 262355}, {12, 12}, {206, 206}, {-1, -1}};
	// A number inside a range goes down to the start of that range: 32 and 44 give 29, and 45
	// starts the next. Numbers such as 12 and 206, outside the folded ranges, come back unchanged.
	for (const auto &[magic, expected] : cases) {
		EXPECT_EQ(guess_magic_number(nullptr, magic), expected) << magic;
	}
	auto *f = new test_frame_t("f");
	f->rdwr_id = 262613;
	open(f, ptrdiff_t(0x7f0000001000)); // an object's address
	// An address says nothing about the kind of window, so the frame's saving identifier is used,
	// and with that at 0 the result is -1.
	EXPECT_EQ(guess_magic_number(&win_get_record(0), 0), 262613);
	f->rdwr_id = 0;
	EXPECT_EQ(guess_magic_number(&win_get_record(0), 0), -1);
}

TEST_F(velwin, set_magic_and_pos)
{
	auto *f = new test_frame_t("f");
	open(f, magic_none);
	EXPECT_FALSE(win_set_magic(f, magic_none));
	EXPECT_TRUE(win_set_magic(f, magic_depot));
	EXPECT_EQ(win_get_magic(magic_depot), f);
	win_set_pos(f, 7, 9);
	EXPECT_EQ(win_get_pos(f), scr_coord(7, 9));
	EXPECT_EQ(win_get_pos(nullptr), scr_coord::invalid);
}

TEST_F(velwin, null_frame_or_zero_magic_asserts)
{
	EXPECT_DEATH(create_win(nullptr, w_info, magic_none), "gui!=NULL && magic!=0");
}

/// Opens another window while it closes.
class spawner_t : public test_frame_t {
public:
	using test_frame_t::test_frame_t;
	// The new window shares the counter and is a plain frame, so it opens no further ones when it
	// closes.
	bool infowin_event(const event_t *ev) override
	{
		if (ev->event_class == EVC_WINDOW && ev->event_code == WIN_CLOSE) {
			create_win(10, 40, new test_frame_t("spawned", deleted), w_info, magic_none);
		}
		return test_frame_t::infowin_event(ev);
	}
};

TEST_F(velwin, destroy_all_closes_windows_opened_while_closing)
{
	int deleted = 0;
	create_win(10, 40, new spawner_t("a", &deleted), w_info, magic_none);
	create_win(10, 40, new test_frame_t("b", &deleted), w_info, magic_none);
	// Closing must go on until the stack is empty, not once over the two windows open at the
	// start; the count of 3 includes the spawned one.
	destroy_all_win(true);
	EXPECT_EQ(win_get_open_count(), 0);
	EXPECT_EQ(deleted, 3);
}
