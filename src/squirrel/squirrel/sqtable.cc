/*
 * Keeps key and value pairs in one node array, where a key's hash picks its main position and
 * colliding keys take free nodes linked through next. Lookups walk that chain from the main
 * position. NewSlot takes free nodes at _firstfree, which only moves down; when it reaches the
 * start, Rehash builds a new array and re-inserts everything through NewSlot. A null key marks an
 * unused node, so null can never be a key.
 */
#include "squirrel/squirrel/sqtable.h"

#include "squirrel/squirrel/sqstate.h"

SQHash HashObj(const SQObject &key)
{
	switch (sqtype(key)) {
	case OT_STRING: return _string(key)->_hash;
	case OT_FLOAT: return SQHash(sq_float_to_integer(_float(key)));
	case OT_BOOL:
	case OT_INTEGER: return SQHash(_integer(key));
	// The low three bits of an 8-byte aligned address are zero; kept, they would put such keys on
	// every eighth node only.
	default: return SQHash(SQInteger(_rawval(key)) >> 3);
	}
}

SQInteger TranslateIndex(const SQObjectPtr &idx)
{
	switch (sqtype(idx)) {
	case OT_NULL: return 0;
	case OT_INTEGER: return _integer(idx);
	default: assert(0); break;
	}
	return 0;
}

SQTable *SQTable::Create(SQSharedState *ss, SQInteger nInitialSize)
{
	return sq_new<SQTable>(ss, nInitialSize);
}

SQTable::SQTable(SQSharedState *ss, SQInteger nInitialSize) : SQDelegable(ss)
{
	SQInteger pow2size = 4;
	// MainPos masks the hash with the size minus one, which needs a power of two: 5 gives 8 nodes,
	// 0 gives 4.
	while (nInitialSize > pow2size) {
		pow2size = pow2size << 1;
	}
	AllocNodes(pow2size);
	_usednodes = 0;
}

SQTable::~SQTable()
{
	SetDelegate(nullptr);
	for (SQInteger i = 0; i < _numofnodes; i++) {
		_nodes[i].~_HashNode();
	}
	sq_vm_free(_nodes, SQUnsignedInteger(_numofnodes) * sizeof(_HashNode));
}

void SQTable::Release()
{
	sq_delete(this);
}

void SQTable::AllocNodes(SQInteger nSize)
{
	_HashNode *nodes = static_cast<_HashNode *>(sq_vm_malloc(sizeof(_HashNode) * SQUnsignedInteger(nSize)));
	for (SQInteger i = 0; i < nSize; i++) {
		new (&nodes[i]) _HashNode;
	}
	_numofnodes = nSize;
	_nodes = nodes;
	_firstfree = &_nodes[_numofnodes - 1];
}

// With 8 nodes, 6 or more keys double the array and 2 or fewer halve it; 3 to 5 keep the size, and
// then only a forced call rebuilds. Even a rebuild of the same size helps: it resets _firstfree
// and drops links left by removed keys.
void SQTable::Rehash(bool force)
{
	const SQInteger oldsize = _numofnodes < 4 ? 4 : _numofnodes;
	_HashNode *nold = _nodes;
	const SQInteger nelems = _usednodes;
	SQInteger newsize;
	if (nelems >= oldsize - oldsize / 4) {
		newsize = oldsize * 2;
	} else if (nelems <= oldsize / 4 && oldsize > 4) {
		newsize = oldsize / 2;
	} else if (force) {
		newsize = oldsize;
	} else {
		return;
	}
	const SQInteger oldnodes = _numofnodes;
	// Replaces _nodes and _firstfree, so NewSlot below fills the new array while nold still holds
	// the old one.
	AllocNodes(newsize);
	_usednodes = 0;
	for (SQInteger i = 0; i < oldnodes; i++) {
		_HashNode *old = nold + i;
		if (sqtype(old->key) != OT_NULL) {
			NewSlot(old->key, old->val);
		}
	}
	for (SQInteger i = 0; i < oldnodes; i++) {
		nold[i].~_HashNode();
	}
	sq_vm_free(nold, SQUnsignedInteger(oldnodes) * sizeof(_HashNode));
}

SQTable *SQTable::Clone()
{
	SQTable *nt = Create(_sharedstate, _numofnodes);
	SQObjectPtr key, val;
	SQInteger ridx = 0;
	// Weak references are asked for as they are, so the clone holds the reference and not its
	// target.
	while ((ridx = Next(true, SQObjectPtr(ridx), key, val)) != -1) {
		nt->NewSlot(key, val);
	}
	nt->SetDelegate(_delegate);
	return nt;
}

bool SQTable::Get(const SQObjectPtr &key, SQObjectPtr &val)
{
	if (sqtype(key) == OT_NULL) {
		return false;
	}
	_HashNode *n = _Get(key, MainPos(key));
	if (n) {
		if (sqtype(n->val) == OT_WEAKREF) {
			val = _realval(n->val);
		} else {
			val = n->val;
		}
		return true;
	}
	return false;
}

bool SQTable::NewSlot(const SQObjectPtr &key, const SQObjectPtr &val)
{
	assert(sqtype(key) != OT_NULL);
	for (;;) {
		const SQHash h = MainPos(key);
		_HashNode *n = _Get(key, h);
		if (n) {
			n->val = val;
			return false;
		}
		_HashNode *mp = &_nodes[h];
		n = mp;
		if (sqtype(mp->key) != OT_NULL) {
			n = _firstfree;
			_HashNode *othern = &_nodes[MainPos(mp->key)];
			// Colliding keys are placed at the free pointer, so an occupied node below it sits at
			// its own main position. A node above it may belong to another chain; then it moves
			// away and the new key gets its main position. Otherwise the new key takes the free
			// node, linked right behind the first.
			if (mp > n && othern != mp) {
				// The node at the main position was only chained there: move it to the free node.
				while (othern->next != mp) {
					assert(othern->next != nullptr);
					othern = othern->next;
				}
				othern->next = n;
				n->key = mp->key;
				n->val = mp->val;
				n->next = mp->next;
				mp->key.Null();
				mp->val.Null();
				mp->next = nullptr;
			} else {
				n->next = mp->next;
				mp->next = n;
				mp = n;
			}
		}
		// Where the main position held a removed key, its next link stays, so keys further along
		// that chain are still found.
		mp->key = key;
		for (;;) {
			// A removed key's node may still link the rest of a chain, so a null key alone does
			// not make it free.
			if (sqtype(_firstfree->key) == OT_NULL && _firstfree->next == nullptr) {
				mp->val = val;
				_usednodes++;
				return true;
			}
			if (_firstfree == _nodes) {
				break;
			}
			_firstfree--;
		}
		// No free node left: the rehash re-inserts the key with a null value; the next pass finds it.
		Rehash(true);
	}
}

SQInteger SQTable::Next(bool getweakrefs, const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval)
{
	SQInteger idx = TranslateIndex(refpos);
	if (idx < 0) {
		return -1;
	}
	while (idx < _numofnodes) {
		if (sqtype(_nodes[idx].key) != OT_NULL) {
			_HashNode &n = _nodes[idx];
			outkey = n.key;
			outval = getweakrefs ? static_cast<const SQObject &>(n.val) : _realval(n.val);
			// A position is a node index plus one, and it means the same node only until the next
			// Rehash.
			return idx + 1;
		}
		++idx;
	}
	return -1;
}

bool SQTable::Set(const SQObjectPtr &key, const SQObjectPtr &val)
{
	if (sqtype(key) == OT_NULL) {
		return false;
	}
	_HashNode *n = _Get(key, MainPos(key));
	if (n) {
		n->val = val;
		return true;
	}
	return false;
}

void SQTable::Remove(const SQObjectPtr &key)
{
	if (sqtype(key) == OT_NULL) {
		return;
	}
	_HashNode *n = _Get(key, MainPos(key));
	if (n) {
		// The next link is left in place, or the keys behind this node would be lost.
		n->val.Null();
		n->key.Null();
		_usednodes--;
		// This may replace the node array, so n must not be used afterwards.
		Rehash(false);
	}
}

void SQTable::_ClearNodes()
{
	for (SQInteger i = 0; i < _numofnodes; i++) {
		_nodes[i].key.Null();
		_nodes[i].val.Null();
	}
}

void SQTable::Finalize()
{
	_ClearNodes();
	SetDelegate(nullptr);
}

void SQTable::Clear()
{
	_ClearNodes();
	// The zero count makes the forced rehash halve any array above 4 nodes, and the fresh nodes
	// carry no old links.
	_usednodes = 0;
	Rehash(true);
}

void SQTable::Mark(SQCollectable **chain)
{
	if (_uiRef & MARK_FLAG) {
		return;
	}
	// Set before the contents are visited, so that a cycle back to this table ends at the test
	// above.
	_uiRef |= MARK_FLAG;
	if (_delegate) {
		SQSharedState::MarkCollectable(_delegate, chain);
	}
	for (SQInteger i = 0; i < _numofnodes; i++) {
		SQSharedState::MarkObject(_nodes[i].key, chain);
		SQSharedState::MarkObject(_nodes[i].val, chain);
	}
	RemoveFromChain(&_sharedstate->_gc_chain, this);
	AddToChain(chain, this);
}
