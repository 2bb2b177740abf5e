// Creating a new world with the default pak set (the landscape, rivers, 64 towns joined by roads, 100 factories
// and trees) on 1 and 8 threads, and how the time grows with the area; `ratios` reports the ratios.
// The first one makes the process's first map and then the same map again, so that what a first map pays shows;
// the last ones the mean of maps of known seeds, with towns and factories by area.

#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "utils/velrandom.h"
#include "velcity.h"
#include "velintr.h"
#include "velplan.h"
#include "velworld.h"

#include <sys/resource.h>

namespace {

/// Maps made so far by this process.
int maps_made = 0;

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

/// The generator's state, to make a world again from where it started.
struct random_state_t {
	uint32 words[velrandom_state::TWISTER_WORDS];
	uint32 tempered[velrandom_state::TWISTER_WORDS];
	int index;

	static random_state_t now()
	{
		// Seeds the generator as its first draw would, so that the state is one to come back to.
		(void)get_random_seed();
		random_state_t state;
		memcpy(state.words, velrandom_state::mersenne_twister, sizeof(state.words));
		memcpy(state.tempered, velrandom_state::tempered_words, sizeof(state.tempered));
		state.index = velrandom_state::mersenne_twister_index;
		return state;
	}
	void restore() const
	{
		memcpy(velrandom_state::mersenne_twister, words, sizeof(words));
		memcpy(velrandom_state::tempered_words, tempered, sizeof(tempered));
		velrandom_state::mersenne_twister_index = index;
	}
};

/// Processor time, the part of it in the kernel, and page faults of the process.
struct usage_t {
	double cpu_s, system_s;
	long page_faults;

	static usage_t now()
	{
		rusage self{};
		getrusage(RUSAGE_SELF, &self);
		const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
		return {seconds(self.ru_utime) + seconds(self.ru_stime), seconds(self.ru_stime), self.ru_minflt};
	}
	usage_t operator-(const usage_t &start) const
	{
		return {cpu_s - start.cpu_s, system_s - start.system_s, page_faults - start.page_faults};
	}
};

/// 1024 x 1024 on one thread as the first map of the process, then the same world again from the same random
/// state; the generator is left as it was found, so that the benchmarks after it make the worlds they make alone.
void create_first_world(benchmark::State &state)
{
	load_default_pakset();
	env_t::num_threads = 1;
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 1024;
	sets.city_count = 64;
	sets.factory_count = 100;
	for (auto _ : state) {
		if (maps_made != 0) {
			state.SkipWithError("not the first map of the process");
			break;
		}
		const random_state_t start = random_state_t::now();
		usage_t used[2];
		uint32 fingerprints[2];
		for (int i = 0; i < 2; i++) {
			start.restore();
			auto world = std::make_unique<karte_t>();
			const auto before = usage_t::now();
			const auto clock_start = std::chrono::steady_clock::now();
			world->init(&sets, nullptr);
			used[i] = usage_t::now() - before;
			if (i == 0) {
				state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - clock_start).count());
			}
			maps_made++;
			fingerprints[i] = world_fingerprint(*world);
			intr_disable();
		}
		start.restore();
		if (fingerprints[0] != fingerprints[1]) {
			state.SkipWithError("the same random state made another world");
			break;
		}
		state.counters["cpu_s"] = used[0].cpu_s;
		state.counters["system_s"] = used[0].system_s;
		state.counters["page_faults"] = double(used[0].page_faults);
		state.counters["again_cpu_s"] = used[1].cpu_s;
		state.counters["again_system_s"] = used[1].system_s;
		state.counters["again_page_faults"] = double(used[1].page_faults);
		char label[32];
		snprintf(label, sizeof(label), "fingerprint %08x", fingerprints[0]);
		state.SetLabel(label);
	}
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
		maps_made++;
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
		double sum_cpu = 0, min_cpu = 1e30, max_cpu = 0, sum_clock = 0;
		uint32 all = 2166136261u;
		for (int number = 1; number <= maps; number++) {
			settings_t sets = env_t::default_settings;
			sets.size_x = sets.size_y = size;
			sets.city_count = sint32(64 * area);
			sets.factory_count = sint32(100 * area);
			sets.map_number = number;
			setvelrand(uint32(number), uint32(number));
			auto world = std::make_unique<karte_t>();
			const double cpu_start = process_cpu_seconds();
			const auto start = std::chrono::steady_clock::now();
			world->init(&sets, nullptr);
			sum_clock += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			const double cpu = process_cpu_seconds() - cpu_start;
			maps_made++;
			sum_cpu += cpu;
			min_cpu = std::min(min_cpu, cpu);
			max_cpu = std::max(max_cpu, cpu);
			if (world->get_cities().get_count() < uint32(sets.city_count) / 2 ||
			    world->get_fab_list().get_count() < uint32(sets.factory_count) / 4) {
				state.SkipWithError("a world has too few towns or factories");
				return;
			}
			all = (all ^ world_fingerprint(*world)) * 16777619u;
			intr_disable();
		}
		state.SetIterationTime(sum_clock / maps);
		state.counters["mean_cpu_s"] = sum_cpu / maps;
		state.counters["min_cpu_s"] = min_cpu;
		state.counters["max_cpu_s"] = max_cpu;
		char label[32];
		snprintf(label, sizeof(label), "fingerprint %08x", all);
		state.SetLabel(label);
	}
}

} // namespace

BENCHMARK(create_first_world)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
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
