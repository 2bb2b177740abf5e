#pragma once

#include <cstring>

#include "tpl/hashtable_tpl.h"

struct stringhash_t {
	using lookup_t = const char *;

	/// The sum of the first 16 bytes.
	static uint32 hash(const char *key)
	{
		uint32 sum = 0;
		for (int i = 0; i < 16 && key[i]; i++) {
			sum += static_cast<uint8>(key[i]);
		}
		return sum;
	}

	static int compare(const char *a, const char *b) { return strcmp(a, b); }
};

/// The keys are not copied: the caller keeps their texts alive.
template <class value_t>
using stringhashtable_tpl = hashtable_tpl<const char *, value_t, stringhash_t>;
