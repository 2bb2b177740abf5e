/*
 * Runs short scripts against the string, regexp, math and system functions and compares the
 * printed text, with "!" before an error message. The later tests check how the work of these
 * functions is charged to the operation budget: a long search under a strict and a suspendable
 * run, and functions that walk a text of 1 MiB. They read the total of operations before and after
 * a script, so what they compare are differences between runs.
 */
#include "sq_lib_fixture.h"

#include <cstring>

#include "squirrel/squirrel/sqvm.h"

// Adds nothing to its base; it gives the cases below a suite name of their own, which the
// instantiations refer to.
class SqLibCalls : public SqLibCases {};

TEST_P(SqLibCalls, PrintsExactly)
{
	EXPECT_EQ(run(GetParam().script), GetParam().expected);
}

// Widths and precisions take two digits, so 99 passes and 100 is refused. A field can still
// outgrow its width: 1.5 with 99 decimals is 1 + 1 + 99 = 101 characters, and 5000 such fields
// give 505000. Twenty doublings make a text of 1048576 bytes, printed twice as 2097152. %d takes
// true as 1 where %f refuses it, and surplus arguments are ignored. The array for acall starts
// with this, followed by the format.
INSTANTIATE_TEST_SUITE_P(Format, SqLibCalls,
	::testing::Values(
		sq_script_case_t{"print(format(\"%d|%x|%c|%5.2f|%%\", 5, 255, 65, 3.14159))", "5|ff|A| 3.14|%"},
		sq_script_case_t{"print(format(\"%d\"))", "!not enough parameters for the given format string"},
		sq_script_case_t{"print(format(\"%d\", \"s\"))", "!integer expected for the specified format"},
		sq_script_case_t{"print(format(\"%s\", 1))", "!string expected for the specified format"},
		sq_script_case_t{"print(format(\"%100d\", 1))", "!width format too long"},
		sq_script_case_t{"print(format(\"%.100f\", 1.0))", "!precision format too long"},
		sq_script_case_t{"print(format(\"%q\", 1))", "!invalid format"},
		sq_script_case_t{"print(format(\"%\", 1))", "!invalid format"},
		sq_script_case_t{"print(format(\"%d %d\", 5000000000, true))", "5000000000 1"},
		sq_script_case_t{"print(format(\"%f\", true))", "!float expected for the specified format"},
		sq_script_case_t{"print(format(\"%---------------------d\", 1))", "!format too long"},
		sq_script_case_t{"print(format(\"%--------------------d\", 1))", "1"},
		sq_script_case_t{"print(format(\"%-99.99f\", 1.5).len())", "101"},
		sq_script_case_t{"print(format(\"%s-%s\", \"a\", \"b\", \"c\"))", "a-b"},
		sq_script_case_t{"print(format(\"%5s|%-3d|%+d|%o|%X|%e\", \"ab\", 7, 3, 8, 255, 1.5))", "   ab|7  |+3|10|FF|1.500000e+00"},
		sq_script_case_t{"print(format(\"a\\x00b\").len())", "3"},
		sq_script_case_t{"printf(\"%s\", \"100%\")", "100%"},
		sq_script_case_t{"local s = \"x\"; for (local i = 0; i < 20; i++) s += s; print(format(\"%99s%s\", s, s).len())", "2097152"},
		sq_script_case_t{"local f = \"\"; for (local i = 0; i < 5000; i++) f += \"%99.99f\"; local a = [this, f]; "
						 "for (local i = 0; i < 5000; i++) a.append(1.0); print(format.acall(a).len())",
			"505000"}));

// split treats each character of its second argument as a separator, so "a b,c" with ", " gives
// three pieces. Empty pieces at the front and in the middle are kept, but one after a trailing
// separator is not: ",a" and "a,b," both give 2. escape writes control and high bytes as \x with
// two digits, except for those with a short form such as \t and \0.
INSTANTIATE_TEST_SUITE_P(StringFunctions, SqLibCalls,
	::testing::Values(
		sq_script_case_t{"print(\"[\" + strip(\" \\t a b \\n\") + \"]\")", "[a b]"},
		sq_script_case_t{"print(\"[\" + strip(\" \\t \") + lstrip(\"  \") + rstrip(\"\\t\") + \"]\")", "[]"},
		sq_script_case_t{"print(\"[\" + lstrip(\"  a  \") + \"][\" + rstrip(\"  a  \") + \"]\")", "[a  ][  a]"},
		sq_script_case_t{"local p = split(\"a,b,,c\", \",\"); print(p.len() + p[0] + p[1] + p[2] + p[3])", "4abc"},
		sq_script_case_t{"print(split(\"a,b,\", \",\").len())", "2"},
		sq_script_case_t{"print(split(\",a\", \",\").len())", "2"},
		sq_script_case_t{"local p = split(\"a b,c\", \", \"); print(p.len() + p[2])", "3c"},
		sq_script_case_t{"print(split(\"\", \",\").len())", "0"},
		sq_script_case_t{"split(\"a\", \"\")", "!empty separators string"},
		sq_script_case_t{"print(escape(\"a\\n\\\"\"))", "a\\n\\\""},
		sq_script_case_t{"print(escape(\"\\xC3\\x01\\x7F\\\\\\t\\x00\"))", "\\xc3\\x01\\x7f\\\\\\t\\0"},
		sq_script_case_t{"local s = \"plain\"; print(escape(s) == s)", "true"},
		sq_script_case_t{"print(startswith(\"abc\", \"\") + \" \" + startswith(\"abc\", \"ab\") + \" \" + startswith(\"ab\", \"abc\"))",
			"true true false"},
		sq_script_case_t{"print(endswith(\"ab\", \"abc\") + \" \" + endswith(\"abc\", \"bc\") + \" \" + endswith(\"abc\", \"\"))",
			"false true true"}));

// Offsets count from the start of the whole text even when the search starts later: from 2 in
// "abab" the match is 3-4, with the end one past the last character. A start outside the text
// gives null. Entry 0 of a capture is the whole match, so two groups count as 3, and a group that
// took no part is 0-0. Patterns are unescaped twice, by C++ and by Squirrel, so \d needs four
// backslashes here.
INSTANTIATE_TEST_SUITE_P(Regexp, SqLibCalls,
	::testing::Values(
		sq_script_case_t{"local r = regexp(\"\\\\d+\"); local m = r.search(\"ab123c\"); print(m.begin + \"-\" + m.end)", "2-5"},
		sq_script_case_t{"local r = regexp(\"b\"); local m = r.search(\"abab\", 2); print(m.begin + \"-\" + m.end)", "3-4"},
		sq_script_case_t{"local r = regexp(\"b\"); print((r.search(\"ab\", 5) == null) + \" \" + (r.search(\"ab\", -1) == null))",
			"true true"},
		sq_script_case_t{"print(regexp(\"a*\").match(\"\") + \" \" + regexp(\"a\").match(\"ab\"))", "true false"},
		sq_script_case_t{"local c = regexp(\"(\\\\w+)=(\\\\w+)\").capture(\"key=val x\"); foreach (m in c) print(m.begin + \"-\" + m.end + \" \")",
			"0-7 0-3 4-7 "},
		sq_script_case_t{"local c = regexp(\"(a)|(b)\").capture(\"b\"); foreach (m in c) print(m.begin + \"-\" + m.end + \" \")",
			"0-1 0-0 0-1 "},
		sq_script_case_t{"print(regexp(\"(a)(b)\").subexpcount() + \" \" + typeof regexp(\"a\"))", "3 regexp"},
		sq_script_case_t{"regexp(\"[]\")", "!empty class"},
		sq_script_case_t{"regexp(\"\\xC3\\xA9\")", "!letter expected"},
		sq_script_case_t{"print(regexp(\"\\\\\\xC3\\\\\\xA9\").match(\"\\xC3\\xA9\"))", "true"},
		sq_script_case_t{"class F { x = 1 } local r = regexp(\"a\"); r.match.call(F(), \"a\")", "!the object is not a regexp"},
		sq_script_case_t{"print(regexp(\"x\").search(\"abc\") == null)", "true"}));

// floor and ceil return floats even for an integer argument. abs works on integers and cuts the
// fraction, so -2.9 gives 2. It also takes just the low 32 bits, so 0x100000005 gives 5, yet
// -2147483648 gives its positive value because the result is wider. Floats print with six
// significant digits, hence 6.28319 for PI * 2.
INSTANTIATE_TEST_SUITE_P(Math, SqLibCalls,
	::testing::Values(
		sq_script_case_t{"print(floor(2.7) + \" \" + typeof floor(2.7) + \" \" + ceil(-2.5) + \" \" + floor(3))", "2 float -2 3"},
		sq_script_case_t{"print(((sqrt(-1) + \"\").find(\"nan\") != null) + \" \" + log(0))", "true -inf"},
		sq_script_case_t{"print(abs(-5) + \" \" + abs(-2.9) + \" \" + abs(-2147483648) + \" \" + abs(0x100000005))", "5 2 2147483648 5"},
		sq_script_case_t{"print(atan2(1, -1))", "2.35619"},
		sq_script_case_t{"srand(7); local a = rand(); srand(7); print(a == rand())", "true"},
		sq_script_case_t{"print(RAND_MAX + \" \" + PI * 2)", "2147483647 6.28319"},
		sq_script_case_t{"print(pow(2, 10) + \" \" + fabs(-1.5) + \" \" + exp(0) + \" \" + log10(100))", "1024 1.5 1 2"},
		sq_script_case_t{"print(sin(0) + cos(0) + tan(0) + asin(0) + acos(1) + atan(0))", "1"},
		sq_script_case_t{"sqrt(\"x\")", "!parameter 1 has an invalid type 'string' ; expected: 'integer|float'"}));

// Months, weekdays and days of the year count from 0 and days of the month from 1, so time 0 is 1
// January 1970, a Thursday (4, with Sunday as 0). 365 days later it is 1 January 1971. An unknown
// format letter such as 'x' gives local time, as 'l' does.
INSTANTIATE_TEST_SUITE_P(System, SqLibCalls,
	::testing::Values(
		sq_script_case_t{"local d = date(0, 'u'); print(d.sec + \" \" + d.min + \" \" + d.hour + \" \" + d.day + \" \" + d.month + "
						 "\" \" + d.year + \" \" + d.wday + \" \" + d.yday)",
			"0 0 0 1 0 1970 4 0"},
		sq_script_case_t{"local d = date(86400 * 365, 'u'); print(d.year + \" \" + d.month + \" \" + d.day)", "1971 0 1"},
		sq_script_case_t{"local t = 1000000; local a = date(t, 'x'); local b = date(t, 'l'); print(a.hour == b.hour && a.day == b.day)",
			"true"},
		sq_script_case_t{"local c = clock(); local x = 0; for (local i = 0; i < 100000; i++) x += i; print(clock() >= c)", "true"},
		sq_script_case_t{"print(typeof time() + \" \" + (time() > 1700000000))", "integer true"},
		sq_script_case_t{"print(date(99999999999999999, 'u'))", "!crt api failure"}));

// A search takes an operation for each matcher step. A run that may suspend (not strict, called by the host) has
// the steps of a runaway match at most, whatever its budget has left, and pays for them in the runs after; a strict
// run stops where its budget ends.
TEST_F(SqLibTest, ASearchLongerThanTheBudgetRunsWholeWhereTheRunMaySuspend)
{
	// Doubling stops at 32768, the first power of two not below 20000. The slice leaves exactly
	// 20000 letters before the only "b", so the match begins at 20000. The result goes into a root
	// slot, where a later run can read it.
	const char *script = "local s = \"a\"; while (s.len() < 20000) s += s;\n"
	                     "::found <- regexp(\"b\").search(s.slice(0, 20000) + \"b\").begin";
	for (const bool strict : {true, false}) {
		SCOPED_TRACE(strict ? "strict" : "may suspend");
		ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, script, SQInteger(std::strlen(script)), "search", SQFalse)));
		sq_pushroottable(v);
		SQRESULT r = sq_call_restricted(v, 1, SQFalse, strict, 5000);
		int rounds = 0;
		// Each resume brings a fresh budget of 5000. The bound of 100 rounds ends the loop if the
		// script never finishes. 40002 steps fill eight budgets and a little more, and the first
		// call supplies one of them, so about eight resumes are expected.
		while (SQ_SUCCEEDED(r) && sq_getvmstate(v) == SQ_VMSTATE_SUSPENDED && rounds < 100) {
			r = sq_resumevm(v, SQFalse, 5000);
			rounds++;
		}
		if (strict) {
			// The strict run cannot put the rest of the search off to a later budget, so it fails
			// with the matcher's own message.
			EXPECT_TRUE(SQ_FAILED(r));
			EXPECT_EQ(last_error(), "regular expression took too long");
		}
		else {
			ASSERT_TRUE(SQ_SUCCEEDED(r)) << last_error();
			EXPECT_EQ(run("print(::found)"), "20000");
			// Its 40,002 steps in budgets of 5,000.
			EXPECT_GE(rounds, 7);
			EXPECT_LE(rounds, 9);
		}
		// Clears the closure and the leftovers, so that the second pass starts from an empty
		// stack.
		sq_settop(v, 0);
	}
}

// Work on every byte of a text is paid from the budget, one operation per 4 KiB, as joining texts is.
TEST_F(SqLibTest, TextFunctionsPayForTheBytesTheyWalk)
{
	// Twenty doublings make 2^20 bytes, and at one operation per 4096 bytes a single walk costs
	// 256.
	const std::string mib = "local s = \"x\"; for (local i = 0; i < 20; i++) s += s; ";
	const auto cost = [&](const std::string &script) {
		// The counter keeps running across scripts, so the cost of one script is the difference
		// around its run.
		const SQInteger before = v->OpsTotal();
		EXPECT_EQ(run(mib + script, 100000), "") << script;
		return v->OpsTotal() - before;
	};
	// The price of building the text alone; taking it off leaves what the function under test
	// adds.
	const SQInteger base = cost("");
	// Splitting at every byte adds 2^20 / 256 = 4096 operations for the pieces on top of the 256
	// for the walk. Compiling s as a pattern costs 2^20 / 64 = 16384. The sort makes two texts for
	// 512 and walks three texts twice for 6 * 256 = 1536.
	const struct {
		const char *script;
		SQInteger extra;
	} cases[] = {
	    {"s.slice(1);", 256},
	    {"s.find(\"y\");", 256},
	    {"s.toupper();", 256},
	    {"s.toalnum();", 256},
	    {"try { s.tointeger(); } catch (e) {}", 256},
	    {"try { s.tofloat(); } catch (e) {}", 256},
	    {"strip(s);", 256},
	    {"lstrip(s);", 256},
	    {"rstrip(s);", 256},
	    {"escape(s);", 256},
	    {"format(\"%s\", s);", 256},
	    {"startswith(s, s);", 256},
	    {"endswith(s, s);", 256},
	    {"split(s, \",\");", 256},
	    // A million empty pieces, each paid as an element of an array.
	    {"split(s, \"x\");", 256 + 4096},
	    {"error(s);", 256},
	    // Comparing walks the common start of the two texts; the second text costs 256 to make.
	    {"local t = s + \"a\"; s < t;", 512},
	    // Three texts of 1 MiB sorted: two made, then each walked twice.
	    {"local a = [s, s + \"b\", s + \"a\"]; a.sort();", 512 + 1536},
	    // Compiling a pattern costs more: an operation per 64 bytes.
	    {"regexp(s);", 16384},
	};
	for (const auto &c : cases) {
		const SQInteger extra = cost(c.script) - base;
		EXPECT_GE(extra, c.extra) << c.script;
		// The margin of 50 covers the script's own instructions, such as the call itself. A second
		// walk over the text would add 256 and fail here.
		EXPECT_LT(extra, c.extra + 50) << c.script;
	}
}

// Splitting looks each byte up among the separators at once: a long text of separators costs no search per byte.
TEST_F(SqLibTest, SplittingByALongSeparatorTextTakesOnePass)
{
	// Both texts grow to 2^23 bytes. Searching the separators anew for each byte would take up to
	// 2^46 comparisons and never finish in practice. s holds no "z" and stays one piece; the
	// single "z" between two copies makes two.
	EXPECT_EQ(run("local s = \"a\"; local z = \"z\"; for (local i = 0; i < 23; i++) { s += s; z += z; } "
	              "print(split(s, z).len() + \" \" + split(s + \"z\" + s, z).len())"),
	    "1 2");
}
