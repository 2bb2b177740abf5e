// Conversions between the units of files and windows and those of the simulation.
#pragma once

#include "veltypes.h"

/// The internal speed unit is 1/12.8 km/h.
constexpr sint32 kmh_to_speed(sint32 kmh)
{
	return kmh * 64 / 5;
}

constexpr sint32 speed_to_kmh(sint32 speed)
{
	return (speed * 5 + 31) / 64;
}
