/*
 * Searches outwards from a start tile for the nearest origin where an area passes a test.
 * pos_list_t yields single offsets by distance, pos_list_wh_t turns each into the origins of
 * rectangles touching it, and find_place() tests these in turn through the virtual is_area_ok()
 * and is_tile_ok(). The lists keep their position between calls, so a new search needs a fresh or
 * restarted list.
 */
#include "finder/placefinder.h"

#include <algorithm>
#include <climits>

#include "velintr.h"
#include "velworld.h"

pos_list_t::pos_list_t(sint16 max_radius)
    : max_rows(static_cast<sint16>(std::max<sint16>(max_radius, 0) + 1)), next_col(std::make_unique<sint16[]>(max_rows))
{
	restart();
}

void pos_list_t::restart()
{
	open_rows = 1;
	next_col[0] = 0;
	row = 0;
	quadrant = 0;
}

sint16 pos_list_t::find_best_row() const
{
	sint16 best = -1;
	sint32 best_distance = INT_MAX;
	for (sint16 r = 0; r < open_rows; r++) {
		const sint32 c = next_col[r];
		// Columns stop at the number of open rows, which also keeps |y| within the radius.
		if (c < open_rows) {
			const sint32 distance = sint32(r) * r + c * c;
			if (distance < best_distance) {
				best = r;
				best_distance = distance;
			}
		}
	}
	// An unopened row starts at distance open_rows squared. With four rows open and only (3, 3)
	// left at 18, row 4 starts at 16 and has to come first.
	if (best < 0 || (open_rows < max_rows && sint32(open_rows) * open_rows < best_distance)) {
		return -1;
	}
	return best;
}

bool pos_list_t::get_next_pos(koord &k)
{
	if (row < 0) {
		return false;
	}
	const sint16 q = quadrant++;
	if (q == 4) {
		quadrant = 1;
		next_col[row]++;
		row = find_best_row();
		if (row < 0 && open_rows < max_rows) {
			next_col[open_rows++] = 0;
			row = find_best_row();
		}
		if (row < 0) {
			return false;
		}
	}
	// On an axis some mirror images coincide, so they are skipped: the centre is given once, other
	// points on an axis twice.
	if (row == 0 && quadrant == 1) {
		quadrant = next_col[0] == 0 ? 4 : 3;
	}
	else if ((quadrant & 1) && next_col[row] == 0) {
		quadrant++;
	}
	return get_pos(k);
}

bool pos_list_t::get_pos(koord &k) const
{
	if (row < 0 || quadrant == 0) {
		return false;
	}
	const sint16 r = row, c = next_col[row];
	k = koord(quadrant <= 2 ? r : sint16(-r), quadrant & 1 ? c : sint16(-c));
	return true;
}

pos_list_wh_t::pos_list_wh_t(sint16 max_radius, sint16 w, sint16 h) : pos_list_t(max_radius), w(w), h(h) {}

void pos_list_wh_t::restart(sint16 new_w, sint16 new_h)
{
	w = new_w;
	h = new_h;
	slide_x = slide_y = 0;
	pos_list_t::restart();
}

bool pos_list_wh_t::get_next_pos(koord &k)
{
	// Fetches the ring offset again, since the caller's k holds the last rectangle origin instead.
	get_pos(k);
	// At the centre all origins whose rectangle covers it are given: 3 x 2 starts at (-2, -1),
	// runs to (0, -1), then from (-2, 0) to (0, 0).
	if (k == koord(0, 0)) {
		if (slide_x > 0) {
			slide_x--;
			k = koord(sint16(-slide_x), sint16(-slide_y));
			return true;
		}
		if (slide_y > 0) {
			slide_y--;
			slide_x = static_cast<sint16>(w - 1);
			k = koord(sint16(-slide_x), sint16(-slide_y));
			return true;
		}
	}
	const sint16 bx = k.x, by = k.y;
	if (slide_x > 0) {
		slide_x--;
		k = koord(sint16(bx - slide_x), by > 0 ? by : sint16(by + 1 - h));
		return true;
	}
	if (slide_y > 0) {
		slide_y--;
		k = koord(bx > 0 ? bx : sint16(bx + 1 - w), sint16(by - slide_y));
		return true;
	}
	if (!pos_list_t::get_next_pos(k)) {
		return false;
	}
	if (k.y == 0) {
		slide_y = static_cast<sint16>(h - 1);
	}
	if (k.x == 0) {
		slide_x = static_cast<sint16>(w - 1);
	}
	// On the negative side the far edge has to touch the offset: width 3 at x = -1 starts at -3.
	k = koord(k.x > 0 ? k.x : sint16(k.x + 1 - w), k.y > 0 ? k.y : sint16(k.y + 1 - h));
	return true;
}

koord placefinder_t::find_place(koord start, sint16 new_w, sint16 new_h, climate_bits cl, bool *r)
{
	const sint16 radius = max_radius > 0 ? max_radius : std::max(world->get_size().x, world->get_size().y);
	pos_list_wh_t area(radius, new_w, new_h);
	w = new_w;
	h = new_h;
	const auto at = [&](koord d) { return koord(sint16(start.x + d.x), sint16(start.y + d.y)); };
	koord d1(0, 0), d2(0, 0);
	if (r && new_w != new_h && *r) {
		pos_list_wh_t turned(radius, new_h, new_w);
		if (is_area_ok(start, new_w, new_h, cl)) {
			*r = false;
			return start;
		}
		if (is_area_ok(start, new_h, new_w, cl)) {
			*r = true;
			return start;
		}
		for (;;) {
			// Both lists advance in step, so neither orientation is searched further out than the
			// other; the unturned one is tested first.
			if (!area.get_next_pos(d1) || !turned.get_next_pos(d2)) {
				return koord::invalid;
			}
			if (is_area_ok(at(d1), new_w, new_h, cl)) {
				*r = false;
				return at(d1);
			}
			if (is_area_ok(at(d2), new_h, new_w, cl)) {
				*r = true;
				return at(d2);
			}
			interrupt_check("placefinder_t::find_place()");
		}
	}
	if (is_area_ok(start, new_w, new_h, cl)) {
		return start;
	}
	while (area.get_next_pos(d1)) {
		if (is_area_ok(at(d1), new_w, new_h, cl)) {
			if (r) {
				*r = false;
			}
			return at(d1);
		}
		interrupt_check("placefinder_t::find_place()");
	}
	return koord::invalid;
}

bool placefinder_t::is_area_ok(koord pos, sint16 area_w, sint16 area_h, climate_bits cl) const
{
	// Only the origin is checked against the map, so an override of is_tile_ok() must cope with
	// tiles beyond the edge.
	if (pos.x < 0 || pos.y < 0 || pos.x > world->get_size().x - 1 || pos.y > world->get_size().y - 1) {
		return false;
	}
	for (sint16 dy = static_cast<sint16>(area_h - 1); dy >= 0; dy--) {
		for (sint16 dx = static_cast<sint16>(area_w - 1); dx >= 0; dx--) {
			if (!is_tile_ok(pos, koord(dx, dy), cl)) {
				return false;
			}
		}
	}
	return true;
}

bool placefinder_t::is_tile_ok(koord, koord, climate_bits) const
{
	return true;
}
