// Scripts whose compiled code only shows its faults when it runs.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "squirrel/sq_extensions.h"
#include "squirrel/squirrel.h"

namespace {

std::string output;

void print_to_output(HSQUIRRELVM, const SQChar *format, ...)
{
	char buf[1024];
	va_list vl;
	va_start(vl, format);
	std::vsnprintf(buf, sizeof(buf), format, vl);
	va_end(vl);
	output += buf;
}

// What the script prints, or the error that stopped it.
std::string run(const std::string &script)
{
	output.clear();
	HSQUIRRELVM v = sq_open(1024);
	sq_setprintfunc(v, print_to_output, print_to_output);
	std::string result;
	if (sq_compilebuffer(v, script.c_str(), SQInteger(script.size()), "run.nut", SQFalse) < 0) {
		result = "compile error";
	}
	else {
		sq_pushroottable(v);
		if (sq_call_restricted(v, 1, SQFalse, SQTrue, 1000000) < 0) {
			const SQChar *error = "?";
			sq_getlasterror(v);
			sq_getstring(v, -1, &error);
			result = std::string("run-time error: ") + error;
		}
		else {
			result = output;
		}
	}
	sq_close(v);
	return result;
}

} // namespace

TEST(SqCompilerRun, CompiledCodeComputesWhatTheScriptSays)
{
	const struct {
		const char *script;
		const char *printed;
	} cases[] = {
	    // The second initialiser reads the first local, which keeps its own value.
	    {"local a = 1, b = a; print(a + \",\" + b)", "1,1"},
	    // A break from an inner block closes the loop's captured locals before the slot is reused.
	    {"local t = {}\n"
	     "while (true) { local x = 5; t.f <- @() x; if (x) { break } }\n"
	     "local z = 99\n"
	     "print(t.f())",
	        "5"},
	    {"local t = {}\n"
	     "for (local i = 0; i < 3; i += 1) { t.f <- @() i; if (i == 1) { break } }\n"
	     "local z = 99\n"
	     "print(t.f())",
	        "1"},
	    // A failed case test reaches the default part's return.
	    {"function sw(v) { switch (v) { case 1: local y = 1; local g = @() y; default: return } return 1 }\n"
	     "print(sw(2) == null)",
	        "true"},
	    // A call whose value a comma expression drops is no tail call.
	    {"function one() { return 1 }\n"
	     "function tc(x) { return (one(), x) }\n"
	     "print(tc(7))",
	        "7"},
	    // A comparison in a comma expression does not decide the condition.
	    {"local c = true; if (1 > 2, c) print(\"taken\")", "taken"},
	    // The third clause of for runs as it was written.
	    {"for (local i = 0, j = 0; i < 3; i += 1, j = i) print(i + \":\" + j + \" \")", "0:0 1:1 2:2 "},
	    {"local s = 0; foreach (i, v in [5, 6, 7]) { if (i == 1) continue; s += v } print(s)", "12"},
	    {"local n = 0; do { n++ } while (n < 5); print(n)", "5"},
	    {"local t = { a = 1 }; t.a += 2; t.a++; ++t.a; print(t.a + \" \" + (t.a-- + 0) + \" \" + t.a)", "5 5 4"},
	    {"enum E { A, B = 10, C }; const K = -5; print(E.A + E.B + E.C + K)", "6"},
	    {"local x = 3; local f = function(y = x * 2) { return y }; x = 10; print(f() + \" \" + f(1))", "6 1"},
	    {"local r = \"\"; try { throw \"boom\" } catch (e) { r = e } print(r)", "boom"},
	    {"local v = 1; local inc = function() { v += 1; return v }; inc(); print(inc() + \" \" + v)", "3 3"},
	    {"print((1 || x) + \" \" + (0 && x) + \" \" + (null ? 1 : 2))", "1 0 2"},
	};
	for (const auto &[script, printed] : cases) {
		EXPECT_EQ(run(script), printed) << script;
	}
}
