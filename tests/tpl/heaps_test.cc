#include <gtest/gtest.h>
#include <set>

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
	heap.clear();

	std::multiset<uint16> keys;
	setvelrand(5, KEEP_SEED);
	for (int step = 0; step < 15000 || !keys.empty(); step++) {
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
	EXPECT_EQ(from_binary, "dbca");
	EXPECT_EQ(from_bucket, "dcba");
}

} // namespace
