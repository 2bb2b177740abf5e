// The native interface: slots of tables, classes, instances and arrays, and iteration.
#include "squirrel/squirrel/sqapi_aux.h"
#include "squirrel/squirrel/sqarray.h"
#include "squirrel/squirrel/sqclass.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqtable.h"

SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic)
{
	// Three operands are needed: the target at idx, then the key, then the value on top. With idx
	// -3 the target lies right under the pair, as in the base library's calls.
	sq_aux_paramscheck(v, 3);
	SQObjectPtr &self = stack_get(v, idx);
	if (sqtype(self) == OT_TABLE || sqtype(self) == OT_CLASS) {
		SQObjectPtr &key = v->GetUp(-2);
		if (sqtype(key) == OT_NULL) {
			return sq_throwerror(v, "null is not a valid key");
		}
		// Local copies hold their own references, so the call does not depend on the stack slots
		// that self and key refer to.
		SQObjectPtr s = self, k = key, val = v->GetUp(-1);
		v->NewSlot(s, k, val, bstatic != 0);
		v->Pop(2);
	}
	return SQ_OK;
}

// The key is on top of the stack. With pushval the removed value takes the key's place, so the
// height stays the same; otherwise the key is popped. Failures after the table check also pop the
// key.
SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval)
{
	sq_aux_paramscheck(v, 2);
	SQObjectPtr *self = nullptr;
	_GETSAFE_OBJ(v, idx, OT_TABLE, self);
	SQObjectPtr key = v->GetUp(-1);
	if (sqtype(key) == OT_NULL) {
		v->Pop();
		return sq_throwerror(v, "null is not a valid key");
	}
	SQObjectPtr res;
	SQObjectPtr s = *self;
	if (!v->DeleteSlot(s, key, res)) {
		v->Pop();
		return SQ_ERROR;
	}
	if (pushval) {
		v->GetUp(-1) = res;
	} else {
		v->Pop();
	}
	return SQ_OK;
}

// Goes through the VM's own Set, unlike sq_rawset, which writes straight to the container. Key and
// value are popped only when the store succeeds.
SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr self = stack_get(v, idx);
	SQObjectPtr key = v->GetUp(-2), val = v->GetUp(-1);
	if (v->Set(self, key, val, 666)) {
		v->Pop(2);
		return SQ_OK;
	}
	return SQ_ERROR;
}

SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr &self = stack_get(v, idx);
	SQObjectPtr &key = v->GetUp(-2);
	if (sqtype(key) == OT_NULL) {
		v->Pop(2);
		return sq_throwerror(v, "null key");
	}
	switch (sqtype(self)) {
	case OT_TABLE:
		_table(self)->NewSlot(key, v->GetUp(-1));
		v->Pop(2);
		return SQ_OK;
	case OT_CLASS:
		// Passing false makes a plain value a field that each new instance copies;
		// SQClass::NewSlot files functions with the methods regardless.
		_class(self)->NewSlot(sq_vm_ss(v), key, v->GetUp(-1), false);
		v->Pop(2);
		return SQ_OK;
	case OT_INSTANCE:
		// An instance gains no members here: Set accepts only names of existing fields, so a
		// method name or an unknown key ends in the index error.
		if (_instance(self)->Set(key, v->GetUp(-1))) {
			v->Pop(2);
			return SQ_OK;
		}
		break;
	case OT_ARRAY:
		// The array does not grow: with length 3, indices 0 to 2 are stored and 3 ends in the
		// index error.
		if (sq_isnumeric(key) && _array(self)->Set(tointeger(key), v->GetUp(-1))) {
			v->Pop(2);
			return SQ_OK;
		}
		break;
	default: v->Pop(2); return sq_throwerror(v, "rawset works only on array/table/class and instance");
	}
	v->Raise_IdxError(key);
	return SQ_ERROR;
}

// Expects key, value and attributes, with the attributes on top. Nothing is popped here, so the
// caller must remove all three.
static SQRESULT newmember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic, bool raw)
{
	SQObjectPtr &self = stack_get(v, idx);
	if (sqtype(self) != OT_CLASS) {
		return sq_throwerror(v, "new member only works with classes");
	}
	SQObjectPtr &key = v->GetUp(-3);
	if (sqtype(key) == OT_NULL) {
		return sq_throwerror(v, "null key");
	}
	SQObjectPtr s = self, k = key, val = v->GetUp(-2), attrs = v->GetUp(-1);
	if (!v->NewSlotA(s, k, val, attrs, bstatic != 0, raw)) {
		return SQ_ERROR;
	}
	return SQ_OK;
}

SQRESULT sq_newmember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic)
{
	return newmember(v, idx, bstatic, false);
}

SQRESULT sq_rawnewmember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic)
{
	return newmember(v, idx, bstatic, true);
}

// The value found replaces the key on top of the stack; on failure the key is popped.
SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr self = stack_get(v, idx);
	SQObjectPtr &obj = v->GetUp(-1);
	SQObjectPtr key = obj;
	SQObjectPtr res;
	if (v->Get(self, key, res, 0, 666)) {
		v->GetUp(-1) = res;
		return SQ_OK;
	}
	v->Pop();
	return SQ_ERROR;
}

SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr &self = stack_get(v, idx);
	SQObjectPtr &obj = v->GetUp(-1);
	SQObjectPtr res;
	switch (sqtype(self)) {
	case OT_TABLE:
		if (_table(self)->Get(obj, res)) {
			v->GetUp(-1) = res;
			return SQ_OK;
		}
		break;
	case OT_CLASS:
		if (_class(self)->Get(obj, res)) {
			v->GetUp(-1) = res;
			return SQ_OK;
		}
		break;
	case OT_INSTANCE:
		if (_instance(self)->Get(obj, res)) {
			v->GetUp(-1) = res;
			return SQ_OK;
		}
		break;
	case OT_ARRAY:
		if (sq_isnumeric(obj)) {
			if (_array(self)->Get(tointeger(obj), res)) {
				v->GetUp(-1) = res;
				return SQ_OK;
			}
		} else {
			v->Pop();
			return sq_throwerror(v, "invalid index type for an array");
		}
		break;
	default: v->Pop(); return sq_throwerror(v, "rawget works only on array/table/instance and class");
	}
	// obj refers to the stack slot that is about to be popped, so the error needs its own copy of
	// the key.
	SQObjectPtr key = obj;
	v->Pop();
	v->Raise_IdxError(key);
	return SQ_ERROR;
}

SQRESULT sq_rawdeleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval)
{
	sq_aux_paramscheck(v, 2);
	SQObjectPtr *self = nullptr;
	_GETSAFE_OBJ(v, idx, OT_TABLE, self);
	SQObjectPtr key = v->GetUp(-1);
	SQObjectPtr t;
	// The value is fetched before removal so that it can be handed back. A missing key is no
	// error: t stays null, and pushval then leaves null in the key's place.
	if (_table(*self)->Get(key, t)) {
		_table(*self)->Remove(key);
	}
	if (pushval != 0) {
		v->GetUp(-1) = t;
	} else {
		v->Pop();
	}
	return SQ_OK;
}

// Makes one iteration step. The position on top of the stack is overwritten with the next one,
// then key and value are pushed, so the caller must pop two entries before calling again.
SQRESULT sq_next(HSQUIRRELVM v, SQInteger idx)
{
	SQObjectPtr o = stack_get(v, idx);
	if (sqtype(o) == OT_GENERATOR) {
		return sq_throwerror(v, "cannot iterate a generator");
	}
	SQObjectPtr &refpos = stack_get(v, -1);
	SQObjectPtr realkey, val, pos = refpos;
	int faketojump;
	if (!v->FOREACH_OP(o, realkey, val, pos, 0, 666, faketojump)) {
		return SQ_ERROR;
	}
	// 666 was passed in as the exit jump, so getting it back means no element was left. Nothing is
	// pushed, and SQ_ERROR ends the caller's loop.
	if (faketojump != 666) {
		stack_get(v, -1) = pos;
		sq_aux_push(v, realkey);
		sq_aux_push(v, val);
		return SQ_OK;
	}
	return SQ_ERROR;
}
