// New maps made as the game makes them with the default pak set and its own settings.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/tabfile.h"
#include "descriptor/reader/obj_reader.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "velintr.h"
#include "veltool.h"
#include "velworld.h"

/// Loads the default pak set, its city rules, the tools and the pak set's configuration into the default
/// settings, as the game does at start; once in a process.
inline void load_default_game_once()
{
	static bool loaded = false;
	if (loaded) {
		return;
	}
	loaded = true;
	env_t::num_threads = 4;
	env_t::show_money_message = 0;
	std::string error;
	ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", "") && obj_reader_t::finish_loading());
	ASSERT_TRUE(stadt_t::cityrules_parse(VELU_PROGRAM_DIR "velpak64/config/cityrules.tab", error)) << error;
	tool_t::init_menu();
	tabfile_t config;
	ASSERT_TRUE(config.open(VELU_PROGRAM_DIR "velpak64/config/veluconf.tab"));
	sint16 width = 0, height = 0, fullscreen = 0;
	std::string pak_path;
	env_t::default_settings.parse_veluconf(config, width, height, fullscreen, pak_path);
}

/// A new map of the size, with the towns asked for (0: the default towns), from one generator state.
inline std::unique_ptr<karte_t> generated_world(sint16 size, uint32 seed, sint32 factories, sint32 towns = 0)
{
	load_default_game_once();
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = size;
	sets.map_number = seed;
	sets.factory_count = factories;
	if (towns > 0) {
		sets.city_count = towns;
	}
	setvelrand(seed, 0);
	auto world = std::make_unique<karte_t>();
	world->init(&sets, nullptr);
	intr_disable();
	return world;
}

/// Fast forward by the world's own step, in frames of 64 ms of game time.
inline void run_months(karte_t &world, int months)
{
	const uint32 frames = world.get_ticks_per_world_month() / 64;
	for (int m = 0; m < months; m++) {
		for (uint32 f = 0; f < frames; f++) {
			world.sync_step(64, true, false);
			world.step();
		}
	}
}
