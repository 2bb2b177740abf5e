// Small views of the map: their tile offsets, drawing at the map's edge, the prepared tiles and clicks.
#include <gmock/gmock.h>

#include <filesystem>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "display/velview.h"
#include "display/viewport.h"
#include "gui/components/gui_obj_view_t.h"
#include "gui/components/gui_world_view.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/ground_fixture.h"
#include "velevent.h"
#include "velworld.h"

using namespace testing;

namespace {

constexpr PIXVAL BACKGROUND = 0x1234;
constexpr PIXVAL MARK = 0x7C1F;

/// A map object of a chosen type, drawn as a small square of one colour in the middle of its tile.
class square_obj_t : public obj_t {
public:
	square_obj_t(koord3d pos, typ type, image_id image) : obj_t(pos), type(type), image(image) {}
	typ get_typ() const override { return type; }
	image_id get_image() const override { return image; }

private:
	typ type;
	image_id image;
};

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
		world->init(&sets, flat_grid(sets).data());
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
		std::filesystem::remove_all(folder + "screenshot"); // obj_view/ beside it belongs to another test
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

TEST_F(WorldViewComponentTest, AnObjectViewFollowsItsObject)
{
	const std::vector<pixels_t> rows(6, pixels_t(6, MARK));
	const image_id square = add_image(rows, scr_coord(29, 40));
	fill_screen(0);
	display_base_img(square, 0, 0, 0, false, false, 0);
	const PIXVAL mark = pixel(31, 42);
	ASSERT_NE(mark, 0);
	square_obj_t thing(world->lookup_surface(koord(3, 3))->get_pos(), obj_t::baum, square);
	world->lookup_surface(koord(3, 3))->obj_add(&thing);
	obj_view_t view(&thing, scr_size(130, 114));
	EXPECT_EQ(view.get_obj(), &thing);
	EXPECT_EQ(view.get_location(), thing.get_pos());
	EXPECT_THAT(world_view_t::get_view_list(), Contains(&view));

	// What a fixed view of the same place shows, and where the object stands in it: the middle of the lower part.
	const auto drawn = [&](world_view_t &v) {
		fill_screen(0);
		v.draw(scr_coord(50, 50));
		return pixels({50, 50, 130, 114});
	};
	location_view_t fixed(thing.get_pos(), scr_size(130, 114));
	const pixels_t at_first = drawn(view);
	EXPECT_EQ(at_first, drawn(fixed));
	const scr_coord inner(51, 51), tile(inner.x + (128 - 64) / 2, inner.y + 112 - 64);
	EXPECT_EQ(pixel(tile.x + 31, tile.y + 42), mark);
	{
		const std::string folder = VELU_PROGRAM_DIR "../test/world_view_component/obj_view/";
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder + "screenshot");
		const scoped_chdir_t in_folder(folder);
		EXPECT_TRUE(display_snapshot(50, 50, 130, 114));
	}

	// Moved to another tile, the view goes with it.
	world->lookup_surface(koord(3, 3))->obj_remove(&thing);
	thing.set_pos(world->lookup_surface(koord(6, 2))->get_pos());
	world->lookup_surface(koord(6, 2))->obj_add(&thing);
	EXPECT_EQ(view.get_location(), koord3d(6, 2, thing.get_pos().z));
	drawn(view);
	EXPECT_EQ(pixel(tile.x + 31, tile.y + 42), mark);
	fixed.set_location(thing.get_pos());
	EXPECT_EQ(drawn(view), drawn(fixed));

	// Within its tile: a quarter tile east moves the picture a quarter tile west, keeping the object in the middle.
	thing.set_xoff(16);
	const pixels_t shifted = drawn(view);
	EXPECT_EQ(pixel(tile.x + 31, tile.y + 42), mark);
	EXPECT_NE(shifted, drawn(fixed));
	world->lookup_surface(koord(6, 2))->obj_remove(&thing);
	thing.set_flag(obj_t::not_on_map);
}

TEST_F(WorldViewComponentTest, AnAircraftsViewReachesFurtherUp)
{
	const struct {
		obj_t::typ type;
		koord first, taller;
	} cases[] = {{obj_t::baum, koord(-4, -2), koord(-5, -3)}, {obj_t::air_vehicle, koord(-7, -5), koord(-8, -6)}};
	for (const auto &[type, first, taller] : cases) {
		square_obj_t thing(koord3d(3, 3, 0), type, IMG_EMPTY);
		thing.set_flag(obj_t::not_on_map);
		// Row pairs from -((5 + 1) & ~1) = -6, or -((11 + 1) & ~1) = -12 for an aircraft.
		obj_view_t view(&thing, scr_size(64, 56));
		ASSERT_FALSE(view.get_offsets().empty());
		EXPECT_EQ(view.get_offsets().front(), first) << int(type);
		EXPECT_EQ(view.get_offsets().back(), koord(4, 1)) << int(type);
		// Three half tiles more of height add a row pair above.
		view.set_size(scr_size(64, 120));
		EXPECT_EQ(view.get_offsets().front(), taller) << int(type);
	}
}

TEST_F(WorldViewComponentTest, ChangingTheUndergroundViewMakesEveryViewPrepareAgain)
{
	main_view_t main_view(world.get());
	location_view_t view(koord3d(4, 4, 0), scr_size(64, 56));
	view.draw(scr_coord(0, 0));
	ASSERT_FALSE(view.get_prepared_area().has_no_area());
	world->get_viewport()->set_prepared_area(rect_t(koord(0, 0), 4, 4));

	grund_t::set_underground_mode(grund_t::ugm_all, 0);
	world->update_underground();
	EXPECT_TRUE(view.get_prepared_area().has_no_area());
	EXPECT_TRUE(world->get_viewport()->get_prepared_area().has_no_area());
	EXPECT_TRUE(world->is_dirty());

	// The next draw prepares the whole rectangle again, in the new mode: the background of the underground view.
	fill_screen(0);
	view.draw(scr_coord(0, 0));
	EXPECT_FALSE(view.get_prepared_area().has_no_area());
	EXPECT_EQ(pixel(2, 2), color_idx_to_rgb(240));
}

} // namespace
