// Closures of script and host functions, and captured variables (outers).
#pragma once

#include "squirrel/squirrel/sqfuncproto.h"

struct SQClosure : public SQCollectable {
	// Function and root counted; outer and default values null.
	static SQClosure *Create(SQSharedState *ss, SQFunctionProto *func, SQWeakRef *root);
	// Same function, root and environment, copies of the outer and default values; no base.
	SQClosure *Clone();
	// The compiled closure stream: false with the error raised on v.
	bool Save(SQVM *v, SQUserPointer up, SQWRITEFUNC write);
	static bool Load(SQVM *v, SQUserPointer up, SQREADFUNC read, SQObjectPtr &ret);

	void Release() override;
	SQObjectType GetType() override { return OT_CLOSURE; }
	void Mark(SQCollectable **chain) override;
	void Finalize() override;

	SQWeakRef *_env = nullptr;
	SQWeakRef *_root = nullptr;
	SQClass *_base = nullptr;
	SQFunctionProto *_function = nullptr;
	SQObjectPtr *_outervalues = nullptr;   // one per outer value of the prototype
	SQObjectPtr *_defaultparams = nullptr; // one per default parameter

private:
	SQClosure(SQSharedState *ss, SQFunctionProto *func);
	~SQClosure() override;
	SQUnsignedInteger AllocSize() const;
};

// A captured variable: open while it points at a stack slot, closed once it holds its own value.
struct SQOuter : public SQCollectable {
	static SQOuter *Create(SQSharedState *ss, SQObjectPtr *outer);

	void Release() override;
	SQObjectType GetType() override { return OT_OUTER; }
	void Mark(SQCollectable **chain) override;
	void Finalize() override;

	SQObjectPtr *_valptr;      // the stack slot while open, &_value once closed
	SQInteger _idx = 0;        // the stack slot's index while open
	SQObjectPtr _value;        // the value once closed
	SQOuter *_next = nullptr;  // next open outer of the same machine

	SQOuter(SQSharedState *ss, SQObjectPtr *outer);
	~SQOuter() override = default;
};

struct SQNativeClosure : public SQCollectable {
	static SQNativeClosure *Create(SQSharedState *ss, SQFUNCTION func, SQInteger nouters);
	SQNativeClosure *Clone();

	void Release() override;
	SQObjectType GetType() override { return OT_NATIVECLOSURE; }
	void Mark(SQCollectable **chain) override;
	void Finalize() override;

	// Positive: exactly this many arguments; negative: at least its absolute value; 0: no check.
	SQInteger _nparamscheck = 0;
	// One raw-type mask per argument position, -1 for any; empty for no check.
	SQIntVec _typecheck;
	SQObjectPtr *_outervalues = nullptr;
	SQInteger _noutervalues = 0;
	// When set, its target replaces "this" on every call.
	SQWeakRef *_env = nullptr;
	SQFUNCTION _function;
	SQObjectPtr _name;

private:
	SQNativeClosure(SQSharedState *ss, SQFUNCTION func);
	~SQNativeClosure() override;
};
