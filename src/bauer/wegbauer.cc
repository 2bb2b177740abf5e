/*
 * Keeps the registry of way descriptors and answers which way to offer, build or start with.
 * register_desc() enters each way and gives it a building tool if it has a menu icon;
 * successfully_loaded() then picks the default ways. The searches run over the same table, and the
 * menu adds the scenario's veto and a fixed order on top. The tools belong to the tool registry,
 * so reset() removes them through builder_tools, while forget_builders() only drops the pointers.
 */
#include "bauer/wegbauer.h"

#include <algorithm>
#include <cstring>

#include "bauer/builder_tools.h"
#include "boden/wege/kanal.h"
#include "boden/wege/maglev.h"
#include "boden/wege/monorail.h"
#include "boden/wege/narrowgauge.h"
#include "boden/wege/runway.h"
#include "boden/wege/schiene.h"
#include "boden/wege/strasse.h"
#include "dataobj/scenario.h"
#include "dataobj/translator.h"
#include "descriptor/desc_registry.h"
#include "display/velcolor.h"
#include "gui/tool_selector.h"
#include "utils/cbuffer_t.h"
#include "velmesg.h"
#include "veltool.h"
#include "velworld.h"

namespace {

stringhashtable_tpl<way_desc_t *> desc_table;

bool is_of_kind(const way_desc_t &way, waytype_t wtyp, systemtype_t system_type)
{
	// Tracks of system type type_tram count as tram ways, whatever system type was asked for.
	if (wtyp == tram_wt && way.wtype == track_wt && way.styp == type_tram) {
		return true;
	}
	return way.wtype == wtyp && (system_type == type_all || way.styp == system_type);
}

bool is_better(const way_desc_t &way, const way_desc_t &best, sint32 speed_limit, uint16 time)
{
	if (way.is_available(time) != best.is_available(time)) {
		return way.is_available(time);
	}
	// Repeated over the table, these tests end at the fastest way within the limit, or else at the
	// slowest. With limit 80 and ways of 120, 100, 60 and 80 in that order, the choice moves from
	// 120 to 100, to 60 and then to 80. Equal speeds keep the earlier one.
	if (way.topspeed > best.topspeed) {
		return way.topspeed <= speed_limit;
	}
	return way.topspeed < best.topspeed && best.topspeed > speed_limit;
}

/// The best fit, else the slowest way of any system type.
const way_desc_t *find_default(waytype_t wtyp, sint32 speed_limit, systemtype_t system_type)
{
	const way_desc_t *way = way_builder_t::weg_search(wtyp, speed_limit, 0, system_type);
	return way ? way : way_builder_t::weg_search(wtyp, 1, 0, type_all);
}

bool compare_ways(const way_desc_t *a, const way_desc_t *b)
{
	if (a->get_topspeed() != b->get_topspeed()) {
		return a->get_topspeed() < b->get_topspeed();
	}
	if (a->intro_date != b->intro_date) {
		return a->intro_date < b->intro_date;
	}
	return strcmp(a->get_name(), b->get_name()) < 0;
}

} // namespace

void way_builder_t::forget_builders()
{
	for (const auto &[name, way] : desc_table) {
		way->builder = nullptr;
	}
}

bool way_builder_t::register_desc(way_desc_t *desc)
{
	if (way_desc_t *old = desc_table.get(desc->get_name()); old && old != desc) {
		// The tool of a replaced way must go first, while the table still leads to the old
		// descriptor; afterwards nothing here would find that tool.
		builder_tools::remove(old->builder);
	}
	register_by_name(desc_table, "way", desc);
	// Registering the same descriptor again would otherwise leave its earlier tool behind beside
	// the new one.
	builder_tools::remove(desc->builder);
	if (desc->has_menu_icon()) {
		desc->builder = builder_tools::make(TOOL_BUILD_WAY, desc->get_name(), desc->get_cursor());
	}
	return true;
}

bool way_builder_t::successfully_loaded()
{
	if (!find_default(road_wt, 50, type_flat)) {
		dbg->fatal("way_builder_t::successfully_loaded()", "No road found at all!");
	}
	// Only the road is required; the other defaults stay null when the pak set has no such way.
	leitung_desc = find_default(powerline_wt, 1, type_flat);
	strasse_t::default_strasse = find_default(road_wt, 50, type_flat);
	schiene_t::default_schiene = find_default(track_wt, 80, type_flat);
	monorail_t::default_monorail = find_default(monorail_wt, 1, type_elevated);
	maglev_t::default_maglev = find_default(maglev_wt, 1, type_elevated);
	narrowgauge_t::default_narrowgauge = find_default(narrowgauge_wt, 1, type_flat);
	runway_t::default_runway = find_default(air_wt, 1, type_runway);
	kanal_t::default_kanal = find_default(water_wt, 1, type_all);
	return true;
}

const way_desc_t *way_builder_t::get_desc(const char *name, uint16 time)
{
	const way_desc_t *way = find_by_name(desc_table, name);
	return way && way->is_available(time) ? way : nullptr;
}

const way_desc_t *way_builder_t::weg_search(waytype_t wtyp, sint32 speed_limit, uint16 time, systemtype_t system_type)
{
	const way_desc_t *best = nullptr;
	for (const auto &[name, way] : desc_table) {
		// Ways without a menu icon are passed over, so they cannot become a default either.
		if (is_of_kind(*way, wtyp, system_type) && way->has_menu_icon() &&
		    (!best || is_better(*way, *best, speed_limit, time))) {
			best = way;
		}
	}
	return best;
}

const way_desc_t *way_builder_t::get_earliest_way(waytype_t wtyp)
{
	const way_desc_t *best = nullptr;
	for (const auto &[name, way] : desc_table) {
		if (way->get_waytype() == wtyp && (!best || way->intro_date < best->intro_date)) {
			best = way;
		}
	}
	return best;
}

const way_desc_t *way_builder_t::get_latest_way(waytype_t wtyp)
{
	const way_desc_t *best = nullptr;
	for (const auto &[name, way] : desc_table) {
		if (way->get_waytype() == wtyp && (!best || way->retire_date > best->retire_date)) {
			best = way;
		}
	}
	return best;
}

bool way_builder_t::waytype_available(waytype_t wtyp, uint16 time)
{
	if (time == 0) {
		return true;
	}
	for (const auto &[name, way] : desc_table) {
		if (way->get_waytype() == wtyp && way->is_available(time)) {
			return true;
		}
	}
	return false;
}

const vector_tpl<const way_desc_t *> &way_builder_t::get_way_list(waytype_t wtyp, systemtype_t styp)
{
	static vector_tpl<const way_desc_t *> dummy;
	dummy.clear();
	const uint16 time = builder_tools::timeline_date();
	for (const auto &[name, way] : desc_table) {
		if (way->get_waytype() == wtyp && way->get_styp() == styp && way->builder && way->is_available(time)) {
			dummy.append(way);
		}
	}
	return dummy;
}

vector_tpl<const way_desc_t *> way_builder_t::get_menu_ways(waytype_t wtyp, systemtype_t styp)
{
	vector_tpl<const way_desc_t *> list;
	if (karte_t::world && karte_t::world->get_scenario()) {
		// Tram tracks are registered as track_wt with type_tram, but the scenario is asked about
		// them as tram_wt.
		const sint16 asked = wtyp == track_wt && styp == type_tram ? sint16(tram_wt) : sint16(wtyp);
		if (!karte_t::world->get_scenario()->is_tool_allowed(
		        karte_t::world->get_active_player(), TOOL_BUILD_WAY, asked)) {
			return list;
		}
	}
	// The copy is sorted, not the shared list, which the next get_way_list() call would refill
	// under the caller.
	list = get_way_list(wtyp, styp);
	std::stable_sort(list.begin(), list.end(), compare_ways);
	return list;
}

void way_builder_t::fill_menu(tool_selector_t *tool_selector, waytype_t wtyp, systemtype_t styp, sint16)
{
	for (const way_desc_t *way : get_menu_ways(wtyp, styp)) {
		tool_selector->add_tool_selector(way->builder);
	}
}

tool_t *way_builder_t::get_builder(const way_desc_t *desc)
{
	return desc ? desc->builder : nullptr;
}

void way_builder_t::new_month()
{
	karte_t *welt = karte_t::world;
	const uint16 now = builder_tools::timeline_date();
	if (!welt || now == 0) {
		return;
	}
	for (const auto &[name, way] : desc_table) {
		const image_list_t &flat = way->get_images(way_images_t::flat, false, false);
		// Image 5 exists only with at least six images; other ways get their news without a
		// picture.
		const image_id image = flat.get_count() > 5 ? flat.get_image_id(5) : IMG_EMPTY;
		for (const auto &[date, text] : {std::pair(way->intro_date, "way %s now available:\n"),
		         std::pair(way->retire_date, "way %s cannot longer used:\n")}) {
			// The dates are compared for equality, so the news depends on one call in each month:
			// a skipped month is not reported later, and a second call reports it twice.
			if (date == now) {
				// The translator keeps only translations that take the same arguments.
				cbuffer_t buf;
				buf.printf(translator::translate(text), translator::translate(way->get_name()));
				welt->get_message()->add_message(
				    buf.get_str(), koord::invalid, message_t::new_vehicle, color_idx_to_rgb(76), image);
			}
		}
	}
}

void way_builder_t::reset()
{
	for (const auto &[name, way] : desc_table) {
		builder_tools::remove(way->builder);
	}
	desc_table.clear();
	// The defaults point at registered descriptors, so they are cleared with the table;
	// successfully_loaded() must run again before they are of use.
	leitung_desc = nullptr;
	strasse_t::default_strasse = schiene_t::default_schiene = monorail_t::default_monorail = nullptr;
	maglev_t::default_maglev = narrowgauge_t::default_narrowgauge = runway_t::default_runway = nullptr;
	kanal_t::default_kanal = nullptr;
}
