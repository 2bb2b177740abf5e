// Factories on a hand-made map: how they choose their kind of work, what a step produces and consumes, their
// storage, links, deliveries, status and power. Expected amounts are worked out here from the units (goods << 18
// over the slot's factor), not taken from the code.
#include <gtest/gtest.h>

#include "bauer/goods_manager.h"
#include "dataobj/powernet.h"
#include "obj/transformer.h"
#include "support/factory_fixture.h"
#include "utils/cbuffer_t.h"

namespace {

using FactoryTest = factory_test_t;

TEST_F(FactoryTest, TheKindOfWorkFollowsTheModeAndTheSlots)
{
	// One row holds the mode, the slots and demands of a factory, and the three types expected.
	// Modes 0 and 1 give the classic types, 2 and 3 the just-in-time ones. No inputs makes a
	// producer, no outputs a consumer, and no slots at all a power plant if it is electric.
	const struct {
		uint8 jit;
		int inputs, outputs;
		bool electric;
		uint16 pax_demand;
		uint8 control, demand, boost;
	} cases[] = {
	    {0, 0, 1, false, 0, fabrik_t::CONTROL_PRODUCER_CLASSIC, fabrik_t::DEMAND_NONE, fabrik_t::BOOST_CLASSIC},
	    {1, 1, 1, false, 0, fabrik_t::CONTROL_FACTORY_CLASSIC, fabrik_t::DEMAND_CLASSIC, fabrik_t::BOOST_CLASSIC},
	    {0, 1, 0, false, 0, fabrik_t::CONTROL_CONSUMER_CLASSIC, fabrik_t::DEMAND_CLASSIC, fabrik_t::BOOST_CLASSIC},
	    {0, 0, 0, true, 0, fabrik_t::CONTROL_POWER_PLANT_CLASSIC, fabrik_t::DEMAND_NONE, fabrik_t::BOOST_CLASSIC},
	    {2, 0, 1, false, 0, fabrik_t::CONTROL_PRODUCER_JIT, fabrik_t::DEMAND_NONE, fabrik_t::BOOST_NONE},
	    {2, 1, 1, false, 7, fabrik_t::CONTROL_FACTORY_JIT, fabrik_t::DEMAND_PASS_ON, fabrik_t::BOOST_PAX_MAIL},
	    {2, 1, 0, false, 0, fabrik_t::CONTROL_CONSUMER_JIT, fabrik_t::DEMAND_CONSUMER, fabrik_t::BOOST_NONE},
	    {2, 0, 0, true, 0, fabrik_t::CONTROL_POWER_PLANT_JIT, fabrik_t::DEMAND_NONE, fabrik_t::BOOST_NONE},
	    {2, 0, 0, false, 0, fabrik_t::CONTROL_NONE, fabrik_t::DEMAND_NONE, fabrik_t::BOOST_NONE},
	    {3, 0, 1, false, 0, fabrik_t::CONTROL_PRODUCER_JIT, fabrik_t::DEMAND_NONE, fabrik_t::BOOST_NONE},
	};
	int n = 0;
	for (const auto &[jit, inputs, outputs, electric, pax_demand, control, demand, boost] : cases) {
		// Set before the factory is placed, since the types come from the world's mode together
		// with the descriptor.
		world->get_settings().just_in_time = jit;
		std::vector<const goods_desc_t *> in(size_t(inputs), coal), out(size_t(outputs), steel);
		factory_desc_t *desc = kind(("kind" + std::to_string(n)).c_str(), in, out);
		desc->electricity_producer = electric;
		desc->pax_demand = pax_demand;
		// Eight to a row and four tiles apart, so the 2 x 2 buildings do not touch: number 9
		// stands at (6, 6).
		const fabrik_t *fab = place(desc, koord(sint16(2 + 4 * (n % 8)), sint16(2 + 4 * (n / 8))));
		EXPECT_EQ(fab->get_control_type(), control) << n;
		EXPECT_EQ(fab->get_demand_type(), demand) << n;
		EXPECT_EQ(fab->get_boost_type(), boost) << n;
		n++;
	}
	world->get_settings().just_in_time = 2;
	factory_desc_t *powered = kind("powered", {coal}, {steel});
	powered->electric_demand = factory_desc_t::DEFAULT_DEMAND;
	EXPECT_EQ(place(powered, koord(30, 30))->get_boost_type(), fabrik_t::BOOST_POWER) << "65535 counts as a demand";
}

TEST_F(FactoryTest, AClassicOutputSlowsDownAsItFills)
{
	fabrik_t *mine = place(kind("mine", {}, {coal}, 400), koord(5, 5));
	ware_production_t &out = mine->get_output()[0];
	ASSERT_EQ(out.capacity, 400 * GOOD);
	ASSERT_EQ(out.get_min_shipment(), 10 * GOOD);
	const uint32 p = 1000;
	const struct {
		sint32 stock;
		uint32 amount;
	} cases[] = {{0, p}, {19 * GOOD, p}, {200 * GOOD, p / 2}, {300 * GOOD, p / 4}, {400 * GOOD, 0}, {500 * GOOD, 0}};
	// Below two shipments (20 goods) the full amount is made; from there it shrinks with the free
	// space: at 300 of 400 goods a quarter is free, so 1000 becomes 250. A stock above the
	// capacity must give 0, not a negative share that wraps in the unsigned result.
	for (const auto &[stock, amount] : cases) {
		out.stock = stock;
		EXPECT_EQ(mine->scale_output_production(0, p), amount) << stock;
	}
}

TEST_F(FactoryTest, AStepProducesAndConsumesByTheKindOfWork)
{
	constexpr uint32 DT = 2000;
	// A mine below two shipments makes the full amount of the step.
	fabrik_t *mine = place(kind("mine", {}, {coal}), koord(2, 2));
	// Emptied, because a stock of two shipments or more would slow the mine down and the simple
	// amount would not hold.
	mine->get_output()[0].stock = 0;
	mine->step(DT);
	const uint32 p = units_of_step(mine->get_base_production(), DT);
	ASSERT_GT(p, 0u);
	EXPECT_EQ(mine->get_output()[0].stock, sint32(p));
	// This figure is finer than the stock: units times the factor of 256, so one good is 1024 *
	// 256 = 1 << 18.
	EXPECT_EQ(mine->get_output()[0].get_stat(0, GOODS_STAT_CONSUMED), sint64(p) * 256) << "booked as produced";

	// Two outputs from one input take the larger of the two amounts from the input, not their sum.
	fabrik_t *works = place(kind("works", {coal}, {steel, tools}), koord(8, 2));
	// More than a step can use, so the input does not limit the amount.
	works->get_input()[0].stock = 300 * GOOD;
	works->step(DT);
	const uint32 q = units_of_step(works->get_base_production(), DT);
	EXPECT_EQ(works->get_output()[0].stock, sint32(q));
	EXPECT_EQ(works->get_output()[1].stock, sint32(q));
	EXPECT_EQ(works->get_input()[0].stock, 300 * GOOD - sint32(q));

	// A consumer uses the amount from each input.
	fabrik_t *store = place(kind("store", {coal, steel}, {}), koord(14, 2));
	store->get_input()[0].stock = 100 * GOOD;
	// Less than the step wants. The stock must stop at 0 instead of going negative, and the coal
	// still keeps the store producing.
	store->get_input()[1].stock = 3;
	store->step(DT);
	EXPECT_EQ(store->get_input()[0].stock, 100 * GOOD - sint32(units_of_step(store->get_base_production(), DT)));
	EXPECT_EQ(store->get_input()[1].stock, 0) << "what is left is used up";
	EXPECT_TRUE(store->is_currently_producing());

	// No time, no change.
	const sint32 before = mine->get_output()[0].stock;
	mine->step(0);
	EXPECT_EQ(mine->get_output()[0].stock, before);
}

TEST_F(FactoryTest, AJustInTimeProducerWithFullOutputsRests)
{
	world->get_settings().just_in_time = 2;
	fabrik_t *mine = place(kind("mine", {}, {coal}), koord(2, 2));
	ASSERT_EQ(mine->get_output()[0].stock, mine->get_output()[0].capacity) << "starts full";
	// Full outputs make the whole step idle: the stock, the booked production and the producing
	// flag must agree on that.
	mine->step(4000);
	EXPECT_EQ(mine->get_output()[0].stock, mine->get_output()[0].capacity);
	EXPECT_EQ(mine->get_output()[0].get_stat(0, GOODS_STAT_CONSUMED), 0);
	EXPECT_FALSE(mine->is_currently_producing());
}

TEST_F(FactoryTest, AJustInTimeConsumerRefillsItsDemandUntilFull)
{
	world->get_settings().just_in_time = 2;
	fabrik_t *store = place(kind("store", {coal}, {}), koord(2, 2));
	ware_production_t &in = store->get_input()[0];
	// Starting demand and whether a step may add to it. The middle row sits exactly at half the
	// capacity, where the rate is still full.
	const struct {
		sint32 buffer;
		bool grows;
	} cases[] = {{0, true}, {in.capacity / 2, true}, {in.capacity, false}};
	for (const auto &[buffer, grows] : cases) {
		in.demand_buffer() = buffer;
		// With nothing to consume, a change of the buffer comes from the refilling alone.
		in.stock = 0;
		// The buffer was written behind the factory's back, and which slots rest is cached;
		// without this call the step would go by the state left from the previous row.
		store->rebuild_inactive_cache();
		store->step(2000);
		if (grows) {
			// Full rate up to half the capacity: the step's whole amount.
			EXPECT_EQ(in.get_demand_buffer(), buffer + sint32(units_of_step(store->get_base_production(), 2000)));
		}
		else {
			EXPECT_EQ(in.get_demand_buffer(), buffer) << "inactive at capacity";
		}
	}
}

TEST_F(FactoryTest, WorkersAndMailBoostTheProduction)
{
	factory_desc_t *desc = kind("mine", {}, {coal});
	desc->pax_demand = 100;
	desc->pax_boost = 128;
	desc->mail_demand = 40;
	desc->mail_boost = 64;
	world->get_settings().factory_arrival_periods = 1;
	// Deliveries are told apart by comparing with these global goods, so they have to be set
	// before the first arrival.
	goods_manager_t::passengers = goods("Passagiere");
	goods_manager_t::mail = goods("Post");
	fabrik_t *mine = place(desc, koord(2, 2));
	ASSERT_EQ(mine->get_pax_arrivals().scaled_demand, 100u);
	EXPECT_EQ(mine->liefere_an(goods_manager_t::passengers, 50), 50);
	EXPECT_EQ(mine->get_pax_arrivals().active_slots, 1u) << "the first arrival starts the slots";
	// Half the demand gives half the boost; half of the demand is added for rounding: (6400 + 50)
	// / 100 = 64.
	EXPECT_EQ(mine->get_prodfactor_pax(), (128 * 50 + 50) / 100);
	mine->liefere_an(goods_manager_t::passengers, 500);
	EXPECT_EQ(mine->get_prodfactor_pax(), 128) << "never more than the full boost";
	mine->liefere_an(goods_manager_t::mail, 10);
	// (640 + 20) / 40 = 16.
	EXPECT_EQ(mine->get_prodfactor_mail(), (64 * 10 + 20) / 40);
	// The statistics count the 50 and the 500 in full, although the boost stopped at its limit.
	EXPECT_EQ(mine->get_stat(0, FAB_STAT_PAX_ARRIVED), 550);
	EXPECT_EQ(mine->get_stat(0, FAB_STAT_MAIL_ARRIVED), 10);

	mine->get_output()[0].stock = 0;
	mine->step(2000);
	// 256 stands for the plain rate, and both boosts are added to it, not multiplied: 256 + 128 +
	// 16 = 400, about 1.56 times the amount.
	const uint32 boost = 256 + 128 + mine->get_prodfactor_mail();
	EXPECT_EQ(mine->get_output()[0].stock, sint32(units_of_step(mine->get_base_production(), 2000, boost)));
	// The pointers are global and outlive this test, while the goods behind them belong to its
	// fixture.
	goods_manager_t::passengers = goods_manager_t::mail = nullptr;
}

TEST_F(FactoryTest, CapacitiesAndShipmentsFollowTheDescriptor)
{
	const struct {
		uint16 capacity;
		sint32 shipment_goods;
	} cases[] = {{40, 10}, {39, 9}, {100, 10}, {8, 2}, {4, 1}, {1, 1}};
	int n = 0;
	for (const auto &[capacity, shipment_goods] : cases) {
		const fabrik_t *fab =
		    place(kind(("kind" + std::to_string(n)).c_str(), {}, {coal}, capacity), koord(sint16(2 + 4 * n), 2));
		EXPECT_EQ(fab->get_output()[0].capacity, capacity * GOOD) << capacity;
		EXPECT_EQ(fab->get_output()[0].get_min_shipment(), shipment_goods * GOOD) << capacity;
		n++;
	}
	factory_desc_t *power = kind("power", {}, {});
	power->electric_demand = factory_desc_t::DEFAULT_DEMAND;
	// Built without being placed on the map or added to the world, so the test deletes it itself.
	auto *plain = new fabrik_t(at(30, 30), nullptr, power, 100);
	// With the default demand the value follows the base production: 100 << 10 for a user of
	// power, and 100 << 12 for a plant below.
	EXPECT_EQ(plain->get_scaled_electric_demand(), 102400u);
	delete plain;
	power->electricity_producer = true;
	auto *plant = new fabrik_t(at(30, 30), nullptr, power, 100);
	EXPECT_EQ(plant->get_scaled_electric_demand(), 409600u);
	EXPECT_EQ(plant->get_power(), 0) << "no transformer";
	delete plant;
}

TEST_F(FactoryTest, ConsumersAreKeptByDistanceAndLinkBothWays)
{
	const factory_desc_t *mine_kind = kind("mine", {}, {coal});
	const factory_desc_t *works_kind = kind("works", {coal}, {steel});
	fabrik_t *mine = place(mine_kind, koord(10, 10));
	fabrik_t *far = place(works_kind, koord(15, 10));
	fabrik_t *near_a = place(works_kind, koord(10, 13));
	fabrik_t *near_b = place(works_kind, koord(7, 10));
	// Distances are 5, 3 and 3, added with the farthest first so that the list has to sort. The
	// last entry repeats near_a and must not be stored twice.
	for (fabrik_t *consumer : {far, near_a, near_b, near_a}) {
		mine->add_lieferziel(consumer->get_pos().get_2d());
	}
	EXPECT_EQ(mine->get_lieferziele().get_count(), 3u);
	EXPECT_EQ(mine->get_lieferziele()[0], koord(10, 13));
	EXPECT_EQ(mine->get_lieferziele()[1], koord(7, 10)) << "equal distances keep their order";
	EXPECT_EQ(mine->get_lieferziele()[2], koord(15, 10));
	EXPECT_EQ(near_a->get_suppliers().get_count(), 1u);
	EXPECT_EQ(near_a->get_suppliers()[0], koord(10, 10));

	// A link from goods only goes where a good is shared.
	fabrik_t *other = place(kind("other", {tools}, {}), koord(20, 20));
	EXPECT_FALSE(other->add_supplier(mine));
	// This link already exists from the loop above; asking again still answers true.
	EXPECT_TRUE(far->add_supplier(mine));
	// The mine has no input that its own coal could go to.
	EXPECT_FALSE(mine->add_supplier(mine));
}

TEST_F(FactoryTest, InTransitLimitsComeFromTheSuppliersOutput)
{
	world->get_settings().maximum_intransit_percentage = 100;
	fabrik_t *mine = place(kind("mine", {}, {coal}, 1000), koord(10, 10));
	fabrik_t *works = place(kind("works", {coal}, {steel}), koord(20, 10));
	mine->add_lieferziel(works->get_pos().get_2d());
	// In numbers, 1000 * 1024 * 100 >> 10 is 100000, / 100 gives 1000 goods, and one more makes
	// 1001: the supplier's whole output storage at 100 percent.
	EXPECT_EQ(works->get_input()[0].get_transit_limit(), (1000 * 1024 * 100 >> 10) / 100 + 1);
	works->rem_supplier(mine->get_pos().get_2d());
	// The limit is worked out again when a supplier goes; without one nothing is left of it.
	EXPECT_EQ(works->get_input()[0].get_transit_limit(), 0);
}

TEST_F(FactoryTest, DeliveriesFillTheInputUpToItsLimit)
{
	fabrik_t *works = place(kind("works", {coal}, {steel}), koord(10, 10));
	ware_production_t &in = works->get_input()[0];
	in.stock = 0;
	EXPECT_EQ(works->liefere_an(coal, 10), 10);
	// 10 goods at 1024 units.
	EXPECT_EQ(in.stock, 10240);
	EXPECT_EQ(in.get_stat(0, GOODS_STAT_RECEIVED), 10);
	// Tells a good that is not used here apart from a full store, which answers 0.
	EXPECT_EQ(works->liefere_an(tools, 10), -1) << "not an input";
	in.stock = 15000 * GOOD;
	EXPECT_EQ(works->liefere_an(coal, 10), 0) << "nothing more beyond 15000 goods";
	// A delivery that hits the limit leaves the stock one unit below it, at 15359999, so even a
	// stock exactly at the limit is lowered.
	EXPECT_EQ(in.stock, 15000 * GOOD - 1);
}

TEST_F(FactoryTest, TheStatusTellsHowTheFactoryIsServed)
{
	fabrik_t *store = place(kind("store", {coal}, {}), koord(10, 10));
	// Writing a stock does not change the status; it has to be worked out again after each change,
	// here and below.
	store->recalc_factory_status();
	EXPECT_EQ(store->get_status(), 3) << "empty and unserved";
	store->get_input()[0].stock = store->get_input()[0].capacity;
	store->recalc_factory_status();
	EXPECT_EQ(store->get_status(), 0) << "full";
	fabrik_t *mine = place(kind("mine", {}, {coal}), koord(20, 10));
	// For an output the stock reads the other way round: empty is the milder status, and full with
	// nobody to fetch the goods is the worst one.
	mine->get_output()[0].stock = 0;
	mine->recalc_factory_status();
	EXPECT_EQ(mine->get_status(), 2);
	mine->get_output()[0].stock = mine->get_output()[0].capacity;
	mine->recalc_factory_status();
	EXPECT_EQ(mine->get_status(), 3) << "full without a station";
	EXPECT_EQ(fabrik_t::status_to_color[3], 0xAB);
}

TEST_F(FactoryTest, APowerPlantFeedsItsTransformersNet)
{
	factory_desc_t *desc = kind("plant", {}, {});
	desc->electricity_producer = true;
	desc->electric_demand = factory_desc_t::DEFAULT_DEMAND;
	fabrik_t *plant = place(desc, koord(10, 10));
	EXPECT_EQ(plant->get_control_type(), fabrik_t::CONTROL_POWER_PLANT_CLASSIC);
	auto *pump = new pumpe_t(at(12, 10), nullptr);
	// The pump looks for a factory next to its tile in finish_rd(), so it has to stand on the map
	// first. The plant covers x 10..11, which makes x 12 its neighbour.
	surface(12, 10)->obj_add(pump);
	pump->finish_rd();
	ASSERT_EQ(plant->get_transformer_connected(), pump) << "the transformer beside it finds it";
	plant->step(1000);
	// A plant gives its base production << 12, so a base of 100 would make 409600. The step hands
	// it to the pump, and the net shows the sum at once.
	const uint32 sed = uint32(plant->get_base_production()) << 12;
	EXPECT_EQ(pump->get_power_supply(), sed);
	EXPECT_EQ(pump->get_net()->get_supply(), sed);
	// The pump must take itself out of the plant as it goes, or the plant's next step would write
	// to freed memory.
	delete pump;
	EXPECT_EQ(plant->get_transformer_connected(), nullptr);
}

TEST_F(FactoryTest, FieldsGrowAroundTheBuildingAndGoWithIt)
{
	factory_desc_t *farm = kind("farm", {}, {coal});
	// The descriptors refer to each other by plain pointers; keep() holds them for the length of
	// the test.
	auto *group = keep(std::make_unique<field_group_desc_t>());
	auto *wheat = keep(std::make_unique<field_class_desc_t>());
	wheat->production = 5;
	wheat->storage_capacity = 100;
	group->children = {wheat};
	group->field_classes = 1;
	group->max_fields = 6;
	group->min_fields = 2;
	group->start_fields = 4;
	group->probability = 10000;
	// Runs over the children and their count, so both are filled in before.
	group->init_field_class_indices();
	// The group goes last among the children and the flag below tells the descriptor to look for
	// it; the check after them makes sure it is found there.
	farm->children.push_back(group);
	farm->fields = 1;
	ASSERT_EQ(farm->get_field_group(), group);
	auto *fab = new fabrik_t(at(10, 10), nullptr, farm, 10);
	fab->build(0, true, false);
	world->add_fab(fab);
	// Growing may fall short of the 4 starting fields but not below the minimum of 2.
	ASSERT_GE(fab->get_fields().get_count(), 2u);
	ASSERT_LE(fab->get_fields().get_count(), 4u);
	for (const fabrik_t::field_data_t &f : fab->get_fields()) {
		// Measured from the building's corner: it covers 0..1 in both directions, so the ring
		// around it runs from -1 to 2. That ring has 16 - 4 = 12 tiles, enough for 4 fields.
		const koord d = f.location - koord(10, 10);
		EXPECT_TRUE(d.x >= -1 && d.x <= 2 && d.y >= -1 && d.y <= 2) << "ring 1 first: " << f.location.get_str();
		EXPECT_FALSE(d.x >= 0 && d.x < 2 && d.y >= 0 && d.y < 2) << "not under the building";
		EXPECT_NE(surface(f.location.x, f.location.y)->suche_obj(obj_t::field), nullptr);
	}
	// Fields add their production to the factory's own 10: with 4 of them, 10 + 4 * 5 = 30.
	EXPECT_EQ(fab->get_base_production(), 10 + 5 * sint32(fab->get_fields().get_count()));
	// Taken by value, so the position outlives the factory's list of fields.
	const koord first = fab->get_fields()[0].location;
	world->rem_fab(fab);
	EXPECT_EQ(surface(first.x, first.y)->suche_obj(obj_t::field), nullptr);
	EXPECT_EQ(surface(first.x, first.y)->get_typ(), grund_t::boden) << "plain land again";
}

TEST_F(FactoryTest, TilesLeadToTheirFactoryOnce)
{
	fabrik_t *mine = place(kind("mine", {}, {coal}), koord(10, 10));
	EXPECT_EQ(fabrik_t::get_fab(koord(11, 11)), mine);
	// The building ends at x 11, so this is the first column beside it. The position after it lies
	// off the map and must give null as well.
	EXPECT_EQ(fabrik_t::get_fab(koord(12, 11)), nullptr);
	EXPECT_EQ(fabrik_t::get_fab(koord(-1, 3)), nullptr);
	// The area holds the whole building with a rim around it. Its four tiles lead to the same
	// factory, which must be listed once.
	const vector_tpl<fabrik_t *> &found = fabrik_t::sind_da_welche(koord(9, 9), koord(12, 12));
	ASSERT_EQ(found.get_count(), 1u);
	EXPECT_EQ(found[0], mine);
	vector_tpl<koord> tiles;
	mine->get_tile_list(tiles);
	EXPECT_EQ(tiles.get_count(), 4u);
	mine->set_name("Black Pit");
	EXPECT_STREQ(mine->get_name(), "Black Pit");
	mine->set_name("mine");
	EXPECT_STREQ(mine->get_name(), "mine") << "its own name clears the custom one";
}

TEST_F(FactoryTest, AQuarterTurnMovesThePositionsAndTheirLinks)
{
	factory_desc_t *desc = kind("works", {coal}, {steel});
	auto *fab = new fabrik_t(at(10, 12), nullptr, desc, 10);
	// The links are bare positions, so no factory has to stand there. This one has no place on the
	// map either.
	fab->add_lieferziel(koord(3, 4));
	fab->add_supplier(koord(-1, -1));
	// A point (x, y) goes to (39 - y, x), so the link (3, 4) becomes (35, 3). The factory's
	// position stays the smallest corner of its building and moves one tile further: 39 - 12 - 1 =
	// 26.
	fab->rotate90(39);
	// The 2 x 2 building on x 10..11, y 12..13 turns onto x 26..27 (39 - y), y 10..11 (x).
	EXPECT_EQ(fab->get_pos().get_2d(), koord(26, 10));
	EXPECT_EQ(fab->get_lieferziele()[0], koord(35, 3));
	EXPECT_EQ(fab->get_suppliers()[0], koord(-1, -1)) << "an invalid position stays";
	delete fab;
}

TEST_F(FactoryTest, AJustInTimeFactoryWithAnEmptyInputStillOrders)
{
	world->get_settings().just_in_time = 2;
	fabrik_t *works = place(kind("works", {coal, steel}, {tools}), koord(10, 10));
	ASSERT_EQ(works->get_control_type(), fabrik_t::CONTROL_FACTORY_JIT);
	array_tpl<ware_production_t> &in = works->get_input();
	in[0].stock = 100 * GOOD;
	in[1].stock = 0;
	// Written directly, like the stocks above, so the cache of resting slots is rebuilt before the
	// step.
	in[0].demand_buffer() = in[1].demand_buffer() = 0;
	works->rebuild_inactive_cache();
	works->step(2000);
	const sint32 p = sint32(units_of_step(works->get_base_production(), 2000));
	EXPECT_EQ(works->get_output()[0].stock, 0) << "nothing made without steel";
	EXPECT_EQ(in[0].stock, 100 * GOOD) << "nor coal used";
	// The orders of both inputs grow by a full step although nothing was made; otherwise the
	// missing steel would never be asked for.
	EXPECT_EQ(in[0].get_demand_buffer(), p);
	EXPECT_EQ(in[1].get_demand_buffer(), p);

	// Steel arrives: both inputs now hold goods and the works makes tools from them.
	EXPECT_EQ(works->liefere_an(steel, 50), 50);
	// No rebuild is needed this time: the delivery itself has to wake the slot that was empty.
	works->step(2000);
	EXPECT_EQ(works->get_output()[0].stock, p);
	EXPECT_EQ(in[0].stock, 100 * GOOD - p);
	EXPECT_EQ(in[1].stock, 50 * GOOD - p);
}

TEST_F(FactoryTest, TheProductionTextListsTheSlots)
{
	fabrik_t *works = place(kind("works", {coal}, {steel}), koord(10, 10));
	// The text must show whole goods, not units: 12 * 1024 appears as 12. The 400 is the capacity
	// that kind() gives when none is named.
	works->get_input()[0].stock = 12 * GOOD;
	works->get_output()[0].stock = 34 * GOOD;
	cbuffer_t text;
	works->info_prod(text);
	const std::string shown = text.get_str();
	EXPECT_NE(shown.find("\n - Coal 12/0/400"), std::string::npos) << shown;
	EXPECT_NE(shown.find("\n - Steel 34/400"), std::string::npos) << shown;
	EXPECT_NE(shown.find("Verbrauch"), std::string::npos) << shown;
	cbuffer_t stops;
	works->info_conn(stops);
	EXPECT_STREQ(stops.get_str(), "") << "no stations";
}

TEST_F(FactoryTest, AFactoryWithoutSmokeImagesMakesNoSmoke)
{
	// Pak files give every factory a smoke node; a factory without smoke has one without images.
	factory_desc_t *desc = kind("Quiet Mill", {}, {coal});
	auto *smoke = keep(std::make_unique<factory_smoke_desc_t>());
	smoke->children = {nullptr};
	// Takes the place of the smoke child that kind() set up, before the factory is placed.
	desc->children[1] = smoke;
	fabrik_t *fab = place(desc, koord(10, 10));
	const uint32 before = world->get_sync_eyecandy().get_count();
	// Has to return before it makes a cloud, so neither the world's list of moving effects nor the
	// tile may gain an object.
	fab->smoke();
	EXPECT_EQ(world->get_sync_eyecandy().get_count(), before);
	EXPECT_EQ(world->lookup_surface(koord(10, 10))->suche_obj(obj_t::wolke), nullptr);
}

} // namespace
