#pragma once

#include "tpl/binary_heap_tpl.h"

/// A priority queue for elements whose 16-bit `get_key()` is mostly small; their `<=` must follow the key.
/// Among equal small keys, the element inserted last comes out first.
template <class T>
class bucket_heap_tpl {
public:
	uint32 get_count() const { return count; }
	bool empty() const { return count == 0; }

	void clear()
	{
		for (; lowest < BUCKET_COUNT; lowest++) {
			buckets[lowest].clear();
		}
		large_keys.clear();
		count = 0;
	}

	void insert(T element)
	{
		const uint16 key = element.get_key();
		if (key < BUCKET_COUNT) {
			buckets[key].append(std::move(element));
			lowest = std::min(lowest, key);
		}
		else {
			large_keys.insert(std::move(element));
		}
		count++;
	}

	/// The element pop() would give.
	const T &front() const
	{
		assert(!empty());
		return lowest == BUCKET_COUNT ? large_keys.front() : buckets[lowest].back();
	}

	T pop()
	{
		assert(!empty());
		count--;
		if (lowest == BUCKET_COUNT) {
			return large_keys.pop();
		}
		T element = buckets[lowest].pop_back();
		while (lowest < BUCKET_COUNT && buckets[lowest].empty()) {
			lowest++;
		}
		return element;
	}

private:
	static constexpr uint16 BUCKET_COUNT = 200;

	vector_tpl<T> buckets[BUCKET_COUNT];
	binary_heap_tpl<T> large_keys{128};
	uint16 lowest = BUCKET_COUNT; ///< the first bucket that is not empty
	uint32 count = 0;
};
