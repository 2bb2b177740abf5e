#include "vehicle/movingobj.h"

#include "descriptor/desc_registry.h"

bool movingobj_t::register_desc(groundobj_desc_t *desc)
{
	register_by_name(desc_table, "movingobj", desc);
	return true;
}

bool movingobj_t::successfully_loaded()
{
	movingobj_typen = number_by_name(desc_table);
	if (desc_table.empty()) {
		movingobj_typen.append(nullptr);
		dbg->message("movingobj_t", "No movingobj found - feature disabled");
	}
	return true;
}

void movingobj_t::reset()
{
	desc_table.clear();
	movingobj_typen.clear();
}
