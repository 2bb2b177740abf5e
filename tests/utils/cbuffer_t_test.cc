/*
 * Tests the growing text buffer and the check that a translated format string fits its master.
 * Text goes in by append() or by printf(), and both must grow the buffer alike, even when the
 * source is the buffer's own text. The positional formats go through printed(), which checks on
 * every call that the stored length agrees with the terminator. The last two tests compare pairs
 * of formats by the type of each parameter and expect a logged warning for the refused pairs.
 */
#include "utils/cbuffer_t.h"

#include <gmock/gmock.h>

#include "support/test_support.h"

using testing::HasSubstr;

namespace {

/// Takes its format as a translation arrives: unseen by the compiler.
std::string printed(const char *format, ...)
{
	cbuffer_t buffer;
	va_list args;
	va_start(args, format);
	buffer.vprintf(format, args);
	va_end(args);
	EXPECT_EQ(buffer.len(), strlen(buffer));
	return buffer.get_str();
}

TEST(TextBuffer, AtLeastDoublesWhenItGrows)
{
	// The terminator counts: 255 characters fill 256 bytes exactly, 256 need 257 and so double it
	// to 512. 1000 need 1001, more than the doubled size, and get just that.
	for (const auto &[length, capacity] : {std::pair{255, 256u}, {256, 512u}, {300, 512u}, {1000, 1001u}}) {
		const std::string text(length, 'x');
		cbuffer_t appended, formatted;
		appended.append(text.c_str());
		formatted.printf("%s", text.c_str());
		// The braces copy both buffers, so the copy constructor has to keep text and capacity too.
		for (const cbuffer_t &copy : {appended, formatted}) {
			EXPECT_EQ(copy.get_str(), text);
			EXPECT_EQ(copy.get_capacity(), capacity);
		}
	}
}

TEST(TextBuffer, AppendsPiecesNumbersAndItsOwnText)
{
	cbuffer_t buffer;
	buffer.append("abcdef", 2);
	// The limit of 100 exceeds the piece, so copying has to stop at the terminator.
	buffer.append("|", 100);
	buffer.append(1234.5, 1);
	buffer.append_money(-7);
	std::string expected = "ab|1,234.5-7.00$";
	// Both calls read from the buffer they write to, so growing must not lose the source. Each
	// doubles the text, four times per round: 16 characters become 4096 after four rounds.
	for (int i = 0; i < 4; i++) {
		buffer.append(buffer.get_str());
		buffer.printf("%s", buffer.get_str());
		expected = expected + expected + expected + expected;
	}
	cbuffer_t copy;
	copy = buffer;
	// Clearing the source before the comparison shows that the copy has storage of its own.
	buffer.clear();
	EXPECT_EQ(copy.get_str(), expected);
	EXPECT_STREQ(buffer, "");
}

TEST(TextBuffer, PositionalArguments)
{
	EXPECT_EQ(printed("%2$s is %1$d", 5, "x"), "x is 5");
	EXPECT_EQ(printed("%1$s-%1$s", "a"), "a-a");
	EXPECT_EQ(printed("%1$03d %1$x", 10), "010 010");
	EXPECT_EQ(printed("[%3$-4s|%1$.2f|%2$lld]", 1.5, 1LL << 40, "ab"), "[ab  |1.50|1099511627776]");
	// Inserted arguments are not scanned again, so the "%1$n" in the second one comes out as plain
	// text.
	EXPECT_EQ(printed("%2$s%1$s", "a\1b", "%1$n"), "%1$na\1b");
	EXPECT_EQ(printed("%1$d%% %3$s, %", 50), "50% , %");
	EXPECT_EQ(printed("%1$s%1$s", std::string(9000, 'x').c_str()), std::string(18000, 'x'));
	// One argument of 16000 characters yields an empty text, while 9000 characters used twice give
	// all 18000 above, so the length of the result alone does not decide it.
	EXPECT_EQ(printed("<%1$s>", std::string(16000, 'x').c_str()), "");
}

TEST(TextBuffer, AcceptsTranslationsThatFitTheirMaster)
{
	// A translation may drop parameters, reorder them by position or use another conversion of the
	// same kind, such as %i for %d.
	const char *cases[][2] = {
	    {"%s has %d", "%s hat %i"},
	    {"%s has %d", "%s hat nichts"},
	    {"%s has %d", "%2$d gehoeren %1$s"},
	    {"%1$s of %2$s", "%2$s von %1$s"},
	    {"%5.2f km", "%g km"},
	    {"%d%% full", "%d%%ig voll"},
	    {"half", "50% der Ladung, 100%"},
	    {"%0_CITY_SYLL", "Ober"},
	    {"%d%d%d%d%d%d%d%d%d%d%d", "%d%d%d%d%d%d%d%d%d%d%d"},
	};
	for (const auto [master, translated] : cases) {
		EXPECT_TRUE(cbuffer_t::check_format_strings(master, translated)) << translated;
	}
}

TEST(TextBuffer, RefusesTranslationsThatPrintfWouldMisread)
{
	// A space is a printf flag, so "5% netto" contains a %n and "100% sicher" a %s. In "%%d %s"
	// the first two signs make a literal percent, which leaves %s to meet the integer.
	const char *cases[][3] = {
	    {"%s has %d", "%d hat %s",
	        "Parameter 1 in translation string '%d hat %s' of '%s has %d' has to be of type '%s' instead of '%i', "
	        "Typemasks: Master = si vs Translated = is"},
	    {"%s", "%s %s", "has more parameters"},
	    {"no parameters", "%s", "has more parameters"},
	    {"%s %s", "%1$s %s", "Either all or no parameters have to be positional."},
	    {"%s %s", "%s %2$s", "Either all or no parameters have to be positional."},
	    {"%s %s", "%2$s", "Positional parameter 1 not specified."},
	    {"%2$s", "text", "Broken master string '%2$s'"},
	    {"%n", "%n", "%n is not allowed"},
	    {"%d", "%d%hhn", "%n is not allowed"},
	    {"net", "5% netto", "%n is not allowed"},
	    {"%d %s", "%%d %s", "has to be of type"},
	    {"%d", "%d% sicher", "other arguments"},
	    {"100%% sure", "100% sicher", "other arguments"},
	    {"%d %s", "%*d %s", "other arguments"},
	    {"%s", "%ls", "other arguments"},
	    {"%s %d", "%1$s %5d", "other arguments"},
	    {"%d%d%d%d%d%d%d%d%d%d%d", "%d%d%d%d%d%d%d%d%d%d%s", "other arguments"},
	};
	for (const auto [master, translated, warning] : cases) {
		// A fresh capture for each pair keeps an earlier warning from satisfying a later one.
		const log_capture_t log;
		EXPECT_FALSE(cbuffer_t::check_format_strings(master, translated)) << translated;
		EXPECT_THAT(log.text(), HasSubstr(warning)) << translated;
	}
	EXPECT_FALSE(cbuffer_t::check_format_strings(nullptr, ""));
	EXPECT_FALSE(cbuffer_t::check_format_strings("", nullptr));
}

} // namespace
