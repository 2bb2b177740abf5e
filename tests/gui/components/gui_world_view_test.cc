// Small views of the map: their tile offsets, drawing at the map's edge, the prepared tiles and clicks.
#include <gmock/gmock.h>

#include <filesystem>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/components/gui_world_view.h"
#include "support/display_fixture.h"
#include "support/ground_fixture.h"
#include "velevent.h"
#include "velworld.h"

using namespace testing;

namespace {

constexpr PIXVAL BACKGROUND = 0x1234;

class WorldViewComponentTest : public display_test_t {
protected:
	WorldViewComponentTest()
	{
		saved_raster = base_tile_raster_width;
		base_tile_raster_width = 64;
		env_t::background_color = BACKGROUND;
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 8;
		world = std::make_unique<karte_t>();
		world->init(&sets, nullptr);
	}

	~WorldViewComponentTest() override
	{
		world.reset();
		base_tile_raster_width = saved_raster;
		grund_t::underground_mode = grund_t::ugm_none;
	}

	static event_t release(button_code_t button)
	{
		event_t ev;
		ev.event_class = EVC_RELEASE;
		ev.event_code = button;
		return ev;
	}

	const test_grounds_t grounds;
	std::unique_ptr<karte_t> world;
	sint16 saved_raster;
};

TEST_F(WorldViewComponentTest, OffsetsRunFromFarRowsToFiveHalfRowsBelow)
{
	// c = 2 half tiles across; row pairs start at -((5 + 56 / 32) & ~1) = -6 and end before 6.
	location_view_t view(koord3d(3, 3, 0), scr_size(64, 56));
	const std::vector<koord> &offsets = view.get_offsets();
	ASSERT_EQ(offsets.size(), 36u);
	EXPECT_EQ(offsets.front(), koord(-4, -2));
	EXPECT_EQ(offsets[3], koord(-3, -2));
	EXPECT_EQ(offsets.back(), koord(4, 1));
	EXPECT_EQ(view.get_offsets_area(), rect_t(koord(-4, -4), 9, 8));
	EXPECT_EQ(view.get_min_size(), scr_size(64, 56));
	EXPECT_EQ(view.get_max_size(), scr_size(64, 56));

	// A wider view gets more columns, a taller one more rows.
	view.set_size(scr_size(128, 112));
	EXPECT_EQ(view.get_offsets().front(), koord(-5, -3));
	EXPECT_EQ(view.get_offsets().size(), 7u * 8u);
}

TEST_F(WorldViewComponentTest, AViewAtTheMapsEdgeDrawsTheTilesThatExistAndTheBackgroundElsewhere)
{
	fill_screen(0);
	location_view_t view(world->lookup_surface(koord(3, 0))->get_pos(), scr_size(202, 152));
	view.set_pos(scr_coord(10, 20));
	view.draw(scr_coord(100, 100));
	const scr_coord inner(111, 121);
	{
		const std::string folder = VELU_PROGRAM_DIR "../test/world_view_component/";
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder + "screenshot");
		const scoped_chdir_t in_folder(folder);
		EXPECT_TRUE(display_snapshot(100, 100, 320, 280));
	}
	// The sunken frame, light above and left, and nothing outside it.
	EXPECT_EQ(pixel(inner.x - 1, inner.y + 50), color_idx_to_rgb(229));
	EXPECT_EQ(pixel(inner.x + 50, inner.y - 1), color_idx_to_rgb(229));
	EXPECT_EQ(pixel(inner.x + 200, inner.y + 50), color_idx_to_rgb(233));
	EXPECT_EQ(pixel(inner.x + 50, inner.y + 150), color_idx_to_rgb(233));
	EXPECT_EQ(pixel(inner.x - 2, inner.y + 50), 0);
	EXPECT_EQ(pixel(inner.x + 201, inner.y + 50), 0);

	// The shown tile stands in the lower middle; rows of tiles lie a quarter tile apart, north of the edge nothing.
	const scr_coord base(inner.x + (200 - 64) / 2, inner.y + 150 - 64);
	const auto centre_of = [&](koord k) {
		const koord off = k - koord(3, 0);
		const grund_t *gr = world->lookup_surface(k);
		scr_coord_val ix = 0, iy = 0, w = 64, h = 64;
		if (gr) {
			display_get_image_offset(gr->get_image(), &ix, &iy, &w, &h);
		}
		else {
			iy = 32;
			h = 32;
		}
		return scr_coord(base.x + (off.x - off.y) * 32 + ix + w / 2, base.y + (off.x + off.y) * 16 + iy + h / 2);
	};
	for (const koord k : {koord(3, 0), koord(2, 0), koord(1, 0), koord(2, 1)}) {
		const scr_coord c = centre_of(k);
		EXPECT_NE(pixel(c.x, c.y), BACKGROUND) << k.get_str();
		EXPECT_NE(pixel(c.x, c.y), 0) << k.get_str();
	}
	for (const koord k : {koord(3, -1), koord(2, -1), koord(4, -2)}) {
		const scr_coord c = centre_of(k);
		EXPECT_EQ(pixel(c.x, c.y), BACKGROUND) << k.get_str();
	}
	EXPECT_EQ(pixel(inner.x + 199, inner.y + 2), BACKGROUND);
}

TEST_F(WorldViewComponentTest, ViewsPrepareTheirTilesAgainAfterInvalidation)
{
	location_view_t first(koord3d(0, 0, 0), scr_size(64, 56));
	location_view_t second(koord3d(5, 5, 0), scr_size(64, 56));
	EXPECT_THAT(world_view_t::get_view_list(), ElementsAre(&first, &second));
	first.draw(scr_coord(0, 0));
	second.draw(scr_coord(100, 0));
	// The offsets' rectangle around the position, cut to the map.
	EXPECT_EQ(first.get_prepared_area(), rect_t(koord(0, 0), 5, 4));
	EXPECT_EQ(second.get_prepared_area(), rect_t(koord(1, 1), 7, 7));

	world_view_t::invalidate_all();
	EXPECT_TRUE(first.get_prepared_area().has_no_area());
	EXPECT_TRUE(second.get_prepared_area().has_no_area());
	first.draw(scr_coord(0, 0));
	EXPECT_EQ(first.get_prepared_area(), rect_t(koord(0, 0), 5, 4));

	{
		location_view_t third(koord3d(1, 1, 0), scr_size(64, 56));
		EXPECT_EQ(world_view_t::get_view_list().size(), 3u);
	}
	EXPECT_THAT(world_view_t::get_view_list(), ElementsAre(&first, &second));
}

TEST_F(WorldViewComponentTest, ALeftClickCentresTheMainViewOnTheLocation)
{
	world->get_viewport()->change_world_position(koord3d(7, 7, 0));
	const koord far = world->get_viewport()->get_world_position();
	location_view_t off_map(koord3d(20, 2, 0), scr_size(64, 56));
	location_view_t view(koord3d(2, 3, 0), scr_size(64, 56));

	const struct {
		world_view_t *view;
		event_t ev;
		bool moves;
	} cases[] = {{&view, release(BUTTON_RIGHT), false}, {&off_map, release(BUTTON_LEFT), false},
	    {&view, release(BUTTON_LEFT), true}};
	for (const auto &c : cases) {
		world->get_viewport()->change_world_position(koord3d(7, 7, 0));
		EXPECT_TRUE(c.view->infowin_event(&c.ev));
		EXPECT_EQ(world->get_viewport()->get_world_position() != far, c.moves);
	}
	const koord clicked = world->get_viewport()->get_world_position();
	world->get_viewport()->change_world_position(koord3d(2, 3, 0));
	EXPECT_EQ(world->get_viewport()->get_world_position(), clicked);
}

} // namespace
