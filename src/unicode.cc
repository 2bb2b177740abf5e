/*
 * Converts between UTF-8, UTF-16 units, code points and Latin-2 bytes, and moves through UTF-8
 * text by character. The length-reporting decode() holds the validation; the stepping decode() and
 * utf8_one_line() build on it, so a bad byte costs exactly one byte and reading goes on behind it.
 * The index functions look only at continuation bytes and decode nothing.
 */
#include "unicode.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint8 LATIN2_FIRST = 0xA0;

// clang-format off
constexpr utf16 latin2_to_unicode_lookup[96] = {
	0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, 0x00A8, 0x0160, 0x015E, 0x0164,
	0x0179, 0x00AD, 0x017D, 0x017B, 0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
	0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102,
	0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
	0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170,
	0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
	0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3,
	0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};
// clang-format on

/// Rules out overlong forms, surrogates and codes above 0x10FFFF.
bool may_follow(uint8 first, uint8 second)
{
	switch (first) {
	case 0xE0:
		return second >= 0xA0;
	case 0xED:
		return second <= 0x9F;
	case 0xF0:
		return second >= 0x90;
	case 0xF4:
		return second <= 0x8F;
	default:
		return true;
	}
}

} // namespace

utf32 utf8_decoder_t::decode(const char *&text)
{
	size_t length;
	const utf32 code = decode(text, length);
	text += length;
	return code;
}

utf32 utf8_decoder_t::decode(const char *text, size_t &length)
{
	const uint8 first = text[0];
	length = 1;
	// ASCII, the terminator, stray continuation bytes and bad lead bytes leave here with length 1.
	// The range tests come first, so text[1] is not read when text[0] is the terminator.
	if (first < 0xC2 || first > 0xF4 || !may_follow(first, text[1])) {
		return first;
	}
	const size_t expected = first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
	// The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07. E2 82 AC gives 0x02,
	// then 0x82, then 0x20AC.
	utf32 code = first & (0x7F >> expected);
	for (size_t i = 1; i < expected; i++) {
		// The terminator is no continuation byte either, so a sequence cut short ends here, with
		// length still 1.
		if (!utf8_is_continuation(text[i])) {
			return first;
		}
		code = code << 6 | (text[i] & 0x3F);
	}
	length = expected;
	return code;
}

size_t utf8_get_next_char(const char *text, size_t pos)
{
	if (text[pos] != '\0') {
		while (utf8_is_continuation(text[++pos])) {
		}
	}
	return pos;
}

size_t utf8_get_prev_char(const char *text, size_t pos)
{
	while (pos > 0 && utf8_is_continuation(text[--pos])) {
	}
	return pos;
}

std::string utf8_one_line(const char *text)
{
	std::string line;
	if (!text) {
		return line;
	}
	while (*text) {
		size_t length;
		const utf32 code = utf8_decoder_t::decode(text, length);
		// Valid sequences of one byte are ASCII, so a higher code with length 1 marks a byte that
		// decode() rejected.
		if (length == 1 && code >= 0x80) {
			line += "\xEF\xBF\xBD";
		}
		else if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 || code == 0x2029) {
			line += ' ';
		}
		else {
			line.append(text, length);
		}
		text += length;
	}
	return line;
}

int utf16_to_utf8(utf16 code, char *out)
{
	if (code < 0x80) {
		out[0] = static_cast<char>(code);
		return 1;
	}
	if (code < 0x800) {
		out[0] = static_cast<char>(0xC0 | code >> 6);
		out[1] = static_cast<char>(0x80 | (code & 0x3F));
		return 2;
	}
	out[0] = static_cast<char>(0xE0 | code >> 12);
	out[1] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
	out[2] = static_cast<char>(0x80 | (code & 0x3F));
	return 3;
}

utf16 latin2_to_unicode(uint8 byte)
{
	return byte < LATIN2_FIRST ? byte : latin2_to_unicode_lookup[byte - LATIN2_FIRST];
}

uint8 unicode_to_latin2(utf32 code)
{
	// Codes above 0xFFFF match nothing, as they are not narrowed for the comparison. 0x0141 stands
	// at index 3 and gives 0xA3.
	const utf16 *found = std::ranges::find(latin2_to_unicode_lookup, code);
	return found == std::end(latin2_to_unicode_lookup) ? 0 : LATIN2_FIRST + (found - latin2_to_unicode_lookup);
}
