#include "tpl/freelist.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <sanitizer/asan_interface.h>
#include <vector>

#include "velmem.h"

namespace {

constexpr size_t MIN_NODE_SIZE = 8;
constexpr size_t MAX_NODE_SIZE = freelist_t::MAX_NODE_SIZE;
constexpr size_t SIZE_STEP = 4;
constexpr size_t CLASSES = MAX_NODE_SIZE / SIZE_STEP + 1;
constexpr size_t CHUNK_PAYLOAD = 32764;
/// Nodes that a thread takes from the shared lists at a time.
constexpr size_t REFILL_COUNT = 128;
/// A thread keeps at most this many free nodes of one size before it hands them all to the shared lists.
constexpr size_t KEEP_COUNT = 4096;

struct chunk_t {
	chunk_t *next;
	/// The node size of the chunk, for giving back the chunks of one size whose nodes are all free.
	size_t size;
};

size_t rounded(size_t size)
{
	return std::max(MIN_NODE_SIZE, (size + SIZE_STEP - 1) / SIZE_STEP * SIZE_STEP);
}

// A free node holds the link to the next one. It may be aligned to only 4 bytes, hence memcpy().
// Free nodes are poisoned so that the sanitizer build notices their use; the links are reached through these two.

void *next_of(void *node)
{
	void *next;
	ASAN_UNPOISON_MEMORY_REGION(node, sizeof(next));
	memcpy(&next, node, sizeof(next));
	ASAN_POISON_MEMORY_REGION(node, sizeof(next));
	return next;
}

void set_next(void *node, void *next)
{
	ASAN_UNPOISON_MEMORY_REGION(node, sizeof(next));
	memcpy(node, &next, sizeof(next));
	ASAN_POISON_MEMORY_REGION(node, sizeof(next));
}

/// A singly linked list of free nodes of one size, which knows its last node so that lists join in one step.
/// A thread's list of the map's pool also owns the untouched rest of its newest chunk, which it gives out in address
/// order without linking each node first: a loaded map takes millions of nodes one after the other.
struct node_list_t {
	void *head = nullptr;
	void *tail = nullptr;
	size_t count = 0;
	char *fresh = nullptr;
	char *fresh_end = nullptr;

	void *take_fresh(size_t size)
	{
		void *node = fresh;
		fresh += size;
		ASAN_UNPOISON_MEMORY_REGION(node, size);
		return node;
	}

	/// Links the untouched rest, for lists that others take over.
	void link_fresh(size_t size)
	{
		while (fresh != fresh_end) {
			fresh_end -= size;
			push(size, fresh_end);
		}
		fresh = fresh_end = nullptr;
	}

	void push(size_t size, void *node)
	{
		ASAN_POISON_MEMORY_REGION(node, size);
		set_next(node, head);
		if (!head) {
			tail = node;
		}
		head = node;
		count++;
	}

	void *pop(size_t size)
	{
		void *node = head;
		head = next_of(node);
		if (!head) {
			tail = nullptr;
		}
		else {
			// The nodes of a world that was torn down lie all over memory: fetching the next one now hides the wait
			// for memory behind the work that its caller does with this one.
			__builtin_prefetch(head, 1);
		}
		count--;
		ASAN_UNPOISON_MEMORY_REGION(node, size);
		return node;
	}

	/// Puts all of other in front of this list.
	void take_all(node_list_t &other)
	{
		if (!other.head) {
			return;
		}
		set_next(other.tail, head);
		if (!head) {
			tail = other.tail;
		}
		head = other.head;
		count += other.count;
		other.head = other.tail = nullptr;
		other.count = 0;
	}

	/// Moves up to n nodes from the front of other into this empty list.
	void take_front(node_list_t &other, size_t n)
	{
		head = tail = other.head;
		count = 1;
		while (count < n && next_of(tail)) {
			tail = next_of(tail);
			count++;
		}
		other.head = next_of(tail);
		if (!other.head) {
			other.tail = nullptr;
		}
		other.count -= count;
		set_next(tail, nullptr);
	}
};

/// The pools: the general one and the map's.
enum pool_id_t { GENERAL, MAP, POOLS };

/// The head of a block of the map's pool, which its chunks follow. Chunks are aligned as by malloc(), as their nodes
/// of a multiple of 8 bytes must be aligned to 8.
struct alignas(std::max_align_t) block_t {
	block_t *next;
};

constexpr size_t CHUNK_BYTES = sizeof(chunk_t) + CHUNK_PAYLOAD;
constexpr size_t CHUNK_STRIDE = (CHUNK_BYTES + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                alignof(std::max_align_t);
/// A new map fills some hundred megabytes of chunks at once, whose pages a block makes present in one call.
constexpr size_t BLOCK_BYTES = size_t(2) << 20;
static_assert(BLOCK_BYTES >= own_pages_from);
constexpr size_t CHUNKS_PER_BLOCK = (BLOCK_BYTES - sizeof(block_t)) / CHUNK_STRIDE;
static_assert(CHUNKS_PER_BLOCK > 0);

/// The shared state of one pool, under the mutex.
struct pool_t {
	node_list_t shared_lists[CLASSES];
	chunk_t *chunk_list = nullptr;
	/// Chunks of the map's pool that a restart freed, in address order.
	chunk_t *spare_chunks = nullptr;
	/// The map's pool: its blocks, newest first, and the chunks of the newest not yet given out.
	block_t *blocks = nullptr;
	size_t block_chunks_left = 0;
	/// Advances when the pool's memory is taken away or handed out anew, which leaves every thread's own lists
	/// of the pool invalid.
	std::atomic<unsigned> generation = 0;
};

pool_t pools[POOLS];
std::mutex freelist_mutex;

/// The map's chunks lie one after the other in their blocks, so a restart gives them out in address order still.
chunk_t *carve_chunk(pool_t &pool)
{
	if (pool.block_chunks_left == 0) {
		auto *block = static_cast<block_t *>(xmalloc_pages(BLOCK_BYTES));
		// Until a chunk is given out, its memory is no one's, for the sanitizer build.
		ASAN_POISON_MEMORY_REGION(block + 1, BLOCK_BYTES - sizeof(block_t));
		block->next = pool.blocks;
		pool.blocks = block;
		pool.block_chunks_left = CHUNKS_PER_BLOCK;
	}
	char *const first = reinterpret_cast<char *>(pool.blocks + 1);
	auto *chunk = reinterpret_cast<chunk_t *>(first + (CHUNKS_PER_BLOCK - pool.block_chunks_left) * CHUNK_STRIDE);
	pool.block_chunks_left--;
	ASAN_UNPOISON_MEMORY_REGION(chunk, sizeof(chunk_t));
	return chunk;
}

void add_chunk(pool_t &pool, size_t size, node_list_t &list, bool fresh)
{
	const size_t count = CHUNK_PAYLOAD / size;
	chunk_t *chunk = pool.spare_chunks;
	if (chunk) {
		pool.spare_chunks = chunk->next;
	}
	else if (&pool == &pools[MAP]) {
		chunk = carve_chunk(pool);
	}
	else {
		chunk = static_cast<chunk_t *>(xmalloc(CHUNK_BYTES));
	}
	chunk->next = pool.chunk_list;
	chunk->size = size;
	pool.chunk_list = chunk;

	char *nodes = reinterpret_cast<char *>(chunk + 1);
	if (fresh) {
		ASAN_POISON_MEMORY_REGION(nodes, CHUNK_PAYLOAD);
		list.fresh = nodes;
		list.fresh_end = nodes + count * size;
		return;
	}
	// Pushed from the end, so that nodes are given out in address order.
	for (size_t i = count; i-- > 0;) {
		list.push(size, nodes + i * size);
	}
}

void register_thread();

/// The free nodes of one thread, taken and given without the lock: a map's load and teardown pass millions.
/// Plain data with a constant start, so that reaching it costs no call: a thread_local with a destructor is reached
/// through a wrapper that checks its construction on every use.
struct thread_lists_t {
	static constexpr unsigned NOT_STARTED = ~0u;

	node_list_t lists[POOLS][CLASSES];
	unsigned lists_generation[POOLS];
	/// Map nodes taken less map nodes given by this thread; written by it alone.
	std::atomic<long long> map_nodes_in_use;

	node_list_t &list_of(pool_id_t pool, size_t size)
	{
		const unsigned now = pools[pool].generation.load(std::memory_order_relaxed);
		if (now != lists_generation[pool]) [[unlikely]] {
			start_again(pool, now);
		}
		return lists[pool][size / SIZE_STEP];
	}

	[[gnu::noinline]] void start_again(pool_id_t pool, unsigned now)
	{
		if (lists_generation[pool] == NOT_STARTED) {
			register_thread();
		}
		std::fill(std::begin(lists[pool]), std::end(lists[pool]), node_list_t{});
		lists_generation[pool] = now;
	}
};

constinit thread_local thread_lists_t own = {{}, {thread_lists_t::NOT_STARTED, thread_lists_t::NOT_STARTED}, 0};

// Under the mutex: the threads that have lists, and the map nodes in use counted by threads that ended (less those
// that forget_map_nodes() counts as given back).
std::vector<thread_lists_t *> &thread_registry()
{
	static std::vector<thread_lists_t *> threads;
	return threads;
}
long long ended_threads_map_nodes = 0;

/// Hands the nodes of a thread that ends to the shared lists. Made once per thread, at its first node.
struct thread_lists_return_t {
	thread_lists_return_t()
	{
		const std::lock_guard lock(freelist_mutex);
		thread_registry().push_back(&own);
	}
	~thread_lists_return_t()
	{
		const std::lock_guard lock(freelist_mutex);
		for (int pool = 0; pool < POOLS; pool++) {
			if (own.lists_generation[pool] == pools[pool].generation.load(std::memory_order_relaxed)) {
				for (size_t i = 0; i < CLASSES; i++) {
					own.lists[pool][i].link_fresh(i * SIZE_STEP);
					pools[pool].shared_lists[i].take_all(own.lists[pool][i]);
				}
			}
		}
		ended_threads_map_nodes += own.map_nodes_in_use.load(std::memory_order_relaxed);
		std::erase(thread_registry(), &own);
	}
};

void register_thread()
{
	static thread_local thread_lists_return_t returner;
	(void)returner;
}

// The lock is taken out of line, so that the common case saves no registers.

[[gnu::noinline]] void refill(pool_id_t id, size_t size, node_list_t &list)
{
	const std::lock_guard lock(freelist_mutex);
	pool_t &pool = pools[id];
	node_list_t &shared = pool.shared_lists[size / SIZE_STEP];
	if (shared.head) {
		list.take_front(shared, REFILL_COUNT);
	}
	else {
		// The general pool counts its free nodes to give chunks back, so only the map's keeps them untouched.
		add_chunk(pool, size, list, id == MAP);
	}
}

[[gnu::noinline]] void hand_over(pool_id_t id, size_t size, node_list_t &list)
{
	const std::lock_guard lock(freelist_mutex);
	pools[id].shared_lists[size / SIZE_STEP].take_all(list);
}

[[gnu::noinline]] void *gimme_after_refill(pool_id_t id, size_t size, node_list_t &list)
{
	refill(id, size, list);
	return list.head ? list.pop(size) : list.take_fresh(size);
}

/// Every path ends in a tail call or a return, so that the common ones save no registers.
void *gimme(pool_id_t id, size_t size)
{
	size = rounded(size);
	node_list_t &list = own.list_of(id, size);
	if (list.head) [[likely]] {
		return list.pop(size);
	}
	if (list.fresh != list.fresh_end) [[likely]] {
		return list.take_fresh(size);
	}
	return gimme_after_refill(id, size, list);
}

void putback(pool_id_t id, size_t size, void *node)
{
	size = rounded(size);
	node_list_t &list = own.list_of(id, size);
	list.push(size, node);
	if (list.count >= KEEP_COUNT) [[unlikely]] {
		hand_over(id, size, list);
	}
}

void count_map_nodes(long long change)
{
	own.map_nodes_in_use.store(
	    own.map_nodes_in_use.load(std::memory_order_relaxed) + change, std::memory_order_relaxed);
}

} // namespace

void *freelist_t::gimme_node(size_t size)
{
	if (size == 0) {
		return nullptr;
	}
	if (size > MAX_NODE_SIZE) {
		return xmalloc(size);
	}
	return gimme(GENERAL, size);
}

void freelist_t::putback_node(size_t size, void *node)
{
	if (size == 0 || !node) {
		return;
	}
	if (size > MAX_NODE_SIZE) {
		free(node);
		return;
	}
	putback(GENERAL, size, node);
}

void *freelist_t::gimme_map_node(size_t size)
{
	if (size == 0) {
		return nullptr;
	}
	if (size > MAX_NODE_SIZE) {
		return xmalloc(size);
	}
	count_map_nodes(1);
	return gimme(MAP, size);
}

void freelist_t::putback_map_node(size_t size, void *node)
{
	if (size == 0 || !node) {
		return;
	}
	if (size > MAX_NODE_SIZE) {
		free(node);
		return;
	}
	putback(MAP, size, node);
	count_map_nodes(-1);
}

void freelist_t::forget_map_nodes(size_t count)
{
	// Under the lock with the counts of the threads that ended: the calling thread may never have had lists.
	const std::lock_guard lock(freelist_mutex);
	ended_threads_map_nodes -= static_cast<long long>(count);
}

bool freelist_t::restart_map_nodes()
{
	const std::lock_guard lock(freelist_mutex);
	long long in_use = ended_threads_map_nodes;
	for (const thread_lists_t *lists : thread_registry()) {
		in_use += lists->map_nodes_in_use.load(std::memory_order_relaxed);
	}
	if (in_use != 0) {
		return false;
	}
	pool_t &pool = pools[MAP];
	std::vector<chunk_t *> chunks;
	for (chunk_t *list : {pool.chunk_list, pool.spare_chunks}) {
		for (chunk_t *chunk = list; chunk; chunk = chunk->next) {
			chunks.push_back(chunk);
		}
	}
	std::ranges::sort(chunks, std::greater());
	pool.chunk_list = pool.spare_chunks = nullptr;
	for (chunk_t *chunk : chunks) {
		chunk->next = pool.spare_chunks;
		pool.spare_chunks = chunk;
		// Nodes that were dropped rather than given back are free now too, for the sanitizer as well.
		ASAN_POISON_MEMORY_REGION(chunk + 1, CHUNK_PAYLOAD);
	}
	std::fill(std::begin(pool.shared_lists), std::end(pool.shared_lists), node_list_t{});
	pool.generation.fetch_add(1, std::memory_order_relaxed);
	return true;
}

size_t freelist_t::map_pool_reserve()
{
	const std::lock_guard lock(freelist_mutex);
	size_t blocks = 0;
	for (const block_t *block = pools[MAP].blocks; block; block = block->next) {
		blocks++;
	}
	return blocks * (BLOCK_BYTES - CHUNKS_PER_BLOCK * CHUNK_STRIDE) + pools[MAP].block_chunks_left * CHUNK_STRIDE;
}

size_t freelist_t::release_free_chunks()
{
	const std::lock_guard lock(freelist_mutex);
	// The map's pool keeps its chunks for the next map; the general pool holds what a new map's searches left.
	pool_t &pool = pools[GENERAL];
	size_t released = 0;
	for (size_t c = 1; c < CLASSES; c++) {
		const size_t size = c * SIZE_STEP;
		node_list_t &shared = pool.shared_lists[c];
		shared.take_all(own.list_of(GENERAL, size));
		if (!shared.head) {
			continue;
		}
		// The chunks of this size by address, and the free nodes that lie in each.
		std::vector<chunk_t *> chunks;
		for (chunk_t *chunk = pool.chunk_list; chunk; chunk = chunk->next) {
			if (chunk->size == size) {
				chunks.push_back(chunk);
			}
		}
		std::sort(chunks.begin(), chunks.end());
		// Nodes freed one after the other mostly lie in one chunk, which is asked first.
		size_t last_found = 0;
		const auto chunk_of = [&](void *node) {
			const uintptr_t at = reinterpret_cast<uintptr_t>(node);
			if (const uintptr_t start = reinterpret_cast<uintptr_t>(chunks[last_found]);
			    at >= start && at - start < CHUNK_BYTES) {
				return last_found;
			}
			auto found = std::upper_bound(chunks.begin(), chunks.end(), node,
			    [](void *n, chunk_t *chunk) { return static_cast<void *>(chunk) > n; });
			last_found = size_t(found - chunks.begin()) - 1;
			return last_found;
		};
		std::vector<size_t> free_in(chunks.size(), 0);
		for (void *node = shared.head; node; node = next_of(node)) {
			free_in[chunk_of(node)]++;
		}
		const size_t per_chunk = CHUNK_PAYLOAD / size;
		if (std::find(free_in.begin(), free_in.end(), per_chunk) == free_in.end()) {
			continue;
		}
		// The list keeps its order without the nodes of the chunks that go.
		node_list_t kept;
		void *last = nullptr;
		for (void *node = shared.head; node;) {
			void *const next = next_of(node);
			if (free_in[chunk_of(node)] != per_chunk) {
				if (last) {
					set_next(last, node);
				}
				else {
					kept.head = node;
				}
				last = node;
				kept.count++;
			}
			node = next;
		}
		if (last) {
			set_next(last, nullptr);
		}
		kept.tail = last;
		shared = kept;
		for (chunk_t **link = &pool.chunk_list; *link;) {
			chunk_t *const chunk = *link;
			if (chunk->size == size &&
			    free_in[size_t(std::lower_bound(chunks.begin(), chunks.end(), chunk) - chunks.begin())] == per_chunk) {
				*link = chunk->next;
				ASAN_UNPOISON_MEMORY_REGION(chunk, CHUNK_BYTES);
				free(chunk);
				released++;
			}
			else {
				link = &chunk->next;
			}
		}
	}
	return released;
}

void freelist_t::free_all_nodes()
{
	const std::lock_guard lock(freelist_mutex);
	puts("freelist_t::free_all_nodes(): frees all list memory");
	for (pool_t &pool : pools) {
		for (chunk_t *list : {pool.chunk_list, pool.spare_chunks}) {
			while (chunk_t *chunk = list) {
				list = chunk->next;
				if (&pool != &pools[MAP]) {
					printf("freelist_t::free_all_nodes(): free node %p (next %p)\n", static_cast<void *>(chunk),
					    static_cast<void *>(list));
					free(chunk);
				}
			}
		}
		pool.chunk_list = pool.spare_chunks = nullptr;
		while (block_t *block = pool.blocks) {
			pool.blocks = block->next;
			printf("freelist_t::free_all_nodes(): free block %p\n", static_cast<void *>(block));
			free_pages(block, BLOCK_BYTES);
		}
		pool.block_chunks_left = 0;
	}
	puts("freelist_t::free_all_nodes(): zeroing");
	for (pool_t &pool : pools) {
		std::fill(std::begin(pool.shared_lists), std::end(pool.shared_lists), node_list_t{});
		pool.generation.fetch_add(1, std::memory_order_relaxed);
	}
	puts("freelist_t::free_all_nodes(): ok");
}
