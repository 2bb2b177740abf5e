// The new-world dialog's preview of the map its settings would create; its screenshot goes to test/welt/.
#include <gmock/gmock.h>

#include <filesystem>

#include "dataobj/environment.h"
#include "display/velcolor.h"
#include "gui/components/control_fixture.h"
#include "gui/components/gui_map_preview.h"
#include "gui/minimap.h"
#include "gui/velwin.h"
#include "gui/welt.h"

using namespace testing;

namespace {

class WeltTest : public control_test_t {
protected:
	WeltTest() : control_test_t({640, 480}) { sets.groundwater = -2; }
	~WeltTest() override { destroy_all_win(true); }

	settings_t sets = env_t::default_settings;
};

TEST_F(WeltTest, ThePreviewKeepsTheMapsProportions)
{
	const struct {
		sint32 x, y;
		uint16 w, h;
	} cases[] = {{1000, 250, 62, 15}, {250, 1000, 15, 62}, {5000, 100, 62, 14}, {100, 5000, 14, 62}, {64, 64, 62, 62},
	    {8, 32766, 14, 62}};
	welt_gui_t dialog(&sets);
	for (const auto &[x, y, w, h] : cases) {
		sets.size_x = x;
		sets.size_y = y;
		dialog.update_preview(false);
		ASSERT_NE(dialog.get_map(), nullptr);
		EXPECT_EQ(dialog.get_map()->get_width(), w) << x << "x" << y;
		EXPECT_EQ(dialog.get_map()->get_height(), h) << x << "x" << y;
	}
	// 62 x 14 and 14 x 62 hold as many pixels; the picture still turns.
	sets.size_x = 5000;
	sets.size_y = 100;
	dialog.update_preview(false);
	sets.size_x = 100;
	sets.size_y = 5000;
	dialog.update_preview(false);
	EXPECT_EQ(dialog.get_map()->get_width(), 14);
	EXPECT_EQ(dialog.get_map()->get_height(), 62);
}

TEST_F(WeltTest, HeightColoursRunFromDeepWaterToTheHighestLand)
{
	const struct {
		sint16 height;
		uint8 index;
	} cases[] = {{-10, 97}, {-6, 97}, {-5, 99}, {-3, 21}, {-2, 23}, {-1, 160}, {0, 161}, {14, 157}, {30, 224},
	    {28, 223}, {60, 224}};
	for (const auto &[height, index] : cases) {
		// Ground water at -2, world height 32: one level above the water is ceil(31 / 32) = 1 step of colour.
		EXPECT_EQ(minimap_t::calc_height_color(height, -2), color_idx_to_rgb(index)) << height;
	}
}

TEST_F(WeltTest, TheDialogShowsTheLandItWouldCreate)
{
	sets.size_x = 256;
	sets.size_y = 128;
	welt_gui_t *dialog = new welt_gui_t(&sets);
	ASSERT_GE(create_win(20, 20, dialog, w_info, magic_welt_gui_t), 0);
	fill_screen(0);
	display_all_win();
	{
		const std::string folder = VELU_PROGRAM_DIR "../test/welt/";
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder + "screenshot");
		const scoped_chdir_t in_folder(folder);
		ASSERT_TRUE(display_snapshot(0, 0, 640, 480));
		EXPECT_TRUE(std::filesystem::exists("screenshot/velscr00.bmp"));
	}

	// A level land one step above the water, 62 x 31, in a sunken frame.
	const PIXVAL land = minimap_t::calc_height_color(-1, -2);
	scr_coord first(-1, -1);
	int count = 0;
	for (scr_coord_val y = 0; y < 480; y++) {
		for (scr_coord_val x = 0; x < 640; x++) {
			if (pixel(x, y) == land) {
				count++;
				if (first.x < 0) {
					first = scr_coord(x, y);
				}
			}
		}
	}
	ASSERT_EQ(count, 62 * 31);
	EXPECT_EQ(pixel(first.x + 61, first.y + 30), land);
	EXPECT_EQ(pixel(first.x - 1, first.y + 10), color_idx_to_rgb(229));
	EXPECT_EQ(pixel(first.x + 10, first.y - 1), color_idx_to_rgb(229));
	EXPECT_EQ(pixel(first.x + 63 - 1, first.y + 62), color_idx_to_rgb(233)) << "the frame is a fixed 64 x 64 box";

	// A wider map turns the picture wider at the next action.
	sets.size_x = 1000;
	sets.size_y = 250;
	dialog->update_preview(false);
	EXPECT_EQ(dialog->get_map()->get_height(), 15);
}

TEST_F(WeltTest, APreviewWithoutDataDrawsOnlyItsFrame)
{
	gui_map_preview_t preview;
	EXPECT_EQ(preview.get_size(), scr_size(64, 64));
	EXPECT_EQ(preview.get_min_size(), scr_size(64, 64));
	EXPECT_EQ(preview.get_max_size(), scr_size(64, 64));
	preview.set_pos(scr_coord(10, 10));
	fill_screen(0);
	preview.draw(scr_coord(5, 5));
	EXPECT_EQ(pixel(15, 40), color_idx_to_rgb(229));
	EXPECT_EQ(pixel(78, 40), color_idx_to_rgb(233));
	EXPECT_EQ(pixel(40, 40), 0);

	array2d_tpl<PIXVAL> data(3, 2);
	data.at(0, 0) = 0x1111;
	data.at(2, 1) = 0x2222;
	preview.set_map_data(&data);
	preview.draw(scr_coord(5, 5));
	EXPECT_EQ(pixel(16, 16), 0x1111);
	EXPECT_EQ(pixel(18, 17), 0x2222);
	EXPECT_EQ(pixel(19, 17), 0);
}

} // namespace
