// The script array: a growable sequence of values indexed from 0.
#pragma once

#include "squirrel/squirrel/sqobject.h"

struct SQArray : public SQCollectable {
	static SQArray *Create(SQSharedState *ss, SQInteger nInitialSize);
	SQArray(SQSharedState *ss, SQInteger nsize);
	~SQArray() override;

	void Release() override;
	SQObjectType GetType() override { return OT_ARRAY; }
	void Mark(SQCollectable **chain) override;
	void Finalize() override;

	// A stored weak reference comes back as its target.
	bool Get(SQInteger nidx, SQObjectPtr &val) const;
	bool Set(SQInteger nidx, const SQObjectPtr &val);
	SQInteger Next(const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval) const;
	SQInteger Size() const { return SQInteger(_values.size()); }
	void Resize(SQInteger size);
	void Resize(SQInteger size, const SQObjectPtr &fill);
	void Reserve(SQInteger size) { _values.reserve(SQUnsignedInteger(size)); }
	void Append(const SQObject &o) { _values.push_back(SQObjectPtr(o)); }
	// Appends the elements the other array has now, as stored.
	void Extend(const SQArray *a);
	// The last element as stored; the array must not be empty.
	SQObjectPtr &Top() const { return _values.top(); }
	void Pop();
	bool Insert(SQInteger idx, const SQObject &val);
	bool Remove(SQInteger idx);
	SQArray *Clone() const;
	SQInteger Capacity() const { return SQInteger(_values.capacity()); }

	SQObjectPtrVec _values;

private:
	// Storage shrinks to the length when that is above 4 and a quarter of the capacity or less.
	void ShrinkIfNeeded();
};
