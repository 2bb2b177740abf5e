/*
 * Checks power nets from the bare balance of supply and demand up to the money paid for delivered
 * energy. Lines and transformers are put on tiles of a small world, where neighbours merge into a
 * shared net and a removal splits it again. A world step then balances the nets and lets the
 * transformers act on the result. Shares are fixed point numbers with 65536 for the whole. Nets
 * and transformers are also kept in static lists, which have to be emptied after the world is
 * gone.
 */
#include <gmock/gmock.h>

#include "dataobj/powernet.h"
#include "obj/transformer.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "ways/way_support.h"

using namespace testing;

namespace {

class PowerTest : public way_world_test_t {
protected:
	PowerTest() : way_world_test_t(10, 10)
	{
		power = descs.way("power", powerline_wt, 0);
		way_builder_t::leitung_desc = power;
	}
	~PowerTest() override
	{
		// The world is deleted before the static lists are emptied, because the lines and
		// transformers on its tiles still refer to their nets.
		world.reset();
		powernet_t::new_world();
		pumpe_t::new_world();
		senke_t::new_world();
	}

	// Puts a line or transformer on the surface tile, which owns it from then on. finish_rd comes
	// last, when the object can already be found on its tile.
	template <class T = leitung_t>
	T *line(sint16 x, sint16 y, uint8 owner = 0)
	{
		T *l = new T(surface(x, y)->get_pos(), world->get_player(owner));
		surface(x, y)->obj_add(l);
		l->finish_rd();
		return l;
	}
	/// As the main loop does it: the frames move the clock, then the world steps.
	void world_step(uint32 delta_t)
	{
		world->sync_step(delta_t, true, false);
		world->step();
	}
	// The tile must carry a line or transformer; there is no check for null.
	powernet_t *net_at(sint16 x, sint16 y) const { return surface(x, y)->get_objlist().get_leitung()->get_net(); }
	void remove(sint16 x, sint16 y) const { delete surface(x, y)->get_objlist().get_leitung(); }

	const way_desc_t *power;
};

// For 8192 supplied and 4096 wanted, half the supply is used (32768) and the demand is fully met
// (65536). With nothing on either side both shares are whole. In the last case supply counts as
// max_capacity at most: half of it is wanted, hence 32768, where the doubled figure would give
// 16384.
TEST_F(PowerTest, NetBalanceShares)
{
	const struct {
		uint64 supply, demand;
		uint32 use, met;
	} cases[] = {{8192, 4096, 32768, 65536}, {4096, 16384, 65536, 16384}, {0, 0, 65536, 65536},
	    {0, 4096, 65536, 0}, {powernet_t::max_capacity * 2, powernet_t::max_capacity / 2, 32768, 65536}};
	for (const auto &[supply, demand, use, met] : cases) {
		powernet_t net;
		net.add_supply(supply);
		net.add_demand(demand);
		world_step(1);
		EXPECT_EQ(net.get_supply_use(), use) << supply << "/" << demand;
		EXPECT_EQ(net.get_demand_met(), met) << supply << "/" << demand;
	}
	// With time passing, demand without supply would be met by 0, as in the fourth case above; the
	// whole share shows that a step of zero length balances nothing.
	powernet_t idle;
	idle.add_demand(100);
	world_step(0);
	EXPECT_EQ(idle.get_demand_met(), 65536u) << "no step without time";
	EXPECT_EQ(idle.get_supply(), 0u);
}

TEST_F(PowerTest, LinesJoinIntoOneNet)
{
	for (sint16 x = 2; x <= 5; x++) {
		line(x, 4);
	}
	EXPECT_EQ(net_at(2, 4), net_at(5, 4));
	// Two separate runs joined by a line between them.
	line(2, 7);
	line(4, 7);
	EXPECT_NE(net_at(2, 7), net_at(4, 7));
	// The new line touches two different nets, so they have to be merged and not just extended.
	line(3, 7);
	EXPECT_EQ(net_at(2, 7), net_at(4, 7));
	EXPECT_NE(net_at(2, 7), net_at(2, 4));
}

TEST_F(PowerTest, RemovingTheMiddleOfATLeavesThreeNets)
{
	// (4,4) with branches north (4,3), west (3,4) and east (5,4).
	line(4, 3);
	line(3, 4);
	line(5, 4);
	// The centre comes last, so it has to join three nets that exist already.
	line(4, 4);
	powernet_t *old = net_at(4, 3);
	ASSERT_EQ(old, net_at(3, 4));
	ASSERT_EQ(old, net_at(5, 4));
	remove(4, 4);
	EXPECT_EQ(net_at(4, 3), old) << "the northern branch keeps the net";
	EXPECT_NE(net_at(3, 4), old);
	EXPECT_NE(net_at(5, 4), old);
	EXPECT_NE(net_at(3, 4), net_at(5, 4));
	// Its only neighbour was the removed centre, so no direction is left.
	EXPECT_EQ(surface(4, 3)->get_objlist().get_leitung()->get_ribi(), ribi_t::none);
}

TEST_F(PowerTest, OwnersMustMatchUnlessPublic)
{
	line(2, 2, 0);
	line(3, 2, 2);
	EXPECT_NE(net_at(2, 2), net_at(3, 2));
	// The public line touches only the line of player 2 and joins it; player 0's line is two tiles
	// away.
	line(4, 2, player_t::PUBLIC_PLAYER_NR);
	EXPECT_EQ(net_at(3, 2), net_at(4, 2));
}

TEST_F(PowerTest, MastsOnEverySecondTile)
{
	for (sint16 x = 1; x <= 5; x++) {
		line(x, 4);
	}
	// The ends are left out, as they have one neighbour only. Of the inner tiles, x = 3 has the
	// odd sum 7 and shows the other image; 2 and 4 show the one for east-west. The end at x = 1
	// has an odd sum too, but keeps the image for its single direction.
	for (sint16 x = 2; x <= 4; x++) {
		const image_id expected = (x + 4) % 2 ? desc_factory_t::image(4, 3) : desc_factory_t::image(2, ribi_t::eastwest);
		EXPECT_EQ(surface(x, 4)->get_objlist().get_leitung()->get_image(), expected) << x;
	}
	EXPECT_EQ(surface(1, 4)->get_objlist().get_leitung()->get_image(), desc_factory_t::image(2, ribi_t::east));
	// Over a way the line is drawn in front, by the way's direction.
	build(7, 7, road, ribi_t::eastwest);
	leitung_t *over = line(7, 7);
	EXPECT_EQ(over->get_image(), IMG_EMPTY);
	EXPECT_EQ(over->get_front_image(), desc_factory_t::image(4, 0));
}

TEST_F(PowerTest, TransformersCarrySupplyAndDemand)
{
	auto *supply = line<pumpe_t>(2, 5);
	line(3, 5);
	auto *demand = line<senke_t>(4, 5);
	ASSERT_EQ(supply->get_net(), demand->get_net());
	supply->set_power_supply(4096);
	demand->set_power_demand(8192);
	// Without a factory a demand transformer takes itself off the map at its next frame.
	demand->set_factory(reinterpret_cast<fabrik_t *>(&descs));
	world_step(1);
	// From here on no frame may run, or the demand transformer, now without a factory, would take
	// itself off the map.
	demand->set_factory(nullptr);
	// 4096 supplied for 8192 wanted meets half the demand, while the supply is used up entirely.
	EXPECT_EQ(demand->get_power_satisfaction(), 32768u);
	EXPECT_EQ(supply->get_power_consumption(), 65536u);
	EXPECT_THAT(pumpe_t::get_list(), ElementsAre(supply));
	EXPECT_THAT(senke_t::get_list(), ElementsAre(demand));
	// Cutting the line takes the demand off the supply's net.
	remove(3, 5);
	// No step runs after the cut: the totals move with the transformers as soon as the net is
	// split.
	EXPECT_NE(supply->get_net(), demand->get_net());
	EXPECT_EQ(supply->get_net()->get_demand(), 0u);
	EXPECT_EQ(demand->get_net()->get_demand(), 8192u);
	EXPECT_EQ(demand->get_net()->get_supply(), 0u);
}

TEST_F(PowerTest, BlinkingByTheMetShare)
{
	// A full share is lit for all 1024 ticks and none for 0. Between them the time is share / 64,
	// held within 128 to 896: 57343 gives 895, 65535 would give 1023 and is cut to 896, and 1 is
	// raised to 128.
	const std::pair<uint32, uint32> cases[] = {{65536, 1024}, {65535, 896}, {57344, 896}, {57343, 895},
	    {32768, 512}, {8193, 128}, {8192, 128}, {1, 128}, {0, 0}};
	for (const auto &[share, lit] : cases) {
		EXPECT_EQ(senke_t::lit_time(share), lit) << share;
	}
}

TEST_F(PowerTest, RevenueForDeliveredEnergy)
{
	auto *supply = line<pumpe_t>(2, 5);
	auto *demand = line<senke_t>(3, 5);
	fabrik_t *const some_factory = reinterpret_cast<fabrik_t *>(&descs);
	demand->set_factory(some_factory);
	supply->set_power_supply(4096);
	demand->set_power_demand(4096);
	world_step(0);
	// The net is balanced before the transformers step: the first step already counts the whole demand as met.
	// 4096 x 10240 x 65536 >> 26 = 40960 in two halves; due with the second, it pays 20 and keeps nothing.
	world_step(5120);
	ASSERT_EQ(demand->get_power_satisfaction(), 65536u);
	// The first half alone: 4096 x 5120 x 65536 >> 26 = 20480, not yet paid.
	EXPECT_EQ(demand->get_energy_acc(), 20480u);
	// Read between the two steps, so the difference below is what the second step alone has paid.
	const sint64 before = world->get_player(0)->get_finance()->get_history_veh_month(TT_POWERLINE, 0, ATV_REVENUE_GOOD);
	world_step(5120);
	EXPECT_EQ(demand->get_energy_acc(), 0u);
	EXPECT_EQ(world->get_player(0)->get_finance()->get_history_veh_month(TT_POWERLINE, 0, ATV_REVENUE_GOOD),
	    before + 20);
	demand->set_factory(nullptr);
}

} // namespace
