// A hilly world of the default pak set with water, beaches, several climates and snow, drawn by the world view;
// the screenshots go to test/world_view/climates/ and test/world_view/one_climate/.
#include <gmock/gmock.h>

#include <filesystem>
#include <functional>

#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/velview.h"
#include "display/viewport.h"
#include "player/velplayer.h"
#include "support/display_fixture.h"
#include "support/pak_support.h"
#include "velplan.h"
#include "velworld.h"

using namespace testing;

namespace {

constexpr sint16 MAP = 20;
constexpr scr_coord_val WIDTH = 1024, HEIGHT = 768;

class WorldViewClimatesTest : public display_test_t {
protected:
	WorldViewClimatesTest() : display_test_t({WIDTH, HEIGHT}) {}

	/// Mountains in the north, falling to a sea in the south-east corner, so that no tile hides a lower one.
	static std::vector<sint8> heights()
	{
		std::vector<sint8> h((MAP + 1) * (MAP + 1));
		for (int y = 0; y <= MAP; y++) {
			for (int x = 0; x <= MAP; x++) {
				h[x + y * (MAP + 1)] = sint8(std::clamp((2 * MAP - x - y) * 3 / 4 - 12, -2, 12));
			}
		}
		return h;
	}

	pixels_t frame() { return world_frame(world.get(), WIDTH, HEIGHT); }

	static void screenshot(const std::string &name) { world_view_screenshot(name, WIDTH, HEIGHT); }

	/// The screen box of the ground image of the surface at k, or an empty box when it is not wholly on screen.
	scr_rect box_of(koord k) const
	{
		const scr_rect box = ground_image_box(world.get(), k);
		return box.x >= 0 && box.y >= 32 && box.x + box.w <= WIDTH && box.y + box.h <= HEIGHT ? box : scr_rect();
	}

	/// The pixels of a box in a frame for which the test holds.
	static int count(const pixels_t &frame, const scr_rect &box, const std::function<bool(PIXVAL)> &test)
	{
		int n = 0;
		for (scr_coord_val y = box.y; y < box.y + box.h; y++) {
			for (scr_coord_val x = box.x; x < box.x + box.w; x++) {
				n += test(frame[size_t(y) * WIDTH + x]);
			}
		}
		return n;
	}

	static int differing(const pixels_t &a, const pixels_t &b, const scr_rect &box)
	{
		int n = 0;
		for (scr_coord_val y = box.y; y < box.y + box.h; y++) {
			for (scr_coord_val x = box.x; x < box.x + box.w; x++) {
				n += a[size_t(y) * WIDTH + x] != b[size_t(y) * WIDTH + x];
			}
		}
		return n;
	}

	static bool is_watery(PIXVAL c)
	{
		const pixel_format_t f = screen_format();
		return f.blue(c) > f.red(c) + 4;
	}

	static bool is_snowy(PIXVAL c)
	{
		const pixel_format_t f = screen_format();
		return f.red(c) >= 26 && f.blue(c) >= 26 && f.green(c) >= (f.green_max * 26) / 31;
	}

	/// The first tile on screen whose surface passes the test.
	koord find(const std::function<bool(const grund_t *, const planquadrat_t *)> &test) const
	{
		for (sint16 y = 1; y < MAP - 1; y++) {
			for (sint16 x = 1; x < MAP - 1; x++) {
				const planquadrat_t *plan = world->access(koord(x, y));
				if (test(plan->get_kartenboden(), plan) && box_of(koord(x, y)).w > 0) {
					return koord(x, y);
				}
			}
		}
		return koord::invalid;
	}

	std::unique_ptr<karte_t> world;
};

TEST_F(WorldViewClimatesTest, TransitionsBeachesAndSnowShowOverTheGround)
{
	run_isolated([this] {
		ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		ASSERT_TRUE(obj_reader_t::finish_loading());
		env_t::iconsize = {32, 32};
		env_t::background_color = color_idx_to_rgb(COL_BLACK);
		env_t::num_threads = 1;
		env_t::show_money_message = 0;
		env_t::draw_earth_border = true;
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = MAP;
		sets.groundwater = 0;
		const std::vector<sint8> h = heights();
		world = std::make_unique<karte_t>();
		world->init(&sets, h.data());
		// Climates by height with the beach on the shore, as new land gets them.
		for (sint16 y = 0; y < MAP; y++) {
			for (sint16 x = 0; x < MAP; x++) {
				world->calc_climate(koord(x, y), false);
			}
		}
		world->recalc_transitions_loop(0, MAP, 0, MAP);
		world->get_viewport()->metrics_updated();
		world->get_viewport()->change_world_position(koord3d(MAP / 2, MAP / 2, 4));

		const sint16 snowline = world->get_snowline();
		ASSERT_GT(snowline, 2);
		ASSERT_LT(snowline, 12) << "some of the mountains are white";

		const pixels_t drawn = frame();
		screenshot("climates");

		// The same climates without their transition corners.
		std::vector<uint8> kept(size_t(MAP) * MAP);
		for (sint16 y = 0; y < MAP; y++) {
			for (sint16 x = 0; x < MAP; x++) {
				planquadrat_t *plan = world->access(koord(x, y));
				kept[size_t(y) * MAP + x] = plan->get_climate_data();
				plan->set_climate_data(plan->get_climate_data() & 7);
			}
		}
		const pixels_t plain = frame();

		const koord transition = find([&](const grund_t *gr, const planquadrat_t *plan) {
			const uint8 data = kept[size_t(gr->get_pos().y) * MAP + gr->get_pos().x];
			// A land tile below the snow line whose higher neighbour climate reaches over a corner; no water near.
			if (gr->is_water() || gr->get_hoehe() >= snowline - 2 || gr->get_hoehe() <= 1 || !(data >> 4)) {
				return false;
			}
			for (const koord &n : koord::neighbours) {
				const planquadrat_t *other = world->access(gr->get_pos().get_2d() + n);
				if (other->get_climate() > plan->get_climate()) {
					return true;
				}
			}
			return false;
		});
		ASSERT_NE(transition, koord::invalid) << "no climate border on screen";
		EXPECT_GT(differing(drawn, plain, box_of(transition)), 40) << transition.get_str();

		const koord beach = find([&](const grund_t *gr, const planquadrat_t *plan) {
			const uint8 data = kept[size_t(gr->get_pos().y) * MAP + gr->get_pos().x];
			return !gr->is_water() && plan->get_climate() == desert_climate && (data >> 4) != 0;
		});
		ASSERT_NE(beach, koord::invalid) << "no beach on screen";
		EXPECT_EQ(world->access(beach)->get_climate(), desert_climate) << "the shore is sand";
		EXPECT_GT(count(drawn, box_of(beach), is_watery), count(plain, box_of(beach), is_watery) + 20)
		    << "the sea laps over the beach at " << beach.get_str();

		// Snow creeps down the slopes that reach up to the snow line, over a texture that has no white in it.
		const koord slope = find([&](const grund_t *gr, const planquadrat_t *) {
			return gr->get_hoehe() == snowline - 1 && gr->get_grund_hang() != slope_t::flat;
		});
		ASSERT_NE(slope, koord::invalid) << "no slope below the snow line on screen";
		const scr_rect slope_box = box_of(slope);
		EXPECT_GT(count(drawn, slope_box, is_snowy), 40) << slope.get_str();
		fill_screen(0);
		display_img_aux(world->lookup_surface(slope)->get_image(), 0, 0, 0, true, false, 0);
		scr_coord_val ix, iy, w, hh;
		display_get_image_offset(world->lookup_surface(slope)->get_image(), &ix, &iy, &w, &hh);
		EXPECT_EQ(count(pixels({0, 0, WIDTH, HEIGHT}), {ix, iy, w, hh}, is_snowy), 0) << "the bare ground is not white";
		// Above the snow line the ground is snow itself.
		const koord high = find([&](const grund_t *gr, const planquadrat_t *) { return gr->get_hoehe() > snowline; });
		if (high != koord::invalid) {
			EXPECT_GT(count(drawn, box_of(high), is_snowy), 200) << high.get_str();
		}

		// A road with a sidewalk keeps its tile clear of the transitions; one without does not.
		{
			grund_t *gr = world->lookup_surface(transition);
			planquadrat_t *plan = world->access(transition);
			const way_desc_t *desc = way_builder_t::get_desc("road");
			ASSERT_NE(desc, nullptr);
			weg_t *road = weg_t::alloc(road_wt);
			road->set_desc(desc);
			gr->neuen_weg_bauen(road, ribi_t::northsouth, world->get_public_player());
			const auto alone = [&](bool with_corners) {
				const uint8 data = kept[size_t(transition.y) * MAP + transition.x];
				plan->set_climate_data(with_corners ? data : data & 7);
				fill_screen(0);
				gr->display_boden(300, 300, 64, 0, false);
				return pixels({250, 200, 160, 200});
			};
			EXPECT_NE(alone(true), alone(false)) << "a plain road";
			static_cast<strasse_t *>(gr->get_weg(road_wt))->set_gehweg(true);
			EXPECT_EQ(alone(true), alone(false)) << "a road with a sidewalk";
			gr->weg_entfernen(road_wt, true);
			plan->set_climate_data(kept[size_t(transition.y) * MAP + transition.x] & 7);
		}

		// The same land in one climate: no sand, no transitions, and the beach tile looks as its neighbours do.
		for (sint16 y = 0; y < MAP; y++) {
			for (sint16 x = 0; x < MAP; x++) {
				planquadrat_t *plan = world->access(koord(x, y));
				plan->set_climate_data(plan->get_kartenboden()->is_water() ? water_climate : temperate_climate);
				plan->get_kartenboden()->calc_image();
			}
		}
		const pixels_t one_climate = frame();
		screenshot("one_climate");
		EXPECT_GT(differing(drawn, one_climate, box_of(beach)), 200) << "sand against grass";
		EXPECT_GT(differing(drawn, one_climate, box_of(transition)), 200);
		EXPECT_LE(count(one_climate, box_of(beach), is_watery), count(plain, box_of(beach), is_watery));

		world.reset();
	});
}

} // namespace
