// The roads a city lays itself: a dead end at the water goes on over a bridge, raised from its slope when the far
// bank lies above the slope's top.
#include <gmock/gmock.h>

#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "velworld.h"

using namespace testing;

namespace {

void load_pakset()
{
	env_t::iconsize = {32, 32};
	env_t::num_threads = 1;
	ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
	ASSERT_TRUE(obj_reader_t::finish_loading());
	display_set_base_raster_width(64);
	std::string error;
	ASSERT_TRUE(stadt_t::cityrules_parse(VELU_PROGRAM_DIR "velpak64/config/cityrules.tab", error)) << error;
}

constexpr sint16 ROW = 10;
/// The road's last tile slopes down to the water east of it, which the far bank closes at x = 14.
constexpr sint16 SLOPE_X = 11, BANK_X = 14;

/// Land one step above the sea, with a strait from x = 12 to 13 across rows 6 to 14: its west shore is the sloped
/// tile, its east shore the bank tile, rising east.
std::unique_ptr<karte_t> strait_map()
{
	settings_t sets = env_t::default_settings;
	sets.size_x = 48;
	sets.size_y = 32;
	sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
	sets.climate_borders[mediterran_climate] = sets.climate_borders[tropic_climate];
	std::vector<sint8> grid = flat_grid(sets);
	for (sint16 y = 6; y <= 15; y++) {
		for (sint16 x = SLOPE_X + 1; x <= BANK_X; x++) {
			grid[size_t(y) * size_t(sets.size_x + 1) + size_t(x)] = sint8(sets.groundwater);
		}
	}
	auto world = std::make_unique<karte_t>();
	world->init(&sets, grid.data());
	world->set_city_road(way_builder_t::get_desc("city_road"));
	setvelrand(3, 0);
	return world;
}

} // namespace

ISOLATED_TEST(CityRoads, ADeadEndAtTheWaterBridgesToTheFarBankRaisingItsSlopeWhereTheBankLiesHigher)
{
	load_pakset();
	struct case_t {
		sint8 bank_above_sea; ///< 0: the natural shore, rising east to the land; else a flat bank that high
		bool bridged;
		bool raised;
		const char *what;
	};
	for (const auto &[bank, bridged, raised, what] : {
	         case_t{0, true, false, "a shore as high as the slope's top takes the bridge from the slope"},
	         case_t{2, true, true, "a bank above the slope's top: the slope is raised flat for a higher deck"},
	         case_t{4, false, false, "a bank too high for both: the slope stays and the road ends"},
	     }) {
		SCOPED_TRACE(what);
		auto world = strait_map();
		const sint8 sea = sint8(world->get_settings().groundwater);
		auto *city = new stadt_t(world->get_public_player(), koord(36, 24), 200);
		world->add_city(city);
		grund_t *slope = world->lookup_surface(koord(SLOPE_X, ROW));
		ASSERT_TRUE(world->lookup_surface(koord(SLOPE_X + 1, ROW))->is_water());
		ASSERT_EQ(slope->get_hoehe(), sea);
		const slope_t::type shore = slope->get_grund_hang();
		ASSERT_NE(shore, slope_t::flat);
		if (bank != 0) {
			grund_t *gr = world->lookup_surface(koord(BANK_X, ROW));
			gr->set_hoehe(sint8(sea + bank));
			gr->set_grund_hang(slope_t::flat);
			gr->calc_image();
		}

		ASSERT_TRUE(city->build_road(koord(SLOPE_X - 1, ROW), nullptr, true));
		EXPECT_TRUE(city->build_road(koord(SLOPE_X, ROW), nullptr, false));

		const grund_t *start = world->lookup_surface(koord(SLOPE_X, ROW));
		EXPECT_EQ(start->ist_bruecke(), bridged);
		EXPECT_EQ(world->access(koord(SLOPE_X + 1, ROW))->get_boden_count() > 1, bridged) << "a deck over the water";
		EXPECT_EQ(world->lookup_surface(koord(BANK_X, ROW))->hat_weg(road_wt), bridged) << "the road on the bank";
		EXPECT_EQ(start->get_hoehe(), raised ? sea + 1 : sea);
		EXPECT_EQ(start->get_grund_hang(), raised ? slope_t::flat : shore);
		const weg_t *road = start->get_weg(road_wt);
		ASSERT_NE(road, nullptr);
		EXPECT_EQ(road->get_pos(), start->get_pos()) << "the road moved with its ground";
		EXPECT_TRUE(world->lookup_surface(koord(SLOPE_X - 1, ROW))->get_weg(road_wt)->get_ribi_unmasked() &
		    ribi_t::east);
	}
}

