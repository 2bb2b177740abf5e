/*
 * Checks the engine's array class directly, without running scripts: which indices each operation
 * accepts, when the storage grows or shrinks, and how weak references inside an array are read.
 * Each test creates its arrays from the fixture's shared state and holds them through reference
 * counted handles. Mutations in the bounds test run on clones, so that one case cannot affect the
 * next.
 */
#include "squirrel/squirrel/sqarray.h"
#include "squirrel/squirrel/sqtable.h"
#include "sq_state_fixture.h"

namespace {

SQObjectPtr I(SQInteger i)
{
	return SQObjectPtr(i);
}

} // namespace

TEST_F(SqStateTest, ArrayBoundsOfEveryIndexedOperation)
{
	SQObjectPtr a(SQArray::Create(ss, 3));
	SQArray *arr = _array(a);
	EXPECT_EQ(arr->Size(), 3);
	SQObjectPtr v;
	const struct {
		SQInteger index;
		bool get, set, insert, remove;
	} cases[] = {
		{-1, false, false, false, false},
		{0, true, true, true, true},
		{2, true, true, true, true},
		{3, false, false, true, false},
		{4, false, false, false, false},
	};
	// Insert accepts one index more than the others: with three elements, 3 appends while Get, Set
	// and Remove refuse it. A refused operation must leave the size alone.
	for (const auto &[index, get, set, insert, remove] : cases) {
		SQObjectPtr copy(arr->Clone());
		EXPECT_EQ(arr->Get(index, v), get) << index;
		EXPECT_EQ(_array(copy)->Set(index, I(9)), set) << index;
		EXPECT_EQ(_array(copy)->Insert(index, I(7)), insert) << index;
		EXPECT_EQ(_array(copy)->Size(), insert ? 4 : 3);
		SQObjectPtr copy2(arr->Clone());
		EXPECT_EQ(_array(copy2)->Remove(index), remove) << index;
		EXPECT_EQ(_array(copy2)->Size(), remove ? 2 : 3);
	}
	arr->Insert(3, I(5));
	ASSERT_TRUE(arr->Get(3, v));
	EXPECT_EQ(_integer(v), 5) << "insert at the length appends";
}

TEST_F(SqStateTest, ArrayCapacityGrowsAndShrinks)
{
	SQObjectPtr a(SQArray::Create(ss, 0));
	SQArray *arr = _array(a);
	for (SQInteger i = 0; i < 5; i++) {
		arr->Append(I(i));
		// The first append allocates four places, and the fifth doubles them to eight.
		EXPECT_EQ(arr->Capacity(), i < 4 ? 4 : 8);
	}
	SQObjectPtr full(SQArray::Create(ss, 0));
	for (SQInteger i = 0; i < 4; i++) {
		_array(full)->Append(I(i));
	}
	_array(full)->Insert(1, I(-1));
	EXPECT_EQ(_array(full)->Capacity(), 5) << "insert grows by one";

	SQObjectPtr big(SQArray::Create(ss, 0));
	for (SQInteger i = 0; i < 20; i++) {
		_array(big)->Append(I(i));
	}
	EXPECT_EQ(_array(big)->Capacity(), 32);
	while (_array(big)->Size() > 8) {
		_array(big)->Remove(0);
		// Storage shrinks once the size falls to a quarter of the capacity: 32 stays until 8
		// elements are left, then becomes 8.
		EXPECT_EQ(_array(big)->Capacity(), _array(big)->Size() > 8 ? 32 : 8);
	}
	SQObjectPtr v;
	_array(big)->Get(0, v);
	EXPECT_EQ(_integer(v), 12) << "the later elements moved down";

	SQObjectPtr four(SQArray::Create(ss, 0));
	_array(four)->Reserve(64);
	for (SQInteger i = 0; i < 4; i++) {
		_array(four)->Append(I(i));
	}
	_array(four)->Pop();
	EXPECT_EQ(_array(four)->Capacity(), 64) << "4 elements or fewer never shrink";
	_array(four)->Resize(40, I(1));
	EXPECT_EQ(_array(four)->Capacity(), 64);
	// 40 elements fit in 64 places, but 16 are exactly a quarter, so the storage is cut to 16.
	_array(four)->Resize(16);
	EXPECT_EQ(_array(four)->Capacity(), 16);
	SQObjectPtr r(SQArray::Create(ss, 0));
	_array(r)->Reserve(0);
	EXPECT_EQ(_array(r)->Capacity(), 4);
}

TEST_F(SqStateTest, ArrayWeakReferencesAndExtend)
{
	SQObjectPtr target(SQTable::Create(ss, 0));
	SQObjectPtr a(SQArray::Create(ss, 0));
	_array(a)->Append(SQObjectPtr(_table(target)->GetWeakRef(OT_TABLE)));
	SQObjectPtr v, key;
	// Get and Next hand out the target of a weak reference, while Top returns the stored reference
	// itself.
	ASSERT_TRUE(_array(a)->Get(0, v));
	EXPECT_EQ(sqtype(v), OT_TABLE);
	EXPECT_EQ(_array(a)->Next(SQObjectPtr(), key, v), 1);
	EXPECT_EQ(sqtype(v), OT_TABLE);
	EXPECT_EQ(sqtype(_array(a)->Top()), OT_WEAKREF);
	SQObjectPtr clone(_array(a)->Clone());
	EXPECT_EQ(sqtype(_array(clone)->Top()), OT_WEAKREF);
	_array(a)->Extend(_array(a));
	EXPECT_EQ(_array(a)->Size(), 2) << "extending with itself appends what it had";
	EXPECT_EQ(sqtype(_array(a)->Top()), OT_WEAKREF);
	// v still holds the table from the reads above, so both handles must be cleared before the
	// table dies and its weak references read as null.
	v.Null();
	target.Null();
	ASSERT_TRUE(_array(a)->Get(1, v));
	EXPECT_EQ(sqtype(v), OT_NULL);
	// Next takes the position to read and returns the following one: 1 gives 2, and 2, the length,
	// ends the iteration with -1.
	EXPECT_EQ(_array(a)->Next(SQObjectPtr(SQInteger(1)), key, v), 2);
	EXPECT_EQ(sqtype(v), OT_NULL);
	EXPECT_EQ(_array(a)->Next(SQObjectPtr(SQInteger(2)), key, v), -1);

	SQObjectPtr empty(SQArray::Create(ss, 0));
	EXPECT_EQ(_array(empty)->Next(SQObjectPtr(), key, v), -1);
}
