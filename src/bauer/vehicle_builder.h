#pragma once

#include "descriptor/vehicle_desc.h"

/// Keeps the vehicle descriptors.
class vehicle_builder_t {
public:
	static bool register_desc(const vehicle_desc_t *desc);
	static bool successfully_loaded();

	/// Null for an unknown name.
	static const vehicle_desc_t *get_info(const char *name);
};
