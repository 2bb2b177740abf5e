/*
 * Checks single ways on a small test world: which image they choose, how fast they may be used,
 * who may remove them, and what they count and cost. Most tests place a way with build(), change
 * its directions, surroundings or owner, and then read it back. Expected images are written as
 * image(list, index), the numbering of the descriptor factory. Where a neighbour, a climate or a
 * direction is changed after building, calc_image() has to be called before the image is read.
 */
#include <gmock/gmock.h>

#include "boden/wege/kanal.h"
#include "boden/wege/runway.h"
#include "obj/crossing.h"
#include "player/velplayer.h"
#include "velplan.h"
#include "ways/way_support.h"

using namespace testing;

namespace {

using img = desc_factory_t;

class WayTest : public way_world_test_t {};

TEST_F(WayTest, WaytypeNames)
{
	// The numbers are plain integers so that values between and beyond the named waytypes can be
	// asked too. 0, 4, 9, 15 and 17 have to give the fallback text.
	const std::pair<int, const char *> cases[] = {{1, "road"}, {2, "track"}, {3, "water"}, {4, "invalid waytype"},
	    {5, "monorail_track"}, {6, "maglev_track"}, {7, "tram_track"}, {8, "narrowgauge_track"},
	    {9, "invalid waytype"}, {15, "invalid waytype"}, {0, "invalid waytype"}, {16, "air"},
	    {17, "invalid waytype"}};
	for (const auto &[wt, name] : cases) {
		EXPECT_STREQ(weg_t::waytype_to_string(static_cast<waytype_t>(wt)), name) << wt;
	}
}

TEST_F(WayTest, FlatImagesFollowTheDirections)
{
	weg_t *w = build(3, 3, road, ribi_t::none);
	ASSERT_NE(w, nullptr);
	// Four direction bits give 16 combinations, from none (0) to all (15). The combination is
	// itself the index into the image list, so r = 5 expects entry 5 of list 2.
	for (ribi_t::ribi r = 0; r < 16; r++) {
		w->set_ribi_unmasked(r);
		w->calc_image();
		if (ribi_t::is_curve(r)) {
			// Bends may turn diagonal; without neighbours they stay flat.
			EXPECT_FALSE(w->is_diagonal());
		}
		EXPECT_EQ(w->get_image(), img::image(2, r)) << int(r);
		EXPECT_EQ(w->get_front_image(), IMG_EMPTY) << "no front images";
	}
}

TEST_F(WayTest, SlopeImagesByWaySlope)
{
	desc_factory_t::way_options_t four, eight;
	// With eight entries the slope list has images of its own for double heights. The hole removes
	// entry 5 of list 3, which belongs to slope 24.
	eight.slope = 8;
	eight.holes = {{3, 5}};
	const way_desc_t *short_list = descs.way("short", road_wt, 50, 0, four);
	const way_desc_t *long_list = descs.way("long", road_wt, 50, 0, eight);
	// The double slopes are twice the single ones: 8, 24, 56 and 72 against 4, 12, 28 and 36. In
	// the long list they take entries 4 to 7, in the short one they share entries 0 to 3. A hole
	// in the long list gives no image at all instead of the single height one.
	const struct {
		slope_t::type slope;
		const way_desc_t *desc;
		image_id expected;
	} cases[] = {
	    {4, short_list, img::image(3, 0)},
	    {12, short_list, img::image(3, 1)},
	    {28, short_list, img::image(3, 2)},
	    {36, short_list, img::image(3, 3)},
	    {8, short_list, img::image(3, 0)},  // double height falls back to single height
	    {72, short_list, img::image(3, 3)},
	    {8, long_list, img::image(3, 4)},
	    {24, long_list, IMG_EMPTY},          // missing, and the list is long enough to have it
	    {56, long_list, img::image(3, 6)},
	    {1, short_list, IMG_EMPTY},          // not a way slope
	};
	for (const auto &[slope, desc, expected] : cases) {
		// The slope has to be set before the way is built, because the image is read without
		// another calc_image().
		surface(2, 2)->set_grund_hang(slope);
		weg_t *w = build(2, 2, desc, ribi_t::northsouth);
		ASSERT_NE(w, nullptr);
		EXPECT_EQ(w->get_image(), expected) << int(slope) << " " << desc->get_name();
		// Clears the tile for the next row; build() returns null when its way does not end up on
		// the ground.
		surface(2, 2)->weg_entfernen(road_wt, false);
	}
}

TEST_F(WayTest, SnowTakesTheWinterLists)
{
	desc_factory_t::way_options_t with_seasons;
	with_seasons.seasons = true;
	with_seasons.front = true;
	const way_desc_t *winter = descs.way("winter road", road_wt, 50, 0, with_seasons);
	// The climates are set before building, so that the ways already know about the snow when
	// their first images are read.
	world->access(koord(1, 1))->set_climate(arctic_climate);
	world->access(koord(5, 5))->set_climate(temperate_climate);
	weg_t *cold = build(1, 1, winter, ribi_t::eastwest);
	weg_t *plain = build(5, 5, road, ribi_t::eastwest);
	ASSERT_TRUE(cold && plain);
	EXPECT_TRUE(cold->is_snow());
	// With seasons and front images switched on, snow moves the flat back image to list 6 and the
	// front image to list 12. The direction stays the index in both.
	EXPECT_EQ(cold->get_image(), img::image(6, ribi_t::eastwest));
	EXPECT_EQ(cold->get_front_image(), img::image(12, ribi_t::eastwest));
	// A descriptor without winter images shows its normal ones in snow.
	world->access(koord(5, 5))->set_climate(arctic_climate);
	plain->calc_image();
	EXPECT_TRUE(plain->is_snow());
	EXPECT_EQ(plain->get_image(), img::image(2, ribi_t::eastwest));
}

TEST_F(WayTest, ABendBecomesDiagonalByItsNeighbours)
{
	// (3,3) bends north-east; its east neighbour (4,3) bends south-west: a diagonal line.
	weg_t *bend = build(3, 3, road, ribi_t::northeast);
	build(4, 3, road, ribi_t::southwest);
	build(3, 2, road, ribi_t::south);
	// The bend was built before its neighbours, so its image has to be worked out again now that
	// they exist.
	bend->calc_image();
	EXPECT_TRUE(bend->is_diagonal());
	EXPECT_EQ(bend->get_image(), img::image(4, 0));

	// The north neighbour running exactly south-east (the bend turned clockwise) keeps it flat.
	surface(3, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::southeast);
	bend->calc_image();
	EXPECT_FALSE(bend->is_diagonal());
	EXPECT_EQ(bend->get_image(), img::image(2, ribi_t::northeast));
}

TEST_F(WayTest, SidewalkLimitsOnlyRoads)
{
	// The cast relies on weg_t::alloc() creating a strasse_t for road_wt.
	strasse_t *street = static_cast<strasse_t *>(build(1, 1, road, ribi_t::northsouth));
	street->set_gehweg(true);
	// The sidewalk caps the speed at 50 and never raises it: the 100 km/h road drops to 50, while
	// the lane below stays at its own 30.
	EXPECT_EQ(street->get_max_speed(), 50);
	street->set_desc(road);
	EXPECT_EQ(street->get_max_speed(), 50) << "set_desc keeps the sidewalk limit";

	const way_desc_t *slow = descs.way("lane", road_wt, 30);
	strasse_t *lane = static_cast<strasse_t *>(build(2, 1, slow, ribi_t::northsouth));
	lane->set_gehweg(true);
	EXPECT_EQ(lane->get_max_speed(), 30);

	weg_t *rail = build(3, 1, track, ribi_t::northsouth);
	rail->set_desc(track);
	EXPECT_EQ(rail->get_max_speed(), 160);
}

TEST_F(WayTest, RotationTurnsDirectionsAndMask)
{
	weg_t *w = build(1, 1, track, ribi_t::north | ribi_t::west);
	w->set_ribi_mask(ribi_t::west);
	w->rotate90();
	// A clockwise quarter turn makes west into north and north into east. The mask turns along
	// from west to north. get_ribi() leaves out the masked directions, so of north and east only
	// east remains.
	EXPECT_EQ(w->get_ribi_unmasked(), ribi_t::north | ribi_t::east);
	EXPECT_EQ(w->get_ribi_mask(), ribi_t::north);
	EXPECT_EQ(w->get_ribi(), ribi_t::east);
}

TEST_F(WayTest, ThePublicWayIsDeletableByAnyone)
{
	weg_t *w = build(1, 1, road, ribi_t::northsouth);
	w->set_owner_nr(player_t::PUBLIC_PLAYER_NR);
	// A null result means that nothing speaks against removal; otherwise the reason comes back as
	// text. The null argument asks on behalf of no player at all.
	EXPECT_EQ(w->is_deletable(nullptr), nullptr);
	w->set_owner_nr(3);
	EXPECT_NE(w->is_deletable(nullptr), nullptr);
}

TEST_F(WayTest, TheListOfAllWaysFollowsCreationAndDeletion)
{
	// Other ways may already be listed, so the sizes are compared with this starting count.
	const size_t before = weg_t::get_alle_wege().size();
	std::vector<weg_t *> made;
	for (sint16 x = 0; x < 6; x++) {
		made.push_back(build(x, 4, road, ribi_t::eastwest));
	}
	EXPECT_EQ(weg_t::get_alle_wege().size(), before + 6);
	// Out of order, so that the last entry moves into the gaps.
	for (sint16 x : {2, 0, 5, 3}) {
		// Removal destroys the way, so the pointers kept in made for these four columns dangle
		// afterwards. Only entries 1 and 4 may still be used.
		surface(x, 4)->weg_entfernen(road_wt, false);
	}
	const auto &all = weg_t::get_alle_wege();
	EXPECT_EQ(all.size(), before + 2);
	EXPECT_THAT(all, Contains(made[1]));
	EXPECT_THAT(all, Contains(made[4]));
}

TEST_F(WayTest, NewMonthRollsTheCounts)
{
	strasse_t *street = static_cast<strasse_t *>(build(1, 1, road, ribi_t::northsouth));
	// The direction selects the axis that is counted along with the total: north goes to axis 0
	// and east to axis 1.
	street->book(5, way_stat_goods, ribi_t::north);
	street->book(2, way_stat_convoys, ribi_t::east);
	street->new_month();
	EXPECT_EQ(street->get_statistics(WAY_STAT_LAST_MONTH, way_stat_goods), 5);
	EXPECT_EQ(street->get_statistics(WAY_STAT_THIS_MONTH, way_stat_goods), 0);
	EXPECT_EQ(street->get_axis_statistics(WAY_STAT_LAST_MONTH, way_stat_goods, 0), 5);
	EXPECT_EQ(street->get_axis_statistics(WAY_STAT_LAST_MONTH, way_stat_convoys, 1), 2);
}

TEST_F(WayTest, BuildingBooksMaintenanceAndDestructionTakesItOff)
{
	player_t *player = world->get_player(0);
	ASSERT_NE(player, nullptr);
	// Adding 0 changes nothing and returns the current sum, which makes this call a way to read
	// the maintenance.
	const sint32 before = player->add_maintenance(0, road_wt);
	build(1, 1, road, ribi_t::northsouth, player);
	EXPECT_EQ(player->add_maintenance(0, road_wt), before + road->maintenance);
	surface(1, 1)->weg_entfernen(road_wt, false);
	EXPECT_EQ(player->add_maintenance(0, road_wt), before);
}

} // namespace
