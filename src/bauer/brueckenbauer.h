#pragma once

#include "descriptor/bridge_desc.h"
#include "tpl/vector_tpl.h"

/// Keeps the bridge descriptors.
class bridge_builder_t {
public:
	static void register_desc(bridge_desc_t *desc);
	/// Null for an unknown or a null name.
	static const bridge_desc_t *get_desc(const char *name);

	/// Of the bridges of the way type available at the time (0 any): among those that reach the speed the one of the
	/// lowest maintenance, else the fastest; ties keep the earlier in the registry's order.
	static const bridge_desc_t *find_bridge(waytype_t wtyp, sint32 min_speed, uint16 time);
	/// The bridges of the way type available at the world's timeline date, in the registry's order. One list,
	/// refilled by every call.
	static const vector_tpl<const bridge_desc_t *> &get_available_bridges(waytype_t wtyp);
	/// The same in the toolbar's order: by top speed, equal speeds in the registry's order.
	static vector_tpl<const bridge_desc_t *> get_menu_bridges(waytype_t wtyp);

	/// Forgets every kind, for the next pak set.
	static void reset();
};
