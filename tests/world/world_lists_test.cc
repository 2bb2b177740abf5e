/*
 * Checks the lists that a world keeps of its cities, factories and goods, and how a change to them
 * reaches the objects that refer to an entry. One fixture makes cities of a chosen area and
 * population; the one derived from it adds hand-made descriptors for goods and for the factories
 * that produce them. The goods list follows from the factories present, and depot filters are
 * numbers that point into it, so a new factory can alter what a filter means.
 */
#include <gmock/gmock.h>

#include "bauer/goods_manager.h"
#include "descriptor/factory_desc.h"
#include "descriptor/goods_desc.h"
#include "support/road_depots.h"
#include "velcity.h"
#include "velfab.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class ListsTest : public world_test_t {
protected:
	ListsTest() : world_test_t(64, 64) {}

	stadt_t *city(koord lo, koord ur, sint32 citizens = 100)
	{
		auto *c = new stadt_t(nullptr, lo, 0);
		// Without town halls a city grows by inhabitants alone.
		c->change_size(citizens, true);
		// Set after the growth, so the city has exactly the given area whatever change_size() did
		// to it.
		c->set_area(lo, ur);
		world->add_city(c);
		return c;
	}
};

TEST_F(ListsTest, NearestCity)
{
	EXPECT_EQ(world->find_nearest_city(koord(5, 5)), nullptr) << "no cities";
	// The centres lie at (5, 5) for west and (25, 5) for both east and twin, so (15, 5) is ten
	// tiles from each and (10, 5) only five from west.
	stadt_t *west = city({0, 0}, {10, 10});
	stadt_t *east = city({20, 0}, {30, 10});
	stadt_t *twin = city({20, 0}, {30, 10});
	EXPECT_EQ(world->find_nearest_city(koord(3, 3)), west);
	EXPECT_EQ(world->find_nearest_city(koord(10, 5)), west) << "nearer to the west centre, and inside none";
	EXPECT_EQ(world->find_nearest_city(koord(15, 5)), west) << "equally near: the earlier one";
	EXPECT_EQ(world->find_nearest_city(koord(25, 5)), east) << "two contain it: the earlier one";
	EXPECT_EQ(world->find_nearest_city(koord(40, 40)), east);
	EXPECT_EQ(world->find_nearest_city(koord(-1, 5)), nullptr) << "off the map";
	EXPECT_EQ(world->find_nearest_city(koord(64, 5)), nullptr);
	(void)twin;

	// Inside a city beats nearer centres of cities that do not contain the position.
	stadt_t *big = city({0, 20}, {60, 22});
	stadt_t *small = city({28, 23}, {32, 30});
	EXPECT_EQ(world->find_nearest_city(koord(29, 21)), big);
	// The centre of big, (30, 21), is three tiles away and that of small, about (30, 26), four;
	// containing the position still decides for small.
	EXPECT_EQ(world->find_nearest_city(koord(29, 23)), small) << "the centre of the big one is nearer";
	// The upper corner lies outside its city.
	stadt_t *left = city({0, 40}, {10, 42});
	stadt_t *right = city({12, 40}, {14, 42});
	EXPECT_EQ(world->find_nearest_city(koord(9, 41)), left);
	// Were x = 10 still inside left, left would win. Outside both, the distance decides: three
	// tiles to the centre of right at (13, 41) against five to (5, 41).
	EXPECT_EQ(world->find_nearest_city(koord(10, 41)), right);
}

TEST_F(ListsTest, CitiesKnowEachOtherUntilOneGoes)
{
	// The settings may already hold a count, so the checks are relative to it.
	const sint32 count = world->get_settings().city_count;
	stadt_t *a = city({0, 0}, {4, 4}, 50);
	stadt_t *b = city({10, 0}, {14, 4}, 70);
	stadt_t *c = city({20, 0}, {24, 4}, 90);
	EXPECT_EQ(world->get_settings().city_count, count + 3);
	// Each city weighs as much as it has citizens: 50 + 70 + 90.
	EXPECT_EQ(world->get_cities().get_sum_weight(), 210u);
	EXPECT_THAT(a->get_target_cities(), UnorderedElementsAre(a, b, c)) << "its own citizens travel too";
	EXPECT_THAT(c->get_target_cities(), UnorderedElementsAre(a, b, c));

	auto *fab = new fabrik_t(koord3d(30, 30, 0), nullptr, nullptr);
	fab->add_target_city(b);
	world->add_fab(fab);
	// The other cities and the factory hold plain pointers to b, so its removal has to take it out
	// of their target lists too.
	EXPECT_TRUE(world->remove_city(b));
	EXPECT_EQ(world->get_settings().city_count, count + 2);
	EXPECT_THAT(world->get_cities(), ElementsAre(a, c));
	EXPECT_THAT(a->get_target_cities(), UnorderedElementsAre(a, c));
	EXPECT_TRUE(fab->get_target_cities().empty());
	EXPECT_FALSE(world->remove_city(nullptr));

	// Teardown removes the cities but keeps the count of the settings.
	world->destroy();
	EXPECT_TRUE(world->get_cities().empty());
	EXPECT_EQ(world->get_settings().city_count, count + 2);
}

TEST_F(ListsTest, FactoriesForgetEachOther)
{
	auto *mine = new fabrik_t(koord3d(5, 5, 0), nullptr, nullptr);
	auto *plant = new fabrik_t(koord3d(9, 9, 0), nullptr, nullptr);
	world->add_fab(mine);
	world->add_fab(plant);
	EXPECT_EQ(world->get_fab_list().front(), plant) << "new factories come first";
	// Factories are linked by position: (5, 5) is where mine stands. Removing mine must clear that
	// position from both lists of plant.
	plant->add_supplier(koord(5, 5));
	plant->add_lieferziel(koord(5, 5));
	EXPECT_TRUE(world->rem_fab(mine));
	EXPECT_TRUE(plant->get_suppliers().empty());
	EXPECT_TRUE(plant->get_lieferziele().empty());
	EXPECT_FALSE(world->rem_fab(mine));
	EXPECT_EQ(world->get_fab_list().get_count(), 1u);
}

/// Goods with names and factories that make them, for the goods list.
class GoodsListTest : public ListsTest {
protected:
	~GoodsListTest() override
	{
		// The store belongs to this class and would be destroyed before the base class's world,
		// whose factories point into it. The world therefore goes first, and then the static
		// pointers to goods about to be freed are cleared.
		world.reset();
		goods_manager_t::passengers = goods_manager_t::mail = nullptr;
	}

	const goods_desc_t *good(const char *name)
	{
		auto text = std::make_unique<text_desc_t>();
		text->text = name;
		auto desc = std::make_unique<goods_desc_t>();
		desc->children.push_back(text.get());
		store.push_back(std::move(text));
		// Children are raw pointers and the store is the owner, so the address is taken before the
		// move empties desc. It stays valid until the fixture ends.
		const goods_desc_t *result = desc.get();
		store.push_back(std::move(desc));
		return result;
	}

	const factory_desc_t *factory(std::initializer_list<const goods_desc_t *> products)
	{
		auto desc = std::make_unique<factory_desc_t>();
		// The first two children stay null and the products follow from index 2, each wrapped in a
		// slot of its own. product_count has to match the number of slots.
		desc->children = {nullptr, nullptr};
		for (const goods_desc_t *product : products) {
			auto slot = std::make_unique<factory_product_desc_t>();
			slot->children.push_back(const_cast<goods_desc_t *>(product));
			desc->children.push_back(slot.get());
			store.push_back(std::move(slot));
		}
		desc->product_count = static_cast<uint16>(products.size());
		const factory_desc_t *result = desc.get();
		store.push_back(std::move(desc));
		return result;
	}

	std::vector<std::unique_ptr<obj_desc_t>> store;
	road_depots_t depots;
};

TEST_F(GoodsListTest, PassengersAndMailFirstThenByName)
{
	goods_manager_t::passengers = good("Passagiere");
	goods_manager_t::mail = good("Post");
	const goods_desc_t *wood = good("wood"), *coal = good("coal"), *steel = good("steel");
	world->add_fab(new fabrik_t(koord3d(1, 1, 0), nullptr, factory({wood, coal})));
	world->add_fab(new fabrik_t(koord3d(2, 2, 0), nullptr, factory({coal, steel})));
	// Both factories make coal, yet it is listed once.
	EXPECT_THAT(world->get_goods_list(), ElementsAre(goods_manager_t::passengers, goods_manager_t::mail, coal, steel, wood));

	world->add_fab(new fabrik_t(koord3d(3, 3, 0), nullptr, factory({good("beer")})));
	const auto &list = world->get_goods_list();
	ASSERT_EQ(list.get_count(), 6u);
	EXPECT_STREQ(list[2]->get_name(), "beer") << "a new factory rebuilds the list";
	// New factories stand at the front, so this removes the beer maker. Nobody else makes beer,
	// and the list shrinks from six to five.
	EXPECT_TRUE(world->rem_fab(world->get_fab_list().front()));
	EXPECT_EQ(world->get_goods_list().get_count(), 5u);
}

TEST_F(GoodsListTest, ANewListTurnsTheDepotFiltersThatNamedAGoodToRelevant)
{
	goods_manager_t::passengers = good("Passagiere");
	goods_manager_t::mail = good("Post");
	const goods_desc_t *wood = good("wood"), *coal = good("coal");
	world->add_fab(new fabrik_t(koord3d(1, 1, 0), nullptr, factory({wood})));
	ASSERT_EQ(world->get_goods_list().get_count(), 3u);
	// The filter's entries are "All", "Relevant" and then the goods list.
	const std::pair<sint32, sint32> filters[] = {{4, 1}, {0, 0}, {1, 1}};
	std::vector<depot_t *> placed;
	for (size_t i = 0; i < std::size(filters); i++) {
		placed.push_back(depots.place(surface(sint16(5 + i), 5), world->get_player(0)));
		placed.back()->selected_filter = filters[i].first;
	}
	world->add_fab(new fabrik_t(koord3d(2, 2, 0), nullptr, factory({coal})));
	ASSERT_EQ(world->get_goods_list()[2], coal) << "coal sorts in before wood";
	for (size_t i = 0; i < std::size(filters); i++) {
		EXPECT_EQ(placed[i]->selected_filter, filters[i].second) << filters[i].first;
	}
}

TEST(WorldDeath, AddingNoFactoryStops)
{
	// The block runs in a child process, which must die with this text on its error output; the
	// test program itself goes on.
	EXPECT_DEATH(
	    {
		    karte_t world;
		    world.add_fab(nullptr);
	    },
	    "fab != NULL");
}

} // namespace
