// A virtual machine: one script thread with its value stack, call frames, error state, suspension
// state and operation budget.
#pragma once

#include <cstdarg>

#include "squirrel/squirrel/sqobject.h"
#include "squirrel/squirrel/sqopcodes.h"

// Free slots every frame is entered with; native functions push into them without checks.
#define MIN_STACK_OVERHEAD 15
#define MAX_NATIVE_CALLS 100
// Nested script calls one machine may hold; a power of two, as the call stack grows by doubling.
#define MAX_SCRIPT_CALLS 32768
#define SQ_SUSPEND_RESULT (-666)

struct SQExceptionTrap {
	SQInteger _stackbase = 0;
	SQInteger _stacksize = 0;
	SQCode *_ip = nullptr;
	SQInteger _extarget = 0;
};

typedef sqvector<SQExceptionTrap> ExceptionsTraps;

struct SQVM : public SQCollectable {
	struct CallInfo {
		SQCode *_ip = nullptr;
		SQObjectPtr *_literals = nullptr;
		SQObjectPtr _closure;
		// _generator, _etraps, _ncalls and _root keep these values in every entry above the innermost
		// frame, so a plain call need not write them. _etraps and _root share one word, which a
		// return tests at once.
		SQGenerator *_generator = nullptr;
		SQInt32 _etraps = 0;
		SQInt32 _root = SQFalse;
		SQInt32 _prevstkbase = 0;
		SQInt32 _prevtop = 0;
		SQInt32 _target = -1;
		SQInt32 _ncalls = 1;
	};

	enum ExecutionType { EXEC_CALL = 0, EXEC_RESUME_GENERATOR = 1, EXEC_RESUME_VM = 2, EXEC_RESUME_THROW_VM = 3 };

	explicit SQVM(SQSharedState *ss);
	~SQVM() override;
	bool Init(SQVM *friendvm, SQInteger stacksize);

	void Release() override;
	SQObjectType GetType() override { return OT_THREAD; }
	void Mark(SQCollectable **chain) override;
	void Finalize() override;

	// Runs script code (see the interpreter loop); false when an error left the run.
	bool Execute(SQObjectPtr &closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr &outres, SQBool raiseerror,
		ExecutionType et, bool may_suspend);
	enum { EXEC_NEXT = 0, EXEC_ERROR = 1, EXEC_LEAVE = 2 };
	int ExecComplex(SQInstruction ins, SQInteger &traps, SQObjectPtr &outres);
	bool Call(SQObjectPtr &closure, SQInteger nparams, SQInteger stackbase, SQObjectPtr &outres, SQBool raiseerror,
		bool may_suspend);
	bool CallNative(SQNativeClosure *nclosure, SQInteger nargs, SQInteger newbase, SQObjectPtr &retval, bool &suspend);
	bool StartCall(SQClosure *closure, SQInteger target, SQInteger nargs, SQInteger stackbase, bool tailcall);
	bool CallMetaMethod(SQObjectPtr &closure, SQMetaMethod mm, SQInteger nparams, SQObjectPtr &outres);
	bool CreateClassInstance(SQClass *theclass, SQObjectPtr &inst, SQObjectPtr &constructor);
	bool Return(SQInteger _arg0, SQInteger _arg1, SQObjectPtr &retval);
	bool EnterFrame(SQInteger newbase, SQInteger newtop, bool tailcall);
	void LeaveFrame();
	SQInteger Suspend();

	// Slot access and object operations.
	bool Get(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest, SQUnsignedInteger getflags,
		SQInteger selfidx);
	SQInteger FallBackGet(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest);
	// The "_get" and "_set" handlers of the object's delegate, as a fallback result.
	SQInteger MetaGet(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest);
	SQInteger MetaSet(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val);
	bool InvokeDefaultDelegate(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &dest);
	bool Set(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val, SQInteger selfidx);
	SQInteger FallBackSet(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val);
	bool NewSlot(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val, bool bstatic);
	bool NewSlotA(const SQObjectPtr &self, const SQObjectPtr &key, const SQObjectPtr &val, const SQObjectPtr &attrs,
		bool bstatic, bool raw);
	bool DeleteSlot(const SQObjectPtr &self, const SQObjectPtr &key, SQObjectPtr &res);
	bool Clone(const SQObjectPtr &self, SQObjectPtr &target);
	bool DerefInc(SQInteger op, SQObjectPtr &target, SQObjectPtr &self, SQObjectPtr &key, SQObjectPtr &incr,
		bool postfix, SQInteger arg0);
	bool PLOCAL_INC(SQInteger op, SQObjectPtr &target, SQObjectPtr &a, SQObjectPtr &incr);
	bool CLASS_OP(SQObjectPtr &target, SQInteger baseclass, SQInteger attrs);
	bool CLOSURE_OP(SQObjectPtr &target, SQFunctionProto *func);
	bool FOREACH_OP(SQObjectPtr &o1, SQObjectPtr &o2, SQObjectPtr &o3, SQObjectPtr &o4, SQInteger arg_2, int exitpos,
		int &jump);

	// Operators.
	bool ARITH_OP(SQUnsignedInteger op, SQObjectPtr &trg, const SQObjectPtr &o1, const SQObjectPtr &o2);
	bool BW_OP(SQUnsignedInteger op, SQObjectPtr &trg, const SQObjectPtr &o1, const SQObjectPtr &o2);
	bool NEG_OP(SQObjectPtr &trg, const SQObjectPtr &o1);
	bool ObjCmp(const SQObjectPtr &o1, const SQObjectPtr &o2, SQInteger &result);
	bool CMP_OP(CmpOP op, const SQObjectPtr &o1, const SQObjectPtr &o2, SQObjectPtr &res);
	bool IsEqual(const SQObjectPtr &o1, const SQObjectPtr &o2, bool &res);
	static bool IsFalse(const SQObject &o) { return SQ_IsFalse(o); }
	bool StringCat(const SQObjectPtr &str, const SQObjectPtr &obj, SQObjectPtr &dest);
	bool ArithMetaMethod(SQInteger op, const SQObjectPtr &o1, const SQObjectPtr &o2, SQObjectPtr &dest);
	bool ToString(const SQObjectPtr &o, SQObjectPtr &res);
	bool TypeOf(const SQObjectPtr &obj1, SQObjectPtr &dest);
	SQString *PrintObjVal(const SQObjectPtr &o);

	// Errors and debugging.
	void Raise_Error(const SQChar *s, ...);
	void Raise_Error_vl(const SQChar *s, va_list vl);
	void Raise_Error(const SQObjectPtr &desc);
	void Raise_IdxError(const SQObjectPtr &o);
	void Raise_CompareError(const SQObject &o1, const SQObject &o2);
	void Raise_ParamTypeError(SQInteger nparam, SQInteger typemask, SQInteger type);
	// False with the error raised when size more bytes would take the engine past the memory limit.
	bool CanAllocate(SQInteger size);
	void CallErrorHandler(SQObjectPtr &e);
	void CallDebugHook(SQInteger type, SQInteger forcedline = 0);

	// Outers.
	void FindOuter(SQObjectPtr &target, SQObjectPtr *stackindex);
	void RelocateOuters();
	void CloseOuters(SQObjectPtr *stackindex);

	// Stack.
	void Push(const SQObjectPtr &o) { _stack._vals[_top++] = o; }
	void PushNull() { _stack._vals[_top++].Null(); }
	void Pop() { _stack._vals[--_top].Null(); }
	void Pop(SQInteger n)
	{
		for (SQInteger i = 0; i < n; i++) {
			_stack._vals[--_top].Null();
		}
	}
	void Remove(SQInteger n);
	SQObjectPtr &PopGet() { return _stack._vals[--_top]; }
	SQObjectPtr &Top() { return _stack._vals[_top - 1]; }
	SQObjectPtr &GetUp(SQInteger n) { return _stack._vals[_top + n]; }
	SQObjectPtr &GetAt(SQInteger n) { return _stack._vals[n]; }
	// Grows the stack to at least size slots; false inside a metamethod.
	bool EnsureStack(SQInteger size);
	// Room for a frame up to newtop: false with the error raised when growing would pass the memory limit, unless
	// unchecked.
	bool GrowStack(SQInteger newtop, bool checked);
	// Room for one more frame; false with the error raised as GrowStack.
	bool GrowCallStack(bool checked);
	// False with the error raised when one more script call would nest too deeply.
	bool CanNestScriptCall();
	// After the outermost call: gives back what a deep recursion left of the stacks.
	void ShrinkStacks();
	void SetDebugHook(bool on)
	{
		_debughook = on;
		UpdateFastCallFrames();
	}
	// Past MAX_SCRIPT_CALLS frames a call takes the slow path, which refuses it.
	void UpdateFastCallFrames()
	{
		_fastcall_frames =
		    _debughook ? 0 : (_alloccallsstacksize < MAX_SCRIPT_CALLS ? _alloccallsstacksize : MAX_SCRIPT_CALLS);
	}

	SQObjectPtrVec _stack;
	// What the stack was opened with, and what it shrinks back to.
	SQInteger _initial_stack = 0;
	SQInteger _top = 0;
	SQInteger _stackbase = 0;
	SQOuter *_openouters = nullptr;
	SQObjectPtr _roottable;
	SQObjectPtr _lasterror;
	SQObjectPtr _errorhandler;
	bool _debughook = false;
	SQDEBUGHOOK _debughook_native = nullptr;
	SQObjectPtr _debughook_closure;
	SQObjectPtr temp_reg;

	CallInfo *_callsstack = nullptr;
	SQInteger _callsstacksize = 0;
	SQInteger _alloccallsstacksize = 0;
	// Frames a call set up inside the interpreter loop may take: none while a debug hook is set.
	SQInteger _fastcall_frames = 0;
	sqvector<CallInfo> _callstackdata;

	ExceptionsTraps _etraps;
	CallInfo *ci = nullptr;
	SQUserPointer _foreignptr = nullptr;
	SQInteger _nnativecalls = 0;
	SQInteger _nmetamethodscall = 0;
	SQRELEASEHOOK _releasehook = nullptr;
	SQBool _suspended = SQFalse;
	SQBool _suspended_root = SQFalse;
	SQInteger _suspended_target = -1;
	SQInteger _suspended_traps = -1;

	// Instructions executed so far: every instruction lowers _ops_remaining by one, so the total is
	// kept as the difference to _ops_base, which rises with every allowance added.
	SQInteger OpsTotal() const { return _ops_base - _ops_remaining; }
	void AddOps(SQInteger n)
	{
		_ops_remaining += n;
		_ops_base += n;
	}

	SQInteger _ops_remaining = 0;
	SQInteger _ops_grace = 500;
	SQInteger _ops_base = 0;
	bool _ops_strict = true;
};

// The public interface reaches the parts of a machine through these.
#define sq_vm_ss(_vm_) (_vm_)->_sharedstate
