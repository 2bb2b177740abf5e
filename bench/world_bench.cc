// The world on a map of 1024 x 1024 tiles: its memory per tile and the time of its two steps.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <vector>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "velintr.h"
#include "velworld.h"

namespace {

constexpr sint16 MAP_SIZE = 1024;

std::unique_ptr<karte_t> make_world(sint16 size)
{
	auto world = std::make_unique<karte_t>();
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = size;
	world->init(&sets, nullptr);
	intr_disable();
	return world;
}

/// The bytes allocated for a bare map of squares, each with one plain ground, per tile.
void memory_per_tile(benchmark::State &state)
{
	double per_tile = 0;
	for (auto _ : state) {
		// Large blocks are mapped apart from the heap, and both count.
		const auto in_use = [] {
			const struct mallinfo2 info = mallinfo2();
			return info.uordblks + info.hblkhd;
		};
		const size_t before = in_use();
		auto world = make_world(MAP_SIZE);
		const size_t after = in_use();
		per_tile = double(after - before) / (double(MAP_SIZE) * MAP_SIZE);
		benchmark::DoNotOptimize(world.get());
	}
	state.counters["bytes_per_tile"] = per_tile;
	state.counters["square_bytes"] = sizeof(planquadrat_t);
	state.counters["ground_bytes"] = double(sizeof(grund_t));
}

/// The reference for the steps: one read of every surface ground.
void walk_all_squares(benchmark::State &state)
{
	auto world = make_world(MAP_SIZE);
	for (auto _ : state) {
		uint32 sum = 0;
		for (sint16 y = 0; y < MAP_SIZE; y++) {
			for (sint16 x = 0; x < MAP_SIZE; x++) {
				sum += world->access_nocheck(koord(x, y))->get_kartenboden()->get_hoehe();
			}
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * MAP_SIZE * MAP_SIZE);
}

/// A world step; with the argument set, every step also re-checks its share of the squares for a new snow line.
void world_step(benchmark::State &state)
{
	auto world = make_world(MAP_SIZE);
	const bool recheck = state.range(0);
	sint16 snowline_shift = 0;
	for (auto _ : state) {
		if (recheck) {
			state.PauseTiming();
			world->get_settings().winter_snowline = sint16(7 + (++snowline_shift % 2));
			world->sync_step(1, true, false);
			world->step();
			state.ResumeTiming();
		}
		world->sync_step(1, true, false);
		world->step();
	}
}

/// A frame's step with a list of movers that each count their steps.
void sync_step(benchmark::State &state)
{
	struct mover_t : sync_steppable {
		uint32 moved = 0;
		sync_result sync_step(uint32 delta_t) override
		{
			moved += delta_t;
			return SYNC_OK;
		}
	};
	auto world = make_world(MAP_SIZE);
	std::vector<mover_t> movers(state.range(0));
	for (mover_t &mover : movers) {
		world->sync_add(&mover);
	}
	for (auto _ : state) {
		world->sync_step(20, true, false);
	}
	world->get_sync_list().clear();
	state.SetItemsProcessed(state.iterations() * movers.size());
}

BENCHMARK(memory_per_tile)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(walk_all_squares)->Unit(benchmark::kMillisecond);
BENCHMARK(world_step)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(sync_step)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
