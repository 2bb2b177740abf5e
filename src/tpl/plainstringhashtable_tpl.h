#pragma once

#include "tpl/stringhashtable_tpl.h"
#include "utils/plainstring.h"

/// A string table that keeps its own copies of the keys.
template <class value_t>
using plainstringhashtable_tpl = hashtable_tpl<plainstring, value_t, stringhash_t>;
