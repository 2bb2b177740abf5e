// The mailbox with its message list and options, and the computer-player options, driven through their controls.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/scenario.h"
#include "display/font.h"
#include "display/velcolor.h"
#include "display/viewport.h"
#include "gui/ai_option_t.h"
#include "gui/gui_window_fixture.h"
#include "gui/message_frame_t.h"
#include "gui/message_option_t.h"
#include "gui/message_stats_t.h"
#include "gui/messagebox.h"
#include "gui/money_frame.h"
#include "gui/player_frame_t.h"
#include "network/network_cmd_chat.h"
#include "network/network_support.h"
#include "player/ai.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/test_fonts.h"
#include "support/test_support.h"
#include "velevent.h"
#include "velmesg.h"
#include "veltool.h"
#include "velversion.h"
#include "velworld.h"

namespace {

// Slot that the computer players of these tests occupy. The company commands below spell it out as
// the 3 in "t,3,1,1" or "a,3,0", so those strings have to change along with it.
constexpr uint8 AI_SLOT = 3;

// Fixture that gives each test a fresh, flat 16 by 16 world with its own message store. The
// settings and tool tables that tests touch are global and outlive a test, so the constructor puts
// them into a known state and the destructor restores them.
class message_windows_test_t : public window_test_t {
protected:
	message_windows_test_t()
	{
		// Fills the tool tables that tests index, such as dialog_tool[4] and simple_tool[28];
		// exit_menu() in the destructor is the counterpart.
		tool_t::init_menu();
		// A copy, so that the small map size does not leak into the default settings.
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 16;
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		world->get_viewport()->metrics_updated();
		win_set_world(world.get());
		// No news windows unless a test asks for them.
		news().set_message_flags(0, 0, 0, 0);
		// With 0 no date is put before a message, so line widths and click positions do not depend
		// on the user's setting.
		env_t::show_month = 0;
	}
	~message_windows_test_t() override
	{
		// Windows go first, while the world they show still exists. The window system then lets go
		// of the world before it is deleted, so it never holds a dangling pointer.
		destroy_all_win(true);
		// Reset here and not in the tests, because a failed ASSERT leaves a test early but the
		// destructor still runs.
		env_t::networkmode = false;
		env_t::show_month = saved_show_month;
		// Clicks in the options window write through to these global flags, so all four are put
		// back.
		std::copy(std::begin(saved_flags), std::end(saved_flags), env_t::message_flags);
		win_set_world(nullptr);
		world.reset();
		tool_t::exit_menu();
	}

	message_t &news() { return *world->get_message(); }

	/// A mouse release on the list at a point of the line.
	static event_t release(int button, scr_coord_val x, sint32 line)
	{
		event_t ev;
		ev.event_class = EVC_RELEASE;
		ev.event_code = uint64(button);
		ev.mouse_x = x;
		ev.mouse_y = line * message_stats_t::line_height() + 1;
		return ev;
	}

	static std::string clipboard()
	{
		// Zeroed, and one byte larger than the length passed on, so the text stays terminated. The
		// longest text expected here, 22 short lines, needs 174 bytes.
		char text[2048] = {};
		dr_paste(text, sizeof(text) - 1);
		return text;
	}

	std::unique_ptr<karte_t> world;
	// Member initialisers run before the constructor body, so this and the flags below hold the
	// values from before the fixture changes them.
	const uint8 saved_show_month = env_t::show_month;
	sint32 saved_flags[4] = {env_t::message_flags[0], env_t::message_flags[1], env_t::message_flags[2],
	    env_t::message_flags[3]};
};

/// A scenario whose script runs here (7) or on the server (8).
class script_scenario_t : public scenario_t {
public:
	// Sets only the kind and loads no script, as the mailbox tests need nothing but the kind.
	script_scenario_t(karte_t *world, uint16 kind) : scenario_t(world) { what_scenario = kind; }
};

/// A computer player that cannot take up ships and cannot give up roads.
class picky_ai_t : public ai_t {
public:
	// Writes the field directly, because the setter below ignores every value.
	explicit picky_ai_t(uint8 slot) : ai_t(slot) { road_transport = true; }
	// With empty setters, writing a value and reading it back shows no change. That is how this
	// player looks to an options window that tries out what can be switched.
	void set_road_transport(bool) override {}
	void set_ship_transport(bool) override {}
};

} // namespace

TEST_F(message_windows_test_t, the_mailbox_tool_opens_the_window_with_its_tabs)
{
	// Guards the index 4 used next; an ASSERT ends the test before a read past the end.
	ASSERT_GT(tool_t::dialog_tool.get_count(), 4u);
	tool_t::dialog_tool[4]->init(world->get_active_player());
	// The cast gives null both when no window has the number 193 and when it is of another type,
	// so one check covers both.
	auto *frame = dynamic_cast<message_frame_t *>(win_get_magic(193));
	ASSERT_NE(frame, nullptr);
	EXPECT_TRUE(tool_t::dialog_tool[4]->is_selected());
	win_display_flush(0);
	destroy_all_win(true);

	const struct {
		bool network;
		uint16 scenario;
		int tabs;
		sint32 second_mask;
	} cases[] = {{false, 0, 7, 0x08}, {true, 0, 8, 0x20}, {false, 7, 8, 0x400}, {false, 3, 7, 0x08}, {true, 8, 9, 0x20}};
	for (const auto &[network, scenario, tabs, second_mask] : cases) {
		SCOPED_TRACE(std::to_string(network) + " " + std::to_string(scenario));
		// Network mode and scenario have to be set before the mailbox is built, as its tabs are
		// checked straight after construction.
		env_t::networkmode = network;
		world->set_scenario(new script_scenario_t(world.get(), scenario));
		message_frame_t mailbox;
		EXPECT_EQ(mailbox.get_tabs().get_count(), tabs);
		EXPECT_EQ(mailbox.has_chat(), network);
		EXPECT_EQ(mailbox.is_opaque(), !network) << "a network game shows the chat see-through";
		// -1 has every bit set, so the first tab lets all kinds through.
		EXPECT_EQ(mailbox.get_tab_mask(0), -1);
		EXPECT_EQ(mailbox.get_tab_mask(1), second_mask);
		EXPECT_EQ(mailbox.get_tab_mask(tabs - 1), 0x41) << "the game news come last";
		// Only the case with both added tabs gets here: chat is tab 1, so the scenario moves to
		// tab 2.
		if (network && scenario) {
			EXPECT_EQ(mailbox.get_tab_mask(2), 0x400);
		}
	}
	// The last case left a kind 8 scenario in the world; kind 0 replaces it before the world is
	// torn down.
	world->set_scenario(new script_scenario_t(world.get(), 0));
}

TEST_F(message_windows_test_t, a_tab_shows_its_kinds_and_new_ones_come_in_at_the_top)
{
	news().add_message("old problem", koord::invalid, message_t::problems);
	news().add_message("old city", koord::invalid, message_t::city);
	auto *frame = new message_frame_t();
	create_win(10, 10, frame, w_info, 193);
	EXPECT_EQ(frame->get_list().get_shown().get_count(), 2u);
	// Tab 1 off the network: problems.
	frame->action_triggered(&frame->get_tabs(), value_t(sint64(1)));
	// The filter is a bit mask with one bit per message kind, so the kind is used as a shift
	// count.
	EXPECT_EQ(frame->get_list().get_filter(), 1 << message_t::problems);
	ASSERT_EQ(frame->get_list().get_shown().get_count(), 1u);
	EXPECT_FALSE(frame->get_list().filter_messages(1 << message_t::problems)) << "the same filter changes nothing";

	// Does not pass the filter of the open tab, so only the problem added after it may show up.
	news().add_message("new city", koord::invalid, message_t::city);
	news().add_message("new problem", koord::invalid, message_t::problems);
	// Drawing the window is what makes the list take in messages added since the last time.
	win_display_flush(0);
	// A reference, not a copy: the checks after the store is cleared look at the same list as it
	// then stands.
	const auto &shown = frame->get_list().get_shown();
	ASSERT_EQ(shown.get_count(), 2u);
	EXPECT_STREQ(shown.at(0)->msg, "new problem");
	EXPECT_STREQ(shown.at(1)->msg, "old problem");

	// A store that forgets its messages leaves the list nothing to point at.
	news().clear();
	// The store is refilled before the next drawing, so the list never sees it empty. It held four
	// messages and now holds three different ones, and none of the old entries may still be shown.
	news().add_message("a", koord::invalid, message_t::problems);
	news().add_message("b", koord::invalid, message_t::problems);
	news().add_message("c", koord::invalid, message_t::problems);
	win_display_flush(0);
	ASSERT_EQ(shown.get_count(), 3u);
	EXPECT_STREQ(shown.at(0)->msg, "c");
}

TEST_F(message_windows_test_t, dates_follow_the_users_setting)
{
	// Months are counted from year 0 with January as 0: 2024 * 12 + 4 = 24292. Divided by 12 that
	// gives year 2024 and remainder 4, shown as month 5.
	const sint32 may_2024 = 2024 * 12 + 4;
	// Several settings share a form: 1, 3 and 6 put the month first, 2 and 5 the year, 4 and 7 use
	// a dot. 0 and the out-of-range 8 give an empty text.
	const struct {
		uint8 setting;
		const char *text;
	} cases[] = {{0, ""}, {1, "(5/2024)"}, {3, "(5/2024)"}, {6, "(5/2024)"}, {2, "(2024/5)"}, {5, "(2024/5)"},
	    {4, "(5.2024)"}, {7, "(5.2024)"}, {8, ""}};
	for (const auto &[setting, text] : cases) {
		env_t::show_month = setting;
		char buf[32];
		message_stats_t::date_text(buf, may_2024);
		EXPECT_STREQ(buf, text) << int(setting);
	}
	env_t::show_month = 0;
	news().add_message("width", koord::invalid, message_t::general);
	message_stats_t list;
	// 14 pixels for the button column, then the text, then a margin of 4.
	EXPECT_EQ(list.get_min_size().w, 14 + display_calc_proportional_string_len_width("width") + 4)
	    << "without a date the text starts after the button column";
	EXPECT_EQ(list.get_min_size().h, message_stats_t::line_height());
}

TEST_F(message_windows_test_t, a_click_moves_the_view_or_opens_the_message_again)
{
	viewport_t *vp = world->get_viewport();
	// The view starts away from the message's place; otherwise a click that did nothing would pass
	// as one that moved the view. The ASSERT below makes sure the two positions differ.
	vp->change_world_position(koord3d(2, 2, world->min_hgt(koord(2, 2))));
	news().add_message("at a place", koord(11, 6), message_t::city);
	news().add_message("nowhere", koord::invalid, message_t::general);
	message_stats_t list;
	const koord3d place(11, 6, world->min_hgt(koord(11, 6)));
	// The position the view takes when it is centred on the place, which makes it comparable with
	// get_world_position().
	const koord there = vp->get_map2d_coord(place);
	ASSERT_NE(vp->get_world_position(), there);

	// Line 0 is the newest: the one without a position. Its text opens it as a news window.
	const int before = win_get_open_count();
	// x = 40 lies right of the 14 pixel button column, so the click hits the text.
	event_t ev = release(BUTTON_LEFT, 40, 0);
	// The list returns false although it acts on the click, so the return value does not tell
	// whether something happened.
	EXPECT_FALSE(list.infowin_event(&ev));
	EXPECT_EQ(win_get_open_count(), before + 1);
	EXPECT_NE(vp->get_world_position(), there);

	// The position button of line 1 moves the view, and so does a right click anywhere on the line.
	ev = release(BUTTON_LEFT, 7, 1);
	list.infowin_event(&ev);
	EXPECT_EQ(vp->get_world_position(), there);
	EXPECT_EQ(win_get_open_count(), before + 1);
	// Moved away again, so that the right click alone has to bring the view back.
	vp->change_world_position(koord3d(2, 2, world->min_hgt(koord(2, 2))));
	ev = release(BUTTON_RIGHT, 80, 1);
	list.infowin_event(&ev);
	EXPECT_EQ(vp->get_world_position(), there);
	// Below the last line nothing happens.
	ev = release(BUTTON_LEFT, 40, 2);
	list.infowin_event(&ev);
	EXPECT_EQ(win_get_open_count(), before + 1);
}

TEST_F(message_windows_test_t, a_message_broken_over_lines_is_one_message_to_the_clicks)
{
	news().add_message("near", koord(11, 6), message_t::city);
	news().add_message("one two three four", koord(3, 3), message_t::city);
	// An empty text still takes up a line of its own and has to count when a click is matched to a
	// message.
	news().add_message("", koord::invalid, message_t::general);
	news().add_message(std::string(40, 'W').c_str(), koord::invalid, message_t::general);
	message_stats_t list;
	ASSERT_EQ(list.get_line_count(), 4u) << "unbroken, one line each";
	// Room for "one two" after the button column, not for "one two three".
	const scr_coord_val room = scr_coord_val(14 + display_calc_proportional_string_len_width("one two") + 4);
	// The return value tells whether the width changed anything, so the same width a second time
	// gives false.
	EXPECT_TRUE(list.set_wrap_width(room));
	EXPECT_FALSE(list.set_wrap_width(room));
	// Newest message first, but the lines within a message in reading order. "one two" fits the
	// room exactly; "three four" is wider than that, so "four" gets its own line. Continued lines
	// start at x = 14 like first lines, although they have no button.
	const struct {
		const char *text;
		scr_coord_val x;
	} lines[] = {{"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 14}, {"", 14}, {"one two", 14}, {"three", 14},
	    {"four", 14}, {"near", 14}};
	ASSERT_EQ(list.get_line_count(), std::size(lines));
	for (uint32 i = 0; i < std::size(lines); i++) {
		EXPECT_EQ(list.get_line_text(i), lines[i].text) << i;
		EXPECT_EQ(list.get_line_x(i), lines[i].x) << i;
	}
	EXPECT_EQ(list.get_min_size().h, 6 * message_stats_t::line_height());
	EXPECT_GT(list.get_min_size().w, room) << "a word wider than the room stays whole";

	// The continued lines belong to their message: a right click there moves the view to it, a left click on the
	// button column opens it, as only its first line has the button.
	viewport_t *vp = world->get_viewport();
	const koord there = vp->get_map2d_coord(koord3d(3, 3, world->min_hgt(koord(3, 3))));
	const koord place = vp->get_map2d_coord(koord3d(11, 6, world->min_hgt(koord(11, 6))));
	const struct {
		int button;
		scr_coord_val x;
		sint32 line;
		koord view;
		bool opens;
	} clicks[] = {{BUTTON_RIGHT, 60, 4, there, false}, {BUTTON_LEFT, 7, 3, koord::invalid, true},
	    {BUTTON_LEFT, 7, 2, there, false}, {BUTTON_LEFT, 7, 5, place, false},
	    {BUTTON_LEFT, 7, 6, koord::invalid, false}};
	for (const auto &[button, x, line, view, opens] : clicks) {
		SCOPED_TRACE(line);
		// Each click starts from the same neutral place, so a move left over from the click before
		// cannot pass for a new one.
		vp->change_world_position(koord3d(8, 8, world->min_hgt(koord(8, 8))));
		const koord start = vp->get_world_position();
		// Counted anew for each click, because a news window opened by an earlier one is still
		// there.
		const int before = win_get_open_count();
		event_t ev = release(button, x, line);
		list.infowin_event(&ev);
		EXPECT_EQ(vp->get_world_position(), view == koord::invalid ? start : view);
		EXPECT_EQ(win_get_open_count(), before + (opens ? 1 : 0));
	}
	EXPECT_TRUE(list.set_wrap_width(0));
	EXPECT_EQ(list.get_line_count(), 4u) << "0 breaks none";
}

TEST_F(message_windows_test_t, copying_takes_the_newest_twenty_two_of_the_tab)
{
	for (int i = 0; i < 30; i++) {
		// The line break inside the text has to come out as a space, since the copy puts each
		// message on one line.
		news().add_message(("line\n" + std::to_string(i)).c_str(), koord::invalid, message_t::problems);
	}
	message_frame_t frame;
	// A marker in the clipboard: if it is still there afterwards, copying from an empty tab wrote
	// nothing.
	dr_copy("kept", 4);
	// Tab 3 off the network: the stations, of which there is no news.
	frame.action_triggered(&frame.get_tabs(), value_t(sint64(3)));
	frame.get_tabs().set_active_tab_index(3);
	frame.action_triggered(&frame.get_copy_button(), value_t(sint64(0)));
	EXPECT_EQ(clipboard(), "kept");

	// Only the tab index changes here, without the action that would filter the list again. The
	// copy still has to give the problems, so it goes by the active tab and not by what the list
	// shows.
	frame.get_tabs().set_active_tab_index(1);
	frame.action_triggered(&frame.get_copy_button(), value_t(sint64(0)));
	std::string expected;
	// Of the messages 0 to 29 the newest 22 are taken, newest first: 29 down to 8.
	for (int i = 29; i >= 8; i--) {
		expected += "line " + std::to_string(i) + "\n";
	}
	EXPECT_EQ(clipboard(), expected);
}

TEST_F(message_windows_test_t, the_options_decide_what_is_kept_shown_and_opened)
{
	// The arguments are bit masks in the order ticker, staying window, timed window, ignore. They
	// are set before the options window is built, which shows them in its buttons.
	news().set_message_flags(1 << message_t::city, 0, 0, 0);
	message_option_t options;
	EXPECT_TRUE(options.get_toggle(message_t::city, message_option_t::TICKER).pressed);
	// The keep column is the inverse of the ignore mask: a clear bit shows as a pressed button.
	EXPECT_TRUE(options.get_toggle(message_t::problems, message_option_t::KEEP).pressed);
	// Without a legend image the columns stand from the frame's default width of 200.
	const scr_coord_val L = scr_coord_val(200 - gui_theme_t::gui_frame_right);
	EXPECT_EQ(options.get_toggle(message_t::city, message_option_t::KEEP).get_pos().x, gui_theme_t::gui_frame_left);
	EXPECT_EQ(options.get_toggle(message_t::city, message_option_t::TICKER).get_pos().x, L + 10);
	EXPECT_EQ(options.get_toggle(message_t::city, message_option_t::STAYING_WINDOW).get_pos().x, L + 50);
	EXPECT_EQ(options.get_windowsize().w, L + 70);

	// Goes through the window's own handler, as a real click does, so the button and the flags
	// behind it change together.
	const auto click = [&](int type, message_option_t::column_t column) {
		options.action_triggered(&options.get_toggle(type, column), value_t(sint64(0)));
	};
	click(message_t::problems, message_option_t::KEEP);
	EXPECT_FALSE(options.get_toggle(message_t::problems, message_option_t::KEEP).pressed);
	news().add_message("dropped", koord::invalid, message_t::problems);
	EXPECT_EQ(news().get_list().get_count(), 0u);
	// Index 3 is the ignore mask, so switching keep off sets the bit of that kind.
	EXPECT_EQ(env_t::message_flags[3], 1 << message_t::problems) << "the user's settings keep the choice";
	click(message_t::problems, message_option_t::KEEP);
	news().add_message("kept", koord::invalid, message_t::problems);
	EXPECT_EQ(news().get_list().get_count(), 1u);

	// Both window kinds: the window stays.
	click(message_t::general, message_option_t::TIMED_WINDOW);
	click(message_t::general, message_option_t::STAYING_WINDOW);
	int ticker = 0, stay = 0, timed = 0, ignore = 0;
	news().get_message_flags(&ticker, &stay, &timed, &ignore);
	// Both bits stay set side by side. Which kind of window wins is decided only when a message
	// arrives.
	EXPECT_EQ(stay, 1 << message_t::general);
	EXPECT_EQ(timed, 1 << message_t::general);
	EXPECT_EQ(ticker, 1 << message_t::city);
	EXPECT_EQ(ignore, 0);
	const int before = win_get_open_count();
	news().add_message("a window", koord::invalid, message_t::general);
	ASSERT_EQ(win_get_open_count(), before + 1);
	// The options object was never opened as a window, so nothing is in use above the news and it
	// is on top.
	EXPECT_EQ(win_get_top()->get_rdwr_id(), 0u);
	// 80 frames close a self-closing window; this one stays.
	for (int i = 0; i < 100; i++) {
		win_display_flush(0);
	}
	EXPECT_EQ(win_get_open_count(), before + 1);
}

TEST_F(message_windows_test_t, only_news_of_the_own_company_or_of_nobody_opens_a_window)
{
	// The shifts bind tighter than the |, so this is one mask with two bits.
	news().set_message_flags(0, 1 << message_t::warnings | 1 << message_t::ai, 0, 0);
	// With PLAYER_FLAG set, the colour value carries a player number. Without it the value is a
	// plain colour and the message belongs to nobody.
	const uint32 own = message_t::PLAYER_FLAG | world->get_active_player_nr();
	const uint32 other = message_t::PLAYER_FLAG | AI_SLOT;
	// For warnings the owner decides, and the local flag makes no difference to that. Messages of
	// kind ai open a window even when they come from another company.
	const struct {
		int type;
		uint32 colour;
		bool opens;
	} cases[] = {
	    {message_t::warnings, own, true},
	    {message_t::warnings, other, false},
	    {message_t::warnings | message_t::local_flag, other, false},
	    {message_t::warnings, color_idx_to_rgb(COL_BLACK), true},
	    {message_t::ai, other, true},
	};
	for (const auto &[type, colour, opens] : cases) {
		SCOPED_TRACE(testing::Message() << type << " " << colour);
		const uint32 kept = news().get_list().get_count();
		const int before = win_get_open_count();
		news().add_message("a convoy has entered a depot", koord::invalid, uint16(type), colour);
		EXPECT_EQ(news().get_list().get_count(), kept + 1) << "the list keeps every message";
		EXPECT_EQ(win_get_open_count(), before + (opens ? 1 : 0));
		destroy_all_win(true);
	}
}

TEST_F(message_windows_test_t, news_opens_beneath_the_window_in_use)
{
	// Problems open a staying window and city news a timed one, so the loop covers both kinds.
	news().set_message_flags(0, 1 << message_t::problems, 1 << message_t::city, 0);
	auto *options = new message_option_t();
	create_win(20, 30, options, w_info, 194);
	for (const auto &[text, pos, type] : {std::tuple{"a problem", koord::invalid, message_t::problems},
	         std::tuple{"a city grew", koord(11, 6), message_t::city}}) {
		SCOPED_TRACE(text);
		const int before = win_get_open_count();
		news().add_message(text, pos, uint16(type));
		// Has to hold before the record at count - 2 is read below.
		ASSERT_EQ(win_get_open_count(), before + 1);
		EXPECT_EQ(win_get_top(), options) << "the window in use keeps the keyboard";
		// The last record is the window on top, so the news sits right beneath it. First round:
		// two windows, options at index 1, news at index 0.
		EXPECT_NE(dynamic_cast<news_window *>(win_get_record(win_get_open_count() - 2).gui), nullptr);
	}
	destroy_all_win(true);
}

TEST_F(message_windows_test_t, the_finance_window_opens_the_computer_player_options)
{
	// Kind 2 is the freight player. The call returns an error text, or null when the player was
	// created.
	ASSERT_EQ(world->init_new_player(AI_SLOT, 2), nullptr);
	auto *ai = dynamic_cast<ai_t *>(world->get_player(AI_SLOT));
	ASSERT_NE(ai, nullptr);
	ai->set_road_transport(true);
	// The freight player of slot 3 starts with rail on.
	ai->set_rail_transport(false);
	// Not one of the limits, so a window that overwrote the speed while opening would be noticed.
	ai->set_construction_speed(8000);
	money_frame_t money(ai);
	money.action_triggered(&money.get_hq_button(), value_t(sint64(0)));
	// The window number is 125 plus the slot, here 128, which gives each company its own options
	// window.
	auto *options = dynamic_cast<ai_option_t *>(win_get_magic(125 + AI_SLOT));
	ASSERT_NE(options, nullptr);
	// To find out what can be switched, the window tries the player's setters while it is built.
	// Road on and rail off, as set above, show that it puts back both an on and an off.
	EXPECT_TRUE(ai->has_road_transport() && !ai->has_rail_transport()) << "the probes are undone";
	EXPECT_EQ(ai->get_construction_speed(), 8000);
	EXPECT_EQ(options->get_speed_input().get_value(), 8000);
	for (int t = 0; t < ai_option_t::TRANSPORTS; t++) {
		EXPECT_EQ(options->is_offered(ai_option_t::transport_t(t)), t != ai_option_t::AIR)
		    << t << ": the freight player keeps air off";
	}
	EXPECT_TRUE(options->get_toggle(ai_option_t::ROAD).pressed);

	// Each change is a company command, which a single-player game carries out at once.
	options->action_triggered(&options->get_toggle(ai_option_t::RAIL), value_t(sint64(0)));
	EXPECT_TRUE(ai->has_rail_transport());
	EXPECT_TRUE(options->get_toggle(ai_option_t::RAIL).pressed);
	options->action_triggered(&options->get_toggle(ai_option_t::ROAD), value_t(sint64(0)));
	EXPECT_FALSE(ai->has_road_transport());
	const struct {
		sint64 asked;
		sint32 speed;
	} speeds[] = {{512, 512}, {3, 25}, {5000000, 1000000}};
	// The speed is held between 25 and 1000000: 512 passes unchanged, 3 is raised to 25, and
	// 5000000 is cut to 1000000.
	for (const auto &[asked, speed] : speeds) {
		options->action_triggered(&options->get_speed_input(), value_t(asked));
		EXPECT_EQ(ai->get_construction_speed(), speed) << asked;
	}
	win_display_flush(0);
}

TEST_F(message_windows_test_t, transports_that_cannot_change_are_left_out_or_disabled)
{
	// Declared before the options window, so it is destroyed after it and outlives the window that
	// refers to it.
	picky_ai_t picky(AI_SLOT);
	ai_option_t options(&picky);
	EXPECT_FALSE(options.is_offered(ai_option_t::SHIP)) << "it cannot take up ships";
	EXPECT_TRUE(options.is_offered(ai_option_t::ROAD));
	// A transport that is on and cannot be turned off is shown pressed but disabled; one that is
	// off and cannot be turned on is left out.
	EXPECT_FALSE(options.get_toggle(ai_option_t::ROAD).is_enabled()) << "it cannot give up roads";
	EXPECT_TRUE(options.get_toggle(ai_option_t::ROAD).pressed);
	EXPECT_TRUE(options.get_toggle(ai_option_t::RAIL).is_enabled());
	EXPECT_TRUE(picky.has_road_transport() && !picky.has_rail_transport() && !picky.has_air_transport());
}

TEST_F(message_windows_test_t, the_company_command_sets_computer_players_within_their_limits)
{
	ASSERT_EQ(world->init_new_player(AI_SLOT, 3), nullptr);
	auto *ai = dynamic_cast<ai_t *>(world->get_player(AI_SLOT));
	ASSERT_NE(ai, nullptr);
	// The passenger player starts on road, water and air, and never takes up rail.
	ASSERT_TRUE(ai->has_road_transport() && ai->has_ship_transport() && ai->has_air_transport());
	// Whatever speed the player starts with, the "t" commands must leave it alone, so the first
	// rows expect this value.
	const sint32 start = ai->get_construction_speed();
	tool_t *tool = tool_t::simple_tool[28];
	// The rows build on one another: each starts from what the row before left. "t" takes slot,
	// transport and on or off, with transports 0 to 3 in the order of the fields road, rail, ship,
	// air; "s" takes slot and speed. Transports 4 and -1 and the "s" without a value change
	// nothing, and speed -5 is raised to 25.
	const struct {
		const char *param;
		bool road, rail, ship, air;
		sint32 speed;
	} cases[] = {
	    {"t,3,1,1", true, false, true, true, start},
	    {"t,3,2,0", true, false, false, true, start},
	    {"t,3,3,0", true, false, false, false, start},
	    {"t,3,4,1", true, false, false, false, start},
	    {"t,3,-1,1", true, false, false, false, start},
	    {"t,3,0,0", false, false, false, false, start},
	    {"t,3,3,1", false, false, false, true, start},
	    {"s,3,100", false, false, false, true, 100},
	    {"s,3,-5", false, false, false, true, 25},
	    {"t,0,0,1", false, false, false, true, 25},
	    {"s,3", false, false, false, true, 25},
	};
	for (const auto &[param, road, rail, ship, air, speed] : cases) {
		// Set before set_tool(), which runs the command with this parameter at once in a
		// single-player game.
		tool->default_param = param;
		world->set_tool(tool, world->get_active_player());
		EXPECT_EQ(ai->has_road_transport(), road) << param;
		EXPECT_EQ(ai->has_rail_transport(), rail) << param;
		EXPECT_EQ(ai->has_ship_transport(), ship) << param;
		EXPECT_EQ(ai->has_air_transport(), air) << param;
		EXPECT_EQ(ai->get_construction_speed(), speed) << param;
	}
	EXPECT_EQ(world->get_player(0)->get_ai_id(), 1) << "a human company took no command";
}

TEST_F(message_windows_test_t, the_player_list_switches_a_computer_player_through_the_company_command)
{
	ASSERT_EQ(world->init_new_player(AI_SLOT, 2), nullptr);
	player_t *ai = world->get_player(AI_SLOT);
	// The starting state is read and not assumed, and every expectation below is derived from it.
	const bool was = ai->is_active();
	ki_kontroll_t list;
	list.action_triggered(&list.get_active_toggle(AI_SLOT), value_t(sint64(0)));
	EXPECT_EQ(ai->is_active(), !was);
	EXPECT_EQ(world->get_settings().player_active[AI_SLOT], !was) << "the command records the slot's state";
	EXPECT_STREQ(tool_t::simple_tool[28]->default_param, was ? "a,3,0" : "a,3,1");
	// The second press has to send the opposite command, so it depends on the state the first one
	// left.
	list.action_triggered(&list.get_active_toggle(AI_SLOT), value_t(sint64(0)));
	EXPECT_EQ(ai->is_active(), was);
}

TEST_F(message_windows_test_t, the_mailbox_and_its_options_come_back_from_a_saved_game)
{
	news().add_message("a warning", koord::invalid, message_t::warnings);
	news().add_message("a jam", koord::invalid, message_t::traffic_jams);
	news().add_message("a city", koord::invalid, message_t::city);
	auto *mailbox = new message_frame_t();
	create_win(20, 30, mailbox, w_info, 193);
	create_win(320, 200, new message_option_t(), w_info, 194);
	// Sets the index without the tab's action, so the list is not filtered again before saving.
	// The filter found after loading therefore has to come from the restored tab.
	mailbox->get_tabs().set_active_tab_index(2);
	strcpy(mailbox->get_chat_text(), "half typed");
	// Makes the size differ from that of a new mailbox; otherwise a size that was not restored
	// would go unnoticed.
	mailbox->set_windowsize(mailbox->get_windowsize() + scr_size(40, 30));
	// Copied now, because the mailbox is gone after destroy_all_win() and its pointer must not be
	// used any more.
	const scr_size size = mailbox->get_windowsize();
	const std::string path = folder.path("windows.sve");
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::xml, 0, "test/", SAVEGAME_VERSION));
		rdwr_all_win(&file);
		ASSERT_EQ(file.close(), nullptr);
	}
	destroy_all_win(true);
	{
		loadsave_t file;
		ASSERT_TRUE(file.rd_open(path.c_str()));
		// The same function saves and loads; how the file was opened decides which.
		rdwr_all_win(&file);
		file.close();
	}
	auto *restored = dynamic_cast<message_frame_t *>(win_get_magic(193));
	ASSERT_NE(restored, nullptr);
	EXPECT_NE(dynamic_cast<message_option_t *>(win_get_magic(194)), nullptr);
	EXPECT_EQ(restored->get_tabs().get_active_tab_index(), 2);
	// 0x300 is bits 8 and 9, two kinds in one tab, and two of the three messages pass it.
	EXPECT_EQ(restored->get_list().get_filter(), 0x300) << "the list is filtered by the restored tab";
	EXPECT_EQ(restored->get_list().get_shown().get_count(), 2u);
	EXPECT_STREQ(restored->get_chat_text(), "half typed");
	EXPECT_EQ(restored->get_windowsize(), size);
}

TEST_F(message_windows_test_t, the_chat_line_sends_what_was_typed_to_the_server)
{
	quiet_server_connection_t server;
	// Has to come before the mailbox is built, or it would have no chat.
	env_t::networkmode = true;
	const std::string nickname = env_t::nickname;
	env_t::nickname = "anna";
	message_frame_t mailbox;
	ASSERT_TRUE(mailbox.has_chat());
	// Plays the server: flushes the send queue, then reads one packet at the other end of the
	// connection. The result is null when nothing arrives.
	const auto sent = [&]() -> std::unique_ptr<network_command_t> {
		network_process_send_queues(0);
		auto *p = new packet_t(server.peer);
		// A packet may come in pieces, so it is read in up to ten goes, ending early once it is
		// complete or has failed.
		for (int i = 0; i < 10 && !p->is_ready() && !p->has_failed(); i++) {
			// A timeout of 0 does not wait, so the check for an empty line does not hold up the
			// test. The packet is deleted here because nothing else has taken it yet.
			if (!network_wait_socket(server.peer, false, 0)) {
				delete p;
				return nullptr;
			}
			p->recv();
		}
		return std::unique_ptr<network_command_t>(network_command_t::read_from_packet(p));
	};
	mailbox.action_triggered(&mailbox.get_chat_input(), value_t(sint64(1)));
	EXPECT_EQ(sent(), nullptr) << "Return in an empty line sends nothing";
	strcpy(mailbox.get_chat_text(), "hello all");
	mailbox.action_triggered(&mailbox.get_chat_input(), value_t(sint64(1)));
	std::unique_ptr<network_command_t> cmd = sent();
	ASSERT_NE(cmd, nullptr);
	ASSERT_EQ(cmd->get_id(), network_command_t::NWC_CHAT);
	// The cast is unchecked and relies on the command id tested just above.
	const auto &chat = static_cast<const nwc_chat_t &>(*cmd);
	EXPECT_EQ(chat.message, "hello all");
	EXPECT_EQ(chat.clientname, "anna");
	EXPECT_EQ(chat.plnr, sint8(world->get_active_player_nr()));
	EXPECT_EQ(chat.destination, nullptr);
	EXPECT_STREQ(mailbox.get_chat_text(), "") << "the line is emptied";
	env_t::nickname = nickname;
}
