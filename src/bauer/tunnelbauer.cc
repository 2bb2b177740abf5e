/*
 * Keeps tunnel descriptors by name, answers queries over them, and works out where a tunnel dug
 * from a slope would come out. register_desc() fills the table and makes the building tools; the
 * menu and the lookups read from it, and reset() removes the tools before it empties the table.
 * find_end_pos() walks through the hill and only tests whether an exit could be shaped; build()
 * does the shaping.
 */
#include "bauer/tunnelbauer.h"

#include <algorithm>
#include <cstring>

#include "bauer/builder_tools.h"
#include "bauer/wegbauer.h"
#include "boden/tunnelboden.h"
#include "dataobj/environment.h"
#include "dataobj/scenario.h"
#include "descriptor/desc_registry.h"
#include "gui/tool_selector.h"
#include "obj/leitung.h"
#include "velplan.h"
#include "veltool.h"
#include "velworld.h"

namespace {

stringhashtable_tpl<tunnel_desc_t *> tunnel_by_name;

} // namespace

void tunnel_builder_t::register_desc(tunnel_desc_t *desc)
{
	// If another descriptor held this name, its tool is removed first, while the table still leads
	// to it.
	if (tunnel_desc_t *old = tunnel_by_name.get(desc->get_name()); old && old != desc) {
		builder_tools::remove(old->builder);
	}
	register_by_name(tunnel_by_name, "tunnel", desc);
	builder_tools::remove(desc->builder);
	desc->builder =
	    builder_tools::make_with_cursor(way_builder_t::TOOL_BUILD_TUNNEL, desc->get_name(), desc->get_cursor());
}

tool_t *tunnel_builder_t::get_builder(const tunnel_desc_t *desc)
{
	return desc ? desc->builder : nullptr;
}

void tunnel_builder_t::fill_menu(tool_selector_t *tool_selector, waytype_t wtyp, sint16)
{
	for (const tunnel_desc_t *desc : get_menu_tunnels(wtyp)) {
		tool_selector->add_tool_selector(desc->builder);
	}
}

const tunnel_desc_t *tunnel_builder_t::get_desc(const char *name)
{
	return find_by_name(tunnel_by_name, name);
}

const tunnel_desc_t *tunnel_builder_t::get_tunnel_desc(waytype_t wtyp, sint32 min_speed, uint16 time)
{
	return cheapest_fast_enough(tunnel_by_name, wtyp, min_speed, time);
}

const vector_tpl<const tunnel_desc_t *> &tunnel_builder_t::get_available_tunnels(waytype_t wtyp)
{
	static vector_tpl<const tunnel_desc_t *> available;
	return available_of_waytype(tunnel_by_name, wtyp, builder_tools::timeline_date(), available);
}

vector_tpl<const tunnel_desc_t *> tunnel_builder_t::get_menu_tunnels(waytype_t wtyp)
{
	if (karte_t::world && karte_t::world->get_scenario() &&
	    !karte_t::world->get_scenario()->is_tool_allowed(
	        karte_t::world->get_active_player(), way_builder_t::TOOL_BUILD_TUNNEL, wtyp)) {
		return {};
	}
	// A copy, because sorting the one static list would change the order under callers still
	// holding it. Speeds 80, 50, 80 become 50, then both 80s by introduction date.
	vector_tpl<const tunnel_desc_t *> list = get_available_tunnels(wtyp);
	std::stable_sort(list.begin(), list.end(), [](const tunnel_desc_t *a, const tunnel_desc_t *b) {
		if (a->get_topspeed() != b->get_topspeed()) {
			return a->get_topspeed() < b->get_topspeed();
		}
		if (a->intro_date != b->intro_date) {
			return a->intro_date < b->intro_date;
		}
		return strcmp(a->get_name(), b->get_name()) < 0;
	});
	return list;
}

// Only clears the pointers and keeps the table, so lookups by name go on working while
// get_builder() returns null.
void tunnel_builder_t::forget_builders()
{
	for (const auto &[name, desc] : tunnel_by_name) {
		desc->builder = nullptr;
	}
}

void tunnel_builder_t::reset()
{
	for (const auto &[name, desc] : tunnel_by_name) {
		builder_tools::remove(desc->builder);
	}
	tunnel_by_name.clear();
}

// Each round moves one tile along zv at constant height and returns unless full_tunnel is set and
// no ground is in the way. zv must not be zero, or the loop would stay on one tile.
koord3d tunnel_builder_t::find_end_pos(
    player_t *player, koord3d pos, koord zv, const tunnel_desc_t *desc, bool full_tunnel, const char **msg)
{
	karte_t *welt = karte_t::world;
	const waytype_t wt = desc->get_waytype();
	way_builder_t bauigel(player);
	bauigel.init_builder(static_cast<way_builder_t::bautyp_t>(wt) | way_builder_t::tunnel_flag,
	    way_builder_t::weg_search(wt, 1, 0, type_flat), desc, nullptr);
	for (;;) {
		pos = pos + zv;
		if (!welt->is_within_limits(pos.get_2d())) {
			return koord3d::invalid;
		}
		const grund_t *surface = welt->lookup_surface(pos.get_2d());
		const sint8 h = surface->get_hoehe();
		// Has to precede the next test, which would reject a surface one level too low: raising it
		// to a slope can still give an exit here.
		if (env_t::pak_height_conversion_factor == 1 && h == pos.z - 1) {
			karte_t::terraformer_t raise(welt, true);
			const slope_t::type entry = slope_type(-zv);
			raise.add_raise_node(pos.x, pos.y, pos.z + slope_t::corner_sw(entry), pos.z + slope_t::corner_se(entry),
			    pos.z + slope_t::corner_ne(entry), pos.z + slope_t::corner_nw(entry));
			raise.iterate();
			return raise.can_raise_all(player, false) ? koord3d::invalid : pos;
		}
		if (h < pos.z) {
			return koord3d::invalid;
		}
		// Under water the tunnel must stay below the grid height: with that at 3, level 2 goes on
		// and level 3 is refused.
		if (surface->is_water() && pos.z >= welt->get_grid_hgt(pos.get_2d())) {
			return koord3d::invalid;
		}
		if (const scenario_t *scen = welt->get_scenario()) {
			if (const char *text = scen->is_work_allowed_here(player, way_builder_t::TOOL_BUILD_TUNNEL, wt, pos)) {
				if (msg) {
					*msg = text;
				}
				return koord3d::invalid;
			}
		}
		const planquadrat_t *plan = welt->access(pos.get_2d());
		grund_t *gr = plan->get_boden_in_hoehe(pos.z);
		// Lower ground counts only if its way slopes and so may reach this level. Flat ground ends
		// the search: for level 5, a flat tile at 4 leaves gr null without a look at 3.
		for (sint8 below = 1; !gr && below <= 2; below++) {
			gr = plan->get_boden_in_hoehe(pos.z - below);
			if (gr && gr->get_weg_hang() == slope_t::flat) {
				gr = nullptr;
				break;
			}
		}
		if (!gr && env_t::pak_height_conversion_factor == 2) {
			gr = plan->get_boden_in_hoehe(pos.z + 1);
		}
		if (!gr) {
			if (full_tunnel) {
				continue;
			}
			return pos;
		}
		if (gr->ist_tunnel()) {
			const slope_t::type way_slope = gr->get_weg_hang();
			const ribi_t::ribi back = ribi_type(-zv);
			// Height of the junction on the side the tunnel comes from. The north-east corner lies
			// on both the north and the east edge, the south-west one on the other two. Ground at
			// 4 with that corner 1 up meets a tunnel at 5.
			const sint8 meets = gr->get_hoehe() +
			    (way_slope == slope_t::flat                     ? 0
			            : back & (ribi_t::north | ribi_t::east) ? slope_t::corner_ne(way_slope)
			                                                    : slope_t::corner_sw(way_slope));
			if (meets != pos.z) {
				return koord3d::invalid;
			}
			// Stands for the tile before the junction, which need not be on the map yet, so the
			// way builder can judge the step.
			const tunnelboden_t before(pos - zv, slope_t::flat);
			sint32 cost;
			return bauigel.is_allowed_step(&before, gr, &cost) ? gr->get_pos() : koord3d::invalid;
		}
		const slope_t::type want =
		    static_cast<slope_t::type>(slope_type(-zv) * welt->get_settings().way_height_clearance);
		const sint8 corners[4] = {sint8(pos.z + slope_t::corner_sw(want)), sint8(pos.z + slope_t::corner_se(want)),
		    sint8(pos.z + slope_t::corner_ne(want)), sint8(pos.z + slope_t::corner_nw(want))};
		if (gr->ist_karten_boden() && (gr->get_grund_hang() != want || gr->get_hoehe() != pos.z)) {
			karte_t::terraformer_t raise(welt, true), lower(welt, false);
			raise.add_raise_node(pos.x, pos.y, corners[0], corners[1], corners[2], corners[3]);
			lower.add_lower_node(pos.x, pos.y, corners[0], corners[1], corners[2], corners[3]);
			raise.iterate();
			lower.iterate();
			return !raise.can_raise_all(player, false) && !lower.can_lower_all(player) ? pos : koord3d::invalid;
		}
		if (gr->get_typ() != grund_t::boden || gr->get_grund_hang() != want || gr->is_halt()) {
			return koord3d::invalid;
		}
		const ribi_t::ribi ahead = ribi_type(zv);
		const leitung_t *line = gr->get_objlist().get_leitung();
		if (wt == powerline_wt) {
			return !gr->hat_wege() && (!line || line->get_ribi() == 0 || line->get_ribi() == ahead) ? pos
			                                                                                        : koord3d::invalid;
		}
		if (line || (wt != road_wt && gr->has_two_ways())) {
			return koord3d::invalid;
		}
		// A way already here must lead only away from the hill; one without directions passes if
		// it is of the tunnel's own type.
		const ribi_t::ribi dirs = gr->get_weg_ribi_unmasked(wt);
		return dirs == ahead || (dirs == 0 && (!gr->hat_wege() || gr->hat_weg(wt))) ? pos : koord3d::invalid;
	}
}
