// The operation budget and suspension, driven as the script host drives them.
#include <string>

#include "sq_vm_fixture.h"

#include "squirrel/squirrel/sqvm.h"

namespace {

// Compiles the script and leaves its closure and the root table ("this") on the stack.
void prepare(HSQUIRRELVM v, const char *src)
{
	ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src, SQInteger(std::strlen(src)), "budget", SQFalse)));
	sq_pushroottable(v);
}

// The instructions one run of the script counts against a strict budget.
SQInteger counted_ops(HSQUIRRELVM v, const std::string &src)
{
	prepare(v, src.c_str());
	v->AddOps(1000 - v->_ops_remaining);
	const SQInteger before = v->OpsTotal();
	EXPECT_EQ(sq_call_restricted(v, 1, SQFalse, SQTrue, 0), SQ_OK) << src;
	sq_pop(v, 1);
	return v->OpsTotal() - before;
}

SQInteger native_suspend(HSQUIRRELVM v)
{
	sq_pushinteger(v, 99);
	return sq_suspendvm(v);
}

SQInteger native_callback(HSQUIRRELVM v)
{
	// Calls the closure given as its argument back.
	sq_push(v, 2);
	sq_pushroottable(v);
	if (SQ_FAILED(sq_call(v, 1, SQTrue, SQFalse))) {
		return SQ_ERROR;
	}
	return 1;
}

void register_native(HSQUIRRELVM v, const char *name, SQFUNCTION f)
{
	sq_pushroottable(v);
	sq_pushstring(v, name, -1);
	sq_newclosure(v, f, 0);
	sq_setnativeclosurename(v, -1, name);
	sq_newslot(v, -3, SQFalse);
	sq_pop(v, 1);
}

} // namespace

// A loop of some 50000 instructions.
const char *long_loop = "local i = 0; while (i < 12500) i++; done <- true;";

TEST_F(SqVmTest, BudgetSuspendsAndResumesWithoutStrict)
{
	prepare(v, long_loop);
	EXPECT_EQ(sq_call_restricted(v, 1, SQFalse, SQFalse, 10000), SQ_OK);
	EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_SUSPENDED);
	EXPECT_EQ(v->_ops_remaining, -1);
	EXPECT_EQ(v->OpsTotal(), 10001);
	EXPECT_TRUE(sq_canresumevm(v));
	EXPECT_EQ(sq_call(v, 1, SQFalse, SQFalse), SQ_ERROR);
	EXPECT_EQ(last_error(), "script took to long");
	int rounds = 0;
	while (sq_getvmstate(v) == SQ_VMSTATE_SUSPENDED && rounds < 10) {
		ASSERT_EQ(sq_resumevm(v, SQFalse, 10000), SQ_OK);
		rounds++;
	}
	EXPECT_GT(rounds, 0);
	EXPECT_LT(rounds, 10);
	EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_IDLE);
	EXPECT_EQ(run("print(done)"), "true");
}

// The host closes machines that wait inside a generator when a game ends; TearDown checks that all is freed.
TEST_F(SqVmTest, BudgetSuspendsInsideAGenerator)
{
	const char *in_generator = "function g() { local i = 0; while (i < 12500) i++; yield i; } ::got <- resume g();";
	prepare(v, in_generator);
	EXPECT_EQ(sq_call_restricted(v, 1, SQFalse, SQFalse, 10000), SQ_OK);
	EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_SUSPENDED);
	sq_close(v);
	EXPECT_EQ(sq_vm_bytes_in_use(), bytes_before);

	v = sq_open(1024);
	sq_setprintfunc(v, sq_test_print, sq_test_error);
	prepare(v, in_generator);
	EXPECT_EQ(sq_call_restricted(v, 1, SQFalse, SQFalse, 10000), SQ_OK);
	int rounds = 0;
	while (sq_getvmstate(v) == SQ_VMSTATE_SUSPENDED && rounds < 10) {
		ASSERT_EQ(sq_resumevm(v, SQFalse, 10000), SQ_OK);
		rounds++;
	}
	EXPECT_EQ(run("print(got)"), "12500");
}

// Joining long texts costs by their length, so that a budgeted step cannot copy gigabytes.
TEST_F(SqVmTest, BudgetCountsTheBytesOfJoinedTexts)
{
	// Texts below 4 KiB cost their instruction only.
	EXPECT_EQ(counted_ops(v, "local x = \"x\"; local a = x + x"),
	    counted_ops(v, "local x = \"" + std::string(2000, 'x') + "\"; local a = x + x"));
	prepare(v, "::joined <- 0\nlocal s = \"x\"\nfor (local i = 0; i < 20; i++) s += s\n"
	           "while (true) { local t = s + \"y\"; ::joined++ }");
	EXPECT_EQ(sq_call_restricted(v, 1, SQFalse, SQFalse, 10000), SQ_OK);
	EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_SUSPENDED);
	sq_pushroottable(v);
	sq_pushstring(v, "joined", -1);
	ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
	SQInteger joined = 0;
	sq_getinteger(v, -1, &joined);
	sq_pop(v, 2);
	// A text of 1 MiB costs 256 operations to join.
	EXPECT_GT(joined, 10);
	EXPECT_LT(joined, 10000 / 256 + 2);
}

TEST_F(SqVmTest, BudgetStrictFails)
{
	prepare(v, long_loop);
	EXPECT_EQ(sq_call_restricted(v, 1, SQFalse, SQTrue, 10000), SQ_ERROR);
	EXPECT_EQ(last_error(), "script took too long: remain = -1 grac = 500");
	EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_IDLE);
}

TEST_F(SqVmTest, BudgetAllowanceAccumulates)
{
	const struct {
		SQInteger before, ops, after;
	} cases[] = {{35000, 10000, 45000}, {40000, 10000, 40000}, {-5, 100, 95}};
	for (const auto &c : cases) {
		v->AddOps(c.before - v->_ops_remaining);
		prepare(v, "");
		ASSERT_EQ(sq_call_restricted(v, 1, SQFalse, SQTrue, c.ops), SQ_OK);
		sq_pop(v, 1);
		// The empty script runs one instruction.
		EXPECT_EQ(v->_ops_remaining, c.after - 1) << c.before;
	}
}

TEST_F(SqVmTest, BudgetThreeInstructionsSuspendAtTheThird)
{
	prepare(v, "local a = 1; local b = 2;");
	v->AddOps(0 - v->_ops_remaining);
	ASSERT_EQ(sq_call_restricted(v, 1, SQFalse, SQFalse, 2), SQ_OK);
	EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_SUSPENDED);
	EXPECT_EQ(v->OpsTotal(), 3);
	ASSERT_EQ(sq_resumevm(v, SQFalse, 2), SQ_OK);
	EXPECT_EQ(v->OpsTotal(), 4);
	EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_IDLE);
}

TEST_F(SqVmTest, BudgetGraceInNestedRun)
{
	register_native(v, "callback", native_callback);
	prepare(v, "callback(function() { while (true) {} })");
	v->AddOps(10 - v->_ops_remaining);
	v->_ops_strict = false;
	// The outer run may suspend, the nested one may not: it gets the grace and then fails.
	EXPECT_EQ(sq_call(v, 1, SQFalse, SQFalse), SQ_ERROR);
	EXPECT_NE(last_error().find("script took too long: remain = -501 grac = 500"), std::string::npos);
}

TEST_F(SqVmTest, NativeSuspensionDeliversWakeUpValue)
{
	register_native(v, "wait", native_suspend);
	prepare(v, "local r = wait(); print(\"got \" + r);");
	ASSERT_EQ(sq_call_restricted(v, 1, SQTrue, SQFalse, 1000), SQ_OK);
	EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_SUSPENDED);
	SQInteger pushed = 0;
	sq_getinteger(v, -1, &pushed);
	EXPECT_EQ(pushed, 99);
	sq_pop(v, 1);
	EXPECT_FALSE(sq_canresumevm(v));
	sq_pushinteger(v, 5);
	sq_setwakeupretvalue(v);
	EXPECT_TRUE(sq_canresumevm(v));
	ASSERT_EQ(sq_resumevm(v, SQFalse, 1000), SQ_OK);
	EXPECT_EQ(sq_test_out(), "got 5");
	EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_IDLE);
}

TEST_F(SqVmTest, WakeUpValueLandsInTheCallsSlotWhereverItLies)
{
	register_native(v, "wait", native_suspend);
	for (const int locals : {0, 130, 240}) {
		std::string src = "local r0 = 0;\n";
		for (int i = 1; i < locals; i++) {
			src += "local r" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
		}
		src += "local r = wait(); print(\"got \" + r + \" \" + r0);";
		sq_test_out().clear();
		const SQInteger top = sq_gettop(v);
		prepare(v, src.c_str());
		ASSERT_EQ(sq_call_restricted(v, 1, SQFalse, SQFalse, 1000), SQ_OK) << locals;
		ASSERT_EQ(sq_getvmstate(v), SQ_VMSTATE_SUSPENDED) << locals;
		sq_pop(v, 1);
		EXPECT_FALSE(sq_canresumevm(v)) << locals;
		sq_pushinteger(v, 5);
		sq_setwakeupretvalue(v);
		ASSERT_EQ(sq_resumevm(v, SQFalse, 1000), SQ_OK) << locals;
		EXPECT_EQ(sq_test_out(), "got 5 0") << locals;
		sq_settop(v, top);
	}
}

TEST_F(SqVmTest, WakeUpWithoutValueAndWithThrow)
{
	register_native(v, "wait", native_suspend);
	prepare(v, "local r = wait(); print(r); try { wait() } catch (e) { print(\" caught \" + e) }");
	ASSERT_EQ(sq_call_restricted(v, 1, SQFalse, SQFalse, 1000), SQ_OK);
	sq_pop(v, 0);
	ASSERT_EQ(sq_wakeupvm(v, SQFalse, SQFalse, SQTrue, SQFalse), SQ_OK);
	EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_SUSPENDED);
	sq_throwerror(v, "woken");
	ASSERT_EQ(sq_wakeupvm(v, SQFalse, SQFalse, SQTrue, SQTrue), SQ_OK);
	EXPECT_EQ(sq_test_out(), "(null : 0x(nil)) caught woken");
	EXPECT_EQ(sq_wakeupvm(v, SQFalse, SQFalse, SQTrue, SQFalse), SQ_ERROR);
	EXPECT_EQ(last_error(), "cannot resume a vm that is not running any code");
}

TEST_F(SqVmTest, SuspensionRefusedThroughNativeCalls)
{
	register_native(v, "wait", native_suspend);
	register_native(v, "callback", native_callback);
	EXPECT_EQ(run("callback(function() { wait() })"), "!cannot suspend through native calls/metamethods");
	// Called by the host directly: depth 1.
	sq_pushroottable(v);
	sq_pushstring(v, "wait", -1);
	sq_get(v, -2);
	sq_pushroottable(v);
	EXPECT_EQ(sq_call(v, 1, SQFalse, SQFalse), SQ_ERROR);
	EXPECT_EQ(last_error(), "cannot suspend through native calls/metamethods");
}

TEST_F(SqVmTest, BlockerTableAndInstanceAccess)
{
	EXPECT_EQ(sq_get_suspend_blocker(v), nullptr);
	sq_block_suspend(v, "ignored");
	EXPECT_EQ(sq_get_suspend_blocker(v), nullptr);
	EXPECT_TRUE(register_vm(v));
	EXPECT_FALSE(register_vm(v));
	sq_block_suspend(v, "step");
	EXPECT_STREQ(sq_get_suspend_blocker(v), "step");
	unregister_vm(v);
	EXPECT_EQ(sq_get_suspend_blocker(v), nullptr);

	static int tag_a, tag_b;
	sq_newclass(v, SQFalse);
	sq_settypetag(v, -1, &tag_a);
	sq_createinstance(v, -1);
	sq_setinstanceup(v, -1, &tag_b);
	EXPECT_EQ(get_instanceup(v, -1, &tag_a, "A"), &tag_b);
	EXPECT_EQ(get_instanceup(v, -1, &tag_b, "B"), nullptr);
	EXPECT_EQ(last_error(), "Expected instance of class B.");
	EXPECT_EQ(get_instanceup(v, -2, nullptr, nullptr), nullptr);
	EXPECT_EQ(last_error(), "Expected instance of class <unknown>.");
	EXPECT_EQ(sq_raise_error(v, "n=%d", 3), SQ_ERROR);
	EXPECT_EQ(last_error(), "n=3");
}

TEST_F(SqVmTest, BudgetCountsInstructionsInsideCalledFunctions)
{
	// Each further call adds the call's own instructions and the callee's, whatever path runs them.
	const struct {
		const char *function;
		SQInteger per_call; // PREPMETHODK, LOADINT, CALL and the callee's instructions
	} cases[] = {
	    {"function f(n) { local a = 1; local b = 2; local c = 3; local d = 4; }", 3 + 5},
	    {"function f(n) { return n < 2 ? n : n - 1; }", 3 + 5},
	    {"function f(n) { if (n > 0) return f(n - 1); return 0; }", 3 + 3 * 6 + 4}, // tail calls
	};
	for (const auto &c : cases) {
		const std::string once = std::string(c.function) + "\nf(3);\n";
		EXPECT_EQ(counted_ops(v, once + "f(3);\n") - counted_ops(v, once), c.per_call) << c.function;
	}
}

TEST_F(SqVmTest, BudgetCountsEveryInstructionOfALoopStep)
{
	// A step of an empty counting loop: the bound, the comparison, the increment and the jump back.
	const struct {
		const char *loop; // N is the number of steps
		SQInteger per_step;
	} cases[] = {
	    {"for (local i = 0; i < N; i++) ;", 4},
	    {"for (local i = 1; i <= N; i++) ;", 4},
	    {"for (local i = N; i > 0; i--) ;", 4},
	    {"for (local i = N - 1; i >= 0; i--) ;", 4},
	    {"local s = 0; for (local i = 0; i < N; i++) s += i % 7;", 7},
	    {"local i = 0; while (i < N) i++;", 4},
	};
	for (const auto &c : cases) {
		std::string ten = c.loop, eleven = c.loop;
		ten.replace(ten.find('N'), 1, "10");
		eleven.replace(eleven.find('N'), 1, "11");
		EXPECT_EQ(counted_ops(v, eleven) - counted_ops(v, ten), c.per_step) << c.loop;
	}
}

TEST_F(SqVmTest, CountingLoopsRunTheirSteps)
{
	const sq_script_case_t cases[] = {
	    {"for (local i = 0; i < 5; i++) print(i)", "01234"},
	    {"for (local i = 5; i > 0; i--) print(i)", "54321"},
	    {"for (local i = 0; i <= 3; i++) print(i)", "0123"},
	    {"for (local i = 3; i >= 0; i--) print(i)", "3210"},
	    {"for (local i = 0; i < 0; i++) print(i); print(\"-\")", "-"},
	    {"for (local i = 0; i < 5; i++) { print(i); i++ }", "024"},
	    {"for (local i = 0.5; i < 3; i++) print(i)", "0.51.52.5"},
	    {"local s = 0; for (local i = -3; i < 3; i++) s += i % 2; print(s)", "-1"},
	    {"local n = 0; for (local i = 0; i < 4; i++) for (local j = i; j < 4; j++) n++; print(n)", "10"},
	    {"local i = 0; while (i < 3) { print(i); i++; }", "012"},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(run(c.script), c.expected) << c.script;
	}
}

TEST_F(SqVmTest, ThreadsSpendTheBudgetOfTheirCaller)
{
	// Each thread loops some 12000 instructions.
	const std::string busy = "local j = 0; while (j < 3000) j++;";
	const struct {
		std::string script;
		SQInteger least;
	} cases[] = {
	    {"newthread(function() { " + busy + " }).call();", 12000},
	    {"local th = newthread(function() { suspend(0); " + busy + " }); th.call(); th.wakeup();", 12000},
	    {"local th = newthread(function() { try { suspend(0); } catch (e) { " + busy + " } }); th.call(); th.wakeupthrow(1);",
	        12000},
	    {"local f = function() { " + busy + " }; newthread(function() { newthread(f).call(); }).call();", 12000},
	};
	for (const auto &c : cases) {
		const SQInteger before = v->OpsTotal();
		EXPECT_EQ(run(c.script, 100000), "") << c.script;
		EXPECT_GE(v->OpsTotal() - before, c.least) << c.script;
	}
	// One thread fits the budget; two hundred of them, each given what the caller has left, must not.
	EXPECT_EQ(run("local n = 0; for (local i = 0; i < 200; i++) n += newthread(function() { " + busy + " return j; }).call(); print(n)",
	              20000)
	              .rfind("!script took too long", 0),
	    0u);
	// Where the run may suspend, a thread out of budget suspends and its caller after it; every resumption of the
	// caller lets the thread go on.
	sq_test_out().clear();
	prepare(v, ("local th = newthread(function() { " + busy + " return j; }); local r = th.call(); "
	               "while (th.getstatus() == \"suspended\") r = th.wakeup(); print(r);")
	               .c_str());
	SQRESULT r = sq_call_restricted(v, 1, SQFalse, SQFalse, 1000);
	int resumes = 0;
	while (r == SQ_OK && sq_getvmstate(v) == SQ_VMSTATE_SUSPENDED && resumes < 100) {
		r = sq_resumevm(v, SQFalse, 1000);
		resumes++;
	}
	EXPECT_EQ(r, SQ_OK);
	EXPECT_EQ(sq_test_out(), "3000");
	EXPECT_GT(resumes, 5);
	sq_settop(v, 0);
}

TEST_F(SqVmTest, NativesPayForTheElementsTheyWalk)
{
	// Each script makes one big array in a few instructions (paid 256 operations), then calls one native on it.
	const struct {
		const char *script;
		SQInteger least;
	} cases[] = {
	    {"local a = array(1 << 16, 0);", 256},
	    {"local a = array(1 << 16, 0); a.sort();", 256 + 1088},
	    {"local a = array(1 << 16, 0); a.find(1);", 512},
	    {"local a = array(1 << 16, 0); a.reverse();", 512},
	    {"local a = array(1 << 16, 0); a.slice(0);", 512},
	    {"local a = array(1 << 16, 0); [].extend(a);", 512},
	    {"local a = array(1 << 16, 0); a.insert(0, 1);", 512},
	    {"local a = array(1 << 16, 0); a.remove(0);", 512},
	    {"local a = []; a.resize(1 << 16);", 256},
	    {"local a = array(1 << 16, 0); a.clear();", 512},
	    {"local a = array(1 << 16, 0); clone a;", 512},
	};
	for (const auto &c : cases) {
		const SQInteger before = v->OpsTotal();
		EXPECT_EQ(run(c.script, 100000), "") << c.script;
		EXPECT_GE(v->OpsTotal() - before, c.least) << c.script;
		EXPECT_LT(v->OpsTotal() - before, c.least + 100) << c.script;
	}
}

TEST_F(SqVmTest, CompilingCollectingAndMakingInstancesPay)
{
	const auto cost = [&](const std::string &script) {
		const SQInteger before = v->OpsTotal();
		EXPECT_EQ(run(script, 1000000), "") << script;
		return v->OpsTotal() - before;
	};
	const struct {
		const char *setup;
		const char *action;
		SQInteger least;
	} cases[] = {
	    // 64 KiB of source, an operation per 64 bytes.
	    {"local s = \" \"; for (local i = 0; i < 16; i++) s += s;", "compilestring(s);", 1024},
	    // A heap of more than 1 MiB, an operation per 4 KiB.
	    {"local a = array(1 << 16);", "collectgarbage();", 256},
	    {"local a = array(1 << 16);", "resurrectunreachable();", 256},
	    // An instance of a class of 4096 fields, made or cloned: an operation per 256 fields.
	    {"class C {} for (local i = 0; i < 4096; i++) C[i] <- i;", "C();", 16},
	    {"class C {} for (local i = 0; i < 4096; i++) C[i] <- i; local c = C.instance();", "clone c;", 16},
	};
	for (const auto &c : cases) {
		const SQInteger setup = cost(c.setup);
		EXPECT_GE(cost(std::string(c.setup) + " " + c.action) - setup, c.least) << c.action;
	}
}
