// Allocation that ends the program instead of returning null. Release with free(), or with free_pages() what
// xmalloc_pages() gave.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

[[gnu::returns_nonnull]] void *xmalloc(size_t size);
[[gnu::returns_nonnull]] void *xrealloc(void *memory, size_t size);

/// From this size up, xmalloc_pages() maps memory of its own.
constexpr size_t own_pages_from = size_t(1) << 20;

/// Zeroed memory for what a new map fills at once and keeps: the map pool's chunks and the arrays of its squares.
/// From own_pages_from up it is a mapping of its own whose pages are all made present at once: fresh memory costs
/// a page fault for every 4 KiB that is first touched, and one call for all of them takes about half that time.
/// Below, it comes from the heap. Aligned as by malloc(). Release with free_pages() and the same size.
[[gnu::returns_nonnull]] void *xmalloc_pages(size_t size);
void free_pages(void *memory, size_t size);
/// Bytes of the mappings of xmalloc_pages() not yet freed, which the heap's own figures do not count.
size_t pages_in_use();

/// Destroys and frees an array of xmalloc_pages().
template <class T>
struct page_array_deleter_t {
	size_t count = 0;
	void operator()(T *array) const
	{
		// Last first, as delete[] does.
		for (size_t i = count; i-- > 0;) {
			std::destroy_at(array + i);
		}
		free_pages(array, count * sizeof(T));
	}
};

/// An array as by std::make_unique<T[]>(count), in the memory of xmalloc_pages().
template <class T>
using page_array_t = std::unique_ptr<T[], page_array_deleter_t<T>>;

template <class T>
page_array_t<T> make_page_array(size_t count)
{
	static_assert(alignof(T) <= alignof(std::max_align_t));
	T *array = static_cast<T *>(xmalloc_pages(count * sizeof(T)));
	// The memory is zeroed, which is what value-initialising a trivial type would write.
	if constexpr (!std::is_trivially_default_constructible_v<T>) {
		std::uninitialized_value_construct_n(array, count);
	}
	return page_array_t<T>(array, page_array_deleter_t<T>{count});
}
