// A world of the default pak set with a road, a road depot and two bus stops of the first player, and the
// window fixture that buys, clicks and photographs in the depot window. Screenshots go to windows/depot/.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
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
#include "descriptor/vehicle_desc.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/depot_frame.h"
#include "gui/gui_window_fixture.h"
#include "gui/schedule_gui.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_fonts.h"
#include "support/test_support.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velworld.h"

inline std::vector<std::string> names_of(convoihandle_t cnv)
{
	std::vector<std::string> out;
	for (uint8 i = 0; cnv.is_bound() && i < cnv->get_vehicle_count(); i++) {
		out.push_back(cnv->get_vehikel(i)->get_desc()->get_name());
	}
	return out;
}

/// A road from (3, 8) to (13, 8) of the first player, a depot at its west end and stops at (8, 8) and (12, 8).
struct depot_scene_t {
	depot_scene_t()
	{
		EXPECT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		EXPECT_TRUE(obj_reader_t::finish_loading());
		display_set_base_raster_width(64);
		tool_t::init_menu();
		settings_t sets = env_t::default_settings;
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
			surface(x, 8)->neuen_weg_bauen(w, (x > 3 ? ribi_t::west : 0) | (x < 13 ? ribi_t::east : 0), player);
		}
		const building_desc_t *kind = hausbauer_t::get_desc("road_depot");
		EXPECT_NE(kind, nullptr);
		depot = new strassendepot_t(surface(3, 8)->get_pos(), player, kind->get_tile(0, 0, 0));
		surface(3, 8)->obj_add(depot);
		for (sint16 x : {8, 12}) {
			const halthandle_t halt = haltestelle_t::create(player, haltestelle_t::busstop);
			halt->add_grund(surface(x, 8));
			stops.push_back(halt);
		}
	}
	~depot_scene_t()
	{
		destroy_all_win(true);
		haltestelle_t::destroy_all();
		world.reset();
	}
	grund_t *surface(sint16 x, sint16 y) const { return world->lookup_surface(koord(x, y)); }
	depot_frame_t *window() const
	{
		return dynamic_cast<depot_frame_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(depot)));
	}
	/// The entry of the purchase lists named so, and its list.
	std::pair<gui_image_list_t *, int> entry(depot_frame_t *win, const char *name) const
	{
		for (int l = 0; l < depot_frame_t::list_count; l++) {
			const auto &list = win->get_list(depot_frame_t::list_t(l));
			for (uint32 i = 0; i < list.get_count(); i++) {
				if (strcmp(list[i]->text, name) == 0) {
					return {win->get_image_list(depot_frame_t::list_t(l)), int(i)};
				}
			}
		}
		return {nullptr, -1};
	}
	/// A bus of the depot, not started, with an empty schedule whose editor is open; null when it did not open.
	/// The bus goes to `made` when given.
	schedule_gui_t *bus_in_schedule_editor(convoi_t **made = nullptr) const
	{
		auto *schedule = new truck_schedule_t();
		auto *cnv = new convoi_t(player);
		cnv->add_vehikel(
		    vehicle_builder_t::build(depot->get_pos(), player, nullptr, vehicle_builder_t::get_info("city_bus")));
		cnv->set_schedule(schedule);
		cnv->set_home_depot(depot->get_pos());
		cnv->open_schedule_window(true);
		if (made) {
			*made = cnv;
		}
		return dynamic_cast<schedule_gui_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(schedule)));
	}
	/// Reports a click to the window as the control does.
	static void click(depot_frame_t *win, gui_action_creator_t *control, sint64 value = 0)
	{
		win->action_triggered(control, value_t(value));
	}

	std::unique_ptr<karte_t> world;
	player_t *player = nullptr;
	depot_t *depot = nullptr;
	std::vector<halthandle_t> stops;
};

/// Where the component lies on the screen, looking through containers, the active tab and scroll panes.
inline bool find_on_screen(gui_component_t *in, const gui_component_t *target, scr_coord origin, scr_coord &out)
{
	if (in == target) {
		out = origin;
		return true;
	}
	if (auto *tabs = dynamic_cast<gui_tab_panel_t *>(in)) {
		gui_component_t *active = tabs->get_count() ? tabs->get_active_tab() : nullptr;
		return active && find_on_screen(active, target, origin + active->get_pos(), out);
	}
	if (auto *pane = dynamic_cast<gui_scrollpane_t *>(in)) {
		gui_component_t *client = pane->get_client_component();
		return client &&
		    find_on_screen(client, target,
		        origin + client->get_pos() - scr_coord(pane->get_scroll_x(), pane->get_scroll_y()), out);
	}
	if (auto *container = dynamic_cast<gui_container_t *>(in)) {
		for (gui_component_t *c : container->get_components()) {
			if (find_on_screen(c, target, origin + c->get_pos(), out)) {
				return true;
			}
		}
	}
	return false;
}

class DepotWindow : public window_test_t {
protected:
	DepotWindow() : window_test_t({900, 700}) {}

	/// A left click at a point inside the component, routed through the window system as the game loop does.
	static void click_on(gui_frame_t *win, const gui_component_t *target, scr_coord inside = {4, 4})
	{
		scr_coord at;
		ASSERT_TRUE(find_on_screen(win, target, win_get_pos(win) + win->get_pos(), at));
		route(click_event(EVC_PRESS, at + inside));
		route(click_event(EVC_RELEASE, at + inside));
	}

	/// The game's font and theme, so that the screenshots look as in the game.
	void use_game_theme()
	{
		env_t::fontsize = 11;
		ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
		ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
	}

	/// Draws the windows and keeps the screen as windows/depot/NAME.bmp; how many pixels of the window show the
	/// theme's background #A8B0BE.
	int screenshot(const gui_frame_t *win, const std::string &name)
	{
		fill_screen(0);
		display_all_win();
		const std::string shots = VELU_PROGRAM_DIR "../windows/depot/" + name + "/";
		std::filesystem::remove_all(shots);
		std::filesystem::create_directories(shots + "screenshot");
		{
			const scoped_chdir_t in_shots(shots);
			EXPECT_TRUE(display_snapshot(0, 0, 900, 700));
		}
		// The display numbers its pictures through the run.
		EXPECT_FALSE(std::filesystem::is_empty(shots + "screenshot"));
		const scr_coord at = win_get_pos(win);
		const scr_size size = const_cast<gui_frame_t *>(win)->get_windowsize();
		int themed = 0;
		for (scr_coord_val y = at.y + 16; y < at.y + size.h && y < 700; y++) {
			for (scr_coord_val x = at.x; x < at.x + size.w && x < 900; x++) {
				const PIXVAL p = pixel(x, y);
				themed += std::abs((p >> 11) - 168 / 8) <= 1 && std::abs((p >> 6 & 31) - 176 / 8) <= 1 &&
				    std::abs((p & 31) - 190 / 8) <= 1;
			}
		}
		return themed;
	}
};
