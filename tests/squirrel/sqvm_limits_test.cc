// What a script may make the engine hold, and numbers converted where the engine needs an integer.
#include <cstdint>
#include <cstring>
#include <string>

#include "sq_lib_fixture.h"

#include "dataobj/environment.h"

#include "squirrel/squirrel/sqmem.h"
#include "squirrel/squirrel/sqobject.h"

namespace {

constexpr SQInteger MiB = SQInteger(1) << 20;

const char *const OUT_OF_MEMORY = "!out of memory: the limit of the scripts is 16777216 bytes";

class SqMemoryTest : public SqLibTest {
protected:
	void SetUp() override
	{
		SqLibTest::SetUp();
		sq_setmemorylimit(v, 16 * MiB);
	}
};

} // namespace

TEST(SqMemory, EveryByteTheEngineTakesItGivesBack)
{
	const SQInteger before = sq_vm_bytes_in_use();
	HSQUIRRELVM v = sq_open(1024);
	EXPECT_GT(sq_vm_bytes_in_use(), before);
	EXPECT_EQ(sq_getmemorylimit(v), SQ_DEFAULT_MEMORY_LIMIT);
	const char *script =
	    "local s = \"\"; local t = {}; local a = [];"
	    "for (local i = 0; i < 3000; i++) { s += i; t[s.slice(0, i % 50)] <- [i, i * 0.5]; a.push(t); }"
	    "a.resize(10); a.resize(20000, 1); class C { x = null; constructor() { x = [1, 2]; } }"
	    "local g = (function() { for (local i = 0; i < 3; i++) yield C(); })(); foreach (c in g) a.push(c);"
	    "local th = newthread(function(x) { return x + \"!\"; }); th.call(\"a\"); a.push(clone t);";
	ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, script, SQInteger(std::strlen(script)), "memory", SQFalse)));
	sq_pushroottable(v);
	if (SQ_FAILED(sq_call_restricted(v, 1, SQFalse, SQTrue, SQInteger(1) << 40))) {
		const SQChar *err = "";
		sq_getlasterror(v);
		sq_tostring(v, -1);
		sq_getstring(v, -1, &err);
		ADD_FAILURE() << err;
	}
	sq_close(v);
	EXPECT_EQ(sq_vm_bytes_in_use(), before);
}

namespace {

HSQUIRRELVM other_instance = nullptr;

/// A host call that keeps an array in another instance while the calling one runs.
SQInteger keep_array_in_other(HSQUIRRELVM)
{
	sq_pushroottable(other_instance);
	sq_pushstring(other_instance, "kept", -1);
	sq_newarray(other_instance, 1000);
	sq_newslot(other_instance, -3, SQFalse);
	sq_pop(other_instance, 1);
	return 0;
}

} // namespace

TEST(SqMemory, ValuesThatAHostCallMadeInAnotherInstanceOutliveTheCallingOne)
{
	const SQInteger before = sq_vm_bytes_in_use();
	HSQUIRRELVM caller = sq_open(1024);
	other_instance = sq_open(1024);
	sq_pushroottable(caller);
	sq_pushstring(caller, "keep", -1);
	sq_newclosure(caller, keep_array_in_other, 0);
	sq_newslot(caller, -3, SQFalse);
	sq_pop(caller, 1);
	const char *script = "keep()";
	ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(caller, script, SQInteger(std::strlen(script)), "keep", SQFalse)));
	sq_pushroottable(caller);
	ASSERT_TRUE(SQ_SUCCEEDED(sq_call_restricted(caller, 1, SQFalse, SQTrue, 1000)));
	sq_close(caller);
	// The array, charged to the closed instance, is given back with the one that holds it.
	sq_close(other_instance);
	other_instance = nullptr;
	EXPECT_EQ(sq_vm_bytes_in_use(), before);
}

TEST_F(SqMemoryTest, ScriptsGoingPastTheLimitFailAndTheMachineGoesOn)
{
	const sq_script_case_t cases[] = {
	    {"array(9 + 203685807)", OUT_OF_MEMORY},
	    {"local a = array(100000); print(\"made\"); a.resize(20000000)", OUT_OF_MEMORY},
	    {"local s = \"x\"; while (true) s = s + s", OUT_OF_MEMORY},
	    {"local s = \"x\"; while (true) s += s", OUT_OF_MEMORY},
	    {"local s = \"x\"; while (true) s = format(\"%s%s\", s, s)", OUT_OF_MEMORY},
	    {"local a = [1]; while (true) a.extend(a)", OUT_OF_MEMORY},
	    {"local a = array(100000); local all = []; while (true) all.push(clone a)", OUT_OF_MEMORY},
	    {"local t = {}; for (local i = 0; i < 100000; i++) t[i] <- i; local all = []; while (true) all.append(clone t)",
	        OUT_OF_MEMORY},
	    // Inside the limit nothing changes.
	    {"local a = array(100000, 0); local s = \"x\"; for (local i = 0; i < 20; i++) s += s; print(a.len() + s.len())",
	        "1148576"},
	};
	for (const auto &[script, expected] : cases) {
		const std::string out = run(script);
		EXPECT_EQ(out.substr(out.find('!') == std::string::npos ? 0 : out.find('!')), expected) << script;
		// A call starts only while the engine holds less than the limit: the failed script kept nothing.
		EXPECT_EQ(run("print(\"still\")"), "still") << script;
	}
}

TEST_F(SqMemoryTest, GrowthOneInstructionAtATimeStopsWhereTheRunWouldSuspend)
{
	const char *script = "local t = {}; for (local i = 0; ; i++) t[i] <- i";
	ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, script, SQInteger(std::strlen(script)), "growth", SQFalse)));
	sq_pushroottable(v);
	SQRESULT r = sq_call_restricted(v, 1, SQFalse, SQFalse, 100000);
	int rounds = 0;
	while (SQ_SUCCEEDED(r) && sq_getvmstate(v) == SQ_VMSTATE_SUSPENDED && rounds < 1000) {
		r = sq_resumevm(v, SQFalse, 100000);
		rounds++;
	}
	EXPECT_TRUE(SQ_FAILED(r));
	EXPECT_GT(rounds, 1);
	EXPECT_EQ("!" + last_error(), OUT_OF_MEMORY);
}

TEST_F(SqMemoryTest, GrowthWithoutNativesStopsInOneStrictCall)
{
	const sq_script_case_t cases[] = {
	    {"local t = {}; for (local i = 0; ; i++) t[i] <- i", OUT_OF_MEMORY},
	    {"local t = {}; for (local i = 0; ; i++) t[\"k\" + i] <- i", OUT_OF_MEMORY},
	    {"local a = array(100000); local s = \"\"; for (local i = 0; i < 100; i++) s += \"0123456789\"; "
	     "for (local i = 0; ; i++) a[i % 100000] = s + i",
	        OUT_OF_MEMORY},
	};
	for (const auto &[script, expected] : cases) {
		EXPECT_EQ(run(script), expected) << script;
	}
}

// Chains of small objects and deep recursion take a little at a time, outside every native function and every
// growing table: each new object and each frame meets the limits, and the machine goes on afterwards.
TEST_F(SqMemoryTest, ChainsOfObjectsAndDeepRecursionStopAtTheLimits)
{
	const char *const STACK_OVERFLOW = "!stack overflow: more than 32768 nested calls";
	std::string fat_locals;
	for (int i = 0; i < 40; i++) {
		fat_locals += "local a" + std::to_string(i) + " = n; ";
	}
	const std::string fat = "function f(n) { " + fat_locals + "return 1 + f(n + 1) } f(0)";
	const sq_script_case_t cases[] = {
	    {"local a = null; while (true) a = [a]", OUT_OF_MEMORY},
	    {"local a = null; while (true) a = {n = a}", OUT_OF_MEMORY},
	    {"local a = null; while (true) { local b = a; a = function() { return b } }", OUT_OF_MEMORY},
	    {"class C { n = null; constructor(x) { n = x } } local a = null; while (true) a = C(a)", OUT_OF_MEMORY},
	    {"function g(p) { yield p } local a = null; while (true) a = g(a)", OUT_OF_MEMORY},
	    {"function f(...) { return vargv } local a = null; while (true) a = f(a)", OUT_OF_MEMORY},
	    {"local C = class {}; for (local i = 0; ; i++) C[i] <- i", OUT_OF_MEMORY},
	    // Small frames meet the bound of nested calls, large ones the memory limit.
	    {"function f(n) { return 1 + f(n + 1) } f(0)", STACK_OVERFLOW},
	    {"function g(n) { yield f(n) } function f(n) { return resume g(n + 1) } f(0)", STACK_OVERFLOW},
	    {fat.c_str(), OUT_OF_MEMORY},
	    // Inside the limits nothing changes; calls in tail position do not nest.
	    {"function f(n) { return n == 0 ? 0 : 1 + f(n - 1) } print(f(30000))", "30000"},
	    {"function f(n, sum) { if (n == 0) return sum; return f(n - 1, sum + 1) } print(f(100000, 0))", "100000"},
	    {"local a = null; for (local i = 0; i < 20000; i++) a = [a, {i = i}]; print(a[1].i)", "19999"},
	};
	const SQInteger idle = sq_getmemoryinuse(v);
	for (const auto &[script, expected] : cases) {
		EXPECT_EQ(run(script), expected) << script;
		// What the failed script made is gone, and so is the stack its recursion grew.
		EXPECT_EQ(run("print(\"still\")"), "still") << script;
		EXPECT_LT(sq_getmemoryinuse(v), idle + MiB) << script;
	}
}

TEST_F(SqMemoryTest, ACallStartingPastTheLimitDoesNotRun)
{
	EXPECT_EQ(run("::keep <- array(200000, 1); print(\"kept\")"), "kept");
	sq_setmemorylimit(v, 2 * MiB);
	EXPECT_EQ(run("print(\"ran\")"), "!out of memory: the limit of the scripts is 2097152 bytes");
	sq_setmemorylimit(v, 16 * MiB);
	EXPECT_EQ(run("::keep = null; print(\"ran\")"), "ran");
	sq_setmemorylimit(v, 2 * MiB);
	EXPECT_EQ(run("print(\"ran\")"), "ran");
}

TEST_F(SqMemoryTest, TheHostSetsTheLimit)
{
	const char *script = "local s = \"x\"; for (local i = 0; i < 25; i++) s += s; print(s.len())";
	EXPECT_EQ(run(script), OUT_OF_MEMORY);
	sq_setmemorylimit(v, 256 * MiB);
	EXPECT_EQ(run(script), "33554432");
	sq_setmemorylimit(v, 1);
	EXPECT_EQ(run("print(1)"), "!out of memory: the limit of the scripts is 1 bytes");
}

// Inside a metamethod the stack cannot grow. Frames of every size at every depth there, up to where they no longer
// fit, fail with the metamethod's stack error, and a caller filling in default values writes only slots that exist.
TEST_F(SqLibTest, FramesThatDoNotFitInAMetamethodFailCleanly)
{
	struct case_t {
		const char *name;
		const char *callee; // a function of a large frame that the frames of growing size call with no argument
	};
	const case_t cases[] = {
	    {"locals",
	        "function f() { local a0 = 0, a1, a2, a3, a4, a5, a6, a7, a8, a9, b0, b1, b2, b3, b4, b5, b6, b7, b8, "
	        "b9, c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, d0, d1, d2, d3, d4, d5, d6, d7, d8, d9, e0, e1, e2, e3, e4, "
	        "e5, e6, e7, e8, e9, g0, g1, g2, g3, g4, g5, g6, g7, g8, g9 = 59; return g9; }"},
	    {"defaults",
	        "function f(a0 = 0, a1 = 1, a2 = 2, a3 = 3, a4 = 4, a5 = 5, a6 = 6, a7 = 7, a8 = 8, a9 = 9, "
	        "b0 = 0, b1 = 1, b2 = 2, b3 = 3, b4 = 4, b5 = 5, b6 = 6, b7 = 7, b8 = 8, b9 = 9, "
	        "c0 = 0, c1 = 1, c2 = 2, c3 = 3, c4 = 4, c5 = 5, c6 = 6, c7 = 7, c8 = 8, c9 = 9, "
	        "d0 = 0, d1 = 1, d2 = 2, d3 = 3, d4 = 4, d5 = 5, d6 = 6, d7 = 7, d8 = 8, d9 = 9, "
	        "e0 = 0, e1 = 1, e2 = 2, e3 = 3, e4 = 4, e5 = 5, e6 = 6, e7 = 7, e8 = 8, e9 = 9, "
	        "g0 = 0, g1 = 1, g2 = 2, g3 = 3, g4 = 4, g5 = 5, g6 = 6, g7 = 7, g8 = 8, g9 = 59) { return g9; }"},
	};
	// Frames of 1 to 12 locals, each calling f from its last slot, below recursions of every depth.
	std::string frames = "::gs <- [];\n";
	std::string locals;
	for (int k = 0; k < 12; k++) {
		locals += "local l" + std::to_string(k) + " = " + std::to_string(k) + "; ";
		frames += "::gs.append(function() { " + locals + "return ::f(); });\n";
	}
	frames +=
	    "function r(n, g) { if (n == 0) return g(); return 1 + ::r(n - 1, g); }\n"
	    "class A { function _get(k) { local ok = 0, fails = 0; for (local n = 0; n < 300; n++) foreach (g in ::gs) "
	    "{ try { ok += ::r(n, g) - n == 59 ? 1 : 0; } catch (e) { fails += e == \"stack overflow, cannot resize "
	    "stack while in  a metamethod\" ? 1 : 1000000; } } return (ok > 0) + \" \" + (fails > 0 && fails < 1000000); } "
	    "}\n"
	    "print(A().x)";
	for (const auto &[name, callee] : cases) {
		SCOPED_TRACE(name);
		EXPECT_EQ(run(std::string(callee) + "\n" + frames), "true true");
		EXPECT_EQ(run("print(::r(3, ::gs[11]))"), "62");
	}
}

// The game's configuration starts from the engine's own default.
static_assert(SQInteger(env_t::DEFAULT_SCRIPT_MEMORY_LIMIT) << 20 == SQ_DEFAULT_MEMORY_LIMIT);

// Constant evaluation refuses undefined behaviour: these compile only if the conversion has none.
static_assert(sq_float_to_integer(1e30f) == INT64_MIN);
static_assert(sq_float_to_integer(-1e30f) == INT64_MIN);
static_assert(sq_float_to_integer(9.2233720368547758e18f) == INT64_MIN);
static_assert(sq_float_to_integer(-9.2233720368547758e18f) == INT64_MIN);
static_assert(sq_float_to_integer(__builtin_inff()) == INT64_MIN);
static_assert(sq_float_to_integer(__builtin_nanf("")) == INT64_MIN);
static_assert(sq_float_to_integer(-2.75f) == -2 && sq_float_to_integer(2.75f) == 2);
static_assert(sq_float_to_integer(9.2233715e18f) == 9223371487098961920LL);

// Where an integer is wanted, a float out of the integer range becomes the smallest integer, as it does on the
// processors the game runs on, but without undefined behaviour.
TEST_F(SqLibTest, FloatsBecomeIntegersWithinTheirRange)
{
	const sq_script_case_t cases[] = {
	    {"print(format(\"%d\", 1e300))", "-9223372036854775808"},
	    {"print(format(\"%d\", -1e300))", "-9223372036854775808"},
	    {"print(format(\"%d\", 2.5) + \" \" + format(\"%d\", -2.5))", "2 -2"},
	    {"print((1e19).tointeger() + \" \" + (-1e19).tointeger())", "-9223372036854775808 -9223372036854775808"},
	    {"print((1e18).tointeger())", "999999984306749440"},
	    {"local inf = 1e300 * 1e300; print(inf.tointeger() + \" \" + (inf - inf).tointeger())",
	        "-9223372036854775808 -9223372036854775808"},
	    {"print(\"abc\".slice(1e30 - 1e30, 1.9))", "a"},
	    {"local a = [1, 2]; print(a[1e300])", "!the index 'inf' does not exist"},
	};
	for (const auto &[script, expected] : cases) {
		EXPECT_EQ(run(script), expected) << script;
	}
}
