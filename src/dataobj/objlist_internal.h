// What the object list's own files share.
#pragma once

#include "velobj.h"

/// The vehicles that their convoys own and save.
inline bool is_convoy_vehicle(sint16 type)
{
	return type >= obj_t::road_vehicle && type <= obj_t::air_vehicle;
}
