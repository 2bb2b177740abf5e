// A generated world of the default pak set drawn by the world view at two zoom levels; the screenshots go to
// test/world_view/generated_near/ and test/world_view/generated_far/.
#include <gmock/gmock.h>

#include <optional>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/velwin.h"
#include "support/display_fixture.h"
#include "support/pak_support.h"
#include "utils/velrandom.h"
#include "velplan.h"
#include "velworld.h"

using namespace testing;

namespace {

constexpr sint16 MAP = 64;
constexpr scr_coord_val WIDTH = 1024, HEIGHT = 768;

class GeneratedWorldViewTest : public display_test_t {
protected:
	GeneratedWorldViewTest() : display_test_t({WIDTH, HEIGHT}) {}

	static bool is_watery(PIXVAL c)
	{
		const pixel_format_t f = screen_format();
		return f.blue(c) > f.red(c) + 4;
	}

	/// The pixel in the middle of the tile's diamond, or none when that lies off the screen.
	std::optional<PIXVAL> centre_pixel(const pixels_t &frame, const grund_t *gr) const
	{
		const scr_coord p = world->get_viewport()->get_screen_coord(gr->get_pos());
		const scr_coord_val x = p.x + tile_raster_width / 2, y = p.y + tile_raster_width * 3 / 4;
		if (x < 0 || y < 32 || x >= WIDTH || y >= HEIGHT - win_get_statusbar_height()) {
			return std::nullopt;
		}
		return frame[size_t(y) * WIDTH + x];
	}

	std::unique_ptr<karte_t> world;
};

TEST_F(GeneratedWorldViewTest, AGeneratedWorldAtTwoZoomLevels)
{
	run_isolated([this] {
		ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		ASSERT_TRUE(obj_reader_t::finish_loading());
		env_t::iconsize = {32, 32};
		env_t::background_color = color_idx_to_rgb(COL_BLACK);
		env_t::num_threads = 4;
		env_t::show_money_message = 0;
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = MAP;
		sets.map_number = 43; // half land, half sea near the map's origin
		sets.city_count = 0;
		sets.factory_count = 0;
		world = std::make_unique<karte_t>();
		// Trees and scenery continue the generator's sequence: the same picture whatever ran before.
		setvelrand(4711, KEEP_SEED);
		world->init(&sets, nullptr);

		for (const auto &[zoom, name] :
		    {std::pair{ZOOM_NEUTRAL + 2, "generated_far"}, {ZOOM_NEUTRAL, "generated_near"}}) {
			SCOPED_TRACE(name);
			set_zoom_factor(zoom);
			world->get_viewport()->metrics_updated();
			world->get_viewport()->change_world_position(koord3d(MAP / 2, MAP / 2, 0));
			const pixels_t drawn = world_frame(world.get(), WIDTH, HEIGHT);
			world_view_screenshot(name, WIDTH, HEIGHT);

			// Sea tiles on screen show water, high land shows none; both kinds are there.
			int sea = 0, hills = 0;
			for (sint16 y = 1; y < MAP - 1; y++) {
				for (sint16 x = 1; x < MAP - 1; x++) {
					const koord k(x, y);
					const grund_t *gr = world->lookup_surface(k);
					// Only where no other height reaches over the image: the same ground two tiles around.
					bool all_same = true;
					for (sint16 dy = -2; dy <= 2; dy++) {
						for (sint16 dx = -2; dx <= 2; dx++) {
							const grund_t *other = world->lookup_surface(k + koord(dx, dy));
							all_same &= other && other->is_water() == gr->is_water() &&
							    other->get_hoehe() == gr->get_hoehe() && other->get_grund_hang() == slope_t::flat;
						}
					}
					const std::optional<PIXVAL> shown = centre_pixel(drawn, gr);
					if (!all_same || !shown) {
						continue;
					}
					if (gr->is_water()) {
						if (gr->obj_count() > 0) {
							continue; // a gull in front of the water
						}
						sea++;
						EXPECT_TRUE(is_watery(*shown)) << k.get_str();
					}
					else if (gr->get_hoehe() > world->get_groundwater() + 1) {
						hills++;
						EXPECT_FALSE(is_watery(*shown)) << k.get_str();
					}
				}
			}
			EXPECT_GT(sea, 3);
			EXPECT_GT(hills, 3);
		}
		set_zoom_factor(ZOOM_NEUTRAL);
	});
}

} // namespace
