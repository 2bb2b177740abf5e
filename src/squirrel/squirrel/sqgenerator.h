// Generators: a function's frame saved out of the machine at each yield and restored at each resume.
#pragma once

#include "squirrel/squirrel/sqvm.h"

struct SQClosure;

struct SQGenerator : public SQCollectable {
	enum SQGeneratorState { eRunning = 0, eSuspended = 1, eDead = 2 };

	static SQGenerator *Create(SQSharedState *ss, SQClosure *closure);
	// Saves the running frame with its first keep slots; false with an error when not running.
	bool Yield(SQVM *v, SQInteger keep);
	// Continues in a new frame whose result goes to dest; false with an error when dead or running.
	bool Resume(SQVM *v, SQObjectPtr &dest);
	void Kill();

	void Release() override;
	SQObjectType GetType() override { return OT_GENERATOR; }
	void Mark(SQCollectable **chain) override;
	void Finalize() override;

	SQObjectPtr _closure;
	SQObjectPtrVec _stack;
	SQVM::CallInfo _ci;
	ExceptionsTraps _etraps;
	SQGeneratorState _state = eRunning;

	SQGenerator(SQSharedState *ss, SQClosure *closure);
	~SQGenerator() override;
};
