#pragma once

#include "descriptor/skin_desc.h"
#include "tpl/vector_tpl.h"

/// Keeps the kinds of smoke.
class wolke_t {
public:
	static inline vector_tpl<const skin_desc_t *> all_clouds;

	/// A kind with a known name takes the place of the earlier one.
	static bool register_desc(const skin_desc_t *desc);

	/// Forgets every kind, for the next pak set.
	static void reset();
};
