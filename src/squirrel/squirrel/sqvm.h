// A virtual machine: one script thread. So far it holds what the compiler reports into.
#pragma once

#include "squirrel/squirrel/sqobject.h"

struct SQVM : public SQCollectable {
	explicit SQVM(SQSharedState *ss);

	void Release() override;
	SQObjectType GetType() override { return OT_THREAD; }
	void Mark(SQCollectable **chain) override;
	void Finalize() override;

	// The error of the last failure.
	SQObjectPtr _lasterror;
};
