/*
 * Tests writing fields to CSV text, reading them back and decoding single fields. The round trip
 * reads both the object that was written and one parsed from its text, so the two ways of building
 * lines must agree. Reading keeps a position, which next_line() advances and reset() returns to
 * the start.
 */
#include "utils/csv.h"

#include <gtest/gtest.h>

namespace {

using line_t = std::vector<std::string>;

line_t read_fields(CSV_t &csv)
{
	line_t fields;
	// A negative result ends the line. The buffer is cleared after each field because it is used
	// again for the next.
	for (cbuffer_t field; csv.get_next_field(field) >= 0; field.clear()) {
		fields.push_back(field.get_str());
	}
	return fields;
}

TEST(Csv, AwkwardFieldsSurviveTheRoundTrip)
{
	const line_t fields = {"", "plain", "a,b", "", "say \"hi\"", " padded ", "two\r\nlines", "\"", "last"};
	CSV_t written;
	for (const std::string &field : fields) {
		written.add_field(field.c_str());
	}
	written.new_line();
	written.add_field(-12);
	EXPECT_STREQ(
	    written.get_str(), ",plain,\"a,b\",,\"say \"\"hi\"\"\",\" padded \",\"two\r\nlines\",\"\"\"\",last\n-12");

	for (CSV_t csv : {written, CSV_t(written.get_str())}) {
		EXPECT_EQ(csv.get_lines(), 2);
		EXPECT_EQ(read_fields(csv), fields);
		EXPECT_TRUE(csv.next_line());
		EXPECT_EQ(read_fields(csv), line_t{"-12"});
		EXPECT_FALSE(csv.next_line());
		csv.reset();
		EXPECT_TRUE(csv.next_line());
		EXPECT_EQ(read_fields(csv), line_t{"-12"});
		// The last line has been read to its end, so the added field is the only one left to read.
		csv.add_field("more");
		EXPECT_EQ(read_fields(csv), line_t{"more"});
	}
}

TEST(Csv, DecodesOneField)
{
	const std::tuple<const char *, int, const char *> cases[] = {{"", -2, ""}, {"\nx", -1, ""}, {"\rx", -1, ""},
	    {"ab,c", 3, "ab"}, {"a\r\nb", 2, "a\r"}, {"\"a\"\"b\",c", 7, "a\"b"}, {"\"a\"\r\n", 3, "a"}, {"\"open", -9, ""},
	    {"\"a\"b", -9, ""}};
	// A positive result counts the bytes used, including quotes and the comma: "ab,c" gives 3. At
	// the end of the text it is -2, at a line break -1, and for an unclosed quote or text after
	// the closing quote -9.
	for (const auto &[text, result, field] : cases) {
		cbuffer_t out;
		EXPECT_EQ(CSV_t::decode(text, out), result) << text;
		EXPECT_STREQ(out, field);
	}
	EXPECT_STREQ(CSV_t("\"a\",\"b\"\r\nc,\"broken\"x,d").get_str(), "a,b\n\nc");
}

} // namespace
