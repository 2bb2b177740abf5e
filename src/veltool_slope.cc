// Setting and restoring the slope of a single tile.
#include <algorithm>
#include <cstdlib>

#include "boden/boden.h"
#include "boden/grund.h"
#include "boden/wasser.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "descriptor/ground_desc.h"
#include "descriptor/way_desc.h"
#include "gui/minimap.h"
#include "obj/baum.h"
#include "obj/groundobj.h"
#include "obj/leitung.h"
#include "player/velplayer.h"
#include "velplan.h"
#include "veltool_general.h"
#include "velworld.h"

namespace {

constexpr const char *NOT_EMPTY = "Tile not empty.";
constexpr const char *TOO_STEEP = "Maximum tile height difference reached.";

/// The top of a ground: one above its height when it is sloped.
sint8 ground_top(const grund_t *gr)
{
	return sint8(gr->get_hoehe() + (gr->get_grund_hang() != slope_t::flat ? 1 : 0));
}

// Numbers the corners 0 to 3 as south-west, south-east, north-east, north-west, so that
// least_clearance() can loop over them.
int corner(slope_t::type s, int i)
{
	switch (i) {
	case 0:
		return slope_t::corner_sw(s);
	case 1:
		return slope_t::corner_se(s);
	case 2:
		return slope_t::corner_ne(s);
	default:
		return slope_t::corner_nw(s);
	}
}

/// The smallest of the four corner differences upper - lower.
int least_clearance(slope_t::type upper, slope_t::type lower)
{
	// Starts at 2 because a corner is raised by 0 to 2, so no difference is larger. A flat ground
	// above a slope with one raised corner gives 0 - 1 = -1.
	int least = 2;
	for (int i = 0; i < 4; i++) {
		least = std::min(least, corner(upper, i) - corner(lower, i));
	}
	return least;
}

// Ways fill the first places of the object list, so way n is object n once its flag is set. The
// flag test keeps another object in that place from being asked for.
weg_t *way_at(const grund_t *gr, int n)
{
	if (n == 0 ? !gr->get_flag(grund_t::has_way1) : !gr->get_flag(grund_t::has_way2)) {
		return nullptr;
	}
	return dynamic_cast<weg_t *>(gr->obj_bei(uint8(n)));
}

// Asks each way and the power line on the tile; one that is absent does not count against it, one
// without a descriptor does. Needed before a way end may become twice as steep.
bool has_double_slope_images(const grund_t *gr, const leitung_t *power)
{
	for (int n = 0; n < 2; n++) {
		if (const weg_t *w = way_at(gr, n); w && !(w->get_desc() && w->get_desc()->has_double_slopes())) {
			return false;
		}
	}
	return !power || (power->get_desc() && power->get_desc()->has_double_slopes());
}

} // namespace

// Works in three stages: refuse unsuitable tiles, derive the new height z, slope s and water
// height w1, then check room and money before changing anything. A null result means the tile was
// changed and paid for.
const char *tool_setslope_t::tool_set_slope_work(player_t *player, koord3d pos, int code)
{
	karte_t *world = karte_t::world;
	const settings_t &settings = world->get_settings();
	const bool doubles = ground_desc_t::double_grounds;
	if (!doubles) {
		if (code >= 1 && code <= 15) {
			// Without double slopes the codes 1 to 15 are four bits, one for each raised corner,
			// and have to become slope numbers first.
			code = grund_t::corner_bits_to_slope(uint8(code));
		}
		else if (code >= SINGLE_RAISE && code <= SINGLE_RESTORE) {
			// Shifts the single-height codes onto RAISE to RESTORE, so the code below knows one
			// set of actions.
			code += RAISE - SINGLE_RAISE;
		}
		else if (code < RAISE || code > RESTORE) {
			return "";
		}
	}
	else if (code < 0 || code > RESTORE || code == slope_t::max_number + 1) {
		// No slope beyond the highest one exists.
		return "";
	}
	grund_t *gr = world->lookup(pos);
	if (!gr) {
		return "";
	}
	const koord k = pos.get_2d();
	const sint8 w0 = world->get_water_hgt(k);
	// A surface tile below its water level cannot be shaped; a tunnel may lie that deep.
	if (pos.z < w0 && !gr->ist_tunnel()) {
		return TOO_STEEP;
	}
	const bool plain = gr->get_typ() == grund_t::boden;
	if (code == RESTORE && !plain && !gr->is_water()) {
		return "No suitable ground!";
	}
	auto *power = static_cast<leitung_t *>(gr->suche_obj(obj_t::leitung));
	const weg_t *way0 = way_at(gr, 0), *way1 = way_at(gr, 1);
	// Refuses what could not follow a new shape: a foundation or ramp, where way and ground slopes
	// differ, stops, buildings, depots, runways, labels, bridges, and a power line crossing a way.
	// Past this point the slopes of way and ground are equal.
	if (gr->get_grund_hang() != gr->get_weg_hang() || gr->is_halt() || gr->kann_alle_obj_entfernen(player) != nullptr ||
	    gr->suche_obj(obj_t::gebaeude) || gr->get_depot() || (power && gr->hat_wege()) ||
	    (way0 && way0->get_waytype() == air_wt) || (way1 && way1->get_waytype() == air_wt) ||
	    gr->suche_obj(obj_t::label) || gr->ist_bruecke()) {
		return NOT_EMPTY;
	}
	// Testing both diagonal neighbours covers all four borders at once, so the eight tiles around
	// k lie on the map.
	if (!world->is_within_limits(k + koord(1, 1)) || !world->is_within_limits(k - koord(1, 1))) {
		return "Zu nah am Kartenrand";
	}
	sint8 z = pos.z;
	slope_t::type s = gr->get_grund_hang();
	bool decided = false;
	if (gr->hat_wege() || power) {
		// Collects the directions of the ways and the power line. Only the end of a line, with
		// exactly one connection, can be tilted without breaking a joint; a through way and an
		// unconnected piece are both refused.
		ribi_t::ribi r = 0;
		for (const weg_t *w : {way0, way1}) {
			if (w) {
				r |= w->get_ribi_unmasked();
			}
		}
		if (power) {
			r |= power->get_ribi();
		}
		if (code == RESTORE || !ribi_t::is_single(r)) {
			return NOT_EMPTY;
		}
		// A directly chosen slope must rise away from the one connected neighbour, so that the
		// shared edge stays level.
		if (code <= 79 && ribi_type(slope_t::type(code)) != ribi_t::backward(r)) {
			return NOT_EMPTY;
		}
		const ribi_t::ribi b = ribi_t::backward(r);
		const slope_t::type g = gr->get_grund_hang();
		// Each step for a way end keeps the edge towards its neighbour at the old height. A flat
		// end at height 3 therefore goes down to height 2 with a slope up to 3 at the neighbour's
		// side.
		if (code == LOWER) {
			if (g == slope_type(b) || g == 2 * slope_type(b)) {
				if (w0 == pos.z && !gr->ist_tunnel()) {
					return NOT_EMPTY;
				}
				if (g == 2 * slope_type(b)) {
					s = slope_type(b);
					decided = true;
				}
			}
			else if (g == slope_t::flat || g == slope_type(r)) {
				if (g == slope_type(r) && !has_double_slope_images(gr, power)) {
					return NOT_EMPTY;
				}
				s = g == slope_t::flat ? slope_type(r) : slope_t::type(2 * slope_type(r));
				z = sint8(pos.z - 1);
				if (world->lookup(koord3d(k, z))) {
					return NOT_EMPTY;
				}
				decided = true;
			}
			else {
				return TOO_STEEP;
			}
		}
		else if (code == RAISE) {
			// The reverse steps: a flat end rises on its far side at the same z, then doubles. An
			// end that slopes up towards the neighbour moves to z + 1 and flattens, so the shared
			// edge again does not move.
			const slope_t::type w = gr->get_weg_hang();
			if (w == slope_t::flat) {
				s = slope_type(b);
			}
			else if (w == slope_type(b)) {
				if (!has_double_slope_images(gr, power)) {
					return NOT_EMPTY;
				}
				s = slope_t::type(2 * slope_type(b));
			}
			else if (w == 2 * slope_type(r) || w == slope_type(r)) {
				z = sint8(pos.z + 1);
				s = w == slope_type(r) ? slope_t::flat : slope_type(r);
				if (w != slope_type(r) && world->lookup(koord3d(k, z))) {
					return NOT_EMPTY;
				}
			}
			else {
				return TOO_STEEP;
			}
			decided = true;
		}
	}
	// The water height that the tile will have. It changes only when ground is lowered or restored
	// and may then meet the water of its neighbours.
	sint8 w1 = w0;
	if (!decided) {
		if (code == RAISE) {
			z = sint8(pos.z + 1);
			s = slope_t::flat;
		}
		else if (code == LOWER || code == RESTORE) {
			if (code == LOWER) {
				s = slope_t::flat;
				// A sloped tile is only levelled by the first click; flat ground goes down one
				// step.
				if (gr->get_grund_hang() == slope_t::flat) {
					z = sint8(pos.z - 1);
				}
			}
			else {
				s = world->recalc_natural_slope(k, z);
			}
			// Dry ground forgets its old water height and takes a value well below the
			// groundwater, so only the water of the neighbours counts in the loop.
			if (w0 < ground_top(gr)) {
				w1 = sint8(world->get_groundwater() - 4);
			}
			sint8 lowest = gr->get_hoehe();
			for (const koord d : koord::neighbours) {
				const koord n = k + d;
				const grund_t *ngr = world->is_within_limits(n) ? world->lookup_kartenboden(n) : nullptr;
				if (!ngr) {
					continue;
				}
				// A neighbour whose top is not above its water height is under water, and its
				// level is what could flow in.
				if (ground_top(ngr) <= world->get_water_hgt(n)) {
					w1 = std::max(w1, world->get_water_hgt(n));
				}
				lowest = std::min(lowest, ngr->get_hoehe());
			}
			// Refuses ground below the adjoining water, and ground exactly at its level while a
			// lower tile lies beside it. With water at -2, lowering flat ground from -1 to -2
			// passes if no neighbour is below -2.
			if (z < w1 || (z == w1 && lowest < z)) {
				return NOT_EMPTY;
			}
		}
		else {
			s = slope_t::type(code);
		}
	}
	planquadrat_t *plan = world->access(k);
	// Another ground, such as a tunnel, may already lie at the new height of this square.
	if (z != pos.z && plan->get_boden_in_hoehe(z)) {
		return NOT_EMPTY;
	}
	const int clearance = settings.way_height_clearance;
	const bool carries = gr->hat_wege() || power;
	if (z >= pos.z) {
		const grund_t *above = plan->get_boden_in_hoehe(sint8(z + 1));
		above = above ? above : plan->get_boden_in_hoehe(sint8(z + 2));
		if (!above && clearance == 2 && carries) {
			above = plan->get_boden_in_hoehe(sint8(z + 3));
		}
		// The gap is the height difference plus the tightest corner. A flat ground at z + 1 over a
		// slope with a raised corner gives 1 - 1 = 0, less than a clearance of 1, so it is
		// refused.
		if (above && (above->get_hoehe() - z) + least_clearance(above->get_weg_hang(), s) < clearance) {
			return NOT_EMPTY;
		}
	}
	// Unchanged height runs both checks, because a new slope alone can narrow the gap on either
	// side. As the search starts one step away from z, it does not find the tile itself.
	if (z <= pos.z) {
		const grund_t *below = plan->get_boden_in_hoehe(sint8(z - 1));
		below = below ? below : plan->get_boden_in_hoehe(sint8(z - 2));
		if (!below && clearance == 2) {
			below = plan->get_boden_in_hoehe(sint8(z - 3));
		}
		if (below && (z - below->get_hoehe()) + least_clearance(s, below->get_weg_hang()) < clearance) {
			return NOT_EMPTY;
		}
	}
	if (plain) {
		const sint8 top = sint8(z + (s != slope_t::flat ? 1 : 0));
		const int most = doubles ? 4 : 2;
		// Limits the cliff to the four tiles that share an edge, measured from the top of the new
		// slope. A step of 3 passes with double slopes but not without.
		for (const koord d : {koord(0, -1), koord(1, 0), koord(0, 1), koord(-1, 0)}) {
			const koord n = k + d;
			const grund_t *ngr = world->is_within_limits(n) ? world->lookup_kartenboden(n) : nullptr;
			if (ngr && std::abs(ngr->get_hoehe() - top) > most) {
				return TOO_STEEP;
			}
		}
	}
	// Nothing would change, so this returns before the money is tested or booked.
	if (s == gr->get_grund_hang() && z == pos.z) {
		world->update_min_max_height(gr->get_hoehe());
		return "";
	}
	// Only who may remove the ways may reshape the tile under them.
	for (weg_t *w : {way_at(gr, 0), way_at(gr, 1)}) {
		if (w && w->is_deletable(player)) {
			return NOT_EMPTY;
		}
	}
	const sint64 cost = settings.cost_set_slope;
	if (player && !player->can_afford(cost)) {
		return "Insufficient funds!";
	}
	// Water that rises above its level or gets a slope becomes land. Its ground object has to be
	// replaced by one of another class, and gr must follow, because all later steps work on it.
	if (gr->is_water() && (w1 < z || s != slope_t::flat)) {
		if (!world->flatten_tile(player, k, w1, false, true, false)) {
			return NOT_EMPTY;
		}
		gr->obj_loesche_alle(player);
		auto *land = new boden_t(koord3d(k, z), s);
		plan->kartenboden_setzen(land);
		gr = land;
		world->set_water_hgt(k, sint8(world->get_groundwater() - 4));
	}
	else {
		world->set_water_hgt(k, w1);
		// Flat surface ground exactly at the water height becomes water, again with a new ground
		// object.
		if (z == w1 && s == slope_t::flat && !gr->is_water() && !gr->ist_tunnel()) {
			gr->obj_loesche_alle(player);
			auto *water = new wasser_t(koord3d(k, z));
			plan->kartenboden_setzen(water);
			gr = water;
		}
		else {
			// Compared before the setters overwrite the old values; afterwards both would be false
			// and the objects would keep their old place.
			const bool moved = gr->get_pos().z != z, resloped = gr->get_grund_hang() != s;
			gr->set_grund_hang(s);
			gr->set_pos(koord3d(k, z));
			gr->set_flag(grund_t::dirty);
			gr->clear_flag(grund_t::marked);
			for (uint8 i = 0; i < gr->get_objlist().get_top(); i++) {
				obj_t *obj = gr->obj_bei(i);
				if (!obj) {
					continue;
				}
				if (moved && obj->get_pos() != gr->get_pos()) {
					obj->set_pos(gr->get_pos());
					obj->set_flag(obj_t::dirty);
				}
				if (resloped && obj->get_typ() == obj_t::baum) {
					static_cast<baum_t *>(obj)->recalc_off();
				}
			}
			// A surface tile gets its image later, together with its neighbours.
			if (!gr->ist_karten_boden()) {
				gr->calc_image();
			}
		}
	}
	if (auto *line = static_cast<leitung_t *>(gr->suche_obj(obj_t::leitung))) {
		if (player_t *owner = line->get_owner(); owner && line->get_desc()) {
			owner->add_maintenance(-line->get_desc()->maintenance, powerline_wt);
		}
		line->finish_rd();
	}
	// A tunnel tile ends here: grid heights, climate, minimap and neighbouring images belong to
	// the surface only.
	if (!gr->ist_karten_boden()) {
		player_t::book_construction_costs(player, cost, k, ignore_wt);
		world->update_min_max_height(gr->get_hoehe());
		return nullptr;
	}
	if (s != slope_t::flat) {
		// Scenery with an image for each slope stays on the new slope.
		auto *ground_obj = static_cast<groundobj_t *>(gr->suche_obj(obj_t::groundobj));
		if (ground_obj && !(ground_obj->get_desc() && ground_obj->get_desc()->get_images().get_count() == 16)) {
			ground_obj->cleanup(player);
			delete ground_obj;
		}
		// A canal or river that now runs down to the water joins it.
		if (gr->hat_weg(water_wt) && gr->get_hoehe() == w1) {
			const ribi_t::ribi down = ribi_t::backward(ribi_type(s));
			grund_t *below = world->lookup_kartenboden(k + koord::from_ribi[down]);
			if (below && below->is_water()) {
				gr->weg_erweitern(water_wt, down);
				below->calc_image();
			}
		}
	}
	// The neighbours are redrawn too, as their edges towards this tile depend on its height.
	for (sint16 y = -1; y <= 1; y++) {
		for (sint16 x = -1; x <= 1; x++) {
			if (grund_t *around = world->lookup_kartenboden(k + koord(x, y))) {
				around->calc_image();
			}
		}
	}
	if (gr->is_water()) {
		world->set_grid_hgt(k, std::min(w1, world->get_grid_hgt(k)));
	}
	else {
		// The grid stores the height of a tile's north-west corner: ground at 2 with that corner
		// raised by 1 gives 3.
		world->set_grid_hgt(k, sint8(gr->get_hoehe() + slope_t::corner_nw(gr->get_grund_hang())));
	}
	minimap_t::get_instance()->calc_map_pixel(k);
	world->calc_climate(k, true);
	player_t::book_construction_costs(player, cost, k, ignore_wt);
	world->update_min_max_height(gr->get_hoehe());
	return nullptr;
}

namespace {

// Shared by both tools. With everything but the tunnels hidden, only a tunnel tile may be shaped,
// so no surface tile changes out of sight.
const char *slope_check(koord3d pos)
{
	const grund_t *gr = karte_t::world->lookup(pos);
	if (!gr) {
		return "";
	}
	if (grund_t::underground_mode == grund_t::ugm_all && !gr->ist_tunnel()) {
		return "Terraforming not possible\nhere in underground view";
	}
	return nullptr;
}

} // namespace

const char *tool_setslope_t::check_pos(player_t *, koord3d pos)
{
	return slope_check(pos);
}

const char *tool_restoreslope_t::check_pos(player_t *, koord3d pos)
{
	return slope_check(pos);
}

const char *tool_setslope_t::work(player_t *player, koord3d pos)
{
	// The parameter holds the slope or action code as a number; without one the code is 0.
	return tool_set_slope_work(player, pos, default_param ? atoi(default_param) : 0);
}

const char *tool_restoreslope_t::work(player_t *player, koord3d pos)
{
	// Restoring is just one more action code, so both tools obey the same checks and cost the
	// same.
	return tool_setslope_t::tool_set_slope_work(player, pos, tool_setslope_t::RESTORE);
}

const char *tool_setslope_t::get_tooltip(const player_t *) const
{
	return tooltip_with_price("Built artifical slopes", karte_t::world->get_settings().cost_set_slope);
}

const char *tool_restoreslope_t::get_tooltip(const player_t *) const
{
	return tooltip_with_price("Restore natural slope", karte_t::world->get_settings().cost_set_slope);
}
