/*
 * Compiles faulty or oversized scripts and pins the messages they give, in the main table with
 * line and column. An error is seen in two ways: last_error() gives the machine's last error, and
 * the handler record_error copies its arguments into the shared variable reported.
 * SqCompileErrorTest installs the handler and clears reported before each test, and the table test
 * clears it again for each script, so that calls counts a single compile. The later tests probe
 * limits on message length, nesting and stack slots.
 */
#include <string>

#include "sq_compile_fixture.h"

namespace {

struct reported_t {
	int calls = 0;
	std::string desc, source;
	SQInteger line = 0, column = 0;
};
// The handler receives no pointer to the test, so its findings pass through this variable, which
// outlives each test and has to be cleared.
reported_t reported;

void record_error(HSQUIRRELVM, const SQChar *desc, const SQChar *source, SQInteger line, SQInteger column)
{
	reported.calls++;
	// Copying keeps the text after the handler has returned. Neither pointer may be null, as
	// std::string cannot be assigned from a null pointer.
	reported.desc = desc;
	reported.source = source;
	reported.line = line;
	reported.column = column;
}

} // namespace

class SqCompileErrorTest : public SqCompileTest {
protected:
	void SetUp() override
	{
		SqCompileTest::SetUp();
		reported = reported_t();
		ss->_compilererrorhandler = record_error;
	}
};

TEST_F(SqCompileErrorTest, BrokenScriptsGiveTheirMessageLineAndColumn)
{
	const struct {
		std::string script;
		const char *message;
		SQInteger line, column;
	} cases[] = {
	    {"a = 1 b = 2", "end of statement expected (; or lf)", 1, 7},
	    {"x = 1\ny = 2\nz = = 3", "expression expected", 3, 6},
	    {"break", "'break' has to be in a loop block", 1, 5},
	    {"\"abc", "unfinished string", 1, 4},
	    {"local f = function g() {}", "expected '('", 1, 20},
	    {"{ case 1: }", "expected '}'", 1, 6},
	    {"case 1", "expression expected", 1, 4},
	    {"else", "expression expected", 1, 4},
	    {"while (1) { function f() { continue } }", "'continue' has to be in a loop block", 1, 35},
	    {"switch (1) { case 1: continue }", "'continue' has to be in a loop block", 1, 29},
	    {"class 1 {}", "invalid class name", 1, 9},
	    {"local c; class c {}", "cannot create a class in a local with the syntax(class <local>)", 1, 18},
	    {"class base {}", "'base' cannot be modified", 1, 12},
	    {"const X = -a", "scalar expected : integer,float", 1, 12},
	    {"const X = +5", "scalar expected : integer, float, or string", 1, 11},
	    {"const X = \"s\" y = 1", "end of statement expected (; or lf)", 1, 15},
	    {"enum E { A }; local x = E", "expected '.'", 1, 25},
	    {"enum E { A }\nlocal x = E.B", "invalid constant [E.B]", 2, 14},
	    {"a + b = 1", "can't assign expression", 1, 7},
	    {"a + b += 1", "can't assign expression", 1, 8},
	    {"local v; function f() { return 1 * v = 2 }", "can't assign expression", 1, 38},
	    {"local v; function f() { -v = 1 }", "can't assign expression", 1, 28},
	    {"local v; function f() { x || v = 1 }", "can't assign expression", 1, 32},
	    {"local v; function f() { x && v += 1 }", "can't assign expression", 1, 33},
	    {"base = 1", "'base' cannot be modified", 1, 6},
	    {"local x; x <- 1", "can't 'create' a local slot", 1, 15},
	    {"(a + b)++", "can't '++' or '--' an expression", 1, 9},
	    {"local i; i++ = 1", "can't assign expression", 1, 14},
	    {"local i; i++ += 1", "can't assign expression", 1, 15},
	    {"local t = {}; t.x++ = 1", "can't assign expression", 1, 21},
	    {"++(a + b)", "can't '++' or '--' an expression", 1, 9},
	    {"++base", "'base' cannot be modified", 1, 6},
	    {"local t = []\nt\n[1, 2]", "cannot brake deref/or comma needed after [exp]=exp slot declaration", 3, 2},
	    {"f(a, )", "expression expected, found ')'", 1, 6},
	    {"rawcall(f)", "rawcall requires at least 2 parameters (callee and this)", 1, 10},
	    {"delete 1", "can't delete an expression", 1, 8},
	    {"local x; delete x", "cannot delete an (outer) local", 1, 17},
	    {"delete base", "'base' cannot be modified", 1, 11},
	    {"function f(a = 1, b) {}", "expected '='", 1, 20},
	    {"function f(a = 1, ...) {}", "function with default parameters cannot have variable number of parameters", 1,
	        21},
	    {"function f(..., a) {}", "expected ')'", 1, 15},
	    {"function f(a b) {}", "expected ')' or ','", 1, 14},
	    {"function f(1) {}", "expected 'IDENTIFIER'", 1, 12},
	    {"class A </ a = 1 /> extends B {}", "expected '{'", 1, 27},
	    {"class A { \"x\" : 1 }", "expected 'IDENTIFIER'", 1, 13},
	    {"local t = { static x = 1 }", "expected 'IDENTIFIER'", 1, 18},
	    {"local t = { </ a = 1 /> x = 1 }", "expected 'IDENTIFIER'", 1, 14},
	    {"local t = { x : 1 }", "expected '='", 1, 15},
	    {"do {} x", "expected 'while'", 1, 7},
	    {"foreach (a b) {}", "expected 'in'", 1, 12},
	    {"try {}", "expected 'catch'", 1, 6},
	    {"try {} catch (e, f) {}", "expected ')'", 1, 16},
	    {"switch (x) { default: case 1: }", "expected '}'", 1, 26},
	    {"switch (x) { default: default: }", "expected '}'", 1, 29},
	    {"if (x) a = 1 else b = 2", "end of statement expected (; or lf)", 1, 17},
	    {"local 5", "expected 'IDENTIFIER'", 1, 7},
	    {"x = [1, 2", "expression expected", 1, 9},
	    {"x = (1", "expected ')'", 1, 6},
	    {"x = t[1", "expected ']'", 1, 7},
	    {"x = a ? 1", "expected ':'", 1, 9},
	    {"::1", "expected 'IDENTIFIER'", 1, 3},
	    {"x = 1 ..", "invalid token '..'", 1, 8},
	};
	for (const auto &[script, message, line, column] : cases) {
		SQObjectPtr proto;
		reported = reported_t();
		EXPECT_FALSE(compile(script, proto, false, true)) << script;
		// The machine's last error and the handler's text have to agree, so both are compared with
		// the same message.
		EXPECT_EQ(last_error(), message) << script;
		EXPECT_EQ(reported.calls, 1) << script;
		EXPECT_EQ(reported.desc, message) << script;
		EXPECT_EQ(reported.source, "test.nut") << script;
		EXPECT_EQ(reported.line, line) << script;
		EXPECT_EQ(reported.column, column) << script;
		// A failed compile must leave the caller's object null, not holding a half-built function.
		EXPECT_EQ(sqtype(proto), OT_NULL) << script;
	}
}

TEST_F(SqCompileErrorTest, ReportsOnlyWhenAskedAndNamesAMissingSourceUnknown)
{
	SQObjectPtr proto;
	// The fourth argument asks for the handler to be called. Without it the count stays 0, while
	// the last error is still set.
	EXPECT_FALSE(compile("x = = 1", proto, false, false));
	EXPECT_EQ(reported.calls, 0);
	EXPECT_EQ(last_error(), "expression expected");

	EXPECT_FALSE(compile("x = = 1", proto, false, true, nullptr));
	EXPECT_EQ(reported.calls, 1);
	EXPECT_EQ(reported.source, "unknown");

	// Without a handler the error is still the machine's last error.
	ss->_compilererrorhandler = nullptr;
	EXPECT_FALSE(compile("x = = 2 +", proto, false, true));
	EXPECT_EQ(last_error(), "expression expected");
}

TEST_F(SqCompileErrorTest, LongMessagesAreCutTo255Characters)
{
	const std::string member(300, 'm');
	SQObjectPtr proto;
	EXPECT_FALSE(compile("enum E { A }\nlocal x = E." + member, proto));
	const std::string error = last_error();
	// "invalid constant [E." takes 20 characters, so 235 of the 300 letters survive and the
	// closing bracket is lost.
	EXPECT_EQ(error.size(), 255u);
	EXPECT_EQ(error, ("invalid constant [E." + member).substr(0, 255));
}

TEST_F(SqCompileErrorTest, DeepNestingIsAnErrorNotAStackOverflow)
{
	// Deep enough that a parser recursing without a limit would be likely to exhaust the native
	// stack. Several scripts below never close what they open; the limit is met before the missing
	// end could be noticed.
	const size_t deep = 100000;
	const char *const too_deep = "statements or expressions nested too deeply";
	auto repeat = [](const char *part, size_t n) {
		std::string s;
		for (size_t i = 0; i < n; i++) {
			s += part;
		}
		return s;
	};
	const struct {
		std::string script;
		const char *message; // null: compiles
	} cases[] = {
	    {"x = " + std::string(100, '(') + "1" + std::string(100, ')'), nullptr},
	    // Long chains of else-if, as generated scripts have them, are within the limit.
	    {repeat("if (x) y = 1\nelse ", 400) + "y = 2", nullptr},
	    {"x = " + std::string(deep, '(') + "1" + std::string(deep, ')'), too_deep},
	    {std::string(deep, '{') + std::string(deep, '}'), too_deep},
	    {"x = " + std::string(deep, '!') + "y", too_deep},
	    {"x = " + repeat("- ", deep) + "y", too_deep},
	    {"x = " + std::string(deep, '['), too_deep},
	    {repeat("function f() {", deep / 10), too_deep},
	    {repeat("if (x) ", deep / 10) + "y = 1", too_deep},
	    {repeat("while (x) ", deep / 10) + "y = 1", too_deep},
	    // Each level of a table or a call takes two slots, so the slots run out first.
	    {"x = " + repeat("{a=", deep), "internal compiler error: too many locals"},
	    {"x = " + repeat("a.b(", deep), "internal compiler error: too many locals"},
	};
	for (const auto &[script, message] : cases) {
		SQObjectPtr proto;
		// A null message means the script has to compile. Only the first 40 characters are printed
		// on failure, since some scripts run to hundreds of thousands.
		EXPECT_EQ(compile(script, proto), message == nullptr) << script.substr(0, 40);
		if (message) {
			EXPECT_EQ(last_error(), message) << script.substr(0, 40);
		}
	}
}

TEST_F(SqCompileErrorTest, AFunctionHasAtMost256Slots)
{
	// Main holds "this" and "vargv": 254 locals fill slots 0 to 255.
	std::string script;
	for (int i = 0; i < 254; i++) {
		script += "local a" + std::to_string(i) + "\n";
	}
	SQObjectPtr proto;
	ASSERT_TRUE(compile(script, proto)) << last_error();
	// Two fixed slots and 254 locals make 256, so the next local has no slot left.
	EXPECT_EQ(_funcproto(proto)->_stacksize, 256);
	EXPECT_FALSE(compile(script + "local b\n", proto));
	EXPECT_EQ(last_error(), "internal compiler error: too many locals");
	// A temporary beyond the last slot is the same error.
	EXPECT_FALSE(compile(script + "a0 + 1\n", proto));
	EXPECT_EQ(last_error(), "internal compiler error: too many locals");
}

TEST_F(SqCompileErrorTest, ValuesThatTheLastSlotWouldLoseAreRefused)
{
	// A call's target 255 reads as "no result", so a result that would go there is refused.
	// Main holds "this" and "vargv"; the callee a0 is a local, its "this" the first free slot.
	std::string script = "local a0 = function() { return 7; }\n";
	// With a0 this makes 252 locals, in slots 2 to 253. The call below then places "this" and its
	// result in slot 254, the last one that can still be told from "no result".
	for (int i = 1; i < 252; i++) {
		script += "local a" + std::to_string(i) + "\n";
	}
	SQObjectPtr proto;
	EXPECT_TRUE(compile(script + "local r = a0()\n", proto)) << last_error();
	// The extra local takes slot 254, which pushes the result to 255. The stack itself would still
	// have room; it is the special meaning of 255 that forces the refusal.
	EXPECT_FALSE(compile(script + "local a252\nlocal r = a0()\n", proto));
	EXPECT_EQ(last_error(), "internal compiler error: too many locals");
	// So does a class's attribute slot 255, read as "no attributes".
	EXPECT_TRUE(compile(script + "local c = class </ /> {}\n", proto)) << last_error();
	// The attribute table is built in the first free slot before the class is made. That is 254 in
	// the case above and 255 here, where the class would silently lose its attributes.
	EXPECT_FALSE(compile(script + "local a252\nlocal c = class </ /> {}\n", proto));
	EXPECT_EQ(last_error(), "internal compiler error: too many locals");
}
