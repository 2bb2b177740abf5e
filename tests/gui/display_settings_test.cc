// The display settings window: every shared check box changes its preference and shows it, the underground views,
// the station name styles and the frame figures.
#include <gtest/gtest.h>

#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "display/velcolor.h"
#include "gui/display_settings.h"
#include "gui/settings_windows_fixture.h"
#include "obj/baum.h"
#include "support/pak_support.h"
#include "veltool.h"

namespace {

// Drives the display settings window by clicks and compares the global preferences before and
// after. The window is opened through its dialog tool; press() then brings a tab forward, draws,
// and clicks a button that a static accessor hands out. Because the preferences outlive a window,
// a test sets or first reads the ones it relies on before it presses anything. The tab_t values
// are passed on as tab indexes, 0 to 4, so they must follow the order of the tabs in the window.
enum tab_t { GUI_TAB, MAP_TAB, TRANSPARENCY_TAB, STATION_TAB, TRAFFIC_TAB };

class display_window : public settings_windows_test_t {
protected:
	// Returns null after a recorded failure when the window did not open, since EXPECT does not
	// stop the test; callers therefore assert on the result before they use it. The world must
	// have been set up before.
	color_gui_t *open_window()
	{
		// The pedestrian switches and the city car level are tools of the shared table.
		tool_t::init_menu();
		const std::unique_ptr<tool_t> tool(create_tool(tool_t::DIALOGE_TOOL | 7));
		world->set_tool(tool.get(), world->get_active_player());
		auto *frame = dynamic_cast<color_gui_t *>(win_get_magic(magic_color_gui_t));
		EXPECT_NE(frame, nullptr) << "the display tool opens the window";
		display_all_win();
		return frame;
	}

	static void press(color_gui_t *frame, tab_t tab, display_button_t index)
	{
		// The tab is switched and drawn first so that the button is on the screen when the click
		// is sent.
		frame->get_tabs().set_active_tab_index(tab);
		display_all_win();
		click(frame, &color_gui_t::get_button(index));
	}
};

} // namespace

TEST_F(display_window, every_check_box_switches_its_preference_and_shows_it)
{
	run_isolated([this] {
		set_up();
		// The starting values suit the state functions below: scrolling counts as inverted at
		// exactly -3, so the amount must be 3, and coverage counts as shown at 255, so it starts
		// at 0. Visible trees with transparency on prepare the outline check after the loop.
		env_t::scroll_multi = 3;
		env_t::hide_trees = false;
		env_t::hide_with_transparency = true;
		env_t::station_coverage_show = 0;
		color_gui_t *frame = open_window();
		ASSERT_NE(frame, nullptr);
		struct {
			tab_t tab;
			display_button_t index;
			bool (*state)();
		} const cases[] = {
		    {MAP_TAB, IDBUTTON_SHOW_GRID, [] { return grund_t::show_grid; }},
		    {MAP_TAB, IDBUTTON_DAY_NIGHT, [] { return env_t::night_shift; }},
		    {MAP_TAB, IDBUTTON_SCROLL_INVERSE, [] { return env_t::scroll_multi == -3; }},
		    {TRANSPARENCY_TAB, IDBUTTON_HIDE_TREES, [] { return env_t::hide_trees; }},
		    {TRANSPARENCY_TAB, IDBUTTON_TRANSPARENT_INSTEAD_HIDDEN, [] { return env_t::hide_with_transparency; }},
		    {STATION_TAB, IDBUTTON_SHOW_STATION_COVERAGE, [] { return env_t::station_coverage_show == 255; }},
		    {STATION_TAB, IDBUTTON_TRANSPARENT_STATION_COVERAGE,
		        [] { return env_t::use_transparency_station_coverage; }},
		    {STATION_TAB, IDBUTTON_SHOW_WAITING_BARS, [] { return (env_t::show_names & 2) != 0; }},
		    {TRAFFIC_TAB, IDBUTTON_HIGHLITE_SCHEDULE, [] { return env_t::visualize_schedule; }},
		    {TRAFFIC_TAB, IDBUTTON_PEDESTRIANS_IN_TOWN,
		        [] { return karte_t::world->get_settings().random_pedestrians; }},
		    {TRAFFIC_TAB, IDBUTTON_PEDESTRIANS_AT_STOP,
		        [] { return karte_t::world->get_settings().stop_pedestrians != 0; }},
		};
		for (auto [tab, index, state] : cases) {
			SCOPED_TRACE(index);
			// Two presses bring the preference back, so a case works from either starting value
			// and leaves nothing behind for the next one.
			const bool before = state();
			press(frame, tab, index);
			EXPECT_NE(state(), before);
			EXPECT_EQ(color_gui_t::get_button(index).pressed, state()) << "shown after the next drawing";
			press(frame, tab, index);
			EXPECT_EQ(state(), before);
		}
		// Both hiding flags give the trees their outline.
		press(frame, TRANSPARENCY_TAB, IDBUTTON_HIDE_TREES);
		// After the loop the trees are not hidden and transparency is on, so this press sets the
		// second flag. The next one clears transparency while the trees stay hidden, and the
		// outline goes back to 0.
		EXPECT_EQ(baum_t::outline_color, color_idx_to_rgb(COL_BLACK) | 0x280000u);
		press(frame, TRANSPARENCY_TAB, IDBUTTON_TRANSPARENT_INSTEAD_HIDDEN);
		EXPECT_EQ(baum_t::outline_color, 0u);

		// A change made elsewhere shows at the next drawing.
		frame->get_tabs().set_active_tab_index(MAP_TAB);
		grund_t::show_grid = true;
		display_all_win();
		EXPECT_TRUE(color_gui_t::get_button(IDBUTTON_SHOW_GRID).pressed);
		screenshot("display");
	});
}

TEST_F(display_window, the_underground_views_exclude_each_other_and_take_the_slice_level)
{
	run_isolated([this] {
		set_up();
		grund_t::set_underground_mode(0, 0);
		color_gui_t *frame = open_window();
		ASSERT_NE(frame, nullptr);
		frame->get_tabs().set_active_tab_index(MAP_TAB);
		// The level is entered before either view is chosen; the checks below expect it to be in
		// force with the slice view.
		frame->get_map_settings().inp_underground_level.set_value(3);
		press(frame, MAP_TAB, IDBUTTON_UNDERGROUND_VIEW);
		EXPECT_EQ(grund_t::underground_mode, 1);
		press(frame, MAP_TAB, IDBUTTON_SHOW_SLICE_MAP_VIEW);
		EXPECT_EQ(grund_t::underground_mode, 2);
		EXPECT_EQ(grund_t::underground_level, 3);
		EXPECT_FALSE(color_gui_t::get_button(IDBUTTON_UNDERGROUND_VIEW).pressed);
		EXPECT_TRUE(color_gui_t::get_button(IDBUTTON_SHOW_SLICE_MAP_VIEW).pressed);
		press(frame, MAP_TAB, IDBUTTON_SHOW_SLICE_MAP_VIEW);
		EXPECT_EQ(grund_t::underground_mode, 0);
		EXPECT_FALSE(color_gui_t::get_button(IDBUTTON_SHOW_SLICE_MAP_VIEW).pressed);
	});
}

TEST_F(display_window, station_names_step_through_three_styles_and_keep_the_waiting_bars)
{
	run_isolated([this] {
		set_up();
		env_t::show_names = 2;
		color_gui_t *frame = open_window();
		ASSERT_NE(frame, nullptr);
		// show_names is a set of bits: 2 is the waiting bars, 1 the names, and 4 and 8 select the
		// style. From 2 the presses give 3, 7, 11 and then 2 again, with the bit of the bars kept
		// throughout.
		const sint32 expected[] = {2 | 1, 2 | 1 | 4, 2 | 1 | 8, 2};
		for (sint32 names : expected) {
			press(frame, STATION_TAB, IDBUTTON_SHOW_STATION_NAMES_ARROW);
			EXPECT_EQ(env_t::show_names, names);
		}
	});
}

TEST_F(display_window, smart_hiding_needs_a_range_and_simple_drawing_a_pause)
{
	run_isolated([this] {
		set_up();
		env_t::cursor_hide_range = 0;
		env_t::hide_under_cursor = false;
		color_gui_t *frame = open_window();
		ASSERT_NE(frame, nullptr);
		// With a range of 0 the press has no effect; the same press with a range of 2 turns the
		// hiding on.
		press(frame, TRANSPARENCY_TAB, IDBUTTON_HIDE_BUILDINGS_UNDER_CURSOR);
		EXPECT_FALSE(env_t::hide_under_cursor);
		env_t::cursor_hide_range = 2;
		press(frame, TRANSPARENCY_TAB, IDBUTTON_HIDE_BUILDINGS_UNDER_CURSOR);
		EXPECT_TRUE(env_t::hide_under_cursor);

		world->set_pause(false);
		frame->get_tabs().set_active_tab_index(MAP_TAB);
		// The button's enabled state follows the pause at the next drawing, so each change of the
		// pause needs one before the check.
		display_all_win();
		EXPECT_FALSE(color_gui_t::get_button(IDBUTTON_SIMPLE_DRAWING).is_enabled());
		world->set_pause(true);
		display_all_win();
		EXPECT_TRUE(color_gui_t::get_button(IDBUTTON_SIMPLE_DRAWING).is_enabled());
	});
}

TEST_F(display_window, a_window_refused_as_a_second_one_takes_no_clicks)
{
	run_isolated([this] {
		set_up();
		color_gui_t *frame = open_window();
		ASSERT_NE(frame, nullptr);
		// Refused and deleted at once; the clicks must still reach the open window.
		create_win(new color_gui_t(), w_info, magic_color_gui_t);
		EXPECT_EQ(win_get_magic(magic_color_gui_t), frame);
		const bool grid = grund_t::show_grid;
		press(frame, MAP_TAB, IDBUTTON_SHOW_GRID);
		EXPECT_NE(grund_t::show_grid, grid);
		destroy_win(frame);
		route(event_t());
		// No window: a click that reaches the shared button is nobody's.
		color_gui_t::get_button(IDBUTTON_SHOW_GRID).notify_listeners(value_t());
		// The click before has already turned the grid over. Had a listener of the destroyed
		// window still acted, the value would be back at the one saved in grid and this check
		// would fail.
		EXPECT_NE(grund_t::show_grid, grid);
	});
}

TEST_F(display_window, the_traffic_choosers_show_and_set_their_preferences)
{
	run_isolated([this] {
		set_up();
		// The three preferences start at different values, 2, 1 and 0, so that a box showing the
		// wrong one is noticed at once.
		env_t::show_vehicle_states = 2;
		env_t::follow_convoi_underground = 1;
		env_t::show_money_message = 0;
		color_gui_t *frame = open_window();
		ASSERT_NE(frame, nullptr);
		traffic_settings_t &traffic = frame->get_traffic_settings();
		struct {
			gui_combobox_t *box;
			int shown;
			int (*preference)();
		} const cases[] = {
		    {&traffic.vehicle_states, 2, [] { return int(env_t::show_vehicle_states); }},
		    {&traffic.follow_mode, 1, [] { return int(env_t::follow_convoi_underground); }},
		    {&traffic.money_message, 0, [] { return int(env_t::show_money_message); }},
		};
		for (auto [box, shown, preference] : cases) {
			EXPECT_EQ(box->count_elements(), 3);
			EXPECT_EQ(box->get_selection(), shown) << "opened on the preference";
			for (int choice : {0, 2, 1}) {
				box->set_selection(choice);
				// The handler is called by hand with the value that belongs to the selection just
				// made.
				traffic.action_triggered(box, value_t(sint64(choice)));
				EXPECT_EQ(preference(), choice);
			}
		}
	});
}

TEST_F(display_window, the_city_car_level_goes_through_its_tool_and_wraps)
{
	run_isolated([this] {
		set_up();
		// 16 is the highest level: one step up wraps to 0, and the next gives 1.
		world->get_settings().citycar_level = 16;
		color_gui_t *frame = open_window();
		ASSERT_NE(frame, nullptr);
		gui_numberinput_t &level = frame->get_traffic_settings().inp_traffic_level;
		EXPECT_EQ(level.get_value(), 16);
		frame->get_tabs().set_active_tab_index(TRAFFIC_TAB);
		display_all_win();
		// The up arrow sits at the input's right end.
		const scr_coord at = screen_pos(frame, &level);
		click_at(at + scr_coord(level.get_size().w - 4, level.get_size().h / 2));
		EXPECT_EQ(level.get_value(), 0);
		EXPECT_EQ(world->get_settings().citycar_level, 0) << "the tool ran with the wrapped level";
		click_at(at + scr_coord(level.get_size().w - 4, level.get_size().h / 2));
		EXPECT_EQ(world->get_settings().citycar_level, 1);

		// A client that does not act for the public service cannot change it: the input springs back.
		env_t::networkmode = true;
		level.set_value(7);
		frame->get_traffic_settings().action_triggered(&level, value_t(sint64(7)));
		// Turned off again before the checks, since the flag is global and would otherwise still
		// be on for the drawing below.
		env_t::networkmode = false;
		EXPECT_EQ(level.get_value(), 1);
		EXPECT_EQ(world->get_settings().citycar_level, 1);
		screenshot("display_traffic");
		// The tab shows its controls over the theme's background.
		EXPECT_GT(drawn_pixels(frame, *pixel_address(0, display_get_height() - 1)), 5000);
	});
}
