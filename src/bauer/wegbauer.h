#pragma once

#include "descriptor/way_desc.h"

/// Keeps the way descriptors. A time is a month count, or 0 for any date.
class way_builder_t {
public:
	/// The power line that new lines and transformers start with; may be null.
	static inline const way_desc_t *leitung_desc = nullptr;

	static bool register_desc(way_desc_t *desc);
	/// Ends the program when there is no road.
	static bool successfully_loaded();

	/// Null when there is no such way, or it is not available at the time.
	static const way_desc_t *get_desc(const char *name, uint16 time = 0);

	/// Of the ways with a menu icon, the fastest up to the speed limit (km/h), else the slowest. Ways that are
	/// not available at the time only count when there is no other.
	static const way_desc_t *weg_search(waytype_t wtyp, sint32 speed_limit, uint16 time, systemtype_t system_type);

	/// Forgets every kind, for the next pak set.
	static void reset();
};
