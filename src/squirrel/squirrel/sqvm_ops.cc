// The general forms of the operators: arithmetic, bitwise, negation, comparison, equality,
// conversion to string and typeof.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "squirrel/squirrel/sqclass.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqstring.h"
#include "squirrel/squirrel/sqtable.h"
#include "squirrel/squirrel/sqvm.h"

namespace {

// The sums run on unsigned values, where overflow wraps modulo 2^64 instead of being undefined:
// INT64_MAX + 1 gives INT64_MIN. Whatever is neither '+' nor '-' multiplies, so callers pass only
// the three operators.
SQInteger int_arith(SQUnsignedInteger op, SQInteger a, SQInteger b)
{
	switch (op) {
	case '+': return SQInteger(SQUnsignedInteger(a) + SQUnsignedInteger(b));
	case '-': return SQInteger(SQUnsignedInteger(a) - SQUnsignedInteger(b));
	default: return SQInteger(SQUnsignedInteger(a) * SQUnsignedInteger(b));
	}
}

// The decimal text of v as "%lld" prints it, into buf (at least 21 bytes); its length.
SQInteger int_text(SQInteger v, char *buf)
{
	// The largest magnitude, 2^63, has 19 digits, and the sign goes straight into buf.
	char digits[20];
	int n = 0;
	// Negating after the conversion to unsigned yields 2^63 for INT64_MIN, which has no positive
	// signed counterpart.
	SQUnsignedInteger u = v < 0 ? 0 - SQUnsignedInteger(v) : SQUnsignedInteger(v);
	do {
		digits[n++] = char('0' + u % 10);
		u /= 10;
	} while (u);
	SQInteger len = 0;
	if (v < 0) {
		buf[len++] = '-';
	}
	// Digits were collected lowest first, so -120 is held as '0', '2', '1' and copied backwards.
	// No terminator is written: callers must go by the returned length.
	while (n) {
		buf[len++] = digits[--n];
	}
	return len;
}

// One side of a concatenation: a string, number or bool as text without making a string for
// it; anything else (which may run "_tostring") through ToString.
struct cat_operand_t {
	// Holds a reference to the string that text points into. For numbers and bools text points at
	// buf in this same object, so an operand must stay where it is until the texts are joined.
	SQObjectPtr str;
	const SQChar *text = nullptr;
	SQInteger len = 0;
	char buf[56];

	bool plain(const SQObjectPtr &o)
	{
		switch (sqtype(o)) {
		case OT_STRING:
			str = o;
			text = _stringval(o);
			len = _string(o)->_len;
			return true;
		case OT_INTEGER: len = int_text(_integer(o), buf); break;
		case OT_FLOAT: len = std::snprintf(buf, 50, "%g", double(_float(o))); break;
		case OT_BOOL:
			// The length replaces a terminator here too; memcpy leaves none.
			len = _integer(o) ? 4 : 5;
			std::memcpy(buf, _integer(o) ? "true" : "false", size_t(len));
			break;
		default: return false;
		}
		text = buf;
		return true;
	}

	bool general(SQVM *v, const SQObjectPtr &o)
	{
		if (!v->ToString(o, str)) {
			return false;
		}
		text = _stringval(str);
		len = _string(str)->_len;
		return true;
	}
};

} // namespace

bool SQVM::ARITH_OP(SQUnsignedInteger op, SQObjectPtr &trg, const SQObjectPtr &o1, const SQObjectPtr &o2)
{
	// One OR classifies the pair: it equals OT_INTEGER only for two integers, and holds both
	// number tags for a mixed pair.
	const SQInteger tmask = sqtype(o1) | sqtype(o2);
	if (tmask == OT_INTEGER) {
		const SQInteger i1 = _integer(o1), i2 = _integer(o2);
		switch (op) {
		case '+':
		case '-':
		case '*': trg = int_arith(op, i1, i2); return true;
		case '/':
			if (i2 == 0) {
				Raise_Error("division by zero");
				return false;
			}
			// The quotient would be 2^63, one more than an SQInteger holds, and the division
			// itself is undefined in C++.
			if (i2 == -1 && i1 == INT64_MIN) {
				Raise_Error("integer overflow");
				return false;
			}
			trg = i1 / i2;
			return true;
		case '%':
			if (i2 == 0) {
				Raise_Error("modulo by zero");
				return false;
			}
			// A remainder by -1 is 0 for every integer; answering without dividing avoids the
			// undefined INT64_MIN % -1.
			trg = (i2 == -1) ? SQInteger(0) : i1 % i2;
			return true;
		default: break;
		}
	} else if (tmask == (OT_FLOAT | OT_INTEGER) || tmask == OT_FLOAT) {
		// One float makes the whole operation float. Zero divisors get no check here, unlike the
		// integer branch: the result is an infinity or NaN, not an error.
		const SQFloat f1 = tofloat(o1), f2 = tofloat(o2);
		switch (op) {
		case '+': trg = f1 + f2; return true;
		case '-': trg = f1 - f2; return true;
		case '*': trg = f1 * f2; return true;
		case '/': trg = f1 / f2; return true;
		case '%': trg = SQFloat(std::fmod(f1, f2)); return true;
		default: break;
		}
	} else {
		// A string on either side wins over metamethods: a table with "_add" plus "x" is
		// concatenated, through the table's "_tostring" if it has one.
		if (op == '+' && (tmask & _RT_STRING)) {
			return StringCat(o1, o2, trg);
		}
		return ArithMetaMethod(SQInteger(op), o1, o2, trg);
	}
	return false;
}

bool SQVM::BW_OP(SQUnsignedInteger op, SQObjectPtr &trg, const SQObjectPtr &o1, const SQObjectPtr &o2)
{
	if (sqtype(o1) != OT_INTEGER || sqtype(o2) != OT_INTEGER) {
		Raise_Error("bitwise op between '%s' and '%s'", GetTypeName(o1), GetTypeName(o2));
		return false;
	}
	const SQInteger i1 = _integer(o1), i2 = _integer(o2);
	// Shifting by 64 or more, or by a negative count, is undefined in C++, so only the low six
	// bits count: 65 shifts by 1 and -1 by 63.
	const unsigned shift = unsigned(i2 & 63);
	SQInteger res;
	switch (op) {
	case BWOP_AND: res = i1 & i2; break;
	case BWOP_OR: res = i1 | i2; break;
	case BWOP_XOR: res = i1 ^ i2; break;
	case BWOP_SHL: res = SQInteger(SQUnsignedInteger(i1) << shift); break;
	// Keeps the sign, so -8 >> 1 is -4; the unsigned form below shifts in zeros and gives
	// 0x7FFFFFFFFFFFFFFC.
	case BWOP_SHR: res = i1 >> shift; break;
	case BWOP_USHR: res = SQInteger(SQUnsignedInteger(i1) >> shift); break;
	default: Raise_Error("internal vm error bitwise op failed"); return false;
	}
	trg = res;
	return true;
}

bool SQVM::NEG_OP(SQObjectPtr &trg, const SQObjectPtr &o)
{
	switch (sqtype(o)) {
	// Wraps like int_arith: INT64_MIN negates to itself.
	case OT_INTEGER: trg = SQInteger(0 - SQUnsignedInteger(_integer(o))); return true;
	case OT_FLOAT: trg = -_float(o); return true;
	case OT_TABLE:
	case OT_USERDATA:
	case OT_INSTANCE:
		// An instance is asked even without a delegate, because its metamethods come from its
		// class.
		if (_delegable(o)->_delegate || sqtype(o) == OT_INSTANCE) {
			SQObjectPtr closure;
			if (_delegable(o)->GetMetaMethod(this, MT_UNM, closure)) {
				Push(o);
				return CallMetaMethod(closure, MT_UNM, 1, trg);
			}
		}
		break;
	default: break;
	}
	Raise_Error("attempt to negate a %s", GetTypeName(o));
	return false;
}

// Only the left operand is asked for a handler: with "_add" defined on v, v + 3 calls it while 3 +
// v raises the error.
bool SQVM::ArithMetaMethod(SQInteger op, const SQObjectPtr &o1, const SQObjectPtr &o2, SQObjectPtr &dest)
{
	SQMetaMethod mm;
	switch (op) {
	case '+': mm = MT_ADD; break;
	case '-': mm = MT_SUB; break;
	case '/': mm = MT_DIV; break;
	case '*': mm = MT_MUL; break;
	case '%': mm = MT_MODULO; break;
	default: assert(0 && "arith op"); mm = MT_ADD; break;
	}
	if (is_delegable(o1) && (_delegable(o1)->_delegate || sqtype(o1) == OT_INSTANCE)) {
		SQObjectPtr closure;
		if (_delegable(o1)->GetMetaMethod(this, mm, closure)) {
			Push(o1);
			Push(o2);
			return CallMetaMethod(closure, mm, 2, dest);
		}
	}
	Raise_Error("arith op %c on between '%s' and '%s'", int(op), GetTypeName(o1), GetTypeName(o2));
	return false;
}

// Only the sign of result carries meaning: strcmp and "_cmp" may give values beyond -1 and 1.
// Identical objects compare as 0 before "_cmp" is looked up, so the handler never sees an object
// against itself.
bool SQVM::ObjCmp(const SQObjectPtr &o1, const SQObjectPtr &o2, SQInteger &result)
{
	const SQObjectType t1 = sqtype(o1), t2 = sqtype(o2);
	if (t1 == t2) {
		if (_rawval(o1) == _rawval(o2)) {
			result = 0;
			return true;
		}
		SQObjectPtr res;
		switch (t1) {
		case OT_STRING:
			// Paid as joining texts is: long texts with a long common start cost what they walk.
			_ops_remaining -= std::min(_string(o1)->_len, _string(o2)->_len) >> 12;
			result = std::strcmp(_stringval(o1), _stringval(o2));
			return true;
		case OT_INTEGER: result = (_integer(o1) > _integer(o2)) ? 1 : -1; return true;
		case OT_FLOAT: result = (_float(o2) <= _float(o1)) ? 1 : -1; return true;
		case OT_TABLE:
		case OT_USERDATA:
		case OT_INSTANCE:
			if (_delegable(o1)->_delegate || t1 == OT_INSTANCE) {
				SQObjectPtr closure;
				if (_delegable(o1)->GetMetaMethod(this, MT_CMP, closure)) {
					Push(o1);
					Push(o2);
					if (CallMetaMethod(closure, MT_CMP, 2, res)) {
						if (sqtype(res) != OT_INTEGER) {
							Raise_Error("_cmp must return an integer");
							return false;
						}
						result = _integer(res);
						return true;
					}
					// A failing handler fails the comparison; falling back to address order would
					// hide its error.
					return false;
				}
			}
			[[fallthrough]];
		// Without "_cmp" objects are ordered by raw value, that is by address: consistent while
		// both live, but unrelated to their contents.
		default: result = (_rawval(o2) <= _rawval(o1)) ? 1 : -1; return true;
		}
	}
	if (sq_isnumeric(o1) && sq_isnumeric(o2)) {
		const SQFloat f1 = tofloat(o1), f2 = tofloat(o2);
		result = (f1 == f2) ? 0 : (f1 < f2 ? -1 : 1);
		return true;
	}
	// Null sorts below every other type. Two nulls were already settled in the same-type branch.
	if (t1 == OT_NULL) {
		result = -1;
		return true;
	}
	if (t2 == OT_NULL) {
		result = 1;
		return true;
	}
	Raise_CompareError(o1, o2);
	return false;
}

bool SQVM::CMP_OP(CmpOP op, const SQObjectPtr &o1, const SQObjectPtr &o2, SQObjectPtr &res)
{
	SQInteger r;
	if (!ObjCmp(o1, o2, r)) {
		return false;
	}
	switch (op) {
	case CMPOP_GT: res = (r > 0); return true;
	case CMPOP_GE: res = (r >= 0); return true;
	case CMPOP_LT: res = (r < 0); return true;
	case CMPOP_LE: res = (r <= 0); return true;
	// Passes on the raw ObjCmp result, so a script may see values other than -1, 0 and 1.
	case CMPOP_THREEWAY: res = r; return true;
	default: assert(0 && "comparison op"); return false;
	}
}

// Runs no metamethod, so two distinct tables are unequal even if "_cmp" would return 0. Strings
// can be compared by pointer because the string table keeps one copy of each text. The answer is
// in res; the return value only reports success.
bool SQVM::IsEqual(const SQObjectPtr &o1, const SQObjectPtr &o2, bool &res)
{
	if (sqtype(o1) == sqtype(o2)) {
		res = _rawval(o1) == _rawval(o2);
	} else if (sq_isnumeric(o1) && sq_isnumeric(o2)) {
		res = tofloat(o1) == tofloat(o2);
	} else {
		res = false;
	}
	return true;
}

bool SQVM::ToString(const SQObjectPtr &o, SQObjectPtr &res)
{
	char buf[72];
	switch (sqtype(o)) {
	case OT_STRING: res = o; return true;
	case OT_FLOAT: std::snprintf(buf, 50, "%g", double(_float(o))); break;
	// Returns at once with an explicit length, since int_text leaves buf unterminated and the
	// shared exit below relies on a terminator.
	case OT_INTEGER: res = SQString::Create(_sharedstate, buf, int_text(_integer(o), buf)); return true;
	case OT_BOOL: std::snprintf(buf, 50, "%s", _integer(o) ? "true" : "false"); break;
	case OT_TABLE:
	case OT_USERDATA:
	case OT_INSTANCE:
		if (_delegable(o)->_delegate || sqtype(o) == OT_INSTANCE) {
			SQObjectPtr closure;
			if (_delegable(o)->GetMetaMethod(this, MT_TOSTRING, closure)) {
				Push(o);
				if (CallMetaMethod(closure, MT_TOSTRING, 1, res)) {
					// A "_tostring" result that is not a string is dropped in favour of the type
					// and address form; a handler that fails ends the conversion.
					if (sqtype(res) == OT_STRING) {
						return true;
					}
				} else {
					return false;
				}
			}
		}
		[[fallthrough]];
	default:
		std::snprintf(buf, 66, "(%s : 0x%p)", GetTypeName(o), static_cast<void *>(_rawval(o) ? _refcounted(o) : nullptr));
		break;
	}
	res = SQString::Create(_sharedstate, buf);
	return true;
}

bool SQVM::StringCat(const SQObjectPtr &str, const SQObjectPtr &obj, SQObjectPtr &dest)
{
	cat_operand_t a, b;
	// The left side is converted completely first, so its "_tostring" runs before the right one's,
	// and its failure keeps the right one from running.
	if (!(a.plain(str) || a.general(this, str)) || !(b.plain(obj) || b.general(this, obj))) {
		return false;
	}
	// Asked before the joined text is built, so a refusal leaves dest untouched.
	if (!CanAllocate(a.len + b.len)) {
		return false;
	}
	// Copying and hashing the text is work the budget must see, or one step could join long texts for minutes: an
	// operation for every 4 KiB.
	_ops_remaining -= (a.len + b.len) >> 12;
	dest = _sharedstate->_stringtable->Concat(a.text, a.len, b.text, b.len);
	return true;
}

bool SQVM::TypeOf(const SQObjectPtr &obj1, SQObjectPtr &dest)
{
	if (is_delegable(obj1) && (_delegable(obj1)->_delegate || sqtype(obj1) == OT_INSTANCE)) {
		SQObjectPtr closure;
		if (_delegable(obj1)->GetMetaMethod(this, MT_TYPEOF, closure)) {
			Push(obj1);
			// The handler's result is passed on unchecked, so typeof may yield something other
			// than a string.
			return CallMetaMethod(closure, MT_TYPEOF, 1, dest);
		}
	}
	dest = SQString::Create(_sharedstate, GetTypeName(obj1));
	return true;
}
