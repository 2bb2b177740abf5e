#include <gtest/gtest.h>

#include <functional>

#include "bauer/wegbauer_support.h"
#include "obj/bruecke.h"
#include "obj/tunnel.h"
#include "velplan.h"

namespace {

/// Routes of the way builder whose bridges and tunnels are built by their builders. Roads cost 1000, track 1200;
/// the road bridge 5000 and the rail tunnel 8000 a tile.
class GapBuildTest : public builder_test_t {
protected:
	GapBuildTest()
	{
		road->price = 1000;
		track->price = 1200;
		rail_tunnel = descs.tunnel("rail tunnel", track_wt, 160);
		rail_tunnel->price = 8000;
		rail_tunnel->maintenance = 400;
		tunnel_builder_t::register_desc(rail_tunnel);
	}

	/// A canal north to south at x = 5 of a flat map.
	void make_river()
	{
		make_world(10, 6);
		for (sint16 y = 0; y < 6; y++) {
			lay(5, y, canal, ribi_t::northsouth);
		}
	}

	/// A ridge north to south: up at x = 2, flat at height 2 on x = 3, down at x = 4. Another company's railway
	/// runs along its top, which the new one may not cross.
	void make_ridge()
	{
		make_world(10, 6, [](sint16 x, sint16) -> sint8 {
			static constexpr sint8 grid[] = {0, 0, 1, 2, 2, 1, 0, 0, 0, 0, 0};
			return grid[x];
		});
		for (sint16 y = 0; y < 6; y++) {
			lay(3, y, track, ribi_t::northsouth, rival);
		}
	}

	tunnel_desc_t *rail_tunnel;
};

TEST_F(GapBuildTest, RoutesAreBuiltEndToEndOverBridgesAndThroughTunnels)
{
	const struct {
		const char *what;
		std::function<void()> setup;
		way_builder_t::bautyp_t kind;
		const way_desc_t *way;
		const tunnel_desc_t *tunnel_kind;
		sint16 gap_from, gap_to;
		bool bridge_gap;
		sint64 cost;
	} cases[] = {
	    // Seven tiles of road, three of bridge.
	    {"a road over a river", [this] { make_river(); }, way_builder_t::strasse, road, tunnel, 4, 6, true,
	        7 * 1000 + 3 * 5000},
	    // Seven tiles of track (the portals have both), three of tunnel.
	    {"a railway through a ridge", [this] { make_ridge(); }, way_builder_t::schiene, track, rail_tunnel, 2, 4, false,
	        7 * 1200 + 3 * 8000},
	};
	for (const auto &[what, setup, kind, way, tunnel_kind, gap_from, gap_to, bridge_gap, cost] : cases) {
		setup();
		const waytype_t wt = way->get_waytype();
		way_builder_t builder(company);
		builder.init_builder(kind, way, tunnel_kind, bridge);
		builder.calc_route(at(1, 2), at(8, 2));
		ASSERT_GT(builder.get_count(), 0u) << what;
		ASSERT_EQ(builder.calc_costs(), cost) << what;
		const sint64 before = money(company);
		builder.build();
		EXPECT_EQ(before - money(company), cost) << what;
		for (sint16 x = 1; x <= 8; x++) {
			const bool in_gap = x >= gap_from && x <= gap_to;
			const grund_t *gr = surface(x, 2);
			if (in_gap && x != gap_from && x != gap_to) {
				// Above the canal a deck, below the ridge's top a tunnel ground.
				const planquadrat_t *plan = world->access(koord(x, 2));
				ASSERT_EQ(plan->get_boden_count(), 2) << what << " at " << x;
				gr = plan->get_boden_bei(1);
			}
			ASSERT_NE(gr->get_weg(wt), nullptr) << what << " at " << x;
			const ribi_t::ribi expected = x == 1 ? ribi_t::east : x == 8 ? ribi_t::west : ribi_t::eastwest;
			EXPECT_EQ(gr->get_weg(wt)->get_ribi_unmasked(), expected) << what << " at " << x;
			EXPECT_EQ(in_gap && bridge_gap, gr->ist_bruecke()) << what << " at " << x;
			EXPECT_EQ(in_gap && !bridge_gap, gr->ist_tunnel()) << what << " at " << x;
		}
		// The whole gap goes again with one removal from its end.
		const koord3d end = surface(gap_to, 2)->get_pos();
		const char *err = bridge_gap ? bridge_builder_t::remove(company, end, wt)
		                             : tunnel_builder_t::remove(company, koord3d(gap_to, 2, 1), wt, false);
		EXPECT_EQ(err, nullptr) << what;
		for (sint16 x = gap_from; x <= gap_to; x++) {
			EXPECT_EQ(world->access(koord(x, 2))->get_boden_count(), 1) << what << " at " << x;
			EXPECT_EQ(surface(x, 2)->get_typ(), grund_t::boden) << what << " at " << x;
		}
	}
}

} // namespace
