// Debug hooks, error handlers, call-stack queries, environments and nesting limits.
#include "sq_vm_fixture.h"

#include <cstring>

namespace {

std::string &hook_log()
{
	// One log serves the hook and the handler and outlives each test, so a test must clear it
	// before it counts on its content.
	static std::string log;
	return log;
}

void native_hook(HSQUIRRELVM, SQInteger type, const SQChar *, SQInteger line, const SQChar *funcname)
{
	hook_log() += char(type);
	if (type == 'l') {
		hook_log() += std::to_string(line);
	}
	// The name may be null, and building a string from null is undefined, hence the test before it
	// is added.
	if (type == 'c' && funcname) {
		hook_log() += std::string("(") + funcname + ")";
	}
}

SQInteger recurse(HSQUIRRELVM v)
{
	// Calls the script function given back, which calls this again.
	sq_push(v, 2);
	sq_pushroottable(v);
	// The closure goes in again as its own argument, so the script function can hand itself back
	// to this native. The count of 2 passed to sq_call covers `this` and that argument.
	sq_push(v, 2);
	return SQ_SUCCEEDED(sq_call(v, 2, SQFalse, SQFalse)) ? 0 : SQ_ERROR;
}

SQInteger handler(HSQUIRRELVM v)
{
	const SQChar *s = "?";
	// The thrown value follows `this` at index 2. If it is not a string, the read fails and "?" is
	// logged.
	sq_getstring(v, 2, &s);
	hook_log() += std::string("[") + s + "]";
	return 0;
}

SQInteger failing_handler(HSQUIRRELVM v)
{
	return sq_throwerror(v, "handler broke");
}

} // namespace

TEST_F(SqVmTest, NativeDebugHookSeesCallsReturnsAndLines)
{
	hook_log().clear();
	// Line events come from instructions the compiler adds only while debug info is on, so this
	// must precede the run that compiles the script.
	sq_enabledebuginfo(v, SQTrue);
	sq_setnativedebughook(v, native_hook);
	EXPECT_EQ(run("function f() {\nreturn 1\n}\nf()"), "");
	sq_setnativedebughook(v, nullptr);
	EXPECT_NE(hook_log().find("c(f)l2r"), std::string::npos) << hook_log();
	// The last event is the return of the main script, which ends after f.
	EXPECT_EQ(hook_log().back(), 'r');
}

TEST_F(SqVmTest, NativeDebugHookSeesEveryCallOfADeepRecursion)
{
	// The frames grow while the hook is set; once it is cleared nothing more is logged.
	const char *src = "function g(n) { return n ? g(n - 1) : 0; }\ng(40)";
	hook_log().clear();
	sq_setnativedebughook(v, native_hook);
	EXPECT_EQ(run(src), "");
	sq_setnativedebughook(v, nullptr);
	const std::string log = hook_log();
	std::size_t calls = 0;
	for (std::size_t at = log.find("c(g)"); at != std::string::npos; at = log.find("c(g)", at + 1)) {
		calls++;
	}
	// g runs for n = 40 down to 0, which makes 41 calls.
	EXPECT_EQ(calls, 41u) << log;
	hook_log().clear();
	EXPECT_EQ(run(src), "");
	EXPECT_EQ(hook_log(), "");
}

TEST_F(SqVmTest, NativeStackOverflowAfterOneHundredLevels)
{
	sq_pushroottable(v);
	sq_pushstring(v, "recurse", -1);
	sq_newclosure(v, recurse, 0);
	sq_newslot(v, -3, SQFalse);
	sq_pop(v, 1);
	EXPECT_EQ(run("recurse(function(f) { recurse(f) })"), "!Native stack overflow");
}

TEST_F(SqVmTest, ErrorHandlerAndNotifyAll)
{
	hook_log().clear();
	sq_newclosure(v, handler, 0);
	sq_seterrorhandler(v);
	// Only the second throw has no catch around it, so the handler logs that one alone.
	EXPECT_EQ(run("try { throw \"caught\" } catch (e) {} throw \"loose\""), "!loose");
	EXPECT_EQ(hook_log(), "[loose]");
	sq_notifyallexceptions(v, SQTrue);
	hook_log().clear();
	// With notification on, the handler hears of the caught error too, yet the catch still works
	// and the run ends without an error.
	EXPECT_EQ(run("try { throw \"caught\" } catch (e) {}"), "");
	EXPECT_EQ(hook_log(), "[caught]");
	sq_notifyallexceptions(v, SQFalse);
	sq_newclosure(v, failing_handler, 0);
	sq_seterrorhandler(v);
	// An error raised inside the handler does not replace the one being reported.
	EXPECT_EQ(run("throw \"first\""), "!first");
}

// A generator resumed by a loop brings its traps along as resume does: an error it catches is not reported
// as loose, and a trap it pops leaves the loop's count as it was, so a later loose error is reported.
TEST_F(SqVmTest, ErrorHandlerCountsTheTrapsOfGeneratorsResumedByALoop)
{
	sq_newclosure(v, handler, 0);
	sq_seterrorhandler(v);
	// Expected text is the run's output, a bar, then the handler's log. "in|" means the error was
	// printed by the catch and never reported, while "!loose|[loose]" means it ended the run and
	// was reported once.
	const sq_script_case_t cases[] = {
	    {"function g() { try { yield 1; throw \"in\"; } catch (e) { print(e); } } foreach (v in g()) {}", "in|"},
	    {"function g() { try { yield 1; throw \"in\"; } catch (e) { print(e); } } local x = g(); resume x; resume x",
	        "in|"},
	    {"function g() { try { yield 1; } catch (e) {} } foreach (v in g()) {} throw \"loose\"", "!loose|[loose]"},
	    {"function g() { try { yield 1; yield 2; } catch (e) {} } foreach (v in g()) { if (v == 2) throw \"out\" }",
	        "!out|[out]"},
	    {"function g() { try { yield 1; } catch (e) {} } try { foreach (v in g()) {} throw \"c\" } catch (e) "
	     "{ print(e) }",
	        "c|"},
	};
	for (const auto &[script, expected] : cases) {
		SCOPED_TRACE(script);
		hook_log().clear();
		const std::string out = run(script);
		EXPECT_EQ(out + "|" + hook_log(), expected);
	}
}

TEST_F(SqVmTest, EnvironmentsRootsAndLocals)
{
	EXPECT_EQ(run("local t = { x = 5 }; local f = function() { return x; }.bindenv(t); print(f())"), "5");
	const char *src = "return function() { return who; }";
	ASSERT_EQ(sq_compilebuffer(v, src, SQInteger(std::strlen(src)), "r", SQFalse), SQ_OK);
	sq_pushroottable(v);
	ASSERT_EQ(sq_call_restricted(v, 1, SQTrue, SQTrue, 100), SQ_OK);
	sq_newtable(v);
	sq_pushstring(v, "who", -1);
	sq_pushstring(v, "other root", -1);
	sq_newslot(v, -3, SQFalse);
	// The closure's root is weak: the table stays on the stack.
	sq_push(v, -1);
	// From the top lie the table's copy, the table and the closure, so the closure is at -3. The
	// call pops the copy, which moves the closure to -2 for the push below.
	ASSERT_EQ(sq_setclosureroot(v, -3), SQ_OK);
	sq_push(v, -2);
	// `this` is the machine's own root table, which has no `who`, so the name can only be found
	// through the closure's new root.
	sq_pushroottable(v);
	ASSERT_EQ(sq_call_restricted(v, 1, SQTrue, SQTrue, 100), SQ_OK);
	const SQChar *who = nullptr;
	ASSERT_EQ(sq_getstring(v, -1, &who), SQ_OK);
	EXPECT_STREQ(who, "other root");
	sq_settop(v, 0);
	SQFunctionInfo fi;
	// No function is running when the host asks, so there is no call level 0 to describe.
	EXPECT_EQ(sq_getfunctioninfo(v, 0, &fi), SQ_ERROR);
	EXPECT_EQ(last_error(), "the object is not a closure");
	sq_settop(v, 0);
	// Level 0 is getstackinfos itself and level 1 the script that calls it.
	EXPECT_EQ(run("local a = 1; local b = \"two\"; print(getstackinfos(1).locals.b)"), "two");
	// Reading a missing name throws before the comparison with null is reached.
	EXPECT_EQ(run("print(get_ops_total == null)"), "!the index 'get_ops_total' does not exist");
}
