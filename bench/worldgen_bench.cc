// Creating a new world with the default pak set (the landscape, rivers, 64 towns joined by roads, 100 factories
// and trees) on 1 and 8 threads, and how the time grows with the area. The last benchmark reports the ratios.

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "boden/grund.h"
#include "display/velgraph16.h"
#include "velcity.h"
#include "velintr.h"
#include "velplan.h"
#include "velworld.h"

namespace {

/// Seconds a creation took, by size and threads, for the ratios at the end.
std::map<std::pair<int, int>, double> &times()
{
	static std::map<std::pair<int, int>, double> measured;
	return measured;
}

double process_cpu_seconds()
{
	timespec now{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

/// A fingerprint of what was made (heights, kinds of ground, their objects, the towns' sizes), so that a change
/// that should leave the worlds of a seed alone can show that it did.
uint32 world_fingerprint(const karte_t &world)
{
	uint32 hash = 2166136261u;
	const auto add = [&hash](uint32 value) {
		for (int i = 0; i < 4; i++) {
			hash = (hash ^ ((value >> (8 * i)) & 0xFF)) * 16777619u;
		}
	};
	for (sint16 y = 0; y < world.get_size().y; y++) {
		for (sint16 x = 0; x < world.get_size().x; x++) {
			const planquadrat_t *plan = world.access_nocheck(koord(x, y));
			add(plan->get_climate_data());
			for (uint8 i = 0; i < plan->get_boden_count(); i++) {
				const grund_t *gr = plan->get_boden_bei(i);
				add(uint32(gr->get_hoehe()) ^ uint32(gr->get_typ()) << 8 ^ uint32(gr->get_grund_hang()) << 16);
				for (uint8 j = 0; j < gr->get_objlist().get_top(); j++) {
					add(uint32(gr->obj_bei(j)->get_typ()));
				}
			}
		}
	}
	for (const stadt_t *city : world.get_cities()) {
		add(uint32(city->get_einwohner()));
	}
	return hash;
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
	for (auto _ : state) {
		auto world = std::make_unique<karte_t>();
		const double cpu_start = process_cpu_seconds();
		const auto start = std::chrono::steady_clock::now();
		world->init(&sets, nullptr);
		const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		state.SetIterationTime(seconds);
		best = std::min(best, seconds);
		best_cpu = std::min(best_cpu, process_cpu_seconds() - cpu_start);
		// A fast creation that left out the towns or the industry measures nothing. The industry stops at its
		// fourth failure in a row, so fewer factories than asked for are no fault.
		towns = world->get_cities().get_count();
		factories = world->get_fab_list().get_count();
		if (towns < uint32(sets.city_count) / 2 || factories < uint32(sets.factory_count) / 4) {
			state.SkipWithError("the world has too few towns or factories");
			break;
		}
		fingerprint = world_fingerprint(*world);
		intr_disable();
	}
	times()[{size, threads}] = best;
	state.counters["tiles_per_s"] = double(size) * size / best;
	// All threads together; on a loaded machine the clock time says little, this does not.
	state.counters["cpu_s"] = best_cpu;
	state.counters["towns"] = double(towns);
	state.counters["factories"] = double(factories);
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

} // namespace

BENCHMARK(create_world)
    ->ArgsProduct({{512, 1024, 2048}, {1, 8}})
    ->ArgNames({"size", "threads"})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ratios)->Iterations(1);
