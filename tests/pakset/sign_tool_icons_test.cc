// The buttons of the default pak set's sign tools as a toolbar draws them, left as
// pakset/sign_tool_icons.bmp to be looked at.
#include <gtest/gtest.h>

#include "descriptor/reader/obj_reader.h"
#include "descriptor/roadsign_desc.h"
#include "display/velgraph16.h"
#include "obj/roadsign.h"
#include "support/display_fixture.h"
#include "support/pak_support.h"
#include "support/screen_picture.h"
#include "veltool.h"

namespace {

constexpr scr_coord_val ICON = 32;

class SignToolIcons : public display_test_t {
protected:
	SignToolIcons() : display_test_t({4 * ICON, ICON}) {}
};

} // namespace

// Each sign's button shows the sign itself on its plate.
TEST_F(SignToolIcons, EachButtonShowsItsSign)
{
	run_isolated([this] {
		ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		ASSERT_TRUE(obj_reader_t::finish_loading());
		fill_screen(color_idx_to_rgb(COL_WHITE));
		const char *signs[] = {"traffic_light", "one_way_sign"};
		for (int n = 0; n < 2; n++) {
			const roadsign_desc_t *desc = roadsign_t::find_desc(signs[n]);
			ASSERT_NE(desc, nullptr) << signs[n];
			ASSERT_NE(desc->builder, nullptr) << signs[n];
			const image_id icon = desc->builder->get_icon(nullptr);
			ASSERT_NE(icon, IMG_EMPTY) << signs[n];
			display_color_img(icon, n * ICON, 0, 0, false, false, 0);
		}
		EXPECT_TRUE(save_screen_picture(VELU_PROGRAM_DIR "../pakset/sign_tool_icons.bmp", 2 * ICON, ICON));
		// On the grey plates, which alone would leave them empty: the traffic light's dark housing with its green
		// lamp, the one-way sign's blue plate.
		int housing = 0, lamp = 0, blue = 0;
		for (scr_coord_val y = 0; y < ICON; y++) {
			for (scr_coord_val x = 0; x < ICON; x++) {
				for (const bool light : {true, false}) {
					const PIXVAL p = pixel(light ? x : x + ICON, y);
					const int r = p >> 11, g = (p >> 6) & 31, b = p & 31;
					housing += light && r < 6 && g < 6 && b < 6;
					lamp += light && g > r + 8 && g > b + 8;
					blue += !light && b > r + 8 && b > g + 8;
				}
			}
		}
		EXPECT_GE(housing, 10) << "the light's housing";
		EXPECT_GE(lamp, 1) << "its green lamp";
		EXPECT_GE(blue, 10) << "the one-way sign's plate";
	});
}
