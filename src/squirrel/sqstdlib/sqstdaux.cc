/*
 * Writes script errors to the error function set on the machine, and prints nothing when there is
 * none. One handler reports runtime errors with their message and then walks the call stack,
 * printing the function, source, line and local variables of each level; the other reports compile
 * errors with their position. Both wrap their output in error tags, and both are installed on a
 * machine in one call.
 */
#include "squirrel/sqstdlib/sqstdaux.h"

namespace {

// Expects the value on top of the stack and leaves the stack as it was; the caller pops the value.
void print_local(HSQUIRRELVM v, SQPRINTFUNCTION pf, const SQChar *name)
{
	switch (sq_gettype(v, -1)) {
	case OT_NULL: pf(v, "- - - [%s] NULL\n", name); break;
	case OT_INTEGER: {
		SQInteger i;
		sq_getinteger(v, -1, &i);
		pf(v, "- - - [%s] %lld\n", name, i);
		break;
	}
	case OT_FLOAT: {
		SQFloat f;
		sq_getfloat(v, -1, &f);
		pf(v, "- - - [%s] %.14g\n", name, double(f));
		break;
	}
	case OT_USERPOINTER: pf(v, "- - - [%s] USERPOINTER\n", name); break;
	case OT_STRING: {
		const SQChar *s;
		sq_getstring(v, -1, &s);
		pf(v, "- - - [%s] \"%s\"\n", name, s);
		break;
	}
	case OT_TABLE: pf(v, "- - - [%s] TABLE\n", name); break;
	case OT_ARRAY: pf(v, "- - - [%s] ARRAY\n", name); break;
	case OT_CLOSURE: pf(v, "- - - [%s] CLOSURE\n", name); break;
	case OT_NATIVECLOSURE: pf(v, "- - - [%s] NATIVECLOSURE\n", name); break;
	case OT_GENERATOR: pf(v, "- - - [%s] GENERATOR\n", name); break;
	case OT_USERDATA: pf(v, "- - - [%s] USERDATA\n", name); break;
	case OT_THREAD: pf(v, "- - - [%s] THREAD\n", name); break;
	case OT_CLASS: pf(v, "- - - [%s] CLASS\n", name); break;
	case OT_INSTANCE: {
		// The lookups below can stop at different depths, so the height is kept to undo them in
		// one step.
		const SQInteger top = sq_gettop(v);
		const SQChar *classname = nullptr;
		if (SQ_SUCCEEDED(sq_getclass(v, -1))) {
			sq_pushnull(v);
			if (SQ_SUCCEEDED(sq_getattributes(v, -2)) && sq_gettype(v, -1) != OT_NULL) {
				sq_pushstring(v, "classname", -1);
				if (SQ_SUCCEEDED(sq_get(v, -2)) && sq_gettype(v, -1) == OT_STRING) {
					sq_getstring(v, -1, &classname);
				}
			}
		}
		// classname points into a string held by the stack, so it is printed before sq_settop()
		// drops that string.
		if (classname) {
			pf(v, "- - - [%s] INSTANCE(%s)\n", name, classname);
		} else {
			pf(v, "- - - [%s] INSTANCE\n", name);
		}
		sq_settop(v, top);
		break;
	}
	case OT_WEAKREF: pf(v, "- - - [%s] WEAKREF\n", name); break;
	case OT_BOOL: {
		SQBool bval;
		sq_getbool(v, -1, &bval);
		pf(v, "- - - [%s] %s\n", name, bval == SQTrue ? "true" : "false");
		break;
	}
	default: break;
	}
}

SQInteger _sqstd_aux_printerror(HSQUIRRELVM v)
{
	SQPRINTFUNCTION pf = sq_geterrorfunc(v);
	if (pf) {
		pf(v, "<error>");
		if (sq_gettop(v) >= 1) {
			const SQChar *sErr = nullptr;
			if (SQ_SUCCEEDED(sq_getstring(v, 2, &sErr))) {
				pf(v, "\n<st>Error: [%s]</st>\n", sErr);
			} else {
				pf(v, "\n<st>Error: [unknown]</st>\n");
			}
			sqstd_printcallstack(v);
		}
		pf(v, "</error>");
	}
	return 0;
}

void _sqstd_compiler_error(HSQUIRRELVM v, const SQChar *sErr, const SQChar *sSource, SQInteger line, SQInteger column)
{
	SQPRINTFUNCTION pf = sq_geterrorfunc(v);
	if (pf) {
		pf(v, "<error>");
		pf(v, "%s line = (%lld) column = (%lld) : error %s\n", sSource, line, column, sErr);
		pf(v, "</error>");
	}
}

} // namespace

void sqstd_printcallstack(HSQUIRRELVM v)
{
	SQPRINTFUNCTION pf = sq_geterrorfunc(v);
	if (!pf) {
		return;
	}
	SQStackInfos si;
	// Level 0 is the function running now, which during an error report is the handler itself, so
	// the walk starts at its caller.
	SQInteger level = 1;
	sq_level_cursor_t cursor;
	pf(v, "\nCALLSTACK\n");
	while (SQ_SUCCEEDED(sq_stackinfos(v, level, &si))) {
		pf(v, "<em>* FUNCTION [%s()] <br>* %s", si.funcname ? si.funcname : "unknown",
			si.source ? si.source : "unknown");
		if (si.line > 0) {
			pf(v, "* line [%lld]", si.line);
		}
		pf(v, "</em>\n");
		pf(v, "- - LOCALS\n");
		SQInteger seq = 0;
		const SQChar *name;
		// A local that is found leaves its value on the stack for print_local(), and the loop pops
		// it before the next; a null name ends the level.
		while ((name = sq_getlocal_walking(v, SQUnsignedInteger(level), SQUnsignedInteger(seq), cursor))) {
			seq++;
			print_local(v, pf, name);
			sq_pop(v, 1);
		}
		level++;
	}
}

void sqstd_seterrorhandlers(HSQUIRRELVM v)
{
	sq_setcompilererrorhandler(v, _sqstd_compiler_error);
	sq_newclosure(v, _sqstd_aux_printerror, 0);
	sq_seterrorhandler(v);
}
