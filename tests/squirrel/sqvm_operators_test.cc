/*
 * Checks Squirrel's operators and conversions by running a short script per row and comparing the
 * text it gives with an exact string. The tables go from integer arithmetic through floats,
 * strings and comparisons to type names and built-in constants, and share one parameterised test.
 * An expected string that opens with an exclamation mark stands for a failed script and holds its
 * error message.
 */
#include "sq_vm_fixture.h"

class SqOperators : public SqVmTest, public ::testing::WithParamInterface<sq_script_case_t> {};

TEST_P(SqOperators, PrintsExactly)
{
	// A script error does not fail the test by itself: it comes back as text, which the row may
	// expect.
	EXPECT_EQ(run(GetParam().script), GetParam().expected);
}

// Integers are 64 bits wide and wrap: the largest plus 1 gives the smallest, and negating the
// smallest gives itself. Dividing it by -1 is an error, yet the remainder is 0. Scripts write it
// as -9223372036854775807 - 1, since its magnitude does not fit a positive integer. A remainder
// takes the sign of the dividend, 2 for 5 % -3 and -2 for -5 % 3. Shift counts wrap at 64, so 1 <<
// 65 equals 1 << 1.
INSTANTIATE_TEST_SUITE_P(Arithmetic, SqOperators,
	::testing::Values(sq_script_case_t{"print(7 / 2)", "3"}, sq_script_case_t{"print(-7 / 2)", "-3"},
		sq_script_case_t{"print(7.0 / 2)", "3.5"}, sq_script_case_t{"print(1 / 0)", "!division by zero"},
		sq_script_case_t{"print(1.0 / 0)", "inf"},
		sq_script_case_t{"local a = -9223372036854775807 - 1; print(a / -1)", "!integer overflow"},
		sq_script_case_t{"local a = -9223372036854775807 - 1; print(a % -1)", "0"},
		sq_script_case_t{"print(9223372036854775807 + 1)", "-9223372036854775808"},
		sq_script_case_t{"print(5 % 0)", "!modulo by zero"},
		sq_script_case_t{"try { print(5 % 0) } catch (e) { print(\"caught \" + e) }", "caught modulo by zero"},
		sq_script_case_t{"print(5 % -3 + \" \" + -5 % 3 + \" \" + 5.5 % 2)", "2 -2 1.5"},
		sq_script_case_t{"print((1 << 65) + \" \" + (-8 >> 1) + \" \" + (-8 >>> 60))", "2 -4 15"},
		sq_script_case_t{"print(1.5 | 1)", "!bitwise op between 'float' and 'integer'"},
		sq_script_case_t{"print(~5)", "-6"}, sq_script_case_t{"print(~1.0)", "!attempt to perform a bitwise op on a float"},
		sq_script_case_t{"local a = -9223372036854775807 - 1; print(-a)", "-9223372036854775808"},
		sq_script_case_t{"print(-(0.0))", "-0"}, sq_script_case_t{"print(-\"a\")", "!attempt to negate a string"},
		sq_script_case_t{"print(1 + true)", "!arith op + on between 'integer' and 'bool'"},
		sq_script_case_t{"print({} * 2)", "!arith op * on between 'table' and 'integer'"}));

// Floats have single precision and print with six significant digits. 16777217 is 2 to the 24th
// plus 1, which such a float rounds to 16777216, so that comparison is true.
INSTANTIATE_TEST_SUITE_P(Floats, SqOperators,
	::testing::Values(sq_script_case_t{"print(0.1)", "0.1"}, sq_script_case_t{"print(1.0)", "1"},
		sq_script_case_t{"print(16777217.0)", "1.67772e+07"}, sq_script_case_t{"print(16777217.0 == 16777216)", "true"},
		sq_script_case_t{"print(0.1 + 0.2)", "0.3"}, sq_script_case_t{"print(1.0 / 3)", "0.333333"},
		sq_script_case_t{"print(3 * 0.5)", "1.5"}, sq_script_case_t{"local f = 0.0; f++; f += 0.5; print(f)", "1.5"}));

// Concatenation runs from the left, so "" + z + m appends 0 and then -40 instead of adding them.
// In the loop row "-2,-1,0,1,2," is 12 characters long, and the closing 12 is that length.
// Indexing gives character codes and counts negative indexes from the end: s[-1] of "abc" is 99.
INSTANTIATE_TEST_SUITE_P(Strings, SqOperators,
	::testing::Values(sq_script_case_t{"print(\"a\" + null)", "a(null : 0x(nil))"},
		sq_script_case_t{"print(\"a\" + 1.5)", "a1.5"}, sq_script_case_t{"print(1 + \"a\")", "1a"},
		sq_script_case_t{"local s = \"ab\"; s++; print(s)", "ab1"},
		sq_script_case_t{"local s = \"abc\"; print(s[-1] + \" \" + s[0])", "99 97"},
		sq_script_case_t{"local s = \"abc\"; print(s[3])", "!the index '3' does not exist"},
		sq_script_case_t{"print(true + \"\" + false)", "truefalse"},
		// Numbers on either side, written as the conversion to a string writes them.
		sq_script_case_t{"local n = -9223372036854775807 - 1; print(n + \"|\" + 9223372036854775807)",
			"-9223372036854775808|9223372036854775807"},
		sq_script_case_t{"local z = 0, m = -40; print(\"\" + z + m + \",\" + 1000000 + \",\" + -7)", "0-40,1000000,-7"},
		sq_script_case_t{"print(\"f\" + 1e20 + \" \" + -0.0 + \" \" + 2.5e-7 + \" \" + 100000.0 + \" \" + 1234567.0)",
			"f1e+20 -0 2.5e-07 100000 1.23457e+06"},
		sq_script_case_t{"print(\"\" + (1.0 / 0) + (-1.0 / 0) + false)", "inf-inffalse"},
		sq_script_case_t{"local s = \"\"; for (local i = -2; i < 3; i++) s += i + \",\"; print(s + s.len())",
			"-2,-1,0,1,2,12"},
		sq_script_case_t{"print(\"\" + 12 == \"12\")", "true"},
		sq_script_case_t{"print((5).tostring() + (-5).tostring() + (0).tostring())", "5-50"},
		// "_tostring" on either side, called left first; its failure fails the concatenation.
		sq_script_case_t{"class C { n = 0; constructor(x) { n = x; }\n"
						 "function _tostring() { ::print(n); return \"<\" + n + \">\"; } }\n"
						 "local a = \"\" + C(1) + C(2) + 3 + C(4), b = C(5) + \"|\" + 6.5; print(\" \" + a + b)",
			"1245 <1><2>3<4><5>|6.5"},
		sq_script_case_t{"class D { function _tostring() { throw \"no text\"; } } print(1 + \"\" + D())", "!no text"},
		sq_script_case_t{"class E { function _tostring() { return 7; } } print(((\"\" + E()).find(\"instance\") != null) + \"\")",
			"true"}));

// As two floats 0.0 and -0.0 are unequal, but the integer 0 equals -0.0, because an integer and a
// float compare by numeric value. Arrays compare by identity, not by content. The <=> row for
// strings tests just the sign, so the size of the result stays open.
INSTANTIATE_TEST_SUITE_P(Comparisons, SqOperators,
	::testing::Values(sq_script_case_t{"print(null < 0)", "true"}, sq_script_case_t{"print(0 < null)", "false"},
		sq_script_case_t{"print(\"a\" < 1)", "!comparison between 'a' and '1'"},
		sq_script_case_t{"print(1 <=> 2.0)", "-1"}, sq_script_case_t{"print((\"b\" <=> \"a\") > 0)", "true"},
		sq_script_case_t{"print(1 == 1.0)", "true"}, sq_script_case_t{"print(0.0 == -0.0)", "false"},
		sq_script_case_t{"print(0 == -0.0)", "true"}, sq_script_case_t{"print(true == 1)", "false"},
		sq_script_case_t{"if (\"x\" < 2) print(1)", "!comparison between 'x' and '2'"},
		sq_script_case_t{"print(2.5 > 2)", "true"}, sq_script_case_t{"print(\"abc\" < \"abd\")", "true"},
		sq_script_case_t{"local a = [], b = a; print(a == b)", "true"},
		sq_script_case_t{"print([] == [])", "false"}));

// The sizes are in bytes: the wrapping sums above rest on 8 for integers, the rounding of
// 16777217.0 on 4 for floats.
INSTANTIATE_TEST_SUITE_P(Conversions, SqOperators,
	::testing::Values(sq_script_case_t{"print(typeof 1.0 + typeof 1 + typeof \"\" + typeof null)",
						  "floatintegerstringnull"},
		sq_script_case_t{"print(type(print) + type(function(){}))", "functionfunction"},
		sq_script_case_t{"print(!0 + \" \" + !0.0 + \" \" + !\"\" + \" \" + !null)", "true true false true"},
		sq_script_case_t{"print(_version_ + \" \" + _intsize_ + \" \" + _floatsize_)", "Squirrel 3.1 stable 8 4"}));
