#include <gmock/gmock.h>

#include "boden/tunnelboden.h"
#include "obj/tunnel.h"
#include "player/velplayer.h"
#include "velplan.h"
#include "ways/way_support.h"

using namespace testing;

namespace {

class TunnelTest : public way_world_test_t {
protected:
	TunnelTest()
	{
		road_tunnel = descs.tunnel("road tunnel", road_wt, 60);
		other_tunnel = descs.tunnel("other tunnel", road_wt, 60);
	}

	/// A portal rising north (the mouth opens south) on the surface of (x, y).
	tunnel_t *portal(sint16 x, sint16 y, const tunnel_desc_t *desc, slope_t::type slope = slope_t::rising_north)
	{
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
	middle->calc_image();
	const struct {
		tunnel_t *t;
		uint8 broad;
	} cases[] = {{west, 1}, {middle, 3}, {east, 2}};
	for (const auto &[t, broad] : cases) {
		EXPECT_EQ(t->get_broad_type(), broad);
		EXPECT_EQ(t->get_image(), desc_factory_t::image(2, broad * 4)) << "slope 36 is index 0";
		EXPECT_EQ(t->get_front_image(), desc_factory_t::image(3, broad * 4));
	}
}

TEST_F(TunnelTest, OtherKindsAndSlopesStaySingle)
{
	portal(2, 4, road_tunnel);
	tunnel_t *t = portal(3, 4, other_tunnel);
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
	const sint32 before = player->add_maintenance(0, road_wt);
	t->finish_rd();
	EXPECT_EQ(surface(3, 3)->get_weg(road_wt)->get_max_speed(), 60);
	EXPECT_EQ(player->add_maintenance(0, road_wt), before - road->maintenance + road_tunnel->maintenance);
	t->cleanup(player);
	EXPECT_EQ(surface(3, 3)->get_weg(road_wt)->get_max_speed(), 100);
	EXPECT_EQ(player->add_maintenance(0, road_wt), before);
	t->set_owner_nr(player_t::PUBLIC_PLAYER_NR);
	EXPECT_EQ(t->is_deletable(world->get_player(0)), nullptr);
}

} // namespace
