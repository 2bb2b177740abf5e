// The interpreter loop.
#include <cstdint>
#include <cstring>

#include "squirrel/squirrel/sqarray.h"
#include "squirrel/squirrel/sqclass.h"
#include "squirrel/squirrel/sqclosure.h"
#include "squirrel/squirrel/sqfuncproto.h"
#include "squirrel/squirrel/sqgenerator.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqstring.h"
#include "squirrel/squirrel/sqtable.h"
#include "squirrel/squirrel/sqvm.h"

const void *const *sq_exec_labels = nullptr;

namespace {

struct native_depth_guard_t {
	explicit native_depth_guard_t(SQInteger *n) : n_(n) { (*n_)++; }
	~native_depth_guard_t() { (*n_)--; }
	native_depth_guard_t(const native_depth_guard_t &) = delete;
	native_depth_guard_t &operator=(const native_depth_guard_t &) = delete;
	SQInteger *n_;
};

inline void set_int(SQObjectPtr &t, SQInteger v)
{
	if (ISREFCOUNTED(sqtype(t))) {
		t = v;
	} else {
		t._type = OT_INTEGER;
		t._unVal.nInteger = v;
	}
}

inline void set_float(SQObjectPtr &t, SQFloat v)
{
	if (ISREFCOUNTED(sqtype(t))) {
		t = v;
	} else {
		t._type = OT_FLOAT;
		t._unVal.raw = 0;
		t._unVal.fFloat = v;
	}
}

inline void set_bool(SQObjectPtr &t, bool v)
{
	if (ISREFCOUNTED(sqtype(t))) {
		t = v;
	} else {
		t._type = OT_BOOL;
		t._unVal.nInteger = v ? 1 : 0;
	}
}

// An assignment over a slot holding no object: count the new value up and copy it, no call.
inline void copy_obj(SQObjectPtr &t, const SQObjectPtr &s)
{
	if (ISREFCOUNTED(sqtype(t))) {
		t = s;
		return;
	}
	if (ISREFCOUNTED(sqtype(s))) {
		s._unVal.pRefCounted->_uiRef++;
	}
	t._type = s._type;
	t._unVal = s._unVal;
}

inline void swap_obj(SQObjectPtr &a, SQObjectPtr &b)
{
	const SQObjectType t = a._type;
	const SQObjectValue v = a._unVal;
	a._type = b._type;
	a._unVal = b._unVal;
	b._type = t;
	b._unVal = v;
}

// A slot found directly in a table or an instance (or its class) needs no delegation.
inline bool direct_get(const SQObjectPtr &o, const SQObjectPtr &key, SQObjectPtr &val)
{
	if (sqtype(o) == OT_TABLE) {
		SQTable *t = _table(o);
		if (sqtype(key) == OT_STRING) {
			// Strings are interned: the node is found by its stored hash and the address.
			SQTable::_HashNode *n = &t->_nodes[_string(key)->_hash & SQHash(t->_numofnodes - 1)];
			do {
				if (sqtype(n->key) == OT_STRING && _rawval(n->key) == _rawval(key)) {
					if (sqtype(n->val) == OT_WEAKREF) {
						break;
					}
					copy_obj(val, n->val);
					return true;
				}
			} while ((n = n->next));
			if (!n) {
				return false;
			}
		}
		return t->Get(key, val);
	}
	return sqtype(o) == OT_INSTANCE && _instance(o)->Get(key, val);
}

// Bytes from a function's instructions to its prepared handlers.
inline SQInteger xcode_offset(const SQFunctionProto *f)
{
	return f->_ninstructions * SQInteger(sizeof(SQInstruction));
}

inline SQFloat float_bits(SQInt32 w)
{
	SQFloat f;
	std::memcpy(&f, &w, sizeof(f));
	return f;
}

} // namespace

#define STK(a) _stack._vals[_stackbase + (a)]
#define TARGET STK(arg0)
#define _GUARD(exp) \
	{ \
		if (!(exp)) { \
			goto exception_trap; \
		} \
	}

// Each handler keeps its own jump to the next one, which branch prediction needs.
__attribute__((optimize("no-crossjumping", "no-gcse"))) bool SQVM::Execute(SQObjectPtr &closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr &outres, SQBool raiseerror,
	ExecutionType et, bool may_suspend)
{
	if (_nnativecalls + 1 > MAX_NATIVE_CALLS) {
		Raise_Error("Native stack overflow");
		return false;
	}
	native_depth_guard_t depth(&_nnativecalls);
	static const void *labels[256];
	static bool labels_ready = false;
	if (!labels_ready) {
		for (const void *&l : labels) {
			l = &&L_COMPLEX;
		}
		labels[SQOP_LOADCONST] = &&L_LOADCONST;
		labels[SQOP_LOADINT] = &&L_LOADINT;
		labels[SQOP_LOADFLOAT] = &&L_LOADFLOAT;
		labels[SQOP_LOADCONST2] = &&L_LOADCONST2;
		labels[SQOP_MOVE] = &&L_MOVE;
		labels[SQOP_MOVE2] = &&L_MOVE2;
		labels[SQOP_LOADBOOL] = &&L_LOADBOOL;
		labels[SQOP_JUMP] = &&L_JUMP;
		labels[SQOP_JUMPIFFALSE] = &&L_JUMPIFFALSE;
		labels[SQOP_EQUAL] = &&L_EQUAL;
		labels[SQOP_NOTEQUAL] = &&L_EQUAL;
		labels[SQOP_ADD] = &&L_ADD;
		labels[SQOP_SUB] = &&L_SUB;
		labels[SQOP_MUL] = &&L_MUL;
		labels[SQOP_MOD] = &&L_MOD;
		labels[SQOP_DIV] = &&L_DIV;
		labels[SQOP_CMPJUMP] = &&L_CMPJUMP;
		labels[SQOP_INCLOCAL] = &&L_INCLOCAL;
		labels[SQOP_POSTINCLOCAL] = &&L_POSTINCLOCAL;
		labels[SQOP_LOADOUTER] = &&L_LOADOUTER;
		labels[SQOP_PREPMETHODK] = &&L_PREPMETHODK;
		labels[SQOP_GETFIELDK] = &&L_GETFIELDK;
		labels[SQOP_GETFIELD] = &&L_GETFIELD;
		labels[SQOP_SETFIELD] = &&L_SETFIELD;
		labels[SQOP_CALL] = &&L_CALL;
		labels[SQOP_COMPARE] = &&L_COMPARE;
		labels[SQOP_RETURN] = &&L_RETURN;
		labels[SQXOP_LOADINT_CMPJUMP] = &&L_X_LOADINT_CMPJUMP;
		labels[SQXOP_LOADINT_ADD] = &&L_X_LOADINT_ADD;
		labels[SQXOP_LOADINT_SUB] = &&L_X_LOADINT_SUB;
		labels[SQXOP_LOADINT_MUL] = &&L_X_LOADINT_MUL;
		labels[SQXOP_LOADINT_MOD] = &&L_X_LOADINT_MOD;
		labels[SQXOP_LOADINT_DIV] = &&L_X_LOADINT_DIV;
		labels[SQXOP_POSTINC_JUMP_K] = &&L_X_POSTINC_JUMP_K;
		labels[SQXOP_POSTINC_JUMP_L] = &&L_X_POSTINC_JUMP_L;
		labels[SQXOP_INC_JUMP_K] = &&L_X_INC_JUMP_K;
		labels[SQXOP_INC_JUMP_L] = &&L_X_INC_JUMP_L;
		labels[SQXOP_MOVE_JUMP] = &&L_X_MOVE_JUMP;
		labels[SQXOP_ADD_RETURN] = &&L_X_ADD_RETURN;
		labels[SQXOP_LOADINT_ADD_CALL] = &&L_X_LOADINT_ADD_CALL;
		labels[SQXOP_LOADINT_SUB_CALL] = &&L_X_LOADINT_SUB_CALL;
		labels[SQXOP_PREPMETHODK_S] = &&L_X_PREPMETHODK_S;
		labels[SQXOP_LOADINT_CMPJUMP_LT] = &&L_X_LOADINT_CMPJUMP_LT;
		labels[SQXOP_POSTINC_JUMP_K_LT] = &&L_X_POSTINC_JUMP_K_LT;
		labels[SQXOP_POSTINC_JUMP_L_LT] = &&L_X_POSTINC_JUMP_L_LT;
		labels[SQXOP_INC_JUMP_K_LT] = &&L_X_INC_JUMP_K_LT;
		labels[SQXOP_INC_JUMP_L_LT] = &&L_X_INC_JUMP_L_LT;
		sq_exec_labels = labels;
		labels_ready = true;
	}
	SQInteger traps = 0;
	const SQInstruction *cur = nullptr;
	const SQInteger frames_before = _callsstacksize;

	switch (et) {
	case EXEC_CALL: {
		// A plain script function with exactly its parameters: its frame set up here.
		if (sqtype(closure) == OT_CLOSURE && !_debughook) {
			SQClosure *clo = _closure(closure);
			SQFunctionProto *f = clo->_function;
			const SQInteger newtop = stackbase + f->_stacksize;
			f->Prepare();
			if (f->_callparams == nargs && !clo->_env &&
				newtop + MIN_STACK_OVERHEAD <= SQInteger(_stack.size()) && _callsstacksize < _alloccallsstacksize) {
				CallInfo *nci = &_callsstack[_callsstacksize++];
				nci->_prevstkbase = SQInt32(stackbase - _stackbase);
				nci->_prevtop = SQInt32(_top - _stackbase);
				nci->_etraps = 0;
				nci->_ncalls = 1;
				nci->_generator = nullptr;
				nci->_root = SQTrue;
				nci->_closure = closure;
				nci->_literals = f->_literals;
				nci->_ip = f->_instructions;
				nci->_target = SQInt32(stackbase - _stackbase);
				ci = nci;
				_stackbase = stackbase;
				_top = newtop;
				break;
			}
		}
		temp_reg = closure;
		if (!StartCall(_closure(temp_reg), stackbase - _stackbase, nargs, stackbase, false)) {
			if (_callsstacksize > frames_before) {
				LeaveFrame();
			}
			if (ci == nullptr) {
				CallErrorHandler(_lasterror);
			}
			return false;
		}
		if (_callsstacksize == frames_before) {
			outres = _stack._vals[stackbase];
			return true;
		}
		ci->_root = SQTrue;
		break;
	}
	case EXEC_RESUME_GENERATOR:
		if (!_generator(closure)->Resume(this, _stack._vals[_top - 1])) {
			return false;
		}
		ci->_root = SQTrue;
		traps += ci->_etraps;
		break;
	case EXEC_RESUME_VM:
	case EXEC_RESUME_THROW_VM:
		traps = _suspended_traps;
		ci->_root = _suspended_root;
		_suspended = SQFalse;
		if (et == EXEC_RESUME_THROW_VM) {
			goto exception_trap;
		}
		break;
	}

	// The instruction pointer, the budget and the frame's slots live in locals while simple
	// instructions run; everything else writes them back first and reads them again after.
	// Dispatch reads the handler of the function's prepared code, xoff bytes after the running
	// instruction.
	SQInstruction *ip;
	SQInteger ops;
	SQObjectPtr *stk;
	SQObjectPtr *literals;
	SQInteger xoff;
#define SYNC_OUT() \
	{ \
		ci->_ip = ip; \
		ci->_xoff = SQInt32(xoff); \
		_ops_remaining = ops; \
	}
#define SYNC_IN() \
	{ \
		ip = ci->_ip; \
		ops = _ops_remaining; \
		stk = _stack._vals + _stackbase; \
		literals = ci->_literals; \
		SQFunctionProto *sync_f = _closure(ci->_closure)->_function; \
		sync_f->Prepare(); \
		xoff = xcode_offset(sync_f); \
	}

	// Budget accounting and the jump to the next instruction's handler.
#define XHANDLER(ins) (*reinterpret_cast<const void *const *>(reinterpret_cast<const char *>(ins) + xoff))
#define DISPATCH() \
	{ \
		if (__builtin_expect(--ops < 0, 0)) { \
			goto L_BUDGET; \
		} \
		cur = ip++; \
		goto *XHANDLER(cur); \
	}
	// A fused handler of n instructions: the first is paid for by its dispatch, the others here;
	// without budget for them all the first runs alone.
#define FUSED(n, FIRST) \
	if (ops < (n) - 1) { \
		goto FIRST; \
	}
	// Loops and tests mostly ask "less than": that one without the switch.
#define INT_COMPARE(res, a, b, code) \
	if ((code) == CMPOP_LT) { \
		res = (a) < (b); \
	} else { \
		switch (code) { \
		case CMPOP_GT: res = (a) > (b); break; \
		case CMPOP_GE: res = (a) >= (b); break; \
		default: res = (a) <= (b); break; \
		} \
	}

exec:
	SYNC_IN();
	DISPATCH();
L_BUDGET: {
	const SQInteger r = ops + 1;
	SYNC_OUT();
	if (may_suspend && !_ops_strict) {
		_suspended = SQTrue;
		_suspended_root = ci->_root;
		_suspended_traps = traps;
		_suspended_target = -1;
		return true;
	}
	if (may_suspend || _ops_strict || _ops_grace + (r - 1) < 0) {
		Raise_Error("script took too long: remain = %d grac = %d", int(r - 1), int(_ops_grace));
		goto exception_trap;
	}
	cur = ip++;
	goto *XHANDLER(cur);
}
L_LOADCONST:
	copy_obj(stk[cur->A], literals[cur->W]);
	DISPATCH();
L_LOADINT:
	set_int(stk[cur->A], cur->W);
	DISPATCH();
L_LOADFLOAT:
	set_float(stk[cur->A], float_bits(cur->W));
	DISPATCH();
L_LOADCONST2:
	stk[cur->A] = literals[cur->W];
	stk[cur->B] = literals[cur->C];
	DISPATCH();
L_MOVE:
	copy_obj(stk[cur->A], stk[cur->W]);
	DISPATCH();
L_MOVE2:
	stk[cur->A] = stk[cur->W];
	stk[cur->B] = stk[cur->C];
	DISPATCH();
L_LOADBOOL:
	set_bool(stk[cur->A], cur->W != 0);
	DISPATCH();
L_JUMP:
	ip += cur->W;
	DISPATCH();
L_JUMPIFFALSE:
	if (IsFalse(stk[cur->A])) {
		ip += cur->W;
	}
	DISPATCH();
L_EQUAL: {
	bool res;
	const SQObjectPtr &l = stk[cur->B];
	const SQObjectPtr &r = cur->C != 0 ? literals[cur->W] : stk[cur->W];
	if (sqtype(l) == sqtype(r)) {
		res = _rawval(l) == _rawval(r);
	} else {
		IsEqual(l, r, res);
	}
	set_bool(stk[cur->A], cur->op == SQOP_EQUAL ? res : !res);
	DISPATCH();
}
#define FAST_ARITH(OP) \
	{ \
		const SQObjectPtr &o1 = stk[cur->B]; \
		const SQObjectPtr &o2 = stk[cur->W]; \
		const SQUnsignedInteger tmask = sqtype(o1) | sqtype(o2); \
		if (tmask == OT_INTEGER) { \
			set_int(stk[cur->A], SQInteger(SQUnsignedInteger(_integer(o1)) OP SQUnsignedInteger(_integer(o2)))); \
			DISPATCH(); \
		} \
		if (tmask == (OT_INTEGER | OT_FLOAT) || tmask == OT_FLOAT) { \
			set_float(stk[cur->A], tofloat(o1) OP tofloat(o2)); \
			DISPATCH(); \
		} \
		goto L_COMPLEX; \
	}
L_ADD:
	FAST_ARITH(+)
L_SUB:
	FAST_ARITH(-)
L_MUL:
	FAST_ARITH(*)
L_MOD: {
	const SQObjectPtr &o1 = stk[cur->B];
	const SQObjectPtr &o2 = stk[cur->W];
	if ((sqtype(o1) | sqtype(o2)) == OT_INTEGER && _integer(o2) != 0 && _integer(o2) != -1) {
		set_int(stk[cur->A], _integer(o1) % _integer(o2));
		DISPATCH();
	}
	goto L_COMPLEX;
}
L_DIV: {
	const SQObjectPtr &o1 = stk[cur->B];
	const SQObjectPtr &o2 = stk[cur->W];
	if ((sqtype(o1) | sqtype(o2)) == OT_INTEGER && _integer(o2) != 0 && _integer(o2) != -1) {
		set_int(stk[cur->A], _integer(o1) / _integer(o2));
		DISPATCH();
	}
	goto L_COMPLEX;
}
L_CMPJUMP: {
	const SQObjectPtr &l = stk[cur->B];
	const SQObjectPtr &r = stk[cur->A];
	if ((sqtype(l) | sqtype(r)) == OT_INTEGER && cur->C != CMPOP_THREEWAY) {
		const SQInteger a = _integer(l), b = _integer(r);
		bool res;
		INT_COMPARE(res, a, b, cur->C);
		if (!res) {
			ip += cur->W;
		}
		DISPATCH();
	}
	goto L_COMPLEX;
}
L_COMPARE: {
	const SQObjectPtr &l = stk[cur->B];
	const SQObjectPtr &r = stk[cur->W];
	if ((sqtype(l) | sqtype(r)) == OT_INTEGER) {
		const SQInteger a = _integer(l), b = _integer(r);
		switch (cur->C) {
		case CMPOP_GT: set_bool(stk[cur->A], a > b); break;
		case CMPOP_GE: set_bool(stk[cur->A], a >= b); break;
		case CMPOP_LT: set_bool(stk[cur->A], a < b); break;
		case CMPOP_LE: set_bool(stk[cur->A], a <= b); break;
		default: set_int(stk[cur->A], a == b ? 0 : (a > b ? 1 : -1)); break;
		}
		DISPATCH();
	}
	goto L_COMPLEX;
}
L_INCLOCAL: {
	SQObjectPtr &a = stk[cur->W];
	if (sqtype(a) == OT_INTEGER) {
		_integer(a) = SQInteger(SQUnsignedInteger(_integer(a)) + SQUnsignedInteger(SQInteger((signed char)cur->C)));
		DISPATCH();
	}
	goto L_COMPLEX;
}
L_POSTINCLOCAL: {
	SQObjectPtr &a = stk[cur->W];
	if (sqtype(a) == OT_INTEGER && cur->A != cur->W) {
		const SQInteger old = _integer(a);
		_integer(a) = SQInteger(SQUnsignedInteger(old) + SQUnsignedInteger(SQInteger((signed char)cur->C)));
		set_int(stk[cur->A], old);
		DISPATCH();
	}
	goto L_COMPLEX;
}

// Fused forms (see sq_prepare_code): each checks at run time only the types of its values.
#define LOADINT_CMPJUMP(CODE) \
	{ \
		FUSED(2, L_LOADINT); \
		const SQInteger k = cur->W; \
		set_int(stk[cur->A], k); \
		ops--; \
		cur = ip++; \
		const SQObjectPtr &l = stk[cur->B]; \
		if (sqtype(l) != OT_INTEGER) { \
			goto L_CMPJUMP; \
		} \
		bool res; \
		INT_COMPARE(res, _integer(l), k, CODE); \
		if (!res) { \
			ip += cur->W; \
		} \
		DISPATCH(); \
	}
L_X_LOADINT_CMPJUMP:
	LOADINT_CMPJUMP(cur->C)
L_X_LOADINT_CMPJUMP_LT:
	LOADINT_CMPJUMP(CMPOP_LT)
#define LOADINT_ARITH(EXPR, SECOND) LOADINT_ARITH_THEN(EXPR, SECOND, 2, DISPATCH())
#define LOADINT_ARITH_THEN(EXPR, SECOND, N, THEN) \
	{ \
		FUSED(N, L_LOADINT); \
		const SQInteger k = cur->W; \
		set_int(stk[cur->A], k); \
		ops--; \
		cur = ip++; \
		const SQObjectPtr &l = stk[cur->B]; \
		if (sqtype(l) != OT_INTEGER) { \
			goto SECOND; \
		} \
		const SQInteger a = _integer(l); \
		set_int(stk[cur->A], (EXPR)); \
		THEN; \
	}
// An argument computed right before the call: on into the call.
#define ON_TO_CALL \
	{ \
		ops--; \
		cur = ip++; \
		goto L_CALL; \
	}
L_X_LOADINT_ADD_CALL:
	LOADINT_ARITH_THEN(SQInteger(SQUnsignedInteger(a) + SQUnsignedInteger(k)), L_ADD, 3, ON_TO_CALL)
L_X_LOADINT_SUB_CALL:
	LOADINT_ARITH_THEN(SQInteger(SQUnsignedInteger(a) - SQUnsignedInteger(k)), L_SUB, 3, ON_TO_CALL)
L_X_LOADINT_ADD:
	LOADINT_ARITH(SQInteger(SQUnsignedInteger(a) + SQUnsignedInteger(k)), L_ADD)
L_X_LOADINT_SUB:
	LOADINT_ARITH(SQInteger(SQUnsignedInteger(a) - SQUnsignedInteger(k)), L_SUB)
L_X_LOADINT_MUL:
	LOADINT_ARITH(SQInteger(SQUnsignedInteger(a) * SQUnsignedInteger(k)), L_MUL)
L_X_LOADINT_MOD:
	LOADINT_ARITH(a % k, L_MOD)
L_X_LOADINT_DIV:
	LOADINT_ARITH(a / k, L_DIV)
// A loop's step: the increment of its counter, the jump back and the comparison (with the bound
// loaded first, or in a slot).
#define LOOP_STEP(POST, CONST_BOUND, FIRST, CODE) \
	{ \
		SQObjectPtr &a = stk[cur->W]; \
		FUSED((CONST_BOUND) ? 4 : 3, FIRST); \
		if (sqtype(a) != OT_INTEGER) { \
			goto FIRST; \
		} \
		const SQInteger now = \
			SQInteger(SQUnsignedInteger(_integer(a)) + SQUnsignedInteger(SQInteger((signed char)cur->C))); \
		SQInstruction *t = ip + 1 + ip->W; \
		const SQInteger old = _integer(a); \
		_integer(a) = now; \
		/* The old value is dropped at once when the bound is loaded into the same slot. */ \
		if ((POST) && !((CONST_BOUND) && t->A == cur->A)) { \
			set_int(stk[cur->A], old); \
		} \
		ops--; \
		if (CONST_BOUND) { \
			const SQInteger k = t->W; \
			set_int(stk[t->A], k); \
			ops -= 2; \
			cur = t + 1; \
			ip = t + 2; \
			bool res; \
			INT_COMPARE(res, now, k, CODE); \
			if (!res) { \
				ip += cur->W; \
			} \
			DISPATCH(); \
		} \
		cur = t; \
		ip = t + 1; \
		ops--; \
		const SQObjectPtr &b = stk[cur->A]; \
		if (sqtype(b) != OT_INTEGER) { \
			goto L_CMPJUMP; \
		} \
		bool res; \
		INT_COMPARE(res, now, _integer(b), CODE); \
		if (!res) { \
			ip += cur->W; \
		} \
		DISPATCH(); \
	}
L_X_POSTINC_JUMP_K:
	LOOP_STEP(true, true, L_POSTINCLOCAL, cur->C)
L_X_POSTINC_JUMP_L:
	LOOP_STEP(true, false, L_POSTINCLOCAL, cur->C)
L_X_INC_JUMP_K:
	LOOP_STEP(false, true, L_INCLOCAL, cur->C)
L_X_INC_JUMP_L:
	LOOP_STEP(false, false, L_INCLOCAL, cur->C)
L_X_POSTINC_JUMP_K_LT:
	LOOP_STEP(true, true, L_POSTINCLOCAL, CMPOP_LT)
L_X_POSTINC_JUMP_L_LT:
	LOOP_STEP(true, false, L_POSTINCLOCAL, CMPOP_LT)
L_X_INC_JUMP_K_LT:
	LOOP_STEP(false, true, L_INCLOCAL, CMPOP_LT)
L_X_INC_JUMP_L_LT:
	LOOP_STEP(false, false, L_INCLOCAL, CMPOP_LT)
L_X_MOVE_JUMP:
	FUSED(2, L_MOVE);
	copy_obj(stk[cur->A], stk[cur->W]);
	ops--;
	ip += 1 + ip->W;
	DISPATCH();
L_X_ADD_RETURN: {
	FUSED(2, L_ADD);
	const SQObjectPtr &o1 = stk[cur->B];
	const SQObjectPtr &o2 = stk[cur->W];
	if ((sqtype(o1) | sqtype(o2)) != OT_INTEGER) {
		goto L_ADD;
	}
	set_int(stk[cur->A], SQInteger(SQUnsignedInteger(_integer(o1)) + SQUnsignedInteger(_integer(o2))));
	ops--;
	cur = ip++;
	goto L_RETURN;
}
L_LOADOUTER: {
	SQOuter *otr = _outer(_closure(ci->_closure)->_outervalues[cur->W]);
	stk[cur->A] = *(otr->_valptr);
	DISPATCH();
}
// A computed jump runs no destructors, so the handlers below end every scope before dispatching.
L_X_PREPMETHODK_S:
	// A method of a table found among its own slots: straight into the target slots.
	if (sqtype(stk[cur->B]) == OT_TABLE) {
		SQTable *t = _table(stk[cur->B]);
		const SQObjectPtr &key = literals[cur->W];
		const SQTable::_HashNode *n = &t->_nodes[_string(key)->_hash & SQHash(t->_numofnodes - 1)];
		do {
			if (_rawval(n->key) == _rawval(key) && sqtype(n->key) == OT_STRING) {
				if (sqtype(n->val) == OT_WEAKREF) {
					break;
				}
				copy_obj(stk[cur->C], stk[cur->B]);
				copy_obj(stk[cur->A], n->val);
				DISPATCH();
			}
		} while ((n = n->next));
	}
	goto L_PREPMETHODK;
L_PREPMETHODK: {
	if (sqtype(stk[cur->B]) == OT_TABLE && sqtype(literals[cur->W]) == OT_STRING) {
		SQTable *t = _table(stk[cur->B]);
		const SQObjectPtr &key = literals[cur->W];
		const SQTable::_HashNode *n = &t->_nodes[_string(key)->_hash & SQHash(t->_numofnodes - 1)];
		do {
			if (sqtype(n->key) == OT_STRING && _rawval(n->key) == _rawval(key)) {
				break;
			}
		} while ((n = n->next));
		if (n && sqtype(n->val) != OT_WEAKREF) {
			copy_obj(stk[cur->C], stk[cur->B]);
			copy_obj(stk[cur->A], n->val);
			DISPATCH();
		}
	}
	bool found;
	{
		const SQObjectPtr &o = stk[cur->B];
		SQObjectPtr val;
		found = direct_get(o, literals[cur->W], val);
		if (found) {
			copy_obj(stk[cur->C], o);
			swap_obj(stk[cur->A], val);
		}
	}
	if (found) {
		DISPATCH();
	}
	goto L_COMPLEX;
}
L_GETFIELDK: {
	bool found;
	{
		const SQObjectPtr &o = stk[cur->B];
		SQObjectPtr val;
		found = direct_get(o, literals[cur->W], val);
		if (found) {
			swap_obj(stk[cur->A], val);
		}
	}
	if (found) {
		DISPATCH();
	}
	goto L_COMPLEX;
}
L_GETFIELD: {
	const SQObjectPtr &o = stk[cur->W];
	const SQObjectPtr &key = stk[cur->B];
	if (sqtype(o) == OT_ARRAY && sqtype(key) == OT_INTEGER) {
		SQArray *arr = _array(o);
		const SQUnsignedInteger idx = SQUnsignedInteger(_integer(key));
		if (idx < arr->_values.size() && sqtype(arr->_values._vals[idx]) != OT_WEAKREF) {
			stk[cur->A] = arr->_values._vals[idx];
			DISPATCH();
		}
	} else if (sqtype(o) == OT_TABLE) {
		bool found;
		{
			SQObjectPtr val;
			found = _table(o)->Get(key, val);
			if (found) {
				swap_obj(stk[cur->A], val);
			}
		}
		if (found) {
			DISPATCH();
		}
	}
	goto L_COMPLEX;
}
L_SETFIELD: {
	const SQObjectPtr &o = stk[cur->W];
	const SQObjectPtr &key = stk[cur->B];
	if (sqtype(o) == OT_ARRAY && sqtype(key) == OT_INTEGER) {
		SQArray *arr = _array(o);
		const SQUnsignedInteger idx = SQUnsignedInteger(_integer(key));
		if (idx < arr->_values.size()) {
			arr->_values._vals[idx] = stk[cur->C];
			if (cur->A != 0xFF) {
				stk[cur->A] = stk[cur->C];
			}
			DISPATCH();
		}
	}
	goto L_COMPLEX;
}
L_CALL: {
	// The common call: a script function with exactly its parameters, nothing bound, no hook.
	const SQObjectPtr &c = stk[cur->W];
	if (sqtype(c) == OT_CLOSURE) {
		SQClosure *clo = _closure(c);
		SQFunctionProto *f = clo->_function;
		const SQInteger newbase = _stackbase + cur->B;
		const SQInteger newtop = newbase + f->_stacksize;
		if (f->_callparams == cur->C && !clo->_env && !_debughook &&
			newtop + MIN_STACK_OVERHEAD <= SQInteger(_stack.size()) && _callsstacksize < _alloccallsstacksize) {
			ci->_ip = ip;
			ci->_xoff = SQInt32(xoff);
			CallInfo *nci = &_callsstack[_callsstacksize++];
			nci->_prevstkbase = SQInt32(newbase - _stackbase);
			nci->_prevtop = SQInt32(_top - _stackbase);
			nci->_etraps = 0;
			nci->_ncalls = 1;
			nci->_generator = nullptr;
			nci->_root = SQFalse;
			copy_obj(nci->_closure, c);
			nci->_literals = f->_literals;
			nci->_ip = f->_instructions;
			nci->_target = SQInt32((signed char)cur->A);
			ci = nci;
			_stackbase = newbase;
			_top = newtop;
			ip = f->_instructions;
			stk = _stack._vals + newbase;
			literals = f->_literals;
			xoff = xcode_offset(f);
			DISPATCH();
		}
	}
	goto L_COMPLEX;
}
L_RETURN: {
	if (!ci->_generator && ci->_etraps == 0 && !_debughook && !_openouters) {
		if (ci->_root) {
			// Back to the native caller: the result goes out, the frame is left as Return does.
			SYNC_OUT();
			SQObjectPtr res;
			if (cur->A != 0xFF) {
				res = stk[cur->W];
			}
			LeaveFrame();
			outres = res;
			return true;
		}
		const SQInteger callerbase = _stackbase - ci->_prevstkbase;
		if (ci->_target != -1) {
			SQObjectPtr &dest = _stack._vals[callerbase + ci->_target];
			if (cur->A != 0xFF) {
				copy_obj(dest, stk[cur->W]);
			} else {
				dest.Null();
			}
		}
		SQObjectPtr *p = stk + (_top - _stackbase);
		_callsstacksize--;
		ci->_closure.Null();
		_stackbase = callerbase;
		_top = callerbase + ci->_prevtop;
		ci--;
		// Only objects need letting go; other values above the top are never read before written.
		// Two slots a round: a frame leaves a few.
		SQObjectPtr *const low = _stack._vals + _top;
		for (; p > low; p -= 2) {
			if (ISREFCOUNTED(sqtype(p[0]))) {
				p[0].Null();
			}
			if (ISREFCOUNTED(sqtype(p[-1]))) {
				p[-1].Null();
			}
		}
		if (p == low && ISREFCOUNTED(sqtype(*p))) {
			p->Null();
		}
		// The budget stays in ops: the callee's instructions count.
		ip = ci->_ip;
		stk = _stack._vals + _stackbase;
		literals = ci->_literals;
		xoff = ci->_xoff;
		DISPATCH();
	}
	goto L_COMPLEX;
}
L_COMPLEX:
	SYNC_OUT();
	switch (ExecComplex(*cur, traps, outres)) {
	case EXEC_NEXT: break;
	case EXEC_ERROR: goto exception_trap;
	default: return true;
	}
	SYNC_IN();
	DISPATCH();

exception_trap: {
	SQObjectPtr currerror = _lasterror;
	SQInteger last_top = _top;
	if (_sharedstate->_notifyallexceptions || (!traps && raiseerror)) {
		CallErrorHandler(currerror);
	}
	while (ci) {
		if (ci->_etraps > 0) {
			SQExceptionTrap &et = _etraps.top();
			ci->_ip = et._ip;
			_top = et._stacksize;
			_stackbase = et._stackbase;
			_stack._vals[_stackbase + et._extarget] = currerror;
			_etraps.pop_back();
			traps--;
			ci->_etraps--;
			while (last_top >= _top) {
				_stack._vals[last_top--].Null();
			}
			goto exec;
		}
		if (_debughook) {
			for (SQInteger i = 0; i < ci->_ncalls; i++) {
				CallDebugHook('r');
			}
		}
		if (ci->_generator) {
			ci->_generator->Kill();
		}
		const bool mustbreak = ci->_root;
		LeaveFrame();
		if (mustbreak) {
			break;
		}
	}
	_lasterror = currerror;
	return false;
}
}

#define _CGUARD(exp) \
	{ \
		if (!(exp)) { \
			return EXEC_ERROR; \
		} \
	}

// Every instruction that calls out, may fail or changes frames; the machine's fields are current.
int SQVM::ExecComplex(SQInstruction _i_, SQInteger &traps, SQObjectPtr &outres)
{
	const SQInteger arg0 = _i_.A;
	const SQInteger arg1 = _i_.W;
	const SQInteger arg2 = _i_.B;
	const SQInteger arg3 = _i_.C;
		switch (_i_.op) {
	case SQOP_SOURCELINE:
		if (_debughook) {
			CallDebugHook('l', arg1);
		}
		return EXEC_NEXT;
	case SQOP_LOADCONST: TARGET = ci->_literals[arg1]; return EXEC_NEXT;
	case SQOP_LOADINT: set_int(TARGET, arg1); return EXEC_NEXT;
	case SQOP_LOADFLOAT: set_float(TARGET, float_bits(_i_.W)); return EXEC_NEXT;
	case SQOP_LOADCONST2:
		TARGET = ci->_literals[arg1];
		STK(arg2) = ci->_literals[arg3];
		return EXEC_NEXT;
	case SQOP_TAILCALL: {
		SQObjectPtr &t = STK(arg1);
		if (sqtype(t) == OT_CLOSURE && !_closure(t)->_function->_bgenerator) {
			SQObjectPtr clo = t;
			const SQInteger last_top = _top;
			if (_openouters) {
				CloseOuters(&_stack._vals[_stackbase]);
			}
			for (SQInteger i = 0; i < arg3; i++) {
				STK(i) = STK(arg2 + i);
			}
			_CGUARD(StartCall(_closure(clo), ci->_target, arg3, _stackbase, true));
			if (last_top >= _top) {
				_top = last_top;
			}
			return EXEC_NEXT;
		}
	}
		[[fallthrough]];
	case SQOP_CALL: {
		SQObjectPtr clo = STK(arg1);
		const SQInteger sarg0 = (signed char)_i_.A;
		switch (sqtype(clo)) {
		case OT_CLOSURE: _CGUARD(StartCall(_closure(clo), sarg0, arg3, _stackbase + arg2, false)); return EXEC_NEXT;
		case OT_NATIVECLOSURE: {
			bool suspend;
			SQObjectPtr ret;
			_CGUARD(CallNative(_nativeclosure(clo), arg3, _stackbase + arg2, ret, suspend));
			if (suspend) {
				_suspended = SQTrue;
				_suspended_target = sarg0;
				_suspended_root = ci->_root;
				_suspended_traps = traps;
				outres = ret;
				return EXEC_LEAVE;
			}
			if (sarg0 != -1) {
				STK(arg0) = ret;
			}
			return EXEC_NEXT;
		}
		case OT_CLASS: {
			SQObjectPtr inst;
			SQObjectPtr ctor;
			_CGUARD(CreateClassInstance(_class(clo), inst, ctor));
			if (sarg0 != -1) {
				STK(arg0) = inst;
			}
			if (sqtype(ctor) == OT_CLOSURE) {
				STK(arg2) = inst;
				_CGUARD(StartCall(_closure(ctor), -1, arg3, _stackbase + arg2, false));
			} else if (sqtype(ctor) == OT_NATIVECLOSURE) {
				bool dummy;
				SQObjectPtr ret;
				STK(arg2) = inst;
				_CGUARD(CallNative(_nativeclosure(ctor), arg3, _stackbase + arg2, ret, dummy));
			}
			return EXEC_NEXT;
		}
		case OT_TABLE:
		case OT_USERDATA:
		case OT_INSTANCE: {
			SQObjectPtr mm;
			if (_delegable(clo)->GetMetaMethod(this, MT_CALL, mm)) {
				if (!EnsureStack(_top + arg3 + 1 + MIN_STACK_OVERHEAD)) {
					Raise_Error("stack overflow, cannot resize stack while in  a metamethod");
					return EXEC_ERROR;
				}
				Push(clo);
				for (SQInteger i = 0; i < arg3; i++) {
					Push(STK(arg2 + i));
				}
				SQObjectPtr res;
				_CGUARD(CallMetaMethod(mm, MT_CALL, arg3 + 1, res));
				if (sarg0 != -1) {
					STK(arg0) = res;
				}
				return EXEC_NEXT;
			}
		}
			[[fallthrough]];
		default: Raise_Error("attempt to call '%s'", GetTypeName(clo)); return EXEC_ERROR;
		}
	}
	case SQOP_PREPMETHOD:
	case SQOP_PREPMETHODK: {
		SQObjectPtr key = _i_.op == SQOP_PREPMETHODK ? ci->_literals[arg1] : STK(arg1);
		SQObjectPtr &o = STK(arg2);
		_CGUARD(Get(o, key, temp_reg, 0, arg2));
		STK(arg3) = STK(arg2);
		swap_obj(TARGET, temp_reg);
		return EXEC_NEXT;
	}
	case SQOP_GETFIELDK:
		_CGUARD(Get(STK(arg2), ci->_literals[arg1], temp_reg, 0, arg2));
		swap_obj(TARGET, temp_reg);
		return EXEC_NEXT;
	case SQOP_MOVE: TARGET = STK(arg1); return EXEC_NEXT;
	case SQOP_NEWSLOT:
		_CGUARD(NewSlot(STK(arg1), STK(arg2), STK(arg3), false));
		if (arg0 != 0xFF) {
			TARGET = STK(arg3);
		}
		return EXEC_NEXT;
	case SQOP_DELSLOT: _CGUARD(DeleteSlot(STK(arg1), STK(arg2), TARGET)); return EXEC_NEXT;
	case SQOP_SETFIELD:
		_CGUARD(Set(STK(arg1), STK(arg2), STK(arg3), arg1));
		if (arg0 != 0xFF) {
			TARGET = STK(arg3);
		}
		return EXEC_NEXT;
	case SQOP_GETFIELD:
		_CGUARD(Get(STK(arg1), STK(arg2), temp_reg, 0, arg1));
		swap_obj(TARGET, temp_reg);
		return EXEC_NEXT;
	case SQOP_EQUAL:
	case SQOP_NOTEQUAL: {
		bool res;
		const SQObjectPtr &l = STK(arg2);
		const SQObjectPtr &r = arg3 != 0 ? ci->_literals[arg1] : STK(arg1);
		if (sqtype(l) == sqtype(r)) {
			res = _rawval(l) == _rawval(r);
		} else {
			IsEqual(l, r, res);
		}
		set_bool(TARGET, _i_.op == SQOP_EQUAL ? res : !res);
		return EXEC_NEXT;
	}
	case SQOP_ADD:
	case SQOP_SUB:
	case SQOP_MUL: {
		const SQObjectPtr &o1 = STK(arg2);
		const SQObjectPtr &o2 = STK(arg1);
		const SQUnsignedInteger tmask = sqtype(o1) | sqtype(o2);
		const SQUnsignedInteger op = _i_.op == SQOP_ADD ? '+' : (_i_.op == SQOP_SUB ? '-' : '*');
		if (tmask == OT_INTEGER) {
			const SQUnsignedInteger a = SQUnsignedInteger(_integer(o1)), b = SQUnsignedInteger(_integer(o2));
			set_int(TARGET, SQInteger(op == '+' ? a + b : (op == '-' ? a - b : a * b)));
		} else if (tmask == (OT_INTEGER | OT_FLOAT) || tmask == OT_FLOAT) {
			const SQFloat a = tofloat(o1), b = tofloat(o2);
			set_float(TARGET, op == '+' ? a + b : (op == '-' ? a - b : a * b));
		} else {
			_CGUARD(ARITH_OP(op, TARGET, o1, o2));
		}
		return EXEC_NEXT;
	}
	case SQOP_DIV: {
		const SQObjectPtr &o1 = STK(arg2);
		const SQObjectPtr &o2 = STK(arg1);
		const SQUnsignedInteger tmask = sqtype(o1) | sqtype(o2);
		if (tmask == OT_INTEGER) {
			const SQInteger a = _integer(o1), b = _integer(o2);
			if (b == 0) {
				Raise_Error("division by zero");
				return EXEC_ERROR;
			}
			if (b == -1 && a == INT64_MIN) {
				Raise_Error("integer overflow");
				return EXEC_ERROR;
			}
			set_int(TARGET, a / b);
		} else if (tmask == (OT_INTEGER | OT_FLOAT) || tmask == OT_FLOAT) {
			set_float(TARGET, tofloat(o1) / tofloat(o2));
		} else {
			_CGUARD(ARITH_OP('/', TARGET, o1, o2));
		}
		return EXEC_NEXT;
	}
	case SQOP_MOD: _CGUARD(ARITH_OP('%', TARGET, STK(arg2), STK(arg1))); return EXEC_NEXT;
	case SQOP_BITOP: _CGUARD(BW_OP(SQUnsignedInteger(arg3), TARGET, STK(arg2), STK(arg1))); return EXEC_NEXT;
	case SQOP_RETURN:
		// Traps a frame did not pop (only a damaged closure stream leaves any) go with it.
		while (ci->_etraps > 0) {
			_etraps.pop_back();
			ci->_etraps--;
			traps--;
		}
		if (ci->_generator) {
			ci->_generator->Kill();
		}
		if (Return(arg0, arg1, temp_reg)) {
			assert(traps == 0);
			// outres may be the scratch register itself.
			SQObjectPtr res;
			swap_obj(res, temp_reg);
			outres = res;
			return EXEC_LEAVE;
		}
		return EXEC_NEXT;
	case SQOP_LOADNULLS:
		for (SQInteger n = 0; n < arg1; n++) {
			STK(arg0 + n).Null();
		}
		return EXEC_NEXT;
	case SQOP_LOADROOT: {
		SQWeakRef *w = _closure(ci->_closure)->_root;
		if (w && sqtype(w->_obj) != OT_NULL) {
			TARGET = w->_obj;
		} else {
			TARGET = _roottable;
		}
		return EXEC_NEXT;
	}
	case SQOP_LOADBOOL: set_bool(TARGET, arg1 != 0); return EXEC_NEXT;
	case SQOP_MOVE2:
		TARGET = STK(arg1);
		STK(arg2) = STK(arg3);
		return EXEC_NEXT;
	case SQOP_JUMP: ci->_ip += arg1; return EXEC_NEXT;
	case SQOP_CMPJUMP: {
		const SQObjectPtr &l = STK(arg2);
		const SQObjectPtr &r = STK(arg0);
		bool res;
		if ((sqtype(l) | sqtype(r)) == OT_INTEGER) {
			const SQInteger a = _integer(l), b = _integer(r);
			switch (arg3) {
			case CMPOP_GT: res = a > b; break;
			case CMPOP_GE: res = a >= b; break;
			case CMPOP_LT: res = a < b; break;
			case CMPOP_LE: res = a <= b; break;
			default: res = a != b; break;
			}
		} else {
			_CGUARD(CMP_OP(CmpOP(arg3), l, r, temp_reg));
			res = !IsFalse(temp_reg);
		}
		if (!res) {
			ci->_ip += arg1;
		}
		return EXEC_NEXT;
	}
	case SQOP_JUMPIFFALSE:
		if (IsFalse(STK(arg0))) {
			ci->_ip += arg1;
		}
		return EXEC_NEXT;
	case SQOP_STOREOUTER: {
		SQOuter *otr = _outer(_closure(ci->_closure)->_outervalues[arg1]);
		*(otr->_valptr) = STK(arg2);
		if (arg0 != 0xFF) {
			TARGET = STK(arg2);
		}
		return EXEC_NEXT;
	}
	case SQOP_LOADOUTER: {
		SQOuter *otr = _outer(_closure(ci->_closure)->_outervalues[arg1]);
		TARGET = *(otr->_valptr);
		return EXEC_NEXT;
	}
	case SQOP_NEWOBJECT:
		switch (arg3) {
		case OBJKIND_TABLE: TARGET = SQTable::Create(_sharedstate, arg1); return EXEC_NEXT;
		case OBJKIND_ARRAY: {
			SQArray *a = SQArray::Create(_sharedstate, 0);
			TARGET = a;
			a->Reserve(arg1);
			return EXEC_NEXT;
		}
		case OBJKIND_CLASS: _CGUARD(CLASS_OP(TARGET, arg1, arg2)); return EXEC_NEXT;
		default: assert(0 && "new object kind"); return EXEC_NEXT;
		}
	case SQOP_ARRAYAPPEND: {
		SQObjectPtr val;
		switch (arg2) {
		case APPEND_FROM_SLOT: val = STK(arg1); break;
		case APPEND_FROM_LITERAL: val = ci->_literals[arg1]; break;
		case APPEND_INTEGER: val = SQInteger(arg1); break;
		case APPEND_FLOAT: val = float_bits(_i_.W); break;
		case APPEND_BOOL: val = arg1 != 0; break;
		default: assert(0 && "append kind"); break;
		}
		if (sqtype(STK(arg0)) != OT_ARRAY) {
			Raise_Error("internal vm error, appending to a %s", GetTypeName(STK(arg0)));
			return EXEC_ERROR;
		}
		_array(STK(arg0))->Append(val);
		return EXEC_NEXT;
	}
	case SQOP_COMPOUNDOP: {
		const SQInteger selfidx = SQInteger((SQUnsignedInteger(SQUnsignedInteger32(_i_.W)) & 0xFFFF0000) >> 16);
		const SQInteger operand = SQInteger(SQUnsignedInteger32(_i_.W) & 0xFFFF);
		_CGUARD(DerefInc(arg3, TARGET, STK(selfidx), STK(arg2), STK(operand), false, selfidx));
		return EXEC_NEXT;
	}
	case SQOP_INCFIELD:
	case SQOP_POSTINCFIELD: {
		SQObjectPtr incr(SQInteger((signed char)_i_.C));
		_CGUARD(DerefInc('+', TARGET, STK(arg1), STK(arg2), incr, _i_.op == SQOP_POSTINCFIELD, arg1));
		return EXEC_NEXT;
	}
	case SQOP_INCLOCAL: {
		SQObjectPtr &a = STK(arg1);
		const SQInteger inc = (signed char)_i_.C;
		if (sqtype(a) == OT_INTEGER) {
			_integer(a) = SQInteger(SQUnsignedInteger(_integer(a)) + SQUnsignedInteger(inc));
		} else if (sqtype(a) == OT_FLOAT) {
			_float(a) += SQFloat(inc);
		} else {
			SQObjectPtr o(inc);
			SQObjectPtr res;
			_CGUARD(ARITH_OP('+', res, a, o));
			STK(arg1) = res;
		}
		return EXEC_NEXT;
	}
	case SQOP_POSTINCLOCAL: {
		SQObjectPtr &a = STK(arg1);
		const SQInteger inc = (signed char)_i_.C;
		if (sqtype(a) == OT_INTEGER) {
			const SQInteger old = _integer(a);
			set_int(TARGET, old);
			_integer(STK(arg1)) = SQInteger(SQUnsignedInteger(old) + SQUnsignedInteger(inc));
		} else {
			SQObjectPtr o(inc);
			_CGUARD(PLOCAL_INC('+', TARGET, STK(arg1), o));
		}
		return EXEC_NEXT;
	}
	case SQOP_COMPARE: _CGUARD(CMP_OP(CmpOP(arg3), STK(arg2), STK(arg1), TARGET)); return EXEC_NEXT;
	case SQOP_CONTAINS:
		set_bool(TARGET, Get(STK(arg1), STK(arg2), temp_reg, 0x3, 666));
		temp_reg.Null();
		return EXEC_NEXT;
	case SQOP_INSTANCEOF: {
		if (sqtype(STK(arg1)) != OT_CLASS) {
			Raise_Error("cannot apply instanceof between a %s and a %s", GetTypeName(STK(arg1)),
				GetTypeName(STK(arg2)));
			return EXEC_ERROR;
		}
		const bool res = sqtype(STK(arg2)) == OT_INSTANCE && _instance(STK(arg2))->InstanceOf(_class(STK(arg1)));
		set_bool(TARGET, res);
		return EXEC_NEXT;
	}
	case SQOP_ANDJUMP:
		if (IsFalse(STK(arg2))) {
			TARGET = STK(arg2);
			ci->_ip += arg1;
		}
		return EXEC_NEXT;
	case SQOP_ORJUMP:
		if (!IsFalse(STK(arg2))) {
			TARGET = STK(arg2);
			ci->_ip += arg1;
		}
		return EXEC_NEXT;
	case SQOP_NEGATE: _CGUARD(NEG_OP(TARGET, STK(arg1))); return EXEC_NEXT;
	case SQOP_LOGICNOT: set_bool(TARGET, IsFalse(STK(arg1))); return EXEC_NEXT;
	case SQOP_BITNOT:
		if (sqtype(STK(arg1)) == OT_INTEGER) {
			set_int(TARGET, ~_integer(STK(arg1)));
			return EXEC_NEXT;
		}
		Raise_Error("attempt to perform a bitwise op on a %s", GetTypeName(STK(arg1)));
		return EXEC_ERROR;
	case SQOP_MAKECLOSURE: {
		SQFunctionProto *fp = _closure(ci->_closure)->_function;
		_CGUARD(CLOSURE_OP(TARGET, _funcproto(fp->_functions[arg1])));
		return EXEC_NEXT;
	}
	case SQOP_YIELD: {
		if (!ci->_generator) {
			Raise_Error("trying to yield a '%s',only genenerator can be yielded", GetTypeName(ci->_closure));
			return EXEC_ERROR;
		}
		if (arg1 != 0xFF) {
			temp_reg = STK(arg1);
		}
		if (_openouters) {
			CloseOuters(&_stack._vals[_stackbase]);
		}
		_CGUARD(ci->_generator->Yield(this, arg2));
		traps -= ci->_etraps;
		if (arg1 != 0xFF) {
			swap_obj(STK(arg1), temp_reg);
		}
		if (Return(arg0, arg1, temp_reg)) {
			assert(traps == 0);
			SQObjectPtr res;
			swap_obj(res, temp_reg);
			outres = res;
			return EXEC_LEAVE;
		}
		return EXEC_NEXT;
	}
	case SQOP_RESUME:
		if (sqtype(STK(arg1)) != OT_GENERATOR) {
			Raise_Error(
				"trying to resume a '%s',only genenerator can be resumed", GetTypeName(STK(arg1)));
			return EXEC_ERROR;
		}
		_CGUARD(_generator(STK(arg1))->Resume(this, TARGET));
		traps += ci->_etraps;
		return EXEC_NEXT;
	case SQOP_FOREACH: {
		int tojump;
		_CGUARD(FOREACH_OP(STK(arg0), STK(arg2), STK(arg2 + 1), STK(arg2 + 2), arg2, int(arg1), tojump));
		ci->_ip += tojump;
		return EXEC_NEXT;
	}
	case SQOP_ENDFOREACH:
		if (sqtype(STK(arg0)) == OT_GENERATOR && _generator(STK(arg0))->_state == SQGenerator::eDead) {
			ci->_ip += (arg1 - 1);
		}
		return EXEC_NEXT;
	case SQOP_CLONE: _CGUARD(Clone(STK(arg1), TARGET)); return EXEC_NEXT;
	case SQOP_TYPEOF: _CGUARD(TypeOf(STK(arg1), TARGET)); return EXEC_NEXT;
	case SQOP_PUSHTRAP: {
		SQExceptionTrap trap;
		trap._stackbase = _stackbase;
		trap._stacksize = _top;
		trap._ip = ci->_ip + arg1;
		trap._extarget = arg0;
		_etraps.push_back(trap);
		traps++;
		ci->_etraps++;
		return EXEC_NEXT;
	}
	case SQOP_POPTRAP:
		for (SQInteger i = 0; i < arg0 && ci->_etraps > 0; i++) {
			_etraps.pop_back();
			traps--;
			ci->_etraps--;
		}
		return EXEC_NEXT;
	case SQOP_THROW: Raise_Error(TARGET); return EXEC_ERROR;
	case SQOP_NEWMEMBER: {
		SQObjectPtr attrs;
		if (arg0 & MEMBER_HAS_ATTRIBUTES) {
			attrs = STK(arg2 - 1);
		}
		_CGUARD(NewSlotA(STK(arg1), STK(arg2), STK(arg3), attrs, (arg0 & MEMBER_STATIC) != 0, false));
		return EXEC_NEXT;
	}
	case SQOP_LOADBASE: {
		SQClass *base = _closure(ci->_closure)->_base;
		if (base) {
			TARGET = base;
		} else {
			TARGET.Null();
		}
		return EXEC_NEXT;
	}
	case SQOP_CLOSEOUTERS:
		if (_openouters) {
			CloseOuters(&STK(arg1));
		}
		return EXEC_NEXT;
	default: return EXEC_NEXT;
	}
	return EXEC_NEXT;
}
