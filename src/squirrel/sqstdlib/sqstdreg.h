// Registration of native functions shared by the standard libraries.
#pragma once

#include "squirrel/squirrel.h"

// Stores each function of the list, named after its key and with its parameter check, in the
// table or class on top of the stack.
inline void sqstd_register_funcs(HSQUIRRELVM v, const SQRegFunction *f)
{
	for (; f->name; f++) {
		sq_pushstring(v, f->name, -1);
		sq_newclosure(v, f->f, 0);
		sq_setparamscheck(v, f->nparamscheck, f->typemask);
		sq_setnativeclosurename(v, -1, f->name);
		sq_newslot(v, -3, SQFalse);
	}
}

// Attaches a native object to the instance "this" with the hook that frees it. The instance must
// belong to a class carrying typetag (when given) and hold no other native object, so that a
// constructor called on a foreign instance cannot replace that instance's data; a previous
// object of the same kind is freed. On failure the new object is freed and the error raised.
inline SQRESULT sqstd_attach(HSQUIRRELVM v, SQUserPointer typetag, SQRELEASEHOOK hook, SQUserPointer obj,
	const SQChar *wrong)
{
	SQUserPointer old = nullptr;
	if (sq_gettype(v, 1) != OT_INSTANCE || SQ_FAILED(sq_getinstanceup(v, 1, &old, typetag)) ||
		(old && sq_getreleasehook(v, 1) != hook)) {
		hook(obj, 0);
		return sq_throwerror(v, wrong);
	}
	if (SQ_FAILED(sq_setinstanceup(v, 1, obj))) {
		hook(obj, 0);
		return SQ_ERROR;
	}
	sq_setreleasehook(v, 1, hook);
	if (old) {
		hook(old, 0);
	}
	return SQ_OK;
}
