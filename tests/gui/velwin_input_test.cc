/*
 * Sends presses, releases, drags and keys through route and checks which window receives them and
 * how its stack record changes. Record 0 is the bottom window and the last record the top one. An
 * event carries two points, the place of the press and the present mouse place, and gadgets and
 * drags compare the two. The figures in the tests rest on an 800 by 600 screen and title bar
 * gadgets 16 pixels wide.
 */
#include <gmock/gmock.h>
#include <utility>

#include "dataobj/translator.h"
#include "display/font.h"
#include "gui/gui_window_fixture.h"
#include "gui/help_frame.h"
#include "support/test_support.h"
#include "utils/velstring.h"
#include "velevent.h"

namespace {

using velwin_input = window_test_t;

// The window manager owns the frame, since w_info is passed without w_do_not_delete. The returned
// pointer is good only until the window closes.
test_frame_t *open_at(int x, int y, scr_size size = {200, 150}, ptrdiff_t magic = magic_none, int *deleted = nullptr)
{
	auto *f = new test_frame_t("w", deleted, size);
	create_win(x, y, f, w_info, magic);
	return f;
}

// Moves go by the difference of the two points: from {90, 215} to {345, 215} shifts a window by
// 255 pixels before snapping.
event_t drag(scr_coord from, scr_coord to)
{
	return make_event(EVC_DRAG, BUTTON_LEFT, from, to);
}

} // namespace

TEST_F(velwin_input, click_raises_lower_window_then_reaches_it)
{
	test_frame_t *low = open_at(100, 100);
	test_frame_t *high = open_at(250, 120);
	// Opening windows sends events too. They are dropped here so that WIN_TOP can come only from
	// the click.
	low->events.clear();
	EXPECT_TRUE(route(click_event(EVC_PRESS, {120, 200})));
	EXPECT_EQ(win_get_top(), low);
	ASSERT_FALSE(low->events.empty());
	EXPECT_TRUE(low->saw(EVC_WINDOW, WIN_TOP));
	const event_t &got = low->events.back();
	EXPECT_EQ(got.event_class, EVC_PRESS);
	EXPECT_EQ(got.click_x, 20) << "relative to the window";
	EXPECT_EQ(got.click_y, 100);
	(void)high;
}

TEST_F(velwin_input, rolled_up_lower_window_lets_body_clicks_through)
{
	test_frame_t *below = open_at(100, 100, {300, 300});
	test_frame_t *rolled = open_at(150, 150);
	test_frame_t *top = open_at(600, 400);
	EXPECT_TRUE(route(click_event(EVC_PRESS, {260, 155}, BUTTON_RIGHT)));
	// The right click rolled the middle window up without raising it, for it is still at index 1.
	EXPECT_TRUE(win_get_record(1).rollup);
	below->events.clear();
	rolled->events.clear();
	// This point lies within the rolled window's full rectangle, 150 to 350 by 150 to 300, but
	// only its title bar counts while it is rolled up.
	EXPECT_TRUE(route(click_event(EVC_PRESS, {200, 250})));
	EXPECT_TRUE(rolled->events.empty() || !rolled->saw(EVC_PRESS, BUTTON_LEFT));
	EXPECT_TRUE(below->saw(EVC_PRESS, BUTTON_LEFT));
	EXPECT_EQ(win_get_top(), below);
	(void)top;
}

TEST_F(velwin_input, right_click_twice_rolls_up_and_down_and_rolled_window_ignores_keys)
{
	test_frame_t *f = open_at(100, 100);
	// A swallowing frame claims the keys it is offered, so a false result below means the key did
	// not reach it.
	f->swallow = true;
	route(click_event(EVC_PRESS, {180, 105}, BUTTON_RIGHT));
	EXPECT_TRUE(win_get_record(0).rollup);
	EXPECT_FALSE(route(key_event('a')));
	route(click_event(EVC_PRESS, {180, 105}, BUTTON_RIGHT));
	EXPECT_FALSE(win_get_record(0).rollup);
	EXPECT_TRUE(route(key_event('a')));
}

TEST_F(velwin_input, close_released_outside_its_gadget_does_nothing)
{
	int deleted = 0;
	open_at(100, 100, {200, 150}, magic_none, &deleted);
	EXPECT_TRUE(route(click_event(EVC_PRESS, {105, 105})));
	EXPECT_EQ(win_get_record(0).gadget_state, 1u << GADGET_CLOSE);
	// The release carries the press position; the mouse has moved on.
	EXPECT_TRUE(route(make_event(EVC_RELEASE, BUTTON_LEFT, {105, 105}, {140, 105})));
	EXPECT_EQ(win_get_open_count(), 1);
	EXPECT_EQ(win_get_record(0).gadget_state, 0u);

	route(click_event(EVC_PRESS, {105, 105}));
	route(make_event(EVC_RELEASE, BUTTON_LEFT, {105, 105}, {105, 108}));
	EXPECT_EQ(win_get_open_count(), 0);
	EXPECT_EQ(deleted, 1);
}

TEST_F(velwin_input, gadget_boxes_in_both_directions)
{
	velwin_gadget_flags_t flags;
	flags.close = flags.sticky = flags.size = true;
	// Boxes are 16 wide in the order close, size, sticky. From the left they start at 100, 116 and
	// 132, and 148 is past the last. On the right, x0 is the left edge of the close box and the
	// others lie before it: 284, 268, 252. GADGET_COUNT means that no box was hit.
	const struct {
		bool right;
		int x0, px, code;
	} cases[] = {
	    {false, 100, 100, GADGET_CLOSE},
	    {false, 100, 115, GADGET_CLOSE},
	    {false, 100, 116, GADGET_SIZE},
	    {false, 100, 132, GADGET_STICKY},
	    {false, 100, 148, GADGET_COUNT},
	    {false, 100, 99, GADGET_COUNT},
	    {true, 284, 290, GADGET_CLOSE},
	    {true, 284, 283, GADGET_SIZE},
	    {true, 284, 252, GADGET_STICKY},
	    {true, 284, 251, GADGET_COUNT},
	};
	for (const auto &[right, x0, px, code] : cases) {
		env_t::window_buttons_right = right;
		EXPECT_EQ(decode_gadget_boxes(&flags, x0, px), code) << right << " " << px;
	}
}

TEST_F(velwin_input, buttons_on_the_right_close_is_rightmost)
{
	env_t::window_buttons_right = true;
	int deleted = 0;
	open_at(100, 100, {200, 150}, magic_none, &deleted);
	// The window ends at x 300, so the close box covers 284 to 299.
	route(click_event(EVC_PRESS, {295, 105}));
	route(click_event(EVC_RELEASE, {295, 105}));
	EXPECT_EQ(deleted, 1);
}

TEST_F(velwin_input, drag_moves_and_snaps)
{
	env_t::window_snap_distance = 8;
	test_frame_t *other = open_at(300, 200, {200, 150});
	test_frame_t *mover = open_at(40, 210, {100, 80});
	// Dragged right so that its left edge comes 5 pixels short of the other's left edge.
	EXPECT_TRUE(route(drag({90, 215}, {90 + 255, 215})));
	EXPECT_EQ(win_get_pos(mover).x, 300) << "left edges aligned";
	EXPECT_TRUE(route(make_event(EVC_RELEASE, BUTTON_LEFT, {90, 215}, {345, 215})));

	// Near the screen's left edge and another window's left edge at once: the desktop comes last and wins.
	win_set_pos(other, 3, 400);
	win_set_pos(mover, 200, 300);
	// The move would end at x 5, within the snap distance of 8 from both the other window at 3 and
	// the screen edge at 0.
	route(drag({250, 305}, {250 - 195, 305}));
	EXPECT_EQ(win_get_pos(mover).x, 0);
	route(make_event(EVC_RELEASE, BUTTON_LEFT, {250, 305}, {55, 305}));
	(void)other;
}

TEST_F(velwin_input, drag_is_clamped)
{
	test_frame_t *f = open_at(300, 200, {100, 80});
	const int lowest =
	    600 - 3 - gui_theme_t::gui_titlebar_height - large_font_total_height - win_get_statusbar_height();
	// Limits for a window 100 wide: 8 pixels stay visible on the left (x -92), 16 on the right (x
	// 784), and the top stops at the menu bar's lower edge, 32.
	const struct {
		scr_coord delta;
		scr_coord expected;
	} cases[] = {
	    {{-1000, 0}, {8 - 100, 200}},
	    {{1000, 0}, {800 - 16, 200}},
	    {{0, -1000}, {300, 32}},
	    {{0, 1000}, {300, lowest}},
	};
	for (const auto &[delta, expected] : cases) {
		win_set_pos(f, 300, 200);
		route(drag({350, 205}, {350 + delta.x, 205 + delta.y}));
		EXPECT_EQ(win_get_pos(f), expected);
		route(make_event(EVC_RELEASE, BUTTON_LEFT, {350, 205}, {350, 205}));
	}
}

TEST_F(velwin_input, resize_corner_only_for_resizable_windows)
{
	test_frame_t *fixed = open_at(100, 100, {200, 150});
	fixed->events.clear();
	route(click_event(EVC_PRESS, {295, 245}));
	EXPECT_TRUE(fixed->saw(EVC_PRESS, BUTTON_LEFT)) << "the contents get the click";
	EXPECT_EQ(fixed->get_windowsize(), scr_size(200, 150));

	destroy_win(fixed);
	auto *f = new test_frame_t("r", nullptr, {400, 300});
	f->set_resizemode(gui_frame_t::diagonal_resize);
	create_win(100, 100, f, w_info, magic_none);
	route(click_event(EVC_PRESS, {495, 395}));
	route(drag({495, 395}, {535, 415}));
	EXPECT_EQ(f->get_windowsize(), scr_size(440, 320));
	route(make_event(EVC_RELEASE, BUTTON_LEFT, {495, 395}, {535, 415}));
}

TEST_F(velwin_input, status_bar_swallows_clicks)
{
	EXPECT_TRUE(route(click_event(EVC_PRESS, {100, 599})));
	EXPECT_FALSE(route(click_event(EVC_PRESS, {100, 300}))) << "the map gets what no window takes";
}

TEST_F(velwin_input, keys_go_to_the_top_window_and_window_keys_close)
{
	test_frame_t *a = open_at(100, 100);
	test_frame_t *b = open_at(400, 100);
	b->swallow = true;
	EXPECT_TRUE(route(key_event('x')));
	EXPECT_TRUE(b->saw(EVC_KEY, 'x'));
	EXPECT_FALSE(a->saw(EVC_KEY, 'x'));

	b->swallow = false;
	event_t esc = key_event(KEY_ESCAPE);
	// The key is offered to the top window first; win_handle_window_keys is the second step, for
	// keys that were not taken.
	EXPECT_FALSE(check_pos_win(&esc));
	EXPECT_TRUE(win_handle_window_keys(&esc));
	EXPECT_EQ(win_get_top(), a);

	open_at(400, 100);
	event_t back = key_event(KEY_BACKSPACE, MODIFIER_CONTROL);
	// Backspace closes both remaining windows at once, though not while Control is held.
	EXPECT_FALSE(win_handle_window_keys(&back));
	back.modifiers = 0;
	EXPECT_TRUE(win_handle_window_keys(&back));
	EXPECT_EQ(win_get_open_count(), 0);
}

TEST_F(velwin_input, size_and_next_gadgets_send_their_events)
{
	auto *f = new test_frame_t("g");
	f->min_sizer = true;
	f->next = true;
	f->set_min_windowsize(scr_size(200, 300));
	create_win(100, 100, f, w_info, magic_none);
	// close, size, prev, next, sticky from the left.
	const struct {
		int slot;
		event_class_t c;
		uint64 code;
	} cases[] = {
	    {1, EVC_WINDOW_MIN_SIZE, 0}, {2, EVC_WINDOW_CHOOSE, CHOOSE_PREVIOUS}, {3, EVC_WINDOW_CHOOSE, CHOOSE_NEXT}};
	for (const auto &[slot, c, code] : cases) {
		// Slot 2, for example, starts at x 132, and the click lands at 136, inside its box.
		const scr_coord at(100 + 16 * slot + 4, 104);
		route(click_event(EVC_PRESS, at));
		route(click_event(EVC_RELEASE, at));
		EXPECT_TRUE(f->saw(c, code)) << slot;
	}
}

TEST_F(velwin_input, moved_window_marks_its_old_and_new_place)
{
	test_frame_t *f = open_at(100, 100, {100, 80});
	display_all_win();
	// Marks left by opening and drawing are thrown away, so that the ones read later come from the
	// move.
	take_dirty_rects();
	route(drag({150, 105}, {450, 305}));
	EXPECT_EQ(win_get_pos(f), scr_coord(400, 300));
	bool old_place = false, new_place = false;
	for (const scr_rect &r : take_dirty_rects()) {
		// One rectangle must cover the whole old place, 100 to 200 by 100 to 180; several partial
		// ones would not pass.
		old_place |= r.x <= 100 && r.y <= 100 && r.get_right() >= 200 && r.get_bottom() >= 180;
		new_place |= r.x <= 400 && r.y <= 300 && r.get_right() >= 500 && r.get_bottom() >= 380;
	}
	EXPECT_TRUE(old_place);
	EXPECT_TRUE(new_place);
}

namespace {

/// A window that names a help file, so that its title bar has the help gadget.
class helped_frame_t : public test_frame_t {
public:
	explicit helped_frame_t(const char *file) : test_frame_t("helped"), file(file) {}
	const char *get_help_filename() const override { return file; }

private:
	// Only the pointer is kept, so the string must live longer than the frame; the test passes
	// literals.
	const char *file;
};

} // namespace

TEST_F(velwin_input, help_gadget_opens_the_windows_help_and_reuses_the_help_window)
{
	temp_dir_t program;
	// The literal is split because a hex escape takes in every hex digit that follows, and the E
	// of English is one.
	program.write("text/en.tab", "\xC2\xA7" "English\n");
	program.write("text/en/first.txt", "<title>First topic</title><p>one</p>");
	program.write("text/en/second.txt", "<title>Second topic</title><p>two</p>");
	// program_dir is an array that gets overwritten, so its text is copied; user_dir is a pointer,
	// and swapping it is enough.
	const std::string saved_program_dir = env_t::program_dir;
	tstrncpy(env_t::program_dir, program.path().c_str(), sizeof(env_t::program_dir));
	const std::string user_dir = program.path();
	const char *saved_user_dir = std::exchange(env_t::user_dir, user_dir.c_str());
	{
		const scoped_chdir_t in_program(program.path());
		ASSERT_TRUE(translator::load(""));
		translator::set_language("en");
	}

	// Apart, and clear of the help window, which opens at the top left.
	create_win(100, 400, new helped_frame_t("first.txt"), w_info, magic_none);
	create_win(450, 100, new helped_frame_t("second.txt"), w_info, magic_none);
	// The help gadget follows the close gadget; a click is a press and a release, queued as the platform does.
	const struct {
		scr_coord gadget;
		const char *title;
	} cases[] = {{{450 + 16 + 4, 104}, "Second topic"}, {{100 + 16 + 4, 404}, "First topic"}};
	help_frame_t *help = nullptr;
	// The second topic is asked for first, so that the later click has to change the topic of a
	// help window already open.
	for (const auto &[gadget, title] : cases) {
		for (const event_class_t c : {EVC_PRESS, EVC_RELEASE}) {
			queue_event(new event_t(click_event(c, gadget)));
			event_t ev;
			win_poll_event(&ev);
			ASSERT_EQ(ev.event_class, c);
			route(ev);
		}
		auto *open = dynamic_cast<help_frame_t *>(win_get_magic(magic_mainhelp));
		ASSERT_NE(open, nullptr) << title;
		EXPECT_THAT(open->get_name(), testing::HasSubstr(title));
		EXPECT_EQ(win_get_top(), open) << "raised above the window asking";
		if (help) {
			EXPECT_EQ(open, help) << "one help window for every gadget";
		}
		help = open;
	}
	EXPECT_EQ(win_get_open_count(), 3);

	destroy_all_win(true);
	tstrncpy(env_t::program_dir, saved_program_dir.c_str(), sizeof(env_t::program_dir));
	env_t::user_dir = saved_user_dir;
}
