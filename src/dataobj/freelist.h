#pragma once

#include <cstddef>

/// Thread-safe allocator of small nodes in size classes of 8 to 128 bytes; larger ones come from the heap.
/// A node is aligned to 8 bytes when its size is a multiple of 8, else to 4.
class freelist_t {
public:
	/// Null for size 0.
	static void *gimme_node(size_t size);
	/// Takes back a node that was obtained with the same size.
	static void putback_node(size_t size, void *node);
	/// Gives all memory back to the system. Only for the end of the program, when no node is in use.
	static void free_all_nodes();
};
