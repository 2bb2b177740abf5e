// What the benchmarks of whole worlds share: the default pak set of the program folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dataobj/environment.h"
#include "dataobj/tabfile.h"
#include "dataobj/translator.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "velcity.h"

/// The default pak set, its city rules, its settings and the game's texts in English (towns take their names from
/// its list), read once for every run; the program folder becomes the working folder.
inline void load_default_pakset()
{
	static const bool loaded = [] {
		std::filesystem::current_path(VELU_PROGRAM_DIR);
		display_set_base_raster_width(64);
		env_t::iconsize = {32, 32};
		std::string error;
		if (!obj_reader_t::load("velpak64/", "") || !obj_reader_t::finish_loading() ||
		    !stadt_t::cityrules_parse("velpak64/config/cityrules.tab", error) || !translator::load("velpak64/")) {
			abort();
		}
		translator::set_language("en");
		if (translator::city_name_list.get_count() == 0) {
			abort();
		}
		// The pak set's own settings, as the game reads them at start.
		tabfile_t config;
		if (!config.open("velpak64/config/veluconf.tab")) {
			abort();
		}
		sint16 width = 0, height = 0, fullscreen = 0;
		std::string pak_path;
		env_t::default_settings.parse_veluconf(config, width, height, fullscreen, pak_path);
		return true;
	}();
	(void)loaded;
}
