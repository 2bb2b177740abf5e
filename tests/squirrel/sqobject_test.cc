/*
 * Checks the building blocks of script values: type tags, raw payloads, truth, the growth of
 * sqvector, and the counting of references. The first group works on plain values and needs no
 * shared state. The SqStateTest group creates tables and arrays in the state ss and reads _uiRef
 * directly to see who holds them. There chain_length() is taken before and after, so an object
 * that was not freed shows as a longer chain.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "squirrel/squirrel/sqarray.h"
#include "squirrel/squirrel/sqclosure.h"
#include "squirrel/squirrel/sqtable.h"
#include "sq_state_fixture.h"

TEST(SqObject, TypeTagsHoldOneRawBitAndTheirFlags)
{
	// Each tag is one low bit plus flags in the top byte. Integer, 0x05000002, is bit 0x2 with
	// flags 0x04, shared with float, and 0x01, shared with null, float and bool. Flag 0x02 marks
	// table, userdata and instance, and 0x08 is on the types from string to outer except the user
	// pointer, which has no flags.
	const struct {
		SQObjectType tag;
		unsigned value;
		const char *name;
	} cases[] = {
		{OT_NULL, 0x01000001, "null"},
		{OT_INTEGER, 0x05000002, "integer"},
		{OT_FLOAT, 0x05000004, "float"},
		{OT_BOOL, 0x01000008, "bool"},
		{OT_STRING, 0x08000010, "string"},
		{OT_TABLE, 0x0A000020, "table"},
		{OT_ARRAY, 0x08000040, "array"},
		{OT_USERDATA, 0x0A000080, "userdata"},
		{OT_CLOSURE, 0x08000100, "function"},
		{OT_NATIVECLOSURE, 0x08000200, "function"},
		{OT_GENERATOR, 0x08000400, "generator"},
		{OT_USERPOINTER, 0x00000800, "userdata"},
		{OT_THREAD, 0x08001000, "thread"},
		{OT_FUNCPROTO, 0x08002000, "function"},
		{OT_CLASS, 0x08004000, "class"},
		{OT_INSTANCE, 0x0A008000, "instance"},
		{OT_WEAKREF, 0x08010000, "weakref"},
		{OT_OUTER, 0x08020000, "outer"},
	};
	for (const auto &[tag, value, name] : cases) {
		EXPECT_EQ(unsigned(tag), value) << name;
		ASSERT_NE(IdType2Name(tag), nullptr) << value;
		EXPECT_STREQ(IdType2Name(tag), name) << value;
	}
	// This is the first bit above OT_OUTER, so it belongs to no type.
	EXPECT_EQ(IdType2Name(SQObjectType(0x00040000)), nullptr);
	EXPECT_STREQ(GetTypeName(SQObjectPtr(SQUserPointer(nullptr))), "userdata");
}

TEST(SqObject, FloatPayloadHasItsHighHalfCleared)
{
	SQObject raw;
	raw._type = OT_INTEGER;
	// Fills the payload with ones, so that a float assignment which wrote just its own four bytes
	// would leave the upper half dirty. Equal floats would then differ when compared by raw value.
	raw._unVal.raw = ~0ULL;
	SQObjectPtr f(SQFloat(1.5f));
	SQObjectPtr copy(f);
	SQObjectPtr assigned(raw);
	assigned = SQFloat(1.5f);
	for (const SQObjectPtr *o : {&f, &copy, &assigned}) {
		EXPECT_EQ(sqtype(*o), OT_FLOAT);
		EXPECT_EQ(_rawval(*o) >> 32, 0u);
		EXPECT_EQ(_rawval(*o), _rawval(f));
	}
	uint32_t bits;
	const float v = 1.5f;
	std::memcpy(&bits, &v, 4);
	EXPECT_EQ(_rawval(f), bits);
}

TEST(SqObject, TruthOfValues)
{
	// Zero must be tested as a float, not by its bits: -0.0 has its sign bit set and is still
	// false. NaN equals nothing, zero included, and so counts as true.
	const struct {
		SQObjectPtr value;
		bool isfalse;
	} cases[] = {
		{SQObjectPtr(), true},
		{SQObjectPtr(SQInteger(0)), true},
		{SQObjectPtr(SQInteger(-1)), false},
		{SQObjectPtr(false), true},
		{SQObjectPtr(true), false},
		{SQObjectPtr(SQFloat(0.0f)), true},
		{SQObjectPtr(SQFloat(-0.0f)), true},
		{SQObjectPtr(std::numeric_limits<SQFloat>::quiet_NaN()), false},
		{SQObjectPtr(SQFloat(1e-30f)), false},
		{SQObjectPtr(SQUserPointer(nullptr)), true},
		{SQObjectPtr(SQUserPointer(&cases)), false},
	};
	for (const auto &[value, isfalse] : cases) {
		EXPECT_EQ(SQ_IsFalse(value), isfalse) << std::hex << sqtype(value) << " " << _rawval(value);
	}
}

TEST(SqObject, VectorGrowsByDoublingAndExactlyOnResizeAndInsert)
{
	sqvector<SQInteger> v;
	EXPECT_EQ(v._vals, nullptr);
	// The first append allocates 4 slots, and the fifth and ninth double the capacity to 8 and 16.
	const SQUnsignedInteger after_append[] = {4, 4, 4, 4, 8, 8, 8, 8, 16};
	for (SQUnsignedInteger i = 0; i < std::size(after_append); i++) {
		v.push_back(SQInteger(i));
		EXPECT_EQ(v.capacity(), after_append[i]) << i;
	}
	v.resize(20, 7);
	EXPECT_EQ(v.capacity(), 20u);
	EXPECT_EQ(v[19], 7);
	// The vector is full at 20, so one insert makes room for exactly 21. Neither remove() nor a
	// smaller resize() gives storage back, which is why 21 persists until shrinktofit() runs with
	// 5 elements.
	v.insert(0, -1);
	EXPECT_EQ(v.capacity(), 21u);
	EXPECT_EQ(v[0], -1);
	EXPECT_EQ(v[1], 0);
	EXPECT_EQ(v[21 - 1], 7);
	v.remove(0);
	EXPECT_EQ(v.size(), 20u);
	EXPECT_EQ(v[0], 0);
	v.resize(3);
	EXPECT_EQ(v.capacity(), 21u);
	v.shrinktofit();
	EXPECT_EQ(v.capacity(), 21u) << "no shrink at 4 elements or fewer";
	v.resize(5);
	v.shrinktofit();
	EXPECT_EQ(v.capacity(), 5u);
	sqvector<SQInteger> empty;
	empty.reserve(0);
	EXPECT_EQ(empty.capacity(), 4u);
	sqvector<SQInteger> c;
	c.copy(v);
	EXPECT_EQ(c.size(), 5u);
	EXPECT_EQ(c[2], 2);
}

// Growing frees the old storage; a value taken from the vector itself must still arrive.
TEST(SqObject, VectorTakesValuesFromItsOwnStorage)
{
	for (int op = 0; op < 3; op++) {
		sqvector<SQInteger> v;
		for (SQInteger i = 0; i < 4; i++) {
			v.push_back(i + 10);
		}
		// The vector must be full here, or the operations below would not reallocate and the
		// argument would not be at risk.
		ASSERT_EQ(v.capacity(), 4u);
		if (op == 0) {
			v.push_back(v[1]);
			EXPECT_EQ(v[4], 11);
		} else if (op == 1) {
			v.insert(0, v[3]);
			EXPECT_EQ(v[0], 13);
			// The 13 that was at index 3 has moved up by one, while its copy stands at the front.
			EXPECT_EQ(v[4], 13);
		} else {
			v.resize(9, v[2]);
			EXPECT_EQ(v[8], 12);
		}
	}
}

TEST_F(SqStateTest, HandleCountsItsObjectAndSurvivesSelfAssignment)
{
	const size_t before = chain_length();
	SQTable *t = SQTable::Create(ss, 0);
	// A new object starts with no references; the first handle makes it 1, and b and c bring it to
	// 3.
	EXPECT_EQ(t->_uiRef, 0u);
	SQObjectPtr a(t);
	EXPECT_EQ(t->_uiRef, 1u);
	{
		SQObjectPtr b(a);
		SQObjectPtr c;
		c = b;
		EXPECT_EQ(t->_uiRef, 3u);
	}
	EXPECT_EQ(t->_uiRef, 1u);
	SQObjectPtr &alias = a;
	// With a count of 1, releasing the old value before taking the new reference would free the
	// table during its own assignment.
	a = alias;
	EXPECT_EQ(sqtype(a), OT_TABLE);
	EXPECT_EQ(t->_uiRef, 1u);
	// Drops the last reference, so t dangles from here on.
	a = SQInteger(3);
	EXPECT_EQ(sqtype(a), OT_INTEGER);
	EXPECT_EQ(chain_length(), before) << "the table left the chain when freed";
}

TEST_F(SqStateTest, SetDelegateRefusesCycles)
{
	SQObjectPtr a(SQTable::Create(ss, 0));
	SQObjectPtr b(SQTable::Create(ss, 0));
	SQObjectPtr c(SQTable::Create(ss, 0));
	EXPECT_FALSE(_table(a)->SetDelegate(_table(a)));
	EXPECT_EQ(_table(a)->_delegate, nullptr);
	EXPECT_TRUE(_table(b)->SetDelegate(_table(c)));
	EXPECT_TRUE(_table(c)->SetDelegate(_table(a)));
	// The refused call has to leave the old delegate in place, here none. Following b to c to a
	// shows that the new link would close a ring, which counting alone could not free.
	EXPECT_FALSE(_table(a)->SetDelegate(_table(b))) << "b -> c -> a";
	EXPECT_EQ(_table(a)->_delegate, nullptr);
	EXPECT_TRUE(_table(a)->SetDelegate(nullptr));
	// One reference is the handle c, the other is held by b as its delegate.
	EXPECT_EQ(_table(c)->_uiRef, 2u);
	EXPECT_TRUE(_table(b)->SetDelegate(nullptr));
	EXPECT_EQ(_table(c)->_uiRef, 1u);
}

TEST_F(SqStateTest, MetaMethodComesFromTheDelegateOnly)
{
	SQObjectPtr t(SQTable::Create(ss, 0));
	SQObjectPtr d(SQTable::Create(ss, 0));
	SQObjectPtr dd(SQTable::Create(ss, 0));
	SQObjectPtr res;
	// Without a delegate the lookup fails at once. Below, dd holds 1 under _add and is reached
	// from t through d, yet it is not found until d has an entry of its own, which gives 2.
	EXPECT_FALSE(_table(t)->GetMetaMethod(nullptr, MT_ADD, res));
	_table(dd)->NewSlot(str("_add"), SQObjectPtr(SQInteger(1)));
	_table(d)->SetDelegate(_table(dd));
	_table(t)->SetDelegate(_table(d));
	EXPECT_FALSE(_table(t)->GetMetaMethod(nullptr, MT_ADD, res)) << "the delegate's delegate is not consulted";
	_table(d)->NewSlot(str("_add"), SQObjectPtr(SQInteger(2)));
	ASSERT_TRUE(_table(t)->GetMetaMethod(nullptr, MT_ADD, res));
	EXPECT_EQ(_integer(res), 2);
}

TEST_F(SqStateTest, WeakReferenceLivesApartFromItsTarget)
{
	SQObjectPtr target(SQArray::Create(ss, 0));
	// Both calls return the same object, which has no references yet; wr then takes the first one
	// and keeps it alive after the target is gone.
	SQWeakRef *w = _array(target)->GetWeakRef(OT_ARRAY);
	EXPECT_EQ(w, _array(target)->GetWeakRef(OT_ARRAY));
	EXPECT_EQ(w->_uiRef, 0u);
	SQObjectPtr wr(w);
	EXPECT_EQ(_array(target)->_uiRef, 1u) << "no reference to the target";
	EXPECT_EQ(sqtype(sq_resolve_weakref(wr)), OT_ARRAY);
	target.Null();
	EXPECT_EQ(sqtype(wr), OT_WEAKREF);
	// The weak reference keeps its own type and now resolves to null.
	EXPECT_EQ(sqtype(sq_resolve_weakref(wr)), OT_NULL);

	// A weak reference that dies first is forgotten by its target.
	SQObjectPtr t2(SQTable::Create(ss, 0));
	SQObjectPtr w2(_table(t2)->GetWeakRef(OT_TABLE));
	w2.Null();
	EXPECT_EQ(_table(t2)->_weakref, nullptr);
	SQObjectPtr w3(_table(t2)->GetWeakRef(OT_TABLE));
	EXPECT_EQ(_weakref(w3)->_uiRef, 1u);
}

// Dropping a long chain must not recurse once per link.
TEST_F(SqStateTest, ReleasingALongChainDoesNotOverflowTheStack)
{
	const int depth = 1000000;
	const struct {
		const char *name;
		SQObjectType kind;
	} kinds[] = {{"array", OT_ARRAY}, {"table", OT_TABLE}, {"delegate", OT_NULL}};
	const size_t before = chain_length();
	for (const auto &[name, kind] : kinds) {
		SQObjectPtr head(SQArray::Create(ss, 0));
		if (kind == OT_ARRAY) {
			for (int i = 0; i < depth; i++) {
				SQObjectPtr next(SQArray::Create(ss, 0));
				_array(next)->Append(head);
				// Moving head on leaves each older array held by the next one alone, so dropping
				// head frees the whole chain in one go.
				head = next;
			}
		} else if (kind == OT_TABLE) {
			for (int i = 0; i < depth; i++) {
				SQObjectPtr next(SQTable::Create(ss, 0));
				_table(next)->NewSlot(SQObjectPtr(SQInteger(1)), head);
				head = next;
			}
		} else {
			// Each link walks the chain below it to refuse cycles, so this chain is shorter.
			head = SQTable::Create(ss, 0);
			// With 20000 links the walks add up to about 200 million steps; a million links would
			// need 500 billion.
			for (int i = 0; i < depth / 50; i++) {
				SQObjectPtr next(SQTable::Create(ss, 0));
				_table(next)->SetDelegate(_table(head));
				head = next;
			}
		}
		head.Null();
		EXPECT_EQ(chain_length(), before) << name;
	}
}
