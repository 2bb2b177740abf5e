// The step rule of the way builder: whether a way may run from one ground to a neighbouring one, and at what cost.
#include <memory>

#include "bauer/wegbauer.h"
#include "bauer/wegbauer_step.h"
#include "boden/grund.h"
#include "boden/monorailboden.h"
#include "boden/wege/weg.h"
#include "dataobj/crossing_logic.h"
#include "dataobj/scenario.h"
#include "dataobj/settings.h"
#include "descriptor/bridge_desc.h"
#include "descriptor/building_desc.h"
#include "descriptor/tunnel_desc.h"
#include "obj/crossing.h"
#include "obj/gebaeude.h"
#include "obj/leitung.h"
#include "player/velplayer.h"
#include "utils/velrandom.h"
#include "veldepot.h"
#include "velplan.h"
#include "velworld.h"

namespace {

using way_step::bare_kind;
using way_step::fits_axis;
using way_step::scenario_forbids;

// check_crossing() passes this to the crossing lookup: the current month while bit 0 of
// use_timeline is set, otherwise 0.
uint16 timeline_date(const karte_t *welt)
{
	return welt->get_settings().use_timeline & 1 ? static_cast<uint16>(welt->get_current_month()) : 0;
}

// The cast is unchecked, so it rests on the rule that a ground with ways keeps its first one at
// object index 0. Without the hat_wege() test another object, or none, could be read as a way.
// Null when there is no way.
const weg_t *first_way(const grund_t *gr)
{
	return gr->hat_wege() ? static_cast<const weg_t *>(gr->obj_bei(0)) : nullptr;
}

// Null both for a square off the map and for a square without a ground at exactly this height, so
// callers need no bounds test of their own.
grund_t *ground_at(const karte_t *welt, koord k, sint16 z)
{
	const planquadrat_t *plan = welt->access(k);
	return plan ? plan->get_boden_in_hoehe(z) : nullptr;
}

// The way must run through in both directions, so a dead end cannot be crossed. With north 1, east
// 2, south 4 and west 8, a step north (1) over an east-west way (10) shares no bit and passes;
// over a north-south way (5) it shares bit 1 and is refused.
bool crosses_at_right_angles(ribi_t::ribi step, ribi_t::ribi way)
{
	return ribi_t::is_straight(way) && !ribi_t::is_single(way) && ribi_t::is_straight(step) && !(step & way);
}

/// The edge of a ground toward a direction, in half height steps: twice its height plus its two corners there.
sint32 edge_half_steps(const grund_t *gr, slope_t::type slope, ribi_t::ribi dir)
{
	sint32 corners;
	switch (dir) {
	case ribi_t::north:
		corners = slope_t::corner_nw(slope) + slope_t::corner_ne(slope);
		break;
	case ribi_t::south:
		corners = slope_t::corner_sw(slope) + slope_t::corner_se(slope);
		break;
	case ribi_t::east:
		corners = slope_t::corner_ne(slope) + slope_t::corner_se(slope);
		break;
	default:
		corners = slope_t::corner_nw(slope) + slope_t::corner_sw(slope);
		break;
	}
	// The sum of two corners is twice their mean, so an edge with unequal corners stays a whole
	// number. At height 3, corners 1 and 1 give 8, and corners 1 and 0 give 7, which is a mean
	// height of 3.5.
	return 2 * gr->get_hoehe() + corners;
}

/// The slope with both corners of the edge toward dir set to height and the others kept.
slope_t::type with_edge(slope_t::type slope, ribi_t::ribi dir, uint8 height)
{
	uint8 sw = slope_t::corner_sw(slope), se = slope_t::corner_se(slope);
	uint8 ne = slope_t::corner_ne(slope), nw = slope_t::corner_nw(slope);
	switch (dir) {
	case ribi_t::north:
		nw = ne = height;
		break;
	case ribi_t::south:
		sw = se = height;
		break;
	case ribi_t::east:
		ne = se = height;
		break;
	default:
		nw = sw = height;
		break;
	}
	// A slope is the sum of its corner heights, each times the weight of its corner, so the two
	// corners that the switch left alone come back unchanged.
	return static_cast<slope_t::type>(
	    sw * slope_t::southwest + se * slope_t::southeast + ne * slope_t::northeast + nw * slope_t::northwest);
}

// Integer division rounds toward zero, which would lift edges below height 0. For -3 this gives
// -((1 + 3) / 2) = -2, where -3 / 2 would give -1.
sint32 floor_half(sint32 e)
{
	return e >= 0 ? e / 2 : -((1 - e) / 2);
}

/// Stands in for an elevated ground that does not exist yet; never on the map.
grund_t *placeholder(int which, koord3d pos, slope_t::type slope)
{
	// Two slots, because both ends of a step may lack their upper ground at once: 0 stands for the
	// target, 1 for the origin. A slot is reused, so a returned pointer describes its ground only
	// until the next call with the same index.
	static std::unique_ptr<grund_t> grounds[2];
	if (!grounds[which]) {
		grounds[which].reset(new monorailboden_t(pos, slope));
	}
	grounds[which]->set_pos(pos);
	grounds[which]->set_grund_hang(slope);
	return grounds[which].get();
}

} // namespace

way_builder_t::way_builder_t(player_t *player) : candidates(32), player(player) {}

void way_builder_t::init_builder(
    bautyp_t wt, const way_desc_t *way, const tunnel_desc_t *tunnel, const bridge_desc_t *bridge)
{
	bautyp = wt;
	desc = way;
	bridge_desc = bridge;
	tunnel_desc = tunnel;
	// This tests the argument as passed, before the block below may clear the member for a builder
	// without a player.
	if ((bautyp & tunnel_flag) && !tunnel_desc) {
		dbg->fatal("way_builder_t::init_builder()", "needs a tunnel description for an underground route!");
	}
	// check_for_bridge() tests both pointers before it proposes anything, so clearing them keeps
	// bridges and tunnels out of the routes of a builder without a player.
	if (!player) {
		bridge_desc = nullptr;
		tunnel_desc = nullptr;
	}
	dbg->message("way_builder_t::init_builder()", "setting way type to %d, desc=%s, bridge_desc=%s, tunnel_desc=%s",
	    bautyp, desc ? desc->get_name() : "NULL", bridge_desc ? bridge_desc->get_name() : "NULL",
	    tunnel_desc ? tunnel_desc->get_name() : "NULL");
}

// Passes for things without an owner, for the player's own, for those of the public player, and
// for the public player asking about anything. The two arguments are not interchangeable: a null
// owner passes at once, a null player does not.
bool way_builder_t::check_owner(const player_t *owner, const player_t *player)
{
	const player_t *pub = karte_t::world ? karte_t::world->get_public_player() : nullptr;
	return !owner || owner == player || owner == pub || player == pub;
}

bool way_builder_t::check_slope(const grund_t *from, const grund_t *to) const
{
	const slope_t::type from_slope = from->get_weg_hang(), to_slope = to->get_weg_hang();
	// Flat grounds fit each other in any direction.
	if (from_slope == slope_t::flat && to_slope == slope_t::flat) {
		return true;
	}
	// The descriptor's images are counted only for a double slope, which is rare.
	if (((from_slope && from_slope % 8 == 0) || (to_slope && to_slope % 8 == 0)) && desc &&
	    !desc->has_double_slopes()) {
		// Zero is a multiple of 8 too, so the nonzero tests above keep a flat ground beside a
		// single slope from counting as a double one.
		return false;
	}
	// A ground paired with itself has no direction to compare with, so it is enough that its slope
	// can carry a way at all.
	if (from == to) {
		return slope_t::is_way(from_slope);
	}
	const ribi_t::ribi dir = ribi_type(to->get_pos() - from->get_pos());
	return fits_axis(from_slope, dir) && fits_axis(to_slope, dir);
}

// dir points from gr to the other ground of the step, so is_allowed_step() calls this once for
// each end with opposite signs. A zero dir, from the test of a start ground, passes.
bool way_builder_t::check_building(const grund_t *gr, koord dir) const
{
	if (dir == koord(0, 0) || gr->obj_count() == 0) {
		return true;
	}
	const auto *gb = static_cast<const gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
	if (!gb) {
		// A depot takes only ways of its own kind, from the side that it faces.
		if (const depot_t *depot = gr->get_depot()) {
			// The low byte of bautyp holds the way type and the bits above it are flags, so the
			// flags must be masked off before the comparison.
			if (depot->get_waytype() != waytype_t(bautyp & 0xFF)) {
				return false;
			}
			gb = depot;
		}
	}
	if (!gb || !gb->get_tile() || !gb->get_tile()->building) {
		return true;
	}
	const uint8 layouts = gb->get_tile()->building->layouts;
	const uint8 layout = gb->get_tile()->get_layout();
	const ribi_t::ribi r = ribi_type(dir);
	if (layouts & 1) {
		return false;
	}
	// With four layouts the building opens to one side only, the one its layout names. The case
	// below opens to both ends of an axis: a layout that maps to east accepts east and west alike.
	if (layouts == 4) {
		return r == ribi_t::layout_to_ribi[layout & 3];
	}
	return ribi_t::doppelr[r] == ribi_t::doppelr[ribi_t::layout_to_ribi[layout & 1]];
}

// A step may cross an existing line only at right angles and outside tunnels. With a line running
// east-west, a step north passes and a step east is refused. Without a line, a pumpe or a senke on
// the ground still refuses.
bool way_builder_t::check_powerline(koord zv, const grund_t *gr) const
{
	if (zv == koord(0, 0) || gr->obj_count() == 0) {
		return true;
	}
	if (const auto *line = static_cast<const leitung_t *>(gr->suche_obj(obj_t::leitung))) {
		return crosses_at_right_angles(ribi_type(zv), line->get_ribi()) && !gr->ist_tunnel();
	}
	return !gr->suche_obj(obj_t::pumpe) && !gr->suche_obj(obj_t::senke);
}

bool way_builder_t::check_crossing(koord zv, const grund_t *gr, waytype_t wt, const player_t *player) const
{
	// A tram runs on track, so ways are looked up as track; wt keeps the difference for the road
	// test further down.
	const waytype_t w = wt == tram_wt ? track_wt : wt;
	if (!gr->hat_wege()) {
		return true;
	}
	// A ground holds at most two ways, so a third kind finds no room.
	if (gr->has_two_ways() && !gr->get_weg(w)) {
		return false;
	}
	// From here on other is the way to be crossed: the first one, or the second if the first is of
	// the wanted kind. A ground whose single way is of the wanted kind needs no crossing at all.
	const weg_t *first = first_way(gr);
	const weg_t *other = first;
	if (first->get_waytype() == w) {
		if (!gr->has_two_ways()) {
			return true;
		}
		other = static_cast<const weg_t *>(gr->obj_bei(1));
	}
	if (w == road_wt && other->get_waytype() == track_wt && other->get_desc() &&
	    other->get_desc()->get_styp() == type_tram) {
		return true;
	}
	if (wt == tram_wt && other->get_waytype() == road_wt) {
		return true;
	}
	// Asked only after the pairs of road and tram have passed, so a tram may use a road whoever
	// owns it, while other crossings need an owner who permits them.
	if (!check_owner(other->get_owner(), player)) {
		return false;
	}
	const ribi_t::ribi step = ribi_type(zv);
	if (const auto *cr = static_cast<const crossing_t *>(gr->suche_obj(obj_t::crossing))) {
		// The flag of the crossing gives the axis of the ground's second way, and the comparison
		// turns it round for the first. With a road first, track second and the flag set, track
		// steps must run north-south and road steps east-west.
		const bool ns = cr->get_north_south() == (w != first->get_waytype());
		return (ribi_t::flags[step] & (ns ? ribi_t::straight_ns : ribi_t::straight_ew)) != 0;
	}
	// An existing crossing was accepted above; a new one is not started in a tunnel, on an
	// elevated ground or by a builder of either.
	if ((bautyp & (tunnel_flag | elevated_flag)) || gr->ist_tunnel() || gr->get_typ() == grund_t::monorailboden) {
		return false;
	}
	if (!crossing_logic_t::get_crossing(w, other->get_waytype(), 0, 0, timeline_date(karte_t::world))) {
		return false;
	}
	return crosses_at_right_angles(step, other->get_ribi_unmasked());
}

// Works out one common edge for two neighbouring grounds so that a way can pass, and changes
// neither ground. Pass null for new_from_slope to ask only whether it is possible. On false the
// outputs are not written.
bool way_builder_t::check_terraforming(
    const grund_t *from, const grund_t *to, uint8 *new_from_slope, uint8 *new_to_slope) const
{
	const karte_t *welt = karte_t::world;
	const slope_t::type from_slope = from->get_weg_hang(), to_slope = to->get_weg_hang();
	const koord3d fp = from->get_pos(), tp = to->get_pos();
	// Only a sloped ground that does not lie at the water height counts as movable, and one
	// movable ground of the two is enough.
	const bool from_movable = from_slope != slope_t::flat && fp.z != welt->get_water_hgt(fp.get_2d());
	const bool to_movable = to_slope != slope_t::flat && tp.z != welt->get_water_hgt(tp.get_2d());
	if (!from_movable && !to_movable) {
		return false;
	}
	const sint32 most = desc && desc->has_double_slopes() ? 2 : 1;
	const sint32 dz = std::abs(fp.z - tp.z);
	if (dz > most) {
		return false;
	}
	// Another ground above or below either square would collide with a moved slope. The distance
	// of 2 is looked at only when the grounds themselves lie 2 apart; the distance of 1 is checked
	// in either case.
	for (sint32 off : {2, 1}) {
		if (off == 2 && dz != 2) {
			continue;
		}
		if (ground_at(welt, fp.get_2d(), fp.z - off) || ground_at(welt, fp.get_2d(), fp.z + off) ||
		    ground_at(welt, tp.get_2d(), tp.z - off) || ground_at(welt, tp.get_2d(), tp.z + off)) {
			return false;
		}
	}
	if (!new_from_slope) {
		return true;
	}
	assert(new_to_slope && "new_to_slope");
	const koord diff = tp.get_2d() - fp.get_2d();
	// Grounds that are not direct neighbours share no edge to set, so the outputs stay as they
	// were.
	if (std::abs(diff.x) + std::abs(diff.y) != 1) {
		return true;
	}
	const ribi_t::ribi d = ribi_type(diff), back = ribi_t::backward(d);
	// In half steps: a is the far edge of from, b its edge toward to, and c the far edge of to.
	const sint32 a = edge_half_steps(from, from_slope, back);
	const sint32 b = edge_half_steps(from, from_slope, d);
	const sint32 c = edge_half_steps(to, to_slope, d);
	// Equal outer edges give a level passage, a usable slope of to keeps the edge of from, and
	// otherwise the edge goes halfway. With from flat at height 0 (a = 0) and the far corners of
	// to both at 2 (c = 4), e is 2, so the edge lies at height 1 and the way climbs 0, 1, 2.
	sint32 e = c == a ? a : slope_t::is_way(to_slope) ? b : (a + c) / 2;
	// A corner can stand at most 2 above the height of its own ground, so the edge is capped for
	// both grounds.
	if (floor_half(e) > fp.z + 2) {
		e = 2 * (fp.z + 2);
	}
	if (floor_half(e) > tp.z + 2) {
		e = 2 * (tp.z + 2);
	}
	// The edge may not lie below either ground, or the casts to uint8 below would wrap. As the
	// heights differ by at most 2, lifting the edge to one ground cannot push it more than 2 above
	// the other.
	if (floor_half(e) < fp.z) {
		e = 2 * fp.z;
	}
	const sint32 f = floor_half(e) >= tp.z ? e : 2 * tp.z;
	*new_from_slope = with_edge(from_slope, d, static_cast<uint8>(floor_half(f) - fp.z));
	*new_to_slope = with_edge(to_slope, back, static_cast<uint8>(floor_half(f) - tp.z));
	return true;
}

// The elevated search adds this to a ground's height to find its upper level and subtracts it to
// get back. is_allowed_step() forms the same sum itself, so the two must stay equal.
sint8 way_builder_t::elevated_offset() const
{
	return static_cast<sint8>(height_offset + karte_t::world->get_settings().way_height_clearance);
}

// Refusals come first and the rule of the way kind last; cost is meaningful only when the result
// is true. With is_upperlayer the grounds passed are the elevated ones already, otherwise an
// elevated way is judged from the grounds beneath it.
bool way_builder_t::is_allowed_step(const grund_t *from, const grund_t *to, sint32 *cost, bool is_upperlayer) const
{
	const karte_t *welt = karte_t::world;
	const settings_t &s = welt->get_settings();
	const sint8 clearance = s.way_height_clearance;
	// The searches test a start ground by passing it as both ends. The direction is then empty,
	// and the tests that compare two grounds are skipped.
	const bool same = from == to;

	// The river's own refusal first (the checks below have no effect and only refuse): the searches of a new
	// map's rivers ask millions of steps, and most of them lead uphill.
	if ((bautyp & 0xFF) == river) {
		if (bautyp == river && clearance != 2 && bare_kind(from)) {
			if (const int step = way_step::river_from_bare(welt, player, from, from->get_grund_hang(), to, cost);
			    step >= 0) {
				// 1 allows and 0 refuses; a negative answer leaves the step to the full checks
				// below.
				return step == 1;
			}
		}
		else if (!to->is_water() &&
		    (to->get_hoehe() > from->get_hoehe() || (to->hat_wege() && !to->hat_weg(water_wt)))) {
			return false;
		}
	}

	const koord zv = to->get_pos().get_2d() - from->get_pos().get_2d();
	const ribi_t::ribi dir = ribi_type(zv);

	// A road's step between bare grounds: of the tests below only those of the slopes (with the levelling), the
	// scenario and the kind's rule can refuse it, and they are pure, so that skipping the others changes nothing.
	if ((bautyp & 0xFF) == strasse && !(bautyp & (tunnel_flag | elevated_flag)) && clearance != 2) {
		const uint8 to_kind = bare_kind(to);
		if (to_kind && bare_kind(from)) {
			const slope_t::type from_slope = from->get_grund_hang(), to_slope = to->get_grund_hang();
			// The slope surcharge depends on the target alone, and after levelling on the slope it
			// would get, not on the one it has now.
			bool on_slope = to_slope != slope_t::flat;
			if (!same && (!fits_axis(from_slope, dir) || !fits_axis(to_slope, dir))) {
				uint8 new_from, new_to;
				// The order matters: new_from and new_to hold values only once
				// check_terraforming() has returned true, and both grounds must be natural before
				// it is asked.
				if (!(bautyp & terraform_flag) || !from->ist_natur() || !to->ist_natur() ||
				    !check_terraforming(from, to, &new_from, &new_to)) {
					return false;
				}
				on_slope = new_to != slope_t::flat;
			}
			// A bare target has no road yet, so foundation and water refuse here just as they do
			// in is_allowed_step_kind().
			if (scenario_forbids(welt, player, bautyp, to) || to_kind == grund_t::fundament ||
			    to_kind == grund_t::wasser) {
				return false;
			}
			*cost = s.way_straight + (on_slope ? s.way_slope : 0);
			return true;
		}
	}

	if (bautyp == luft) {
		if (from->get_grund_hang() != slope_t::flat || to->get_grund_hang() != slope_t::flat) {
			return false;
		}
		for (const grund_t *gr : {from, to}) {
			if (gr->hat_wege() && !gr->hat_weg(air_wt)) {
				return false;
			}
		}
	}

	// Nothing is levelled here; the new slope is only remembered, for the cost of the step.
	bool levelled = false;
	slope_t::type levelled_to = slope_t::flat;
	if (!same) {
		if (!fits_axis(from->get_weg_hang(), dir) || !fits_axis(to->get_weg_hang(), dir)) {
			uint8 new_from, new_to;
			if (!(bautyp & terraform_flag) || !from->ist_natur() || !to->ist_natur() ||
			    !check_terraforming(from, to, &new_from, &new_to)) {
				return false;
			}
			levelled = true;
			levelled_to = new_to;
		}
	}
	else if ((bautyp & tunnel_flag) && !slope_t::is_way(to->get_weg_hang())) {
		// Among start grounds only those of a tunnel are tested for a slope that can carry a way.
		return false;
	}

	if (scenario_forbids(welt, player, bautyp, to)) {
		return false;
	}

	if (bautyp & elevated_flag) {
		const waytype_t wt = desc->get_waytype();
		const auto own_elevated = [&](const grund_t *gr) {
			const weg_t *w = first_way(gr);
			return gr->get_typ() == grund_t::monorailboden && w && w->get_waytype() == wt &&
			    check_owner(w->get_owner(), player);
		};
		if (is_upperlayer) {
			if (!own_elevated(to) || !own_elevated(from)) {
				return false;
			}
		}
		else {
			const koord k = to->get_pos().get_2d();
			if (to->hat_weg(air_wt) || welt->get_grid_hgt(k) < welt->get_water_hgt(k) || !check_powerline(zv, to)) {
				return false;
			}
			// An elevated way starts above the surface or above another elevated ground, never
			// above a bridge or a tunnel.
			if (!(to->ist_karten_boden() || to->get_typ() == grund_t::monorailboden) || to->ist_bruecke() ||
			    to->ist_tunnel()) {
				return false;
			}
			const gebaeude_t *gb = static_cast<const gebaeude_t *>(to->suche_obj(obj_t::gebaeude));
			if (!gb) {
				gb = to->get_depot();
			}
			if (gb) {
				if (!check_owner(gb->get_owner(), player) ||
				    (gb->get_tile() && gb->get_tile()->get_background(0, 1, 0) != IMG_EMPTY)) {
					return false;
				}
			}
			if (clearance == 2 && ground_at(welt, k, to->get_hoehe() + height_offset + 1)) {
				return false;
			}
			const sint16 e = to->get_hoehe() + height_offset + clearance;
			const grund_t *up_to = ground_at(welt, k, e);
			if (up_to) {
				// An existing upper ground must carry a usable way of the same type or, if it has
				// no way, be free of a power line.
				if (up_to->hat_wege() ? !own_elevated(up_to) : up_to->get_objlist().get_leitung() != nullptr) {
					return false;
				}
			}
			else {
				up_to = placeholder(0, koord3d(k, static_cast<sint8>(e)), to->get_grund_hang());
			}
			const grund_t *up_from = up_to;
			if (!same) {
				const sint16 fe = from->get_hoehe() + height_offset + clearance;
				up_from = ground_at(welt, from->get_pos().get_2d(), fe);
				if (!up_from) {
					up_from = placeholder(
					    1, koord3d(from->get_pos().get_2d(), static_cast<sint8>(fe)), from->get_grund_hang());
				}
			}
			// From here on both names mean the upper grounds: slope, clearance, buildings and
			// crossings are judged up there.
			from = up_from;
			to = up_to;
		}
	}
	const bool on_slope = levelled ? levelled_to != slope_t::flat : to->get_weg_hang() != slope_t::flat;

	// With a clearance of 2, a ground just one level below or above is too close. A way below
	// blocks if its top speed is above 0, though not for a power line; a power line below blocks
	// in either case. Above, a tunnel is blocked by any ground.
	if (clearance == 2) {
		const koord k = to->get_pos().get_2d();
		if (const grund_t *below = ground_at(welt, k, to->get_hoehe() + height_offset - 1)) {
			const weg_t *w = first_way(below);
			if ((bautyp != leitung && w && w->get_desc() && w->get_desc()->get_topspeed() > 0) ||
			    below->get_objlist().get_leitung()) {
				return false;
			}
		}
		if (const grund_t *above = ground_at(welt, k, to->get_hoehe() + height_offset + 1)) {
			if ((above->hat_wege() && (desc->get_topspeed() > 0 || bautyp == leitung)) || (bautyp & tunnel_flag)) {
				return false;
			}
		}
	}

	// Each end is asked about the side that faces the other, hence the opposite signs.
	if (!check_building(from, zv) || !check_building(to, -zv)) {
		return false;
	}
	for (const grund_t *gr : {to, from}) {
		if (gr->ist_bruecke()) {
			const weg_t *w = first_way(gr);
			const leitung_t *line = gr->get_objlist().get_leitung();
			// What already lies on a bridge must keep to one axis. A bridge without way and line
			// contributes 0.
			if (!ribi_t::is_straight((w ? w->get_ribi_unmasked() : 0) | (line ? line->get_ribi() : 0))) {
				return false;
			}
		}
	}
	// A tunnel is left, and below entered, only through a tunnel ground that is also the surface
	// ground of its square; the inner ones connect to tunnel grounds alone.
	if (from->ist_tunnel() && !to->ist_tunnel() && !from->ist_karten_boden()) {
		return false;
	}
	if (!from->ist_tunnel() && to->ist_tunnel() && !to->ist_karten_boden()) {
		return false;
	}
	// Power lines skip these two tests, as their rules for crossing ways and other lines stand in
	// is_allowed_step_kind().
	if (bautyp != leitung) {
		if (!same) {
			const waytype_t w = bautyp == river ? water_wt : static_cast<waytype_t>(bautyp & 0xFF);
			if (!check_crossing(zv, to, w, player) || !check_crossing(-zv, from, w, player)) {
				return false;
			}
		}
		if (!check_powerline(zv, to) || !check_powerline(-zv, from)) {
			return false;
		}
	}
	return is_allowed_step_kind(from, to, cost, dir, on_slope);
}

bool way_builder_t::is_allowed_step_kind(
    const grund_t *from, const grund_t *to, sint32 *cost, ribi_t::ribi dir, bool on_slope) const
{
	const settings_t &s = karte_t::world->get_settings();
	const bool foundation = to->get_typ() == grund_t::fundament;
	const bool water = to->is_water();
	// Where the way lies at another slope than its ground, the road rule and the default rule want
	// an existing way there and a step along its line.
	const bool bridge_head = to->get_weg_hang() != to->get_grund_hang();
	const sint32 slope_cost = on_slope ? s.way_slope : 0;
	switch (bautyp & 0xFF) {
	case strasse: {
		// An existing road costs nothing for the straight part, which draws routes onto it. If
		// way_straight were 10 and way_slope 15, a sloped square would cost 25 without a road and
		// 15 with one.
		const weg_t *r = to->get_weg(road_wt);
		if ((!r && foundation) || water ||
		    (bridge_head && (!r || !ribi_t::is_straight(dir | r->get_ribi_unmasked())))) {
			return false;
		}
		*cost = (r ? 0 : s.way_straight) + (((r && to->has_two_ways()) || (!r && to->hat_wege())) ? 4 : 0) + slope_cost;
		return true;
	}
	case wasser: {
		// Water and existing canals cost way_straight, other land way_leaving_road, and a slope
		// counts twice.
		const weg_t *k = to->get_weg(water_wt);
		if (!k && foundation) {
			return false;
		}
		*cost = (water || k ? s.way_straight : s.way_leaving_road) + 2 * slope_cost;
		return true;
	}
	case schiene_tram: {
		const weg_t *t = to->get_weg(track_wt);
		if ((t && !check_owner(t->get_owner(), player)) || (!t && (foundation || water))) {
			return false;
		}
		if (from != to) {
			const auto inside = [](const grund_t *gr, ribi_t::ribi d) {
				// A tunnel ground lets tracks run only where its road, its track or the axis of
				// its slope already leads. In a level tunnel with a north-south road, a step east
				// has a bit outside the allowed ones and is refused.
				const ribi_t::ribi allowed = gr->get_weg_ribi_unmasked(road_wt) | gr->get_weg_ribi_unmasked(track_wt) |
				    ribi_t::doppelr[ribi_type(gr->get_grund_hang())];
				return (d & ~allowed) == 0;
			};
			if ((from->ist_tunnel() && !inside(from, dir)) ||
			    (to->ist_tunnel() && !inside(to, ribi_t::backward(dir)))) {
				return false;
			}
		}
		*cost = s.way_straight + (t ? 0 : 1) + (to->hat_weg(road_wt) ? s.way_straight : 0) + slope_cost;
		return true;
	}
	case luft: {
		const weg_t *a = to->get_weg(air_wt);
		// The end of a runway, which has a single direction, can be joined only by another runway.
		if (a && a->get_desc() && a->get_desc()->get_styp() == type_runway &&
		    ribi_t::is_single(a->get_ribi_unmasked()) && desc->get_styp() != type_runway) {
			return false;
		}
		if (water || (to->hat_wege() && !a) || to->suche_obj(obj_t::leitung) || foundation) {
			return false;
		}
		*cost = s.way_straight;
		return true;
	}
	case river: {
		if (water) {
			*cost = 1;
			return true;
		}
		// This comes before the cost because the cost of a square without a water way draws a
		// random number, and a refused step should draw none.
		if (to->get_hoehe() > from->get_hoehe() || (to->hat_wege() && !to->hat_weg(water_wt))) {
			return false;
		}
		*cost = 10 + (to->hat_weg(water_wt) ? 0 : sint32(velrand(uint32(s.way_90_curve)))) + 10 * slope_cost;
		return true;
	}
	case leitung: {
		if (water || to->hat_weg(air_wt) || (to->ist_tunnel() && to->hat_wege())) {
			return false;
		}
		// Each way on the ground, none to two of them, has to be crossed at right angles.
		for (uint8 i = 0; i < (to->has_two_ways() ? 2 : to->hat_wege() ? 1 : 0); i++) {
			const ribi_t::ribi r = static_cast<const weg_t *>(to->obj_bei(i))->get_ribi_unmasked();
			if (!crosses_at_right_angles(dir, r)) {
				return false;
			}
		}
		const leitung_t *power = to->get_objlist().get_leitung();
		if (power && !check_owner(player, power->get_owner())) {
			return false;
		}
		if (!to->ist_tunnel()) {
			if (foundation && !to->suche_obj(obj_t::field)) {
				return false;
			}
			// Outside tunnels a ground directly above leaves no room for the line.
			if (ground_at(karte_t::world, to->get_pos().get_2d(), to->get_hoehe() + 1)) {
				return false;
			}
		}
		*cost = s.way_straight + (power ? 0 : s.way_double_curve + (to->hat_wege() ? 8 : 0));
		return true;
	}
	default: {
		const weg_t *w = to->get_weg(desc->get_waytype());
		// With bot_flag only fresh ground is taken: a square with a way of this type, a
		// foundation, a stop or water is refused, even where the way belongs to the player.
		if (bautyp & bot_flag) {
			if (w || foundation || to->get_halt().is_bound() || water) {
				return false;
			}
		}
		else if ((!w && (foundation || water)) || (w && !check_owner(w->get_owner(), player))) {
			return false;
		}
		if (bridge_head && (!w || !ribi_t::is_straight(dir | w->get_ribi_unmasked()))) {
			return false;
		}
		*cost =
		    s.way_straight + (w ? 0 : 1) + (((w && to->has_two_ways()) || (!w && to->hat_wege())) ? 4 : 0) + slope_cost;
		return true;
	}
	}
}
