/*
 * Runs one short Squirrel script per table row and compares the text that comes back with an exact
 * string. One test body serves the three tables, so a new case takes just another row. For a
 * script that fails, the expected string is an exclamation mark followed by the error message.
 * Rows that need a table, class or global create it in their own script and do not build on one
 * another.
 */
#include "sq_vm_fixture.h"

// Joins the fixture to the row type without members of its own; googletest builds a new object of
// it for each row.
class SqObjects : public SqVmTest, public ::testing::WithParamInterface<sq_script_case_t> {};

TEST_P(SqObjects, PrintsExactly)
{
	// The comparison covers the whole text, so the wording of errors is fixed too, down to the
	// article in "a array".
	EXPECT_EQ(run(GetParam().script), GetParam().expected);
}

// Plain assignment needs an existing slot, which is why "h = 6" fails where "g <- 5" creates one.
// A float index loses its fraction: a[1.9] writes element 1. The 60-character key shows that the
// message quotes just the first 50. For arrays "in" asks about the index, so 1 is in [5, 6]
// although no element equals 1.
INSTANTIATE_TEST_SUITE_P(Delegation, SqObjects,
	::testing::Values(
		sq_script_case_t{"local t = {}; print(t.y)", "!the index 'y' does not exist"},
		sq_script_case_t{"g <- 5; function f() { return g; } print(f())", "5"},
		sq_script_case_t{"g <- 5; function f() { g = 6; } f(); print(g)", "6"},
		sq_script_case_t{"function f() { h = 6; } f()", "!the index 'h' does not exist"},
		sq_script_case_t{"local t = { x = 1 }; delete t.x; print(\"x\" in t)", "false"},
		sq_script_case_t{"local t = {}; delete t.x", "!the index 'x' does not exist"},
		sq_script_case_t{"local a = [1]; delete a[0]", "!attempt to delete a slot from a array"},
		sq_script_case_t{"local a = [1, 2]; print(a[2])", "!the index '2' does not exist"},
		sq_script_case_t{"local a = [1, 2]; a[1.9] = 5; print(a[1])", "5"},
		sq_script_case_t{"local a = [1]; a.x = 5", "!indexing array with string"},
		sq_script_case_t{"local n = 5; n.x = 1", "!trying to set 'integer'"},
		sq_script_case_t{"local t = {}; t[null] <- 1", "!null cannot be used as index"},
		sq_script_case_t{"local k = \"a123456789b123456789c123456789d123456789e123456789f123456789\"; local t = {}; print(t[k])",
			"!the index 'a123456789b123456789c123456789d123456789e123456789' does not exist"},
		sq_script_case_t{"local t = { a = 1 }; local c = clone t; c.a = 2; print(t.a + \" \" + c.a)", "1 2"},
		sq_script_case_t{"local n = 1; local c = clone n", "!cloning a integer"},
		sq_script_case_t{"print(1 in [5, 6])", "true"}));

// Arithmetic looks to the left operand: V(1) + 2 calls _add and gives V(3), while 1 + V() fails
// although V has _add. Throwing null from _get reports the index as missing. In the first foreach
// row _nexti turns null into 0, 0 into 1, 1 into 2 and 2 into null, which ends the loop; _get
// supplies the values 0, 10 and 20.
INSTANTIATE_TEST_SUITE_P(Metamethods, SqObjects,
	::testing::Values(
		sq_script_case_t{"class V { x = 0; constructor(a) { x = a; } function _add(o) { return V(x + o); } "
						 "function _tostring() { return \"V\" + x; } } print(V(1) + 2)",
			"V3"},
		sq_script_case_t{"class V { function _add(o) { return 1; } } print(1 + V())",
			"!arith op + on between 'integer' and 'instance'"},
		sq_script_case_t{"class C { function _get(k) { return k + \"!\"; } } print(C().abc)", "abc!"},
		sq_script_case_t{"class C { function _get(k) { throw null; } } print(C().abc)", "!the index 'abc' does not exist"},
		sq_script_case_t{"class C { function _set(k, v) { print(k + \"=\" + v); } } C().q = 4", "q=4"},
		sq_script_case_t{"class C { function _cmp(o) { return 1; } } print(C() > C())", "true"},
		sq_script_case_t{"class C { function _cmp(o) { return \"x\"; } } print(C() > C())", "!_cmp must return an integer"},
		sq_script_case_t{"class C { function _typeof() { return \"cee\"; } } print(typeof C())", "cee"},
		sq_script_case_t{"class C { function _tostring() { return 5; } } local s = C() + \"\"; print(s[1] == 'i')", "true"},
		sq_script_case_t{"class C { function _call(t, a) { return a * 2; } } local c = C(); print(c(21))", "42"},
		sq_script_case_t{"class C { function _unm() { return \"neg\"; } } print(-C())", "neg"},
		sq_script_case_t{"class C { i = 0; function _nexti(p) { if (p == null) return 0; if (p < 2) return p + 1; return null; } "
						 "function _get(k) { return k * 10; } } foreach (k, v in C()) print(k + \":\" + v + \" \")",
			"0:0 1:10 2:20 "},
		sq_script_case_t{"class C { function _nexti(p) { return null; } } foreach (k, v in C()) print(k); print(\"none\")", "none"},
		sq_script_case_t{"class C { x = 1; function _cloned(o) { print(\"cloned \" + o.x); } } local c = clone C()", "cloned 1"}));

// Parameter counts include the hidden this, so f() provides 1 where this, a and b make 3. Extra
// arguments go into vargv: f(1) returns an empty array and f(1, 2)[0] is 2, hence "array2". A
// closure shares the captured variable with its scope, so three calls leave c at 3, whereas j is
// new in each turn of the loop and gives 0 and 1.
INSTANTIATE_TEST_SUITE_P(Classes, SqObjects,
	::testing::Values(
		sq_script_case_t{"class A { x = 3; function get() { return x; } } class B extends A { function get() { return base.get() * 2; } } "
						 "print(B().get())",
			"6"},
		sq_script_case_t{"class A { constructor() { return 5; } } print(typeof A())", "instance"},
		sq_script_case_t{"class A {} local a = A(); print(a instanceof A)", "true"},
		sq_script_case_t{"class A {} class B extends A {} print(B() instanceof A)", "true"},
		sq_script_case_t{"class A {} class B {} print(B() instanceof A)", "false"},
		sq_script_case_t{"local x = 1; print(x instanceof x)", "!cannot apply instanceof between a integer and a integer"},
		sq_script_case_t{"local x = 1; class B extends x {}", "!trying to inherit from a integer"},
		sq_script_case_t{"class A { x = 1 } local a = A(); a.y <- 1", "!class instances do not support the new slot operator"},
		sq_script_case_t{"class A { x = 1 } local a = A(); A.z <- 1", "!trying to modify a class that has already been instantiated"},
		sq_script_case_t{"class A { static s = 4; } print(A.s + A().s)", "8"},
		sq_script_case_t{"class A { function f() { return 1 } } local x = A(); x.f = 2", "!the index 'f' does not exist"},
		sq_script_case_t{"local n = 5; n()", "!attempt to call 'integer'"},
		sq_script_case_t{"function f(a, b = 2) { return a + b } print(f(1))", "3"},
		sq_script_case_t{"function f(a, b = 2) { return a + b } f()",
			"!wrong number of parameters: 1 provided (instead 3) in call to test:f"},
		sq_script_case_t{"function f(a, ...) { return vargv } print(typeof f(1) + f(1, 2)[0])", "array2"},
		sq_script_case_t{"function f(...) { foreach (v in vargv) print(v) } f(1, 2, 3)", "123"},
		sq_script_case_t{"local c = 0; local f = function() { c++; return c; }; f(); f(); print(f() + \" \" + c)", "3 3"},
		sq_script_case_t{"local fs = [null, null]; for (local i = 0; i < 2; i++) { local j = i; fs[i] = function() { return j; } } "
						 "print(fs[0]() + \" \" + fs[1]())",
			"0 1"}));
