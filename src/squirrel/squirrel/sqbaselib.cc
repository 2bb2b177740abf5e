// The base library: the global functions and version constants of every root table.
#include <cstring>

#include "squirrel/squirrel/sqapi_aux.h"
#include "squirrel/squirrel/sqarray.h"
#include "squirrel/squirrel/sqclosure.h"
#include "squirrel/squirrel/sqdelegates_aux.h"
#include "squirrel/squirrel/sqmem.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqstring.h"
#include "squirrel/squirrel/sqtable.h"

// Larger arrays are refused as a script error instead of exhausting memory.
#define SQ_MAX_ARRAY_SIZE (SQInteger(1) << 28)

namespace {

SQInteger base_dummy(HSQUIRRELVM)
{
	return 0;
}

// A collection walks every object: it pays an operation per 4 KiB the engine holds.
void pay_collection(HSQUIRRELVM v)
{
	sq_pay_bytes(v, sq_vm_ss(v)->_memory->bytes);
}

SQInteger base_collectgarbage(HSQUIRRELVM v)
{
	// Charged before the collection, so the price reflects the memory held before anything is
	// freed.
	pay_collection(v);
	sq_pushinteger(v, sq_collectgarbage(v));
	return 1;
}

SQInteger base_resurectureachable(HSQUIRRELVM v)
{
	pay_collection(v);
	sq_resurrectunreachable(v);
	return 1;
}

SQInteger base_getroottable(HSQUIRRELVM v)
{
	v->Push(v->_roottable);
	return 1;
}

SQInteger base_getconsttable(HSQUIRRELVM v)
{
	v->Push(sq_vm_ss(v)->_consts);
	return 1;
}

SQInteger base_setroottable(HSQUIRRELVM v)
{
	// The old table is saved before the call replaces it, because the script gets it back as the
	// result.
	SQObjectPtr o = v->_roottable;
	if (SQ_FAILED(sq_setroottable(v))) {
		return SQ_ERROR;
	}
	v->Push(o);
	return 1;
}

SQInteger base_setconsttable(HSQUIRRELVM v)
{
	SQObjectPtr o = sq_vm_ss(v)->_consts;
	if (SQ_FAILED(sq_setconsttable(v))) {
		return SQ_ERROR;
	}
	v->Push(o);
	return 1;
}

SQInteger base_seterrorhandler(HSQUIRRELVM v)
{
	sq_seterrorhandler(v);
	return 0;
}

SQInteger base_setdebughook(HSQUIRRELVM v)
{
	sq_setdebughook(v);
	return 0;
}

SQInteger base_enabledebuginfo(HSQUIRRELVM v)
{
	SQBool b;
	sq_tobool(v, 2, &b);
	sq_enabledebuginfo(v, b);
	return 0;
}

} // namespace

// Builds a table with func, src, line and a nested locals table for the call at the given level.
// Returns 1 with the table on the stack, or 0 with nothing pushed when there is no such level.
SQInteger sq_aux_callstackinfos(HSQUIRRELVM v, SQInteger level)
{
	SQStackInfos si;
	SQInteger seq = 0;
	const SQChar *name = nullptr;
	if (SQ_SUCCEEDED(sq_stackinfos(v, level, &si))) {
		const SQChar *fn = si.funcname ? si.funcname : "unknown";
		const SQChar *src = si.source ? si.source : "unknown";
		sq_newtable(v);
		sq_pushstring(v, "func", -1);
		sq_pushstring(v, fn, -1);
		sq_newslot(v, -3, SQFalse);
		sq_pushstring(v, "src", -1);
		sq_pushstring(v, src, -1);
		sq_newslot(v, -3, SQFalse);
		sq_pushstring(v, "line", -1);
		sq_pushinteger(v, si.line);
		sq_newslot(v, -3, SQFalse);
		sq_pushstring(v, "locals", -1);
		sq_newtable(v);
		seq = 0;
		// sq_getlocal pushes the value and returns its name, or null when no local is left.
		// Pushing the name and a copy of the value puts the locals table at -4; sq_newslot takes
		// those two, and the final pop drops the original value.
		while ((name = sq_getlocal(v, SQUnsignedInteger(level), SQUnsignedInteger(seq)))) {
			sq_pushstring(v, name, -1);
			sq_push(v, -2);
			sq_newslot(v, -4, SQFalse);
			sq_pop(v, 1);
			seq++;
		}
		sq_newslot(v, -3, SQFalse);
		return 1;
	}
	return 0;
}

namespace {

SQInteger base_getstackinfos(HSQUIRRELVM v)
{
	SQInteger level;
	sq_getinteger(v, -1, &level);
	return sq_aux_callstackinfos(v, level);
}

SQInteger base_assert(HSQUIRRELVM v)
{
	if (SQ_IsFalse(stack_get(v, 2))) {
		return sq_throwerror(v, "assertion failed");
	}
	return 0;
}

SQInteger base_print(HSQUIRRELVM v)
{
	const SQChar *str;
	if (SQ_SUCCEEDED(sq_tostring(v, 2))) {
		if (SQ_SUCCEEDED(sq_getstring(v, -1, &str))) {
			// The charge follows the length of the text and applies even when no print function is
			// set.
			sq_pay_bytes(v, sq_getsize(v, -1));
			if (sq_vm_ss(v)->_printfunc) {
				// The text is passed as an argument to "%s", so percent signs in it are not read
				// as format directives.
				sq_vm_ss(v)->_printfunc(v, "%s", str);
			}
			return 0;
		}
	}
	return SQ_ERROR;
}

// Only writes to the error callback. The script carries on afterwards unless the conversion to a
// string fails.
SQInteger base_error(HSQUIRRELVM v)
{
	const SQChar *str;
	if (SQ_SUCCEEDED(sq_tostring(v, 2))) {
		if (SQ_SUCCEEDED(sq_getstring(v, -1, &str))) {
			sq_pay_bytes(v, sq_getsize(v, -1));
			if (sq_vm_ss(v)->_errorfunc) {
				sq_vm_ss(v)->_errorfunc(v, "%s", str);
			}
			return 0;
		}
	}
	return SQ_ERROR;
}

SQInteger base_compilestring(HSQUIRRELVM v)
{
	const SQChar *src = nullptr;
	const SQChar *name = "unnamedbuffer";
	SQInteger size;
	// The ".ss" mask in base_funcs has already ensured that the source, and the name if given, are
	// strings.
	sq_getstringandsize(v, 2, &src, &size);
	if (sq_gettop(v) > 2) {
		sq_getstring(v, 3, &name);
	}
	// Compiling costs about an instruction for every 64 bytes of source.
	sq_spend_ops(v, size >> 6);
	if (SQ_SUCCEEDED(sq_compilebuffer(v, src, size, name, SQFalse))) {
		return 1;
	}
	return SQ_ERROR;
}

SQInteger base_newthread(HSQUIRRELVM v)
{
	SQObjectPtr &func = stack_get(v, 2);
	SQInteger stksize = 17;
	if (sqtype(func) == OT_CLOSURE) {
		// A script closure gets twice its frame size plus 2, but at least 17: a frame of 5 gives
		// 12, raised to 17, and a frame of 20 gives 42. Other callables keep 17.
		stksize = (_closure(func)->_function->_stacksize << 1) + 2;
		if (stksize < 17) {
			stksize = 17;
		}
	}
	HSQUIRRELVM newv = sq_newthread(v, stksize);
	// sq_newthread left the new thread on top, so the function now sits at -2. It is copied to the
	// new thread's stack, and the thread stays on top as the result.
	sq_move(newv, v, -2);
	return 1;
}

SQInteger base_suspend(HSQUIRRELVM v)
{
	// The result must be returned unchanged, since it is what tells the VM to suspend instead of
	// finishing the call.
	return sq_suspendvm(v);
}

SQInteger base_array(HSQUIRRELVM v)
{
	SQObjectPtr &size = stack_get(v, 2);
	const SQInteger n = tointeger(size);
	if (n < 0) {
		return sq_throwerror(v, "negative size");
	}
	// Both limits are tested before n is multiplied by the element size, which keeps that product
	// bounded.
	if (n > SQ_MAX_ARRAY_SIZE) {
		return sq_throwerror(v, "size too big");
	}
	if (!v->CanAllocate(n * SQInteger(sizeof(SQObjectPtr)))) {
		return SQ_ERROR;
	}
	sq_pay_elements(v, n);
	SQArray *a = SQArray::Create(sq_vm_ss(v), 0);
	// hold owns the array while its storage grows and until the stack takes its own reference.
	SQObjectPtr hold(a);
	if (sq_gettop(v) > 2) {
		// Each element gets the same value, so array(3, t) holds one table t three times, not
		// three tables.
		a->Resize(n, stack_get(v, 3));
	} else {
		a->Resize(n);
	}
	v->Push(hold);
	return 1;
}

SQInteger base_type(HSQUIRRELVM v)
{
	SQObjectPtr &o = stack_get(v, 2);
	v->Push(SQObjectPtr(SQString::Create(sq_vm_ss(v), GetTypeName(o), -1)));
	return 1;
}

SQInteger base_callee(HSQUIRRELVM v)
{
	if (v->_callsstacksize > 1) {
		// The top frame is callee itself and the one below is its caller: with three frames, index
		// 2 is callee and index 1 is the function returned.
		v->Push(v->_callsstack[v->_callsstacksize - 2]._closure);
		return 1;
	}
	return sq_throwerror(v, "no closure in the calls stack");
}

// Each row gives name, function, argument count and type mask. The count includes the implicit
// this: 2 means exactly one script argument, -2 at least one, and 0 no check. In a mask, '.' takes
// any type, 'n' a number, 's' a string and 'c' a closure. The row with a null name ends the
// registration loop.
const SQRegFunction base_funcs[] = {
	{"seterrorhandler", base_seterrorhandler, 2, nullptr},
	{"setdebughook", base_setdebughook, 2, nullptr},
	{"enabledebuginfo", base_enabledebuginfo, 2, nullptr},
	{"getstackinfos", base_getstackinfos, 2, ".n"},
	{"getroottable", base_getroottable, 1, nullptr},
	{"setroottable", base_setroottable, 2, nullptr},
	{"getconsttable", base_getconsttable, 1, nullptr},
	{"setconsttable", base_setconsttable, 2, nullptr},
	{"assert", base_assert, 2, nullptr},
	{"print", base_print, 2, nullptr},
	{"error", base_error, 2, nullptr},
	{"compilestring", base_compilestring, -2, ".ss"},
	{"newthread", base_newthread, 2, ".c"},
	{"suspend", base_suspend, -1, nullptr},
	{"array", base_array, -2, ".n"},
	{"type", base_type, 2, nullptr},
	{"callee", base_callee, 0, nullptr},
	{"dummy", base_dummy, 0, nullptr},
	{"collectgarbage", base_collectgarbage, 0, nullptr},
	{"resurrectunreachable", base_resurectureachable, 0, nullptr},
	{nullptr, nullptr, 0, nullptr},
};

} // namespace

// The root table stays on the stack throughout. Each key and value pushed above it puts it at -3,
// and sq_newslot removes the pair again, so the last pop restores the original height.
void sq_base_register(HSQUIRRELVM v)
{
	sq_pushroottable(v);
	for (SQInteger i = 0; base_funcs[i].name; i++) {
		sq_pushstring(v, base_funcs[i].name, -1);
		sq_newclosure(v, base_funcs[i].f, 0);
		sq_setnativeclosurename(v, -1, base_funcs[i].name);
		sq_setparamscheck(v, base_funcs[i].nparamscheck, base_funcs[i].typemask);
		sq_newslot(v, -3, SQFalse);
	}
	sq_pushstring(v, "_versionnumber_", -1);
	sq_pushinteger(v, SQUIRREL_VERSION_NUMBER);
	sq_newslot(v, -3, SQFalse);
	sq_pushstring(v, "_version_", -1);
	sq_pushstring(v, "Squirrel 3.1 stable", -1);
	sq_newslot(v, -3, SQFalse);
	// The three sizes are in bytes, so a script can tell how wide its values are: _intsize_ is 8
	// with 64-bit integers.
	sq_pushstring(v, "_charsize_", -1);
	sq_pushinteger(v, sizeof(SQChar));
	sq_newslot(v, -3, SQFalse);
	sq_pushstring(v, "_intsize_", -1);
	sq_pushinteger(v, sizeof(SQInteger));
	sq_newslot(v, -3, SQFalse);
	sq_pushstring(v, "_floatsize_", -1);
	sq_pushinteger(v, sizeof(SQFloat));
	sq_newslot(v, -3, SQFalse);
	sq_pop(v, 1);
}
