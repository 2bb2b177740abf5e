#include "squirrel/squirrel/sqcompiler.h"

#include <cstdarg>
#include <cstdio>

#include "squirrel/squirrel/sqcompiler_parser.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqstring.h"
#include "squirrel/squirrel/sqtable.h"
#include "squirrel/squirrel/sqvm.h"

namespace {

// Leaves the compilation from any depth back to SQCompiler::Compile, running every destructor.
struct compile_error_t {};

} // namespace

SQCompiler::SQCompiler(
    SQVM *v, SQLEXREADFUNC rg, SQUserPointer up, const SQChar *sourcename, bool raiseerror, bool lineinfo)
    : _emitlines(lineinfo), _reporterrors(raiseerror), _hostvm(v), _ss(v->_sharedstate)
{
	if (sourcename) {
		_srcname = SQString::Create(_ss, sourcename, -1);
	}
	_errortext[0] = '\0';
	// The lexer reads its first character in Init, which can fail; Compile calls it.
	_lexer.read_function = rg;
	_lexer.reader_data = up;
}

void SQCompiler::ThrowError(void *ud, const SQChar *s)
{
	static_cast<SQCompiler *>(ud)->Error("%s", s);
}

void SQCompiler::Error(const SQChar *s, ...)
{
	va_list vl;
	va_start(vl, s);
	std::vsnprintf(_errortext, sizeof(_errortext), s, vl);
	va_end(vl);
	throw compile_error_t();
}

void SQCompiler::EnterNesting()
{
	if (++_nesting > SQ_MAX_COMPILER_NESTING) {
		Error("statements or expressions nested too deeply");
	}
}

bool SQCompiler::Compile(SQObjectPtr &o)
{
	SQFuncState funcstate(_ss, nullptr, ThrowError, this);
	try {
		_lexer.Init(_ss, _lexer.read_function, _lexer.reader_data, ThrowError, this);
		_curfunc = &funcstate;
		funcstate._funcname = SQString::Create(_ss, "main", -1);
		funcstate.AddParameter(funcstate.CreateString("this"));
		funcstate.AddParameter(funcstate.CreateString("vargv"));
		funcstate._hasvarargs = true;
		funcstate._srcname = _srcname;
		const SQInteger stacksize = funcstate.GetStackSize();
		Lex();
		while (_tok > 0) {
			Statement();
			if (_lexer.previous_token != '}' && _lexer.previous_token != ';') {
				OptionalSemicolon();
			}
		}
		funcstate.SetStackSize(stacksize);
		funcstate.AddLineInfos(_lexer.line, _emitlines, true);
		funcstate.AddInstruction(SQOP_RETURN, 0xFF);
		funcstate.SetStackSize(0);
		o = funcstate.BuildProto();
		return true;
	} catch (const compile_error_t &) {
		if (_reporterrors && _ss->_compilererrorhandler) {
			_ss->_compilererrorhandler(_hostvm, _errortext,
			    sqtype(_srcname) == OT_STRING ? _stringval(_srcname) : "unknown", _lexer.line, _lexer.column);
		}
		_hostvm->_lasterror = SQString::Create(_ss, _errortext, -1);
		return false;
	}
}

SQObject SQCompiler::Expect(SQInteger tok)
{
	if (_tok != tok && !(tok == SQTOK_IDENTIFIER && _tok == SQTOK_CONSTRUCTOR)) {
		if (tok > 255) {
			const SQChar *etypename;
			switch (tok) {
			case SQTOK_IDENTIFIER:
				etypename = "IDENTIFIER";
				break;
			case SQTOK_STRING:
				etypename = "STRING_LITERAL";
				break;
			case SQTOK_INTEGER:
				etypename = "INTEGER";
				break;
			case SQTOK_FLOAT:
				etypename = "FLOAT";
				break;
			default:
				etypename = _lexer.Tok2Str(tok);
				break;
			}
			Error("expected '%s'", etypename ? etypename : "?");
		}
		Error("expected '%c'", int(tok));
	}
	SQObjectPtr ret;
	switch (tok) {
	case SQTOK_IDENTIFIER:
		ret = _curfunc->CreateString(_lexer.string_value);
		break;
	case SQTOK_STRING:
		ret = _curfunc->CreateString(_lexer.string_value, _lexer.StringLength());
		break;
	case SQTOK_INTEGER:
		ret = _lexer.integer_value;
		break;
	case SQTOK_FLOAT:
		ret = _lexer.float_value;
		break;
	default:
		break;
	}
	Lex();
	// Strings and tables made here live in the function state's keep-alive table.
	return ret;
}

SQObjectPtr SQCompiler::ExpectScalar()
{
	SQObjectPtr val;
	switch (_tok) {
	case SQTOK_INTEGER:
		val = _lexer.integer_value;
		break;
	case SQTOK_FLOAT:
		val = _lexer.float_value;
		break;
	case SQTOK_STRING:
		val = _curfunc->CreateString(_lexer.string_value, _lexer.StringLength());
		break;
	case SQTOK_TRUE:
	case SQTOK_FALSE:
		val = (_tok == SQTOK_TRUE);
		break;
	case '-':
		Lex();
		switch (_tok) {
		case SQTOK_INTEGER:
			val = SQInteger(0ULL - SQUnsignedInteger(_lexer.integer_value));
			break;
		case SQTOK_FLOAT:
			val = -_lexer.float_value;
			break;
		default:
			Error("scalar expected : integer,float");
		}
		break;
	default:
		Error("scalar expected : integer, float, or string");
	}
	Lex();
	return val;
}

bool SQCompiler::IsEndOfStatement()
{
	return _lexer.previous_token == '\n' || _tok == SQTOK_END || _tok == '}' || _tok == ';';
}

void SQCompiler::OptionalSemicolon()
{
	if (_tok == ';') {
		Lex();
		return;
	}
	if (!IsEndOfStatement()) {
		Error("end of statement expected (; or lf)");
	}
}

void SQCompiler::BeginScope(SQBlockState &saved)
{
	saved = _block;
	_block._blockcaptured = _curfunc->_capturedlocals;
	_block._blockbase = _curfunc->GetStackSize();
}

void SQCompiler::EndScope(const SQBlockState &saved, bool closeframe)
{
	const SQInteger captured = _curfunc->_capturedlocals;
	if (_curfunc->GetStackSize() != _block._blockbase) {
		_curfunc->SetStackSize(_block._blockbase);
		if (closeframe && captured != _curfunc->_capturedlocals) {
			_curfunc->AddInstruction(SQOP_CLOSEOUTERS, 0, _block._blockbase);
		}
	}
	_block = saved;
}

SQCompiler::BreakFrame SQCompiler::BeginBreakable(bool withcontinue)
{
	BreakFrame frame{SQInteger(_curfunc->_pendingbreaks.size()), SQInteger(_curfunc->_pendingcontinues.size())};
	_curfunc->_breaktraps.push_back(0);
	_curfunc->_breakbases.push_back(_curfunc->GetStackSize());
	if (withcontinue) {
		_curfunc->_continuetraps.push_back(0);
		_curfunc->_continuebases.push_back(_curfunc->GetStackSize());
	}
	return frame;
}

void SQCompiler::EndBreakable(const BreakFrame &frame, bool withcontinue, SQInteger continuetarget)
{
	if (withcontinue) {
		const SQInteger ncontinues = SQInteger(_curfunc->_pendingcontinues.size()) - frame.continues;
		if (ncontinues > 0) {
			ResolveContinues(ncontinues, continuetarget);
		}
		_curfunc->_continuetraps.pop_back();
		_curfunc->_continuebases.pop_back();
	}
	const SQInteger nbreaks = SQInteger(_curfunc->_pendingbreaks.size()) - frame.breaks;
	if (nbreaks > 0) {
		ResolveBreaks(nbreaks);
	}
	_curfunc->_breaktraps.pop_back();
	_curfunc->_breakbases.pop_back();
}

void SQCompiler::ResolveBreaks(SQInteger ntoresolve)
{
	while (ntoresolve > 0) {
		const SQInteger pos = _curfunc->_pendingbreaks.back();
		_curfunc->_pendingbreaks.pop_back();
		PatchToHere(pos);
		ntoresolve--;
	}
}

void SQCompiler::ResolveContinues(SQInteger ntoresolve, SQInteger targetpos)
{
	while (ntoresolve > 0) {
		const SQInteger pos = _curfunc->_pendingcontinues.back();
		_curfunc->_pendingcontinues.pop_back();
		_curfunc->SetIntructionParams(pos, 0, targetpos - pos, 0, 0);
		ntoresolve--;
	}
}

void SQCompiler::PatchToHere(SQInteger jumppos)
{
	_curfunc->SetIntructionParam(jumppos, 1, _curfunc->GetCurrentPos() - jumppos);
	_curfunc->_peephole = false;
}

void SQCompiler::Statements()
{
	while (_tok != '}' && _tok != SQTOK_CASE && _tok != SQTOK_DEFAULT) {
		Statement();
		if (_lexer.previous_token != '}' && _lexer.previous_token != ';') {
			OptionalSemicolon();
		}
	}
}

void SQCompiler::Block(bool closeframe)
{
	SQBlockState saved;
	BeginScope(saved);
	Lex();
	Statements();
	if (_tok != '}') {
		Error("expected '%c'", '}');
	}
	Lex();
	EndScope(saved, closeframe);
}

void SQCompiler::Statement(bool closeframe)
{
	SQNestingGuard guard(this);
	_curfunc->AddLineInfos(_lexer.line, _emitlines, false);
	switch (_tok) {
	case ';':
		Lex();
		break;
	case SQTOK_IF:
		IfStatement();
		break;
	case SQTOK_WHILE:
		WhileStatement();
		break;
	case SQTOK_DO:
		DoWhileStatement();
		break;
	case SQTOK_FOR:
		ForStatement();
		break;
	case SQTOK_FOREACH:
		ForEachStatement();
		break;
	case SQTOK_SWITCH:
		SwitchStatement();
		break;
	case SQTOK_LOCAL:
		LocalDeclStatement();
		break;
	case SQTOK_RETURN:
	case SQTOK_YIELD:
		ReturnStatement();
		break;
	case SQTOK_BREAK:
		BreakContinueStatement(true);
		break;
	case SQTOK_CONTINUE:
		BreakContinueStatement(false);
		break;
	case SQTOK_FUNCTION:
		FunctionStatement();
		break;
	case SQTOK_CLASS:
		ClassStatement();
		break;
	case SQTOK_ENUM:
		EnumStatement();
		break;
	case '{':
		Block(closeframe);
		break;
	case SQTOK_TRY:
		TryCatchStatement();
		break;
	case SQTOK_THROW: {
		Lex();
		CommaExpr();
		const SQInteger value = _curfunc->PopTarget();
		_curfunc->AddInstruction(SQOP_THROW, value);
		break;
	}
	case SQTOK_CONST:
		ConstStatement();
		break;
	default:
		CommaExpr();
		_curfunc->DiscardTarget();
		break;
	}
	_curfunc->_peephole = false;
}

void SQCompiler::ReturnStatement()
{
	SQOpcode op;
	if (_tok == SQTOK_RETURN) {
		op = SQOP_RETURN;
	}
	else {
		op = SQOP_YIELD;
		_curfunc->_isgenerator = true;
	}
	Lex();
	if (!IsEndOfStatement()) {
		const SQInteger retexp = _curfunc->GetCurrentPos() + 1;
		CommaExpr();
		if (op == SQOP_RETURN && _curfunc->_trapdepth > 0) {
			_curfunc->AddInstruction(SQOP_POPTRAP, _curfunc->_trapdepth, 0);
		}
		_curfunc->_retexprstart = retexp;
		const SQInteger value = _curfunc->PopTarget();
		_curfunc->AddInstruction(op, 1, value, _curfunc->GetStackSize());
	}
	else {
		if (op == SQOP_RETURN && _curfunc->_trapdepth > 0) {
			_curfunc->AddInstruction(SQOP_POPTRAP, _curfunc->_trapdepth, 0);
		}
		_curfunc->_retexprstart = -1;
		_curfunc->AddInstruction(op, 0xFF, 0, _curfunc->GetStackSize());
	}
}

void SQCompiler::BreakContinueStatement(bool isbreak)
{
	SQIntVec &traps = isbreak ? _curfunc->_breaktraps : _curfunc->_continuetraps;
	SQIntVec &bases = isbreak ? _curfunc->_breakbases : _curfunc->_continuebases;
	if (traps.size() <= 0) {
		Error(isbreak ? "'break' has to be in a loop block" : "'continue' has to be in a loop block");
	}
	if (traps.top() > 0) {
		_curfunc->AddInstruction(SQOP_POPTRAP, traps.top(), 0);
	}
	// Every captured local of the construct is closed, not only those of the innermost block.
	const SQInteger base = bases.top();
	if (_curfunc->GetStackSize() != base && _curfunc->CountOuters(base) != 0) {
		_curfunc->AddInstruction(SQOP_CLOSEOUTERS, 0, base);
	}
	_curfunc->AddInstruction(SQOP_JUMP, 0, -1234);
	(isbreak ? _curfunc->_pendingbreaks : _curfunc->_pendingcontinues).push_back(_curfunc->GetCurrentPos());
	Lex();
}

void SQCompiler::LocalDeclStatement()
{
	SQObject varname;
	Lex();
	if (_tok == SQTOK_FUNCTION) {
		Lex();
		varname = Expect(SQTOK_IDENTIFIER);
		Expect('(');
		CreateFunction(varname, false);
		const SQInteger target = _curfunc->PushTarget();
		_curfunc->AddInstruction(SQOP_MAKECLOSURE, target, SQInteger(_curfunc->_nestedfuncs.size()) - 1, 0);
		_curfunc->PopTarget();
		_curfunc->PushLocalVariable(varname);
		return;
	}
	for (;;) {
		varname = Expect(SQTOK_IDENTIFIER);
		if (_tok == '=') {
			Lex();
			Expression();
			const SQInteger src = _curfunc->PopTarget();
			const SQInteger dest = _curfunc->PushTarget();
			if (dest != src) {
				_curfunc->AddInstruction(SQOP_MOVE, dest, src);
			}
		}
		else {
			const SQInteger target = _curfunc->PushTarget();
			_curfunc->AddInstruction(SQOP_LOADNULLS, target, 1);
		}
		_curfunc->PopTarget();
		_curfunc->PushLocalVariable(varname);
		if (_tok != ',') {
			break;
		}
		Lex();
	}
}

void SQCompiler::FunctionStatement()
{
	Lex();
	SQObject id = Expect(SQTOK_IDENTIFIER);
	_curfunc->PushTarget(0);
	SQInteger target = _curfunc->PushTarget();
	_curfunc->AddInstruction(SQOP_LOADCONST, target, _curfunc->GetConstant(id));
	if (_tok == SQTOK_DOUBLE_COLON) {
		Fetch();
	}
	while (_tok == SQTOK_DOUBLE_COLON) {
		Lex();
		id = Expect(SQTOK_IDENTIFIER);
		target = _curfunc->PushTarget();
		_curfunc->AddInstruction(SQOP_LOADCONST, target, _curfunc->GetConstant(id));
		if (_tok == SQTOK_DOUBLE_COLON) {
			Fetch();
		}
	}
	Expect('(');
	CreateFunction(id, false);
	target = _curfunc->PushTarget();
	_curfunc->AddInstruction(SQOP_MAKECLOSURE, target, SQInteger(_curfunc->_nestedfuncs.size()) - 1, 0);
	SlotStore(SQOP_NEWSLOT);
	_curfunc->PopTarget();
}

void SQCompiler::ClassStatement()
{
	Lex();
	const SQExprState saved = _expr;
	_expr._noget = true;
	PrefixedExpr();
	switch (_expr._kind) {
	case EXPR_VALUE:
		Error("invalid class name");
	case EXPR_FIELD:
		ClassExp();
		SlotStore(SQOP_NEWSLOT);
		_curfunc->PopTarget();
		break;
	case EXPR_BASE:
		Error("'base' cannot be modified");
	default:
		Error("cannot create a class in a local with the syntax(class <local>)");
	}
	_expr = saved;
}

void SQCompiler::ConstStatement()
{
	Lex();
	SQObjectPtr id = Expect(SQTOK_IDENTIFIER);
	Expect('=');
	SQObjectPtr val = ExpectScalar();
	OptionalSemicolon();
	_table(_ss->_consts)->NewSlot(id, val);
}

void SQCompiler::EnumStatement()
{
	Lex();
	SQObjectPtr id = Expect(SQTOK_IDENTIFIER);
	Expect('{');
	SQObjectPtr table = _curfunc->CreateTable();
	SQInteger nval = 0;
	while (_tok != '}') {
		SQObjectPtr key = Expect(SQTOK_IDENTIFIER);
		SQObjectPtr val;
		if (_tok == '=') {
			Lex();
			val = ExpectScalar();
		}
		else {
			val = nval++;
		}
		_table(table)->NewSlot(key, val);
		if (_tok == ',') {
			Lex();
		}
	}
	_table(_ss->_consts)->NewSlot(id, table);
	Lex();
}

bool Compile(SQVM *vm, SQLEXREADFUNC rg, SQUserPointer up, const SQChar *sourcename, SQObjectPtr &out, bool raiseerror,
    bool lineinfo)
{
	SQCompiler p(vm, rg, up, sourcename, raiseerror, lineinfo);
	return p.Compile(out);
}
