// The native interface as the host uses it: machines, the stack, values, slots and calls.
#include "sq_vm_fixture.h"

#include <cstring>

#include "squirrel/squirrel/sqvm.h"

namespace {

// The machine calls it with `this` at index 1, so the script's first argument is at 2. Returning 1
// hands the value on top of the stack back to the script.
SQInteger native_sum(HSQUIRRELVM v)
{
	SQInteger a = 0, b = 0;
	sq_getinteger(v, 2, &a);
	sq_getinteger(v, 3, &b);
	sq_pushinteger(v, a + b);
	return 1;
}

// Returns the size of its own frame. For frame(1, 2) on a closure with two free variables that is
// `this`, two arguments and two free variables: 5.
SQInteger native_frame(HSQUIRRELVM v)
{
	// Arguments, then the free variables.
	sq_pushinteger(v, sq_gettop(v));
	return 1;
}

// Reads the state from inside a call, so a script sees the running state, printed as 1, while the
// host reads idle once the script has ended.
SQInteger native_state(HSQUIRRELVM v)
{
	sq_pushinteger(v, sq_getvmstate(v));
	return 1;
}

// sq_throwerror stores the message and gives SQ_ERROR; returning that value is what turns the call
// into a script error that try and catch can handle.
SQInteger native_fail(HSQUIRRELVM v)
{
	return sq_throwerror(v, "native failure");
}

// Registers a native function in the root table and leaves the stack as it was. It must return
// void, because ASSERT_EQ leaves the function with a plain return.
void set_global(HSQUIRRELVM v, const char *name, SQFUNCTION f, SQInteger check, const char *mask)
{
	sq_pushroottable(v);
	sq_pushstring(v, name, -1);
	sq_newclosure(v, f, 0);
	sq_setnativeclosurename(v, -1, name);
	// The check applies to the closure on top, so it has to be set before sq_newslot takes that
	// closure off the stack.
	ASSERT_EQ(sq_setparamscheck(v, check, mask), SQ_OK);
	// Root table, name and closure lie at -3, -2 and -1. The slot takes the upper two, which
	// leaves the table for the pop below.
	sq_newslot(v, -3, SQFalse);
	sq_pop(v, 1);
}

} // namespace

TEST_F(SqVmTest, NativeClosuresCheckTheirParameters)
{
	// The count includes `this`: 3 means exactly three, so sum(2) provides 2 and fails. A negative
	// count is a minimum: -2 accepts atleast(1, 2, 3) but not atleast(). Zero switches the check
	// off. In the mask the dot lets `this` be of any type.
	set_global(v, "sum", native_sum, 3, ".nn");
	set_global(v, "atleast", native_sum, -2, nullptr);
	set_global(v, "state", native_state, 0, nullptr);
	set_global(v, "fail", native_fail, 0, nullptr);
	// A leading "!" marks a script that ends with that error; other strings are its printed
	// output. The error for sum(2, "x") counts parameters from 0 at `this`, so it names 2 for the
	// value at stack index 3.
	const sq_script_case_t cases[] = {
		{"print(sum(2, 3))", "5"},
		{"print(sum(2))", "!wrong number of parameters: 2 provided (instead 3) in call to sum"},
		{"print(sum(2, \"x\"))", "!parameter 2 has an invalid type 'string' ; expected: 'integer|float'"},
		{"print(atleast())", "!wrong number of parameters: 1 provided (instead -2) in call to atleast"},
		{"print(atleast(1, 2, 3))", "3"},
		{"print(state())", "1"},
		{"fail()", "!native failure"},
		{"try { fail() } catch (e) { print(e) }", "native failure"},
		{"print(callee == null)", "false"},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(run(c.script), c.expected) << c.script;
	}
	// Several of the scripts ended in an error, and the machine must still have returned to idle.
	EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_IDLE);
}

TEST_F(SqVmTest, NativeClosureFreeVariablesAndMasks)
{
	sq_pushroottable(v);
	sq_pushstring(v, "frame", -1);
	sq_pushstring(v, "a", -1);
	sq_pushstring(v, "b", -1);
	// Takes both strings off the stack, the top one first, so "b" becomes free variable 0 and "a"
	// number 1.
	sq_newclosure(v, native_frame, 2);
	// Free variables of native closures have no names, so a fixed one is returned, while the value
	// itself is pushed and has to be popped afterwards.
	EXPECT_STREQ(sq_getfreevariable(v, -1, 0), "@NATIVE");
	const SQChar *s = nullptr;
	sq_getstring(v, -1, &s);
	EXPECT_STREQ(s, "b");
	sq_pop(v, 1);
	// With two free variables, index 2 is out of range. Nothing is pushed then, so the closure is
	// still at -1 for the next call.
	EXPECT_EQ(sq_getfreevariable(v, -1, 2), nullptr);
	// This special count takes the number of parameters from the mask: "xs|n" has two entries, the
	// second accepting either of two types, so np is 2 below.
	EXPECT_EQ(sq_setparamscheck(v, -99999, "xs|n"), SQ_OK);
	SQUnsignedInteger np = 0, nf = 0;
	EXPECT_EQ(sq_getclosureinfo(v, -1, &np, &nf), SQ_OK);
	EXPECT_EQ(np, 2u);
	EXPECT_EQ(nf, 2u);
	// A bar must be followed by another type.
	EXPECT_EQ(sq_setparamscheck(v, 2, "x|"), SQ_ERROR);
	EXPECT_EQ(last_error(), "invalid typemask");
	// Lifts the check again. The script below passes `this` and two arguments, which the count of
	// 2 would refuse.
	EXPECT_EQ(sq_setparamscheck(v, 0, nullptr), SQ_OK);
	sq_newslot(v, -3, SQFalse);
	sq_pop(v, 1);
	EXPECT_EQ(run("print(frame(1, 2))"), "5");
	sq_pushinteger(v, 1);
	EXPECT_EQ(sq_setparamscheck(v, 1, nullptr), SQ_ERROR);
	EXPECT_EQ(last_error(), "native closure expected");
	sq_pushinteger(v, 2);
	// The target is the integer 1 at -2 and the environment the 2 above it. Both are still on the
	// stack after the failure.
	EXPECT_EQ(sq_bindenv(v, -2), SQ_ERROR);
	EXPECT_EQ(last_error(), "the target is not a closure");
	sq_pop(v, 2);
}

TEST_F(SqVmTest, StackOperations)
{
	sq_pushinteger(v, 1);
	sq_pushinteger(v, 2);
	sq_pushinteger(v, 3);
	EXPECT_EQ(sq_gettop(v), 3);
	// Removing the bottom value shifts the others down, so index 1 now holds 2.
	sq_remove(v, 1);
	SQInteger i = 0;
	sq_getinteger(v, 1, &i);
	EXPECT_EQ(i, 2);
	// Raising the top fills the new places with null; lowering it drops values.
	sq_settop(v, 5);
	EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
	sq_settop(v, 2);
	sq_remove(v, -1);
	EXPECT_EQ(sq_gettop(v), 1);
	// The explicit length cuts the text after three characters; -1 elsewhere means up to the
	// terminating zero.
	sq_pushstring(v, "abcdef", 3);
	SQInteger len = 0;
	const SQChar *s = nullptr;
	EXPECT_EQ(sq_getstringandsize(v, -1, &s, &len), SQ_OK);
	EXPECT_STREQ(s, "abc");
	EXPECT_EQ(len, 3);
	// A null pointer pushes a null value, whatever the length says.
	sq_pushstring(v, nullptr, 1);
	EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
	// Floats are cut towards zero, not rounded: 2.9 gives 2 and -2.9 gives -2.
	sq_pushfloat(v, 2.9f);
	EXPECT_EQ(sq_getinteger(v, -1, &i), SQ_OK);
	EXPECT_EQ(i, 2);
	sq_pushfloat(v, -2.9f);
	sq_getinteger(v, -1, &i);
	EXPECT_EQ(i, -2);
	sq_pushbool(v, SQTrue);
	sq_getinteger(v, -1, &i);
	EXPECT_EQ(i, 1);
	// A failed sq_getinteger reports only through its result and leaves the last error alone,
	// whereas sq_getstring further down sets a message of its own.
	sq_throwerror(v, "kept");
	sq_pushstring(v, "s", -1);
	EXPECT_EQ(sq_getinteger(v, -1, &i), SQ_ERROR);
	EXPECT_EQ(last_error(), "kept");
	// This is 2^24 + 1, the first integer a single precision float cannot hold, so it is read as
	// 16777216.
	sq_pushinteger(v, 16777217);
	SQFloat f = 0;
	sq_getfloat(v, -1, &f);
	EXPECT_EQ(f, 16777216.0f);
	EXPECT_EQ(sq_getstring(v, -1, &s), SQ_ERROR);
	EXPECT_EQ(last_error(), "wrong argument type, expected 'string' got '16777217'");
	sq_settop(v, 0);
	// Far more pushes than the free slots: the stack grows.
	for (int k = 0; k < 5000; k++) {
		sq_pushinteger(v, k);
	}
	sq_getinteger(v, -1, &i);
	EXPECT_EQ(i, 4999);
	sq_settop(v, 0);
	sq_reseterror(v);
	sq_getlasterror(v);
	EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
	sq_pop(v, 1);
}

TEST_F(SqVmTest, ValuesSizesAndComparison)
{
	EXPECT_NE(sq_newuserdata(v, 16), nullptr);
	// The size reported is larger than the 16 bytes asked for, so it cannot be used as the
	// caller's own count.
	EXPECT_EQ(sq_getsize(v, -1), 24);
	sq_pushinteger(v, 1);
	// For a type without a size the error code itself comes back in place of a size, so callers
	// must test for it.
	EXPECT_EQ(sq_getsize(v, -1), SQ_ERROR);
	EXPECT_EQ(last_error(), "unexpected type integer");
	sq_pushinteger(v, 2);
	// The top value is the left operand: 2 is compared with the 1 below it, hence a positive
	// result.
	EXPECT_GT(sq_cmp(v), 0);
	sq_pushstring(v, "a", -1);
	sq_pushstring(v, "b", -1);
	EXPECT_GT(sq_cmp(v), 0);
	sq_settop(v, 0);
	sq_newtable(v);
	HSQOBJECT t;
	sq_getstackobj(v, -1, &t);
	sq_addref(v, &t);
	sq_addref(v, &t);
	// Only the release that drops the last host reference returns true, although the table is
	// still alive on the stack.
	EXPECT_EQ(sq_release(v, &t), SQFalse);
	EXPECT_EQ(sq_release(v, &t), SQTrue);
	sq_weakref(v, -1);
	EXPECT_EQ(sq_gettype(v, -1), OT_WEAKREF);
	sq_pushinteger(v, 5);
	// Integers are not reference counted, so the value itself is pushed instead of a weak
	// reference.
	sq_weakref(v, -1);
	EXPECT_EQ(sq_gettype(v, -1), OT_INTEGER);
	sq_settop(v, 0);
	EXPECT_EQ(sq_getdefaultdelegate(v, OT_INTEGER), SQ_OK);
	EXPECT_EQ(sq_getdefaultdelegate(v, OT_FLOAT), SQ_OK);
	HSQOBJECT a, b;
	sq_getstackobj(v, -1, &a);
	sq_getstackobj(v, -2, &b);
	// Integers and floats share one delegate table, which the equal pointers show.
	EXPECT_EQ(a._unVal.pRefCounted, b._unVal.pRefCounted);
	EXPECT_EQ(sq_getdefaultdelegate(v, OT_NULL), SQ_ERROR);
	EXPECT_EQ(last_error(), "the type doesn't have a default delegate");
	sq_settop(v, 0);
}

TEST_F(SqVmTest, SlotsArraysAndIteration)
{
	sq_newtable(v);
	sq_pushstring(v, "k", -1);
	sq_pushinteger(v, 1);
	EXPECT_EQ(sq_newslot(v, -3, SQFalse), SQ_OK);
	sq_pushnull(v);
	sq_pushinteger(v, 1);
	// A refused key leaves key and value on the stack, so the caller has to pop them.
	EXPECT_EQ(sq_newslot(v, -3, SQFalse), SQ_ERROR);
	EXPECT_EQ(last_error(), "null is not a valid key");
	EXPECT_EQ(sq_gettop(v), 3);
	sq_pop(v, 2);
	sq_pushstring(v, "missing", -1);
	sq_pushinteger(v, 2);
	// sq_set does not create slots. Its failure leaves the pair in place, which lets sq_rawset
	// below use the same two values to create the slot.
	EXPECT_EQ(sq_set(v, -3), SQ_ERROR);
	EXPECT_EQ(sq_gettop(v), 3);
	EXPECT_EQ(sq_rawset(v, -3), SQ_OK);
	EXPECT_EQ(sq_gettop(v), 1);
	sq_pushstring(v, "nothere", -1);
	// Unlike a failed set, a failed get takes its key off the stack.
	EXPECT_EQ(sq_rawget(v, -2), SQ_ERROR);
	EXPECT_EQ(last_error(), "the index 'nothere' does not exist");
	EXPECT_EQ(sq_gettop(v), 1);
	sq_pushstring(v, "nothere", -1);
	// Deleting a missing key still succeeds, and the requested old value is then null.
	EXPECT_EQ(sq_rawdeleteslot(v, -2, SQTrue), SQ_OK);
	EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
	sq_pop(v, 1);
	sq_pushstring(v, "k", -1);
	EXPECT_EQ(sq_deleteslot(v, -2, SQTrue), SQ_OK);
	SQInteger i = 0;
	sq_getinteger(v, -1, &i);
	EXPECT_EQ(i, 1);
	sq_settop(v, 0);

	sq_newarray(v, 0);
	sq_pushinteger(v, 10);
	sq_arrayappend(v, -2);
	sq_pushinteger(v, 20);
	sq_arrayappend(v, -2);
	sq_pushinteger(v, 5);
	// With two elements the highest place to insert is 2. The value is taken off the stack even
	// though the call fails.
	EXPECT_EQ(sq_arrayinsert(v, -2, 3), SQ_ERROR);
	EXPECT_EQ(sq_gettop(v), 1);
	sq_pushinteger(v, 1);
	EXPECT_EQ(sq_rawget(v, -2), SQ_OK);
	sq_getinteger(v, -1, &i);
	EXPECT_EQ(i, 20);
	sq_pop(v, 1);
	std::string seen;
	// The null is the iterator's start. sq_next updates it in place and pushes key and value above
	// it, so both must be popped in each round to bring the iterator back to -1 and the array to
	// -2.
	sq_pushnull(v);
	while (SQ_SUCCEEDED(sq_next(v, -2))) {
		SQInteger key = 0, val = 0;
		sq_getinteger(v, -2, &key);
		sq_getinteger(v, -1, &val);
		seen += std::to_string(key) + ":" + std::to_string(val) + " ";
		sq_pop(v, 2);
	}
	sq_pop(v, 1);
	EXPECT_EQ(seen, "0:10 1:20 ");
	EXPECT_EQ(sq_arraypop(v, -1, SQTrue), SQ_OK);
	sq_pop(v, 1);
	EXPECT_EQ(sq_arraypop(v, -1, SQFalse), SQ_OK);
	EXPECT_EQ(sq_arraypop(v, -1, SQFalse), SQ_ERROR);
	EXPECT_EQ(last_error(), "empty array");
	EXPECT_EQ(sq_arrayresize(v, -1, -1), SQ_ERROR);
	EXPECT_EQ(last_error(), "negative size");
	sq_settop(v, 0);
	sq_newtable(v);
	// Pushes the same table again, to be offered as its own delegate. The refused delegate stays
	// on the stack until the pop below.
	sq_push(v, -1);
	EXPECT_EQ(sq_setdelegate(v, -2), SQ_ERROR);
	EXPECT_EQ(last_error(), "delegate cycle");
	sq_pop(v, 1);
	sq_pushinteger(v, 1);
	EXPECT_EQ(sq_setdelegate(v, -2), SQ_ERROR);
	// The message names the type of the target, not that of the integer offered as delegate.
	EXPECT_EQ(last_error(), "unexpected type table");
	sq_settop(v, 0);
}

TEST_F(SqVmTest, CallsThreadsAndHooks)
{
	const char *src = "return 7";
	ASSERT_EQ(sq_compilebuffer(v, src, SQInteger(std::strlen(src)), "c", SQFalse), SQ_OK);
	sq_pushroottable(v);
	ASSERT_EQ(sq_call_restricted(v, 1, SQTrue, SQTrue, 100), SQ_OK);
	// The call removes its argument but leaves the closure below the result.
	EXPECT_EQ(sq_gettop(v), 2);
	SQInteger i = 0;
	sq_getinteger(v, -1, &i);
	EXPECT_EQ(i, 7);
	sq_settop(v, 0);
	sq_throwerror(v, "before");
	sq_pushinteger(v, 3);
	sq_pushroottable(v);
	// Calling an integer fails without replacing the pending error. The argument is gone, and the
	// value that was called remains.
	EXPECT_EQ(sq_call(v, 1, SQFalse, SQFalse), SQ_ERROR);
	EXPECT_EQ(last_error(), "before");
	EXPECT_EQ(sq_gettop(v), 1);
	sq_settop(v, 0);
	// An empty source is a valid script, whose function returns null.
	EXPECT_EQ(sq_compilebuffer(v, "", 0, "empty", SQFalse), SQ_OK);
	sq_pushroottable(v);
	ASSERT_EQ(sq_call_restricted(v, 1, SQTrue, SQTrue, 100), SQ_OK);
	EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
	sq_settop(v, 0);

	// The new thread is pushed on its creator's stack, and that reference keeps it alive until the
	// settop further down.
	HSQUIRRELVM t = sq_newthread(v, 64);
	ASSERT_NE(t, nullptr);
	EXPECT_EQ(sq_gettype(v, -1), OT_THREAD);
	// Defined through v but read through t: both machines use the same root table.
	EXPECT_EQ(run("shared <- 11"), "");
	const char *read = "print(shared)";
	ASSERT_EQ(sq_compilebuffer(t, read, SQInteger(std::strlen(read)), "t", SQFalse), SQ_OK);
	sq_pushroottable(t);
	sq_test_out().clear();
	ASSERT_EQ(sq_call_restricted(t, 1, SQFalse, SQTrue, 100), SQ_OK);
	EXPECT_EQ(sq_test_out(), "11");
	sq_settop(v, 0);

	sq_pushinteger(v, 1);
	sq_seterrorhandler(v);
	// An integer is no valid handler and is left on the stack. The null pushed next is accepted as
	// a hook, taken off, and switches hooks off.
	EXPECT_EQ(sq_gettop(v), 1);
	sq_pushnull(v);
	sq_setdebughook(v);
	EXPECT_EQ(sq_gettop(v), 1);
	EXPECT_FALSE(v->_debughook);
	sq_settop(v, 0);
	EXPECT_EQ(sq_getcallee(v), SQ_ERROR);
	EXPECT_EQ(last_error(), "no closure in the calls stack");
	EXPECT_EQ(sq_wakeupvm(v, SQFalse, SQFalse, SQFalse, SQFalse), SQ_ERROR);
	EXPECT_EQ(last_error(), "cannot resume a vm that is not running any code");
	sq_pushinteger(v, 1);
	EXPECT_EQ(sq_resume(v, SQFalse, SQFalse), SQ_ERROR);
	EXPECT_EQ(last_error(), "only generators can be resumed");
	sq_settop(v, 0);
}

TEST_F(SqVmTest, BaseLibrary)
{
	// Zero, null and false fail an assertion, but an empty string passes. A float size is cut to
	// an integer, so array(2.9, 1) has an element 1. The huge size must be refused before anything
	// is allocated.
	const sq_script_case_t cases[] = {
		{"assert(0)", "!assertion failed"},
		{"assert(null)", "!assertion failed"},
		{"assert(false)", "!assertion failed"},
		{"assert(\"\"); print(\"ok\")", "ok"},
		{"local a = array(3); print(a[0] == null && a[2] == null)", "true"},
		{"local a = array(2, 5); print(a[0] + a[1])", "10"},
		{"local a = array(2.9, 1); print(a[1])", "1"},
		{"array(-1)", "!negative size"},
		{"array(9223372036854775807)", "!size too big"},
		{"print(type(1.0) + type([]) + type({}))", "floatarraytable"},
		{"print(compilestring(\"return 6 * 7\")())", "42"},
		{"local i = getstackinfos(0); print(i.func + i.src + i.line)", "getstackinfosNATIVE-1"},
		{"function f() { local x = 4; return getstackinfos(1); } local i = f(); print(i.func + \" \" + i.line + \" \" + i.locals.x)",
			"f 1 4"},
		{"print(getstackinfos(50))", "(null : 0x(nil))"},
		{"error(\"to err\")", ""},
		{"print(getroottable() == this)", "true"},
		{"local c = getconsttable(); print(typeof c)", "table"},
		{"dummy(1, 2, 3); print(\"d\")", "d"},
		{"setroottable(5)", "!invalid type"},
		{"setconsttable(5)", "!invalid type, expected table"},
		{"print(typeof callee)", "function"},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(run(c.script), c.expected) << c.script;
	}
	// error() writes to a stream of its own, which is why its case above expects no printed
	// output.
	EXPECT_EQ(sq_test_err(), "to err");
	EXPECT_EQ(run("local old = setroottable(null); print(typeof old)"), "table");
}

TEST_F(SqVmTest, ThreadsStartWithTheBudgetTheirCreatorHasLeft)
{
	// newthread only creates the thread, so the function's print does not appear in the output.
	EXPECT_EQ(run("local t = newthread(function(x) { print(x * 2); }); print(typeof t)"), "thread");
	sq_pushroottable(v);
	HSQUIRRELVM t = sq_newthread(v, 32);
	// Nothing has run on t yet, so this budget was set when the thread was created and not by a
	// call.
	EXPECT_GT(t->_ops_remaining, 0);
	const char *src = "print(\"in thread\")";
	ASSERT_EQ(sq_compilebuffer(t, src, SQInteger(std::strlen(src)), "t", SQFalse), SQ_OK);
	sq_pushroottable(t);
	sq_test_out().clear();
	EXPECT_EQ(sq_call(t, 1, SQFalse, SQFalse), SQ_OK);
	EXPECT_EQ(sq_test_out(), "in thread");
	sq_settop(v, 0);
}
