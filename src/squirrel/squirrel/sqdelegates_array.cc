// The default delegate of arrays.
#include "squirrel/squirrel/sqapi_aux.h"
#include "squirrel/squirrel/sqarray.h"
#include "squirrel/squirrel/sqdelegates.h"
#include "squirrel/squirrel/sqdelegates_aux.h"
#include "squirrel/squirrel/sqstate.h"

namespace {

// Larger arrays are refused as a script error instead of exhausting memory.
const SQInteger max_array_size = SQInteger(1) << 28;

SQArray *this_array(HSQUIRRELVM v)
{
	return _array(stack_get(v, 1));
}

} // namespace

SQInteger array_append(HSQUIRRELVM v)
{
	return SQ_SUCCEEDED(sq_arrayappend(v, -2)) ? 0 : SQ_ERROR;
}

SQInteger array_extend(HSQUIRRELVM v)
{
	this_array(v)->Extend(_array(stack_get(v, 2)));
	return 0;
}

SQInteger array_pop(HSQUIRRELVM v)
{
	return SQ_SUCCEEDED(sq_arraypop(v, 1, SQTrue)) ? 1 : SQ_ERROR;
}

SQInteger array_top(HSQUIRRELVM v)
{
	SQArray *a = this_array(v);
	if (a->Size() > 0) {
		sq_aux_push(v, a->Top());
		return 1;
	}
	return sq_throwerror(v, "top() on a empty array");
}

SQInteger array_insert(HSQUIRRELVM v)
{
	SQObjectPtr &idx = stack_get(v, 2);
	SQObjectPtr &val = stack_get(v, 3);
	if (!this_array(v)->Insert(tointeger(idx), val)) {
		return sq_throwerror(v, "index out of range");
	}
	return 0;
}

SQInteger array_remove(HSQUIRRELVM v)
{
	SQObjectPtr &idx = stack_get(v, 2);
	if (!sq_isnumeric(idx)) {
		return sq_throwerror(v, "wrong type");
	}
	SQArray *a = this_array(v);
	SQObjectPtr val;
	if (a->Get(tointeger(idx), val)) {
		a->Remove(tointeger(idx));
		sq_aux_push(v, val);
		return 1;
	}
	return sq_throwerror(v, "idx out of range");
}

SQInteger array_resize(HSQUIRRELVM v)
{
	SQObjectPtr &nsize = stack_get(v, 2);
	if (!sq_isnumeric(nsize)) {
		return sq_throwerror(v, "size must be a number");
	}
	const SQInteger sz = tointeger(nsize);
	if (sz < 0) {
		return sq_throwerror(v, "negative size");
	}
	if (sz > max_array_size) {
		return sq_throwerror(v, "size too big");
	}
	SQObjectPtr fill;
	if (sq_gettop(v) > 2) {
		fill = stack_get(v, 3);
	}
	this_array(v)->Resize(sz, fill);
	return 0;
}

SQInteger array_reverse(HSQUIRRELVM v)
{
	return SQ_SUCCEEDED(sq_arrayreverse(v, -1)) ? 0 : SQ_ERROR;
}

SQInteger array_slice(HSQUIRRELVM v)
{
	SQInteger sidx, eidx;
	SQObjectPtr o;
	sq_get_slice_params(v, sidx, eidx, o);
	SQArray *a = _array(o);
	if (SQ_FAILED(sq_check_slice(v, sidx, eidx, a->Size()))) {
		return SQ_ERROR;
	}
	SQArray *arr = SQArray::Create(sq_vm_ss(v), eidx - sidx);
	SQObjectPtr res(arr);
	SQObjectPtr t;
	for (SQInteger i = sidx, count = 0; i < eidx; i++, count++) {
		a->Get(i, t);
		arr->Set(count, t);
	}
	sq_aux_push(v, res);
	return 1;
}

namespace {

enum callback_kind { CB_MAP, CB_APPLY, CB_FILTER };

// Calls f with this = the array and the given arguments; the result, or false with the error set.
bool call_with(HSQUIRRELVM v, const SQObjectPtr &f, const SQObjectPtr &self, const SQObjectPtr *args,
	SQInteger nargs, SQObjectPtr &result)
{
	sq_aux_push(v, f);
	sq_aux_push(v, self);
	for (SQInteger i = 0; i < nargs; i++) {
		sq_aux_push(v, args[i]);
	}
	if (SQ_FAILED(sq_call(v, nargs + 1, SQTrue, SQFalse))) {
		sq_pop(v, 1);
		return false;
	}
	result = stack_get(v, -1);
	sq_pop(v, 2);
	return true;
}

SQInteger array_callback(HSQUIRRELVM v, callback_kind kind)
{
	SQObjectPtr self = stack_get(v, 1);
	SQObjectPtr f = stack_get(v, 2);
	SQArray *a = _array(self);
	const SQInteger n = a->Size();
	SQObjectPtr target;
	if (kind == CB_MAP) {
		target = SQObjectPtr(SQArray::Create(sq_vm_ss(v), n));
	} else if (kind == CB_FILTER) {
		target = SQObjectPtr(SQArray::Create(sq_vm_ss(v), 0));
	} else {
		target = self;
	}
	SQObjectPtr args[2];
	SQObjectPtr &elem = kind == CB_FILTER ? args[1] : args[0];
	for (SQInteger i = 0; i < n; i++) {
		if (i < a->Size()) {
			a->Get(i, elem);
		}
		SQObjectPtr res;
		if (kind == CB_FILTER) {
			args[0] = SQObjectPtr(i);
		}
		if (!call_with(v, f, self, args, kind == CB_FILTER ? 2 : 1, res)) {
			return SQ_ERROR;
		}
		if (kind == CB_FILTER) {
			if (!SQ_IsFalse(res)) {
				_array(target)->Append(elem);
			}
		} else if (i < _array(target)->Size()) {
			_array(target)->Set(i, res);
		}
	}
	if (kind == CB_APPLY) {
		return 0;
	}
	sq_aux_push(v, target);
	return 1;
}

} // namespace

SQInteger array_map(HSQUIRRELVM v)
{
	return array_callback(v, CB_MAP);
}

SQInteger array_apply(HSQUIRRELVM v)
{
	return array_callback(v, CB_APPLY);
}

SQInteger array_filter(HSQUIRRELVM v)
{
	return array_callback(v, CB_FILTER);
}

SQInteger array_reduce(HSQUIRRELVM v)
{
	SQObjectPtr self = stack_get(v, 1);
	SQObjectPtr f = stack_get(v, 2);
	SQArray *a = _array(self);
	const SQInteger n = a->Size();
	if (n == 0) {
		return 0;
	}
	SQObjectPtr args[2];
	a->Get(0, args[0]);
	for (SQInteger i = 1; i < n; i++) {
		if (i < a->Size()) {
			a->Get(i, args[1]);
		}
		SQObjectPtr res;
		if (!call_with(v, f, self, args, 2, res)) {
			return SQ_ERROR;
		}
		args[0] = res;
	}
	sq_aux_push(v, args[0]);
	return 1;
}

SQInteger array_find(HSQUIRRELVM v)
{
	SQArray *a = this_array(v);
	SQObjectPtr &val = stack_get(v, 2);
	SQObjectPtr temp;
	for (SQInteger n = 0; n < a->Size(); n++) {
		bool res = false;
		a->Get(n, temp);
		if (v->IsEqual(temp, val, res) && res) {
			sq_pushinteger(v, n);
			return 1;
		}
	}
	sq_pushnull(v);
	return 1;
}

namespace {

// Heap sort in place; every compare may run script code that changes the array, so each access
// checks the array's current length.
struct array_sorter_t {
	HSQUIRRELVM v;
	SQArray *arr;
	SQObjectPtr func; // null: the machine's own comparison

	bool element(SQInteger i, SQObjectPtr &out)
	{
		if (i < 0 || i >= arr->Size()) {
			v->Raise_Error("the array was resized while it was sorted");
			return false;
		}
		out = arr->_values[SQUnsignedInteger(i)];
		return true;
	}

	// A script function called straight on the machine's stack, as sq_call would call it.
	bool call_closure(SQInteger i, SQInteger j, SQInteger &ret)
	{
		const SQInteger base = v->_top;
		SQObjectPtr *slots = v->_stack._vals + base;
		if (!element(i, slots[2]) || !element(j, slots[3])) {
			slots[2].Null();
			return false;
		}
		slots[0] = func;
		slots[1] = v->_roottable;
		v->_top = base + 4;
		SQObjectPtr res;
		const bool ok = v->Execute(func, 3, base + 1, res, SQFalse, SQVM::EXEC_CALL, false);
		while (v->_top > base) {
			v->Pop();
		}
		if (!ok) {
			if (sqtype(v->_lasterror) != OT_STRING) {
				v->Raise_Error("compare func failed");
			}
			return false;
		}
		if (sqtype(res) == OT_INTEGER) {
			ret = _integer(res);
		} else if (sq_isnumeric(res)) {
			ret = tointeger(res);
		} else if (sq_isbool(res)) {
			ret = _integer(res) ? 1 : 0;
		} else {
			v->Raise_Error("numeric value expected as return value of the compare function");
			return false;
		}
		return true;
	}

	bool compare(SQInteger i, SQInteger j, SQInteger &ret)
	{
		if (sqtype(func) == OT_CLOSURE && !v->_suspended && v->_top + 4 <= SQInteger(v->_stack.size())) {
			return call_closure(i, j, ret);
		}
		SQObjectPtr a, b;
		if (!element(i, a) || !element(j, b)) {
			return false;
		}
		if (sqtype(func) == OT_NULL) {
			return v->ObjCmp(a, b, ret);
		}
		const SQInteger top = sq_gettop(v);
		sq_aux_push(v, func);
		sq_pushroottable(v);
		sq_aux_push(v, a);
		sq_aux_push(v, b);
		if (SQ_FAILED(sq_call(v, 3, SQTrue, SQFalse))) {
			if (sqtype(v->_lasterror) != OT_STRING) {
				v->Raise_Error("compare func failed");
			}
			sq_settop(v, top);
			return false;
		}
		if (SQ_FAILED(sq_getinteger(v, -1, &ret))) {
			v->Raise_Error("numeric value expected as return value of the compare function");
			sq_settop(v, top);
			return false;
		}
		sq_settop(v, top);
		return true;
	}

	bool swap(SQInteger i, SQInteger j)
	{
		if (i >= arr->Size() || j >= arr->Size()) {
			v->Raise_Error("the array was resized while it was sorted");
			return false;
		}
		SQObjectPtr t = arr->_values[SQUnsignedInteger(i)];
		arr->_values[SQUnsignedInteger(i)] = arr->_values[SQUnsignedInteger(j)];
		arr->_values[SQUnsignedInteger(j)] = t;
		return true;
	}

	bool sift_down(SQInteger root, SQInteger bottom)
	{
		while (root * 2 <= bottom) {
			SQInteger maxchild;
			if (root * 2 == bottom) {
				maxchild = root * 2;
			} else {
				SQInteger r;
				if (!compare(root * 2, root * 2 + 1, r)) {
					return false;
				}
				maxchild = r > 0 ? root * 2 : root * 2 + 1;
			}
			SQInteger r;
			if (!compare(root, maxchild, r)) {
				return false;
			}
			if (r >= 0) {
				return true;
			}
			if (root == maxchild) {
				v->Raise_Error("inconsistent compare function");
				return false;
			}
			if (!swap(root, maxchild)) {
				return false;
			}
			root = maxchild;
		}
		return true;
	}

	bool sort()
	{
		const SQInteger n = arr->Size();
		for (SQInteger i = n / 2; i >= 0; i--) {
			if (!sift_down(i, n - 1)) {
				return false;
			}
		}
		for (SQInteger i = n - 1; i >= 1; i--) {
			if (!swap(0, i) || !sift_down(0, i - 1)) {
				return false;
			}
		}
		return true;
	}
};

} // namespace

SQInteger array_sort(HSQUIRRELVM v)
{
	SQObjectPtr o = stack_get(v, 1);
	if (_array(o)->Size() > 1) {
		array_sorter_t s{v, _array(o), SQObjectPtr()};
		if (sq_gettop(v) == 2) {
			s.func = stack_get(v, 2);
		}
		if (!s.sort()) {
			return SQ_ERROR;
		}
	}
	return 0;
}
