// The heights of a slope's corners.
#pragma once

#include "dataobj/ribi.h"

/// The four corners of a slope: south-west, south-east, north-east, north-west.
struct corners_t {
	sint8 sw = 0, se = 0, ne = 0, nw = 0;
	constexpr corners_t() = default;
	explicit constexpr corners_t(slope_t::type s) :
	    sw(sint8(s % 3)), se(sint8((s / 3) % 3)), ne(sint8((s / 9) % 3)), nw(sint8(s / 27))
	{
	}
};

/// The corners of a slope, from a table for the slopes of the map: the back walls of every ground and the millions
/// of trees of a new map ask for them.
inline corners_t corners_of(slope_t::type s)
{
	static constexpr auto table = make_table<slope_t::max_number + 1>([](slope_t::type t) { return corners_t(t); });
	return s <= slope_t::max_number ? table[s] : corners_t(s);
}
