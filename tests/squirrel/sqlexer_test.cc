/*
 * Runs short texts through SQLexer and checks the tokens, error messages and positions that come
 * out. The lexer pulls its text one character at a time from a reader callback and reports
 * failures through an error callback, which here throws a C++ exception. tokens() drives one lexer
 * to the end of a text and renders the result as a single string; lex_error() wraps it and turns
 * the exception back into its message. The shared state ss comes from the fixture.
 */
#include <cstdio>
#include <string>

#include "sq_compile_fixture.h"
#include "squirrel/squirrel/sqlexer.h"

namespace {

struct lex_reader_t {
	std::string text;
	size_t pos = 0;
	static SQInteger read(SQUserPointer up)
	{
		auto *r = static_cast<lex_reader_t *>(up);
		// Bytes go out sign-extended, so 0xE9 arrives as -23, and the token table expects the
		// lexer to give 233 for it. Zero means the end of the text.
		return r->pos < r->text.size() ? (signed char)r->text[r->pos++] : 0;
	}
};

struct lex_error_t {
	std::string message;
};

void throw_error(void *, const char *message)
{
	throw lex_error_t{message};
}

std::string hex(const char *s, long long len)
{
	std::string out;
	char buf[4];
	for (long long i = 0; i < len; i++) {
		// Without the unsigned char cast, a byte such as 0xc3 would be sign-extended to ffffffc3,
		// and the buffer would keep just fff.
		std::snprintf(buf, sizeof(buf), "%02x", (unsigned char)s[i]);
		out += buf;
	}
	return out;
}

// Every token of the text: names as id:NAME, literals as int:, float:, str:HEX, others as numbers.
std::string tokens(SQSharedState *ss, const std::string &text)
{
	lex_reader_t reader{text};
	SQLexer lex;
	lex.Init(ss, lex_reader_t::read, &reader, throw_error, nullptr);
	std::string out;
	char buf[64];
	for (long long t; (t = lex.Lex()) != 0;) {
		if (!out.empty()) {
			out += " ";
		}
		switch (t) {
		case SQTOK_IDENTIFIER:
			out += std::string("id:") + lex.string_value;
			break;
		case SQTOK_INTEGER:
			out += "int:" + std::to_string(lex.integer_value);
			break;
		case SQTOK_FLOAT:
			std::snprintf(buf, sizeof(buf), "float:%g", double(lex.float_value));
			out += buf;
			break;
		case SQTOK_STRING:
			// Hex and an explicit length keep zero bytes visible: a string with a zero escape in
			// the middle gives 610062, where a C string would end after the a.
			out += "str:" + hex(lex.string_value, lex.StringLength());
			break;
		default:
			out += std::to_string(t);
			break;
		}
	}
	return out;
}

std::string lex_error(SQSharedState *ss, const std::string &text)
{
	try {
		tokens(ss, text);
	} catch (const lex_error_t &e) {
		return e.message;
	}
	// No expected message equals this text, so input that lexes without an error fails its case.
	return "(no error)";
}

} // namespace

using SqLexerTest = SqCompileTest;

TEST_F(SqLexerTest, SplitsTextIntoTokens)
{
	// Spacing and the longest match decide many rows: x<-1 holds the single token 281, x < -1
	// splits into 60 and 45, and &= has no token of its own and gives 38 61. A number swallows
	// further dots, so 1.2.3 is one float of 1.2. A leading zero makes 017 octal, which is 15, but
	// 08 stays decimal, and 2 to the power 63 wraps to the lowest integer.
	const struct {
		std::string text;
		const char *expected;
	} cases[] = {
	    {"", ""},
	    {"x<-1", "id:x 281 int:1"},
	    {"x < -1", "id:x 60 45 int:1"},
	    {"1.2.3", "float:1.2"},
	    {"1..2", "float:1"},
	    {"1e+5 2E3 0.5", "float:100000 float:2000 float:0.5"},
	    {".5", "46 int:5"},
	    {"12ab", "int:12 id:ab"},
	    {"0x", "int:0"},
	    {"0xffffFFFFffffFFFF 0x10", "int:-1 int:16"},
	    {"017 08 09 00", "int:15 int:8 int:9 int:0"},
	    {"9223372036854775808", "int:-9223372036854775808"},
	    {"'a' '\\xff' '\\''", "int:97 int:-1 int:39"},
	    {"\"\\u00e9\" \"\\U0001F600\" \"\\u110000\"", "str:c3a9 str:f09f9880 str:"},
	    {"\"\\x41g\" \"\\t\\a\\b\\n\\r\\v\\f\\\\\\\"\\'\"", "str:4167 str:0907080a0d0b0c5c2227"},
	    {"\"a\\0b\"", "str:610062"},
	    {"@\"a\"\"b\\n\"", "str:6122625c6e"},
	    {"@\"x\ny\"", "str:780a79"},
	    {"/* ** */ x /* /* */ y", "id:x id:y"},
	    {"/**/z", "id:z"},
	    {"# one\nx // two\ny # three", "id:x id:y"},
	    {"$ \\ \xE9", "36 92 233"},
	    {"while constructor __LINE__ __FILE__ rawcall", "274 310 313 314 325"},
	    {"== != <= >= && || <=> >>> ... *= /= %= </ /> :: ++ -- += -= << >>",
	        "264 265 266 267 270 271 305 306 312 317 318 319 320 321 299 303 304 289 290 296 297"},
	    {"&= |= ^= <<= >>= ->", "38 61 124 61 94 61 296 61 297 61 45 62"},
	    {"a/b a/=b @x", "id:a 47 id:b id:a 318 id:b 64 id:x"},
	    {"{}()[];,?^~:.", "123 125 40 41 91 93 59 44 63 94 126 58 46"},
	    {"_a1 A_", "id:_a1 id:A_"},
	};
	for (const auto &[text, expected] : cases) {
		EXPECT_EQ(tokens(ss, text), expected) << text;
	}
}

TEST_F(SqLexerTest, ReportsMalformedText)
{
	const struct {
		std::string text;
		const char *message;
	} cases[] = {
	    {"\x01", "unexpected character(control)"},
	    {"a \f", "unexpected character(control)"},
	    {"\v", "unexpected character(control)"},
	    {"\x7f", "unexpected character(control)"},
	    {"a..b", "invalid token '..'"},
	    {"\"", "error parsing the string"},
	    {"@\"", "error parsing the string"},
	    {"'", "error parsing the string"},
	    {"\"abc", "unfinished string"},
	    {"'a", "unfinished string"},
	    {"\"a\nb\"", "newline in a constant"},
	    {"\"\\q\"", "unrecognised escaper char"},
	    {"\"\\", "unrecognised escaper char"},
	    {"\"\\x\"", "hexadecimal number expected"},
	    {"\"\\ug\"", "hexadecimal number expected"},
	    {"''", "empty constant"},
	    {"'ab'", "constant too long"},
	    {"'\\u00e9'", "constant too long"},
	    {"018", "invalid octal number"},
	    {"0x00000000000000001", "too many digits for an Hex number"},
	    {"1e", "exponent expected"},
	    {"1e+", "exponent expected"},
	    {"/* x", "missing \"*/\" in comment"},
	    {"/* x *", "missing \"*/\" in comment"},
	};
	for (const auto &[text, message] : cases) {
		EXPECT_EQ(lex_error(ss, text), message) << text;
	}
}

TEST_F(SqLexerTest, ReaderValuesAboveAByteAreInvalid)
{
	// Static, because a lambda converts to a plain function pointer only if it captures nothing.
	// The space lets the name end before 300 is read, so the error falls in the second call.
	static const SQInteger values[] = {'a', ' ', 300, 0};
	size_t pos = 0;
	auto reader = [](SQUserPointer up) -> SQInteger { return values[(*static_cast<size_t *>(up))++]; };
	SQLexer lex;
	lex.Init(ss, reader, &pos, throw_error, nullptr);
	EXPECT_EQ(lex.Lex(), SQTOK_IDENTIFIER);
	try {
		lex.Lex();
		ADD_FAILURE() << "no error";
	} catch (const lex_error_t &e) {
		EXPECT_EQ(e.message, "Invalid character");
	}
}

TEST_F(SqLexerTest, TracksLinesColumnsAndNewlines)
{
	lex_reader_t reader{"a\n\n  bc\n"};
	SQLexer lex;
	lex.Init(ss, lex_reader_t::read, &reader, throw_error, nullptr);
	EXPECT_EQ(lex.previous_token, -1);
	EXPECT_EQ(lex.Lex(), SQTOK_IDENTIFIER);
	EXPECT_EQ(lex.line, 1);
	EXPECT_EQ(lex.column, 1);
	EXPECT_EQ(lex.Lex(), SQTOK_IDENTIFIER);
	EXPECT_STREQ(lex.string_value, "bc");
	// Lex does not return newlines, but it records them as tokens, so its user can tell that a
	// line ended between a and bc.
	EXPECT_EQ(lex.previous_token, '\n');
	EXPECT_EQ(lex.line, 3);
	EXPECT_EQ(lex.last_token_line, 1);
	EXPECT_EQ(lex.column, 5);
	// The end of the text comes back on every later call, without changing the current token.
	EXPECT_EQ(lex.Lex(), SQTOK_END);
	EXPECT_EQ(lex.Lex(), SQTOK_END);
	EXPECT_EQ(lex.current_token, '\n');
	EXPECT_EQ(lex.line, 4);
}

TEST_F(SqLexerTest, ZeroByteEndsTheText)
{
	// The explicit length matters: built from the bare literal, the string would already stop at
	// the zero byte and the lexer would not see it.
	EXPECT_EQ(tokens(ss, std::string("a\0b", 3)), "id:a");
}

TEST_F(SqLexerTest, NamesKeywordTokens)
{
	lex_reader_t reader{""};
	SQLexer lex;
	lex.Init(ss, lex_reader_t::read, &reader, throw_error, nullptr);
	EXPECT_STREQ(lex.Tok2Str(SQTOK_WHILE), "while");
	EXPECT_STREQ(lex.Tok2Str(SQTOK_CATCH), "catch");
	EXPECT_STREQ(lex.Tok2Str(SQTOK_RAWCALL), "rawcall");
	EXPECT_EQ(lex.Tok2Str(SQTOK_EQ), nullptr);
	EXPECT_EQ(lex.Tok2Str('('), nullptr);
}
