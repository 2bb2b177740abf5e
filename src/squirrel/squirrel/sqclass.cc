/*
 * Implements script classes and their instances. A class's members table maps each name to a
 * packed index that tells a field from a method and gives its place in _defaultvalues or _methods.
 * An instance holds only its field values and resolves names through its class. Since its storage
 * is sized from the class when it is created, CreateInstance first locks the class and its bases,
 * after which no fields can be added. Both types take part in collection through Mark and drop
 * their references in Finalize.
 */
#include "squirrel/squirrel/sqclass.h"

#include "squirrel/squirrel/sqclosure.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqtable.h"

SQClass *SQClass::Create(SQSharedState *ss, SQClass *base)
{
	return sq_new<SQClass>(ss, base);
}

// A derived class starts as a copy of its base with the same indices, so an inherited field 2 is
// field 2 here too. Later additions and overrides touch only the copies, and the base is
// unaffected.
SQClass::SQClass(SQSharedState *ss, SQClass *base) : SQCollectable(ss), _base(base)
{
	if (_base) {
		_constructoridx = _base->_constructoridx;
		_udsize = _base->_udsize;
		_defaultvalues.copy(base->_defaultvalues);
		_methods.copy(base->_methods);
		for (int i = 0; i < MT_LAST; i++) {
			_metamethods[i] = base->_metamethods[i];
		}
		// _base and _members are plain pointers counted by hand; Finalize gives these counts back.
		__ObjAddRef(_base);
	}
	_members = base && base->_members ? base->_members->Clone() : SQTable::Create(ss, 0);
	__ObjAddRef(_members);
}

SQClass::~SQClass()
{
	Finalize();
}

void SQClass::Release()
{
	// The hook runs while the class is still intact.
	if (_hook) {
		_hook(_typetag, 0);
	}
	sq_delete(this);
}

void SQClass::Finalize()
{
	_attributes.Null();
	for (SQUnsignedInteger i = 0; i < _defaultvalues.size(); i++) {
		_defaultvalues[i].Null();
	}
	_methods.resize(0);
	for (int i = 0; i < MT_LAST; i++) {
		_metamethods[i].Null();
	}
	__ObjRelease(_members);
	__ObjRelease(_base);
}

// Functions and static values go to _methods, shared by all instances; other values become fields.
// Returns false when the class is locked and the value would be a field, or when the chosen list
// is full.
bool SQClass::NewSlot(SQSharedState *ss, const SQObjectPtr &key, const SQObjectPtr &val, bool bstatic)
{
	const bool isfunction = sqtype(val) == OT_CLOSURE || sqtype(val) == OT_NATIVECLOSURE;
	const bool belongs_to_static_table = isfunction || bstatic;
	if (_locked && !belongs_to_static_table) {
		return false;
	}
	SQObjectPtr temp;
	const bool found = _members->Get(key, temp);
	// A name that is already a field stays one, even for a function or a static value: only its
	// default changes.
	if (found && _isfield(temp)) {
		_defaultvalues[SQUnsignedInteger(_member_idx(temp))].val = val;
		return true;
	}
	if (belongs_to_static_table) {
		SQInteger mmidx;
		// A metamethod is kept in _metamethods alone. It gets no entry in _members, so Get does
		// not find it by name.
		if (isfunction && (mmidx = ss->GetMetaMethodIdxByName(key)) != -1) {
			_metamethods[mmidx] = val;
			return true;
		}
		SQObjectPtr theval = val;
		if (_base && sqtype(val) == OT_CLOSURE) {
			// The closure is cloned before its _base is set, so the caller's closure is unchanged
			// and can serve in classes with different bases. The clone holds its own count on
			// _base.
			SQClosure *clone = _closure(val)->Clone();
			clone->_base = _base;
			__ObjAddRef(_base);
			theval = clone;
		}
		if (!found) {
			if (_methods.size() >= MEMBER_MAX_COUNT) {
				return false;
			}
			// Needed only for a new name. An inherited constructor already has its index, and
			// overriding it replaces the method at that same index.
			if (sq_isidentical(key, ss->_constructorname)) {
				_constructoridx = SQInteger(_methods.size());
			}
			SQClassMember m;
			m.val = theval;
			// The size before push_back is the index of the new entry: with three methods present,
			// the new one gets 3.
			_members->NewSlot(key, SQObjectPtr(_make_method_idx(_methods.size())));
			_methods.push_back(m);
		} else {
			_methods[SQUnsignedInteger(_member_idx(temp))].val = theval;
		}
		return true;
	}
	if (_defaultvalues.size() >= MEMBER_MAX_COUNT) {
		return false;
	}
	SQClassMember m;
	m.val = val;
	_members->NewSlot(key, SQObjectPtr(_make_field_idx(_defaultvalues.size())));
	_defaultvalues.push_back(m);
	return true;
}

bool SQClass::Get(const SQObjectPtr &key, SQObjectPtr &val)
{
	SQObjectPtr idx;
	// Finalize drops _members, so lookups on a finalized class fail here instead of using a null
	// table.
	if (!_members || !_members->Get(key, idx)) {
		return false;
	}
	if (_isfield(idx)) {
		val = _realval(_defaultvalues[SQUnsignedInteger(_member_idx(idx))].val);
	} else {
		val = _methods[SQUnsignedInteger(_member_idx(idx))].val;
	}
	return true;
}

bool SQClass::GetConstructor(SQObjectPtr &ctor)
{
	if (_constructoridx != -1) {
		ctor = _methods[SQUnsignedInteger(_constructoridx)].val;
		return true;
	}
	return false;
}

bool SQClass::SetAttributes(const SQObjectPtr &key, const SQObjectPtr &val)
{
	SQObjectPtr idx;
	if (!_members || !_members->Get(key, idx)) {
		return false;
	}
	if (_isfield(idx)) {
		_defaultvalues[SQUnsignedInteger(_member_idx(idx))].attrs = val;
	} else {
		_methods[SQUnsignedInteger(_member_idx(idx))].attrs = val;
	}
	return true;
}

bool SQClass::GetAttributes(const SQObjectPtr &key, SQObjectPtr &outval)
{
	SQObjectPtr idx;
	if (!_members || !_members->Get(key, idx)) {
		return false;
	}
	outval = _isfield(idx) ? _defaultvalues[SQUnsignedInteger(_member_idx(idx))].attrs
						   : _methods[SQUnsignedInteger(_member_idx(idx))].attrs;
	return true;
}

void SQClass::Lock()
{
	for (SQClass *c = this; c; c = c->_base) {
		c->_locked = true;
	}
}

SQInstance *SQClass::CreateInstance()
{
	// Locking fixes the number of fields before Create uses it to size the instance's block.
	if (!_locked) {
		Lock();
	}
	return SQInstance::Create(_sharedstate, this);
}

SQInteger SQClass::Next(const SQObjectPtr &refpos, SQObjectPtr &outkey, SQObjectPtr &outval)
{
	SQObjectPtr oval;
	// The table yields packed indices as values, so each is turned into the member's real value
	// below.
	const SQInteger idx = _members->Next(false, refpos, outkey, oval);
	if (idx != -1) {
		if (_ismethod(oval)) {
			outval = _methods[SQUnsignedInteger(_member_idx(oval))].val;
		} else {
			outval = _realval(_defaultvalues[SQUnsignedInteger(_member_idx(oval))].val);
		}
	}
	return idx;
}

void SQClass::Mark(SQCollectable **chain)
{
	if (_uiRef & MARK_FLAG) {
		return;
	}
	_uiRef |= MARK_FLAG;
	if (_members) {
		_members->Mark(chain);
	}
	if (_base) {
		SQSharedState::MarkCollectable(_base, chain);
	}
	SQSharedState::MarkObject(_attributes, chain);
	for (SQUnsignedInteger i = 0; i < _defaultvalues.size(); i++) {
		SQSharedState::MarkObject(_defaultvalues[i].val, chain);
		SQSharedState::MarkObject(_defaultvalues[i].attrs, chain);
	}
	for (SQUnsignedInteger i = 0; i < _methods.size(); i++) {
		SQSharedState::MarkObject(_methods[i].val, chain);
		SQSharedState::MarkObject(_methods[i].attrs, chain);
	}
	for (int i = 0; i < MT_LAST; i++) {
		SQSharedState::MarkObject(_metamethods[i], chain);
	}
	RemoveFromChain(&_sharedstate->_gc_chain, this);
	AddToChain(chain, this);
}

// One block holds the object, its values and its user data, in that order. Three fields and a
// udsize of 8 take the object, three values and 8 bytes; a class without fields still gets room
// for one value.
SQInteger SQInstance::AllocSize(SQInteger nvalues, SQInteger udsize)
{
	return SQInteger(sizeof(SQInstance)) + SQInteger(sizeof(SQObjectPtr)) * (nvalues > 0 ? nvalues : 1) + udsize;
}

SQInstance::SQInstance(SQSharedState *ss, SQClass *c, SQInteger memsize) : SQDelegable(ss), _memsize(memsize)
{
	_class = c;
	_nvalues = SQInteger(c->_defaultvalues.size());
	// The values lie right behind the object in raw memory, hence the placement new here and the
	// explicit destructor calls in ~SQInstance.
	_values = reinterpret_cast<SQObjectPtr *>(reinterpret_cast<char *>(this) + sizeof(SQInstance));
	for (SQInteger i = 0; i < _nvalues; i++) {
		// Only the reference is copied, so a table given as a default is shared by the instances
		// until the field is assigned anew.
		new (&_values[i]) SQObjectPtr(c->_defaultvalues[SQUnsignedInteger(i)].val);
	}
	Init(ss);
}

SQInstance::SQInstance(SQSharedState *ss, SQInstance *i, SQInteger memsize)
	: SQDelegable(ss), _memsize(memsize)
{
	_class = i->_class;
	_nvalues = i->_nvalues;
	_values = reinterpret_cast<SQObjectPtr *>(reinterpret_cast<char *>(this) + sizeof(SQInstance));
	for (SQInteger n = 0; n < _nvalues; n++) {
		new (&_values[n]) SQObjectPtr(i->_values[n]);
	}
	Init(ss);
}

void SQInstance::Init(SQSharedState *)
{
	_userpointer = nullptr;
	_hook = nullptr;
	__ObjAddRef(_class);
	// Not counted: the class keeps its members table alive.
	_delegate = _class->_members;
}

SQInstance *SQInstance::Create(SQSharedState *ss, SQClass *theclass)
{
	const SQInteger size = AllocSize(SQInteger(theclass->_defaultvalues.size()), theclass->_udsize);
	char *block = static_cast<char *>(sq_vm_malloc(SQUnsignedInteger(size)));
	SQInstance *newinst = new (block) SQInstance(ss, theclass, size);
	if (theclass->_udsize) {
		// User data takes the last _udsize bytes of the block.
		newinst->_userpointer = block + size - theclass->_udsize;
	}
	return newinst;
}

SQInstance *SQInstance::Clone(SQSharedState *ss)
{
	char *block = static_cast<char *>(sq_vm_malloc(SQUnsignedInteger(_memsize)));
	SQInstance *newinst = new (block) SQInstance(ss, this, _memsize);
	if (_class && _class->_udsize) {
		// The clone points to its own user data area. The source's bytes are not copied, and Init
		// has left the clone without a hook.
		newinst->_userpointer = block + _memsize - _class->_udsize;
	}
	return newinst;
}

SQInstance::~SQInstance()
{
	// A null _class means Finalize has already run. The values are still constructed objects, so
	// they are destroyed in either case.
	if (_class) {
		Finalize();
	}
	for (SQInteger i = 0; i < _nvalues; i++) {
		_values[i].~SQObjectPtr();
	}
}

void SQInstance::Release()
{
	// The extra count keeps the instance from being released again while the hook uses it. If the
	// hook stores a new reference, the count stays above zero and the instance lives on.
	_uiRef++;
	if (_hook) {
		_hook(_userpointer, 0);
	}
	_uiRef--;
	if (_uiRef > 0) {
		return;
	}
	// Read first, because the member is gone once the destructor has run and the block must be
	// freed with its allocated size.
	const SQInteger size = _memsize;
	this->~SQInstance();
	sq_vm_free(this, SQUnsignedInteger(size));
}

void SQInstance::Finalize()
{
	// Cleared without a release to match the uncounted assignment in Init, and before the class
	// that owns the table may go away.
	_delegate = nullptr;
	__ObjRelease(_class);
	for (SQInteger i = 0; i < _nvalues; i++) {
		_values[i].Null();
	}
}

bool SQInstance::Get(const SQObjectPtr &key, SQObjectPtr &val)
{
	SQObjectPtr idx;
	if (!_class || !_class->_members->Get(key, idx)) {
		return false;
	}
	if (_isfield(idx)) {
		// The index comes from the class, so it is checked against the number of values this
		// instance was created with.
		if (_member_idx(idx) >= _nvalues) {
			return false;
		}
		val = _realval(_values[_member_idx(idx)]);
	} else {
		val = _class->_methods[SQUnsignedInteger(_member_idx(idx))].val;
	}
	return true;
}

bool SQInstance::Set(const SQObjectPtr &key, const SQObjectPtr &val)
{
	SQObjectPtr idx;
	// Methods live in the class and cannot be replaced through an instance, so only fields are
	// accepted.
	if (_class && _class->_members->Get(key, idx) && _isfield(idx) && _member_idx(idx) < _nvalues) {
		_values[_member_idx(idx)] = val;
		return true;
	}
	return false;
}

bool SQInstance::GetMetaMethod(SQVM *, SQMetaMethod mm, SQObjectPtr &res)
{
	// No walk up the bases is needed, since a derived class copies its base's metamethods when it
	// is created.
	if (_class && sqtype(_class->_metamethods[mm]) != OT_NULL) {
		res = _class->_metamethods[mm];
		return true;
	}
	return false;
}

// True for the instance's own class as well as for each of its ancestors.
bool SQInstance::InstanceOf(SQClass *trg)
{
	for (SQClass *parent = _class; parent; parent = parent->_base) {
		if (parent == trg) {
			return true;
		}
	}
	return false;
}

void SQInstance::Mark(SQCollectable **chain)
{
	if (_uiRef & MARK_FLAG) {
		return;
	}
	_uiRef |= MARK_FLAG;
	if (_class) {
		SQSharedState::MarkCollectable(_class, chain);
	}
	for (SQInteger i = 0; i < _nvalues; i++) {
		SQSharedState::MarkObject(_values[i], chain);
	}
	// Reached objects move to the caller's chain, so what is left on _gc_chain after marking was
	// not reached.
	RemoveFromChain(&_sharedstate->_gc_chain, this);
	AddToChain(chain, this);
}
