#pragma once

#include "tpl/vector_base_tpl.h"
#include "veldebug.h"

/// A small array of at most 255 elements that grows by one slot at a time.
template <class T>
class minivec_tpl : public vector_base_tpl<T, uint8> {
public:
	minivec_tpl() = default;
	explicit minivec_tpl(uint32 initial_capacity) { resize(initial_capacity); }

	/// Makes room for exactly n elements; never shrinks and does not change the count.
	void resize(uint32 n)
	{
		if (n > 255) {
			dbg->fatal("minivec_tpl<T>::resize()", "new size %u too large (>255).", n);
		}
		this->reserve(static_cast<uint8>(n));
	}

	void append(T element) { insert_at(this->count, std::move(element)); }

	/// False, and no change, when an equal element is present.
	bool append_unique(const T &element)
	{
		const bool is_new = !this->is_contained(element);
		if (is_new) {
			append(element);
		}
		return is_new;
	}

	void insert_at(uint32 index, T element)
	{
		if (index > this->count) {
			dbg->fatal("minivec_tpl<T>::append()", "cannot insert at %i! Only %i elements.", index, this->count);
		}
		resize(this->count + 1);
		this->place(index, std::move(element));
	}

	/// Removes every equal element; false when there is none.
	bool remove(T element)
	{
		const uint8 before = this->count;
		this->truncate(std::remove(this->begin(), this->end(), element) - this->data);
		return this->count != before;
	}

	T &operator[](uint32 index) { return this->data[checked(index)]; }
	const T &operator[](uint32 index) const { return this->data[checked(index)]; }

private:
	uint32 checked(uint32 index) const
	{
		if (index >= this->count) {
			dbg->fatal("minivec_tpl<T>::[]", "index out of bounds: %i not in 0..%d", index, this->count - 1);
		}
		return index;
	}
};
