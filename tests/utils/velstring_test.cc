/*
 * Tests number and money formatting, then the helpers that trim, shorten and copy text. The
 * separators, group size and large unit are global settings, so the number tests share a fixture
 * that puts them back after each test.
 */
#include "utils/velstring.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// With the large unit at 1e99, ordinary amounts are never abbreviated, so a test that wants "M"
// sets 1e6 itself.
class NumberFormat : public testing::Test {
	void TearDown() override
	{
		set_thousand_sep(',');
		set_thousand_sep_exponent(3);
		set_fraction_sep('.');
		set_large_amout("M", 1e99);
	}
};

TEST_F(NumberFormat, GroupsDigitsAsTheLanguageSays)
{
	// Rounding comes before grouping: 999.96 with one decimal becomes 1000.0 and so gains a
	// separator.
	const std::tuple<double, int, const char *> cases[] = {{0, 0, "0"}, {999, -1, "999"}, {999.96, 1, "1,000.0"},
	    {-123456, 0, "-123,456"}, {1234567.891, 2, "1,234,567.89"}, {INFINITY, 2, "inf"}};
	for (const auto &[value, decimals, text] : cases) {
		EXPECT_EQ(number_to_string(value, decimals), text);
	}
	set_thousand_sep('.');
	set_fraction_sep(',');
	set_thousand_sep_exponent(4);
	EXPECT_EQ(number_to_string(123456789.5, 1), "1.2345.6789,5");
	// A group size of 0 acts as 3. The result 123.456.789 is then cut to seven characters to leave
	// room for the terminator.
	set_thousand_sep_exponent(0);
	char small[8];
	number_to_string(small, 123456789, 0);
	EXPECT_STREQ(small, "123.456");
}

TEST_F(NumberFormat, ShortensToFit)
{
	EXPECT_EQ(number_to_string_fit(1234567.25, 2, 5), "1,234,567") << "no large unit: must not read 0.00";
	set_large_amout("M", 1e6);
	// The decimals go first, then the large unit is used. Decimals are kept or dropped together:
	// at 4 the result is "1M", although "1.2M" would fit.
	for (const auto &[room, text] : {std::pair{12, "1,234,567.25"}, {9, "1,234,567"}, {8, "1.23M"}, {4, "1M"}}) {
		EXPECT_EQ(number_to_string_fit(1234567.25, 2, room), text);
	}
}

TEST_F(NumberFormat, Money)
{
	set_large_amout("M", 1e6);
	// Amounts that round to zero lose their minus sign, as -0.001 does, while -0.01 keeps it. The
	// large unit is used only with decimals, so 1e9 without them is written out.
	const std::tuple<double, bool, const char *> cases[] = {{0.5, true, "0.50$"}, {1234.5, true, "1,234.50$"},
	    {-1234.5, false, "-1,234$"}, {1e9, false, "1,000,000,000$"}, {1234.56e6, true, "1,234M$"},
	    {-2e9, false, "-2,000,000,000$"}, {-0.001, true, "0.00$"}, {-0.0, true, "0.00$"}, {-0.4, false, "0$"}, {-0.01, true, "-0.01$"}};
	for (const auto &[value, with_decimals, text] : cases) {
		EXPECT_EQ(money_to_string(value, with_decimals), text);
	}
}

TEST(Strings, SingleLine)
{
	const std::string x61(61, 'x');
	// The line is cut at 62 bytes but never inside a character: after 61 x the "y" fits, while the
	// two-byte "ö" is dropped whole.
	const std::tuple<std::string, int, std::string> cases[] = {{"  a\nb  c", 2, "a b c"}, {"\n a\nb  c", 1, "a"},
	    {"a\n\nb", 2, "a"}, {"a \tb", 9, "a"}, {"Köln \n", 9, "Köln"}, {"", 1, ""}, {x61 + "yz", 1, x61 + "y"},
	    {x61 + "ö", 1, x61}};
	for (const auto &[text, max_lines, line] : cases) {
		EXPECT_EQ(make_single_line_string(text.c_str(), max_lines), line);
	}
}

TEST(Strings, TrimmingAndCopying)
{
	char text[] = "\t ä b ä\r\n";
	// The length is in bytes: the tab, three spaces and "b" take 5, the two "ä" take 4.
	EXPECT_EQ(rtrim(text), 9u);
	EXPECT_STREQ(ltrim(text), "ä b ä");
	// Unlike rtrim(), trim() leaves the line break and removes only spaces and tabs.
	EXPECT_EQ(trim(" \ta b\n\t "), "a b\n");
	EXPECT_EQ(trim(" \t"), "");
	EXPECT_STREQ(strstart("net:host", "net:"), "host");
	EXPECT_EQ(strstart("ne", "net:"), nullptr);
	// The size includes the terminator, so 4 leaves three characters.
	EXPECT_STREQ(tstrncpy(text, "abcdef", 4), "abc");
}

} // namespace
