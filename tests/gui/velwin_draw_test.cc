// Draws overlapping windows in the game's own theme and leaves the screenshot
// windows/velwin_draw/screenshot/velscr00.bmp in the build folder, to be looked at.
#include <gtest/gtest.h>

#include <filesystem>

#include "display/font.h"
#include "gui/gui_window_fixture.h"
#include "gui/theme_fixture.h"
#include "gui/velwin_internal.h"
#include "support/pak_support.h"
#include "support/test_fonts.h"
#include "velskin.h"
#include "velsys.h"

namespace {

class velwin_draw : public window_test_t {
protected:
	velwin_draw()
	{
		env_t::default_window_title_color = color_idx_to_rgb(100);
		env_t::front_window_text_color = color_idx_to_rgb(215);
		env_t::bottom_window_text_color = color_idx_to_rgb(209);
		env_t::bottom_window_darkness = 50;
		env_t::window_frame_active = false;
		env_t::tooltip_color = color_idx_to_rgb(4);
		env_t::tooltip_textcolor = color_idx_to_rgb(240);
	}
};

/// A frame with a labelled block of colour inside.
class swatch_frame_t : public gui_frame_t {
public:
	swatch_frame_t(const char *name, PIXVAL color, scr_size size) : gui_frame_t(name), color(color)
	{
		set_windowsize(size);
	}
	void draw(scr_coord pos, scr_size size) override
	{
		gui_frame_t::draw(pos, size);
		display_fillbox_wh_clip_rgb(pos.x + 20, pos.y + gui_theme_t::gui_titlebar_height + 20, 40, 30, color, true);
		win_set_tooltip(pos.x + 10, pos.y + 10, tooltip, owner, group);
	}
	PIXVAL color;
	const char *tooltip = nullptr;
	const void *owner = nullptr;
	const void *group = nullptr;
};

} // namespace

TEST_F(velwin_draw, title_bars_and_fallback_gadgets_without_skin)
{
	env_t::fontsize = 11;
	ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
	auto *low = new swatch_frame_t("low", color_idx_to_rgb(10), {200, 150});
	auto *high = new swatch_frame_t("high", color_idx_to_rgb(20), {200, 150});
	create_win(100, 100, low, w_info, magic_none);
	create_win(150, 130, high, w_info, magic_none);
	display_all_win();
	const PIXVAL title = env_t::default_window_title_color;
	const PIXVAL dimmed = display_blend_colors(title, color_idx_to_rgb(240), 50);
	EXPECT_EQ(pixel(250, 138), title) << "the top window's title bar";
	EXPECT_EQ(pixel(290, 110), dimmed) << "the window below is dimmed";
	EXPECT_EQ(pixel(175, 170), color_idx_to_rgb(20)) << "contents of the top window cover the lower one";
	EXPECT_EQ(pixel(125, 140), color_idx_to_rgb(10));
	// The close gadget shows its text "X" in black over the title colour, somewhere in its box.
	bool black_in_close = false;
	for (int y = 134; y < 146; y++) {
		for (int x = 154; x < 166; x++) {
			black_in_close |= pixel(x, y) == color_idx_to_rgb(240);
		}
	}
	EXPECT_TRUE(black_in_close);
}

TEST_F(velwin_draw, resize_corner_is_striped_without_skin)
{
	auto *f = new swatch_frame_t("r", color_idx_to_rgb(10), {400, 300});
	f->set_resizemode(gui_frame_t::diagonal_resize);
	create_win(100, 100, f, w_info, magic_none);
	display_all_win();
	// Row i of the corner is i pixels wide and ends at the right edge; even rows light, odd rows black.
	const int right = 100 + 400, bottom = 100 + 300;
	EXPECT_EQ(pixel(right - 1, bottom - 12 + 1), color_idx_to_rgb(240));
	EXPECT_EQ(pixel(right - 1, bottom - 12 + 2), color_idx_to_rgb(233));
	EXPECT_EQ(pixel(right - 2, bottom - 12 + 2), color_idx_to_rgb(233));
	EXPECT_NE(pixel(right - 3, bottom - 12 + 2), color_idx_to_rgb(233));
}

TEST_F(velwin_draw, new_window_marks_its_whole_area_once)
{
	create_win(100, 100, new test_frame_t("quiet", nullptr, {200, 150}), w_info, magic_none);
	display_all_win();
	const std::vector<scr_rect> rects = take_dirty_rects();
	for (int y = 100; y < 250; y += 8) {
		for (int x = 100; x < 300; x += 8) {
			bool covered = false;
			for (const scr_rect &r : rects) {
				covered |= r.x <= x && x < r.get_right() && r.y <= y && y < r.get_bottom();
			}
			ASSERT_TRUE(covered) << x << "," << y;
		}
	}
	display_all_win();
	EXPECT_TRUE(take_dirty_rects().empty());
}

TEST_F(velwin_draw, unchanged_windows_mark_nothing_on_the_next_frame)
{
	create_win(100, 100, new swatch_frame_t("a", color_idx_to_rgb(10), {200, 150}), w_info, magic_none);
	create_win(200, 150, new swatch_frame_t("b", color_idx_to_rgb(20), {200, 150}), w_info, magic_none);
	display_all_win();
	EXPECT_FALSE(take_dirty_rects().empty());
	display_all_win();
	// The swatches mark their boxes every frame; nothing else may be marked.
	for (const scr_rect &r : take_dirty_rects()) {
		EXPECT_TRUE((r.x >= 112 && r.get_right() <= 176) || (r.x >= 208 && r.get_right() <= 272)) << r.x;
	}
}

TEST_F(velwin_draw, tooltip_only_from_the_window_under_the_mouse)
{
	env_t::show_tooltips = true;
	auto *low = new swatch_frame_t("low", color_idx_to_rgb(10), {200, 150});
	auto *high = new swatch_frame_t("high", color_idx_to_rgb(20), {200, 150});
	low->tooltip = "low tip";
	high->tooltip = "high tip";
	create_win(100, 100, low, w_info, magic_none);
	create_win(300, 100, high, w_info, magic_none);
	const struct {
		scr_coord mouse;
		scr_coord box; ///< where the tooltip box of the window under the mouse starts
		bool shown;
	} cases[] = {
	    {{150, 200}, {110, 110}, true}, {{350, 200}, {310, 110}, true},
	    {{350, 200}, {110, 110}, false}, // the lower window is not under the mouse
	    {{700, 500}, {110, 110}, false}, // over no window: no tooltip
	};
	for (const auto &[mouse, box, shown] : cases) {
		set_mouse(mouse.x, mouse.y);
		fill_screen(0);
		win_display_flush(0); // registers while drawing
		fill_screen(0);
		win_display_flush(0);
		EXPECT_EQ(pixel(box.x - 1, std::max(box.y, 32 + 7)) == color_idx_to_rgb(4), shown) << mouse.x;
	}
}

TEST_F(velwin_draw, tooltip_with_owner_waits_for_the_delay_and_ends_after_the_duration)
{
	env_t::show_tooltips = true;
	env_t::tooltip_delay = 1000;
	env_t::tooltip_duration = 2000;
	auto *f = new swatch_frame_t("f", color_idx_to_rgb(10), {200, 150});
	f->tooltip = "owned";
	int element_a = 0, element_b = 0, group = 0;
	f->owner = &element_a;
	f->group = &group;
	create_win(100, 100, f, w_info, magic_none);
	set_mouse(150, 200);
	const auto shown_after = [&](uint32 elapsed) {
		win_state().tooltip_register_time = dr_time() - elapsed;
		fill_screen(0);
		win_display_flush(0);
		return pixel(109, 110) == color_idx_to_rgb(4);
	};
	win_display_flush(0); // registers
	const struct {
		uint32 elapsed;
		bool shown;
	} cases[] = {{0, false}, {900, false}, {1500, true}, {2900, true}, {3500, false}};
	for (const auto &[elapsed, shown] : cases) {
		EXPECT_EQ(shown_after(elapsed), shown) << elapsed;
	}
	// The next element of the same group, after a tooltip was visible, comes after a quarter of the delay.
	win_state().tooltip_register_time = dr_time() - 1500;
	f->owner = &element_b;
	win_display_flush(0);
	const uint32 since = dr_time() - win_state().tooltip_register_time;
	EXPECT_GE(since, 750u);
	EXPECT_LT(since, 1000u);
}

TEST_F(velwin_draw, static_tooltip_follows_the_mouse_when_nothing_is_registered)
{
	env_t::show_tooltips = true;
	win_set_static_tooltip("static");
	set_mouse(500, 300);
	win_display_flush(0);
	EXPECT_EQ(pixel(500 + 16 - 1, 300 - 16), color_idx_to_rgb(4));
	fill_screen(0);
	win_set_static_tooltip(nullptr);
	win_display_flush(0);
	EXPECT_EQ(pixel(500 + 16 - 1, 300 - 16), 0);
}

TEST_F(velwin_draw, screenshot_of_overlapping_windows_with_a_theme)
{
	run_isolated([this] {
		env_t::fontsize = 11;
		ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
		// The game's own theme, as the program folder of the build holds it.
		ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
		fill_screen(color_idx_to_rgb(160));

		const PIXVAL colors[] = {
		    color_idx_to_rgb(30), color_idx_to_rgb(60), color_idx_to_rgb(90), color_idx_to_rgb(120)};
		swatch_frame_t *frames[4];
		for (int i = 0; i < 4; i++) {
			static const char *const names[] = {"Finances", "Convoys", "Stations", "Messages"};
			frames[i] = new swatch_frame_t(names[i], colors[i], {220, 160});
			create_win(60 + 90 * i, 60 + 60 * i, frames[i], w_info, magic_none);
		}
		frames[3]->set_resizemode(gui_frame_t::diagonal_resize);
		display_all_win();

		// The theme's window elements are drawn from #A8B0BE (data/sources/theme/theme.tab): the background in
		// that colour, the gadgets' faces a tenth darker with a white sign, the resize corner's lines at half.
		const auto near = [this](scr_coord_val x, scr_coord_val y, int r, int g, int b) {
			const PIXVAL p = pixel(x, y);
			return std::abs((p >> 11) - r / 8) <= 1 && std::abs((p >> 6 & 31) - g / 8) <= 1 &&
			    std::abs((p & 31) - b / 8) <= 1;
		};
		const scr_coord top = win_get_pos(frames[3]);
		const int th = gui_theme_t::gui_titlebar_height;
		EXPECT_EQ(th, 16) << "the theme's title bar";
		EXPECT_TRUE(near(top.x + 150, top.y + th + 100, 168, 176, 190)) << "the skin's window background";
		EXPECT_TRUE(near(top.x + 180, top.y + th + 20, 168, 176, 190));
		EXPECT_EQ(pixel(top.x + 30, top.y + th + 30), colors[3]);
		// The close gadget stands at the right end of the title bar, as the theme puts the window buttons right.
		int face = 0, sign = 0;
		for (scr_coord_val x = top.x + 220 - 16; x < top.x + 220; x++) {
			for (scr_coord_val y = top.y; y < top.y + th; y++) {
				face += near(x, y, 151, 158, 171);
				sign += near(x, y, 250, 250, 250);
			}
		}
		EXPECT_GT(face, 40) << "the close gadget's face";
		EXPECT_GT(sign, 5) << "the close gadget's sign";
		EXPECT_FALSE(near(top.x + 8, top.y + th / 2, 151, 158, 171)) << "no gadget at the left end";
		EXPECT_TRUE(near(top.x + 219, top.y + 159, 84, 88, 95)) << "the resize corner ends in the window's corner";
		EXPECT_FALSE(near(top.x + 222, top.y + 162, 84, 88, 95)) << "nothing of it beyond the corner";
		const scr_coord below = win_get_pos(frames[2]);
		EXPECT_EQ(pixel(below.x + 30, below.y + th + 30), colors[2]);

		const std::string shots = VELU_PROGRAM_DIR "../windows/velwin_draw/";
		std::filesystem::remove_all(shots);
		std::filesystem::create_directories(shots + "screenshot");
		const scoped_chdir_t in_shots(shots);
		ASSERT_TRUE(display_snapshot(0, 0, 800, 600));
		EXPECT_TRUE(std::filesystem::exists("screenshot/velscr00.bmp"));
		destroy_all_win(true);
	});
}
