/*
 * Runs the binary heap and the bucket heap against simple models under seeded random inserts and
 * pops. One model is a sorted multiset, which settles only the order of the keys; the other is a
 * plain sifting heap, which also settles the order among equal keys. Heap and model get the same
 * items at each step and are drained together at the end.
 */
#include <gtest/gtest.h>
#include <set>
#include <vector>

#include "tpl/bucket_heap_tpl.h"
#include "utils/velrandom.h"

namespace {

struct item_t {
	uint16 key;
	char name;

	uint16 get_key() const { return key; }
	bool operator<=(const item_t &other) const { return key <= other.key; }
};

template <class heap_t>
void expect_smallest_first()
{
	heap_t heap;
	heap.insert({5, 0});
	heap.insert({500, 0});
	// Items that survived this would upset the count check in the loop.
	heap.clear();

	std::multiset<uint16> keys;
	setvelrand(5, KEEP_SEED);
	for (int step = 0; step < 15000 || !keys.empty(); step++) {
		// Three steps in four insert, so the heap gains about half an item a step; from step 15000
		// on it is only drained.
		if (step < 15000 && (keys.empty() || velrand(4) > 0)) {
			heap.insert({*keys.insert(velrand(400)), 0});
		}
		else {
			ASSERT_EQ(heap.pop().key, keys.extract(keys.begin()).value());
		}
		ASSERT_EQ(heap.get_count(), keys.size());
	}
	EXPECT_DEATH(heap.pop(), "!empty");
}

TEST(HeapsDeathTest, PopTheSmallestUntilEmpty)
{
	expect_smallest_first<binary_heap_tpl<item_t>>();
	expect_smallest_first<bucket_heap_tpl<item_t>>();
}

TEST(Heaps, EqualKeysComeOutInAFixedOrder)
{
	const item_t items[] = {{1, 'a'}, {1, 'b'}, {1, 'c'}, {1, 'd'}};
	// This heap holds pointers but must compare the items: ordering by address would give "abcd".
	binary_heap_tpl<const item_t *> binary;
	bucket_heap_tpl<item_t> bucket;
	for (const item_t &item : items) {
		binary.insert(&item);
		bucket.insert(item);
	}
	std::string from_binary, from_bucket;
	while (!binary.empty()) {
		from_binary += binary.pop()->name;
		from_bucket += bucket.pop().name;
	}
	// The inserts leave d, c, b, a in slots 1 to 4. When d is popped, b as the right child wins
	// the tie with c and moves up, and a sinks to slot 3; then b, c and a follow. The bucket heap
	// gives out equal keys last in, first out.
	EXPECT_EQ(from_binary, "dbca");
	EXPECT_EQ(from_bucket, "dcba");
}

/// An item that its key orders and its number tells apart from the equal ones.
struct numbered_t {
	uint16 key;
	uint32 number;

	bool operator<=(const numbered_t &other) const { return key <= other.key; }
};

/// The binary heap as a textbook writes it, sifting the last element down from the top with two comparisons a
/// level: the order, ties included, that the searches' results depend on.
class sifting_heap_t {
public:
	void insert(numbered_t item)
	{
		slots.push_back(item);
		// Slot 0 is a filler, so the parent of slot n is n / 2. An item equal to its parent rises
		// above it.
		for (size_t hole = slots.size() - 1; hole > 1 && item <= slots[hole / 2]; hole /= 2) {
			std::swap(slots[hole], slots[hole / 2]);
		}
	}
	// The heap must not be empty, as slot 1 is read unchecked.
	numbered_t pop()
	{
		const numbered_t top = slots[1];
		const numbered_t sinking = slots.back();
		slots.pop_back();
		const size_t count = slots.size() - 1;
		size_t hole = 1;
		for (size_t child = 2; child <= count; child = hole * 2) {
			// The right child wins a tie, and below a child equal to the sinking item still moves
			// up; a strict comparison in either place would change the order of ties.
			if (child < count && slots[child + 1] <= slots[child]) {
				child++;
			}
			if (!(slots[child] <= sinking)) {
				break;
			}
			slots[hole] = slots[child];
			hole = child;
		}
		// After the last item is popped there is no slot 1 to write to.
		if (count > 0) {
			slots[hole] = sinking;
		}
		return top;
	}
	bool empty() const { return slots.size() == 1; }

private:
	std::vector<numbered_t> slots{numbered_t{}};
};

TEST(Heaps, TheBinaryHeapPopsInTheOrderOfPlainSifting)
{
	// Few distinct keys make long runs of ties.
	const struct {
		uint16 keys;
		// With 7 inserts in 8 steps, 60000 steps pile up about 45,000 items before the draining.
		uint32 steps, inserts_in_8;
	} cases[] = {{1, 3000, 5}, {3, 20000, 5}, {40, 20000, 6}, {400, 20000, 5}, {5, 60000, 7}};
	for (const auto &[keys, steps, inserts_in_8] : cases) {
		SCOPED_TRACE(testing::Message() << keys << " keys");
		binary_heap_tpl<numbered_t> heap(8);
		sifting_heap_t model;
		setvelrand(11, KEEP_SEED);
		for (uint32 step = 0; step < steps || !model.empty(); step++) {
			if (step < steps && (model.empty() || velrand(8) < inserts_in_8)) {
				// The step number is unique, so two equal keys popped in the wrong order show up.
				const numbered_t item{uint16(velrand(keys)), step};
				heap.insert(item);
				model.insert(item);
			}
			else {
				ASSERT_EQ(heap.pop().number, model.pop().number) << "step " << step;
			}
		}
		EXPECT_TRUE(heap.empty());
	}
}

} // namespace
