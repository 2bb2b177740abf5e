#include "squirrel/squirrel/sqvm.h"

#include "squirrel/squirrel/sqstate.h"

SQVM::SQVM(SQSharedState *ss) : SQCollectable(ss) {}

void SQVM::Release()
{
	sq_delete(this);
}

void SQVM::Mark(SQCollectable **chain)
{
	if (_uiRef & MARK_FLAG) {
		return;
	}
	_uiRef |= MARK_FLAG;
	SQSharedState::MarkObject(_lasterror, chain);
	RemoveFromChain(&_sharedstate->_gc_chain, this);
	AddToChain(chain, this);
}

void SQVM::Finalize()
{
	_lasterror.Null();
}
