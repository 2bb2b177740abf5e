/*
 * Places tunnel portals on sloped ground and checks the images they choose, the limits and upkeep
 * they pass to their way, and what removing them books. A helper first swaps the surface for
 * tunnel ground of the wanted slope and then adds the portal to it. Calculating a portal's image
 * looks at the neighbours across the slope, and the resulting broad type and the slope together
 * select the picture. Speed and upkeep change only with finish_rd, after the way has been built,
 * and cleanup takes them back.
 */
#include <gmock/gmock.h>

#include "boden/tunnelboden.h"
#include "obj/tunnel.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "support/test_support.h"
#include "velplan.h"
#include "ways/way_support.h"

using namespace testing;

namespace {

class TunnelTest : public way_world_test_t {
protected:
	// The two kinds share way type and speed, so portals of one and the other differ for the broad
	// check only by their kind.
	TunnelTest()
	{
		road_tunnel = descs.tunnel("road tunnel", road_wt, 60);
		other_tunnel = descs.tunnel("other tunnel", road_wt, 60);
	}

	/// A portal rising north (the mouth opens south) on the surface of (x, y).
	tunnel_t *portal(sint16 x, sint16 y, const tunnel_desc_t *desc, slope_t::type slope = slope_t::rising_north)
	{
		// The position is read before the ground is replaced. The later call of surface must come
		// after the swap, so that the portal lands on the new tunnel ground.
		const koord3d pos = surface(x, y)->get_pos();
		world->access(koord(x, y))->kartenboden_setzen(new tunnelboden_t(pos, slope));
		auto *t = new tunnel_t(pos, world->get_player(0), desc);
		surface(x, y)->obj_add(t);
		return t;
	}

	tunnel_desc_t *road_tunnel, *other_tunnel;
};

TEST_F(TunnelTest, PortalsSideBySideBecomeBroad)
{
	tunnel_t *west = portal(2, 4, road_tunnel);
	tunnel_t *middle = portal(3, 4, road_tunnel);
	tunnel_t *east = portal(4, 4, road_tunnel);
	// Only the middle portal is recalculated here, yet the outer two are checked as well. A
	// neighbour to the east adds 1 and one to the west adds 2, so the middle has 3.
	middle->calc_image();
	const struct {
		tunnel_t *t;
		uint8 broad;
	} cases[] = {{west, 1}, {middle, 3}, {east, 2}};
	for (const auto &[t, broad] : cases) {
		EXPECT_EQ(t->get_broad_type(), broad);
		// Each broad type has a block of four images, one per direction. Rising north is the
		// first, so west, middle and east show images 4, 12 and 8.
		EXPECT_EQ(t->get_image(), desc_factory_t::image(2, broad * 4)) << "slope 36 is index 0";
		EXPECT_EQ(t->get_front_image(), desc_factory_t::image(3, broad * 4));
	}
}

TEST_F(TunnelTest, OtherKindsAndSlopesStaySingle)
{
	portal(2, 4, road_tunnel);
	tunnel_t *t = portal(3, 4, other_tunnel);
	// This neighbour differs from the middle portal in slope as well as in kind.
	portal(4, 4, road_tunnel, slope_t::rising_south);
	t->calc_image();
	EXPECT_EQ(t->get_broad_type(), 0);
	tunnel_t *east_facing = portal(6, 6, road_tunnel, slope_t::rising_east);
	east_facing->calc_image();
	EXPECT_EQ(east_facing->get_image(), desc_factory_t::image(2, 2));
	tunnel_t *odd = portal(6, 1, road_tunnel, slope_t::southwest);
	odd->calc_image();
	EXPECT_EQ(odd->get_image(), IMG_EMPTY) << "no portal image for a corner slope";
}

TEST_F(TunnelTest, ATunnelTakesOverItsWaysSpeedAndMaintenance)
{
	player_t *player = world->get_player(0);
	tunnel_t *t = portal(3, 3, road_tunnel);
	build(3, 3, road, ribi_t::northsouth, player);
	// Adding nothing returns the current total, which serves as a way to read it.
	const sint32 before = player->add_maintenance(0, road_wt);
	// The road now has the tunnel's 60 instead of its own 100, and the player pays the tunnel's
	// upkeep in place of the road's, not both.
	t->finish_rd();
	EXPECT_EQ(surface(3, 3)->get_weg(road_wt)->get_max_speed(), 60);
	EXPECT_EQ(player->add_maintenance(0, road_wt), before - road->maintenance + road_tunnel->maintenance);
	t->cleanup(player);
	EXPECT_EQ(surface(3, 3)->get_weg(road_wt)->get_max_speed(), 100);
	EXPECT_EQ(player->add_maintenance(0, road_wt), before);
	// cleanup has undone the bookings but the portal object still exists. A null result means no
	// objection: player 0 may remove a portal owned by the public player.
	t->set_owner_nr(player_t::PUBLIC_PLAYER_NR);
	EXPECT_EQ(t->is_deletable(world->get_player(0)), nullptr);
}

TEST_F(TunnelTest, PortalImagesByDirectionAndSlope)
{
	const struct {
		slope_t::type slope;
		int index; ///< -1 for no image
	} cases[] = {{slope_t::rising_north, 0}, {slope_t::rising_south, 1}, {slope_t::rising_east, 2},
	    {slope_t::rising_west, 3}, {2 * slope_t::rising_north, 0}, {2 * slope_t::rising_south, 1},
	    {2 * slope_t::rising_east, 2}, {2 * slope_t::rising_west, 3}, {slope_t::northeast, -1}, {slope_t::raised, -1}};
	sint16 x = 0;
	for (const auto &[slope, index] : cases) {
		// Every other tile, so that no two portals stand side by side.
		tunnel_t *t = portal(x % 8, x / 8 * 2, road_tunnel, slope);
		// The counter runs along rows of eight tiles and leaves every other row free: 10, for
		// instance, gives (2, 2).
		x += 2;
		t->calc_image();
		EXPECT_EQ(t->get_broad_type(), 0) << int(slope);
		EXPECT_EQ(t->get_image(), index < 0 ? IMG_EMPTY : desc_factory_t::image(2, index)) << int(slope);
		EXPECT_EQ(t->get_front_image(), index < 0 ? IMG_EMPTY : desc_factory_t::image(3, index)) << int(slope);
	}
	log_capture_t log;
	tunnel_t *flat = portal(1, 7, road_tunnel, slope_t::flat);
	flat->calc_image();
	EXPECT_EQ(flat->get_image(), IMG_EMPTY);
	EXPECT_THAT(log.text(), HasSubstr("hang=0"));
}

TEST_F(TunnelTest, BroadPortalsLineUpAcrossTheSlope)
{
	// Rising east: the portals of one broad mouth stand north and south of each other.
	tunnel_t *north = portal(4, 2, road_tunnel, slope_t::rising_east);
	tunnel_t *middle = portal(4, 3, road_tunnel, slope_t::rising_east);
	tunnel_t *south = portal(4, 4, road_tunnel, slope_t::rising_east);
	tunnel_t *behind = portal(5, 3, road_tunnel, slope_t::rising_east);
	middle->calc_image();
	behind->calc_image();
	// Images are the broad type times 4 plus 2 for rising east: 6, 14, 10 and 2. The portal at (5,
	// 3) lies along the slope, not across it, and so stays single.
	const struct {
		tunnel_t *t;
		uint8 broad;
	} cases[] = {{north, 1}, {middle, 3}, {south, 2}, {behind, 0}};
	for (const auto &[t, broad] : cases) {
		EXPECT_EQ(t->get_broad_type(), broad);
		EXPECT_EQ(t->get_image(), desc_factory_t::image(2, broad * 4 + 2));
	}
	road_tunnel->b_portals = 0;
	middle->calc_image();
	EXPECT_EQ(middle->get_broad_type(), 0) << "a kind without broad images";
	EXPECT_EQ(middle->get_image(), desc_factory_t::image(2, 2));
}

TEST_F(TunnelTest, TheWayOnAPortalShowsOnlyFromBelow)
{
	// Both settings are static and outlive the test, so they are saved here and put back at the
	// end. The loop uses EXPECT, which does not return early, so the restoring lines are reached
	// even after a mismatch.
	const uint8 mode = grund_t::underground_mode;
	const sint8 level = grund_t::underground_level;
	portal(3, 3, road_tunnel);
	weg_t *w = build(3, 3, road, ribi_t::northsouth);
	const sint8 z = surface(3, 3)->get_hoehe();
	const struct {
		uint8 mode;
		sint8 level;
		bool shown;
	} cases[] = {{grund_t::ugm_none, 127, false}, {grund_t::ugm_all, 127, true}, {grund_t::ugm_level, z, true},
	    {grund_t::ugm_level, sint8(z + 1), false}};
	for (const auto &[m, l, shown] : cases) {
		grund_t::underground_mode = m;
		grund_t::underground_level = l;
		w->calc_image();
		EXPECT_EQ(w->get_image(), shown ? desc_factory_t::image(2, ribi_t::northsouth) : IMG_EMPTY)
		    << int(m) << " " << int(l);
	}
	grund_t::underground_mode = mode;
	grund_t::underground_level = level;
}

TEST_F(TunnelTest, ClearingThePortalsWayLeavesPlainGroundAndBooksBoth)
{
	player_t *player = world->get_player(0);
	tunnel_t *t = portal(3, 3, road_tunnel);
	build(3, 3, road, ribi_t::northsouth, player);
	t->finish_rd();
	// Taken after building and finish_rd, so that the difference below holds nothing but the
	// removal.
	const sint64 before = player->get_finance()->get_account_balance();
	EXPECT_TRUE(surface(3, 3)->remove_everything_from_way(player, road_wt, ribi_t::none));
	EXPECT_FALSE(surface(3, 3)->ist_tunnel());
	EXPECT_EQ(surface(3, 3)->get_grund_hang(), slope_t::rising_north);
	EXPECT_EQ(player->get_finance()->get_account_balance(), before - road_tunnel->get_price() - road->get_price());
}

} // namespace
