// Shared helpers of the native interface.
#pragma once

#include "squirrel/squirrel/sqvm.h"

// The value at a stack index: positive from the frame's base (1 is "this"), negative from the top.
inline SQObjectPtr &stack_get(HSQUIRRELVM v, SQInteger idx)
{
	return idx >= 0 ? v->GetAt(idx + v->_stackbase - 1) : v->GetUp(idx);
}

// False with the argument-type message when the value at idx is not of the type.
bool sq_aux_gettypedarg(HSQUIRRELVM v, SQInteger idx, SQObjectType type, SQObjectPtr **o);
SQRESULT sq_aux_invalidtype(HSQUIRRELVM v, SQObjectType type);
// Pushes a value, growing the stack when its free slots are used up; inside a metamethod, where
// the stack cannot move, the value is refused with an error instead.
void sq_aux_push(HSQUIRRELVM v, const SQObjectPtr &o);

// Pushes the description table of the call level steps below the innermost one (func, src, line,
// locals) and returns 1; 0 without pushing when there is no such call.
SQInteger sq_aux_callstackinfos(HSQUIRRELVM v, SQInteger level);

#define _GETSAFE_OBJ(v, idx, type, o) \
	{ \
		if (!sq_aux_gettypedarg(v, idx, type, &o)) { \
			return SQ_ERROR; \
		} \
	}

#define sq_aux_paramscheck(v, count) \
	{ \
		if (sq_gettop(v) < count) { \
			v->Raise_Error("not enough params in the stack"); \
			return SQ_ERROR; \
		} \
	}
