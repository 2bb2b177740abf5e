#include "dataobj/crossing_logic.h"

#include <cstring>
#include <tuple>

#include "veldebug.h"

namespace {

auto sort_key(const crossing_desc_t *desc)
{
	return std::tuple(-desc->topspeed1, -desc->topspeed2, std::string_view(desc->get_name()));
}

} // namespace

crossing_logic_t::desc_list_t *crossing_logic_t::find_list(sint32 waytype1, sint32 waytype2)
{
	const auto [low, high] = std::minmax(waytype1, waytype2);
	if (low < 0 || low == high || high > narrowgauge_wt) {
		return nullptr;
	}
	return &can_cross_array[high + 9 * low - (low + 1) * (low + 2) / 2];
}

void crossing_logic_t::register_desc(const crossing_desc_t *desc)
{
	desc_list_t *list = find_list(desc->waytype1, desc->waytype2);
	if (!list) {
		return;
	}
	for (uint32 i = list->get_count(); i-- > 0;) {
		if (strcmp((*list)[i]->get_name(), desc->get_name()) == 0) {
			dbg->doubled("crossing", desc->get_name());
			list->remove_at(i);
		}
	}
	dbg->message("crossing_logic_t::register_desc()", "%s", desc->get_name());
	list->insert_at(std::ranges::upper_bound(*list, sort_key(desc), {}, sort_key) - list->begin(), desc);
}

void crossing_logic_t::reset()
{
	for (desc_list_t &list : can_cross_array) {
		list.clear();
	}
}
