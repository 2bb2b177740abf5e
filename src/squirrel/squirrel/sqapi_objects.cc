// The native interface: tables, arrays, user data, classes, instances, closures and slots.
#include <cstring>

#include "squirrel/squirrel/sqapi_aux.h"
#include "squirrel/squirrel/sqarray.h"
#include "squirrel/squirrel/sqclass.h"
#include "squirrel/squirrel/sqclosure.h"
#include "squirrel/squirrel/sqgenerator.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqstring.h"
#include "squirrel/squirrel/sqtable.h"
#include "squirrel/squirrel/squserdata.h"

// Larger arrays are refused as a script error instead of exhausting memory.
#define SQ_MAX_ARRAY_SIZE (SQInteger(1) << 28)

// Builds and edits script objects from native code: containers, user data, classes and their
// instances, delegates, weak references and closures. An operation usually names its target by a
// stack index and takes further operands, such as a key, a new value or an environment, from the
// top of the stack. The setters consume these on success, and after an error the caller has to
// know whether they are still there. Negative indexes are resolved before anything is popped, so
// they count the operands too. Member handles come from sq_getmemberhandle and replace the lookup
// by name in later reads and writes.
void sq_newtable(HSQUIRRELVM v)
{
	sq_aux_push(v, SQObjectPtr(SQTable::Create(sq_vm_ss(v), 0)));
}

void sq_newtableex(HSQUIRRELVM v, SQInteger initialcapacity)
{
	sq_aux_push(v, SQObjectPtr(SQTable::Create(sq_vm_ss(v), initialcapacity)));
}

void sq_newarray(HSQUIRRELVM v, SQInteger size)
{
	if (size < 0 || size > SQ_MAX_ARRAY_SIZE) {
		// A size below 0 or above 268435456 gives an empty array, since this function has no
		// result to report an error through; sq_arrayresize reports one for the same limits.
		size = 0;
	}
	sq_aux_push(v, SQObjectPtr(SQArray::Create(sq_vm_ss(v), size)));
}

void *sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size)
{
	SQUserData *ud = SQUserData::Create(sq_vm_ss(v), SQInteger(size + 8));
	sq_aux_push(v, SQObjectPtr(ud));
	// The memory belongs to the user data object, so the pointer is good only while a stack slot
	// or another holder refers to it.
	return ud->GetData();
}

SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase)
{
	SQClass *baseclass = nullptr;
	if (hasbase) {
		SQObjectPtr &base = stack_get(v, -1);
		if (sqtype(base) != OT_CLASS) {
			return sq_throwerror(v, "invalid base type");
		}
		baseclass = _class(base);
	}
	// The new class is created while the base is still on the stack; popping first could drop the
	// last reference to the class that baseclass points to.
	SQObjectPtr newclass(SQClass::Create(sq_vm_ss(v), baseclass));
	if (baseclass) {
		v->Pop();
	}
	sq_aux_push(v, newclass);
	return SQ_OK;
}

SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr *o = nullptr;
	_GETSAFE_OBJ(v, idx, OT_CLASS, o);
	sq_aux_push(v, SQObjectPtr(_class(*o)->CreateInstance()));
	return SQ_OK;
}

SQBool sq_instanceof(HSQUIRRELVM v)
{
	SQObjectPtr &inst = stack_get(v, -1);
	SQObjectPtr &cl = stack_get(v, -2);
	if (sqtype(inst) != OT_INSTANCE || sqtype(cl) != OT_CLASS) {
		return sq_throwerror(v, "invalid param type");
	}
	return _instance(inst)->InstanceOf(_class(cl)) ? SQTrue : SQFalse;
}

// Arrays.

SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx)
{
	// The array and the value must both be there. idx is resolved with the value still on top, so
	// an array right below it is -2.
	sq_aux_paramscheck(v, 2);
	SQObjectPtr *arr = nullptr;
	_GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
	_array(*arr)->Append(v->GetUp(-1));
	v->Pop();
	return SQ_OK;
}

SQRESULT sq_arraypop(HSQUIRRELVM v, SQInteger idx, SQBool pushval)
{
	sq_aux_paramscheck(v, 1);
	SQObjectPtr *arr = nullptr;
	_GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
	if (_array(*arr)->Size() > 0) {
		if (pushval != 0) {
			SQObjectPtr top = _array(*arr)->Top();
			sq_aux_push(v, top);
		}
		_array(*arr)->Pop();
		return SQ_OK;
	}
	return sq_throwerror(v, "empty array");
}

SQRESULT sq_arrayresize(HSQUIRRELVM v, SQInteger idx, SQInteger newsize)
{
	sq_aux_paramscheck(v, 1);
	SQObjectPtr *arr = nullptr;
	_GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
	if (newsize >= 0) {
		if (newsize > SQ_MAX_ARRAY_SIZE) {
			return sq_throwerror(v, "size too big");
		}
		// Only growth is put to CanAllocate: going from 10 to 25 elements asks for the room of 15,
		// while shrinking goes ahead without a check.
		const SQInteger growth = newsize - _array(*arr)->Size();
		if (growth > 0 && !v->CanAllocate(growth * SQInteger(sizeof(SQObjectPtr)))) {
			return SQ_ERROR;
		}
		_array(*arr)->Resize(newsize);
		return SQ_OK;
	}
	return sq_throwerror(v, "negative size");
}

SQRESULT sq_arrayreverse(HSQUIRRELVM v, SQInteger idx)
{
	sq_aux_paramscheck(v, 1);
	SQObjectPtr *o = nullptr;
	_GETSAFE_OBJ(v, idx, OT_ARRAY, o);
	SQArray *arr = _array(*o);
	const SQInteger size = arr->Size();
	// Half the length suffices: with 5 elements it swaps 0 with 4 and 1 with 3, and 2 stays. An
	// array of 0 or 1 elements is left alone.
	for (SQInteger i = 0; i < size / 2; i++) {
		SQObjectPtr t = arr->_values[SQUnsignedInteger(i)];
		arr->_values[SQUnsignedInteger(i)] = arr->_values[SQUnsignedInteger(size - 1 - i)];
		arr->_values[SQUnsignedInteger(size - 1 - i)] = t;
	}
	return SQ_OK;
}

SQRESULT sq_arrayremove(HSQUIRRELVM v, SQInteger idx, SQInteger itemidx)
{
	sq_aux_paramscheck(v, 1);
	SQObjectPtr *arr = nullptr;
	_GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
	return _array(*arr)->Remove(itemidx) ? SQ_OK : sq_throwerror(v, "index out of range");
}

SQRESULT sq_arrayinsert(HSQUIRRELVM v, SQInteger idx, SQInteger destpos)
{
	sq_aux_paramscheck(v, 1);
	SQObjectPtr *arr = nullptr;
	_GETSAFE_OBJ(v, idx, OT_ARRAY, arr);
	// The result is kept because the value is popped even when the position is out of range; after
	// a type error it is still on the stack.
	const SQRESULT ret = _array(*arr)->Insert(destpos, v->GetUp(-1)) ? SQ_OK : sq_throwerror(v, "index out of range");
	v->Pop();
	return ret;
}

SQRESULT sq_clear(HSQUIRRELVM v, SQInteger idx)
{
	SQObject &o = stack_get(v, idx);
	switch (sqtype(o)) {
	case OT_TABLE: _table(o)->Clear(); break;
	case OT_ARRAY: _array(o)->Resize(0); break;
	default: return sq_throwerror(v, "clear only works on table and array");
	}
	return SQ_OK;
}

// User data, tags and hooks.

SQRESULT sq_getuserdata(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer *typetag)
{
	SQObjectPtr *o = nullptr;
	_GETSAFE_OBJ(v, idx, OT_USERDATA, o);
	*p = _userdataval(*o);
	if (typetag) {
		*typetag = _userdata(*o)->_typetag;
	}
	return SQ_OK;
}

// An instance cannot be tagged by itself: its tag is the one on its class, which is where
// sq_gettypetag looks.
SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag)
{
	SQObjectPtr &o = stack_get(v, idx);
	switch (sqtype(o)) {
	case OT_USERDATA: _userdata(o)->_typetag = typetag; break;
	case OT_CLASS: _class(o)->_typetag = typetag; break;
	default: return sq_throwerror(v, "invalid object type");
	}
	return SQ_OK;
}

SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer *typetag)
{
	SQObjectPtr &o = stack_get(v, idx);
	if (sq_getobjtypetag(&o, typetag) < 0) {
		return sq_throwerror(v, "invalid object type");
	}
	return SQ_OK;
}

SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p)
{
	SQObjectPtr &o = stack_get(v, idx);
	if (sqtype(o) != OT_INSTANCE) {
		return sq_throwerror(v, "the object is not a class instance");
	}
	_instance(o)->_userpointer = p;
	return SQ_OK;
}

SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer typetag)
{
	SQObjectPtr &o = stack_get(v, idx);
	if (sqtype(o) != OT_INSTANCE) {
		return sq_throwerror(v, "the object is not a class instance");
	}
	*p = _instance(o)->_userpointer;
	if (typetag != nullptr) {
		// The search climbs from the instance's class to its bases, so an instance of a class
		// derived from the tagged one is accepted. *p is already written by then, so only the
		// result tells whether it may be used.
		for (SQClass *cl = _instance(o)->_class; cl; cl = cl->_base) {
			if (cl->_typetag == typetag) {
				return SQ_OK;
			}
		}
		return sq_throwerror(v, "invalid type tag");
	}
	return SQ_OK;
}

SQRESULT sq_setclassudsize(HSQUIRRELVM v, SQInteger idx, SQInteger udsize)
{
	SQObjectPtr &o = stack_get(v, idx);
	if (sqtype(o) != OT_CLASS) {
		return sq_throwerror(v, "the object is not a class");
	}
	// sq_getsize reads the size of existing instances from the class, so it must not change once
	// the class is locked.
	if (_class(o)->_locked) {
		return sq_throwerror(v, "the class is locked");
	}
	_class(o)->_udsize = udsize;
	return SQ_OK;
}

void sq_setreleasehook(HSQUIRRELVM v, SQInteger idx, SQRELEASEHOOK hook)
{
	if (sq_gettop(v) >= 1) {
		SQObjectPtr &ud = stack_get(v, idx);
		switch (sqtype(ud)) {
		case OT_USERDATA: _userdata(ud)->_hook = hook; break;
		case OT_INSTANCE: _instance(ud)->_hook = hook; break;
		case OT_CLASS: _class(ud)->_hook = hook; break;
		default: break;
		}
	}
}

SQRELEASEHOOK sq_getreleasehook(HSQUIRRELVM v, SQInteger idx)
{
	if (sq_gettop(v) >= 1) {
		SQObjectPtr &ud = stack_get(v, idx);
		switch (sqtype(ud)) {
		case OT_USERDATA: return _userdata(ud)->_hook;
		case OT_INSTANCE: return _instance(ud)->_hook;
		case OT_CLASS: return _class(ud)->_hook;
		default: break;
		}
	}
	return nullptr;
}

// Classes and instances.

SQRESULT sq_getclass(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr *o = nullptr;
	_GETSAFE_OBJ(v, idx, OT_INSTANCE, o);
	sq_aux_push(v, SQObjectPtr(_instance(*o)->_class));
	return SQ_OK;
}

SQRESULT sq_getbase(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr *o = nullptr;
	_GETSAFE_OBJ(v, idx, OT_CLASS, o);
	if (_class(*o)->_base) {
		sq_aux_push(v, SQObjectPtr(_class(*o)->_base));
	} else {
		sq_pushnull(v);
	}
	return SQ_OK;
}

SQRESULT sq_setattributes(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr *o = nullptr;
	_GETSAFE_OBJ(v, idx, OT_CLASS, o);
	SQObjectPtr &key = stack_get(v, -2);
	SQObjectPtr &val = stack_get(v, -1);
	SQObjectPtr attrs;
	// A null key stands for the class itself. The old attributes take the place of key and value,
	// leaving the stack one lower.
	if (sqtype(key) == OT_NULL) {
		attrs = _class(*o)->_attributes;
		_class(*o)->_attributes = val;
		v->Pop(2);
		sq_aux_push(v, attrs);
		return SQ_OK;
	}
	// Reading the old attributes doubles as the test that the member exists; an unknown key
	// changes nothing and leaves both operands on the stack.
	if (_class(*o)->GetAttributes(key, attrs)) {
		_class(*o)->SetAttributes(key, val);
		v->Pop(2);
		sq_aux_push(v, attrs);
		return SQ_OK;
	}
	return sq_throwerror(v, "wrong index");
}

SQRESULT sq_getattributes(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr *o = nullptr;
	_GETSAFE_OBJ(v, idx, OT_CLASS, o);
	SQObjectPtr &key = stack_get(v, -1);
	SQObjectPtr attrs;
	if (sqtype(key) == OT_NULL) {
		attrs = _class(*o)->_attributes;
		v->Pop();
		sq_aux_push(v, attrs);
		return SQ_OK;
	}
	if (_class(*o)->GetAttributes(key, attrs)) {
		v->Pop();
		sq_aux_push(v, attrs);
		return SQ_OK;
	}
	return sq_throwerror(v, "wrong index");
}

// Resolves a member name once so that later accesses need no lookup. The handle is just a flag and
// an index, which get_handle_ref uses as given, so it must go with the class it came from or that
// class's instances.
SQRESULT sq_getmemberhandle(HSQUIRRELVM v, SQInteger idx, HSQMEMBERHANDLE *handle)
{
	SQObjectPtr *o = nullptr;
	_GETSAFE_OBJ(v, idx, OT_CLASS, o);
	SQObjectPtr &key = stack_get(v, -1);
	SQTable *m = _class(*o)->_members;
	SQObjectPtr val;
	if (m->Get(key, val)) {
		// Fields have a place in each instance; anything else, methods included, sits in the
		// class's _methods and is marked static.
		handle->_static = _isfield(val) ? SQFalse : SQTrue;
		handle->_index = _member_idx(val);
		v->Pop();
		return SQ_OK;
	}
	return sq_throwerror(v, "wrong index");
}

// Finds the slot a handle stands for and returns a pointer into the object, to be used before the
// object is changed. A static member leads to the class even when self is an instance.
static SQRESULT get_handle_ref(HSQUIRRELVM v, SQObjectPtr &self, const HSQMEMBERHANDLE *handle, SQObjectPtr *&val)
{
	switch (sqtype(self)) {
	case OT_INSTANCE: {
		SQInstance *i = _instance(self);
		if (handle->_static) {
			val = &i->_class->_methods[SQUnsignedInteger(handle->_index)].val;
		} else {
			val = &i->_values[handle->_index];
		}
		break;
	}
	case OT_CLASS: {
		SQClass *c = _class(self);
		if (handle->_static) {
			val = &c->_methods[SQUnsignedInteger(handle->_index)].val;
		} else {
			// A class has no instance values, so a field handle reaches the default that it holds;
			// writing through it changes that default.
			val = &c->_defaultvalues[SQUnsignedInteger(handle->_index)].val;
		}
		break;
	}
	default: return sq_throwerror(v, "wrong sqtype(expected class or instance)");
	}
	return SQ_OK;
}

SQRESULT sq_getbyhandle(HSQUIRRELVM v, SQInteger idx, const HSQMEMBERHANDLE *handle)
{
	SQObjectPtr &self = stack_get(v, idx);
	SQObjectPtr *val = nullptr;
	if (SQ_FAILED(get_handle_ref(v, self, handle, val))) {
		return SQ_ERROR;
	}
	SQObjectPtr out = _realval(*val);
	sq_aux_push(v, out);
	return SQ_OK;
}

SQRESULT sq_setbyhandle(HSQUIRRELVM v, SQInteger idx, const HSQMEMBERHANDLE *handle)
{
	SQObjectPtr &self = stack_get(v, idx);
	SQObjectPtr &newval = stack_get(v, -1);
	SQObjectPtr *val = nullptr;
	if (SQ_FAILED(get_handle_ref(v, self, handle, val))) {
		return SQ_ERROR;
	}
	*val = newval;
	// The write goes straight to the slot, with no metamethod involved. The value is popped on
	// success only.
	v->Pop();
	return SQ_OK;
}

// Weak references and delegates.

void sq_weakref(HSQUIRRELVM v, SQInteger idx)
{
	SQObject &o = stack_get(v, idx);
	// Only counted objects can be referred to weakly; integers, booleans and the like are pushed
	// as they are.
	if (ISREFCOUNTED(sqtype(o))) {
		SQObject w;
		w._type = OT_WEAKREF;
		w._unVal.raw = 0;
		w._unVal.pRefCounted = _refcounted(o)->GetWeakRef(sqtype(o));
		sq_aux_push(v, SQObjectPtr(w));
		return;
	}
	sq_aux_push(v, SQObjectPtr(o));
}

SQRESULT sq_getweakrefval(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr &o = stack_get(v, idx);
	if (sqtype(o) != OT_WEAKREF) {
		return sq_throwerror(v, "the object must be a weakref");
	}
	// Once the target has been destroyed, _obj is null and null is pushed.
	sq_aux_push(v, SQObjectPtr(_weakref(o)->_obj));
	return SQ_OK;
}

SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr &self = stack_get(v, idx);
	SQObjectPtr &mt = v->GetUp(-1);
	const SQObjectType type = sqtype(self);
	switch (type) {
	case OT_TABLE:
	case OT_USERDATA:
		if (sqtype(mt) == OT_TABLE) {
			// The check for a cycle walks the new delegate's chain: each table past the first costs an operation,
			// as a lookup through the chain does.
			SQInteger walked = 0;
			const bool set = _delegable(self)->SetDelegate(_table(mt), &walked);
			// With 5 tables walked, 4 operations are charged; 0 or 1 costs nothing. The charge is
			// taken before the result is looked at, so a refused delegate is paid for too.
			if (walked > 1) {
				v->_ops_remaining -= walked - 1;
			}
			if (!set) {
				return sq_throwerror(v, "delegate cycle");
			}
			v->Pop();
		} else if (sqtype(mt) == OT_NULL) {
			_delegable(self)->SetDelegate(nullptr);
			v->Pop();
		} else {
			return sq_aux_invalidtype(v, type);
		}
		break;
	default: return sq_aux_invalidtype(v, type);
	}
	return SQ_OK;
}

SQRESULT sq_getdelegate(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr &self = stack_get(v, idx);
	switch (sqtype(self)) {
	case OT_TABLE:
	case OT_USERDATA:
		if (!_delegable(self)->_delegate) {
			sq_pushnull(v);
		} else {
			sq_aux_push(v, SQObjectPtr(_delegable(self)->_delegate));
		}
		break;
	default: return sq_throwerror(v, "wrong type");
	}
	return SQ_OK;
}

SQRESULT sq_getdefaultdelegate(HSQUIRRELVM v, SQObjectType t)
{
	SQSharedState *ss = sq_vm_ss(v);
	switch (t) {
	case OT_TABLE: sq_aux_push(v, ss->_table_default_delegate); break;
	case OT_ARRAY: sq_aux_push(v, ss->_array_default_delegate); break;
	case OT_STRING: sq_aux_push(v, ss->_string_default_delegate); break;
	case OT_INTEGER:
	case OT_FLOAT: sq_aux_push(v, ss->_number_default_delegate); break;
	case OT_GENERATOR: sq_aux_push(v, ss->_generator_default_delegate); break;
	case OT_CLOSURE:
	case OT_NATIVECLOSURE: sq_aux_push(v, ss->_closure_default_delegate); break;
	case OT_THREAD: sq_aux_push(v, ss->_thread_default_delegate); break;
	case OT_CLASS: sq_aux_push(v, ss->_class_default_delegate); break;
	case OT_INSTANCE: sq_aux_push(v, ss->_instance_default_delegate); break;
	case OT_WEAKREF: sq_aux_push(v, ss->_weakref_default_delegate); break;
	default: return sq_throwerror(v, "the type doesn't have a default delegate");
	}
	return SQ_OK;
}

// Native closures and closure inspection.

void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars)
{
	SQNativeClosure *nc = SQNativeClosure::Create(sq_vm_ss(v), func, SQInteger(nfreevars));
	// hold keeps the closure alive until it is pushed, since nothing else refers to it while the
	// free variables are popped.
	SQObjectPtr hold(nc);
	nc->_nparamscheck = 0;
	// The value on top becomes free variable 0: after pushing A, B and C, the order is C, B, A.
	for (SQUnsignedInteger i = 0; i < nfreevars; i++) {
		nc->_outervalues[i] = v->Top();
		v->Pop();
	}
	sq_aux_push(v, hold);
}

SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar *typemask)
{
	SQObject o = stack_get(v, -1);
	if (!sq_isnativeclosure(o)) {
		return sq_throwerror(v, "native closure expected");
	}
	SQNativeClosure *nc = _nativeclosure(o);
	nc->_nparamscheck = nparamscheck;
	if (typemask) {
		SQIntVec res;
		if (!CompileTypemask(res, typemask)) {
			return sq_throwerror(v, "invalid typemask");
		}
		nc->_typecheck.copy(res);
	} else {
		nc->_typecheck.resize(0);
	}
	// This value asks for the count to be taken from the mask: a mask with 3 entries makes it 3,
	// and without a mask it becomes 0.
	if (nparamscheck == -99999) {
		nc->_nparamscheck = SQInteger(nc->_typecheck.size());
	}
	return SQ_OK;
}

SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar *name)
{
	SQObject o = stack_get(v, idx);
	if (sq_isnativeclosure(o)) {
		_nativeclosure(o)->_name = SQString::Create(sq_vm_ss(v), name);
		return SQ_OK;
	}
	return sq_throwerror(v, "the object is not a nativeclosure");
}

SQRESULT sq_getclosureinfo(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger *nparams, SQUnsignedInteger *nfreevars)
{
	SQObject o = stack_get(v, idx);
	if (sqtype(o) == OT_CLOSURE) {
		SQFunctionProto *proto = _closure(o)->_function;
		*nparams = SQUnsignedInteger(proto->_nparameters);
		*nfreevars = SQUnsignedInteger(proto->_noutervalues);
		return SQ_OK;
	}
	if (sqtype(o) == OT_NATIVECLOSURE) {
		*nparams = SQUnsignedInteger(_nativeclosure(o)->_nparamscheck);
		*nfreevars = SQUnsignedInteger(_nativeclosure(o)->_noutervalues);
		return SQ_OK;
	}
	return sq_throwerror(v, "the object is not a closure");
}

SQRESULT sq_getclosurename(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr o = stack_get(v, idx);
	if (sqtype(o) == OT_NATIVECLOSURE) {
		sq_aux_push(v, _nativeclosure(o)->_name);
		return SQ_OK;
	}
	if (sqtype(o) == OT_CLOSURE) {
		sq_aux_push(v, _closure(o)->_function->_name);
		return SQ_OK;
	}
	return sq_throwerror(v, "the target is not a closure");
}

const SQChar *sq_getfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval)
{
	SQObjectPtr &self = stack_get(v, idx);
	switch (sqtype(self)) {
	case OT_CLOSURE: {
		SQClosure *clo = _closure(self);
		SQFunctionProto *fp = clo->_function;
		if (SQUnsignedInteger(fp->_noutervalues) > nval) {
			// The variable is read through its pointer, as it may still live in a running
			// function's stack slot; it is copied because the push can move that stack.
			SQObjectPtr val = *(_outer(clo->_outervalues[nval])->_valptr);
			sq_aux_push(v, val);
			return _stringval(fp->_outervalues[nval]._name);
		}
		break;
	}
	case OT_NATIVECLOSURE: {
		SQNativeClosure *clo = _nativeclosure(self);
		if (SQUnsignedInteger(clo->_noutervalues) > nval) {
			SQObjectPtr val = clo->_outervalues[nval];
			sq_aux_push(v, val);
			// Native closures store no names for their free variables, so a fixed one tells
			// success from nullptr, where nothing was pushed.
			return "@NATIVE";
		}
		break;
	}
	default: break;
	}
	return nullptr;
}

SQRESULT sq_setfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval)
{
	SQObjectPtr &self = stack_get(v, idx);
	switch (sqtype(self)) {
	case OT_CLOSURE: {
		SQFunctionProto *fp = _closure(self)->_function;
		// The write goes through the shared variable, so other closures that captured it see the
		// new value; a native closure, below, holds its own copy.
		if (SQUnsignedInteger(fp->_noutervalues) > nval) {
			*(_outer(_closure(self)->_outervalues[nval])->_valptr) = stack_get(v, -1);
		} else {
			return sq_throwerror(v, "invalid free var index");
		}
		break;
	}
	case OT_NATIVECLOSURE:
		if (SQUnsignedInteger(_nativeclosure(self)->_noutervalues) > nval) {
			_nativeclosure(self)->_outervalues[nval] = stack_get(v, -1);
		} else {
			return sq_throwerror(v, "invalid free var index");
		}
		break;
	default: return sq_aux_invalidtype(v, sqtype(self));
	}
	v->Pop();
	return SQ_OK;
}

SQRESULT sq_bindenv(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr &o = stack_get(v, idx);
	if (!sq_isnativeclosure(o) && !sq_isclosure(o)) {
		return sq_throwerror(v, "the target is not a closure");
	}
	SQObjectPtr &env = stack_get(v, -1);
	if (!sq_istable(env) && !sq_isarray(env) && !sq_isclass(env) && !sq_isinstance(env)) {
		return sq_throwerror(v, "invalid environment");
	}
	// The environment is held weakly: binding does not keep it alive. The types allowed above are
	// all reference counted, which GetWeakRef needs.
	SQWeakRef *w = _refcounted(env)->GetWeakRef(sqtype(env));
	SQObjectPtr ret;
	if (sq_isclosure(o)) {
		// The original closure is left as it was; the clone takes the new environment and replaces
		// env on the stack.
		SQClosure *c = _closure(o)->Clone();
		ret = c;
		// _env is a plain pointer counted by hand: the clone's old reference is given back before
		// the new one is stored and added.
		__ObjRelease(c->_env);
		c->_env = w;
		__ObjAddRef(c->_env);
		if (_closure(o)->_base) {
			c->_base = _closure(o)->_base;
			__ObjAddRef(c->_base);
		}
	} else {
		SQNativeClosure *c = _nativeclosure(o)->Clone();
		ret = c;
		__ObjRelease(c->_env);
		c->_env = w;
		__ObjAddRef(c->_env);
	}
	v->Pop();
	sq_aux_push(v, ret);
	return SQ_OK;
}

SQRESULT sq_setclosureroot(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr &c = stack_get(v, idx);
	SQObject o = stack_get(v, -1);
	if (!sq_isclosure(c)) {
		return sq_throwerror(v, "closure expected");
	}
	if (sq_istable(o)) {
		// Unlike sq_bindenv, this changes the closure itself, so each holder of it gets the new
		// root, which is held weakly.
		SQClosure *cl = _closure(c);
		__ObjRelease(cl->_root);
		cl->_root = _refcounted(o)->GetWeakRef(OT_TABLE);
		__ObjAddRef(cl->_root);
		v->Pop();
		return SQ_OK;
	}
	return sq_throwerror(v, "invalid type");
}

SQRESULT sq_getclosureroot(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr &c = stack_get(v, idx);
	if (!sq_isclosure(c)) {
		return sq_throwerror(v, "closure expected");
	}
	SQWeakRef *root = _closure(c)->_root;
	// A closure may have no root, and a root table that has been destroyed also comes out as null.
	sq_aux_push(v, root ? SQObjectPtr(root->_obj) : SQObjectPtr());
	return SQ_OK;
}

// Global tables.

void sq_pushroottable(HSQUIRRELVM v)
{
	sq_aux_push(v, v->_roottable);
}

void sq_pushregistrytable(HSQUIRRELVM v)
{
	sq_aux_push(v, sq_vm_ss(v)->_registry);
}

void sq_pushconsttable(HSQUIRRELVM v)
{
	sq_aux_push(v, sq_vm_ss(v)->_consts);
}

SQRESULT sq_setroottable(HSQUIRRELVM v)
{
	SQObject o = stack_get(v, -1);
	// Null is allowed for the root table, which is set for this machine alone; closures that
	// sq_compile makes after that get no root.
	if (sq_istable(o) || sq_isnull(o)) {
		v->_roottable = o;
		v->Pop();
		return SQ_OK;
	}
	return sq_throwerror(v, "invalid type");
}

SQRESULT sq_setconsttable(HSQUIRRELVM v)
{
	SQObject o = stack_get(v, -1);
	if (sq_istable(o)) {
		// The constant table sits in the shared state, so the change reaches each machine that
		// shares it.
		sq_vm_ss(v)->_consts = o;
		v->Pop();
		return SQ_OK;
	}
	return sq_throwerror(v, "invalid type, expected table");
}
