#pragma once

#include "descriptor/pedestrian_desc.h"
#include "tpl/stringhashtable_tpl.h"

/// Keeps the kinds of pedestrians.
class pedestrian_t {
public:
	static inline stringhashtable_tpl<const pedestrian_desc_t *> table;

	static bool register_desc(const pedestrian_desc_t *desc);
	static bool successfully_loaded();

	/// Forgets every kind, for the next pak set.
	static void reset();
};
