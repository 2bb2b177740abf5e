// The town and street names that the program folder's languages give a new map.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "utils/cbuffer_t.h"
#include "utils/velrandom.h"
#include "utils/velstring.h"
#include "velcity.h"
#include "velworld.h"

namespace {

const std::string PROGRAM = VELU_PROGRAM_DIR;

/// The names of a list file as a reader who knows only its format sees them: after the section sign, one name a
/// line, without comments.
std::set<std::string> names_in(const std::string &path)
{
	std::string text = read_file(path);
	EXPECT_TRUE(text.starts_with("\xC2\xA7")) << path << " is marked as UTF-8";
	text.erase(0, 2);
	std::set<std::string> names;
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
		if (end == std::string::npos) {
			end = text.size();
		}
		const std::string line = text.substr(start, end - start);
		if (!line.empty() && line[0] != '#') {
			names.insert(line);
		}
		start = end + 1;
	}
	return names;
}

ISOLATED_TEST(CityNames, TheTownsOfANewMapTakeDistinctNamesOfTheLanguagesList)
{
	tstrncpy(env_t::program_dir, PROGRAM.c_str(), sizeof(env_t::program_dir));
	const scoped_chdir_t in_program_folder(PROGRAM);
	env_t::iconsize = {32, 32};
	env_t::num_threads = 1;
	ASSERT_TRUE(obj_reader_t::load((PROGRAM + "velpak64/").c_str(), ""));
	ASSERT_TRUE(obj_reader_t::finish_loading());
	display_set_base_raster_width(64);
	std::string error;
	ASSERT_TRUE(stadt_t::cityrules_parse((PROGRAM + "velpak64/config/cityrules.tab").c_str(), error)) << error;
	ASSERT_TRUE(translator::load((PROGRAM + "velpak64/").c_str()));

	const struct {
		const char *iso;
		const char *umlaut; ///< a letter that only a list read as UTF-8 keeps whole
	} languages[] = {{"en", nullptr}, {"de", "\xC3\xA4"}};
	for (const auto &[iso, umlaut] : languages) {
		SCOPED_TRACE(iso);
		translator::set_language(iso);
		const std::set<std::string> towns = names_in(PROGRAM + "text/citylist_" + iso + ".txt");
		// Room to spare beyond the 256 towns of the largest default map.
		EXPECT_GE(towns.size(), 384u);
		EXPECT_EQ(translator::city_name_list.get_count(), towns.size()) << "every name is read";
		if (umlaut) {
			bool found = false;
			for (const std::string &town : towns) {
				found |= town.find(umlaut) != std::string::npos;
			}
			EXPECT_TRUE(found) << "the list has names with umlauts";
		}

		// A map of 1024 x 1024 with its 128 towns: small ones on level land without roads between them, as only the
		// names count here.
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 1024;
		sets.city_count = 128;
		sets.mean_citizen_count = 40;
		sets.minimum_city_distance = 16;
		sets.factory_count = sets.tourist_attractions = 0;
		sets.climate_borders[mediterran_climate] = sets.climate_borders[tropic_climate];
		env_t::intercity_road_length = 0;
		setvelrand(5, 0);
		auto world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		const auto &cities = world->get_cities();
		ASSERT_EQ(cities.get_count(), 128u);
		std::set<std::string> seen;
		for (const stadt_t *city : cities) {
			EXPECT_TRUE(towns.contains(city->get_name())) << city->get_name();
			EXPECT_TRUE(seen.insert(city->get_name()).second) << city->get_name() << " twice";
		}

		// Every street is a pattern that the station names can fill with a town and a kind of station.
		const std::set<std::string> streets = names_in(PROGRAM + "text/streetlist_" + iso + ".txt");
		ASSERT_EQ(translator::street_name_list.get_count(), streets.size());
		for (const std::string &street : translator::street_name_list) {
			EXPECT_TRUE(streets.contains(street)) << street;
			EXPECT_TRUE(cbuffer_t::check_format_strings("%s %s", street.c_str())) << street;
		}
	}
}

} // namespace
