// What the compiler knows of one function while it compiles it; built into a function prototype.
#pragma once

#include <memory>
#include <vector>

#include "squirrel/squirrel/sqfuncproto.h"

// Receives a compile error; never returns.
typedef void (*SQCompilerErrorFunc)(void *ud, const SQChar *message);

struct SQFuncState {
	SQFuncState(SQSharedState *ss, SQFuncState *parent, SQCompilerErrorFunc efunc, void *ed);
	~SQFuncState();
	SQFuncState(const SQFuncState &) = delete;
	SQFuncState &operator=(const SQFuncState &) = delete;

	[[noreturn]] void Error(const SQChar *message);

	// A state for a nested function, owned by this one until PopChildState.
	SQFuncState *PushChildState(SQSharedState *ss);
	void PopChildState();

	// Appends an instruction, possibly merged with the one before it.
	void AddInstruction(SQOpcode op, SQInteger a = 0, SQInteger w = 0, SQInteger b = 0, SQInteger c = 0)
	{
		SQInstruction i(op, a, w, b, c);
		AddInstruction(i);
	}
	void AddInstruction(SQInstruction &i);
	// Field 0 is A, 1 W, 2 B, 3 C.
	void SetIntructionParam(SQInteger pos, SQInteger arg, SQInteger val);
	void SetIntructionParams(SQInteger pos, SQInteger a, SQInteger w, SQInteger b, SQInteger c);
	SQInstruction &GetInstruction(SQInteger pos) { return _code[pos]; }
	void PopInstructions(SQInteger size)
	{
		for (SQInteger i = 0; i < size; i++) {
			_code.pop_back();
		}
	}
	// The index of the last emitted instruction.
	SQInteger GetCurrentPos() const { return SQInteger(_code.size()) - 1; }

	// Index of the value in the literal pool, added when new.
	SQInteger GetConstant(const SQObject &cons);
	SQInteger GetNumericConstant(SQInteger cons);
	// Looks the name up in the shared state's constants.
	bool IsConstant(const SQObject &name, SQObjectPtr &e);

	SQInteger AllocStackPos();
	// -1 asks for a new temporary.
	SQInteger PushTarget(SQInteger n = -1);
	SQInteger PopTarget();
	SQInteger TopTarget();
	// Pops the target and tells the instruction that wrote it that nobody wants its result.
	void DiscardTarget();
	SQInteger GetStackSize() const { return SQInteger(_vlocals.size()); }
	void SetStackSize(SQInteger n);
	// Captured locals from slot base to the top.
	SQInteger CountOuters(SQInteger base);
	bool IsLocal(SQUnsignedInteger stkpos);

	SQInteger PushLocalVariable(const SQObject &name);
	void AddParameter(const SQObject &name);
	SQInteger GetLocalVariable(const SQObject &name);
	void MarkLocalAsOuter(SQInteger pos);
	SQInteger GetOuterVariable(const SQObject &name);
	void AddDefaultParam(SQInteger trg) { _defaultslots.push_back(trg); }
	SQInteger GetDefaultParamCount() const { return SQInteger(_defaultslots.size()); }

	void AddLineInfos(SQInteger line, bool lineop, bool force);

	SQObject CreateString(const SQChar *s, SQInteger len = -1);
	SQObject CreateTable();

	// The prototype; the caller takes the reference.
	SQFunctionProto *BuildProto();

	SQInteger _retexprstart = 0;
	SQLocalVarInfoVec _vlocals;
	SQIntVec _targets;
	SQInteger _maxstack = 0;
	bool _hasvarargs = false;
	bool _isgenerator = false;
	SQIntVec _pendingbreaks;
	SQIntVec _pendingcontinues;
	SQObjectPtrVec _nestedfuncs;
	SQObjectPtrVec _paramnames;
	SQOuterVarVec _freevars;
	SQInstructionVec _code;
	SQLocalVarInfoVec _localinfos;
	SQObjectPtr _literaltable;
	SQObjectPtr _keepalive;
	SQObjectPtr _funcname;
	SQObjectPtr _srcname;
	SQInteger _literalcount = 0;
	SQLineInfoVec _lines;
	SQFuncState *_enclosing;
	SQIntVec _breaktraps;
	SQIntVec _continuetraps;
	// Slot count where each construct that takes break began; a break closes the captured locals
	// above it, wherever inside the construct it stands.
	SQIntVec _breakbases;
	SQIntVec _continuebases;
	SQIntVec _defaultslots;
	SQInteger _prevline = 0;
	SQInteger _trapdepth = 0;
	SQInteger _capturedlocals = 0;
	bool _peephole = true;
	SQSharedState *_sstate;
	std::vector<std::unique_ptr<SQFuncState>> _children;
	SQCompilerErrorFunc _onerror;
	void *_errorarg;
};
