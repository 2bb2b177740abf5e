// Interned, immutable byte strings: equal bytes are one object, compared by address.
#pragma once

#include "squirrel/squirrel/sqobject.h"

// The hash of all of a string's bytes; the same on every machine.
SQHash _hashstr(const SQChar *s, SQUnsignedInteger l);
// The hash of a string of 64 bytes or more as the plain code (unit 0), the SSE2 code (1) or the AVX2 code (2)
// works it out, for tests that all agree; false for a unit this machine cannot run, or a shorter string.
bool _hashstr_long_by(int unit, const SQChar *s, SQUnsignedInteger l, SQHash &hash);

struct SQString : public SQRefCounted {
	// The interned string of these bytes; a negative length runs to the first 0 byte. The caller's
	// handle takes the reference.
	static SQString *Create(SQSharedState *ss, const SQChar *s, SQInteger len = -1);
	// One step of iterating over the bytes: the next position, or -1 at the end.
	SQInteger Next(const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval);
	// Leaves the string table and frees the string.
	void Release() override;

	SQSharedState *_sharedstate = nullptr;
	SQString *_next = nullptr;
	SQInteger _len = 0;
	SQHash _hash = 0;
	// _len bytes and a 0 terminator, in the same allocation behind the record.
	SQChar *_val = nullptr;

private:
	SQString() = default;
	~SQString() override = default;
	friend struct SQStringTable;
};

// One per shared state.
struct SQStringTable {
	explicit SQStringTable(SQSharedState *ss);
	~SQStringTable();
	SQString *Add(const SQChar *, SQInteger len);
	// The interned string of a's bytes followed by b's, built where it will stay: long strings are hashed over
	// every byte, and a second copy would cost as much again.
	SQString *Concat(const SQChar *a, SQInteger la, const SQChar *b, SQInteger lb);
	void Remove(SQString *);

	SQUnsignedInteger NumBuckets() const { return _numofslots; }
	SQUnsignedInteger NumStrings() const { return _slotused; }

private:
	SQString *Find(const SQChar *s, SQInteger len, SQHash hash) const;
	// Makes the block, whose bytes are in place, the string of this length and hash.
	SQString *Link(char *block, SQInteger len, SQHash hash);
	void Resize(SQInteger size);
	void AllocNodes(SQInteger size);
	// Most strings a script makes live briefly: the blocks of small ones are kept for the next.
	void *AllocBlock(SQUnsignedInteger size);
	void FreeBlock(void *block, SQUnsignedInteger size);

	static constexpr SQUnsignedInteger spare_step = 16;  // text bytes between block sizes
	static constexpr SQUnsignedInteger spare_sizes = 8;  // kept blocks hold up to 128 text bytes
	static constexpr SQUnsignedInteger spare_limit = 64; // blocks kept of each size
	void *_spare[spare_sizes] = {};                      // each block starts with the next one
	SQUnsignedInteger _nspare[spare_sizes] = {};

	SQString **_strings = nullptr;
	SQUnsignedInteger _numofslots = 0;
	SQUnsignedInteger _slotused = 0;
	SQSharedState *_sharedstate;
};
