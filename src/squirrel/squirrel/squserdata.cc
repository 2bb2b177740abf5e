/*
 * Holds a record and the host's bytes in one block, with DataOffset as the one place that says
 * where the bytes begin. Create, GetData and Release must agree on it.
 */
#include "squirrel/squirrel/squserdata.h"

#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqtable.h"

SQUnsignedInteger SQUserData::DataOffset()
{
	// Rounds up to a multiple of 8: 61 becomes 64, and 64 stays.
	return (sizeof(SQUserData) + 7) & ~SQUnsignedInteger(7);
}

SQUserData *SQUserData::Create(SQSharedState *ss, SQInteger size)
{
	void *block = sq_vm_malloc(DataOffset() + SQUnsignedInteger(size));
	SQUserData *ud = new (block) SQUserData(ss);
	ud->_size = size;
	return ud;
}

SQUserData::~SQUserData()
{
	SetDelegate(nullptr);
}

SQUserPointer SQUserData::GetData()
{
	return reinterpret_cast<char *>(this) + DataOffset();
}

void SQUserData::Release()
{
	// The hook runs first, while the record and its bytes are still whole.
	if (_hook) {
		_hook(GetData(), _size);
	}
	// Worked out before the destructor ends the life of _size.
	const SQUnsignedInteger size = DataOffset() + SQUnsignedInteger(_size);
	this->~SQUserData();
	sq_vm_free(this, size);
}

void SQUserData::Finalize()
{
	SetDelegate(nullptr);
}

void SQUserData::Mark(SQCollectable **chain)
{
	if (_uiRef & MARK_FLAG) {
		return;
	}
	_uiRef |= MARK_FLAG;
	if (_delegate) {
		SQSharedState::MarkCollectable(_delegate, chain);
	}
	RemoveFromChain(&_sharedstate->_gc_chain, this);
	AddToChain(chain, this);
}
