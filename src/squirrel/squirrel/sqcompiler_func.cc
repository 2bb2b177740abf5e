// Nested functions, lambdas, classes, tables and arrays.
#include "squirrel/squirrel/sqcompiler_parser.h"

// Compiles parameters and body into a child state and appends the finished prototype to the
// enclosing function's list. The caller has consumed '(' and must emit MAKECLOSURE next, for index
// size() - 1.
void SQCompiler::CreateFunction(const SQObject &name, bool lambda)
{
	SQFuncState *funcstate = _curfunc->PushChildState(_ss);
	funcstate->_funcname = name;
	// "this" comes first, which is what makes it slot 0 throughout the compiler.
	funcstate->AddParameter(_curfunc->CreateString("this"));
	funcstate->_srcname = _srcname;
	SQInteger defparams = 0;
	while (_tok != ')') {
		if (_tok == SQTOK_VARPARAMS) {
			if (defparams > 0) {
				Error("function with default parameters cannot have variable number of parameters");
			}
			funcstate->AddParameter(_curfunc->CreateString("vargv"));
			funcstate->_hasvarargs = true;
			Lex();
			if (_tok != ')') {
				Error("expected ')'");
			}
			break;
		}
		const SQObject paramname = Expect(SQTOK_IDENTIFIER);
		funcstate->AddParameter(paramname);
		if (_tok == '=') {
			Lex();
			// _curfunc is still the enclosing function here, so default values are computed there,
			// when the closure is made, and not on each call.
			Expression();
			funcstate->AddDefaultParam(_curfunc->TopTarget());
			defparams++;
		}
		else if (defparams > 0) {
			// Once one parameter has a default, each later one needs it too.
			Error("expected '='");
		}
		if (_tok == ',') {
			Lex();
		}
		else if (_tok != ')') {
			Error("expected ')' or ','");
		}
	}
	Lex();
	// Frees the slots of the defaults only after the whole list is parsed, so that they did not
	// share one. Their values last until the caller's MAKECLOSURE, since the body's code goes into
	// the child state.
	for (SQInteger n = 0; n < defparams; n++) {
		_curfunc->PopTarget();
	}

	SQFuncState *enclosing = _curfunc;
	_curfunc = funcstate;
	if (lambda) {
		Expression();
		const SQInteger value = _curfunc->PopTarget();
		_curfunc->AddInstruction(SQOP_RETURN, 1, value);
	}
	else {
		Statement(false);
	}
	// If a newline was read after the body, the lexer's line has already moved on, so the last
	// token's line is used.
	funcstate->AddLineInfos(_lexer.previous_token == '\n' ? _lexer.last_token_line : _lexer.line, _emitlines, true);
	// Reached when the body ends without a return; 0xFF stands for no value.
	funcstate->AddInstruction(SQOP_RETURN, 0xFF);
	funcstate->SetStackSize(0);
	// The prototype is built and stored before PopChildState() drops the state it comes from.
	SQObjectPtr proto(funcstate->BuildProto());
	_curfunc = enclosing;
	_curfunc->_nestedfuncs.push_back(proto);
	_curfunc->PopChildState();
}

void SQCompiler::FunctionExp(bool lambda)
{
	Lex();
	Expect('(');
	CreateFunction(SQObjectPtr(), lambda);
	const SQInteger target = _curfunc->PushTarget();
	_curfunc->AddInstruction(SQOP_MAKECLOSURE, target, SQInteger(_curfunc->_nestedfuncs.size()) - 1, lambda ? 1 : 0);
}

void SQCompiler::ArrayConstructor()
{
	const SQInteger array = _curfunc->PushTarget();
	_curfunc->AddInstruction(SQOP_NEWOBJECT, array, 0, 0, OBJKIND_ARRAY);
	// Position of NEWOBJECT, whose operand 1 receives the element count at the end: 3 for "[1, 2,
	// 3]".
	const SQInteger apos = _curfunc->GetCurrentPos();
	SQInteger key = 0;
	Lex();
	while (_tok != ']') {
		Expression();
		if (_tok == ',') {
			Lex();
		}
		// Popping the element brings the array back to the top of the target stack, where the
		// append finds it.
		const SQInteger val = _curfunc->PopTarget();
		_curfunc->AddInstruction(SQOP_ARRAYAPPEND, _curfunc->TopTarget(), val, APPEND_FROM_SLOT, 0);
		key++;
	}
	_curfunc->SetIntructionParam(apos, 1, key);
	Lex();
}

// Parses the members of a table, an attribute list or a class. A ',' separator means the first two
// and ';' a class. The object must be on top of the target stack and its NEWOBJECT must be the
// last instruction, as tpos records it.
void SQCompiler::ParseTableOrClass(SQInteger separator, SQInteger terminator)
{
	const SQInteger tpos = _curfunc->GetCurrentPos();
	SQInteger nkeys = 0;
	while (_tok != terminator) {
		bool hasattrs = false;
		bool isstatic = false;
		if (separator == ';') {
			if (_tok == SQTOK_ATTR_OPEN) {
				// The attribute table is pushed before the key, and so ends up one slot below it.
				const SQInteger attrs = _curfunc->PushTarget();
				_curfunc->AddInstruction(SQOP_NEWOBJECT, attrs, 0, 0, OBJKIND_TABLE);
				Lex();
				ParseTableOrClass(',', SQTOK_ATTR_CLOSE);
				hasattrs = true;
			}
			if (_tok == SQTOK_STATIC) {
				isstatic = true;
				Lex();
			}
		}
		switch (_tok) {
		case SQTOK_FUNCTION:
		case SQTOK_CONSTRUCTOR: {
			const SQInteger tk = _tok;
			Lex();
			const SQObject id = tk == SQTOK_FUNCTION ? Expect(SQTOK_IDENTIFIER) : _curfunc->CreateString("constructor");
			Expect('(');
			const SQInteger keyslot = _curfunc->PushTarget();
			_curfunc->AddInstruction(SQOP_LOADCONST, keyslot, _curfunc->GetConstant(id));
			CreateFunction(id, false);
			const SQInteger target = _curfunc->PushTarget();
			_curfunc->AddInstruction(SQOP_MAKECLOSURE, target, SQInteger(_curfunc->_nestedfuncs.size()) - 1, 0);
			break;
		}
		case '[':
			Lex();
			CommaExpr();
			Expect(']');
			// The member's attributes must stand directly below its key: a local key is copied up.
			if (hasattrs && _curfunc->IsLocal(_curfunc->TopTarget())) {
				const SQInteger src = _curfunc->PopTarget();
				const SQInteger target = _curfunc->PushTarget();
				_curfunc->AddInstruction(SQOP_MOVE, target, src);
			}
			Expect('=');
			Expression();
			break;
		case SQTOK_STRING:
			// A quoted key with ':' is accepted in tables only; in a class it falls through and
			// fails the identifier check.
			if (separator == ',') {
				const SQObject id = Expect(SQTOK_STRING);
				const SQInteger keyslot = _curfunc->PushTarget();
				_curfunc->AddInstruction(SQOP_LOADCONST, keyslot, _curfunc->GetConstant(id));
				Expect(':');
				Expression();
				break;
			}
			[[fallthrough]];
		default: {
			const SQObject id = Expect(SQTOK_IDENTIFIER);
			const SQInteger keyslot = _curfunc->PushTarget();
			_curfunc->AddInstruction(SQOP_LOADCONST, keyslot, _curfunc->GetConstant(id));
			Expect('=');
			Expression();
			break;
		}
		}
		// The separator is optional between members.
		if (_tok == separator) {
			Lex();
		}
		nkeys++;
		const SQInteger val = _curfunc->PopTarget();
		const SQInteger key = _curfunc->PopTarget();
		if (hasattrs) {
			const SQInteger attrs = _curfunc->PopTarget();
			// NEWMEMBER has no operand for the attributes, only a flag, so their place relative to
			// the key is fixed.
			assert(attrs == key - 1);
			(void)attrs;
		}
		const SQInteger flags = (hasattrs ? MEMBER_HAS_ATTRIBUTES : 0) | (isstatic ? MEMBER_STATIC : 0);
		const SQInteger table = _curfunc->TopTarget();
		if (separator == ',') {
			// The target 0xFF means that no result is kept, whereas NEWMEMBER uses the same
			// operand for its flags.
			_curfunc->AddInstruction(SQOP_NEWSLOT, 0xFF, table, key, val);
		}
		else {
			_curfunc->AddInstruction(SQOP_NEWMEMBER, flags, table, key, val);
		}
	}
	// Only a table's NEWOBJECT takes a member count in operand 1. For a class that operand is the
	// base slot, which a count would overwrite.
	if (separator == ',') {
		_curfunc->SetIntructionParam(tpos, 1, nkeys);
	}
	Lex();
}

// Compiles a class after its keyword. The base and the attributes are optional, and -1 marks
// either as absent.
void SQCompiler::ClassExp()
{
	SQInteger base = -1;
	SQInteger attrs = -1;
	if (_tok == SQTOK_EXTENDS) {
		Lex();
		Expression();
		base = _curfunc->TopTarget();
	}
	if (_tok == SQTOK_ATTR_OPEN) {
		Lex();
		const SQInteger target = _curfunc->PushTarget();
		_curfunc->AddInstruction(SQOP_NEWOBJECT, target, 0, 0, OBJKIND_TABLE);
		ParseTableOrClass(',', SQTOK_ATTR_CLOSE);
		attrs = _curfunc->TopTarget();
		// The class reads an attribute slot of 255 as "no attributes".
		if (attrs == 0xFF) {
			Error("internal compiler error: too many locals");
		}
	}
	Expect('{');
	// Released in reverse order of pushing. NEWOBJECT comes next and still reads both values, and
	// the class may take over a freed slot.
	if (attrs != -1) {
		_curfunc->PopTarget();
	}
	if (base != -1) {
		_curfunc->PopTarget();
	}
	const SQInteger target = _curfunc->PushTarget();
	_curfunc->AddInstruction(SQOP_NEWOBJECT, target, base, attrs, OBJKIND_CLASS);
	ParseTableOrClass(';', '}');
}
