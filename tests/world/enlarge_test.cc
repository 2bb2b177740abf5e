// Growing a running map: the old squares keep what stands on them, the new strips get land, climates and stations.
#include <gmock/gmock.h>

#include <string>
#include <utility>

#include "bauer/hausbauer.h"
#include "bauer/wegbauer.h"
#include "boden/wege/weg.h"
#include "descriptor/ground_desc.h"
#include "gui/velwin.h"
#include "obj/gebaeude.h"
#include "obj/scenery_fixture.h"
#include "support/flat_world.h"
#include "support/test_support.h"
#include "support/way_fixture.h"
#include "velhalt.h"
#include "velplan.h"
#include "velversion.h"

using namespace testing;

namespace {

class EnlargeMapTest : public scenery_world_t {
protected:
	EnlargeMapTest()
	{
		// The old plain one step above the sea at 0, and a landscape without mountains, whose new land lies flat at
		// 0 too.
		const sint16 sea = std::exchange(env_t::default_settings.groundwater, sint16(-1));
		make_world(10, 8);
		env_t::default_settings.groundwater = sea;
		world->get_settings().station_coverage = 2;
		world->get_settings().max_mountain_height = 0;
	}
	~EnlargeMapTest() override
	{
		destroy_all_win(true);
		world.reset();
		hausbauer_t::reset();
		way_builder_t::reset();
	}

	void enlarge(sint16 w, sint16 h)
	{
		settings_t sets = world->get_settings();
		sets.size_x = w;
		sets.size_y = h;
		sets.city_count = 0;
		world->enlarge_map(&sets, nullptr);
	}

	/// A road at (9, 7), a building at (8, 7) and a text at (9, 6): all next to the old corner.
	void furnish()
	{
		weg_t *way = weg_t::alloc(road_wt);
		way->set_desc(descs.way("road", road_wt, 50));
		ASSERT_EQ(surface(9, 7)->neuen_weg_bauen(way, ribi_t::east, nullptr), 0);
		const building_desc_t *desc = one_tile_attraction("Tower");
		grund_t *gr = surface(8, 7);
		auto *b = new gebaeude_t(gr->get_pos(), nullptr, desc->get_tile(0, 0, 0));
		b->set_tile(desc->get_tile(0, 0, 0), false);
		ASSERT_TRUE(gr->obj_add(b));
		surface(9, 6)->set_text("Old Mill");
	}

	void expect_furnished() const
	{
		ASSERT_NE(surface(9, 7)->get_weg(road_wt), nullptr);
		EXPECT_EQ(surface(9, 7)->get_weg(road_wt)->get_pos(), koord3d(9, 7, surface(9, 7)->get_hoehe()));
		const obj_t *b = surface(8, 7)->suche_obj(obj_t::gebaeude);
		ASSERT_NE(b, nullptr);
		EXPECT_EQ(b->get_pos().get_2d(), koord(8, 7));
		ASSERT_NE(surface(9, 6)->get_text(), nullptr);
		EXPECT_STREQ(surface(9, 6)->get_text(), "Old Mill");
	}

	/// Every square has exactly one surface ground at its own position, matching the grid's lowest corner.
	void expect_whole_map() const
	{
		for (sint16 y = 0; y < world->get_size_y(); y++) {
			for (sint16 x = 0; x < world->get_size_x(); x++) {
				const grund_t *gr = surface(x, y);
				ASSERT_NE(gr, nullptr) << x << "," << y;
				EXPECT_EQ(gr->get_pos().get_2d(), koord(x, y));
				if (!gr->is_water()) {
					EXPECT_EQ(gr->get_hoehe(), world->min_hgt(koord(x, y))) << x << "," << y;
				}
			}
		}
	}

	desc_factory_t descs;
};

TEST_F(EnlargeMapTest, OldSquaresKeepTheirObjectsAndTheNewAreaIsLand)
{
	furnish();
	const struct {
		sint16 w, h;
	} sizes[] = {{10, 8}, {14, 8}, {14, 12}, {20, 20}};
	for (const auto &[w, h] : sizes) {
		SCOPED_TRACE(testing::Message() << w << " x " << h);
		const uint8 counter = world->get_schedule_counter();
		enlarge(w, h);
		EXPECT_EQ(world->get_size(), koord(w, h));
		EXPECT_EQ(world->get_settings().size_x, w);
		EXPECT_EQ(world->get_settings().size_y, h);
		EXPECT_EQ(world->get_schedule_counter(), uint8(counter + 1));
		expect_furnished();
		expect_whole_map();
		const grund_t *far = surface(sint16(w - 1), sint16(h - 1));
		EXPECT_FALSE(far->is_water());
		EXPECT_EQ(far->get_hoehe(), world->get_groundwater() + 1);
		EXPECT_EQ(far->get_grund_hang(), slope_t::flat);
	}
	// A smaller size gives no squares up.
	enlarge(5, 5);
	EXPECT_EQ(world->get_size(), koord(20, 20));
	expect_furnished();
}

TEST_F(EnlargeMapTest, NewHeightsJoinTheOldEdge)
{
	// A bank along the old right and bottom edges: the old edge tiles rise one step to their outer corners.
	for (sint16 y = 0; y <= 8; y++) {
		world->set_grid_hgt(koord(10, y), 1);
	}
	for (sint16 x = 0; x <= 10; x++) {
		world->set_grid_hgt(koord(x, 8), 1);
	}
	for (sint16 y = 0; y < 8; y++) {
		for (sint16 x = 0; x < 10; x++) {
			world->create_ground_from_grid(koord(x, y));
		}
	}
	ASSERT_EQ(surface(9, 3)->get_grund_hang(), slope_t::rising_east);
	ASSERT_EQ(world->get_groundwater() + 1, 0);
	enlarge(13, 11);
	expect_whole_map();
	// The first new grid column and row lie at the height of the old outer corners, then fall to the plain.
	for (sint16 y = 0; y < 8; y++) {
		EXPECT_EQ(world->get_grid_hgt(koord(11, y)), 1) << y;
	}
	for (sint16 y = 0; y < 7; y++) {
		EXPECT_EQ(surface(10, y)->get_grund_hang(), slope_t::flat) << y;
		EXPECT_EQ(surface(10, y)->get_hoehe(), 1) << y;
		EXPECT_EQ(surface(11, y)->get_grund_hang(), slope_t::northwest + slope_t::southwest) << y;
	}
	for (sint16 x = 0; x < 10; x++) {
		EXPECT_EQ(world->get_grid_hgt(koord(x, 9)), 1) << x;
		EXPECT_EQ(world->get_grid_hgt(koord(x, 10)), 0) << x;
	}
	EXPECT_EQ(world->get_grid_hgt(koord(11, 9)), 1) << "the old corner tile's south-east corner";
	EXPECT_EQ(world->get_grid_hgt(koord(12, 3)), 0);
	EXPECT_EQ(world->get_maximum_height(), 1);
}

TEST_F(EnlargeMapTest, ClimatesAndTransitionsOfTheMarginAreRecomputed)
{
	// A pond at the old bottom edge, too large for the beach to fill: after enlarging, the land south of it meets
	// water on its north corners.
	for (sint16 y = 4; y <= 8; y++) {
		for (sint16 x = 1; x <= 8; x++) {
			world->set_grid_hgt(koord(x, y), world->get_groundwater());
		}
	}
	for (sint16 y = 3; y < 8; y++) {
		for (sint16 x = 0; x < 10; x++) {
			world->create_ground_from_grid(koord(x, y));
		}
	}
	ASSERT_TRUE(surface(3, 7)->is_water());
	enlarge(10, 10);
	EXPECT_EQ(world->access(koord(3, 7))->get_climate(), water_climate);
	const planquadrat_t *below = world->access(koord(4, 8));
	EXPECT_NE(below->get_climate(), water_climate);
	EXPECT_NE(below->get_climate_data() & 0xF8, 0) << "water meets the new tile";
	EXPECT_EQ(world->access(koord(8, 9))->get_climate_data() & 0xF8, 0);
}

TEST_F(EnlargeMapTest, StationsNearTheOldEdgeServeTheNewSquaresInReach)
{
	const halthandle_t east = haltestelle_t::create(nullptr, haltestelle_t::busstop);
	east->add_grund(surface(9, 2));
	const halthandle_t south = haltestelle_t::create(nullptr, haltestelle_t::busstop);
	south->add_grund(surface(2, 7));
	const halthandle_t inland = haltestelle_t::create(nullptr, haltestelle_t::busstop);
	inland->add_grund(surface(4, 3));
	const auto serves = [&](sint16 x, sint16 y, halthandle_t halt) {
		return world->access(koord(x, y))->is_connected(halt);
	};
	// Only wider: only the strip along the old right edge reaches out.
	enlarge(14, 8);
	for (sint16 y = 0; y < 8; y++) {
		for (sint16 x = 10; x < 14; x++) {
			EXPECT_EQ(serves(x, y, east), x <= 11 && y <= 4) << x << "," << y;
			EXPECT_FALSE(serves(x, y, inland));
		}
	}
	EXPECT_FALSE(serves(2, 7, east));
	// Then only higher: the strip along the old bottom edge.
	enlarge(14, 12);
	for (sint16 y = 8; y < 12; y++) {
		for (sint16 x = 0; x < 14; x++) {
			EXPECT_EQ(serves(x, y, south), x <= 4 && y <= 9) << x << "," << y;
			EXPECT_FALSE(serves(x, y, east));
			EXPECT_FALSE(serves(x, y, inland));
		}
	}
}

TEST_F(EnlargeMapTest, AnEnlargedMapSurvivesSavingAndLoading)
{
	furnish();
	enlarge(15, 13);
	temp_dir_t dir;
	const std::string name = dir.path("grown.sve");
	ASSERT_TRUE(world->save(name.c_str(), false, SAVEGAME_VERSION, true));
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 4;
	world->init(&sets, flat_grid(sets).data());
	ASSERT_TRUE(world->load(name.c_str()));
	EXPECT_EQ(world->get_size(), koord(15, 13));
	expect_furnished();
	expect_whole_map();
	EXPECT_EQ(surface(14, 12)->get_hoehe(), world->get_groundwater() + 1);
}

TEST_F(EnlargeMapTest, ARotatedMapGrowsAtItsCurrentEdges)
{
	furnish();
	world->rotate90();
	// (9, 7) of the 10 x 8 map lies at (0, 9) of the rotated 8 x 10 one.
	ASSERT_EQ(world->get_size(), koord(8, 10));
	ASSERT_STREQ(surface(1, 9)->get_text(), "Old Mill");
	const sint16 origin_y = world->get_settings().origin_y;
	enlarge(11, 12);
	EXPECT_EQ(world->get_size(), koord(11, 12));
	EXPECT_NE(surface(0, 9)->get_weg(road_wt), nullptr);
	EXPECT_NE(surface(0, 8)->suche_obj(obj_t::gebaeude), nullptr);
	EXPECT_STREQ(surface(1, 9)->get_text(), "Old Mill");
	EXPECT_EQ(world->get_settings().rotation, 1);
	EXPECT_EQ(world->get_settings().origin_y, origin_y + 10 - 12);
	expect_whole_map();
}

} // namespace

TEST(NewMapHeights, AHeightFieldGivesTheTileHeightsPlusOneWithTheLastColumnAndRowRepeated)
{
	settings_t sets = env_t::default_settings;
	sets.size_x = 4;
	sets.size_y = 2;
	sets.heightfield = "hills.ppm";
	// Heights that need no smoothing, so that the grid shows them as they are.
	const sint8 heights[] = {-3, -3, -3, -2, //
	    -3, -3, -2, -2};
	karte_t world;
	world.init(&sets, heights);
	const sint8 expected[3][5] = {{-2, -2, -2, -1, -1}, {-2, -2, -1, -1, -1}, {-2, -2, -1, -1, -1}};
	for (sint16 y = 0; y <= 2; y++) {
		for (sint16 x = 0; x <= 4; x++) {
			EXPECT_EQ(world.get_grid_hgt(koord(x, y)), expected[y][x]) << x << "," << y;
		}
	}
	EXPECT_EQ(world.get_size(), koord(4, 2));
	EXPECT_TRUE(world.lookup_surface(koord(0, 1))->is_water()) << "all corners at or below the sea";
	EXPECT_FALSE(world.lookup_surface(koord(1, 0))->is_water());
	EXPECT_EQ(world.get_maximum_height(), -1) << "tile (3, 0) lies flat on corners of -1";
}

TEST(NewMapHeights, ASteepHeightFieldIsSmoothedUpwards)
{
	settings_t sets = env_t::default_settings;
	sets.size_x = 3;
	sets.size_y = 2;
	sets.heightfield = "hills.ppm";
	const sint8 heights[] = {-2, 0, 1, //
	    3, 2, -3};
	karte_t world;
	world.init(&sets, heights);
	const int step = ground_desc_t::double_grounds ? 2 : 1;
	for (sint16 y = 0; y <= 2; y++) {
		for (sint16 x = 0; x <= 3; x++) {
			const koord k(x, y);
			const sint16 given = sint16(heights[std::min<sint16>(x, 2) + std::min<sint16>(y, 1) * 3] + 1);
			EXPECT_GE(world.get_grid_hgt(k), given) << k.get_str();
			for (const koord &n : koord::neighbours) {
				if (world.is_within_grid(k + n)) {
					EXPECT_LE(std::abs(world.get_grid_hgt(k) - world.get_grid_hgt(k + n)), step) << k.get_str();
				}
			}
		}
	}
	EXPECT_EQ(world.get_grid_hgt(koord(0, 1)), 4) << "the highest point stays";
}
