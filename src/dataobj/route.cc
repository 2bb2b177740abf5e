/*
 * Finds a route with an A* search over the map's grounds and extends it through the stop at its
 * end. calc_route() calls intern_calc_route(), which keeps its frontier in a heap plus one direct
 * node that is expanded next without passing through the heap, then writes the positions back
 * along the parent chain. Nodes and open list are shared between searches, so node_in_use must be
 * held from take_nodes() to release_nodes(). The driver decides which tiles are open and what a
 * step costs; turn costs and the estimate are added here.
 */
#include "dataobj/route.h"

#include <cstdlib>

#include "boden/grund.h"
#include "boden/wasser.h"
#include "boden/wege/weg.h"
#include "dataobj/loadsave.h"
#include "dataobj/marker.h"
#include "dataobj/route_internal.h"
#include "dataobj/test_driver.h"
#include "veldebug.h"
#include "velhalt.h"
#include "velintr.h"
#include "velworld.h"

namespace {

/// Owned by calc_route()'s search.
binary_heap_tpl<route_t::ANode *> &astar_open_list()
{
	static binary_heap_tpl<route_t::ANode *> list;
	return list;
}

/// The ground of the neighbour in a direction: for aircraft any surface ground, else one that the way joins.
grund_t *neighbour_of(const karte_t *world, const grund_t *gr, waytype_t wt, ribi_t::ribi dir)
{
	if (wt == air_wt) {
		if (grund_t *surface = world->lookup_surface(gr->get_pos().get_2d() + koord::from_ribi[dir])) {
			return surface;
		}
	}
	grund_t *to = nullptr;
	return gr->get_neighbour(to, wt, dir) ? to : nullptr;
}

/// The way of the driver's kind as the search sees it.
const weg_t *way_of(const grund_t *gr, waytype_t wt)
{
	return gr->get_weg(wt);
}

uint32 manhattan(koord a, koord b)
{
	return uint32(std::abs(a.x - b.x)) + uint32(std::abs(a.y - b.y));
}

/// The estimated number of 45 degree turns from a passage to the direction of the target.
uint32 estimated_turns(ribi_t::ribi toward_target, ribi_t::ribi passage)
{
	if (toward_target == 0 || toward_target == passage) {
		return 0;
	}
	// Counts clockwise from the target's direction and takes the shorter way round. From east to
	// north it is three quarter turns, 6, which becomes 8 - 6 = 2; from north to northeast the
	// first half step alone gives 1.
	uint32 turns = 0;
	ribi_t::ribi t = toward_target;
	if (ribi_t::is_single(t) != ribi_t::is_single(passage)) {
		turns = 1;
		t = ribi_t::is_single(t) ? ribi_t::ribi(t | rotate_cw(t))
		                         : ribi_t::ribi(t & rotate_cw(t));
	}
	for (int i = 0; i < 4 && t != passage; i++) {
		t = rotate_cw(t);
		turns += 2;
	}
	return turns > 4 ? 8 - turns : turns;
}

} // namespace

namespace route_detail {

uint32 turn_cost(const route_t::ANode *current, ribi_t::ribi new_passage)
{
	if (!current->parent || current->passage_dir == new_passage) {
		return 0;
	}
	// A path going north twice and then east twice pays 3 on entering the curve and 13 on leaving
	// it, while a staircase keeps its two-bit passage and pays nothing more. The grandparent is
	// tested because the start's passage is 0, which would make the first step look like a turn.
	if (current->passage_dir != current->parent->passage_dir && current->parent->parent) {
		return 13;
	}
	return ribi_t::is_perpendicular(current->passage_dir, new_passage) ? 28 : 3;
}

} // namespace route_detail

void route_t::init_nodes(const karte_t *world)
{
	if (MAX_STEP) {
		return;
	}
	const sint32 steps = world ? world->get_settings().max_route_steps : 1'000'000;
	MAX_STEP = uint32(std::max<sint32>(steps, 1));
}

bool route_t::take_nodes(const char *who)
{
	if (node_in_use) {
		dbg->error(who, "route search refused: another search holds the nodes");
		return false;
	}
	node_in_use = true;
	return true;
}

void route_t::release_nodes()
{
	if (!node_in_use) {
		dbg->fatal("RELEASE_NODE", "called while list free");
	}
	node_in_use = false;
}

void route_t::get_next_dirs(koord pos, koord target, ribi_t::ribi (&dirs)[4])
{
	const sint32 dx = std::abs(pos.x - target.x), dy = std::abs(pos.y - target.y);
	const ribi_t::ribi x_dir = pos.x < target.x ? ribi_t::east : ribi_t::west;
	const ribi_t::ribi y_dir = pos.y < target.y ? ribi_t::south : ribi_t::north;
	if (dx > dy) {
		dirs[0] = x_dir, dirs[1] = y_dir, dirs[2] = route_detail::opposite(y_dir),
		dirs[3] = route_detail::opposite(x_dir);
	}
	else {
		dirs[0] = y_dir, dirs[1] = x_dir, dirs[2] = route_detail::opposite(x_dir),
		dirs[3] = route_detail::opposite(y_dir);
	}
}

void route_t::write_route(const ANode *last)
{
	route.clear();
	route.resize(uint32(last->step_count) + 1);
	for (uint32 i = 0; i <= last->step_count; i++) {
		route.append(koord3d::invalid);
	}
	for (const ANode *n = last; n; n = n->parent) {
		route[n->step_count] = n->ground->get_pos();
	}
}

bool route_t::intern_calc_route(
    const karte_t *world, koord3d target, koord3d start, test_driver_t *driver, int max_speed, uint32 max_cost)
{
	const char *WHO = "route_t::intern_calc_route()";
	const grund_t *start_gr = world->lookup(start);
	if (!start_gr || !world->lookup(target)) {
		return false;
	}
	route.clear();
	if (!driver->check_next_tile(start_gr)) {
		return false;
	}
	const waytype_t wt = driver->get_waytype();
	const int upslope = driver->get_cost_upslope();

	init_nodes(world);
	interrupt_check(WHO);
	// Past this point each exit must reach release_nodes(), or later searches are refused.
	if (!take_nodes(WHO)) {
		return false;
	}
	const koord target_2d = target.get_2d();

	ANode *first = nodes.at(0);
	*first = ANode{nullptr, start_gr, manhattan(start.get_2d(), target_2d), 0, 0, 0, 0, ribi_t::all};
	marker_t &marker = marker_t::instance(world->get_size_x(), world->get_size_y());
	binary_heap_tpl<ANode *> &open = astar_open_list();
	// The list is static and may still hold nodes of an earlier search, which this one overwrites.
	open.clear();
	open.insert(first);
	uint32 used = 1;

	ANode *reached = nullptr;
	ANode *direct = nullptr;
	for (uint32 iteration = 1;; iteration++) {
		if (iteration % 4096 == 0) {
			interrupt_check(WHO);
		}
		ANode *current;
		bool expand = true;
		if (direct) {
			current = std::exchange(direct, nullptr);
			// No test is needed: the ground was unmarked when the node was made, and no other node
			// has been expanded since.
			marker.mark(current->ground);
		}
		else {
			current = open.pop();
			// A ground can wait in the heap several times over; the first node expanded closes it
			// and later ones are dropped.
			expand = !marker.test_and_mark(current->ground);
		}
		if (expand) {
			const grund_t *gr = current->ground;
			// Tested when the node is taken, not when it is created, so that a cheaper way to the
			// target still waiting in the heap goes first.
			if (gr->get_pos() == target) {
				reached = current;
				break;
			}
			// A child at or below this value would be next out of the heap anyway, so it can skip
			// it.
			uint32 best = open.empty() ? max_cost : open.front()->f;
			const ribi_t::ribi allowed =
			    driver->get_ribi(gr) & ~route_detail::opposite(current->ribi_from) & current->open_dirs;
			ribi_t::ribi dirs[4];
			get_next_dirs(gr->get_pos().get_2d(), target_2d, dirs);
			for (const ribi_t::ribi dir : dirs) {
				if (!(allowed & dir)) {
					continue;
				}
				const grund_t *to = neighbour_of(world, gr, wt, dir);
				// The mark first: it is cheaper than the driver's answer, and both only skip.
				if (!to || marker.is_marked(to) || !driver->check_next_tile(to)) {
					continue;
				}
				const weg_t *way = way_of(to, wt);
				uint32 step = 1;
				if (way) {
					// A sign or signal that only lets the way be left backwards closes it.
					if (way->get_ribi_mask() && way->get_ribi() == route_detail::opposite(dir)) {
						continue;
					}
					step = uint32(driver->get_cost(to, way, max_speed, dir));
				}
				uint32 g = current->g + step;
				const ribi_t::ribi passage = current->parent ? ribi_t::ribi(dir | current->ribi_from) : dir;
				g += route_detail::turn_cost(current, passage);

				const koord to_2d = to->get_pos().get_2d();
				const uint32 dist = manhattan(to_2d, target_2d);
				uint32 turns = 0;
				if (dist >= 2) {
					turns = estimated_turns(ribi_typ_intern(target_2d.x - to_2d.x, target_2d.y - to_2d.y), passage);
				}
				uint32 height_term = 0;
				if (upslope != 0) {
					const slope_t::type s = to->get_weg_hang();
					// The north and east sides share the ne corner, south and west the sw corner,
					// so this is the height at the side where a straight path leaves. Going north
					// on slope 36 at height 3 gives 4, and a target at 5 leaves one step to climb.
					sint32 h = to->get_hoehe() +
					    ((dir & (ribi_t::north | ribi_t::east)) ? slope_t::corner_ne(s) : slope_t::corner_sw(s));
					if (s != to->get_grund_hang() && to->ist_bruecke() && to->get_grund_hang() != slope_t::flat) {
						// The straight double slopes 8, 24, 56 and 72 are multiples of 8; the
						// single ones 4, 12, 28 and 36 are not.
						h += (to->get_grund_hang() & 7) == 0 ? 2 : 1;
					}
					height_term = uint32(std::max<sint32>(0, target.z - h)) * uint32(upslope);
				}

				ANode *node = nodes.at(used++);
				*node = ANode{current, to, g + dist + 3 * turns + height_term, g, passage, dir,
				    uint16(current->step_count + 1), ribi_t::all};
				if (wt == water_wt && to->is_water() && current->parent) {
					// With all four directions open at gr and no canal, a ship heading east may
					// only go on east, which saves expanding many equal detours. Where north is
					// closed at gr, north is added, so the path can still round a corner of the
					// shore.
					ribi_t::ribi open_dirs = passage | ribi_t::ribi(~driver->get_ribi(gr)) |
					    static_cast<const wasser_t *>(to)->get_canal_ribi();
					if (gr->is_water()) {
						open_dirs |= static_cast<const wasser_t *>(gr)->get_canal_ribi();
					}
					node->open_dirs = open_dirs & ribi_t::all;
				}
				if (node->f > best) {
					open.insert(node);
				}
				else {
					// Just one node can skip the heap; the earlier choice must go into it, or its
					// branch would be lost.
					if (direct) {
						open.insert(direct);
					}
					direct = node;
					best = node->f;
				}
			}
		}
		// Checked once per expansion, which adds up to four nodes, so used can pass MAX_STEP by
		// four; the pool's spare nodes cover that.
		if ((open.empty() && !direct) || used >= MAX_STEP || current->g >= max_cost) {
			break;
		}
	}
	interrupt_check(WHO);

	// The parent test makes a start equal to the target count as not found.
	const bool found = reached && used < MAX_STEP && reached->g < max_cost && reached->parent;
	if (found) {
		write_route(reached);
		for (const ANode *n = reached; n; n = n->parent) {
			// An estimate that never exceeds the real remaining cost keeps f at or below the final
			// cost. A larger f means a cheaper route may have been missed; the route is still
			// used.
			if (n->f > reached->g) {
				const uint32 dist = manhattan(n->ground->get_pos().get_2d(), target_2d);
				dbg->warning(WHO,
				    "Problem with heuristic:  from %s to %s at %s, best = %d, cost = %d, heur = %d, dist = %d, "
				    "turns = %d",
				    start.get_str(), target.get_fullstr(), n->ground->get_pos().get_str(), int(reached->g), int(n->g),
				    int(n->f), int(dist), int(n->f - n->g - dist));
			}
		}
		if (wt == water_wt) {
			postprocess_water_route(world);
		}
	}
	if (used >= MAX_STEP) {
		dbg->warning(WHO, "Too many steps (%i>=max %i) in route (too long/complex)", int(used), int(MAX_STEP));
	}
	release_nodes();
	return found;
}

route_t::route_result_t route_t::calc_route(
    const karte_t *world, koord3d start, koord3d target, test_driver_t *driver, int max_speed, int max_len)
{
	route.clear();
	interrupt_check("route_t::calc_route()");
	const bool found = intern_calc_route(world, target, start, driver, max_speed, UINT32_MAX);
	interrupt_check("route_t::calc_route()");
	if (!found) {
		dbg->message(
		    "route_t::calc_route()", "No route from %d,%d to %d,%d found", start.x, start.y, target.x, target.y);
		route.clear();
		route.append(start);
		return route_none;
	}
	if (max_len < 2) {
		return route_found;
	}
	const grund_t *target_gr = world->lookup(target);
	const halthandle_t halt = target_gr ? target_gr->get_halt() : halthandle_t();
	if (!halt.is_bound()) {
		return route_found;
	}
	// Stop tiles already on the route count toward the length: with max_len 4 and two of them at
	// the end, two more are sought.
	for (uint32 i = route.get_count(); i-- > 0 && max_len > 0;) {
		if (haltestelle_t::get_halt(route[i], nullptr) != halt) {
			break;
		}
		max_len--;
	}
	if (max_len <= 0) {
		return route_found;
	}

	const waytype_t wt = driver->get_waytype();
	// Two positions exist here, because a route is only found when its last node has a parent.
	const ribi_t::ribi d = ribi_type(route[route.get_count() - 1] - route[route.get_count() - 2]);
	const grund_t *gr = target_gr;
	for (ribi_t::ribi ribi = driver->get_ribi(gr); ribi & d;) {
		grund_t *to = nullptr;
		if (!gr->get_neighbour(to, wt, d) || to->get_halt() != halt || !driver->check_next_tile(to)) {
			break;
		}
		const weg_t *way = to->get_weg(wt);
		if (!way || (way->get_ribi_mask() & d)) {
			break;
		}
		route.append(to->get_pos());
		ribi = driver->get_ribi(to);
		if (--max_len == 0) {
			return route_found;
		}
		gr = to;
	}
	// The straight run ended before max_len tiles were found; EXTEND_WHOLE_STOP comes here too,
	// unless the stop is that long.
	return route_found_short_stop;
}

void route_t::rdwr(loadsave_t *file)
{
	const xml_tag_t tag(file, "route_t");
	sint32 max_n = sint32(route.get_count()) - 1;
	file->rdwr_long(max_n);
	if (file->is_saving()) {
		for (koord3d &k : route) {
			k.rdwr(file);
		}
		return;
	}
	route.clear();
	// Routes joined over waypoints grow beyond what one search makes, but not to this.
	if (max_n < -1 || max_n >= (1 << 24)) {
		file->report_corrupt("route_t::rdwr()", "route with %lld positions", (long long)max_n + 1);
		return;
	}
	// The reservation is capped, so a wrong count in the file does not claim a huge block up
	// front; append() has to grow longer routes.
	route.resize(uint32(std::min(max_n + 2, 65536)));
	for (sint32 i = 0; i <= max_n && !file->has_error(); i++) {
		koord3d k;
		k.rdwr(file);
		route.append(k);
	}
}
