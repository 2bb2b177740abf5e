// Expressions: precedence levels, assignments, calls, increments and names.
#include "squirrel/squirrel/sqcompiler_parser.h"

#include <cstring>

#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqtable.h"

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

bool SQCompiler::NeedGet()
{
	switch (_tok) {
	case '=':
	case '(':
	case SQTOK_NEWSLOT:
	case SQTOK_MODEQ:
	case SQTOK_MULEQ:
	case SQTOK_DIVEQ:
	case SQTOK_MINUSEQ:
	case SQTOK_PLUSEQ:
		return false;
	case SQTOK_PLUSPLUS:
	case SQTOK_MINUSMINUS:
		if (!IsEndOfStatement()) {
			return false;
		}
		break;
	default:
		break;
	}
	return !_expr._noget || _tok == '.' || _tok == '[';
}

void SQCompiler::PrefixedExpr()
{
	SQNestingGuard guard(this);
	Factor();
	for (;;) {
		switch (_tok) {
		case '.':
		case '[': {
			if (_tok == '.') {
				Lex();
				const SQObject id = Expect(SQTOK_IDENTIFIER);
				const SQInteger target = _curfunc->PushTarget();
				_curfunc->AddInstruction(SQOP_LOADCONST, target, _curfunc->GetConstant(id));
			}
			else {
				if (_lexer.previous_token == '\n') {
					Error("cannot brake deref/or comma needed after [exp]=exp slot declaration");
				}
				Lex();
				Expression();
				Expect(']');
			}
			if (_expr._kind == EXPR_BASE) {
				Fetch();
				_expr._kind = EXPR_VALUE;
				_expr._slot = _curfunc->TopTarget();
			}
			else {
				if (NeedGet()) {
					Fetch();
				}
				_expr._kind = EXPR_FIELD;
			}
			break;
		}
		case SQTOK_MINUSMINUS:
		case SQTOK_PLUSPLUS: {
			if (IsEndOfStatement()) {
				return;
			}
			const SQInteger diff = (_tok == SQTOK_MINUSMINUS) ? -1 : 1;
			Lex();
			switch (_expr._kind) {
			case EXPR_VALUE:
				Error("can't '++' or '--' an expression");
			case EXPR_BASE:
				Error("'base' cannot be modified");
			case EXPR_FIELD: {
				if (_expr._noget) {
					Error("can't '++' or '--' an expression");
				}
				const SQInteger key = _curfunc->PopTarget();
				const SQInteger obj = _curfunc->PopTarget();
				const SQInteger target = _curfunc->PushTarget();
				_curfunc->AddInstruction(SQOP_POSTINCFIELD, target, obj, key, diff);
				break;
			}
			case EXPR_LOCAL: {
				const SQInteger src = _curfunc->PopTarget();
				const SQInteger target = _curfunc->PushTarget();
				_curfunc->AddInstruction(SQOP_POSTINCLOCAL, target, src, 0, diff);
				break;
			}
			case EXPR_OUTER: {
				const SQInteger tmp1 = _curfunc->PushTarget();
				const SQInteger tmp2 = _curfunc->PushTarget();
				_curfunc->AddInstruction(SQOP_LOADOUTER, tmp2, _expr._slot);
				_curfunc->AddInstruction(SQOP_POSTINCLOCAL, tmp1, tmp2, 0, diff);
				_curfunc->AddInstruction(SQOP_STOREOUTER, tmp2, _expr._slot, tmp2);
				_curfunc->PopTarget();
				break;
			}
			default:
				break;
			}
			return;
		}
		case '(':
			switch (_expr._kind) {
			case EXPR_FIELD: {
				const SQInteger key = _curfunc->PopTarget();
				const SQInteger obj = _curfunc->PopTarget();
				const SQInteger closure = _curfunc->PushTarget();
				const SQInteger ttarget = _curfunc->PushTarget();
				_curfunc->AddInstruction(SQOP_PREPMETHOD, closure, key, obj, ttarget);
				break;
			}
			case EXPR_OUTER: {
				const SQInteger closure = _curfunc->PushTarget();
				_curfunc->AddInstruction(SQOP_LOADOUTER, closure, _expr._slot);
				const SQInteger ttarget = _curfunc->PushTarget();
				_curfunc->AddInstruction(SQOP_MOVE, ttarget, 0);
				break;
			}
			default: {
				const SQInteger ttarget = _curfunc->PushTarget();
				_curfunc->AddInstruction(SQOP_MOVE, ttarget, 0);
				break;
			}
			}
			_expr._kind = EXPR_VALUE;
			Lex();
			FunctionCallArgs(false);
			break;
		default:
			return;
		}
	}
}

void SQCompiler::EmitLoadConstInt(SQInteger value, SQInteger target)
{
	if (target < 0) {
		target = _curfunc->PushTarget();
	}
	if (value >= -2147483647LL && value <= 2147483647LL) {
		_curfunc->AddInstruction(SQOP_LOADINT, target, value);
	}
	else {
		_curfunc->AddInstruction(SQOP_LOADCONST, target, _curfunc->GetNumericConstant(value));
	}
}

void SQCompiler::EmitLoadConstFloat(SQFloat value, SQInteger target)
{
	if (target < 0) {
		target = _curfunc->PushTarget();
	}
	SQInt32 bits;
	std::memcpy(&bits, &value, sizeof(bits));
	_curfunc->AddInstruction(SQOP_LOADFLOAT, target, bits);
}

void SQCompiler::UnaryOp(SQOpcode op)
{
	PrefixedExpr();
	ValueOperand();
	const SQInteger src = _curfunc->PopTarget();
	const SQInteger target = _curfunc->PushTarget();
	_curfunc->AddInstruction(op, target, src);
}

void SQCompiler::ResolveName()
{
	SQObject id;
	switch (_tok) {
	case SQTOK_IDENTIFIER:
		id = _curfunc->CreateString(_lexer.string_value);
		break;
	case SQTOK_THIS:
		id = _curfunc->CreateString("this", 4);
		break;
	default:
		id = _curfunc->CreateString("constructor", 11);
		break;
	}
	Lex();
	SQInteger pos;
	SQObjectPtr constant;
	if ((pos = _curfunc->GetLocalVariable(id)) != -1) {
		_curfunc->PushTarget(pos);
		_expr._kind = EXPR_LOCAL;
		_expr._slot = pos;
	}
	else if ((pos = _curfunc->GetOuterVariable(id)) != -1) {
		if (NeedGet()) {
			_expr._slot = _curfunc->PushTarget();
			_curfunc->AddInstruction(SQOP_LOADOUTER, _expr._slot, pos);
			_expr._kind = EXPR_VALUE;
		}
		else {
			_expr._kind = EXPR_OUTER;
			_expr._slot = pos;
		}
	}
	else if (_curfunc->IsConstant(id, constant)) {
		SQObjectPtr constval;
		if (sqtype(constant) == OT_TABLE) {
			Expect('.');
			const SQObject constid = Expect(SQTOK_IDENTIFIER);
			if (!_table(constant)->Get(constid, constval)) {
				Error("invalid constant [%s.%s]", _stringval(id), _stringval(constid));
			}
		}
		else {
			constval = constant;
		}
		_expr._slot = _curfunc->PushTarget();
		switch (sqtype(constval)) {
		case OT_INTEGER:
			EmitLoadConstInt(_integer(constval), _expr._slot);
			break;
		case OT_FLOAT:
			EmitLoadConstFloat(_float(constval), _expr._slot);
			break;
		case OT_BOOL:
			_curfunc->AddInstruction(SQOP_LOADBOOL, _expr._slot, _integer(constval));
			break;
		default:
			_curfunc->AddInstruction(SQOP_LOADCONST, _expr._slot, _curfunc->GetConstant(constval));
			break;
		}
		_expr._kind = EXPR_VALUE;
	}
	else {
		_curfunc->PushTarget(0);
		const SQInteger target = _curfunc->PushTarget();
		_curfunc->AddInstruction(SQOP_LOADCONST, target, _curfunc->GetConstant(id));
		if (NeedGet()) {
			Fetch();
		}
		_expr._kind = EXPR_FIELD;
	}
}

SQInteger SQCompiler::Factor()
{
	switch (_tok) {
	case SQTOK_STRING_LITERAL: {
		const SQObject s = _curfunc->CreateString(_lexer.string_value, _lexer.StringLength());
		const SQInteger target = _curfunc->PushTarget();
		_curfunc->AddInstruction(SQOP_LOADCONST, target, _curfunc->GetConstant(s));
		Lex();
		break;
	}
	case SQTOK_BASE: {
		Lex();
		const SQInteger target = _curfunc->PushTarget();
		_curfunc->AddInstruction(SQOP_LOADBASE, target);
		_expr._kind = EXPR_BASE;
		_expr._slot = target;
		return _expr._slot;
	}
	case SQTOK_IDENTIFIER:
	case SQTOK_CONSTRUCTOR:
	case SQTOK_THIS:
		ResolveName();
		return _expr._slot;
	case SQTOK_DOUBLE_COLON: {
		const SQInteger target = _curfunc->PushTarget();
		_curfunc->AddInstruction(SQOP_LOADROOT, target);
		_expr._kind = EXPR_FIELD;
		_tok = '.';
		_expr._slot = -1;
		return -1;
	}
	case SQTOK_NULL: {
		const SQInteger target = _curfunc->PushTarget();
		_curfunc->AddInstruction(SQOP_LOADNULLS, target, 1);
		Lex();
		break;
	}
	case SQTOK_INTEGER:
		EmitLoadConstInt(_lexer.integer_value, -1);
		Lex();
		break;
	case SQTOK_FLOAT:
		EmitLoadConstFloat(_lexer.float_value, -1);
		Lex();
		break;
	case SQTOK_TRUE:
	case SQTOK_FALSE: {
		const SQInteger target = _curfunc->PushTarget();
		_curfunc->AddInstruction(SQOP_LOADBOOL, target, _tok == SQTOK_TRUE ? 1 : 0);
		Lex();
		break;
	}
	case '[':
		ArrayConstructor();
		break;
	case '{': {
		const SQInteger target = _curfunc->PushTarget();
		_curfunc->AddInstruction(SQOP_NEWOBJECT, target, 0, 0, OBJKIND_TABLE);
		Lex();
		ParseTableOrClass(',', '}');
		break;
	}
	case SQTOK_FUNCTION:
		FunctionExp(false);
		break;
	case '@':
		FunctionExp(true);
		break;
	case SQTOK_CLASS:
		Lex();
		ClassExp();
		break;
	case '-':
		Lex();
		switch (_tok) {
		case SQTOK_INTEGER:
			EmitLoadConstInt(SQInteger(0ULL - SQUnsignedInteger(_lexer.integer_value)), -1);
			Lex();
			break;
		case SQTOK_FLOAT:
			EmitLoadConstFloat(-_lexer.float_value, -1);
			Lex();
			break;
		default:
			UnaryOp(SQOP_NEGATE);
			break;
		}
		break;
	case '!':
		Lex();
		UnaryOp(SQOP_LOGICNOT);
		break;
	case '~':
		Lex();
		if (_tok == SQTOK_INTEGER) {
			EmitLoadConstInt(~_lexer.integer_value, -1);
			Lex();
			break;
		}
		UnaryOp(SQOP_BITNOT);
		break;
	case SQTOK_TYPEOF:
		Lex();
		UnaryOp(SQOP_TYPEOF);
		break;
	case SQTOK_RESUME:
		Lex();
		UnaryOp(SQOP_RESUME);
		break;
	case SQTOK_CLONE:
		Lex();
		UnaryOp(SQOP_CLONE);
		break;
	case SQTOK_RAWCALL:
		Lex();
		Expect('(');
		FunctionCallArgs(true);
		break;
	case SQTOK_MINUSMINUS:
	case SQTOK_PLUSPLUS:
		PrefixIncDec(_tok);
		break;
	case SQTOK_DELETE:
		DeleteExpr();
		break;
	case '(':
		Lex();
		CommaExpr();
		Expect(')');
		break;
	case SQTOK___LINE__:
		EmitLoadConstInt(_lexer.line, -1);
		Lex();
		break;
	case SQTOK___FILE__: {
		const SQInteger target = _curfunc->PushTarget();
		if (sqtype(_srcname) != OT_STRING) {
			_curfunc->AddInstruction(SQOP_LOADNULLS, target, 1);
			Lex();
			break;
		}
		_curfunc->AddInstruction(SQOP_LOADCONST, target, _curfunc->GetConstant(_srcname));
		Lex();
		break;
	}
	default:
		Error("expression expected");
	}
	_expr._kind = EXPR_VALUE;
	return -1;
}

void SQCompiler::PrefixIncDec(SQInteger tok)
{
	const SQInteger diff = (tok == SQTOK_MINUSMINUS) ? -1 : 1;
	Lex();
	const SQExprState saved = _expr;
	_expr._noget = true;
	PrefixedExpr();
	switch (_expr._kind) {
	case EXPR_VALUE:
		Error("can't '++' or '--' an expression");
	case EXPR_BASE:
		Error("'base' cannot be modified");
	case EXPR_FIELD: {
		const SQInteger key = _curfunc->PopTarget();
		const SQInteger obj = _curfunc->PopTarget();
		const SQInteger target = _curfunc->PushTarget();
		_curfunc->AddInstruction(SQOP_INCFIELD, target, obj, key, diff);
		break;
	}
	case EXPR_LOCAL: {
		const SQInteger src = _curfunc->TopTarget();
		_curfunc->AddInstruction(SQOP_INCLOCAL, src, src, 0, diff);
		break;
	}
	case EXPR_OUTER: {
		const SQInteger tmp = _curfunc->PushTarget();
		_curfunc->AddInstruction(SQOP_LOADOUTER, tmp, _expr._slot);
		_curfunc->AddInstruction(SQOP_INCLOCAL, tmp, tmp, 0, diff);
		_curfunc->AddInstruction(SQOP_STOREOUTER, tmp, _expr._slot, tmp);
		break;
	}
	default:
		break;
	}
	_expr = saved;
}

void SQCompiler::DeleteExpr()
{
	Lex();
	const SQExprState saved = _expr;
	_expr._noget = true;
	PrefixedExpr();
	switch (_expr._kind) {
	case EXPR_VALUE:
		Error("can't delete an expression");
	case EXPR_BASE:
		Error("'base' cannot be modified");
	case EXPR_FIELD: {
		const SQInteger key = _curfunc->PopTarget();
		const SQInteger obj = _curfunc->PopTarget();
		const SQInteger target = _curfunc->PushTarget();
		_curfunc->AddInstruction(SQOP_DELSLOT, target, obj, key);
		break;
	}
	default:
		Error("cannot delete an (outer) local");
	}
	_expr = saved;
}

void SQCompiler::FunctionCallArgs(bool rawcall)
{
	SQInteger nargs = 1;
	while (_tok != ')') {
		Expression();
		if (_curfunc->IsLocal(_curfunc->TopTarget())) {
			const SQInteger src = _curfunc->PopTarget();
			const SQInteger target = _curfunc->PushTarget();
			_curfunc->AddInstruction(SQOP_MOVE, target, src);
		}
		nargs++;
		if (_tok == ',') {
			Lex();
			if (_tok == ')') {
				Error("expression expected, found ')'");
			}
		}
	}
	Lex();
	if (rawcall) {
		if (nargs < 3) {
			Error("rawcall requires at least 2 parameters (callee and this)");
		}
		nargs -= 2;
	}
	for (SQInteger i = 0; i < nargs - 1; i++) {
		_curfunc->PopTarget();
	}
	const SQInteger stackbase = _curfunc->PopTarget();
	const SQInteger closure = _curfunc->PopTarget();
	const SQInteger target = _curfunc->PushTarget();
	_curfunc->AddInstruction(SQOP_CALL, target, closure, stackbase, nargs);
}
