#pragma once

#include <cstddef>

/// Thread-safe allocator of small nodes in size classes of 8 to 128 bytes; larger ones come from the heap.
/// A node is aligned to 8 bytes when its size is a multiple of 8, else to 4.
///
/// The grounds and objects of the map and their object lists take their nodes from a pool of their own, which a
/// world that has gone can hand out again from the start of its memory: a map loaded after another then lies in
/// memory in the order that it is read, instead of in the order in which the old map happened to free its nodes.
class freelist_t {
public:
	static constexpr size_t MAX_NODE_SIZE = 128;

	/// The alignment that every node of this size has.
	static constexpr size_t alignment_of(size_t size)
	{
		return size > MAX_NODE_SIZE ? alignof(std::max_align_t) : size % 8 == 0 ? 8 : 4;
	}

	/// True when nodes of this type can be given out.
	template <class T>
	static constexpr bool fits = alignof(T) <= alignment_of(sizeof(T));

	/// Null for size 0.
	static void *gimme_node(size_t size);
	/// Takes back a node that was obtained with the same size.
	static void putback_node(size_t size, void *node);
	/// Gives back to the system the chunks whose nodes are all free in the shared lists and the calling thread's,
	/// such as those of the lists that making a map used for a while. The number of chunks given back.
	static size_t release_free_chunks();
	/// Gives all memory back to the system. Only for the end of the program, when no node is in use.
	static void free_all_nodes();

	/// As gimme_node() and putback_node(), for the map's pool; a node goes back to the pool it came from.
	static void *gimme_map_node(size_t size);
	static void putback_map_node(size_t size, void *node);
	/// Forgets the free nodes of the map's pool and gives its memory out again in address order. Only while no
	/// other thread takes or gives map nodes; false, changing nothing, while any map node is still in use.
	static bool restart_map_nodes();
	/// Bytes that the map's pool holds beyond its chunks: the rest of its newest block and the end of each block that no
	/// chunk fills. The memory of the chunks and blocks counts in pages_in_use() and not in the heap's figures.
	static size_t map_pool_reserve();
	/// Counts as given back `count` map nodes that their holders drop without a call each because the whole map goes
	/// and restart_map_nodes() follows. Should that restart fail, their memory waits for the next one that succeeds.
	static void forget_map_nodes(size_t count);

	/// Raw memory for one T; types that need more alignment than their node has are refused.
	template <class T>
	requires fits<T>
	static void *gimme_node_for() { return gimme_node(sizeof(T)); }
	template <class T>
	requires fits<T>
	static void putback_node_for(void *node) { putback_node(sizeof(T), node); }
};
