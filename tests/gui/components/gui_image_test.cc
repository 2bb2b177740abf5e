/*
 * Draws the small picture controls onto the test screen and reads single pixels back: an image, a
 * bar of nested values, a grid of images and a colour box. Images are registered first and then
 * used by their id. The bars and the image list are given addresses of values and entries that
 * belong to the test, so these must outlive the controls. The list tests also send presses and
 * check which slot the listener is told.
 */
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "gui/components/gui_image.h"
#include "gui/components/gui_image_list.h"
#include "gui/components/gui_speedbar.h"
#include "gui/gui_theme.h"

namespace {

using Images = control_test_t;

constexpr PIXVAL RED = 0xF800;
constexpr PIXVAL BLUE = 0x001E;

TEST_F(Images, SingleImage)
{
	// Without an image the size is zero and drawing leaves the screen untouched.
	gui_image_t none;
	EXPECT_EQ(none.get_size(), scr_size(0, 0));
	EXPECT_EQ(none.get_min_size(), scr_size(0, 0));
	none.draw(scr_coord(0, 0));
	EXPECT_EQ(pixel(0, 0), 0);

	// An image of 6 x 4 with an offset of (3, 2).
	const image_id id = add_image(std::vector<pixels_t>(4, pixels_t(6, 0x0101)), scr_coord(3, 2));
	gui_image_t image;
	// With true as second argument the offset is dropped: the image covers 10 to 15 across and 10
	// to 13 down, so (16, 13) is the first pixel outside.
	image.set_image(id, true);
	EXPECT_EQ(image.get_size(), scr_size(6, 4));
	EXPECT_EQ(image.get_min_size(), scr_size(6, 4));
	image.set_pos(scr_coord(10, 10));
	image.draw(scr_coord(0, 0));
	EXPECT_EQ(pixel(10, 10), 0x0201) << "the offset is removed";
	EXPECT_EQ(pixel(15, 13), 0x0201);
	EXPECT_EQ(pixel(16, 13), 0);

	// With the offset kept, it counts towards the size: 6 + 3 = 9 wide and 4 + 2 = 6 high.
	gui_image_t kept(id, 0, 0, false);
	EXPECT_EQ(kept.get_size(), scr_size(9, 6));
}

// Base and width are both 100, so a value equals its length in pixels. The value added later
// covers the earlier one: with 30 and 60 the red part disappears under the blue. 200 is cut off at
// the full width, which makes column 80 red.
TEST_F(Images, SpeedBarNestsItsValues)
{
	struct {
		sint32 first, second;
		std::vector<PIXVAL> expected; // at 5 %, 45 %, 80 % of the width
	} const cases[] = {
	    {60, 30, {BLUE, RED, color_idx_to_rgb(COL_DARK_GREY)}},
	    {30, 60, {BLUE, BLUE, color_idx_to_rgb(COL_DARK_GREY)}},
	    {200, 10, {BLUE, RED, RED}},
	};
	for (const auto &[first, second, expected] : cases) {
		SCOPED_TRACE(testing::Message() << first << ", " << second);
		gui_speedbar_t bar;
		bar.set_base(100);
		bar.add_color_value(&first, RED);
		bar.add_color_value(&second, BLUE);
		bar.set_size(scr_size(100, 4));
		fill_screen(0);
		bar.draw(scr_coord(0, 0));
		EXPECT_EQ((std::vector<PIXVAL>{pixel(5, 1), pixel(45, 1), pixel(80, 1)}), expected);
	}

	gui_speedbar_t zero;
	zero.set_base(0);
	const sint32 value = 1;
	zero.add_color_value(&value, RED);
	zero.set_size(scr_size(50, 4));
	zero.draw(scr_coord(0, 10));
	// The value 1 of a base of 1 fills the whole width, up to the last column, 49.
	EXPECT_EQ(pixel(49, 11), RED) << "base 0 counts as 1";

	gui_speedbar_t vertical;
	vertical.set_vertical(true);
	const sint32 half = 50;
	vertical.add_color_value(&half, RED);
	vertical.set_size(scr_size(4, 100));
	vertical.draw(scr_coord(200, 0));
	// A vertical bar fills from the bottom, so y = 90 is coloured and y = 10 still shows the
	// background.
	EXPECT_EQ(pixel(201, 90), RED);
	EXPECT_EQ(pixel(201, 10), color_idx_to_rgb(COL_DARK_GREY));
}

// The width holds two columns of 16 and a border of 4 on both sides. Five entries need three rows,
// giving 3 * 16 + 8 = 56 for the height.
TEST_F(Images, ImageListRowsAndPicks)
{
	const image_id id = solid_image({10, 10}, BUTTON[0]);
	std::vector<gui_image_list_t::image_data_t> data(5);
	vector_tpl<gui_image_list_t::image_data_t *> entries;
	for (auto &d : data) {
		d.image = id;
		entries.append(&d);
	}
	data[3].image = IMG_EMPTY;
	gui_image_list_t list(&entries);
	recorder_t heard;
	list.add_listener(&heard);
	list.set_grid(scr_size(16, 16));
	list.set_size(scr_size(2 * 16 + 8, 0));
	list.recalc_size();
	EXPECT_EQ(list.get_size().h, 3 * 16 + 8);

	// The points hit slots 1, 3, 4 and 5 and then the border. For example (24, 25) is column 1 of
	// row 1, thus slot 2 * 1 + 1 = 3. A press alone is enough for a pick.
	for (const scr_coord at : {scr_coord(4 + 20, 4 + 5), scr_coord(4 + 20, 4 + 16 + 5), scr_coord(4 + 5, 4 + 32 + 5),
	         scr_coord(4 + 20, 4 + 32 + 5), scr_coord(2, 2)}) {
		event_t press = make_event(EVC_PRESS, BUTTON_LEFT, at, at, 1);
		list.infowin_event(&press);
	}
	EXPECT_EQ(heard.values, (std::vector<sint64>{1, 4})) << "slot 3 has no image, slot 5 and the border none";

	// The list works on this very vector, so clearing it here empties the list too.
	entries.clear();
	list.recalc_size();
	EXPECT_EQ(list.get_size().h, 16 + 8) << "no entries keep one row";
}

// A grid of zero by zero gives no slot size to divide by. Sizing and drawing must get through it,
// and a lookup finds no slot.
TEST_F(Images, ImageListWithoutRoom)
{
	std::vector<gui_image_list_t::image_data_t> data(3);
	vector_tpl<gui_image_list_t::image_data_t *> entries;
	for (auto &d : data) {
		entries.append(&d);
	}
	gui_image_list_t list(&entries);
	list.set_grid(scr_size(0, 0));
	list.set_size(scr_size(4, 4));
	list.recalc_size();
	list.draw(scr_coord(0, 0));
	EXPECT_EQ(list.index_at(scr_coord(0, 0), 5, 5), -1);
}

TEST_F(Images, ImageListDrawsCountsAndBars)
{
	const image_id id = solid_image({10, 10}, BUTTON[0]);
	gui_image_list_t::image_data_t shown;
	shown.image = id;
	shown.lcolor = RED;
	shown.rcolor = BLUE;
	gui_image_list_t::image_data_t hidden;
	hidden.image = id;
	hidden.count = -1;
	vector_tpl<gui_image_list_t::image_data_t *> entries;
	entries.append(&shown);
	entries.append(&hidden);
	gui_image_list_t list(&entries);
	list.set_grid(scr_size(16, 16));
	list.set_size(scr_size(2 * 16 + 8, 24));
	list.draw(scr_coord(0, 0));
	// Both colours share row 15 of the first slot: the left one shows at x = 6, the right one at x
	// = 14.
	EXPECT_EQ(pixel(4 + 2, 4 + 16 - 5), RED);
	EXPECT_EQ(pixel(4 + 10, 4 + 16 - 5), BLUE);
	EXPECT_EQ(pixel(4 + 5, 4 + 16 - 6 - 5), BUTTON[0]) << "bottom-aligned image";
	// The second slot starts at x = 20 and uses the same image, so its empty pixel is due to the
	// count of -1.
	EXPECT_EQ(pixel(4 + 16 + 5, 4 + 16 - 6 - 5), 0) << "a negative count hides the entry";
}

// The border is dark grey and the inside has the given colour. The box may grow in width without
// limit but not in height.
TEST_F(Images, ColorBox)
{
	gui_colorbox_t box(RED);
	box.set_size(scr_size(30, gui_theme_t::gui_indicator_size.h));
	box.draw(scr_coord(10, 10));
	EXPECT_EQ(pixel(10, 10), color_idx_to_rgb(COL_DARK_GREY));
	EXPECT_EQ(pixel(20, 11), RED);
	EXPECT_EQ(box.get_min_size(), gui_theme_t::gui_indicator_size);
	EXPECT_EQ(box.get_max_size(), scr_size(scr_size::inf.w, gui_theme_t::gui_indicator_size.h));
}

} // namespace
