/*
 * Counts the host's explicit references to script values in a chained hash table keyed by
 * identity. AddRef, GetRefCount and Release find their node through Get, which on request
 * registers a missing value and doubles a full table. Nodes move between a bucket chain and
 * _freelist, and a null object marks a free one, which the walk over all nodes in Mark relies on.
 */
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqtable.h"

RefTable::RefTable()
{
	AllocNodes(4);
}

RefTable::~RefTable()
{
	for (SQUnsignedInteger n = 0; n < _numofslots; n++) {
		_nodes[n].obj.~SQObjectPtr();
	}
	sq_vm_free(_buckets, (sizeof(RefNode *) + sizeof(RefNode)) * _numofslots);
}

// Leaves the chains, counts and _slotused as they were, so it belongs to teardown only; the
// destructor then finds null handles.
void RefTable::Finalize()
{
	for (SQUnsignedInteger n = 0; n < _numofslots; n++) {
		_nodes[n].obj.Null();
	}
}

void RefTable::AllocNodes(SQUnsignedInteger size)
{
	// One block holds the bucket pointers and then the nodes, so freeing _buckets frees both. The
	// size must be a power of two, since indexes are masked with size - 1.
	char *block = static_cast<char *>(sq_vm_malloc((sizeof(RefNode *) + sizeof(RefNode)) * size));
	RefNode **bucks = reinterpret_cast<RefNode **>(block);
	RefNode *nodes = reinterpret_cast<RefNode *>(block + sizeof(RefNode *) * size);
	for (SQUnsignedInteger n = 0; n < size; n++) {
		bucks[n] = nullptr;
		new (&nodes[n].obj) SQObjectPtr;
		nodes[n].refs = 0;
		nodes[n].next = n + 1 < size ? &nodes[n + 1] : nullptr;
	}
	_buckets = bucks;
	_nodes = nodes;
	_freelist = nodes;
	_numofslots = size;
	_slotused = 0;
}

// Runs only when no slot is free, so each old node is expected to be occupied.
void RefTable::Resize(SQUnsignedInteger size)
{
	RefNode **oldbucks = _buckets;
	RefNode *oldnodes = _nodes;
	const SQUnsignedInteger oldnumofslots = _numofslots;
	AllocNodes(size);
	SQUnsignedInteger nfound = 0;
	for (SQUnsignedInteger n = 0; n < oldnumofslots; n++) {
		RefNode &t = oldnodes[n];
		// Nodes with no references (left by GetRefCount) move along too: they are registered.
		if (sqtype(t.obj) != OT_NULL) {
			RefNode *nn = Add(HashObj(t.obj) & (_numofslots - 1), t.obj);
			nn->refs = t.refs;
			// The new node already holds its own reference, so this cannot destroy the object.
			t.obj.Null();
			nfound++;
		}
	}
	assert(nfound == oldnumofslots);
	for (SQUnsignedInteger n = 0; n < oldnumofslots; n++) {
		oldnodes[n].obj.~SQObjectPtr();
	}
	sq_vm_free(oldbucks, (sizeof(RefNode *) + sizeof(RefNode)) * oldnumofslots);
}

RefTable::RefNode *RefTable::Add(SQHash mainpos, SQObject &obj)
{
	RefNode *newnode = _freelist;
	newnode->obj = obj;
	_freelist = _freelist->next;
	newnode->next = _buckets[mainpos];
	_buckets[mainpos] = newnode;
	assert(newnode->refs == 0);
	_slotused++;
	return newnode;
}

RefTable::RefNode *RefTable::Get(SQObject &obj, SQHash &mainpos, RefNode **prev, bool add)
{
	mainpos = HashObj(obj) & (_numofslots - 1);
	*prev = nullptr;
	RefNode *ref;
	for (ref = _buckets[mainpos]; ref; ref = ref->next) {
		if (sq_isidentical(ref->obj, obj)) {
			return ref;
		}
		*prev = ref;
	}
	if (!add) {
		return nullptr;
	}
	if (_numofslots == _slotused) {
		assert(_freelist == nullptr && "_freelist == 0");
		Resize(_numofslots * 2);
		// The mask grew with the table: hash 13 belonged in bucket 1 of 4 and now belongs in 5 of
		// 8.
		mainpos = HashObj(obj) & (_numofslots - 1);
	}
	return Add(mainpos, obj);
}

void RefTable::AddRef(SQObject &obj)
{
	SQHash mainpos;
	RefNode *prev;
	Get(obj, mainpos, &prev, true)->refs++;
}

SQUnsignedInteger RefTable::GetRefCount(SQObject &obj)
{
	SQHash mainpos;
	RefNode *prev;
	return Get(obj, mainpos, &prev, true)->refs;
}

bool RefTable::Release(SQObject &obj)
{
	SQHash mainpos;
	RefNode *prev;
	RefNode *ref = Get(obj, mainpos, &prev, false);
	// An object that was never registered is the host's mistake; it changes nothing.
	if (!ref) {
		return false;
	}
	// A node without references (left by GetRefCount) is dropped like the last reference.
	if (ref->refs > 0 && --ref->refs != 0) {
		return false;
	}
	// prev is null when the node heads its bucket.
	if (prev) {
		prev->next = ref->next;
	} else {
		_buckets[mainpos] = ref->next;
	}
	ref->next = _freelist;
	_freelist = ref;
	_slotused--;
	ref->refs = 0;
	// Released last, when the node is already free.
	ref->obj.Null();
	return true;
}

void RefTable::Mark(SQCollectable **chain)
{
	// Nodes registered with 0 references are marked as well.
	for (SQUnsignedInteger n = 0; n < _numofslots; n++) {
		if (sqtype(_nodes[n].obj) != OT_NULL) {
			SQSharedState::MarkObject(_nodes[n].obj, chain);
		}
	}
}
