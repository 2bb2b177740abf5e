// The roads a city lays itself: a dead end at the water goes on over a bridge, raised from its slope when the far
// bank lies above the slope's top; a road next to a new house becomes the city's, also on the open map.
#include <gmock/gmock.h>

#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "gui/minimap.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "velworld.h"

using namespace testing;

namespace {

void load_pakset()
{
	load_default_pakset_with_cityrules();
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

namespace {

class CityRoadsMap : public display_test_t {
protected:
	CityRoadsMap() : display_test_t({640, 480}) {}
	~CityRoadsMap() override
	{
		minimap_t::is_visible = false;
		win_set_world(nullptr);
	}
};

} // namespace

TEST_F(CityRoadsMap, ARoadTakenOverByTheCityShowsAsNobodysOnTheOpenOwnerMap)
{
	load_pakset();
	auto world = strait_map();
	win_set_world(world.get());
	auto *city = new stadt_t(world->get_public_player(), koord(36, 24), 200);
	world->add_city(city);
	player_t *player = world->get_player(0);
	way_builder_t builder(player);
	builder.init_builder(way_builder_t::strasse, way_builder_t::get_desc("road"));
	builder.calc_route(world->lookup_surface(koord(18, 20))->get_pos(), world->lookup_surface(koord(22, 20))->get_pos());
	ASSERT_EQ(builder.get_count(), 5u);
	builder.build();

	minimap_t *map = minimap_t::get_instance();
	map->init();
	map->set_display_mode(minimap_t::MAP_OWNER);
	minimap_t::is_visible = true;
	map->calc_map_size();
	map->set_wanted(scr_coord(0, 0), map->get_size());
	map->calc_map();
	ASSERT_EQ(map->get_cache_size(), scr_size(48, 32));
	const auto pixel = [map](koord k) {
		return map->get_pixel_cache()[size_t(k.y) * size_t(map->get_cache_size().w) + size_t(k.x)];
	};
	const koord road(20, 20);
	ASSERT_EQ(pixel(road), color_idx_to_rgb(PIXVAL(player->get_player_color1() + 3)));

	// The site south of the road: whatever it gets, the road beside it becomes a city road without an owner.
	city->build_city_building(road + koord(0, 1));
	const weg_t *way = world->lookup_surface(road)->get_weg(road_wt);
	ASSERT_EQ(way->get_owner(), nullptr);
	EXPECT_EQ(way->get_desc(), world->get_city_road());
	EXPECT_EQ(pixel(road), color_idx_to_rgb(155)) << "the open map shows the road as nobody's";
}
