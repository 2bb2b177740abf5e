// Expressions: precedence levels, assignments, the conditional and the two-operand operators.
#include "squirrel/squirrel/sqcompiler_parser.h"

void SQCompiler::CommaExpr()
{
	Expression();
	while (_tok == ',') {
		_curfunc->PopTarget();
		Lex();
		Expression();
	}
}

void SQCompiler::SubExpr(void (SQCompiler::*f)(), bool operand)
{
	const SQExprState saved = _expr;
	_expr = SQExprState();
	(this->*f)();
	if (operand) {
		ValueOperand();
	}
	_expr = saved;
}

void SQCompiler::ValueOperand()
{
	// Only an assignment leaves a free variable unfetched, and an operand cannot be assigned to.
	if (_expr._kind == EXPR_OUTER) {
		Error("can't assign expression");
	}
}

void SQCompiler::Fetch()
{
	const SQInteger key = _curfunc->PopTarget();
	const SQInteger obj = _curfunc->PopTarget();
	const SQInteger target = _curfunc->PushTarget();
	_curfunc->AddInstruction(SQOP_GETFIELD, target, obj, key);
}

void SQCompiler::SlotStore(SQOpcode op)
{
	const SQInteger val = _curfunc->PopTarget();
	const SQInteger key = _curfunc->PopTarget();
	const SQInteger obj = _curfunc->PopTarget();
	const SQInteger target = _curfunc->PushTarget();
	_curfunc->AddInstruction(op, target, obj, key, val);
	StoreResultInLastSlot(target, val);
}

void SQCompiler::StoreResultInLastSlot(SQInteger target, SQInteger value)
{
	if (target == 0xFF && value != 0xFF) {
		_curfunc->AddInstruction(SQOP_MOVE, target, value);
	}
}

void SQCompiler::Expression()
{
	SQNestingGuard guard(this);
	const SQExprState saved = _expr;
	_expr = SQExprState();
	LogicalOrExp();
	switch (_tok) {
	case '=':
	case SQTOK_NEWSLOT:
	case SQTOK_MINUSEQ:
	case SQTOK_PLUSEQ:
	case SQTOK_MULEQ:
	case SQTOK_DIVEQ:
	case SQTOK_MODEQ: {
		const SQInteger op = _tok;
		const SQInteger kind = _expr._kind;
		const SQInteger slot = _expr._slot;
		if (kind == EXPR_VALUE) {
			Error("can't assign expression");
		}
		else if (kind == EXPR_BASE) {
			Error("'base' cannot be modified");
		}
		Lex();
		Expression();
		switch (op) {
		case SQTOK_NEWSLOT:
			if (kind != EXPR_FIELD) {
				Error("can't 'create' a local slot");
			}
			SlotStore(SQOP_NEWSLOT);
			break;
		case '=':
			switch (kind) {
			case EXPR_LOCAL: {
				const SQInteger src = _curfunc->PopTarget();
				const SQInteger dst = _curfunc->TopTarget();
				_curfunc->AddInstruction(SQOP_MOVE, dst, src);
				break;
			}
			case EXPR_FIELD:
				SlotStore(SQOP_SETFIELD);
				break;
			case EXPR_OUTER: {
				const SQInteger src = _curfunc->PopTarget();
				const SQInteger dst = _curfunc->PushTarget();
				_curfunc->AddInstruction(SQOP_STOREOUTER, dst, slot, src);
				StoreResultInLastSlot(dst, src);
				break;
			}
			default:
				break;
			}
			break;
		default:
			EmitCompoundArith(op, kind, slot);
			break;
		}
		break;
	}
	case '?': {
		Lex();
		const SQInteger cond = _curfunc->PopTarget();
		_curfunc->AddInstruction(SQOP_JUMPIFFALSE, cond);
		const SQInteger jzpos = _curfunc->GetCurrentPos();
		const SQInteger trg = _curfunc->PushTarget();
		Expression();
		const SQInteger first_exp = _curfunc->PopTarget();
		if (trg != first_exp) {
			_curfunc->AddInstruction(SQOP_MOVE, trg, first_exp);
		}
		const SQInteger endfirstexp = _curfunc->GetCurrentPos();
		_curfunc->AddInstruction(SQOP_JUMP, 0, 0);
		Expect(':');
		const SQInteger jmppos = _curfunc->GetCurrentPos();
		Expression();
		const SQInteger second_exp = _curfunc->PopTarget();
		if (trg != second_exp) {
			_curfunc->AddInstruction(SQOP_MOVE, trg, second_exp);
		}
		_curfunc->SetIntructionParam(jmppos, 1, _curfunc->GetCurrentPos() - jmppos);
		_curfunc->SetIntructionParam(jzpos, 1, endfirstexp - jzpos + 1);
		_curfunc->_peephole = false;
		break;
	}
	default:
		break;
	}
	_expr = saved;
}

void SQCompiler::EmitCompoundArith(SQInteger tok, SQInteger kind, SQInteger slot)
{
	SQOpcode op;
	SQInteger opchar;
	switch (tok) {
	case SQTOK_MINUSEQ:
		op = SQOP_SUB;
		opchar = '-';
		break;
	case SQTOK_PLUSEQ:
		op = SQOP_ADD;
		opchar = '+';
		break;
	case SQTOK_MULEQ:
		op = SQOP_MUL;
		opchar = '*';
		break;
	case SQTOK_DIVEQ:
		op = SQOP_DIV;
		opchar = '/';
		break;
	default:
		op = SQOP_MOD;
		opchar = '%';
		break;
	}
	switch (kind) {
	case EXPR_LOCAL: {
		const SQInteger r = _curfunc->PopTarget();
		const SQInteger l = _curfunc->PopTarget();
		_curfunc->PushTarget(l);
		_curfunc->AddInstruction(op, l, r, l, 0);
		_curfunc->_peephole = false;
		break;
	}
	case EXPR_FIELD: {
		const SQInteger val = _curfunc->PopTarget();
		const SQInteger key = _curfunc->PopTarget();
		const SQInteger obj = _curfunc->PopTarget();
		const SQInteger target = _curfunc->PushTarget();
		_curfunc->AddInstruction(SQOP_COMPOUNDOP, target, (obj << 16) | val, key, opchar);
		break;
	}
	case EXPR_OUTER: {
		const SQInteger val = _curfunc->TopTarget();
		const SQInteger tmp = _curfunc->PushTarget();
		_curfunc->AddInstruction(SQOP_LOADOUTER, tmp, slot);
		_curfunc->AddInstruction(op, tmp, val, tmp, 0);
		_curfunc->PopTarget();
		_curfunc->PopTarget();
		const SQInteger target = _curfunc->PushTarget();
		_curfunc->AddInstruction(SQOP_STOREOUTER, target, slot, tmp);
		StoreResultInLastSlot(target, tmp);
		break;
	}
	default:
		break;
	}
}

void SQCompiler::LogicalOrExp()
{
	LogicalAndExp();
	if (_tok != SQTOK_OR) {
		return;
	}
	const SQInteger first_exp = _curfunc->PopTarget();
	const SQInteger trg = _curfunc->PushTarget();
	_curfunc->AddInstruction(SQOP_ORJUMP, trg, 0, first_exp, 0);
	const SQInteger jpos = _curfunc->GetCurrentPos();
	if (trg != first_exp) {
		_curfunc->AddInstruction(SQOP_MOVE, trg, first_exp);
	}
	Lex();
	SubExpr(&SQCompiler::LogicalOrExp, true);
	_curfunc->_peephole = false;
	const SQInteger second_exp = _curfunc->PopTarget();
	if (trg != second_exp) {
		_curfunc->AddInstruction(SQOP_MOVE, trg, second_exp);
	}
	_curfunc->_peephole = false;
	PatchToHere(jpos);
	_expr._kind = EXPR_VALUE;
}

void SQCompiler::LogicalAndExp()
{
	BitwiseOrExp();
	if (_tok != SQTOK_AND) {
		return;
	}
	const SQInteger first_exp = _curfunc->PopTarget();
	const SQInteger trg = _curfunc->PushTarget();
	_curfunc->AddInstruction(SQOP_ANDJUMP, trg, 0, first_exp, 0);
	const SQInteger jpos = _curfunc->GetCurrentPos();
	if (trg != first_exp) {
		_curfunc->AddInstruction(SQOP_MOVE, trg, first_exp);
	}
	Lex();
	SubExpr(&SQCompiler::LogicalAndExp, true);
	_curfunc->_peephole = false;
	const SQInteger second_exp = _curfunc->PopTarget();
	if (trg != second_exp) {
		_curfunc->AddInstruction(SQOP_MOVE, trg, second_exp);
	}
	_curfunc->_peephole = false;
	PatchToHere(jpos);
	_expr._kind = EXPR_VALUE;
}

void SQCompiler::BinaryOp(SQOpcode op, void (SQCompiler::*f)(), SQInteger code)
{
	Lex();
	SubExpr(f, true);
	const SQInteger op1 = _curfunc->PopTarget();
	const SQInteger op2 = _curfunc->PopTarget();
	const SQInteger target = _curfunc->PushTarget();
	_curfunc->AddInstruction(op, target, op1, op2, code);
	_expr._kind = EXPR_VALUE;
}

void SQCompiler::BitwiseOrExp()
{
	BitwiseXorExp();
	while (_tok == '|') {
		BinaryOp(SQOP_BITOP, &SQCompiler::BitwiseXorExp, BWOP_OR);
	}
}

void SQCompiler::BitwiseXorExp()
{
	BitwiseAndExp();
	while (_tok == '^') {
		BinaryOp(SQOP_BITOP, &SQCompiler::BitwiseAndExp, BWOP_XOR);
	}
}

void SQCompiler::BitwiseAndExp()
{
	EqExp();
	while (_tok == '&') {
		BinaryOp(SQOP_BITOP, &SQCompiler::EqExp, BWOP_AND);
	}
}

void SQCompiler::EqExp()
{
	CompExp();
	for (;;) {
		switch (_tok) {
		case SQTOK_EQ:
			BinaryOp(SQOP_EQUAL, &SQCompiler::CompExp);
			break;
		case SQTOK_NE:
			BinaryOp(SQOP_NOTEQUAL, &SQCompiler::CompExp);
			break;
		case SQTOK_3WAYSCMP:
			BinaryOp(SQOP_COMPARE, &SQCompiler::CompExp, CMPOP_THREEWAY);
			break;
		default:
			return;
		}
	}
}

void SQCompiler::CompExp()
{
	ShiftExp();
	for (;;) {
		switch (_tok) {
		case '>':
			BinaryOp(SQOP_COMPARE, &SQCompiler::ShiftExp, CMPOP_GT);
			break;
		case '<':
			BinaryOp(SQOP_COMPARE, &SQCompiler::ShiftExp, CMPOP_LT);
			break;
		case SQTOK_GE:
			BinaryOp(SQOP_COMPARE, &SQCompiler::ShiftExp, CMPOP_GE);
			break;
		case SQTOK_LE:
			BinaryOp(SQOP_COMPARE, &SQCompiler::ShiftExp, CMPOP_LE);
			break;
		case SQTOK_IN:
			BinaryOp(SQOP_CONTAINS, &SQCompiler::ShiftExp);
			break;
		case SQTOK_INSTANCEOF:
			BinaryOp(SQOP_INSTANCEOF, &SQCompiler::ShiftExp);
			break;
		default:
			return;
		}
	}
}

void SQCompiler::ShiftExp()
{
	PlusExp();
	for (;;) {
		switch (_tok) {
		case SQTOK_USHIFTR:
			BinaryOp(SQOP_BITOP, &SQCompiler::PlusExp, BWOP_USHR);
			break;
		case SQTOK_SHIFTL:
			BinaryOp(SQOP_BITOP, &SQCompiler::PlusExp, BWOP_SHL);
			break;
		case SQTOK_SHIFTR:
			BinaryOp(SQOP_BITOP, &SQCompiler::PlusExp, BWOP_SHR);
			break;
		default:
			return;
		}
	}
}

void SQCompiler::PlusExp()
{
	MultExp();
	for (;;) {
		switch (_tok) {
		case '+':
			BinaryOp(SQOP_ADD, &SQCompiler::MultExp);
			break;
		case '-':
			BinaryOp(SQOP_SUB, &SQCompiler::MultExp);
			break;
		default:
			return;
		}
	}
}

void SQCompiler::MultExp()
{
	PrefixedExpr();
	for (;;) {
		switch (_tok) {
		case '*':
			BinaryOp(SQOP_MUL, &SQCompiler::PrefixedExpr);
			break;
		case '/':
			BinaryOp(SQOP_DIV, &SQCompiler::PrefixedExpr);
			break;
		case '%':
			BinaryOp(SQOP_MOD, &SQCompiler::PrefixedExpr);
			break;
		default:
			return;
		}
	}
}
