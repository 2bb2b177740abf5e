/*
 * Turns a stream of characters into tokens with one character of lookahead. Init primes
 * current_char, and from then on each reading routine starts at the first unread character and
 * leaves the next one there. Lex picks a routine by that character and records the result through
 * SetToken, while the token's value goes to string_value, integer_value or float_value. Words,
 * strings and numbers share text_buffer, so text from one token has to be copied before the next
 * is read. Errors leave through Error, which does not return, so code after such a call can rely
 * on the check.
 */
#include "squirrel/squirrel/sqlexer.h"

#include <cstdlib>

#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqstring.h"
#include "squirrel/squirrel/sqtable.h"

namespace {

struct keyword_t {
	const char *text;
	long long token;
};

// Init loads these into the keywords table, which GetIDType searches by text and Tok2Str by token.
// A word missing here is lexed as a plain identifier.
const keyword_t keyword_list[] = {
    {"while", SQTOK_WHILE},
    {"do", SQTOK_DO},
    {"if", SQTOK_IF},
    {"else", SQTOK_ELSE},
    {"break", SQTOK_BREAK},
    {"continue", SQTOK_CONTINUE},
    {"return", SQTOK_RETURN},
    {"null", SQTOK_NULL},
    {"function", SQTOK_FUNCTION},
    {"local", SQTOK_LOCAL},
    {"for", SQTOK_FOR},
    {"foreach", SQTOK_FOREACH},
    {"in", SQTOK_IN},
    {"typeof", SQTOK_TYPEOF},
    {"base", SQTOK_BASE},
    {"delete", SQTOK_DELETE},
    {"try", SQTOK_TRY},
    {"catch", SQTOK_CATCH},
    {"throw", SQTOK_THROW},
    {"clone", SQTOK_CLONE},
    {"yield", SQTOK_YIELD},
    {"resume", SQTOK_RESUME},
    {"switch", SQTOK_SWITCH},
    {"case", SQTOK_CASE},
    {"default", SQTOK_DEFAULT},
    {"this", SQTOK_THIS},
    {"class", SQTOK_CLASS},
    {"extends", SQTOK_EXTENDS},
    {"constructor", SQTOK_CONSTRUCTOR},
    {"instanceof", SQTOK_INSTANCEOF},
    {"true", SQTOK_TRUE},
    {"false", SQTOK_FALSE},
    {"static", SQTOK_STATIC},
    {"enum", SQTOK_ENUM},
    {"const", SQTOK_CONST},
    {"__LINE__", SQTOK___LINE__},
    {"__FILE__", SQTOK___FILE__},
    {"rawcall", SQTOK_RAWCALL},
};

// Character classes of the "C" locale, whatever locale the host runs in.
bool is_digit(int c)
{
	return c >= '0' && c <= '9';
}
bool is_alpha(int c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_xdigit(int c)
{
	return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_odigit(int c)
{
	return c >= '0' && c <= '7';
}
bool is_control(int c)
{
	// 0 is left out because it stands for the end of the source.
	return (c >= 1 && c <= 31) || c == 127;
}

// Expects a character that passed is_xdigit. Setting bit 0x20 turns capitals into small letters:
// 'B' (0x42) becomes 'b' (0x62), which gives 1 + 10 = 11.
unsigned long long hex_value(int c)
{
	if (is_digit(c)) {
		return c - '0';
	}
	return (c | 0x20) - 'a' + 10;
}

} // namespace

SQLexer::~SQLexer()
{
	// The table is held by a hand-kept count and is null if Init never ran.
	if (keywords && --keywords->_uiRef == 0) {
		sq_release_object(keywords);
	}
}

void SQLexer::Init(SQSharedState *ss, SQLEXREADFUNC rg, void *up, SQLexErrorFunc efunc, void *ed)
{
	// The error function is set before anything is read, since the Next call below can already
	// fail. Init may be called again: the previous keyword table is released first.
	shared_state = ss;
	error_function = efunc;
	error_target = ed;
	if (keywords && --keywords->_uiRef == 0) {
		sq_release_object(keywords);
	}
	keywords = SQTable::Create(ss, 37);
	keywords->_uiRef++;
	for (const keyword_t &k : keyword_list) {
		keywords->NewSlot(SQObjectPtr(SQString::Create(ss, k.text, -1)), SQObjectPtr((long long)k.token));
	}
	read_function = rg;
	reader_data = up;
	line = 1;
	last_token_line = 1;
	column = 0;
	reached_end = false;
	previous_token = -1;
	current_token = 0;
	// Loads the first character, which Lex expects to find waiting. Next also advances column,
	// hence the reset after it.
	Next();
	column = 0;
}

void SQLexer::Error(const char *message)
{
	error_function(error_target, message);
	// The error function leaves the compilation; it never comes back here.
	abort();
}

void SQLexer::Next()
{
	column++;
	// Once the reader has returned 0 it is not called again, and every later character is 0. A
	// zero byte inside the source therefore ends it too.
	if (reached_end) {
		current_char = 0;
		return;
	}
	long long c = read_function(reader_data);
	if (c > 255) {
		Error("Invalid character");
	}
	current_char = (unsigned char)c;
	if (current_char == 0) {
		reached_end = true;
	}
}

// Walks the whole table, comparing values, until Next returns -1. Operators and single characters
// are not in the table and give null. The text belongs to the table's key, so it lasts no longer
// than the table's entry.
const char *SQLexer::Tok2Str(long long tok)
{
	SQObjectPtr key, value;
	long long pos = 0;
	while ((pos = keywords->Next(false, SQObjectPtr(pos), key, value)) != -1) {
		if (sqtype(value) == OT_INTEGER && _integer(value) == tok) {
			return _stringval(key);
		}
	}
	return nullptr;
}

long long SQLexer::SetToken(long long t)
{
	previous_token = current_token;
	current_token = t;
	return t;
}

// Starts after the opening mark. Newlines in here advance line but are not recorded as a token,
// unlike those Lex meets itself.
void SQLexer::LexBlockComment()
{
	for (;;) {
		switch (current_char) {
		case '*':
			Next();
			if (current_char == '/') {
				Next();
				return;
			}
			continue;
		case '\n':
			line++;
			Next();
			continue;
		case 0:
			Error("missing \"*/\" in comment");
		default:
			Next();
		}
	}
}

void SQLexer::LexLineComment()
{
	// The newline is left for Lex, which counts it and records it.
	while (current_char != '\n' && current_char != 0) {
		Next();
	}
}

long long SQLexer::Lex()
{
	// Taken before blanks are skipped, so it is the line on which the previous token ended, while
	// line moves on to that of the new one.
	last_token_line = line;
	while (current_char != 0) {
		switch (current_char) {
		case '\t':
		case '\r':
		case ' ':
			Next();
			continue;
		case '\n':
			line++;
			// A newline is recorded but not returned. For "a", newline, "b", the call that returns
			// b leaves '\n' in previous_token, which tells the caller that a line break came
			// before it.
			previous_token = current_token;
			current_token = '\n';
			Next();
			column = 1;
			continue;
		case '#':
			LexLineComment();
			continue;
		case '/':
			Next();
			switch (current_char) {
			case '*':
				Next();
				LexBlockComment();
				continue;
			case '/':
				LexLineComment();
				continue;
			case '=':
				Next();
				return SetToken(SQTOK_DIVEQ);
			case '>':
				Next();
				return SetToken(SQTOK_ATTR_CLOSE);
			default:
				return SetToken('/');
			}
		case '=':
			Next();
			if (current_char != '=') {
				return SetToken('=');
			}
			Next();
			return SetToken(SQTOK_EQ);
		case '<':
			Next();
			switch (current_char) {
			case '=':
				Next();
				if (current_char == '>') {
					Next();
					return SetToken(SQTOK_3WAYSCMP);
				}
				return SetToken(SQTOK_LE);
			case '-':
				Next();
				return SetToken(SQTOK_NEWSLOT);
			case '<':
				Next();
				return SetToken(SQTOK_SHIFTL);
			case '/':
				Next();
				return SetToken(SQTOK_ATTR_OPEN);
			default:
				return SetToken('<');
			}
		// The longest operator wins, one character at a time: ">>>" is a single token, while ">>="
		// gives SQTOK_SHIFTR and then '='.
		case '>':
			Next();
			if (current_char == '=') {
				Next();
				return SetToken(SQTOK_GE);
			}
			if (current_char == '>') {
				Next();
				if (current_char == '>') {
					Next();
					return SetToken(SQTOK_USHIFTR);
				}
				return SetToken(SQTOK_SHIFTR);
			}
			return SetToken('>');
		case '!':
			Next();
			if (current_char != '=') {
				return SetToken('!');
			}
			Next();
			return SetToken(SQTOK_NE);
		case '@': {
			Next();
			if (current_char != '"') {
				return SetToken('@');
			}
			long long t = ReadString('"', true);
			// -1 means the source ended right after the opening quote; an end further on is
			// reported by ReadString itself.
			if (t == -1) {
				Error("error parsing the string");
			}
			return SetToken(t);
		}
		case '"':
		case '\'': {
			long long t = ReadString(current_char, false);
			if (t == -1) {
				Error("error parsing the string");
			}
			return SetToken(t);
		}
		case '{':
		case '}':
		case '(':
		case ')':
		case '[':
		case ']':
		case ';':
		case ',':
		case '?':
		case '^':
		case '~': {
			long long t = current_char;
			Next();
			return SetToken(t);
		}
		case '.':
			Next();
			// One dot is a token and three are another, but two are an error. A number cannot
			// start with a dot: ".5" gives '.' and then the integer 5.
			if (current_char != '.') {
				return SetToken('.');
			}
			Next();
			if (current_char != '.') {
				Error("invalid token '..'");
			}
			Next();
			return SetToken(SQTOK_VARPARAMS);
		case '&':
			Next();
			if (current_char != '&') {
				return SetToken('&');
			}
			Next();
			return SetToken(SQTOK_AND);
		case '|':
			Next();
			if (current_char != '|') {
				return SetToken('|');
			}
			Next();
			return SetToken(SQTOK_OR);
		case ':':
			Next();
			if (current_char != ':') {
				return SetToken(':');
			}
			Next();
			return SetToken(SQTOK_DOUBLE_COLON);
		case '*':
			Next();
			if (current_char == '=') {
				Next();
				return SetToken(SQTOK_MULEQ);
			}
			return SetToken('*');
		case '%':
			Next();
			if (current_char == '=') {
				Next();
				return SetToken(SQTOK_MODEQ);
			}
			return SetToken('%');
		case '-':
			Next();
			if (current_char == '=') {
				Next();
				return SetToken(SQTOK_MINUSEQ);
			}
			if (current_char == '-') {
				Next();
				return SetToken(SQTOK_MINUSMINUS);
			}
			return SetToken('-');
		case '+':
			Next();
			if (current_char == '=') {
				Next();
				return SetToken(SQTOK_PLUSEQ);
			}
			if (current_char == '+') {
				Next();
				return SetToken(SQTOK_PLUSPLUS);
			}
			return SetToken('+');
		default:
			if (is_digit(current_char)) {
				return SetToken(ReadNumber());
			}
			if (is_alpha(current_char) || current_char == '_') {
				return SetToken(ReadID());
			}
			if (is_control(current_char)) {
				Error("unexpected character(control)");
			}
			// Other characters, bytes above 127 included, are returned as their own code. That is
			// at most 255, below the first named token, 258.
			long long t = current_char;
			Next();
			return SetToken(t);
		}
	}
	// The end does not pass through SetToken, so current_token keeps the last real token. Further
	// calls return SQTOK_END again.
	return SQTOK_END;
}

long long SQLexer::GetIDType(const char *s, long long len)
{
	SQObjectPtr t;
	if (keywords->Get(SQObjectPtr(SQString::Create(shared_state, s, len)), t)) {
		return _integer(t);
	}
	return SQTOK_IDENTIFIER;
}

long long SQLexer::ReadID()
{
	text_buffer.resize(0);
	do {
		Append((char)current_char);
		Next();
	} while (is_alpha(current_char) || is_digit(current_char) || current_char == '_');
	Terminate();
	// The length leaves out the terminating zero.
	long long res = GetIDType(&text_buffer[0], (long long)text_buffer.size() - 1);
	// "constructor" is a keyword whose text is kept as well, as for an identifier. Other keywords
	// leave string_value untouched although the buffer it points into has been refilled.
	if (res == SQTOK_IDENTIFIER || res == SQTOK_CONSTRUCTOR) {
		string_value = &text_buffer[0];
	}
	return res;
}

// Entered on the letter of the escape, which the first Next skips. At least one digit is required,
// and reading stops after maxdigits: "\x412" gives 0x41, and the 2 is read as an ordinary
// character.
unsigned long long SQLexer::ProcessStringHexEscape(int maxdigits)
{
	Next();
	if (!is_xdigit(current_char)) {
		Error("hexadecimal number expected");
	}
	unsigned long long value = 0;
	int n = 0;
	while (is_xdigit(current_char) && n < maxdigits) {
		value = value * 16 + hex_value(current_char);
		n++;
		Next();
	}
	return value;
}

// Writes one to four bytes, the first telling the length and the others carrying six bits each:
// 0x20AC becomes E2 82 AC. A value above 0x10FFFF adds nothing.
void SQLexer::AddUTF8(unsigned long long c)
{
	if (c <= 0x7F) {
		Append((char)c);
	}
	else if (c <= 0x7FF) {
		Append((char)(0xC0 + (c >> 6)));
		Append((char)(0x80 + (c & 63)));
	}
	else if (c <= 0xFFFF) {
		Append((char)(0xE0 + (c >> 12)));
		Append((char)(0x80 + ((c >> 6) & 63)));
		Append((char)(0x80 + (c & 63)));
	}
	else if (c <= 0x10FFFF) {
		Append((char)(0xF0 + (c >> 18)));
		Append((char)(0x80 + ((c >> 12) & 63)));
		Append((char)(0x80 + ((c >> 6) & 63)));
		Append((char)(0x80 + (c & 63)));
	}
}

// Entered on the opening quote and left after the closing one. Only verbatim strings may span
// lines, and in them a backslash is an ordinary character.
long long SQLexer::ReadString(int delimiter, bool verbatim)
{
	text_buffer.resize(0);
	Next();
	if (current_char == 0) {
		return -1;
	}
	for (;;) {
		while (current_char != delimiter) {
			switch (current_char) {
			case 0:
				Error("unfinished string");
			case '\n':
				if (!verbatim) {
					Error("newline in a constant");
				}
				Append((char)current_char);
				Next();
				// Keeps line numbers right for the tokens after a string that spans lines.
				line++;
				break;
			case '\\':
				if (verbatim) {
					Append('\\');
					Next();
					break;
				}
				Next();
				switch (current_char) {
				case 'x':
					Append((char)ProcessStringHexEscape(2));
					break;
				case 'u':
				case 'U':
					AddUTF8(ProcessStringHexEscape(8));
					break;
				case 't':
					Append('\t');
					Next();
					break;
				case 'a':
					Append('\a');
					Next();
					break;
				case 'b':
					Append('\b');
					Next();
					break;
				case 'n':
					Append('\n');
					Next();
					break;
				case 'r':
					Append('\r');
					Next();
					break;
				case 'v':
					Append('\v');
					Next();
					break;
				case 'f':
					Append('\f');
					Next();
					break;
				case '0':
					// A zero byte may be part of the text, so its length has to come from
					// StringLength and not from the first zero.
					Append('\0');
					Next();
					break;
				case '\\':
				case '"':
				case '\'':
					Append((char)current_char);
					Next();
					break;
				default:
					Error("unrecognised escaper char");
				}
				break;
			default:
				Append((char)current_char);
				Next();
			}
		}
		Next();
		// In a verbatim string a doubled quote stands for one quote and reading goes on: @"a""b"
		// yields a"b.
		if (verbatim && current_char == '"') {
			Append('"');
			Next();
			continue;
		}
		break;
	}
	Terminate();
	long long len = (long long)text_buffer.size() - 1;
	// Single quotes make an integer from exactly one byte, so a character that takes several bytes
	// in UTF-8 is too long. The byte is read as signed: 'A' gives 65 and '\x80' gives -128.
	if (delimiter == '\'') {
		if (len == 0) {
			Error("empty constant");
		}
		if (len > 1) {
			Error("constant too long");
		}
		integer_value = (signed char)text_buffer[0];
		return SQTOK_INTEGER;
	}
	string_value = &text_buffer[0];
	return SQTOK_STRING;
}

// Reads no sign: '-' is a token of its own. The first character is held back because the
// hexadecimal and octal branches do not want it in the buffer.
long long SQLexer::ReadNumber()
{
	const int first = current_char;
	text_buffer.resize(0);
	Next();
	if (first == '0' && (current_char == 'x' || current_char == 'X')) {
		Next();
		unsigned long long value = 0;
		while (is_xdigit(current_char)) {
			Append((char)current_char);
			// Sixteen digits fill 64 bits. Leading zeros count towards the limit, and a value with
			// the top bit set comes out negative: sixteen F digits give -1.
			if (text_buffer.size() > 16) {
				Error("too many digits for an Hex number");
			}
			value = value * 16 + hex_value(current_char);
			Next();
		}
		Terminate();
		integer_value = (long long)value;
		return SQTOK_INTEGER;
	}
	// A zero followed by an octal digit selects base 8, so 017 is 1 * 8 + 7 = 15, while 018 is an
	// error.
	if (first == '0' && is_odigit(current_char)) {
		unsigned long long value = 0;
		while (is_odigit(current_char)) {
			Append((char)current_char);
			value = value * 8 + (current_char - '0');
			Next();
		}
		if (current_char == '8' || current_char == '9') {
			Error("invalid octal number");
		}
		Terminate();
		integer_value = (long long)value;
		return SQTOK_INTEGER;
	}
	Append((char)first);
	bool is_float = false;
	while (current_char == '.' || is_digit(current_char) || current_char == 'e' || current_char == 'E') {
		if (current_char == '.' || current_char == 'e' || current_char == 'E') {
			is_float = true;
		}
		if (current_char == 'e' || current_char == 'E') {
			Append((char)current_char);
			Next();
			if (current_char == '+' || current_char == '-') {
				Append((char)current_char);
				Next();
			}
			// The digit checked here is stored by the common step below, so "1e-3" reaches strtod
			// whole.
			if (!is_digit(current_char)) {
				Error("exponent expected");
			}
		}
		Append((char)current_char);
		Next();
	}
	Terminate();
	if (is_float) {
		float_value = (float)strtod(&text_buffer[0], nullptr);
		return SQTOK_FLOAT;
	}
	// Unsigned arithmetic makes a number too large for 64 bits wrap around; in signed arithmetic
	// the overflow would be undefined.
	unsigned long long value = 0;
	for (const char *p = &text_buffer[0]; *p; p++) {
		value = value * 10 + (unsigned long long)(*p - '0');
	}
	integer_value = (long long)value;
	return SQTOK_INTEGER;
}
