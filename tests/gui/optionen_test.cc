// The options menu in a running game: its layout, and where each of its buttons leads.
#include <gtest/gtest.h>

#include "boden/grund.h"
#include "gui/display_settings.h"
#include "gui/loadsave_frame.h"
#include "gui/optionen.h"
#include "gui/settings_windows_fixture.h"
#include "gui/sound_frame.h"
#include "support/pak_support.h"
#include "veltool.h"

namespace {

// Opens the options menu through its dialog tool in a running world and follows its buttons to the
// windows they open, the windows they close and the quit flag. Tests call set_up() first, then
// open_menu(), which returns the window found under the menu's number. That pointer is good only
// until the menu closes, which the file dialogs and the new map button bring about.
class options_menu : public settings_windows_test_t {
protected:
	optionen_gui_t *open_menu()
	{
		// The tool is destroyed when this method returns. The menu is a separate object, reached
		// through its window number.
		const std::unique_ptr<tool_t> tool(create_tool(tool_t::DIALOGE_TOOL | 1));
		world->set_tool(tool.get(), world->get_active_player());
		auto *menu = dynamic_cast<optionen_gui_t *>(win_get_magic(magic_optionen_gui_t));
		EXPECT_NE(menu, nullptr) << "the options tool opens the menu";
		display_all_win();
		return menu;
	}
};

} // namespace

TEST_F(options_menu, opens_at_its_place_with_two_columns_and_quit_alone_in_the_second)
{
	run_isolated([this] {
		set_up();
		optionen_gui_t *menu = open_menu();
		ASSERT_NE(menu, nullptr);
		EXPECT_EQ(win_get_pos(menu), scr_coord(240, 120));
		const char *const order[] = {"Sprache", "Neue Karte", "Spieler(mz)", "Load game", "Farbe", "Speichern",
		    "Helligk.", "Load scenario", "Sound", "Scenario", "Beenden"};
		const scr_coord_val left = menu->get_button(optionen_gui_t::LANGUAGE).get_pos().x;
		const scr_coord_val right = menu->get_button(optionen_gui_t::NEW_MAP).get_pos().x;
		EXPECT_LT(left, right);
		for (int i = 0; i < optionen_gui_t::OPTION_COUNT; i++) {
			const button_t &b = menu->get_button(optionen_gui_t::option_t(i));
			EXPECT_STREQ(b.get_text(), order[i]);
			// Even indices stand left and odd ones right. Quit has the even index 10 and would
			// fall into the left column, hence the exception.
			EXPECT_EQ(b.get_pos().x, i % 2 == 0 && i != optionen_gui_t::QUIT ? left : right) << order[i];
			EXPECT_EQ(b.get_size().w, menu->get_button(optionen_gui_t::LANGUAGE).get_size().w) << "equal columns";
		}
		EXPECT_GT(menu->get_button(optionen_gui_t::QUIT).get_pos().y,
		    menu->get_button(optionen_gui_t::SCENARIO).get_pos().y +
		        menu->get_button(optionen_gui_t::SOUND).get_size().h)
		    << "below the divider";
		EXPECT_FALSE(menu->get_button(optionen_gui_t::SCENARIO).is_enabled()) << "no scenario runs";
		screenshot("options");
	});
}

TEST_F(options_menu, each_button_opens_its_window_and_the_file_dialogs_close_the_menu)
{
	run_isolated([this] {
		set_up();
		const struct {
			const char *text;
			ptrdiff_t opened;
			bool menu_stays;
		} cases[] = {{"Helligk.", magic_color_gui_t, true}, {"Sound", magic_sound_kontroll_t, true},
		    {"Sprache", magic_sprachengui_t, true}, {"Speichern", magic_save_t, false},
		    {"Load game", magic_load_t, false}};
		for (auto [text, opened, menu_stays] : cases) {
			SCOPED_TRACE(text);
			// Starting each round without windows ensures that the window found below was opened
			// by this click, and brings back a menu that a file dialog closed.
			destroy_all_win(true);
			optionen_gui_t *menu = open_menu();
			ASSERT_NE(menu, nullptr);
			click(menu, text);
			EXPECT_NE(win_get_magic(opened), nullptr);
			EXPECT_EQ(win_get_magic(magic_optionen_gui_t) != nullptr, menu_stays);
		}
		// Loading is the last case, so its window is still open after the loop and its type can be
		// checked.
		EXPECT_NE(dynamic_cast<loadsave_frame_t *>(win_get_magic(magic_load_t)), nullptr);
	});
}

TEST_F(options_menu, a_second_press_raises_the_open_window_and_new_map_closes_every_window)
{
	run_isolated([this] {
		set_up();
		optionen_gui_t *menu = open_menu();
		ASSERT_NE(menu, nullptr);
		click(menu, "Helligk.");
		gui_frame_t *display = win_get_magic(magic_color_gui_t);
		ASSERT_NE(display, nullptr);
		const int open = win_get_open_count();
		// The menu goes on top first. Otherwise the display window might already be the top one
		// and the check for raising would prove nothing.
		top_win(menu);
		click(menu, "Helligk.");
		EXPECT_EQ(win_get_open_count(), open);
		EXPECT_EQ(win_get_magic(magic_color_gui_t), display);
		EXPECT_TRUE(win_is_top(display)) << "raised";

		// The shared check boxes still reach the window that stayed.
		const bool grid = grund_t::show_grid;
		auto &display_window = dynamic_cast<color_gui_t &>(*display);
		display_window.get_tabs().set_active_tab_index(1);
		click(display, &color_gui_t::get_button(IDBUTTON_SHOW_GRID));
		EXPECT_NE(grund_t::show_grid, grid);

		top_win(menu);
		click(menu, "Neue Karte");
		route(event_t());
		EXPECT_EQ(win_get_open_count(), 0);
		// Runs only when the check above failed, and then names each window that is left.
		for (int i = 0; i < win_get_open_count(); i++) {
			ADD_FAILURE() << "open: " << win_get_record(i).gui->get_name() << " " << win_get_record(i).magic_number;
		}
		EXPECT_FALSE(env_t::quit_velmardon) << "the program goes on to a new game";
	});
}

TEST_F(options_menu, quit_ends_the_program)
{
	run_isolated([this] {
		set_up();
		optionen_gui_t *menu = open_menu();
		ASSERT_NE(menu, nullptr);
		// Cleared first so that a true value afterwards can only come from the click.
		env_t::quit_velmardon = false;
		click(menu, "Beenden");
		EXPECT_TRUE(env_t::quit_velmardon);
	});
}
