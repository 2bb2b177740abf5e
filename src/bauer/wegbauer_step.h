// The parts of the way builder's step rule that its route search asks inline, millions of times for a new map's
// rivers.
#pragma once

#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "dataobj/scenario.h"
#include "dataobj/settings.h"
#include "utils/velrandom.h"
#include "velworld.h"

namespace way_step {

/// Flat, or rising along the axis of the step.
inline bool fits_axis(slope_t::type way_slope, ribi_t::ribi dir)
{
	return way_slope == slope_t::flat || ribi_t::doppelr[ribi_type(way_slope)] == ribi_t::doppelr[dir];
}

/// The kind of a ground on which nothing stands and which is neither a bridge nor a tunnel, else 0: no building,
/// crossing or power line can refuse a step there, and a way would follow the ground's slope (get_weg_hang() is
/// get_grund_hang()). The kind of a ground known to be water takes no call.
inline uint8 bare_kind(const grund_t *gr, bool water = false)
{
	if (!gr->get_objlist().empty() || gr->hat_wege()) {
		return 0;
	}
	if (water) {
		return grund_t::wasser;
	}
	const grund_t::typ t = gr->get_typ();
	return t != grund_t::brueckenboden && t != grund_t::tunnelboden ? t : 0;
}

/// A scripted scenario forbids the tool on the ground; the others need no call.
inline bool scenario_forbids(const karte_t *welt, const player_t *player, uint32 bautyp, const grund_t *to)
{
	const scenario_t *scen = welt->get_scenario();
	if (!scen || !scen->is_scripted()) {
		return false;
	}
	const uint16 tool =
	    bautyp & way_builder_t::tunnel_flag ? way_builder_t::TOOL_BUILD_TUNNEL : way_builder_t::TOOL_BUILD_WAY;
	return scen->is_work_allowed_here(player, tool, sint16(bautyp & 0xFF), to->get_pos()) != nullptr;
}

/// The step of a plain river builder (outside a clearance of 2) from a bare ground whose slope is from_slope, as
/// way_builder_t::is_allowed_step() judges it, with the same draw: 1 allowed with *cost, 0 refused, -1 when the
/// other ground is not bare and the full test must judge the step.
inline int river_from_bare(const karte_t *welt, const player_t *player, const grund_t *from, slope_t::type from_slope,
    const grund_t *to, sint32 *cost)
{
	const bool water = to->is_water();
	// Most steps of the searches lead uphill.
	if (!water && (to->get_hoehe() > from->get_hoehe() || (to->hat_wege() && !to->hat_weg(water_wt)))) {
		return 0;
	}
	if (!bare_kind(to, water)) {
		return -1;
	}
	// Every test of the full rule passes but those of the slopes and the scenario, and the kind's rule gives the cost.
	const slope_t::type to_slope = to->get_grund_hang();
	if (from != to && (from_slope != slope_t::flat || to_slope != slope_t::flat)) {
		const ribi_t::ribi dir = ribi_type(to->get_pos().get_2d() - from->get_pos().get_2d());
		if (!fits_axis(from_slope, dir) || !fits_axis(to_slope, dir)) {
			return 0;
		}
	}
	if (scenario_forbids(welt, player, way_builder_t::river, to)) {
		return 0;
	}
	if (water) {
		*cost = 1;
		return 1;
	}
	const settings_t &s = welt->get_settings();
	*cost = 10 + sint32(velrand(uint32(s.way_90_curve))) + 10 * (to_slope != slope_t::flat ? s.way_slope : 0);
	return 1;
}

} // namespace way_step
