/*
 * Checks what a bus earns and books on a leg between stop A at (3, 5) and stop B at (10, 5), seven
 * tiles apart. Cargo is put into the vehicle by hand, so a fare can be worked out from known
 * amounts, first by calling calc_revenue directly and then by driving to the stop. A convoy made
 * by loaded_bus is handed back through its reference argument and owns the vehicle that is
 * returned.
 */
#include <gmock/gmock.h>

#include "support/road_depots.h"
#include "vehicle/convoy_support.h"
#include "velhalt.h"

using namespace testing;

namespace {

using loaded_bus_t = hand_loaded_vehicle_t;

class ConvoyStopTest : public convoy_world_test_t {
protected:
	ConvoyStopTest()
	{
		road_row(2, 12, 5);
		a = stop(3, 5, "A");
		b = stop(10, 5, "B");
	}

	/// A loaded bus on (x, y) in a convoy with a schedule from A to B, its leg starting there.
	loaded_bus_t *loaded_bus(convoi_t *&cnv, sint16 x, sint16 y)
	{
		cnv = new convoi_t(player);
		auto *v = new loaded_bus_t(surface(x, y)->get_pos(), bus, player, nullptr);
		cnv->add_vehikel(v);
		auto *s = new truck_schedule_t();
		s->append(surface(3, 5));
		s->append(surface(10, 5));
		s->finish_editing();
		cnv->set_schedule(s);
		// Fares are reckoned from the last stop, so the first leg needs one set by hand.
		v->set_last_stop_pos(v->get_pos());
		return v;
	}

	halthandle_t a, b;
};

TEST_F(ConvoyStopTest, RevenueOfALegByHand)
{
	// Goods of value 100 without speed bonus pay 1000 x 100 per unit and tile, in 1/3000.
	const struct {
		// Seven tiles with 10 passengers: 7 * 10 * 100000 / 3000 = 2333.3. Kinds are summed before
		// rounding: 70 + 28 = 98 gives 3266.7 and so 3267, where 2333 + 933 would give 3266. Rule
		// 2 pays by progress toward the target: from (5, 5) to (10, 5) the distance to (3, 5)
		// grows from 2 to 7, so five tiles are charged back. Adding half of 3000 and then cutting
		// turns -1666.7 into -1666.
		const char *what;
		uint8 rule;
		koord from, to;
		std::vector<std::pair<const goods_desc_t *, uint32>> packets;
		koord target;
		sint64 revenue;
	} cases[] = {
	    {"seven tiles, 30 passengers", 0, koord(3, 5), koord(10, 5), {{passengers, 30}}, koord(10, 5), 7000},
	    {"seven tiles, 10 passengers", 0, koord(3, 5), koord(10, 5), {{passengers, 10}}, koord(10, 5), 2333},
	    {"two kinds", 0, koord(3, 5), koord(10, 5), {{passengers, 10}, {mail, 4}}, koord(10, 5), 3267},
	    {"standing still", 0, koord(3, 5), koord(3, 5), {{passengers, 10}}, koord(10, 5), 0},
	    {"away from the target", 2, koord(5, 5), koord(10, 5), {{passengers, 10}}, koord(3, 5), -1666},
	    {"toward the transfer", 1, koord(3, 5), koord(8, 5), {{passengers, 10}}, koord(10, 5), 1667},
	    {"nothing carried", 0, koord(3, 5), koord(10, 5), {}, koord(10, 5), 0},
	};
	for (const auto &[what, rule, from, to, packets, target, revenue] : cases) {
		// The world is shared by the cases, so the rule is set for each and put back to 0 after
		// the loop.
		world->get_settings().pay_for_total_distance = rule;
		convoi_t *cnv = nullptr;
		loaded_bus_t *v = loaded_bus(cnv, 3, 5);
		for (const auto &[goods, amount] : packets) {
			v->carry(packet(goods, amount, b, b, target));
		}
		EXPECT_EQ(v->calc_revenue(surface(from.x, from.y)->get_pos(), surface(to.x, to.y)->get_pos()), revenue) << what;
		cnv->destroy();
	}
	world->get_settings().pay_for_total_distance = 0;
}

TEST_F(ConvoyStopTest, AtTheStopTheLegIsBookedAndThePassengersLeave)
{
	convoi_t *cnv = nullptr;
	loaded_bus_t *v = loaded_bus(cnv, 3, 5);
	v->carry(packet(passengers, 10, b, b, koord(10, 5)));
	// The cargo was loaded by hand, so the convoy's loading level is worked out before it starts.
	cnv->calc_loading();
	const sint64 cash_before = player->get_finance()->get_account_balance();
	cnv->start();
	// Arrived, the bus waits in LOADING for the station's queue to run its stop work.
	const int frames = run(cnv, 5000, [&] {
		return cnv->get_state() != convoi_t::DRIVING && cnv->get_state() != convoi_t::LOADING && v->get_pos().x == 10;
	});
	// A negative count from run means the bus did not get there within its frames.
	ASSERT_GE(frames, 0);
	EXPECT_EQ(cnv->get_financial_history(0, CONVOI_REVENUE), 2333);
	EXPECT_EQ(cnv->get_financial_history(0, CONVOI_TRANSPORTED_GOODS), 10);
	EXPECT_EQ(v->get_total_freight(), 0);
	EXPECT_TRUE(v->get_cargo().empty());
	// The next leg is paid from here.
	EXPECT_EQ(v->get_last_stop_pos(), surface(10, 5)->get_pos());
	// Running costs of 120 for each of the seven tiles, and the fare.
	EXPECT_EQ(cnv->get_financial_history(0, CONVOI_OPERATIONS), -7 * 120);
	// 2333 - 840 = 1493, and the convoy's year and the player's account must have moved by the
	// same sum.
	EXPECT_EQ(cnv->get_financial_history(0, CONVOI_PROFIT), 2333 - 7 * 120);
	EXPECT_EQ(cnv->get_jahresgewinn(), 2333 - 7 * 120);
	EXPECT_EQ(player->get_finance()->get_account_balance() - cash_before, 2333 - 7 * 120);
	EXPECT_EQ(cnv->get_loading_level(), 0);
}

TEST_F(ConvoyStopTest, AConvoyEmptiedInTheDepotItEntersReadsEmpty)
{
	road_depots_t depots;
	depot_t *depot = depots.place(surface(12, 5), player);
	auto *cnv = new convoi_t(player);
	auto *v = new loaded_bus_t(surface(8, 5)->get_pos(), bus, player, nullptr);
	cnv->add_vehikel(v);
	auto *s = new truck_schedule_t();
	s->append(surface(12, 5));
	s->finish_editing();
	cnv->set_schedule(s);
	// 15 of 30 seats, hence the level of 50 below. Stop B is not on this schedule, so the
	// passengers can leave nowhere but in the depot.
	v->carry(packet(passengers, 15, b, b, koord(10, 5)));
	cnv->calc_loading();
	ASSERT_EQ(cnv->get_loading_level(), 50);
	cnv->start();
	ASSERT_GE(run(cnv, 5000, [&] { return depot->is_contained(cnv->self_handle()); }), 0);
	EXPECT_TRUE(v->get_cargo().empty());
	EXPECT_EQ(cnv->get_loading_level(), 0);
}

TEST_F(ConvoyStopTest, MoneyKindsAreShownInWholeUnits)
{
	convoi_t *cnv = nullptr;
	loaded_bus(cnv, 3, 5);
	// Money is booked in hundredths and shown rounded: 149 + 50 = 199 gives 1, 150 + 50 = 200
	// gives 2, and -149 + 50 = -99 is cut to 0. Capacity, goods, distance and speed pass
	// unchanged.
	const struct {
		int kind;
		sint64 booked, shown;
	} cases[] = {{CONVOI_PROFIT, 149, 1}, {CONVOI_REVENUE, 150, 2}, {CONVOI_OPERATIONS, -149, -0},
	    {CONVOI_WAYTOLL, 250, 3}, {CONVOI_CAPACITY, 149, 149}, {CONVOI_TRANSPORTED_GOODS, 150, 150},
	    {CONVOI_DISTANCE, 7, 7}, {CONVOI_MAXSPEED, 61, 61}};
	for (const auto &[kind, booked, shown] : cases) {
		cnv->book(booked, kind);
		EXPECT_EQ(cnv->get_stat_converted(0, kind), shown) << kind;
	}
	cnv->new_month();
	EXPECT_EQ(cnv->get_stat_converted(1, CONVOI_REVENUE), 2) << "the month moved on";
	EXPECT_EQ(cnv->get_financial_history(0, CONVOI_REVENUE), 0);
	cnv->destroy();
}

} // namespace
