// Raising, lowering and levelling land, and the height queries around it.
#include <algorithm>
#include <cassert>
#include <cmath>

#include "boden/grund.h"
#include "dataobj/scenario.h"
#include "dataobj/slope_corners.h"
#include "descriptor/ground_desc.h"
#include "player/velplayer.h"
#include "velplan.h"
#include "velworld.h"

namespace {

// The corner order that the h[4] arrays here share; a corner's weight in a slope is 1, 3, 9 or 27
// in the same order.
enum { SW, SE, NE, NW };

/// The neighbours in their fixed order.
const koord neighbours[8] = {
    koord(-1, -1), koord(-1, 0), koord(-1, 1), koord(0, 1), koord(1, 1), koord(1, 0), koord(1, -1), koord(0, -1)};

sint8 steepness()
{
	return ground_desc_t::double_grounds ? 2 : 1;
}

// A slope is a number in base 3 with one digit per corner, its height above the base. Height 4 and
// slope 12 = 3 + 9 give sw 4, se 5, ne 5, nw 4.
void slope_corners(sint8 height, slope_t::type slope, sint8 (&h)[4])
{
	h[SW] = static_cast<sint8>(height + slope % 3);
	h[SE] = static_cast<sint8>(height + slope / 3 % 3);
	h[NE] = static_cast<sint8>(height + slope / 9 % 3);
	h[NW] = static_cast<sint8>(height + slope / 27);
}

/// The height and slope of corners that are each first raised to `floor`.
std::pair<sint8, slope_t::type> ground_of(const sint8 (&h)[4], sint8 floor)
{
	sint8 c[4];
	for (int i = 0; i < 4; i++) {
		c[i] = std::max(h[i], floor);
	}
	const sint8 height = std::max<sint8>(*std::min_element(c, c + 4), floor);
	// 40 is 27 + 9 + 3 + 1, so it takes the base height out of all four digits: the corners 4, 5,
	// 5, 4 add up to 172, and less 160 this leaves slope 12.
	return {height, static_cast<slope_t::type>(27 * c[NW] + 9 * c[NE] + 3 * c[SE] + c[SW] - 40 * height)};
}

bool is_double(slope_t::type slope)
{
	return slope % 3 == 2 || slope / 3 % 3 == 2 || slope / 9 % 3 == 2 || slope / 27 == 2;
}

/// A tile's corners into the grid; the far corners only on the map's east and south edges, where no other tile
/// holds them.
void set_tile_corners(karte_t &world, koord k, const sint8 (&now)[4])
{
	const koord last = world.get_size_max();
	world.set_grid_hgt(k, now[NW]);
	if (k.x == last.x) {
		world.set_grid_hgt(k + koord(1, 0), now[NE]);
		world.set_grid_hgt(k + koord(1, 1), now[SE]);
	}
	if (k.y == last.y) {
		world.set_grid_hgt(k + koord(0, 1), now[SW]);
		world.set_grid_hgt(k + koord(1, 1), now[SE]);
	}
}

/// The images of a changed tile and of the neighbours whose back walls face it.
void recalc_tile_images(karte_t &world, koord k)
{
	const koord last = world.get_size_max();
	world.lookup_kartenboden(k)->calc_image();
	if (k.x + 1 < last.x) {
		world.lookup_kartenboden(k + koord(1, 0))->calc_image();
	}
	if (k.y + 1 < last.y) {
		world.lookup_kartenboden(k + koord(0, 1))->calc_image();
	}
}

/// The tool numbers the scenario's checks know the land tools by.
constexpr uint16 TOOL_RAISE_LAND = 4098, TOOL_LOWER_LAND = 4099;

} // namespace

const char *karte_t::scenario_answer(const player_t *player, uint16 tool_id, koord3d pos) const
{
	return scenario && scenario->is_scripted() ? scenario->is_work_allowed_here(player, tool_id, 0, pos) : nullptr;
}

// The terraformer

void karte_t::terraformer_t::add_raise_node(sint16 x, sint16 y, sint8 hsw, sint8 hse, sint8 hne, sint8 hnw)
{
	add_node(x, y, {hsw, hse, hne, hnw});
}

void karte_t::terraformer_t::add_lower_node(sint16 x, sint16 y, sint8 hsw, sint8 hse, sint8 hne, sint8 hnw)
{
	add_node(x, y, {hsw, hse, hne, hnw});
}

// Merges a demand into the nodes, which stay sorted by x, then y, with one node per tile. Demands
// outside the map are dropped, which ends the spreading at its edge.
void karte_t::terraformer_t::add_node(sint16 x, sint16 y, const sint8 (&h)[4])
{
	if (!world->is_within_limits(x, y)) {
		return;
	}
	const auto at = std::lower_bound(nodes.begin(), nodes.end(), std::pair(x, y),
	    [](const node_t &n, const std::pair<sint16, sint16> &k) { return n.x < k.first || (n.x == k.first && n.y < k.second); });
	if (at == nodes.end() || at->x != x || at->y != y) {
		node_t node;
		node.x = x;
		node.y = y;
		std::copy(h, h + 4, node.h);
		// With actual_flag at 1 or 2, ^ 3 gives the other bit: the node is due in the next round
		// of iterate().
		node.changed = actual_flag ^ 3;
		nodes.insert_at(static_cast<uint32>(at - nodes.begin()), node);
		ready = false;
		return;
	}
	for (int i = 0; i < 4; i++) {
		// A corner moves in this terraformer's one direction alone: when raising, 5, 5, 5, 5
		// joined by 6, 4, 5, 5 becomes 6, 5, 5, 5. A demand that adds nothing leaves ready as it
		// is, so the rounds can end.
		if (raise ? h[i] > at->h[i] : h[i] < at->h[i]) {
			at->h[i] = h[i];
			at->changed |= actual_flag ^ 3;
			ready = false;
		}
	}
}

// Spreads the first demand in rounds until a round adds nothing. It has to run before the checks
// and changes over all nodes, which go by the finished heights.
void karte_t::terraformer_t::iterate()
{
	while (!ready) {
		actual_flag ^= 3;
		for (node_t &node : nodes) {
			node.changed &= actual_flag;
		}
		ready = true;
		// Nodes added meanwhile keep the order; a node already worked has its bit cleared.
		for (uint32 i = 0; i < nodes.get_count(); i++) {
			if (!(nodes[i].changed & actual_flag)) {
				continue;
			}
			nodes[i].changed &= ~actual_flag;
			// A copy, since prepare_raise() and prepare_lower() insert into nodes, which can move
			// the entries while node.h is still being read.
			const node_t node = nodes[i];
			if (raise) {
				world->prepare_raise(*this, node.x, node.y, node.h);
			}
			else {
				world->prepare_lower(*this, node.x, node.y, node.h);
			}
		}
	}
}

// Any non-null answer refuses, the empty string too. The callers ask for all nodes before they
// change one, so a refusal leaves the land as it was before this pass.
const char *karte_t::terraformer_t::can_raise_all(const player_t *player, bool keep_water) const
{
	for (const node_t &node : nodes) {
		if (const char *err = world->can_raise_to(player, node.x, node.y, keep_water, node.h)) {
			return err;
		}
	}
	return nullptr;
}

const char *karte_t::terraformer_t::can_lower_all(const player_t *player) const
{
	for (const node_t &node : nodes) {
		if (const char *err = world->can_lower_to(player, node.x, node.y, node.h)) {
			return err;
		}
	}
	return nullptr;
}

// Returns the sum of the corner steps raised; the callers count four of them as one tile of cost,
// rounded up.
int karte_t::terraformer_t::raise_all()
{
	int sum = 0;
	for (const node_t &node : nodes) {
		sum += world->raise_to(node.x, node.y, node.h);
	}
	return sum;
}

int karte_t::terraformer_t::lower_all(bool by_player)
{
	int sum = 0;
	for (const node_t &node : nodes) {
		sum += world->lower_to(node.x, node.y, node.h, by_player);
	}
	return sum;
}

// Spreading

void karte_t::get_corners(koord k, sint8 (&h)[4]) const
{
	const grund_t *gr = lookup_kartenboden(k);
	assert(gr);
	if (gr->is_water()) {
		// The slope of a water tile does not show its bed, so the bed is read from the grid.
		// Points above the water count as the water level: with water at 0, points at -2 and 1
		// give -2 and 0.
		const sint8 water = get_water_hgt(k);
		h[SW] = std::min(get_grid_hgt(k + koord(0, 1)), water);
		h[SE] = std::min(get_grid_hgt(k + koord(1, 1)), water);
		h[NE] = std::min(get_grid_hgt(k + koord(1, 0)), water);
		h[NW] = std::min(get_grid_hgt(k), water);
		return;
	}
	slope_corners(gr->get_hoehe(), gr->get_grund_hang(), h);
}

void karte_t::prepare_raise(terraformer_t &tf, sint16 x, sint16 y, const sint8 (&h)[4]) const
{
	assert(is_within_limits(x, y));
	sint8 cur[4];
	get_corners(koord(x, y), cur);
	bool up[4];
	for (int i = 0; i < 4; i++) {
		up[i] = h[i] > cur[i];
	}
	if (!up[SW] && !up[SE] && !up[NE] && !up[NW]) {
		return;
	}
	const sint8 f = steepness();
	const sint8 sw = h[SW], se = h[SE], ne = h[NE], nw = h[NW];
	if (up[SW]) {
		// The diagonal tile shares one point with this one, its north-east corner. With sw = 5 and
		// f = 1 it needs 5 there and at least 4 elsewhere.
		tf.add_raise_node(x - 1, y + 1, sw - f, sw - f, sw, sw - f);
	}
	if (up[SW] || up[SE]) {
		// The tile to the south shares two points. Its far corners must come within f of the
		// higher one, hence the maximum: se = 5, sw = 4 and f = 1 give q = 4.
		const sint8 q = std::max(se, sw) - f;
		tf.add_raise_node(x, y + 1, q, q, se, sw);
	}
	if (up[SE]) {
		tf.add_raise_node(x + 1, y + 1, se - f, se - f, se - f, se);
	}
	if (up[SE] || up[NE]) {
		const sint8 p = std::max(se, ne) - f;
		tf.add_raise_node(x + 1, y, se, p, p, ne);
	}
	if (up[NE]) {
		tf.add_raise_node(x + 1, y - 1, ne, ne - f, ne - f, ne - f);
	}
	if (up[NE] || up[NW]) {
		const sint8 r = std::max(nw, ne) - f;
		tf.add_raise_node(x, y - 1, nw, ne, r, r);
	}
	if (up[NW]) {
		tf.add_raise_node(x - 1, y - 1, nw - f, nw, nw - f, nw - f);
	}
	if (up[NW] || up[SW]) {
		const sint8 s = std::max(nw, sw) - f;
		tf.add_raise_node(x - 1, y, s, sw, nw, s);
	}
}

// Mirror of prepare_raise(): the heights are upper limits, so f is added and the lower of two
// shared corners counts. With se = 3, sw = 4 and f = 1 the southern tile's far corners may be at
// most 4.
void karte_t::prepare_lower(terraformer_t &tf, sint16 x, sint16 y, const sint8 (&h)[4]) const
{
	assert(is_within_limits(x, y));
	sint8 cur[4];
	get_corners(koord(x, y), cur);
	bool down[4];
	for (int i = 0; i < 4; i++) {
		down[i] = h[i] < cur[i];
	}
	if (!down[SW] && !down[SE] && !down[NE] && !down[NW]) {
		return;
	}
	const sint8 f = steepness();
	const sint8 sw = h[SW], se = h[SE], ne = h[NE], nw = h[NW];
	if (down[SW]) {
		tf.add_lower_node(x - 1, y + 1, sw + f, sw + f, sw, sw + f);
	}
	if (down[SW] || down[SE]) {
		const sint8 q = std::min(se, sw) + f;
		tf.add_lower_node(x, y + 1, q, q, se, sw);
	}
	if (down[SE]) {
		tf.add_lower_node(x + 1, y + 1, se + f, se + f, se + f, se);
	}
	if (down[SE] || down[NE]) {
		const sint8 p = std::min(se, ne) + f;
		tf.add_lower_node(x + 1, y, se, p, p, ne);
	}
	if (down[NE]) {
		tf.add_lower_node(x + 1, y - 1, ne, ne + f, ne + f, ne + f);
	}
	if (down[NE] || down[NW]) {
		const sint8 r = std::min(nw, ne) + f;
		tf.add_lower_node(x, y - 1, nw, ne, r, r);
	}
	if (down[NW]) {
		tf.add_lower_node(x - 1, y - 1, nw + f, nw, nw + f, nw + f);
	}
	if (down[NW] || down[SW]) {
		const sint8 s = std::min(nw, sw) + f;
		tf.add_lower_node(x - 1, y, s, sw, nw, s);
	}
}

// Checks

bool karte_t::is_plan_height_changeable(sint16 x, sint16 y) const
{
	const grund_t *gr = lookup_kartenboden(koord(x, y));
	if (!gr) {
		return true;
	}
	if ((!gr->ist_natur() && !gr->is_water()) || gr->hat_wege() || gr->is_halt()) {
		return false;
	}
	for (uint8 i = 0; i < gr->get_objlist().get_top(); i++) {
		const obj_t *obj = gr->obj_bei(i);
		assert(obj);
		const sint16 type = obj->get_typ();
		// Relies on the order of obj_t::typ: whatever lies from baum to async_wolke gives way, as
		// does groundobj, and other objects hold the land in place.
		if (!(type >= obj_t::baum && type <= obj_t::async_wolke) && type != obj_t::groundobj) {
			return false;
		}
	}
	return true;
}

const char *karte_t::can_raise_to(const player_t *player, sint16 x, sint16 y, bool keep_water, const sint8 (&h)[4]) const
{
	assert(is_within_limits(x, y));
	const sint8 top = *std::max_element(h, h + 4);
	const grund_t *gr = lookup_kartenboden(koord(x, y));
	if (gr && gr->is_water() && keep_water && top > get_water_hgt(koord(x, y))) {
		return "";
	}
	return can_raise_plan_to(player, x, y, top);
}

const char *karte_t::can_raise_plan_to(const player_t *player, sint16 x, sint16 y, sint8 h) const
{
	const planquadrat_t *plan = access(x, y);
	if (!plan || !is_plan_height_changeable(x, y)) {
		return "";
	}
	const sint8 surface = plan->get_kartenboden()->get_hoehe();
	for (uint8 i = 0; i < plan->get_boden_count(); i++) {
		const grund_t *gr = plan->get_boden_bei(i);
		// Another ground above the surface blocks once the land would reach it: with the surface
		// at 2 and that ground at 4, raising to 3 passes here and to 4 does not.
		if (gr != plan->get_kartenboden() && gr->get_hoehe() > surface && gr->get_hoehe() <= h) {
			return "";
		}
	}
	return scenario_answer(player, TOOL_RAISE_LAND, plan->get_kartenboden()->get_pos());
}

const char *karte_t::can_lower_to(const player_t *player, sint16 x, sint16 y, const sint8 (&h)[4]) const
{
	assert(is_within_limits(x, y));
	const sint8 bottom = *std::min_element(h, h + 4);
	// lower_to() pulls higher water on the neighbours down to the new bottom, which changes those
	// tiles too, so they have to be changeable.
	for (const koord d : neighbours) {
		const koord n = koord(x, y) + d;
		if (is_within_limits(n) && bottom < get_water_hgt(n) && !is_plan_height_changeable(n.x, n.y)) {
			return "";
		}
	}
	return can_lower_plan_to(player, x, y, bottom);
}

const char *karte_t::can_lower_plan_to(const player_t *player, sint16 x, sint16 y, sint8 h) const
{
	const planquadrat_t *plan = access(x, y);
	// The floor lies at groundwater - 3, one above groundwater - 4, the level by which raise_to()
	// and lower_to() mark a tile as dry.
	if (!plan || h < groundwater - 3) {
		return "";
	}
	const grund_t *surface = plan->get_kartenboden();
	const sint8 hs = surface->get_hoehe();
	const bool changeable = is_plan_height_changeable(x, y);
	// The base does not sink here, so neither the grounds beneath nor the scenario are asked: on a
	// slope with base 4, a target of 4 or 5 at most trims corners.
	if ((h == hs || h == hs + 1) && (surface->get_grund_hang() == slope_t::flat || changeable)) {
		return nullptr;
	}
	if (!changeable) {
		return "";
	}
	const sint8 clearance = static_cast<sint8>(settings.way_height_clearance);
	for (uint8 i = 0; i < plan->get_boden_count(); i++) {
		const grund_t *gr = plan->get_boden_bei(i);
		if (gr == surface) {
			continue;
		}
		const sint8 z = gr->get_hoehe();
		// A ground below needs headroom: its height, up to 2 for the slope of its way, and the
		// clearance. With clearance 2 and a flat way at z = 1, needed is 3, so h = 2 is refused
		// and h = 3 passes. Grounds below this window are too deep to reach h.
		if (z < h && z >= h - (clearance == 2 ? 3 : 2)) {
			const slope_t::type way_slope = gr->get_weg_hang();
			const sint8 needed = static_cast<sint8>(z + (way_slope ? 1 : 0) + (is_double(way_slope) ? 1 : 0) + clearance);
			if (h < needed) {
				return "";
			}
		}
		if (z >= h && z < hs) {
			return "";
		}
	}
	return scenario_answer(player, TOOL_LOWER_LAND, surface->get_pos());
}

// Changing one tile

int karte_t::raise_to(sint16 x, sint16 y, const sint8 (&h)[4])
{
	assert(is_within_limits(x, y));
	const koord k(x, y);
	grund_t *gr = lookup_kartenboden(k);
	sint8 cur[4], now[4];
	get_corners(k, cur);
	bool grew = false;
	int sum = 0;
	for (int i = 0; i < 4; i++) {
		now[i] = std::max(h[i], cur[i]);
		grew |= now[i] > cur[i];
		sum += now[i] - cur[i];
	}
	// A water tile goes on even without growth, as corners that all stand exactly at the water
	// level turn it into land.
	if (!grew && !gr->is_water()) {
		return 0;
	}
	const sint8 water = get_water_hgt(k);
	const bool all_at_water = std::all_of(now, now + 4, [&](sint8 c) { return c == water; });
	// With water at 0, corners 0, 0, 0, -1 stay water, while 0, 0, 0, 0 become flat land at 0.
	const bool stays_water = gr->is_water() && *std::max_element(now, now + 4) <= water && !all_at_water;
	if (!stays_water) {
		const auto [height, slope] = ground_of(now, water);
		gr->set_hoehe(height);
		gr->set_grund_hang(slope);
		access_nocheck(k)->angehoben();
		set_water_hgt(k, static_cast<sint8>(groundwater - 4));
	}
	set_tile_corners(*this, k, now);
	calc_climate(k, true);
	recalc_tile_images(*this, k);
	return sum;
}

int karte_t::lower_to(sint16 x, sint16 y, const sint8 (&h)[4], bool by_player)
{
	assert(is_within_limits(x, y));
	const koord k(x, y);
	grund_t *gr = lookup_kartenboden(k);
	sint8 cur[4], now[4];
	get_corners(k, cur);
	bool lowered = false;
	int sum = 0;
	for (int i = 0; i < 4; i++) {
		now[i] = std::min(h[i], cur[i]);
		lowered |= now[i] < cur[i];
		sum += cur[i] - now[i];
	}
	const bool water = gr->is_water();
	if ((!water && !lowered) || (water && now[NW] >= cur[NW])) {
		return 0;
	}
	const sint8 o = *std::min_element(now, now + 4), j = *std::max_element(now, now + 4);
	sint8 c = get_water_hgt(k);
	const sint8 d = gr->get_hoehe();
	if (gr->get_grund_hang() != slope_t::flat) {
		const bool all_below = get_grid_hgt(k) < get_water_hgt(k) && get_grid_hgt(k + koord(1, 0)) < get_water_hgt(k + koord(1, 0)) &&
		                       get_grid_hgt(k + koord(0, 1)) < get_water_hgt(k + koord(0, 1)) &&
		                       get_grid_hgt(k + koord(1, 1)) < get_water_hgt(k + koord(1, 1));
		if (!all_below) {
			// A provisional level, at least as high as the lowest new corner; the search below can
			// take it down again, to a neighbour's water or the dry mark.
			c = std::max(o, c);
			set_water_hgt(k, c);
		}
	}
	if (o >= c) {
		sint8 r = c < d ? static_cast<sint8>(groundwater - 4) : c;
		// The three neighbours around each corner, by corner sw, se, ne, nw.
		static const koord around[4][3] = {{koord(-1, 0), koord(-1, 1), koord(0, 1)},
		    {koord(0, 1), koord(1, 1), koord(1, 0)}, {koord(1, 0), koord(1, -1), koord(0, -1)},
		    {koord(0, -1), koord(-1, -1), koord(-1, 0)}};
		for (int i = 0; i < 4; i++) {
			if (now[i] != o) {
				continue;
			}
			for (const koord a : around[i]) {
				const grund_t *n = lookup_kartenboden(k + a);
				const sint8 wn = get_water_hgt(k + a);
				// Water counts as flowing in from a neighbour at a lowest corner if it covers that
				// neighbour's ground and stands no higher than o; the highest such level wins.
				if (n && wn <= o && wn >= n->get_hoehe()) {
					r = std::max(r, wn);
				}
			}
		}
		// Water at r would run off over a lower neighbour, and over dry flat land at its own level, which it
		// would flood: a tile lowered to the level of the land around it is land.
		for (const koord a : neighbours) {
			const grund_t *n = lookup_kartenboden(k + a);
			const bool level_land =
			    by_player && n && n->get_hoehe() == r && n->get_grund_hang() == slope_t::flat && !n->is_water();
			if (n && (n->get_hoehe() < r || level_land)) {
				r = static_cast<sint8>(groundwater - 4);
				break;
			}
		}
		if (r < get_water_hgt(k)) {
			set_water_hgt(k, r);
			c = r;
		}
	}
	// A water tile whose corners all lie at or below c keeps its ground; its new bed goes into the
	// grid alone.
	if (j > c || !water) {
		const auto [height, slope] = ground_of(now, c);
		gr->set_hoehe(height);
		gr->set_grund_hang(slope);
		access_nocheck(k)->abgesenkt();
	}
	set_tile_corners(*this, k, now);
	for (const koord a : neighbours) {
		const koord n = k + a;
		if (!is_within_limits(n) || get_water_hgt(n) <= o) {
			continue;
		}
		const sint8 wn = get_water_hgt(n);
		// Fills the neighbour's grid points up to its old level before the water sinks: with wn =
		// 3 and o = 2, points at 1 come up to 3, then the level becomes 2. correct_water() comes
		// last, when both are in place.
		if (min_hgt(n) < wn) {
			for (const koord p : {n, n + koord(1, 0), n + koord(0, 1), n + koord(1, 1)}) {
				set_grid_hgt(p, std::max(get_grid_hgt(p), wn));
			}
		}
		set_water_hgt(n, o);
		access_nocheck(n)->correct_water();
	}
	calc_climate(k, false);
	for (const koord a : neighbours) {
		calc_climate(k + a, false);
	}
	// The climates were redone one tile out, and a transition depends on the tiles around it, so
	// the transitions reach one tile further, 25 tiles in all.
	for (sint16 dy = -2; dy <= 2; dy++) {
		for (sint16 dx = -2; dx <= 2; dx++) {
			recalc_transitions(k + koord(dx, dy));
		}
	}
	recalc_tile_images(*this, k);
	return sum;
}

// Land tools

namespace {

/// The tile and corner that a grid point belongs to.
std::pair<koord, int> tile_of_grid_point(koord k, koord size)
{
	// The grid has one more point than tiles each way. For 64 x 64 tiles, point (64, 10) is the
	// north-east corner of tile (63, 10), and (64, 64) the south-east corner of (63, 63).
	if (k.x == size.x && k.y == size.y) {
		return {k - koord(1, 1), SE};
	}
	if (k.x == size.x) {
		return {k - koord(1, 0), NE};
	}
	if (k.y == size.y) {
		return {k - koord(0, 1), SW};
	}
	return {k, NW};
}

} // namespace

int karte_t::grid_raise(const player_t *player, koord k, const char *&err)
{
	err = nullptr;
	if (k.x < 0 || k.y < 0 || k.x > map_size.x || k.y > map_size.y || !plan) {
		return 0;
	}
	const auto [t, corner] = tile_of_grid_point(k, map_size);
	sint8 cur[4];
	get_corners(t, cur);
	const sint8 l = cur[corner];
	sint8 h[4] = {l, l, l, l};
	if (!lookup_kartenboden(t)->is_water()) {
		// With double_grounds the corner goes to l + 1 and the others need only l - 1, a
		// difference of 2; without it they are l + 1 and l. On a water tile all four come up to l
		// instead.
		const sint8 d = ground_desc_t::double_grounds ? 1 : 0;
		for (sint8 &c : h) {
			c = static_cast<sint8>(l - d);
		}
		h[corner] = static_cast<sint8>(l - d + steepness());
	}
	terraformer_t tf(this, true);
	tf.add_raise_node(t.x, t.y, h[SW], h[SE], h[NE], h[NW]);
	tf.iterate();
	if ((err = tf.can_raise_all(player, false))) {
		return 0;
	}
	const int sum = tf.raise_all();
	set_dirty();
	update_min_max_height(lookup_kartenboden(t)->get_hoehe());
	return (sum + 3) / 4;
}

int karte_t::grid_lower(const player_t *player, koord k, const char *&err)
{
	err = nullptr;
	if (k.x < 0 || k.y < 0 || k.x > map_size.x || k.y > map_size.y || !plan) {
		return 0;
	}
	const auto [t, corner] = tile_of_grid_point(k, map_size);
	sint8 cur[4];
	get_corners(t, cur);
	const sint8 l = cur[corner];
	const sint8 d = ground_desc_t::double_grounds ? 1 : 0;
	sint8 h[4];
	for (sint8 &c : h) {
		c = static_cast<sint8>(l + d);
	}
	h[corner] = static_cast<sint8>(l + d - steepness());
	terraformer_t tf(this, false);
	tf.add_lower_node(t.x, t.y, h[SW], h[SE], h[NE], h[NW]);
	tf.iterate();
	if ((err = tf.can_lower_all(player))) {
		return 0;
	}
	const int sum = tf.lower_all(true);
	set_dirty();
	update_min_max_height(min_hgt(t));
	return (sum + 3) / 4;
}

// Levels the tile to h in up to two passes, lowering first, then raising. A slope from 2 to 4 with
// h = 3 needs both.
bool karte_t::flatten_tile(player_t *player, koord k, sint8 h, bool keep_water, bool flatten_water, bool just_check)
{
	const grund_t *gr = lookup_kartenboden(k);
	assert(gr);
	if (!gr) {
		return false;
	}
	const slope_t::type slope = gr->get_grund_hang();
	const sint8 start = flatten_water && gr->is_water() ? min_hgt(k) : gr->get_hoehe();
	const sint8 top = static_cast<sint8>(start + (slope ? 1 : 0) + (is_double(slope) ? 1 : 0));
	bool ok = true;
	int sum = 0;
	if (h < top) {
		terraformer_t tf(this, false);
		tf.add_lower_node(k.x, k.y, h, h, h, h);
		tf.iterate();
		if (tf.can_lower_all(player)) {
			ok = false;
		}
		else if (!just_check) {
			sum += tf.lower_all(player != nullptr);
		}
	}
	if (ok && h > start) {
		terraformer_t tf(this, true);
		tf.add_raise_node(k.x, k.y, h, h, h, h);
		tf.iterate();
		if (tf.can_raise_all(player, keep_water)) {
			ok = false;
		}
		else if (!just_check) {
			sum += tf.raise_all();
		}
	}
	// Booked for what was done, so just_check costs nothing, and a finished lowering still counts
	// when the raise after it is refused.
	if (sum >= 1) {
		player_t::book_construction_costs(player, (sum + 3) / 4 * settings.cost_alter_land, k, ignore_wt);
	}
	return ok;
}

// Height queries

void karte_t::get_neighbour_heights(koord k, sint8 (&h)[8][4]) const
{
	const koord own[4] = {k + koord(0, 1), k + koord(1, 1), k + koord(1, 0), k};
	// The transitions ask for every tile beside water or a higher climate: an inner tile reads its neighbours
	// without the bounds checks, and their corners from the table.
	const bool inner = k.x > 0 && k.y > 0 && k.x < map_size.x - 1 && k.y < map_size.y - 1;
	for (int n = 0; n < 8; n++) {
		const koord t = k + neighbours[n];
		if (const grund_t *gr = inner ? access_nocheck(t)->get_kartenboden() : lookup_kartenboden(t)) {
			const corners_t c = corners_of(gr->get_grund_hang());
			const sint8 z = gr->get_hoehe();
			h[n][SW] = sint8(z + c.sw);
			h[n][SE] = sint8(z + c.se);
			h[n][NE] = sint8(z + c.ne);
			h[n][NW] = sint8(z + c.nw);
			continue;
		}
		const koord points[4] = {t + koord(0, 1), t + koord(1, 1), t + koord(1, 0), t};
		for (int c = 0; c < 4; c++) {
			h[n][c] = groundwater;
			// Off the map, the points shared with k take the higher of k's grid height and water
			// level, and the rest stay at groundwater.
			if (std::find(own, own + 4, points[c]) != own + 4) {
				h[n][c] = std::max(get_grid_hgt(points[c]), is_within_limits(k) ? get_water_hgt(k) : groundwater);
			}
		}
	}
}

// Works out the slope and height that would fit k to its neighbours, without changing the map. If
// k has no ground it returns flat and leaves new_height untouched.
slope_t::type karte_t::recalc_natural_slope(koord k, sint8 &new_height) const
{
	const planquadrat_t *square = access(k);
	const grund_t *gr = square ? square->get_kartenboden() : nullptr;
	if (!gr) {
		return slope_t::flat;
	}
	sint8 nh[8][4];
	get_neighbour_heights(k, nh);
	bool is_water[8];
	for (int n = 0; n < 8; n++) {
		const grund_t *ng = lookup_kartenboden(k + neighbours[n]);
		is_water[n] = ng && ng->is_water();
	}
	// Per corner of k: the (neighbour, corner) pairs that meet there.
	static const int meet[4][3][2] = {{{1, SE}, {2, NE}, {3, NW}}, {{3, NE}, {4, NW}, {5, SW}},
	    {{5, NW}, {6, SW}, {7, SE}}, {{7, SW}, {0, SE}, {1, NE}}};
	sint8 corner[4];
	for (int c = 0; c < 4; c++) {
		int sum = 0, count = 0;
		for (const auto &m : meet[c]) {
			if (!is_water[m[0]]) {
				sum += nh[m[0]][m[1]];
				count++;
			}
		}
		// Water neighbours are left out of a corner's mean unless all three that meet there are
		// water.
		if (count == 0) {
			for (const auto &m : meet[c]) {
				sum += nh[m[0]][m[1]];
			}
			count = 3;
		}
		// Two heights are halved towards zero, a sum of 7 to 3. Three are rounded to the nearest,
		// also below zero: -5 / 3 + 0.5 is about -1.17, floored to -2.
		corner[c] = static_cast<sint8>(count == 1 ? sum : count == 2 ? sum / 2 : static_cast<int>(std::floor(sum / 3.0 + 0.5)));
	}
	const sint8 lowest = *std::min_element(corner, corner + 4), highest = *std::max_element(corner, corner + 4);
	const sint8 f = steepness();
	const sint8 current = gr->get_hoehe();
	const auto keep = [&]() {
		new_height = current;
		return gr->get_grund_hang();
	};
	if (highest - lowest > f) {
		return keep();
	}
	if (lowest != current) {
		const bool lowering = lowest < current;
		for (uint8 i = 0; i < square->get_boden_count(); i++) {
			const grund_t *other = square->get_boden_bei(i);
			if (other == gr) {
				continue;
			}
			const sint8 z = other->get_hoehe();
			if (z == lowest || z == (lowering ? current - 1 : current + 1)) {
				return keep();
			}
		}
	}
	new_height = lowest;
	slope_t::type slope = 0;
	const int weight[4] = {1, 3, 9, 27};
	for (int c = 0; c < 4; c++) {
		// Puts the slope together the way slope_corners() takes it apart: corners 2, 3, 3, 2 over
		// a lowest of 2 give 3 + 9 = 12.
		slope = static_cast<slope_t::type>(slope + std::min<int>(f, corner[c] - lowest) * weight[c]);
	}
	return slope;
}
