// Script functions called by native code (library functions, the host): the frame they leave lets
// go of its objects before the caller goes on, and the result reaches the caller.
#include <cstring>

#include "sq_vm_fixture.h"

namespace {

int hook_calls = 0;

SQInteger count_release(SQUserPointer, SQInteger)
{
	hook_calls++;
	return 0;
}

SQInteger native_holder(HSQUIRRELVM v)
{
	sq_newuserdata(v, 8);
	sq_setreleasehook(v, -1, count_release);
	return 1;
}

} // namespace

TEST_F(SqVmTest, NativeCallersSeeTheCalleesObjectsReleasedAtItsReturn)
{
	const sq_script_case_t cases[] = {
		// A local object of the callee is gone when the library function gets the result back.
		{"::w <- null; local r = [1, 2].map(function(x) { local t = {v = x}; ::w = t.weakref(); return x * 2; });\n"
		 "print(r[1] + \" \" + (::w == null))",
			"4 true"},
		{"::w <- null; local a = [3, 1, 2];\n"
		 "a.sort(function(p, q) { local t = [p]; ::w = t.weakref(); return p <=> q; });\n"
		 "print(a[0] + \"\" + a[2] + \" \" + (::w == null))",
			"13 true"},
		// An object made in the callee's frame and returned outlives the frame.
		{"local r = [1, 2].map(function(x) { return {v = x}; }); print(r[0].v + r[1].v)", "3"},
		{"local r = [5].map(function(x) { local t = [x, x]; return t; }); print(r[0].len() + \" \" + r[0][1])", "2 5"},
		{"print([1, 2, 3].reduce(function(a, b) { local s = \"<\" + a + b; return s.slice(1); }))", "123"},
		// No result at all, and an error that leaves the frame another way.
		{"local r = [1].map(function(x) { return; }); print(r[0] == null)", "true"},
		{"try { [1].map(function(x) { local t = {}; throw \"no\"; }); } catch (e) print(e)", "no"},
	};
	for (const auto &[script, expected] : cases) {
		EXPECT_EQ(run(script), expected) << script;
	}
}

TEST_F(SqVmTest, HostCallReleasesTheCalleesLocalsBeforeItReturns)
{
	sq_pushroottable(v);
	sq_pushstring(v, "holder", -1);
	sq_newclosure(v, native_holder, 0);
	sq_newslot(v, -3, SQFalse);
	sq_pop(v, 1);

	const char *src = "return function(n) { local u = holder(); local k = n + 1; return k; }";
	const SQInteger top = sq_gettop(v);
	ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src, SQInteger(std::strlen(src)), "host", SQFalse)));
	sq_pushroottable(v);
	ASSERT_TRUE(SQ_SUCCEEDED(sq_call_restricted(v, 1, SQTrue, SQFalse, 100000)));
	for (int round = 1; round <= 3; round++) {
		hook_calls = 0;
		sq_push(v, -1);
		sq_pushroottable(v);
		sq_pushinteger(v, round);
		ASSERT_TRUE(SQ_SUCCEEDED(sq_call_restricted(v, 2, SQTrue, SQFalse, 100000))) << round;
		// The hook ran during the return, before the host looked at the result.
		EXPECT_EQ(hook_calls, 1) << round;
		SQInteger r = 0;
		ASSERT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, -1, &r)));
		EXPECT_EQ(r, round + 1);
		sq_pop(v, 2);
	}
	sq_settop(v, top);
}
