// What the convoy's files share and no caller needs.
#pragma once

#include "dataobj/koord3d.h"
#include "velconvoi.h"

namespace convoi_detail {

/// The internal speed in km/h.
constexpr sint32 speed_to_kmh(sint32 speed)
{
	return (speed * 5 + 31) >> 6;
}

constexpr sint32 kmh_to_speed(sint32 kmh)
{
	return kmh * 64 / 5;
}

/// The current month of the timeline, 0 when the world runs without one.
uint16 timeline_month(const karte_t *world);

/// Tells the owner about a convoy in trouble: no route, or stuck.
void report_vehicle_problem(const convoi_t &cnv, koord3d pos);

/// The world's ground under a position, or null.
grund_t *ground_at(koord3d pos);

} // namespace convoi_detail
