// Creating a new world with the default pak set (the landscape, rivers, 64 towns joined by roads, 100 factories
// and trees) on 1 and 8 threads, and how the time grows with the area. The last benchmark reports the ratios.

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "display/velgraph16.h"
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
	for (auto _ : state) {
		auto world = std::make_unique<karte_t>();
		const auto start = std::chrono::steady_clock::now();
		world->init(&sets, nullptr);
		const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		state.SetIterationTime(seconds);
		best = std::min(best, seconds);
		intr_disable();
	}
	times()[{size, threads}] = best;
	state.counters["tiles_per_s"] = double(size) * size / best;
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

} // namespace

BENCHMARK(create_world)
    ->ArgsProduct({{1024, 2048}, {1, 8}})
    ->ArgNames({"size", "threads"})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ratios)->Iterations(1);
