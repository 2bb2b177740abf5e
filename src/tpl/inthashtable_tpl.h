/*
 * Uses the integer key itself as the hash, so keys 5, 106 and 207 share bucket 5, in ascending
 * order.
 */
#pragma once

#include <compare>

#include "tpl/hashtable_tpl.h"

template <class key_type>
struct inthash_tpl {
	using lookup_t = key_type;
	static uint32 hash(key_type key) { return static_cast<uint32>(key); }
	static std::strong_ordering compare(key_type a, key_type b) { return a <=> b; }
};

template <class key_type, class value_t>
using inthashtable_tpl = hashtable_tpl<key_type, value_t, inthash_tpl<key_type>>;
