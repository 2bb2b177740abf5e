// A world of the default pak set with cities, factories, a road with a depot and stops, convoys and a line, in
// which the window tests open the game's windows as the player does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "bauer/fabrikbauer.h"
#include "bauer/hausbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "velcity.h"
#include "velconvoi.h"
#include "veldepot.h"
#include "velfab.h"
#include "velhalt.h"
#include "vellinemgmt.h"
#include "veltool.h"
#include "velworld.h"

/// A world of 48 by 48 tiles with two cities, a coal mine supplying a steel mill, a road with a depot, two stops,
/// convoys and a line of the first company.
struct game_scene_t {
	explicit game_scene_t(const char *language)
	{
		env_t::num_threads = 1;
		env_t::iconsize = {32, 32};
		EXPECT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		EXPECT_TRUE(obj_reader_t::finish_loading());
		display_set_base_raster_width(64);
		{
			const scoped_chdir_t in_program_folder(VELU_PROGRAM_DIR);
			EXPECT_TRUE(translator::load("velpak64/"));
		}
		translator::set_language(language);
		std::string error;
		EXPECT_TRUE(stadt_t::cityrules_parse(VELU_PROGRAM_DIR "velpak64/config/cityrules.tab", error)) << error;
		tool_t::init_menu();
		tool_t::read_menu(VELU_PROGRAM_DIR "velpak64/");

		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 48;
		sets.use_timeline = 0;
		sets.just_in_time = 0;
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		world->set_city_road(way_builder_t::get_desc("city_road"));
		world->get_viewport()->metrics_updated();
		win_set_world(world.get());
		player = world->get_player(0);

		for (const koord k : {koord(10, 10), koord(36, 12)}) {
			auto *city = new stadt_t(world->get_public_player(), k, 200);
			world->add_city(city);
			city->finish_rd();
			cities.push_back(city);
		}
		mill = factory_builder_t::build_factory(nullptr, factory_builder_t::get_desc("steel_mill"), -1, 0,
		    surface(30, 30)->get_pos(), world->get_public_player());
		koord3d mill_pos = mill->get_pos();
		factory_builder_t::build_factory(&mill_pos, factory_builder_t::get_desc("coal_mine"), -1, 0,
		    surface(24, 30)->get_pos(), world->get_public_player());

		const way_desc_t *road = way_builder_t::get_desc("city_road");
		for (sint16 x = 3; x <= 13; x++) {
			weg_t *w = weg_t::alloc(road_wt);
			w->set_desc(road);
			surface(x, 40)->neuen_weg_bauen(w, (x > 3 ? ribi_t::west : 0) | (x < 13 ? ribi_t::east : 0), player);
		}
		const building_desc_t *kind = hausbauer_t::get_desc("road_depot");
		depot = new strassendepot_t(surface(3, 40)->get_pos(), player, kind->get_tile(0, 0, 0));
		surface(3, 40)->obj_add(depot);
		for (sint16 x : {8, 12}) {
			const halthandle_t halt = haltestelle_t::create(player, haltestelle_t::busstop);
			halt->add_grund(surface(x, 40));
			halt->set_name(x == 8 ? "Market" : "Harbour");
			stops.push_back(halt);
		}
		line = player->get_line_management().create_line(1, player);
		line->set_name("Market line");
		// The second bus, which stays in the depot, runs as two cars.
		for (const auto &[name, cars] : {std::pair{"Bus 1", 1}, std::pair{"Bus 2", 2}}) {
			convoihandle_t cnv = depot->add_convoi(true);
			for (int i = 0; i < cars; i++) {
				depot->append_vehicle(cnv, depot->buy_vehicle(vehicle_builder_t::get_info("city_bus")), false, true);
			}
			cnv->set_name(name, false);
			convoys.push_back(cnv);
		}
		// The first bus serves the line between the stops.
		line->get_schedule()->append(surface(8, 40));
		line->get_schedule()->append(surface(12, 40));
		convoys[0]->set_line(line);
		// A loss this month, which the line list shows behind its label.
		line->book(-18360, LINE_PROFIT);
		player->get_line_management().update_line(line);
		EXPECT_TRUE(depot->start_convoi(convoys[0], true));
	}
	~game_scene_t()
	{
		destroy_all_win(true);
		haltestelle_t::destroy_all();
		win_set_world(nullptr);
		world.reset();
		tool_t::exit_menu();
	}
	grund_t *surface(sint16 x, sint16 y) const { return world->lookup_surface(koord(x, y)); }

	std::unique_ptr<karte_t> world;
	player_t *player = nullptr;
	std::vector<stadt_t *> cities;
	fabrik_t *mill = nullptr;
	depot_t *depot = nullptr;
	std::vector<halthandle_t> stops;
	linehandle_t line;
	std::vector<convoihandle_t> convoys;
};
