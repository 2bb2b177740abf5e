#include "velmem.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include "veldebug.h"

namespace {
/// The heap keeps what a new map frees for the next one: the searches of a map take and free blocks of megabytes,
/// which the C library would otherwise map anew, page faults and all, until it has seen one that large freed.
/// These are the values that it then moves to by itself.
const bool heap_tuned = [] {
	mallopt(M_MMAP_THRESHOLD, 32 << 20);
	mallopt(M_TRIM_THRESHOLD, 64 << 20);
	return true;
}();
} // namespace

// A size of 0 asks for one byte, so that null always means failure.

void *xmalloc(size_t size)
{
	void *memory = malloc(size ? size : 1);
	if (!memory) {
		dbg->fatal("xmalloc()", "Could not alloc %li bytes.", static_cast<long>(size));
	}
	return memory;
}

void *xrealloc(void *memory, size_t size)
{
	void *moved = realloc(memory, size ? size : 1);
	if (!moved) {
		dbg->fatal("realloc()", "Could not alloc %li bytes.", static_cast<long>(size));
	}
	return moved;
}

// An inaccessible page on either side of a mapping stops a stray index there, as the heap's red zones do in the
// sanitizer build, which also poisons the rest of the last page. The leak check looks into the mappings for pointers
// as it looks into the heap.

namespace {
const size_t page_size = size_t(sysconf(_SC_PAGESIZE));
std::atomic<size_t> mapped_bytes = 0;

size_t mapped_length(size_t size)
{
	return (size + page_size - 1) & ~(page_size - 1);
}
} // namespace

void *xmalloc_pages(size_t size)
{
	if (size < own_pages_from) {
		void *memory = calloc(1, size ? size : 1);
		if (!memory) {
			dbg->fatal("xmalloc_pages()", "Could not alloc %li bytes.", static_cast<long>(size));
		}
		return memory;
	}
	const size_t length = mapped_length(size);
	void *mapped = mmap(nullptr, length + 2 * page_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (mapped == MAP_FAILED) {
		dbg->fatal("xmalloc_pages()", "Could not alloc %li bytes.", static_cast<long>(size));
	}
	char *const memory = static_cast<char *>(mapped) + page_size;
	if (mprotect(memory, length, PROT_READ | PROT_WRITE) != 0) {
		dbg->fatal("xmalloc_pages()", "Could not alloc %li bytes.", static_cast<long>(size));
	}
	// A kernel before 5.14 refuses; the pages then come one fault at a time.
	madvise(memory, length, MADV_POPULATE_WRITE);
	ASAN_POISON_MEMORY_REGION(memory + size, length - size);
#if defined(__SANITIZE_ADDRESS__)
	__lsan_register_root_region(memory, length);
#endif
	mapped_bytes.fetch_add(length, std::memory_order_relaxed);
	return memory;
}

void free_pages(void *memory, size_t size)
{
	if (!memory) {
		return;
	}
	if (size < own_pages_from) {
		free(memory);
		return;
	}
	const size_t length = mapped_length(size);
#if defined(__SANITIZE_ADDRESS__)
	__lsan_unregister_root_region(memory, length);
#endif
	// Memory that is mapped again later must not start poisoned.
	ASAN_UNPOISON_MEMORY_REGION(memory, length);
	munmap(static_cast<char *>(memory) - page_size, length + 2 * page_size);
	mapped_bytes.fetch_sub(length, std::memory_order_relaxed);
}

void pages_kept([[maybe_unused]] void *memory, [[maybe_unused]] size_t size)
{
	// Heap blocks keep the heap's own marks.
	if (memory && size >= own_pages_from) {
		ASAN_POISON_MEMORY_REGION(memory, size);
	}
}

void pages_in_use_again([[maybe_unused]] void *memory, [[maybe_unused]] size_t size)
{
	if (memory && size >= own_pages_from) {
		ASAN_UNPOISON_MEMORY_REGION(memory, size);
	}
}

size_t pages_in_use()
{
	return mapped_bytes.load(std::memory_order_relaxed);
}
