// The interpreter loop.
#include <cstdint>
#include <cstring>

#include "squirrel/squirrel/sqarray.h"
#include "squirrel/squirrel/sqclass.h"
#include "squirrel/squirrel/sqclosure.h"
#include "squirrel/squirrel/sqgenerator.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqstring.h"
#include "squirrel/squirrel/sqtable.h"
#include "squirrel/squirrel/sqvm.h"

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
			if (!f->_bgenerator && !f->_varparams && f->_nparameters == nargs && !clo->_env &&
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
	SQInstruction *ip;
	SQInteger ops;
	SQObjectPtr *stk;
	SQObjectPtr *literals;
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
#define LSTK(a) stk[(a)]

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
		labels_ready = true;
	}
	// Budget accounting and the jump to the next instruction's handler.
#define DISPATCH() \
	{ \
		if (ops-- <= 0) { \
			goto L_BUDGET; \
		} \
		cur = ip++; \
		goto *labels[cur->op]; \
	}

	// A loop's step usually ends in a jump back to its comparison: both run without going
	// through the dispatch table, each still counted against the budget.
#define LOOP_BACK() \
	{ \
		if (ip->op == SQOP_CMPJUMP && ops > 0) { \
			ops--; \
			cur = ip++; \
			goto L_CMPJUMP; \
		} \
		if (ip->op == SQOP_LOADINT && ops > 0) { \
			ops--; \
			cur = ip++; \
			goto L_LOADINT; \
		} \
		DISPATCH(); \
	}
#define JUMP_BACK() \
	{ \
		if (ip->op == SQOP_JUMP && ops > 0) { \
			ops--; \
			ip += 1 + ip->W; \
			LOOP_BACK(); \
		} \
		DISPATCH(); \
	}

	// The increment that ends a loop body follows its arithmetic: go there directly.
#define STEP_FAST() \
	{ \
		if (ops > 0) { \
			if (ip->op == SQOP_POSTINCLOCAL) { \
				ops--; \
				cur = ip++; \
				goto L_POSTINCLOCAL; \
			} \
			if (ip->op == SQOP_INCLOCAL) { \
				ops--; \
				cur = ip++; \
				goto L_INCLOCAL; \
			} \
		} \
		DISPATCH(); \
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
	goto *labels[cur->op];
}
L_LOADCONST:
	copy_obj(stk[cur->A], literals[cur->W]);
	DISPATCH();
L_LOADINT:
	set_int(stk[cur->A], cur->W);
	// An integer constant mostly feeds the next instruction: go there directly, and when that
	// compares with it or divides by it, do so here with the constant at hand.
	if (ops > 0) {
		SQInstruction *n = ip;
		const SQInteger k = cur->W;
		if (n->op == SQOP_CMPJUMP && n->A == cur->A && n->C != CMPOP_THREEWAY && sqtype(stk[n->B]) == OT_INTEGER) {
			const SQInteger a = _integer(stk[n->B]);
			bool res;
			switch (n->C) {
			case CMPOP_GT: res = a > k; break;
			case CMPOP_GE: res = a >= k; break;
			case CMPOP_LT: res = a < k; break;
			default: res = a <= k; break;
			}
			ops--;
			cur = n;
			ip = n + 1;
			if (!res) {
				ip += n->W;
			}
			DISPATCH();
		}
		if (n->op == SQOP_MOD && n->W == cur->A && k != 0 && k != -1 && sqtype(stk[n->B]) == OT_INTEGER) {
			ops--;
			cur = n;
			ip = n + 1;
			set_int(stk[n->A], _integer(stk[n->B]) % k);
			if (ip->op == SQOP_ADD && ops > 0) {
				ops--;
				cur = ip++;
				goto L_ADD;
			}
			DISPATCH();
		}
		if ((n->op == SQOP_SUB || n->op == SQOP_ADD) && n->W == cur->A && sqtype(stk[n->B]) == OT_INTEGER) {
			const SQUnsignedInteger a = SQUnsignedInteger(_integer(stk[n->B]));
			ops--;
			cur = n;
			ip = n + 1;
			set_int(stk[n->A], SQInteger(n->op == SQOP_SUB ? a - SQUnsignedInteger(k) : a + SQUnsignedInteger(k)));
			STEP_FAST();
		}
		switch (ip->op) {
		case SQOP_CMPJUMP: ops--; cur = ip++; goto L_CMPJUMP;
		case SQOP_MOD: ops--; cur = ip++; goto L_MOD;
		case SQOP_ADD: ops--; cur = ip++; goto L_ADD;
		case SQOP_SUB: ops--; cur = ip++; goto L_SUB;
		case SQOP_MUL: ops--; cur = ip++; goto L_MUL;
		case SQOP_DIV: ops--; cur = ip++; goto L_DIV;
		case SQOP_COMPARE: ops--; cur = ip++; goto L_COMPARE;
		default: break;
		}
	}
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
	LOOP_BACK();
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
			STEP_FAST(); \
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
		switch (cur->C) {
		case CMPOP_GT: res = a > b; break;
		case CMPOP_GE: res = a >= b; break;
		case CMPOP_LT: res = a < b; break;
		default: res = a <= b; break;
		}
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
		JUMP_BACK();
	}
	goto L_COMPLEX;
}
L_POSTINCLOCAL: {
	SQObjectPtr &a = stk[cur->W];
	if (sqtype(a) == OT_INTEGER && cur->A != cur->W) {
		const SQInteger old = _integer(a);
		const SQInteger now = SQInteger(SQUnsignedInteger(old) + SQUnsignedInteger(SQInteger((signed char)cur->C)));
		_integer(a) = now;
		set_int(stk[cur->A], old);
		// A loop's step: the jump back, the bound loaded and compared with the local, in one go.
		if (ip->op == SQOP_JUMP && ops >= 3) {
			SQInstruction *t = ip + 1 + ip->W;
			if (t->op == SQOP_LOADINT && t[1].op == SQOP_CMPJUMP && t[1].A == t->A && t[1].B == cur->W &&
				t->A != cur->W && t[1].C != CMPOP_THREEWAY) {
				const SQInteger k = t->W;
				set_int(stk[t->A], k);
				bool res;
				switch (t[1].C) {
				case CMPOP_GT: res = now > k; break;
				case CMPOP_GE: res = now >= k; break;
				case CMPOP_LT: res = now < k; break;
				default: res = now <= k; break;
				}
				ops -= 3;
				cur = t + 1;
				ip = t + 2;
				if (!res) {
					ip += cur->W;
				}
				DISPATCH();
			}
		}
		JUMP_BACK();
	}
	goto L_COMPLEX;
}
L_LOADOUTER: {
	SQOuter *otr = _outer(_closure(ci->_closure)->_outervalues[cur->W]);
	stk[cur->A] = *(otr->_valptr);
	DISPATCH();
}
// A computed jump runs no destructors, so the handlers below end every scope before dispatching.
L_PREPMETHODK: {
	// A method of a table found among its own slots: straight into the target slots.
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
	if (sqtype(c) == OT_CLOSURE && !_debughook) {
		SQClosure *clo = _closure(c);
		SQFunctionProto *f = clo->_function;
		const SQInteger newbase = _stackbase + cur->B;
		const SQInteger newtop = newbase + f->_stacksize;
		if (!f->_bgenerator && !f->_varparams && f->_nparameters == cur->C && !clo->_env &&
			newtop + MIN_STACK_OVERHEAD <= SQInteger(_stack.size()) && _callsstacksize < _alloccallsstacksize) {
			ci->_ip = ip;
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
		const SQInteger last_top = _top;
		_callsstacksize--;
		ci->_closure.Null();
		_stackbase = callerbase;
		_top = callerbase + ci->_prevtop;
		ci = &_callsstack[_callsstacksize - 1];
		// Only objects need letting go; other values above the top are never read before written.
		for (SQObjectPtr *p = _stack._vals + _top, *end = _stack._vals + last_top; p <= end; p++) {
			if (ISREFCOUNTED(sqtype(*p))) {
				p->Null();
			}
		}
		// The budget stays in ops: the callee's instructions count.
		ip = ci->_ip;
		stk = _stack._vals + _stackbase;
		literals = ci->_literals;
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
