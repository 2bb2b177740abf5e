// The interpreter loop.
#include <cstddef>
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
#include "squirrel/squirrel/sqvm_values.h"

const void *const *sq_exec_labels = nullptr;

using namespace sqvm_values;

namespace {

struct native_depth_guard_t {
	explicit native_depth_guard_t(SQInteger *n) : n_(n) { (*n_)++; }
	~native_depth_guard_t() { (*n_)--; }
	native_depth_guard_t(const native_depth_guard_t &) = delete;
	native_depth_guard_t &operator=(const native_depth_guard_t &) = delete;
	SQInteger *n_;
};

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

} // namespace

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
		labels[SQXOP_MOVE_JUMP_RETURN] = &&L_X_MOVE_JUMP_RETURN;
		sq_exec_labels = labels;
		labels_ready = true;
	}
	SQInteger traps = 0;
	const SQCode *cur = nullptr;
	const SQInteger frames_before = _callsstacksize;
	// The instruction pointer, the budget and the frame's slots live in locals while simple
	// instructions run; everything else writes them back first and reads them again after.
	// Dispatch reads the handler prepared beside the running instruction.
	SQCode *ip;
	SQInteger ops;
	SQObjectPtr *stk;
	SQObjectPtr *literals;

	switch (et) {
	case EXEC_CALL: {
		// A plain script function with exactly its parameters: its frame set up here.
		if (sqtype(closure) == OT_CLOSURE) {
			SQClosure *clo = _closure(closure);
			SQFunctionProto *f = clo->_function;
			const SQInteger newtop = stackbase + f->_stacksize;
			f->Prepare();
			if (f->_callparams == nargs && !clo->_env &&
				newtop + MIN_STACK_OVERHEAD <= SQInteger(_stack.size()) && _callsstacksize < _fastcall_frames) {
				CallInfo *nci = &_callsstack[_callsstacksize++];
				nci->_prevstkbase = SQInt32(stackbase - _stackbase);
				nci->_prevtop = SQInt32(_top - _stackbase);
				nci->_root = SQTrue;
				assert(sqtype(nci->_closure) == OT_NULL);
				clo->_uiRef++;
				nci->_closure._type = OT_CLOSURE;
				nci->_closure._unVal = closure._unVal;
				nci->_literals = f->_literals;
				nci->_ip = f->_code;
				nci->_target = SQInt32(stackbase - _stackbase);
				ci = nci;
				_stackbase = stackbase;
				_top = newtop;
				ip = f->_code;
				ops = _ops_remaining;
				stk = _stack._vals + stackbase;
				literals = f->_literals;
				goto dispatch;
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

#define SYNC_OUT() \
	{ \
		ci->_ip = ip; \
		_ops_remaining = ops; \
	}
#define SYNC_IN() \
	{ \
		ip = ci->_ip; \
		ops = _ops_remaining; \
		stk = _stack._vals + _stackbase; \
		literals = ci->_literals; \
	}

	// Budget accounting and the jump to the next instruction's handler.
#define XHANDLER(ins) ((ins)->x)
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
dispatch:
	DISPATCH();
L_BUDGET: {
	SYNC_OUT();
	if (may_suspend && !_ops_strict) {
		// Growth one instruction at a time meets the memory limit at the latest where the run would suspend.
		if (!CanAllocate(0)) {
			goto exception_trap;
		}
		_suspended = SQTrue;
		_suspended_root = ci->_root;
		_suspended_traps = traps;
		_suspended_target = -1;
		return true;
	}
	if (may_suspend || _ops_strict || _ops_grace + ops < 0) {
		Raise_Error("script took too long: remain = %d grac = %d", int(ops), int(_ops_grace));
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
		default: set_int(stk[cur->A], SQInteger(a > b) - SQInteger(a < b)); break;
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
// An integer constant k loaded, then the next instruction, whose operand l must be an integer
// (else that instruction runs on its own, from SECOND).
#define LOADINT_THEN(N, SECOND) \
	FUSED(N, L_LOADINT); \
	const SQInteger k = cur->W; \
	set_int(stk[cur->A], k); \
	ops--; \
	cur = ip++; \
	const SQObjectPtr &l = stk[cur->B]; \
	if (sqtype(l) != OT_INTEGER) { \
		goto SECOND; \
	}
#define LOADINT_CMPJUMP(CODE) \
	{ \
		LOADINT_THEN(2, L_CMPJUMP) \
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
		LOADINT_THEN(N, SECOND) \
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
		SQCode *t = ip + 1 + ip->W; \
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
L_X_MOVE_JUMP_RETURN:
	FUSED(3, L_MOVE);
	copy_obj(stk[cur->A], stk[cur->W]);
	ops -= 2;
	ip += 1 + ip->W;
	cur = ip++;
	goto L_RETURN;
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
		if (f->_callparams == cur->C && !clo->_env && newtop + MIN_STACK_OVERHEAD <= SQInteger(_stack.size()) &&
			_callsstacksize < _fastcall_frames) {
			ci->_ip = ip;
			// The running frame is the innermost one.
			CallInfo *nci = ci + 1;
			_callsstacksize++;
			nci->_prevstkbase = SQInt32(cur->B);
			nci->_prevtop = SQInt32(_top - _stackbase);
			// A frame above the innermost one holds no closure: it was let go when that frame was left.
			// When the result goes where the closure is, the frame takes over the slot's reference.
			nci->_closure._type = OT_CLOSURE;
			nci->_closure._unVal = c._unVal;
			if (cur->A == cur->W) {
				stk[cur->W]._type = OT_NULL;
				stk[cur->W]._unVal.raw = 0;
			} else {
				clo->_uiRef++;
			}
			// The frame's _ip is written when it calls out or leaves the loop, before anything reads it.
			nci->_literals = f->_literals;
			nci->_target = SQInt32((signed char)cur->A);
			ci = nci;
			_stackbase = newbase;
			_top = newtop;
			ip = f->_code;
			stk = _stack._vals + newbase;
			literals = f->_literals;
			DISPATCH();
		}
	}
	goto L_COMPLEX;
}
L_RETURN: {
	static_assert(offsetof(CallInfo, _root) == offsetof(CallInfo, _etraps) + sizeof(SQInt32));
	// No generator, trap, hook or open outer, and not the native caller's frame: tested in one branch.
	const std::uintptr_t special = reinterpret_cast<std::uintptr_t>(ci->_generator) | std::uintptr_t(_debughook) |
		reinterpret_cast<std::uintptr_t>(_openouters);
	std::uint64_t traps_root;
	std::memcpy(&traps_root, &ci->_etraps, sizeof(traps_root));
	if (!(special | traps_root)) {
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
		SQClosure *const left = _closure(ci->_closure);
		ci->_closure._type = OT_NULL;
		ci->_closure._unVal.raw = 0;
		ci->_ncalls = 1;
		if (--left->_uiRef == 0) {
			sq_release_object(left);
		}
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
		DISPATCH();
	}
	if (!(special | std::uintptr_t(std::uint32_t(ci->_etraps)))) {
		// Back to the native caller: the result goes out, the frame is left as LeaveFrame does.
		_ops_remaining = ops;
		SQObjectPtr res;
		if (cur->A != 0xFF) {
			copy_obj(res, stk[cur->W]);
		}
		const SQInteger last_top = _top;
		const SQInteger css = --_callsstacksize;
		SQClosure *const left = _closure(ci->_closure);
		ci->_closure._type = OT_NULL;
		ci->_closure._unVal.raw = 0;
		ci->_root = SQFalse;
		ci->_ncalls = 1;
		if (--left->_uiRef == 0) {
			sq_release_object(left);
		}
		_stackbase -= ci->_prevstkbase;
		_top = _stackbase + ci->_prevtop;
		ci = css ? ci - 1 : nullptr;
		// A release may run code that moves the stack: its address is read again after one.
		SQObjectPtr *vals = _stack._vals;
		for (SQInteger i = last_top; i >= _top; i--) {
			if (ISREFCOUNTED(sqtype(vals[i]))) {
				vals[i].Null();
				vals = _stack._vals;
			}
		}
		if (ISREFCOUNTED(sqtype(outres))) {
			outres = res;
		} else {
			swap_obj(outres, res);
		}
		return true;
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
