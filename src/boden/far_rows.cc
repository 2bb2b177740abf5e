// The finishing pass's test of the far rows.
#include "boden/far_rows.h"

#include <algorithm>

#include "boden/grund.h"
#include "velplan.h"
#include "velworld.h"

namespace {

/// A test looks at the base squares of five rows, up to four columns further west.
constexpr int ROWS = 5;
constexpr int MARGIN = ROWS - 1;
constexpr int RING = 8;
static_assert(RING >= ROWS);

constexpr far_row_bounds_t NO_BOUNDS = {INT16_MAX, INT16_MAX, INT16_MAX};

} // namespace

far_rows_pass_t::far_rows_pass_t(const karte_t &world, far_rows_waiting_t &waiting) :
    world(world), waiting(waiting), columns(world.get_size().x),
    limits(size_t(RING) * (columns + MARGIN), {INT16_MAX, INT16_MAX, INT16_MAX}),
    no_limits(columns + MARGIN, {INT16_MAX, INT16_MAX, INT16_MAX})
{
	for (std::vector<far_row_bounds_t> &row : bounds) {
		row.assign(columns + 1, NO_BOUNDS);
	}
	running = this;
}

far_rows_pass_t::~far_rows_pass_t()
{
	running = nullptr;
}

const far_rows_pass_t::limits_t *far_rows_pass_t::limits_at(int y) const
{
	return y < 0 ? no_limits.data() : limits.data() + size_t(y % RING) * (columns + MARGIN);
}

void far_rows_pass_t::start_row(sint16 y)
{
	started = y;
	const int first = filled >= y - ROWS ? filled + 1 : std::max(y - MARGIN, 0);
	if (first > y) {
		return;
	}
	// The row before the first one needs its bounds, unless they are left from it.
	const int before = first - 1;
	if (before >= 0 && before != filled) {
		far_row_bounds(world.access_nocheck(koord(0, sint16(before))), columns, bounds[before & 1].data() + 1);
	}
	for (int r = first; r <= y; r++) {
		far_row_bounds_t *here = bounds[r & 1].data() + 1;
		far_row_bounds(world.access_nocheck(koord(0, sint16(r))), columns, here);
		// Above the map the squares behind are missing.
		const far_row_bounds_t *behind = r > 0 ? bounds[(r - 1) & 1].data() + 1 : nullptr;
		limits_t *row = limits.data() + size_t(r % RING) * (columns + MARGIN) + MARGIN;
		for (int x = 0; x < columns; x++) {
			// The squares west, north-west and north of the base square.
			const far_row_bounds_t &west = here[x - 1], &diagonal = behind ? behind[x - 1] : NO_BOUNDS,
			                       &north = behind ? behind[x] : NO_BOUNDS;
			row[x] = {sint16(std::min<int>(west.front, diagonal.west + 32)),
			    sint16(std::min<int>(std::min<int>(west.north, diagonal.front), north.west)),
			    sint16(std::min<int>(diagonal.north + 32, north.front))};
		}
	}
	filled = y;
}

bool far_rows_pass_t::surely_not(koord k, const sint16 top[3]) const
{
	for (int r = 0; r < ROWS; r++) {
		const limits_t &limit = limits_at(k.y - r)[MARGIN + k.x - r];
		const int row = 32 * r;
		if (limit.sw + row < top[0] || limit.nw + row < top[1] || limit.ne + row < top[2]) {
			return false;
		}
	}
	return true;
}

bool far_rows_pass_t::reaches_over(const grund_t *gr, koord k, const sint16 top[3])
{
	// A ground of another row, which an object's finish may recompute, is tested as outside the pass.
	if (k.y != started) {
		return reaches_over_far_rows(&world, k, top);
	}
	if (surely_not(k, top)) {
		return false;
	}
	if (!waiting.waits(k.y)) {
		return reaches_over_far_rows(&world, k, top);
	}
	// A portal or bridge ramp sets its flag itself after its back image.
	if (!gr->ist_tunnel() && !gr->ist_bruecke()) {
		waiting.of_stripe(k.y).push_back({k, {top[0], top[1], top[2]}});
	}
	return false;
}

void far_rows_pass_t::finish_stripe(sint16 y)
{
	for (const far_rows_waiting_t::test_t &test : waiting.of_stripe(y)) {
		grund_t *gr = world.lookup_surface(test.pos);
		if (gr && !gr->get_flag(grund_t::draw_as_obj) && reaches_over_far_rows(&world, test.pos, test.top)) {
			gr->set_flag(grund_t::draw_as_obj);
		}
	}
}
