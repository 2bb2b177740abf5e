/*
 * Exercises function prototypes, both kinds of closure and user data as plain objects, without
 * running any code. Prototypes are built by hand with small line and local tables to check the
 * lookups. The closure tests then count references to show what a clone shares and what it owns.
 * The last test builds a reference cycle and takes it apart step by step, so its exact counts
 * depend on the order of the calls.
 */
#include <cstdint>
#include <cstring>

#include "squirrel/squirrel/sqclosure.h"
#include "squirrel/squirrel/sqtable.h"
#include "squirrel/squirrel/squserdata.h"
#include "sq_state_fixture.h"

namespace {

SQInteger native(HSQUIRRELVM)
{
	return 1;
}

} // namespace

TEST_F(SqStateTest, LineOfAnInstruction)
{
	SQObjectPtr p(SQFunctionProto::Create(ss, 10, 0, 0, 0, 0, 2, 0, 0));
	SQFunctionProto *f = _funcproto(p);
	f->_lineinfos[0] = {1, 0};
	f->_lineinfos[1] = {2, 5};
	for (SQInteger op = 0; op < 10; op++) {
		EXPECT_EQ(f->GetLine(f->_instructions + op), op <= 5 ? 1 : 2) << op;
	}
	SQObjectPtr many(SQFunctionProto::Create(ss, 40, 0, 0, 0, 0, 7, 0, 0));
	f = _funcproto(many);
	const SQLineInfo lines[] = {{3, 0}, {4, 2}, {6, 3}, {7, 9}, {10, 10}, {11, 20}, {12, 30}};
	for (int i = 0; i < 7; i++) {
		f->_lineinfos[i] = lines[i];
	}
	// An index equal to a record's instruction belongs to the line before it.
	const struct {
		SQInteger op, line;
	} cases[] = {{0, 3}, {1, 3}, {2, 3}, {3, 4}, {4, 6}, {9, 6}, {10, 7}, {11, 10}, {20, 10}, {21, 11}, {30, 11},
		{31, 12}, {39, 12}};
	for (const auto &[op, line] : cases) {
		EXPECT_EQ(f->GetLine(f->_instructions + op), line) << op;
	}
}

TEST_F(SqStateTest, LocalAliveAtAnInstruction)
{
	SQObjectPtr p(SQFunctionProto::Create(ss, 10, 0, 0, 0, 0, 0, 3, 0));
	SQFunctionProto *f = _funcproto(p);
	// After the name come the first and last instruction, both inclusive, and the stack position.
	// "a" and "b" share position 1, since their ranges do not overlap.
	f->_localvarinfos[0] = {str("this"), 0, 9, 0};
	f->_localvarinfos[1] = {str("a"), 2, 5, 1};
	f->_localvarinfos[2] = {str("b"), 6, 9, 1};
	const struct {
		SQUnsignedInteger n, op;
		const char *name;
	} cases[] = {{0, 0, "this"}, {1, 0, nullptr}, {1, 3, "a"}, {1, 6, "b"}, {2, 6, nullptr}, {0, 10, nullptr},
		{4, 3, nullptr}};
	for (const auto &[n, op, name] : cases) {
		// n counts only the locals alive at op: at 3 the second one is "a", at 6 it is "b",
		// because "a" ended at 5. Past instruction 9 none is left.
		const SQLocalVarInfo *lvi = f->FindLocal(n, op);
		if (!name) {
			EXPECT_EQ(lvi, nullptr) << n << " " << op;
		} else {
			ASSERT_NE(lvi, nullptr) << n << " " << op;
			EXPECT_STREQ(_stringval(lvi->_name), name);
		}
	}
	// Captured locals carry -1 as their last instruction and stay alive to the end.
	f->_localvarinfos[1]._end_op = -1;
	EXPECT_NE(f->FindLocal(1, 9), nullptr);
}

TEST_F(SqStateTest, ClosureCloneSharesPrototypeAndOuters)
{
	SQObjectPtr p(SQFunctionProto::Create(ss, 1, 0, 1, 0, 2, 0, 0, 1));
	SQObjectPtr root(SQTable::Create(ss, 0));
	SQWeakRef *rootref = _table(root)->GetWeakRef(OT_TABLE);
	SQObjectPtr c(SQClosure::Create(ss, _funcproto(p), rootref));
	// One reference is the handle p, the other the closure's.
	EXPECT_EQ(_funcproto(p)->_uiRef, 2u);
	SQObjectPtr slot(SQInteger(5));
	SQObjectPtr outer(SQOuter::Create(ss, &slot));
	_closure(c)->_outervalues[0] = outer;
	_closure(c)->_defaultparams[0] = SQInteger(42);
	SQObjectPtr clone(_closure(c)->Clone());
	SQClosure *k = _closure(clone);
	EXPECT_NE(k, _closure(c));
	EXPECT_EQ(k->_function, _funcproto(p));
	EXPECT_EQ(k->_root, rootref);
	EXPECT_EQ(_outer(k->_outervalues[0]), _outer(outer));
	// The handle and the two closures each hold one reference: the clone shares the outer and does
	// not copy the captured value.
	EXPECT_EQ(_outer(outer)->_uiRef, 3u);
	EXPECT_EQ(sqtype(k->_outervalues[1]), OT_NULL);
	EXPECT_EQ(_integer(k->_defaultparams[0]), 42);
	k->_outervalues[0].Null();
	EXPECT_EQ(sqtype(_closure(c)->_outervalues[0]), OT_OUTER) << "own copies of the handles";
	EXPECT_EQ(_outer(outer)->_valptr, &slot);
	root.Null();
	// Closures hold their root only weakly, so clearing the last handle destroys the table and
	// empties the reference they share.
	EXPECT_EQ(sqtype(k->_root->_obj), OT_NULL);
}

TEST_F(SqStateTest, NativeClosureCloneKeepsChecksAndName)
{
	SQObjectPtr n(SQNativeClosure::Create(ss, native, 2));
	SQNativeClosure *nc = _nativeclosure(n);
	nc->_nparamscheck = -2;
	ASSERT_TRUE(CompileTypemask(nc->_typecheck, "ts"));
	nc->_name = str("fn");
	nc->_outervalues[1] = SQInteger(8);
	SQObjectPtr env(SQTable::Create(ss, 0));
	nc->_env = _table(env)->GetWeakRef(OT_TABLE);
	// _env is a raw pointer, so the reference the closure is to own has to be added by hand.
	__ObjAddRef(nc->_env);
	SQObjectPtr clone(nc->Clone());
	SQNativeClosure *k = _nativeclosure(clone);
	EXPECT_EQ(k->_function, native);
	EXPECT_EQ(k->_nparamscheck, -2);
	ASSERT_EQ(k->_typecheck.size(), 2u);
	EXPECT_EQ(k->_typecheck[1], 0x10);
	EXPECT_EQ(_string(k->_name), _string(nc->_name));
	EXPECT_EQ(k->_noutervalues, 2);
	EXPECT_EQ(_integer(k->_outervalues[1]), 8);
	EXPECT_EQ(k->_env, nc->_env);
	// One reference for each closure: the clone must add its own, or releasing both would drop the
	// count once too often.
	EXPECT_EQ(nc->_env->_uiRef, 2u);
}

namespace {

int ud_hook_calls = 0;
SQUserPointer ud_hook_data = nullptr;
SQInteger ud_hook_size = 0;

SQInteger ud_hook(SQUserPointer p, SQInteger size)
{
	ud_hook_calls++;
	ud_hook_data = p;
	ud_hook_size = size;
	return 0;
}

} // namespace

TEST_F(SqStateTest, UserDataCallsItsHookOnceWithDataAndSize)
{
	ud_hook_calls = 0;
	SQUserPointer data;
	{
		SQObjectPtr u(SQUserData::Create(ss, 13));
		SQUserData *ud = _userdata(u);
		// Kept beyond the block only to compare addresses; the memory is gone by then.
		data = ud->GetData();
		// The data follows the object's header, and its start is aligned to 8 bytes even for an
		// odd size such as 13.
		EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 8, 0u);
		EXPECT_GE(static_cast<char *>(data), reinterpret_cast<char *>(ud) + sizeof(SQUserData));
		std::memset(data, 0x5A, 13);
		EXPECT_EQ(ud->_typetag, nullptr);
		EXPECT_EQ(ud->_delegate, nullptr);
		ud->_hook = ud_hook;
		SQObjectPtr d(SQTable::Create(ss, 0));
		ud->SetDelegate(_table(d));
	}
	EXPECT_EQ(ud_hook_calls, 1);
	EXPECT_EQ(ud_hook_data, data);
	EXPECT_EQ(ud_hook_size, 13);
}

TEST_F(SqStateTest, FinalizeDropsReferencesBetweenObjects)
{
	// A closure whose default value holds the closure itself: a cycle that finalising breaks.
	SQObjectPtr p(SQFunctionProto::Create(ss, 1, 1, 1, 0, 0, 0, 0, 1));
	SQObjectPtr root(SQTable::Create(ss, 0));
	SQObjectPtr c(SQClosure::Create(ss, _funcproto(p), _table(root)->GetWeakRef(OT_TABLE)));
	_closure(c)->_defaultparams[0] = c;
	_funcproto(p)->_literals[0] = c;
	const size_t alive = chain_length();
	SQClosure *raw = _closure(c);
	c.Null();
	EXPECT_EQ(chain_length(), alive) << "the cycle keeps it";
	// The default value and the literal hold the closure, and this third reference keeps raw valid
	// while the others are dropped. The closure's Finalize takes the count from 3 to 2, the
	// prototype's takes it to 1, and the release below frees the object.
	raw->_uiRef++;
	raw->Finalize();
	EXPECT_EQ(raw->_uiRef, 2u) << "the literal and this test hold it";
	_funcproto(p)->Finalize();
	EXPECT_EQ(raw->_uiRef, 1u);
	__ObjRelease(raw);
	// Only the closure has left the chain; p and root still hold their objects.
	EXPECT_EQ(chain_length(), alive - 1);
}
