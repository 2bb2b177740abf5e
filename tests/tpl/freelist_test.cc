#include "tpl/freelist.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>

TEST(Freelist, ANodeIsReusedWithinItsSizeClass)
{
	const std::tuple<size_t, size_t, bool> cases[] = {
	    {1, 8, true}, {8, 9, false}, {9, 12, true}, {12, 13, false}, {125, 128, true}, {128, 129, false}};
	for (const auto &[first, second, same_class] : cases) {
		void *node = freelist_t::gimme_node(first);
		freelist_t::putback_node(first, node);
		void *next = freelist_t::gimme_node(second);
		EXPECT_EQ(next == node, same_class) << first << " " << second;
		freelist_t::putback_node(second, next);
	}
	EXPECT_EQ(freelist_t::gimme_node(0), nullptr);
	freelist_t::putback_node(16, nullptr);
}

TEST(Freelist, ThreadsNeverShareANode)
{
	std::vector<std::jthread> threads;
	for (char mark = 1; mark <= 4; mark++) {
		threads.emplace_back([mark] {
			constexpr size_t SIZE = 24;
			std::vector<char *> nodes(5000);
			for (char *&node : nodes) {
				node = static_cast<char *>(memset(freelist_t::gimme_node(SIZE), mark, SIZE));
			}
			for (char *node : nodes) {
				EXPECT_EQ(std::count(node, node + SIZE, mark), 24);
				freelist_t::putback_node(SIZE, node);
			}
		});
	}
}

namespace {
struct four_t {
	char bytes[12];
	int number;
};
struct eight_t {
	double number;
	char byte;
};
struct twelve_t {
	int numbers[3];
};
struct [[gnu::packed]] odd_t {
	char bytes[13];
};
struct alignas(16) sixteen_t {
	char byte;
};
struct alignas(16) large_t {
	char bytes[200];
};

template <class T>
concept allocatable = requires
{
	freelist_t::gimme_node_for<T>();
};
} // namespace

TEST(Freelist, RefusesTypesThatNeedMoreAlignmentThanTheirNodeHas)
{
	static_assert(allocatable<four_t> && allocatable<eight_t> && allocatable<twelve_t> && allocatable<odd_t>);
	static_assert(!allocatable<sixteen_t> && !allocatable<long double>);
	// Heap nodes have the heap's alignment.
	static_assert(allocatable<large_t>);

	for (size_t size : {8, 16, 24, 128, 129, 256}) {
		void *nodes[3];
		for (void *&node : nodes) {
			node = freelist_t::gimme_node(size);
			EXPECT_EQ(reinterpret_cast<uintptr_t>(node) % freelist_t::alignment_of(size), 0u) << size;
		}
		for (void *node : nodes) {
			freelist_t::putback_node(size, node);
		}
	}
	void *node = freelist_t::gimme_node_for<eight_t>();
	EXPECT_EQ(reinterpret_cast<uintptr_t>(node) % alignof(eight_t), 0u);
	freelist_t::putback_node_for<eight_t>(node);
}
