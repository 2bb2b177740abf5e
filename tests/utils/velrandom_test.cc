#include "utils/velrandom.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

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

TEST(Random, ABoundDrawsWhatTheDivisionDraws)
{
	// The remainder by multiplication against the reference's own remainder, for the small bounds the towns use,
	// powers of two and their neighbours, and the largest bounds.
	std::vector<uint32> bounds = {0, 1, 2, 3, 7, 8, 9, 10, 25, 100, 255, 256, 257, 65535, 65536, 65537};
	for (uint32 shift = 17; shift < 32; shift++) {
		bounds.insert(bounds.end(), {(1u << shift) - 1, 1u << shift, (1u << shift) + 1});
	}
	bounds.insert(bounds.end(), {0x7FFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu});
	std::mt19937 picks(7);
	for (int i = 0; i < 200; i++) {
		bounds.push_back(uint32(picks()) >> (picks() % 32));
	}
	setvelrand(1234, KEEP_SEED);
	std::mt19937 reference(1234);
	for (const uint32 max : bounds) {
		const velrand_bound_t bound(max);
		for (int i = 0; i < 2000; i++) {
			ASSERT_EQ(velrand(bound), max < 2 ? 0u : reference() % max) << max;
		}
	}
	// The extremes of the drawn word, which a random sequence seldom reaches.
	for (const uint32 max : bounds) {
		if (max < 2) {
			continue;
		}
		const uint64 inverse = velrand_bound_t(max).inverse;
		for (const uint32 word : {0u, 1u, max - 1, max, max + 1, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
			__extension__ using uint128 = unsigned __int128;
			ASSERT_EQ(uint32((uint128(inverse * word) * max) >> 64), word % max) << max << " " << word;
		}
	}
}

TEST(Random, TwoBoundsDrawWhatTwoDrawsDraw)
{
	// Pairs that draw twice, once or not at all, started at every place of the state over two twists, so that
	// both, one and neither of the words are left before the next twist.
	for (const auto &[first, second] : std::vector<std::pair<uint32, uint32>>{
	         {2, 2}, {7, 1000}, {65535, 3}, {0xFFFFFFFFu, 0x80000000u}, {0, 9}, {9, 1}, {1, 0}}) {
		const velrand_bound_t a(first), b(second);
		for (int start = 0; start < 2 * 624; start++) {
			setvelrand(99, KEEP_SEED);
			std::mt19937 reference(99);
			for (int i = 0; i < start; i++) {
				velrand_plain();
				reference();
			}
			uint32 x = 12345, y = 12345;
			velrand_two(a, b, x, y);
			const uint32 want_x = first < 2 ? 0 : reference() % first;
			ASSERT_EQ(x, want_x) << first << " " << second << " " << start;
			ASSERT_EQ(y, second < 2 ? 0 : reference() % second) << first << " " << second << " " << start;
			ASSERT_EQ(velrand_plain(), reference());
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

TEST(Random, TheCachedNoiseIsExactlyThePointByPointNoise)
{
	// The noise by hand: hashed lattice values, rounded to single precision inside the cached points, smoothed
	// over their eight neighbours and interpolated, six octaves.
	const sint32 W = 70, H = 40;
	const uint32 seed = 12u * 15731u;
	const auto hashed = [seed](sint32 x, sint32 y) {
		uint32 n = uint32(x) + 101u * uint32(y) + seed;
		n ^= n << 13;
		const double v = 1.0 - ((n * (n * n * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu) / 1073741824.0;
		return x >= -1 && x <= W && y >= -1 && y <= H ? double(float(v)) : v;
	};
	const auto smoothed = [&hashed](sint32 x, sint32 y) {
		const double corners =
		    hashed(x - 1, y - 1) + hashed(x + 1, y - 1) + hashed(x - 1, y + 1) + hashed(x + 1, y + 1);
		const double sides = hashed(x - 1, y) + hashed(x + 1, y) + hashed(x, y - 1) + hashed(x, y + 1);
		return corners / 16 + sides / 8 + hashed(x, y) / 4;
	};
	const auto noise = [&smoothed](double x, double y, double persistence) {
		double sum = 0, amplitude = 1;
		for (int octave = 0; octave < 6; octave++) {
			const double fx = x * ((1 << octave) / 64.0), fy = y * ((1 << octave) / 64.0);
			const auto l = sint32(std::floor(fx)), t = sint32(std::floor(fy));
			const double upper = smoothed(l, t) + (fx - l) * (smoothed(l + 1, t) - smoothed(l, t));
			const double lower = smoothed(l, t + 1) + (fx - l) * (smoothed(l + 1, t + 1) - smoothed(l, t + 1));
			sum += (upper + (fy - t) * (lower - upper)) * amplitude;
			amplitude *= persistence;
		}
		return sum;
	};
	setvelrand(KEEP_SEED, 12);
	init_perlin_map(W, H);
	// The whole map, and points beyond each of its edges.
	for (sint32 y = -130; y <= H + 130; y += 1 + (y < -2 || y > H + 2) * 7) {
		for (sint32 x = -130; x <= W + 130; x += 1 + (x < -2 || x > W + 2) * 7) {
			ASSERT_EQ(perlin_noise_2D(x, y, 0.6), noise(x, y, 0.6)) << x << "," << y;
		}
	}
	exit_perlin_map();
}

TEST(Random, TheNoiseByRowsIsExactlyThePointByPointNoise)
{
	// Rows of x that run either way, leave the cache, jump and wrap at the 16-bit edge; the rows come in order,
	// skip cells, go back and repeat, so that each octave's kept cells are used and made again.
	const auto run = [](sint32 from, sint32 count, sint32 step) {
		std::vector<sint32> xs;
		for (sint32 i = 0; i < count; i++) {
			xs.push_back(sint16(from + i * step));
		}
		return xs;
	};
	const struct {
		const char *name;
		std::vector<sint32> xs;
	} cases[] = {
	    {"east across the cache", run(-70, 200, 1)},
	    {"west", run(90, 130, -1)},
	    {"across the 16-bit edge", run(32700, 140, 1)},
	    {"scattered", {5, 5, -1, 64, 63, 1000, -32768, 32767, 17}},
	};
	std::vector<sint32> ys;
	for (sint32 y = -70; y <= 110; y++) {
		ys.push_back(y);
	}
	for (const sint32 y : {110, 3, 3, 64, -32768, 32767, 32700, 0}) {
		ys.push_back(y);
	}
	setvelrand(KEEP_SEED, 21);
	init_perlin_map(60, 40);
	for (const auto &[name, xs] : cases) {
		SCOPED_TRACE(name);
		perlin_rows_t rows(0.65, xs);
		std::vector<double> noise(xs.size());
		for (const sint32 y : ys) {
			rows.row(y, noise.data());
			for (size_t i = 0; i < xs.size(); i++) {
				ASSERT_EQ(noise[i], perlin_noise_2D(xs[i], y, 0.65)) << xs[i] << "," << y;
			}
		}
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
	for (const uint64 root :
	    {1u, 2u, 10u, 65535u, 65536u, 94906265u, 94906267u, 3000000001u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
		EXPECT_EQ(sqrt_i64(root * root - 1), root - 1);
		EXPECT_EQ(sqrt_i64(root * root), root);
		EXPECT_EQ(sqrt_i64(root * root + 2 * root), root);
	}
	EXPECT_EQ(sqrt_i32(UINT32_MAX), 65535u);
	// Against the root found bit by bit, where the double of a value is not the value.
	for (const uint64 from : {(uint64(1) << 53) - 2000, (uint64(1) << 62) - 2000, UINT64_MAX - 4000}) {
		for (uint64 step = 0; step < 4000; step += 7) {
			const uint64 x = from + step;
			uint64 root = 0;
			for (uint64 bit = uint64(1) << 31; bit; bit >>= 1) {
				if ((root | bit) * (root | bit) <= x) {
					root |= bit;
				}
			}
			ASSERT_EQ(sqrt_i64(x), root) << x;
		}
	}
	EXPECT_EQ(sqrt_i64(0), 0u);
	EXPECT_EQ(sqrt_i64(UINT64_MAX), 0xFFFFFFFFu);
}

} // namespace
