// Runs of instructions the interpreter executes in one step: the same results as one at a time,
// whatever the values' types, the budget left or the way the frames were entered.
#include <cstdint>
#include <cstring>
#include <string>

#include "sq_vm_fixture.h"

#include "squirrel/squirrel/sqclosure.h"
#include "squirrel/squirrel/sqfuncproto.h"
#include "squirrel/squirrel/sqvm.h"

namespace {

SQInteger native_wait(HSQUIRRELVM v)
{
	sq_pushinteger(v, 20);
	return sq_suspendvm(v);
}

void register_wait(HSQUIRRELVM v)
{
	sq_pushroottable(v);
	sq_pushstring(v, "wait", -1);
	sq_newclosure(v, native_wait, 0);
	sq_newslot(v, -3, SQFalse);
	sq_pop(v, 1);
}

// Loops of every shape, constant arithmetic and comparisons, calls with computed arguments.
const char *const mixed_work = "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }\n"
							   "local s = 0;\n"
							   "for (local i = 0; i < 6; i++) s += i % 4;\n"
							   "local n = 4;\n"
							   "for (local i = 0; i < n; ++i) s += i * 3;\n"
							   "for (local i = 5; i > 0; i--) s -= i / 2;\n"
							   "local j = 0; while (j < 3) j++;\n"
							   "local b = 6; for (local i = 0; i < 5; i++) b = (b << 3 ^ i) & 1023 | (b >>> 1) >> 1;\n"
							   "b = ~b;\n"
							   "local e = 0; foreach (i, x in [4, 5, 6]) e += i * x + \"ab\".len();\n"
							   "print(s + \" \" + j + \" \" + fib(6) + \" \" + b + \" \" + (b >>> 60 & 15) + \" \" + (b >> 4) + \" \" + e);";
const char *const mixed_work_output = "19 3 8 -735 15 -46 23";

// The bitwise operations as the language defines them on 64-bit integers.
SQInteger bitwise(const std::string &op, SQInteger a, SQInteger b)
{
	const unsigned count = unsigned(std::uint64_t(b) % 64);
	const std::uint64_t u = std::uint64_t(a);
	if (op == "&") {
		return SQInteger(u & std::uint64_t(b));
	}
	if (op == "|") {
		return SQInteger(u | std::uint64_t(b));
	}
	if (op == "^") {
		return SQInteger(u ^ std::uint64_t(b));
	}
	if (op == "<<") {
		return SQInteger(u << count);
	}
	if (op == ">>>") {
		return SQInteger(u >> count);
	}
	// Arithmetic: the sign's bit fills the vacated places.
	const std::uint64_t fill = a < 0 && count ? ~std::uint64_t(0) << (64 - count) : 0;
	return SQInteger((u >> count) | fill);
}

} // namespace

TEST_F(SqVmTest, FusedRunsGiveTheResultsOfSingleSteps)
{
	const sq_script_case_t cases[] = {
		// A constant and arithmetic on values that are no integers.
		{"local x = \"k\"; print(x + 1)", "k1"},
		{"local f = 2.5; print(f - 1)", "1.5"},
		{"local f = 2.5; print(f * 2)", "5"},
		{"local f = 7.0; print(f % 2)", "1"},
		{"local f = 7.0; print(f / 2)", "3.5"},
		{"local a = -7; print(a % 7 + \" \" + a % 4 + \" \" + a / 2 + \" \" + a * 3)", "0 -3 -3 -21"},
		{"local m = 9223372036854775807; print(m + 1)", "-9223372036854775808"},
		{"local m = 9223372036854775807; print(m * 2)", "-2"},
		{"local t = {}; print(t - 1)", "!arith op - on between 'table' and 'integer'"},
		// The result into another local than the constant's slot.
		{"local x = \"k\", f = 0.5, y = 0, z = 0; y = x + 1; z = f * 4; print(y + z)", "k12"},
		{"local x = 13, y = 0, z = 0; y = x % 4; z = x / -2; x = x ^ 6; print(y + \" \" + z + \" \" + x)", "1 -6 11"},
		// A constant's operation added to another value in the same step.
		{"local x = -16, s = 0; s += x >> 2; s += x >>> 60; s += x << 1; s += x ^ 5; s += x | 3; s += x & 12;\n"
		 "s += x / 3; s += x % 5; s += x - 1; s += x + 1; print(s)",
			"-83"},
		{"local x = 7, s = 10; print(((x - 2) + s) + \" \" + (s + (x * 3)) + \" \" + (s + (x % 7)))", "15 31 10"},
		{"local s = \"a\"; for (local i = 0; i < 3; i++) s += i * 2; local f = 0.5; f += 3 & 1; print(s + \" \" + f)",
			"a024 1.5"},
		{"local m = 9223372036854775807, s = 1; s += m * 1; print(s)", "-9223372036854775808"},
		{"local t = {}, x = 4; t += x % 3", "!arith op + on between 'table' and 'integer'"},
		{"local x = 4.5, s = 1; s += x % 3; print(s)", "2.5"},
		// Comparisons with a constant.
		{"local x = 1.5; if (x < 2) print(\"lt\")", "lt"},
		{"local x = 2; if (x >= 2) print(\"ge\"); if (x > 2) print(\"gt\"); if (x <= 2) print(\"le\")", "gele"},
		{"local s = \"a\"; if (s < 2) print(1)", "!comparison between 'a' and '2'"},
		// Loop steps: counters and bounds of other types, changed in the body, wrapping around.
		{"for (local i = 0; i < 3; i++) { print(i); if (i == 1) i = 1.5; }", "012.5"},
		{"for (local i = 0; i < 3; i++) { print(i); i = \"a\"; }", "0!comparison between 'a1' and '3'"},
		{"local n = 2.5; for (local i = 0; i < n; i++) print(i)", "012"},
		{"local n = 3; for (local i = 0; i < n; i++) { print(i); n = 1; }", "0"},
		{"for (local i = 0; i < 3; ++i) print(i)", "012"},
		{"local n = 3; for (local i = 0; i < n; ++i) print(i)", "012"},
		{"local n = 3; for (local i = 0; i <= n; i++) print(i)", "0123"},
		{"local z = 0; for (local i = 3; i > z; i--) print(i)", "321"},
		{"local z = 0; for (local i = 3; i >= z; i--) print(i)", "3210"},
		{"local c = 0; for (local i = 9223372036854775806; i > 0; i++) c++; print(c)", "2"},
		{"local i = 0; local j = 0; while (i < 3) j = i++; print(i + \" \" + j)", "3 2"},
		{"local i = 0.5; while (i < 3) i++; print(i)", "3.5"},
		// A choice's value, and a sum returned.
		{"function f(a) { return a ? a : \"none\"; } print(f(\"x\") + f(null))", "xnone"},
		{"function g(a, b) { return a + b; } print(g(\"p\", \"q\") + g(1, 2) + g(0.5, 1))", "pq31.5"},
		// An argument computed right before the call, of any callee.
		{"function h(x) { return x; } local y = 2.5; print(h(y - 1) + h(3 + 1))", "5.5"},
		{"local y = 5; print(y - 1)", "4"},
		{"class C { v = 0; constructor(x) { v = x; } } local y = 3; print(C(y + 1).v)", "4"},
		{"local y = 1; local t = {}; t.f <- function(x) { return x * 10; }; print(t.f(y + 1))", "20"},
		{"local y = 1; local z = null; z(y + 1)", "!attempt to call 'null'"},
		// A method by its name: tables, delegates, classes, a missing one.
		{"local t = {f = function() { return 7; }}; print(t.f())", "7"},
		{"local s = \"abc\"; print(s.len())", "3"},
		{"class C { function m() { return 5; } } print(C().m())", "5"},
		{"local t = {}; t.zz()", "!the index 'zz' does not exist"},
		{"local a = [3, 1, 2]; a.sort(); a.append(\"x\"); print(a.len() + \" \" + a[0] + a.top() + \"abc\".toupper())", "4 1xABC"},
		{"local s = \"abc\"; print(s.slice(1).len() + s.find(\"c\"))", "4"},
		{"local a = []; a.zz()", "!the index 'zz' does not exist"},
		{"local s = \"\"; s.zz()", "!the index 'zz' does not exist"},
		// Iteration over arrays that change meanwhile, hold weak references or are none.
		{"local a = [1, 2, 3]; foreach (i, x in a) { if (i == 0) a.pop(); print(i + \":\" + x + \" \"); }", "0:1 1:2 "},
		{"local a = [1]; foreach (x in a) { if (x < 4) a.append(x + 1); print(x); }", "1234"},
		{"foreach (x in []) print(x); print(\"e\")", "e"},
		{"foreach (i, x in [5, 6, 7]) { print(x); i = 5; x = null; }", "567"},
		{"local t = {}, u = {}; local a = [t.weakref(), u.weakref(), 1]; u = null; local z = [0, 0];\n"
		 "foreach (x in a) print(typeof x + \" \")",
			"table null integer "},
		{"function g() { yield 1; yield 2; } foreach (x in g()) print(x)", "12"},
		{"foreach (k, v in {a = 1}) print(k + v); foreach (i, c in \"ab\") print(i + c)", "a19799"},
		{"local n = 3; foreach (x in n) print(x)", "!cannot iterate integer"},
		// Bitwise operations, with a constant and without, on values that are no integers.
		{"local f = 1.5; print(f << 2)", "!bitwise op between 'float' and 'integer'"},
		{"local s = \"a\", k = 3; print(s & k)", "!bitwise op between 'string' and 'integer'"},
		{"local a = 3, n = null; print(a | n)", "!bitwise op between 'integer' and 'null'"},
		{"local a = 3; print(a ^ 1.0)", "!bitwise op between 'integer' and 'float'"},
		{"local t = {}; try { t = t >>> 1; } catch (e) print(e + \" \" + typeof t)",
			"bitwise op between 'table' and 'integer' table"},
		{"local b = true; print(b >> 1)", "!bitwise op between 'bool' and 'integer'"},
		{"local n = null; print(~n)", "!attempt to perform a bitwise op on a null"},
		{"local s = \"x\"; try { s = ~s; } catch (e) print(e + \" \" + s)", "attempt to perform a bitwise op on a string x"},
		{"local a = 12; a = ~a; print(a + \" \" + ~~a + \" \" + ~-1)", "-13 -13 0"},
	};
	for (const auto &[script, expected] : cases) {
		EXPECT_EQ(run(script), expected) << script;
	}
}

TEST_F(SqVmTest, BitwiseOperationsFollowTheirDefinitionInEveryForm)
{
	// Left values of every sign and width; right values that fit an instruction (so that the
	// constant is loaded with the operation) or not, shift counts of 64 and more, and negative ones.
	const char *const lefts[] = {"0", "1", "-1", "5", "-8", "0x123456789", "-0x7654321012345", "9223372036854775807",
		"(-9223372036854775807 - 1)"};
	const SQInteger left_values[] = {0, 1, -1, 5, -8, 0x123456789, -0x7654321012345, INT64_MAX, INT64_MIN};
	const SQInteger rights[] = {0, 1, 13, 63, 64, 65, 127, -1, -63, 0xFFFF, -65536, 0x7FFFFFFF, 0x1F0000000};
	const char *const ops[] = {"&", "|", "^", "<<", ">>", ">>>"};
	for (const char *op : ops) {
		for (size_t l = 0; l < std::size(lefts); l++) {
			// In slots, the constant written out, and the constant on the left.
			std::string script = "local a = " + std::string(lefts[l]) + ", b;\n";
			std::string expected;
			for (const SQInteger r : rights) {
				const std::string k = std::to_string(r);
				script += "b = " + k + "; print((a " + op + " b) + \" \" + (a " + op + " " + k + ") + \" \" + (" + k +
					" " + op + " a) + \",\");\n";
				expected += std::to_string(bitwise(op, left_values[l], r)) + " " +
					std::to_string(bitwise(op, left_values[l], r)) + " " + std::to_string(bitwise(op, r, left_values[l])) +
					",";
			}
			EXPECT_EQ(run(script), expected) << op << " " << lefts[l];
		}
	}
}

TEST_F(SqVmTest, FusedRunsStopWhereverTheBudgetEnds)
{
	// The whole program's count, then every allowance from 2 on (a resumption with 1 only makes up
	// for the overrun): each stop comes after exactly the allowance, and the interrupted
	// instruction is counted again when it runs.
	const SQInteger top = sq_gettop(v);
	ASSERT_EQ(run(mixed_work), mixed_work_output);
	const std::string src = mixed_work;
	ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src.data(), SQInteger(src.size()), "budget", SQFalse)));
	sq_pushroottable(v);
	v->AddOps(SQInteger(1) << 20);
	SQInteger before = v->OpsTotal();
	ASSERT_EQ(sq_call_restricted(v, 1, SQFalse, SQTrue, 0), SQ_OK);
	const SQInteger total = v->OpsTotal() - before;
	sq_settop(v, top);
	ASSERT_GT(total, 100);
	for (SQInteger allowance = 2; allowance <= 40; allowance++) {
		sq_test_out().clear();
		ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src.data(), SQInteger(src.size()), "budget", SQFalse)));
		sq_pushroottable(v);
		v->AddOps(0 - v->_ops_remaining);
		before = v->OpsTotal();
		ASSERT_EQ(sq_call_restricted(v, 1, SQFalse, SQFalse, allowance), SQ_OK);
		SQInteger stops = 0;
		while (sq_getvmstate(v) == SQ_VMSTATE_SUSPENDED && stops <= total) {
			EXPECT_EQ(v->_ops_remaining, -1) << allowance;
			stops++;
			const SQInteger at = v->OpsTotal();
			ASSERT_EQ(sq_resumevm(v, SQFalse, allowance), SQ_OK);
			if (sq_getvmstate(v) == SQ_VMSTATE_SUSPENDED) {
				EXPECT_EQ(v->OpsTotal() - at, allowance) << allowance;
			}
		}
		EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_IDLE) << allowance;
		EXPECT_EQ(v->OpsTotal() - before, total + stops) << allowance;
		EXPECT_EQ(sq_test_out(), mixed_work_output) << allowance;
		sq_settop(v, top);

		// Strict: the instruction after the allowance fails.
		if (allowance < total) {
			v->AddOps(0 - v->_ops_remaining);
			before = v->OpsTotal();
			EXPECT_EQ(run(src, allowance), "!script took too long: remain = -1 grac = 500") << allowance;
			EXPECT_EQ(v->OpsTotal() - before, allowance + 1) << allowance;
		}
	}
}

TEST_F(SqVmTest, FusedCallsReturnIntoEveryKindOfFrame)
{
	register_wait(v);
	const sq_script_case_t cases[] = {
		// A generator's body calls and is resumed in between.
		{"function f(x) { return x + 1; } function g() { yield f(1); yield f(2) * 10; }\n"
		 "local x = g(); print(resume x); print(resume x)",
			"230"},
		// Tail calls, defaults, variable arguments and outers beside the plain calls.
		{"function t(n, a = 0) { if (n == 0) return a; return t(n - 1, a + n); } print(t(100))", "5050"},
		{"function v(...) { return vargv.len(); } function p(n) { return v(n, n - 1) + v(); } print(p(3))", "2"},
		{"local k = 5; function o(n) { return n < 1 ? k : o(n - 1) + 1; } print(o(3))", "8"},
		{"function d(n) { if (n == 0) throw \"deep\"; return d(n - 1) + 1; } try { d(50) } catch (e) print(e)",
			"deep"},
		// A callee dropping every other reference to its own closure, as an expression and as a statement.
		{"function f(n) { if (n == 0) { ::f = null; return 10; } return f(n - 1) + 1; } print(f(3))", "13"},
		{"function s(n) { if (n == 0) { ::s = null; print(\"gone\"); return; } s(n - 1); } s(2); print(::s == null)",
			"gonetrue"},
		{"local t = {m = function(n) { delete this.m; return n; }}; print(t.m(4) + \" \" + (\"m\" in t))", "4 false"},
		// Deep enough that the stack and the frames grow during calls.
		{"function r(n) { return n == 0 ? 0 : 1 + r(n - 1); } print(r(5000))", "5000"},
	};
	for (const auto &[script, expected] : cases) {
		EXPECT_EQ(run(script), expected) << script;
	}

	// A machine suspended inside a callee, resumed later, returns through the callers' frames.
	const SQInteger top = sq_gettop(v);
	const char *src = "function inner(n) { return wait() + n; } function outer(n) { return inner(n - 1) * 2; }\n"
					  "print(outer(3) + outer(4));";
	ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src, SQInteger(std::strlen(src)), "wait", SQFalse)));
	sq_pushroottable(v);
	sq_test_out().clear();
	ASSERT_EQ(sq_call_restricted(v, 1, SQFalse, SQFalse, 100000), SQ_OK);
	for (int round = 0; round < 2; round++) {
		ASSERT_EQ(sq_getvmstate(v), SQ_VMSTATE_SUSPENDED) << round;
		sq_pushinteger(v, 10 * (round + 1));
		sq_setwakeupretvalue(v);
		ASSERT_EQ(sq_resumevm(v, SQFalse, 100000), SQ_OK);
	}
	EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_IDLE);
	EXPECT_EQ(sq_test_out(), "70"); // (10 + 2) * 2 + (20 + 3) * 2
	sq_settop(v, top);
}

TEST_F(SqVmTest, CodesAboveTheInstructionSetAreSkipped)
{
	// The interpreter's own codes for fused runs mean nothing in a function's code.
	const char *src = "local a = 1; a = 2; print(a);";
	for (unsigned op = SQOP_COUNT; op < 256; op++) {
		const SQInteger top = sq_gettop(v);
		ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src, SQInteger(std::strlen(src)), "ops", SQFalse)));
		HSQOBJECT o;
		sq_getstackobj(v, -1, &o);
		SQFunctionProto *f = _closure(o)->_function;
		bool patched = false;
		for (SQInteger i = 0; i < f->_ninstructions && !patched; i++) {
			if (f->_instructions[i].op == SQOP_LOADINT && f->_instructions[i].W == 2) {
				f->_instructions[i].op = (unsigned char)op;
				patched = true;
			}
		}
		ASSERT_TRUE(patched);
		sq_pushroottable(v);
		sq_test_out().clear();
		EXPECT_EQ(sq_call_restricted(v, 1, SQFalse, SQTrue, 1000), SQ_OK) << op;
		EXPECT_EQ(sq_test_out(), "1") << op;
		sq_settop(v, top);
	}
}

TEST_F(SqVmTest, BitwiseCodesOutsideTheSetFailInEveryForm)
{
	// A damaged stream can hold any code in a BITOP: with a constant, with two slots, before an ADD.
	const char *const sources[] = {"local a = 6; print(a & 3);", "local a = 6, b = 3; print(a & b);",
		"local a = 6, s = 1; s += a & 3; print(s);"};
	for (const char *src : sources) {
		for (const unsigned code : {1u, 7u, 200u}) {
			const SQInteger top = sq_gettop(v);
			ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src, SQInteger(std::strlen(src)), "bits", SQFalse)));
			HSQOBJECT o;
			sq_getstackobj(v, -1, &o);
			SQFunctionProto *f = _closure(o)->_function;
			bool patched = false;
			for (SQInteger i = 0; i < f->_ninstructions; i++) {
				if (f->_instructions[i].op == SQOP_BITOP) {
					f->_instructions[i].C = (unsigned char)code;
					patched = true;
				}
			}
			ASSERT_TRUE(patched) << src;
			sq_pushroottable(v);
			sq_test_out().clear();
			EXPECT_EQ(sq_call_restricted(v, 1, SQFalse, SQTrue, 1000), SQ_ERROR) << src << " " << code;
			EXPECT_EQ(last_error(), "internal vm error bitwise op failed") << src << " " << code;
			EXPECT_EQ(sq_test_out(), "") << src << " " << code;
			sq_settop(v, top);
		}
	}
}
