// Road helpers that the road vehicle's tile entry and lane rules share.
#pragma once

#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "obj/roadsign.h"
#include "vehicle/velvehicle.h"
#include "vehicle/velvehicle_internal.h"
#include "velworld.h"

namespace road_detail {

inline strasse_t *road_on(const grund_t *gr)
{
	return gr ? static_cast<strasse_t *>(gr->get_weg(road_wt)) : nullptr;
}

inline ribi_t::ribi dir_between(const koord3d &from, const koord3d &to)
{
	return ribi_type(to.get_2d() - from.get_2d());
}

/// Three or four branches, whatever the one-way signs let through.
inline bool is_junction(const grund_t *gr)
{
	return ribi_t::is_threeway(gr->get_weg_ribi_unmasked(road_wt));
}

inline sint32 mode_of(const strasse_t *road)
{
	return road->get_overtaking_mode();
}

/// The sign on a road tile, when it has a descriptor.
inline const roadsign_t *sign_on(const grund_t *gr)
{
	const strasse_t *road = road_on(gr);
	if (!road || !road->has_sign()) {
		return nullptr;
	}
	const auto *sign = static_cast<const roadsign_t *>(gr->suche_obj(obj_t::roadsign));
	return sign && sign->get_desc() ? sign : nullptr;
}

inline bool drive_left()
{
	return karte_t::world && karte_t::world->get_settings().drive_left;
}

/// The side across the oncoming lane: left with right-hand traffic.
inline ribi_t::ribi far_side(ribi_t::ribi d)
{
	return drive_left() ? rotate_cw(d) : rotate_ccw(d);
}

inline ribi_t::ribi near_side(ribi_t::ribi d)
{
	return drive_left() ? rotate_ccw(d) : rotate_cw(d);
}

/// -1 a turn to the right of the entry direction, 1 to its left, 0 anything else.
inline int turn_class(ribi_t::ribi entry, ribi_t::ribi exit)
{
	return exit == rotate_cw(entry) ? -1 : exit == rotate_ccw(entry) ? 1 : 0;
}

/// Where a mover goes next: toward its next tile, else its heading.
inline ribi_t::ribi heading_of(const vehicle_base_t *v)
{
	const koord3d next = v->get_pos_next();
	if (next == koord3d::invalid || next.get_2d() == v->get_pos().get_2d()) {
		return v->get_direction();
	}
	return dir_between(v->get_pos(), next);
}

} // namespace road_detail
