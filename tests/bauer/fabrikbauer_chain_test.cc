// Supply chains: a consumer built with its suppliers, producers on the map shared by distance and spare output,
// and the growth of a map's industry.
#include <gtest/gtest.h>

#include <string>

#include "support/factory_fixture.h"
#include "support/test_support.h"
#include "utils/velrandom.h"

namespace {

class SupplyChainTest : public factory_test_t {
protected:
	SupplyChainTest()
	{
		// new_world() reads the spacing settings, so it follows them. The kinds form one chain:
		// the mine's coal feeds the works, whose steel feeds the store. The fixed seed makes the
		// random sites repeatable.
		world->get_settings().min_factory_spacing = 2;
		world->get_settings().crossconnect_factories_percentage = 0;
		mine_kind = kind("mine", {}, {coal});
		works_kind = kind("works", {coal}, {steel});
		store_kind = kind("store", {steel}, {});
		factory_builder_t::new_world();
		setvelrand(7, 0);
	}

	/// Whether a delivers to b, and b knows a as its supplier.
	static bool linked(const fabrik_t *a, const fabrik_t *b)
	{
		const koord from = a->get_pos().get_2d(), to = b->get_pos().get_2d();
		return a->get_lieferziele().is_contained(to) && b->get_suppliers().is_contained(from);
	}

	factory_desc_t *mine_kind, *works_kind, *store_kind;
};

TEST_F(SupplyChainTest, AConsumerIsBuiltWithTheSuppliersItNeeds)
{
	koord3d site = at(20, 20);
	const int built =
	    factory_builder_t::build_link(nullptr, works_kind, -1, 0, &site, world->get_public_player(), 10000, false);
	// The result counts all factories built, so a works with a single mine already gives 2.
	ASSERT_GE(built, 2);
	EXPECT_EQ(world->get_fab_list().get_count(), uint32(built));
	const fabrik_t *works = fabrik_t::get_fab(koord(20, 20));
	ASSERT_NE(works, nullptr);
	EXPECT_EQ(works->get_desc(), works_kind);
	ASSERT_FALSE(works->get_suppliers().empty());
	for (const koord k : works->get_suppliers()) {
		const fabrik_t *mine = fabrik_t::get_fab(k);
		ASSERT_NE(mine, nullptr);
		EXPECT_EQ(mine->get_desc(), mine_kind);
		EXPECT_TRUE(linked(mine, works));
		// Each axis may differ by up to get_distance(), hence twice that for the sum of both.
		EXPECT_LE(std::abs(k.x - 20) + std::abs(k.y - 20), 2 * factory_builder_t::get_distance());
	}
}

TEST_F(SupplyChainTest, AChainThatCannotTurnIsBuiltInARotationInWhichTheWorldCanBeSaved)
{
	// Three squares by two with one layout: it has no turned form.
	factory_desc_t *long_kind = make_factory("long", koord(3, 2), {}, {});
	long_kind->pax_demand = long_kind->mail_demand = long_kind->electric_demand = 0;
	ASSERT_FALSE(factory_builder_t::can_factory_tree_rotate(long_kind));
	// Whether the world can be saved before, and how often it turns. The long factory already built stands across
	// its layout after one turn, so the new one is built two turns on, and the world turns two more back.
	const struct {
		bool saveable;
		sint16 x;
		int turns;
	} cases[] = {{true, 10, 0}, {false, 25, 4}};
	for (const auto &[saveable, x, turns] : cases) {
		SCOPED_TRACE(x);
		if (!saveable) {
			// From the second case on, the first factory already stands on the map, and the world
			// is marked as one that cannot be saved as it lies.
			world->set_unsaveable();
		}
		const log_capture_t log;
		koord3d site = at(x, saveable ? 20 : 30);
		EXPECT_EQ(
		    factory_builder_t::build_link(nullptr, long_kind, -1, 0, &site, world->get_public_player(), 1, false), 1);
		const std::string text = log.text();
		int called = 0;
		// The turns are counted by their log lines. Two before building and two after make four
		// quarter turns, so the rotation ends at 0 again.
		for (size_t p = text.find("karte_t::rotate90()"); p != std::string::npos;
		     p = text.find("karte_t::rotate90()", p + 1)) {
			called++;
		}
		// Built one turn on, where the world can be saved, then turned on to where it was.
		EXPECT_EQ(called, turns);
		EXPECT_EQ(world->get_settings().rotation, 0);
		EXPECT_NE(text.find("update map"), std::string::npos);
		EXPECT_EQ(text.find("can be saved in no rotation"), std::string::npos);
	}
	EXPECT_EQ(world->get_fab_list().get_count(), 2u);
	EXPECT_FALSE(world->is_unclean_rotation());
}

TEST_F(SupplyChainTest, AProducerIsSharedOnlyFromFartherThanSixSquares)
{
	const struct {
		sint16 distance;
		bool shared;
	} cases[] = {{5, false}, {7, true}};
	world->get_settings().min_factory_spacing = 1;
	// With one supplier wanted, the shared mine alone is enough, so a new factory would show that
	// sharing failed.
	const_cast<factory_supplier_desc_t *>(works_kind->get_supplier(0))->supplier_count = 1;
	sint16 row = 5;
	for (const auto &[distance, shared] : cases) {
		fabrik_t *mine = place(mine_kind, koord(5, row));
		fabrik_t *works = place(works_kind, koord(sint16(5 + distance), row));
		const uint32 factories = world->get_fab_list().get_count();
		factory_builder_t::build_chain_link(works, works_kind, 0, world->get_public_player());
		EXPECT_EQ(linked(mine, works), shared) << distance;
		if (shared) {
			EXPECT_EQ(world->get_fab_list().get_count(), factories) << "no new mine was needed";
		}
		// The pairs lie in rows 5 and 25, which keeps the second works well away from the first
		// mine.
		row = sint16(row + 20);
	}
}

TEST_F(SupplyChainTest, AProducerWithTenConsumersIsNotShared)
{
	world->get_settings().crossconnect_factories_percentage = 100;
	fabrik_t *mine = place(mine_kind, koord(2, 2));
	// The ten targets are mere coordinates without factories; their number is what rules the mine
	// out. The works is 18 squares away on both axes, so it is not refused for being too near.
	for (sint16 i = 0; i < 10; i++) {
		mine->add_lieferziel(koord(sint16(30 + i), 39));
	}
	fabrik_t *works = place(works_kind, koord(20, 20));
	factory_builder_t::build_chain_link(works, works_kind, 0, world->get_public_player());
	EXPECT_FALSE(linked(mine, works));
}

TEST_F(SupplyChainTest, TheIndustryGrowsByNewChainsWhenTheLastConsumerIsSupplied)
{
	fabrik_t *works = place(works_kind, koord(2, 2));
	fabrik_t *store = place(store_kind, koord(12, 2));
	// This link makes the store, the factory placed last, a supplied consumer. Nothing is left to
	// complete there, so a whole new chain has to be built.
	works->add_lieferziel(store->get_pos().get_2d());
	const uint32 before = world->get_fab_list().get_count();
	const int built = factory_builder_t::increase_industry_density(false);
	EXPECT_GE(built, 3) << "a new store with its works and mine";
	EXPECT_EQ(world->get_fab_list().get_count(), before + uint32(built));
}

TEST_F(SupplyChainTest, TheIndustryCompletesTheNewestConsumerFirst)
{
	place(store_kind, koord(20, 20));
	// The store lacks steel, so it gets a works, and that works needs coal and brings its own
	// mine.
	const int built = factory_builder_t::increase_industry_density(false);
	ASSERT_GE(built, 2) << "a works with its mine";
	const fabrik_t *store = fabrik_t::get_fab(koord(20, 20));
	ASSERT_EQ(store->get_suppliers().get_count(), 1u);
	const fabrik_t *works = fabrik_t::get_fab(store->get_suppliers()[0]);
	ASSERT_NE(works, nullptr);
	EXPECT_EQ(works->get_desc(), works_kind);
	EXPECT_FALSE(works->get_suppliers().empty());
}

TEST_F(SupplyChainTest, ANewMapGetsTheIndustryOfItsSettings)
{
	settings_t sets = world->get_settings();
	sets.factory_count = 3;
	sets.tourist_attractions = 0;
	// 41 x 41 corner heights make a flat map of 40 x 40 squares.
	std::vector<sint8> grid(size_t(41 * 41), 0);
	world->init(&sets, grid.data());
	EXPECT_GE(world->get_fab_list().get_count(), 3u);
	// Chains can bring more factories than the 3 asked for, and the settings must then hold the
	// real number.
	EXPECT_EQ(world->get_settings().factory_count, sint32(world->get_fab_list().get_count()));
}

} // namespace
