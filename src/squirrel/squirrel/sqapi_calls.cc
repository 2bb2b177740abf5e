// The native interface: calls, suspension, compilation and debug information.
#include <cstring>

#include "squirrel/squirrel/sqapi_aux.h"
#include "squirrel/squirrel/sqclosure.h"
#include "squirrel/squirrel/sqcompiler.h"
#include "squirrel/squirrel/sqgenerator.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqstring.h"

// Runs script code for native callers, from source text to result. sq_compile turns characters
// from a reader into a closure on the stack, and sq_call runs a closure lying below its
// parameters; it leaves that closure in place and pops the parameters unless the call was
// suspended. A suspended machine keeps its frames until sq_wakeupvm continues it. The remaining
// functions read the call stack, where level 0 is the innermost call and the last element of
// _callsstack in use.
SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror)
{
	if (v->_suspended) {
		v->Pop(params);
		return sq_throwerror(v, "script took to long");
	}
	SQObjectPtr res;
	// params counts "this" too: with params 3 the closure is at -4, and the new frame starts at
	// _top - 3, where "this" lies.
	SQObjectPtr closure = v->GetUp(-(params + 1));
	const bool may_suspend = v->_callsstacksize == 0;
	if (v->Call(closure, params, v->_top - params, res, raiseerror, may_suspend)) {
		// A suspended call still works on these slots, so popping them now would break the later
		// wake-up.
		if (!v->_suspended) {
			v->Pop(params);
		}
		if (may_suspend) {
			v->ShrinkStacks();
		}
		if (retval) {
			sq_aux_push(v, res);
		}
		return SQ_OK;
	}
	v->Pop(params);
	if (may_suspend) {
		v->ShrinkStacks();
	}
	return SQ_ERROR;
}

SQRESULT sq_resume(HSQUIRRELVM v, SQBool retval, SQBool raiseerror)
{
	if (sqtype(v->GetUp(-1)) != OT_GENERATOR) {
		return sq_throwerror(v, "only generators can be resumed");
	}
	SQObjectPtr gen = v->GetUp(-1);
	// This slot receives the result; on success the generator below it stays on the stack whether
	// or not retval is set.
	sq_pushnull(v);
	SQObjectPtr res;
	if (!v->Execute(gen, 0, v->_top, res, raiseerror, SQVM::EXEC_RESUME_GENERATOR, false)) {
		return SQ_ERROR;
	}
	v->GetUp(-1) = res;
	if (!retval) {
		v->Pop();
	}
	return SQ_OK;
}

SQRESULT sq_suspendvm(HSQUIRRELVM v)
{
	return v->Suspend();
}

SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool wakeupret, SQBool retval, SQBool raiseerror, SQBool throwerror)
{
	SQObjectPtr ret;
	if (!v->_suspended) {
		return sq_throwerror(v, "cannot resume a vm that is not running any code");
	}
	// The target is the slot, relative to the frame, that waits for the suspending call's result;
	// -1 means that no slot does. With _stackbase 20 and target 3, the value on top goes to slot
	// 23.
	const SQInteger target = v->_suspended_target;
	if (wakeupret) {
		if (target != -1) {
			v->GetAt(v->_stackbase + target) = v->GetUp(-1);
		}
		v->Pop();
	} else if (target != -1) {
		v->GetAt(v->_stackbase + target).Null();
	}
	SQObjectPtr dummy;
	const bool ok = v->Execute(
	    dummy, -1, -1, ret, raiseerror, throwerror ? SQVM::EXEC_RESUME_THROW_VM : SQVM::EXEC_RESUME_VM, true);
	v->ShrinkStacks();
	if (!ok) {
		return SQ_ERROR;
	}
	if (retval) {
		sq_aux_push(v, ret);
	}
	return SQ_OK;
}

SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar *sourcename, SQBool raiseerror)
{
	const sq_memory_charge_t charge(sq_vm_ss(v)->_memory);
	SQObjectPtr o;
	if (!Compile(v, read, p, sourcename, o, raiseerror != 0, sq_vm_ss(v)->_debuginfo)) {
		return SQ_ERROR;
	}
	// The closure refers to the root table weakly, and has no root at all after sq_setroottable
	// stored null.
	SQWeakRef *root = sqtype(v->_roottable) == OT_TABLE ? _refcounted(v->_roottable)->GetWeakRef(OT_TABLE) : nullptr;
	sq_aux_push(v, SQObjectPtr(SQClosure::Create(sq_vm_ss(v), _funcproto(o), root)));
	return SQ_OK;
}

namespace {

struct buffer_state_t {
	const SQChar *buf;
	SQInteger ptr;
	SQInteger size;
};

SQInteger buffer_lexfeed(SQUserPointer file)
{
	buffer_state_t *buf = static_cast<buffer_state_t *>(file);
	// At the end ptr no longer advances, so further reads keep giving 0. With size 3, positions 0
	// to 2 are delivered and the fourth call returns 0.
	if (buf->size < (buf->ptr + 1)) {
		return 0;
	}
	return (signed char)buf->buf[buf->ptr++];
}

} // namespace

SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar *s, SQInteger size, const SQChar *sourcename, SQBool raiseerror)
{
	// A local cursor is enough because sq_compile finishes reading before it returns; size bounds
	// the text, so no closing zero is needed.
	buffer_state_t buf{s, 0, size};
	return sq_compile(v, buffer_lexfeed, &buf, sourcename, raiseerror);
}

// Debug information.

SQRESULT sq_getcallee(HSQUIRRELVM v)
{
	// The innermost entry is the function asking, so its caller is one below: with 3 calls, index
	// 1.
	if (v->_callsstacksize > 1) {
		sq_aux_push(v, v->_callsstack[v->_callsstacksize - 2]._closure);
		return SQ_OK;
	}
	return sq_throwerror(v, "no closure in the calls stack");
}

const SQChar *sq_getlocal(HSQUIRRELVM v, SQUnsignedInteger level, SQUnsignedInteger idx)
{
	sq_level_cursor_t cursor;
	return sq_getlocal_walking(v, level, idx, cursor);
}

const SQChar *sq_getlocal_walking(
    HSQUIRRELVM v, SQUnsignedInteger level, SQUnsignedInteger idx, sq_level_cursor_t &cursor)
{
	const SQUnsignedInteger cstksize = SQUnsignedInteger(v->_callsstacksize);
	// Unsigned arithmetic covers levels that are too deep: with 4 calls, level 1 gives 2, while
	// level 4 wraps to a huge number and fails the test below.
	SQUnsignedInteger lvl = (cstksize - level) - 1;
	if (lvl < cstksize) {
		// A frame knows its base only relative to the frame it was called from.
		SQUnsignedInteger from = 0;
		SQInteger stackbase = v->_stackbase;
		// The cursor saves repeating the walk when levels are visited outwards. It cannot go back,
		// so a smaller level starts again from the innermost frame, and it holds only while the
		// call stack is unchanged.
		if (cursor.stackbase >= 0 && cursor.level <= level) {
			from = cursor.level;
			stackbase = cursor.stackbase;
		}
		for (SQUnsignedInteger i = from; i < level; i++) {
			SQVM::CallInfo &ci = v->_callsstack[(cstksize - i) - 1];
			stackbase -= ci._prevstkbase;
		}
		cursor.level = level;
		cursor.stackbase = stackbase;
		SQVM::CallInfo &ci = v->_callsstack[lvl];
		if (sqtype(ci._closure) != OT_CLOSURE) {
			return nullptr;
		}
		SQClosure *c = _closure(ci._closure);
		SQFunctionProto *func = c->_function;
		if (SQUnsignedInteger(func->_noutervalues) > idx) {
			SQObjectPtr val = *(_outer(c->_outervalues[idx])->_valptr);
			sq_aux_push(v, val);
			return _stringval(func->_outervalues[idx]._name);
		}
		// Outer values are numbered before locals: with 2 of them, idx 3 becomes local 1.
		idx -= SQUnsignedInteger(func->_noutervalues);
		const SQLocalVarInfo *lv =
			func->FindLocal(idx, SQUnsignedInteger(ci._ip - func->_code) - 1);
		if (lv) {
			SQObjectPtr val = v->_stack[SQUnsignedInteger(stackbase + lv->_pos)];
			sq_aux_push(v, val);
			return _stringval(lv->_name);
		}
	}
	return nullptr;
}

SQRESULT sq_stackinfos(HSQUIRRELVM v, SQInteger level, SQStackInfos *si)
{
	const SQInteger cssize = v->_callsstacksize;
	if (cssize > level && level >= 0) {
		std::memset(si, 0, sizeof(SQStackInfos));
		SQVM::CallInfo &ci = v->_callsstack[cssize - level - 1];
		switch (sqtype(ci._closure)) {
		case OT_CLOSURE: {
			SQFunctionProto *func = _closure(ci._closure)->_function;
			if (sqtype(func->_name) == OT_STRING) {
				si->funcname = _stringval(func->_name);
			}
			if (sqtype(func->_sourcename) == OT_STRING) {
				si->source = _stringval(func->_sourcename);
			}
			si->line = func->GetLine(ci._ip);
			break;
		}
		case OT_NATIVECLOSURE:
			si->source = "NATIVE";
			si->funcname = "unknown";
			if (sqtype(_nativeclosure(ci._closure)->_name) == OT_STRING) {
				si->funcname = _stringval(_nativeclosure(ci._closure)->_name);
			}
			si->line = -1;
			break;
		default: break;
		}
		return SQ_OK;
	}
	return SQ_ERROR;
}

SQRESULT sq_getfunctioninfo(HSQUIRRELVM v, SQInteger level, SQFunctionInfo *fi)
{
	if (level >= 0 && level < v->_callsstacksize) {
		SQVM::CallInfo &ci = v->_callsstack[v->_callsstacksize - level - 1];
		if (sqtype(ci._closure) == OT_CLOSURE) {
			SQFunctionProto *func = _closure(ci._closure)->_function;
			fi->funcid = func;
			fi->name = sqtype(func->_name) == OT_STRING ? _stringval(func->_name) : "unknown";
			fi->source = sqtype(func->_sourcename) == OT_STRING ? _stringval(func->_sourcename) : "unknown";
			// This is the line of the first entry, not the one being executed, which sq_stackinfos
			// gives.
			fi->line = func->_nlineinfos > 0 ? func->_lineinfos[0]._line : 0;
			return SQ_OK;
		}
	}
	return sq_throwerror(v, "the object is not a closure");
}
