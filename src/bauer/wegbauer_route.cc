// The route searches of the way builder.
#include <memory>

#include "bauer/brueckenbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/wegbauer.h"
#include "bauer/wegbauer_step.h"
#include "boden/grund.h"
#include "boden/tunnelboden.h"
#include "boden/wege/weg.h"
#include "dataobj/marker.h"
#include "dataobj/settings.h"
#include "descriptor/bridge_desc.h"
#include "descriptor/tunnel_desc.h"
#include "gui/messagebox.h"
#include "gui/velwin.h"
#include "tpl/binary_heap_tpl.h"
#include "tpl/block_pool_tpl.h"
#include "velintr.h"
#include "velplan.h"
#include "velworld.h"

namespace {

/// A node of the searches. flag: the candidate flag, or the level mark (8) of the elevated search. mark: the
/// ground's bit in the marker, or marker_t::no_bit when the ground has none or the search does not keep it.
struct node_t {
	node_t *parent;
	grund_t *gr;
	uint32 f, g;
	uint8 dir;
	uint8 flag;
	uint32 mark = marker_t::no_bit;
};

/// The nodes of one search at a time, up to the step limit of the first search.
class node_pool_t {
public:
	void ensure()
	{
		if (!max_step) {
			max_step = uint32(std::max<sint32>(karte_t::world->get_settings().max_route_steps, 1));
			block = nodes.at(0);
		}
	}
	void take()
	{
		if (in_use) {
			dbg->fatal("GET_NODE", "called while list in use");
		}
		in_use = true;
	}
	void release()
	{
		if (!in_use) {
			dbg->fatal("RELEASE_NODE", "called while list free");
		}
		in_use = false;
	}
	/// Null once the pool is full; indices are taken in order from 0.
	node_t *get(uint32 index)
	{
		if (index >= max_step + SPARE) {
			return nullptr;
		}
		// The block of the last index, as a search asks for its nodes one after the other.
		if (const uint32 offset = index - block_first; offset < BLOCK_SIZE) {
			return block + offset;
		}
		block_first = index - index % BLOCK_SIZE;
		block = nodes.at(block_first);
		return block + (index - block_first);
	}
	uint32 get_max_step() const { return max_step; }

private:
	static constexpr uint32 SPARE = 5, BLOCK_SIZE = 16384;
	block_pool_tpl<node_t, BLOCK_SIZE> nodes;
	uint32 block_first = 0;
	node_t *block = nullptr;
	uint32 max_step = 0;
	bool in_use = false;
};

/// The open list holds the keys beside the node, so that ordering it reads no node. The key is f above g: one
/// comparison orders by f, then by g.
struct open_entry_t {
	uint64 key;
	node_t *node;

	bool operator<=(const open_entry_t &k) const { return key <= k.key; }
};

/// The neighbours among the candidates of intern_calc_route() carry their direction from the node's parent in the
/// flag's upper half; the bridges' and tunnels' far ends have none there.
constexpr unsigned DIR_SHIFT = 4;
constexpr uint8 FLAG_MASK = (1u << DIR_SHIFT) - 1;

node_pool_t pool;
binary_heap_tpl<open_entry_t> open_list(4096);

void queue(node_t *node)
{
	open_list.insert(open_entry_t{uint64(node->f) << 32 | node->g, node});
}

/// Puts the node at the next free place of the pool and into the open list; false once the pool is full. Every
/// fourth node lets a frame step run.
bool add_node(uint32 &count, const char *who, const node_t &node)
{
	if (count % 4 == 0) {
		interrupt_check(who);
	}
	node_t *place = pool.get(count);
	if (!place) {
		return false;
	}
	*place = node;
	queue(place);
	count++;
	return true;
}

uint32 last_node_count = 0;

bool contains(const vector_tpl<koord3d> &list, koord3d pos)
{
	for (const koord3d &k : list) {
		if (k == pos) {
			return true;
		}
	}
	return false;
}

grund_t *ground_at(const karte_t *welt, koord k, sint16 z)
{
	const planquadrat_t *plan = welt->access(k);
	return plan ? plan->get_boden_in_hoehe(z) : nullptr;
}

/// gr->get_neighbour(to, invalid_wt, d) for a ground that is flat under its way (flat): a square with one flat
/// ground at the same height, as most are, is answered without the call, and both_flat tells that the way's
/// slope test has nothing to refuse. beside: the square in direction d when the caller knows it, else null.
bool any_neighbour(const karte_t *welt, const grund_t *gr, const planquadrat_t *beside, bool flat, ribi_t::ribi d,
    grund_t *&to, bool &both_flat)
{
	both_flat = false;
	if (flat) {
		const planquadrat_t *plan = beside ? beside : welt->access(gr->get_pos().get_2d() + koord::from_ribi[d]);
		if (!plan) {
			return false;
		}
		if (grund_t *n = plan->get_only_flat_ground(gr->get_hoehe())) {
			to = n;
			both_flat = true;
			return true;
		}
	}
	return gr->get_neighbour(to, invalid_wt, d);
}

/// The directions that the slope lets a way run in.
ribi_t::ribi slope_directions(slope_t::type slope)
{
	if (slope == slope_t::flat) {
		return ribi_t::all;
	}
	return (slope_t::is_way_ns(slope) ? ribi_t::northsouth : 0) | (slope_t::is_way_ew(slope) ? ribi_t::eastwest : 0);
}

/// The turn costs of a step to a node of direction dir from node n.
uint32 bend_cost(const settings_t &s, const node_t *n, ribi_t::ribi dir, bool powerline)
{
	if (!n->parent) {
		return 0;
	}
	if (dir == n->dir) {
		return powerline && !ribi_t::is_single(dir) ? s.way_double_curve : 0;
	}
	uint32 cost = s.way_curve;
	if (n->parent->dir == n->dir) {
		if (ribi_t::is_perpendicular(n->dir, dir)) {
			cost += s.way_90_curve;
		}
	}
	else {
		cost += s.way_double_curve;
	}
	return cost;
}

} // namespace

// Defined beside the search, which asks it millions of times, so that it is inlined there.
sint32 way_builder_t::calc_distance(koord3d p, koord3d mini, koord3d maxi)
{
	const settings_t &s = karte_t::world->get_settings();
	const auto outside = [](sint32 v, sint32 lo, sint32 hi) { return v < lo ? lo - v : v > hi ? v - hi : 0; };
	return s.way_straight * (outside(p.x, mini.x, maxi.x) + outside(p.y, mini.y, maxi.y)) +
	    s.way_slope * outside(p.z, mini.z, maxi.z);
}

uint32 way_builder_t::get_last_node_count()
{
	return last_node_count;
}

void get_mini_maxi(const vector_tpl<koord3d> &list, koord3d &mini, koord3d &maxi)
{
	mini = maxi = list[0];
	for (const koord3d &k : list) {
		mini = koord3d(std::min(mini.x, k.x), std::min(mini.y, k.y), std::min(mini.z, k.z));
		maxi = koord3d(std::max(maxi.x, k.x), std::max(maxi.y, k.y), std::max(maxi.z, k.z));
	}
}

void way_builder_t::check_for_bridge(const grund_t *parent_from, const grund_t *from, const vector_tpl<koord3d> &ziel)
{
	karte_t *welt = karte_t::world;
	const settings_t &s = welt->get_settings();
	const ribi_t::ribi r = ribi_type(from->get_pos() - parent_from->get_pos());
	const koord zv = koord::from_ribi[r];
	const slope_t::type slope = from->get_grund_hang();
	const waytype_t wt = desc->get_waytype();
	if (!slope_t::is_way(slope) || from->has_two_ways()) {
		return;
	}
	if (const weg_t *w = from->get_weg(any_wt)) {
		if (w->get_waytype() != wt || (w->get_ribi_unmasked() != 0 && w->get_ribi_unmasked() != r)) {
			return;
		}
	}
	const auto tile_cost = [&](sint32 maintenance) {
		return desc->maintenance < 1 ? 16 : (maintenance * 4 + 3) / desc->maintenance;
	};
	const auto distance = [&](koord3d e) {
		return std::abs(e.x - from->get_pos().x) + std::abs(e.y - from->get_pos().y);
	};
	if (bridge_desc && (slope == slope_t::flat || ribi_type(slope) == ribi_t::backward(r)) &&
	    bridge_builder_t::can_place_ramp(player, from, wt, ribi_t::backward(r))) {
		const sint32 k = tile_cost(bridge_desc->maintenance);
		// The shortest spans 1 to 8 in one walk, as find_end_pos() finds each.
		bridge_end_walk_t walk(player, from->get_pos(), zv, bridge_desc, true, true, false);
		for (uint32 i = 1; i <= 8 && i <= s.way_max_bridge_len; i++) {
			sint8 deck_offset = 0;
			const koord3d end = walk.next(i, deck_offset);
			grund_t *end_gr = welt->lookup(end);
			if (!end_gr) {
				continue;
			}
			if (contains(ziel, end) || !bridge_builder_t::can_place_ramp(player, end_gr, wt, r)) {
				return;
			}
			const sint32 a = slope == slope_t::flat ? 1 : 0;
			const sint32 b = end_gr->get_grund_hang() == slope_t::flat ? 1 : 0;
			candidates.append(next_gr_t{end_gr, distance(end) * k + (b + 2 * a - 1) * s.way_slope, 5});
		}
		return;
	}
	if (tunnel_desc && ribi_type(slope) == r) {
		const sint32 k = tile_cost(tunnel_desc->maintenance);
		const koord3d end = tunnel_builder_t::find_end_pos(player, from->get_pos(), zv, tunnel_desc, true, nullptr);
		if (end == koord3d::invalid || contains(ziel, end)) {
			return;
		}
		candidates.append(next_gr_t{welt->lookup(end), distance(end) * k, 5});
	}
}

sint32 way_builder_t::intern_calc_route(const vector_tpl<koord3d> &start, const vector_tpl<koord3d> &ziel)
{
	route.clear();
	terraform_index.clear();
	last_node_count = 0;
	karte_t *welt = karte_t::world;
	const settings_t &s = welt->get_settings();
	bool any_target = false;
	for (const koord3d &k : ziel) {
		any_target |= welt->lookup(k) != nullptr;
	}
	if (!any_target) {
		return -1;
	}
	koord3d mini, maxi;
	get_mini_maxi(ziel, mini, maxi);

	pool.ensure();
	open_list.clear();
	marker_t &closed = marker_t::instance(welt->get_size().x, welt->get_size().y);
	const uint32 max_step = pool.get_max_step();
	uint32 count = 0;
	for (const koord3d &k : start) {
		grund_t *gr = welt->lookup(k);
		sint32 dummy;
		node_t *node = gr ? pool.get(count) : nullptr;
		if (node && is_allowed_step(gr, gr, &dummy)) {
			*node = node_t{nullptr, gr, uint32(calc_distance(k, mini, maxi)), 0, 0, 0, closed.bit_inline(gr)};
			queue(node);
			count++;
		}
	}
	if (open_list.empty()) {
		return -1;
	}
	interrupt_check("way_builder_t::intern_calc_route()");
	pool.take();

	const bool terraform = (bautyp & terraform_flag) && (bautyp & 0xFF) != river;
	const bool river_steps = bautyp == river && s.way_height_clearance != 2;
	// The marker's bit of the neighbour in each direction of the loop below, from the node's bit.
	const sint32 row = closed.get_row_width();
	const uint32 mark_step[4] = {uint32(-row), 1, uint32(row), uint32(-1)};
	// The field stays for the whole search; a copy of its address is not read again after every byte stored.
	const auto is_marked = [bits = closed.get_surface_bits()](uint32 bit) { return (bits[bit / 8] >> (bit % 8)) & 1; };
	// The same for the squares, of a node whose four neighbours lie on the map.
	const koord size = welt->get_size();
	const ptrdiff_t plan_step[4] = {-ptrdiff_t(size.x), 1, ptrdiff_t(size.x), -1};
	uint32 best_estimate = 99999999;
	node_t *tmp = nullptr;
	bool pool_full = false;
	while (!open_list.empty() && !pool_full) {
		tmp = open_list.pop().node;
		grund_t *gr = tmp->gr;
		const uint32 node_mark = tmp->mark;
		if (node_mark != marker_t::no_bit ? closed.test_and_mark_bit(node_mark) : closed.test_and_mark_inline(gr)) {
			continue;
		}
		const koord3d pos = gr->get_pos();
		// f - g is the node's estimate: calc_distance() of its position.
		if (tmp->f == tmp->g && contains(ziel, pos)) {
			break;
		}
		if (tmp->g > maximum) {
			break;
		}

		// The candidates of the node.
		candidates.clear();
		const grund_t *parent_gr = tmp->parent ? tmp->parent->gr : nullptr;
		const ribi_t::ribi came = parent_gr ? ribi_type(pos - parent_gr->get_pos()) : ribi_t::all;
		const slope_t::type way_slope = gr->get_weg_hang();
		ribi_t::ribi allowed = came;
		if (!(tmp->flag & 1)) {
			allowed = slope_directions(way_slope);
			if (parent_gr) {
				allowed &= ~ribi_t::backward(came);
			}
		}
		const bool flat = gr->get_grund_hang() == slope_t::flat && way_slope == slope_t::flat;
		// A river's steps from a bare ground are judged here, the ground asked once for all of them.
		const bool river_from_bare = river_steps && way_step::bare_kind(gr);
		const bool inner = flat && uint32(pos.x - 1) < uint32(size.x - 2) && uint32(pos.y - 1) < uint32(size.y - 2);
		const planquadrat_t *here = inner ? welt->access_nocheck(pos.get_2d()) : nullptr;
		// A neighbour in direction d lies that way from the node, and the node in direction came from its parent,
		// never back along it: the neighbour's direction from the parent is came | d.
		const ribi_t::ribi parent_dir = parent_gr ? came : ribi_t::none;
		// North, east, south and west.
		for (uint32 i = 0; i < 4; i++) {
			const ribi_t::ribi d = ribi_t::ribi(1u << i);
			if (!(allowed & d)) {
				continue;
			}
			grund_t *next = nullptr;
			uint8 flag = 0;
			bool both_flat;
			const planquadrat_t *beside = here ? here + plan_step[i] : nullptr;
			if (!any_neighbour(welt, gr, beside, flat, d, next, both_flat) || (!both_flat && !check_slope(gr, next))) {
				next = nullptr;
				if (!terraform ||
				    !(gr->get_grund_hang() == slope_t::flat || (d == came && parent_gr && tmp->parent->parent))) {
					continue;
				}
				next = welt->lookup_surface(pos.get_2d() + koord::from_ribi[d]);
				if (!next) {
					continue;
				}
				if (check_slope(gr, next) && gr->get_edge_height(d) != next->get_edge_height(ribi_t::backward(d))) {
					continue;
				}
				flag = 3;
			}
			// Every ground of the square beside has the square's position.
			const uint32 mark = node_mark != marker_t::no_bit && next->ist_karten_boden() ? node_mark + mark_step[i]
			                                                                              : closed.bit_inline(next);
			if (mark != marker_t::no_bit ? is_marked(mark) : closed.is_marked_inline(next)) {
				continue;
			}
			sint32 cost;
			int step =
			    river_from_bare ? way_step::river_from_bare(welt, player, gr, gr->get_grund_hang(), next, &cost) : -1;
			if (step < 0) {
				step = is_allowed_step(gr, next, &cost) ? 1 : 0;
			}
			if (step) {
				candidates.append(next_gr_t{next, cost, uint8(flag | (parent_dir | d) << DIR_SHIFT), mark});
			}
			else if (d == came && parent_gr && !(tmp->flag & 4)) {
				check_for_bridge(parent_gr, gr, ziel);
			}
		}

		// The new nodes. Of the tests of the cost of leaving a way, only the candidate's way differs between them.
		bool leaving = false;
		if (parent_gr && !candidates.empty()) {
			const waytype_t wt = desc->get_waytype();
			leaving =
			    parent_gr->hat_wege() && parent_gr->get_weg(wt) && !gr->get_weg(wt) && !ribi_t::is_straight(tmp->dir);
		}
		for (const next_gr_t &c : candidates) {
			if (!c.gr) {
				continue;
			}
			const koord3d to = c.gr->get_pos();
			uint32 new_g = uint32(c.cost) + tmp->g;
			const ribi_t::ribi known = c.flag >> DIR_SHIFT;
			const ribi_t::ribi dir = known ? known
			    : parent_gr ? ribi_typ_intern(to.x - parent_gr->get_pos().x, to.y - parent_gr->get_pos().y)
			                : ribi_type(to - pos);
			new_g += bend_cost(s, tmp, dir, (bautyp & 0xFF) == leitung);
			if (leaving && c.gr->get_weg(desc->get_waytype())) {
				new_g += s.way_leaving_road;
			}
			const uint32 h = uint32(calc_distance(to, mini, maxi));
			if (h == 0) {
				if (dir != tmp->dir) {
					new_g += s.way_double_curve;
				}
				if (c.flag & 2) {
					continue;
				}
			}
			if (h > best_estimate + 50) {
				continue;
			}
			best_estimate = std::min(best_estimate, h);
			const uint32 mark = c.mark != marker_t::no_bit ? c.mark : closed.bit_inline(c.gr);
			if (!add_node(count, "way_builder_t::intern_calc_route()",
			        node_t{tmp, c.gr, new_g + h, new_g, dir, uint8(c.flag & FLAG_MASK), mark})) {
				pool_full = true;
				break;
			}
		}
		if (count >= max_step) {
			break;
		}
	}
	interrupt_check("way_builder_t::intern_calc_route()");
	pool.release();
	last_node_count = count;

	if (count >= max_step || pool_full) {
		dbg->warning("way_builder_t::intern_calc_route()", "Too many steps (%i>=max %i) in route (too long/complex)",
		    count, max_step);
		return -1;
	}
	if (!tmp || !contains(ziel, tmp->gr->get_pos()) || !tmp->parent || tmp->g > maximum) {
		return -1;
	}
	for (const node_t *n = tmp; n; n = n->parent) {
		route.append(n->gr->get_pos());
		if (n->flag & 2) {
			terraform_index.append(route.get_count() - 1);
		}
	}
	return sint32(tmp->g);
}

bool way_builder_t::intern_calc_route_runways(koord3d start, koord3d target)
{
	route.clear();
	terraform_index.clear();
	karte_t *welt = karte_t::world;
	const ribi_t::ribi r = ribi_typ_intern(target.x - start.x, target.y - start.y);
	if (!ribi_t::is_single(r)) {
		return false;
	}
	// The margin is tested for every player alike, so that every machine of a network game finds the same.
	for (const koord3d &k : {start, target}) {
		if (!welt->is_within_limits(k.get_2d() + koord(5, 5)) || !welt->is_within_limits(k.get_2d() - koord(5, 5))) {
			if (player && player == welt->get_active_player()) {
				create_win(new news_img("Zu nah am Kartenrand"), w_time_delete, magic_none);
			}
			return false;
		}
	}
	const ribi_t::ribi axis = ribi_t::doppelr[r];
	const koord zv = koord::from_ribi[r];
	for (const koord3d &k : {start, target}) {
		const grund_t *gr = welt->lookup_surface(k.get_2d());
		if (const weg_t *w = gr ? gr->get_weg(air_wt) : nullptr) {
			if (!ribi_t::is_straight(w->get_ribi_unmasked() | axis) || !w->get_desc() ||
			    w->get_desc()->get_styp() == type_flat) {
				return false;
			}
		}
	}
	const sint32 length = std::abs(target.x - start.x) + std::abs(target.y - start.y);
	const grund_t *previous = welt->lookup_surface(start.get_2d());
	for (sint32 j = 0; j <= length; j++) {
		const grund_t *gr = welt->lookup_surface(start.get_2d() + koord(zv.x * j, zv.y * j));
		sint32 cost;
		if (!gr || !previous || !is_allowed_step(previous, gr, &cost)) {
			return false;
		}
		if (const weg_t *w = gr->get_weg(air_wt); w && w->get_desc() && w->get_desc()->get_styp() == type_runway) {
			const ribi_t::ribi both = w->get_ribi_unmasked() | axis;
			if (ribi_t::is_threeway(both) && both != ribi_t::all) {
				return false;
			}
		}
		previous = gr;
	}
	for (sint32 j = 0; j <= length; j++) {
		route.append(welt->lookup_surface(start.get_2d() + koord(zv.x * j, zv.y * j))->get_pos());
	}
	return true;
}

void way_builder_t::calc_route(koord3d start, koord3d target)
{
	vector_tpl<koord3d> starts(1), targets(1);
	starts.append(start);
	targets.append(target);
	calc_route(starts, targets);
}

void way_builder_t::calc_route(const vector_tpl<koord3d> &start, const vector_tpl<koord3d> &ziel)
{
	interrupt_check("way_builder_t::calc_route()");
	const bool runway = bautyp == luft && desc->get_styp() == type_runway;
	if (runway || bautyp == river) {
		assert(start.get_count() == 1 && ziel.get_count() == 1 && "start.get_count() == 1 && ziel.get_count() == 1");
	}
	if (runway) {
		intern_calc_route_runways(start[0], ziel[0]);
		return;
	}
	if (bautyp == river) {
		if (start[0].z <= ziel[0].z) {
			intern_calc_route(ziel, start);
		}
		else {
			intern_calc_route(start, ziel);
		}
		karte_t *welt = karte_t::world;
		while (route.get_count() >= 2) {
			const grund_t *first = welt->lookup(route[0]);
			const grund_t *second = welt->lookup(route[1]);
			if (!first || !second || first->get_grund_hang() != slope_t::flat || !second->is_water()) {
				break;
			}
			route.remove_at(0);
		}
		return;
	}
	route_reversed = false;
	if (bautyp & bot_flag) {
		keep_city_roads = true;
	}
	const bool elevated = desc->get_styp() == type_elevated;
	const sint32 cost = elevated ? intern_calc_route_elevated(start[0], ziel[0]) : intern_calc_route(start, ziel);
	interrupt_check("way_builder_t::calc_route()");
	if (cost < 0) {
		if (elevated) {
			intern_calc_route_elevated(ziel[0], start[0]);
		}
		else {
			intern_calc_route(ziel, start);
		}
	}
	route_reversed = true;
}

void way_builder_t::calc_straight_route(koord3d start, koord3d target)
{
	dbg->message("way_builder_t::calc_straight_route()", "from %d,%d,%d to %d,%d,%d", start.x, start.y, start.z,
	    target.x, target.y, target.z);
	if (bautyp == luft && desc->get_styp() == type_runway) {
		intern_calc_route_runways(start, target);
		return;
	}
	intern_calc_straight_route(start, target);
	if (route.empty()) {
		intern_calc_straight_route(target, start);
	}
}

sint32 way_builder_t::intern_calc_route_elevated(koord3d start, koord3d target)
{
	route.clear();
	terraform_index.clear();
	last_node_count = 0;
	karte_t *welt = karte_t::world;
	const settings_t &s = welt->get_settings();
	const sint8 offset = elevated_offset();
	if (!ground_at(welt, target.get_2d(), target.z) && !ground_at(welt, target.get_2d(), target.z + offset)) {
		return -1;
	}
	const auto estimate = [&](koord3d q) {
		return uint32((std::abs(q.x - target.x) + std::abs(q.y - target.y)) * s.way_straight +
		    std::abs(q.z - target.z) * s.way_slope);
	};
	pool.ensure();
	open_list.clear();
	marker_t *markers[2] = {&marker_t::instance(welt->get_size().x, welt->get_size().y),
	    &marker_t::instance_second(welt->get_size().x, welt->get_size().y)};
	const uint32 max_step = pool.get_max_step();
	uint32 count = 0;
	sint32 dummy;
	if (grund_t *gr = welt->lookup(start); gr && is_allowed_step(gr, gr, &dummy)) {
		*pool.get(count++) = node_t{nullptr, gr, estimate(start), 0, 0, 0};
		queue(pool.get(count - 1));
	}
	if (grund_t *gr = ground_at(welt, start.get_2d(), start.z + offset); gr && is_allowed_step(gr, gr, &dummy, true)) {
		*pool.get(count++) = node_t{nullptr, gr, estimate(start), 0, 0, 8};
		queue(pool.get(count - 1));
	}
	if (open_list.empty()) {
		return -1;
	}
	interrupt_check("way_builder_t::intern_calc_route_elevated()");
	pool.take();
	uint32 best_estimate = 99999999;
	node_t *tmp = nullptr;
	sint16 tmp_height = 0;
	bool pool_full = false;
	while (!open_list.empty() && count < max_step && !pool_full) {
		tmp = open_list.pop().node;
		if (markers[tmp->flag ? 1 : 0]->test_and_mark(tmp->gr)) {
			continue;
		}
		const koord k = tmp->gr->get_pos().get_2d();
		grund_t *lower = tmp->flag ? ground_at(welt, k, tmp->gr->get_hoehe() - offset) : tmp->gr;
		grund_t *upper = tmp->flag ? tmp->gr : ground_at(welt, k, tmp->gr->get_hoehe() + offset);
		tmp_height = lower ? lower->get_hoehe() : sint16(upper->get_hoehe() - offset);
		if ((k == target.get_2d() && tmp_height == target.z) || tmp->g > maximum) {
			break;
		}
		candidates.clear();
		const grund_t *parent_gr = tmp->parent ? tmp->parent->gr : nullptr;
		for (const auto &[here, level] : {std::pair(lower, uint8(0)), std::pair(upper, uint8(8))}) {
			if (!here) {
				continue;
			}
			const ribi_t::ribi came = parent_gr ? ribi_type(here->get_pos() - parent_gr->get_pos()) : ribi_t::none;
			ribi_t::ribi allowed = slope_directions(here->get_weg_hang());
			if (parent_gr) {
				allowed &= ~ribi_t::backward(came);
			}
			for (const ribi_t::ribi d : {ribi_t::north, ribi_t::east, ribi_t::south, ribi_t::west}) {
				grund_t *next = nullptr;
				if (!(allowed & d) || !here->get_neighbour(next, invalid_wt, d) || !check_slope(here, next) ||
				    markers[level ? 1 : 0]->is_marked(next)) {
					continue;
				}
				sint32 cost = 0;
				if (is_allowed_step(here, next, &cost, level != 0)) {
					candidates.append(next_gr_t{next, cost, level});
				}
			}
		}
		const grund_t *on_ground = lower ? lower : upper;
		for (const next_gr_t &c : candidates) {
			const koord3d to = c.gr->get_pos();
			uint32 new_g = tmp->g + uint32(c.cost);
			const koord3d from = parent_gr ? parent_gr->get_pos() : tmp->gr->get_pos();
			const ribi_t::ribi dir = ribi_typ_intern(to.x - from.x, to.y - from.y);
			new_g += bend_cost(s, tmp, dir, (bautyp & 0xFF) == leitung);
			if (parent_gr && parent_gr->get_weg(desc->get_waytype()) && !on_ground->get_weg(desc->get_waytype()) &&
			    c.gr->get_weg(desc->get_waytype()) && !ribi_t::is_single(tmp->dir)) {
				new_g += s.way_leaving_road;
			}
			const uint32 e = estimate(to);
			if (e == 0 && dir != tmp->dir) {
				new_g += s.way_double_curve;
			}
			if (e > best_estimate + 50) {
				continue;
			}
			best_estimate = std::min(best_estimate, e);
			if (!add_node(count, "way_builder_t::intern_calc_route_elevated()", node_t{tmp, c.gr, new_g + e, new_g, dir, c.flag})) {
				pool_full = true;
				break;
			}
		}
	}
	interrupt_check("way_builder_t::intern_calc_route_elevated()");
	pool.release();
	last_node_count = count;
	if (count >= max_step || pool_full) {
		dbg->warning("way_builder_t::intern_calc_route()", "Too many steps (%i>=max %i) in route (too long/complex)",
		    count, max_step);
		return -1;
	}
	if (!tmp || tmp->gr->get_pos().get_2d() != target.get_2d() || tmp_height != target.z || !tmp->parent ||
	    tmp->g > maximum) {
		return -1;
	}
	for (const node_t *n = tmp; n; n = n->parent) {
		const koord3d p = n->gr->get_pos();
		route.append(n->flag ? koord3d(p.get_2d(), static_cast<sint8>(p.z - offset)) : p);
	}
	return sint32(tmp->g);
}
