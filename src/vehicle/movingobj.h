#pragma once

#include "descriptor/groundobj_desc.h"
#include "tpl/stringhashtable_tpl.h"
#include "tpl/vector_tpl.h"

/// Keeps the kinds of moving scenery.
class movingobj_t {
public:
	static inline stringhashtable_tpl<groundobj_desc_t *> desc_table;
	/// After loading: the kinds in name order, or a single null entry.
	static inline vector_tpl<const groundobj_desc_t *> movingobj_typen;

	static bool register_desc(groundobj_desc_t *desc);
	static bool successfully_loaded();

	/// Forgets every kind, for the next pak set.
	static void reset();
};
