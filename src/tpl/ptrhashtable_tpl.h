#pragma once

#include <compare>

#include "tpl/hashtable_tpl.h"

template <class key_type>
struct ptrhash_tpl {
	using lookup_t = key_type;
	static uint32 hash(key_type key) { return static_cast<uint32>(reinterpret_cast<uintptr_t>(key)); }
	static std::strong_ordering compare(key_type a, key_type b) { return std::compare_three_way()(a, b); }
};

/// Ordered by address, so its iteration order differs between the machines of a network game.
template <class key_type, class value_t>
using ptrhashtable_tpl = hashtable_tpl<key_type, value_t, ptrhash_tpl<key_type>>;
