// Typical script work in the engine beside the same programs in Lua 5.4 ("lua5.4", run as a
// separate process that times its own work); each iteration runs both and reports their ratio.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <unistd.h>

#include "squirrel/sq_extensions.h"
#include "squirrel/sqstdlib/sqstdmath.h"
#include "squirrel/sqstdlib/sqstdstring.h"
#include "squirrel/squirrel.h"

namespace {

// Runs small programs, each written once in Squirrel and once in Lua, and compares their processor
// time. For a chosen pair the benchmark first runs the Squirrel text in a new virtual machine
// inside this process, then writes the Lua text to a temporary file and runs it through a pipe.
// Both sides hand back an integer called result along with their seconds. A pair whose results
// differ is rejected, so a time counts only if both programs computed the same thing. The best
// time of each side goes into the counters.
struct program_t {
	// Serves as the benchmark's label and as the source name given to the Squirrel compiler.
	const char *name;
	// Has to store its answer in the root table with "result <-", where run_squirrel() looks it
	// up; a local of that name would not be found.
	const char *squirrel;
	// Is pasted between two timing lines of the same chunk, so a t0 of its own or a return at top
	// level would break the measurement.
	const char *lua;
};

// Both texts of a pair have to reach the same integer although Lua counts from 1:
// string_concatenation reads s[39999] and s[0] in Squirrel but bytes 40000 and 1 in Lua, and both
// give 98 + 97 = 195. In bit_operations >>> is paired with Lua's >>, as both shift in zeros. The
// generator x * 1103515245 + 12345 starts from x below 2^31, so the product stays below 2^62 and
// fits a signed 64-bit integer on both sides.
const program_t programs[] = {
	{"recursive_calls", "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }\nresult <- fib(27);",
		"function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\nresult = fib(27)"},
	{"integer_loop", "local s = 0; for (local i = 0; i < 5000000; i++) s += i % 7; result <- s;",
		"local s = 0 for i = 0, 4999999 do s = s + i % 7 end result = s"},
	{"array_fill_sum",
		"local n = 1000000; local a = array(n); for (local i = 0; i < n; i++) a[i] = i * 2;\n"
		"local s = 0; for (local r = 0; r < 3; r++) for (local i = 0; i < n; i++) s += a[i]; result <- s;",
		"local n = 1000000 local a = {} for i = 1, n do a[i] = (i - 1) * 2 end\n"
		"local s = 0 for r = 1, 3 do for i = 1, n do s = s + a[i] end end result = s"},
	{"string_key_tables",
		"local t = {}; for (local i = 0; i < 100000; i++) t[\"k\" + i] <- i;\n"
		"local s = 0; for (local r = 0; r < 5; r++) for (local i = 0; i < 100000; i++) s += t[\"k\" + i]; result <- s;",
		"local t = {} for i = 0, 99999 do t[\"k\" .. i] = i end\n"
		"local s = 0 for r = 1, 5 do for i = 0, 99999 do s = s + t[\"k\" .. i] end end result = s"},
	{"string_concatenation",
		"local s = \"\"; for (local i = 0; i < 20000; i++) s += \"ab\"; result <- s[39999] + s[0];",
		"local s = \"\" for i = 1, 20000 do s = s .. \"ab\" end result = string.byte(s, 40000) + string.byte(s, 1)"},
	{"sort_with_compare",
		"function cmp(a, b) { return a <=> b; }\n"
		"function qsort(a, lo, hi, c) {\n"
		"  while (lo < hi) {\n"
		"    local p = a[(lo + hi) / 2], i = lo, j = hi;\n"
		"    while (i <= j) {\n"
		"      while (c(a[i], p) < 0) i++;\n"
		"      while (c(a[j], p) > 0) j--;\n"
		"      if (i <= j) { local t = a[i]; a[i] = a[j]; a[j] = t; i++; j--; }\n"
		"    }\n"
		"    if (j - lo < hi - i) { qsort(a, lo, j, c); lo = i; } else { qsort(a, i, hi, c); hi = j; }\n"
		"  }\n"
		"}\n"
		"local n = 100000, a = array(n), x = 1;\n"
		"for (local i = 0; i < n; i++) { x = (x * 1103515245 + 12345) % 2147483648; a[i] = x; }\n"
		"qsort(a, 0, n - 1, cmp);\n"
		"local ok = 1; for (local i = 1; i < n; i++) if (a[i - 1] > a[i]) ok = 0;\n"
		"result <- a[0] % 1000 + a[n / 2] % 1000 + ok;",
		"function cmp(a, b) if a < b then return -1 elseif a > b then return 1 else return 0 end end\n"
		"function qsort(a, lo, hi, c)\n"
		"  while lo < hi do\n"
		"    local p, i, j = a[(lo + hi) // 2], lo, hi\n"
		"    while i <= j do\n"
		"      while c(a[i], p) < 0 do i = i + 1 end\n"
		"      while c(a[j], p) > 0 do j = j - 1 end\n"
		"      if i <= j then a[i], a[j] = a[j], a[i]; i = i + 1; j = j - 1 end\n"
		"    end\n"
		"    if j - lo < hi - i then qsort(a, lo, j, c); lo = i else qsort(a, i, hi, c); hi = j end\n"
		"  end\n"
		"end\n"
		"local n, a, x = 100000, {}, 1\n"
		"for i = 0, n - 1 do x = (x * 1103515245 + 12345) % 2147483648; a[i] = x end\n"
		"qsort(a, 0, n - 1, cmp)\n"
		"local ok = 1 for i = 1, n - 1 do if a[i - 1] > a[i] then ok = 0 end end\n"
		"result = a[0] % 1000 + a[n // 2] % 1000 + ok"},
	{"library_sort",
		"local n = 200000, a = array(n), x = 1;\n"
		"for (local i = 0; i < n; i++) { x = (x * 1103515245 + 12345) % 2147483648; a[i] = x; }\n"
		"local b = clone a; a.sort(); b.sort(function(p, q) { return q <=> p; });\n"
		"local ok = 1; for (local i = 1; i < n; i++) if (a[i - 1] > a[i] || b[i - 1] < b[i]) ok = 0;\n"
		"result <- a[0] % 1000 + b[0] % 1000 + ok;",
		"local n, a, x = 200000, {}, 1\n"
		"for i = 1, n do x = (x * 1103515245 + 12345) % 2147483648; a[i] = x end\n"
		"local b = {} for i = 1, n do b[i] = a[i] end table.sort(a) table.sort(b, function(p, q) return p > q end)\n"
		"local ok = 1 for i = 2, n do if a[i - 1] > a[i] or b[i - 1] < b[i] then ok = 0 end end\n"
		"result = a[1] % 1000 + b[1] % 1000 + ok"},
	{"string_building",
		"local total = 0;\n"
		"for (local i = 0; i < 200000; i++) { local s = format(\"%05d-%s\", i, \"ab\"); total += s.len() + s.slice(2, 4).tointeger(); }\n"
		"result <- total;",
		"local total = 0\n"
		"for i = 0, 199999 do local s = string.format(\"%05d-%s\", i, \"ab\"); total = total + #s + tonumber(string.sub(s, 3, 4)) end\n"
		"result = total"},
	{"bit_operations",
		"local x = 2463534242, s = 0;\n"
		"for (local i = 0; i < 1000000; i++) {\n"
		"  x = x ^ (x << 13); x = x ^ (x >>> 7); x = x ^ (x << 17);\n"
		"  s = s + ((x & 0xFFFF) | (~x & 0x10000)) + ((x & 0x7FFFFFFF) >> 29);\n"
		"}\n"
		"result <- s;",
		"local x, s = 2463534242, 0\n"
		"for i = 0, 999999 do\n"
		"  x = x ~ (x << 13); x = x ~ (x >> 7); x = x ~ (x << 17)\n"
		"  s = s + ((x & 0xFFFF) | (~x & 0x10000)) + ((x & 0x7FFFFFFF) >> 29)\n"
		"end\n"
		"result = s"},
	{"number_list_string",
		"local total = 0;\n"
		"for (local r = 0; r < 20000; r++) {\n"
		"  local line = \"\"; for (local i = 0; i < 10; i++) line += (r * 10 + i) + \",\";\n"
		"  total += line.len();\n"
		"}\n"
		"result <- total;",
		"local total = 0\n"
		"for r = 0, 19999 do\n"
		"  local line = \"\" for i = 0, 9 do line = line .. (r * 10 + i) .. \",\" end\n"
		"  total = total + #line\n"
		"end\n"
		"result = total"},
	{"array_fill_computed",
		"local n = 300000, a = [], b = array(n);\n"
		"for (local i = 0; i < n; i++) a.append((i * 7 + 3) % 1000);\n"
		"for (local i = 0; i < n; i++) b[i] = a[i] * a[i] - i;\n"
		"local s = 0; foreach (v in b) s += v; result <- s;",
		"local n, a, b = 300000, {}, {}\n"
		"for i = 1, n do a[#a + 1] = ((i - 1) * 7 + 3) % 1000 end\n"
		"for i = 1, n do b[i] = a[i] * a[i] - (i - 1) end\n"
		"local s = 0 for _, v in ipairs(b) do s = s + v end result = s"},
};

// The process's processor time, the clock lua5.4's os.clock reads, so a loaded machine
// does not count against one side only.
double cpu_seconds()
{
	timespec t{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
	return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs the program in a fresh machine; its processor seconds, and its result in result.
double run_squirrel(const program_t &p, long long &result)
{
	HSQUIRRELVM v = sq_open(1024);
	// The libraries register into the table on top of the stack, so the root table is pushed first
	// and popped afterwards. The string library supplies the format() that string_building calls.
	sq_pushroottable(v);
	sqstd_register_mathlib(v);
	sqstd_register_stringlib(v);
	sq_pop(v, 1);
	// Compiling happens before the clock starts. Lua likewise parses its whole file before the
	// first line reads os.clock(), so neither time includes parsing. On failure result stays
	// unset, and the caller must look at the returned time first.
	if (SQ_FAILED(sq_compilebuffer(v, p.squirrel, SQInteger(std::strlen(p.squirrel)), p.name, SQFalse))) {
		sq_close(v);
		return -1;
	}
	// The compiled closure lies on the stack; the root table goes on top as its "this", the one
	// argument counted in the call.
	sq_pushroottable(v);
	const double t0 = cpu_seconds();
	// The shift is done in SQInteger because a plain int has no bit 60.
	const SQRESULT r = sq_call_restricted(v, 1, SQFalse, SQTrue, SQInteger(1) << 60);
	const double t1 = cpu_seconds();
	// Stays -1 if the call fails or the program left no result behind.
	result = -1;
	if (SQ_SUCCEEDED(r)) {
		sq_pushroottable(v);
		sq_pushstring(v, "result", -1);
		// The key is on top and the root table just below it, hence -2; on success the value takes
		// the key's place.
		if (SQ_SUCCEEDED(sq_get(v, -2))) {
			sq_getinteger(v, -1, &result);
		}
	}
	sq_close(v);
	return SQ_SUCCEEDED(r) ? t1 - t0 : -1;
}

// Runs the program in lua5.4; the seconds its own clock measured, and its result.
double run_lua(const program_t &p, long long &result)
{
	// A writable array, since mkstemp() replaces the six X in place with the name it chose.
	char path[] = "/tmp/velu_lua_bench_XXXXXX";
	const int fd = mkstemp(path);
	if (fd < 0) {
		return -1;
	}
	// Lua takes both clock readings itself, so starting the process and loading the file are not
	// counted.
	const std::string text =
		std::string("local t0 = os.clock()\n") + p.lua + "\nlocal t1 = os.clock()\nprint(result, t1 - t0)\n";
	// A short write counts as a failure, as a truncated program must not be run.
	const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
	close(fd);
	double seconds = -1;
	result = -1;
	if (written) {
		const std::string command = std::string("lua5.4 ") + path + " 2>/dev/null";
		// popen() starts a shell, so it can succeed even where lua5.4 is not installed. That case
		// shows up as empty output and fails the check below.
		if (FILE *pipe = popen(command.c_str(), "r")) {
			// print() puts a tab between the values and the space in the format matches it:
			// "196418", a tab and "0.03" give the result of fib(27) and 0.03 seconds. The result
			// must print as an integer, because from "5.0" the %lf would take ".0" as the time.
			if (std::fscanf(pipe, "%lld %lf", &result, &seconds) != 2) {
				seconds = -1;
			}
			pclose(pipe);
		}
	}
	// pclose() has waited for the interpreter by now, so the file is no longer needed.
	unlink(path);
	return seconds;
}

void BM_ScriptVsLua(benchmark::State &state)
{
	const program_t &p = programs[state.range(0)];
	state.SetLabel(p.name);
	// The best of the runs: the build machine is shared, and load only ever adds time.
	double sq_best = 1e30, lua_best = 1e30;
	for (auto _ : state) {
		long long sq_result, lua_result;
		const double sq = run_squirrel(p, sq_result);
		const double lua = run_lua(p, lua_result);
		// The times are tested before the results because a run that failed early leaves its
		// result unset.
		if (sq < 0 || lua < 0 || sq_result != lua_result) {
			state.SkipWithError(lua < 0 ? "lua5.4 did not run" : "the two programs disagree");
			// Leaves before the counters are set, which could otherwise be computed from the
			// starting value 1e30.
			return;
		}
		// The reported time is the engine's alone; Lua's appears just in the counters.
		state.SetIterationTime(sq);
		sq_best = std::min(sq_best, sq);
		lua_best = std::min(lua_best, lua);
	}
	state.counters["engine_ms"] = 1000 * sq_best;
	state.counters["lua_ms"] = 1000 * lua_best;
	// Above 1 the engine is the slower one: 30 ms against 20 ms gives 1.5.
	state.counters["ratio"] = sq_best / lua_best;
}

// DenseRange includes its upper end, hence the - 1: eleven programs give the indices 0 to 10. The
// iteration count is fixed, so the best is taken from five runs of each program.
BENCHMARK(BM_ScriptVsLua)->DenseRange(0, int(std::size(programs)) - 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
