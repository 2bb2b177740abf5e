#pragma once

#include "utils/cbuffer_t.h"

/// Comma-separated text, built and read field by field.
class CSV_t {
public:
	/// What reading returns instead of a number of consumed characters.
	enum result_t { END_OF_LINE = -1, END_OF_TEXT = -2, PAST_END = -5, BAD_QUOTES = -9 };

	CSV_t() = default;
	/// Takes the text up to its first malformed field.
	explicit CSV_t(const char *text);

	void add_field(const char *text);
	void add_field(int number);
	void new_line();

	/// Appends the next field of the current line to `out`.
	int get_next_field(cbuffer_t &out);
	/// Skips the rest of the current line; false when no line follows.
	bool next_line();
	void reset() { read_pos = 0; }

	const char *get_str() const { return csv_text.get_str(); }
	int get_lines() const { return line_count; }

	/// Appends one field, in quotes if needed, and returns the number of characters appended.
	static int encode(const char *text, cbuffer_t &out);
	/// Appends the field at the start of the text and returns the characters consumed, or a result_t.
	static int decode(const char *text, cbuffer_t &out);

private:
	cbuffer_t csv_text;
	sint32 read_pos = 0;
	sint32 line_count = 1;
	bool at_line_start = true;
};
