// All text in the game is UTF-8.
#pragma once

#include <string>

#include "veltypes.h"

using utf16 = uint16;
using utf32 = uint32;

/// Walks a zero-terminated text. A byte that starts no valid sequence is read as the Latin-1 character of its value.
class utf8_decoder_t {
public:
	explicit utf8_decoder_t(const char *text) : position(text) {}

	bool has_next() const { return *position != '\0'; }
	/// The next character; 0 at the end, without moving.
	utf32 next() { return has_next() ? decode(position) : 0; }
	const char *get_position() const { return position; }

	/// Decodes one character and steps over it.
	static utf32 decode(const char *&text);
	/// Decodes one character and reports its length in bytes.
	static utf32 decode(const char *text, size_t &length);

private:
	const char *position;
};

inline bool utf8_is_continuation(char byte)
{
	return (byte & 0xC0) == 0x80;
}

/// The index of the character after the one at pos; never beyond the terminator.
size_t utf8_get_next_char(const char *text, size_t pos);
/// The index of the character before pos; never below 0.
size_t utf8_get_prev_char(const char *text, size_t pos);

/// The text as one line of valid UTF-8, for what comes from elsewhere and may reach a log or a terminal: every
/// control character (C0, DEL, C1 and the line and paragraph separators) becomes a space, and every byte that starts
/// no valid sequence becomes U+FFFD. Null gives the empty text.
std::string utf8_one_line(const char *text);

/// Writes 1 to 3 bytes, without a terminator, and returns their number.
int utf16_to_utf8(utf16 code, char *out);

utf16 latin2_to_unicode(uint8 byte);
/// The byte from 0xA0 on for this character; 0 for any other character, ASCII included.
uint8 unicode_to_latin2(utf32 code);
