#pragma once

#include "descriptor/way_desc.h"
#include "tpl/stringhashtable_tpl.h"

/// Keeps the kinds of way objects.
class wayobj_t {
public:
	/// The fastest overhead line for track; may be null.
	static inline const way_obj_desc_t *default_oberleitung = nullptr;

	static bool register_desc(way_obj_desc_t *desc);
	static bool successfully_loaded();

	/// Null for an unknown name.
	static const way_obj_desc_t *find_desc(const char *name);

	/// Forgets every kind, for the next pak set.
	static void reset();

private:
	static inline stringhashtable_tpl<way_obj_desc_t *> table;
};
