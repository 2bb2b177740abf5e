// The script error window in the game's own theme; the screenshot is left as script_error/screenshot/velscr00.bmp
// in the build folder.
#include <gmock/gmock.h>

#include <filesystem>
#include <set>

#include "display/font.h"
#include "display/velcolor.h"
#include "gui/gui_window_fixture.h"
#include "gui/help_frame.h"
#include "script/script.h"
#include "support/pak_support.h"

namespace {

class script_error_window : public window_test_t {
protected:
	script_error_window()
	{
		env_t::default_window_title_color = color_idx_to_rgb(100);
		env_t::front_window_text_color = color_idx_to_rgb(215);
		env_t::bottom_window_text_color = color_idx_to_rgb(209);
	}

	/// The game's font and theme, on a screen of one colour.
	void show_theme_on(PIXVAL back)
	{
		env_t::fontsize = 11;
		ASSERT_NE(display_load_font(VELU_PROGRAM_DIR "font/DejaVuSans.ttf"), 0);
		ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
		fill_screen(back);
	}

	/// The window's body below its title bar holds text and covers the screen's colour everywhere.
	void expect_window_body(scr_coord at, scr_size size, PIXVAL back)
	{
		const scr_coord_val th = gui_theme_t::gui_titlebar_height;
		const pixels_t body = pixels(scr_rect(at.x, at.y + th, size.w, size.h - th));
		const std::set<PIXVAL> colours(body.begin(), body.end());
		EXPECT_GT(colours.size(), 2u) << "text on the window's background";
		EXPECT_EQ(std::count(body.begin(), body.end(), back), 0) << "the window covers what lies below it";
	}

	/// The game's screenshot, as "FOLDER/screenshot/velscr00.bmp" in the build folder.
	static void snapshot_to(const std::string &folder)
	{
		const std::string shots = VELU_PROGRAM_DIR "../" + folder + "/";
		std::filesystem::remove_all(shots);
		std::filesystem::create_directories(shots + "screenshot");
		const scoped_chdir_t in_shots(shots);
		ASSERT_TRUE(display_snapshot(0, 0, display_get_width(), display_get_height()));
		EXPECT_TRUE(std::filesystem::exists("screenshot/velscr00.bmp"));
	}
};

} // namespace

TEST_F(script_error_window, shows_the_report_of_the_last_error)
{
	run_isolated([this] {
		const PIXVAL back = color_idx_to_rgb(160);
		show_theme_on(back);
		ASSERT_FALSE(HasFatalFailure());
		temp_dir_t dir;
		script_vm_t host(dir.path().c_str(), dir.path("script-scenario.log").c_str());
		ASSERT_EQ(host.eval_string("function broken(n) { local table = {}; return table.missing + n }"), nullptr);
		sint32 ret = 0;
		ASSERT_STREQ(host.call_function(script_vm_t::FORCE, "broken", ret, 7), "Call function failed");

		auto *window = dynamic_cast<help_frame_t *>(win_get_magic(magic_script_error));
		ASSERT_NE(window, nullptr);
		EXPECT_STREQ(window->get_name(), "Script error occurred");
		display_all_win();
		const scr_coord at = win_get_pos(window);
		const scr_size size = window->get_windowsize();
		ASSERT_GT(size.w, 100);
		ASSERT_GT(size.h, 50);
		expect_window_body(at, size, back);
		const scr_coord_val th = gui_theme_t::gui_titlebar_height;
		EXPECT_EQ(pixel(at.x + size.w + 2, at.y + size.h + 2), back) << "nothing drawn beyond the window";
		const pixels_t title = pixels(scr_rect(at.x, at.y, size.w / 2, th));
		EXPECT_GT(std::count(title.begin(), title.end(), color_idx_to_rgb(215)), 20) << "the title's text";

		snapshot_to("script_error");
		destroy_all_win(true);
	});
}

// A recursion without end, run in queued calls that go on across steps, ends in the report of its stack overflow;
// the window shows the start of the report and fits the screen. The screenshot is left as
// script_error_overflow/screenshot/velscr00.bmp in the build folder.
TEST_F(script_error_window, shows_the_report_of_a_stack_overflow)
{
	run_isolated([this] {
		const PIXVAL back = color_idx_to_rgb(160);
		show_theme_on(back);
		ASSERT_FALSE(HasFatalFailure());
		temp_dir_t dir;
		script_vm_t host(dir.path().c_str(), dir.path("script-scenario.log").c_str());
		ASSERT_EQ(host.eval_string("function down(n) { local twice = n * 2; return 1 + down(n + 1) }"), nullptr);
		sint32 ret = 0;
		int calls = 0;
		while (!host.get_error() && calls < 100) {
			host.call_function(script_vm_t::QUEUED, "down", ret, 0);
			calls++;
		}
		ASSERT_NE(host.get_error(), nullptr) << "no report after " << calls << " calls";
		EXPECT_THAT(host.get_error(), ::testing::HasSubstr("stack overflow: more than 32768 nested calls"));

		auto *window = dynamic_cast<help_frame_t *>(win_get_magic(magic_script_error));
		ASSERT_NE(window, nullptr);
		EXPECT_THAT(window->get_shown_text(), ::testing::HasSubstr("<st>Error: [stack overflow: more than 32768"));
		EXPECT_THAT(window->get_shown_text(), ::testing::HasSubstr("- - - [twice] 65534<br>"));
		display_all_win();
		const scr_coord at = win_get_pos(window);
		const scr_size size = window->get_windowsize();
		EXPECT_LE(at.x + size.w, display_get_width());
		EXPECT_LE(at.y + size.h, display_get_height());
		expect_window_body(at, size, back);

		snapshot_to("script_error_overflow");
		destroy_all_win(true);
	});
}
