#pragma once

#include <array>
#include <cstdlib>

#include "utils/velrandom.h"
#include "veltypes.h"

class loadsave_t;

/// A tile position, or an offset between two. North is toward smaller y, east toward larger x.
class koord {
public:
	sint16 x = 0;
	sint16 y = 0;

	constexpr koord() = default;
	constexpr koord(sint16 x, sint16 y) : x(x), y(y) {}

	static const koord invalid;
	static const koord north, east, south, west;
	/// North, south, east, west.
	static const koord nsew[4];
	/// Around a tile, from the north-west by way of the west.
	static const koord neighbours[8];
	/// By direction set: the sum of its unit steps.
	static const std::array<koord, 16> from_ribi;
	/// By slope: the step toward the side to which a straight slope rises.
	static const std::array<koord, 81> from_hang;

	/// How much distance counts when cities choose destinations; set by the world.
	static inline sint32 locality_factor = 10000;

	/// A position in a w x h area from the synchronous generator.
	static koord koord_random(uint16 w, uint16 h);
	/// The same for an area drawn against many times, without a division.
	static koord koord_random(const velrand_bound_t &w, const velrand_bound_t &h)
	{
		uint32 x, y;
		velrand_two(w, h, x, y);
		return koord(sint16(x), sint16(y));
	}

	void rdwr(loadsave_t *file);

	/// "x,y" and "(x,y)", each valid until the next call of the same function.
	const char *get_str() const;
	const char *get_fullstr() const;

	constexpr bool operator==(const koord &) const = default;
	constexpr koord operator+(koord other) const { return koord(x + other.x, y + other.y); }
	constexpr koord operator-(koord other) const { return koord(x - other.x, y - other.y); }
	constexpr koord operator-() const { return koord(-x, -y); }
	constexpr koord operator*(sint16 factor) const { return koord(x * factor, y * factor); }
	constexpr koord operator/(sint16 divisor) const { return koord(x / divisor, y / divisor); }
	constexpr koord &operator+=(koord other) { return *this = *this + other; }
	constexpr koord &operator-=(koord other) { return *this = *this - other; }
};

inline constexpr koord koord::invalid(-1, -1);
inline constexpr koord koord::north(0, -1);
inline constexpr koord koord::east(1, 0);
inline constexpr koord koord::south(0, 1);
inline constexpr koord koord::west(-1, 0);
inline constexpr koord koord::nsew[4] = {north, south, east, west};
inline constexpr koord koord::neighbours[8] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};

/// The x and y distances added up.
inline uint32 koord_distance(koord a, koord b)
{
	return std::abs(a.x - b.x) + std::abs(a.y - b.y);
}
