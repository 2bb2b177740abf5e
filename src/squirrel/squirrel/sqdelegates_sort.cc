// The array delegate's sort.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <ranges>
#include <span>

#include "squirrel/squirrel/sqapi_aux.h"
#include "squirrel/squirrel/sqarray.h"
#include "squirrel/squirrel/sqdelegates.h"
#include "squirrel/squirrel/sqdelegates_aux.h"
#include "squirrel/squirrel/sqstate.h"
#include "squirrel/squirrel/sqstring.h"

namespace {

// The kinds of array whose sorted order without a compare function is one and the same whatever
// the algorithm: the machine's comparison is a total order on them, and elements it finds equal
// cannot be told apart (same integer, same float bits, same interned string).
enum class uniform_t { none, integers, floats, strings };

uniform_t uniform_kind(const SQArray *arr)
{
	const SQObjectPtr *vals = arr->_values._vals;
	const SQInteger n = arr->Size();
	const SQObjectType t = sqtype(vals[0]);
	for (SQInteger i = 0; i < n; i++) {
		const SQObjectPtr &o = vals[i];
		if (sqtype(o) != t) {
			return uniform_t::none;
		}
		if (t == OT_FLOAT) {
			// NaN compares inconsistently, and -0.0 equals 0.0 while it prints apart.
			if (std::isnan(_float(o)) || (_float(o) == 0 && std::signbit(_float(o)))) {
				return uniform_t::none;
			}
		} else if (t == OT_STRING) {
			// The comparison stops at a zero byte: strings equal up to it would be told apart.
			if (std::memchr(_stringval(o), 0, size_t(_string(o)->_len))) {
				return uniform_t::none;
			}
		}
	}
	switch (t) {
	case OT_INTEGER: return uniform_t::integers;
	case OT_FLOAT: return uniform_t::floats;
	case OT_STRING: return uniform_t::strings;
	default: return uniform_t::none;
	}
}

// Sorts the values in place, leaving the types (all the same) and the reference counts alone: the
// elements are only permuted.
template <typename Less> void sort_values(SQArray *arr, Less less)
{
	auto values = std::views::transform(std::span(arr->_values._vals, size_t(arr->Size())),
		[](SQObjectPtr &o) -> SQObjectValue & { return o._unVal; });
	std::ranges::sort(values, less);
}

bool sort_uniform(HSQUIRRELVM v, SQArray *arr)
{
	switch (uniform_kind(arr)) {
	case uniform_t::integers:
		sort_values(arr, [](const SQObjectValue &a, const SQObjectValue &b) { return a.nInteger < b.nInteger; });
		return true;
	case uniform_t::floats:
		sort_values(arr, [](const SQObjectValue &a, const SQObjectValue &b) { return a.fFloat < b.fFloat; });
		return true;
	case uniform_t::strings:
		// Every comparison may walk its texts whole: n log n comparisons of texts of the average length.
		{
			SQInteger bytes = 0;
			for (SQInteger i = 0; i < arr->Size(); i++) {
				bytes += _string(arr->_values[SQUnsignedInteger(i)])->_len;
			}
			sq_pay_bytes(v, bytes * SQInteger(std::bit_width(SQUnsignedInteger(arr->Size()))));
		}
		sort_values(arr, [](const SQObjectValue &a, const SQObjectValue &b) {
			return a.pRefCounted != b.pRefCounted &&
				std::strcmp(static_cast<SQString *>(a.pRefCounted)->_val, static_cast<SQString *>(b.pRefCounted)->_val) < 0;
		});
		return true;
	case uniform_t::none: break;
	}
	return false;
}

const char resized_error[] = "the array was resized while it was sorted";

// Heap sort in place; every compare may run script code that changes the array, so each access
// checks the array's current length.
class heap_sorter_t {
public:
	// func null: the machine's own comparison.
	heap_sorter_t(HSQUIRRELVM vm, SQArray *array, const SQObjectPtr &compare_func) : v(vm), arr(array), func(compare_func)
	{
		// A script function is called straight on the machine's stack, as sq_call would call it:
		// the function and "this" stay in their slots for every call, the arguments change.
		if (sqtype(func) == OT_CLOSURE && !v->_suspended && v->_top + 4 <= SQInteger(v->_stack.size())) {
			base = v->_top;
			SQObjectPtr *slots = v->_stack._vals + base;
			slots[0] = func;
			slots[1] = v->_roottable;
			v->_top = base + 4;
		}
	}

	~heap_sorter_t()
	{
		if (base >= 0) {
			while (v->_top > base) {
				v->Pop();
			}
		}
	}

	heap_sorter_t(const heap_sorter_t &) = delete;
	heap_sorter_t &operator=(const heap_sorter_t &) = delete;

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

private:
	HSQUIRRELVM v;
	SQArray *arr;
	SQObjectPtr func;
	SQInteger base = -1; // the slots of the direct call, -1 without
	SQObjectPtr res;     // the last direct call's result

	// The element as the array's read gives it: a weak reference as its target.
	bool element(SQInteger i, SQObjectPtr &out)
	{
		if (i < 0 || i >= arr->Size()) {
			v->Raise_Error(resized_error);
			return false;
		}
		out = _realval(arr->_values[SQUnsignedInteger(i)]);
		return true;
	}

	// The next level's elements, which are read after the compare calls of this one.
	void prefetch_below(SQInteger root) const
	{
		const SQInteger first = root * 4;
		if (first + 3 < arr->Size()) {
			__builtin_prefetch(&arr->_values._vals[first]);
			__builtin_prefetch(&arr->_values._vals[first + 3]);
		}
	}

	bool result_of_call(bool ok, const SQObjectPtr &result, SQInteger &ret)
	{
		if (!ok) {
			if (sqtype(v->_lasterror) != OT_STRING) {
				v->Raise_Error("compare func failed");
			}
			return false;
		}
		if (sqtype(result) == OT_INTEGER) [[likely]] {
			ret = _integer(result);
			return true;
		}
		switch (sqtype(result)) {
		case OT_FLOAT: ret = tointeger(result); return true;
		case OT_BOOL: ret = _integer(result) ? 1 : 0; return true;
		default: v->Raise_Error("numeric value expected as return value of the compare function"); return false;
		}
	}

	// Stores the element as the array's read gives it: a weak reference as its target.
	static void load(SQObjectPtr &slot, const SQObjectPtr &stored)
	{
		// Weak references are counted objects too.
		if (!ISREFCOUNTED(sqtype(stored)) && !ISREFCOUNTED(sqtype(slot))) {
			slot._type = stored._type;
			slot._unVal = stored._unVal;
		} else {
			slot = _realval(stored);
		}
	}

	__attribute__((always_inline)) bool call_direct(SQInteger i, SQInteger j, SQInteger &ret)
	{
		if (i >= arr->Size() || j >= arr->Size()) {
			v->Raise_Error(resized_error);
			return false;
		}
		// The stack may have moved during the last call.
		SQObjectPtr *slots = v->_stack._vals + base;
		load(slots[2], arr->_values._vals[i]);
		load(slots[3], arr->_values._vals[j]);
		// The function may have used its "this" slot.
		if (sqtype(slots[1]) != sqtype(v->_roottable) || _rawval(slots[1]) != _rawval(v->_roottable)) {
			slots[1] = v->_roottable;
		}
		const bool ok = v->Execute(func, 3, base + 1, res, SQFalse, SQVM::EXEC_CALL, false);
		return result_of_call(ok, res, ret);
	}

	__attribute__((noinline)) bool call_general(SQInteger i, SQInteger j, SQInteger &ret)
	{
		SQObjectPtr a, b;
		if (!element(i, a) || !element(j, b)) {
			return false;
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
		const bool ok = SQ_SUCCEEDED(sq_getinteger(v, -1, &ret));
		sq_settop(v, top);
		if (!ok) {
			v->Raise_Error("numeric value expected as return value of the compare function");
		}
		return ok;
	}

	// Inlined into the sift for the direct call, which is what a sort spends its time in.
	__attribute__((always_inline)) bool compare(SQInteger i, SQInteger j, SQInteger &ret)
	{
		if (base >= 0) [[likely]] {
			return call_direct(i, j, ret);
		}
		return sqtype(func) != OT_NULL ? call_general(i, j, ret) : compare_plain(i, j, ret);
	}

	__attribute__((noinline)) bool compare_plain(SQInteger i, SQInteger j, SQInteger &ret)
	{
		if (i >= arr->Size() || j >= arr->Size()) {
			v->Raise_Error(resized_error);
			return false;
		}
		const SQObjectPtr &x = arr->_values[SQUnsignedInteger(i)], &y = arr->_values[SQUnsignedInteger(j)];
		if (sqtype(x) == OT_INTEGER && sqtype(y) == OT_INTEGER) {
			ret = _integer(x) == _integer(y) ? 0 : (_integer(x) > _integer(y) ? 1 : -1);
			return true;
		}
		// Copies: a comparison metamethod may change the array.
		SQObjectPtr a, b;
		return element(i, a) && element(j, b) && v->ObjCmp(a, b, ret);
	}

	bool swap(SQInteger i, SQInteger j)
	{
		if (i >= arr->Size() || j >= arr->Size()) {
			v->Raise_Error(resized_error);
			return false;
		}
		// A permutation: the values change places with their references.
		std::swap(arr->_values[SQUnsignedInteger(i)]._type, arr->_values[SQUnsignedInteger(j)]._type);
		std::swap(arr->_values[SQUnsignedInteger(i)]._unVal, arr->_values[SQUnsignedInteger(j)]._unVal);
		return true;
	}

	bool sift_down(SQInteger root, SQInteger bottom)
	{
		while (root * 2 <= bottom) {
			prefetch_below(root);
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
};

} // namespace

SQInteger array_sort(HSQUIRRELVM v)
{
	SQObjectPtr o = stack_get(v, 1);
	SQArray *arr = _array(o);
	if (arr->Size() < 2) {
		return 0;
	}
	// Some n log n comparisons, a quarter of an element's cost each.
	const SQInteger n = arr->Size();
	sq_pay_elements(v, n * SQInteger(std::bit_width(SQUnsignedInteger(n))) / 4);
	const bool has_func = sq_gettop(v) == 2;
	if (!has_func && sort_uniform(v, arr)) {
		return 0;
	}
	heap_sorter_t sorter(v, arr, has_func ? stack_get(v, 2) : SQObjectPtr());
	return sorter.sort() ? 0 : SQ_ERROR;
}
