// Small direction and ground helpers that the vehicle kinds and the convoy share.
#pragma once

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/ribi.h"

namespace vehicle_detail {

/// A diagonal pair such as north-east.
constexpr bool is_diagonal(ribi_t::ribi d)
{
	return ribi_t::is_curve(d);
}

inline weg_t *second_way(const grund_t *gr)
{
	return gr && gr->has_two_ways() ? static_cast<weg_t *>(gr->obj_bei(1)) : nullptr;
}

/// Two ways whose second is not tram track: a level crossing.
inline bool is_crossing_ground(const grund_t *gr)
{
	const weg_t *second = second_way(gr);
	return second && second->get_desc() && second->get_desc()->get_styp() != type_tram;
}

/// The sliding remainder of a floor division of a negative value by a positive one.
constexpr sint64 floor_div(sint64 value, sint64 divisor)
{
	return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

} // namespace vehicle_detail
