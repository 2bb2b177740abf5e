// The route search on a map of 1024 x 1024 tiles: one long winding road, and many routes across a road grid.
// Reports the tiles expanded per second.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "code_world.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/route.h"
#include "dataobj/test_driver.h"
#include "descriptor/way_desc.h"
#include "velintr.h"
#include "velworld.h"

namespace {

constexpr sint16 MAP_SIZE = 1024;

/// Drives on roads at the cost of one per tile and counts the grounds it is asked to leave, one per expansion.
class counting_driver_t : public test_driver_t {
public:
	bool check_next_tile(const grund_t *gr) const override { return gr->get_weg(road_wt) != nullptr; }
	ribi_t::ribi get_ribi(const grund_t *gr) const override
	{
		expanded++;
		return gr->get_weg_ribi(road_wt);
	}
	waytype_t get_waytype() const override { return road_wt; }
	int get_cost(const grund_t *, const weg_t *way, int max_speed, ribi_t::ribi) const override
	{
		// Slower roads cost more, as a vehicle's answer does.
		return 1 + (way->get_max_speed() < max_speed);
	}
	bool is_target(const grund_t *, const grund_t *) const override { return false; }

	mutable uint64 expanded = 0;
};

class road_map_t {
public:
	road_map_t() : world(flat_world(MAP_SIZE, MAP_SIZE))
	{
		desc.wtype = road_wt;
		desc.topspeed = 100;
	}

	/// Joins the squares of a straight line of tiles.
	void line(koord a, koord b)
	{
		const koord step(sint16((b.x > a.x) - (b.x < a.x)), sint16((b.y > a.y) - (b.y < a.y)));
		for (koord k = a; k != b; k = k + step) {
			join(k, k + step);
		}
	}

	koord3d at(koord k) const { return world->lookup_surface(k)->get_pos(); }

	std::unique_ptr<karte_t> world;

private:
	void join(koord a, koord b)
	{
		add(a, ribi_type(b - a));
		add(b, ribi_type(a - b));
	}

	void add(koord k, ribi_t::ribi r)
	{
		grund_t *gr = world->lookup_surface(k);
		if (weg_t *w = gr->get_weg(road_wt)) {
			w->add_ribi(r);
			return;
		}
		weg_t *w = weg_t::alloc(road_wt);
		w->set_desc(&desc);
		gr->neuen_weg_bauen(w, r, nullptr);
	}

	way_desc_t desc;
};

/// A serpentine of ten rows of 200 tiles joined at alternating ends: about 2,000 tiles from end to end.
void long_winding_road(benchmark::State &state)
{
	road_map_t map;
	constexpr sint16 left = 100, right = 300, top = 100, rows = 10;
	for (sint16 row = 0; row < rows; row++) {
		const sint16 y = sint16(top + 4 * row);
		map.line(koord(left, y), koord(right, y));
		if (row + 1 < rows) {
			const sint16 x = row % 2 ? left : right;
			map.line(koord(x, y), koord(x, sint16(y + 4)));
		}
	}
	const koord3d start = map.at(koord(left, top));
	const koord3d target = map.at(koord(right, sint16(top + 4 * (rows - 1))));
	counting_driver_t driver;
	route_t route;
	uint32 length = 0;
	for (auto _ : state) {
		if (route.calc_route(map.world.get(), start, target, &driver, 100, 0) != route_t::route_found) {
			state.SkipWithError("no route");
			break;
		}
		length = route.get_count();
	}
	state.counters["route_tiles"] = length;
	state.counters["tiles_expanded_per_second"] =
	    benchmark::Counter(double(driver.expanded), benchmark::Counter::kIsRate);
}

/// A grid of roads every 16 tiles over the whole map and 1,000 routes between random crossings of it.
void grid_routes(benchmark::State &state)
{
	road_map_t map;
	constexpr sint16 spacing = 16, lines = MAP_SIZE / spacing;
	for (sint16 i = 0; i < lines; i++) {
		const sint16 p = sint16(i * spacing);
		map.line(koord(0, p), koord(MAP_SIZE - 1, p));
		map.line(koord(p, 0), koord(p, MAP_SIZE - 1));
	}
	std::mt19937 random(12345);
	std::uniform_int_distribution<int> pick(0, lines - 1);
	std::vector<std::pair<koord3d, koord3d>> trips;
	for (int i = 0; i < 1000; i++) {
		const auto crossing = [&] {
			return map.at(koord(sint16(pick(random) * spacing), sint16(pick(random) * spacing)));
		};
		const koord3d from = crossing();
		trips.emplace_back(from, crossing());
	}
	counting_driver_t driver;
	route_t route;
	uint64 tiles = 0;
	for (auto _ : state) {
		tiles = 0;
		for (const auto &[from, to] : trips) {
			if (route.calc_route(map.world.get(), from, to, &driver, 100, 0) != route_t::route_found) {
				state.SkipWithError("a trip across the grid found no route");
				return;
			}
			tiles += route.get_count();
		}
	}
	state.counters["route_tiles"] = double(tiles);
	state.counters["tiles_expanded_per_second"] =
	    benchmark::Counter(double(driver.expanded), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(long_winding_road)->Unit(benchmark::kMillisecond);
BENCHMARK(grid_routes)->Unit(benchmark::kMillisecond);
