/*
 * Implements the script array on a vector of counted values, with access, resizing, iteration and
 * marking for the collector. Get, Set, Insert and Remove check their index and return false
 * without changing the array, whereas Resize and Pop rely on the caller for a valid size or a
 * non-empty array. Resize, Pop and Remove end by offering spare storage back.
 */
#include "squirrel/squirrel/sqarray.h"

#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqtable.h"

SQArray *SQArray::Create(SQSharedState *ss, SQInteger nInitialSize)
{
	return sq_new<SQArray>(ss, nInitialSize);
}

SQArray::SQArray(SQSharedState *ss, SQInteger nsize) : SQCollectable(ss)
{
	_values.resize(SQUnsignedInteger(nsize));
}

SQArray::~SQArray() = default;

void SQArray::Release()
{
	sq_delete(this);
}

void SQArray::Finalize()
{
	_values.resize(0);
}

bool SQArray::Get(SQInteger nidx, SQObjectPtr &val) const
{
	if (nidx >= 0 && nidx < Size()) {
		val = _realval(_values[SQUnsignedInteger(nidx)]);
		return true;
	}
	return false;
}

bool SQArray::Set(SQInteger nidx, const SQObjectPtr &val)
{
	if (nidx >= 0 && nidx < Size()) {
		_values[SQUnsignedInteger(nidx)] = val;
		return true;
	}
	return false;
}

// Returns the position to pass in next, or -1 at the end: with two elements, position 0 returns 1,
// 1 returns 2 and 2 returns -1.
SQInteger SQArray::Next(const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval) const
{
	const SQInteger idx = TranslateIndex(refpos);
	if (idx >= 0 && idx < Size()) {
		outkey = idx;
		outval = _realval(_values[SQUnsignedInteger(idx)]);
		return idx + 1;
	}
	return -1;
}

void SQArray::Resize(SQInteger size)
{
	Resize(size, SQObjectPtr());
}

void SQArray::Resize(SQInteger size, const SQObjectPtr &fill)
{
	_values.resize(SQUnsignedInteger(size), fill);
	ShrinkIfNeeded();
}

void SQArray::Extend(const SQArray *a)
{
	// The length is read once, so extending an array with itself doubles it and then stops.
	const SQInteger n = a->Size();
	for (SQInteger i = 0; i < n; i++) {
		// A copy first: appending may move the storage the element lives in.
		SQObjectPtr o = a->_values[SQUnsignedInteger(i)];
		_values.push_back(o);
	}
}

void SQArray::Pop()
{
	_values.pop_back();
	ShrinkIfNeeded();
}

bool SQArray::Insert(SQInteger idx, const SQObject &val)
{
	// An index equal to Size() is valid and appends.
	if (idx < 0 || idx > Size()) {
		return false;
	}
	_values.insert(SQUnsignedInteger(idx), SQObjectPtr(val));
	return true;
}

bool SQArray::Remove(SQInteger idx)
{
	if (idx < 0 || idx >= Size()) {
		return false;
	}
	_values.remove(SQUnsignedInteger(idx));
	ShrinkIfNeeded();
	return true;
}

void SQArray::ShrinkIfNeeded()
{
	// At capacity 20, length 5 shrinks the storage, while lengths 6 and 4 leave it alone.
	if (_values.size() > 4 && _values.size() <= _values.capacity() / 4) {
		_values.shrinktofit();
	}
}

SQArray *SQArray::Clone() const
{
	SQArray *anew = Create(_sharedstate, 0);
	anew->_values.copy(_values);
	return anew;
}

void SQArray::Mark(SQCollectable **chain)
{
	if (_uiRef & MARK_FLAG) {
		return;
	}
	// Flagged before the elements are visited, so a cycle leading back here stops at the test
	// above.
	_uiRef |= MARK_FLAG;
	const SQUnsignedInteger len = _values.size();
	for (SQUnsignedInteger i = 0; i < len; i++) {
		SQSharedState::MarkObject(_values[i], chain);
	}
	RemoveFromChain(&_sharedstate->_gc_chain, this);
	AddToChain(chain, this);
}
