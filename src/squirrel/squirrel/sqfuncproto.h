// A compiled script function: its code, constants, names, nested functions and debug records.
#pragma once

#include "squirrel/squirrel/sqobject.h"
#include "squirrel/squirrel/sqopcodes.h"

enum SQOuterType {
	otLOCAL = 0, // a stack slot of the directly enclosing function
	otOUTER = 1  // an outer value of the enclosing closure
};

// What a captured variable refers to.
struct SQOuterVar {
	SQOuterVar() = default;
	SQOuterVar(const SQObjectPtr &name, const SQObjectPtr &src, SQOuterType t) : _type(t), _src(src), _name(name) {}

	SQOuterType _type = otLOCAL;
	SQObjectPtr _src;  // integer: the stack slot or outer index in the enclosing function
	SQObjectPtr _name; // string
};

// Debug record of a local variable. The compiler keeps -1 in _end_op while a nested function
// captures the variable; lookups compare the instruction range unsigned.
struct SQLocalVarInfo {
	SQObjectPtr _name;
	SQInteger _start_op = 0;
	SQInteger _end_op = 0;
	SQInteger _pos = 0; // stack slot relative to the frame's base
};

// The first instruction of a source line.
struct SQLineInfo {
	SQInteger _line = 0;
	SQInteger _op = 0;
};

typedef sqvector<SQOuterVar> SQOuterVarVec;
typedef sqvector<SQLocalVarInfo> SQLocalVarInfoVec;
typedef sqvector<SQLineInfo> SQLineInfoVec;

// Fills out with the instructions and the interpreter's handler of each: labels indexed by the
// fused code that starts there, or by its own op.
void sq_prepare_code(const SQInstruction *code, SQInteger n, const SQObjectPtr *literals, SQInteger nliterals,
	const void *const *labels, SQCode *out);

struct SQFunctionProto : public SQCollectable {
	// One allocation sized for all arrays: instructions, literals, parameters, functions, outer
	// values, line records, local variable records, default parameters.
	static SQFunctionProto *Create(SQSharedState *ss, SQInteger ninstructions, SQInteger nliterals,
		SQInteger nparameters, SQInteger nfunctions, SQInteger noutervalues, SQInteger nlineinfos,
		SQInteger nlocalvarinfos, SQInteger ndefaultparams);

	void Release() override;
	SQObjectType GetType() override { return OT_FUNCPROTO; }
	void Mark(SQCollectable **chain) override;
	void Finalize() override;

	// The line of the instruction before this one; callers pass a frame's instruction pointer,
	// which already points past the executing instruction.
	SQInteger GetLine(const SQInstruction *curr) const;
	SQInteger GetLine(const SQCode *curr) const { return GetLine(_instructions + (curr - _code)); }
	bool Save(SQVM *v, SQUserPointer up, SQWRITEFUNC write);
	// Reads and checks one prototype; parent is the enclosing one (null for the main function).
	static bool Load(SQVM *v, SQUserPointer up, SQREADFUNC read, SQObjectPtr &ret, SQFunctionProto *parent,
		SQInteger depth);
	// The n-th (from 0) local variable record alive at instruction nop, or null.
	const SQLocalVarInfo *FindLocal(SQUnsignedInteger nseq, SQUnsignedInteger nop) const;

	SQObjectPtr _sourcename;
	SQObjectPtr _name;
	SQInteger _stacksize = 0;
	bool _bgenerator = false;
	SQInteger _varparams = 0;

	SQInteger _nlocalvarinfos = 0;
	SQLocalVarInfo *_localvarinfos = nullptr;
	SQInteger _nlineinfos = 0;
	SQLineInfo *_lineinfos = nullptr;
	SQInteger _nliterals = 0;
	SQObjectPtr *_literals = nullptr;
	SQInteger _nparameters = 0;
	SQObjectPtr *_parameters = nullptr;
	SQInteger _nfunctions = 0;
	SQObjectPtr *_functions = nullptr;
	SQInteger _noutervalues = 0;
	SQOuterVar *_outervalues = nullptr;
	SQInteger _ndefaultparams = 0;
	SQInteger *_defaultparams = nullptr;
	SQInteger _ninstructions = 0;
	SQInstruction *_instructions = nullptr;

	// The code the interpreter runs: the instructions again, each with its handler (some of them
	// for runs of instructions); built on the first call, as the code is final then.
	SQCode *_code = nullptr;
	void Prepare()
	{
		if (!_prepared) {
			PrepareCode();
		}
	}
	// _nparameters once the code is prepared, when a call needs no more than its frame: no
	// generator, no variable arguments. -1 otherwise.
	SQInteger _callparams = -1;
	bool _prepared = false;

private:
	void PrepareCode();
	explicit SQFunctionProto(SQSharedState *ss);
	~SQFunctionProto() override;
	SQUnsignedInteger _allocsize = 0;
};
