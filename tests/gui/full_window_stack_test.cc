// Windows that open others while the window stack is full: the refused window is gone, and its opener neither uses
// it nor fails.
#include <gtest/gtest.h>

#include <cstring>

#include "gui/convoi_info_t.h"
#include "gui/game_scene.h"
#include "gui/schedule_list.h"
#include "gui/settings_windows_fixture.h"
#include "support/pak_support.h"
#include "support/test_fonts.h"

namespace {

class FullWindowStack : public settings_windows_test_t {};

TEST_F(FullWindowStack, TheConvoyWindowsLineButtonLeavesARefusedLineWindowAlone)
{
	run_isolated([&] {
		env_t::fontsize = 11;
		ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
		ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
		game_scene_t scene("en");
		scene.convoys[0]->open_info_window();
		auto *info = dynamic_cast<convoi_info_t *>(win_get_top());
		ASSERT_NE(info, nullptr);
		// Fill the stack with windows that a click elsewhere does not close.
		while (win_get_open_count() < 64) {
			auto *filler = new test_frame_t("filler", nullptr, {40, 40});
			ASSERT_GT(create_win(0, 40, filler, w_info, magic_none), 0);
		}
		top_win(info);
		display_all_win();
		button_t &line = info->get_line_button();
		ASSERT_TRUE(line.is_enabled()) << "the convoy serves a line";
		click(info, &line);
		EXPECT_EQ(win_get_magic(109 + scene.player->get_player_nr()), nullptr) << "no room for the line window";
		EXPECT_EQ(win_get_open_count(), 64);
		display_all_win();
		destroy_all_win(true);
	});
}

} // namespace
