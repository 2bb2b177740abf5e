/*
 * Checks the building picture control against a size worked out independently from the tile
 * images. The test reads a generated two-tile house, then measures, clicks and draws it in two
 * layouts, and finally switches a picture between no building and a building. The expected size
 * comes from repeating the isometric placement tile by tile.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "bauer/hausbauer.h"
#include "control_fixture.h"
#include "descriptor/building_desc.h"
#include "descriptor/pak_fixtures.h"
#include "gui/components/gui_image_list.h"

namespace {

using BuildingPicture = control_test_t;

/// The box of all tile images placed as the picture places them.
scr_size expected_size(const building_desc_t &desc, uint8 layout)
{
	const koord s = desc.get_size(layout);
	// One step in x moves a tile by 2q right and q down, one step in y by 2q left and q down. With
	// a raster width of 64, q is 16, so tile (1, 0) lands at (32, 16).
	const scr_coord_val q = base_tile_raster_width / 4;
	// Starting from zero keeps the origin inside the box, even where the images all lie to one
	// side of it.
	scr_coord_val left = 0, top = 0, right = 0, bottom = 0;
	for (sint16 x = 0; x < s.x; x++) {
		for (sint16 y = 0; y < s.y; y++) {
			const image_id id = desc.get_tile(layout, x, y)->get_background(0, 0, 0);
			scr_coord_val ox, oy, w, h;
			display_get_base_image_offset(id, &ox, &oy, &w, &h);
			const scr_coord_val px = (x - y) * 2 * q + ox, py = (x + y) * q + oy;
			left = std::min(left, px);
			top = std::min(top, py);
			right = std::max(right, px + w);
			bottom = std::max(bottom, py + h);
		}
	}
	return scr_size(right - left, bottom - top);
}

TEST_F(BuildingPicture, CoversAllTilesAndReportsItsLayout)
{
	ASSERT_TRUE(read_objects({building_node("House", building_desc_t::residential, {2, 1}, 2)}));
	const building_desc_t *desc = hausbauer_t::get_desc("House");
	ASSERT_NE(desc, nullptr);
	for (const int layout : {0, 1}) {
		gui_building_t picture(desc, layout);
		const scr_size size = picture.get_min_size();
		EXPECT_EQ(size, expected_size(*desc, uint8(layout)));
		EXPECT_EQ(picture.get_max_size(), size);
		recorder_t heard;
		picture.add_listener(&heard);
		event_t release = make_event(EVC_RELEASE, BUTTON_LEFT, {1, 1});
		// The listener hears the layout number although the event is reported as not consumed.
		EXPECT_FALSE(picture.infowin_event(&release));
		EXPECT_EQ(heard.values, std::vector<sint64>{layout});
		picture.set_size(size);
		picture.draw(scr_coord(100, 100));
	}

	gui_building_t nothing;
	EXPECT_EQ(nothing.get_min_size(), scr_size(0, 0));
	nothing.init(desc, 0);
	EXPECT_NE(nothing.get_min_size(), scr_size(0, 0));
	nothing.init(nullptr, 0);
	EXPECT_EQ(nothing.get_min_size(), scr_size(0, 0));
}

} // namespace
