// The game's containers beside the standard ones, on the same work.

#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "tpl/inthashtable_tpl.h"
#include "tpl/stringhashtable_tpl.h"
#include "tpl/vector_tpl.h"

namespace {

// Runs the same work on the game's containers and on the standard ones, choosing at compile time
// the calls that each type offers. The vector benchmark grows an empty vector and sums it by
// index. The two key benchmarks prepare their keys before the timed loop and pass them to a shared
// routine that fills a new table and reads every key back.
template <class vector_t>
void append_and_index(benchmark::State &state)
{
	const uint32 count = state.range(0);
	for (auto _ : state) {
		vector_t vector;
		for (uint32 i = 0; i < count; i++) {
			if constexpr (requires { vector.append(i); }) {
				vector.append(i);
			}
			else {
				vector.push_back(i);
			}
		}
		uint32 sum = 0;
		for (uint32 i = 0; i < count; i++) {
			sum += vector[i];
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * count);
}

template <class table_t, class key_type>
void fill_and_look_up(benchmark::State &state, const std::vector<key_type> &keys)
{
	// Tells the tables apart by get_count(), which std::unordered_map lacks as its counterpart is
	// size().
	constexpr bool is_ours = requires(table_t table)
	{
		table.get_count();
	};
	for (auto _ : state) {
		table_t table;
		for (const key_type &key : keys) {
			if constexpr (is_ours) {
				table.set(key, 1);
			}
			else {
				table[key] = 1;
			}
		}
		int found = 0;
		for (const key_type &key : keys) {
			if constexpr (is_ours) {
				found += table.get(key);
			}
			else {
				// The iterator needs no check against end(), since the loop above has inserted
				// every key.
				found += table.find(key)->second;
			}
		}
		benchmark::DoNotOptimize(found);
	}
	state.SetItemsProcessed(state.iterations() * keys.size());
}

template <class table_t>
void integer_keys(benchmark::State &state)
{
	std::vector<uint32> keys(state.range(0));
	// A default-constructed generator has a fixed seed, so both table types get identical keys.
	std::ranges::generate(keys, std::mt19937());
	fill_and_look_up<table_t>(state, keys);
}

template <class table_t>
void string_keys(benchmark::State &state)
{
	std::mt19937 random;
	std::vector<std::string> names(state.range(0));
	std::vector<const char *> keys;
	for (std::string &name : names) {
		std::generate_n(std::back_inserter(name), 12, [&] { return 'a' + random() % 26; });
		// The pointers stay valid because names has its full size from the start and is not
		// changed after this loop.
		keys.push_back(name.c_str());
	}
	fill_and_look_up<table_t>(state, keys);
}

BENCHMARK_TEMPLATE(append_and_index, vector_tpl<uint32>)->Arg(100)->Arg(10000);
BENCHMARK_TEMPLATE(append_and_index, std::vector<uint32>)->Arg(100)->Arg(10000);
BENCHMARK_TEMPLATE(integer_keys, inthashtable_tpl<uint32, int>)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK_TEMPLATE(integer_keys, std::unordered_map<uint32, int>)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK_TEMPLATE(string_keys, stringhashtable_tpl<int>)->Arg(100)->Arg(1000)->Arg(10000);
// The keys arrive as C strings, so each insertion and lookup also builds a string_view, which
// measures the length.
BENCHMARK_TEMPLATE(string_keys, std::unordered_map<std::string_view, int>)->Arg(100)->Arg(1000)->Arg(10000);

} // namespace
