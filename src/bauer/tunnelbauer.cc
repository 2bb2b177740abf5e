#include "bauer/tunnelbauer.h"

#include "descriptor/desc_registry.h"

namespace {

stringhashtable_tpl<tunnel_desc_t *> tunnel_by_name;

} // namespace

void tunnel_builder_t::register_desc(tunnel_desc_t *desc)
{
	register_by_name(tunnel_by_name, "tunnel", desc);
}

const tunnel_desc_t *tunnel_builder_t::get_desc(const char *name)
{
	return find_by_name(tunnel_by_name, name);
}

void tunnel_builder_t::reset()
{
	tunnel_by_name.clear();
}
