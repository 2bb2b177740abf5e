// A world of the default pak set with a road, depots, two stops, convoys and lines of the first player, for the
// list windows' tests. Screenshots go to windows/ of the build.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bauer/hausbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/schedule.h"
#include "descriptor/reader/obj_reader.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/gui_window_fixture.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_fonts.h"
#include "vehicle/velvehicle.h"
#include "veldepot.h"
#include "velhalt.h"
#include "vellinemgmt.h"
#include "velworld.h"

// Loads the object set, creates a flat world and lays out the fixed road, depot and stops, so that
// a test only adds its own convoys and lines. add_convoy() works through the depot pointer and
// add_line() through the player pointer; both point into the world and are of no use once it is
// gone. ListWindow is the separate screen side: it loads font and theme, draws the open windows
// and examines the resulting pixels.
struct list_scene_t {
	list_scene_t()
	{
		EXPECT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		EXPECT_TRUE(obj_reader_t::finish_loading());
		display_set_base_raster_width(64);
		tool_t::init_menu();
		settings_t sets = env_t::default_settings;
		// Tiles run from 0 to 15 on both axes, which holds the road at y 8 from x 3 to 13. The
		// size must be set before flat_grid() reads the settings.
		sets.size_x = sets.size_y = 16;
		sets.use_timeline = 0;
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		world->get_viewport()->metrics_updated();
		player = world->get_player(0);
		const way_desc_t *road = way_builder_t::get_desc("city_road");
		for (sint16 x = 3; x <= 13; x++) {
			weg_t *w = weg_t::alloc(road_wt);
			w->set_desc(road);
			// Inner tiles connect both ways; the ends have one direction only, east at x 3 and
			// west at x 13. The depot therefore stands on a dead end.
			surface(x, 8)->neuen_weg_bauen(w, (x > 3 ? ribi_t::west : 0) | (x < 13 ? ribi_t::east : 0), player);
		}
		depot = add_depot<strassendepot_t>("road_depot", 3, 8, player);
		// The handles keep this order: stops[0] is Market at (8,8), stops[1] is Harbour at (12,8).
		for (sint16 x : {8, 12}) {
			const halthandle_t halt = haltestelle_t::create(player, haltestelle_t::busstop);
			halt->add_grund(surface(x, 8));
			halt->set_name(x == 8 ? "Market" : "Harbour");
			stops.push_back(halt);
		}
	}
	~list_scene_t()
	{
		// Windows and stops go while the world they refer to still exists.
		destroy_all_win(true);
		haltestelle_t::destroy_all();
		world.reset();
	}
	grund_t *surface(sint16 x, sint16 y) const { return world->lookup_surface(koord(x, y)); }

	template <class KIND>
	depot_t *add_depot(const char *building, sint16 x, sint16 y, player_t *owner)
	{
		const building_desc_t *kind = hausbauer_t::get_desc(building);
		EXPECT_NE(kind, nullptr) << building;
		auto *d = new KIND(surface(x, y)->get_pos(), owner, kind->get_tile(0, 0, 0));
		surface(x, y)->obj_add(d);
		return d;
	}

	/// A convoy of the vehicles in the road depot, named as given (without a number prefix).
	convoihandle_t add_convoy(const char *name, std::vector<const char *> vehicles = {"city_bus"})
	{
		convoihandle_t cnv = depot->add_convoi(true);
		// Vehicles join the convoy in list order, each bought by the depot first.
		for (const char *v : vehicles) {
			const vehicle_desc_t *desc = vehicle_builder_t::get_info(v);
			EXPECT_NE(desc, nullptr) << v;
			depot->append_vehicle(cnv, depot->buy_vehicle(desc), false, true);
		}
		cnv->set_name(name, false);
		return cnv;
	}

	linehandle_t add_line(const char *name, int type = 1)
	{
		const linehandle_t line = player->get_line_management().create_line(type, player);
		line->set_name(name);
		return line;
	}

	std::unique_ptr<karte_t> world;
	player_t *player = nullptr;
	depot_t *depot = nullptr;
	std::vector<halthandle_t> stops;
};

class ListWindow : public window_test_t {
protected:
	ListWindow() : window_test_t({900, 700}) {}

	void use_game_theme()
	{
		// A failed ASSERT leaves only this function, so the calling test runs on unless it checks
		// for a fatal failure.
		env_t::fontsize = 11;
		ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
		ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
	}

	/// Draws the windows and keeps the screen as windows/NAME/; how many pixels of the window show the theme's
	/// background #A8B0BE.
	int screenshot(const gui_frame_t *win, const std::string &name)
	{
		fill_screen(0);
		display_all_win();
		const std::string shots = VELU_PROGRAM_DIR "../windows/" + name + "/";
		std::filesystem::remove_all(shots);
		std::filesystem::create_directories(shots + "screenshot");
		{
			// The snapshot goes to screenshot/ below the current directory, hence the change of
			// directory for just this call.
			const scoped_chdir_t in_shots(shots);
			EXPECT_TRUE(display_snapshot(0, 0, 900, 700));
		}
		EXPECT_FALSE(std::filesystem::is_empty(shots + "screenshot"));
		const scr_coord at = win_get_pos(win);
		const scr_size size = const_cast<gui_frame_t *>(win)->get_windowsize();
		int themed = 0;
		// The window's top 16 rows are not counted, and parts beyond the right or bottom screen
		// edge are cut off.
		for (scr_coord_val y = at.y + 16; y < at.y + size.h && y < 700; y++) {
			for (scr_coord_val x = at.x; x < at.x + size.w && x < 900; x++) {
				themed += is_background(pixel(x, y));
			}
		}
		return themed;
	}
	static bool is_background(PIXVAL p)
	{
		// Compares five bits per channel of an RGB565 pixel, dropping green's lowest bit. The
		// exact colour packs to 44439, which gives 21, 22 and 23, the same as 168/8, 176/8 and
		// 190/8; one step either way absorbs rounding.
		return std::abs((p >> 11) - 168 / 8) <= 1 && std::abs((p >> 6 & 31) - 176 / 8) <= 1 &&
		    std::abs((p & 31) - 190 / 8) <= 1;
	}
	/// Whether a pixel of this colour lies in the rectangle.
	static bool shows_color(scr_rect r, PIXVAL color)
	{
		// The match is exact, the right and bottom edges are excluded, and an empty rectangle
		// gives false. Unlike in screenshot(), nothing is clipped to the screen here.
		for (scr_coord_val y = r.y; y < r.y + r.h; y++) {
			for (scr_coord_val x = r.x; x < r.x + r.w; x++) {
				if (pixel(x, y) == color) {
					return true;
				}
			}
		}
		return false;
	}
	static void draw_all()
	{
		// Clearing first keeps pixels of an earlier drawing from being found by the colour checks.
		fill_screen(0);
		display_all_win();
	}
};
