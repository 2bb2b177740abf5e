#pragma once

#include "descriptor/roadsign_desc.h"
#include "tpl/stringhashtable_tpl.h"

/// Keeps the kinds of signs and signals.
class roadsign_t {
public:
	/// The last plain track signal that was loaded; may be null.
	static inline const roadsign_desc_t *default_signal = nullptr;

	static bool register_desc(roadsign_desc_t *desc);
	static bool successfully_loaded();

	/// Null for an unknown name.
	static const roadsign_desc_t *find_desc(const char *name);

	/// Forgets every kind, for the next pak set.
	static void reset();

private:
	static inline stringhashtable_tpl<roadsign_desc_t *> table;
};
