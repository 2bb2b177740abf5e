/*
 * Lets a way builder without a player lay rivers on sloping land, then checks the order of the
 * route, the ways on the ground, the depth of the bed and the kind of river chosen. The river
 * kinds come from the static settings in env_t, which the fixture replaces for each test and puts
 * back afterwards.
 */
#include <gtest/gtest.h>

#include "bauer/wegbauer_support.h"
#include "dataobj/environment.h"
#include "velplan.h"

namespace {

/// A sea on the west (x < 2) and land that climbs one level per tile eastward; two river kinds, "big river" the
/// larger.
class RiverTest : public builder_test_t {
protected:
	// The heights belong to grid points: -2 up to x = 2, then x - 4, so -1 at x = 3 and 3 at x =
	// 7.
	RiverTest()
	{
		big = kind("big river", water_wt, 10);
		small = kind("river", water_wt, 5);
		// These settings are shared by the whole program, so the old values are kept for the
		// destructor.
		saved_types = env_t::river_types;
		saved_names[0] = env_t::river_type[0];
		saved_names[1] = env_t::river_type[1];
		env_t::river_types = 2;
		// The order matters: index 0 is the largest kind, and a river that gains a tributary moves
		// towards it.
		env_t::river_type[0] = "big river";
		env_t::river_type[1] = "river";
		make_world(10, 5, [](sint16 x, sint16) -> sint8 { return sint8(x <= 2 ? -2 : x - 4); });
	}
	~RiverTest() override
	{
		env_t::river_types = saved_types;
		env_t::river_type[0] = saved_names[0];
		env_t::river_type[1] = saved_names[1];
	}

	/// The river from the spring down to the target; its route, water end first.
	koord3d_vector_t river(koord spring, koord target)
	{
		way_builder_t builder(nullptr);
		builder.init_builder(way_builder_t::river, small);
		builder.calc_route(at(spring.x, spring.y), at(target.x, target.y));
		// Copied, because the builder and its own route end with this function.
		koord3d_vector_t route = builder.get_route();
		builder.build();
		return route;
	}

	const weg_t *river_at(sint16 x, sint16 y) const { return surface(x, y)->get_weg(water_wt); }

	way_desc_t *big, *small;
	uint8 saved_types;
	plainstring saved_names[2];
};

TEST_F(RiverTest, ARiverRunsFromItsSpringToTheSeaInABedOneLevelDown)
{
	// Taken before building, since the builder digs the bed into the land.
	std::vector<sint8> height_before;
	for (sint16 x = 0; x < 10; x++) {
		height_before.push_back(surface(x, 2)->get_hoehe());
	}
	const koord3d_vector_t route = river({7, 2}, {1, 2});
	ASSERT_GE(route.get_count(), 2u);
	EXPECT_TRUE(world->lookup(route[0])->is_water()) << "the water end first";
	EXPECT_EQ(route[route.get_count() - 1].get_2d(), koord(7, 2)) << "the spring last";
	EXPECT_EQ(river_at(2, 2), nullptr) << "the sea gets no river way";
	for (sint16 x = 3; x <= 7; x++) {
		const weg_t *w = river_at(x, 2);
		ASSERT_NE(w, nullptr) << x;
		EXPECT_EQ(w->get_desc(), small) << x;
		EXPECT_EQ(w->get_owner(), nullptr) << "nobody owns a river";
		const ribi_t::ribi expected = x == 7 ? ribi_t::west : ribi_t::eastwest;
		// Masked, so that only the directions the river needs are asked for here; the spring is
		// checked exactly below.
		EXPECT_EQ(w->get_ribi_unmasked() & expected, expected) << x;
		if (x == 7) {
			EXPECT_EQ(w->get_ribi_unmasked(), ribi_t::west) << "the spring leads only downstream";
		}
		EXPECT_GE(surface(x, 2)->get_hoehe(), -2) << "never below the mouth";
		// At x = 3 the land goes from -1 to -2, which just reaches the level of the mouth.
		EXPECT_EQ(surface(x, 2)->get_hoehe(), height_before[x] - 1) << "the bed lies one level lower at " << x;
	}
	EXPECT_EQ(river_at(8, 2), nullptr);
}

TEST_F(RiverTest, ATributaryMakesTheRiverBelowItsJunctionLarger)
{
	// A river of the smaller kind from the sea up to (5, 2), which is flat; the new one joins it there.
	make_world(10, 5, [](sint16 x, sint16) -> sint8 {
		// Points 5 and 6 are both at 0, which makes tile 5 level.
		static constexpr sint8 grid[] = {-2, -2, -2, -2, -1, 0, 0, 1, 2, 3, 4};
		return grid[x];
	});
	for (sint16 x = 3; x <= 5; x++) {
		// The upper end opens only to the west, so any further direction found there later comes
		// from the new branch.
		lay(x, 2, small, x == 5 ? ribi_t::west : ribi_t::eastwest);
	}
	river({8, 2}, {5, 2});
	ASSERT_NE(river_at(8, 2), nullptr);
	EXPECT_NE(river_at(5, 2)->get_ribi_unmasked(), ribi_t::west) << "the junction gains the new branch";
	const struct {
		sint16 x;
		// Tiles 3 to 5 lie below the junction and turn from small to big; the new spring at 8
		// stays small.
		const way_desc_t *kind;
	} expected[] = {{3, big}, {4, big}, {5, big}, {8, small}};
	for (const auto &[x, kind] : expected) {
		ASSERT_NE(river_at(x, 2), nullptr) << x;
		EXPECT_EQ(river_at(x, 2)->get_desc(), kind) << x;
	}
}

TEST_F(RiverTest, ASpringAtTheWaterBuildsNothing)
{
	const koord3d_vector_t route = river({2, 2}, {1, 2});
	// Looks at the ground along the whole row, whatever route the builder reports.
	for (sint16 x = 0; x < 10; x++) {
		EXPECT_EQ(river_at(x, 2), nullptr) << x;
	}
	(void)route;
}

} // namespace
