/*
 * Checks the script table's hash map from the C++ side: key hashing, node placement, growth and
 * shrinking, weak values, cloning and clearing. Tests on tables insert through NewSlot and then
 * look at the result through Get, Next or the node and entry counts. Several expectations depend
 * on exact node positions, so a change to hashing, to the choice of free nodes or to the resize
 * thresholds shows up here even when lookups still work. The last test compares a long mixed run
 * of operations with a plain vector.
 */
#include <limits>
#include <vector>

#include "squirrel/squirrel/sqarray.h"
#include "squirrel/squirrel/sqtable.h"
#include "sq_state_fixture.h"

namespace {

SQObjectPtr I(SQInteger i)
{
	return SQObjectPtr(i);
}

// Positions and integer keys of a table's iteration.
std::vector<std::pair<SQInteger, SQInteger>> iterate(SQTable *t)
{
	std::vector<std::pair<SQInteger, SQInteger>> out;
	SQObjectPtr key, val;
	SQInteger pos = 0;
	// Next takes the position it last returned, 0 to start, and gives -1 at the end. A returned
	// position is the node index plus one, so an entry in node 0 reports 1.
	while ((pos = t->Next(false, I(pos), key, val)) != -1) {
		out.push_back({pos, _integer(key)});
	}
	return out;
}

} // namespace

TEST(SqTable, HashOfKeys)
{
	// Floats hash by their truncated integer value. NaN, infinity and 1e30 have none that fits, so
	// they share this one fixed hash.
	const SQHash smallest = SQHash(std::numeric_limits<SQInteger>::min());
	const struct {
		SQObjectPtr key;
		SQHash hash;
	} cases[] = {
		{I(5), 5},
		{I(-1), SQHash(-1)},
		{SQObjectPtr(true), 1},
		{SQObjectPtr(SQFloat(1.9f)), 1},
		{SQObjectPtr(SQFloat(-2.5f)), SQHash(-2)},
		{SQObjectPtr(std::numeric_limits<SQFloat>::quiet_NaN()), smallest},
		{SQObjectPtr(std::numeric_limits<SQFloat>::infinity()), smallest},
		{SQObjectPtr(SQFloat(1e30f)), smallest},
		{SQObjectPtr(SQUserPointer((void *)0x1238)), 0x247},
	};
	for (const auto &[key, hash] : cases) {
		EXPECT_EQ(HashObj(key), hash) << std::hex << sqtype(key);
	}
}

TEST_F(SqStateTest, TableGrowsInsideTheInsertionThatFindsNoFreeNode)
{
	SQObjectPtr t(SQTable::Create(ss, 0));
	SQTable *tab = _table(t);
	EXPECT_EQ(tab->NumNodes(), 4);
	for (SQInteger k = 1; k <= 3; k++) {
		tab->NewSlot(I(k), I(k * 10));
	}
	EXPECT_EQ(tab->NumNodes(), 4);
	// Three keys leave one of the 4 nodes empty. The fourth would use it up, so the table doubles
	// within this same call and the key must still arrive.
	tab->NewSlot(I(4), I(40));
	EXPECT_EQ(tab->NumNodes(), 8);
	EXPECT_EQ(tab->CountUsed(), 4);
	for (SQInteger k = 1; k <= 4; k++) {
		SQObjectPtr v;
		ASSERT_TRUE(tab->Get(I(k), v)) << k;
		EXPECT_EQ(_integer(v), k * 10);
	}
	tab->Remove(I(1));
	EXPECT_EQ(tab->NumNodes(), 8);
	// The table halves once no more than a quarter is used: 3 of 8 stays, 2 of 8 goes to 4. The
	// surviving keys are placed anew.
	tab->Remove(I(2));
	EXPECT_EQ(tab->NumNodes(), 4) << "2 of 8 used";
	EXPECT_EQ(tab->CountUsed(), 2);
	SQObjectPtr v;
	EXPECT_TRUE(tab->Get(I(4), v));
	EXPECT_FALSE(tab->Get(I(1), v));

	// Requested sizes round up to a power of two, as the node index is the hash masked by the size
	// less one.
	SQObjectPtr big(SQTable::Create(ss, 9));
	EXPECT_EQ(_table(big)->NumNodes(), 16);
}

TEST_F(SqStateTest, KeysOfDifferentTypesAreDifferentKeys)
{
	SQObjectPtr t(SQTable::Create(ss, 0));
	SQTable *tab = _table(t);
	// All four keys hash to 1, so they compete for one main position and only the comparison of
	// type and value keeps them apart.
	tab->NewSlot(I(1), I(100));
	tab->NewSlot(SQObjectPtr(SQFloat(1.0f)), I(200));
	tab->NewSlot(SQObjectPtr(true), I(300));
	tab->NewSlot(SQObjectPtr(SQFloat(1.9f)), I(400));
	EXPECT_EQ(tab->CountUsed(), 4);
	const struct {
		SQObjectPtr key;
		SQInteger value;
	} cases[] = {{I(1), 100}, {SQObjectPtr(SQFloat(1.0f)), 200}, {SQObjectPtr(true), 300},
		{SQObjectPtr(SQFloat(1.9f)), 400}};
	for (const auto &[key, value] : cases) {
		SQObjectPtr v;
		ASSERT_TRUE(tab->Get(key, v));
		EXPECT_EQ(_integer(v), value);
	}
	tab->NewSlot(I(1), I(101));
	EXPECT_EQ(tab->CountUsed(), 4) << "replaced, not added";
	EXPECT_TRUE(tab->Set(SQObjectPtr(true), I(301)));
	// Set only overwrites: a missing key is reported by false and not added. A null key is never
	// found, and removing it changes nothing.
	EXPECT_FALSE(tab->Set(I(2), I(0)));
	EXPECT_FALSE(tab->Set(SQObjectPtr(), I(0)));
	SQObjectPtr v;
	EXPECT_FALSE(tab->Get(SQObjectPtr(), v));
	tab->Remove(SQObjectPtr());
	EXPECT_EQ(tab->CountUsed(), 4);
}

TEST_F(SqStateTest, StringKeysAreFoundByIdentity)
{
	SQObjectPtr t(SQTable::Create(ss, 0));
	const char *names[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota"};
	for (SQInteger i = 0; i < 9; i++) {
		_table(t)->NewSlot(str(names[i]), I(i));
	}
	// Calling str again yields the same interned string object, so comparing pointers is enough to
	// find the key.
	for (SQInteger i = 0; i < 9; i++) {
		SQObjectPtr v;
		ASSERT_TRUE(_table(t)->Get(str(names[i]), v)) << names[i];
		EXPECT_EQ(_integer(v), i);
	}
	// The fourth key doubles 4 nodes to 8 and the eighth doubles them to 16, where the ninth fits.
	EXPECT_EQ(_table(t)->NumNodes(), 16);
}

// Placement of colliding keys, worked by hand: keys 0, 4 and 8 share main position 0 in 4 nodes.
TEST_F(SqStateTest, IterationFollowsNodePlacement)
{
	SQObjectPtr t(SQTable::Create(ss, 0));
	SQTable *tab = _table(t);
	tab->NewSlot(I(0), I(0));
	tab->NewSlot(I(4), I(0)); // into the free node 3, chained from 0
	tab->NewSlot(I(1), I(0)); // main position 1 is free
	using P = std::vector<std::pair<SQInteger, SQInteger>>;
	EXPECT_EQ(iterate(tab), (P{{1, 0}, {2, 1}, {4, 4}}));

	// Key 3's main position holds 4, which only is chained there: 4 moves to the free node 2.
	SQObjectPtr t2(SQTable::Create(ss, 8));
	SQTable *tab2 = _table(t2);
	// 0, 8 and 16 all mask to node 0 of 8. Colliding keys take free nodes from the top down.
	tab2->NewSlot(I(0), I(0));
	tab2->NewSlot(I(8), I(0)); // node 7
	tab2->NewSlot(I(16), I(0)); // node 6
	tab2->NewSlot(I(6), I(0)); // main position 6 taken by 16 (main 0): 16 moves to node 5
	EXPECT_EQ(iterate(tab2), (P{{1, 0}, {6, 16}, {7, 6}, {8, 8}}));
	// 16 is reachable only through the chain from node 0, so moving it must also relink the entry
	// before it.
	for (SQInteger k : {0, 8, 16, 6}) {
		SQObjectPtr v;
		EXPECT_TRUE(tab2->Get(I(k), v)) << k;
	}
	SQObjectPtr key, val;
	EXPECT_EQ(tab2->Next(false, I(8), key, val), -1);
}

TEST_F(SqStateTest, WeakReferenceValuesReadAsTheirTargets)
{
	SQObjectPtr t(SQTable::Create(ss, 0));
	SQObjectPtr target(SQArray::Create(ss, 0));
	_table(t)->NewSlot(I(1), SQObjectPtr(_array(target)->GetWeakRef(OT_ARRAY)));
	SQObjectPtr v, key;
	ASSERT_TRUE(_table(t)->Get(I(1), v));
	EXPECT_EQ(sqtype(v), OT_ARRAY);
	// With false, Next follows a weak reference to its target; with true it hands out the
	// reference itself.
	_table(t)->Next(false, SQObjectPtr(), key, v);
	EXPECT_EQ(sqtype(v), OT_ARRAY);
	_table(t)->Next(true, SQObjectPtr(), key, v);
	EXPECT_EQ(sqtype(v), OT_WEAKREF);
	SQObjectPtr clone(_table(t)->Clone());
	_table(clone)->Next(true, SQObjectPtr(), key, v);
	EXPECT_EQ(sqtype(v), OT_WEAKREF) << "cloned as a weak reference";
	v.Null();
	// This drops the last strong reference to the array. The slot stays in the table, so Get still
	// succeeds but yields null.
	target.Null();
	ASSERT_TRUE(_table(t)->Get(I(1), v));
	EXPECT_EQ(sqtype(v), OT_NULL);
}

TEST_F(SqStateTest, CloneKeepsKeysAndDelegate)
{
	SQObjectPtr t(SQTable::Create(ss, 0));
	SQObjectPtr d(SQTable::Create(ss, 0));
	_table(t)->SetDelegate(_table(d));
	for (SQInteger k = 0; k < 6; k++) {
		_table(t)->NewSlot(I(k * 7), I(k));
	}
	SQObjectPtr c(_table(t)->Clone());
	// The delegate is shared by pointer, not cloned along with the entries.
	EXPECT_EQ(_table(c)->_delegate, _table(d));
	EXPECT_EQ(_table(c)->CountUsed(), 6);
	for (SQInteger k = 0; k < 6; k++) {
		SQObjectPtr v;
		ASSERT_TRUE(_table(c)->Get(I(k * 7), v));
		EXPECT_EQ(_integer(v), k);
	}
}

TEST_F(SqStateTest, ClearHalvesALargeTable)
{
	SQObjectPtr t(SQTable::Create(ss, 16));
	for (SQInteger k = 0; k < 10; k++) {
		_table(t)->NewSlot(I(k), I(k));
	}
	EXPECT_EQ(_table(t)->NumNodes(), 16);
	_table(t)->Clear();
	// Clearing halves the nodes once, however empty the table is then; 4 nodes is the floor, as
	// the small table shows.
	EXPECT_EQ(_table(t)->NumNodes(), 8);
	EXPECT_EQ(_table(t)->CountUsed(), 0);
	EXPECT_TRUE(iterate(_table(t)).empty());
	SQObjectPtr small(SQTable::Create(ss, 0));
	_table(small)->NewSlot(I(1), I(1));
	_table(small)->Clear();
	EXPECT_EQ(_table(small)->NumNodes(), 4);
}

// Random inserts and removals against a plain model.
TEST_F(SqStateTest, TableAgreesWithAModel)
{
	SQObjectPtr t(SQTable::Create(ss, 0));
	// -1 marks an absent key; it cannot clash with a stored value, since steps count from 0.
	std::vector<int> model(200, -1);
	unsigned seed = 12345;
	for (int step = 0; step < 20000; step++) {
		// A fixed seed and wrapping unsigned arithmetic repeat the same sequence on each run, so a
		// failure can be reproduced.
		seed = seed * 1103515245 + 12345;
		const int key = int((seed >> 8) % 200);
		if ((seed >> 20) % 3 == 0) {
			_table(t)->Remove(I(key));
			model[key] = -1;
		} else {
			_table(t)->NewSlot(I(key), I(step));
			model[key] = step;
		}
	}
	SQInteger used = 0;
	for (int k = 0; k < 200; k++) {
		SQObjectPtr v;
		const bool found = _table(t)->Get(I(k), v);
		EXPECT_EQ(found, model[k] != -1) << k;
		if (found) {
			EXPECT_EQ(_integer(v), model[k]);
			used++;
		}
	}
	EXPECT_EQ(_table(t)->CountUsed(), used);
	// Iteration must visit as many entries as lookup finds, which would expose a node left behind
	// or a key stored twice.
	EXPECT_EQ(SQInteger(iterate(_table(t)).size()), used);
}
