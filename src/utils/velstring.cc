/*
 * Formats numbers with separators and a large unit kept in file-wide settings, which are read at
 * each call, and adds small text helpers. format_number() splits the printed value into a whole
 * part and a fraction, and the public number functions choose which of them to show and whether to
 * divide by the large unit first.
 */
#include "utils/velstring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "unicode.h"

namespace {

char thousand_sep = ',';
int thousand_sep_exponent = 3;
char fraction_sep = '.';
std::string large_number_string = "M";
// Keeps ordinary amounts out of the large unit until set_large_amout() gives a real factor.
double large_number_factor = 1e99;

struct number_text_t {
	std::string whole;    ///< sign and grouped digits
	std::string fraction; ///< separator and decimals, or empty

	std::string full() const { return whole + fraction; }
};

number_text_t format_number(double value, int decimals)
{
	const std::string printed = format_string("%.*f", std::max(decimals, 0), value);
	// Infinity and NaN print as words, without digits to group.
	if (!std::isfinite(value)) {
		return {printed, ""};
	}

	number_text_t text;
	const char *next = printed.c_str();
	if (*next == '-') {
		// A small loss that rounds to nothing is shown as nothing, not as "-0.00".
		if (printed.find_first_of("123456789") != std::string::npos) {
			text.whole += '-';
		}
		next++;
	}
	// A separator follows whenever the number of digits left is a multiple of the group size:
	// 1234567 in threes has 6 left after the "1" and becomes "1,234,567". A separator of '\0'
	// turns grouping off.
	for (size_t left = strspn(next, "0123456789"); left > 0;) {
		text.whole += *next++;
		if (--left > 0 && left % thousand_sep_exponent == 0 && thousand_sep) {
			text.whole += thousand_sep;
		}
	}
	if (*next) {
		text.fraction += fraction_sep;
		text.fraction += next + 1;
	}
	return text;
}

bool is_blank(char c)
{
	// Without the cast, the bytes of UTF-8 sequences would be negative where char is signed and
	// count as blanks.
	return c != '\0' && static_cast<unsigned char>(c) <= ' ';
}

} // namespace

void set_thousand_sep(char c)
{
	thousand_sep = c;
}

void set_thousand_sep_exponent(int digits)
{
	thousand_sep_exponent = digits < 1 ? 3 : digits;
}

void set_fraction_sep(char c)
{
	fraction_sep = c;
}

char get_fraction_sep()
{
	return fraction_sep;
}

void set_large_amout(const char *text, double factor)
{
	large_number_string = text;
	large_number_factor = factor;
}

const char *get_large_money_string()
{
	return large_number_string.c_str();
}

std::string number_to_string(double value, int decimals)
{
	return format_number(value, decimals).full();
}

std::string number_to_string_fit(double value, int decimals, size_t max_len)
{
	const number_text_t exact = format_number(value, decimals);
	if (exact.full().size() <= max_len) {
		return exact.full();
	}
	// Too long is better than wrong: a number that would read "0.00" in the large unit keeps its digits.
	const double scaled = value / large_number_factor;
	if (exact.whole.size() <= max_len || std::fabs(scaled) < 0.005) {
		return exact.whole;
	}
	const number_text_t large = format_number(scaled, 2);
	// With "M" for 1e6, 1234567 becomes "1.23M" for a max_len of 5, and "1M" for 4.
	const bool decimals_fit = large.full().size() + large_number_string.size() <= max_len;
	return (decimals_fit ? large.full() : large.whole) + large_number_string;
}

std::string money_to_string(double value, bool with_decimals)
{
	// With a factor of 1e6 the unit starts above 1e9, so 2.5e9 reads "2,500M$".
	if (value > 1000 * large_number_factor) {
		return format_number(value / large_number_factor, 1).whole + large_number_string + "$";
	}
	const number_text_t text = format_number(value, 2);
	if (!with_decimals) {
		// The decimals are cut, not rounded. For -0.40 the sign was kept because of the 4, so the
		// whole part alone would read "-0".
		return (text.whole == "-0" ? "0" : text.whole) + "$";
	}
	return text.full() + "$";
}

char *tstrncpy(char *dst, const char *src, size_t n)
{
	if (n > 0) {
		const size_t length = strnlen(src, n - 1);
		// Unlike strncpy(), this allows the source and destination to overlap.
		memmove(dst, src, length);
		dst[length] = dst[n - 1] = '\0';
	}
	return dst;
}

std::string format_string(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	std::string text = vformat_string(format, args);
	va_end(args);
	return text;
}

std::string vformat_string(const char *format, va_list args)
{
	// vsnprintf() uses up its argument list, so each pass prints from a fresh copy; a long text
	// needs two passes.
	const auto print = [&](char *out, size_t room) {
		va_list used;
		va_copy(used, args);
		const int length = vsnprintf(out, room, format, used);
		va_end(used);
		return static_cast<size_t>(std::max(length, 0));
	};
	char short_text[256];
	const size_t length = print(short_text, sizeof(short_text));
	// A length of 255 still fits beside the terminator; from 256 on, the text is printed again
	// into a string of the exact size.
	if (length < sizeof(short_text)) {
		return std::string(short_text, length);
	}
	std::string text(length, '\0');
	print(text.data(), length + 1);
	return text;
}

const char *make_single_line_string(const char *text, int max_lines)
{
	constexpr size_t MAX_LENGTH = 62;
	static char line[MAX_LENGTH + 1];
	size_t length = 0;

	// Leading newlines don't count towards max_lines. After this skip the first character is
	// either stored or ends the loop, so line[length - 1] below has a character to look at.
	for (text += strspn(text, " \n"); *text && length < MAX_LENGTH; text++) {
		if (!is_blank(*text)) {
			line[length++] = *text;
		}
		else if (*text != ' ' && (*text != '\n' || --max_lines == 0)) {
			break;
		}
		else if (line[length - 1] != ' ') {
			line[length++] = ' ';
		}
	}
	line[length] = '\0';
	// If the next unread byte continues a character, the limit fell inside it, so its stored
	// beginning is removed too.
	if (length == MAX_LENGTH && utf8_is_continuation(*text)) {
		line[utf8_get_prev_char(line, length)] = '\0';
	}
	rtrim(line);
	return line;
}

size_t rtrim(char *text)
{
	size_t length = strlen(text);
	while (length > 0 && is_blank(text[length - 1])) {
		length--;
	}
	text[length] = '\0';
	return length;
}

const char *ltrim(const char *text)
{
	while (is_blank(*text)) {
		text++;
	}
	return text;
}

char *ltrim(char *text)
{
	return const_cast<char *>(ltrim(static_cast<const char *>(text)));
}

std::string trim(const std::string &text)
{
	const size_t first = text.find_first_not_of(" \t");
	return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string> split_at_commas(const std::string &text)
{
	std::vector<std::string> items(1);
	for (const char c : text) {
		if (c == ',') {
			items.emplace_back();
		}
		else {
			items.back() += c;
		}
	}
	return items;
}

const char *strstart(const char *text, const char *prefix)
{
	const size_t length = strlen(prefix);
	// An empty prefix matches every text and returns its start.
	return strncmp(text, prefix, length) == 0 ? text + length : nullptr;
}
