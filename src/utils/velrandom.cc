#include "utils/velrandom.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <utility>
#include <vector>

#include "velsys_base.h"

namespace {

using velrandom_state::mersenne_twister;
using velrandom_state::mersenne_twister_index;
using velrandom_state::random_origin;
using velrandom_state::TWISTER_WORDS;
constexpr int TWISTER_SHIFT = 397;
constexpr int NEVER_SEEDED = TWISTER_WORDS + 1;

uint32 async_rand_seed = dr_time() + 12345678;
uint32 noise_seed = 0;

// The noise cache; its first element is the point (-1, -1).
std::vector<float> map;
sint32 map_w = 0;
sint32 map_h = 0;

// The smoothed noise of the lattice points (0, 0) to (smooth_w - 1, smooth_h - 1), made from the cache above.
// Neighbouring samples of an octave share their lattice points (64 by 64 samples at the lowest frequency), so
// computing each once saves nine lookups per corner.
std::vector<double> smooth_map;
sint32 smooth_w = 0;
sint32 smooth_h = 0;

void seed_twister(uint32 seed)
{
	for (int i = 0; i < TWISTER_WORDS; i++) {
		mersenne_twister[i] = seed;
		seed = 1812433253u * (seed ^ (seed >> 30)) + i + 1;
	}
	mersenne_twister_index = TWISTER_WORDS;
}

} // namespace

namespace velrandom_state {

uint32 mersenne_twister[TWISTER_WORDS];
uint32 tempered_words[TWISTER_WORDS];
int mersenne_twister_index = NEVER_SEEDED;
uint8 random_origin = 0;

void regenerate_twister()
{
	if (mersenne_twister_index == NEVER_SEEDED) {
		seed_twister(5489);
	}
	// Three runs, so that no index wraps: a remainder for each word cost more than the twist itself.
	// Each word is tempered as it is made, for the draws.
	const auto twist = [](int i, int next, int shifted) {
		const uint32 y = (mersenne_twister[i] & 0x80000000u) | (mersenne_twister[next] & 0x7FFFFFFFu);
		uint32 word = mersenne_twister[shifted] ^ (y >> 1) ^ ((0u - (y & 1)) & 0x9908B0DFu);
		mersenne_twister[i] = word;
		word ^= word >> 11;
		word ^= (word << 7) & 0x9D2C5680u;
		word ^= (word << 15) & 0xEFC60000u;
		tempered_words[i] = word ^ (word >> 18);
	};
	int i = 0;
	for (; i < TWISTER_WORDS - TWISTER_SHIFT; i++) {
		twist(i, i + 1, i + TWISTER_SHIFT);
	}
	for (; i < TWISTER_WORDS - 1; i++) {
		twist(i, i + 1, i + TWISTER_SHIFT - TWISTER_WORDS);
	}
	twist(TWISTER_WORDS - 1, 0, TWISTER_SHIFT - 1);
	mersenne_twister_index = 0;
}

} // namespace velrandom_state

namespace {

double hashed_noise(sint32 x, sint32 y)
{
	uint32 n = uint32(x) + 101u * uint32(y) + noise_seed;
	n ^= n << 13;
	return 1.0 - ((n * (n * n * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu) / 1073741824.0;
}

double base_noise(sint32 x, sint32 y)
{
	if (x >= -1 && x < map_w - 1 && y >= -1 && y < map_h - 1) {
		return map[size_t(y + 1) * map_w + (x + 1)];
	}
	return hashed_noise(x, y);
}

/// The noise of a point smoothed over its eight neighbours, from noise(dx, dy) at the offsets.
template <typename Noise> double smoothed(Noise noise)
{
	const double corners = noise(-1, -1) + noise(1, -1) + noise(-1, 1) + noise(1, 1);
	const double sides = noise(-1, 0) + noise(1, 0) + noise(0, -1) + noise(0, 1);
	return corners / 16 + sides / 8 + noise(0, 0) / 4;
}

double smoothed_noise(sint32 x, sint32 y)
{
	if (x >= 0 && y >= 0 && x + 2 < map_w && y + 2 < map_h) {
		// All nine points lie in the cache.
		const float *centre = map.data() + size_t(y + 1) * map_w + (x + 1);
		const sint32 row = map_w;
		return smoothed([centre, row](sint32 dx, sint32 dy) { return double(centre[dy * row + dx]); });
	}
	return smoothed([x, y](sint32 dx, sint32 dy) { return base_noise(x + dx, y + dy); });
}

double lattice_noise(sint32 x, sint32 y)
{
	if (uint32(x) < uint32(smooth_w) && uint32(y) < uint32(smooth_h)) {
		return smooth_map[size_t(y) * smooth_w + x];
	}
	return smoothed_noise(x, y);
}

double interpolate(double a, double b, double share)
{
	return a + share * (b - a);
}

double interpolated_noise(double x, double y)
{
	const auto left = static_cast<sint32>(std::floor(x));
	const auto top = static_cast<sint32>(std::floor(y));
	const double upper = interpolate(lattice_noise(left, top), lattice_noise(left + 1, top), x - left);
	const double lower = interpolate(lattice_noise(left, top + 1), lattice_noise(left + 1, top + 1), x - left);
	return interpolate(upper, lower, y - top);
}

} // namespace

void set_random_mode(uint8 bits)
{
	random_origin |= bits;
}

void clear_random_mode(uint8 bits)
{
	random_origin &= ~bits;
}

uint8 get_random_mode()
{
	return random_origin;
}

uint32 setvelrand(uint32 seed, uint32 noise)
{
	const uint32 previous_noise_seed = noise_seed;
	if (seed != KEEP_SEED) {
		seed_twister(seed);
		async_rand_seed = seed + dr_time();
		random_origin = 0;
	}
	if (noise != KEEP_SEED) {
		noise_seed = noise * 15731u;
	}
	return previous_noise_seed;
}

velrand_snapshot_t get_velrand_snapshot()
{
	return {std::vector<uint32>(mersenne_twister, mersenne_twister + TWISTER_WORDS),
	    std::vector<uint32>(velrandom_state::tempered_words, velrandom_state::tempered_words + TWISTER_WORDS),
	    mersenne_twister_index, async_rand_seed, noise_seed};
}

void set_velrand_snapshot(const velrand_snapshot_t &snapshot)
{
	std::copy(snapshot.twister.begin(), snapshot.twister.end(), mersenne_twister);
	std::copy(snapshot.tempered.begin(), snapshot.tempered.end(), velrandom_state::tempered_words);
	mersenne_twister_index = snapshot.index;
	async_rand_seed = snapshot.async_seed;
	noise_seed = snapshot.noise_seed;
}

uint32 vel_async_rand(uint32 max)
{
	if (max == 0) {
		return 0;
	}
	async_rand_seed = async_rand_seed * 3141592621u + 1;
	return (async_rand_seed >> 8) % max;
}

void init_perlin_map(sint32 w, sint32 h)
{
	map_w = w + 2;
	map_h = h + 2;
	map.clear();
	map.reserve(size_t(map_w) * map_h);
	for (sint32 y = -1; y <= h; y++) {
		for (sint32 x = -1; x <= w; x++) {
			map.push_back(static_cast<float>(hashed_noise(x, y)));
		}
	}
	// The highest octave samples at half the frequency of the map's points, and interpolates towards the next point.
	smooth_map.clear();
	smooth_w = smooth_h = 0;
	const sint32 sw = std::max(w, 0) / 2 + 3;
	const sint32 sh = std::max(h, 0) / 2 + 3;
	smooth_map.reserve(size_t(sw) * sh);
	for (sint32 y = 0; y < sh; y++) {
		for (sint32 x = 0; x < sw; x++) {
			smooth_map.push_back(smoothed_noise(x, y));
		}
	}
	smooth_w = sw;
	smooth_h = sh;
}

void exit_perlin_map()
{
	map = std::vector<float>();
	map_w = map_h = 0;
	smooth_map = std::vector<double>();
	smooth_w = smooth_h = 0;
}

namespace {

/// An octave's lattice cell at a whole point, interpolated along x: x times a power of two and its distance from
/// the floor are exact, so the cell and the share within it come from shifts, with the same doubles.
struct along_x_t {
	double upper, lower;
};

along_x_t interpolate_along_x(sint32 x, sint32 top, int shift)
{
	const double scale = 1.0 / double(1 << shift);
	const sint32 left = x >> shift;
	const double share_x = double(x - left * (1 << shift)) * scale;
	double nw, ne, sw, se;
	if (left >= 0 && top >= 0 && left + 1 < smooth_w && top + 1 < smooth_h) {
		const double *row = smooth_map.data() + size_t(top) * smooth_w + left;
		nw = row[0];
		ne = row[1];
		sw = row[smooth_w];
		se = row[smooth_w + 1];
	}
	else {
		nw = lattice_noise(left, top);
		ne = lattice_noise(left + 1, top);
		sw = lattice_noise(left, top + 1);
		se = lattice_noise(left + 1, top + 1);
	}
	return {interpolate(nw, ne, share_x), interpolate(sw, se, share_x)};
}

/// The share of a whole y within its cell row.
double share_in_cell(sint32 y, sint32 top, int shift)
{
	return double(y - top * (1 << shift)) * (1.0 / double(1 << shift));
}

/// The octaves of perlin_noise_2D() at a whole point.
double perlin_noise_whole(sint32 x, sint32 y, double persistence)
{
	double sum = 0;
	double amplitude = 1;
	for (int octave = 0; octave < 6; octave++) {
		const int shift = 6 - octave;
		const sint32 top = y >> shift;
		const along_x_t cell = interpolate_along_x(x, top, shift);
		sum += interpolate(cell.upper, cell.lower, share_in_cell(y, top, shift)) * amplitude;
		amplitude *= persistence;
	}
	return sum;
}

} // namespace

double perlin_noise_2D(double x, double y, double persistence)
{
	// A new map asks at whole points, a million times for 1024 x 1024.
	if (x >= -32768.0 && x <= 32767.0 && y >= -32768.0 && y <= 32767.0 && double(sint32(x)) == x &&
	    double(sint32(y)) == y) {
		return perlin_noise_whole(sint32(x), sint32(y), persistence);
	}
	double sum = 0;
	double amplitude = 1;
	for (int octave = 0; octave < 6; octave++) {
		const double frequency = (1 << octave) / 64.0;
		sum += interpolated_noise(x * frequency, y * frequency) * amplitude;
		amplitude *= persistence;
	}
	return sum;
}

perlin_rows_t::perlin_rows_t(double persistence, std::vector<sint32> points) :
    xs(std::move(points)), uppers(OCTAVES * xs.size()), lowers(OCTAVES * xs.size())
{
	double amplitude = 1;
	for (int octave = 0; octave < OCTAVES; octave++) {
		amplitudes[octave] = amplitude;
		amplitude *= persistence;
		tops[octave] = INT32_MIN;
	}
	for ([[maybe_unused]] const sint32 x : xs) {
		assert(x >= INT16_MIN && x <= INT16_MAX);
	}
}

void perlin_rows_t::row(sint32 y, double *noise)
{
	assert(y >= INT16_MIN && y <= INT16_MAX);
	const size_t n = xs.size();
	std::fill_n(noise, n, 0.0);
	for (int octave = 0; octave < OCTAVES; octave++) {
		const int shift = 6 - octave;
		const sint32 top = y >> shift;
		double *upper = uppers.data() + octave * n, *lower = lowers.data() + octave * n;
		if (top != tops[octave]) {
			tops[octave] = top;
			for (size_t i = 0; i < n; i++) {
				const along_x_t cell = interpolate_along_x(xs[i], top, shift);
				upper[i] = cell.upper;
				lower[i] = cell.lower;
			}
		}
		const double share = share_in_cell(y, top, shift);
		const double amplitude = amplitudes[octave];
		for (size_t i = 0; i < n; i++) {
			noise[i] += interpolate(upper[i], lower[i], share) * amplitude;
		}
	}
}

uint32 log2(uint32 x)
{
	return std::bit_width(x | 1) - 1;
}

uint32 log10(uint32 x)
{
	return ((log2(x) + 1) * 1233) >> 12;
}

uint32 sqrt_i32(uint32 x)
{
	return static_cast<uint32>(sqrt_i64(x));
}

uint64 sqrt_i64(uint64 x)
{
	// The rounded root of the nearest double lies within one of the exact root for every 64-bit value, and the
	// steps make it exact, so every machine gets the same; the forests ask millions of times.
	uint64 root = std::min<uint64>(uint64(std::sqrt(double(x))), 0xFFFFFFFFu);
	while (root * root > x) {
		root--;
	}
	while (root < 0xFFFFFFFFu && (root + 1) * (root + 1) <= x) {
		root++;
	}
	return root;
}
