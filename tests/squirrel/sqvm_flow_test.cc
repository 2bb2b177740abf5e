/*
 * Runs small scripts and compares what they print with an exact text. The tables of exception,
 * generator and loop cases feed one parameterised body, which passes each script to run() and
 * checks output and error as a single string. The remaining tests generate their source, declaring
 * as many locals as it takes to push a result or a yielded value into a chosen slot of the frame.
 * What those scripts print shows both that value and whether another variable kept its own.
 */
#include <string>

#include "sq_vm_fixture.h"

class SqFlow : public SqVmTest, public ::testing::WithParamInterface<sq_script_case_t> {};

TEST_P(SqFlow, PrintsExactly)
{
	// An error follows whatever was printed before it, marked with "!". A generator that prints 1
	// and is then resumed once too often gives "1!resuming dead generator".
	EXPECT_EQ(run(GetParam().script), GetParam().expected);
}

// A thrown string is reported as it is, any other value in parentheses, as in "!(5)". The
// `continue` case leaves a try block early on each pass with i == 1, and the loop must still go on
// to print 2. The sum 4950 is 0 + 1 + ... + 99, so each of the hundred throws has to reach its own
// catch.
INSTANTIATE_TEST_SUITE_P(Exceptions, SqFlow,
	::testing::Values(sq_script_case_t{"try { throw 5 } catch (e) { print(e + 1) }", "6"},
		sq_script_case_t{"throw 5", "!(5)"},
		sq_script_case_t{"function f() { throw \"x\" } try { f() } catch (e) { print(\"caught \" + e) }", "caught x"},
		sq_script_case_t{"try { try { throw 1 } catch (e) { throw e + 1 } } catch (e) { print(e) }", "2"},
		sq_script_case_t{"for (local i = 0; i < 3; i++) { try { if (i == 1) continue; print(i) } catch (e) {} }", "02"},
		sq_script_case_t{"local t = {}; try { t.x } catch (e) { print(e) }", "the index 'x' does not exist"},
		sq_script_case_t{"try { local a = null; a() } catch (e) { print(e) }", "attempt to call 'null'"},
		sq_script_case_t{"local s = 0; for (local i = 0; i < 100; i++) { try { throw i } catch (e) { s += e } } print(s)",
			"4950"},
		sq_script_case_t{"print(compilestring(\"return 1 +\", \"src\"))",
			"!expression expected"}));

// In the case that expects "11", the closure captured `a` while it was 1. The yield moves the
// frame away, so the later `a = 2` does not reach the closure and both calls print 1. In the dead
// generator case the first resume yields 1, the second runs off the end, and only the third fails.
INSTANTIATE_TEST_SUITE_P(Generators, SqFlow,
	::testing::Values(
		sq_script_case_t{"function g() { yield 10; yield 20; yield 30; } foreach (i, v in g()) print(i + \":\" + v + \" \")",
			"0:10 1:20 2:30 "},
		sq_script_case_t{"function g() { yield 1; } local x = g(); print(resume x); resume x; resume x",
			"1!resuming dead generator"},
		sq_script_case_t{"local x; function g() { resume x; yield 1; } x = g(); resume x", "!resuming active generator"},
		sq_script_case_t{"function g() { try { yield 1; throw \"in\"; } catch (e) { yield e } } local x = g(); "
						 "print(resume x); print(resume x)",
			"1in"},
		sq_script_case_t{"function g(n) { for (local i = 0; i < n; i++) yield i * i; } local s = 0; foreach (v in g(5)) s += v; print(s)",
			"30"},
		sq_script_case_t{"local n = 1; resume n", "!trying to resume a 'integer',only genenerator can be resumed"},
		sq_script_case_t{"function g() { local a = 1; yield function() { return a; }; a = 2; yield 0; } local x = g(); "
						 "local f = resume x; print(f()); resume x; print(f())",
			"11"},
		// A dead generator keeps no closure alive, also not that of the frame it saved at its last yield.
		sq_script_case_t{"function mk() { local f = function() { yield 1; }; local g = f(); resume g; resume g; "
						 "return [g, f.weakref()]; } local r = mk(); print(r[0].getstatus() + \" \" + (r[1] == null))",
			"dead true"},
		// The running frame keeps its generator alive when the script drops every other reference.
		sq_script_case_t{"local g; g = (function() { g = null; yield 1; yield 2; })(); print(resume g)", "1"},
		sq_script_case_t{"local g; g = (function() { g = null; collectgarbage(); return 5; yield 0; })(); print(resume g)", "5"},
		sq_script_case_t{"local t = {g = null}; t.g = (function() { t.g = null; try { throw 3; } catch (e) { yield e; } })(); "
						 "print(resume t.g)",
			"3"},
		sq_script_case_t{"local g; g = (function() { g = null; throw \"out\"; yield 0; })(); try { resume g; } catch (e) { print(e); }",
			"out"},
		// A thread dropped while suspended inside a generator lets go of it (the fixture checks that all is freed).
		sq_script_case_t{"local th = newthread(function() { local g = (function() { suspend(1); yield 2; })(); "
						 "return resume g; }); print(th.call()); th = null;",
			"1"},
		sq_script_case_t{"local th = newthread(function() { local g = (function() { suspend(1); yield 2; })(); "
						 "return resume g; }); print(th.call()); print(th.wakeup());",
			"12"}));

// Iterating a string gives character codes, so "ab" prints 0, 97, 1, 98 run together. The sum of
// 12 is 1 + 2 + 4 + 5, with 3 skipped. f(10000) returns its call directly, a tail call that needs
// no new frame, while f(2000) still has to add 1 after each call and so really nests.
INSTANTIATE_TEST_SUITE_P(Loops, SqFlow,
	::testing::Values(sq_script_case_t{"local s = 0; for (local i = 0; i < 10; i++) s += i; print(s)", "45"},
		sq_script_case_t{"local s = 0; local i = 0; while (i < 5) { i++; if (i == 3) continue; s += i } print(s)", "12"},
		sq_script_case_t{"local i = 0; do { i++ } while (i < 3); print(i)", "3"},
		sq_script_case_t{"foreach (i, c in \"ab\") print(i + \"\" + c)", "097198"},
		sq_script_case_t{"local a = [3, 4]; foreach (i, v in a) print(i + \"=\" + v + \" \")", "0=3 1=4 "},
		sq_script_case_t{"local n = 5; foreach (v in n) print(v)", "!cannot iterate integer"},
		sq_script_case_t{"switch (2) { case 1: print(1); case 2: print(2); case 3: print(3); break; default: print(0) }",
			"23"},
		sq_script_case_t{"function f(n) { if (n == 0) return 0; return f(n - 1) } print(f(10000))", "0"},
		sq_script_case_t{"function f(n) { return n == 0 ? 0 : 1 + f(n - 1) } print(f(2000))", "2000"}));

// A frame may use every slot up to 255: a call's result lands in its slot wherever that lies.
TEST_F(SqVmTest, CallResultsLandInEverySlotOfTheFrame)
{
	// Each call yields its result by another route: a script function, a native method, a
	// constructor, a _call metamethod and a library function.
	const struct {
		const char *call;
		const char *expected;
	} calls[] = {
	    {"g(40) + 2", "42"},
	    {"\"abcd\".len()", "4"},
	    {"C(42).x", "42"},
	    {"t(42)", "42"},
	    {"::type(r0)", "integer"},
	};
	// Slot 0 holds `this`, so n locals fill slots 1 to n and r takes the next one. The counts 126,
	// 127 and 128 put r in slots 127, 128 and 129. With 250 locals, slots 251 to 255 are left for
	// r and the temporaries of the call and the print.
	for (const int locals : {0, 126, 127, 128, 200, 250}) {
		std::string src = "function g(n) { return n; }\n"
		                  "class C { x = 0; constructor(n) { x = n; } }\n"
		                  "local t = {}.setdelegate({ _call = function(self, n) { return n; } });\n"
		                  "function f() {\n";
		for (int i = 0; i < locals; i++) {
			src += "local r" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
		}
		// Every body prints r0, so it must exist even when no locals are asked for.
		if (locals == 0) {
			src += "local r0 = 0;\n";
		}
		for (const auto &[call, expected] : calls) {
			const std::string body = src + "local r = " + call + ";\nprint(r + \" \" + r0); }\nf();";
			// The trailing 0 is r0, which shows that the result did not land in an early slot by
			// mistake.
			EXPECT_EQ(run(body), std::string(expected) + " 0") << locals << " locals: " << call;
		}
	}
}

// In a frame whose slots 0 to 254 are taken, an assignment's value goes to slot 255.
TEST_F(SqVmTest, AssignmentsKeepTheirValueInTheFramesLastSlot)
{
	const char *const assignments[] = {"t[k] = v", "t.a = v", "t[k] <- v", "t.b <- v", "o = v"};
	for (const char *assignment : assignments) {
		std::string src = "local o = 0;\nfunction f() {\nlocal t = {a = 0}, k = \"a\", v = 7;\n";
		// `this`, t, k and v hold slots 0 to 3, and r4 to r254 fill the slots of the same number.
		// The next local, r, therefore gets slot 255.
		for (int i = 4; i < 255; i++) {
			src += "local r" + std::to_string(i) + " = 0;\n";
		}
		src += std::string("local r = (") + assignment + ");\nreturn r;\n}\nprint(f() + \" \" + o);";
		// Only "o = v" starts with an o. It writes the variable outside f, so the script prints 7
		// for both, while the other assignments leave o at 0.
		const bool outer = assignment[0] == 'o';
		EXPECT_EQ(run(src), outer ? "7 7" : "7 0") << assignment;
	}
}

// A generator whose frame uses slots up to 255 keeps all of them across a yield, and yields a value from
// slot 255.
TEST_F(SqVmTest, GeneratorsKeepAFullFrameAcrossAYield)
{
	const struct {
		int locals;
		const char *yield;
		const char *expected;
	} cases[] = {
	    {255, "v7", "7 200"},       // every slot a local: 256 slots to keep
	    {254, "(v7 + 1)", "8 200"}, // the yielded value in slot 255
	};
	for (const auto &[locals, yield, expected] : cases) {
		std::string src = "function gen() {\n";
		// With `this` in slot 0, 255 locals reach slot 255. With 254 they stop at slot 254, and
		// the sum v7 + 1 = 8 needs the last slot as its temporary.
		for (int i = 0; i < locals; i++) {
			src += "local v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
		}
		src += std::string("yield ") + yield +
		    ";\nreturn v200;\n}\n"
		    "local g = gen(); local a = resume g; print(a + \" \" + resume g);";
		// The second resume returns v200, read only after the yield, so 200 shows that a high slot
		// was saved and restored.
		EXPECT_EQ(run(src), expected) << yield;
	}
}
