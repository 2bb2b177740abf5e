// City cars on a grid of city streets: the frame step of 10,000 cars, per car, beside that of 1,000 (linear
// growth gives a ratio of 10).

#include <benchmark/benchmark.h>

#include "code_world.h"

#include <chrono>
#include <memory>
#include <vector>

#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "descriptor/citycar_desc.h"
#include "descriptor/way_desc.h"
#include "vehicle/velroadtraffic.h"
#include "velworld.h"

namespace {

// Times how long the world's sync list takes to move city cars one frame on a street grid built in
// code. Each benchmark makes a street_world_t, fills it through place_cars and then steps the sync
// list alone, so the world's own step is not in the figures. One benchmark reports a single car
// count per run, and the other measures both counts in one pass and divides their frame times.
constexpr sint16 MAP_SIZE = 512;
/// Streets every fourth row and column, so that cars meet at junctions.
constexpr sint16 BLOCK = 4;
constexpr uint32 TICKS_PER_FRAME = 64;

struct street_world_t : code_world_t {
	street_world_t() : code_world_t(MAP_SIZE, MAP_SIZE)
	{
		road = add_way(road_wt, 50, "road");
		auto car_desc = std::make_unique<citycar_desc_t>();
		car_desc->children = {text("Car"), nullptr, nullptr};
		car_desc->topspeed = 640;
		car_desc->distribution_weight = 1;
		private_car_t::register_desc(keep(std::move(car_desc)));
		private_car_t::build_timeline_list(world.get());
		for (sint16 y = 0; y < MAP_SIZE; y++) {
			for (sint16 x = 0; x < MAP_SIZE; x++) {
				const bool row = y % BLOCK == 0, column = x % BLOCK == 0;
				if (!row && !column) {
					continue;
				}
				ribi_t::ribi r = ribi_t::none;
				if (row) {
					// A direction that would lead off the map is left out: the tile at x = 0 gets
					// east only and the one at x = 511 west only. A tile on both a row and a
					// column, such as (4, 8), collects all four.
					r |= (x > 0 ? ribi_t::west : 0) | (x + 1 < MAP_SIZE ? ribi_t::east : 0);
				}
				if (column) {
					r |= (y > 0 ? ribi_t::north : 0) | (y + 1 < MAP_SIZE ? ribi_t::south : 0);
				}
				lay_way(koord(x, y), road, r);
			}
		}
	}
	~street_world_t()
	{
		// The world goes first, while the car descriptor is still held in the base's store; the
		// base destructor then finds the pointer already empty.
		world.reset();
		private_car_t::reset();
	}

	/// n cars on the straight pieces between junctions, one a tile, then driven until they are under way.
	void place_cars(uint32 n)
	{
		uint32 placed = 0;
		// Each street row has 384 tiles off the junctions, so 1,000 cars fill two rows and 232
		// tiles of a third, and 10,000 reach the 27th row. The 128 rows hold at most 49,152 cars.
		for (sint16 y = 0; y < MAP_SIZE && placed < n; y += BLOCK) {
			for (sint16 x = 1; x < MAP_SIZE && placed < n; x++) {
				if (x % BLOCK == 0) {
					continue;
				}
				grund_t *gr = world->lookup_surface(koord(x, y));
				auto *car = new private_car_t(gr, koord::invalid);
				gr->obj_add(car);
				world->sync_add(car);
				placed++;
			}
		}
		for (int frame = 0; frame < 100; frame++) {
			world->get_sync_list().sync_step(TICKS_PER_FRAME);
		}
	}

	way_desc_t *road;
};

void citycar_frame_step(benchmark::State &state)
{
	street_world_t w;
	const uint32 n = uint32(state.range(0));
	w.place_cars(n);
	for (auto _ : state) {
		w.world->get_sync_list().sync_step(TICKS_PER_FRAME);
	}
	// Items are car frame steps.
	state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(citycar_frame_step)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void citycar_frame_step_ratio(benchmark::State &state)
{
	double per_car[2] = {}, ratio = 0;
	for (auto _ : state) {
		double frame_ns[2] = {};
		const uint32 sizes[2] = {1000, 10000};
		for (int k = 0; k < 2; k++) {
			// Declared inside the loop so that the small world is torn down before the large one
			// is built.
			street_world_t w;
			w.place_cars(sizes[k]);
			const int frames = 200;
			const auto start = std::chrono::steady_clock::now();
			for (int frame = 0; frame < frames; frame++) {
				w.world->get_sync_list().sync_step(TICKS_PER_FRAME);
			}
			const auto ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
			frame_ns[k] = ns / frames;
			// With 50,000 ns a frame for 1,000 cars and 500,000 ns for 10,000, both entries are 50
			// and the ratio is 10.
			per_car[k] = frame_ns[k] / sizes[k];
		}
		ratio = frame_ns[1] / frame_ns[0];
	}
	state.counters["ns_per_car_1000"] = per_car[0];
	state.counters["ns_per_car_10000"] = per_car[1];
	state.counters["ratio_10000_to_1000"] = ratio;
}
BENCHMARK(citycar_frame_step_ratio)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
