// The default pak set's air toolbar builds an airport with a hangar: runway, taxiway, terminal and hangar from the
// toolbar's own tools; the hangar's depot window offers the aircraft, buys one, gives it a schedule and starts it,
// and the aircraft taxis out of the hangar and takes off. Screenshots go to windows/depot/hangar*/.
#include <gmock/gmock.h>

#include <set>
#include <string>
#include <vector>

#include "bauer/vehicle_builder.h"
#include "dataobj/schedule.h"
#include "gui/depot_scene.h"
#include "gui/schedule_gui.h"
#include "player/velplayer.h"
#include "support/toolbar_support.h"
#include "vehicle/velvehicle_air.h"
#include "veltool_depot.h"
#include "veltool_schedule.h"
#include "veltool_station.h"
#include "veltool_way.h"

using namespace testing;

namespace {

/// The tools shown by the toolbar that lists the metatool, each under its kind and parameter.
std::vector<std::pair<std::string, tool_t *>> toolbar_of(const char *metatool, player_t *player)
{
	std::vector<std::pair<std::string, tool_t *>> shown;
	for (tool_t *tool : tools_of_toolbars(metatool, player)) {
		const char *param = tool->get_default_param(player);
		const char *kind = dynamic_cast<const tool_build_way_t *>(tool) ? "way "
		    : dynamic_cast<const tool_build_station_t *>(tool)          ? "station "
		    : dynamic_cast<const tool_build_depot_t *>(tool)            ? "depot "
		                                                                : nullptr;
		if (kind && param) {
			shown.emplace_back(kind + std::string(param), tool);
		}
	}
	return shown;
}

TEST_F(DepotWindow, TheAirToolbarBuildsAHangarWhoseWindowBuysAndStartsAnAircraft)
{
	run_isolated([this] {
		use_game_theme();
		ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		ASSERT_TRUE(obj_reader_t::finish_loading());
		display_set_base_raster_width(64);
		tool_t::init_menu();
		tool_t::read_menu(VELU_PROGRAM_DIR "velpak64/");
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 24;
		sets.use_timeline = 0;
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		auto world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		world->get_viewport()->metrics_updated();
		player_t *player = world->get_player(0);

		const auto tools = toolbar_of("ways(16,1)", player);
		std::vector<std::string> names;
		for (const auto &[name, tool] : tools) {
			names.push_back(name);
		}
		ASSERT_THAT(names, IsSupersetOf({"way runway", "way taxiway", "station airport_terminal", "depot hangar"}))
		    << "the air toolbar";
		const auto tool = [&](const std::string &name) {
			for (const auto &[n, t] : tools) {
				if (n == name) {
					return t;
				}
			}
			return static_cast<tool_t *>(nullptr);
		};
		// Clicks as the player clicks with the toolbar's tool: the error of the last click, or empty.
		const auto use = [&](const std::string &name, std::initializer_list<koord> clicks) {
			tool_t *t = tool(name);
			world->set_tool(t, player);
			std::string error;
			for (const koord k : clicks) {
				bool suspended = false;
				const char *e = world->call_work(t, player, world->lookup_kartenboden(k)->get_pos(), suspended);
				error = e ? e : "";
			}
			return error;
		};
		// Two airports, each a runway five tiles from the edges with a taxiway to its terminal; the first one's
		// hangar ends a taxiway off it.
		for (const sint16 y : {6, 14}) {
			EXPECT_EQ(use("way runway", {koord(6, y), koord(12, y)}), "");
			EXPECT_EQ(use("way taxiway", {koord(9, y), koord(9, sint16(y + 3))}), "");
			EXPECT_EQ(use("station airport_terminal", {koord(9, sint16(y + 3))}), "");
		}
		EXPECT_EQ(use("way taxiway", {koord(9, 8), koord(12, 8)}), "");
		EXPECT_EQ(use("depot hangar", {koord(12, 8)}), "");
		depot_t *hangar = world->lookup_kartenboden(koord(12, 8))->get_depot();
		ASSERT_NE(hangar, nullptr) << "a hangar stands at the taxiway's end";
		EXPECT_EQ(hangar->get_waytype(), air_wt);

		// The query tool opens its window, which offers aircraft only.
		tool_t::general_tool[0]->work(player, hangar->get_pos());
		auto *win = dynamic_cast<depot_frame_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(hangar)));
		ASSERT_NE(win, nullptr);
		gui_image_list_t *list = nullptr;
		int plane = -1;
		std::set<waytype_t> offered;
		for (int l = 0; l < depot_frame_t::list_count; l++) {
			const auto &entries = win->get_list(depot_frame_t::list_t(l));
			for (uint32 i = 0; i < entries.get_count(); i++) {
				offered.insert(vehicle_builder_t::get_info(entries[i]->text)->get_waytype());
				if (strcmp(entries[i]->text, "propeller_plane") == 0) {
					list = win->get_image_list(depot_frame_t::list_t(l));
					plane = int(i);
				}
			}
		}
		EXPECT_EQ(offered, std::set<waytype_t>{air_wt});
		ASSERT_NE(list, nullptr) << "the propeller plane is offered";
		depot_scene_t::click(win, list, plane);
		ASSERT_EQ(hangar->get_convoy_list().get_count(), 1u) << "bought";
		const convoihandle_t cnv = hangar->get_convoy_list().front();
		ASSERT_EQ(win->get_convoi_pics().get_count(), 1u);
		EXPECT_STREQ(win->get_convoi_pics()[0]->text, "propeller_plane");
		EXPECT_GE(screenshot(win, "hangar_window"), 1000) << "the theme's background";

		// The schedule editor, by clicks on both terminals, then the start button.
		depot_scene_t::click(win, &win->bt_schedule);
		auto *editor = dynamic_cast<schedule_gui_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(cnv->get_schedule())));
		ASSERT_NE(editor, nullptr);
		tool_t *add = world->get_tool(player->get_player_nr());
		ASSERT_NE(dynamic_cast<tool_schedule_add_t *>(add), nullptr);
		for (const sint16 y : {9, 17}) {
			EXPECT_EQ(add->work(player, world->lookup_kartenboden(koord(9, y))->get_pos()), nullptr);
		}
		destroy_win(editor);
		ASSERT_EQ(cnv->get_schedule()->get_count(), 2);
		depot_scene_t::click(win, &win->bt_start);
		EXPECT_TRUE(hangar->get_convoy_list().empty()) << "the aircraft left the hangar";

		// It taxis out over the taxiways and takes off.
		std::set<int> states;
		for (int i = 0; i < 3000 && !states.contains(air_vehicle_t::flying); i++) {
			world->sync_step(64, true, false);
			world->step();
			states.insert(static_cast<const air_vehicle_t *>(cnv->front())->get_flight_state());
		}
		EXPECT_THAT(states, IsSupersetOf({int(air_vehicle_t::taxiing), int(air_vehicle_t::flying)}));
		destroy_all_win(true);
		haltestelle_t::destroy_all();
		world.reset();
		tool_t::exit_menu();
	});
}

} // namespace
