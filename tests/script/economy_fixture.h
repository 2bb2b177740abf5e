// A world of the default pak set with two cities, a coal mine delivering to a steel mill and a bus stop, and the
// two kinds of script host on it: a scenario's and a computer player's.
#pragma once

#include <memory>
#include <string>

#include "bauer/fabrikbauer.h"
#include "bauer/hausbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "descriptor/building_desc.h"
#include "descriptor/reader/obj_reader.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "script/script_fixture.h"
#include "support/flat_world.h"
#include "velcity.h"
#include "velfab.h"
#include "velhalt.h"
#include "veltool.h"
#include "velworld.h"

/// Loads the pak set once per process; run it inside run_isolated().
inline void load_default_pakset()
{
	env_t::num_threads = 1;
	ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
	ASSERT_TRUE(obj_reader_t::finish_loading());
	std::string error;
	ASSERT_TRUE(stadt_t::cityrules_parse(VELU_PROGRAM_DIR "velpak64/config/cityrules.tab", error)) << error;
	tool_t::init_menu();
}

struct economy_scene_t {
	explicit economy_scene_t(bool with_economy = true, sint16 bits_per_month = 20)
	{
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 48;
		sets.use_timeline = 0;
		sets.just_in_time = 0;
		sets.bits_per_month = bits_per_month;
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		world->set_city_road(way_builder_t::get_desc("city_road"));
		if (with_economy) {
			for (const koord k : {koord(10, 10), koord(36, 12)}) {
				auto *city = new stadt_t(world->get_public_player(), k, 200);
				world->add_city(city);
				city->finish_rd();
			}
			mill = factory_builder_t::build_factory(nullptr, factory_builder_t::get_desc("steel_mill"), -1, 0,
			    surface(30, 30)->get_pos(), world->get_public_player());
			koord3d mill_pos = mill->get_pos();
			mine = factory_builder_t::build_factory(&mill_pos, factory_builder_t::get_desc("coal_mine"), -1, 0,
			    surface(24, 30)->get_pos(), world->get_public_player());
		}
		scenario_dir = std::make_unique<temp_dir_t>();
		ai_dir = std::make_unique<temp_dir_t>();
		scenario = std::make_unique<test_host_t>(*scenario_dir, true);
		ai = std::make_unique<test_host_t>(*ai_dir, false);
		EXPECT_TRUE(scenario->load_ok && ai->load_ok);
	}
	~economy_scene_t()
	{
		scenario.reset();
		ai.reset();
		destroy_all_win(true);
		haltestelle_t::destroy_all();
		world.reset();
	}

	grund_t *surface(sint16 x, sint16 y) const { return world->lookup_surface(koord(x, y)); }

	/// A bus stop of the player on a road at (x, y).
	halthandle_t bus_stop(sint16 x, sint16 y, player_t *owner, const char *name)
	{
		grund_t *gr = surface(x, y);
		if (!gr->get_weg(road_wt)) {
			weg_t *w = weg_t::alloc(road_wt);
			w->set_desc(way_builder_t::get_desc("road"));
			gr->neuen_weg_bauen(w, ribi_t::all, nullptr);
		}
		const building_desc_t *desc = hausbauer_t::get_desc("bus_stop");
		EXPECT_NE(desc, nullptr);
		gr->obj_add(new gebaeude_t(gr->get_pos(), owner, desc->get_tile(0, 0, 0)));
		const halthandle_t halt = haltestelle_t::create(koord(x, y), owner);
		EXPECT_TRUE(halt->add_grund(gr));
		halt->recalc_station_type();
		halt->set_name(name);
		return halt;
	}

	std::unique_ptr<karte_t> world;
	fabrik_t *mill = nullptr, *mine = nullptr;
	std::unique_ptr<temp_dir_t> scenario_dir, ai_dir;
	/// The scenario's host acts as whichever player a method names; the computer player's as player 0.
	std::unique_ptr<test_host_t> scenario, ai;
};
