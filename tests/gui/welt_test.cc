// The new-world dialog's preview of the map its settings would create; its screenshot goes to test/welt/.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "display/velcolor.h"
#include "gui/components/control_fixture.h"
#include "gui/components/gui_map_preview.h"
#include "gui/minimap.h"
#include "gui/velwin.h"
#include "gui/welt.h"
#include "velworld.h"

using namespace testing;

namespace {

// Checks the new-world dialog's map preview from its dimensions and colours up to its pixels on
// the screen. The dialog is given a pointer to the fixture's settings, so a test changes those and
// calls update_preview() to get a new picture. One test opens the dialog, finds the picture on the
// screen and compares its water with a world created from the same settings. The preview component
// is also drawn alone, with and without data.
class WeltTest : public control_test_t {
protected:
	WeltTest() : control_test_t({640, 480}) { sets.groundwater = -2; }
	~WeltTest() override { destroy_all_win(true); }

	settings_t sets = env_t::default_settings;
};

TEST_F(WeltTest, ThePreviewKeepsTheMapsProportions)
{
	// The longer side fills the 62 pixels inside the frame and the shorter one follows in
	// proportion, rounded down: 62 * 250 / 1000 = 15.5 gives 15. It stops at 14, as for 5000 x
	// 100, where the proportion alone would give 1.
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
	// Colours stop changing beyond both ends: -10 and -6 share one index, and so do 30 and 60.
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
	sets.map_number = 11;
	sets.max_mountain_height = 200;
	sets.map_roughness = 0.65;
	sets.city_count = 0;
	sets.factory_count = 0;
	welt_gui_t *dialog = new welt_gui_t(&sets);
	ASSERT_GE(create_win(20, 20, dialog, w_info, magic_welt_gui_t), 0);
	fill_screen(0);
	display_all_win();
	{
		const std::string folder = VELU_PROGRAM_DIR "../test/welt/";
		// Emptied first, so that the file found below must come from this run.
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder + "screenshot");
		// The snapshot goes to a path relative to the working directory, which is changed only
		// until this block ends.
		const scoped_chdir_t in_folder(folder);
		ASSERT_TRUE(display_snapshot(0, 0, 640, 480));
		EXPECT_TRUE(std::filesystem::exists("screenshot/velscr00.bmp"));
	}

	// The picture, 62 x 31, stands on the screen in a sunken frame.
	const array2d_tpl<PIXVAL> &map = *dialog->get_map();
	ASSERT_EQ(map.get_width(), 62);
	ASSERT_EQ(map.get_height(), 31);
	const auto shown_at = [&](scr_coord_val x0, scr_coord_val y0) {
		for (scr_coord_val y = 0; y < 31; y++) {
			for (scr_coord_val x = 0; x < 62; x++) {
				if (pixel(x0 + x, y0 + y) != map.at(x, y)) {
					return false;
				}
			}
		}
		return true;
	};
	scr_coord first(-1, -1);
	// Scans row by row for the first place where all 62 x 31 pixels match. The bounds keep the
	// compared area on the screen, and a first.x of -1 means not found yet, so setting it ends
	// both loops.
	for (scr_coord_val y = 0; y + 31 <= 480 && first.x < 0; y++) {
		for (scr_coord_val x = 0; x + 62 <= 640 && first.x < 0; x++) {
			if (shown_at(x, y)) {
				first = scr_coord(x, y);
			}
		}
	}
	// At least 1 rather than 0, because the frame's left edge is read one pixel further left.
	ASSERT_GE(first.x, 1) << "the preview is on the screen";
	EXPECT_EQ(pixel(first.x - 1, first.y + 10), color_idx_to_rgb(229));
	EXPECT_EQ(pixel(first.x + 10, first.y - 1), color_idx_to_rgb(229));
	// The frame begins one pixel before the picture, so its 64 pixels end at +62 in both
	// directions, well below the 31 rows of the picture.
	EXPECT_EQ(pixel(first.x + 63 - 1, first.y + 62), color_idx_to_rgb(233)) << "the frame is a fixed 64 x 64 box";

	// Sea and land where the world that these settings create has them.
	std::vector<PIXVAL> water_colours;
	// Collects the colour of each level from -40 up to the ground water, so a preview pixel counts
	// as water when its colour is among them.
	for (sint16 h = -40; h <= sets.groundwater; h++) {
		water_colours.push_back(minimap_t::calc_height_color(h, sets.groundwater));
	}
	const auto watery = [&](PIXVAL c) { return std::ranges::find(water_colours, c) != water_colours.end(); };
	// The world is set up from a copy, so the settings that the dialog points to stay as they are.
	settings_t copy = sets;
	karte_t world;
	world.init(&copy, nullptr);
	int agree = 0, sea = 0;
	for (sint16 i = 0; i < 31; i++) {
		for (sint16 j = 0; j < 62; j++) {
			// Both integer divisions give 4, so preview pixel (j, i) stands for tile (4j, 4i), at
			// most (244, 120) and thus inside the 256 x 128 map.
			const bool water = world.lookup_surface(koord(sint16(j * (256 / 62)), sint16(i * (128 / 31))))->is_water();
			sea += water;
			agree += water == watery(map.at(j, i));
		}
	}
	// Of 1922 pixels, more than 192 and fewer than 1729 must be sea; otherwise a picture of one
	// colour could reach the agreement asked for below.
	EXPECT_GT(sea, 62 * 31 / 10);
	EXPECT_LT(sea, 62 * 31 * 9 / 10);
	EXPECT_GE(agree, 62 * 31 * 9 / 10) << "the preview shows the sea and the land of the new world";

	// A wider map turns the picture wider at the next action.
	sets.size_x = 1000;
	sets.size_y = 250;
	dialog->update_preview(false);
	EXPECT_EQ(dialog->get_map()->get_height(), 15);
	destroy_all_win(true);
}

TEST_F(WeltTest, APreviewWithoutDataDrawsOnlyItsFrame)
{
	gui_map_preview_t preview;
	EXPECT_EQ(preview.get_size(), scr_size(64, 64));
	EXPECT_EQ(preview.get_min_size(), scr_size(64, 64));
	EXPECT_EQ(preview.get_max_size(), scr_size(64, 64));
	// Position and draw offset add up to 15, so the 64 pixel frame covers 15 to 78 and its inside
	// starts at 16.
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
	// Cell (2, 1) lands at (16 + 2, 16 + 1), one pixel per cell; x = 19 is past the three columns
	// and keeps the background.
	EXPECT_EQ(pixel(18, 17), 0x2222);
	EXPECT_EQ(pixel(19, 17), 0);
}

} // namespace
