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
	// The array sits just below the value to append, so the call relies on that value being the
	// top of the stack. The returned count tells the machine whether a result is on top: 0 for
	// none, 1 for one, SQ_ERROR after a failure.
	return SQ_SUCCEEDED(sq_arrayappend(v, -2)) ? 0 : SQ_ERROR;
}

SQInteger array_extend(HSQUIRRELVM v)
{
	sq_pay_elements(v, _array(stack_get(v, 2))->Size());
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
	// Charged after the insertion, so the count covers the new element and those shifted behind
	// it: inserting at index 2 of 5 elements leaves 6 and charges for 4.
	sq_pay_elements(v, this_array(v)->Size() - tointeger(idx));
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
	// Get() both checks the index and takes a copy, which keeps the element alive once Remove()
	// has dropped it from the array.
	if (a->Get(tointeger(idx), val)) {
		sq_pay_elements(v, a->Size() - tointeger(idx));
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
	// Only growth needs memory, so the allowance is asked for the added slots alone, and before
	// anything is changed.
	if (sz > this_array(v)->Size() && !v->CanAllocate((sz - this_array(v)->Size()) * SQInteger(sizeof(SQObjectPtr)))) {
		return SQ_ERROR;
	}
	SQObjectPtr fill;
	if (sq_gettop(v) > 2) {
		fill = stack_get(v, 3);
	}
	// The cost is the number of slots added or dropped: going from 1000 to 3000 elements charges
	// 2000, which is 7 operations.
	sq_pay_elements(v, sz > this_array(v)->Size() ? sz - this_array(v)->Size() : this_array(v)->Size() - sz);
	this_array(v)->Resize(sz, fill);
	return 0;
}

SQInteger array_reverse(HSQUIRRELVM v)
{
	sq_pay_elements(v, this_array(v)->Size());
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
	sq_pay_elements(v, eidx - sidx);
	SQArray *arr = SQArray::Create(sq_vm_ss(v), eidx - sidx);
	SQObjectPtr res(arr);
	SQObjectPtr t;
	// The end is exclusive: slice(1, 3) copies elements 1 and 2 into places 0 and 1 of the new
	// array.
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
	// The count includes "this". The call takes "this" and the arguments off the stack but leaves
	// the function, so a failure pops one value and a success pops two, the result and the
	// function. Each turn of a loop thus leaves the stack as it found it.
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
	// The length is fixed before the first call, so elements that f appends are not visited.
	const SQInteger n = a->Size();
	SQObjectPtr target;
	if (kind == CB_MAP) {
		target = SQObjectPtr(SQArray::Create(sq_vm_ss(v), n));
	} else if (kind == CB_FILTER) {
		target = SQObjectPtr(SQArray::Create(sq_vm_ss(v), 0));
	} else {
		target = self;
	}
	// On the stack, so that a collection inside f does not take the new array for garbage.
	sq_aux_push(v, target);
	SQObjectPtr args[2];
	// A filter function is called with the index and the value, the other two kinds with the value
	// alone, so the element's place among the arguments depends on the kind.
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
	// An empty array has no first element to start from, and the script receives null.
	if (n == 0) {
		return 0;
	}
	SQObjectPtr args[2];
	a->Get(0, args[0]);
	// The accumulator also sits on the stack, where a collection inside f sees it.
	sq_aux_push(v, args[0]);
	// An absolute position, which stays right while call_with() pushes and pops above it.
	const SQInteger acc = sq_gettop(v);
	// The first element is the starting accumulator: summing [1, 2, 3] goes through 1, 3 and 6.
	// With a single element f is not called and that element is the result.
	for (SQInteger i = 1; i < n; i++) {
		if (i < a->Size()) {
			a->Get(i, args[1]);
		}
		SQObjectPtr res;
		if (!call_with(v, f, self, args, 2, res)) {
			return SQ_ERROR;
		}
		args[0] = res;
		stack_get(v, acc) = res;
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
		// IsEqual() reports in two ways: its return value says whether the comparison worked, res
		// whether the values are equal. A match needs both.
		if (v->IsEqual(temp, val, res) && res) {
			// Only the elements passed over are charged: a match at index 600 costs 2 operations.
			sq_pay_elements(v, n);
			sq_pushinteger(v, n);
			return 1;
		}
	}
	sq_pay_elements(v, a->Size());
	sq_pushnull(v);
	return 1;
}
