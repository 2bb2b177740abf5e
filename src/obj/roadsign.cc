#include "obj/roadsign.h"

#include "descriptor/desc_registry.h"

bool roadsign_t::register_desc(roadsign_desc_t *desc)
{
	register_by_name(table, "roadsign", desc);
	if (desc->wtype == track_wt && desc->flags == roadsign_desc_t::SIGNAL) {
		default_signal = desc;
	}
	return true;
}

bool roadsign_t::successfully_loaded()
{
	if (table.empty()) {
		dbg->message("roadsign_t", "No signs found - feature disabled");
	}
	return true;
}

const roadsign_desc_t *roadsign_t::find_desc(const char *name)
{
	return find_by_name(table, name);
}

void roadsign_t::reset()
{
	table.clear();
	default_signal = nullptr;
}
