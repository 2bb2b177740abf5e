#include "bauer/brueckenbauer.h"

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

void bridge_builder_t::reset()
{
	desc_table.clear();
}
