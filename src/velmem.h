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
/// For memory of xmalloc_pages() that is kept unused for a while: the sanitizer build then reports any access, as
/// it would to freed memory, until it is in use again.
void pages_kept(void *memory, size_t size);
void pages_in_use_again(void *memory, size_t size);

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

/// The memory of a page array whose elements are gone, kept for the next array of the same count: a map that
/// follows one of its size would otherwise unmap megabytes and have the kernel zero and map them again, which
/// takes longer than value-initialising them in place.
template <class T>
class page_array_reserve_t {
public:
	page_array_reserve_t() = default;
	~page_array_reserve_t() { release(); }
	page_array_reserve_t(const page_array_reserve_t &) = delete;
	page_array_reserve_t &operator=(const page_array_reserve_t &) = delete;

	/// Destroys the elements as the array's deleter does, and keeps the memory in place of any kept before.
	void keep(page_array_t<T> &array)
	{
		release();
		count = array.get_deleter().count;
		T *const elements = array.release();
		for (size_t i = count; i-- > 0;) {
			std::destroy_at(elements + i);
		}
		memory = elements;
		pages_kept(memory, count * sizeof(T));
	}
	/// make_page_array(count), in the memory kept when its count is the same; the rest is freed first.
	page_array_t<T> take(size_t wanted)
	{
		if (!memory || wanted != count) {
			release();
			return make_page_array<T>(wanted);
		}
		T *const array = static_cast<T *>(memory);
		pages_in_use_again(memory, count * sizeof(T));
		memory = nullptr;
		std::uninitialized_value_construct_n(array, count);
		return page_array_t<T>(array, page_array_deleter_t<T>{count});
	}
	void release()
	{
		pages_in_use_again(memory, count * sizeof(T));
		free_pages(memory, count * sizeof(T));
		memory = nullptr;
		count = 0;
	}
	/// The bytes kept.
	size_t size() const { return memory ? count * sizeof(T) : 0; }

private:
	void *memory = nullptr;
	size_t count = 0;
};
