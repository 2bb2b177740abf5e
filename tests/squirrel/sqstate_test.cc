/*
 * Checks what SQSharedState sets up and owns: interned names, default delegates, type masks, the
 * scratch buffer and the teardown of whatever is still alive. Most tests use the state ss of the
 * fixture, while the last one builds and deletes its own, because the deletion is what it tests.
 * CompileTypemask needs no state; the masks it produces are the ones seen in the _typecheck lists
 * of the default delegates.
 */
#include <string>

#include "squirrel/squirrel/sqarray.h"
#include "squirrel/squirrel/sqclass.h"
#include "squirrel/squirrel/sqclosure.h"
#include "squirrel/squirrel/sqtable.h"
#include "sq_state_fixture.h"

TEST_F(SqStateTest, InitInternsMetamethodAndTypeNames)
{
	EXPECT_EQ(_table(ss->_metamethodsmap)->CountUsed(), 18);
	EXPECT_EQ(ss->_metamethods->size(), 18u);
	EXPECT_EQ(ss->_systemstrings->size(), 15u);
	EXPECT_EQ(ss->GetMetaMethodIdxByName(str("_cmp")), 10);
	EXPECT_EQ(ss->GetMetaMethodIdxByName(str("_add")), 0);
	EXPECT_EQ(ss->GetMetaMethodIdxByName(str("_inherited")), 17);
	EXPECT_EQ(ss->GetMetaMethodIdxByName(str("constructor")), -1);
	// An integer is not taken as an index, though 10 is the index of _cmp; anything but a
	// metamethod's name gives -1.
	EXPECT_EQ(ss->GetMetaMethodIdxByName(SQObjectPtr(SQInteger(10))), -1);
	// Compares pointers: equal strings share one object within a state.
	EXPECT_EQ(_string(ss->_constructorname), _string(str("constructor")));
	EXPECT_EQ(sqtype(ss->_registry), OT_TABLE);
	EXPECT_EQ(sqtype(ss->_consts), OT_TABLE);
	// The 18 entries need the next power of two, 32 nodes.
	EXPECT_EQ(_table(ss->_metamethodsmap)->NumNodes(), 32);
}

TEST_F(SqStateTest, DefaultDelegatesHoldTheirEntries)
{
	// Squirrel reads a positive nparamscheck as an exact argument count and a negative one as a
	// minimum, the object itself included. A mask ORs the raw type bits, so 0x6 is integer or
	// float and 0x21 is null or table, and -1 accepts any type. An empty list checks nothing.
	const struct {
		SQObjectPtr *delegate;
		SQInteger count;
		const char *name;
		SQInteger nparamscheck;
		std::vector<SQInteger> mask;
	} cases[] = {
		{&ss->_table_default_delegate, 10, "setdelegate", 2, {-1, 0x21}},
		{&ss->_array_default_delegate, 20, "find", 2, {0x40, -1}},
		{&ss->_string_default_delegate, 10, "toalnum", 1, {0x10}},
		{&ss->_string_default_delegate, 10, "slice", -1, {0x10, 0x6, 0x6}},
		{&ss->_number_default_delegate, 5, "tochar", 1, {0xE}},
		{&ss->_closure_default_delegate, 10, "bindenv", 2, {0x300, 0xC020}},
		{&ss->_generator_default_delegate, 3, "getstatus", 1, {0x400}},
		{&ss->_thread_default_delegate, 7, "wakeupthrow", -2, {0x1000, -1, 0x8}},
		{&ss->_class_default_delegate, 11, "setattributes", 3, {0x4000, -1, -1}},
		{&ss->_instance_default_delegate, 6, "getclass", 1, {0x8000}},
		{&ss->_weakref_default_delegate, 3, "weakref", 1, {}},
	};
	for (const auto &[delegate, count, name, nparamscheck, mask] : cases) {
		ASSERT_EQ(sqtype(*delegate), OT_TABLE) << name;
		EXPECT_EQ(_table(*delegate)->CountUsed(), count) << name;
		SQObjectPtr f;
		ASSERT_TRUE(_table(*delegate)->Get(str(name), f)) << name;
		ASSERT_EQ(sqtype(f), OT_NATIVECLOSURE);
		SQNativeClosure *nc = _nativeclosure(f);
		EXPECT_EQ(nc->_nparamscheck, nparamscheck) << name;
		EXPECT_STREQ(_stringval(nc->_name), name);
		ASSERT_EQ(nc->_typecheck.size(), mask.size()) << name;
		for (size_t i = 0; i < mask.size(); i++) {
			EXPECT_EQ(nc->_typecheck[i], mask[i]) << name << " " << i;
		}
		EXPECT_EQ(nc->_noutervalues, 0);
	}
	SQObjectPtr push, append;
	_table(ss->_array_default_delegate)->Get(str("push"), push);
	_table(ss->_array_default_delegate)->Get(str("append"), append);
	EXPECT_EQ(_nativeclosure(push)->_function, _nativeclosure(append)->_function);
	// The two names share one native function but have a closure each.
	EXPECT_NE(_nativeclosure(push), _nativeclosure(append));
}

TEST(SqState, CompileTypemask)
{
	const struct {
		const char *text;
		bool ok;
		std::vector<SQInteger> masks;
	} cases[] = {
		{"", true, {}},
		{"s n  n", true, {0x10, 0x6, 0x6}},
		{".t|o", true, {-1, 0x21}},
		{"c x|y|t", true, {0x300, 0xC020}},
		{"y..", true, {0x4000, -1, -1}},
		{"n|b", true, {0xE}},
		{"oifsuagpvr", true, {1, 2, 4, 0x10, 0x80, 0x40, 0x400, 0x800, 0x1000, 0x10000}},
		{"t| s", true, {0x30}},
		{"s|", false, {}},
		{"s| ", false, {}},
		{"a |n", false, {0x40}},
		{"|s", false, {}},
		{"s2", false, {0x10}},
		{"sz", false, {0x10}},
		{"S", false, {}},
	};
	for (const auto &[text, ok, masks] : cases) {
		SQIntVec res;
		EXPECT_EQ(CompileTypemask(res, text), ok) << text;
		ASSERT_EQ(res.size(), masks.size()) << text;
		for (size_t i = 0; i < masks.size(); i++) {
			EXPECT_EQ(res[i], masks[i]) << text << " " << i;
		}
	}
}

TEST_F(SqStateTest, CreateDefaultDelegateRefusesAMalformedMask)
{
	// The first entry is valid, so the refusal comes after the table has been started, and that
	// table must be freed too. An entry with a null name ends the list.
	const SQRegFunction bad[] = {{"a", nullptr, 1, "t"}, {"b", nullptr, 1, "t|"}, {nullptr, nullptr, 0, nullptr}};
	const size_t before = chain_length();
	EXPECT_EQ(CreateDefaultDelegate(ss, bad), nullptr);
	EXPECT_EQ(chain_length(), before) << "nothing left behind";
	const SQRegFunction good[] = {{"a", nullptr, -3, nullptr}, {nullptr, nullptr, 0, nullptr}};
	SQObjectPtr t(CreateDefaultDelegate(ss, good));
	EXPECT_EQ(_table(t)->CountUsed(), 1);
	EXPECT_EQ(_table(t)->_uiRef, 1u);
}

TEST_F(SqStateTest, ScratchPadGrowsByHalfAndShrinksWhenFarTooLarge)
{
	// A size of -1 asks for the present buffer without resizing it, which is null at first.
	EXPECT_EQ(ss->GetScratchPad(-1), nullptr);
	SQChar *p = ss->GetScratchPad(100);
	EXPECT_NE(p, nullptr);
	// A request that does not fit gets half as much again: 100 + 50.
	EXPECT_EQ(ss->ScratchPadSize(), 150);
	ss->GetScratchPad(120);
	EXPECT_EQ(ss->ScratchPadSize(), 150);
	ss->GetScratchPad(5);
	EXPECT_EQ(ss->ScratchPadSize(), 150) << "150 < 160";
	ss->GetScratchPad(4);
	// The buffer is halved once it is at least 32 times the request: 4 * 32 = 128 is within 150,
	// while 5 * 32 = 160 is not.
	EXPECT_EQ(ss->ScratchPadSize(), 75);
	p = ss->GetScratchPad(0);
	EXPECT_EQ(ss->GetScratchPad(-1), p);
	EXPECT_EQ(ss->ScratchPadSize(), 75);
}

namespace {

int state_hook_calls = 0;
SQInteger state_hook(SQUserPointer p, SQInteger size)
{
	EXPECT_EQ(p, &state_hook_calls);
	EXPECT_EQ(size, 0);
	state_hook_calls++;
	return 0;
}

} // namespace

// Teardown finalises every collectable, cycles included; leaks show under the address sanitizer.
TEST(SqState, TeardownFreesCycles)
{
	SQSharedState *ss = sq_new<SQSharedState>();
	ss->Init();
	// The counter's address doubles as the host pointer, so the hook can check that it receives
	// what was set.
	ss->_foreignptr = &state_hook_calls;
	ss->_releasehook = state_hook;
	state_hook_calls = 0;
	{
		SQObjectPtr t(SQTable::Create(ss, 0));
		// The table holds itself, the two arrays hold each other, and the class holds itself as
		// well as an instance of itself. Once the handles leave this block, counting alone cannot
		// free them.
		_table(t)->NewSlot(SQObjectPtr(SQInteger(1)), t);
		SQObjectPtr a(SQArray::Create(ss, 0));
		SQObjectPtr b(SQArray::Create(ss, 0));
		_array(a)->Append(b);
		_array(b)->Append(a);
		SQObjectPtr c(SQClass::Create(ss, nullptr));
		_class(c)->NewSlot(ss, SQObjectPtr(SQString::Create(ss, "self")), c, true);
		SQObjectPtr i(_class(c)->CreateInstance());
		_class(c)->_attributes = i;
		SQObjectPtr kept(SQTable::Create(ss, 0));
		// This table is held twice, by an explicit reference and by the registry, and teardown has
		// to drop both.
		ss->_refs_table.AddRef(kept);
		_table(ss->_registry)->NewSlot(SQObjectPtr(SQString::Create(ss, "k")), kept);
	}
	// The handles must be gone by now, since releasing them later would reach into a deleted
	// state.
	sq_delete(ss);
	EXPECT_EQ(state_hook_calls, 1);
}
