// Direction sets and tile slopes.
#pragma once

#include <algorithm>
#include <array>

#include "dataobj/koord.h"

/// The table of entry(0) to entry(N - 1), for lookups computed at compile time.
template <size_t N, class function_t>
constexpr auto make_table(function_t entry)
{
	std::array<decltype(entry(uint8())), N> table{};
	for (size_t i = 0; i < N; i++) {
		table[i] = entry(static_cast<uint8>(i));
	}
	return table;
}

/// The slope of a tile: the height steps (0 to 2) of its four corners as a number in base 3.
class slope_t {
public:
	using type = uint8;

	static constexpr type flat = 0;
	// One step at one corner.
	static constexpr type southwest = 1, southeast = 3, northeast = 9, northwest = 27;
	// One step along the side toward which the slope rises; twice the value is the double slope.
	static constexpr type rising_north = northwest + northeast, rising_east = northeast + southeast,
	                      rising_south = southwest + southeast, rising_west = northwest + southwest;
	/// One step at every corner.
	static constexpr type raised = rising_north + rising_south;
	static constexpr type max_number = 2 * raised;

	enum flag_t : uint32 { doubles = 1, way_ns = 2, way_ew = 4, single = 8, all_up = 16 };
	static const std::array<uint32, max_number + 1> flags;

	static constexpr uint8 corner_sw(type slope) { return slope % 3; }
	static constexpr uint8 corner_se(type slope) { return slope / southeast % 3; }
	static constexpr uint8 corner_ne(type slope) { return slope / northeast % 3; }
	static constexpr uint8 corner_nw(type slope) { return slope / northwest; }

	static bool is_doubles(type slope) { return flags[slope] & doubles; }
	static bool is_way_ns(type slope) { return flags[slope] & way_ns; }
	static bool is_way_ew(type slope) { return flags[slope] & way_ew; }
	static bool is_way(type slope) { return flags[slope] & (way_ns | way_ew); }
	/// A straight slope that rises to one side.
	static bool is_single(type slope) { return flags[slope] & single; }
	static bool is_all_up(type slope) { return flags[slope] & all_up; }
};

/// A set of the four directions.
class ribi_t {
public:
	using ribi = uint8;

	static constexpr ribi none = 0, north = 1, east = 2, south = 4, west = 8, all = 15;
	static constexpr ribi northeast = north | east, southeast = south | east, southwest = south | west,
	                      northwest = north | west, northsouth = north | south, eastwest = east | west;

	/// The image numbers of moving objects.
	enum dir_t : uint8 {
		dir_south,
		dir_west,
		dir_southwest,
		dir_southeast,
		dir_north,
		dir_east,
		dir_northeast,
		dir_northwest
	};

	enum flag_t : uint32 { single = 1, straight_ns = 2, straight_ew = 4, curve = 8, twoway = 16, threeway = 32 };

	/// In the order of koord::nsew.
	static constexpr ribi nsew[4] = {north, south, east, west};
	static constexpr ribi layout_to_ribi[4] = {south, east, north, west};

	// Tables by direction set.
	static constexpr uint32 flags[16] = {0, single | straight_ns, single | straight_ew, curve | twoway,
	    single | straight_ns, straight_ns | twoway, curve | twoway, threeway, single | straight_ew, curve | twoway,
	    straight_ew | twoway, threeway, curve | twoway, threeway, threeway, threeway};
	/// Turned by half a circle; a three-way gives its missing direction, and none and all swap.
	static constexpr ribi backwards[16] = {15, 4, 8, 12, 1, 5, 9, 8, 2, 6, 10, 4, 3, 2, 1, 0};
	/// The straight line through a single direction or a straight.
	static constexpr ribi doppelr[16] = {0, 5, 10, 0, 5, 5, 0, 0, 10, 0, 10, 0, 0, 0, 0, 0};
	/// The dir_t of a single direction or a curve.
	static constexpr uint8 dirs[16] = {0, 4, 5, 6, 0, 0, 3, 0, 1, 7, 0, 0, 2, 0, 0, 0};

	static constexpr bool is_single(ribi set) { return flags[set] & single; }
	static constexpr bool is_straight(ribi set) { return flags[set] & (straight_ns | straight_ew); }
	static constexpr bool is_curve(ribi set) { return flags[set] & curve; }
	static constexpr bool is_twoway(ribi set) { return flags[set] & twoway; }
	static constexpr bool is_threeway(ribi set) { return flags[set] & threeway; }
	static constexpr ribi backward(ribi set) { return backwards[set]; }

	/// Any two different curves count as perpendicular too.
	static constexpr bool is_perpendicular(ribi x, ribi y)
	{
		return is_straight(x) ? (doppelr[x] | doppelr[y]) == all : x != y && (x - y) % 3 == 0;
	}
};

/// Each direction turned clockwise by 90 degrees.
constexpr ribi_t::ribi rotate_cw(ribi_t::ribi set)
{
	return ribi_t::ribi(((set << 1) | (set >> 3)) & ribi_t::all);
}

/// Each direction turned counter-clockwise by 90 degrees.
constexpr ribi_t::ribi rotate_ccw(ribi_t::ribi set)
{
	return ribi_t::ribi(((set >> 1) | (set << 3)) & ribi_t::all);
}

/// By direction set: the single slope that rises toward a single direction.
inline constexpr slope_t::type slope_from_ribi[16] = {slope_t::flat, slope_t::rising_north, slope_t::rising_east,
    slope_t::flat, slope_t::rising_south, slope_t::flat, slope_t::flat, slope_t::flat, slope_t::rising_west};

/// How many steps (0 to 2) a straight slope rises toward the direction.
constexpr uint8 get_sloping_upwards(slope_t::type slope, ribi_t::ribi direction)
{
	const slope_t::type one_step = slope_from_ribi[direction];
	return one_step == slope_t::flat ? 0 : slope == one_step ? 1 : slope == 2 * one_step ? 2 : 0;
}

/// By slope: the direction toward which a straight slope rises.
inline constexpr auto from_hang = make_table<slope_t::max_number + 1>([](slope_t::type slope) {
	const auto *found = std::ranges::find_if(ribi_t::nsew, [=](auto to) { return get_sloping_upwards(slope, to) > 0; });
	return found == std::end(ribi_t::nsew) ? ribi_t::none : *found;
});

/// The directions of an offset by its signs; a diagonal gives two.
constexpr ribi_t::ribi ribi_typ_intern(sint32 dx, sint32 dy)
{
	return (dx < 0 ? ribi_t::west : 0) | (dx > 0 ? ribi_t::east : 0) | (dy < 0 ? ribi_t::north : 0) |
	    (dy > 0 ? ribi_t::south : 0);
}

constexpr ribi_t::ribi ribi_type(koord offset)
{
	return ribi_typ_intern(offset.x, offset.y);
}

constexpr ribi_t::ribi ribi_type(slope_t::type slope)
{
	return from_hang[slope];
}

constexpr slope_t::type slope_type(ribi_t::ribi direction)
{
	return slope_from_ribi[direction];
}

/// The single slope that rises toward an offset along one axis.
constexpr slope_t::type slope_type(koord offset)
{
	return slope_type(ribi_type(offset));
}
