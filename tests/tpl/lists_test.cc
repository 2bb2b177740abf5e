/*
 * Runs the linked list and the hash tables through adding, looking up, removing and iterating, and
 * compares what they show from outside. Several keys are chosen to land in one bucket, so the
 * results depend on the order inside a bucket as well as on the buckets. The last test expects
 * taking from an empty container to end the program.
 */
#include <gmock/gmock.h>

#include "support/test_support.h"
#include "tpl/inthashtable_tpl.h"
#include "tpl/plainstringhashtable_tpl.h"
#include "tpl/ptrhashtable_tpl.h"

using namespace testing;

namespace {

// The caller names key_type, so const char * keys can be copied into std::string and compared by
// text instead of by address.
template <class key_type, class table_t>
std::vector<key_type> keys_of(const table_t &table)
{
	std::vector<key_type> keys;
	for (const auto &node : table) {
		keys.emplace_back(node.key);
	}
	return keys;
}

TEST(List, KeepsHeadAndTailThroughRemovals)
{
	slist_tpl<std::string> list;
	list.append("b");
	list.insert("a");
	list.append("a");
	list.append("c");
	EXPECT_FALSE(list.append_unique("b"));
	// Only the first of the two "a" goes: a b a c becomes b a c. Removing "c" then takes the last
	// node, so appending "d" works only if the tail has moved back to "a".
	EXPECT_TRUE(list.remove("a"));
	EXPECT_TRUE(list.remove("c"));
	EXPECT_FALSE(list.remove("c"));
	list.append("d");
	EXPECT_THAT(list, ElementsAre("b", "a", "d"));
	EXPECT_EQ(list.at(1), "a");
	EXPECT_EQ(list.back(), "d");

	slist_tpl<std::string> moved = std::move(list);
	for (const char *expected : {"b", "a", "d"}) {
		EXPECT_EQ(moved.remove_first(), expected);
	}
	EXPECT_TRUE(moved.append_unique("e"));
	EXPECT_THAT(moved, ElementsAre("e"));
}

TEST(Hashtable, PutRefusesADuplicateAndSetReplacesIt)
{
	const log_capture_t log;
	stringhashtable_tpl<int> table;
	const std::string same_text = "key";
	EXPECT_TRUE(table.put("key", 1));
	EXPECT_EQ(table.set("yek", 5), 0);
	EXPECT_EQ(log.text(), "");
	EXPECT_FALSE(table.put(same_text.c_str(), 2));
	EXPECT_THAT(log.text(), StartsWith("ERROR: hashtable_tpl::put:\tDuplicate hash!\n"));
	EXPECT_EQ(table.set(same_text.c_str(), 3), 1);
	EXPECT_EQ(table.get_count(), 2u);
	EXPECT_EQ(table.remove("key"), 3);
	EXPECT_EQ(table.remove("key"), 0);
	EXPECT_EQ(table.access("key"), nullptr);
	EXPECT_EQ(table.get("yek"), 5);
	EXPECT_EQ(table.get_count(), 1u);
}

TEST(Hashtable, IteratesByBucketThenByKey)
{
	// "e" is in bucket 0, "d" in 100; only the first 16 bytes count, and they count unsigned.
	const std::vector<std::string> ordered = {"e", "eeeeeeeeeeeeeeeea", "eeeeeeeeeeeeeeeez", "\xE4", "a", "b", "d"};
	plainstringhashtable_tpl<int> strings;
	for (const int i : {6, 2, 4, 0, 5, 1, 3}) {
		strings.put(std::string(ordered[i]).c_str(), i);
	}
	EXPECT_EQ(keys_of<std::string>(strings), ordered);

	inthashtable_tpl<sint64, int> numbers;
	// As 32 bits, -1 is 4294967295, which leaves 67 modulo 101, so it shares a bucket with 67 and
	// precedes it as the smaller key. 1LL << 32 has zeros in its low 32 bits and joins 0 and 202
	// in bucket 0.
	for (const sint64 key : {100LL, 202LL, -1LL, 1LL << 32, 0LL, 67LL, 1LL}) {
		numbers.put(key, static_cast<int>(key % 1000));
	}
	EXPECT_THAT(keys_of<sint64>(numbers), ElementsAre(0, 202, 1LL << 32, 1, -1, 67, 100));
	EXPECT_EQ(numbers.remove_first(), 0);
	EXPECT_EQ(numbers.remove_first(), 202);
	numbers.clear();
	EXPECT_TRUE(numbers.empty() && numbers.begin() == numbers.end());
}

TEST(Hashtable, FindsPointerKeysThatShareBuckets)
{
	char objects[500];
	ptrhashtable_tpl<const char *, std::unique_ptr<int>> table;
	for (int i = 0; i < 500; i += 2) {
		table.put(objects + i, std::make_unique<int>(i));
	}
	for (int i = 0; i < 500; i++) {
		// A missing key yields an empty pointer, read here as -1: offset 4 expects 4, offset 3
		// expects -1.
		const std::unique_ptr<int> &value = table.get(objects + i);
		EXPECT_EQ(value ? *value : -1, i % 2 ? -1 : i);
	}
}

TEST(ListsDeathTest, TakingFromNothingIsFatal)
{
	EXPECT_FATAL(slist_tpl<int>().remove_first(), "List of <.*> is empty");
	EXPECT_FATAL(slist_tpl<int>().at(0), "index 0 is out of bounds");
	EXPECT_FATAL(stringhashtable_tpl<int>().remove_first(), "Hashtable already empty!");
}

} // namespace
