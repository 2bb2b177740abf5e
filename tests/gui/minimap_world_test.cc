// The minimap as the world changes under it: ways and stations repaint their own tiles, the colour modes of ways,
// and the segments of a schedule.
#include <gtest/gtest.h>

#include "boden/boden.h"
#include "boden/grund.h"
#include "boden/monorailboden.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "display/velcolor.h"
#include "display/velgraph16_internal.h"
#include "gui/minimap.h"
#include "player/velplayer.h"
#include "velconvoi.h"
#include "velhalt.h"
#include "ways/way_support.h"

namespace {

// Fixture that gives each test a 16 by 12 world and the shared minimap in MAP_TOWN mode, painted
// once in full. A test that reads at() without calling cache() again checks the repaint made by
// the change itself; a call to cache() in between checks a full paint instead.
class minimap_world_test_t : public way_world_test_t {
protected:
	minimap_world_test_t() : way_world_test_t(16, 12)
	{
		// The palette behind the colour indices, without a screen.
		init_colors();
		map = minimap_t::get_instance();
		map->init();
		map->set_display_mode(minimap_t::MAP_TOWN);
		cache();
	}
	~minimap_world_test_t() override
	{
		// The minimap instance outlives the test, so selection, mode and visibility are put back
		// here. This body runs before the base class is torn down, so the world still exists while
		// the convoy is deselected.
		minimap_t::is_visible = false;
		map->set_selected_cnv(convoihandle_t());
		map->set_display_mode(minimap_t::MAP_TOWN);
	}

	// Paints the whole map afresh. The size is calculated first because set_wanted takes
	// get_size() as the wanted area, and calc_map then fills the cache for that area.
	void cache()
	{
		map->calc_map_size();
		map->set_wanted(scr_coord(0, 0), map->get_size());
		map->calc_map();
	}

	// Reads the cache row by row: in a cache 16 wide, (3, 2) is entry 2 * 16 + 3 = 35. Tests pass
	// tile coordinates, which works at one pixel for each tile, and both must lie inside the
	// cache.
	PIXVAL at(sint16 x, sint16 y) const
	{
		return map->get_pixel_cache()[size_t(y) * size_t(map->get_cache_size().w) + size_t(x)];
	}

	// Colour of untouched ground, which lies one level above the groundwater in this world.
	PIXVAL land() const { return minimap_t::calc_height_color(sint16(world->get_groundwater() + 1), world->get_groundwater()); }

	minimap_t *map = nullptr;
};

} // namespace

TEST_F(minimap_world_test_t, building_and_removing_ways_repaints_only_their_tiles)
{
	// If road and land had the same colour, the count below would miss the road.
	ASSERT_NE(color_idx_to_rgb(208), land());
	build(3, 2, road, ribi_t::eastwest);
	build(4, 2, track, ribi_t::eastwest);
	build(5, 2, canal, ribi_t::eastwest);
	const struct {
		sint16 x;
		int index;
	} cases[] = {{3, 208}, {4, 185}, {5, 147}};
	for (const auto &[x, index] : cases) {
		EXPECT_EQ(at(x, 2), color_idx_to_rgb(PIXVAL(index))) << x;
	}
	// Counts over the whole map, so a repaint that spilled onto a neighbouring tile would give
	// more than 3.
	int changed = 0;
	for (sint16 y = 0; y < 12; y++) {
		for (sint16 x = 0; x < 16; x++) {
			changed += at(x, y) != land();
		}
	}
	EXPECT_EQ(changed, 3);
	surface(3, 2)->weg_entfernen(road_wt, true);
	EXPECT_EQ(at(3, 2), land());
}

TEST_F(minimap_world_test_t, raised_lowered_and_replaced_land_repaints_its_pixel)
{
	const sint8 water = world->get_groundwater();
	const PIXVAL higher = minimap_t::calc_height_color(sint16(water + 2), water);
	ASSERT_NE(higher, land());
	// The four grid corners of tile (4, 4). Raising all of them by one keeps the tile flat and
	// takes it from water + 1 to water + 2.
	const koord corners[] = {{4, 4}, {5, 4}, {4, 5}, {5, 5}};
	const char *err = nullptr;
	for (const koord k : corners) {
		ASSERT_GT(world->grid_raise(world->get_player(0), k, err), 0) << k.x << "," << k.y;
	}
	ASSERT_EQ(surface(4, 4)->get_hoehe(), water + 2);
	EXPECT_EQ(at(4, 4), higher) << "raised";
	for (const koord k : corners) {
		ASSERT_GT(world->grid_lower(world->get_player(0), k, err), 0) << k.x << "," << k.y;
	}
	// Lowered land may end as a pond: the pixel is what painting the whole map again gives.
	const PIXVAL lowered = at(4, 4);
	EXPECT_NE(lowered, higher) << "lowered";
	cache();
	EXPECT_EQ(lowered, at(4, 4)) << "lowered";
	world->access(koord(8, 8))->kartenboden_setzen(new boden_t(koord3d(8, 8, sint8(water + 2)), slope_t::flat));
	EXPECT_EQ(at(8, 8), higher) << "replaced";
	world->access(koord(10, 8))->boden_hinzufuegen(new monorailboden_t(koord3d(10, 8, sint8(water + 3)), slope_t::flat));
	EXPECT_EQ(at(10, 8), color_idx_to_rgb(155)) << "an elevated ground added";
}

TEST_F(minimap_world_test_t, a_new_station_tile_shows_the_station_colour)
{
	const halthandle_t halt = haltestelle_t::create(koord(6, 6), world->get_player(0));
	surface(6, 6)->set_halt(halt);
	EXPECT_EQ(at(6, 6), color_idx_to_rgb(131));
	// The tile lets go of the halt before the halt is destroyed.
	surface(6, 6)->set_halt(halthandle_t());
	EXPECT_EQ(at(6, 6), land());
	haltestelle_t::destroy(halt);
}

TEST_F(minimap_world_test_t, tracks_and_speed_modes_colour_the_ways)
{
	build(2, 3, track, ribi_t::eastwest);
	build(3, 3, road, ribi_t::eastwest);
	map->set_display_mode(minimap_t::MAP_TRACKS);
	cache();
	EXPECT_EQ(at(2, 3), color_idx_to_rgb(215)) << "track without wire";
	EXPECT_EQ(at(3, 3), color_idx_to_rgb(208)) << "a road keeps its ground colour";
	map->set_display_mode(minimap_t::MAX_SPEEDLIMIT);
	cache();
	// 160 km/h * 10 / 451 = 3, 100 km/h gives 2.
	EXPECT_EQ(at(2, 3), color_idx_to_rgb(minimap_t::severity_color[3]));
	EXPECT_EQ(at(3, 3), color_idx_to_rgb(minimap_t::severity_color[2]));
}

TEST_F(minimap_world_test_t, a_schedule_of_three_points_gives_three_segments_ordered_by_x)
{
	for (sint16 x : {2, 9, 5}) {
		build(x, 4, road, ribi_t::eastwest);
	}
	convoi_t *cnv = new convoi_t(world->get_player(0));
	auto *schedule = new truck_schedule_t();
	for (sint16 x : {2, 9, 5}) {
		ASSERT_TRUE(schedule->append(surface(x, 4)));
	}
	ASSERT_TRUE(cnv->set_schedule(schedule));
	map->set_selected_cnv(cnv->self_handle());
	const auto &segments = map->get_segments();
	ASSERT_EQ(segments.size(), 3u) << "the loop is closed";
	// The loop runs 2 to 9, 9 to 5 and 5 back to 2. With the smaller x put first these are (2, 9),
	// (5, 9) and (2, 5), and sorting by from and then to gives the order here.
	const struct {
		koord from, to;
	} expected[] = {{koord(2, 4), koord(5, 4)}, {koord(2, 4), koord(9, 4)}, {koord(5, 4), koord(9, 4)}};
	for (size_t i = 0; i < 3; i++) {
		EXPECT_EQ(segments[i].from, expected[i].from) << i;
		EXPECT_EQ(segments[i].to, expected[i].to) << i;
		EXPECT_EQ(segments[i].colour, 8) << "the first schedule's colour";
		EXPECT_EQ(segments[i].waytype, road_wt);
	}
	// Deselecting must clear the segments, and it comes before destroy() so that the minimap no
	// longer has the convoy selected.
	map->set_selected_cnv(convoihandle_t());
	EXPECT_TRUE(map->get_segments().empty());
	cnv->destroy();
}
