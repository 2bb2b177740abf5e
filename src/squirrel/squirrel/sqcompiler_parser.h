// The compiler's parser, shared by the files that compile statements, expressions and functions.
#pragma once

#include "squirrel/squirrel/sqcompiler.h"
#include "squirrel/squirrel/sqfuncstate.h"
#include "squirrel/squirrel/sqlexer.h"

enum SQExprKind {
	EXPR_VALUE = 1, // a computed value in a slot
	EXPR_FIELD = 2, // a slot of an object; object and key are the two top targets
	EXPR_BASE = 3,  // the base class
	EXPR_LOCAL = 4, // a named local
	EXPR_OUTER = 5, // a free variable, by its index
};

// What the expression just parsed denotes.
struct SQExprState {
	SQInteger _kind = EXPR_VALUE;
	SQInteger _slot = -1;
	// Set while parsing what is stored into, deleted or incremented: the last part of a path stays
	// unfetched.
	bool _noget = false;
};

struct SQBlockState {
	SQInteger _blockcaptured = 0;
	SQInteger _blockbase = 0;
};

class SQCompiler {
public:
	SQCompiler(SQVM *v, SQLEXREADFUNC rg, SQUserPointer up, const SQChar *sourcename, bool raiseerror, bool lineinfo);
	bool Compile(SQObjectPtr &o);

private:
	friend struct SQNestingGuard;

	[[noreturn]] void Error(const SQChar *s, ...) __attribute__((format(printf, 2, 3)));
	static void ThrowError(void *ud, const SQChar *s);
	void Lex() { _tok = _lexer.Lex(); }
	SQObject Expect(SQInteger tok);
	SQObjectPtr ExpectScalar();
	bool IsEndOfStatement();
	void OptionalSemicolon();
	void EnterNesting();

	// Blocks and the constructs that take break and continue.
	void BeginScope(SQBlockState &saved);
	void EndScope(const SQBlockState &saved, bool closeframe);
	struct BreakFrame {
		SQInteger breaks;
		SQInteger continues;
	};
	BreakFrame BeginBreakable(bool withcontinue);
	void EndBreakable(const BreakFrame &frame, bool withcontinue, SQInteger continuetarget);
	void ResolveBreaks(SQInteger ntoresolve);
	void ResolveContinues(SQInteger ntoresolve, SQInteger targetpos);
	// Sets the jump's offset so that it lands after the current position, where no merge may follow.
	void PatchToHere(SQInteger jumppos);

	// Statements.
	void Statement(bool closeframe = true);
	void Statements();
	void Block(bool closeframe);
	void ReturnStatement();
	void BreakContinueStatement(bool isbreak);
	void LocalDeclStatement();
	void FunctionStatement();
	void ClassStatement();
	void ConstStatement();
	void EnumStatement();
	void IfStatement();
	void IfBlock();
	void WhileStatement();
	void DoWhileStatement();
	void ForStatement();
	void ForEachStatement();
	void SwitchStatement();
	void TryCatchStatement();

	// Expressions.
	void CommaExpr();
	void Expression();
	void LogicalOrExp();
	void LogicalAndExp();
	void BitwiseOrExp();
	void BitwiseXorExp();
	void BitwiseAndExp();
	void EqExp();
	void CompExp();
	void ShiftExp();
	void PlusExp();
	void MultExp();
	void PrefixedExpr();
	SQInteger Factor();
	void SubExpr(void (SQCompiler::*f)(), bool operand = false);
	void ValueOperand();
	void BinaryOp(SQOpcode op, void (SQCompiler::*f)(), SQInteger code = 0);
	void UnaryOp(SQOpcode op);
	void Fetch();
	void SlotStore(SQOpcode op);
	// A store reads the target 255 as "no result"; when the result's slot is 255, it is moved there.
	void StoreResultInLastSlot(SQInteger target, SQInteger value);
	bool NeedGet();
	void EmitLoadConstInt(SQInteger value, SQInteger target);
	void EmitLoadConstFloat(SQFloat value, SQInteger target);
	void EmitCompoundArith(SQInteger tok, SQInteger kind, SQInteger slot);
	void PrefixIncDec(SQInteger tok);
	void DeleteExpr();
	void FunctionCallArgs(bool rawcall);
	void ResolveName();

	// Functions, classes, tables and arrays.
	void CreateFunction(const SQObject &name, bool lambda);
	void FunctionExp(bool lambda);
	void ArrayConstructor();
	void ParseTableOrClass(SQInteger separator, SQInteger terminator);
	void ClassExp();

	SQInteger _tok = 0;
	SQFuncState *_curfunc = nullptr;
	SQObjectPtr _srcname;
	SQLexer _lexer;
	bool _emitlines;
	bool _reporterrors;
	SQExprState _expr;
	SQBlockState _block;
	SQChar _errortext[256];
	SQVM *_hostvm;
	SQSharedState *_ss;
	SQInteger _nesting = 0;
};

// Counts one level of statement or expression nesting while it lives.
struct SQNestingGuard {
	explicit SQNestingGuard(SQCompiler *c) : _c(c) { _c->EnterNesting(); }
	~SQNestingGuard() { _c->_nesting--; }
	SQNestingGuard(const SQNestingGuard &) = delete;
	SQNestingGuard &operator=(const SQNestingGuard &) = delete;
	SQCompiler *_c;
};
