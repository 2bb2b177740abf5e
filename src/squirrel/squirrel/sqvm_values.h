// Stores into value slots as the interpreter makes them: without a call where the old value holds
// no object.
#pragma once

#include <cstring>

#include "squirrel/squirrel/sqobject.h"

namespace sqvm_values {

// The interpreter loop is one large function, where the compiler stops inlining small calls.
#define SQVM_INLINE inline __attribute__((always_inline))

SQVM_INLINE void set_int(SQObjectPtr &t, SQInteger v)
{
	if (ISREFCOUNTED(sqtype(t))) {
		t = v;
	} else {
		t._type = OT_INTEGER;
		t._unVal.nInteger = v;
	}
}

SQVM_INLINE void set_float(SQObjectPtr &t, SQFloat v)
{
	if (ISREFCOUNTED(sqtype(t))) {
		t = v;
	} else {
		t._type = OT_FLOAT;
		t._unVal.raw = 0;
		t._unVal.fFloat = v;
	}
}

SQVM_INLINE void set_bool(SQObjectPtr &t, bool v)
{
	if (ISREFCOUNTED(sqtype(t))) {
		t = v;
	} else {
		t._type = OT_BOOL;
		t._unVal.nInteger = v ? 1 : 0;
	}
}

// An assignment over a slot holding no object: count the new value up and copy it, no call.
SQVM_INLINE void copy_obj(SQObjectPtr &t, const SQObjectPtr &s)
{
	if (ISREFCOUNTED(sqtype(t))) {
		t = s;
		return;
	}
	// Read once: the count's store could alias them otherwise.
	const SQObjectType type = s._type;
	const SQObjectValue val = s._unVal;
	if (ISREFCOUNTED(type)) {
		val.pRefCounted->_uiRef++;
	}
	t._type = type;
	t._unVal = val;
}

SQVM_INLINE void swap_obj(SQObjectPtr &a, SQObjectPtr &b)
{
	const SQObjectType t = a._type;
	const SQObjectValue v = a._unVal;
	a._type = b._type;
	a._unVal = b._unVal;
	b._type = t;
	b._unVal = v;
}

SQVM_INLINE SQFloat float_bits(SQInt32 w)
{
	SQFloat f;
	std::memcpy(&f, &w, sizeof(f));
	return f;
}

} // namespace sqvm_values
