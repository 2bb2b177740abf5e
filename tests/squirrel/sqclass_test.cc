/*
 * Tests classes and instances at the level of the engine's own objects. A class collects fields,
 * methods and metamethods through NewSlot, and creating an instance locks it, after which the set
 * of fields is fixed. Instances take their own copies of the field values but reach methods
 * through the class. The later tests cover release hooks and the user data bytes placed behind an
 * instance; those hooks report through file-level variables that each test resets first.
 */
#include <cstring>

#include "squirrel/squirrel/sqclass.h"
#include "squirrel/squirrel/sqclosure.h"
#include "squirrel/squirrel/sqtable.h"
#include "sq_state_fixture.h"

namespace {

SQObjectPtr I(SQInteger i)
{
	return SQObjectPtr(i);
}

SQInteger native(HSQUIRRELVM)
{
	return 0;
}

} // namespace

// Builds minimal closures to store in classes. A closure refers to its root table only weakly, so
// the fixture keeps each table alive in roots.
class SqClassTest : public SqStateTest {
protected:
	SQObjectPtr closure()
	{
		SQObjectPtr proto(SQFunctionProto::Create(ss, 1, 0, 1, 0, 0, 0, 0, 0));
		SQObjectPtr root(SQTable::Create(ss, 0));
		roots.push_back(root);
		return SQObjectPtr(SQClosure::Create(ss, _funcproto(proto), _table(root)->GetWeakRef(OT_TABLE)));
	}
	SQObjectPtr nclosure() { return SQObjectPtr(SQNativeClosure::Create(ss, native, 0)); }
	void TearDown() override
	{
		// The tables were created from the shared state, so they are let go before the base class
		// tears down.
		roots.resize(0);
		SqStateTest::TearDown();
	}
	SQObjectPtrVec roots;
};

TEST_F(SqClassTest, FirstInstanceLocksTheClassForFields)
{
	SQObjectPtr c(SQClass::Create(ss, nullptr));
	SQClass *cls = _class(c);
	EXPECT_TRUE(cls->NewSlot(ss, str("x"), I(1), false));
	SQObjectPtr inst(cls->CreateInstance());
	EXPECT_TRUE(cls->_locked);
	// An existing instance has no room for another field. Statics and methods are stored in the
	// class, so they can still be added.
	EXPECT_FALSE(cls->NewSlot(ss, str("y"), I(2), false)) << "no new field";
	EXPECT_FALSE(cls->NewSlot(ss, str("x"), I(5), false)) << "no plain value for an existing field";
	EXPECT_TRUE(cls->NewSlot(ss, str("s"), I(3), true)) << "a static value";
	EXPECT_TRUE(cls->NewSlot(ss, str("m"), nclosure(), false)) << "a method";
	SQObjectPtr v;
	EXPECT_TRUE(_instance(inst)->Get(str("m"), v));
	EXPECT_EQ(sqtype(v), OT_NATIVECLOSURE) << "visible through the existing instance";
	EXPECT_FALSE(_instance(inst)->Get(str("y"), v));

	// The existing instance copied the default 1 when it was created and keeps it; only the
	// instance created afterwards starts with 9.
	EXPECT_TRUE(cls->NewSlot(ss, str("x"), I(9), true)) << "static flag replaces the field's default";
	ASSERT_TRUE(_instance(inst)->Get(str("x"), v));
	EXPECT_EQ(_integer(v), 1);
	SQObjectPtr later(cls->CreateInstance());
	ASSERT_TRUE(_instance(later)->Get(str("x"), v));
	EXPECT_EQ(_integer(v), 9);
}

TEST_F(SqClassTest, DerivedClassLocksItsBasesOnlyWithItsFirstInstance)
{
	SQObjectPtr base(SQClass::Create(ss, nullptr));
	_class(base)->NewSlot(ss, str("a"), I(1), false);
	// A derived class copies its base's members here, once. The base stays open, but what it gains
	// later, such as "b", does not reach the derived class.
	SQObjectPtr derived(SQClass::Create(ss, _class(base)));
	EXPECT_FALSE(_class(base)->_locked);
	EXPECT_TRUE(_class(base)->NewSlot(ss, str("b"), I(2), false));
	_class(derived)->NewSlot(ss, str("c"), I(3), false);
	SQObjectPtr inst(_class(derived)->CreateInstance());
	// The first instance of the derived class locks the whole chain, though the base has no
	// instance of its own.
	EXPECT_TRUE(_class(base)->_locked);
	EXPECT_TRUE(_class(derived)->_locked);
	SQObjectPtr v;
	EXPECT_TRUE(_instance(inst)->Get(str("a"), v));
	EXPECT_FALSE(_instance(inst)->Get(str("b"), v)) << "added to the base after the copy";
	EXPECT_TRUE(_instance(inst)->InstanceOf(_class(base)));
	EXPECT_TRUE(_instance(inst)->InstanceOf(_class(derived)));
	SQObjectPtr other(SQClass::Create(ss, nullptr));
	EXPECT_FALSE(_instance(inst)->InstanceOf(_class(other)));
}

TEST_F(SqClassTest, InstancesShareATableDefaultUntilAssigned)
{
	SQObjectPtr c(SQClass::Create(ss, nullptr));
	SQObjectPtr shared(SQTable::Create(ss, 0));
	_class(c)->NewSlot(ss, str("t"), shared, false);
	SQObjectPtr i1(_class(c)->CreateInstance());
	SQObjectPtr i2(_class(c)->CreateInstance());
	SQObjectPtr v1, v2;
	_instance(i1)->Get(str("t"), v1);
	_instance(i2)->Get(str("t"), v2);
	// Only the handle is copied into an instance, so both see one table. A change inside that
	// table would show in both, while assigning the field replaces the handle of i1 alone.
	EXPECT_EQ(_table(v1), _table(shared));
	EXPECT_EQ(_table(v2), _table(shared));
	EXPECT_TRUE(_instance(i1)->Set(str("t"), I(4)));
	_instance(i2)->Get(str("t"), v2);
	EXPECT_EQ(_table(v2), _table(shared));
	EXPECT_FALSE(_instance(i1)->Set(str("missing"), I(4)));
	SQObjectPtr clone(_instance(i1)->Clone(ss));
	_instance(clone)->Get(str("t"), v1);
	EXPECT_EQ(_integer(v1), 4);
}

TEST_F(SqClassTest, MetamethodClosuresAreNoMembers)
{
	SQObjectPtr c(SQClass::Create(ss, nullptr));
	// A closure under a metamethod name goes to the _metamethods array and not to the members, so
	// Get and Next do not find it although NewSlot succeeds.
	EXPECT_TRUE(_class(c)->NewSlot(ss, str("_add"), closure(), false));
	EXPECT_EQ(sqtype(_class(c)->_metamethods[MT_ADD]), OT_CLOSURE);
	SQObjectPtr v, key;
	EXPECT_FALSE(_class(c)->Get(str("_add"), v));
	EXPECT_EQ(_class(c)->Next(SQObjectPtr(), key, v), -1) << "iteration lists no metamethod";
	EXPECT_TRUE(_class(c)->NewSlot(ss, str("_sub"), I(3), true));
	EXPECT_EQ(sqtype(_class(c)->_metamethods[MT_SUB]), OT_NULL);
	EXPECT_TRUE(_class(c)->Get(str("_sub"), v)) << "a static plain value is an ordinary member";
	SQObjectPtr inst(_class(c)->CreateInstance());
	// The metamethod is found through the instance's class, so no shared state is needed here.
	EXPECT_TRUE(_instance(inst)->GetMetaMethod(nullptr, MT_ADD, v));
	EXPECT_FALSE(_instance(inst)->GetMetaMethod(nullptr, MT_SUB, v));
}

TEST_F(SqClassTest, MethodsOfDerivedClassesAreClonedWithTheBase)
{
	SQObjectPtr base(SQClass::Create(ss, nullptr));
	SQObjectPtr f = closure();
	_class(base)->NewSlot(ss, str("f"), f, false);
	SQObjectPtr v;
	_class(base)->Get(str("f"), v);
	EXPECT_EQ(_closure(v), _closure(f)) << "stored unchanged without a base";
	SQObjectPtr derived(SQClass::Create(ss, _class(base)));
	// With a base present the closure is cloned, because _base is stored in the closure itself and
	// the caller's f must not change. The clone still shares the function prototype.
	_class(derived)->NewSlot(ss, str("g"), f, false);
	_class(derived)->Get(str("g"), v);
	EXPECT_NE(_closure(v), _closure(f));
	EXPECT_EQ(_closure(v)->_base, _class(base));
	EXPECT_EQ(_closure(v)->_function, _closure(f)->_function);
	_class(derived)->Get(str("f"), v);
	EXPECT_EQ(_closure(v), _closure(f)) << "inherited methods are the base's values";
}

TEST_F(SqClassTest, ConstructorAttributesAndMemberEncoding)
{
	SQObjectPtr c(SQClass::Create(ss, nullptr));
	_class(c)->NewSlot(ss, str("a"), I(1), false);
	_class(c)->NewSlot(ss, str("m"), nclosure(), false);
	_class(c)->NewSlot(ss, str("constructor"), nclosure(), false);
	// Methods are counted apart from fields: "m" is method 0 and the constructor method 1.
	EXPECT_EQ(_class(c)->_constructoridx, 1);
	SQObjectPtr ctor;
	EXPECT_TRUE(_class(c)->GetConstructor(ctor));
	SQObjectPtr enc;
	_class(c)->_members->Get(str("a"), enc);
	// The high bits tell the kind and the low bits the index: "a" is field 0, and the constructor
	// below, 0x01000001, is method 1, in line with _constructoridx.
	EXPECT_EQ(_integer(enc), 0x02000000);
	_class(c)->_members->Get(str("constructor"), enc);
	EXPECT_EQ(_integer(enc), 0x01000001);
	EXPECT_TRUE(_class(c)->SetAttributes(str("a"), I(7)));
	EXPECT_FALSE(_class(c)->SetAttributes(str("zz"), I(7)));
	SQObjectPtr attrs;
	EXPECT_TRUE(_class(c)->GetAttributes(str("a"), attrs));
	EXPECT_EQ(_integer(attrs), 7);
	// A member without attributes still succeeds and yields null; only an unknown name fails.
	EXPECT_TRUE(_class(c)->GetAttributes(str("m"), attrs));
	EXPECT_EQ(sqtype(attrs), OT_NULL);
	SQObjectPtr derived(SQClass::Create(ss, _class(c)));
	EXPECT_EQ(_class(derived)->_constructoridx, 1);
	EXPECT_TRUE(_class(derived)->GetAttributes(str("a"), attrs));
	EXPECT_EQ(_integer(attrs), 7);
}

namespace {

// Points to a handle local to the test, so it is valid only while that test runs.
SQObjectPtr *kept = nullptr;
int hook_calls = 0;

// On its first call it stores a new handle to the instance being released, which must stop the
// release. The second call stores nothing, so the instance can go.
SQInteger keep_once(SQUserPointer p, SQInteger size)
{
	EXPECT_EQ(size, 0);
	hook_calls++;
	if (hook_calls == 1) {
		*kept = static_cast<SQInstance *>(p);
	}
	return 0;
}

} // namespace

TEST_F(SqClassTest, InstanceReleaseHookCanKeepTheInstance)
{
	SQObjectPtr c(SQClass::Create(ss, nullptr));
	SQObjectPtr holder;
	kept = &holder;
	hook_calls = 0;
	{
		SQObjectPtr inst(_class(c)->CreateInstance());
		_instance(inst)->_hook = keep_once;
		// The hook receives the user pointer, so the instance has to be stored there for keep_once
		// to find it.
		_instance(inst)->_userpointer = _instance(inst);
	}
	EXPECT_EQ(hook_calls, 1);
	ASSERT_EQ(sqtype(holder), OT_INSTANCE);
	// The only reference left is the one the hook took; the release in progress must not leave a
	// count of its own.
	EXPECT_EQ(_instance(holder)->_uiRef, 1u);
	// Dropping that handle starts a second release, which runs the hook again.
	holder.Null();
	EXPECT_EQ(hook_calls, 2);
	kept = nullptr;
}

TEST_F(SqClassTest, UserDataSizeReservesBytesAtTheEnd)
{
	SQObjectPtr c(SQClass::Create(ss, nullptr));
	// Must be set before the instance is created, since its memory is sized then.
	_class(c)->_udsize = 24;
	_class(c)->NewSlot(ss, str("a"), I(1), false);
	SQObjectPtr inst(_class(c)->CreateInstance());
	SQInstance *i = _instance(inst);
	ASSERT_NE(i->_userpointer, nullptr);
	// The 24 bytes are the last ones of the instance's own block, so they are freed with it.
	EXPECT_EQ(static_cast<char *>(i->_userpointer) + 24, reinterpret_cast<char *>(i) + i->_memsize);
	// Filling the whole area and then reading the field shows that the two do not overlap.
	std::memset(i->_userpointer, 0xAB, 24);
	SQObjectPtr v;
	ASSERT_TRUE(i->Get(str("a"), v));
	EXPECT_EQ(_integer(v), 1);
}

namespace {

int class_hook_calls = 0;
// A class hook is given the type tag, not the class. The tag is only compared here, never
// dereferenced.
SQInteger count_class(SQUserPointer p, SQInteger)
{
	EXPECT_EQ(p, reinterpret_cast<SQUserPointer>(0x1234));
	class_hook_calls++;
	return 0;
}

} // namespace

TEST_F(SqClassTest, ClassReleaseHookGetsTheTypeTag)
{
	class_hook_calls = 0;
	{
		SQObjectPtr c(SQClass::Create(ss, nullptr));
		_class(c)->_typetag = reinterpret_cast<SQUserPointer>(0x1234);
		_class(c)->_hook = count_class;
	}
	EXPECT_EQ(class_hook_calls, 1);
}
