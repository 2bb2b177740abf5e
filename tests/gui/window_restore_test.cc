// The windows that the dialog tools open come back after the window layer reloads them, as after a change of
// font or theme, each at its place, the ones above them included.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <typeinfo>
#include <vector>

#include "display/font.h"
#include "gui/game_scene.h"
#include "gui/gui_window_fixture.h"
#include "support/screen_picture.h"
#include "support/test_fonts.h"

namespace {

class WindowRestore : public window_test_t {};

TEST_F(WindowRestore, TheMapThePlayerListAndTheFinancesComeBackWithTheWindowsAboveThem)
{
	run_isolated([&] {
		env_t::fontsize = 11;
		ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
		ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
		const std::string folder = VELU_PROGRAM_DIR "../window_restore/";
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder + "user");
		const std::string user = folder + "user/";
		strcpy(env_t::program_dir, VELU_PROGRAM_DIR);
		env_t::user_dir = user.c_str();
		env_t::objfilename = "velpak64/";
		game_scene_t scene("en");
		// The map, the player list, the finances and, above them, the goods list, as their dialog tools open them.
		const struct {
			int dialog;
			ptrdiff_t magic;
			scr_coord at;
		} opened[] = {{2, 6, {10, 40}}, {6, 9, {60, 80}}, {5, 29, {110, 120}}, {17, 192, {160, 160}}};
		std::vector<std::string> kinds;
		for (const auto &[dialog, magic, at] : opened) {
			scene.world->set_tool(tool_t::dialog_tool[dialog], scene.player);
			gui_frame_t *frame = win_get_magic(magic);
			ASSERT_NE(frame, nullptr) << "dialog " << dialog;
			win_set_pos(frame, at.x, at.y);
			kinds.push_back(typeid(*frame).name());
		}
		ASSERT_EQ(win_get_open_count(), 4);

		auto *reload = new event_t();
		reload->event_class = EVC_SYSTEM;
		reload->event_code = SYS_RELOAD_WINDOWS;
		queue_event(reload);
		event_t ev;
		win_poll_event(&ev);
		EXPECT_EQ(ev.event_class, EVC_NONE);

		EXPECT_EQ(win_get_open_count(), 4) << "every window comes back";
		for (size_t i = 0; i < std::size(opened); i++) {
			gui_frame_t *frame = win_get_magic(opened[i].magic);
			ASSERT_NE(frame, nullptr) << kinds[i] << " is not restored";
			EXPECT_EQ(typeid(*frame).name(), kinds[i]);
			EXPECT_EQ(win_get_pos(frame), opened[i].at) << kinds[i];
		}
		fill_screen(0);
		display_all_win();
		EXPECT_TRUE(save_screen_picture(folder + "restored.bmp", 800, 600));
		// The finance window's title bar, in the player's colour, stands where it stood.
		EXPECT_NE(pixel(110 + 40, 120 + 2), 0) << "the finances are drawn at their place";
		destroy_all_win(true);
	});
}

} // namespace
