#include "tpl/freelist.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>
#include <thread>
#include <vector>

#include "support/memory_support.h"
#include "velmem.h"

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
size_t count_among(const std::vector<void *> &nodes, std::vector<void *> among)
{
	std::ranges::sort(among);
	return std::ranges::count_if(nodes, [&](void *node) { return std::ranges::binary_search(among, node); });
}
} // namespace

TEST(Freelist, NodesFreedByAThreadThatEndedAreGivenOutAgain)
{
	// A size that nothing else in this program takes, so that only these nodes are in its lists.
	constexpr size_t SIZE = 116;
	constexpr size_t COUNT = 1000;
	std::vector<void *> freed(COUNT);
	std::thread([&] {
		for (void *&node : freed) {
			node = freelist_t::gimme_node(SIZE);
		}
		for (void *node : freed) {
			freelist_t::putback_node(SIZE, node);
		}
	}).join();
	std::vector<void *> taken(COUNT);
	for (void *&node : taken) {
		node = freelist_t::gimme_node(SIZE);
	}
	// Without the hand-over they would all be new memory; a few may come from the rest of the thread's last chunk.
	EXPECT_GT(count_among(taken, freed), COUNT * 9 / 10);
	for (void *node : taken) {
		freelist_t::putback_node(SIZE, node);
	}
}

TEST(Freelist, ALongRunOfFreesOnOneThreadServesTheOthers)
{
	constexpr size_t SIZE = 108;
	constexpr size_t COUNT = 20000;
	std::vector<void *> freed(COUNT);
	for (void *&node : freed) {
		node = freelist_t::gimme_node(SIZE);
	}
	for (void *node : freed) {
		freelist_t::putback_node(SIZE, node);
	}
	// This thread keeps only a few thousand; another takes the rest without new memory.
	std::vector<void *> taken(COUNT / 2);
	std::thread([&] {
		for (void *&node : taken) {
			node = freelist_t::gimme_node(SIZE);
		}
		for (void *node : taken) {
			freelist_t::putback_node(SIZE, node);
		}
	}).join();
	EXPECT_GT(count_among(taken, freed), taken.size() * 9 / 10);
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

TEST(Freelist, TheMapPoolStartsAgainInAddressOrderOnlyWhenNoneOfItsNodesIsInUse)
{
	// This program holds no map node (no world), so the pool can start again.
	ASSERT_TRUE(freelist_t::restart_map_nodes());
	constexpr size_t SIZE = 24;
	// Several chunks' worth, freed in an order that scatters them as a torn-down map does.
	std::vector<void *> nodes(5000);
	for (void *&node : nodes) {
		node = freelist_t::gimme_map_node(SIZE);
	}
	const std::vector<void *> first = nodes;
	std::ranges::reverse(nodes);
	for (size_t i = 0; i + 7 < nodes.size(); i += 7) {
		std::swap(nodes[i], nodes[i + 3]);
	}

	// A node still held, here by another thread that ended, keeps the free lists as they are.
	void *held = nullptr;
	std::thread([&] { held = freelist_t::gimme_map_node(SIZE); }).join();
	for (void *node : nodes) {
		freelist_t::putback_map_node(SIZE, node);
	}
	EXPECT_FALSE(freelist_t::restart_map_nodes());
	void *again = freelist_t::gimme_map_node(SIZE);
	EXPECT_EQ(again, nodes.back()) << "the last node given back comes first";
	freelist_t::putback_map_node(SIZE, again);
	freelist_t::putback_map_node(SIZE, held);

	ASSERT_TRUE(freelist_t::restart_map_nodes());
	std::vector<void *> taken(nodes.size());
	for (void *&node : taken) {
		node = freelist_t::gimme_map_node(SIZE);
	}
	EXPECT_TRUE(std::ranges::is_sorted(taken)) << "one after the other in memory";
	EXPECT_EQ(std::ranges::adjacent_find(taken), taken.end());
	// The other thread's chunk is in the pool too and may come first.
	EXPECT_GT(count_among(taken, first), taken.size() * 2 / 3) << "in the memory of the pool";
	// The general pool's nodes are its own.
	void *general = freelist_t::gimme_node(SIZE);
	EXPECT_EQ(count_among({general}, taken), 0u);
	freelist_t::putback_node(SIZE, general);
	for (void *node : taken) {
		freelist_t::putback_map_node(SIZE, node);
	}
	EXPECT_TRUE(freelist_t::restart_map_nodes());
}

TEST(Freelist, MapNodesDroppedWithoutAGiveBackEachAreFreeAgainWhenThePoolStartsAgain)
{
	ASSERT_TRUE(freelist_t::restart_map_nodes());
	// Sizes of several classes, as a map's grounds, trees and arrays of places; some given back one by one.
	constexpr size_t SIZES[] = {20, 24, 32, 40};
	std::vector<std::pair<size_t, void *>> nodes;
	for (int i = 0; i < 3000; i++) {
		const size_t size = SIZES[i % 4];
		nodes.push_back({size, freelist_t::gimme_map_node(size)});
	}
	size_t dropped = 0;
	for (size_t i = 0; i < nodes.size(); i++) {
		if (i % 5 == 0) {
			freelist_t::putback_map_node(nodes[i].first, nodes[i].second);
		}
		else {
			dropped++;
		}
	}
	// Dropped but not yet counted: the pool is still in use.
	EXPECT_FALSE(freelist_t::restart_map_nodes());
	// Counted by a thread other than the one that took them, as the sum over all threads is what counts.
	std::thread([&] { freelist_t::forget_map_nodes(dropped - 1); }).join();
	EXPECT_FALSE(freelist_t::restart_map_nodes()) << "one node still counts as held";
	freelist_t::forget_map_nodes(1);
	ASSERT_TRUE(freelist_t::restart_map_nodes());

	// The pool's memory is given out again from its start, the dropped nodes' with it.
	std::vector<void *> taken;
	for (size_t i = 0; i < nodes.size(); i++) {
		taken.push_back(freelist_t::gimme_map_node(SIZES[0]));
	}
	EXPECT_TRUE(std::ranges::is_sorted(taken));
	EXPECT_EQ(std::ranges::adjacent_find(taken), taken.end());
	for (void *node : taken) {
		freelist_t::putback_map_node(SIZES[0], node);
	}
	EXPECT_TRUE(freelist_t::restart_map_nodes());
}

TEST(Freelist, TheUntouchedRestOfAChunkOfAThreadThatEndedFollowsItsNodesInMemory)
{
	ASSERT_TRUE(freelist_t::restart_map_nodes());
	constexpr size_t SIZE = 36;
	std::vector<char *> theirs(10);
	std::thread([&] {
		for (char *&node : theirs) {
			node = static_cast<char *>(freelist_t::gimme_map_node(SIZE));
		}
	}).join();
	EXPECT_TRUE(std::ranges::is_sorted(theirs));
	// A thousand more than their chunk holds: the rest of it first, one after the other, then another chunk.
	std::vector<char *> ours(1000);
	for (char *&node : ours) {
		node = static_cast<char *>(freelist_t::gimme_map_node(SIZE));
	}
	EXPECT_EQ(ours[0], theirs.back() + SIZE);
	EXPECT_EQ(std::ranges::adjacent_find(ours, [](char *a, char *b) { return b != a + SIZE; }) - ours.begin(), 899)
	    << "the chunk of 32,764 bytes holds 910 nodes";
	for (char *node : ours) {
		freelist_t::putback_map_node(SIZE, node);
	}
	for (char *node : theirs) {
		freelist_t::putback_map_node(SIZE, node);
	}
	EXPECT_TRUE(freelist_t::restart_map_nodes());
}

TEST(Freelist, ChunksWhoseNodesAreAllFreeGoBackAndTheOthersStay)
{
	// 20,000 nodes of 44 bytes fill about 27 chunks; one node kept holds its chunk, and another size class is
	// left alone.
	constexpr size_t SIZE = 44, OTHER = 52;
	std::vector<char *> nodes(20000);
	for (char *&node : nodes) {
		node = static_cast<char *>(freelist_t::gimme_node(SIZE));
		std::fill_n(node, SIZE, 1);
	}
	char *other = static_cast<char *>(freelist_t::gimme_node(OTHER));
	std::fill_n(other, OTHER, 2);
	char *const kept = nodes[12345];
	for (char *node : nodes) {
		if (node != kept) {
			freelist_t::putback_node(SIZE, node);
		}
	}
	const size_t released = freelist_t::release_free_chunks();
	EXPECT_GE(released, 25u);
	EXPECT_EQ(freelist_t::release_free_chunks(), 0u);
	// What stays is whole: the kept nodes can be written, and the free nodes of their chunks are given out again.
	EXPECT_TRUE(std::all_of(kept, kept + SIZE, [](char c) { return c == 1; }));
	EXPECT_TRUE(std::all_of(other, other + OTHER, [](char c) { return c == 2; }));
	std::vector<char *> again(2000);
	for (char *&node : again) {
		node = static_cast<char *>(freelist_t::gimme_node(SIZE));
		std::fill_n(node, SIZE, 3);
	}
	EXPECT_TRUE(std::all_of(kept, kept + SIZE, [](char c) { return c == 1; }));
	for (char *node : again) {
		freelist_t::putback_node(SIZE, node);
	}
	freelist_t::putback_node(SIZE, kept);
	freelist_t::putback_node(OTHER, other);
}

TEST(Freelist, MapNodesLieAlignedInMappingsOfTheirOwnThatCountAsFarAsChunksReachAndStillGoBack)
{
	ASSERT_TRUE(freelist_t::restart_map_nodes());
	const size_t counted_before = pages_in_use() - freelist_t::map_pool_reserve();
	// 255 nodes of 128 bytes fill a chunk, and 63 chunks a block of 2 MiB: these take three blocks.
	constexpr size_t SIZE = 128;
	std::vector<char *> nodes(40000);
	for (char *&node : nodes) {
		node = static_cast<char *>(freelist_t::gimme_map_node(SIZE));
		std::fill_n(node, SIZE, 1);
	}
	const size_t counted = pages_in_use() - freelist_t::map_pool_reserve();
	EXPECT_GE(counted, nodes.size() * SIZE);
	// Chunks that an earlier map left are given out first; a new one adds its header and the end that no node fills.
	EXPECT_LE(counted - counted_before, nodes.size() * SIZE * 101 / 100);
	const auto check = [](const std::vector<char *> &given, const char *when) {
		EXPECT_TRUE(std::ranges::all_of(given, [](char *node) {
			return reinterpret_cast<uintptr_t>(node) % freelist_t::alignment_of(SIZE) == 0;
		})) << when;
		for (size_t i = 0; i < given.size(); i += 997) {
			EXPECT_TRUE(in_fenced_mapping(given[i])) << when << " " << i;
		}
	};
	check(nodes, "new");
	EXPECT_EQ(std::ranges::adjacent_find(nodes), nodes.end());
	char *const kept = nodes.back();
	nodes.pop_back();
	for (char *node : nodes) {
		freelist_t::putback_map_node(SIZE, node);
	}
#if defined(__SANITIZE_ADDRESS__)
	EXPECT_TRUE(__asan_address_is_poisoned(nodes.front())) << "a node given back is no one's";
	EXPECT_FALSE(__asan_address_is_poisoned(kept));
#endif
	EXPECT_FALSE(freelist_t::restart_map_nodes()) << "one node still counts as held";
	EXPECT_TRUE(std::all_of(kept, kept + SIZE, [](char c) { return c == 1; }));
	freelist_t::putback_map_node(SIZE, kept);
	ASSERT_TRUE(freelist_t::restart_map_nodes());

	// The chunks are given out again in address order, in the same memory.
	std::vector<char *> again(nodes.size() + 1);
	for (char *&node : again) {
		node = static_cast<char *>(freelist_t::gimme_map_node(SIZE));
	}
	EXPECT_TRUE(std::ranges::is_sorted(again));
	check(again, "again");
	EXPECT_EQ(pages_in_use() - freelist_t::map_pool_reserve(), counted) << "no new chunk";
	for (char *node : again) {
		freelist_t::putback_map_node(SIZE, node);
	}
	EXPECT_TRUE(freelist_t::restart_map_nodes());
}
