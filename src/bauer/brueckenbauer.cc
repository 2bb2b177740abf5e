#include "bauer/brueckenbauer.h"

#include <algorithm>
#include <cstring>

#include "descriptor/desc_registry.h"
#include "velworld.h"

namespace {

stringhashtable_tpl<bridge_desc_t *> desc_table;

uint16 timeline_date()
{
	if (!karte_t::world || !(karte_t::world->get_settings().use_timeline & 1)) {
		return 0;
	}
	return static_cast<uint16>(karte_t::world->get_current_month());
}

} // namespace

void bridge_builder_t::register_desc(bridge_desc_t *desc)
{
	register_by_name(desc_table, "bridge", desc);
}

const bridge_desc_t *bridge_builder_t::get_desc(const char *name)
{
	return find_by_name(desc_table, name);
}

const bridge_desc_t *bridge_builder_t::find_bridge(waytype_t wtyp, sint32 min_speed, uint16 time)
{
	return cheapest_fast_enough(desc_table, wtyp, min_speed, time);
}

const vector_tpl<const bridge_desc_t *> &bridge_builder_t::get_available_bridges(waytype_t wtyp)
{
	static vector_tpl<const bridge_desc_t *> available;
	return available_of_waytype(desc_table, wtyp, timeline_date(), available);
}

vector_tpl<const bridge_desc_t *> bridge_builder_t::get_menu_bridges(waytype_t wtyp)
{
	vector_tpl<const bridge_desc_t *> list = get_available_bridges(wtyp);
	std::stable_sort(list.begin(), list.end(),
	    [](const bridge_desc_t *a, const bridge_desc_t *b) { return a->get_topspeed() < b->get_topspeed(); });
	return list;
}

void bridge_builder_t::reset()
{
	desc_table.clear();
}
