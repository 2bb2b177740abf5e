/*
 * Runs nested calls of script and native functions on one value stack and one stack of frames.
 * Call chooses by the type of the callee; StartCall and CallNative both enter through EnterFrame,
 * and LeaveFrame restores the caller's base and top. Growing moves either stack, so ci,
 * _callsstack and the pointers of open outers must be renewed each time. Raise_Error only stores a
 * message in _lasterror; the failure itself travels by return value.
 */
#include "squirrel/squirrel/sqvm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "squirrel/squirrel/sqarray.h"
#include "squirrel/squirrel/sqclass.h"
#include "squirrel/squirrel/sqclosure.h"
#include "squirrel/squirrel/sqgenerator.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqstring.h"
#include "squirrel/squirrel/sqtable.h"

void sq_base_register(HSQUIRRELVM v);

SQVM::SQVM(SQSharedState *ss) : SQCollectable(ss) {}

SQVM::~SQVM()
{
	Finalize();
}

bool SQVM::Init(SQVM *friendvm, SQInteger stacksize)
{
	_stack.resize(SQUnsignedInteger(stacksize));
	_initial_stack = stacksize;
	_alloccallsstacksize = 4;
	_callstackdata.resize(SQUnsignedInteger(_alloccallsstacksize));
	UpdateFastCallFrames();
	_callsstacksize = 0;
	_callsstack = &_callstackdata[0];
	_stackbase = 0;
	_top = 0;
	if (!friendvm) {
		_roottable = SQTable::Create(_sharedstate, 0);
		sq_base_register(this);
	} else {
		// A thread shares the root table of its creator, so both see the same globals, but it has
		// stacks of its own.
		_roottable = friendvm->_roottable;
		_errorhandler = friendvm->_errorhandler;
		SetDebugHook(friendvm->_debughook);
		_debughook_native = friendvm->_debughook_native;
		_debughook_closure = friendvm->_debughook_closure;
		// A thread would otherwise start with no budget and could never run; it gets what its
		// creator has left, so its work stays bounded as well.
		if (friendvm->_ops_remaining > 0) {
			AddOps(friendvm->_ops_remaining);
		}
		_ops_strict = friendvm->_ops_strict;
	}
	return true;
}

void SQVM::Release()
{
	sq_delete(this);
}

// The destructor calls this too, so it must bear a second run: the hook, the outers and the frame
// count are all left empty.
void SQVM::Finalize()
{
	if (_releasehook) {
		SQRELEASEHOOK hook = _releasehook;
		// Cleared before the call, so the hook runs once even if it leads back here.
		_releasehook = nullptr;
		hook(_foreignptr, 0);
	}
	if (_openouters) {
		// Closures may outlive this VM; their captured values must be copied out before the slots
		// are cleared below.
		CloseOuters(&_stack._vals[0]);
	}
	_roottable.Null();
	_lasterror.Null();
	_errorhandler.Null();
	SetDebugHook(false);
	_debughook_native = nullptr;
	_debughook_closure.Null();
	temp_reg.Null();
	// The frames of running generators count them (SQGenerator::Resume).
	for (SQInteger k = 0; k < _callsstacksize; k++) {
		__ObjRelease(_callsstack[k]._generator);
	}
	_callstackdata.resize(0);
	_callsstacksize = 0;
	_alloccallsstacksize = 0;
	UpdateFastCallFrames();
	_callsstack = nullptr;
	ci = nullptr;
	const SQUnsignedInteger size = _stack.size();
	for (SQUnsignedInteger i = 0; i < size; i++) {
		_stack[i].Null();
	}
}

void SQVM::Mark(SQCollectable **chain)
{
	if (_uiRef & MARK_FLAG) {
		return;
	}
	_uiRef |= MARK_FLAG;
	SQSharedState::MarkObject(_lasterror, chain);
	SQSharedState::MarkObject(_errorhandler, chain);
	SQSharedState::MarkObject(_debughook_closure, chain);
	SQSharedState::MarkObject(_roottable, chain);
	SQSharedState::MarkObject(temp_reg, chain);
	for (SQUnsignedInteger i = 0; i < _stack.size(); i++) {
		SQSharedState::MarkObject(_stack[i], chain);
	}
	for (SQInteger k = 0; k < _callsstacksize; k++) {
		SQSharedState::MarkObject(_callsstack[k]._closure, chain);
	}
	RemoveFromChain(&_sharedstate->_gc_chain, this);
	AddToChain(chain, this);
}

void SQVM::Remove(SQInteger n)
{
	// Positive positions count from 1 at the base, negative ones back from the top. With base 10
	// and top 15, 1 is slot 10 and -1 is slot 14, the last value.
	n = (n >= 0) ? n + _stackbase - 1 : _top + n;
	for (SQInteger i = n; i < _top; i++) {
		_stack._vals[i] = _stack._vals[i + 1];
	}
	_stack._vals[_top].Null();
	_top--;
}

bool SQVM::EnsureStack(SQInteger size)
{
	if (SQInteger(_stack.size()) >= size) {
		return true;
	}
	// The stack must not move while a metamethod runs, so the request is refused.
	if (_nmetamethodscall) {
		return false;
	}
	_stack.resize(SQUnsignedInteger(size));
	RelocateOuters();
	return true;
}

// Errors.

bool SQVM::CanAllocate(SQInteger size)
{
	const SQInteger limit = _sharedstate->_memory_limit;
	// Subtracting from the limit avoids an overflow that adding a huge size could cause, and a
	// negative size is refused. A size of 0 asks whether the limit is already passed: with a limit
	// of 1000, it succeeds at 1000 bytes held and fails at 1001.
	if (size >= 0 && size <= limit - _sharedstate->_memory->bytes) {
		return true;
	}
	Raise_Error("out of memory: the limit of the scripts is %lld bytes", (long long)limit);
	return false;
}

void SQVM::Raise_Error(const SQChar *s, ...)
{
	va_list vl;
	va_start(vl, s);
	Raise_Error_vl(s, vl);
	va_end(vl);
}

void SQVM::Raise_Error_vl(const SQChar *s, va_list vl)
{
	// Room for the format and 100 more characters; vsnprintf cuts the rest. This is why callers
	// limit inserted values with %.50s.
	const SQInteger size = SQInteger(std::strlen(s)) + 100;
	SQChar *buf = _sp(size);
	std::vsnprintf(buf, size_t(size), s, vl);
	// Replaced only after formatting, so the arguments may point into the previous error's text.
	_lasterror = SQString::Create(_sharedstate, buf, -1);
}

void SQVM::Raise_Error(const SQObjectPtr &desc)
{
	_lasterror = desc;
}

// The result may be a new string that nobody holds yet; callers put it into an SQObjectPtr at
// once.
SQString *SQVM::PrintObjVal(const SQObjectPtr &o)
{
	char buf[64];
	switch (sqtype(o)) {
	case OT_STRING: return _string(o);
	case OT_INTEGER:
		std::snprintf(buf, sizeof(buf), "%lld", _integer(o));
		return SQString::Create(_sharedstate, buf);
	case OT_FLOAT:
		std::snprintf(buf, sizeof(buf), "%.14g", double(_float(o)));
		return SQString::Create(_sharedstate, buf);
	default: return SQString::Create(_sharedstate, GetTypeName(o));
	}
}

void SQVM::Raise_IdxError(const SQObjectPtr &o)
{
	SQObjectPtr oval(PrintObjVal(o));
	Raise_Error("the index '%.50s' does not exist", _stringval(oval));
}

void SQVM::Raise_CompareError(const SQObject &o1, const SQObject &o2)
{
	SQObjectPtr oval1(PrintObjVal(o1)), oval2(PrintObjVal(o2));
	Raise_Error("comparison between '%.50s' and '%.50s'", _stringval(oval1), _stringval(oval2));
}

// Each set bit among the low 16 of the mask is one accepted type: a mask of 6 lists the types of
// bits 2 and 4, joined by '|'. Parameter 0 is `this`, so the first written argument is 1.
void SQVM::Raise_ParamTypeError(SQInteger nparam, SQInteger typemask, SQInteger type)
{
	std::string exptypes;
	bool first = true;
	for (SQInteger i = 0; i < 16; i++) {
		const SQInteger mask = SQInteger(1) << i;
		if (typemask & mask) {
			if (!first) {
				exptypes += "|";
			}
			first = false;
			exptypes += IdType2Name(SQObjectType(mask));
		}
	}
	Raise_Error("parameter %d has an invalid type '%s' ; expected: '%s'", int(nparam),
		IdType2Name(SQObjectType(type)), exptypes.c_str());
}

void SQVM::CallErrorHandler(SQObjectPtr &error)
{
	if (sqtype(_errorhandler) != OT_NULL) {
		// The report of a script that met the memory limit or nested too deeply still needs its frame.
		if (_callsstacksize == _alloccallsstacksize) {
			GrowCallStack(false);
		}
		if (_top + 2 + (MIN_STACK_OVERHEAD << 1) > SQInteger(_stack.size())) {
			GrowStack(_top + 2 + MIN_STACK_OVERHEAD, false);
		}
		SQObjectPtr out;
		// Held in locals because the handler may install another handler or raise an error of its
		// own while it runs.
		SQObjectPtr handler = _errorhandler;
		SQObjectPtr err = error;
		Push(_roottable);
		Push(err);
		// The base is the pushed root table, which becomes `this`; the error is the one argument.
		// The result of the call is ignored.
		Call(handler, 2, _top - 2, out, SQFalse, false);
		Pop(2);
	}
}

void SQVM::CallDebugHook(SQInteger type, SQInteger forcedline)
{
	// Off while the hook runs, or the hook's own calls would be reported to it without end.
	SetDebugHook(false);
	// Null in the frame of a native function: a native hook then gets null names, and a script
	// hook is not called.
	SQFunctionProto *func = sqtype(ci->_closure) == OT_CLOSURE ? _closure(ci->_closure)->_function : nullptr;
	if (_debughook_native) {
		const SQChar *src = func && sqtype(func->_sourcename) == OT_STRING ? _stringval(func->_sourcename) : nullptr;
		const SQChar *fname = func && sqtype(func->_name) == OT_STRING ? _stringval(func->_name) : nullptr;
		const SQInteger line = forcedline ? forcedline : (func ? func->GetLine(ci->_ip) : 0);
		_debughook_native(this, type, src, line, fname);
	} else if (func) {
		// A local that hides the VM's own temp_reg, so the hook's result does not overwrite that
		// register.
		SQObjectPtr temp_reg;
		// The root table as `this`, then type, source name, line and function name.
		const SQInteger nparams = 5;
		SQObjectPtr hook = _debughook_closure;
		Push(_roottable);
		Push(type);
		Push(func->_sourcename);
		Push(forcedline ? forcedline : func->GetLine(ci->_ip));
		Push(func->_name);
		Call(hook, nparams, _top - nparams, temp_reg, SQFalse, false);
		Pop(nparams);
	}
	SetDebugHook(true);
}

// Frames and calls.

bool SQVM::GrowStack(SQInteger newtop, bool checked)
{
	const SQInteger size = SQInteger(_stack.size());
	const SQInteger needed = newtop + (MIN_STACK_OVERHEAD << 2);
	// Half as much again each time: deep recursion would otherwise copy the whole stack every few calls. Near the
	// memory limit what is left, so that the frames after do not copy it for each call either.
	SQInteger grown = std::max(needed, size + size / 2);
	if (checked) {
		const SQInteger room =
		    (_sharedstate->_memory_limit - _sharedstate->_memory->bytes) / SQInteger(sizeof(SQObjectPtr));
		// With 1000 slots and room for 200 more, the wanted 1500 is cut to 1200. What the frame
		// needs is never cut, so CanAllocate below may still refuse it.
		grown = std::max(needed, std::min(grown, size + room));
		if (!CanAllocate((grown - size) * SQInteger(sizeof(SQObjectPtr)))) {
			return false;
		}
	}
	_stack.resize(SQUnsignedInteger(grown));
	RelocateOuters();
	return true;
}

bool SQVM::GrowCallStack(bool checked)
{
	// Beyond the script calls only native calls nest, at most MAX_NATIVE_CALLS of them.
	SQInteger newsize = _alloccallsstacksize * 2;
	if (_alloccallsstacksize >= MAX_SCRIPT_CALLS) {
		newsize = std::max(_alloccallsstacksize + 1, SQInteger(MAX_SCRIPT_CALLS + MAX_NATIVE_CALLS + 1));
	}
	if (checked && !CanAllocate((newsize - _alloccallsstacksize) * SQInteger(sizeof(CallInfo)))) {
		return false;
	}
	_callstackdata.resize(SQUnsignedInteger(newsize));
	_callsstack = &_callstackdata[0];
	_alloccallsstacksize = newsize;
	// The resize may have moved the frames, so ci is found again by its index; no other CallInfo
	// pointer may be kept across this call.
	ci = _callsstacksize ? &_callsstack[_callsstacksize - 1] : nullptr;
	UpdateFastCallFrames();
	return true;
}

bool SQVM::CanNestScriptCall()
{
	if (_callsstacksize < MAX_SCRIPT_CALLS) {
		return true;
	}
	Raise_Error("stack overflow: more than %d nested calls", MAX_SCRIPT_CALLS);
	return false;
}

void SQVM::ShrinkStacks()
{
	// Live frames and a suspended VM still need their slots, so stacks shrink only when neither is
	// there.
	if (_callsstacksize != 0 || _suspended) {
		return;
	}
	// Stacks of ordinary scripts stay as they are.
	const SQInteger kept_slots = 4096, kept_frames = 256;
	const SQInteger keep = std::max({_initial_stack, _top + (MIN_STACK_OVERHEAD << 2), kept_slots});
	// Cutting only above twice the kept size avoids shrinking and growing in turn: with 4096 kept,
	// 8192 slots stay and 8193 are cut to 4096.
	if (SQInteger(_stack.size()) > 2 * keep) {
		_stack.truncate(SQUnsignedInteger(keep));
		RelocateOuters();
	}
	if (_alloccallsstacksize > kept_frames) {
		_alloccallsstacksize = kept_frames;
		_callstackdata.truncate(SQUnsignedInteger(_alloccallsstacksize));
		_callsstack = &_callstackdata[0];
		UpdateFastCallFrames();
	}
}

bool SQVM::EnterFrame(SQInteger newbase, SQInteger newtop, bool tailcall)
{
	// Growing comes first: a frame the limit refuses is never entered.
	if (newtop + MIN_STACK_OVERHEAD > SQInteger(_stack.size()) && !_nmetamethodscall && !GrowStack(newtop, true)) {
		return false;
	}
	if (!tailcall) {
		if (_callsstacksize == _alloccallsstacksize && !GrowCallStack(true)) {
			return false;
		}
		ci = &_callsstack[_callsstacksize++];
		// Stored as distances, which stay right when the stack moves. From base 10 and top 20 to a
		// new base of 17, these are 7 and 10; LeaveFrame gets back 17 - 7 = 10 and 10 + 10 = 20.
		ci->_prevstkbase = SQInt32(newbase - _stackbase);
		ci->_prevtop = SQInt32(_top - _stackbase);
		ci->_etraps = 0;
		ci->_ncalls = 1;
		ci->_generator = nullptr;
		ci->_root = SQFalse;
	} else {
		// A tail call reuses the frame; the count lets Return report each of the calls to the
		// debug hook.
		ci->_ncalls++;
	}
	_stackbase = newbase;
	_top = newtop;
	// Only reached inside a metamethod, since GrowStack otherwise made enough room. Unlike the
	// refusals above, this one leaves the frame entered.
	if (newtop + MIN_STACK_OVERHEAD > SQInteger(_stack.size())) {
		// The error path leaves the frame and clears the slots up to its top: only those the stack has.
		_top = std::min(newtop, SQInteger(_stack.size()) - 1);
		Raise_Error("stack overflow, cannot resize stack while in  a metamethod");
		return false;
	}
	return true;
}

void SQVM::LeaveFrame()
{
	const SQInteger last_top = _top;
	const SQInteger last_stackbase = _stackbase;
	const SQInteger css = --_callsstacksize;
	ci->_closure.Null();
	// Taken out of the frame now but released last, because letting go of the generator may free
	// other objects, and by then the caller's frame is in place.
	SQGenerator *gen = ci->_generator;
	ci->_generator = nullptr;
	ci->_etraps = 0;
	ci->_root = SQFalse;
	ci->_ncalls = 1;
	_stackbase -= ci->_prevstkbase;
	_top = _stackbase + ci->_prevtop;
	ci = css ? &_callsstack[css - 1] : nullptr;
	// Outers must copy their values before the loop below clears the slots.
	if (_openouters) {
		CloseOuters(&_stack._vals[last_stackbase]);
	}
	// Only objects need letting go; other values above the top are never read before written.
	for (SQInteger i = last_top; i >= _top; i--) {
		if (ISREFCOUNTED(sqtype(_stack._vals[i]))) {
			_stack._vals[i].Null();
		}
	}
	__ObjRelease(gen);
}

bool SQVM::StartCall(SQClosure *closure, SQInteger target, SQInteger args, SQInteger stackbase, bool tailcall)
{
	SQFunctionProto *func = closure->_function;
	func->Prepare();
	const SQInteger paramssize = func->_nparameters;
	const SQInteger newtop = stackbase + func->_stacksize;
	SQInteger nargs = args;
	if (func->_varparams) {
		// The last parameter collects the extra arguments. With 3 parameters and 5 arguments, 2
		// are fixed, and slots 2 to 4 move into an array that is stored in slot 2. With no extra
		// ones the array is empty.
		const SQInteger fixed = paramssize - 1;
		if (nargs < fixed) {
			Raise_Error("wrong number of parameters: %d provided (instead %d) in call to %s:%s", int(nargs), int(fixed),
				sqtype(func->_sourcename) == OT_STRING ? _stringval(func->_sourcename) : "(null)",
				sqtype(func->_name) == OT_STRING ? _stringval(func->_name) : "(null)");
			return false;
		}
		const SQInteger nvargs = nargs - fixed;
		SQArray *arr = SQArray::Create(_sharedstate, nvargs);
		SQObjectPtr arrptr(arr);
		for (SQInteger n = 0; n < nvargs; n++) {
			arr->_values[SQUnsignedInteger(n)] = _stack._vals[stackbase + fixed + n];
			_stack._vals[stackbase + fixed + n].Null();
		}
		_stack._vals[stackbase + fixed] = arrptr;
		// The array exists by now, so this asks whether making it passed the limit.
		if (!CanAllocate(0)) {
			return false;
		}
	} else if (paramssize != nargs) {
		const SQInteger ndef = func->_ndefaultparams;
		const SQInteger diff = paramssize - nargs;
		if (nargs > paramssize || ndef == 0 || ndef < diff) {
			Raise_Error("wrong number of parameters: %d provided (instead %d) in call to %s:%s", int(nargs),
				int(paramssize), sqtype(func->_sourcename) == OT_STRING ? _stringval(func->_sourcename) : "(null)",
				sqtype(func->_name) == OT_STRING ? _stringval(func->_name) : "(null)");
			return false;
		}
		// The default values go above the arguments, where the stack may end.
		if (stackbase + paramssize + MIN_STACK_OVERHEAD > SQInteger(_stack.size())) {
			if (_nmetamethodscall) {
				Raise_Error("stack overflow, cannot resize stack while in  a metamethod");
				return false;
			}
			if (!GrowStack(newtop, true)) {
				return false;
			}
		}
		// The missing parameters take the last defaults. With 5 parameters, 3 defaults and 3
		// arguments, diff is 2, so defaults 1 and 2 go to slots 3 and 4.
		for (SQInteger n = ndef - diff; n < ndef; n++) {
			_stack._vals[stackbase + (nargs++)] = closure->_defaultparams[n];
		}
	}
	// A bound environment replaces whatever `this` the caller passed.
	if (closure->_env) {
		_stack._vals[stackbase] = closure->_env->_obj;
	}
	// A tail call adds no frame, so it is not counted against the nesting limit.
	if ((!tailcall && !CanNestScriptCall()) || !EnterFrame(stackbase, newtop, tailcall)) {
		return false;
	}
	// Only now does ci name the frame of this call: EnterFrame may have moved the frames.
	ci->_closure = closure;
	ci->_literals = func->_literals;
	ci->_ip = func->_code;
	ci->_target = SQInt32(target);
	if (_debughook) {
		CallDebugHook('c');
	}
	// Calling a generator function does not run its body: the new frame is handed to a generator
	// object, which becomes the result of the call.
	if (func->_bgenerator) {
		SQGenerator *gen = SQGenerator::Create(_sharedstate, closure);
		SQObjectPtr genptr(gen);
		if (!gen->Yield(this, func->_stacksize) || !CanAllocate(0)) {
			return false;
		}
		LeaveFrame();
		if (target != -1) {
			// The target counts from the caller's base, which LeaveFrame has just restored.
			_stack._vals[_stackbase + target] = genptr;
		}
	}
	return true;
}

// Hands the result to the caller and leaves the frame; true means this was a root frame, whose
// result goes to retval and not to a stack slot.
bool SQVM::Return(SQInteger _arg0, SQInteger _arg1, SQObjectPtr &retval)
{
	// Read first, because LeaveFrame resets it.
	const SQBool _isroot = ci->_root;
	const SQInteger callerbase = _stackbase - ci->_prevstkbase;
	if (_debughook) {
		for (SQInteger i = 0; i < ci->_ncalls; i++) {
			CallDebugHook('r');
		}
	}
	// Chosen after the hooks, whose calls may move the stack, and filled before LeaveFrame clears
	// the slots of the function.
	SQObjectPtr *dest;
	if (_isroot) {
		dest = &retval;
	} else if (ci->_target == -1) {
		dest = nullptr;
	} else {
		dest = &_stack._vals[callerbase + ci->_target];
	}
	if (dest) {
		// 0xFF marks a return without a value, which gives null.
		if (_arg0 != 0xFF) {
			*dest = _stack._vals[_stackbase + _arg1];
		} else {
			dest->Null();
		}
	}
	LeaveFrame();
	return _isroot;
}

bool SQVM::CallNative(SQNativeClosure *nclosure, SQInteger nargs, SQInteger newbase, SQObjectPtr &retval, bool &suspend)
{
	const SQInteger nparamscheck = nclosure->_nparamscheck;
	const SQInteger newtop = newbase + nargs + nclosure->_noutervalues;
	// This count is kept in the shared state, so the nested native calls of all its threads add up
	// to one depth.
	if (_sharedstate->_nnativecalls + 1 > MAX_NATIVE_CALLS) {
		Raise_Error("Native stack overflow");
		return false;
	}
	// A positive count must match exactly, a negative one is a minimum and 0 checks nothing: 3
	// takes exactly 3 arguments, -3 takes 3 or more. The count includes `this`.
	if (nparamscheck && ((nparamscheck > 0 && nparamscheck != nargs) || (nparamscheck < 0 && nargs < (-nparamscheck)))) {
		Raise_Error("wrong number of parameters: %d provided (instead %d) in call to %s", int(nargs), int(nparamscheck),
			sqtype(nclosure->_name) == OT_STRING ? _stringval(nclosure->_name) : "(null)");
		return false;
	}
	// The environment is `this` before the checks: a native must never see one its mask refuses.
	if (nclosure->_env) {
		if (sqtype(nclosure->_env->_obj) == OT_NULL) {
			Raise_Error("invalid environment");
			return false;
		}
		_stack._vals[newbase] = nclosure->_env->_obj;
	}
	const SQInteger tcs = SQInteger(nclosure->_typecheck.size());
	if (tcs) {
		// Arguments beyond the listed masks are not checked, and a mask of -1 takes any type.
		for (SQInteger i = 0; i < nargs && i < tcs; i++) {
			const SQInteger mask = nclosure->_typecheck[SQUnsignedInteger(i)];
			if (mask != -1 && !(mask & _RAW_TYPE(sqtype(_stack._vals[newbase + i])))) {
				Raise_ParamTypeError(i, mask, _RAW_TYPE(sqtype(_stack._vals[newbase + i])));
				return false;
			}
		}
	}
	if (!EnterFrame(newbase, newtop, false)) {
		return false;
	}
	ci->_closure = nclosure;
	ci->_target = -1;
	const SQInteger outers = nclosure->_noutervalues;
	for (SQInteger i = 0; i < outers; i++) {
		// The native function finds its outer values right above its arguments; newtop has counted
		// them in.
		_stack._vals[newbase + nargs + i] = nclosure->_outervalues[i];
	}
	// The VM's own count is what Suspend looks at; the shared one limits the depth. Both must go
	// down again whatever the result.
	_nnativecalls++;
	_sharedstate->_nnativecalls++;
	const SQInteger ret = (nclosure->_function)(this);
	_sharedstate->_nnativecalls--;
	_nnativecalls--;
	suspend = false;
	// Suspending is told apart before the test for errors; it then takes the same way out as a
	// normal return, with the flag set for the caller.
	if (ret == SQ_SUSPEND_RESULT) {
		suspend = true;
	} else if (ret < 0) {
		LeaveFrame();
		Raise_Error(_lasterror);
		return false;
	} else if (_sharedstate->_memory->bytes > _sharedstate->_memory_limit) {
		// What a native builds is checked when it is done: it cannot be much more than what the scripts held.
		LeaveFrame();
		CanAllocate(0);
		return false;
	}
	if (ret) {
		// Copied before LeaveFrame, which clears the slot.
		retval = _stack._vals[_top - 1];
	} else {
		retval.Null();
	}
	LeaveFrame();
	return true;
}

bool SQVM::Call(SQObjectPtr &closure, SQInteger nparams, SQInteger stackbase, SQObjectPtr &outres, SQBool raiseerror,
	bool may_suspend)
{
	const sq_memory_charge_t charge(_sharedstate->_memory);
	switch (sqtype(closure)) {
	case OT_CLOSURE: return Execute(closure, nparams, stackbase, outres, raiseerror, EXEC_CALL, may_suspend);
	case OT_NATIVECLOSURE: {
		bool suspend;
		return CallNative(_nativeclosure(closure), nparams, stackbase, outres, suspend);
	}
	case OT_CLASS: {
		SQObjectPtr constr;
		SQObjectPtr temp;
		CreateClassInstance(_class(closure), outres, constr);
		const SQObjectType ctype = sqtype(constr);
		if (ctype == OT_NATIVECLOSURE || ctype == OT_CLOSURE) {
			// The constructor gets the new instance as `this`. Its own result goes to temp and is
			// dropped, since outres already holds the instance.
			_stack._vals[stackbase] = outres;
			return Call(constr, nparams, stackbase, temp, raiseerror, false);
		}
		return true;
	}
	default: return false;
	}
}

// The caller has pushed the arguments; they are popped here whether the call succeeds or not.
// While the count is above zero, the stack is not grown.
bool SQVM::CallMetaMethod(SQObjectPtr &closure, SQMetaMethod, SQInteger nparams, SQObjectPtr &outres)
{
	_nmetamethodscall++;
	const bool ok = Call(closure, nparams, _top - nparams, outres, SQFalse, false);
	_nmetamethodscall--;
	Pop(nparams);
	return ok;
}

// One operation is charged for every full 256 fields: 1000 fields cost 3, and fewer than 256 cost
// none.
bool SQVM::CreateClassInstance(SQClass *theclass, SQObjectPtr &inst, SQObjectPtr &constructor)
{
	// The instance gets a copy of every field: paid as the elements of an array are.
	_ops_remaining -= SQInteger(theclass->_defaultvalues.size()) >> 8;
	inst = theclass->CreateInstance();
	if (!theclass->GetConstructor(constructor)) {
		constructor.Null();
	}
	return true;
}

SQInteger SQVM::Suspend()
{
	if (_suspended) {
		Raise_Error("cannot suspend an already suspended vm");
		return SQ_ERROR;
	}
	// The C++ frame of a native function cannot be put aside and resumed, so suspending is allowed
	// at exactly this depth.
	if (_nnativecalls != 2) {
		Raise_Error("cannot suspend through native calls/metamethods");
		return SQ_ERROR;
	}
	// Nothing is suspended yet: the native function must return this value, which CallNative turns
	// into its suspend flag.
	return SQ_SUSPEND_RESULT;
}

// Outers.

void SQVM::FindOuter(SQObjectPtr &target, SQObjectPtr *stackindex)
{
	SQOuter **pp = &_openouters;
	SQOuter *p;
	// The list is sorted from the highest slot down, so the walk ends at the match or at the place
	// for a new outer. Closures that capture the same slot thus share one outer and see each
	// other's changes.
	while ((p = *pp) != nullptr && p->_valptr >= stackindex) {
		if (p->_valptr == stackindex) {
			target = SQObjectPtr(p);
			return;
		}
		pp = &p->_next;
	}
	SQOuter *otr = SQOuter::Create(_sharedstate, stackindex);
	otr->_next = *pp;
	// The index outlives a move of the stack; RelocateOuters works the pointer out from it.
	otr->_idx = stackindex - _stack._vals;
	// The reference of the open list, which CloseOuters gives back.
	__ObjAddRef(otr);
	*pp = otr;
	target = SQObjectPtr(otr);
}

void SQVM::RelocateOuters()
{
	for (SQOuter *p = _openouters; p; p = p->_next) {
		p->_valptr = _stack._vals + p->_idx;
	}
}

void SQVM::CloseOuters(SQObjectPtr *stackindex)
{
	SQOuter *p;
	// The highest slots come first, so the loop can stop at the first outer below stackindex.
	while ((p = _openouters) != nullptr && p->_valptr >= stackindex) {
		p->_value = *(p->_valptr);
		// The outer now points at its own copy, so code that reads through _valptr works the same
		// for open and closed outers.
		p->_valptr = &p->_value;
		// Unlinked before the release, which may free p.
		_openouters = p->_next;
		__ObjRelease(p);
	}
}
