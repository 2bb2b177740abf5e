// Statements with jumps: if, loops, foreach, switch and try/catch.
#include "squirrel/squirrel/sqcompiler_parser.h"

// Parses one branch of an if. A single statement may still need its semicolon taken here, or the
// ';' would hide a following else.
void SQCompiler::IfBlock()
{
	if (_tok == '{') {
		Block(true);
	}
	else {
		Statement();
		if (_lexer.previous_token != '}' && _lexer.previous_token != ';') {
			OptionalSemicolon();
		}
	}
}

void SQCompiler::IfStatement()
{
	Lex();
	Expect('(');
	CommaExpr();
	Expect(')');
	const SQInteger cond = _curfunc->PopTarget();
	// The distance is unknown until the branch is parsed, so 0 stands in and is patched below.
	_curfunc->AddInstruction(SQOP_JUMPIFFALSE, cond, 0);
	const SQInteger jnepos = _curfunc->GetCurrentPos();
	IfBlock();
	const SQInteger endifblock = _curfunc->GetCurrentPos();
	bool haselse = false;
	if (_tok == SQTOK_ELSE) {
		haselse = true;
		_curfunc->AddInstruction(SQOP_JUMP);
		const SQInteger jmppos = _curfunc->GetCurrentPos();
		Lex();
		IfBlock();
		PatchToHere(jmppos);
	}
	// Distances count from the instruction after the jump. With the jump at 10 and the branch
	// ending at 14, 4 leads to 15; with an else, the extra 1 skips the JUMP at 15 and leads to 16.
	_curfunc->SetIntructionParam(jnepos, 1, endifblock - jnepos + (haselse ? 1 : 0));
	// The next instruction is a jump target, so it must not be merged into the one before it.
	_curfunc->_peephole = false;
}

void SQCompiler::WhileStatement()
{
	// Index of the last instruction before the condition, so the loop restarts at jmppos + 1.
	const SQInteger jmppos = _curfunc->GetCurrentPos();
	Lex();
	Expect('(');
	CommaExpr();
	Expect(')');
	const SQInteger cond = _curfunc->PopTarget();
	_curfunc->AddInstruction(SQOP_JUMPIFFALSE, cond, 0);
	const SQInteger jzpos = _curfunc->GetCurrentPos();
	// Begun once the condition's slot is free, so that a break closes from the body's first slot.
	const BreakFrame frame = BeginBreakable(true);
	SQBlockState saved;
	BeginScope(saved);
	Statement();
	EndScope(saved, true);
	// The jump itself takes the next position, hence the extra -1. With jmppos 10 and the current
	// position 20, the jump sits at 21 and -11 leads from 22 back to 11.
	_curfunc->AddInstruction(SQOP_JUMP, 0, jmppos - _curfunc->GetCurrentPos() - 1);
	PatchToHere(jzpos);
	EndBreakable(frame, true, jmppos);
}

void SQCompiler::DoWhileStatement()
{
	Lex();
	const SQInteger jmptrg = _curfunc->GetCurrentPos();
	const BreakFrame frame = BeginBreakable(true);
	SQBlockState saved;
	BeginScope(saved);
	Statement();
	EndScope(saved, true);
	Expect(SQTOK_WHILE);
	// Taken before the condition is compiled, so a continue still tests it.
	const SQInteger continuetrg = _curfunc->GetCurrentPos();
	Expect('(');
	CommaExpr();
	Expect(')');
	const SQInteger cond = _curfunc->PopTarget();
	// A false condition skips exactly one instruction, the JUMP back that follows.
	_curfunc->AddInstruction(SQOP_JUMPIFFALSE, cond, 1);
	_curfunc->AddInstruction(SQOP_JUMP, 0, jmptrg - _curfunc->GetCurrentPos() - 1);
	EndBreakable(frame, true, continuetrg);
}

// The step expression is parsed before the body but must run after it, so its instructions are cut
// out, kept in exp and emitted again behind the body.
void SQCompiler::ForStatement()
{
	Lex();
	SQBlockState saved;
	BeginScope(saved);
	Expect('(');
	if (_tok == SQTOK_LOCAL) {
		LocalDeclStatement();
	}
	else if (_tok != ';') {
		CommaExpr();
		// The value of the initial expression is unused, so its slot is released.
		_curfunc->PopTarget();
	}
	Expect(';');
	_curfunc->_peephole = false;
	const SQInteger jmppos = _curfunc->GetCurrentPos();
	// Stays -1 when there is no condition; then no exit jump exists to patch, and the loop ends
	// only by leaving the body.
	SQInteger jzpos = -1;
	if (_tok != ';') {
		CommaExpr();
		const SQInteger cond = _curfunc->PopTarget();
		_curfunc->AddInstruction(SQOP_JUMPIFFALSE, cond);
		jzpos = _curfunc->GetCurrentPos();
	}
	Expect(';');
	// Keeps the step's first instruction from merging into earlier code, which would make the
	// range cut out below wrong.
	_curfunc->_peephole = false;
	const SQInteger expstart = _curfunc->GetCurrentPos() + 1;
	if (_tok != ')') {
		CommaExpr();
		_curfunc->PopTarget();
	}
	Expect(')');
	_curfunc->_peephole = false;
	// With the last instruction at 20, expstart is 21; a step ending at 22 gives 23 - 21 = 2
	// instructions, and an empty step gives 0.
	const SQInteger expsize = _curfunc->GetCurrentPos() + 1 - expstart;
	SQInstructionVec exp;
	if (expsize > 0) {
		for (SQInteger i = 0; i < expsize; i++) {
			exp.push_back(_curfunc->GetInstruction(expstart + i));
		}
		_curfunc->PopInstructions(expsize);
	}
	const BreakFrame frame = BeginBreakable(true);
	Statement();
	// The step comes right after this position, so a continue runs it before the condition is
	// tested again.
	const SQInteger continuetrg = _curfunc->GetCurrentPos();
	// Already merged once: merging them again could retarget an instruction that a later one reads.
	for (SQInteger i = 0; i < expsize; i++) {
		_curfunc->_peephole = false;
		_curfunc->AddInstruction(exp[i]);
	}
	_curfunc->AddInstruction(SQOP_JUMP, 0, jmppos - _curfunc->GetCurrentPos() - 1, 0);
	if (jzpos != -1) {
		PatchToHere(jzpos);
	}
	// Breaks land before the scope's close, which also closes a captured loop variable.
	EndBreakable(frame, true, continuetrg);
	EndScope(saved, true);
}

void SQCompiler::ForEachStatement()
{
	Lex();
	Expect('(');
	SQObject idxname;
	SQObject valname = Expect(SQTOK_IDENTIFIER);
	if (_tok == ',') {
		idxname = valname;
		Lex();
		valname = Expect(SQTOK_IDENTIFIER);
	}
	else {
		// A placeholder for the absent index variable; '@' is a token of its own, so no name in a
		// script can match it.
		idxname = _curfunc->CreateString("@INDEX@");
	}
	Expect(SQTOK_IN);
	SQBlockState saved;
	BeginScope(saved);
	Expression();
	Expect(')');
	const SQInteger container = _curfunc->TopTarget();
	// Index, value and iterator are declared in this order because FOREACH is given only the index
	// slot to find them by.
	const SQInteger indexpos = _curfunc->PushLocalVariable(idxname);
	_curfunc->AddInstruction(SQOP_LOADNULLS, indexpos, 1);
	const SQInteger valuepos = _curfunc->PushLocalVariable(valname);
	_curfunc->AddInstruction(SQOP_LOADNULLS, valuepos, 1);
	const SQInteger itrpos = _curfunc->PushLocalVariable(_curfunc->CreateString("@ITERATOR@"));
	_curfunc->AddInstruction(SQOP_LOADNULLS, itrpos, 1);
	const SQInteger jmppos = _curfunc->GetCurrentPos();
	_curfunc->AddInstruction(SQOP_FOREACH, container, 0, indexpos);
	const SQInteger foreachpos = _curfunc->GetCurrentPos();
	_curfunc->AddInstruction(SQOP_ENDFOREACH, container, 0, indexpos);
	const BreakFrame frame = BeginBreakable(true);
	Statement();
	// Leads back to FOREACH, which fetches the next element.
	_curfunc->AddInstruction(SQOP_JUMP, 0, jmppos - _curfunc->GetCurrentPos() - 1);
	// FOREACH and the ENDFOREACH behind it get the same distance, both counted from FOREACH, so
	// neither may be moved away from the other.
	_curfunc->SetIntructionParam(foreachpos, 1, _curfunc->GetCurrentPos() - foreachpos);
	_curfunc->SetIntructionParam(foreachpos + 1, 1, _curfunc->GetCurrentPos() - foreachpos);
	_curfunc->_peephole = false;
	// foreachpos - 1 is the position before FOREACH, so a continue moves on to the next element.
	EndBreakable(frame, true, foreachpos - 1);
	// The container's slot was held through the loop, since FOREACH reads it on each pass.
	_curfunc->PopTarget();
	EndScope(saved, true);
}

// Compiles the cases as a chain of comparisons. The switch value stays on the target stack until
// the closing brace, because each case compares against it.
void SQCompiler::SwitchStatement()
{
	Lex();
	Expect('(');
	CommaExpr();
	Expect(')');
	Expect('{');
	const SQInteger expr = _curfunc->TopTarget();
	bool bfirst = true;
	SQInteger tonextcondjmp = -1;
	SQInteger skipcondjmp = -1;
	// With false, the switch is a target for break but sets up none for continue.
	const BreakFrame frame = BeginBreakable(false);
	while (_tok == SQTOK_CASE) {
		if (!bfirst) {
			// Falling out of the previous body must skip this case's comparison, while a failed
			// comparison must reach it. So this JUMP ends the previous body, and tonextcondjmp is
			// patched to land just behind it.
			_curfunc->AddInstruction(SQOP_JUMP, 0, 0);
			skipcondjmp = _curfunc->GetCurrentPos();
			PatchToHere(tonextcondjmp);
		}
		Lex();
		Expression();
		Expect(':');
		SQInteger trg = _curfunc->PopTarget();
		SQInteger eqtarget = trg;
		bool local = _curfunc->IsLocal(trg);
		if (local) {
			// Writing the comparison result to trg would overwrite the variable used as the label,
			// so a local gets a temporary slot.
			eqtarget = _curfunc->PushTarget();
		}
		_curfunc->AddInstruction(SQOP_EQUAL, eqtarget, trg, expr, 0);
		_curfunc->AddInstruction(SQOP_JUMPIFFALSE, eqtarget, 0);
		if (local) {
			_curfunc->PopTarget();
		}
		if (skipcondjmp != -1) {
			PatchToHere(skipcondjmp);
		}
		tonextcondjmp = _curfunc->GetCurrentPos();
		SQBlockState saved;
		BeginScope(saved);
		Statements();
		EndScope(saved, true);
		bfirst = false;
	}
	if (tonextcondjmp != -1) {
		// When the last comparison fails, control goes to the default body or, without one, past
		// the switch. The last case's body runs on into default unless it leaves first.
		PatchToHere(tonextcondjmp);
	}
	if (_tok == SQTOK_DEFAULT) {
		Lex();
		Expect(':');
		SQBlockState saved;
		BeginScope(saved);
		Statements();
		EndScope(saved, true);
	}
	Expect('}');
	_curfunc->PopTarget();
	EndBreakable(frame, false, 0);
}

void SQCompiler::TryCatchStatement()
{
	Lex();
	// Both operands are filled in later: the slot for the exception and the distance to the
	// handler.
	_curfunc->AddInstruction(SQOP_PUSHTRAP, 0, 0);
	_curfunc->_trapdepth++;
	// The top counters track traps open inside the innermost break and continue targets. They are
	// lowered again before the catch body, which runs outside this trap.
	if (_curfunc->_breaktraps.size()) {
		_curfunc->_breaktraps.top()++;
	}
	if (_curfunc->_continuetraps.size()) {
		_curfunc->_continuetraps.top()++;
	}
	const SQInteger trappos = _curfunc->GetCurrentPos();
	{
		SQBlockState saved;
		BeginScope(saved);
		Statement();
		EndScope(saved, true);
	}
	_curfunc->_trapdepth--;
	_curfunc->AddInstruction(SQOP_POPTRAP, 1, 0);
	if (_curfunc->_breaktraps.size()) {
		_curfunc->_breaktraps.top()--;
	}
	if (_curfunc->_continuetraps.size()) {
		_curfunc->_continuetraps.top()--;
	}
	// Normal completion jumps over the handler. This JUMP must be emitted before the distance is
	// patched, so that the trap leads to the instruction behind it: from 10 with the JUMP at 18,
	// the distance 8 leads to 19.
	_curfunc->AddInstruction(SQOP_JUMP, 0, 0);
	const SQInteger jmppos = _curfunc->GetCurrentPos();
	_curfunc->SetIntructionParam(trappos, 1, _curfunc->GetCurrentPos() - trappos);
	Expect(SQTOK_CATCH);
	Expect('(');
	SQObject exid = Expect(SQTOK_IDENTIFIER);
	Expect(')');
	{
		SQBlockState saved;
		BeginScope(saved);
		const SQInteger ex_target = _curfunc->PushLocalVariable(exid);
		// The exception's slot is known only now that its variable is declared.
		_curfunc->SetIntructionParam(trappos, 0, ex_target);
		Statement();
		// Set before EndScope(), so the path without an exception also passes through whatever
		// closing code the scope emits.
		_curfunc->SetIntructionParams(jmppos, 0, _curfunc->GetCurrentPos() - jmppos, 0, 0);
		_curfunc->_peephole = false;
		EndScope(saved, true);
	}
}
