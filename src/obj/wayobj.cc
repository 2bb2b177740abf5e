/*
 * Keeps the kinds of way objects in a table by name, together with the building tool of each.
 * Kinds are registered first; successfully_loaded() then picks the default overhead line from the
 * full table, and get_menu_wayobjs() lists what can be built now. reset() empties it all for
 * another set.
 */
#include "obj/wayobj.h"

#include <algorithm>
#include <cstring>

#include "bauer/builder_tools.h"
#include "descriptor/desc_registry.h"
#include "velworld.h"

// Equal entries compare as false, as sorting requires.
bool compare_wayobj_desc(const way_obj_desc_t *a, const way_obj_desc_t *b)
{
	if (a->get_waytype() != b->get_waytype()) {
		return a->get_waytype() < b->get_waytype();
	}
	if (a->get_topspeed() != b->get_topspeed()) {
		return a->get_topspeed() < b->get_topspeed();
	}
	return strcmp(a->get_name(), b->get_name()) < 0;
}

namespace {

constexpr uint16 TOOL_BUILD_WAYOBJ = 0x1012;

/// Whether the way object gets a building tool: its cursor list has an image at entry 1.
bool has_builder(const way_obj_desc_t *desc)
{
	const skin_desc_t &cursor = desc->get_cursor();
	return cursor.get_count() >= 2 && cursor.get_image_id(1) != IMG_EMPTY;
}

} // namespace

bool wayobj_t::register_desc(way_obj_desc_t *desc)
{
	// An earlier kind of the same name loses its tool while the table still leads to it.
	if (way_obj_desc_t *old = table.get(desc->get_name()); old && old != desc) {
		builder_tools::remove(old->builder);
	}
	register_by_name(table, "wayobj", desc);
	// The same descriptor may be registered twice; its previous tool goes before a new one is
	// made.
	builder_tools::remove(desc->builder);
	if (has_builder(desc)) {
		desc->builder = builder_tools::make(TOOL_BUILD_WAYOBJ, desc->get_name(), desc->get_cursor(), true);
	}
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
		// Strictly faster wins, so among equals the first one in table order stays.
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

vector_tpl<const way_obj_desc_t *> wayobj_t::get_menu_wayobjs(waytype_t wt)
{
	const bool timeline = karte_t::world && (karte_t::world->get_settings().use_timeline & 1);
	// Without a world or timeline the date is 0, which lets every date pass.
	const uint16 now = timeline ? static_cast<uint16>(karte_t::world->get_current_month()) : 0;
	vector_tpl<const way_obj_desc_t *> list;
	for (const auto &[name, desc] : table) {
		if (desc->get_waytype() == wt && desc->builder && desc->is_available(now)) {
			dbg->message(
			    "wayobj_t::fill_menu()", "try to add %s(%p)", desc->get_name(), static_cast<const void *>(desc));
			list.append(desc);
		}
	}
	std::stable_sort(list.begin(), list.end(), compare_wayobj_desc);
	return list;
}

void wayobj_t::forget_builders()
{
	for (const auto &[name, desc] : table) {
		desc->builder = nullptr;
	}
}

void wayobj_t::reset()
{
	// The tools go first, since the table is the way to reach them.
	for (const auto &[name, desc] : table) {
		builder_tools::remove(desc->builder);
	}
	table.clear();
	default_oberleitung = nullptr;
}
