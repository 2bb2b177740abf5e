// The start screen in the game's own theme; the screenshot is left as start_screen/screenshot/velscr00.bmp in the
// build folder.
#include "gui/banner.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

#include "display/font.h"
#include "display/velcolor.h"
#include "gui/gui_window_fixture.h"
#include "support/pak_support.h"

namespace {

using start_screen = window_test_t;

// pos comes in as the container's place on the screen and leaves as that of the credits. With pos
// (100, 50), an inner container at (10, 20) and the credits at (5, 5) in it, the result is (115,
// 75). Null leaves pos unchanged.
banner_text_t *find_credits(const gui_container_t *container, scr_coord &pos)
{
	for (gui_component_t *c : container->get_components()) {
		if (auto *credits = dynamic_cast<banner_text_t *>(c)) {
			pos += credits->get_pos();
			return credits;
		}
		if (auto *inner = dynamic_cast<gui_container_t *>(c)) {
			// A copy, so that a branch without the credits does not shift the place for the
			// components after it.
			scr_coord inner_pos = pos + inner->get_pos();
			if (banner_text_t *credits = find_credits(inner, inner_pos)) {
				pos = inner_pos;
				return credits;
			}
		}
	}
	return nullptr;
}

} // namespace

TEST_F(start_screen, credits_scroll_inside_their_box_in_two_columns_apart)
{
	run_isolated([this] {
		env_t::fontsize = 11;
		ASSERT_NE(display_load_font(VELU_PROGRAM_DIR "font/DejaVuSans.ttf"), 0);
		ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
		fill_screen(color_idx_to_rgb(160));
		banner_t *banner = new banner_t();
		const scr_size size = banner->get_windowsize();
		create_win((display_get_width() - size.w) / 2, (display_get_height() - size.h) / 2, banner, w_info, magic_none);
		const scr_coord at = win_get_pos(banner);
		// has_title() counts as 0 or 1 here, so the title bar's height is added only when there is
		// one.
		scr_coord box_pos = at + scr_coord(0, gui_theme_t::gui_titlebar_height * banner->has_title());
		banner_text_t *credits = find_credits(banner, box_pos);
		ASSERT_NE(credits, nullptr);
		// The text area as the credits draw it, with the lines above and below it.
		const scr_coord_val left = box_pos.x + gui_theme_t::gui_frame_left;
		const scr_coord_val width = credits->get_size().w - gui_theme_t::gui_frame_left - gui_theme_t::gui_frame_right;
		const scr_rect box(left, box_pos.y - 1, width, credits->get_size().h + 2);
		const PIXVAL back = color_idx_to_rgb(208);
		const int line = large_font_total_height;

		// The first lines are empty: what lies around the box then is what it must stay.
		credits->set_scroll_pos(0);
		display_all_win();
		const scr_rect window(at, size);
		const pixels_t blank = pixels(window);
		// Takes screen coordinates, whereas the pictures are indexed from the window's corner; the
		// loop below adds the corner for this call.
		const auto outside_box = [&](scr_coord_val x, scr_coord_val y) {
			return x < box.x || x >= box.get_right() || y < box.y || y >= box.y + box.h;
		};

		int rows_with_two_texts = 0;
		for (sint32 scroll = 0; scroll < 122 * line; scroll += 3) {
			SCOPED_TRACE(scroll);
			credits->set_scroll_pos(scroll);
			display_all_win();
			const pixels_t now = pixels(window);
			int changed = 0;
			for (scr_coord_val y = 0; y < size.h; y++) {
				for (scr_coord_val x = 0; x < size.w; x++) {
					const size_t i = size_t(y) * size_t(size.w) + size_t(x);
					changed += outside_box(at.x + x, at.y + y) && now[i] != blank[i];
				}
			}
			ASSERT_EQ(changed, 0) << "the credits drew outside their box";

			// Text in both outer fifths of a line is a left and a right text: a gap wider than a space must part them.
			const scr_coord_val sub = scroll % line;
			for (int k = 0; k < 6; k++) {
				const scr_coord_val top = box.y + 2 - sub + k * line;
				if (top < box.y + 1 || top + line > box.y + box.h - 1) {
					continue;
				}
				std::vector<bool> ink(size_t(box.w), false);
				for (scr_coord_val y = top; y < top + line; y++) {
					for (scr_coord_val x = 0; x < box.w; x++) {
						ink[size_t(x)] = ink[size_t(x)] || pixel(box.x + x, y) != back;
					}
				}
				const auto first = std::find(ink.begin(), ink.end(), true);
				// base() of the reverse search is one past the last inked column, so first to last
				// spans the whole text.
				const auto last = std::find(ink.rbegin(), ink.rend(), true).base();
				// In a box 300 wide, ink must start by column 60 and end at 240 or later. The test
				// for an empty line comes first.
				if (first == ink.end() || first - ink.begin() > box.w / 5 || ink.end() - last > box.w / 5) {
					continue;
				}
				rows_with_two_texts++;
				int run = 0, longest = 0;
				for (auto it = first; it != last; ++it) {
					// Counts empty columns in a row and starts again at each inked one; the
					// longest run is the gap between the columns.
					run = *it ? 0 : run + 1;
					longest = std::max(longest, run);
				}
				ASSERT_GE(longest, line) << "the columns run into each other in line " << k;
			}
		}
		// Without this the gap check could pass by never meeting a line with two texts. A line
		// counts again at every scroll position that shows it whole.
		EXPECT_GT(rows_with_two_texts, 20);

		credits->set_scroll_pos(7 * line);
		display_all_win();
		EXPECT_NE(pixels(box), pixels_t(size_t(box.w) * size_t(box.h), back)) << "the credits show";
		const std::string shots = VELU_PROGRAM_DIR "../start_screen/";
		// Old pictures are removed, as the check below expects the first number, velscr00.
		std::filesystem::remove_all(shots);
		std::filesystem::create_directories(shots + "screenshot");
		const scoped_chdir_t in_shots(shots);
		ASSERT_TRUE(display_snapshot(0, 0, display_get_width(), display_get_height()));
		EXPECT_TRUE(std::filesystem::exists("screenshot/velscr00.bmp"));
		destroy_all_win(true);
	});
}
