// A block of host bytes that scripts hold as a value.
#pragma once

#include "squirrel/squirrel/sqobject.h"

struct SQUserData : public SQDelegable {
	// The record and size bytes in one allocation; no delegate, hook or type tag.
	static SQUserData *Create(SQSharedState *ss, SQInteger size);

	// The data, at the first 8-byte boundary behind the record.
	SQUserPointer GetData();

	void Release() override;
	SQObjectType GetType() override { return OT_USERDATA; }
	void Mark(SQCollectable **chain) override;
	void Finalize() override;

	SQInteger _size = 0;
	// Called with the data pointer and the size before the user data is freed.
	SQRELEASEHOOK _hook = nullptr;
	SQUserPointer _typetag = nullptr;

private:
	explicit SQUserData(SQSharedState *ss) : SQDelegable(ss) {}
	~SQUserData() override;
	static SQUnsignedInteger DataOffset();
};
