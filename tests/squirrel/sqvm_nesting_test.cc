// Scripts that nest threads in one another or walk long delegate chains, run as the host runs a blocking call: each
// ends with a catchable error or its result, and the machine goes on.
#include <gmock/gmock.h>

#include <string>

#include "sq_lib_fixture.h"

#include "squirrel/squirrel/sqvm.h"

using ::testing::StartsWith;

namespace {

// The chain is built from the top down, so that the check for a cycle of each new link looks at one table.
const std::string CHAIN = "local top = {}; local t = top; for (local i = 0; i < 100000; i++) { local d = {}; "
                          "t.setdelegate(d); t = d } t.x <- 7;\n";

// The allowance of a blocking call of the game (a player's save()).
constexpr SQInteger BLOCKING_CALL = 100000;
constexpr SQInteger LARGE = SQInteger(1) << 40;

} // namespace

TEST_F(SqLibTest, DeepNestingEndsInACatchableErrorOrItsResult)
{
	struct case_t {
		const char *name;
		std::string script;
		SQInteger ops;
		const char *expected; // the start of what the run prints, "!" and its error when it fails
	};
	const case_t cases[] = {
	    // Every thread runs inside the native call that started or woke it, so 100 nested runs and native calls,
	    // whatever their machines, are as deep as the C stack goes: the 50th thread cannot start.
	    {"call",
	        "local n = 0; function mk() { n++; return ::newthread(mk).call() }\n"
	        "try { mk() } catch (e) { print(n + \" \" + e + \".\") }",
	        LARGE, "50 Native stack overflow."},
	    {"wakeup",
	        "local n = 0; function body() { ::suspend(0); n++; local t = ::newthread(body); t.call(); "
	        "return t.wakeup() }\n"
	        "try { local t = newthread(body); t.call(); t.wakeup() } catch (e) { print(n + \" \" + e + \".\") }",
	        LARGE, "49 Native stack overflow."},
	    {"wakeupthrow",
	        "local n = 0; function body() { try { ::suspend(0) } catch (x) {} n++; local t = "
	        "::newthread(body); t.call(); return t.wakeupthrow(\"go\") }\n"
	        "try { local t = newthread(body); t.call(); t.wakeupthrow(\"go\") } "
	        "catch (e) { print(n + \" \" + e + \".\") }",
	        LARGE, "49 Native stack overflow."},
	    // A thread refused before it could run stays suspended where it was, and wakes later.
	    {"refused wakeup",
	        "local inner = newthread(function() { return ::suspend(1) + 1 }); inner.call();\n"
	        "local tried = false\n"
	        "function deep() { try { return ::newthread(deep).call() } catch (e) { if (tried) throw e; "
	        "tried = true; return inner.wakeup(41) } }\n"
	        "try { deep() } catch (e) { print(e + \" \") }\n"
	        "print(inner.getstatus() + \" \" + inner.wakeup(41) + \".\")",
	        LARGE, "Native stack overflow suspended 42."},
	    // A chain of 100,000 delegates: reads, writes and tests go through it whole.
	    {"get", CHAIN + "print(top.x + \" \" + t.x + \".\")", LARGE, "7 7."},
	    {"get missing", CHAIN + "try { print(top.nosuch) } catch (e) { print(e + \".\") }", LARGE,
	        "the index 'nosuch' does not exist."},
	    {"get default", CHAIN + "print(top.len() + \" \" + typeof top.rawget + \".\")", LARGE, "0 function."},
	    {"get handler",
	        CHAIN +
	            "t.setdelegate({ _get = function(k) { return k + \" from \" + (this == t) } });\n"
	            "print(top.nosuch + \".\")",
	        LARGE, "nosuch from true."},
	    {"set", CHAIN + "top.x = 5; print(t.x + \" \" + top.rawin(\"x\") + \".\")", LARGE, "5 false."},
	    {"set missing", CHAIN + "try { top.nosuch = 1 } catch (e) { print(e + \".\") }", LARGE,
	        "the index 'nosuch' does not exist."},
	    {"set handler",
	        CHAIN +
	            "local got = null; t.setdelegate({ _set = function(k, v) { got = k + v } });\n"
	            "top.y = 1; print(got + \".\")",
	        LARGE, "y1."},
	    {"in", CHAIN + "print((\"x\" in top) + \" \" + (\"x\" in t) + \".\")", LARGE, "false true."},
	    {"collect",
	        CHAIN +
	            "collectgarbage(); print(top.x + \".\"); top = null; t = null; collectgarbage(); "
	            "print(\"freed.\")",
	        LARGE, "7.freed."},
	    // A chain built from the bottom up: a new table is nobody's delegate, so it cannot close a cycle.
	    {"bottom up",
	        "local d = {x = 1}; for (local i = 0; i < 100000; i++) { local n = {}; n.setdelegate(d); "
	        "d = n } print(d.x + \".\")",
	        LARGE, "1."},
	    // A table that is a delegate checks the whole chain it is given for a cycle, and the lookup of its method
	    // goes down that chain: the budget sees both.
	    {"cycle check",
	        CHAIN +
	            "local x = {}; local holder = {}; holder.setdelegate(x);\n"
	            "for (local i = 0; i < 1000; i++) x.setdelegate(top); print(\"linked.\")",
	        20000000, "!script took too long"},
	    {"cycle check within",
	        CHAIN +
	            "local x = {}; local holder = {}; holder.setdelegate(x);\n"
	            "for (local i = 0; i < 40; i++) x.setdelegate(top); print(\"linked.\")",
	        20000000, "linked."},
	    {"cycle", CHAIN + "try { t.setdelegate(top) } catch (e) { print(e + \".\") }", LARGE, "delegate cycle."},
	    // A search cut by what the call has left: the script's handler sees the search's own error.
	    {"search", "try { regexp(\"((a*)*)*$\").search(\"ab\") } catch (e) { print(e + \".\") }", BLOCKING_CALL,
	        "regular expression took too long."},
	    {"search within", "print(regexp(\"b\").search(\"aaab\").begin + \".\")", BLOCKING_CALL, "3."},
	};
	for (const auto &[name, script, ops, expected] : cases) {
		// Each case has its own allowance, not what the cases before left.
		v->AddOps(-v->_ops_remaining);
		EXPECT_THAT(run(script, ops), StartsWith(expected)) << name;
		EXPECT_EQ(run("print(\"still\")"), "still") << name;
		EXPECT_EQ(sq_getvmstate(v), SQ_VMSTATE_IDLE) << name;
	}
}
