// The script table: a chained scatter table whose nodes live in one power-of-two array. Iteration
// walks the node array in index order, which scripts see in foreach.
#pragma once

#include "squirrel/squirrel/sqobject.h"
#include "squirrel/squirrel/sqstring.h"

// The hash that places a key (strings: their stored hash; floats truncated; objects by address).
SQHash HashObj(const SQObject &key);

struct SQTable : public SQDelegable {
	struct _HashNode {
		SQObjectPtr val;
		SQObjectPtr key;
		_HashNode *next = nullptr;
	};

	static SQTable *Create(SQSharedState *ss, SQInteger nInitialSize);
	SQTable(SQSharedState *ss, SQInteger nInitialSize);
	~SQTable() override;

	SQTable *Clone();
	// Found or not; a stored weak reference comes back as its target.
	bool Get(const SQObjectPtr &key, SQObjectPtr &val);
	// Replaces the value of an existing key; false when the key is absent.
	bool Set(const SQObjectPtr &key, const SQObjectPtr &val);
	// Adds the key or replaces its value.
	bool NewSlot(const SQObjectPtr &key, const SQObjectPtr &val);
	void Remove(const SQObjectPtr &key);
	// From the position a position value stands for: the next used node's key and value and the
	// position after it, or -1 at the end.
	SQInteger Next(bool getweakrefs, const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval);
	SQInteger CountUsed() const { return _usednodes; }
	SQInteger NumNodes() const { return _numofnodes; }
	void Clear();
	void _ClearNodes();

	void Release() override;
	SQObjectType GetType() override { return OT_TABLE; }
	void Mark(SQCollectable **chain) override;
	void Finalize() override;

	// The node of a key found from its main position, or null.
	_HashNode *_Get(const SQObjectPtr &key, SQHash hash) const
	{
		_HashNode *n = &_nodes[hash];
		do {
			if (sq_isidentical(n->key, key)) {
				return n;
			}
		} while ((n = n->next));
		return nullptr;
	}

	_HashNode *_firstfree = nullptr;
	_HashNode *_nodes = nullptr;
	SQInteger _numofnodes = 0;
	SQInteger _usednodes = 0;
	// The tables and user data that have this table as their delegate.
	SQInteger _delegated_by = 0;

private:
	void AllocNodes(SQInteger nSize);
	void Rehash(bool force);
	SQHash MainPos(const SQObject &key) const { return HashObj(key) & (SQHash(_numofnodes) - 1); }
};

// The iteration position a position value stands for: null is 0, an integer itself.
SQInteger TranslateIndex(const SQObjectPtr &idx);
