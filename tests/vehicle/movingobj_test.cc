// Wandering scenery on hand-made land: where it may go, how it turns, and the kind chosen for a climate.
#include <gmock/gmock.h>

#include <memory>
#include <set>

#include "boden/grund.h"
#include "obj/groundobj.h"
#include "obj/scenery_fixture.h"
#include "utils/velrandom.h"
#include "vehicle/movingobj.h"
#include "velplan.h"

namespace {

// An 8 by 8 world with three kinds of animal. descs keeps the order of registration, so descs[0]
// is the deer, which the tests place and change.
class MovingObjTest : public scenery_world_t {
protected:
	MovingObjTest()
	{
		make_world(8, 8);
		// Desert has just the camel and rocky just the ibex, while deer and ibex share temperate
		// land by 3 to 1. Arctic stays without a kind.
		for (const auto &[name, climates, weight] :
		    {std::tuple{"deer", 1u << temperate_climate, 3}, std::tuple{"camel", 1u << desert_climate, 1},
		        std::tuple{"ibex", (1u << temperate_climate) | (1u << rocky_climate), 1}}) {
			groundobj_desc_t *desc = named<groundobj_desc_t>(name);
			desc->allowed_climates = climate_bits(climates);
			desc->distribution_weight = uint16(weight);
			desc->seasons = 1;
			// Integer arithmetic: 20 * 128 / 10 is 256.
			desc->speed = 20 * 128 / 10;
			movingobj_t::register_desc(desc);
			descs.push_back(desc);
		}
		movingobj_t::successfully_loaded();
	}
	~MovingObjTest() override
	{
		// The world goes first, so that animals still standing on it do not outlive the kinds they
		// were made from.
		world.reset();
		movingobj_t::reset();
	}

	/// A deer on (x, y); only the tiles listed stay temperate, the rest turns to desert.
	movingobj_t *deer_on(sint16 x, sint16 y, std::initializer_list<koord> pasture)
	{
		// Desert is not among the deer's climates, so turning all 64 tiles to it fences the animal
		// in. The pasture has to be set afterwards, or this loop would overwrite it.
		for (sint16 j = 0; j < 8; j++) {
			for (sint16 i = 0; i < 8; i++) {
				world->set_climate(koord(i, j), desert_climate, false);
			}
		}
		for (const koord &k : pasture) {
			world->set_climate(k, temperate_climate, false);
		}
		grund_t *gr = surface(x, y);
		auto *deer = new movingobj_t(gr->get_pos(), descs[0]);
		// The deer now stands in the tile's object list; a test that deletes it must take it off
		// its tile first.
		gr->obj_add(deer);
		return deer;
	}

	/// Where the object stands after each of many short steps.
	std::set<std::pair<sint16, sint16>> walk(movingobj_t *mover, int steps)
	{
		std::set<std::pair<sint16, sint16>> visited;
		for (int i = 0; i < steps; i++) {
			// The position is read after the step, so the starting tile counts only if the animal
			// is still on it or comes back.
			mover->sync_step(200);
			visited.insert({mover->get_pos().x, mover->get_pos().y});
		}
		return visited;
	}

	std::vector<groundobj_desc_t *> descs;
};

TEST_F(MovingObjTest, AnimalsStayOnTheirPastureAndTurnBackAtItsEdge)
{
	const struct {
		koord start;
		std::initializer_list<koord> pasture;
		std::set<std::pair<sint16, sint16>> reachable;
	} cases[] = {
	    // Two tiles: back and forth between them.
	    {{3, 3}, {{3, 3}, {4, 3}}, {{3, 3}, {4, 3}}},
	    // A strip of three.
	    {{3, 3}, {{3, 3}, {3, 4}, {3, 5}}, {{3, 3}, {3, 4}, {3, 5}}},
	    // A tile of its own: it keeps turning on the spot.
	    {{2, 2}, {{2, 2}}, {{2, 2}}},
	};
	for (const auto &[start, pasture, reachable] : cases) {
		SCOPED_TRACE(start.get_str());
		movingobj_t *deer = deer_on(start.x, start.y, pasture);
		const auto visited = walk(deer, 3000);
		// Both sets are sorted, as std::includes requires. This catches a tile outside the
		// pasture; the equality below catches one that was missed. For a single tile the subset
		// test is enough, since walk() records at least one position.
		EXPECT_TRUE(std::includes(reachable.begin(), reachable.end(), visited.begin(), visited.end()))
		    << "it left its pasture";
		if (reachable.size() > 1) {
			EXPECT_EQ(visited, reachable) << "it walks all of it";
		}
		// The walk may have ended on another tile than the start, so the deer is taken off where
		// it stands now.
		surface(deer->get_pos().x, deer->get_pos().y)->obj_remove(deer);
		delete deer;
	}
}

TEST_F(MovingObjTest, TheKindOfAClimateIsDrawnByWeightAmongThoseThatLiveThere)
{
	EXPECT_EQ(movingobj_t::random_movingobj_for_climate(arctic_climate), nullptr);
	EXPECT_STREQ(movingobj_t::random_movingobj_for_climate(desert_climate)->get_name(), "camel");
	EXPECT_STREQ(movingobj_t::random_movingobj_for_climate(rocky_climate)->get_name(), "ibex");
	// A fixed seed makes the 4000 draws repeatable, so the tolerance below cannot fail by chance
	// from run to run.
	setvelrand(99, KEEP_SEED);
	int deer = 0, ibex = 0;
	for (int i = 0; i < 4000; i++) {
		const std::string name = movingobj_t::random_movingobj_for_climate(temperate_climate)->get_name();
		deer += name == "deer";
		ibex += name == "ibex";
	}
	// The sum shows that no camel was drawn. Of the total weight 4 the deer has 3, which gives
	// 4000 * 3 / 4 = 3000.
	EXPECT_EQ(deer + ibex, 4000);
	// Weights 3 and 1.
	EXPECT_NEAR(deer, 3000, 150);
}

TEST_F(MovingObjTest, StaticSceneryIsDrawnByWeightToo)
{
	for (const auto &[name, weight] : {std::pair{"boulder", 3}, std::pair{"shrub", 1}}) {
		groundobj_desc_t *desc = named<groundobj_desc_t>(name);
		desc->allowed_climates = climate_bits(1u << temperate_climate);
		desc->distribution_weight = uint16(weight);
		desc->seasons = 1;
		groundobj_t::register_desc(desc);
	}
	groundobj_t::successfully_loaded();
	setvelrand(99, KEEP_SEED);
	int shrubs = 0;
	for (int i = 0; i < 4000; i++) {
		shrubs +=
		    std::string(groundobj_t::random_groundobj_for_climate(1u << temperate_climate, 0)->get_name()) == "shrub";
	}
	// The shrub has 1 of the total weight 4, so 4000 draws should give about 1000.
	EXPECT_NEAR(shrubs, 1000, 150) << "the last kind gets its share";
}

TEST_F(MovingObjTest, ASlowAnimalChoosesAWayAtEveryTile)
{
	// The kind is changed before the deer is made: 5 * 128 / 10 is 64, a quarter of the speed the
	// fixture gave it.
	descs[0]->speed = 5 * 128 / 10;
	// In a block of two by two, each tile has two side neighbours in the pasture, so there is a
	// way to choose at every step.
	movingobj_t *deer = deer_on(3, 3, {{3, 3}, {4, 3}, {3, 4}, {4, 4}});
	for (int i = 0; i < 400; i++) {
		deer->sync_step(400);
		EXPECT_EQ(deer->get_hops_until_turn(), 0);
	}
}

} // namespace
