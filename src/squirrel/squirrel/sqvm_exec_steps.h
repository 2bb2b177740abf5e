// The interpreter's steps, as the one function that runs them uses them: with its locals ip,
// cur, ops and stk in scope and its labels L_BUDGET, L_COMPLEX and those of the instructions.
#pragma once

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
// The bitwise operations on integers a and b; a shift counts the low 6 bits of b.
#define BW_AND(a, b) ((a) & (b))
#define BW_OR(a, b) ((a) | (b))
#define BW_XOR(a, b) ((a) ^ (b))
#define BW_SHL(a, b) SQInteger(SQUnsignedInteger(a) << (SQUnsignedInteger(b) & 63))
#define BW_SHR(a, b) ((a) >> (SQUnsignedInteger(b) & 63))
#define BW_USHR(a, b) SQInteger(SQUnsignedInteger(a) >> (SQUnsignedInteger(b) & 63))
// Anything but two integers goes to the general form, which raises the error.
#define FAST_BITOP(OP) \
	{ \
		const SQObjectPtr &o1 = stk[cur->B]; \
		const SQObjectPtr &o2 = stk[cur->W]; \
		if ((sqtype(o1) | sqtype(o2)) == OT_INTEGER) { \
			set_int(stk[cur->A], OP(_integer(o1), _integer(o2))); \
			DISPATCH(); \
		} \
		goto L_COMPLEX; \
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
#define LOADINT_ARITH(EXPR, SECOND) LOADINT_ARITH_THEN(EXPR, SECOND, 2, DISPATCH())
// The constant is stored only where the result does not overwrite it at once (the preparation
// keeps the left operand out of its slot).
#define LOADINT_ARITH_THEN(EXPR, SECOND, N, THEN) \
	{ \
		FUSED(N, L_LOADINT); \
		const SQInteger k = cur->W; \
		SQObjectPtr &kslot = stk[cur->A]; \
		ops--; \
		cur = ip++; \
		const SQObjectPtr &l = stk[cur->B]; \
		if (__builtin_expect(sqtype(l) != OT_INTEGER, 0)) { \
			set_int(kslot, k); \
			goto SECOND; \
		} \
		const SQInteger a = _integer(l); \
		SQObjectPtr &res = stk[cur->A]; \
		if (__builtin_expect(&res != &kslot, 0)) { \
			set_int(kslot, k); \
		} \
		set_int(res, (EXPR)); \
		THEN; \
	}
// An argument computed right before the call: on into the call.
#define ON_TO_CALL \
	{ \
		ops--; \
		cur = ip++; \
		goto L_CALL; \
	}
// After a constant's operation, the ADD of its result with another integer in the same step; with
// anything else the ADD runs on its own.
#define THEN_ADD \
	{ \
		const SQInteger r = _integer(res); \
		const SQCode *const add = ip; \
		const SQObjectPtr &x = stk[add->B == cur->A ? add->W : SQInt32(add->B)]; \
		if (__builtin_expect(sqtype(x) != OT_INTEGER, 0)) { \
			DISPATCH(); \
		} \
		ops--; \
		cur = ip++; \
		set_int(stk[cur->A], SQInteger(SQUnsignedInteger(_integer(x)) + SQUnsignedInteger(r))); \
		DISPATCH(); \
	}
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
