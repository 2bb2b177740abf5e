/*
 * Checks overhead lines on ways: how they electrify and limit the way, join with neighbouring
 * lines, replace each other and disappear. The fixture lays a short track, and the tests place
 * lines on it through extend_wayobj(), which creates a line or changes the one already there. Its
 * last argument tells whether a faster existing line is kept. Lines are looked up on their tile
 * again after each step, because a step may remove them.
 */
#include <gmock/gmock.h>

#include "obj/wayobj.h"
#include "player/velplayer.h"
#include "ways/way_support.h"

using namespace testing;

namespace {

class WayObjectTest : public way_world_test_t {
protected:
	WayObjectTest()
	{
		// The speeds lie on both sides of the 160 of the track: the slow line lowers the limit of
		// its way, the fast one does not.
		slow_line = descs.way_obj("slow catenary", track_wt, 100);
		fast_line = descs.way_obj("fast catenary", track_wt, 200);
		for (sint16 x = 2; x <= 4; x++) {
			// Three connected tiles from (2, 3) to (4, 3), with the outer two pointing inwards
			// only.
			build(x, 3, track, x == 2 ? ribi_t::east : x == 4 ? ribi_t::west : ribi_t::eastwest);
		}
		player = world->get_player(0);
	}
	koord3d at(sint16 x, sint16 y) const { return surface(x, y)->get_pos(); }
	// Gives null when the tile has no line, which the tests use to see that one is gone.
	wayobj_t *line_at(sint16 x, sint16 y) const { return surface(x, y)->get_wayobj(track_wt); }

	way_obj_desc_t *slow_line, *fast_line;
	player_t *player;
};

TEST_F(WayObjectTest, AnOverheadLineElectrifiesAndLimitsItsWay)
{
	wayobj_t::extend_wayobj(at(3, 3), player, ribi_t::eastwest, slow_line, false);
	weg_t *way = surface(3, 3)->get_weg(track_wt);
	ASSERT_NE(line_at(3, 3), nullptr);
	EXPECT_TRUE(way->is_electrified());
	EXPECT_EQ(way->get_max_speed(), 100);
	EXPECT_EQ(line_at(3, 3)->get_image(), desc_factory_t::image(3, ribi_t::eastwest)) << "the flat back image";
	EXPECT_EQ(line_at(3, 3)->get_front_image(), desc_factory_t::image(2, ribi_t::eastwest));
	// Deleting the object is enough to undo its effects: the way loses its electrification and
	// returns to the 160 of its descriptor.
	delete line_at(3, 3);
	EXPECT_FALSE(way->is_electrified());
	EXPECT_EQ(way->get_max_speed(), 160);
}

TEST_F(WayObjectTest, ExtendingJoinsTheNeighbours)
{
	wayobj_t::extend_wayobj(at(2, 3), player, ribi_t::east, slow_line, false);
	wayobj_t::extend_wayobj(at(3, 3), player, ribi_t::west, slow_line, false);
	EXPECT_EQ(line_at(2, 3)->get_dir(), ribi_t::east);
	EXPECT_EQ(line_at(3, 3)->get_dir(), ribi_t::west);
	// No direction is asked for here. The new line takes west from the track and the line next to
	// it, and that neighbour gains east in return, so (3, 3) goes from west to both directions.
	wayobj_t::extend_wayobj(at(4, 3), player, ribi_t::none, slow_line, false);
	EXPECT_EQ(line_at(4, 3)->get_dir(), ribi_t::west);
	EXPECT_EQ(line_at(3, 3)->get_dir(), ribi_t::eastwest);
	// Removing the middle cuts both neighbours.
	delete line_at(3, 3);
	EXPECT_EQ(line_at(2, 3)->get_dir(), ribi_t::none);
	EXPECT_EQ(line_at(4, 3)->get_dir(), ribi_t::none);
}

TEST_F(WayObjectTest, AFasterLineStaysWhenAskedToKeepIt)
{
	wayobj_t::extend_wayobj(at(3, 3), player, ribi_t::east, fast_line, false);
	// With true as the last argument the slower descriptor is ignored, but the requested direction
	// is still added: east and west together.
	wayobj_t::extend_wayobj(at(3, 3), player, ribi_t::west, slow_line, true);
	EXPECT_EQ(line_at(3, 3)->get_desc(), fast_line);
	EXPECT_EQ(line_at(3, 3)->get_dir(), ribi_t::eastwest);
	// With false the slower line takes over although no direction is passed. The directions come
	// from the line it replaces, and the limit of the way falls to 100.
	wayobj_t::extend_wayobj(at(3, 3), player, ribi_t::none, slow_line, false);
	EXPECT_EQ(line_at(3, 3)->get_desc(), slow_line) << "replaced";
	EXPECT_EQ(line_at(3, 3)->get_dir(), ribi_t::eastwest) << "keeping the old directions";
	EXPECT_EQ(surface(3, 3)->get_weg(track_wt)->get_max_speed(), 100);
}

TEST_F(WayObjectTest, ALineOfAnotherCompanyIsOnlyWidened)
{
	wayobj_t::extend_wayobj(at(3, 3), world->get_public_player(), ribi_t::east, slow_line, false);
	// The existing line belongs to the public player, so another player's faster line does not
	// replace it. Descriptor and owner stay, and only the west direction is added.
	wayobj_t::extend_wayobj(at(3, 3), player, ribi_t::west, fast_line, false);
	EXPECT_EQ(line_at(3, 3)->get_desc(), slow_line);
	EXPECT_EQ(line_at(3, 3)->get_owner_nr(), player_t::PUBLIC_PLAYER_NR);
	EXPECT_EQ(line_at(3, 3)->get_dir(), ribi_t::eastwest);
}

TEST_F(WayObjectTest, ALineWithoutItsWayGoesAtTheNextSeasonCheck)
{
	wayobj_t::extend_wayobj(at(3, 3), player, ribi_t::eastwest, slow_line, false);
	// Removing the way leaves its line on the tile for the moment.
	surface(3, 3)->weg_entfernen(track_wt, false);
	wayobj_t *orphan = line_at(3, 3);
	ASSERT_NE(orphan, nullptr);
	orphan->calc_image();
	EXPECT_NE(line_at(3, 3), nullptr) << "not deleted while images are computed";
	// The season check is the step that deletes the line. After it orphan dangles, so the tile is
	// asked again instead.
	surface(3, 3)->get_objlist().check_season(false);
	EXPECT_EQ(line_at(3, 3), nullptr);
}

} // namespace

namespace {

TEST_F(WayObjectTest, ExtendingTheWayExtendsItsLine)
{
	// This track points north, but the one at (3, 3) runs only east and west. The connection is
	// therefore missing on one side, and the line placed here gets no direction.
	build(3, 4, track, ribi_t::north);
	wayobj_t::extend_wayobj(at(3, 3), player, ribi_t::eastwest, slow_line, false);
	wayobj_t::extend_wayobj(at(3, 4), player, ribi_t::none, slow_line, false);
	ASSERT_EQ(line_at(3, 4)->get_dir(), ribi_t::none) << "the track does not connect yet";
	// Opening the track to the south completes the connection. The lines on both tiles have to
	// follow without another extend_wayobj().
	ASSERT_TRUE(surface(3, 3)->weg_erweitern(track_wt, ribi_t::south));
	EXPECT_EQ(line_at(3, 3)->get_dir() & ribi_t::south, ribi_t::south);
	EXPECT_EQ(line_at(3, 4)->get_dir(), ribi_t::north);
}

TEST_F(WayObjectTest, ALineAlongAnyWayServesBothWaysOfItsGround)
{
	const way_obj_desc_t *any_line = descs.way_obj("any catenary", any_wt, 70);
	// Road and track share this tile, away from the track of the fixture. One runs north-south and
	// the other east-west, so their directions together make up all four.
	weg_t *street = build(6, 6, road, ribi_t::northsouth);
	weg_t *rail = build(6, 6, track, ribi_t::eastwest);
	ASSERT_TRUE(street && rail);
	wayobj_t::extend_wayobj(at(6, 6), player, ribi_t::all, any_line, false);
	wayobj_t *line = surface(6, 6)->get_wayobj(any_wt);
	ASSERT_NE(line, nullptr);
	EXPECT_EQ(line->get_dir(), ribi_t::all) << "the directions of both ways";
	for (const weg_t *w : {street, rail}) {
		EXPECT_TRUE(w->is_electrified()) << w->get_name();
		// The limit of 70 lies below both the 100 of the road and the 160 of the track, so it has
		// to show on each of them.
		EXPECT_EQ(w->get_max_speed(), 70) << w->get_name();
	}
	delete line;
	EXPECT_FALSE(street->is_electrified()) << "removal serves the first way";
}

} // namespace
