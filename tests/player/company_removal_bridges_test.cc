#include <gtest/gtest.h>

#include "bauer/wegbauer_support.h"
#include "velplan.h"

namespace {

/// A bankrupt company's bridges and tunnels go whole.
class CompanyBridgeRemovalTest : public builder_test_t {
protected:
	/// A canal at x = 5 of the rows 0 to 2, and a ridge at x = 2 to 4 of the rows 3 to 5; the bankrupt company's
	/// road bridge crosses the canal on row 1 and its road tunnel runs through the ridge on row 4.
	void make_map()
	{
		make_world(10, 6, [](sint16 x, sint16 y) -> sint8 {
			static constexpr sint8 ridge[] = {0, 0, 1, 2, 2, 1, 0, 0, 0, 0, 0};
			return y >= 4 ? ridge[x] : 0;
		});
		for (sint16 y = 0; y <= 2; y++) {
			lay(5, y, canal, ribi_t::northsouth);
		}
		lay(4, 1, road, ribi_t::west, rival);
		lay(6, 1, road, ribi_t::east, rival);
		ASSERT_EQ(bridge_builder_t::build(rival, at(4, 1), bridge, 1, 0), nullptr);
		lay(2, 4, road, ribi_t::west, rival);
		ASSERT_EQ(tunnel_builder_t::build(rival, koord(2, 4), tunnel, true, 1, 0), nullptr);
		ASSERT_TRUE(surface(4, 1)->ist_bruecke());
		ASSERT_TRUE(surface(2, 4)->ist_tunnel());
	}
};

TEST_F(CompanyBridgeRemovalTest, BridgesAndTunnelsAreTakenDownWhole)
{
	make_map();
	rival->ai_bankrupt();
	for (const koord k : {koord(4, 1), koord(5, 1), koord(6, 1), koord(2, 4), koord(3, 4), koord(4, 4)}) {
		EXPECT_EQ(world->access(k)->get_boden_count(), 1) << k.x << "," << k.y;
		EXPECT_EQ(surface(k.x, k.y)->get_typ(), grund_t::boden) << k.x << "," << k.y;
		EXPECT_EQ(surface(k.x, k.y)->suche_obj(obj_t::bruecke), nullptr) << k.x << "," << k.y;
		EXPECT_EQ(surface(k.x, k.y)->suche_obj(obj_t::tunnel), nullptr) << k.x << "," << k.y;
	}
	EXPECT_NE(surface(5, 1)->get_weg(water_wt), nullptr) << "the canal stays";
	// Only the road left on the former entrance passes to the public service, as every road does.
	ASSERT_NE(surface(2, 4)->get_weg(road_wt), nullptr);
	EXPECT_EQ(surface(2, 4)->get_weg(road_wt)->get_owner(), world->get_public_player());
	EXPECT_EQ(world->get_public_player()->get_finance()->get_maintenance(TT_ROAD), 100);
}

} // namespace
