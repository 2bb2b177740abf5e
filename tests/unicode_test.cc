/*
 * Covers decoding UTF-8, encoding it again, the Latin-2 conversion, stepping through a text by
 * character and flattening a text to one line. The decoder takes a malformed sequence byte by
 * byte, and the other tests build on that: the round trip leaves out surrogates, and the one-line
 * form shows a replacement character for each broken byte.
 */
#include "unicode.h"

#include <gtest/gtest.h>

TEST(Unicode, InvalidBytesAreReadOneByOne)
{
	// Each byte of a bad sequence comes out as its own code. E0 9F 80 would give 0x7C0, which is
	// below the 0x800 where three-byte forms begin, so it is overlong and yields three codes.
	const std::pair<const char *, std::vector<utf32>> cases[] = {
	    {"a\xC2\x80\xDF\xBF", {'a', 0x80, 0x7FF}}, {"\xE0\xA0\x80\xED\x9F\xBF\xEF\xBF\xBF", {0x800, 0xD7FF, 0xFFFF}},
	    {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", {0x10000, 0x10FFFF}}, {"\xC1\xBF", {0xC1, 0xBF}}, // overlong
	    {"\xE0\x9F\x80", {0xE0, 0x9F, 0x80}},                                                  // overlong
	    {"\xF0\x8F\x80\x80", {0xF0, 0x8F, 0x80, 0x80}},                                        // overlong
	    {"\xED\xA0\x80", {0xED, 0xA0, 0x80}},                                                  // surrogate
	    {"\xF4\x90\x80\x80", {0xF4, 0x90, 0x80, 0x80}},                                        // too large
	    {"\xF5\x80\x80\x80", {0xF5, 0x80, 0x80, 0x80}}, {"\xE2\x82z", {0xE2, 0x82, 'z'}},
	    {"\xF0\x90\x80", {0xF0, 0x90, 0x80}}, // cut off
	};
	for (const auto &[text, expected] : cases) {
		std::vector<utf32> codes;
		utf8_decoder_t decoder(text);
		while (decoder.has_next()) {
			codes.push_back(decoder.next());
		}
		EXPECT_EQ(codes, expected);
		// At the end next() returns 0 and must not step past the terminator.
		EXPECT_EQ(decoder.next(), 0u);
		EXPECT_EQ(decoder.get_position(), text + strlen(text));
	}
}

TEST(Unicode, EncodingIsTheReverseOfDecoding)
{
	// The jump from 0xD7FF to 0xE000 leaves out the surrogates, which the decoder would not read
	// back as one code.
	for (utf32 code = 1; code <= 0xFFFF; code = code == 0xD7FF ? 0xE000 : code + 1) {
		// Codes up to 0xFFFF take at most three bytes, so the zeroed fourth byte always ends the
		// text.
		char text[4] = {};
		const size_t written = utf16_to_utf8(code, text);
		size_t length;
		ASSERT_EQ(utf8_decoder_t::decode(text, length), code);
		ASSERT_EQ(length, written);
	}
	for (int byte = 0xA0; byte <= 0xFF; byte++) {
		EXPECT_EQ(unicode_to_latin2(latin2_to_unicode(byte)), byte);
	}
	EXPECT_EQ(latin2_to_unicode(0xB1), 0x105);
	EXPECT_EQ(latin2_to_unicode('a'), 'a');
	// ASCII has no reverse mapping and gives 0, so a caller has to deal with it before asking.
	EXPECT_EQ(unicode_to_latin2('a'), 0);
}

TEST(Unicode, StepsByCharacterAndStaysInsideTheText)
{
	const char *text = "a€ö";
	// The characters take 1, 3 and 2 bytes, which puts the boundaries at 0, 1, 4 and 6.
	for (const auto &[here, next] : {std::pair{0u, 1u}, {1u, 4u}, {4u, 6u}}) {
		EXPECT_EQ(utf8_get_next_char(text, here), next);
		EXPECT_EQ(utf8_get_prev_char(text, next), here);
	}
	EXPECT_EQ(utf8_get_next_char(text, 6), 6u);
	EXPECT_EQ(utf8_get_prev_char(text, 0), 0u);
}

TEST(Unicode, OneLineKeepsEveryCharacterButControlsAndBrokenBytes)
{
	// Each control character becomes one space, so "\r\n\t" gives three, and the two bytes C2 9B
	// give one. The literal is split after \x9B because the digits of "31m" would otherwise be
	// read as part of the hex escape.
	const std::pair<const char *, std::string> cases[] = {
	    {"Grüße, 東京 \xF0\x9F\x9A\x82", "Grüße, 東京 \xF0\x9F\x9A\x82"},
	    {"a\nb\r\n\tc\x7F", "a b   c "},
	    {"\x1B[2J\x1B]0;x\x07", " [2J ]0;x "},
	    {"\xC2\x9B" "31m \xC2\x85 \xE2\x80\xA8 \xE2\x80\xA9", " 31m      "},
	    {"\xFF\xC3(\xE2\x82z\xF0\x90\x80",
	        "\xEF\xBF\xBD\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
	    {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
	    {"", ""},
	};
	for (const auto &[text, expected] : cases) {
		EXPECT_EQ(utf8_one_line(text), expected) << text;
	}
	EXPECT_EQ(utf8_one_line(nullptr), "");
}
