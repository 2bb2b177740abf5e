// Direction helpers shared by the route searches.
#pragma once

#include "dataobj/ribi.h"
#include "dataobj/route.h"

namespace route_detail {

/// Each direction turned by 180 degrees; unlike ribi_t::backwards, none stays none and a three-way stays one.
constexpr ribi_t::ribi opposite(ribi_t::ribi r)
{
	return ribi_t::ribi(((r << 2) | (r >> 2)) & ribi_t::all);
}

/// The cost of passing from the current node into another passage: 13 when the current node changed passage
/// itself, else 3, or 28 between two bends that cross.
uint32 turn_cost(const route_t::ANode *current, ribi_t::ribi new_passage);

} // namespace route_detail
