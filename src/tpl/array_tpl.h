/*
 * Holds a count and a heap block that change together, so a count of 0 goes with a null pointer.
 * Only operator[] checks its index; begin() and end() give raw pointers, which resize() and
 * assignment make invalid.
 */
#pragma once

#include <algorithm>
#include <memory>
#include <typeinfo>
#include <utility>

#include "veldebug.h"
#include "veltypes.h"

/// An array of fixed size that owns its elements, which start out zeroed.
template <class T>
class array_tpl {
public:
	using value_type = T;
	using const_iterator = const T *;

	array_tpl() = default;
	explicit array_tpl(uint32 size) { resize(size); }
	array_tpl(const array_tpl &other) : array_tpl(other.count) { std::copy(other.begin(), other.end(), begin()); }
	array_tpl(array_tpl &&other) noexcept : count(std::exchange(other.count, 0)), data(std::move(other.data)) {}

	// The parameter is already a copy or a moved array, so swapping suffices, even for
	// self-assignment, and the old elements are freed with it.
	array_tpl &operator=(array_tpl other) noexcept
	{
		std::swap(count, other.count);
		std::swap(data, other.data);
		return *this;
	}

	/// Reallocates, keeping the elements that still fit.
	void resize(uint32 size)
	{
		// make_unique zeroes the new block. Growing from 3 to 5 moves 3 elements and leaves 2
		// zeroed; shrinking from 5 to 3 drops the last 2.
		std::unique_ptr<T[]> resized = size ? std::make_unique<T[]>(size) : nullptr;
		std::move(begin(), begin() + std::min(count, size), resized.get());
		data = std::move(resized);
		count = size;
	}

	uint32 get_count() const { return count; }
	bool empty() const { return count == 0; }

	T *begin() { return data.get(); }
	T *end() { return data.get() + count; }
	const T *begin() const { return data.get(); }
	const T *end() const { return data.get() + count; }
	T &operator[](uint32 index) { return data[checked(index)]; }
	const T &operator[](uint32 index) const { return data[checked(index)]; }

private:
	uint32 checked(uint32 index) const
	{
		// A negative index arrives as a huge unsigned number and is caught here too.
		if (index >= count) {
			dbg->fatal(
			    "array_tpl<T>::[]", "index out of bounds: %d not in 0..%d, T=%s", index, count - 1, typeid(T).name());
		}
		return index;
	}

	uint32 count = 0;
	std::unique_ptr<T[]> data;
};
