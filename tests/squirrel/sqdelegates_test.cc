/*
 * Runs short Squirrel scripts and compares the text that comes back with an exact expected string.
 * Each case pairs a script with its expected text, and one parameterized test body serves all the
 * groups, which are split by the kind of value whose built-in methods are called. An expected
 * string that starts with "!" is used where the script fails, and holds the error message after
 * the mark. The scripts are C++ literals, so quotes and backslashes are escaped once for C++, and
 * adjacent literals form one script.
 */
#include "sq_lib_fixture.h"

// The body holds no knowledge of any method, so new behaviour is covered by adding a case to a
// group below. A script has to show its result through print or end in an error, because the
// returned text is the only thing checked.
TEST_P(SqLibCases, PrintsExactly)
{
	// The comparison is exact and print adds no separator or newline, so several prints run
	// together: printing true, then 3, then true is expected as "true3true". Scripts that need a
	// gap print the space themselves.
	EXPECT_EQ(run(GetParam().script), GetParam().expected);
}

// Conversion reads a leading number and fails only if there is none: "12abc" gives 12, "abc" an
// error. The base decides what "1e3" means: by default it is 1000, while in base 16 the e is a
// digit, so 256 + 14 * 16 + 3 = 483. A fractional base is cut, 2.9 to 2. A slice excludes its end
// and counts negative indexes from the end, so -3 on five characters starts at 2. Text is handled
// by byte, hence two underscores for the two bytes C3 A9. Parameter counts in errors include the
// hidden this.
INSTANTIATE_TEST_SUITE_P(StringDelegate, SqLibCases,
	::testing::Values(
		sq_script_case_t{"print(\"ff\".tointeger(16))", "255"},
		sq_script_case_t{"print(\"1e3\".tointeger())", "1000"},
		sq_script_case_t{"print(\"1e3\".tointeger(16))", "483"},
		sq_script_case_t{"print(\"12abc\".tointeger())", "12"},
		sq_script_case_t{"print(\"abc\".tointeger())", "!cannot convert the string"},
		sq_script_case_t{"print(\"  7\".tointeger())", "7"},
		sq_script_case_t{"print(\"3.9\".tointeger() + \" \" + \"-3.9\".tointeger())", "3 -3"},
		sq_script_case_t{"print(\"10\".tointeger(2.9))", "2"},
		sq_script_case_t{"print(\"12\".tointeger(99))", "!cannot convert the string"},
		sq_script_case_t{"print(\"2.5\".tofloat() * 2)", "5"},
		sq_script_case_t{"print(\"x\".tofloat())", "!cannot convert the string"},
		sq_script_case_t{"print(\"hello\".slice(1, 3))", "el"},
		sq_script_case_t{"print(\"hello\".slice(-3))", "llo"},
		sq_script_case_t{"print(\"hello\".slice(3, 1))", "!wrong indexes"},
		sq_script_case_t{"print(\"hello\".slice(0, 9))", "!slice out of range"},
		sq_script_case_t{"print(\"hello\".slice(-9))", "!slice out of range"},
		sq_script_case_t{"print(\"hello\".slice())", "hello"},
		sq_script_case_t{"print(\"hello\".find(\"l\"))", "2"},
		sq_script_case_t{"print(\"hello\".find(\"l\", 3))", "3"},
		sq_script_case_t{"print(\"hello\".find(\"z\") == null)", "true"},
		sq_script_case_t{"print(\"hello\".find(\"h\", -1) == null)", "true"},
		sq_script_case_t{"print(\"hello\".find(\"o\", 5) == null)", "true"},
		sq_script_case_t{"print(\"\".find(\"\") == null)", "true"},
		sq_script_case_t{"print(\"Hello World\".toupper(0, 5))", "HELLO World"},
		sq_script_case_t{"print(\"Hello World\".tolower())", "hello world"},
		sq_script_case_t{"print(\"\".toupper() + \"|\" + \"ab\".slice(1, 1).tolower() + \"|\")", "||"},
		sq_script_case_t{"print(\"\\xC3\".tolower() == \"\\xC3\")", "true"},
		sq_script_case_t{"print(\"a-b c.9\".toalnum())", "a_b_c_9"},
		sq_script_case_t{"print(\"\\xC3\\xA9\".toalnum())", "__"},
		sq_script_case_t{"print(\"\".toalnum() + \"|\")", "|"},
		sq_script_case_t{"print(\"x\".toalnum(1))", "!wrong number of parameters: 2 provided (instead 1) in call to toalnum"},
		sq_script_case_t{"print(\"abc\".len())", "3"}));

// A character is made from the low byte of the integer: 321 - 256 = 65, so 65 and 321 both print
// A, and 66.7 is first cut to 66, which is B. A number is not reference counted, so weakref on 5
// hands back the plain 5 instead of a weak reference object.
INSTANTIATE_TEST_SUITE_P(NumberDelegate, SqLibCases,
	::testing::Values(
		sq_script_case_t{"print((3.9).tointeger())", "3"},
		sq_script_case_t{"print(true.tointeger() + \" \" + true.tofloat())", "1 1"},
		sq_script_case_t{"print((65).tochar() + (321).tochar())", "AA"},
		sq_script_case_t{"print((66.7).tochar())", "B"},
		sq_script_case_t{"print((5).tostring() + \"!\")", "5!"},
		sq_script_case_t{"print((5).weakref())", "5"}));

// The raw methods report what they did: rawdelete returns the removed value, or null when the key
// was not there, while rawget on a missing key is an error. setdelegate returns the table itself,
// and afterwards t.y is found in the delegate although t has no such slot; passing null detaches
// it again. A table may not be its own delegate, since a lookup would then never end. A weak
// reference held in a local keeps its own type until ref() fetches the target.
INSTANTIATE_TEST_SUITE_P(TableDelegate, SqLibCases,
	::testing::Values(
		sq_script_case_t{"local t = {a = 1, b = 2}; print(t.len())", "2"},
		sq_script_case_t{"local t = {}; print(t.rawdelete(\"x\") == null)", "true"},
		sq_script_case_t{"local t = {x = 4}; print(t.rawdelete(\"x\") + \" \" + t.len())", "4 0"},
		sq_script_case_t{"local t = {}; t.setdelegate(t)", "!delegate cycle"},
		sq_script_case_t{"local t = {}; local d = {y = 3}; print(t.setdelegate(d) == t); print(t.y); "
						 "t.setdelegate(null); print(t.getdelegate() == null)",
			"true3true"},
		sq_script_case_t{"local t = {}; t.rawset(\"k\", 5); print(t.rawget(\"k\") + \" \" + t.rawin(\"k\") + \" \" + t.rawin(\"q\"))",
			"5 true false"},
		sq_script_case_t{"local t = {}; t.rawget(\"q\")", "!the index 'q' does not exist"},
		sq_script_case_t{"local t = {}; t.rawset(null, 1)", "!null key"},
		sq_script_case_t{"local t = {a = 1}; t.clear(); print(t.len())", "0"},
		sq_script_case_t{"local t = {}; local w = t.weakref(); print(typeof w + \" \" + (w.ref() == t))", "weakref true"}));

// Passing null to getattributes selects the attributes of the class itself, and a name selects
// those of that member. setattributes returns the previous attributes, so the first call on x
// gives null. A member added with the final true is static and is read from C directly; the one
// added by rawnewmember is read through a new instance. instance() skips the constructor, which is
// why "ctor" is absent from the expected text. On an instance rawset can change existing members
// but cannot add y.
INSTANTIATE_TEST_SUITE_P(ClassDelegate, SqLibCases,
	::testing::Values(
		sq_script_case_t{"class C </ a = 1 /> { x = 1 } print(C.getattributes(null).a)", "1"},
		sq_script_case_t{"class C { </ b = 2 /> x = 1 } print(C.getattributes(\"x\").b)", "2"},
		sq_script_case_t{"class C { x = 1 } C.getattributes(\"nope\")", "!wrong index"},
		sq_script_case_t{"class C { x = 1 } print(C.setattributes(\"x\", {q = 1}) == null); print(C.getattributes(\"x\").q)",
			"true1"},
		sq_script_case_t{"class C { x = 1 } C.newmember(\"s\", 5, null, true); print(C.s)", "5"},
		sq_script_case_t{"class C { x = 1 } C.rawnewmember(\"m\", 6); print(C().m)", "6"},
		sq_script_case_t{"class C { x = 1 } C.newmember(null, 6)", "!null key"},
		sq_script_case_t{"class C { x = 1; constructor() { print(\"ctor\"); } } local i = C.instance(); print(i.x)", "1"},
		sq_script_case_t{"class A {} class B extends A {} print((B.getbase() == A) + \" \" + (A.getbase() == null))",
			"true true"},
		sq_script_case_t{"class C { x = 1 } local i = C(); print(i.getclass() == C); print(i.rawget(\"x\")); "
						 "i.rawset(\"x\", 2); print(i.x)",
			"true12"},
		sq_script_case_t{"class C { x = 1 } C().rawset(\"y\", 2)", "!the index 'y' does not exist"}));

// A compare result may be an integer, float or bool; a constant -1 contradicts itself and must end
// in an error. A thrown string is passed on, but a thrown 5 becomes a general message. map fixes
// its length at the start, so it returns three results although the callback pops from the source.
// insert accepts an index equal to the length, remove does not. In the extend case the reversed
// array is 5, 4, 3, 2, 1, so top and pop give 1 and four items remain. top keeps a weak reference
// as it is, while remove and the map callback yield its target.
INSTANTIATE_TEST_SUITE_P(ArrayDelegate, SqLibCases,
	::testing::Values(
		sq_script_case_t{"local a = [3, 1, 2]; a.sort(); print(a[0] + \"\" + a[1] + a[2])", "123"},
		sq_script_case_t{"local a = [3, 1, 2]; a.sort(function(x, y) { return y <=> x; }); print(a[0] + \"\" + a[1] + a[2])",
			"321"},
		sq_script_case_t{"local a = [3, 1, 2]; a.sort(function(x, y) { return \"s\"; })",
			"!numeric value expected as return value of the compare function"},
		sq_script_case_t{"local a = [3, 1, 2]; a.sort(function(x, y) { return x > y; }); print(a[0] + \"\" + a[1] + a[2])", "123"},
		sq_script_case_t{"local a = [3, 1, 2]; a.sort(function(x, y) { return -1; })", "!inconsistent compare function"},
		sq_script_case_t{"local a = [3, 1, 2]; a.sort(function(x, y) { throw \"boom\"; })", "!boom"},
		sq_script_case_t{"local a = [3, 1, 2]; a.sort(function(x, y) { throw 5; })", "!compare func failed"},
		sq_script_case_t{"local a = [3, 1, 2, 5, 4]; a.sort(function(x, y) { a.clear(); return 1; })",
			"!the array was resized while it was sorted"},
		sq_script_case_t{"[1, \"a\"].sort()", "!comparison between '1' and 'a'"},
		// Compare functions of every calling shape: defaults, variable arguments, bound
		// environment, the root table as this, a float or bool result, a native function.
		sq_script_case_t{"local a = [3, 1, 2]; a.sort(function(x, y, z = -1) { return (x <=> y) * z; }); "
						 "print(a[0] + \"\" + a[1] + a[2])",
			"321"},
		sq_script_case_t{"local a = [3, 1, 2]; a.sort(function(...) { return vargv[1] <=> vargv[0]; }); "
						 "print(a[0] + \"\" + a[1] + a[2])",
			"321"},
		sq_script_case_t{"local a = [3, 1, 2]; local o = {k = -1}; a.sort((function(x, y) { return (x <=> y) * k; }).bindenv(o)); "
						 "print(a[0] + \"\" + a[1] + a[2])",
			"321"},
		sq_script_case_t{"::k <- -1; local a = [3, 1, 2, 5, 4]; a.sort(function(x, y) { return (x <=> y) * k; }); "
						 "print(a[0] + \"\" + a[1] + a[2] + a[3] + a[4])",
			"54321"},
		sq_script_case_t{"local a = [3, 1, 2]; a.sort(function(x, y) { return x < y ? -1.5 : 2.5; }); print(a[0] + \"\" + a[1] + a[2])",
			"123"},
		sq_script_case_t{"local a = [3, 1, 2]; a.sort(function(x, y) { local t = [x]; return y <=> t[0]; }); "
						 "print(a[0] + \"\" + a[1] + a[2])",
			"321"},
		sq_script_case_t{"local a = [3, 1, 2]; local n = 0; a.sort(function(x, y) { n++; return x <=> y; }); "
						 "print(a[0] + \"\" + a[1] + a[2] + (n > 0))",
			"123true"},
		sq_script_case_t{"local a = [1, 2, 3]; print(a.slice(1).len() + \" \" + a.slice(-1)[0])", "2 3"},
		sq_script_case_t{"[1, 2, 3].slice(2, 1)", "!wrong indexes"},
		sq_script_case_t{"[1, 2, 3].slice(0, 4)", "!slice out of range"},
		sq_script_case_t{"print([1, 2, 3].reduce(function(a, b) { return a + b; }))", "6"},
		sq_script_case_t{"print([].reduce(function(a, b) { throw 1; }) == null)", "true"},
		sq_script_case_t{"print([7].reduce(function(a, b) { throw 1; }))", "7"},
		sq_script_case_t{"local f = [10, 20, 30].filter(function(i, v) { return i != 1; }); print(f[0] + \" \" + f[1] + \" \" + f.len())",
			"10 30 2"},
		sq_script_case_t{"local m = [1, 2].map(function(v) { return v * 10; }); print(m[0] + m[1])", "30"},
		sq_script_case_t{"local a = [1, 2]; a.apply(function(v) { return v + 1; }); print(a[0] + \"\" + a[1])", "23"},
		sq_script_case_t{"local a = [1, 2, 3]; local m = a.map(function(v) { a.pop(); return v; }); print(m.len() + \" \" + m[2])",
			"3 2"},
		sq_script_case_t{"[1].map(function(v) { throw \"cb\"; })", "!cb"},
		sq_script_case_t{"print([1, 2.0, 3].find(2) + \" \" + ([].find(1) == null))", "1 true"},
		sq_script_case_t{"local a = [1]; a.insert(1, 2); print(a[1])", "2"},
		sq_script_case_t{"local a = [1]; a.insert(2, 2)", "!index out of range"},
		sq_script_case_t{"local a = [1]; a.remove(1)", "!idx out of range"},
		sq_script_case_t{"local a = [1, 2]; print(a.remove(0) + \" \" + a.len())", "1 1"},
		sq_script_case_t{"local a = [1, 2]; a.resize(5, 0); print(a.len() + \" \" + a[4]); a.resize(1); print(a.len())", "5 01"},
		sq_script_case_t{"local a = [1]; a.resize(-1)", "!negative size"},
		sq_script_case_t{"[].top()", "!top() on a empty array"},
		sq_script_case_t{"[].pop()", "!empty array"},
		sq_script_case_t{"local a = [1, 2]; a.extend([3]); a.push(4); a.append(5); a.reverse(); print(a.top() + \" \" + a.pop() + a.len())",
			"1 14"},
		sq_script_case_t{"local t = {}; local a = [t.weakref()]; print((a.top() == t) + \" \" + (typeof a.top()) + \" \" + "
						 "(a.map(function(v) { return v; })[0] == t) + \" \" + (a.remove(0) == t))",
			"false weakref true true"}));

// The array given to acall starts with this, so 1 << 21 = 2097152 items leave 2097151 arguments,
// and an empty array lacks even this. Growing the stack for 2000 arguments is refused inside a
// metamethod. A thread moves from idle to suspended to idle: call(5) suspends with 10, and
// wakeup(10) returns 10 + 1 = 11. A thread waiting for another one it called still counts as
// running, so b cannot call a back. wakeupthrow with false swallows the error and leaves the
// thread idle and callable. In a running thread, stack level 0 is getstackinfos itself.
INSTANTIATE_TEST_SUITE_P(FunctionDelegate, SqLibCases,
	::testing::Values(
		sq_script_case_t{"function f() { return this.q; } print(f.call({q = 7}))", "7"},
		sq_script_case_t{"function f(a, b) { return a + b; } print(f.pcall(this, 1, 2))", "3"},
		sq_script_case_t{"function f(a, b) { return a - b; } print(f.acall([this, 5, 2]))", "3"},
		sq_script_case_t{"function f() { throw \"e\"; } f.pacall([this])", "!e"},
		sq_script_case_t{"function f() {} f.acall([])", "!wrong number of parameters: 0 provided (instead 1) in call to test:f"},
		sq_script_case_t{"local f = function(...) { return vargv.len(); }; local big = array(2000, 1); "
						 "class C { function _get(k) { return f.acall(big); } } print(C().zz)",
			"!cannot resize stack while in  a metamethod"},
		sq_script_case_t{"print((function(...) { return vargv.len(); }).acall(array(1 << 21)))", "2097151"},
		sq_script_case_t{"local th = newthread(function(...) { return vargv.len(); }); local a = array(1 << 21); a[0] = th; "
						 "print(th.call.acall(a))",
			"2097151"},
		sq_script_case_t{"function f() { return x; } local env = {x = 9}; local g = f.bindenv(env); print(g())", "9"},
		sq_script_case_t{"function f(a, b, ...) {} local i = f.getinfos(); foreach (p in i.parameters) print(p + \" \"); "
						 "print(i.varargs + \" \" + i.native + \" \" + i.name)",
			"this a b vargv ... 1 false f"},
		sq_script_case_t{"function f(a, b = 4) {} print(f.getinfos().defparams[0] + \" \" + f.getinfos().varargs)", "4 0"},
		sq_script_case_t{"local i = print.getinfos(); print(i.native + \" \" + i.paramscheck + \" \" + (i.typecheck == null))",
			"true 2 true"},
		sq_script_case_t{"local tc = sqrt.getinfos().typecheck; print(tc[0] + \" \" + tc[1])", "-1 6"},
		sq_script_case_t{"function f() { return v; } local r = {v = 3}; print(f.setroot(r) == f); print(f() + \" \" + (f.getroot() == r))",
			"true3 true"},
		sq_script_case_t{"print.getroot()", "!closure expected"},
		sq_script_case_t{"function g() { yield 1; } local x = g(); print(x.getstatus()); resume x; resume x; print(\" \" + x.getstatus())",
			"suspended dead"},
		sq_script_case_t{"local x; function g() { print(x.getstatus()); yield 1; } x = g(); resume x", "running"},
		sq_script_case_t{"local th = newthread(function(x) { local y = suspend(x * 2); return y + 1; }); print(th.getstatus()); "
						 "print(\" \" + th.call(5) + \" \" + th.getstatus()); print(\" \" + th.wakeup(10) + \" \" + th.getstatus())",
			"idle 10 suspended 11 idle"},
		sq_script_case_t{"local th = newthread(function() {}); th.wakeup()", "!cannot wakeup a idle thread"},
		sq_script_case_t{"local th; th = newthread(function() { th.wakeup(); }); th.call()", "!cannot wakeup a running thread"},
		sq_script_case_t{"local th; th = newthread(function() { th.call(); }); th.call()", "!cannot call a running thread"},
		sq_script_case_t{"local a; local b = newthread(function(f) { return a.call(5); }); "
						 "a = newthread(function(x) { return b.call(@(...) \"ran \" + vargv.len()); }); a.call(1)",
			"!cannot call a running thread"},
		sq_script_case_t{"local th = newthread(function() { print(this == getroottable()); return 3; }); print(th.call())", "true3"},
		sq_script_case_t{"local th = newthread(function() { suspend(1); print(\"after\"); }); th.call(); "
						 "print(th.wakeupthrow(\"x\", false) == null); print(\" \" + th.getstatus()); print(th.call())",
			"true idle1"},
		sq_script_case_t{"local th = newthread(function() { suspend(1); }); th.call(); th.wakeupthrow(\"boom\")", "!boom"},
		sq_script_case_t{"local th = newthread(function() { try { suspend(1); } catch (e) { return \"caught \" + e; } }); th.call(); "
						 "print(th.wakeupthrow(\"e1\"))",
			"caught e1"},
		sq_script_case_t{"local th = newthread(function() { throw \"in thread\"; }); th.call()", "!in thread"},
		sq_script_case_t{"function inner() { suspend(0); } local th = newthread(function() { inner(); }); th.call(); "
						 "local i = th.getstackinfos(0); print(i.func + \" \" + (th.getstackinfos(9) == null))",
			"inner true"},
		sq_script_case_t{"local th; th = newthread(function() { local x = 3; local i = th.getstackinfos(1); "
						 "return i.line + \" \" + i.locals.x + \" \" + th.getstackinfos(0).src; }); print(th.call())",
			"1 3 NATIVE"}));
