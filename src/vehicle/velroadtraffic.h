#pragma once

#include "descriptor/citycar_desc.h"
#include "tpl/stringhashtable_tpl.h"

/// Keeps the kinds of city cars.
class private_car_t {
public:
	static inline stringhashtable_tpl<const citycar_desc_t *> table;

	static bool register_desc(const citycar_desc_t *desc);
	static bool successfully_loaded();

	/// Forgets every kind, for the next pak set.
	static void reset();
};
