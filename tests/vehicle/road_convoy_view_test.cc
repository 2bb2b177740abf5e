// Draws a bus on its road through the world view, before it starts and after it drove on, and leaves the
// screenshots under test/world_view/convoy_*.
#include <gmock/gmock.h>

#include "descriptor/image.h"
#include "descriptor/image_list.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "support/display_fixture.h"
#include "support/ground_fixture.h"
#include "vehicle/convoy_support.h"
#include "velhalt.h"

using namespace testing;

namespace {

constexpr scr_coord_val WIDTH = 640, HEIGHT = 480;
/// The pixel code of the bus, which nothing else on the map has.
constexpr PIXVAL BUS = 0x7C1F;

class convoy_fixture_t : public convoy_world_test_t {
public:
	void TestBody() override {}
	using convoy_world_test_t::bus;
	using convoy_world_test_t::bus_at;
	using convoy_world_test_t::road_row;
	using convoy_world_test_t::run;
	using convoy_world_test_t::stop;
	using convoy_world_test_t::world;
};

class RoadConvoyView : public display_test_t {
protected:
	RoadConvoyView() : display_test_t({WIDTH, HEIGHT})
	{
		env_t::iconsize = {32, 32};
		env_t::num_threads = 1;
		env_t::show_money_message = 0;
		f = std::make_unique<convoy_fixture_t>();
		// A block of the bus colour for every direction.
		const std::vector<pixels_t> rows(8, pixels_t(16, BUS));
		auto list = std::make_unique<image_list_t>();
		list->count = 8;
		for (int i = 0; i < 8; i++) {
			auto img = std::make_unique<image_t>();
			img->imageid = add_image(rows, {24, 28});
			list->children.push_back(img.get());
			images.push_back(std::move(img));
		}
		f->bus->children.resize(5, nullptr);
		f->bus->children[4] = list.get();
		lists.push_back(std::move(list));
		f->world->get_viewport()->metrics_updated();
		f->world->get_viewport()->change_world_position(koord3d(8, 8, 0));
		// The colour the display makes of the code, read from the image drawn alone.
		fill_screen(0);
		display_img_aux(images[0]->imageid, 300, 300, 0, true, false, 0);
		scr_coord_val ix, iy, w, h;
		display_get_image_offset(images[0]->imageid, &ix, &iy, &w, &h);
		bus_colour = pixel(300 + ix + w / 2, 300 + iy + h / 2);
	}
	~RoadConvoyView() override { f.reset(); }

	/// The pixels of the bus colour in a frame, and their mean position.
	std::pair<size_t, scr_coord> bus_pixels(const pixels_t &frame) const
	{
		const PIXVAL shown = bus_colour;
		size_t n = 0;
		sint64 sx = 0, sy = 0;
		for (size_t i = 0; i < frame.size(); i++) {
			if (frame[i] == shown) {
				n++;
				sx += sint64(i % WIDTH);
				sy += sint64(i / WIDTH);
			}
		}
		return {n, n ? scr_coord(scr_coord_val(sx / sint64(n)), scr_coord_val(sy / sint64(n))) : scr_coord()};
	}

	const test_grounds_t grounds;
	std::unique_ptr<convoy_fixture_t> f;
	std::vector<std::unique_ptr<image_t>> images;
	std::vector<std::unique_ptr<image_list_t>> lists;
	PIXVAL bus_colour = 0;
};

TEST_F(RoadConvoyView, TheBusIsDrawnOnItsRoadAndMovesEastOnTheScreen)
{
	f->road_row(4, 13, 8);
	f->stop(12, 8, "B");
	convoi_t *cnv = f->bus_at(5, 8, {koord(5, 8), koord(12, 8)});
	cnv->start();
	f->run(cnv, 2, [] { return false; });
	const auto [before_count, before_at] = bus_pixels(world_frame(f->world.get(), WIDTH, HEIGHT));
	world_view_screenshot("convoy_start", WIDTH, HEIGHT);
	ASSERT_GT(before_count, 0u) << "the bus is drawn";
	const scr_coord tile = f->world->get_viewport()->get_screen_coord(cnv->front()->get_pos());
	EXPECT_NEAR(before_at.x, tile.x + tile_raster_width / 2, tile_raster_width / 2) << "over its own tile";

	f->run(cnv, 3000, [&] { return cnv->front()->get_pos().x == 12 && cnv->get_state() != convoi_t::DRIVING; });
	const auto [after_count, after_at] = bus_pixels(world_frame(f->world.get(), WIDTH, HEIGHT));
	world_view_screenshot("convoy_at_stop", WIDTH, HEIGHT);
	EXPECT_EQ(after_count, before_count) << "the same image, once";
	// Seven tiles east go right and down on the screen, half as far down as right.
	EXPECT_GT(after_at.x, before_at.x + 3 * tile_raster_width);
	EXPECT_GT(after_at.y, before_at.y + tile_raster_width);
	EXPECT_NEAR(double(after_at.x - before_at.x) / double(after_at.y - before_at.y), 2.0, 0.3);
}

} // namespace
