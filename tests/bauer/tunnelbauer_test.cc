/*
 * Drives the tunnel builder's build and remove calls on a small ridge map and checks tiles, way
 * directions, money, upkeep and the open minimap afterwards. Nearly every test starts with
 * make_ridge, which sets up the map and the road stub that the entrance joins; the tool test at
 * the end works on descriptions alone. A null result from build or remove means success and any
 * other result is the message for the player, so tests compare both the message and the untouched
 * state. Balances are read after the setup, so that a difference covers the tested call alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "bauer/wegbauer_support.h"
#include "boden/tunnelboden.h"
#include "display/velgraph16_internal.h"
#include "gui/minimap.h"
#include "obj/bruecke.h"
#include "obj/tunnel.h"
#include "velplan.h"
#include "support/minimap_support.h"

namespace {

/// Roads cost 1000 and 100 a month; the tunnel 7000 a tile and 300 a month. A ridge runs north to south: the west
/// slope rises east at (2, y) from height 1, the top is flat at height 2 on x = 3, the east slope falls at (4, y)
/// to height 1. The company's road climbs from (1, 2) to the west slope's foot at (2, 2), a dead end.
class TunnelBuilderTest : public builder_test_t {
protected:
	TunnelBuilderTest()
	{
		road->price = 1000;
		road->maintenance = 100;
	}

	sint64 road_maintenance(const player_t *p) const { return p->get_finance()->get_maintenance(TT_ROAD); }

	void make_ridge()
	{
		// A map ten tiles wide has eleven grid points from west to east, and tile x lies between
		// grid[x] and grid[x + 1]. Tile 2 lies between 1 and 2 and rises east, tile 3 between 2
		// and 2 is flat, tile 4 between 2 and 1 falls.
		make_world(10, 6, [](sint16 x, sint16) -> sint8 {
			static constexpr sint8 grid[] = {0, 0, 1, 2, 2, 1, 0, 0, 0, 0, 0};
			return grid[x];
		});
		lay(1, 2, road, ribi_t::east, company);
		lay(2, 2, road, ribi_t::west, company);
	}

	// Looks up the exact height 1 in row 2. At x = 2 and x = 4 that is the slope's own surface, so
	// it exists without a tunnel too; at x = 3 the surface lies at 2, so a result there can only
	// be the tunnel's inside. That is why the tests for "no tunnel" ask for inside(3).
	const grund_t *inside(sint16 x) const { return world->lookup(koord3d(x, 2, 1)); }
};

TEST_F(TunnelBuilderTest, AFullTunnelHasTwoPortalsAndIsPaidAtTheEntrance)
{
	make_ridge();
	const sint64 before = money(company);
	ASSERT_EQ(road_maintenance(company), 2 * 100);
	EXPECT_EQ(tunnel_builder_t::build(company, koord(2, 2), tunnel, true, 1, 0), nullptr);

	const struct {
		sint16 x;
		bool portal;
		// The exit connects west alone because no road leads away from it, while the entrance
		// keeps its link to (1, 2).
		ribi_t::ribi ribi;
	} tiles[] = {{2, true, ribi_t::eastwest}, {3, false, ribi_t::eastwest}, {4, true, ribi_t::west}};
	for (const auto &[x, portal, ribi] : tiles) {
		const grund_t *gr = inside(x);
		ASSERT_NE(gr, nullptr) << x;
		EXPECT_TRUE(gr->ist_tunnel()) << x;
		EXPECT_EQ(gr->ist_karten_boden(), portal) << x;
		const weg_t *w = gr->get_weg(road_wt);
		ASSERT_NE(w, nullptr) << x;
		EXPECT_EQ(w->get_ribi_unmasked(), ribi) << x;
		EXPECT_EQ(w->get_max_speed(), 90) << "the tunnel's speed at " << x;
		EXPECT_NE(gr->suche_obj(obj_t::tunnel), nullptr) << x;
	}
	EXPECT_EQ(surface(3, 2)->get_hoehe(), 2) << "the ridge stays above";
	// The three tiles are 2, 3 and 4, both portals included, which makes 21000 charged to the
	// company.
	EXPECT_EQ(before - money(company), 3 * 7000);
	// The road at (1, 2) stays; the tunnel's tiles cost only the tunnel's maintenance.
	EXPECT_EQ(road_maintenance(company), 100 + 3 * 300);
}

TEST_F(TunnelBuilderTest, APortalAloneCostsOneTileAndJoinsATunnelBehindIt)
{
	make_ridge();
	const sint64 before = money(company);
	// Without a tunnel behind it only the entrance is built.
	EXPECT_EQ(tunnel_builder_t::build(company, koord(2, 2), tunnel, false, 1, 0), nullptr);
	EXPECT_TRUE(surface(2, 2)->ist_tunnel());
	EXPECT_EQ(inside(3), nullptr);
	// The entrance does not open eastwards into the hill as long as nothing lies behind it.
	EXPECT_EQ(surface(2, 2)->get_weg(road_wt)->get_ribi_unmasked(), ribi_t::west);
	EXPECT_EQ(before - money(company), 7000);
	EXPECT_EQ(road_maintenance(company), 100 + 300);
}

TEST_F(TunnelBuilderTest, ARoadTunnelInOneWayModeMasksTheWayBackOnEveryTile)
{
	make_ridge();
	ASSERT_EQ(tunnel_builder_t::build(company, koord(2, 2), tunnel, true, 0, 0), nullptr);
	// Traffic runs east from the entrance to the exit, so west is the masked direction on both
	// portals and on the tile between them.
	for (sint16 x = 2; x <= 4; x++) {
		const auto *str = static_cast<const strasse_t *>(inside(x)->get_weg(road_wt));
		EXPECT_EQ(str->get_overtaking_mode(), strasse_t::overtaking_oneway) << x;
		EXPECT_EQ(str->get_ribi_mask_oneway(), ribi_t::west) << x;
	}
}

TEST_F(TunnelBuilderTest, RefusalsNameTheirReason)
{
	using setup_t = std::function<void()>;
	const setup_t ridge = [this] { make_ridge(); };
	const struct {
		const char *what;
		setup_t setup;
		koord at;
		std::string message;
	} cases[] = {
	    {"flat ground", ridge, {7, 2}, "Tunnel muss an\neinfachem\nHang beginnen!\n"},
	    {"a road that leads uphill",
	        [this] {
		        make_ridge();
		        // The road tile on the slope now points east up the hill as well, so it no longer
		        // ends at the foot.
		        surface(2, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::eastwest);
	        },
	        {2, 2}, "Tunnel must start on single way!"},
	    {"another company's road at the exit",
	        [this] {
		        make_ridge();
		        // The rival's road occupies the tile where the far portal would have to come out.
		        lay(4, 2, road, ribi_t::east, rival);
	        },
	        {2, 2}, "Das Feld gehoert\neinem anderen Spieler\n"},
	};
	for (const auto &[what, setup, pos, message] : cases) {
		// Each case gets a new map, so a change such as the rival's road does not reach the next
		// one.
		setup();
		const sint64 before = money(company);
		const char *err = tunnel_builder_t::build(company, pos, tunnel, true, 1, 0);
		ASSERT_NE(err, nullptr) << what;
		EXPECT_EQ(std::string(err), message) << what;
		EXPECT_EQ(money(company), before) << what;
		// The ridge is checked in the flat ground case as well, though the click there is at (7,
		// 2): a refusal may leave no half of a tunnel anywhere along it.
		EXPECT_FALSE(surface(2, 2)->ist_tunnel()) << what;
		EXPECT_EQ(inside(3), nullptr) << what;
	}
}

TEST_F(TunnelBuilderTest, RemovalTakesTheWholeTunnelAndKeepsTheRoadsLeadingAway)
{
	// Removal may start at the entrance, inside or at the exit, and has to give the same result
	// from each.
	for (const koord3d from : {koord3d(2, 2, 1), koord3d(3, 2, 1), koord3d(4, 2, 1)}) {
		make_ridge();
		ASSERT_EQ(tunnel_builder_t::build(company, koord(2, 2), tunnel, true, 1, 0), nullptr);
		const sint64 before = money(company);
		EXPECT_EQ(tunnel_builder_t::remove(company, from, road_wt, false), nullptr) << from.x;
		EXPECT_EQ(inside(3), nullptr) << from.x;
		for (sint16 x = 2; x <= 4; x++) {
			EXPECT_EQ(surface(x, 2)->get_typ(), grund_t::boden) << from.x << " at " << x;
			EXPECT_EQ(surface(x, 2)->suche_obj(obj_t::tunnel), nullptr) << from.x << " at " << x;
		}
		EXPECT_EQ(surface(2, 2)->get_grund_hang(), slope_t::rising_east);
		const weg_t *entrance = surface(2, 2)->get_weg(road_wt);
		ASSERT_NE(entrance, nullptr) << from.x;
		// Only the direction into the hill goes; the link to (1, 2) is what keeps this road alive.
		EXPECT_EQ(entrance->get_ribi_unmasked(), ribi_t::west) << from.x;
		EXPECT_EQ(entrance->get_max_speed(), 100) << "the road's own speed again";
		EXPECT_EQ(surface(4, 2)->get_weg(road_wt), nullptr) << "nothing led away from the exit";
		// An upper bound, not an exact sum: at least 21000 must be gone, and further charges would
		// pass too.
		EXPECT_LE(money(company), before - 3 * 7000) << "every tunnel tile charges its price";
		// Back to the two road tiles laid by make_ridge: 100 + 3 * 300 = 1000 falls to 200.
		EXPECT_EQ(road_maintenance(company), 2 * 100) << from.x;
	}
}

TEST_F(TunnelBuilderTest, ARemovedTunnelLeavesTheOpenMapAtOnce)
{
	init_colors();
	make_ridge();
	ASSERT_EQ(tunnel_builder_t::build(company, koord(2, 2), tunnel, true, 1, 0), nullptr);
	const open_minimap_t open(minimap_t::MAP_TOWN);
	minimap_t *map = open.map;
	const auto pixel = [&](sint16 x, sint16 y) { return open.pixel(x, y); };
	// Read while the tunnel exists, since the last check needs a colour that removal must change.
	const PIXVAL tunnel_shown = pixel(3, 2);
	ASSERT_EQ(tunnel_builder_t::remove(company, koord3d(2, 2, 1), road_wt, false), nullptr);
	EXPECT_EQ(pixel(3, 2), map->calc_ground_color(surface(3, 2)));
	EXPECT_NE(pixel(3, 2), tunnel_shown) << "the hill shows where the tunnel ran";
	// The flag is static and would otherwise outlast this test.
	minimap_t::is_visible = false;
}

TEST_F(TunnelBuilderTest, ATunnelInUseOrBranchingStays)
{
	const struct {
		const char *what;
		bool rival_object, branch, remove_all;
		const char *message;
	} cases[] = {
	    {"another company's object inside", true, false, true, "Der Tunnel ist nicht frei!\n"},
	    {"a junction inside", false, true, false, "This tunnel branches. You can try Control+Click to remove."},
	    {"a junction inside, removed with control", false, true, true, nullptr},
	};
	for (const auto &[what, rival_object, branch, remove_all, message] : cases) {
		make_ridge();
		ASSERT_EQ(tunnel_builder_t::build(company, koord(2, 2), tunnel, true, 1, 0), nullptr) << what;
		const koord3d middle(3, 2, 1);
		if (rival_object) {
			// The pillar merely serves as an object with a foreign owner on the tunnel tile.
			world->lookup(middle)->obj_add(new pillar_t(middle, rival, bridge, bridge_desc_t::ew_pillar, 0));
		}
		if (branch) {
			// North, east and west remain, three directions on one tile, which counts as a branch
			// even though no tunnel lies to the north.
			world->lookup(middle)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::all & ~ribi_t::south);
		}
		const char *err = tunnel_builder_t::remove(company, middle, road_wt, remove_all);
		// A null message marks the case in which removal has to succeed.
		if (!message) {
			EXPECT_EQ(err, nullptr) << what;
			EXPECT_EQ(inside(3), nullptr) << what;
			continue;
		}
		ASSERT_NE(err, nullptr) << what;
		EXPECT_STREQ(err, message) << what;
		// A refusal must leave all three tiles in place, not just the one clicked.
		for (sint16 x = 2; x <= 4; x++) {
			EXPECT_NE(inside(x), nullptr) << what << " at " << x;
			EXPECT_TRUE(inside(x)->ist_tunnel()) << what << " at " << x;
		}
	}
}

TEST_F(TunnelBuilderTest, EveryTunnelGetsOneToolThatALaterNamesakeReplaces)
{
	// Counted before the second registration, so that a tool added instead of reused would show.
	const uint32 tools = tool_t::general_tool.get_count();
	ASSERT_NE(tunnel_builder_t::get_builder(tunnel), nullptr);
	EXPECT_EQ(tunnel_builder_t::get_builder(tunnel)->get_id(), 0x1010);
	tunnel_desc_t *again = descs.tunnel("road tunnel", road_wt, 120);
	tunnel_builder_t::register_desc(again);
	EXPECT_EQ(tool_t::general_tool.get_count(), tools);
	// The tool moves to the new description, and the replaced one must not keep a pointer to it.
	EXPECT_EQ(tunnel->builder, nullptr);
	EXPECT_EQ(tunnel_builder_t::get_desc("road tunnel"), again);
	EXPECT_STREQ(again->builder->default_param, "road tunnel");
}

} // namespace
