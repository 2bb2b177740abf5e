#pragma once

#include "descriptor/tunnel_desc.h"

/// Keeps the tunnel descriptors.
class tunnel_builder_t {
public:
	static void register_desc(tunnel_desc_t *desc);
	/// Null for an unknown or a null name.
	static const tunnel_desc_t *get_desc(const char *name);

	/// Forgets every kind, for the next pak set.
	static void reset();
};
