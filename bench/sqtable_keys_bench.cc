// Script tables keyed by long strings that share all but a few characters: where the characters differ must not
// matter. Each run builds and reads the table once with the keys differing at their head and once at their tail,
// and reports the ratio of the two.

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <string>

#include "squirrel/sq_extensions.h"
#include "squirrel/squirrel.h"

namespace {

double cpu_seconds()
{
	timespec t{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
	return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Adds and then looks up n keys of a 200-character common part and a number, in front or behind.
double run(bool number_first, SQInteger n)
{
	const std::string script = std::string("local t = {}; local p = \"") + std::string(200, 'x') +
	    "\"; local n = " + std::to_string(n) + ";\n" +
	    (number_first ? "for (local i = 0; i < n; i++) t[i + p] <- i; local s = 0; for (local i = 0; i < n; i++) "
	                    "s += t[i + p];"
	                  : "for (local i = 0; i < n; i++) t[p + i] <- i; local s = 0; for (local i = 0; i < n; i++) "
	                    "s += t[p + i];");
	HSQUIRRELVM v = sq_open(1024);
	double seconds = -1;
	if (SQ_SUCCEEDED(sq_compilebuffer(v, script.data(), SQInteger(script.size()), "keys", SQFalse))) {
		sq_pushroottable(v);
		const double t0 = cpu_seconds();
		if (SQ_SUCCEEDED(sq_call_restricted(v, 1, SQFalse, SQTrue, SQInteger(1) << 60))) {
			seconds = cpu_seconds() - t0;
		}
	}
	sq_close(v);
	return seconds;
}

void BM_StringKeysDifferingAtTheTail(benchmark::State &state)
{
	double head_best = 1e30, tail_best = 1e30;
	for (auto _ : state) {
		const double head = run(true, state.range(0));
		const double tail = run(false, state.range(0));
		if (head < 0 || tail < 0) {
			state.SkipWithError("the script failed");
			return;
		}
		state.SetIterationTime(tail);
		head_best = std::min(head_best, head);
		tail_best = std::min(tail_best, tail);
	}
	state.counters["head_ms"] = 1000 * head_best;
	state.counters["tail_ms"] = 1000 * tail_best;
	state.counters["ratio"] = tail_best / head_best;
}

} // namespace

BENCHMARK(BM_StringKeysDifferingAtTheTail)
    ->Arg(5000)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
