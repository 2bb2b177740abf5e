/*
 * Checks what a ground does with the ways on it: finding them by type, adding and removing them,
 * limiting their speed at a crossing, and stepping to the neighbour that a way leads to. build()
 * places ways on the tiles of a small world, and the tests then ask the ground, since the ways,
 * the crossing and the ground's flags have to change together.
 */
#include <gmock/gmock.h>

#include "obj/crossing.h"
#include "velplan.h"
#include "ways/way_support.h"

using namespace testing;

namespace {

class GroundWaysTest : public way_world_test_t {};

TEST_F(GroundWaysTest, WayLookupByType)
{
	weg_t *street = build(2, 2, road, ribi_t::eastwest);
	weg_t *rail = build(2, 2, track, ribi_t::northsouth);
	grund_t *gr = surface(2, 2);
	// any_wt finds the first way, here the road that was built first.
	const std::pair<waytype_t, weg_t *> cases[] = {{road_wt, street}, {track_wt, rail}, {any_wt, street},
	    {water_wt, nullptr}, {air_wt, nullptr}};
	for (const auto &[wt, expected] : cases) {
		EXPECT_EQ(gr->get_weg(wt), expected) << wt;
	}
	EXPECT_EQ(gr->get_weg(ignore_wt), nullptr);
	EXPECT_EQ(gr->get_weg_ribi_unmasked(track_wt), ribi_t::northsouth);
	EXPECT_EQ(gr->get_weg_ribi(water_wt), ribi_t::none);
}

TEST_F(GroundWaysTest, ASecondWayOfTheSameTypeIsRefused)
{
	build(2, 2, road, ribi_t::eastwest);
	const uint8 count = surface(2, 2)->get_objlist().get_top();
	EXPECT_EQ(build(2, 2, road, ribi_t::northsouth), nullptr);
	EXPECT_EQ(surface(2, 2)->get_objlist().get_top(), count);
	EXPECT_EQ(surface(2, 2)->get_weg_ribi_unmasked(road_wt), ribi_t::eastwest);
}

TEST_F(GroundWaysTest, CrossingWaysGetOneCrossingButTramNone)
{
	build(2, 2, road, ribi_t::eastwest);
	build(2, 2, track, ribi_t::northsouth);
	grund_t *gr = surface(2, 2);
	ASSERT_EQ(gr->get_objlist().get_top(), 3);
	// Index 2 comes after the road and the track. The cast itself checks nothing, so the type is
	// asserted before the crossing's own methods are used.
	auto *cr = static_cast<crossing_t *>(gr->obj_bei(2));
	ASSERT_EQ(cr->get_typ(), obj_t::crossing);
	EXPECT_EQ(cr->get_north_south(), 1) << "the track runs north-south";
	ASSERT_NE(cr->get_logic(), nullptr);
	EXPECT_EQ(cr->get_logic()->get_state(), crossing_logic_t::crossing_open);
	// The crossing limits both ways.
	EXPECT_EQ(gr->get_weg(road_wt)->get_max_speed(), 80);
	// On their own the road allows 100 and the track 160; the crossing lowers them to 80 and 120,
	// and the ground reports the lower.
	EXPECT_EQ(gr->get_weg(track_wt)->get_max_speed(), 120);
	EXPECT_TRUE(gr->get_weg(road_wt)->is_crossing());
	EXPECT_EQ(gr->get_max_speed(), 80);

	build(4, 4, road, ribi_t::eastwest);
	build(4, 4, tram, ribi_t::eastwest);
	EXPECT_EQ(surface(4, 4)->get_objlist().get_top(), 2);
	EXPECT_EQ(surface(4, 4)->suche_obj(obj_t::crossing), nullptr);
	EXPECT_EQ(surface(4, 4)->get_weg(track_wt)->get_max_speed(), 60) << "a tram track is not slowed by the road";

	// The ground of a crossing is named as one, a road with a tram track after its road.
	EXPECT_STREQ(gr->get_name(), "Kreuzung");
	EXPECT_STREQ(surface(4, 4)->get_name(), surface(4, 4)->get_weg(road_wt)->get_name());
}

TEST_F(GroundWaysTest, RemovingTheRoadOfACrossingRestoresTheTrack)
{
	build(2, 2, road, ribi_t::eastwest);
	weg_t *rail = build(2, 2, track, ribi_t::northsouth);
	grund_t *gr = surface(2, 2);
	EXPECT_EQ(gr->weg_entfernen(road_wt, false), road->get_price());
	// The track moves up into the road's place, so from here on it is the first way and the flag
	// of the second is cleared.
	EXPECT_EQ(gr->obj_bei(0), rail);
	EXPECT_TRUE(gr->get_flag(grund_t::has_way1));
	EXPECT_FALSE(gr->get_flag(grund_t::has_way2));
	EXPECT_EQ(gr->suche_obj(obj_t::crossing), nullptr);
	EXPECT_EQ(rail->get_max_speed(), 160);
	EXPECT_FALSE(rail->is_crossing());
	EXPECT_EQ(gr->weg_entfernen(road_wt, false), 0) << "no road left";
}

TEST_F(GroundWaysTest, NeighboursAcrossFlatGroundAndSlopes)
{
	// Flat at the same height: the fast case.
	build(1, 1, road, ribi_t::east);
	build(2, 1, road, ribi_t::west);
	grund_t *to = nullptr;
	ASSERT_TRUE(surface(1, 1)->get_neighbour(to, road_wt, ribi_t::east));
	EXPECT_EQ(to, surface(2, 1));
	EXPECT_FALSE(surface(1, 1)->get_neighbour(to, road_wt, ribi_t::west)) << "no way that way";
	EXPECT_FALSE(surface(2, 1)->get_neighbour(to, track_wt, ribi_t::west));

	// A ground rising to the north connects north to a neighbour one level up.
	const sint8 z = surface(4, 4)->get_hoehe();
	surface(4, 4)->set_grund_hang(slope_t::rising_north);
	grund_t *upper = surface(4, 3);
	// The slope at (4, 4) lifts its north edge by one level, so the flat neighbour has to stand at
	// z + 1 for the edges to meet.
	upper->set_hoehe(z + 1);
	build(4, 4, road, ribi_t::northsouth);
	build(4, 3, road, ribi_t::south);
	ASSERT_TRUE(surface(4, 4)->get_neighbour(to, road_wt, ribi_t::north));
	EXPECT_EQ(to, upper);
	ASSERT_TRUE(upper->get_neighbour(to, road_wt, ribi_t::south));
	EXPECT_EQ(to, surface(4, 4));
	// Any ground, no way needed; the map's edge ends it.
	EXPECT_TRUE(surface(0, 0)->get_neighbour(to, invalid_wt, ribi_t::south));
	// Row 0 is the northern edge, so north leads off the map.
	EXPECT_FALSE(surface(0, 0)->get_neighbour(to, invalid_wt, ribi_t::north));
}

TEST_F(GroundWaysTest, RemovingWithConnectionsCutsTheNeighbours)
{
	for (sint16 x = 1; x <= 3; x++) {
		// The end tiles point inwards and the middle one both ways, so the row is connected
		// without loose ends.
		build(x, 1, road, x == 1 ? ribi_t::east : x == 3 ? ribi_t::west : ribi_t::eastwest);
	}
	// true also takes the directions that pointed at this tile from the ways beside it. Tile 1 had
	// just east and tile 3 just west, so none is left on either.
	surface(2, 1)->weg_entfernen(road_wt, true);
	EXPECT_EQ(surface(1, 1)->get_weg_ribi_unmasked(road_wt), ribi_t::none);
	EXPECT_EQ(surface(3, 1)->get_weg_ribi_unmasked(road_wt), ribi_t::none);
	EXPECT_FALSE(surface(2, 1)->hat_wege());
}

TEST_F(GroundWaysTest, ExtendingAddsDirections)
{
	build(1, 1, road, ribi_t::east);
	EXPECT_TRUE(surface(1, 1)->weg_erweitern(road_wt, ribi_t::south));
	// Directions are bits: east joined with south reads as southeast, and the old one is kept.
	EXPECT_EQ(surface(1, 1)->get_weg_ribi_unmasked(road_wt), ribi_t::southeast);
	EXPECT_FALSE(surface(1, 1)->weg_erweitern(track_wt, ribi_t::south));
}

TEST_F(GroundWaysTest, ClearingAWayKeepsTheAskedDirections)
{
	player_t *player = world->get_player(0);
	build(2, 2, road, ribi_t::eastwest);
	build(2, 2, track, ribi_t::northsouth);
	grund_t *gr = surface(2, 2);
	// The directions passed are those to keep: west leaves half of the road, and none removes it
	// together with the crossing, while the track stays.
	EXPECT_TRUE(gr->remove_everything_from_way(player, road_wt, ribi_t::west));
	EXPECT_EQ(gr->get_weg_ribi_unmasked(road_wt), ribi_t::west);
	EXPECT_TRUE(gr->remove_everything_from_way(player, road_wt, ribi_t::none));
	EXPECT_EQ(gr->get_weg(road_wt), nullptr);
	EXPECT_EQ(gr->suche_obj(obj_t::crossing), nullptr);
	EXPECT_NE(gr->get_weg(track_wt), nullptr);
	EXPECT_TRUE(gr->remove_everything_from_way(player, air_wt, ribi_t::none)) << "no such way: nothing to do";
}

} // namespace
