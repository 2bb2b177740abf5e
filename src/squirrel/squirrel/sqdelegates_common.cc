// Default delegates of tables, strings, numbers, classes, instances and weak references, and the
// functions several delegates share.
#include <cstdlib>
#include <cstring>

#include "squirrel/squirrel/sqapi_aux.h"
#include "squirrel/squirrel/sqdelegates.h"
#include "squirrel/squirrel/sqdelegates_aux.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqstring.h"

namespace {

// A plain decimal integer (a minus sign, then at most 18 digits, then the end) read without the C
// library, which gives the same value for it.
bool plain_decimal(const SQChar *s, SQInteger &out)
{
	const bool negative = *s == '-';
	SQInteger value = 0;
	int digits = 0;
	const SQChar *p = s + (negative ? 1 : 0);
	for (; *p >= '0' && *p <= '9'; p++) {
		// With 18 digits the largest value is 999999999999999999, which fits a 64-bit integer, so
		// the multiplication below cannot overflow. Longer texts are left to the C library.
		if (++digits > 18) {
			return false;
		}
		value = value * 10 + (*p - '0');
	}
	// An empty text, a lone minus sign, a leading space or plus, and anything after the digits all
	// end here, and the general parser decides about them.
	if (digits == 0 || *p != 0) {
		return false;
	}
	out = negative ? -value : value;
	return true;
}

} // namespace

bool sq_str2num(const SQChar *s, SQObjectPtr &res, SQInteger base)
{
	SQInteger plain;
	if (base == 10 && plain_decimal(s, plain)) {
		res = SQObjectPtr(plain);
		return true;
	}
	bool isfloat = false;
	for (const SQChar *t = s; *t; t++) {
		// From base 14 on, "e" is a digit and no exponent: "1e" in base 16 is 30, while "1e2" in
		// base 10 is the float 100.
		if (*t == '.' || (base < 14 && (*t == 'e' || *t == 'E'))) {
			isfloat = true;
			break;
		}
	}
	char *end = nullptr;
	if (isfloat) {
		const double r = std::strtod(s, &end);
		// The parser not having moved means that no number was found. Text after a number is
		// ignored, so "1.5x" gives 1.5.
		if (end == s) {
			return false;
		}
		res = SQObjectPtr(SQFloat(r));
		return true;
	}
	// Base 0 is let through because strtoll() then picks the base from the text's prefix.
	if (base != 0 && (base < 2 || base > 36)) {
		return false;
	}
	const long long r = std::strtoll(s, &end, int(base));
	if (end == s) {
		return false;
	}
	res = SQObjectPtr(SQInteger(r));
	return true;
}

bool sq_get_slice_params(HSQUIRRELVM v, SQInteger &sidx, SQInteger &eidx, SQObjectPtr &o)
{
	const SQInteger top = sq_gettop(v);
	sidx = 0;
	eidx = 0;
	o = stack_get(v, 1);
	if (top > 1) {
		SQObjectPtr &start = stack_get(v, 2);
		if (sqtype(start) != OT_NULL && sq_isnumeric(start)) {
			sidx = tointeger(start);
		}
	}
	// Only an absent end means the whole length. One that is given but is not a number leaves eidx
	// at 0.
	if (top > 2) {
		SQObjectPtr &end = stack_get(v, 3);
		if (sq_isnumeric(end)) {
			eidx = tointeger(end);
		}
	} else {
		eidx = sq_getsize(v, 1);
	}
	return true;
}

SQInteger default_delegate_len(HSQUIRRELVM v)
{
	sq_pushinteger(v, sq_getsize(v, 1));
	return 1;
}

SQInteger default_delegate_tointeger(HSQUIRRELVM v)
{
	SQObjectPtr &o = stack_get(v, 1);
	switch (sqtype(o)) {
	case OT_STRING: {
		sq_pay_bytes(v, _string(o)->_len);
		SQInteger base = 10;
		if (sq_gettop(v) > 1) {
			sq_getinteger(v, 2, &base);
		}
		SQInteger plain;
		// The same short cut as in sq_str2num(), taken here first so that the common case needs no
		// intermediate object.
		if (base == 10 && plain_decimal(_stringval(o), plain)) {
			sq_pushinteger(v, plain);
			return 1;
		}
		SQObjectPtr res;
		if (!sq_str2num(_stringval(o), res, base)) {
			return sq_throwerror(v, "cannot convert the string");
		}
		// The parsed value may be a float, which loses its fraction here: "3.7" becomes 3.
		sq_pushinteger(v, tointeger(res));
		return 1;
	}
	case OT_INTEGER:
	case OT_FLOAT:
	case OT_BOOL:
		sq_pushinteger(v, tointeger(o));
		return 1;
	default:
		sq_pushnull(v);
		return 1;
	}
}

SQInteger default_delegate_tofloat(HSQUIRRELVM v)
{
	SQObjectPtr &o = stack_get(v, 1);
	switch (sqtype(o)) {
	case OT_STRING: {
		sq_pay_bytes(v, _string(o)->_len);
		SQObjectPtr res;
		if (!sq_str2num(_stringval(o), res, 10)) {
			return sq_throwerror(v, "cannot convert the string");
		}
		sq_pushfloat(v, tofloat(res));
		return 1;
	}
	case OT_INTEGER:
	case OT_FLOAT:
		sq_pushfloat(v, tofloat(o));
		return 1;
	case OT_BOOL:
		// A boolean keeps its value in the integer member, so it is read from there and not
		// through tofloat().
		sq_pushfloat(v, _integer(o) ? 1.0f : 0.0f);
		return 1;
	default:
		sq_pushnull(v);
		return 1;
	}
}

SQInteger default_delegate_tostring(HSQUIRRELVM v)
{
	if (SQ_FAILED(sq_tostring(v, 1))) {
		return SQ_ERROR;
	}
	return 1;
}

SQInteger obj_delegate_weakref(HSQUIRRELVM v)
{
	sq_weakref(v, 1);
	return 1;
}

SQInteger obj_clear(HSQUIRRELVM v)
{
	sq_pay_elements(v, sq_getsize(v, -1));
	return SQ_SUCCEEDED(sq_clear(v, -1)) ? 0 : SQ_ERROR;
}

SQInteger container_rawget(HSQUIRRELVM v)
{
	return SQ_SUCCEEDED(sq_rawget(v, -2)) ? 1 : SQ_ERROR;
}

SQInteger container_rawset(HSQUIRRELVM v)
{
	return SQ_SUCCEEDED(sq_rawset(v, -3)) ? 0 : SQ_ERROR;
}

SQInteger container_rawexists(HSQUIRRELVM v)
{
	// On success the fetched value stays on the stack under the boolean. That does no harm, as
	// only the top value is returned.
	if (SQ_SUCCEEDED(sq_rawget(v, -2))) {
		sq_pushbool(v, SQTrue);
		return 1;
	}
	// A missing key has set the last error. It is cleared because absence is an ordinary answer
	// here, not a failure.
	sq_reseterror(v);
	sq_pushbool(v, SQFalse);
	return 1;
}

SQInteger table_rawdelete(HSQUIRRELVM v)
{
	// The last argument asks for the deleted value to be pushed, which becomes the result.
	return SQ_SUCCEEDED(sq_rawdeleteslot(v, 1, SQTrue)) ? 1 : SQ_ERROR;
}

SQInteger table_setdelegate(HSQUIRRELVM v)
{
	if (SQ_FAILED(sq_setdelegate(v, -2))) {
		return SQ_ERROR;
	}
	// Setting the delegate has popped it and left the table on top, so this returns the table
	// itself and calls can be chained.
	sq_push(v, -1);
	return 1;
}

SQInteger table_getdelegate(HSQUIRRELVM v)
{
	return SQ_SUCCEEDED(sq_getdelegate(v, -1)) ? 1 : SQ_ERROR;
}

SQInteger string_slice(HSQUIRRELVM v)
{
	// The parameters as sq_get_slice_params() reads them, without copying the string's handle:
	// it stays on the stack while the slice is made.
	const SQString *str = _string(stack_get(v, 1));
	const SQInteger top = sq_gettop(v);
	SQInteger sidx = 0, eidx = str->_len;
	if (top > 1) {
		const SQObjectPtr &start = stack_get(v, 2);
		if (sq_isnumeric(start)) {
			sidx = tointeger(start);
		}
	}
	if (top > 2) {
		const SQObjectPtr &end = stack_get(v, 3);
		eidx = sq_isnumeric(end) ? tointeger(end) : 0;
	}
	// Negative indices count from the end: slice(-3) of "hello" starts with -3 and 5, becomes 2
	// and 5, and yields "llo".
	if (SQ_FAILED(sq_check_slice(v, sidx, eidx, str->_len))) {
		return SQ_ERROR;
	}
	sq_pay_bytes(v, eidx - sidx);
	sq_pushstring(v, &str->_val[sidx], eidx - sidx);
	return 1;
}

SQInteger string_find(HSQUIRRELVM v)
{
	const SQChar *str, *substr;
	SQInteger start = 0;
	const SQInteger top = sq_gettop(v);
	if (top < 2 || SQ_FAILED(sq_getstring(v, 1, &str)) || SQ_FAILED(sq_getstring(v, 2, &substr))) {
		return sq_throwerror(v, "invalid param");
	}
	if (top > 2) {
		sq_getinteger(v, 3, &start);
	}
	const SQInteger len = sq_getsize(v, 1);
	sq_pay_bytes(v, len);
	if (start >= 0 && start < len) {
		// Both texts end at their first zero byte, as the search has always treated them.
		const SQInteger clen = SQInteger(std::strlen(str));
		// A text with a zero byte inside is longer than clen. A start beyond that byte would have
		// the search read from the middle of the remainder, so it finds nothing instead.
		if (start <= clen) {
			const char *ret = std::strstr(&str[start], substr);
			if (ret) {
				// The position counts from the beginning of the text, not from the start argument.
				sq_pushinteger(v, SQInteger(ret - str));
				return 1;
			}
		}
	}
	sq_pushnull(v);
	return 1;
}

namespace {

enum case_kind { CASE_LOWER, CASE_UPPER };

// The result is the whole text with only the range from sidx to eidx changed: "HELLO" lowered from
// 1 to 3 becomes "HelLO".
SQInteger string_case(HSQUIRRELVM v, case_kind kind)
{
	SQInteger sidx, eidx;
	SQObjectPtr o;
	sq_get_slice_params(v, sidx, eidx, o);
	const SQInteger slen = _string(o)->_len;
	if (SQ_FAILED(sq_check_slice(v, sidx, eidx, slen))) {
		return SQ_ERROR;
	}
	sq_pay_bytes(v, slen);
	if (slen == 0) {
		// Nothing to change, and no scratch pad to change it in.
		v->Push(o);
		return 1;
	}
	// Strings are shared between their users, so the change is made in a copy and a new string is
	// created from it.
	SQChar *s = sq_getscratchpad(v, slen);
	std::memcpy(s, _stringval(o), size_t(slen));
	for (SQInteger i = sidx; i < eidx; i++) {
		// Only the ASCII letters change, whatever the locale. The bytes of multibyte characters
		// pass through as they are.
		const unsigned char c = static_cast<unsigned char>(s[i]);
		if (kind == CASE_LOWER && c >= 'A' && c <= 'Z') {
			s[i] = SQChar(c - 'A' + 'a');
		} else if (kind == CASE_UPPER && c >= 'a' && c <= 'z') {
			s[i] = SQChar(c - 'a' + 'A');
		}
	}
	sq_pushstring(v, s, slen);
	return 1;
}

} // namespace

SQInteger string_tolower(HSQUIRRELVM v)
{
	return string_case(v, CASE_LOWER);
}

SQInteger string_toupper(HSQUIRRELVM v)
{
	return string_case(v, CASE_UPPER);
}

SQInteger string_toalnum(HSQUIRRELVM v)
{
	SQObjectPtr &o = stack_get(v, 1);
	const SQInteger slen = _string(o)->_len;
	sq_pay_bytes(v, slen);
	// Never negative, which the copy's bound must know too.
	if (slen <= 0) {
		// No scratch pad to build it in.
		v->Push(o);
		return 1;
	}
	SQChar *s = sq_getscratchpad(v, slen);
	std::memcpy(s, _stringval(o), size_t(slen));
	for (SQInteger i = 0; i < slen; i++) {
		const unsigned char c = static_cast<unsigned char>(s[i]);
		const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
		// One underscore replaces each byte, so the length stays the same: "a-b c" becomes
		// "a_b_c", and a two-byte character becomes two underscores.
		if (!alnum) {
			s[i] = '_';
		}
	}
	sq_pushstring(v, s, slen);
	return 1;
}

SQInteger number_delegate_tochar(HSQUIRRELVM v)
{
	SQObjectPtr &o = stack_get(v, 1);
	// Only the low 8 bits count: 321 gives 65, the text "A". The explicit length below lets 0 give
	// a text of one zero byte.
	const SQChar c = SQChar(static_cast<unsigned char>(tointeger(o) & 0xFF));
	sq_pushstring(v, &c, 1);
	return 1;
}

SQInteger class_getattributes(HSQUIRRELVM v)
{
	return SQ_SUCCEEDED(sq_getattributes(v, -2)) ? 1 : SQ_ERROR;
}

SQInteger class_setattributes(HSQUIRRELVM v)
{
	// The attributes that were set before are pushed in exchange for the new ones and are the
	// result.
	return SQ_SUCCEEDED(sq_setattributes(v, -3)) ? 1 : SQ_ERROR;
}

SQInteger class_instance(HSQUIRRELVM v)
{
	// The instance is made without running the class's constructor.
	return SQ_SUCCEEDED(sq_createinstance(v, -1)) ? 1 : SQ_ERROR;
}

SQInteger class_getbase(HSQUIRRELVM v)
{
	return SQ_SUCCEEDED(sq_getbase(v, -1)) ? 1 : SQ_ERROR;
}

namespace {

SQInteger class_addmember(HSQUIRRELVM v, bool raw)
{
	SQBool bstatic = SQFalse;
	// The member calls expect key, value and attributes on top of the stack, with the class in
	// slot 1. A fifth value is the static flag, which is read and popped so that the attributes
	// are on top again. With only class, key and value, a null stands in for the attributes.
	if (sq_gettop(v) == 5) {
		sq_tobool(v, 5, &bstatic);
		sq_pop(v, 1);
	} else if (sq_gettop(v) < 4) {
		sq_pushnull(v);
	}
	// The raw form adds the member without calling the class's _newmember metamethod.
	const SQRESULT r = raw ? sq_rawnewmember(v, 1, bstatic) : sq_newmember(v, 1, bstatic);
	return SQ_SUCCEEDED(r) ? 0 : SQ_ERROR;
}

} // namespace

SQInteger class_newmember(HSQUIRRELVM v)
{
	return class_addmember(v, false);
}

SQInteger class_rawnewmember(HSQUIRRELVM v)
{
	return class_addmember(v, true);
}

SQInteger instance_getclass(HSQUIRRELVM v)
{
	return SQ_SUCCEEDED(sq_getclass(v, 1)) ? 1 : SQ_ERROR;
}

SQInteger weakref_ref(HSQUIRRELVM v)
{
	// Pushes the object referred to, or null once that object is gone.
	return SQ_SUCCEEDED(sq_getweakrefval(v, 1)) ? 1 : SQ_ERROR;
}
