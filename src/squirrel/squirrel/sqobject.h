// Script values, the owning handle SQObjectPtr and the base layers of every engine object.
#pragma once

#include <cassert>

#include "squirrel/squirrel/squtils.h"

// Metamethod indexes: positions in the shared state's metamethod name list.
enum SQMetaMethod {
	MT_ADD = 0,
	MT_SUB = 1,
	MT_MUL = 2,
	MT_DIV = 3,
	MT_UNM = 4,
	MT_MODULO = 5,
	MT_SET = 6,
	MT_GET = 7,
	MT_TYPEOF = 8,
	MT_NEXTI = 9,
	MT_CMP = 10,
	MT_CALL = 11,
	MT_CLONED = 12,
	MT_NEWSLOT = 13,
	MT_DELSLOT = 14,
	MT_TOSTRING = 15,
	MT_NEWMEMBER = 16,
	MT_INHERITED = 17,
	MT_LAST = 18
};

#define MM_ADD "_add"
#define MM_SUB "_sub"
#define MM_MUL "_mul"
#define MM_DIV "_div"
#define MM_UNM "_unm"
#define MM_MODULO "_modulo"
#define MM_SET "_set"
#define MM_GET "_get"
#define MM_TYPEOF "_typeof"
#define MM_NEXTI "_nexti"
#define MM_CMP "_cmp"
#define MM_CALL "_call"
#define MM_CLONED "_cloned"
#define MM_NEWSLOT "_newslot"
#define MM_DELSLOT "_delslot"
#define MM_TOSTRING "_tostring"
#define MM_NEWMEMBER "_newmember"
#define MM_INHERITED "_inherited"

// Bit 31 of the reference count: the object sits in the collector's temporary chain.
#define MARK_FLAG 0x80000000ULL

// Counts at or below this are still released on the spot; deeper releases wait in a list, so that
// dropping a long chain of objects does not recurse without bound.
#define SQ_RELEASE_DEPTH 64

struct SQRefCounted {
	SQRefCounted() = default;
	SQRefCounted(const SQRefCounted &) = delete;
	SQRefCounted &operator=(const SQRefCounted &) = delete;
	// Clears the target of the weak reference, if any.
	virtual ~SQRefCounted();
	// Destroys the object and frees its memory; called when the count reached 0.
	virtual void Release() = 0;
	// The object's weak reference, made on first use; it holds no reference to the object.
	SQWeakRef *GetWeakRef(SQObjectType type);

	SQUnsignedInteger _uiRef = 0;
	SQWeakRef *_weakref = nullptr;
};

// Runs Release now, or after the releases already under way when they are too deep.
void sq_release_object(SQRefCounted *p);

inline void __AddRef(SQObjectType type, const SQObjectValue &unval)
{
	if (ISREFCOUNTED(type)) {
		unval.pRefCounted->_uiRef++;
	}
}

inline void __Release(SQObjectType type, const SQObjectValue &unval)
{
	if (ISREFCOUNTED(type) && --unval.pRefCounted->_uiRef == 0) {
		sq_release_object(unval.pRefCounted);
	}
}

// Counts an object held by a raw pointer up or down.
template <class T> inline void __ObjAddRef(T *p)
{
	p->_uiRef++;
}
template <class T> inline void __ObjRelease(T *&p)
{
	if (p) {
		T *q = p;
		p = nullptr;
		if (--q->_uiRef == 0) {
			sq_release_object(q);
		}
	}
}

#define sqtype(obj) ((obj)._type)
#define raw_type(obj) _RAW_TYPE((obj)._type)
#define is_delegable(t) (sqtype(t) & SQOBJECT_DELEGABLE)
#define sq_isnumeric(o) (sqtype(o) & SQOBJECT_NUMERIC)

#define _integer(obj) ((obj)._unVal.nInteger)
#define _float(obj) ((obj)._unVal.fFloat)
#define _userpointer(obj) ((obj)._unVal.pUserPointer)
#define _rawval(obj) ((obj)._unVal.raw)
#define _refcounted(obj) ((obj)._unVal.pRefCounted)
#define _string(obj) (static_cast<SQString *>((obj)._unVal.pRefCounted))
#define _table(obj) (static_cast<SQTable *>((obj)._unVal.pRefCounted))
#define _array(obj) (static_cast<SQArray *>((obj)._unVal.pRefCounted))
#define _closure(obj) (static_cast<SQClosure *>((obj)._unVal.pRefCounted))
#define _generator(obj) (static_cast<SQGenerator *>((obj)._unVal.pRefCounted))
#define _nativeclosure(obj) (static_cast<SQNativeClosure *>((obj)._unVal.pRefCounted))
#define _userdata(obj) (static_cast<SQUserData *>((obj)._unVal.pRefCounted))
#define _thread(obj) (static_cast<SQVM *>((obj)._unVal.pRefCounted))
#define _funcproto(obj) (static_cast<SQFunctionProto *>((obj)._unVal.pRefCounted))
#define _class(obj) (static_cast<SQClass *>((obj)._unVal.pRefCounted))
#define _instance(obj) (static_cast<SQInstance *>((obj)._unVal.pRefCounted))
#define _delegable(obj) (static_cast<SQDelegable *>((obj)._unVal.pRefCounted))
#define _weakref(obj) (static_cast<SQWeakRef *>((obj)._unVal.pRefCounted))
#define _outer(obj) (static_cast<SQOuter *>((obj)._unVal.pRefCounted))
#define _stringval(obj) (_string(obj)->_val)
#define _userdataval(obj) (_userdata(obj)->GetData())
#define tofloat(num) ((sqtype(num) == OT_INTEGER) ? (SQFloat)_integer(num) : _float(num))
// Truncation toward zero; NaN, infinities and floats outside the integer range give the smallest integer, as the
// processor's own conversion does, but without leaving that to undefined behaviour.
constexpr SQInteger sq_float_to_integer(SQFloat f)
{
	const double d = double(f);
	if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) {
		return SQInteger(-9223372036854775807LL - 1);
	}
	return SQInteger(d);
}
#define tointeger(num) ((sqtype(num) == OT_FLOAT) ? sq_float_to_integer(_float(num)) : _integer(num))

// The type tag of each object class, for handles made from an object address.
template <class T> struct sq_object_tag;
#define SQ_OBJECT_TAG(CLASS, TAG) \
	template <> struct sq_object_tag<CLASS> { \
		static constexpr SQObjectType value = TAG; \
	};
SQ_OBJECT_TAG(SQTable, OT_TABLE)
SQ_OBJECT_TAG(SQClass, OT_CLASS)
SQ_OBJECT_TAG(SQInstance, OT_INSTANCE)
SQ_OBJECT_TAG(SQArray, OT_ARRAY)
SQ_OBJECT_TAG(SQClosure, OT_CLOSURE)
SQ_OBJECT_TAG(SQNativeClosure, OT_NATIVECLOSURE)
SQ_OBJECT_TAG(SQOuter, OT_OUTER)
SQ_OBJECT_TAG(SQGenerator, OT_GENERATOR)
SQ_OBJECT_TAG(SQUserData, OT_USERDATA)
SQ_OBJECT_TAG(SQWeakRef, OT_WEAKREF)
SQ_OBJECT_TAG(SQVM, OT_THREAD)
SQ_OBJECT_TAG(SQFunctionProto, OT_FUNCPROTO)
SQ_OBJECT_TAG(SQString, OT_STRING)
#undef SQ_OBJECT_TAG

// A value that owns one reference to its object.
struct SQObjectPtr : public SQObject {
	SQObjectPtr()
	{
		_type = OT_NULL;
		_unVal.raw = 0;
	}
	SQObjectPtr(const SQObjectPtr &o)
	{
		_type = o._type;
		_unVal = o._unVal;
		__AddRef(_type, _unVal);
	}
	SQObjectPtr(const SQObject &o)
	{
		_type = o._type;
		_unVal = o._unVal;
		__AddRef(_type, _unVal);
	}
	template <class T, SQObjectType TAG = sq_object_tag<T>::value> SQObjectPtr(T *x)
	{
		assert(x);
		_type = TAG;
		_unVal.raw = 0;
		_unVal.pRefCounted = x;
		x->_uiRef++;
	}
	SQObjectPtr(SQInteger i)
	{
		_type = OT_INTEGER;
		_unVal.nInteger = i;
	}
	SQObjectPtr(int i) : SQObjectPtr(SQInteger(i)) {}
	SQObjectPtr(SQFloat f)
	{
		_type = OT_FLOAT;
		_unVal.raw = 0;
		_unVal.fFloat = f;
	}
	SQObjectPtr(bool b)
	{
		_type = OT_BOOL;
		_unVal.nInteger = b ? 1 : 0;
	}
	SQObjectPtr(SQUserPointer p)
	{
		_type = OT_USERPOINTER;
		_unVal.raw = 0;
		_unVal.pUserPointer = p;
	}
	~SQObjectPtr() { __Release(_type, _unVal); }

	// The new value is counted up before the old one is dropped, so self-assignment is safe.
	SQObjectPtr &operator=(const SQObjectPtr &o) { return assign(o._type, o._unVal); }
	SQObjectPtr &operator=(const SQObject &o) { return assign(o._type, o._unVal); }
	template <class T, SQObjectType TAG = sq_object_tag<T>::value> SQObjectPtr &operator=(T *x)
	{
		assert(x);
		SQObjectValue v;
		v.raw = 0;
		v.pRefCounted = x;
		return assign(TAG, v);
	}
	SQObjectPtr &operator=(SQInteger i)
	{
		SQObjectValue v;
		v.nInteger = i;
		return assign(OT_INTEGER, v);
	}
	SQObjectPtr &operator=(int i) { return operator=(SQInteger(i)); }
	SQObjectPtr &operator=(SQFloat f)
	{
		SQObjectValue v;
		v.raw = 0;
		v.fFloat = f;
		return assign(OT_FLOAT, v);
	}
	SQObjectPtr &operator=(bool b)
	{
		SQObjectValue v;
		v.nInteger = b ? 1 : 0;
		return assign(OT_BOOL, v);
	}
	SQObjectPtr &operator=(SQUserPointer p)
	{
		SQObjectValue v;
		v.raw = 0;
		v.pUserPointer = p;
		return assign(OT_USERPOINTER, v);
	}
	// Becomes null first, then drops the old object.
	void Null()
	{
		SQObjectType type = _type;
		SQObjectValue unval = _unVal;
		_type = OT_NULL;
		_unVal.raw = 0;
		__Release(type, unval);
	}

private:
	SQObjectPtr &assign(SQObjectType type, SQObjectValue unval)
	{
		SQObjectType oldtype = _type;
		SQObjectValue oldval = _unVal;
		_type = type;
		_unVal = unval;
		__AddRef(_type, _unVal);
		__Release(oldtype, oldval);
		return *this;
	}
};

// A value's truth: a float is false at 0.0 of either sign (NaN is true); anything else when its
// payload is zero.
inline bool SQ_IsFalse(const SQObject &o)
{
	if (sqtype(o) == OT_FLOAT) {
		return _float(o) == SQFloat(0.0);
	}
	return _rawval(o) == 0;
}

// Same tag and same payload word: the identity tables and the reference table use.
inline bool sq_isidentical(const SQObject &a, const SQObject &b)
{
	return sqtype(a) == sqtype(b) && _rawval(a) == _rawval(b);
}

// A weak reference's target (null once it died) for a weak reference, the value itself otherwise.
const SQObject &sq_resolve_weakref(const SQObject &o);

struct SQWeakRef : public SQRefCounted {
	void Release() override;
	SQObject _obj;
};

#define _realval(o) sq_resolve_weakref(o)

// Every object that can take part in a reference cycle; on its state's _gc_chain while it lives.
struct SQCollectable : public SQRefCounted {
	explicit SQCollectable(SQSharedState *ss);
	// Leaves _gc_chain, unless marked: then it sits in the collector's temporary chain.
	~SQCollectable() override;
	virtual SQObjectType GetType() = 0;
	// Marks the object and its children for the collector.
	virtual void Mark(SQCollectable **chain) = 0;
	// Drops the object's references to other values.
	virtual void Finalize() = 0;
	static void AddToChain(SQCollectable **chain, SQCollectable *c);
	static void RemoveFromChain(SQCollectable **chain, SQCollectable *c);
	void UnMark() { _uiRef &= ~MARK_FLAG; }

	SQCollectable *_next = nullptr;
	SQCollectable *_prev = nullptr;
	SQSharedState *_sharedstate = nullptr;
};

struct SQDelegable : public SQCollectable {
	explicit SQDelegable(SQSharedState *ss) : SQCollectable(ss) {}
	// Drops the delegate.
	~SQDelegable() override;
	// False, changing nothing, when the delegate chain of the table leads back to this object; walked counts the
	// tables of the chain that were checked.
	bool SetDelegate(SQTable *m, SQInteger *walked = nullptr);
	// Looks the metamethod up in the delegate alone (its own delegate is not consulted).
	virtual bool GetMetaMethod(SQVM *v, SQMetaMethod mm, SQObjectPtr &res);
	SQTable *_delegate = nullptr;
};

// The type name of a tag by its raw type; null for a raw type without a name.
const SQChar *IdType2Name(SQObjectType type);
const SQChar *GetTypeName(const SQObject &obj);

typedef sqvector<SQObjectPtr> SQObjectPtrVec;
typedef sqvector<SQInteger> SQIntVec;
