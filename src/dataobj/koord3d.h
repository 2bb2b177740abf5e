#pragma once

#include "dataobj/koord.h"
#include "dataobj/ribi.h"
#include "tpl/vector_tpl.h"

/// A tile position with its height.
class koord3d {
public:
	sint16 x = 0;
	sint16 y = 0;
	sint8 z = 0;

	constexpr koord3d() = default;
	constexpr koord3d(sint16 x, sint16 y, sint8 z) : x(x), y(y), z(z) {}
	constexpr koord3d(koord pos, sint8 z) : x(pos.x), y(pos.y), z(z) {}

	static const koord3d invalid;

	constexpr koord get_2d() const { return koord(x, y); }

	/// Follows a quarter turn of a map whose largest y index was y_max.
	constexpr void rotate90(sint16 y_max) { *this = koord3d(y_max - y, x, z); }

	void rdwr(loadsave_t *file);

	/// "x,y,z" and "(x,y,z)", each valid until the next call of the same function.
	const char *get_str() const;
	const char *get_fullstr() const;

	constexpr bool operator==(const koord3d &) const = default;
	constexpr koord3d operator+(koord3d other) const { return koord3d(x + other.x, y + other.y, z + other.z); }
	constexpr koord3d operator-(koord3d other) const { return koord3d(x - other.x, y - other.y, z - other.z); }
	constexpr koord3d operator+(koord offset) const { return koord3d(get_2d() + offset, z); }
	constexpr koord3d operator-(koord offset) const { return koord3d(get_2d() - offset, z); }
};

inline constexpr koord3d koord3d::invalid(-1, -1, -1);

/// A koord3d in five bytes, for the members of grounds and map objects, of which a map holds millions: the padding
/// byte of a koord3d would round each of them up by eight.
class [[gnu::packed]] packed_koord3d {
public:
	sint16 x = 0;
	sint16 y = 0;
	sint8 z = 0;

	constexpr packed_koord3d() = default;
	constexpr packed_koord3d(koord3d k) : x(k.x), y(k.y), z(k.z) {}
	constexpr operator koord3d() const { return koord3d(x, y, z); }

	constexpr koord get_2d() const { return koord(x, y); }
	constexpr void rotate90(sint16 y_max) { *this = koord3d(y_max - y, x, z); }
	const char *get_str() const { return koord3d(*this).get_str(); }
	void rdwr(loadsave_t *file)
	{
		koord3d k = *this;
		k.rdwr(file);
		*this = k;
	}
};
static_assert(sizeof(packed_koord3d) == 5);

constexpr ribi_t::ribi ribi_type(koord3d offset)
{
	return ribi_type(offset.get_2d());
}

/// A list of positions, such as a route.
class koord3d_vector_t : public vector_tpl<koord3d> {
public:
	using vector_tpl::vector_tpl;

	/// The directions from an element toward the ones before and after it.
	ribi_t::ribi get_ribi(uint32 index) const { return ribi_within(index, UINT32_MAX); }
	/// The same, but jumps such as bridges and tunnels add nothing.
	ribi_t::ribi get_short_ribi(uint32 index) const { return ribi_within(index, 1); }

	void rotate90(sint16 y_max);

private:
	ribi_t::ribi ribi_within(uint32 index, uint32 max_distance) const;
};
