/*
 * Manages the kinds of signs and signals and the building tools that belong to them.
 * register_desc() files a kind by name and gives it a tool if its cursor allows one; the searches
 * and menus then filter the table by way type and date. Tools are owned by the tool registry, so a
 * kind's pointer has to be dropped or its tool removed before either side goes away.
 */
#include "obj/roadsign.h"

#include <algorithm>
#include <cstring>

#include "bauer/builder_tools.h"
#include "descriptor/desc_registry.h"

namespace {

constexpr uint16 TOOL_BUILD_ROADSIGN = 0x1014;

/// The world's timeline date, 0 without timeline or without a world.
uint16 timeline_date()
{
	if (!karte_t::world || !(karte_t::world->get_settings().use_timeline & 1)) {
		return 0;
	}
	return static_cast<uint16>(karte_t::world->get_current_month());
}

/// Whether the sign gets a building tool: its cursor list has an image at entry 1.
bool has_builder(const roadsign_desc_t *desc)
{
	return desc->get_cursor().get_count() >= 2 && desc->get_cursor().get_image_id(1) != IMG_EMPTY;
}

} // namespace

bool roadsign_t::register_desc(roadsign_desc_t *desc)
{
	// A kind of the same name is about to be replaced, and its tool would otherwise outlive it in
	// the registry.
	if (roadsign_desc_t *old = table.get(desc->get_name()); old && old != desc) {
		builder_tools::remove(old->builder);
	}
	register_by_name(table, "roadsign", desc);
	builder_tools::remove(desc->builder);
	if (has_builder(desc)) {
		desc->builder = builder_tools::make(TOOL_BUILD_ROADSIGN, desc->get_name(), desc->get_cursor(), true);
	}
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

const roadsign_desc_t *roadsign_t::roadsign_search(uint16 flags, waytype_t wt, uint16 date)
{
	for (const auto &[name, desc] : table) {
		if (desc->get_waytype() == wt && desc->flags == flags && desc->is_available(date)) {
			return desc;
		}
	}
	return nullptr;
}

const vector_tpl<const roadsign_desc_t *> &roadsign_t::get_available_signs(waytype_t wt)
{
	static vector_tpl<const roadsign_desc_t *> available;
	return available_of_waytype(table, wt, timeline_date(), available);
}

bool roadsign_t::menu_order(const roadsign_desc_t *a, const roadsign_desc_t *b)
{
	if (a->get_waytype() != b->get_waytype()) {
		return a->get_waytype() < b->get_waytype();
	}
	auto key = [](const roadsign_desc_t *d) {
		// The signal bit is masked out, so signals and signs with otherwise equal flags sort
		// together by name. A choose sign whose remaining flags make 8 sorts at 128.
		return (d->flags & ~roadsign_desc_t::SIGNAL) + (d->is_choose_sign() ? 120 : 0);
	};
	if (key(a) != key(b)) {
		return key(a) < key(b);
	}
	return strcmp(a->get_name(), b->get_name()) < 0;
}

vector_tpl<const roadsign_desc_t *> roadsign_t::get_menu_signs(waytype_t wt)
{
	vector_tpl<const roadsign_desc_t *> list;
	const uint16 date = timeline_date();
	for (const auto &[name, desc] : table) {
		if (desc->get_waytype() == wt && has_builder(desc) && desc->is_available(date)) {
			list.append(desc);
		}
	}
	std::stable_sort(list.begin(), list.end(), menu_order);
	return list;
}

void roadsign_t::forget_builders()
{
	for (const auto &[name, desc] : table) {
		// Only the pointer is cleared, since the registry deletes the tools itself.
		desc->builder = nullptr;
	}
}

void roadsign_t::reset()
{
	for (const auto &[name, desc] : table) {
		// Has to run before the table is cleared, as the kinds are reached through it.
		builder_tools::remove(desc->builder);
	}
	table.clear();
	default_signal = nullptr;
}
