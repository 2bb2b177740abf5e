/*
 * Holds what the engine's counted objects share: release at count 0, weak references, the
 * collector's chain and delegates. Whoever drops the last count calls sq_release_object, which
 * runs the object's Release, and its destructors then clear its weak reference, drop its delegate
 * and unlink it from the chain. The chain links and the weak reference's pointer to its target add
 * no count, so these destructors are what keeps them from dangling.
 */
#include "squirrel/squirrel/sqobject.h"

#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqtable.h"

namespace {

// Objects whose count reached 0 while SQ_RELEASE_DEPTH releases were already under way. The engine
// runs on one thread at a time; each thread keeps its own list all the same.
thread_local int release_depth = 0;
thread_local sqvector<SQRefCounted *> *pending_releases = nullptr;

// Has static storage because sq_resolve_weakref returns a reference to it.
const SQObject null_object = {OT_NULL, {nullptr}};

} // namespace

void sq_release_object(SQRefCounted *p)
{
	// Releasing one object may release those it holds, so a long linked structure would nest one
	// call per element. Past the limit objects are queued, and the outermost call frees them.
	if (release_depth >= SQ_RELEASE_DEPTH) {
		if (!pending_releases) {
			pending_releases = sq_new<sqvector<SQRefCounted *>>();
		}
		pending_releases->push_back(p);
		return;
	}
	release_depth++;
	p->Release();
	release_depth--;
	if (release_depth == 0 && pending_releases) {
		// Each waiting release may queue further ones; the list is drained before returning.
		while (!pending_releases->empty()) {
			SQRefCounted *q = pending_releases->back();
			// Popped before Release, which may push more objects. Depth is 1 meanwhile, so nested
			// calls do not start draining themselves.
			pending_releases->pop_back();
			release_depth++;
			q->Release();
			release_depth--;
		}
		sq_delete(pending_releases);
		pending_releases = nullptr;
	}
}

SQRefCounted::~SQRefCounted()
{
	if (_weakref) {
		_weakref->_obj._type = OT_NULL;
		_weakref->_obj._unVal.raw = 0;
	}
}

// An object has at most one weak reference, shared by all who ask. It is returned without a count
// added; the holder has to take one.
SQWeakRef *SQRefCounted::GetWeakRef(SQObjectType type)
{
	if (!_weakref) {
		_weakref = sq_new<SQWeakRef>();
		_weakref->_obj._type = type;
		_weakref->_obj._unVal.raw = 0;
		_weakref->_obj._unVal.pRefCounted = this;
	}
	return _weakref;
}

void SQWeakRef::Release()
{
	// If the target is still alive it must forget this reference; if it died, its destructor has
	// already set the type to null.
	if (ISREFCOUNTED(_obj._type)) {
		_obj._unVal.pRefCounted->_weakref = nullptr;
	}
	sq_delete(this);
}

const SQObject &sq_resolve_weakref(const SQObject &o)
{
	if (sqtype(o) != OT_WEAKREF) {
		return o;
	}
	const SQObject &target = _weakref(o)->_obj;
	return ISREFCOUNTED(sqtype(target)) ? target : null_object;
}

SQCollectable::SQCollectable(SQSharedState *ss) : _sharedstate(ss)
{
	AddToChain(&ss->_gc_chain, this);
}

SQCollectable::~SQCollectable()
{
	// A marked object has been moved to the collector's own list, so it is not taken off
	// _gc_chain.
	if (!(_uiRef & MARK_FLAG)) {
		RemoveFromChain(&_sharedstate->_gc_chain, this);
	}
}

void SQCollectable::AddToChain(SQCollectable **chain, SQCollectable *c)
{
	c->_prev = nullptr;
	c->_next = *chain;
	if (*chain) {
		(*chain)->_prev = c;
	}
	*chain = c;
}

// The chain passed must be the one c is on, as its head is rewritten when c comes first.
void SQCollectable::RemoveFromChain(SQCollectable **chain, SQCollectable *c)
{
	if (c->_prev) {
		c->_prev->_next = c->_next;
	} else {
		*chain = c->_next;
	}
	if (c->_next) {
		c->_next->_prev = c->_prev;
	}
	c->_next = nullptr;
	c->_prev = nullptr;
}

SQDelegable::~SQDelegable()
{
	SetDelegate(nullptr);
}

bool SQDelegable::SetDelegate(SQTable *mt, SQInteger *walked)
{
	// Past its first table a chain holds only delegates: an object that is no delegate closes a cycle only with
	// itself. (Dropping the delegate, also from the destructor, asks nothing.)
	SQInteger n = 0;
	// With mt null, GetType and the cast are never reached, which matters when the destructor
	// calls. As an example of the walk, if A delegates to B and B to C, giving C the delegate A
	// visits A, B and C and fails with walked at 3.
	const bool is_delegate = mt && GetType() == OT_TABLE && static_cast<SQTable *>(this)->_delegated_by > 0;
	for (SQTable *t = mt; t; t = is_delegate ? t->_delegate : nullptr) {
		n++;
		if (t == this) {
			if (walked) {
				*walked = n;
			}
			return false;
		}
	}
	if (walked) {
		*walked = n;
	}
	if (mt) {
		// Counted before the old delegate is let go, so setting the same table again cannot free
		// it.
		mt->_uiRef++;
		mt->_delegated_by++;
	}
	SQTable *old = _delegate;
	_delegate = mt;
	if (old) {
		old->_delegated_by--;
	}
	if (old && --old->_uiRef == 0) {
		sq_release_object(old);
	}
	return true;
}

bool SQDelegable::GetMetaMethod(SQVM *, SQMetaMethod mm, SQObjectPtr &res)
{
	if (!_delegate) {
		return false;
	}
	// Only the delegate is asked, under the name stored for mm; the object's own slots are not
	// searched.
	return _delegate->Get((*_sharedstate->_metamethods)[mm], res);
}

const SQChar *IdType2Name(SQObjectType type)
{
	switch (_RAW_TYPE(type)) {
	case _RT_NULL: return "null";
	case _RT_INTEGER: return "integer";
	case _RT_FLOAT: return "float";
	case _RT_BOOL: return "bool";
	case _RT_STRING: return "string";
	case _RT_TABLE: return "table";
	case _RT_ARRAY: return "array";
	case _RT_GENERATOR: return "generator";
	case _RT_CLOSURE:
	case _RT_NATIVECLOSURE:
	case _RT_FUNCPROTO: return "function";
	case _RT_USERDATA:
	case _RT_USERPOINTER: return "userdata";
	case _RT_THREAD: return "thread";
	case _RT_CLASS: return "class";
	case _RT_INSTANCE: return "instance";
	case _RT_WEAKREF: return "weakref";
	case _RT_OUTER: return "outer";
	// An unknown type gives null, which callers have to expect.
	default: return nullptr;
	}
}

const SQChar *GetTypeName(const SQObject &obj)
{
	return IdType2Name(sqtype(obj));
}
