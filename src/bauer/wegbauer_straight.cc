// The straight route of the way builder: the straightest line from a start to a target, without a search.
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/tunnelboden.h"
#include "velplan.h"
#include "velworld.h"

namespace {

// Null both for a square without a plan and for one with no ground at exactly this height.
grund_t *ground_at(const karte_t *welt, koord k, sint16 z)
{
	const planquadrat_t *plan = welt->access(k);
	return plan ? plan->get_boden_in_hoehe(z) : nullptr;
}

} // namespace

// The result is left in route: empty on failure, otherwise the squares from start to target
// inclusive. Each step is chosen from the remaining distance alone, so an obstacle ends the
// attempt instead of being bypassed.
void way_builder_t::intern_calc_straight_route(koord3d start, koord3d target)
{
	route.clear();
	terraform_index.clear();
	const karte_t *welt = karte_t::world;
	const bool elevated = bautyp & elevated_flag;
	const bool terraform = bautyp & terraform_flag;
	const bool tunnel = bautyp & tunnel_flag;
	const sint8 offset = elevated_offset();
	sint32 cost;
	// Passing the same ground as both ends of the step tests that ground by itself, without a
	// direction.
	const auto end_ok = [&](koord3d k) {
		if (const grund_t *gr = welt->lookup(k); gr && is_allowed_step(gr, gr, &cost)) {
			return !tunnel || gr->ist_tunnel();
		}
		if (elevated) {
			const grund_t *up = ground_at(welt, k.get_2d(), k.z + offset);
			return up && is_allowed_step(up, up, &cost, true);
		}
		return false;
	};
	if (!end_ok(start)) {
		return;
	}
	// A tunnel aimed at a surface ground need only arrive on its square, at whatever height it has
	// there.
	bool target_by_2d = false;
	if (tunnel) {
		const grund_t *gr = welt->lookup(target);
		target_by_2d = gr && gr->ist_karten_boden();
	}
	else if (!end_ok(target)) {
		return;
	}
	const auto fail = [&] {
		route.clear();
		terraform_index.clear();
	};
	route.append(start);
	bool made = true;
	koord3d p = start;
	while (p.get_2d() != target.get_2d()) {
		ribi_t::ribi dir;
		// The longer remaining axis goes first and a tie goes to x: from (0,0) to (3,1) the steps
		// are east, east, east, south.
		if (std::abs(p.x - target.x) >= std::abs(p.y - target.y)) {
			dir = p.x > target.x ? ribi_t::west : ribi_t::east;
		}
		else {
			dir = p.y > target.y ? ribi_t::north : ribi_t::south;
		}
		const koord zv = koord::from_ribi[dir];
		const koord next_square = p.get_2d() + zv;
		const bool on_line = p.x == target.x || p.y == target.y;
		made = false;
		bool mark = false;
		koord3d next_pos = p;
		if (!tunnel) {
			const grund_t *g = welt->lookup(p);
			grund_t *n = nullptr;
			if (g && g->get_neighbour(n, invalid_wt, dir) && check_slope(g, n)) {
				if (is_allowed_step(g, n, &cost)) {
					made = true;
					next_pos = n->get_pos();
				}
			}
			else {
				if (!elevated && (!terraform || (bautyp & 0xFF) == river)) {
					fail();
					return;
				}
				n = welt->lookup_surface(next_square);
				if (g && on_line && n &&
				    (!check_slope(g, n) || g->get_edge_height(dir) == n->get_edge_height(ribi_t::backward(dir))) &&
				    is_allowed_step(g, n, &cost)) {
					made = true;
					mark = true;
					next_pos = n->get_pos();
				}
			}
			if (!made && elevated) {
				const grund_t *e = ground_at(welt, p.get_2d(), p.z + offset);
				grund_t *up = nullptr;
				if (e && e->get_neighbour(up, invalid_wt, dir) && check_slope(e, up) &&
				    is_allowed_step(e, up, &cost, true)) {
					made = true;
					// Positions in the route stay at the base level, because the next step adds
					// the offset again: with an offset of 1, a ground at height 4 is stored as 3.
					next_pos = koord3d(up->get_pos().get_2d(), static_cast<sint8>(up->get_hoehe() - offset));
				}
			}
			if (!made) {
				fail();
				return;
			}
		}
		else {
			// Lets the step rule judge a tunnel square that has no ground yet. It lives for one
			// pass of the loop, so only positions may be kept from it.
			const tunnelboden_t temp_here(p, slope_t::flat);
			const grund_t *g = welt->lookup(p);
			if (!g) {
				g = &temp_here;
			}
			const sint8 h = g->get_edge_height(dir);
			const planquadrat_t *plan = welt->access(next_square);
			if (!plan) {
				fail();
				return;
			}
			const grund_t *n = plan->get_boden_in_hoehe(h);
			// A sloping way may start lower and still meet the edge: for h = 5, heights 4 and 3
			// are tried, and the edge comparison below decides.
			for (sint8 below = 1; !n && below <= 2; below++) {
				const grund_t *lower = plan->get_boden_in_hoehe(h - below);
				if (lower && lower->get_weg_hang() != slope_t::flat) {
					n = lower;
				}
			}
			const tunnelboden_t temp_next(koord3d(next_square, h), slope_t::flat);
			if (!n) {
				n = &temp_next;
			}
			const bool allowed =
			    n->ist_tunnel() && n->get_edge_height(ribi_t::backward(dir)) == h && is_allowed_step(g, n, &cost);
			next_pos = n->get_pos();
			const grund_t *surface = plan->get_kartenboden();
			made = allowed && surface->get_hoehe() > n->get_hoehe() &&
			    (!surface->is_water() || n->get_hoehe() < welt->get_grid_hgt(next_square));
		}
		route.append(next_pos);
		if (mark) {
			// The index is that of the square being left: with three entries after the append, it
			// is 1.
			terraform_index.append(route.get_count() - 2);
		}
		dbg->message("way_builder_t::calc_straight_route()", "step %s = %i", zv.get_str(), made);
		p = next_pos;
		if (!made) {
			break;
		}
	}
	// The start was appended before the loop, so there is a last entry even when no step was
	// needed.
	const koord3d last = route[route.get_count() - 1];
	const bool meets = last == target || (target_by_2d && last.get_2d() == target.get_2d());
	if (!made || !meets) {
		fail();
		return;
	}
	dbg->message("way_builder_t::calc_straight_route()", "found straight route max_n=%i", route.get_count() - 1);
}
