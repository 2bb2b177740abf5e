#include <gmock/gmock.h>

#include "boden/grund.h"
#include "boden/wasser.h"
#include "descriptor/ground_desc.h"
#include "display/velgraph16.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/ground_fixture.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class GroundDrawingTest : public display_test_t {
protected:
	GroundDrawingTest() : display_test_t({640, 480})
	{
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 4;
		sets.groundwater = -2;
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
	}

	grund_t *at(sint16 x, sint16 y) const { return world->lookup_surface(koord(x, y)); }
	void place(sint16 x, sint16 y, sint8 z)
	{
		at(x, y)->set_hoehe(z);
		at(x, y)->set_grund_hang(slope_t::flat);
	}

	const test_grounds_t grounds;
	std::unique_ptr<karte_t> world;
};

TEST_F(GroundDrawingTest, BackWallsFollowTheHigherNeighbours)
{
	const struct {
		sint8 west, north, own;
		sint8 expected;
		bool with_objects;
	} cases[] = {
	    {2, 0, 0, 8, false},
	    {4, 0, 0, 8, false},
	    {0, 0, 0, 0, false},
	    {0, 1, 0, 44, false},
	    {1, 1, 0, 4 + 44, false},
	    {0, 0, 3, 124, false},
	    {0, 3, 3, 122, false},
	    {3, 0, 3, 123, false},
	};
	for (const auto &[west, north, own, expected, with_objects] : cases) {
		for (sint16 y = 0; y < 4; y++) {
			for (sint16 x = 0; x < 4; x++) {
				place(x, y, 0);
			}
		}
		place(0, 1, west);
		place(1, 0, north);
		place(1, 1, own);
		grund_t *gr = at(1, 1);
		gr->calc_back_image(gr->get_hoehe(), gr->get_grund_hang());
		EXPECT_EQ(gr->get_back_image_nr(), expected) << int(west) << " " << int(north) << " " << int(own);
	}
}

TEST_F(GroundDrawingTest, BackWallImagesComeFromTheirRows)
{
	grund_t *gr = at(1, 1);
	place(0, 1, 1);
	place(1, 0, 2);
	place(1, 1, 0);
	gr->calc_back_image(0, slope_t::flat);
	// West code 1 + 3 = 4, north code 8.
	ASSERT_EQ(gr->get_back_image_nr(), 4 + 11 * 8);
	EXPECT_EQ(gr->get_back_image(0), ground_desc_t::slopes->get_images().get_image_id(4, 0));
	EXPECT_EQ(gr->get_back_image(1), ground_desc_t::slopes->get_images().get_image_id(8 + 11, 0));
}

TEST_F(GroundDrawingTest, WaterAndLandDrawTheirImages)
{
	fill_screen(0);
	grund_t *land = at(2, 2);
	land->calc_image();
	land->display_boden(100, 100, 64, 0, false);
	EXPECT_NE(pixel(132, 148), 0) << "the middle of a flat tile";
	auto *water = new wasser_t(koord3d(0, 0, 0));
	world->access(koord(0, 0))->kartenboden_setzen(water, false);
	water->display_boden(300, 100, 64, 0, false);
	const image_id sea = ground_desc_t::sea->get_images().get_image_id(water->get_image(), wasser_t::stage);
	ASSERT_NE(sea, IMG_EMPTY);
	scr_coord_val ix, iy, w, h;
	display_get_image_offset(sea, &ix, &iy, &w, &h);
	EXPECT_NE(pixel(300 + ix + w / 2, 100 + iy + h / 2), 0) << "the sea of its depth and stage";
}

} // namespace
