/*
 * Drives the regular expression matcher through its C interface, without a script engine. Tables
 * cover compile errors, searches, whole matches and captures; the later tests feed it oversized,
 * endlessly repeating and random patterns and check that it ends and stays within the subject.
 * Compiled expressions are held by an owning pointer, so they are freed when a test leaves early.
 * Results live in the compiled expression, so captures and step counts have to be read before the
 * next search with it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "squirrel/sqstdlib/sqstdstring.h"

namespace {

// Lets unique_ptr release the expression through the library's own function instead of delete.
struct rex_deleter {
	void operator()(SQRex *r) const { sqstd_rex_free(r); }
};
using rex_ptr = std::unique_ptr<SQRex, rex_deleter>;

// Returns null when the pattern does not compile. err stays null on success, so the caller's error
// text is then empty.
rex_ptr compile(const std::string &pattern, std::string *error = nullptr)
{
	const SQChar *err = nullptr;
	rex_ptr r(sqstd_rex_compile(pattern.c_str(), &err));
	if (error) {
		*error = err ? err : "";
	}
	return r;
}

// "begin-end" of the first match, or "none".
std::string search(const std::string &pattern, const std::string &subject)
{
	rex_ptr r = compile(pattern);
	if (!r) {
		return "compile error";
	}
	const SQChar *b = nullptr, *e = nullptr;
	if (!sqstd_rex_search(r.get(), subject.c_str(), &b, &e)) {
		return "none";
	}
	// The end pointer is one past the last character, so "b$" in "ab" gives 1-2 and an empty match
	// gives equal numbers.
	return std::to_string(b - subject.c_str()) + "-" + std::to_string(e - subject.c_str());
}

} // namespace

TEST(SqRex, CompileErrors)
{
	const struct {
		const char *pattern;
		const char *error;
	} cases[] = {
		{"", "letter expected"},
		{"(", "letter expected"},
		{"[abc", "letter expected"},
		{"[]", "empty class"},
		{"[^]", "empty class"},
		{"[a-]", "invalid range"},
		{"[z-a]", "invalid range"},
		{"[\\d-z]", "invalid range"},
		{"a**", "unexpected character"},
		{"a)", "unexpected character"},
		{"a{", "number expected"},
		{"a{2", ", or } expected"},
		{"a{2,", "expected paren"},
		{"a{1234567890}", "overflow in numeric constant"},
		{"(?a)", "expected paren"},
		{"(a", "expected paren"},
		{"a\\", "letter expected for argument of escape sequence"},
		{"\\m(", "balanced chars expected"},
		{"\\m((", "open/close char can't be the same"},
		{"\xc3\xa9", "letter expected"},
		{"[a-\\", "letter expected"},
	};
	for (const auto &[pattern, error] : cases) {
		std::string err;
		EXPECT_EQ(compile(pattern, &err), nullptr) << pattern;
		EXPECT_EQ(err, error) << pattern;
	}
	// The counterpart of the overflow case: nine digits are still accepted as a repetition count,
	// ten are not.
	EXPECT_NE(compile("a{123456789}"), nullptr);
	EXPECT_NE(compile("[a-z]"), nullptr);
	// Bytes above 0x7F are refused when bare but accepted after a backslash, one backslash for
	// each byte of the character.
	EXPECT_NE(compile("\\\xc3\\\xa9"), nullptr);
}

TEST(SqRex, Search)
{
	// Several results differ from a backtracking matcher. In "a*a" the star gives nothing back, so
	// "a" does not match and "aaa" gives 0-2. "(a|ab)c" keeps the first alternative that fits and
	// fails on "abc", while the reverse order succeeds. A search in an empty subject finds
	// nothing, even for "a*", and "$" alone is not found at the end of "abc". A second quantifier
	// such as the "?" in "a*?" is an ordinary character.
	const struct {
		const char *pattern;
		const char *subject;
		const char *expected;
	} cases[] = {
		{"a*a", "aaa", "0-2"},
		{"a*a", "a", "none"},
		{"(a|ab)c", "abc", "none"},
		{"(ab|a)c", "abc", "0-3"},
		{"$", "abc", "none"},
		{"b$", "ab", "1-2"},
		{"^a", "ba", "none"},
		{"^b", "bab", "0-1"},
		{"x*", "abc", "0-0"},
		{"a*", "", "none"},
		{"\\d+", "ab123c", "2-5"},
		{"a{3}", "aa", "none"},
		{"a{2,3}", "aaaa", "0-3"},
		{"a{2,}", "xaaaaa", "1-6"},
		{"\\m()", "x(a(b)c)d", "1-8"},
		{"\\m()", "x(a(b", "none"},
		{"a\\b", "a", "0-1"},
		{"\\Bb", "ab", "1-2"},
		{"[a-c]+", "xxbcaz", "2-5"},
		{"[^a-c]", "abcd", "3-4"},
		{"[\\d_]+", "ab_12", "2-5"},
		{"a.c", "xabc", "1-4"},
		{"colou?r", "my colour", "3-9"},
		{"(?:ab)+", "ababx", "0-4"},
		{"\\s\\S", "a  b", "2-4"},
		{"\\\xc3\\\xa9", "caf\xc3\xa9", "3-5"},
		{"\\W", "ab\xc3", "2-3"},
		{"\\w", "\xc3", "none"},
		{"a|b|c|d", "xxd", "2-3"},
		{"\\x+", "zzBeEfq", "2-6"},
		{"\\p", "ab,c", "2-3"},
		{"a+b+c", "aabbc", "0-5"},
		{"[-a]+", "x-a-", "1-4"},
		{"\\t", "a\tb", "1-2"},
		{"a*?", "aa?", "0-3"},
		{"a{2}{", "aa{", "0-3"},
		{"[a\\-z]+", "x-az", "1-4"},
		{"[\\n-\\r]", "a\rb", "1-2"},
	};
	for (const auto &[pattern, subject, expected] : cases) {
		EXPECT_EQ(search(pattern, subject), expected) << pattern << " in " << subject;
	}
}

TEST(SqRex, MatchWhole)
{
	// Here the expression has to use up the whole subject, so "abc" fails on "abcd". Unlike a
	// search, a match on an empty subject can succeed.
	const struct {
		const char *pattern;
		const char *subject;
		bool expected;
	} cases[] = {
		{"a*", "", true},
		{"abc", "abc", true},
		{"abc", "abcd", false},
		{"[a-z]+", "hello", true},
		{"[a-z]+", "Hello", false},
		{"\\d{4}-\\d{2}", "2024-05", true},
	};
	for (const auto &[pattern, subject, expected] : cases) {
		rex_ptr r = compile(pattern);
		ASSERT_NE(r, nullptr) << pattern;
		EXPECT_EQ(sqstd_rex_match(r.get(), subject) != 0, expected) << pattern << " on " << subject;
	}
}

TEST(SqRex, Captures)
{
	const std::string s = "key=val x";
	rex_ptr r = compile("(\\w+)=(\\w+)");
	ASSERT_NE(r, nullptr);
	ASSERT_EQ(sqstd_rex_getsubexpcount(r.get()), 3);
	ASSERT_TRUE(sqstd_rex_search(r.get(), s.c_str(), nullptr, nullptr));
	// Pairs of start and length, not start and end: "val" begins at 4 and is 3 long. Index 0 is
	// the whole match.
	const SQInteger expected[3][2] = {{0, 7}, {0, 3}, {4, 3}};
	for (SQInteger i = 0; i < 3; i++) {
		SQRexMatch m;
		ASSERT_TRUE(sqstd_rex_getsubexp(r.get(), i, &m));
		EXPECT_EQ(m.begin - s.c_str(), expected[i][0]);
		EXPECT_EQ(m.len, expected[i][1]);
	}
	SQRexMatch m;
	// With a count of 3 the valid indexes are 0 to 2; those on either side must be refused.
	EXPECT_FALSE(sqstd_rex_getsubexp(r.get(), 3, &m));
	EXPECT_FALSE(sqstd_rex_getsubexp(r.get(), -1, &m));

	rex_ptr alt = compile("(a)|(b)");
	ASSERT_TRUE(sqstd_rex_search(alt.get(), "b", nullptr, nullptr));
	ASSERT_TRUE(sqstd_rex_getsubexp(alt.get(), 1, &m));
	// A group in the branch not taken can still be queried and reports length 0.
	EXPECT_EQ(m.len, 0);
	ASSERT_TRUE(sqstd_rex_getsubexp(alt.get(), 2, &m));
	EXPECT_EQ(m.len, 1);
}

// Long subjects, deep nesting and long chains of repetitions must neither overflow the C++ stack
// nor read outside the subject.
TEST(SqRex, HostileInputStaysBounded)
{
	const std::string subject(70000, 'a');
	EXPECT_EQ(search("a*b", std::string(3000, 'a')), "none");
	// An open repetition stops at 65536 rounds, so the match ends there although the subject has
	// 70000 letters.
	EXPECT_EQ(search("a+", subject), "0-65536");
	std::string deep;
	for (int i = 0; i < 100000; i++) {
		deep += "(";
	}
	std::string err;
	// Nesting has to be cut off with an error while compiling, before the recursion uses up the
	// stack.
	EXPECT_EQ(compile(deep + "a", &err), nullptr);
	EXPECT_EQ(err, "expression too deeply nested");
	std::string chain;
	for (int i = 0; i < 50000; i++) {
		chain += "a+";
	}
	rex_ptr r = compile(chain);
	ASSERT_NE(r, nullptr);
	// Each of the 50000 links needs at least one letter and the subject has ten, so the answer is
	// no, reached without deep recursion.
	EXPECT_FALSE(sqstd_rex_search(r.get(), "aaaaaaaaaa", nullptr, nullptr));
	std::string alts = "x";
	for (int i = 0; i < 50000; i++) {
		alts += "|y";
	}
	// The one alternative that fits is the last, so the matcher passes over all the others at each
	// position before it finds the "a".
	rex_ptr a = compile(alts + "|a");
	ASSERT_NE(a, nullptr);
	EXPECT_TRUE(sqstd_rex_search(a.get(), "zzza", nullptr, nullptr));
	rex_ptr lit = compile(std::string(60000, 'a'));
	ASSERT_NE(lit, nullptr);
	EXPECT_TRUE(sqstd_rex_search(lit.get(), subject.c_str(), nullptr, nullptr));
}

// A repetition of what matches nothing loops for ever without a step limit; the limit ends the match and the
// search, and says that it ran out.
TEST(SqRex, EveryMatchAndSearchEndsWithinItsSteps)
{
	struct {
		const char *pattern, *subject;
		bool whole;
	} const cases[] = {{"((a*)*)*$", "ab", false}, {"(a*)*b", "aac", false}, {"((a*)*)*", "ab", true},
	    {"(b*)*x", "yyyy", false}};
	for (auto [pattern, subject, whole] : cases) {
		SCOPED_TRACE(pattern);
		rex_ptr r = compile(pattern);
		ASSERT_NE(r, nullptr);
		// The limit is set on the compiled expression before the search. The run must stop at
		// exactly 10000 steps, and a plain "no match" is told apart from giving up by the
		// out-of-steps flag.
		sqstd_rex_setsteplimit(r.get(), 10000);
		EXPECT_FALSE(whole ? sqstd_rex_match(r.get(), subject) : sqstd_rex_search(r.get(), subject, nullptr, nullptr));
		EXPECT_TRUE(sqstd_rex_outofsteps(r.get()));
		EXPECT_EQ(sqstd_rex_stepsused(r.get()), 10000);
	}
	rex_ptr r = compile("a+b");
	sqstd_rex_setsteplimit(r.get(), 10000);
	EXPECT_TRUE(sqstd_rex_search(r.get(), "xxaab", nullptr, nullptr));
	EXPECT_FALSE(sqstd_rex_outofsteps(r.get()));
	EXPECT_GT(sqstd_rex_stepsused(r.get()), 0);
	// An ordinary search stays far below the limit, which also shows that the count covers this
	// search alone.
	EXPECT_LT(sqstd_rex_stepsused(r.get()), 100);
	// With 3 steps the same search that has just succeeded must fail and report that the steps ran
	// out.
	sqstd_rex_setsteplimit(r.get(), 3);
	EXPECT_FALSE(sqstd_rex_search(r.get(), "xxaab", nullptr, nullptr)) << "too few steps for the match";
	EXPECT_TRUE(sqstd_rex_outofsteps(r.get()));
}

// Random patterns and subjects from the characters that matter to the parser: whatever compiles
// searches and matches without reading outside the subject (the sanitizers watch).
TEST(SqRex, RandomPatternsStayInBounds)
{
	const char alphabet[] = "ab()[]^$.*+?{}|,-\\12mdwsbB:";
	// The fixed seed gives the same patterns in every run, so a failure can be repeated. The
	// unsigned arithmetic wraps by definition, and the shift and mask take 15 of the upper bits,
	// giving 0 to 32767.
	unsigned int seed = 12345;
	const auto next = [&seed]() {
		seed = seed * 1103515245u + 12345u;
		return (seed >> 16) & 0x7FFF;
	};
	int compiled = 0;
	for (int i = 0; i < 20000; i++) {
		std::string pattern, subject;
		// Patterns are 1 to 12 characters long and subjects 0 to 9, so the empty subject is
		// covered too.
		const unsigned int plen = 1 + next() % 12, slen = next() % 10;
		for (unsigned int k = 0; k < plen; k++) {
			// The size less one leaves out the terminating zero of the array, which would cut the
			// pattern short.
			pattern += alphabet[next() % (sizeof(alphabet) - 1)];
		}
		for (unsigned int k = 0; k < slen; k++) {
			subject += "ab( )12"[next() % 7];
		}
		rex_ptr r = compile(pattern);
		if (!r) {
			continue;
		}
		compiled++;
		const SQChar *b = nullptr, *e = nullptr;
		if (sqstd_rex_search(r.get(), subject.c_str(), &b, &e)) {
			EXPECT_GE(b, subject.c_str()) << pattern;
			EXPECT_LE(e, subject.c_str() + subject.size()) << pattern;
			EXPECT_LE(b, e) << pattern;
		}
		// The result does not matter here; the call is made for the memory it reads.
		sqstd_rex_match(r.get(), subject.c_str());
		// Every group must be readable after any outcome, a failed match included.
		for (SQInteger n = 0; n < sqstd_rex_getsubexpcount(r.get()); n++) {
			SQRexMatch m;
			ASSERT_TRUE(sqstd_rex_getsubexp(r.get(), n, &m));
		}
	}
	// Random text often fails to compile. This makes sure that enough patterns reached the matcher
	// for the loop to have tested something.
	EXPECT_GT(compiled, 1000);
}
