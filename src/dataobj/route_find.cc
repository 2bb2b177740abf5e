// The nearest-target search, the straightening of ship routes and the list operations of routes.
#include <cassert>
#include <cstdlib>

#include "boden/grund.h"
#include "dataobj/marker.h"
#include "dataobj/route.h"
#include "dataobj/route_internal.h"
#include "dataobj/test_driver.h"
#include "veldebug.h"
#include "velintr.h"
#include "velworld.h"

namespace {

/// Owned by find_route().
binary_heap_tpl<route_t::ANode *> &nearest_open_list()
{
	static binary_heap_tpl<route_t::ANode *> list;
	return list;
}

} // namespace

bool route_t::find_route(const karte_t *world, koord3d start, test_driver_t *driver, unsigned max_speed,
    uint8 start_dir, unsigned max_depth, bool coupling)
{
	const char *WHO = "route_t::find_route()";
	const grund_t *start_gr = world->lookup(start);
	if (!start_gr) {
		return false;
	}
	const waytype_t wt = driver->get_waytype();
	init_nodes(world);
	interrupt_check(WHO);
	route.clear();
	if (!driver->check_next_tile(start_gr)) {
		return false;
	}
	assert((start_dir == ribi_t::all || ribi_t::is_single(start_dir)) &&
	    "start_dir == ribi_t::all || ribi_t::is_single(start_dir)");
	if (!take_nodes(WHO)) {
		return false;
	}

	ANode *first = nodes.at(0);
	// Pretending to have come from every side but the wanted one leaves only start_dir open.
	const ribi_t::ribi from = ribi_t::ribi(~route_detail::opposite(start_dir) & ribi_t::all);
	*first = ANode{nullptr, start_gr, 0, 0, 0, from, 0, ribi_t::all};
	assert(uint8(~route_detail::opposite(first->ribi_from) & 0xf) == start_dir);
	marker_t &marker = marker_t::instance(world->get_size_x(), world->get_size_y());
	binary_heap_tpl<ANode *> &open = nearest_open_list();
	open.clear();
	open.insert(first);
	uint32 used = 1;
	sint16 coupling_value = 0;

	const ANode *found = nullptr;
	do {
		if (used % 4096 == 0) {
			interrupt_check(WHO);
		}
		ANode *current = open.pop();
		const grund_t *gr = current->ground;
		if (marker.test_and_mark(gr)) {
			continue;
		}
		const grund_t *previous = current->parent ? current->parent->ground : nullptr;
		if (coupling ? driver->is_coupling_target(gr, previous, coupling_value) : driver->is_target(gr, previous)) {
			found = current;
			break;
		}
		const ribi_t::ribi allowed = driver->get_ribi(gr) & ~route_detail::opposite(current->ribi_from);
		for (const ribi_t::ribi dir : ribi_t::nsew) {
			if (!(allowed & dir)) {
				continue;
			}
			const koord next = gr->get_pos().get_2d() + koord::from_ribi[dir];
			const uint32 depth = uint32(std::abs(next.x - start.x)) + uint32(std::abs(next.y - start.y));
			if (depth >= max_depth) {
				continue;
			}
			grund_t *to = nullptr;
			if (!gr->get_neighbour(to, wt, dir) || marker.is_marked(to) || !driver->check_next_tile(to, true)) {
				continue;
			}
			const ribi_t::ribi passage = current->parent ? ribi_t::ribi(dir | current->ribi_from) : dir;
			const uint32 g = current->g + uint32(driver->get_cost(to, to->get_weg(wt), int(max_speed), dir)) +
			    route_detail::turn_cost(current, passage);
			ANode *node = nodes.at(used++);
			*node = ANode{current, to, 0, g, passage, dir, uint16(current->step_count + 1), ribi_t::all};
			open.insert(node);
		}
	} while (open.get_count() < max_depth && !open.empty() && used < MAX_STEP);
	interrupt_check(WHO);

	const bool ok = found && used < MAX_STEP;
	if (ok) {
		write_route(found);
	}
	else if (used >= MAX_STEP) {
		dbg->warning(WHO, "Too many steps (%i>=max %i) in route (too long/complex)", int(used), int(MAX_STEP));
	}
	release_nodes();
	return ok;
}

void route_t::postprocess_water_route(const karte_t *world)
{
	if (route.get_count() < 5) {
		return;
	}
	ribi_t::ribi straight = ribi_type(route[1] - route[0]);
	uint32 start_index = 0;
	int phase = 0;
	vector_tpl<koord3d> walk;
	for (uint32 i = 1; i + 1 < route.get_count(); i++) {
		const ribi_t::ribi d = ribi_type(route[i + 1] - route[i - 1]);
		if (ribi_t::is_single(d)) {
			if (d == straight) {
				if (phase == 1) {
					phase = 2;
				}
				else if (phase == 0) {
					start_index = i;
				}
			}
			else {
				straight = d;
				start_index = i;
				phase = 0;
			}
			continue;
		}
		if (phase < 2) {
			phase = 1;
			continue;
		}
		// Phase 2: a straight stretch, a bend, a straight stretch and now a bend again.
		const auto give_up = [&] {
			phase = 0;
			start_index = i - 1;
		};
		if (ribi_type(route[i + 1] - route[start_index]) != d) {
			give_up();
			continue;
		}
		walk.clear();
		koord3d p = route[start_index];
		bool water = true;
		const uint32 steps = i - start_index;
		for (uint32 s = 0; s < steps && water; s++) {
			walk.append(p);
			const sint32 rx = route[i].x - p.x, ry = route[i].y - p.y;
			ribi_t::ribi step;
			if (std::abs(rx) < std::abs(ry)) {
				step = ry > 0 ? ribi_t::south : ribi_t::north;
			}
			else {
				step = rx > 0 ? ribi_t::east : ribi_t::west;
				if (step == straight && std::abs(rx) == std::abs(ry)) {
					step = ry > 0 ? ribi_t::south : ribi_t::north;
				}
			}
			p = p + koord::from_ribi[step];
			const grund_t *gr = world->is_within_limits(p.get_2d()) ? world->lookup(p) : nullptr;
			water = gr && gr->is_water();
		}
		if (!water) {
			give_up();
			continue;
		}
		for (uint32 s = 0; s < steps; s++) {
			route[start_index + s] = walk[s];
		}
		phase = 0;
		i = start_index;
	}
}

void route_t::append(const route_t *other)
{
	assert(other);
	if (other->empty()) {
		return;
	}
	while (!route.empty() && route.back() == other->front()) {
		route.pop_back();
	}
	for (const koord3d &k : other->route) {
		route.append(k);
	}
}

void route_t::remove_koord_from(uint32 i)
{
	if (i + 1 < route.get_count()) {
		route.truncate(i + 1);
	}
}

bool route_t::append_straight_route(const karte_t *world, koord3d dest)
{
	const char *WHO = "route_t::append_straight_route()";
	if (route.empty() || !world->is_within_limits(dest.get_2d())) {
		return false;
	}
	koord pos = route.back().get_2d();
	const koord target = dest.get_2d();
	route.resize(route.get_count() + uint32(std::abs(target.x - pos.x) + std::abs(target.y - pos.y)) + 2);
	dbg->message(WHO, "start from (%i,%i) to (%i,%i)", pos.x, pos.y, target.x, target.y);
	while (pos != target) {
		const sint32 dx = target.x - pos.x, dy = target.y - pos.y;
		if (std::abs(dx) < std::abs(dy)) {
			pos.y += dy > 0 ? 1 : -1;
		}
		else {
			pos.x += dx > 0 ? 1 : -1;
		}
		const grund_t *gr = world->lookup_surface(pos);
		if (!gr) {
			return pos == target;
		}
		route.append(gr->get_pos());
	}
	dbg->message(WHO, "to (%i,%i) found.", pos.x, pos.y);
	return true;
}
