// The station window, the station list with its filter window, the goods list and the jump dialog in the game's
// own theme, as a player sees them. Leaves their pictures under windows/ of the build folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "display/font.h"
#include "display/velgraph16.h"
#include "gui/goods_frame_t.h"
#include "gui/halt_info.h"
#include "gui/halt_list_filter_frame.h"
#include "gui/halt_list_frame.h"
#include "gui/halt_list_stats.h"
#include "gui/jump_frame.h"
#include "gui/station_window_fixture.h"
#include "player/velplayer.h"
#include "support/pak_support.h"
#include "support/test_fonts.h"
#include "veltool.h"
#include "velworld.h"

namespace {

// The tests build their stations first, then open, place and draw the windows inside in_theme(),
// and check single pixels of what shoot() has drawn. Pixels are read straight from the screen, so
// a window that is moved or changed must be drawn again before it is checked.
class StationWindowsScreenshot : public station_window_test_t {
protected:
	/// Loads the theme and a real font, then runs the body in a process of its own.
	template <class F>
	void in_theme(F body)
	{
		// The theme, font and font size are global state. The separate process keeps them from
		// reaching other tests.
		run_isolated([&] {
			env_t::fontsize = 11;
			ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
			ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
			body();
		});
	}

	/// Draws every window and writes the screen into windows/NAME/screenshot/ of the build folder.
	static void shoot(const std::string &name)
	{
		display_all_win();
		const std::string folder = VELU_PROGRAM_DIR "../windows/" + name + "/";
		// Pictures of an earlier run are removed, so the check for a non-empty folder can only be
		// met by this run's snapshot.
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder + "screenshot");
		// The snapshot lands in "screenshot" below the working directory, hence the change of
		// folder until the end of this function.
		const scoped_chdir_t in_folder(folder);
		ASSERT_TRUE(display_snapshot(0, 0, 800, 600));
		EXPECT_FALSE(std::filesystem::is_empty("screenshot"));
	}

	/// Whether the pixel is the theme's window background, #A8B0BE (data/sources/theme/theme.tab).
	static bool is_background(scr_coord p)
	{
		const PIXVAL c = *pixel_address(p.x, p.y);
		// The pixel is 5-6-5: red from bit 11, the upper five of green's six bits from bit 6, blue
		// in the lowest five. Dividing by 8 brings the theme's 8-bit values to the same range,
		// here 21, 22 and 23, and a difference of 1 allows for rounding.
		return std::abs((c >> 11) - 168 / 8) <= 1 && std::abs((c >> 6 & 31) - 176 / 8) <= 1 &&
		    std::abs((c & 31) - 190 / 8) <= 1;
	}

	/// The number of pixels of the area that are not the window background: text, frames and pictures.
	static int drawn(scr_rect r)
	{
		int n = 0;
		for (scr_coord_val y = r.y; y < r.get_bottom(); y++) {
			for (scr_coord_val x = r.x; x < r.get_right(); x++) {
				n += !is_background(scr_coord(x, y));
			}
		}
		return n;
	}

	// A component that is not shown fails the test but does not stop it. Callers that go on to
	// read a pixel inside the box therefore assert its width first.
	static scr_rect where(gui_frame_t *frame, const gui_component_t *c)
	{
		scr_rect r;
		EXPECT_TRUE(locate_component(frame, c, win_get_pos(frame), r));
		return r;
	}
};

TEST_F(StationWindowsScreenshot, TheStationWindow)
{
	const halthandle_t halt = stop({koord(3, 3), koord(4, 3)});
	const halthandle_t far = stop({koord(12, 12)});
	// Waiting coal and happy passengers give the station something to show: the 12 passengers feed
	// the curve that is looked for in the chart below.
	halt->add_ware_to_halt(packet(coal, 30, far, far, far->get_basis_pos()));
	halt->add_pax_happy(12);
	// The status colour is compared with a pixel later, so it is brought up to date after the
	// station's figures have changed.
	halt->recalc_status();
	in_theme([&] {
		// One plain colour behind the windows, different from the window background that the
		// checks look for.
		display_fillbox_wh_rgb(0, 0, 800, 600, color_idx_to_rgb(160), true);
		halt->open_info_window();
		auto *window = dynamic_cast<halt_info_t *>(win_get_magic(ptrdiff_t(halt_info_t::MAGIC_BASE + halt.get_id())));
		ASSERT_NE(window, nullptr);
		win_set_pos(window, 20, 40);
		shoot("station");
		const scr_rect box = where(window, &window->get_status_box());
		ASSERT_GT(box.w, 0);
		EXPECT_EQ(*pixel_address(box.x + box.w / 2, box.y + box.h / 2), halt->get_status_color());
		const scr_rect name = where(window, &window->get_name_input());
		EXPECT_GT(drawn(name), 50) << "the name field with its text";
		// A spot inside the window, 6 pixels from its right edge and 30 below its top, where
		// nothing but the background is expected.
		EXPECT_TRUE(is_background(scr_coord(20 + window->get_windowsize().w - 6, 40 + 30)));

		window->get_tabs().set_active_tab_index(3);
		// The button and the curve are both set by hand because no click is sent that would keep
		// them in step.
		window->get_chart_button(0)->pressed = true;
		window->get_chart().show_curve(0);
		shoot("station_chart");
		const scr_rect chart = where(window, &window->get_chart());
		int happy = 0;
		for (scr_coord_val y = chart.y; y < chart.get_bottom(); y++) {
			for (scr_coord_val x = chart.x; x < chart.get_right(); x++) {
				// Counts exact matches with colour 215, the curve's own colour.
				happy += *pixel_address(x, y) == color_idx_to_rgb(215);
			}
		}
		EXPECT_GT(happy, 5) << "the curve of happy passengers";
	});
}

TEST_F(StationWindowsScreenshot, TheStationListAndItsFilter)
{
	stop({koord(2, 2)});
	stop({koord(6, 2)});
	stop({koord(10, 2)});
	in_theme([&] {
		display_fillbox_wh_rgb(0, 0, 800, 600, color_idx_to_rgb(160), true);
		// The list is opened through its tool, as in the game. The window stays open after the
		// tool is deleted, and its number depends on the player's.
		tool_t *tool = create_tool(tool_t::DIALOGE_TOOL | 14);
		world->set_tool(tool, owner);
		delete tool;
		auto *list = dynamic_cast<halt_list_frame_t *>(win_get_magic(262614 + owner->get_player_nr()));
		ASSERT_NE(list, nullptr);
		win_set_pos(list, 10, 40);
		// Calls the list's listener directly with its settings button as the sender, which opens
		// the filter window.
		list->action_triggered(&list->get_settings_button(), value_t());
		auto *filter = dynamic_cast<halt_list_filter_frame_t *>(win_get_magic(262612));
		ASSERT_NE(filter, nullptr);
		// Placed further right than the list, as a window lying over the status boxes would spoil
		// the pixel checks.
		win_set_pos(filter, 340, 40);
		shoot("station_list");
		ASSERT_EQ(list->get_list().get_count(), 3);
		for (int i = 0; i < 3; i++) {
			auto *row = dynamic_cast<halt_list_stats_t *>(list->get_list().get_element(i));
			ASSERT_NE(row, nullptr);
			const scr_rect box = where(list, &row->get_status_box());
			ASSERT_GT(box.w, 0) << i;
			// Each row is compared with the station it names itself, so the check does not depend
			// on the sort order.
			EXPECT_EQ(*pixel_address(box.x + box.w / 2, box.y + box.h / 2), row->get_halt()->get_status_color()) << i;
		}
		EXPECT_GT(drawn(where(filter, &filter->get_filter_button(0))), 30) << "a check box with its text";
	});
}

TEST_F(StationWindowsScreenshot, TheGoodsList)
{
	// Gives coal a known colour before the list is drawn, to be searched for below.
	coal->color = 30;
	in_theme([&] {
		display_fillbox_wh_rgb(0, 0, 800, 600, color_idx_to_rgb(160), true);
		tool_t *tool = create_tool(tool_t::DIALOGE_TOOL | 17);
		world->set_tool(tool, owner);
		delete tool;
		auto *frame = dynamic_cast<goods_frame_t *>(win_get_magic(192));
		ASSERT_NE(frame, nullptr);
		win_set_pos(frame, 20, 40);
		shoot("goods_list");
		const scr_rect rows = where(frame, &frame->get_rows());
		int coal_box = 0;
		for (scr_coord_val y = rows.y; y < rows.get_bottom(); y++) {
			// Only the leftmost 40 pixels of the rows are searched, where the colour boxes stand.
			for (scr_coord_val x = rows.x; x < rows.x + 40; x++) {
				coal_box += *pixel_address(x, y) == color_idx_to_rgb(30);
			}
		}
		EXPECT_GT(coal_box, 10) << "the colour box of coal";
		EXPECT_GT(drawn(rows), 500) << "names and figures";
	});
}

TEST_F(StationWindowsScreenshot, TheJumpDialog)
{
	in_theme([&] {
		display_fillbox_wh_rgb(0, 0, 800, 600, color_idx_to_rgb(160), true);
		auto *dialog = new jump_frame_t();
		// The dialog is created directly at its final position, so it needs no tool and no later
		// move.
		create_win(20, 40, dialog, w_info, jump_frame_t::MAGIC);
		shoot("jump");
		EXPECT_GT(drawn(where(dialog, &dialog->get_input())), 30) << "the field with the coordinates";
		EXPECT_GT(drawn(where(dialog, &dialog->get_jump_button())), 30) << "the button with its text";
	});
}

} // namespace
