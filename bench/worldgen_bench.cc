// Creating a new world with the default pak set (the landscape, rivers, 64 towns joined by roads, 100 factories
// and trees) on 1 and 8 threads, and how the time grows with the area; `ratios` reports the ratios. The last ones
// make the mean of maps of known seeds, with towns and factories by area. The process's first map has its own
// program, worldgen_first_bench.

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "worldgen_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "dataobj/environment.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "velintr.h"
#include "velworld.h"

namespace {

/// Seconds a creation took, by size and threads, for the ratios at the end.
std::map<std::pair<int, int>, double> &times()
{
	static std::map<std::pair<int, int>, double> measured;
	return measured;
}

void create_world(benchmark::State &state)
{
	load_default_pakset();
	const sint16 size = sint16(state.range(0));
	const int threads = int(state.range(1));
	env_t::num_threads = threads;
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = size;
	sets.city_count = 64;
	sets.factory_count = 100;
	double best = 1e30;
	double best_cpu = 1e30;
	uint32 towns = 0, factories = 0, fingerprint = 0;
	sint64 citizens = 0;
	for (auto _ : state) {
		auto world = std::make_unique<karte_t>();
		const double cpu_start = worldgen::process_cpu_seconds();
		const auto start = std::chrono::steady_clock::now();
		world->init(&sets, nullptr);
		const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		state.SetIterationTime(seconds);
		best = std::min(best, seconds);
		best_cpu = std::min(best_cpu, worldgen::process_cpu_seconds() - cpu_start);
		// A fast creation that left out the towns or the industry measures nothing. The industry stops at its
		// fourth failure in a row, so fewer factories than asked for are no fault.
		towns = world->get_cities().get_count();
		factories = world->get_fab_list().get_count();
		if (towns < uint32(sets.city_count) / 2 || factories < uint32(sets.factory_count) / 4) {
			state.SkipWithError("the world has too few towns or factories");
			break;
		}
		fingerprint = worldgen::world_fingerprint(*world);
		citizens = worldgen::citizens(*world);
		intr_disable();
	}
	times()[{size, threads}] = best;
	state.counters["tiles_per_s"] = double(size) * size / best;
	// All threads together; on a loaded machine the clock time says little, this does not.
	state.counters["cpu_s"] = best_cpu;
	state.counters["towns"] = double(towns);
	state.counters["factories"] = double(factories);
	state.counters["citizens"] = double(citizens);
	// The last of the runs: each starts from the random state the one before left.
	char label[32];
	snprintf(label, sizeof(label), "fingerprint %08x", fingerprint);
	state.SetLabel(label);
}

void ratios(benchmark::State &state)
{
	for (auto _ : state) {
	}
	const auto &t = times();
	const auto get = [&t](int size, int threads) {
		const auto it = t.find({size, threads});
		return it == t.end() ? 0.0 : it->second;
	};
	if (get(1024, 8) > 0) {
		state.counters["speedup_1024_8_threads"] = get(1024, 1) / get(1024, 8);
		state.counters["time_2048_vs_1024_8_threads"] = get(2048, 8) / get(1024, 8);
		state.counters["time_2048_vs_1024_1_thread"] = get(2048, 1) / get(1024, 1);
	}
}

/// Maps of the map numbers 1, 2, ... on one thread, each from the generator seeded with its number, so that the
/// figure is the mean of worlds of known seeds rather than the best of whatever worlds the random state before gave.
/// The towns and factories grow with the area: 64 and 100 on 1024 x 1024. Runs last, as it leaves the generator
/// seeded.
void create_numbered_maps(benchmark::State &state)
{
	load_default_pakset();
	env_t::num_threads = 1;
	const sint16 size = sint16(state.range(0));
	const int maps = int(state.range(1));
	const double area = double(size) * size / (1024.0 * 1024.0);
	for (auto _ : state) {
		double sum_cpu = 0, min_cpu = 1e30, max_cpu = 0, sum_clock = 0, citizens = 0;
		uint32 all = 2166136261u;
		for (int number = 1; number <= maps; number++) {
			settings_t sets = env_t::default_settings;
			sets.size_x = sets.size_y = size;
			sets.city_count = sint32(64 * area);
			sets.factory_count = sint32(100 * area);
			sets.map_number = number;
			setvelrand(uint32(number), uint32(number));
			auto world = std::make_unique<karte_t>();
			const double cpu_start = worldgen::process_cpu_seconds();
			const auto start = std::chrono::steady_clock::now();
			world->init(&sets, nullptr);
			sum_clock += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			const double cpu = worldgen::process_cpu_seconds() - cpu_start;
			sum_cpu += cpu;
			min_cpu = std::min(min_cpu, cpu);
			max_cpu = std::max(max_cpu, cpu);
			if (world->get_cities().get_count() < uint32(sets.city_count) / 2 ||
			    world->get_fab_list().get_count() < uint32(sets.factory_count) / 4) {
				state.SkipWithError("a world has too few towns or factories");
				return;
			}
			all = (all ^ worldgen::world_fingerprint(*world)) * 16777619u;
			citizens += double(worldgen::citizens(*world));
			intr_disable();
		}
		state.SetIterationTime(sum_clock / maps);
		state.counters["mean_cpu_s"] = sum_cpu / maps;
		state.counters["min_cpu_s"] = min_cpu;
		state.counters["max_cpu_s"] = max_cpu;
		// The towns' size tells whether two builds made worlds of the same work.
		state.counters["citizens"] = citizens / maps;
		char label[32];
		snprintf(label, sizeof(label), "fingerprint %08x", all);
		state.SetLabel(label);
	}
}
} // namespace

BENCHMARK(create_world)
    ->ArgsProduct({{512, 1024, 2048}, {1, 8}})
    ->ArgNames({"size", "threads"})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ratios)->Iterations(1);
BENCHMARK(create_numbered_maps)
    ->Args({512, 8})
    ->Args({1024, 8})
    ->Args({2048, 2})
    ->ArgNames({"size", "maps"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
