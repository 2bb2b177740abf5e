#pragma once

#include "descriptor/bridge_desc.h"

/// Keeps the bridge descriptors.
class bridge_builder_t {
public:
	static void register_desc(bridge_desc_t *desc);
	/// Null for an unknown or a null name.
	static const bridge_desc_t *get_desc(const char *name);

	/// Of the bridges of the way type available at the time (0 any), the fastest up to the speed, else the slowest.
	static const bridge_desc_t *find_bridge(waytype_t wtyp, sint32 speed, uint16 time);

	/// Forgets every kind, for the next pak set.
	static void reset();
};
