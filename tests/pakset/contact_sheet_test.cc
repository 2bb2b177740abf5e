// Every image of the default pak set on one sheet, left in the build folder as pakset/contact_sheet.bmp to be
// looked at, with checks of what some of them show.
#include <gtest/gtest.h>

#include <filesystem>

#include "bauer/vehicle_builder.h"
#include "descriptor/ground_desc.h"
#include "descriptor/reader/obj_reader.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "support/display_fixture.h"
#include "velskin.h"

namespace {

constexpr int CELL = 64, ROW = 96, WIDTH = 3200, HEIGHT = 3200;

struct channels_t {
	int r, g, b; ///< 0 to 31 each
};

channels_t channels(PIXVAL screen)
{
	return {screen >> 11, (screen >> 6) & 31, screen & 31};
}

class ContactSheet : public display_test_t {
protected:
	ContactSheet() : display_test_t({WIDTH, HEIGHT}) {}

	/// Places the images side by side in rows, each in cells of 64 pixels as many as it is wide. False when the
	/// sheet is too small.
	bool lay_out(image_id count)
	{
		scr_coord next{0, 0};
		for (image_id id = 0; id < count; id++) {
			scr_coord_val x, y, w, h;
			display_get_image_offset(id, &x, &y, &w, &h);
			const scr_coord_val width = std::max<scr_coord_val>(CELL, (x + w + CELL - 1) / CELL * CELL);
			if (next.x + width > WIDTH) {
				next = {0, scr_coord_val(next.y + ROW)};
			}
			places.push_back(next);
			next.x += width;
		}
		return next.y + 2 * ROW <= HEIGHT;
	}

	/// The colour at a place of an image as the sheet shows it.
	PIXVAL at(image_id id, scr_coord_val x, scr_coord_val y) const { return pixel(places[id].x + x, places[id].y + y); }

	std::vector<scr_coord> places;
};

} // namespace

TEST_F(ContactSheet, ShowsEveryImageOfThePakset)
{
	ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
	ASSERT_TRUE(obj_reader_t::finish_loading());
	display_set_base_raster_width(64);
	const image_id count = get_image_count();
	ASSERT_TRUE(lay_out(count)) << "the sheet is too small for " << count << " images";

	fill_screen(color_idx_to_rgb(COL_LIGHT_GREY));
	for (image_id id = 0; id < count; id++) {
		display_img_aux(id, places[id].x, places[id].y, 0, false, false, 0);
	}
	// Below the images, a line in the bitmap font that the build makes.
	const scr_coord_val text_y = places.back().y + ROW + 8;
	ASSERT_NE(display_load_font(VELU_PROGRAM_DIR "font/prop.fnt"), 0);
	const scr_coord_val text_width = display_text_proportional_len_clip_rgb(8, text_y,
	    "Velmardon: Straßenbahn, Güterzug, Café – 1 234,50 €", align_left, color_idx_to_rgb(COL_BLACK), false);
	EXPECT_GT(text_width, 200);
	const std::string folder = VELU_PROGRAM_DIR "../pakset/";
	std::filesystem::remove_all(folder + "screenshot");
	std::filesystem::create_directories(folder + "screenshot");
	{
		const scoped_chdir_t in_folder(folder);
		ASSERT_TRUE(display_snapshot(0, 0, WIDTH, text_y + 24));
	}
	std::filesystem::rename(folder + "screenshot/velscr00.bmp", folder + "contact_sheet.bmp");

	// The outside tile: its source colour #2A2F3A, as the renderer shows a pixel of that code.
	const image_id outside = ground_desc_t::outside->get_images().get_image_id(0, 0);
	const channels_t border = channels(at(outside, 32, 48));
	EXPECT_EQ(border.r, 5);
	EXPECT_EQ(border.g, 6);
	EXPECT_EQ(border.b, 7);
	EXPECT_EQ(at(outside, 32, 20), color_idx_to_rgb(COL_LIGHT_GREY)) << "above the diamond is clear";

	// Water is blue, the tree tool's plate green.
	const channels_t water = channels(at(ground_desc_t::sea->get_images().get_image_id(1, 0), 32, 48));
	EXPECT_GT(water.b, water.r + 6);
	const channels_t tree = channels(at(skinverwaltung_t::tool_icons_general->get_image_id(11), 4, 16));
	EXPECT_GT(tree.g, tree.r + 4);
	EXPECT_GT(tree.g, tree.b + 4);

	// A bus in the colours of two players: the body differs, the wheels and windows do not.
	const image_id bus = vehicle_builder_t::get_info("city_bus")->get_image_id(0, nullptr);
	fill_screen(0);
	display_img_aux(bus, 0, 0, 0, false, false, 0);
	display_img_aux(bus, CELL, 0, 3, false, false, 0);
	int drawn = 0, differing = 0;
	for (scr_coord_val y = 0; y < CELL; y++) {
		for (scr_coord_val x = 0; x < CELL; x++) {
			drawn += pixel(x, y) != 0;
			differing += pixel(x, y) != pixel(x + CELL, y);
		}
	}
	EXPECT_GT(drawn, 150) << "a bus fills part of the tile";
	EXPECT_GT(differing, drawn / 4) << "the body takes the owner's colour";
	EXPECT_LT(differing, drawn) << "not every part is in the owner's colour";
}
