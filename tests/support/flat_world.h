// Level land for the tests that build on even ground.
#pragma once

#include <vector>

#include "dataobj/settings.h"

/// The corner heights of a map of the settings' size lying one step above the sea, as karte_t::init takes them.
inline std::vector<sint8> flat_grid(const settings_t &sets)
{
	return std::vector<sint8>(size_t(sets.size_x + 1) * size_t(sets.size_y + 1), sint8(sets.groundwater + 1));
}
