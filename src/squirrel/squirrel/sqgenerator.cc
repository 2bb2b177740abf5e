/*
 * Moves a function's frame between the machine's stack and the generator's own storage. Yield
 * copies out the slots, the call info and the exception traps, with stack positions made relative
 * to the frame; Resume enters a new frame at the machine's current top and puts them back. _state
 * guards the pair, so that a Yield is accepted only while running and a Resume only while
 * suspended. Mark and Finalize serve the cycle collector.
 */
#include "squirrel/squirrel/sqgenerator.h"

#include "squirrel/squirrel/sqclosure.h"
#include "squirrel/squirrel/sqstate.h"

SQGenerator::SQGenerator(SQSharedState *ss, SQClosure *closure) : SQCollectable(ss)
{
	// _state starts as eRunning, so a Yield has to come before the first Resume.
	_closure = closure;
}

SQGenerator *SQGenerator::Create(SQSharedState *ss, SQClosure *closure)
{
	return sq_new<SQGenerator>(ss, closure);
}

SQGenerator::~SQGenerator() = default;

void SQGenerator::Release()
{
	sq_delete(this);
}

void SQGenerator::Kill()
{
	_state = eDead;
	_stack.resize(0);
	_closure.Null();
	_ci._closure.Null();
}

// Drops the references so that a cycle through this generator comes apart. Unlike Kill it leaves
// _state alone.
void SQGenerator::Finalize()
{
	_stack.resize(0);
	_closure.Null();
	_ci._closure.Null();
}

void SQGenerator::Mark(SQCollectable **chain)
{
	if (_uiRef & MARK_FLAG) {
		return;
	}
	// Flagged before its contents are walked, so a cycle leading back here stops at the test
	// above.
	_uiRef |= MARK_FLAG;
	for (SQUnsignedInteger i = 0; i < _stack.size(); i++) {
		SQSharedState::MarkObject(_stack[i], chain);
	}
	SQSharedState::MarkObject(_closure, chain);
	SQSharedState::MarkObject(_ci._closure, chain);
	RemoveFromChain(&_sharedstate->_gc_chain, this);
	AddToChain(chain, this);
}

bool SQGenerator::Yield(SQVM *v, SQInteger keep)
{
	if (_state == eSuspended) {
		v->Raise_Error("internal vm error, yielding dead generator");
		return false;
	}
	if (_state == eDead) {
		v->Raise_Error("internal vm error, yielding a dead generator");
		return false;
	}
	const SQInteger size = v->_top - v->_stackbase;
	_stack.resize(SQUnsignedInteger(size));
	SQObjectPtr &self = v->_stack[SQUnsignedInteger(v->_stackbase)];
	// Slot 0 is saved as a weak reference, so a suspended generator does not keep that object
	// alive, nor form a cycle with it.
	if (ISREFCOUNTED(sqtype(self))) {
		SQWeakRef *w = _refcounted(self)->GetWeakRef(sqtype(self));
		SQObject o;
		o._type = OT_WEAKREF;
		o._unVal.raw = 0;
		o._unVal.pRefCounted = w;
		_stack[0] = o;
	} else {
		_stack[0] = self;
	}
	// The frame's full size is remembered but only the first keep slots are copied: with size 8
	// and keep 3, slots 0 to 2 are saved and Resume still asks for 8.
	for (SQInteger n = 1; n < keep && n < size; n++) {
		_stack[SQUnsignedInteger(n)] = v->_stack[SQUnsignedInteger(v->_stackbase + n)];
	}
	for (SQInteger j = 0; j < size; j++) {
		v->_stack[SQUnsignedInteger(v->_stackbase + j)].Null();
	}
	_ci = *v->ci;
	_ci._generator = nullptr;
	for (SQInteger i = 0; i < _ci._etraps; i++) {
		_etraps.push_back(v->_etraps.top());
		v->_etraps.pop_back();
		SQExceptionTrap &et = _etraps.back();
		// Positions become offsets from the frame: with a base of 40, a trap at 40 and 52 is saved
		// as 0 and 12, and resuming at 100 makes it 100 and 112. Moving traps top first reverses
		// them, and Resume reverses them back.
		et._stackbase -= v->_stackbase;
		et._stacksize -= v->_stackbase;
	}
	_state = eSuspended;
	return true;
}

bool SQGenerator::Resume(SQVM *v, SQObjectPtr &dest)
{
	if (_state == eDead) {
		v->Raise_Error("resuming dead generator");
		return false;
	}
	if (_state == eRunning) {
		v->Raise_Error("resuming active generator");
		return false;
	}
	const SQInteger size = SQInteger(_stack.size());
	// The result slot is kept as an index into the resumer's frame, worked out before EnterFrame
	// changes _stackbase.
	const SQInteger target = SQInteger(&dest - &v->_stack._vals[v->_stackbase]);
	assert(target >= 0 && target <= 255);
	const SQInteger newbase = v->_top;
	if (!v->CanNestScriptCall() || !v->EnterFrame(v->_top, v->_top + size, false)) {
		return false;
	}
	// The frame counts its generator, which a script may let go of while it runs; LeaveFrame lets go.
	v->ci->_generator = this;
	_uiRef++;
	v->ci->_target = SQInt32(target);
	v->ci->_closure = _ci._closure;
	v->ci->_ip = _ci._ip;
	v->ci->_literals = _ci._literals;
	v->ci->_ncalls = _ci._ncalls;
	v->ci->_etraps = _ci._etraps;
	v->ci->_root = _ci._root;
	for (SQInteger i = 0; i < _ci._etraps; i++) {
		v->_etraps.push_back(_etraps.top());
		_etraps.pop_back();
		SQExceptionTrap &et = v->_etraps.back();
		et._stackbase += newbase;
		et._stacksize += newbase;
	}
	SQObjectPtr &self = _stack[0];
	// If the object died meanwhile, its weak reference holds null and the frame gets null in slot
	// 0.
	v->_stack[SQUnsignedInteger(v->_stackbase)] = sqtype(self) == OT_WEAKREF ? SQObjectPtr(_weakref(self)->_obj) : self;
	for (SQInteger n = 1; n < size; n++) {
		v->_stack[SQUnsignedInteger(v->_stackbase + n)] = _stack[SQUnsignedInteger(n)];
		_stack[SQUnsignedInteger(n)].Null();
	}
	_state = eRunning;
	if (v->_debughook) {
		v->CallDebugHook('c');
	}
	return true;
}
