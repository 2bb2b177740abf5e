#include "obj/groundobj.h"

#include <cassert>

#include "descriptor/desc_registry.h"

bool groundobj_t::register_desc(groundobj_desc_t *desc)
{
	assert(desc->speed == 0);
	register_by_name(desc_table, "groundobj", desc);
	return true;
}

bool groundobj_t::successfully_loaded()
{
	groundobj_typen = number_by_name(desc_table);
	if (desc_table.empty()) {
		groundobj_typen.append(nullptr);
		dbg->message("groundobj_t", "No groundobj found - feature disabled");
	}
	return true;
}

void groundobj_t::reset()
{
	desc_table.clear();
	groundobj_typen.clear();
}
