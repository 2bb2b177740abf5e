#include "bauer/tunnelbauer.h"

#include <algorithm>
#include <cstring>

#include "descriptor/desc_registry.h"
#include "velworld.h"

namespace {

stringhashtable_tpl<tunnel_desc_t *> tunnel_by_name;

uint16 timeline_date()
{
	if (!karte_t::world || !(karte_t::world->get_settings().use_timeline & 1)) {
		return 0;
	}
	return static_cast<uint16>(karte_t::world->get_current_month());
}

} // namespace

void tunnel_builder_t::register_desc(tunnel_desc_t *desc)
{
	register_by_name(tunnel_by_name, "tunnel", desc);
}

const tunnel_desc_t *tunnel_builder_t::get_desc(const char *name)
{
	return find_by_name(tunnel_by_name, name);
}

const tunnel_desc_t *tunnel_builder_t::get_tunnel_desc(waytype_t wtyp, sint32 min_speed, uint16 time)
{
	return cheapest_fast_enough(tunnel_by_name, wtyp, min_speed, time);
}

const vector_tpl<const tunnel_desc_t *> &tunnel_builder_t::get_available_tunnels(waytype_t wtyp)
{
	static vector_tpl<const tunnel_desc_t *> available;
	return available_of_waytype(tunnel_by_name, wtyp, timeline_date(), available);
}

vector_tpl<const tunnel_desc_t *> tunnel_builder_t::get_menu_tunnels(waytype_t wtyp)
{
	vector_tpl<const tunnel_desc_t *> list = get_available_tunnels(wtyp);
	std::stable_sort(list.begin(), list.end(), [](const tunnel_desc_t *a, const tunnel_desc_t *b) {
		if (a->get_topspeed() != b->get_topspeed()) {
			return a->get_topspeed() < b->get_topspeed();
		}
		if (a->intro_date != b->intro_date) {
			return a->intro_date < b->intro_date;
		}
		return strcmp(a->get_name(), b->get_name()) < 0;
	});
	return list;
}

void tunnel_builder_t::reset()
{
	tunnel_by_name.clear();
}
