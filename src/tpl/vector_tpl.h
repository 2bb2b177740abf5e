#pragma once

#include <typeinfo>

#include "tpl/vector_base_tpl.h"
#include "veldebug.h"

/// A growable array whose capacity doubles. Elements are taken by value, so they may come from the vector itself.
template <class T>
class vector_tpl : public vector_base_tpl<T, uint32> {
public:
	vector_tpl() = default;
	explicit vector_tpl(uint32 initial_capacity) { resize(initial_capacity); }

	/// Makes room for exactly n elements; never shrinks and does not change the count.
	void resize(uint32 n) { this->reserve(n); }

	void append(T element)
	{
		if (this->count == this->capacity) [[unlikely]] {
			resize(this->capacity ? this->capacity * 2 : 1);
		}
		this->place_last(std::move(element));
	}

	/// False, and no change, when an equal element is present.
	bool append_unique(const T &element)
	{
		if (this->is_contained(element)) {
			return false;
		}
		append(element);
		return true;
	}

	/// An index at or beyond the end appends.
	void insert_at(uint32 index, T element)
	{
		if (this->count == this->capacity) [[unlikely]] {
			resize(this->capacity ? this->capacity * 2 : 1);
		}
		this->place(index, std::move(element));
	}

	/// Removes the first equal element; false when there is none.
	bool remove(const T &element)
	{
		const T *found = std::find(this->begin(), this->end(), element);
		if (found == this->end()) {
			return false;
		}
		this->remove_at(found - this->data);
		return true;
	}

	T pop_back()
	{
		T last = std::move(back());
		this->truncate(this->count - 1);
		return last;
	}

	/// The index of the first equal element, which must exist.
	uint32 index_of(const T &element) const
	{
		const T *found = std::find(this->begin(), this->end(), element);
		if (found == this->end()) {
			dbg->fatal("vector_tpl<T>::index_of()", "not contained");
		}
		return static_cast<uint32>(found - this->data);
	}

	T &operator[](uint32 index) { return this->data[checked(index)]; }
	const T &operator[](uint32 index) const { return this->data[checked(index)]; }
	T &front() { return (*this)[0]; }
	const T &front() const { return (*this)[0]; }
	T &back() { return (*this)[this->count - 1]; }
	const T &back() const { return (*this)[this->count - 1]; }

private:
	uint32 checked(uint32 index) const
	{
		if (index >= this->count) {
			dbg->fatal("vector_tpl<T>::[]", "%s: index out of bounds: %i not in 0..%d", typeid(T).name(), index,
			    this->count - 1);
		}
		return index;
	}
};
