/*
 * Builds comma-separated text field by field and reads it back at read_pos from the same buffer,
 * so adding and reading can be interleaved. encode() decides on quotes, and decode() undoes them
 * for the constructor and get_next_field(). A negative result consumes nothing; the callers step
 * over line ends themselves.
 */
#include "utils/csv.h"

#include <cstring>
#include <string>

namespace {

int decode_quoted(const char *text, cbuffer_t &out)
{
	const char *next = text + 1;
	// A doubled quote adds one quote and the search goes on. For "a""b",c the field is a"b and the
	// result 7, closing quote and comma included. On failure, out may already hold the first part.
	while (const char *quote = strchr(next, '"')) {
		const char after = quote[1];
		if (after == '"') {
			out.append(next, quote + 1 - next);
			next = quote + 2;
			continue;
		}
		if (after != ',' && after != '\0' && after != '\n' && after != '\r') {
			break;
		}
		out.append(next, quote - next);
		return static_cast<int>(quote - text) + (after == ',' ? 2 : 1);
	}
	return CSV_t::BAD_QUOTES;
}

} // namespace

CSV_t::CSV_t(const char *text)
{
	for (cbuffer_t field;; field.clear()) {
		const int consumed = decode(text, field);
		if (consumed >= 0) {
			add_field(field.get_str());
			text += consumed;
		}
		else if (consumed == END_OF_LINE) {
			new_line();
			text++;
		}
		else {
			break;
		}
	}
}

void CSV_t::add_field(const char *text)
{
	if (!at_line_start) {
		// A reader that has taken the last field must not meet an empty one here. An empty last
		// field cannot have been taken yet: it only shows through this comma.
		const bool all_read = read_pos > 0 && uint32(read_pos) == csv_text.len();
		// With "a" read to its end, read_pos goes from 1 to 2, behind the comma added below, where
		// the new field starts.
		if (all_read && !strchr(",\n", get_str()[read_pos - 1])) {
			read_pos++;
		}
		csv_text.append(",");
	}
	encode(text, csv_text);
	at_line_start = false;
}

void CSV_t::add_field(int number)
{
	add_field(std::to_string(number).c_str());
}

void CSV_t::new_line()
{
	csv_text.append("\n");
	line_count++;
	at_line_start = true;
}

int CSV_t::get_next_field(cbuffer_t &out)
{
	if (uint32(read_pos) > csv_text.len()) {
		return PAST_END;
	}
	const int consumed = decode(get_str() + read_pos, out);
	if (consumed > 0) {
		read_pos += consumed;
	}
	return consumed;
}

bool CSV_t::next_line()
{
	cbuffer_t skipped;
	int result;
	do {
		result = get_next_field(skipped);
	} while (result >= 0);
	if (result == END_OF_LINE) {
		read_pos++;
	}
	return result == END_OF_LINE;
}

int CSV_t::encode(const char *text, cbuffer_t &out)
{
	const std::string field = text;
	std::string encoded = field;
	if (field.starts_with(' ') || field.ends_with(' ') || strpbrk(text, ",\"\r\n")) {
		encoded = '"';
		// The returned count includes the added quotes: a"b becomes "a""b" and gives 6.
		for (const char c : field) {
			encoded.append(c == '"' ? 2 : 1, c);
		}
		encoded += '"';
	}
	out.append(encoded.c_str());
	return static_cast<int>(encoded.size());
}

int CSV_t::decode(const char *text, cbuffer_t &out)
{
	switch (*text) {
	case '\0':
		return END_OF_TEXT;
	case '\n':
	case '\r':
		return END_OF_LINE;
	case '"':
		return decode_quoted(text, out);
	default:
		// A comma is consumed but a newline is not, so the next call reports END_OF_LINE.
		const size_t length = strcspn(text, ",\n");
		out.append(text, length);
		return static_cast<int>(length) + (text[length] == ',' ? 1 : 0);
	}
}
