// The bars over a station's base tile: one per goods kind of the categories waiting there and the status bar
// below them, drawn by the main view while the waiting bars are switched on. Screenshots go to
// test/world_view/station_bars/ of the build.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bauer/goods_manager.h"
#include "bauer/hausbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/powernet.h"
#include "descriptor/goods_desc.h"
#include "descriptor/reader/obj_reader.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/gui_theme.h"
#include "support/display_fixture.h"
#include "support/pak_support.h"
#include "velhalt.h"
#include "veltool.h"
#include "velware.h"
#include "velworld.h"

namespace {

constexpr scr_coord_val WIDTH = 640, HEIGHT = 480;

/// Two bus stops of the default pak set on a road, as one station of the first company.
struct bus_station_t {
	bus_station_t()
	{
		EXPECT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		EXPECT_TRUE(obj_reader_t::finish_loading());
		// The game's theme gives the bars their width.
		EXPECT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
		settings_t sets = env_t::default_settings;
		sets.size_x = 12;
		sets.size_y = 10;
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		std::vector<sint8> grid(13 * 11, 0);
		world = std::make_unique<karte_t>();
		world->init(&sets, grid.data());
		world->get_viewport()->metrics_updated();
		world->get_viewport()->change_world_position(koord3d(6, 5, 0));
		player_t *company = world->get_player(0);
		const way_desc_t *road = way_builder_t::get_desc("road");
		EXPECT_NE(road, nullptr);
		for (sint16 x = 2; x <= 8; x++) {
			weg_t *w = weg_t::alloc(road_wt);
			w->set_desc(road);
			surface(x, 4)->neuen_weg_bauen(w,
			    x == 8       ? ribi_t::west
			        : x == 2 ? ribi_t::east
			                 : ribi_t::eastwest,
			    company);
		}
		tool_t *tool = hausbauer_t::get_builder(hausbauer_t::get_desc("bus_stop"));
		EXPECT_NE(tool, nullptr);
		for (sint16 x : {4, 5}) {
			bool suspended = false;
			EXPECT_EQ(world->call_work(tool, company, surface(x, 4)->get_pos(), suspended), nullptr);
		}
		halt = surface(4, 4)->get_halt();
		EXPECT_TRUE(halt.is_bound());
	}
	~bus_station_t()
	{
		haltestelle_t::destroy_all();
		world.reset();
		powernet_t::new_world();
	}
	grund_t *surface(sint16 x, sint16 y) const { return world->lookup_surface(koord(x, y)); }

	void wait(const goods_desc_t *desc, uint32 amount) const
	{
		ware_t w(desc);
		w.set_amount(amount);
		w.ziel = halt;
		w.zielpos = halt->get_basis_pos();
		halt->add_ware_to_halt(w);
	}

	/// Where the status bar of a station with n bars over the tile at screen position at starts, as the bars'
	/// layout puts it: centred on the tile of raster width r, a bar's width and half a label above the tile's top.
	static scr_coord status_bar_at(scr_coord at, int n, int r = current_tile_raster_width)
	{
		const int W = gui_theme_t::gui_waitingbar_width;
		return scr_coord(at.x - (n * W - r) / 2 - 5, at.y - W - gui_theme_t::gui_label_size.h / 2);
	}

	std::unique_ptr<karte_t> world;
	halthandle_t halt;
};

class StationBars : public display_test_t {
protected:
	StationBars() : display_test_t({WIDTH, HEIGHT}) {}
	~StationBars() override { env_t::show_names = 3; }

	/// How many pixels of the box hold the colour.
	static int count(scr_coord at, scr_size size, PIXVAL color)
	{
		int n = 0;
		for (scr_coord_val y = at.y; y < at.y + size.h; y++) {
			for (scr_coord_val x = at.x; x < at.x + size.w; x++) {
				n += x >= 0 && y >= 0 && x < WIDTH && y < HEIGHT && pixel(x, y) == color;
			}
		}
		return n;
	}
};

TEST_F(StationBars, TheMainViewDrawsThemOverTheBaseTileWhileSwitchedOn)
{
	run_isolated([] {
		bus_station_t scene;
		const uint32 cap = scene.halt->get_capacity(0);
		ASSERT_GT(cap, 0u);
		ASSERT_LT(cap, 513u) << "a small stop: a pixel for every four waiting";
		ASSERT_GT(scene.halt->get_capacity(1), 0u);
		// Passengers fill half the stop, mail overflows it.
		scene.wait(goods_manager_t::passengers, cap / 2);
		scene.wait(goods_manager_t::mail, scene.halt->get_capacity(1) + 40);
		scene.halt->recalc_status();
		const PIXVAL status = scene.halt->get_status_color();
		const int W = gui_theme_t::gui_waitingbar_width;
		const scr_coord base_tile = scene.world->get_viewport()->get_screen_coord(scene.halt->get_basis_pos3d());
		// The main view draws in its own raster width, which the windows' drawing does not share.
		const scr_coord bar = bus_station_t::status_bar_at(base_tile, 2, tile_raster_width);
		const scr_size bar_size(2 * W + 10, W);

		struct {
			sint32 show_names;
			bool shown;
		} const cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
		for (const auto [show_names, shown] : cases) {
			SCOPED_TRACE(show_names);
			env_t::show_names = show_names;
			world_frame(scene.world.get(), WIDTH, HEIGHT);
			const int expected = shown ? bar_size.w * bar_size.h : 0;
			EXPECT_EQ(count(bar, bar_size, status), expected) << "the status bar under the goods bars";
			if (!shown) {
				continue;
			}
			world_view_screenshot("station_bars", WIDTH, HEIGHT);
			// The passengers' bar: a light left edge, the goods' colour, a dark right edge, h = amount / 4 for a
			// stop of at most 512, two pixels more drawn.
			const scr_coord_val h = scr_coord_val(cap / 2 / 4);
			const scr_coord_val top = bar.y - h - 3, x0 = bar.x + 5;
			EXPECT_EQ(count({x0, top}, {1, h + 2}, color_idx_to_rgb(11)), h + 2);
			EXPECT_EQ(count({x0 + 1, top}, {W - 2, h + 2}, color_idx_to_rgb(goods_manager_t::passengers->color)),
			    (W - 2) * (h + 2));
			EXPECT_EQ(count({x0 + W - 1, top}, {1, h + 2}, color_idx_to_rgb(208)), h + 2);
			// The mail bar stands full, at a quarter of the capacity, with the overcrowding mark above it.
			const scr_coord_val full = scr_coord_val(std::min<uint32>(scene.halt->get_capacity(1), 512) / 4);
			const scr_coord_val x1 = x0 + W;
			EXPECT_EQ(
			    count({x1 + 1, bar.y - full - 3}, {W - 2, full + 2}, color_idx_to_rgb(goods_manager_t::mail->color)),
			    (W - 2) * (full + 2));
			EXPECT_EQ(count({x1 + W / 2 - 2, bar.y - full - 8}, {4, 4}, color_idx_to_rgb(215)), 2 * 4 + 2);
		}
		// The second stop tile of the station draws nothing of its own.
		const scr_coord other = scene.world->get_viewport()->get_screen_coord(scene.surface(5, 4)->get_pos());
		env_t::show_names = 2;
		world_frame(scene.world.get(), WIDTH, HEIGHT);
		EXPECT_EQ(count(bus_station_t::status_bar_at(other, 2, tile_raster_width), bar_size, status), 0);
		EXPECT_EQ(count({0, 0}, {WIDTH, HEIGHT}, status), bar_size.w * bar_size.h) << "one station, one status bar";
	});
}

TEST_F(StationBars, StationNamesAreDrawnInTheChosenStyleOverTheBaseTile)
{
	run_isolated([] {
		env_t::fontsize = 11;
		ASSERT_NE(display_load_font(VELU_PROGRAM_DIR "font/DejaVuSans.ttf"), 0);
		bus_station_t scene;
		ASSERT_NE(scene.surface(4, 4)->get_text(), nullptr) << "the station names its base tile";
		const scr_coord tile = scene.world->get_viewport()->get_screen_coord(scene.halt->get_basis_pos3d());
		const scr_coord at(std::max(tile.x - 80, 0), std::max(tile.y - 20, 0));
		const scr_size area(tile_raster_width + 160, 40);
		const auto picture = [&] {
			std::vector<PIXVAL> pixels;
			for (scr_coord_val y = at.y; y < at.y + area.h && y < HEIGHT; y++) {
				for (scr_coord_val x = at.x; x < at.x + area.w && x < WIDTH; x++) {
					pixels.push_back(pixel(x, y));
				}
			}
			return pixels;
		};
		env_t::show_names = 0;
		world_frame(scene.world.get(), WIDTH, HEIGHT);
		const std::vector<PIXVAL> without = picture();
		const struct {
			sint32 show_names;
			bool drawn;
		} cases[] = {{1, true}, {1 | 4, true}, {1 | 8, true}, {1 | 12, false}};
		for (const auto [show_names, drawn] : cases) {
			SCOPED_TRACE(show_names);
			env_t::show_names = show_names;
			world_frame(scene.world.get(), WIDTH, HEIGHT);
			const std::vector<PIXVAL> with = picture();
			int changed = 0;
			for (size_t i = 0; i < with.size(); i++) {
				changed += with[i] != without[i];
			}
			if (drawn) {
				EXPECT_GT(changed, 40) << "the name's text or box";
			}
			else {
				EXPECT_EQ(changed, 0) << "no fourth style";
			}
			if (show_names == 1) {
				world_view_screenshot("station_names", WIDTH, HEIGHT);
			}
		}
	});
}

TEST_F(StationBars, BarHeightsAndWhatIsMarkedForRedrawing)
{
	run_isolated([] {
		bus_station_t scene;
		const int W = gui_theme_t::gui_waitingbar_width;
		const uint32 cap = scene.halt->get_capacity(0);
		// Only the status bar, ten pixels wide, while no goods list exists.
		const scr_coord at(200, 300);
		fill_screen(0);
		take_dirty_rects();
		scene.halt->display_status(at.x, at.y);
		const scr_coord bar = bus_station_t::status_bar_at(at, 0);
		EXPECT_EQ(count(bar, {10, W}, scene.halt->get_status_color()), 10 * W);
		EXPECT_EQ(count(bar - scr_coord(1, 0), {12, W}, scene.halt->get_status_color()), 10 * W);

		// The bars of the first category, passengers only: none of the other goods share it.
		scene.wait(goods_manager_t::passengers, cap + 1);
		take_dirty_rects();
		fill_screen(0);
		scene.halt->display_status(at.x, at.y);
		EXPECT_FALSE(take_dirty_rects().empty()) << "a new bar marks its place";
		const scr_coord one = bus_station_t::status_bar_at(at, 1);
		EXPECT_EQ(count(one, {W + 10, W}, scene.halt->get_status_color()), (W + 10) * W);
		const scr_coord_val h = scr_coord_val(cap < 513 ? cap / 4 : 128);
		EXPECT_EQ(count({one.x + 5 + W / 2 - 1, one.y - h - 8}, {2, 4}, color_idx_to_rgb(215)), 8) << "overcrowded";

		// Nothing changed: nothing is marked. A new status colour alone marks the status bar once.
		scene.halt->display_status(at.x, at.y);
		EXPECT_TRUE(take_dirty_rects().empty());
		const PIXVAL before = scene.halt->get_status_color();
		scene.halt->recalc_status();
		ASSERT_NE(scene.halt->get_status_color(), before) << "an overcrowded stop changes its state";
		scene.halt->display_status(at.x, at.y);
		EXPECT_FALSE(take_dirty_rects().empty());
		scene.halt->display_status(at.x, at.y);
		EXPECT_TRUE(take_dirty_rects().empty());
	});
}

} // namespace
