#pragma once

#include <utility>

#include "tpl/slist_tpl.h"

/// A hash table of 101 buckets, each sorted by key. Iteration runs bucket by bucket, an order that does not
/// depend on how the table was filled; the game's registries rely on it.
///
/// The policy `hash_t` gives the type `lookup_t` in which keys are passed, `hash(key)` and the three-way
/// `compare(a, b)`.
template <class key_type, class value_t, class hash_t>
class hashtable_tpl {
public:
	struct node_t {
		key_type key;
		value_t value;
	};

private:
	static constexpr uint32 BUCKET_COUNT = 101;
	using lookup_t = typename hash_t::lookup_t;
	using list_t = slist_tpl<node_t>;

	template <class bucket_t>
	class iterator_tpl {
		using position_t = decltype(std::declval<bucket_t &>().begin());

	public:
		using iterator_category = std::forward_iterator_tag;
		using value_type = node_t;
		using difference_type = std::ptrdiff_t;
		using pointer = typename position_t::pointer;
		using reference = typename position_t::reference;

		iterator_tpl() = default;
		explicit iterator_tpl(bucket_t *first) : bucket(first), last(first + BUCKET_COUNT - 1), position(first->begin())
		{
			skip_empty_buckets();
		}

		reference operator*() const { return *position; }
		pointer operator->() const { return &*position; }
		bool operator==(const iterator_tpl &other) const { return position == other.position; }

		iterator_tpl &operator++()
		{
			++position;
			skip_empty_buckets();
			return *this;
		}

		iterator_tpl operator++(int)
		{
			iterator_tpl before = *this;
			++*this;
			return before;
		}

	private:
		void skip_empty_buckets()
		{
			while (position == bucket->end() && bucket != last) {
				position = (++bucket)->begin();
			}
		}

		bucket_t *bucket = nullptr;
		bucket_t *last = nullptr;
		position_t position;
	};

public:
	using value_type = node_t;
	using iterator = iterator_tpl<list_t>;
	using const_iterator = iterator_tpl<const list_t>;

	hashtable_tpl() = default;
	hashtable_tpl(const hashtable_tpl &) = delete;
	hashtable_tpl &operator=(const hashtable_tpl &) = delete;

	uint32 get_count() const { return count; }
	bool empty() const { return count == 0; }

	iterator begin() { return iterator(buckets); }
	iterator end() { return {}; }
	const_iterator begin() const { return const_iterator(buckets); }
	const_iterator end() const { return {}; }

	/// The stored value, or null when the key is absent.
	value_t *access(lookup_t key)
	{
		const slot_t slot = locate(key);
		return slot.found ? &slot.position->value : nullptr;
	}

	const value_t *access(lookup_t key) const { return const_cast<hashtable_tpl *>(this)->access(key); }

	/// The stored value, or a default value when the key is absent.
	const value_t &get(lookup_t key) const
	{
		static const value_t absent{};
		const value_t *value = access(key);
		return value ? *value : absent;
	}

	/// Adds an entry. A key that is already present is logged and refused.
	bool put(lookup_t key, value_t value)
	{
		const slot_t slot = locate(key);
		if (slot.found) {
			dbg->error("hashtable_tpl::put", "Duplicate hash!");
			return false;
		}
		add(slot, key, std::move(value));
		return true;
	}

	/// Adds or replaces an entry and returns the old value (a default value for a new key).
	value_t set(lookup_t key, value_t value)
	{
		const slot_t slot = locate(key);
		if (slot.found) {
			return std::exchange(slot.position->value, std::move(value));
		}
		add(slot, key, std::move(value));
		return value_t();
	}

	/// Removes an entry and returns its value (a default value when the key is absent).
	value_t remove(lookup_t key)
	{
		const slot_t slot = locate(key);
		if (!slot.found) {
			return value_t();
		}
		value_t value = std::move(slot.position->value);
		slot.bucket.erase(slot.position);
		count--;
		return value;
	}

	value_t remove_first()
	{
		for (list_t &bucket : buckets) {
			if (!bucket.empty()) {
				count--;
				return bucket.remove_first().value;
			}
		}
		dbg->fatal("hashtable_tpl::remove_first()", "Hashtable already empty!");
	}

	void clear()
	{
		for (list_t &bucket : buckets) {
			bucket.clear();
		}
		count = 0;
	}

private:
	/// Where a key is, or where it belongs.
	struct slot_t {
		list_t &bucket;
		typename list_t::iterator position;
		bool found;
	};

	slot_t locate(lookup_t key)
	{
		list_t &bucket = buckets[hash_t::hash(key) % BUCKET_COUNT];
		for (auto position = bucket.begin(); position != bucket.end(); ++position) {
			const auto order = hash_t::compare(position->key, key);
			if (order >= 0) {
				return {bucket, position, order == 0};
			}
		}
		return {bucket, bucket.end(), false};
	}

	void add(const slot_t &slot, lookup_t key, value_t &&value)
	{
		slot.bucket.insert(slot.position, node_t{key, std::move(value)});
		count++;
	}

	list_t buckets[BUCKET_COUNT];
	uint32 count = 0;
};
