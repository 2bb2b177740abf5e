// A flat map with two villages and a passenger computer player, for the computer player tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "player/ai_passenger.h"
#include "support/flat_world.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "veldepot.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "veltool.h"
#include "velworld.h"

inline constexpr uint8 SLOT = 2;
inline constexpr sint16 MAP_W = 32, MAP_H = 16;

/// The default pak set, its city rules and the standard tools, once in a process.
inline void load_pakset_once()
{
	static bool loaded = false;
	if (loaded) {
		return;
	}
	loaded = true;
	env_t::iconsize = {32, 32};
	env_t::num_threads = 1;
	env_t::default_ai_construction_speed = 200;
	ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
	ASSERT_TRUE(obj_reader_t::finish_loading());
	display_set_base_raster_width(64);
	std::string error;
	ASSERT_TRUE(stadt_t::cityrules_parse(VELU_PROGRAM_DIR "velpak64/config/cityrules.tab", error)) << error;
	tool_t::init_menu();
}

/// Two villages on level land, twelve tiles of open country between their town halls, no road joining them, and a
/// passenger player in slot 2.
struct two_towns_t {
	/// With sea_from, the corners from that x on lie below the sea.
	explicit two_towns_t(sint64 money = 0, bool freeplay = false, sint16 sea_from = MAP_W + 1)
	{
		load_pakset_once();
		settings_t sets = env_t::default_settings;
		sets.size_x = MAP_W;
		sets.size_y = MAP_H;
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		sets.use_timeline = 0;
		sets.bits_per_month = 18;
		sets.freeplay = freeplay;
		if (money) {
			sets.starting_money = money;
		}
		sets.climate_borders[mediterran_climate] = sets.climate_borders[tropic_climate];
		world = std::make_unique<karte_t>();
		std::vector<sint8> grid = flat_grid(sets);
		for (sint16 y = 0; y <= MAP_H; y++) {
			for (sint16 x = sea_from; x <= MAP_W; x++) {
				grid[size_t(x + y * (MAP_W + 1))] = sint8(sets.groundwater - 1);
			}
		}
		world->init(&sets, grid.data());
		world->set_city_road(way_builder_t::get_desc("city_road"));
		world->get_viewport()->metrics_updated();
		setvelrand(7, 0);
		west = found(koord(6, 7));
		east = found(koord(25, 7));
		// As the player list starts a company: the company command creates it and switches it on.
		world->call_change_player_tool(1, SLOT, 3, false);
		EXPECT_NE(world->get_player(SLOT), nullptr);
	}

	stadt_t *found(koord pos, sint32 citizens = 1)
	{
		auto *city = new stadt_t(world->get_public_player(), pos, citizens);
		world->add_city(city);
		city->finish_rd();
		return city;
	}

	ai_passenger_t *ai() const { return static_cast<ai_passenger_t *>(world->get_player(SLOT)); }

	/// The game's frames: a sync step of 64 ms and a world step each.
	void run(int frames) const
	{
		for (int i = 0; i < frames && world->get_player(SLOT); i++) {
			world->sync_step(64, true, false);
			world->step();
		}
	}

	/// Runs frames until the player's state is the one given; false when it never comes within the bound.
	bool run_until_state(sint32 state, int bound) const
	{
		for (int i = 0; i < bound; i++) {
			if (ai()->get_state() == state) {
				return true;
			}
			run(1);
		}
		return ai()->get_state() == state;
	}

	const stadt_t *city_of(koord k) const
	{
		for (const stadt_t *c : {west, east}) {
			const koord lo = c->get_linksoben(), hi = c->get_rechtsunten();
			if (k.x >= lo.x && k.x <= hi.x && k.y >= lo.y && k.y <= hi.y) {
				return c;
			}
		}
		return nullptr;
	}

	/// Whether a road vehicle can drive between the two tiles over existing roads only.
	bool road_joins(koord a, koord b) const
	{
		way_builder_t probe(world->get_public_player());
		probe.init_builder(way_builder_t::strasse, way_builder_t::get_desc("city_road"));
		probe.set_keep_existing_faster_ways(true);
		probe.calc_route(world->lookup_kartenboden(a)->get_pos(), world->lookup_kartenboden(b)->get_pos());
		return probe.get_count() >= 2 && probe.calc_costs() == 0;
	}

	std::vector<halthandle_t> stops() const
	{
		std::vector<halthandle_t> out;
		for (const halthandle_t &h : haltestelle_t::alle_haltestellen) {
			if (h->get_owner() == ai()) {
				out.push_back(h);
			}
		}
		return out;
	}

	std::vector<depot_t *> depots() const
	{
		std::vector<depot_t *> out;
		for (depot_t *d : depot_t::get_depot_list()) {
			if (d->get_owner() == ai()) {
				out.push_back(d);
			}
		}
		return out;
	}

	std::vector<linehandle_t> lines() const
	{
		vector_tpl<linehandle_t> all;
		ai()->get_line_management().get_lines(0, &all);
		return {all.begin(), all.end()};
	}

	std::unique_ptr<karte_t> world;
	stadt_t *west = nullptr, *east = nullptr;
};

/// The player's cycle from its first step to a bus line on the map, within the bound of frames.
inline void build_line(const two_towns_t &f)
{
	for (int i = 0; i < 4000 && f.lines().empty(); i++) {
		f.run(1);
	}
}
