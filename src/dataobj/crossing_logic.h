#pragma once

#include "descriptor/crossing_desc.h"
#include "tpl/vector_tpl.h"

/// Keeps the kinds of level crossings.
class crossing_logic_t {
public:
	using desc_list_t = vector_tpl<const crossing_desc_t *>;

	/// Ignores a crossing of way types that cannot cross.
	static void register_desc(const crossing_desc_t *desc);

	/// The crossings of two way types in either order, fastest first; null when the two cannot cross.
	static const desc_list_t *get_crossings(sint32 waytype1, sint32 waytype2) { return find_list(waytype1, waytype2); }

	/// Forgets every kind, for the next pak set.
	static void reset();

private:
	static desc_list_t *find_list(sint32 waytype1, sint32 waytype2);

	/// One list for each pair of the way types up to narrow gauge.
	static inline desc_list_t can_cross_array[36];
};
