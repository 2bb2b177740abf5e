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
