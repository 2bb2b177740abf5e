// Operands: names, literals, member access, calls, increments and deletes.
#include "squirrel/squirrel/sqcompiler_parser.h"

#include <cstring>

#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqtable.h"

// Decides, from the token after an operand, whether a member must be read now or left as an unread
// object and key. An assignment, a call or a postfix operator needs the unread pair, so those
// return false.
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
		// After the end of a statement, ++ or -- is the prefix of the next one, so it does not
		// count as a use of this operand.
		if (!IsEndOfStatement()) {
			return false;
		}
		break;
	default:
		break;
	}
	// With _noget set, only the last step of a chain stays unread: in "delete a.b.c", a and a.b
	// are read because a '.' follows, while c is left as a key for the caller.
	return !_expr._noget || _tok == '.' || _tok == '[';
}

// Parses one operand with Factor() and then applies postfix operators until another token appears.
// Between rounds, _expr._kind tells what the target stack holds: an EXPR_FIELD that NeedGet()
// refused has the object and its key on top, and an EXPR_OUTER has no slot of its own.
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
				// A '[' on a new line is rejected, because it could equally begin a separate item
				// such as a "[key] = value" slot.
				if (_lexer.previous_token == '\n') {
					Error("cannot brake deref/or comma needed after [exp]=exp slot declaration");
				}
				Lex();
				Expression();
				Expect(']');
			}
			// A member of base is read at once, whatever follows, and becomes a plain value. So it
			// cannot be assigned, and calling it takes the default branch below, which passes the
			// current "this".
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
			// The token is left unread, since it belongs to the next statement.
			if (IsEndOfStatement()) {
				return;
			}
			const SQInteger diff = (_tok == SQTOK_MINUSMINUS) ? -1 : 1;
			Lex();
			switch (_expr._kind) {
			case EXPR_VALUE:
				// These error cases have no break: they count on Error() not returning, or control
				// would run into the next case.
				Error("can't '++' or '--' an expression");
			case EXPR_BASE:
				Error("'base' cannot be modified");
			case EXPR_FIELD: {
				if (_expr._noget) {
					Error("can't '++' or '--' an expression");
				}
				// The key was pushed last, so it comes off first. NeedGet() returned false for
				// this same token, which is why both slots are still there.
				const SQInteger key = _curfunc->PopTarget();
				const SQInteger obj = _curfunc->PopTarget();
				const SQInteger target = _curfunc->PushTarget();
				_curfunc->AddInstruction(SQOP_POSTINCFIELD, target, obj, key, diff);
				break;
			}
			case EXPR_LOCAL: {
				const SQInteger src = _curfunc->PopTarget();
				// The old value needs a slot apart from the variable's own, which the instruction
				// changes.
				const SQInteger target = _curfunc->PushTarget();
				_curfunc->AddInstruction(SQOP_POSTINCLOCAL, target, src, 0, diff);
				break;
			}
			case EXPR_OUTER: {
				// tmp1 receives the old value and tmp2 is the working copy. With an outer variable
				// of 5, tmp2 loads 5, tmp1 becomes 5, tmp2 becomes 6 and 6 is stored back. tmp2 is
				// pushed second so that popping it leaves tmp1 as the result.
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
			// The old value is a computed value: nothing can be assigned to it.
			_expr._kind = EXPR_VALUE;
			return;
		}
		// Each branch leaves the closure with the "this" argument above it, the layout that
		// FunctionCallArgs() pops.
		case '(':
			switch (_expr._kind) {
			case EXPR_FIELD: {
				const SQInteger key = _curfunc->PopTarget();
				const SQInteger obj = _curfunc->PopTarget();
				const SQInteger closure = _curfunc->PushTarget();
				const SQInteger ttarget = _curfunc->PushTarget();
				// Fills both slots from the pair: the closure found under the key, and the object
				// as its "this".
				_curfunc->AddInstruction(SQOP_PREPMETHOD, closure, key, obj, ttarget);
				break;
			}
			case EXPR_OUTER: {
				const SQInteger closure = _curfunc->PushTarget();
				_curfunc->AddInstruction(SQOP_LOADOUTER, closure, _expr._slot);
				const SQInteger ttarget = _curfunc->PushTarget();
				// Slot 0 holds the caller's "this", the first parameter of each function, so a
				// call without an object passes it on.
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

// Loads an integer into the target, or into a newly pushed slot if the target is negative. Values
// from -2147483647 to 2147483647 travel inside the instruction; others, -2147483648 included, go
// through the constant table.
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
	// The bit pattern, not the rounded number, goes into the integer operand: for a 32-bit float,
	// 1.0 is stored as 1065353216. This relies on SQFloat being as wide as SQInt32.
	std::memcpy(&bits, &value, sizeof(bits));
	_curfunc->AddInstruction(SQOP_LOADFLOAT, target, bits);
}

void SQCompiler::UnaryOp(SQOpcode op)
{
	// Parsing a whole prefixed expression makes postfix operators bind tighter: "-a.b" negates the
	// member, not a.
	PrefixedExpr();
	ValueOperand();
	const SQInteger src = _curfunc->PopTarget();
	const SQInteger target = _curfunc->PushTarget();
	_curfunc->AddInstruction(op, target, src);
}

// Resolves a name in a fixed order: local, outer variable, constant, then member of "this". An
// earlier match hides the later ones, and an unknown name is no compile error, since it becomes a
// lookup at run time.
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
	// Must come before the lookups, because NeedGet() judges the token after the name.
	Lex();
	SQInteger pos;
	SQObjectPtr constant;
	if ((pos = _curfunc->GetLocalVariable(id)) != -1) {
		// Pushes the variable's own slot without copying, so code that writes to a popped target
		// must first check for a local.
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
			// No target is pushed here; whoever handles EXPR_OUTER loads or stores through
			// _expr._slot.
			_expr._kind = EXPR_OUTER;
			_expr._slot = pos;
		}
	}
	else if (_curfunc->IsConstant(id, constant)) {
		SQObjectPtr constval;
		// A constant table must be followed by a member name. The member is looked up now, so only
		// its value reaches the bytecode.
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
		// Slot 0 is "this": a bare "x" becomes the pair of "this" and the key "x".
		_curfunc->PushTarget(0);
		const SQInteger target = _curfunc->PushTarget();
		_curfunc->AddInstruction(SQOP_LOADCONST, target, _curfunc->GetConstant(id));
		if (NeedGet()) {
			Fetch();
		}
		_expr._kind = EXPR_FIELD;
	}
}

// Parses a single operand. Names, base and '::' set _expr themselves and return early; the other
// cases leave their result on the target stack and share the ending that marks it as a value.
SQInteger SQCompiler::Factor()
{
	switch (_tok) {
	case SQTOK_STRING: {
		// The explicit length keeps any zero characters inside the literal. The text is used
		// before Lex() moves the lexer on.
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
		// Poses as a '.' without reading on, so the loop in PrefixedExpr() takes the following
		// name as a member of the root table.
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
			// Folds the sign into the literal. The unsigned subtraction wraps, so negating the
			// lowest integer gives the same value instead of overflowing.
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
			// Folded while compiling: ~5 is loaded as -6.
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
		// No closure or "this" is pushed first; the first two arguments take those places.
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
		// The result ends as EXPR_VALUE, so "(a)" cannot be assigned, and "(a.b)()" passes the
		// current "this" rather than a.
		CommaExpr();
		Expect(')');
		break;
	case SQTOK___LINE__:
		EmitLoadConstInt(_lexer.line, -1);
		Lex();
		break;
	case SQTOK___FILE__: {
		const SQInteger target = _curfunc->PushTarget();
		// Without a string as source name, __FILE__ evaluates to null.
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

// Compiles a prefix ++ or --, whose result is the new value. The token comes in by value because
// Lex() replaces _tok.
void SQCompiler::PrefixIncDec(SQInteger tok)
{
	const SQInteger diff = (tok == SQTOK_MINUSMINUS) ? -1 : 1;
	Lex();
	const SQExprState saved = _expr;
	// Keeps the last member unread, so that its object and key are there to be popped. The saved
	// state is put back at the end for the enclosing expression.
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
		// The variable is changed in place and its slot stays on the target stack as the result.
		const SQInteger src = _curfunc->TopTarget();
		_curfunc->AddInstruction(SQOP_INCLOCAL, src, src, 0, diff);
		break;
	}
	case EXPR_OUTER: {
		// tmp is not popped, as it holds the new value: an outer 5 is loaded, raised to 6 in tmp
		// and stored.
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
	// As for a prefix ++, the final member must remain an object and key for DELSLOT.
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

// Parses arguments after a consumed '(' and emits the call. For a callee in temporary slot 5 and
// "this" in 6, two arguments fill 7 and 8; the pops then give stackbase 6, closure 5 and nargs 3.
void SQCompiler::FunctionCallArgs(bool rawcall)
{
	SQInteger nargs = 1;
	while (_tok != ')') {
		Expression();
		// Arguments must occupy consecutive slots above "this", so a local, which was pushed as
		// its own slot, is copied up.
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
		// The callee and its "this" were counted as arguments. For "rawcall(f, o, x)" nargs is 4
		// and becomes 2, for o and x.
		nargs -= 2;
	}
	for (SQInteger i = 0; i < nargs - 1; i++) {
		_curfunc->PopTarget();
	}
	const SQInteger stackbase = _curfunc->PopTarget();
	const SQInteger closure = _curfunc->PopTarget();
	const SQInteger target = _curfunc->PushTarget();
	// A call reads the target 255 as "no result": its result needs a slot below the last.
	if (target == 0xFF) {
		Error("internal compiler error: too many locals");
	}
	_curfunc->AddInstruction(SQOP_CALL, target, closure, stackbase, nargs);
}
