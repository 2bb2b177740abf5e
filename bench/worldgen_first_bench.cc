// The process's first new world of 1024 x 1024 on one thread, then the same world again from the same random state,
// so that what a first map pays (fresh memory, page faults) shows. A program of its own, as only the first map of a
// process is such a map.

#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "worldgen_support.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "dataobj/environment.h"
#include "utils/velrandom.h"
#include "velintr.h"
#include "velworld.h"

#include <sys/resource.h>

namespace {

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
/// state.
void create_first_world(benchmark::State &state)
{
	load_default_pakset();
	env_t::num_threads = 1;
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 1024;
	sets.city_count = 64;
	sets.factory_count = 100;
	for (auto _ : state) {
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
				state.SetIterationTime(
				    std::chrono::duration<double>(std::chrono::steady_clock::now() - clock_start).count());
			}
			fingerprints[i] = worldgen::world_fingerprint(*world);
			intr_disable();
		}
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

} // namespace

BENCHMARK(create_first_world)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
