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
		uint32 hole = get_count();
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
		// sifting it down would have stopped: the same place, ties included.
		uint32 hole = 1;
		uint32 child = 2;
		for (; child < count; child = hole * 2) {
			child += not_after(heap[child + 1], heap[child]) ? 1 : 0;
			heap[hole] = std::move(heap[child]);
			hole = child;
		}
		if (child == count) {
			heap[hole] = std::move(heap[child]);
			hole = child;
		}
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
