/*
 * Pins the exact bytecode the compiler emits for small scripts, so a change in slot choice,
 * merging or jump distances shows up as a changed listing. Each script is compiled, its function
 * is turned into text by listing(), and that text is compared with the expected one. Main's code
 * gets its closing return from with_return, while nested functions are reached by a path of
 * indices and spell theirs out. The last tests look at control flow: how many traps are popped on
 * the way out of a loop, and a loop whose condition is the function's first code.
 */
#include <string>

#include "sq_compile_fixture.h"
#include "squirrel/squirrel/sqtable.h"

namespace {

// The return that ends a function whose code runs off its end; the 255 in place of a slot means
// that no value is returned.
const char *const RET = "RETURN 255 0 0 0";

std::string with_return(const std::string &code)
{
	// An empty script compiles to the return alone, so the separator must not be written for it.
	return code.empty() ? RET : code + "; " + RET;
}

} // namespace

// Main's slots 0 and 1 are "this" and "vargv", so its first local or temporary is slot 2.
TEST_F(SqCompileTest, MainFunctionInstructions)
{
	// A listing gives an instruction's name, then its operands A, W, B and C. For "a + b * c",
	// GETFIELDK 2 0 0 0 reads the field named by literal 0 from slot 0, "this", into slot 2; b and
	// c go to slots 3 and 4. MUL 3 4 3 0 puts slot 3 times slot 4 into 3, and ADD 2 3 2 0 adds
	// that to slot 2. In arithmetic B is the left operand and W the right, which matters for SUB.
	const struct {
		// Some operands are encoded. Floats appear as the bits of a 32-bit IEEE float read as an
		// integer: 1.0 is 0x3F800000, listed as 1065353216. COMPOUNDOP packs two slots into W:
		// 131076 is 2 * 65536 + 4, object slot 2 and value slot 4, and its C is the operator's
		// character code, 43 for + and 37 for %. LOADINT can hold 2147483647, but 2147483648 goes
		// to the literals.
		const char *script;
		// Jump distances count instructions after merging. In "while (i < 3) i++" the comparison
		// and its jump are one CMPJUMP at index 2, which lands on 2 + 1 + 2 = 5, the return, while
		// JUMP -4 at index 4 goes back to 1. A break out of a block with a captured local needs a
		// CLOSEOUTERS of its own, because its jump skips the one at the block's end.
		std::string code;
	} cases[] = {
	    {"", ""},
	    {"local x = 5", "LOADINT 2 5 0 0"},
	    {"local a = 1, b = a", "LOADINT 2 1 0 0; MOVE 3 2 0 0"},
	    {"local x; x = 5", "LOADNULLS 2 1 0 0; LOADINT 2 5 0 0"},
	    {"local x, y; x = y", "LOADNULLS 2 2 0 0; MOVE 2 3 0 0"},
	    {"local a = 2147483647, b = 2147483648, c = -2147483648, d = -5",
	        "LOADINT 2 2147483647 0 0; LOADCONST2 3 0 4 1; LOADINT 5 -5 0 0"},
	    {"local x; -x; ~0; ~x; !x",
	        "LOADNULLS 2 1 0 0; NEGATE 3 2 0 0; LOADINT 3 -1 0 0; BITNOT 3 2 0 0; "
	        "LOGICNOT 3 2 0 0"},
	    {"local f = 1.0", "LOADFLOAT 2 1065353216 0 0"},
	    {"local f = -1.0, t = true, n = null", "LOADFLOAT 2 -1082130432 0 0; LOADBOOL 3 1 0 0; LOADNULLS 4 1 0 0"},
	    {"a + b * c", "GETFIELDK 2 0 0 0; GETFIELDK 3 1 0 0; GETFIELDK 4 2 0 0; MUL 3 4 3 0; ADD 2 3 2 0"},
	    {"a - b - c", "GETFIELDK 2 0 0 0; GETFIELDK 3 1 0 0; SUB 2 3 2 0; GETFIELDK 3 2 0 0; SUB 2 3 2 0"},
	    {"local a, b; a << b; a >> b; a >>> b; a & b; a | b; a ^ b",
	        "LOADNULLS 2 2 0 0; BITOP 4 3 2 4; BITOP 4 3 2 5; BITOP 4 3 2 6; BITOP 4 3 2 0; BITOP 4 3 2 2; "
	        "BITOP 4 3 2 3"},
	    {"local a, b; a > b; a >= b; a <= b; a <=> b; a in b; a instanceof b",
	        "LOADNULLS 2 2 0 0; COMPARE 4 3 2 0; COMPARE 4 3 2 2; COMPARE 4 3 2 4; COMPARE 4 3 2 5; "
	        "CONTAINS 4 3 2 0; INSTANCEOF 4 3 2 0"},
	    {"local a, b; a == b; a != \"s\"", "LOADNULLS 2 2 0 0; EQUAL 4 3 2 0; NOTEQUAL 4 0 2 255"},
	    {"x = 1", "LOADCONST 2 0 0 0; LOADINT 3 1 0 0; SETFIELD 255 0 2 3"},
	    {"::x = 1", "LOADROOT 2 0 0 0; LOADCONST 3 0 0 0; LOADINT 4 1 0 0; SETFIELD 255 2 3 4"},
	    {"::x", "LOADROOT 2 0 0 0; GETFIELDK 2 0 2 0"},
	    {"local t = {}; t.x <- 1", "NEWOBJECT 2 0 0 0; LOADCONST 3 0 0 0; LOADINT 4 1 0 0; NEWSLOT 255 2 3 4"},
	    {"local t = {}; t.x++", "NEWOBJECT 2 0 0 0; LOADCONST 3 0 0 0; POSTINCFIELD 3 2 3 1"},
	    {"local t = {}; --t[0]", "NEWOBJECT 2 0 0 0; LOADINT 3 0 0 0; INCFIELD 3 2 3 255"},
	    {"local x = 0; x++; ++x; x += 2",
	        "LOADINT 2 0 0 0; POSTINCLOCAL 3 2 0 1; INCLOCAL 2 2 0 1; LOADINT 3 2 0 0; ADD 2 3 2 0"},
	    {"local t = {}; t.x += 1", "NEWOBJECT 2 0 0 0; LOADCONST 3 0 0 0; LOADINT 4 1 0 0; COMPOUNDOP 3 131076 3 43"},
	    {"local t = {}; t.x %= 1", "NEWOBJECT 2 0 0 0; LOADCONST 3 0 0 0; LOADINT 4 1 0 0; COMPOUNDOP 3 131076 3 37"},
	    {"local t = {}; delete t.x", "NEWOBJECT 2 0 0 0; LOADCONST 3 0 0 0; DELSLOT 3 2 3 0"},
	    {"f(1)", "PREPMETHODK 2 0 0 3; LOADINT 4 1 0 0; CALL 255 2 3 2"},
	    {"f(a b)", "PREPMETHODK 2 0 0 3; GETFIELDK 4 1 0 0; GETFIELDK 5 2 0 0; CALL 255 2 3 3"},
	    {"local f; f(1)", "LOADNULLS 2 1 0 0; MOVE 3 0 0 0; LOADINT 4 1 0 0; CALL 255 2 3 2"},
	    {"local f, x; f(x)", "LOADNULLS 2 2 0 0; MOVE2 4 0 5 3; CALL 255 2 4 2"},
	    {"local f, o, x; rawcall(f, o, x)", "LOADNULLS 2 3 0 0; MOVE2 5 2 6 3; MOVE 7 4 0 0; CALL 255 5 6 2"},
	    {"local t = {}; t.f(1)", "NEWOBJECT 2 0 0 0; PREPMETHODK 3 0 2 4; LOADINT 5 1 0 0; CALL 255 3 4 2"},
	    {"local x, y; if (x < y) x = 1", "LOADNULLS 2 2 0 0; CMPJUMP 3 1 2 3; LOADINT 2 1 0 0"},
	    {"local c; if (c) c = 1; else c = 2",
	        "LOADNULLS 2 1 0 0; JUMPIFFALSE 2 2 0 0; LOADINT 2 1 0 0; JUMP 0 1 0 0; LOADINT 2 2 0 0"},
	    {"local c, d; if (c < d, c) {}", "LOADNULLS 2 2 0 0; COMPARE 4 3 2 3; JUMPIFFALSE 2 0 0 0"},
	    {"local i = 0; while (i < 3) i++",
	        "LOADINT 2 0 0 0; LOADINT 3 3 0 0; CMPJUMP 3 2 2 3; POSTINCLOCAL 3 2 0 1; JUMP 0 -4 0 0"},
	    {"for (local i = 0; i < 3; i += 1) {}",
	        "LOADINT 2 0 0 0; LOADINT 3 3 0 0; CMPJUMP 3 3 2 3; LOADINT 3 1 0 0; ADD 2 3 2 0; JUMP 0 -5 0 0"},
	    {"for (;;) break", "JUMP 0 1 0 0; JUMP 0 -2 0 0"},
	    {"local c; do { c = 1 } while (c)", "LOADNULLS 2 1 0 0; LOADINT 2 1 0 0; JUMPIFFALSE 2 1 0 0; JUMP 0 -3 0 0"},
	    {"foreach (v in [1]) {}",
	        "NEWOBJECT 2 1 0 1; ARRAYAPPEND 2 1 2 255; LOADNULLS 3 3 0 0; FOREACH 2 2 3 0; ENDFOREACH 2 2 3 0; "
	        "JUMP 0 -3 0 0"},
	    {"local x; switch (x) { case 1: x = 2; break; default: x = 3 }",
	        "LOADNULLS 2 1 0 0; LOADINT 3 1 0 0; EQUAL 3 3 2 0; JUMPIFFALSE 3 2 0 0; LOADINT 2 2 0 0; "
	        "JUMP 0 1 0 0; LOADINT 2 3 0 0"},
	    {"local x, y; switch (x) { case y: case \"s\": }",
	        "LOADNULLS 2 2 0 0; EQUAL 4 3 2 0; JUMPIFFALSE 4 1 0 0; JUMP 0 2 0 0; EQUAL 4 0 2 255; "
	        "JUMPIFFALSE 4 0 0 0"},
	    {"try { x() } catch (e) { }",
	        "PUSHTRAP 2 4 0 0; PREPMETHODK 2 0 0 3; CALL 255 2 3 1; POPTRAP 1 0 0 0; JUMP 0 0 0 0"},
	    {"throw 1", "LOADINT 2 1 0 0; THROW 2 0 0 0"},
	    {"local a, b; a || b", "LOADNULLS 2 2 0 0; ORJUMP 4 2 2 0; MOVE 4 2 0 0; MOVE 4 3 0 0"},
	    {"local a, b; a && b", "LOADNULLS 2 2 0 0; ANDJUMP 4 2 2 0; MOVE 4 2 0 0; MOVE 4 3 0 0"},
	    {"local a, b; local x = a < b ? 1 : 2",
	        "LOADNULLS 2 2 0 0; CMPJUMP 3 2 2 3; LOADINT 4 1 0 0; JUMP 0 1 0 0; LOADINT 4 2 0 0"},
	    {"local a, x; x = a ? 1 : 2",
	        "LOADNULLS 2 2 0 0; JUMPIFFALSE 2 2 0 0; LOADINT 4 1 0 0; JUMP 0 1 0 0; LOADINT 4 2 0 0; MOVE 3 4 0 0"},
	    {"local t = [1, 2.0, \"s\", true, t]",
	        "NEWOBJECT 2 5 0 1; ARRAYAPPEND 2 1 2 255; ARRAYAPPEND 2 1073741824 3 255; ARRAYAPPEND 2 0 1 255; "
	        "ARRAYAPPEND 2 1 4 255; GETFIELDK 3 1 0 0; ARRAYAPPEND 2 3 0 0"},
	    {"local t = { a = 1, [\"b\"] = 2, \"c\": 3, function d() {} }",
	        "NEWOBJECT 2 4 0 0; LOADCONST 3 0 0 0; LOADINT 4 1 0 0; NEWSLOT 255 2 3 4; LOADCONST 3 1 0 0; "
	        "LOADINT 4 2 0 0; NEWSLOT 255 2 3 4; LOADCONST 3 2 0 0; LOADINT 4 3 0 0; NEWSLOT 255 2 3 4; "
	        "LOADCONST 3 3 0 0; MAKECLOSURE 4 0 0 0; NEWSLOT 255 2 3 4"},
	    {"local t = {a = 1 b = 2}",
	        "NEWOBJECT 2 2 0 0; LOADCONST 3 0 0 0; LOADINT 4 1 0 0; NEWSLOT 255 2 3 4; LOADCONST 3 1 0 0; "
	        "LOADINT 4 2 0 0; NEWSLOT 255 2 3 4"},
	    {"class A extends B { static n = 1; </ tag = 1 /> function m() {} constructor() {} }",
	        "LOADCONST2 2 0 3 1; GETFIELD 3 0 3 0; NEWOBJECT 3 3 255 2; LOADCONST 4 2 0 0; LOADINT 5 1 0 0; "
	        "NEWMEMBER 2 3 4 5; NEWOBJECT 4 1 0 0; LOADCONST 5 3 0 0; LOADINT 6 1 0 0; NEWSLOT 255 4 5 6; "
	        "LOADCONST 5 4 0 0; MAKECLOSURE 6 0 0 0; NEWMEMBER 1 3 5 6; LOADCONST 4 5 0 0; MAKECLOSURE 5 1 0 0; "
	        "NEWMEMBER 0 3 4 5; NEWSLOT 2 0 2 3"},
	    {"local k = 1; local c = class </ a = 1 /> { </ b = 2 /> [k] = 3 }",
	        "LOADINT 2 1 0 0; NEWOBJECT 3 1 0 0; LOADCONST 4 0 0 0; LOADINT 5 1 0 0; NEWSLOT 255 3 4 5; "
	        "NEWOBJECT 3 -1 3 2; NEWOBJECT 4 1 0 0; LOADCONST 5 1 0 0; LOADINT 6 2 0 0; NEWSLOT 255 4 5 6; "
	        "MOVE 5 2 0 0; LOADINT 6 3 0 0; NEWMEMBER 1 3 5 6"},
	    {"function a::b::c() {}",
	        "GETFIELDK 2 0 0 0; GETFIELDK 2 1 2 0; LOADCONST 3 2 0 0; MAKECLOSURE 4 0 0 0; NEWSLOT 2 2 3 4"},
	    {"local a = 1; function f() { return a }",
	        "LOADINT 2 1 0 0; LOADCONST 3 0 0 0; MAKECLOSURE 4 0 0 0; NEWSLOT 3 0 3 4"},
	    {"{ local a = 1; local f = @() a }", "LOADINT 2 1 0 0; MAKECLOSURE 3 0 1 0; CLOSEOUTERS 0 2 0 0"},
	    {"while (1) { local a; local f = @() a; if (a) { break } }",
	        "LOADINT 2 1 0 0; JUMPIFFALSE 2 7 0 0; LOADNULLS 2 1 0 0; MAKECLOSURE 3 0 1 0; JUMPIFFALSE 2 2 0 0; "
	        "CLOSEOUTERS 0 2 0 0; JUMP 0 2 0 0; CLOSEOUTERS 0 2 0 0; JUMP 0 -9 0 0"},
	    {"const X = -5; local y = X", "LOADINT 2 -5 0 0"},
	    {"enum E { A, B = 10, C } local x = E.C + E.B", "LOADINT 2 1 0 0; LOADINT 3 10 0 0; ADD 2 3 2 0"},
	    {"const S = \"s\"; const F = 1.5; const T = true\nlocal x = S, y = F, z = T",
	        "LOADCONST 2 0 0 0; LOADFLOAT 3 1069547520 0 0; LOADBOOL 4 1 0 0"},
	    {"local x = 1\n\nlocal y = __LINE__, z = __FILE__", "LOADINT 2 1 0 0; LOADINT 3 3 0 0; LOADCONST 4 0 0 0"},
	    {"local t = typeof 1, c = clone t, r = resume t",
	        "LOADINT 2 1 0 0; TYPEOF 2 2 0 0; CLONE 3 2 0 0; RESUME 4 2 0 0"},
	    {"local x = base", "LOADBASE 2 0 0 0"},
	    {"local x = base.f", "LOADBASE 2 0 0 0; GETFIELDK 2 0 2 0"},
	    // A failed case test lands on the default part, which a later merge must not move.
	    {"local x; switch (x) { case 1: local y; local g = @() y; default: return }",
	        "LOADNULLS 2 1 0 0; LOADINT 3 1 0 0; EQUAL 3 3 2 0; JUMPIFFALSE 3 3 0 0; LOADNULLS 3 1 0 0; "
	        "MAKECLOSURE 4 0 1 0; CLOSEOUTERS 0 3 0 0; RETURN 255 0 3 0"},
	    // The third clause runs after the body as it was compiled, without merging again.
	    {"local i, j; for (; i; i += 1, j = i) {}",
	        "LOADNULLS 2 2 0 0; JUMPIFFALSE 2 4 0 0; LOADINT 4 1 0 0; ADD 2 4 2 0; MOVE 3 2 0 0; JUMP 0 -5 0 0"},
	    {"local a, b, c; a = b = c", "LOADNULLS 2 3 0 0; MOVE2 3 4 2 3"},
	    {"local x, y\nx\n++y", "LOADNULLS 2 2 0 0; INCLOCAL 3 3 0 1"},
	    {"enum E { A B }; local x = E.B", "LOADINT 2 1 0 0"},
	    {"while (1) { switch (1) { case 1: continue } }",
	        "LOADINT 2 1 0 0; JUMPIFFALSE 2 6 0 0; LOADINT 2 1 0 0; LOADINT 3 1 0 0; EQUAL 3 3 2 0; "
	        "JUMPIFFALSE 3 1 0 0; JUMP 0 -7 0 0; JUMP 0 -8 0 0"},
	};
	for (const auto &[script, code] : cases) {
		SQObjectPtr proto;
		// ASSERT ends the test here on failure, before _funcproto is applied to an object that
		// holds no function.
		ASSERT_TRUE(compile(script, proto)) << script << ": " << last_error();
		EXPECT_EQ(listing(_funcproto(proto)), with_return(code)) << script;
	}
}

TEST_F(SqCompileTest, NestedFunctionInstructions)
{
	const struct {
		const char *script;
		// One index per nesting level: {0} is main's first function, {0, 0} the first function
		// inside that one.
		std::initializer_list<int> path;
		// These functions have no "vargv", so parameters start at slot 1. A return first pops the
		// traps it leaves, POPTRAP 2 for two nested try blocks, while a yield pops none because
		// the function resumes inside them. "return g()" in a try is a CALL, not a TAILCALL, since
		// the trap has to stand while g runs. A free variable is changed in a slot and stored
		// back: v++ gives LOADOUTER, POSTINCLOCAL, STOREOUTER.
		const char *code;
	} cases[] = {
	    {"function g(a) { return a(1) }", {0},
	        "MOVE 2 0 0 0; LOADINT 3 1 0 0; TAILCALL 2 1 2 2; RETURN 1 2 2 0; "
	        "RETURN 255 0 0 0"},
	    {"local a = 1; function f() { return a }", {0}, "LOADOUTER 1 0 0 0; RETURN 1 1 1 0; RETURN 255 0 0 0"},
	    {"function g(x) { return (f(), x) }", {0},
	        "PREPMETHODK 2 0 0 3; CALL 2 2 3 1; RETURN 1 1 2 0; RETURN 255 0 0 0"},
	    {"local f = @(x) x * 2", {0}, "LOADINT 2 2 0 0; MUL 2 2 1 0; RETURN 1 2 0 0; RETURN 255 0 0 0"},
	    {"function f() { try { return g() } catch (e) {} }", {0},
	        "PUSHTRAP 1 6 0 0; PREPMETHODK 1 0 0 2; CALL 1 1 2 1; POPTRAP 1 0 0 0; RETURN 1 1 1 0; "
	        "POPTRAP 1 0 0 0; JUMP 0 0 0 0; RETURN 255 0 0 0"},
	    {"function f() { try { try { return 1 } catch (e) {} } catch (e) {} }", {0},
	        "PUSHTRAP 1 8 0 0; PUSHTRAP 1 5 0 0; LOADINT 1 1 0 0; POPTRAP 2 0 0 0; RETURN 1 1 1 0; "
	        "POPTRAP 1 0 0 0; JUMP 0 0 0 0; POPTRAP 1 0 0 0; JUMP 0 0 0 0; RETURN 255 0 0 0"},
	    {"function f() { try { try { yield 1 } catch (e) {} } catch (e) {} }", {0},
	        "PUSHTRAP 1 7 0 0; PUSHTRAP 1 4 0 0; LOADINT 1 1 0 0; YIELD 1 1 1 0; POPTRAP 1 0 0 0; JUMP 0 0 0 0; "
	        "POPTRAP 1 0 0 0; JUMP 0 0 0 0; RETURN 255 0 0 0"},
	    {"function f() { local x; { local y = 1; local g = @() y; return } }", {0},
	        "LOADNULLS 1 1 0 0; LOADINT 2 1 0 0; MAKECLOSURE 3 0 1 0; RETURN 255 0 4 0; CLOSEOUTERS 0 2 0 0; "
	        "RETURN 255 0 0 0"},
	    {"function f() { local x; { local y = 1; local g = @() y } }", {0},
	        "LOADNULLS 1 1 0 0; LOADINT 2 1 0 0; MAKECLOSURE 3 0 1 0; CLOSEOUTERS 0 2 0 0; RETURN 255 0 0 0"},
	    {"local v; function f() { return function() { return v } }", {0, 0},
	        "LOADOUTER 1 0 0 0; RETURN 1 1 1 0; RETURN 255 0 0 0"},
	    {"local v; function f() { local g = @() v++ }", {0, 0},
	        "LOADOUTER 2 0 0 0; POSTINCLOCAL 1 2 0 1; STOREOUTER 255 0 2 0; RETURN 1 1 0 0; RETURN 255 0 0 0"},
	    {"local v; function f() { v = 1; v += 2; ++v; v() }", {0},
	        "LOADINT 1 1 0 0; STOREOUTER 255 0 1 0; LOADINT 1 2 0 0; LOADOUTER 2 0 0 0; ADD 2 1 2 0; "
	        "STOREOUTER 255 0 2 0; LOADOUTER 1 0 0 0; INCLOCAL 1 1 0 1; STOREOUTER 255 0 1 0; "
	        "LOADOUTER 1 0 0 0; MOVE 2 0 0 0; CALL 255 1 2 1; RETURN 255 0 0 0"},
	};
	for (const auto &[script, path, code] : cases) {
		SQObjectPtr proto;
		ASSERT_TRUE(compile(script, proto)) << script << ": " << last_error();
		// A plain pointer to a function that proto keeps alive, so it must not be used beyond this
		// turn of the loop.
		const SQFunctionProto *f = nested(proto, path);
		ASSERT_NE(f, nullptr) << script;
		EXPECT_EQ(listing(f), code) << script;
	}
}

TEST_F(SqCompileTest, BreakAndContinuePopTheTrapsOpenedInsideTheirConstruct)
{
	const struct {
		const char *script;
		// Counts instructions in the code, not pops at run time. A try block has one POPTRAP at
		// its normal end, and a break or continue that leaves the block adds another before its
		// jump, which makes 2. A break that only leaves a switch inside the try adds none, and
		// neither does one whose whole loop lies inside the try.
		int poptraps;
	} cases[] = {
	    {"while (1) { try { break } catch (e) {} }", 2},
	    {"while (1) { try { continue } catch (e) {} }", 2},
	    {"while (1) { try { switch (1) { case 1: break } } catch (e) {} }", 1},
	    {"while (1) { try { switch (1) { case 1: continue } } catch (e) {} }", 2},
	    {"try { while (1) { break } } catch (e) {}", 1},
	};
	for (const auto &[script, poptraps] : cases) {
		SQObjectPtr proto;
		ASSERT_TRUE(compile(script, proto)) << script << ": " << last_error();
		const SQFunctionProto *f = _funcproto(proto);
		int n = 0;
		for (SQInteger i = 0; i < f->_ninstructions; i++) {
			// The comparison counts as 1 or 0.
			n += f->_instructions[i].op == SQOP_POPTRAP;
		}
		EXPECT_EQ(n, poptraps) << script << ": " << listing(f);
	}
}

TEST_F(SqCompileTest, AForConditionThatIsTheFunctionsFirstCodeStillLeavesTheLoop)
{
	SQObjectPtr proto;
	// The parameter c already lies in slot 1, so the condition needs no loading code and its jump
	// sits at index 0. That index has to be treated as a real jump to patch, not as a sign that
	// the loop has no condition.
	ASSERT_TRUE(compile("function f(c) { for (; c;) {} }", proto)) << last_error();
	// JUMPIFFALSE at 0 lands on 0 + 1 + 1 = 2, the return, and JUMP at 1 goes back to 1 + 1 - 2 =
	// 0. An unpatched exit would keep a distance of 0 and fall into the backward jump.
	EXPECT_EQ(listing(nested(proto, {0})), "JUMPIFFALSE 1 1 0 0; JUMP 0 -2 0 0; RETURN 255 0 0 0");
}
