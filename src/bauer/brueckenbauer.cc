#include "bauer/brueckenbauer.h"

#include <cstring>

#include "descriptor/desc_registry.h"

namespace {

stringhashtable_tpl<bridge_desc_t *> desc_table;

} // namespace

void bridge_builder_t::register_desc(bridge_desc_t *desc)
{
	register_by_name(desc_table, "bridge", desc);
}

const bridge_desc_t *bridge_builder_t::get_desc(const char *name)
{
	return find_by_name(desc_table, name);
}

const bridge_desc_t *bridge_builder_t::find_bridge(waytype_t wtyp, sint32 speed, uint16 time)
{
	const bridge_desc_t *best = nullptr;
	for (const auto &[name, desc] : desc_table) {
		if (desc->get_waytype() != wtyp || !desc->is_available(time)) {
			continue;
		}
		if (!best || (desc->topspeed > best->topspeed ? desc->topspeed <= speed
		                                                : desc->topspeed < best->topspeed && best->topspeed > speed) ||
		    (desc->topspeed == best->topspeed && strcmp(desc->get_name(), best->get_name()) < 0)) {
			best = desc;
		}
	}
	return best;
}

void bridge_builder_t::reset()
{
	desc_table.clear();
}
