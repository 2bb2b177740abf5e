// The lexer: script source text, read one character at a time, split into tokens.
#pragma once

#include "squirrel/squirrel/sqobject.h"

// Token numbers shared by lexer and compiler: single characters are their own codes.
enum : long long {
	SQTOK_END = 0,
	SQTOK_IDENTIFIER = 258,
	SQTOK_STRING = 259,
	SQTOK_INTEGER = 260,
	SQTOK_FLOAT = 261,
	SQTOK_BASE = 262,
	SQTOK_DELETE = 263,
	SQTOK_EQ = 264,
	SQTOK_NE = 265,
	SQTOK_LE = 266,
	SQTOK_GE = 267,
	SQTOK_SWITCH = 268,
	SQTOK_AND = 270,
	SQTOK_OR = 271,
	SQTOK_IF = 272,
	SQTOK_ELSE = 273,
	SQTOK_WHILE = 274,
	SQTOK_BREAK = 275,
	SQTOK_FOR = 276,
	SQTOK_DO = 277,
	SQTOK_NULL = 278,
	SQTOK_FOREACH = 279,
	SQTOK_IN = 280,
	SQTOK_NEWSLOT = 281,
	SQTOK_LOCAL = 283,
	SQTOK_CLONE = 284,
	SQTOK_FUNCTION = 285,
	SQTOK_RETURN = 286,
	SQTOK_TYPEOF = 287,
	SQTOK_PLUSEQ = 289,
	SQTOK_MINUSEQ = 290,
	SQTOK_CONTINUE = 291,
	SQTOK_YIELD = 292,
	SQTOK_TRY = 293,
	SQTOK_CATCH = 294,
	SQTOK_THROW = 295,
	SQTOK_SHIFTL = 296,
	SQTOK_SHIFTR = 297,
	SQTOK_RESUME = 298,
	SQTOK_DOUBLE_COLON = 299,
	SQTOK_CASE = 300,
	SQTOK_DEFAULT = 301,
	SQTOK_THIS = 302,
	SQTOK_PLUSPLUS = 303,
	SQTOK_MINUSMINUS = 304,
	SQTOK_3WAYSCMP = 305,
	SQTOK_USHIFTR = 306,
	SQTOK_CLASS = 307,
	SQTOK_EXTENDS = 308,
	SQTOK_CONSTRUCTOR = 310,
	SQTOK_INSTANCEOF = 311,
	SQTOK_VARPARAMS = 312,
	SQTOK___LINE__ = 313,
	SQTOK___FILE__ = 314,
	SQTOK_TRUE = 315,
	SQTOK_FALSE = 316,
	SQTOK_MULEQ = 317,
	SQTOK_DIVEQ = 318,
	SQTOK_MODEQ = 319,
	SQTOK_ATTR_OPEN = 320,
	SQTOK_ATTR_CLOSE = 321,
	SQTOK_STATIC = 322,
	SQTOK_ENUM = 323,
	SQTOK_CONST = 324,
	SQTOK_RAWCALL = 325,
};

// Receives an error message; never returns.
typedef void (*SQLexErrorFunc)(void *error_target, const char *message);

struct SQLexer {
	SQLexer() = default;
	~SQLexer();
	SQLexer(const SQLexer &) = delete;
	SQLexer &operator=(const SQLexer &) = delete;

	void Init(SQSharedState *ss, SQLEXREADFUNC rg, void *up, SQLexErrorFunc efunc, void *ed);
	// The next token; string_value, integer_value or float_value hold its value until the next literal.
	long long Lex();
	// The text of a keyword token, or null.
	const char *Tok2Str(long long tok);
	// Bytes of the last string literal, its zero bytes included.
	long long StringLength() const { return (long long)text_buffer.size() - 1; }

	long long current_token = 0;
	SQTable *keywords = nullptr;
	bool reached_end = false;
	long long previous_token = -1;
	long long line = 1;
	long long last_token_line = 1;
	long long column = 0;
	const char *string_value = nullptr;
	long long integer_value = 0;
	float float_value = 0;
	SQLEXREADFUNC read_function = nullptr;
	void *reader_data = nullptr;
	unsigned char current_char = 0;
	SQSharedState *shared_state = nullptr;
	sqvector<char> text_buffer;
	SQLexErrorFunc error_function = nullptr;
	void *error_target = nullptr;

private:
	[[noreturn]] void Error(const char *message);
	void Next();
	void Append(char c) { text_buffer.push_back(c); }
	void Terminate() { text_buffer.push_back('\0'); }
	long long SetToken(long long t);
	long long GetIDType(const char *s, long long len);
	long long ReadString(int delimiter, bool verbatim);
	long long ReadNumber();
	long long ReadID();
	void LexBlockComment();
	void LexLineComment();
	unsigned long long ProcessStringHexEscape(int maxdigits);
	void AddUTF8(unsigned long long c);
};
