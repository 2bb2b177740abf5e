// Number formatting in the style of the current language, and small string helpers.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

void set_thousand_sep(char c);
/// Digits per group; values below 1 mean 3.
void set_thousand_sep_exponent(int digits);
void set_fraction_sep(char c);
char get_fraction_sep();
/// The unit in which large numbers are shortened, such as "M" for 1e6.
void set_large_amout(const char *text, double factor);
const char *get_large_money_string();

std::string number_to_string(double value, int decimals);
/// Drops the decimals, then changes to the large unit, to get by with max_len characters.
std::string number_to_string_fit(double value, int decimals, size_t max_len);
/// An amount in currency units, with the currency sign.
std::string money_to_string(double value, bool with_decimals = true);

/// Copies at most n - 1 characters and always terminates (unless n is 0).
char *tstrncpy(char *dst, const char *src, size_t n);

// The same texts written into an array, cut when it is too small.

template <size_t N>
void number_to_string(char (&buf)[N], double value, int decimals)
{
	tstrncpy(buf, number_to_string(value, decimals).c_str(), N);
}

template <size_t N>
void number_to_string_fit(char (&buf)[N], double value, int decimals, size_t max_len)
{
	tstrncpy(buf, number_to_string_fit(value, decimals, max_len).c_str(), N);
}

template <size_t N>
void money_to_string(char (&buf)[N], double value, bool with_decimals = true)
{
	tstrncpy(buf, money_to_string(value, with_decimals).c_str(), N);
}

/// The text that printf() would print; empty after a formatting error.
[[gnu::format(printf, 1, 2)]] std::string format_string(const char *format, ...);
/// The same; the argument list can be used again afterwards.
std::string vformat_string(const char *format, va_list args);

/// The first max_lines lines of a text as one line of at most 62 bytes, valid until the next call.
const char *make_single_line_string(const char *text, int max_lines);

/// Cuts trailing spaces and control characters off in place and returns the new length.
size_t rtrim(char *text);
/// The text after its leading spaces and control characters.
const char *ltrim(const char *text);
char *ltrim(char *text);
/// A copy without leading and trailing spaces and tabs.
std::string trim(const std::string &text);
/// One item more than there are commas, empty ones included.
std::vector<std::string> split_at_commas(const std::string &text);
/// The rest of the text when it begins with the prefix, else null.
const char *strstart(const char *text, const char *prefix);
