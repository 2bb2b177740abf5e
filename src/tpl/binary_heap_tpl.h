#pragma once

#include <cassert>
#include <type_traits>

#include "tpl/vector_tpl.h"

/// A priority queue with the smallest element on top, ordered by `<=` (of the pointees when T is a pointer).
/// How equal elements come out decides between equally good routes, so it must stay as it is.
template <class T>
class binary_heap_tpl {
public:
	explicit binary_heap_tpl(uint32 initial_capacity = 4096) : slots(initial_capacity) { slots.append(T()); }

	uint32 get_count() const { return slots.get_count() - 1; }
	bool empty() const { return get_count() == 0; }
	void clear() { slots.truncate(1); }

	const T &front() const
	{
		assert(!empty());
		return slots[1];
	}

	void insert(T element)
	{
		slots.append(T());
		T *heap = slots.begin();
		size_t hole = get_count();
		for (; hole > 1 && not_after(element, heap[hole / 2]); hole /= 2) {
			heap[hole] = std::move(heap[hole / 2]);
		}
		heap[hole] = std::move(element);
	}

	T pop()
	{
		assert(!empty());
		// The last element, taken without the vector's range check.
		const uint32 count = get_count() - 1;
		T *heap = slots.begin();
		T sinking = std::move(heap[count + 1]);
		slots.truncate(count + 1);
		if (count == 0) {
			return sinking;
		}
		T top = std::move(heap[1]);
		// The hole runs down the path of the smaller children to the bottom, with one comparison a level, and the
		// sinking element climbs back from there. The elements never decrease along the path, so it stops where
		// sifting it down would have stopped: the same place, ties included. The descent counts in bytes, which
		// the addressing takes as they are, as it cannot scale an index by an element larger than 8 bytes.
		constexpr size_t size = sizeof(T);
		const auto at = [heap](size_t offset) -> T & {
			return *reinterpret_cast<T *>(reinterpret_cast<char *>(heap) + offset);
		};
		const size_t last = size_t(count) * size;
		size_t hole_offset = size;
		size_t child = 2 * size;
		for (; child < last; child *= 2) {
			child += not_after(at(child + size), at(child)) ? size : 0;
			at(hole_offset) = std::move(at(child));
			hole_offset = child;
		}
		if (child == last) {
			at(hole_offset) = std::move(at(child));
			hole_offset = child;
		}
		size_t hole = hole_offset / size;
		while (hole > 1 && !not_after(heap[hole / 2], sinking)) {
			heap[hole] = std::move(heap[hole / 2]);
			hole /= 2;
		}
		heap[hole] = std::move(sinking);
		return top;
	}

private:
	static bool not_after(const T &a, const T &b)
	{
		if constexpr (std::is_pointer_v<T>) {
			return *a <= *b;
		}
		else {
			return a <= b;
		}
	}

	vector_tpl<T> slots; ///< slot 0 is unused
};
