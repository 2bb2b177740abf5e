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
#include "squirrel/squirrel/sqvm_exec_steps.h"
#include "squirrel/squirrel/sqvm_values.h"

// Runs prepared script bytecode by jumping straight from one instruction's handler to the next
// through addresses stored beside the instructions. Execute sets up or resumes a frame, then keeps
// the instruction pointer, budget and slot addresses in locals while handlers deal with the common
// operand types. What a handler cannot settle goes to L_COMPLEX, which writes those locals back,
// calls ExecComplex and reads them again. Errors meet at exception_trap, which unwinds frames to
// the nearest trap or to the frame marked as root. The label table is filled in the first Execute
// and published through this pointer, which is null until then.
const void *const *sq_exec_labels = nullptr;

using namespace sqvm_values;

namespace {

// Counts one nested native call for as long as the scope lasts, so every return path in Execute
// gives the count back. Copying is deleted because a copy would count down a second time.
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
		// Masking with _numofnodes - 1 picks a bucket correctly as long as the node count is a
		// power of two: with 8 nodes, hash 29 gives 29 & 7 = 5.
		SQTable *t = _table(o);
		if (sqtype(key) == OT_STRING) {
			// Strings are interned: the node is found by its stored hash and the address.
			SQTable::_HashNode *n = &t->_nodes[_string(key)->_hash & SQHash(t->_numofnodes - 1)];
			do {
				if (sqtype(n->key) == OT_STRING && _rawval(n->key) == _rawval(key)) {
					// Leaving the loop here keeps n non-null, so the test below does not report a
					// miss and Get deals with the weak reference.
					if (sqtype(n->val) == OT_WEAKREF) {
						break;
					}
					copy_obj(val, n->val);
					return true;
				}
			} while ((n = n->next));
			// A null n means the chain ran out, so the key is absent from the table's own slots
			// and asking Get would only repeat the search.
			if (!n) {
				return false;
			}
		}
		return t->Get(key, val);
	}
	return sqtype(o) == OT_INSTANCE && _instance(o)->Get(key, val);
}

// Gives the delegate table holding the built-in methods of arrays and strings, and null for other
// types, which tells L_PREPMETHODK to go on with its general lookup.
const SQTable *default_methods(const SQObjectPtr &o, SQSharedState *ss)
{
	switch (sqtype(o)) {
	case OT_ARRAY: return _table(ss->_array_default_delegate);
	case OT_STRING: return _table(ss->_string_default_delegate);
	default: return nullptr;
	}
}

} // namespace

#define _GUARD(exp) \
	{ \
		if (!(exp)) { \
			goto exception_trap; \
		} \
	}

// Each handler keeps its own jump to the next one, which branch prediction needs; only g++ can be told so.
#if defined(__GNUC__) && !defined(__clang__)
#define SQ_KEEP_HANDLER_JUMPS __attribute__((optimize("no-crossjumping", "no-gcse")))
#else
#define SQ_KEEP_HANDLER_JUMPS
#endif
// Returns true when the call finished or was suspended, the latter told by _suspended, and false
// on failure. A result reaches outres when the root frame returns. may_suspend decides whether an
// exhausted budget parks the run or is treated as an overrun.
SQ_KEEP_HANDLER_JUMPS bool SQVM::Execute(SQObjectPtr &closure, SQInteger nargs, SQInteger stackbase, SQObjectPtr &outres, SQBool raiseerror,
	ExecutionType et, bool may_suspend)
{
	const sq_memory_charge_t charge(_sharedstate->_memory);
	// Tested before either counter is raised, so a refused call leaves both unchanged. The shared
	// counter is the one compared, so nesting through several VMs on one shared state adds up.
	if (_sharedstate->_nnativecalls + 1 > MAX_NATIVE_CALLS) {
		Raise_Error("Native stack overflow");
		return false;
	}
	native_depth_guard_t depth(&_nnativecalls);
	native_depth_guard_t shared_depth(&_sharedstate->_nnativecalls);
	static const void *labels[256];
	static bool labels_ready = false;
	if (!labels_ready) {
		// Every opcode starts at L_COMPLEX, so one without an entry below still works through
		// ExecComplex. Label addresses can be taken only inside this function, which is why the
		// table is built here.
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
		// Both opcodes share a handler, which reads cur->op to decide whether to negate the
		// result.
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
		labels[SQOP_FOREACH] = &&L_FOREACH;
		labels[SQOP_BITOP] = &&L_BITOP;
		labels[SQOP_BITNOT] = &&L_BITNOT;
		labels[SQXOP_BITOP_AND] = &&L_X_BITOP_AND;
		labels[SQXOP_BITOP_OR] = &&L_X_BITOP_OR;
		labels[SQXOP_BITOP_XOR] = &&L_X_BITOP_XOR;
		labels[SQXOP_BITOP_SHL] = &&L_X_BITOP_SHL;
		labels[SQXOP_BITOP_SHR] = &&L_X_BITOP_SHR;
		labels[SQXOP_BITOP_USHR] = &&L_X_BITOP_USHR;
		labels[SQXOP_LOADINT_AND] = &&L_X_LOADINT_AND;
		labels[SQXOP_LOADINT_OR] = &&L_X_LOADINT_OR;
		labels[SQXOP_LOADINT_XOR] = &&L_X_LOADINT_XOR;
		labels[SQXOP_LOADINT_SHL] = &&L_X_LOADINT_SHL;
		labels[SQXOP_LOADINT_SHR] = &&L_X_LOADINT_SHR;
		labels[SQXOP_LOADINT_USHR] = &&L_X_LOADINT_USHR;
		labels[SQXOP_LOADINT_ADD_ADD] = &&L_X_LOADINT_ADD_ADD;
		labels[SQXOP_LOADINT_SUB_ADD] = &&L_X_LOADINT_SUB_ADD;
		labels[SQXOP_LOADINT_MUL_ADD] = &&L_X_LOADINT_MUL_ADD;
		labels[SQXOP_LOADINT_MOD_ADD] = &&L_X_LOADINT_MOD_ADD;
		labels[SQXOP_LOADINT_DIV_ADD] = &&L_X_LOADINT_DIV_ADD;
		labels[SQXOP_LOADINT_AND_ADD] = &&L_X_LOADINT_AND_ADD;
		labels[SQXOP_LOADINT_OR_ADD] = &&L_X_LOADINT_OR_ADD;
		labels[SQXOP_LOADINT_XOR_ADD] = &&L_X_LOADINT_XOR_ADD;
		labels[SQXOP_LOADINT_SHL_ADD] = &&L_X_LOADINT_SHL_ADD;
		labels[SQXOP_LOADINT_SHR_ADD] = &&L_X_LOADINT_SHR_ADD;
		labels[SQXOP_LOADINT_USHR_ADD] = &&L_X_LOADINT_USHR_ADD;
		// Published after the last entry is filled and before the Prepare call below.
		sq_exec_labels = labels;
		labels_ready = true;
	}
	// Counts the exception traps open in this run. At zero an error will not be caught here, which
	// is when raiseerror makes exception_trap call the error handler.
	SQInteger traps = 0;
	const SQCode *cur = nullptr;
	// Compared after StartCall to tell whether it pushed a frame.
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
			// Must come before the first dispatch, since DISPATCH jumps through the handler stored
			// in each instruction.
			f->Prepare();
			if (f->_callparams == nargs && !clo->_env &&
				newtop + MIN_STACK_OVERHEAD <= SQInteger(_stack.size()) && _callsstacksize < _fastcall_frames) {
				CallInfo *nci = &_callsstack[_callsstacksize++];
				// Base and top are saved as offsets from the caller's base, and a return subtracts
				// to get back. With _stackbase 4 and stackbase 10 this stores 6, and 10 - 6 gives
				// 4 again.
				nci->_prevstkbase = SQInt32(stackbase - _stackbase);
				nci->_prevtop = SQInt32(_top - _stackbase);
				// Marks the frame at which both L_RETURN and exception_trap must stop and go back
				// to the native caller.
				nci->_root = SQTrue;
				assert(sqtype(nci->_closure) == OT_NULL);
				// The closure is written into the frame field by field below, which counts no
				// reference, so it is counted by hand. L_RETURN counts it down the same way.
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
				// The locals are already loaded, so this enters after SYNC_IN.
				goto dispatch;
			}
		}
		// Keeps a reference of its own to the closure while StartCall rearranges the stack.
		temp_reg = closure;
		if (!StartCall(_closure(temp_reg), stackbase - _stackbase, nargs, stackbase, false)) {
			// StartCall can fail before or after pushing its frame, and only a pushed one may be
			// left.
			if (_callsstacksize > frames_before) {
				LeaveFrame();
			}
			if (ci == nullptr) {
				CallErrorHandler(_lasterror);
			}
			return false;
		}
		// The call succeeded but left no frame to run, so its result is already in the slot at
		// stackbase.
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
		// A resumed generator brings its open traps back with its frame, and they now count for
		// this run.
		traps += ci->_etraps;
		break;
	case EXEC_RESUME_VM:
	case EXEC_RESUME_THROW_VM:
		// Takes back what L_BUDGET stored when it suspended the run.
		traps = _suspended_traps;
		ci->_root = _suspended_root;
		_suspended = SQFalse;
		if (et == EXEC_RESUME_THROW_VM) {
			// Skips SYNC_IN, as the trap code works from ci and the stack. If a trap catches the
			// error, the jump to exec loads the locals.
			goto exception_trap;
		}
		break;
	}

// Needed before anything that may read ci->_ip or the budget, raise an error or leave the loop.
#define SYNC_OUT() \
	{ \
		ci->_ip = ip; \
		_ops_remaining = ops; \
	}
// The slot address is computed afresh because a call may have moved the stack or changed the
// current frame.
#define SYNC_IN() \
	{ \
		ip = ci->_ip; \
		ops = _ops_remaining; \
		stk = _stack._vals + _stackbase; \
		literals = ci->_literals; \
	}

exec:
	SYNC_IN();
dispatch:
	DISPATCH();
// DISPATCH comes here after ops drops below zero but before it fetches, so ip still names the
// instruction not yet run and a resumed script continues exactly there.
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
	// A run that may not suspend and is not strict goes on into its grace. With _ops_grace 100,
	// ops from -1 to -100 pass and -101 raises the error.
	if (may_suspend || _ops_strict || _ops_grace + ops < 0) {
		Raise_Error("script took too long: remain = %d grac = %d", int(ops), int(_ops_grace));
		goto exception_trap;
	}
	// The rest of DISPATCH without a second charge. While ops stays negative each dispatch comes
	// back here, and fused handlers run just their first instruction.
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
	// ip is already past the jump, so W counts from the following instruction: a jump at index 10
	// with W = -3 lands on 8.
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
	// C tells whether W indexes the literals or the frame's slots.
	const SQObjectPtr &r = cur->C != 0 ? literals[cur->W] : stk[cur->W];
	if (sqtype(l) == sqtype(r)) {
		// Equal strings are one interned object, so comparing raw values is enough when the types
		// match.
		res = _rawval(l) == _rawval(r);
	} else {
		IsEqual(l, r, res);
	}
	set_bool(stk[cur->A], cur->op == SQOP_EQUAL ? res : !res);
	DISPATCH();
}
L_ADD:
	// The type tags are ORed to test both operands at once. Integers are added as unsigned so that
	// overflow wraps, since signed overflow is undefined in C++. A pair with a float gives a
	// float, and other types go to L_COMPLEX.
	FAST_ARITH(+)
L_SUB:
	FAST_ARITH(-)
L_MUL:
	FAST_ARITH(*)
L_MOD: {
	const SQObjectPtr &o1 = stk[cur->B];
	const SQObjectPtr &o2 = stk[cur->W];
	// A zero divisor is left to the general form, and so is -1, because the smallest integer
	// divided by -1 overflows and can trap in hardware. The remainder takes the sign of the
	// dividend: -7 % 3 is -1.
	if ((sqtype(o1) | sqtype(o2)) == OT_INTEGER && _integer(o2) != 0 && _integer(o2) != -1) {
		set_int(stk[cur->A], _integer(o1) % _integer(o2));
		DISPATCH();
	}
	goto L_COMPLEX;
}
L_DIV: {
	const SQObjectPtr &o1 = stk[cur->B];
	const SQObjectPtr &o2 = stk[cur->W];
	// Same exclusions as for the remainder. The quotient is cut toward zero, so -7 / 2 gives -3.
	if ((sqtype(o1) | sqtype(o2)) == OT_INTEGER && _integer(o2) != 0 && _integer(o2) != -1) {
		set_int(stk[cur->A], _integer(o1) / _integer(o2));
		DISPATCH();
	}
	goto L_COMPLEX;
}
L_CMPJUMP: {
	const SQObjectPtr &l = stk[cur->B];
	const SQObjectPtr &r = stk[cur->A];
	// The three-way comparison gives no yes or no to jump on, and INT_COMPARE would take its code
	// for "less or equal", so it is kept out.
	if ((sqtype(l) | sqtype(r)) == OT_INTEGER && cur->C != CMPOP_THREEWAY) {
		const SQInteger a = _integer(l), b = _integer(r);
		bool res;
		INT_COMPARE(res, a, b, cur->C);
		// The jump is taken when the comparison fails. For i < 10 with i = 10 it skips ahead by W,
		// and with i = 9 execution falls through.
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
		// Gives -1, 0 or 1 without subtracting the operands, which could overflow: 2 against 5 is
		// 0 - 1 = -1.
		default: set_int(stk[cur->A], SQInteger(a > b) - SQInteger(a < b)); break;
		}
		DISPATCH();
	}
	goto L_COMPLEX;
}
L_BITOP:
	// Each FAST_BITOP ends in a jump, so no case falls into the next.
	switch (cur->C) {
	case BWOP_AND: FAST_BITOP(BW_AND)
	case BWOP_OR: FAST_BITOP(BW_OR)
	case BWOP_XOR: FAST_BITOP(BW_XOR)
	case BWOP_SHL: FAST_BITOP(BW_SHL)
	case BWOP_SHR: FAST_BITOP(BW_SHR)
	case BWOP_USHR: FAST_BITOP(BW_USHR)
	default: goto L_COMPLEX;
	}
L_X_BITOP_AND:
	FAST_BITOP(BW_AND)
L_X_BITOP_OR:
	FAST_BITOP(BW_OR)
L_X_BITOP_XOR:
	FAST_BITOP(BW_XOR)
L_X_BITOP_SHL:
	// Only the low 6 bits of the count are used, so 1 shifted by 65 is shifted by 1 and gives 2.
	FAST_BITOP(BW_SHL)
L_X_BITOP_SHR:
	// Keeps the sign, so -8 shifted by 1 gives -4, while the unsigned form below fills with zeros.
	FAST_BITOP(BW_SHR)
L_X_BITOP_USHR:
	FAST_BITOP(BW_USHR)
L_BITNOT: {
	const SQObjectPtr &o = stk[cur->W];
	if (sqtype(o) == OT_INTEGER) {
		set_int(stk[cur->A], ~_integer(o));
		DISPATCH();
	}
	goto L_COMPLEX;
}
L_INCLOCAL: {
	SQObjectPtr &a = stk[cur->W];
	if (sqtype(a) == OT_INTEGER) {
		// C is read as a signed byte, so one opcode both increments and decrements: 0xFF adds -1.
		// The unsigned sum wraps on overflow.
		_integer(a) = SQInteger(SQUnsignedInteger(_integer(a)) + SQUnsignedInteger(SQInteger((signed char)cur->C)));
		DISPATCH();
	}
	goto L_COMPLEX;
}
L_POSTINCLOCAL: {
	SQObjectPtr &a = stk[cur->W];
	// When the result slot is the counter itself, writing the old value would undo the increment,
	// so that case goes to the general form.
	if (sqtype(a) == OT_INTEGER && cur->A != cur->W) {
		const SQInteger old = _integer(a);
		_integer(a) = SQInteger(SQUnsignedInteger(old) + SQUnsignedInteger(SQInteger((signed char)cur->C)));
		set_int(stk[cur->A], old);
		DISPATCH();
	}
	goto L_COMPLEX;
}

// Fused forms (see sq_prepare_code and the steps they are made of).
L_X_LOADINT_CMPJUMP:
	// Without budget for the whole group, cur still names the LOADINT and L_LOADINT runs it alone;
	// the next instruction then dispatches through its own handler. Fusing must therefore leave
	// the later instructions intact.
	LOADINT_CMPJUMP(cur->C)
L_X_LOADINT_CMPJUMP_LT:
	// With the comparison code fixed at compile time, the choice inside INT_COMPARE disappears.
	LOADINT_CMPJUMP(CMPOP_LT)
L_X_LOADINT_ADD_CALL:
	// Three instructions in one step, as for f(n + 1). The last one moves cur onto the CALL before
	// entering L_CALL, so that handler reads its own operands and can still turn to L_COMPLEX.
	LOADINT_ARITH_THEN(SQInteger(SQUnsignedInteger(a) + SQUnsignedInteger(k)), L_ADD, 3, ON_TO_CALL)
L_X_LOADINT_SUB_CALL:
	LOADINT_ARITH_THEN(SQInteger(SQUnsignedInteger(a) - SQUnsignedInteger(k)), L_SUB, 3, ON_TO_CALL)
L_X_LOADINT_ADD_ADD:
	// With a = 4, k = 2 and x = 10 this stores 6, then 16. THEN_ADD takes as x the ADD operand
	// that is not the first result, or that result again if both are. The first result is stored
	// before x is checked, so a non-integer x simply leaves the ADD to run by itself.
	LOADINT_ARITH_THEN(SQInteger(SQUnsignedInteger(a) + SQUnsignedInteger(k)), L_ADD, 3, THEN_ADD)
L_X_LOADINT_SUB_ADD:
	LOADINT_ARITH_THEN(SQInteger(SQUnsignedInteger(a) - SQUnsignedInteger(k)), L_SUB, 3, THEN_ADD)
L_X_LOADINT_MUL_ADD:
	LOADINT_ARITH_THEN(SQInteger(SQUnsignedInteger(a) * SQUnsignedInteger(k)), L_MUL, 3, THEN_ADD)
L_X_LOADINT_MOD_ADD:
	// Only the type of a is tested here, unlike in L_MOD, so this form is meant for constants
	// other than 0 and -1. The same holds for the division forms.
	LOADINT_ARITH_THEN(a % k, L_MOD, 3, THEN_ADD)
L_X_LOADINT_DIV_ADD:
	LOADINT_ARITH_THEN(a / k, L_DIV, 3, THEN_ADD)
L_X_LOADINT_AND_ADD:
	LOADINT_ARITH_THEN(BW_AND(a, k), L_BITOP, 3, THEN_ADD)
L_X_LOADINT_OR_ADD:
	LOADINT_ARITH_THEN(BW_OR(a, k), L_BITOP, 3, THEN_ADD)
L_X_LOADINT_XOR_ADD:
	LOADINT_ARITH_THEN(BW_XOR(a, k), L_BITOP, 3, THEN_ADD)
L_X_LOADINT_SHL_ADD:
	LOADINT_ARITH_THEN(BW_SHL(a, k), L_BITOP, 3, THEN_ADD)
L_X_LOADINT_SHR_ADD:
	LOADINT_ARITH_THEN(BW_SHR(a, k), L_BITOP, 3, THEN_ADD)
L_X_LOADINT_USHR_ADD:
	LOADINT_ARITH_THEN(BW_USHR(a, k), L_BITOP, 3, THEN_ADD)
L_X_LOADINT_ADD:
	// If a is not an integer, k is stored first, because the plain handler reads the constant from
	// its slot.
	LOADINT_ARITH(SQInteger(SQUnsignedInteger(a) + SQUnsignedInteger(k)), L_ADD)
L_X_LOADINT_SUB:
	LOADINT_ARITH(SQInteger(SQUnsignedInteger(a) - SQUnsignedInteger(k)), L_SUB)
L_X_LOADINT_MUL:
	LOADINT_ARITH(SQInteger(SQUnsignedInteger(a) * SQUnsignedInteger(k)), L_MUL)
L_X_LOADINT_MOD:
	LOADINT_ARITH(a % k, L_MOD)
L_X_LOADINT_DIV:
	LOADINT_ARITH(a / k, L_DIV)
L_X_LOADINT_AND:
	LOADINT_ARITH(BW_AND(a, k), L_BITOP)
L_X_LOADINT_OR:
	LOADINT_ARITH(BW_OR(a, k), L_BITOP)
L_X_LOADINT_XOR:
	LOADINT_ARITH(BW_XOR(a, k), L_BITOP)
L_X_LOADINT_SHL:
	LOADINT_ARITH(BW_SHL(a, k), L_BITOP)
L_X_LOADINT_SHR:
	LOADINT_ARITH(BW_SHR(a, k), L_BITOP)
L_X_LOADINT_USHR:
	LOADINT_ARITH(BW_USHR(a, k), L_BITOP)
L_X_POSTINC_JUMP_K:
	// Runs increment, jump, bound load and comparison as one step costing four instructions. With
	// i = 4, step 1 and bound 10, i becomes 5, 5 < 10 holds and ip continues two past the jump
	// target, in the loop body; otherwise the comparison's W is added to leave the loop.
	LOOP_STEP(true, true, L_POSTINCLOCAL, cur->C)
L_X_POSTINC_JUMP_L:
	// Here the bound lies in a slot and the jump lands on the comparison itself, three
	// instructions in all. If the bound is not an integer, L_CMPJUMP takes over with cur on the
	// comparison and the counter already advanced.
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
	// ip stands on the jump, so 1 steps past it before its offset applies.
	ip += 1 + ip->W;
	DISPATCH();
L_X_MOVE_JUMP_RETURN:
	FUSED(3, L_MOVE);
	copy_obj(stk[cur->A], stk[cur->W]);
	// Pays for the jump and the return, as the dispatch paid for the move.
	ops -= 2;
	ip += 1 + ip->W;
	cur = ip++;
	goto L_RETURN;
L_X_ADD_RETURN: {
	FUSED(2, L_ADD);
	const SQObjectPtr &o1 = stk[cur->B];
	const SQObjectPtr &o2 = stk[cur->W];
	if ((sqtype(o1) | sqtype(o2)) != OT_INTEGER) {
		// Nothing has been charged or moved yet, so L_ADD can run the addition alone and the
		// RETURN follows by its own dispatch.
		goto L_ADD;
	}
	set_int(stk[cur->A], SQInteger(SQUnsignedInteger(_integer(o1)) + SQUnsignedInteger(_integer(o2))));
	ops--;
	cur = ip++;
	goto L_RETURN;
}
L_LOADOUTER: {
	SQOuter *otr = _outer(_closure(ci->_closure)->_outervalues[cur->W]);
	// Reading through _valptr gives the captured variable's current value.
	stk[cur->A] = *(otr->_valptr);
	DISPATCH();
}
// A computed jump runs no destructors, so the handlers below end every scope before dispatching.
L_X_PREPMETHODK_S:
	// A method of a table found among its own slots: straight into the target slots.
	if (sqtype(stk[cur->B]) == OT_TABLE) {
		SQTable *t = _table(stk[cur->B]);
		// The key's type is not tested in this form, so the literal must be a string.
		// L_PREPMETHODK makes that test.
		const SQObjectPtr &key = literals[cur->W];
		const SQTable::_HashNode *n = &t->_nodes[_string(key)->_hash & SQHash(t->_numofnodes - 1)];
		do {
			if (_rawval(n->key) == _rawval(key) && sqtype(n->key) == OT_STRING) {
				if (sqtype(n->val) == OT_WEAKREF) {
					break;
				}
				// The object goes to its target slot before the method is written, because A may
				// be the same slot as B.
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
		// A missing key or a weak reference falls through to direct_get below, and from there to
		// L_COMPLEX if still not found.
		if (n && sqtype(n->val) != OT_WEAKREF) {
			copy_obj(stk[cur->C], stk[cur->B]);
			copy_obj(stk[cur->A], n->val);
			DISPATCH();
		}
	} else if (const SQTable *t = default_methods(stk[cur->B], _sharedstate)) {
		// An array's or a string's in its default delegate, where the general lookup ends for them.
		const SQObjectPtr &key = literals[cur->W];
		if (sqtype(key) == OT_STRING) {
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
	}
	bool found;
	{
		const SQObjectPtr &o = stk[cur->B];
		SQObjectPtr val;
		found = direct_get(o, literals[cur->W], val);
		if (found) {
			copy_obj(stk[cur->C], o);
			// The swap puts the value in the slot and leaves the old content in val, which is
			// released at the end of the scope.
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
		// On a miss nothing has been written, so L_COMPLEX can start the lookup over, delegation
		// included.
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
		// As unsigned, a negative index becomes a huge number, so the one comparison with size()
		// rejects it too: -1 is never below the size.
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
		// An index past the end is not stored here; it goes to the general form, as do tables and
		// other containers.
		if (idx < arr->_values.size()) {
			arr->_values._vals[idx] = stk[cur->C];
			// 0xFF as the result slot means the value of the assignment is not wanted.
			if (cur->A != 0xFF) {
				stk[cur->A] = stk[cur->C];
			}
			DISPATCH();
		}
	}
	goto L_COMPLEX;
}
L_FOREACH: {
	// An array's next element, as its iteration step gives it; everything else in the general form.
	const SQObjectPtr &o = stk[cur->A];
	SQObjectPtr &pos = stk[cur->B + 2];
	if (sqtype(o) == OT_ARRAY && (sqtype(pos) == OT_INTEGER || sqtype(pos) == OT_NULL)) {
		const SQArray *arr = _array(o);
		// Three slots from B hold key, value and next position, and null means the start. For an
		// array of two, null gives index 0 and stores position 1, then 1 gives index 1 and stores
		// 2, and 2 ends the loop.
		const SQInteger idx = sqtype(pos) == OT_INTEGER ? _integer(pos) : 0;
		// The size is read at each step, so an array that grows or shrinks inside the loop is
		// followed.
		if (idx >= 0 && idx < SQInteger(arr->_values.size())) {
			set_int(stk[cur->B], idx);
			stk[cur->B + 1] = _realval(arr->_values._vals[idx]);
			set_int(stk[cur->B + 2], idx + 1);
			// Skips the one instruction after the FOREACH; an ended loop jumps by W instead.
			ip++;
		} else {
			ip += cur->W;
		}
		DISPATCH();
	}
	goto L_COMPLEX;
}
L_CALL: {
	// The common call: a script function with exactly its parameters, nothing bound, no hook.
	const SQObjectPtr &c = stk[cur->W];
	if (sqtype(c) == OT_CLOSURE) {
		SQClosure *clo = _closure(c);
		SQFunctionProto *f = clo->_function;
		// The arguments already lie where the callee's slots begin, so nothing is copied. With
		// base 20, B = 5 and a _stacksize of 8, the new frame runs from 25 and its top is 33.
		const SQInteger newbase = _stackbase + cur->B;
		const SQInteger newtop = newbase + f->_stacksize;
		// Room is checked beforehand so that the stack need not grow here.
		if (f->_callparams == cur->C && !clo->_env && newtop + MIN_STACK_OVERHEAD <= SQInteger(_stack.size()) &&
			_callsstacksize < _fastcall_frames) {
			ci->_ip = ip;
			// The running frame is the innermost one.
			CallInfo *nci = ci + 1;
			// Only some fields of the new frame are set. _root and _ncalls, for instance, are
			// taken as the last return left them, which is why the return paths reset them.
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
			nci->_target = SQInt32(sq_call_target(cur->A));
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
	// The copy below reads _etraps and _root as one 64-bit value, which works only while they are
	// neighbours in this order.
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
				// Copied before the callee's slots are emptied, since the result lies in one of
				// them.
				copy_obj(dest, stk[cur->W]);
			} else {
				dest.Null();
			}
		}
		SQObjectPtr *p = stk + (_top - _stackbase);
		_callsstacksize--;
		SQClosure *const left = _closure(ci->_closure);
		// The frame lets go of the closure before the count drops, so a release does not find it
		// still referenced there.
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
		// The slot at the restored top is cleared too. With low at 10 and p at 13 the rounds take
		// 13, 12 and 11, 10; with p at 12 one round takes 12, 11 and slot 10 is left for the test
		// after the loop.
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
		// Holds the result on its own while the frame's slots are emptied below.
		SQObjectPtr res;
		if (cur->A != 0xFF) {
			copy_obj(res, stk[cur->W]);
		}
		const SQInteger last_top = _top;
		const SQInteger css = --_callsstacksize;
		SQClosure *const left = _closure(ci->_closure);
		ci->_closure._type = OT_NULL;
		ci->_closure._unVal.raw = 0;
		// L_CALL does not write _root, so a flag left set would make a later script call in this
		// frame return to native code.
		ci->_root = SQFalse;
		ci->_ncalls = 1;
		if (--left->_uiRef == 0) {
			sq_release_object(left);
		}
		_stackbase -= ci->_prevstkbase;
		_top = _stackbase + ci->_prevtop;
		// With no frame left ci becomes null, which exception_trap and the failed StartCall path
		// test for.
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
	// ExecComplex works on the frame and not on these locals, so ip and ops must be written back
	// first. Afterwards the frame may be another one, hence the full reload.
	SYNC_OUT();
	switch (ExecComplex(*cur, traps, outres)) {
	case EXEC_NEXT: break;
	case EXEC_ERROR: goto exception_trap;
	default: return true;
	}
	SYNC_IN();
	DISPATCH();

exception_trap: {
	// A copy is kept because the error handler and debug hooks called below may change _lasterror;
	// it is put back before returning false.
	SQObjectPtr currerror = _lasterror;
	// Taken before unwinding, so a catch can empty the slots of all the frames dropped on the way.
	SQInteger last_top = _top;
	if (_sharedstate->_notifyallexceptions || (!traps && raiseerror)) {
		CallErrorHandler(currerror);
	}
	while (ci) {
		if (ci->_etraps > 0) {
			// The trap stack is shared by the frames, and its top entry belongs to the innermost
			// frame that has one. It is popped only after its fields are read, as et refers into
			// it.
			SQExceptionTrap &et = _etraps.top();
			ci->_ip = et._ip;
			_top = et._stacksize;
			_stackbase = et._stackbase;
			_stack._vals[_stackbase + et._extarget] = currerror;
			_etraps.pop_back();
			traps--;
			ci->_etraps--;
			// Clears from the old top down to the trap's top inclusive: from 30 to 25 is six
			// slots.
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
		// Read before LeaveFrame, which changes ci. Frames below the root belong to an outer
		// Execute, which gets the error through the false result.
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
