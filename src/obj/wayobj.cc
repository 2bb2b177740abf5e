#include "obj/wayobj.h"

#include "descriptor/desc_registry.h"

bool wayobj_t::register_desc(way_obj_desc_t *desc)
{
	register_by_name(table, "wayobj", desc);
	dbg->message("wayobj_t::register_desc()", "%s", desc->get_name());
	return true;
}

bool wayobj_t::successfully_loaded()
{
	if (table.empty()) {
		dbg->warning("wayobj_t::successfully_loaded()", "No obj found - may crash when loading catenary.");
	}
	default_oberleitung = nullptr;
	for (const auto &[name, desc] : table) {
		if (desc->is_overhead_line() && desc->wtype == track_wt &&
		    (!default_oberleitung || desc->topspeed > default_oberleitung->topspeed)) {
			default_oberleitung = desc;
		}
	}
	return true;
}

const way_obj_desc_t *wayobj_t::find_desc(const char *name)
{
	return find_by_name(table, name);
}

void wayobj_t::reset()
{
	table.clear();
	default_oberleitung = nullptr;
}
