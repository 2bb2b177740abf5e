// Random numbers, terrain noise and integer functions.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "veltypes.h"

/// Who is running at the moment. Only INTERACTIVE_RANDOM is enforced here.
enum random_mode_t : uint8 {
	INTERACTIVE_RANDOM = 1, ///< input and drawing, which differ between machines: velrand() is forbidden
	STEP_RANDOM = 2,
	SYNC_STEP_RANDOM = 4,
	LOAD_RANDOM = 8,
	MAP_CREATE_RANDOM = 16
};

void set_random_mode(uint8 bits);
void clear_random_mode(uint8 bits);
uint8 get_random_mode();

/// As an argument of setvelrand(): leave this seed as it is.
constexpr uint32 KEEP_SEED = 0xFFFFFFFF;

/// Seeds the generators (which clears the random mode) and the noise. Returns the previous noise seed.
uint32 setvelrand(uint32 seed, uint32 noise);

// The generator's state, inline below: the towns draw tens of millions of numbers while a new map grows them.
namespace velrandom_state {
// MT19937. Not std::mt19937, because network games compare the raw state word.
constexpr int TWISTER_WORDS = 624;
extern uint32 mersenne_twister[TWISTER_WORDS];
/// The state words tempered, made with each twist, so that a draw is one load.
extern uint32 tempered_words[TWISTER_WORDS];
extern int mersenne_twister_index;
extern uint8 random_origin;
void regenerate_twister();
} // namespace velrandom_state

/// The whole state of the generators and the noise seed, to put back as it was (the random mode stays).
struct velrand_snapshot_t {
	std::vector<uint32> twister, tempered;
	int index = 0;
	uint32 async_seed = 0, noise_seed = 0;
};
velrand_snapshot_t get_velrand_snapshot();
void set_velrand_snapshot(const velrand_snapshot_t &snapshot);

/// The generator's current state word; draws nothing.
inline uint32 get_random_seed()
{
	using namespace velrandom_state;
	if (mersenne_twister_index >= TWISTER_WORDS) [[unlikely]] {
		regenerate_twister();
	}
	return mersenne_twister[mersenne_twister_index];
}

/// 32 bits from the same generator, in any random mode.
inline uint32 velrand_plain()
{
	using namespace velrandom_state;
	if (mersenne_twister_index >= TWISTER_WORDS) [[unlikely]] {
		regenerate_twister();
	}
	return tempered_words[mersenne_twister_index++];
}

/// A number in [0, max) from the generator that all machines of a network game keep identical.
/// Draws nothing for a max below 2.
inline uint32 velrand(uint32 max)
{
	using velrandom_state::random_origin;
	// clang-format off
	assert((random_origin&INTERACTIVE_RANDOM) == 0);
	// clang-format on
	return max < 2 ? 0 : velrand_plain() % max;
}

/// A bound of velrand() that is drawn against many times: the remainder comes from two multiplications instead
/// of a division, with the same numbers (the divisor's inverse rounded up is exact for every 32-bit value).
struct velrand_bound_t {
	uint32 max = 0;
	uint64 inverse = 0;
	constexpr velrand_bound_t() = default;
	constexpr explicit velrand_bound_t(uint32 bound) : max(bound), inverse(bound < 2 ? 0 : UINT64_MAX / bound + 1) {}
};

/// velrand(bound.max).
inline uint32 velrand(const velrand_bound_t &bound)
{
	using velrandom_state::random_origin;
	// clang-format off
	assert((random_origin&INTERACTIVE_RANDOM) == 0);
	// clang-format on
	if (bound.max < 2) {
		return 0;
	}
	__extension__ using uint128 = unsigned __int128;
	const uint64 low = bound.inverse * velrand_plain();
	return uint32((uint128(low) * bound.max) >> 64);
}

/// velrand(first), then velrand(second), with one look at the generator's state for both draws.
inline void velrand_two(const velrand_bound_t &first, const velrand_bound_t &second, uint32 &a, uint32 &b)
{
	using namespace velrandom_state;
	// clang-format off
	assert((random_origin&INTERACTIVE_RANDOM) == 0);
	// clang-format on
	if (first.max >= 2 && second.max >= 2 && mersenne_twister_index + 2 <= TWISTER_WORDS) [[likely]] {
		__extension__ using uint128 = unsigned __int128;
		const uint32 *const words = tempered_words + mersenne_twister_index;
		mersenne_twister_index += 2;
		a = uint32((uint128(first.inverse * words[0]) * first.max) >> 64);
		b = uint32((uint128(second.inverse * words[1]) * second.max) >> 64);
		return;
	}
	a = velrand(first);
	b = velrand(second);
}

/// Advances the generator as n calls of velrand() with a bound of 2 or more would, without making their values.
inline void velrand_skip(uint32 n)
{
	using namespace velrandom_state;
	// clang-format off
	assert((random_origin&INTERACTIVE_RANDOM) == 0);
	// clang-format on
	if (mersenne_twister_index + sint64(n) <= TWISTER_WORDS) [[likely]] {
		mersenne_twister_index += static_cast<int>(n);
		return;
	}
	for (uint32 i = 0; i < n; i++) {
		velrand_plain();
	}
}

/// A number in [0, max) for everything that may differ between machines.
uint32 vel_async_rand(uint32 max);

/// Caches the noise of the points (-1, -1) to (w, h), in single precision, until exit_perlin_map().
void init_perlin_map(sint32 w, sint32 h);
void exit_perlin_map();
double perlin_noise_2D(double x, double y, double persistence);

/// perlin_noise_2D() at whole points of 16-bit coordinates, to the same doubles, row by row: the points of a row
/// have the x given at the start, and each octave's cells interpolated along x serve the rows that follow in the
/// same cells (2 to 64 of them).
class perlin_rows_t {
public:
	perlin_rows_t(double persistence, std::vector<sint32> xs);
	/// The noise at every x in the row y, in the order of the x.
	void row(sint32 y, double *noise);

private:
	static constexpr int OCTAVES = 6;
	double amplitudes[OCTAVES];
	std::vector<sint32> xs;
	/// The row of cells that each octave's interpolations along x were made for.
	sint32 tops[OCTAVES];
	std::vector<double> uppers, lowers;
};

/// The position of the highest set bit; 0 for 0.
uint32 log2(uint32 x);
/// An estimate from log2(), one too high just below a power of ten.
uint32 log10(uint32 x);
/// Square roots, rounded down.
uint32 sqrt_i32(uint32 x);
uint64 sqrt_i64(uint64 x);
