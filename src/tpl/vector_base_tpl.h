#pragma once

#include <algorithm>
#include <cassert>
#include <memory>
#include <utility>

#include "veltypes.h"

/// Storage and searches shared by vector_tpl and minivec_tpl, which add growth and range checks.
template <class T, class count_t>
class vector_base_tpl {
public:
	using value_type = T;
	using iterator = T *;
	using const_iterator = const T *;

	count_t get_count() const { return count; }
	count_t get_capacity() const { return capacity; }
	bool empty() const { return count == 0; }

	T *begin() { return data; }
	T *end() { return data + count; }
	const T *begin() const { return data; }
	const T *end() const { return data + count; }

	bool is_contained(const T &element) const { return std::find(begin(), end(), element) != end(); }

	/// Drops all elements and keeps the memory.
	void clear() { truncate(0); }

	/// Drops the elements from index n on.
	void truncate(size_t n)
	{
		if (n < count) {
			std::destroy(data + n, end());
			count = static_cast<count_t>(n);
		}
	}

	/// Removes an element; the others keep their order.
	void remove_at(size_t index)
	{
		assert(index < count);
		std::move(data + index + 1, end(), data + index);
		truncate(count - 1);
	}

protected:
	vector_base_tpl() = default;

	vector_base_tpl(const vector_base_tpl &other)
	{
		reserve(other.capacity);
		std::uninitialized_copy(other.begin(), other.end(), data);
		count = other.count;
	}

	vector_base_tpl(vector_base_tpl &&other) noexcept { swap(other); }

	vector_base_tpl &operator=(const vector_base_tpl &other) { return *this = vector_base_tpl(other); }

	vector_base_tpl &operator=(vector_base_tpl &&other) noexcept
	{
		vector_base_tpl taken(std::move(other));
		swap(taken);
		return *this;
	}

	~vector_base_tpl() { release(); }

	void reserve(count_t n)
	{
		if (n <= capacity) {
			return;
		}
		T *grown = std::allocator<T>().allocate(n);
		std::uninitialized_move(begin(), end(), grown);
		release();
		data = grown;
		capacity = n;
	}

	/// Puts the element at the end. Needs a free slot.
	void place_last(T &&element)
	{
		std::construct_at(data + count, std::move(element));
		count++;
	}

	/// Inserts before `index`, or at the end when there is no such element. Needs a free slot.
	void place(size_t index, T &&element)
	{
		const count_t last = count;
		if (index < last) {
			std::construct_at(data + last, std::move(data[last - 1]));
			std::move_backward(data + index, data + last - 1, data + last);
			data[index] = std::move(element);
		}
		else {
			std::construct_at(data + last, std::move(element));
		}
		count = last + 1;
	}

	T *data = nullptr;
	count_t capacity = 0;
	count_t count = 0;

private:
	void swap(vector_base_tpl &other) noexcept
	{
		std::swap(data, other.data);
		std::swap(capacity, other.capacity);
		std::swap(count, other.count);
	}

	void release()
	{
		if (data) {
			std::destroy(begin(), end());
			std::allocator<T>().deallocate(data, capacity);
		}
	}
};
