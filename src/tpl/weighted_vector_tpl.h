#pragma once

#include "tpl/vector_tpl.h"
#include "utils/velrandom.h"

/// An array whose elements carry weights for random choice.
template <class T>
class weighted_vector_tpl {
public:
	using value_type = T;
	using const_iterator = const T *;

	weighted_vector_tpl() = default;
	explicit weighted_vector_tpl(uint32 initial_capacity) { resize(initial_capacity); }

	void resize(uint32 n)
	{
		elements.resize(n);
		sums.resize(n);
	}

	void clear()
	{
		elements.clear();
		sums.clear();
	}

	uint32 get_count() const { return elements.get_count(); }
	bool empty() const { return elements.empty(); }
	uint32 get_sum_weight() const { return weight_before(get_count()); }
	uint32 get_weight(uint32 index) const { return sums[checked(index)] - weight_before(index); }
	bool is_contained(const T &element) const { return elements.is_contained(element); }

	T *begin() { return elements.begin(); }
	T *end() { return elements.end(); }
	const T *begin() const { return elements.begin(); }
	const T *end() const { return elements.end(); }
	T &operator[](uint32 index) { return elements[checked(index)]; }
	const T &operator[](uint32 index) const { return elements[checked(index)]; }

	void append(T element, uint32 weight) { insert_at(get_count(), std::move(element), weight); }

	/// An index at or beyond the end appends.
	void insert_at(uint32 index, T element, uint32 weight)
	{
		index = std::min(index, get_count());
		sums.insert_at(index, weight_before(index));
		elements.insert_at(index, std::move(element));
		add_to_sums(index, weight);
	}

	void remove_at(uint32 index)
	{
		const uint32 weight = sums[checked(index)] - weight_before(index);
		elements.remove_at(index);
		sums.remove_at(index);
		add_to_sums(index, -weight);
	}

	/// Removes the first equal element; false when there is none.
	bool remove(const T &element)
	{
		const uint32 index = find(element);
		if (index == get_count()) {
			return false;
		}
		remove_at(index);
		return true;
	}

	uint32 index_of(const T &element) const
	{
		const uint32 index = find(element);
		if (index == get_count()) {
			dbg->fatal("weighted_vector_tpl<T>::index_of()", "not contained");
		}
		return index;
	}

	/// The element whose share of the total holds `weight`; the total itself gives the last element.
	const T &at_weight(uint32 weight) const
	{
		if (weight > get_sum_weight() || empty()) {
			dbg->fatal("weighted_vector_tpl<T>::at_weight()", "weight out of bounds: %i not in 0..%d", weight,
			    get_sum_weight());
		}
		return elements[std::upper_bound(sums.begin(), sums.end() - 1, weight) - sums.begin()];
	}

private:
	uint32 weight_before(uint32 index) const { return index ? sums[index - 1] : 0; }
	uint32 find(const T &element) const { return std::find(begin(), end(), element) - begin(); }

	void add_to_sums(uint32 first, uint32 amount)
	{
		std::for_each(sums.begin() + first, sums.end(), [amount](uint32 &sum) { sum += amount; });
	}

	uint32 checked(uint32 index) const
	{
		if (index >= get_count()) {
			dbg->fatal("weighted_vector_tpl<T>::get()", "index out of bounds: %i not in 0..%d", index, get_count() - 1);
		}
		return index;
	}

	vector_tpl<T> elements;
	vector_tpl<uint32> sums; ///< the weights up to and including each element
};

/// Chooses in proportion to the weights, with one draw from the synchronous generator.
template <class T>
const T &pick_any_weighted(const weighted_vector_tpl<T> &list)
{
	return list.at_weight(velrand(list.get_sum_weight()));
}
