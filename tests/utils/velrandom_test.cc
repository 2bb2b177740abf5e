#include "utils/velrandom.h"

#include <gtest/gtest.h>
#include <random>

namespace {

TEST(Random, FollowsTheReferenceTwister)
{
	for (const uint32 seed : {0u, 42u, 5489u, 0xFFFFFFFEu}) {
		setvelrand(seed, KEEP_SEED);
		std::mt19937 reference(seed);
		for (uint32 i = 0; i < 20000; i++) {
			ASSERT_EQ(velrand_plain(), reference());
			ASSERT_EQ(velrand(i + 2), reference() % (i + 2));
			// None of these may draw.
			ASSERT_EQ(velrand(i % 2), 0u);
			ASSERT_EQ(get_random_seed(), get_random_seed());
			ASSERT_LT(vel_async_rand(10), 10u);
		}
	}
}

TEST(RandomDeathTest, AGeneratorThatWasNeverSeededUses5489)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe"); // a new process, in which nothing has seeded it
	EXPECT_EXIT(std::_Exit(velrand_plain() == 3499211612u ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(Random, SeedsAreSetIndependently)
{
	setvelrand(1, 0);
	const uint32 state = get_random_seed();
	set_random_mode(STEP_RANDOM | LOAD_RANDOM);
	clear_random_mode(LOAD_RANDOM);

	EXPECT_EQ(setvelrand(KEEP_SEED, 7), 0u);
	EXPECT_EQ(get_random_seed(), state);
	EXPECT_EQ(get_random_mode(), STEP_RANDOM);

	EXPECT_EQ(setvelrand(2, KEEP_SEED), 110117u);
	EXPECT_EQ(get_random_mode(), 0);
	EXPECT_EQ(setvelrand(2, 0), 110117u);
}

TEST(RandomDeathTest, InteractiveCodeMayOnlyDrawAsynchronously)
{
	set_random_mode(INTERACTIVE_RANDOM);
	EXPECT_EQ(vel_async_rand(0), 0u);
	EXPECT_DEATH(velrand(0), "random_origin&INTERACTIVE_RANDOM");
	clear_random_mode(INTERACTIVE_RANDOM);
}

TEST(Random, NoiseIsTheSameWithAndWithoutTheCache)
{
	const struct {
		double x, y, persistence, noise;
	} cases[] = {
	    {0, 0, 0.5, -0.474251292762347},
	    {13, 7, 0.6, -0.475553618044116},
	    {31, 15, 0.6, -0.386943293153504},
	    {1000, 333, 0.7, 0.535875051903455},
	    {-70, -3.5, 0.4, -0.065839296760444},
	};
	setvelrand(KEEP_SEED, 33);
	for (const auto &c : cases) {
		EXPECT_NEAR(perlin_noise_2D(c.x, c.y, c.persistence), c.noise, 1e-12);
	}
	init_perlin_map(16, 8); // some of the points lie outside it
	for (const auto &c : cases) {
		EXPECT_NEAR(perlin_noise_2D(c.x, c.y, c.persistence), c.noise, 1e-6);
	}
	exit_perlin_map();
}

TEST(Random, IntegerFunctions)
{
	const uint32 logarithms[][3] = {
	    {0, 0, 0}, {1, 0, 0}, {7, 2, 0}, {9, 3, 1}, {64, 6, 2}, {1024, 10, 3}, {~0u, 31, 9}};
	for (const auto [x, binary, decimal] : logarithms) {
		EXPECT_EQ(log2(x), binary) << x;
		EXPECT_EQ(log10(x), decimal) << x;
	}
	for (const uint64 root : {1u, 2u, 10u, 65535u, 65536u, 3000000001u, 0xFFFFFFFFu}) {
		EXPECT_EQ(sqrt_i64(root * root - 1), root - 1);
		EXPECT_EQ(sqrt_i64(root * root), root);
		EXPECT_EQ(sqrt_i64(root * root + 2 * root), root);
	}
	EXPECT_EQ(sqrt_i32(UINT32_MAX), 65535u);
}

} // namespace
