#include "bauer/tunnelbauer.h"

#include <cstring>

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

const tunnel_desc_t *tunnel_builder_t::get_tunnel_desc(waytype_t wtyp, sint32 speed, uint16 time)
{
	const tunnel_desc_t *best = nullptr;
	for (const auto &[name, desc] : tunnel_by_name) {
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

void tunnel_builder_t::reset()
{
	tunnel_by_name.clear();
}
