#pragma once

#include "dataobj/koord3d.h"
#include "descriptor/pedestrian_desc.h"
#include "tpl/stringhashtable_tpl.h"

/// Keeps the kinds of pedestrians.
class pedestrian_t {
public:
	static inline stringhashtable_tpl<const pedestrian_desc_t *> table;

	static bool register_desc(const pedestrian_desc_t *desc);
	static bool successfully_loaded();

	/// Places up to count walking passengers at the position; returns how many found no place.
	static int generate_pedestrians_at(koord3d pos, int count);

	/// Forgets every kind, for the next pak set.
	static void reset();
};
