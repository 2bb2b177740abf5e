#include "tpl/freelist.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <sanitizer/asan_interface.h>

#include "velmem.h"

namespace {

constexpr size_t MIN_NODE_SIZE = 8;
constexpr size_t MAX_NODE_SIZE = freelist_t::MAX_NODE_SIZE;
constexpr size_t SIZE_STEP = 4;
constexpr size_t CHUNK_PAYLOAD = 32764;

struct chunk_t {
	chunk_t *next;
};

void *all_lists[MAX_NODE_SIZE / SIZE_STEP + 1];
chunk_t *chunk_list;
std::mutex freelist_mutex;

size_t rounded(size_t size)
{
	return std::max(MIN_NODE_SIZE, (size + SIZE_STEP - 1) / SIZE_STEP * SIZE_STEP);
}

// A free node holds the link to the next one. It may be aligned to only 4 bytes, hence memcpy().
// Free nodes are poisoned so that the sanitizer build notices their use.

void push(size_t size, void *node)
{
	void *&head = all_lists[size / SIZE_STEP];
	memcpy(node, &head, sizeof(head));
	ASAN_POISON_MEMORY_REGION(node, size);
	head = node;
}

void *pop(size_t size)
{
	void *&head = all_lists[size / SIZE_STEP];
	void *node = head;
	ASAN_UNPOISON_MEMORY_REGION(node, size);
	memcpy(&head, node, sizeof(head));
	return node;
}

void add_chunk(size_t size)
{
	const size_t count = CHUNK_PAYLOAD / size;
	auto *chunk = static_cast<chunk_t *>(xmalloc(sizeof(chunk_t) + count * size));
	chunk->next = chunk_list;
	chunk_list = chunk;

	char *nodes = reinterpret_cast<char *>(chunk + 1);
	for (size_t i = 0; i < count; i++) {
		push(size, nodes + i * size);
	}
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
	size = rounded(size);
	const std::lock_guard lock(freelist_mutex);
	if (!all_lists[size / SIZE_STEP]) {
		add_chunk(size);
	}
	return pop(size);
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
	const std::lock_guard lock(freelist_mutex);
	push(rounded(size), node);
}

void freelist_t::free_all_nodes()
{
	const std::lock_guard lock(freelist_mutex);
	puts("freelist_t::free_all_nodes(): frees all list memory");
	while (chunk_t *chunk = chunk_list) {
		chunk_list = chunk->next;
		printf("freelist_t::free_all_nodes(): free node %p (next %p)\n", static_cast<void *>(chunk),
		    static_cast<void *>(chunk_list));
		free(chunk);
	}
	puts("freelist_t::free_all_nodes(): zeroing");
	std::fill(std::begin(all_lists), std::end(all_lists), nullptr);
	puts("freelist_t::free_all_nodes(): ok");
}
