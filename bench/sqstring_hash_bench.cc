// The hash of long script strings beside memcpy() of the same bytes, for each kind of code this machine runs:
// interning hashes every new string in full, so the hash has to keep up with copying it.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "squirrel/squirrel/sqstring.h"

namespace {

std::vector<char> some_bytes(size_t n)
{
	std::vector<char> v(n);
	unsigned x = 1;
	for (char &c : v) {
		x = x * 1103515245 + 12345;
		c = char(x >> 23);
	}
	return v;
}

// Arguments: the unit (0 plain code, 1 SSE2, 2 AVX2) and the string's length.
void BM_LongStringHash(benchmark::State &state)
{
	const int unit = int(state.range(0));
	const std::vector<char> text = some_bytes(size_t(state.range(1)));
	SQHash h = 0;
	if (!_hashstr_long_by(unit, text.data(), text.size(), h)) {
		state.SkipWithError("this machine cannot run that code");
		return;
	}
	for (auto _ : state) {
		_hashstr_long_by(unit, text.data(), text.size(), h);
		benchmark::DoNotOptimize(h);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_MemcpyOfTheSameBytes(benchmark::State &state)
{
	const std::vector<char> text = some_bytes(size_t(state.range(0)));
	std::vector<char> copy(text.size());
	for (auto _ : state) {
		std::memcpy(copy.data(), text.data(), text.size());
		benchmark::DoNotOptimize(copy.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

} // namespace

BENCHMARK(BM_LongStringHash)->ArgsProduct({{0, 1, 2}, {64, 1000, 40000}});
BENCHMARK(BM_MemcpyOfTheSameBytes)->Arg(64)->Arg(1000)->Arg(40000);
