// The interpreter's prepared code: which runs of instructions it may execute in one step.
#include "squirrel/squirrel/sqfuncproto.h"

namespace {

bool plain_compare(unsigned char c)
{
	return c == CMPOP_GT || c == CMPOP_GE || c == CMPOP_LT || c == CMPOP_LE;
}

// Index of the instruction a jump at i leads to, or -1 when it leaves the code.
SQInteger jump_target(const SQInstruction *code, SQInteger n, SQInteger i)
{
	const SQInteger t = i + 1 + SQInteger(code[i].W);
	return t >= 0 && t < n ? t : -1;
}

// An increment of local w at i, then at i + 1 a jump back to the loop's comparison of w:
// the fused code for its bound in a slot (local) or loaded just before (constant), else 0.
unsigned char loop_step(const SQInstruction *code, SQInteger n, SQInteger i, unsigned char w, bool post)
{
	if (i + 1 >= n || code[i + 1].op != SQOP_JUMP) {
		return 0;
	}
	const SQInteger t = jump_target(code, n, i + 1);
	if (t < 0) {
		return 0;
	}
	const SQInstruction &a = code[t];
	if (a.op == SQOP_CMPJUMP && a.B == w && plain_compare(a.C)) {
		if (a.C == CMPOP_LT) {
			return post ? SQXOP_POSTINC_JUMP_L_LT : SQXOP_INC_JUMP_L_LT;
		}
		return post ? SQXOP_POSTINC_JUMP_L : SQXOP_INC_JUMP_L;
	}
	if (a.op == SQOP_LOADINT && t + 1 < n) {
		const SQInstruction &b = code[t + 1];
		if (b.op == SQOP_CMPJUMP && b.A == a.A && b.B == w && a.A != w && plain_compare(b.C)) {
			// The old value goes where the bound is loaded next: nothing reads it, as after ++i.
			if (post && code[i].A == a.A) {
				post = false;
			}
			if (b.C == CMPOP_LT) {
				return post ? SQXOP_POSTINC_JUMP_K_LT : SQXOP_INC_JUMP_K_LT;
			}
			return post ? SQXOP_POSTINC_JUMP_K : SQXOP_INC_JUMP_K;
		}
	}
	return 0;
}

// The handler of a BITOP by its code (the first of a row of six), or 0 for a code that fails.
unsigned char bitop_form(unsigned char code, unsigned char first)
{
	switch (code) {
	case BWOP_AND: return first;
	case BWOP_OR: return first + 1;
	case BWOP_XOR: return first + 2;
	case BWOP_SHL: return first + 3;
	case BWOP_SHR: return first + 4;
	case BWOP_USHR: return first + 5;
	default: return 0;
	}
}

unsigned char fused(const SQInstruction *code, SQInteger n, const SQObjectPtr *literals, SQInteger nliterals,
	SQInteger i)
{
	const SQInstruction &ins = code[i];
	const bool has_next = i + 1 < n;
	const SQInstruction &next = has_next ? code[i + 1] : ins;
	switch (ins.op) {
	case SQOP_LOADINT: {
		if (!has_next) {
			return 0;
		}
		const SQInt32 k = ins.W;
		if (next.op == SQOP_CMPJUMP && next.A == ins.A && plain_compare(next.C)) {
			return next.C == CMPOP_LT ? SQXOP_LOADINT_CMPJUMP_LT : SQXOP_LOADINT_CMPJUMP;
		}
		if (next.W != SQInt32(ins.A) || next.B == ins.A) {
			return 0;
		}
		const bool then_call = i + 2 < n && code[i + 2].op == SQOP_CALL;
		// An ADD of the result next, as in s += i % 7.
		const bool then_add = i + 2 < n && code[i + 2].op == SQOP_ADD &&
			(code[i + 2].B == next.A || code[i + 2].W == SQInt32(next.A));
		switch (next.op) {
		case SQOP_ADD:
			return then_call ? SQXOP_LOADINT_ADD_CALL : then_add ? SQXOP_LOADINT_ADD_ADD : SQXOP_LOADINT_ADD;
		case SQOP_SUB:
			return then_call ? SQXOP_LOADINT_SUB_CALL : then_add ? SQXOP_LOADINT_SUB_ADD : SQXOP_LOADINT_SUB;
		case SQOP_MUL: return then_add ? SQXOP_LOADINT_MUL_ADD : SQXOP_LOADINT_MUL;
		case SQOP_MOD: return k == 0 || k == -1 ? 0 : then_add ? SQXOP_LOADINT_MOD_ADD : SQXOP_LOADINT_MOD;
		case SQOP_DIV: return k == 0 || k == -1 ? 0 : then_add ? SQXOP_LOADINT_DIV_ADD : SQXOP_LOADINT_DIV;
		case SQOP_BITOP: return bitop_form(next.C, then_add ? SQXOP_LOADINT_AND_ADD : SQXOP_LOADINT_AND);
		default: return 0;
		}
	}
	case SQOP_POSTINCLOCAL:
		if (ins.A == SQInt32(ins.W) || ins.W < 0 || ins.W > 255) {
			return 0;
		}
		return loop_step(code, n, i, (unsigned char)ins.W, true);
	case SQOP_INCLOCAL:
		if (ins.W < 0 || ins.W > 255) {
			return 0;
		}
		return loop_step(code, n, i, (unsigned char)ins.W, false);
	case SQOP_PREPMETHODK:
		return ins.W >= 0 && ins.W < nliterals && sqtype(literals[ins.W]) == OT_STRING ? SQXOP_PREPMETHODK_S : 0;
	case SQOP_MOVE: {
		const SQInteger t = has_next && next.op == SQOP_JUMP ? jump_target(code, n, i + 1) : -1;
		if (t < 0) {
			return 0;
		}
		return code[t].op == SQOP_RETURN ? SQXOP_MOVE_JUMP_RETURN : SQXOP_MOVE_JUMP;
	}
	case SQOP_BITOP: return bitop_form(ins.C, SQXOP_BITOP_AND);
	case SQOP_ADD:
		return has_next && next.op == SQOP_RETURN && next.A != 0xFF && next.W == SQInt32(ins.A) ? SQXOP_ADD_RETURN
																							   : 0;
	default: return 0;
	}
}

} // namespace

void sq_prepare_code(const SQInstruction *code, SQInteger n, const SQObjectPtr *literals, SQInteger nliterals,
	const void *const *labels, SQCode *out)
{
	for (SQInteger i = 0; i < n; i++) {
		static_cast<SQInstruction &>(out[i]) = code[i];
		if (code[i].op >= SQOP_COUNT) {
			out[i].x = labels[SQXOP_UNKNOWN];
			continue;
		}
		const unsigned char x = fused(code, n, literals, nliterals, i);
		out[i].x = labels[x ? x : code[i].op];
	}
}
