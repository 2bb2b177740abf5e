// The string library: formatting, trimming, splitting, escaping, prefix tests and the regexp class.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "squirrel/sq_extensions.h"
#include "squirrel/sqstdlib/sqstdreg.h"
#include "squirrel/sqstdlib/sqstdstring.h"

namespace {

bool is_space(int c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

// The bytes these functions walk are paid from the budget, as the joining of texts pays: one operation per 4 KiB.
void pay_bytes(HSQUIRRELVM v, SQInteger n)
{
	if (n > 0) {
		sq_spend_ops(v, n >> 12);
	}
}

SQInteger _string_printf(HSQUIRRELVM v)
{
	SQChar *dest = nullptr;
	SQInteger length = 0;
	if (SQ_FAILED(sqstd_format(v, 2, &length, &dest))) {
		return SQ_ERROR;
	}
	pay_bytes(v, length);
	if (SQPRINTFUNCTION printfn = sq_getprintfunc(v)) {
		printfn(v, "%s", dest);
	}
	return 0;
}

SQInteger _string_format(HSQUIRRELVM v)
{
	SQChar *dest = nullptr;
	SQInteger length = 0;
	if (SQ_FAILED(sqstd_format(v, 2, &length, &dest))) {
		return SQ_ERROR;
	}
	pay_bytes(v, length);
	sq_pushstring(v, dest, length);
	return 1;
}

// The first byte that is not white space; the scan also stops at a zero byte.
const SQChar *strip_start(const SQChar *s)
{
	while (*s && is_space(static_cast<unsigned char>(*s))) {
		s++;
	}
	return s;
}

// Just after the last byte that is not white space.
const SQChar *strip_end(const SQChar *s, SQInteger len)
{
	const SQChar *e = s + len;
	while (e > s && is_space(static_cast<unsigned char>(e[-1]))) {
		e--;
	}
	return e;
}

SQInteger _string_strip(HSQUIRRELVM v)
{
	const SQChar *str;
	SQInteger len;
	sq_getstringandsize(v, 2, &str, &len);
	pay_bytes(v, len);
	const SQChar *start = strip_start(str);
	const SQChar *end = strip_end(str, len);
	sq_pushstring(v, start, end > start ? end - start : 0);
	return 1;
}

SQInteger _string_lstrip(HSQUIRRELVM v)
{
	const SQChar *str;
	sq_getstring(v, 2, &str);
	pay_bytes(v, sq_getsize(v, 2));
	sq_pushstring(v, strip_start(str), -1);
	return 1;
}

SQInteger _string_rstrip(HSQUIRRELVM v)
{
	const SQChar *str;
	SQInteger len;
	sq_getstringandsize(v, 2, &str, &len);
	pay_bytes(v, len);
	sq_pushstring(v, str, strip_end(str, len) - str);
	return 1;
}

SQInteger _string_split(HSQUIRRELVM v)
{
	const SQChar *str, *seps;
	SQInteger seplen;
	sq_getstring(v, 2, &str);
	sq_getstringandsize(v, 3, &seps, &seplen);
	if (seplen == 0) {
		return sq_throwerror(v, "empty separators string");
	}
	// A table of the separators: a search of them for every byte would cost the product of the two lengths.
	bool is_sep[256] = {};
	for (SQInteger i = 0; i < seplen; i++) {
		is_sep[static_cast<unsigned char>(seps[i])] = true;
	}
	const std::string text(str);
	pay_bytes(v, SQInteger(text.size()) + seplen);
	sq_newarray(v, 0);
	size_t piece = 0;
	SQInteger pieces = 0;
	for (size_t i = 0; i < text.size(); i++) {
		if (is_sep[static_cast<unsigned char>(text[i])]) {
			sq_pushstring(v, text.data() + piece, SQInteger(i - piece));
			sq_arrayappend(v, -2);
			piece = i + 1;
			pieces++;
		}
	}
	// Each piece costs what an element of an array does.
	sq_spend_ops(v, pieces >> 8);
	if (piece < text.size()) {
		sq_pushstring(v, text.data() + piece, SQInteger(text.size() - piece));
		sq_arrayappend(v, -2);
	}
	return 1;
}

SQInteger _string_escape(HSQUIRRELVM v)
{
	const SQChar *str;
	SQInteger size;
	sq_getstringandsize(v, 2, &str, &size);
	pay_bytes(v, size);
	if (size == 0) {
		sq_push(v, 2);
		return 1;
	}
	SQChar *dest = sq_getscratchpad(v, size * 4);
	SQChar *resstr = dest;
	SQInteger escaped = 0;
	for (SQInteger n = 0; n < size; n++) {
		const unsigned char c = static_cast<unsigned char>(str[n]);
		SQChar esc = 0;
		switch (c) {
		case 0: esc = '0'; break;
		case '\a': esc = 'a'; break;
		case '\b': esc = 'b'; break;
		case '\t': esc = 't'; break;
		case '\n': esc = 'n'; break;
		case '\v': esc = 'v'; break;
		case '\f': esc = 'f'; break;
		case '\r': esc = 'r'; break;
		case '"':
		case '\'':
		case '\\': esc = SQChar(c); break;
		default: break;
		}
		if (esc) {
			*dest++ = '\\';
			*dest++ = esc;
			escaped++;
		} else if (c >= 0x20 && c <= 0x7E) {
			*dest++ = SQChar(c);
		} else {
			static const char hex[] = "0123456789abcdef";
			*dest++ = '\\';
			*dest++ = 'x';
			*dest++ = hex[c >> 4];
			*dest++ = hex[c & 15];
			escaped++;
		}
	}
	if (escaped) {
		sq_pushstring(v, resstr, dest - resstr);
	} else {
		sq_push(v, 2);
	}
	return 1;
}

SQInteger _string_startswith(HSQUIRRELVM v)
{
	const SQChar *str, *cmp;
	SQInteger len, cmplen;
	sq_getstringandsize(v, 2, &str, &len);
	sq_getstringandsize(v, 3, &cmp, &cmplen);
	pay_bytes(v, cmplen);
	sq_pushbool(v, cmplen <= len && std::memcmp(str, cmp, size_t(cmplen)) == 0);
	return 1;
}

SQInteger _string_endswith(HSQUIRRELVM v)
{
	const SQChar *str, *cmp;
	SQInteger len, cmplen;
	sq_getstringandsize(v, 2, &str, &len);
	sq_getstringandsize(v, 3, &cmp, &cmplen);
	pay_bytes(v, cmplen);
	sq_pushbool(v, cmplen <= len && std::memcmp(str + len - cmplen, cmp, size_t(cmplen)) == 0);
	return 1;
}

// The regexp class.

SQInteger _rexobj_releasehook(SQUserPointer p, SQInteger)
{
	sqstd_rex_free(static_cast<SQRex *>(p));
	return 1;
}

// The compiled expression of "this"; an instance of another class fails instead of lending its data.
SQRex *get_rex(HSQUIRRELVM v)
{
	SQUserPointer p = nullptr;
	if (sq_gettype(v, 1) != OT_INSTANCE || sq_getreleasehook(v, 1) != _rexobj_releasehook ||
		SQ_FAILED(sq_getinstanceup(v, 1, &p, nullptr)) || !p) {
		sq_throwerror(v, "the object is not a regexp");
		return nullptr;
	}
	return static_cast<SQRex *>(p);
}

void push_range(HSQUIRRELVM v, SQInteger begin, SQInteger end)
{
	sq_newtable(v);
	sq_pushstring(v, "begin", -1);
	sq_pushinteger(v, begin);
	sq_rawset(v, -3);
	sq_pushstring(v, "end", -1);
	sq_pushinteger(v, end);
	sq_rawset(v, -3);
}

// The text to search from the optional start offset; false when the offset lies outside it.
bool search_text(HSQUIRRELVM v, const SQChar *&str, const SQChar *&from)
{
	SQInteger start = 0;
	sq_getstring(v, 2, &str);
	if (sq_gettop(v) > 2) {
		sq_getinteger(v, 3, &start);
	}
	const SQInteger len = SQInteger(std::strlen(str));
	if (start < 0 || start > len) {
		return false;
	}
	from = str + start;
	return true;
}

// Runs the search or match with the steps the caller's budget allows, pays for them, and false with an error
// when they ran out. A step of the matcher takes longer than a simple instruction, so an operation for each is
// fair; a run that may suspend has the steps of a runaway match at most and pays in the steps after.
template <class F>
bool budgeted(HSQUIRRELVM v, SQRex *rex, SQBool &found, F run)
{
	sqstd_rex_setsteplimit(rex, sq_native_ops_allowance(v, SQREX_DEFAULT_STEPS));
	found = run();
	sq_spend_ops(v, sqstd_rex_stepsused(rex));
	sqstd_rex_setsteplimit(rex, SQREX_DEFAULT_STEPS);
	if (sqstd_rex_outofsteps(rex)) {
		sq_throwerror(v, "regular expression took too long");
		return false;
	}
	return true;
}

SQInteger _regexp_search(HSQUIRRELVM v)
{
	SQRex *self = get_rex(v);
	if (!self) {
		return SQ_ERROR;
	}
	const SQChar *str, *from, *begin, *end;
	SQBool found = SQFalse;
	if (search_text(v, str, from) &&
		!budgeted(v, self, found, [&] { return sqstd_rex_search(self, from, &begin, &end); })) {
		return SQ_ERROR;
	}
	if (found) {
		push_range(v, begin - str, end - str);
		return 1;
	}
	return 0;
}

SQInteger _regexp_capture(HSQUIRRELVM v)
{
	SQRex *self = get_rex(v);
	if (!self) {
		return SQ_ERROR;
	}
	const SQChar *str, *from, *begin, *end;
	SQBool found = SQFalse;
	if (search_text(v, str, from) &&
		!budgeted(v, self, found, [&] { return sqstd_rex_search(self, from, &begin, &end); })) {
		return SQ_ERROR;
	}
	if (found) {
		const SQInteger n = sqstd_rex_getsubexpcount(self);
		sq_newarray(v, 0);
		for (SQInteger i = 0; i < n; i++) {
			SQRexMatch match;
			sqstd_rex_getsubexp(self, i, &match);
			if (match.len > 0) {
				push_range(v, match.begin - str, match.begin - str + match.len);
			} else {
				push_range(v, 0, 0);
			}
			sq_arrayappend(v, -2);
		}
		return 1;
	}
	return 0;
}

SQInteger _regexp_match(HSQUIRRELVM v)
{
	SQRex *self = get_rex(v);
	if (!self) {
		return SQ_ERROR;
	}
	const SQChar *str;
	sq_getstring(v, 2, &str);
	SQBool found = SQFalse;
	if (!budgeted(v, self, found, [&] { return sqstd_rex_match(self, str); })) {
		return SQ_ERROR;
	}
	sq_pushbool(v, found);
	return 1;
}

SQInteger _regexp_subexpcount(HSQUIRRELVM v)
{
	SQRex *self = get_rex(v);
	if (!self) {
		return SQ_ERROR;
	}
	sq_pushinteger(v, sqstd_rex_getsubexpcount(self));
	return 1;
}

SQInteger _regexp_constructor(HSQUIRRELVM v)
{
	const SQChar *error = nullptr, *pattern;
	sq_getstring(v, 2, &pattern);
	// Compiling costs about an instruction for every 64 bytes of the pattern.
	sq_spend_ops(v, sq_getsize(v, 2) >> 6);
	SQRex *rex = sqstd_rex_compile(pattern, &error);
	if (!rex) {
		return sq_throwerror(v, error);
	}
	return SQ_SUCCEEDED(sqstd_attach(v, nullptr, _rexobj_releasehook, rex, "the object is not a regexp")) ? 0 : SQ_ERROR;
}

SQInteger _regexp__typeof(HSQUIRRELVM v)
{
	sq_pushstring(v, "regexp", -1);
	return 1;
}

const SQRegFunction rexobj_funcs[] = {
	{"constructor", _regexp_constructor, 2, ".s"},
	{"search", _regexp_search, -2, "xsn"},
	{"match", _regexp_match, 2, "xs"},
	{"capture", _regexp_capture, -2, "xsn"},
	{"subexpcount", _regexp_subexpcount, 1, "x"},
	{"_typeof", _regexp__typeof, 1, "x"},
	{nullptr, nullptr, 0, nullptr},
};

const SQRegFunction stringlib_funcs[] = {
	{"format", _string_format, -2, ".s"},
	{"printf", _string_printf, -2, ".s"},
	{"strip", _string_strip, 2, ".s"},
	{"lstrip", _string_lstrip, 2, ".s"},
	{"rstrip", _string_rstrip, 2, ".s"},
	{"split", _string_split, 3, ".ss"},
	{"escape", _string_escape, 2, ".s"},
	{"startswith", _string_startswith, 3, ".ss"},
	{"endswith", _string_endswith, 3, ".ss"},
	{nullptr, nullptr, 0, nullptr},
};

} // namespace

SQRESULT sqstd_register_stringlib(HSQUIRRELVM v)
{
	sq_pushstring(v, "regexp", -1);
	sq_newclass(v, SQFalse);
	sqstd_register_funcs(v, rexobj_funcs);
	sq_newslot(v, -3, SQFalse);
	sqstd_register_funcs(v, stringlib_funcs);
	return 1;
}
