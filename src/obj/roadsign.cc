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

const roadsign_desc_t *roadsign_t::roadsign_search(roadsign_desc_t::types flags, waytype_t wt, uint16 date)
{
	for (const auto &[name, desc] : table) {
		if (desc->get_waytype() == wt && desc->flags == flags && (date == 0 || desc->is_available(date))) {
			return desc;
		}
	}
	return nullptr;
}

void roadsign_t::reset()
{
	table.clear();
	default_signal = nullptr;
}
