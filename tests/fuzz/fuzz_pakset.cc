#include "fuzz/fuzz_pakset.h"

#include <cstdlib>

#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "network/pakset_info.h"
#include "support/flat_world.h"
#include "veltool.h"
#include "velworld.h"

void fuzz_load_default_pakset()
{
	static const bool loaded = [] {
		env_t::num_threads = 1;
		env_t::show_money_message = 0;
		env_t::objfilename = "velpak64/";
		if (!obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", "") || !obj_reader_t::finish_loading()) {
			std::abort();
		}
		display_set_base_raster_width(64);
		tool_t::init_menu();
		tool_t::read_menu(VELU_PROGRAM_DIR "velpak64/");
		pakset_info_t::calculate_checksum();
		return true;
	}();
	(void)loaded;
}

std::unique_ptr<karte_t> fuzz_pakset_world()
{
	fuzz_load_default_pakset();
	settings_t &defaults = env_t::default_settings;
	defaults.size_x = defaults.size_y = 24;
	defaults.use_timeline = 0;
	defaults.city_count = 1;
	defaults.factory_count = 2;
	defaults.tourist_attractions = 0;
	defaults.river_number = 0;
	settings_t sets = defaults;
	auto world = std::make_unique<karte_t>();
	world->init(&sets, flat_grid(sets).data());
	world->init_new_player(3, 2);
	world->init_new_player(4, 3);
	return world;
}
