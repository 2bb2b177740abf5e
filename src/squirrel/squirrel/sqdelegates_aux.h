// Helpers shared by the default delegates.
#pragma once

#include "squirrel/sq_extensions.h"
#include "squirrel/squirrel/sqobject.h"

// A native that walks every element of a container pays for it from the budget, as the joining of texts pays for
// its bytes: one operation per 256 elements. Otherwise one operation could buy work without bound, time after time.
inline void sq_pay_elements(HSQUIRRELVM v, SQInteger n)
{
	if (n > 0) {
		sq_spend_ops(v, n >> 8);
	}
}

// The same for the bytes of texts: one operation per 4 KiB.
inline void sq_pay_bytes(HSQUIRRELVM v, SQInteger n)
{
	if (n > 0) {
		sq_spend_ops(v, n >> 12);
	}
}

// Parses a number as tointeger() and tofloat() do; false when nothing could be parsed.
bool sq_str2num(const SQChar *s, SQObjectPtr &res, SQInteger base);
// The start and end of a slice call (defaults 0 and the length of "this"), not yet checked.
bool sq_get_slice_params(HSQUIRRELVM v, SQInteger &sidx, SQInteger &eidx, SQObjectPtr &o);

// Brings negative indices into range and checks them against the length; raises on failure.
inline SQRESULT sq_check_slice(HSQUIRRELVM v, SQInteger &sidx, SQInteger &eidx, SQInteger len)
{
	if (sidx < 0) {
		sidx = len + sidx;
	}
	if (eidx < 0) {
		eidx = len + eidx;
	}
	if (eidx < sidx) {
		return sq_throwerror(v, "wrong indexes");
	}
	if (eidx > len || sidx < 0) {
		return sq_throwerror(v, "slice out of range");
	}
	return SQ_OK;
}
