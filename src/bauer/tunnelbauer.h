#pragma once

#include "descriptor/tunnel_desc.h"

/// Keeps the tunnel descriptors.
class tunnel_builder_t {
public:
	static void register_desc(tunnel_desc_t *desc);
	/// Null for an unknown or a null name.
	static const tunnel_desc_t *get_desc(const char *name);

	/// Of the tunnels of the way type available at the time (0 any), the fastest up to the speed, else the slowest.
	static const tunnel_desc_t *get_tunnel_desc(waytype_t wtyp, sint32 speed, uint16 time);

	/// Forgets every kind, for the next pak set.
	static void reset();
};
