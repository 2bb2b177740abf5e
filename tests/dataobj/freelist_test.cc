/*
 * Checks that a freed node is handed out again within its size class, and that four threads
 * filling nodes at the same time do not write into each other's memory.
 */
#include "dataobj/freelist.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>

TEST(Freelist, ANodeIsReusedWithinItsSizeClass)
{
	// The pairs lie around class edges: 9 and 12 bytes share a class, 12 and 13 do not, while 1
	// and 8 share one.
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
			// Checked only after all 5000 nodes are filled, so a node that another thread also got
			// could show that thread's mark.
			for (char *node : nodes) {
				EXPECT_EQ(std::count(node, node + SIZE, mark), 24);
				freelist_t::putback_node(SIZE, node);
			}
		});
	}
}
