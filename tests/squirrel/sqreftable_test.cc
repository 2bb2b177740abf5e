/*
 * Exercises RefTable, through which a state keeps objects alive by explicit request. The table
 * holds one entry per object with a count of requests, while the object itself gets a single
 * reference however high that count is. Entries are also roots for the collector.
 */
#include "squirrel/squirrel/sqtable.h"
#include "sq_state_fixture.h"

TEST_F(SqStateTest, ReferenceTableCountsExplicitReferences)
{
	RefTable &refs = ss->_refs_table;
	SQObjectPtr t(SQTable::Create(ss, 0));
	SQTable *raw = _table(t);
	refs.AddRef(t);
	refs.AddRef(t);
	EXPECT_EQ(refs.GetRefCount(t), 2u);
	// One reference is the handle t and the other the table's, though AddRef ran twice.
	EXPECT_EQ(raw->_uiRef, 2u) << "the table holds one reference of its own";
	const size_t alive = chain_length();
	t.Null();
	SQObject handle;
	handle._type = OT_TABLE;
	// A plain SQObject takes no reference. Clearing the whole payload first leaves no stray bits
	// beside the pointer.
	handle._unVal.raw = 0;
	handle._unVal.pRefCounted = raw;
	EXPECT_FALSE(refs.Release(handle));
	EXPECT_EQ(chain_length(), alive);
	EXPECT_TRUE(refs.Release(handle));
	EXPECT_EQ(chain_length(), alive - 1) << "the object died with its last reference";
	EXPECT_EQ(refs.SlotsUsed(), 0u);
	// The table is freed by now, so the handle serves merely as a key to look up.
	EXPECT_FALSE(refs.Release(handle)) << "no longer registered";
}

TEST_F(SqStateTest, ReferenceTableGrowsAndKeepsCounts)
{
	RefTable &refs = ss->_refs_table;
	EXPECT_EQ(refs.NumSlots(), 4u);
	SQObjectPtr values[] = {SQObjectPtr(SQInteger(5)), SQObjectPtr(SQFloat(5.0f)), SQObjectPtr(true), str("five"),
		SQObjectPtr(SQTable::Create(ss, 0))};
	for (int i = 0; i < 5; i++) {
		for (int n = 0; n <= i; n++) {
			refs.AddRef(values[i]);
		}
		// Four slots hold four entries; the fifth doubles them to 8, and the counts 1 to 5 must
		// survive the move.
		EXPECT_EQ(refs.NumSlots(), i < 4 ? 4u : 8u) << i;
	}
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(refs.GetRefCount(values[i]), SQUnsignedInteger(i + 1)) << i;
	}
	EXPECT_EQ(refs.SlotsUsed(), 5u) << "integer 5 and float 5.0 are two entries";
}

TEST_F(SqStateTest, ReferenceCountQueryRegistersWithoutReferences)
{
	RefTable &refs = ss->_refs_table;
	SQObjectPtr values[] = {SQObjectPtr(SQInteger(1)), SQObjectPtr(SQInteger(2)), SQObjectPtr(SQInteger(3)),
		SQObjectPtr(SQInteger(4)), SQObjectPtr(SQInteger(5))};
	for (int i = 0; i < 4; i++) {
		// Asking for a count creates an entry with count 0, so these four queries fill all four
		// slots.
		EXPECT_EQ(refs.GetRefCount(values[i]), 0u);
	}
	// A resize carries the nodes without references along.
	refs.AddRef(values[4]);
	EXPECT_EQ(refs.NumSlots(), 8u);
	EXPECT_EQ(refs.SlotsUsed(), 5u);
	EXPECT_TRUE(refs.Release(values[0])) << "a node without references is dropped";
	EXPECT_EQ(refs.SlotsUsed(), 4u);
	EXPECT_EQ(refs.GetRefCount(values[4]), 1u);
}

TEST_F(SqStateTest, RegisteredObjectsAreMarkedAsRoots)
{
	SQObjectPtr t(SQTable::Create(ss, 0));
	ss->_refs_table.AddRef(t);
	SQCollectable *marked = nullptr;
	ss->_refs_table.Mark(&marked);
	EXPECT_EQ(marked, static_cast<SQCollectable *>(_table(t)));
	EXPECT_TRUE(_table(t)->_uiRef & MARK_FLAG);
	// Back onto the state's chain, as a collection would leave it.
	_table(t)->UnMark();
	SQCollectable::RemoveFromChain(&marked, _table(t));
	SQCollectable::AddToChain(&ss->_gc_chain, _table(t));
	EXPECT_EQ(_table(t)->_uiRef, 2u);
}
