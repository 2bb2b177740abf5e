/*
 * Keeps the building descriptors by name, sorts them into lists by use and picks from these lists
 * for towns, players and menus. register_desc() fills the name table and makes the menu tool of a
 * descriptor; successfully_loaded() then rebuilds the sorted lists from the table, and new_world()
 * copies the monuments to the list of those still to build. The choosing functions filter a list,
 * for instance by date and climate, and most draw by weight among what is left. The tools are
 * owned here while tool_t::general_tool holds plain pointers to them, so both must be changed
 * together.
 */
#include "bauer/hausbauer.h"

#include <memory>

#include "bauer/builder_tools.h"
#include "dataobj/scenario.h"
#include "descriptor/desc_registry.h"
#include "gui/tool_selector.h"
#include "tpl/weighted_vector_tpl.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "veltool.h"
#include "velworld.h"

namespace {

constexpr sint32 MAX_CITY_BUILDING_AREA = 3 * 3;

stringhashtable_tpl<const building_desc_t *> desc_table;
vector_tpl<const building_desc_t *> city_residential, city_commercial, city_industry;

/// The building tools; tool_t::general_tool points at them too.
struct builder_t {
	const building_desc_t *desc;
	std::unique_ptr<tool_t> tool;
};
vector_tpl<builder_t> &builders()
{
	static vector_tpl<builder_t> list;
	return list;
}

void delete_builder(const building_desc_t *desc)
{
	vector_tpl<builder_t> &list = builders();
	for (uint32 i = 0; i < list.get_count(); i++) {
		if (list[i].desc == desc) {
			// The registry's plain pointer goes first, because remove_at() destroys the tool it
			// points to.
			tool_t::general_tool.remove(list[i].tool.get());
			list.remove_at(i);
			return;
		}
	}
}

void create_builder(const building_desc_t *desc)
{
	if (!(desc->flags & building_desc_t::FLAG_HAS_CURSOR)) {
		return;
	}
	const skin_desc_t &skin = desc->get_cursor();
	// Image 0 becomes the cursor and image 1 the menu icon; without an icon no tool is made, and
	// get_builder() answers null.
	if (skin.get_count() < 2 || skin.get_image_id(1) == IMG_EMPTY) {
		return;
	}
	using enum building_desc_t::btype;
	const uint16 id = desc->type == headquarter ? hausbauer_t::TOOL_HEADQUARTER
	    : desc->type == depot                   ? hausbauer_t::TOOL_BUILD_DEPOT
	                                            : hausbauer_t::TOOL_BUILD_STATION;
	std::unique_ptr<tool_t> tool(create_tool(id));
	if (!tool) {
		return;
	}
	tool->icon = skin.get_image_id(1);
	tool->cursor = skin.get_image_id(0);
	tool->default_param = desc->get_name();
	// The plain pointer is taken before the move below empties `tool`.
	tool_t::general_tool.append(tool.get());
	builders().append(builder_t{desc, std::move(tool)});
}

/// A new entry goes after those that do not come later.
template <class before_t>
void insert_sorted(vector_tpl<const building_desc_t *> &list, const building_desc_t *desc, before_t before)
{
	uint32 i = list.get_count();
	while (i > 0 && before(desc, list[i - 1])) {
		i--;
	}
	list.insert_at(i, desc);
}

// The name breaks ties, so the order does not depend on how the hash table is walked, and the same
// draw over a list hits the same building on every machine.
bool by_level(const building_desc_t *a, const building_desc_t *b)
{
	return a->level != b->level ? a->level < b->level : strcmp(a->get_name(), b->get_name()) < 0;
}

bool by_headquarters_level(const building_desc_t *a, const building_desc_t *b)
{
	return a->extra_data != b->extra_data ? a->extra_data < b->extra_data : by_level(a, b);
}

bool by_station_goods(const building_desc_t *a, const building_desc_t *b)
{
	if (a->enables != b->enables) {
		return a->enables < b->enables;
	}
	return a->capacity != b->capacity ? a->capacity < b->capacity : by_level(a, b);
}

bool in_climate(const building_desc_t &d, climate cl)
{
	return cl == MAX_CLIMATES || (d.allowed_climates & (1 << cl));
}

/// With ignore_retire a retired building is still offered, a future one never.
bool available(const building_desc_t &d, uint16 time, bool ignore_retire = false)
{
	// The intro date already counts, the retire date no longer: 100 and 200 allow the times 100 to
	// 199. Time 0 switches the dates off.
	return time == 0 || (d.intro_date <= time && (ignore_retire || time < d.retire_date));
}

/// One candidate without a draw; otherwise one draw over the weights.
const building_desc_t *pick(const weighted_vector_tpl<const building_desc_t *> &candidates)
{
	if (candidates.empty() || candidates.get_sum_weight() == 0) {
		return nullptr;
	}
	if (candidates.get_count() == 1) {
		return candidates[0];
	}
	return candidates.at_weight(velrand(candidates.get_sum_weight()));
}

// One orientation must fit on both axes: with both limits at 2x1, a 1x2 building passes because it
// is 2x1 when turned.
bool fits(const building_desc_t &d, koord minsize, koord maxsize)
{
	const auto within = [&](sint16 x, sint16 y) {
		return minsize.x <= x && x <= maxsize.x && minsize.y <= y && y <= maxsize.y;
	};
	return within(d.size.x, d.size.y) || within(d.size.y, d.size.x);
}

// Relies on the list being sorted by level. It counts the passing entries of the nearest level
// from the asked one up, goes to lower levels when there are none, and draws only between two or
// more. For level 3 with passing entries at 2, 5, 5 and 7, the two of level 5 are the candidates;
// with only the one at 2, that one is returned.
const building_desc_t *get_city_building_from_list(
    const vector_tpl<const building_desc_t *> &list, sint32 level, const hausbauer_t::city_site_t &site)
{
	const auto passes = [&site](const building_desc_t &d) {
		return in_climate(d, site.cl) && d.chance != 0 && available(d, site.time) &&
		    fits(d, site.minsize, site.maxsize);
	};
	// The growing towns of a new map ask millions of times, nearly always with one candidate or none, which draw
	// nothing: the candidates of the level are counted first, and only a choice among several lists them. The
	// levels below are looked at only for the last one that passes when no level from the asked one on has any.
	const building_desc_t *const *const begin = list.begin(), *const *const end = list.end();
	const building_desc_t *const *from = begin;
	while (from != end && (*from)->level < level) {
		from++;
	}
	const building_desc_t *const *first = nullptr;
	const building_desc_t *fallback = nullptr;
	uint32 count = 0;
	sint32 search_level = level;
	for (const building_desc_t *const *at = from; at != end; at++) {
		const sint32 l = (*at)->level;
		// Level 3 looks up to level 9; as the list is sorted, no later entry can be in range
		// either.
		if (l > level + 6) {
			break;
		}
		if (l > search_level) {
			if (count != 0) {
				break;
			}
			search_level = l;
		}
		if (passes(**at)) {
			// The last of the candidates, which are all that pass from here on.
			fallback = *at;
			first = count == 0 ? at : first;
			count++;
		}
	}
	// Walks back from the asked level, so the nearest lower level with a passing entry wins, and
	// within it the last in the sort order.
	for (const building_desc_t *const *at = from; count == 0 && at != begin && !fallback;) {
		at--;
		fallback = passes(**at) ? *at : nullptr;
	}
	if (count < 2) {
		return fallback;
	}
	const uint32 site_clusters = site.clusters.get(site.clusters.site);
	// Kept between calls to reuse its memory, one for each thread, so it must be cleared before
	// use.
	static thread_local weighted_vector_tpl<const building_desc_t *> candidates(16);
	candidates.clear();
	// Ends by the number of candidates and not at the end of the list, so passes() must answer
	// here as it did in the count.
	for (const building_desc_t *const *at = first; candidates.get_count() < count; at++) {
		const building_desc_t *d = *at;
		if (!passes(*d)) {
			continue;
		}
		uint32 weight = d->chance;
		if (site_clusters) {
			// A broken rules file may give 0; dividing by it would end the program.
			const sint32 factor = std::max<sint32>(stadt_t::cluster_factor, 1);
			// With a factor of 10, a chance of 50 becomes 500 for a shared cluster bit and 5
			// otherwise. A chance below the factor becomes 0 without a shared bit; if that happens
			// to all candidates, pick() gives null and the fallback is returned.
			weight = (site_clusters & d->extra_data) ? weight * uint32(factor) : weight / uint32(factor);
		}
		candidates.append(d, weight);
	}
	if (const building_desc_t *chosen = pick(candidates)) {
		return chosen;
	}
	return fallback;
}

const special_obj_tpl<building_desc_t> special_buildings[] = {
    {"MonorailGround", &hausbauer_t::elevated_foundation_desc}};

bool is_station_kind(building_desc_t::btype type)
{
	using enum building_desc_t::btype;
	// harbour is tested by itself, the others by their range of enum values, so a type added
	// between depot and flat_harbour would count as a station kind.
	return type == harbour || (type >= depot && type <= flat_harbour);
}

} // namespace

bool hausbauer_t::register_desc(building_desc_t *desc)
{
	if (const building_desc_t *old = get_desc(desc->get_name()); old && old != desc) {
		// A factory building keeps its name against any other type; another factory building may
		// replace it.
		if (old->type == building_desc_t::factory && desc->type != building_desc_t::factory) {
			dbg->doubled("building", desc->get_name());
			dbg->error("hausbauer_t::register_desc()",
			    "Object %s could not be registered since it would overlay an existing factory building!",
			    desc->get_name());
			return false;
		}
		delete_builder(old);
	}
	// The same descriptor may be registered again; without this it would get a second tool.
	delete_builder(desc);
	register_special(special_buildings, desc);
	register_by_name(desc_table, "building", desc);
	create_builder(desc);
	for (size_t i = 0; i < desc->get_tile_count(); i++) {
		// Lets code that holds only a tile reach its building, as the building and removing
		// functions do. Empty tile places are skipped.
		if (auto *tile = desc->get_child<building_tile_desc_t>(building_desc_t::FIRST_TILE + i)) {
			tile->building = desc;
		}
	}
	return true;
}

bool hausbauer_t::successfully_loaded()
{
	const char *const who = "hausbauer_t::successfully_loaded()";
	// Filled anew from the table on each call, so no entry appears twice. unbuilt_monuments is
	// left to new_world().
	for (auto *list : {&attractions_land, &attractions_city, &townhalls, &monuments, &headquarters, &station_building,
	         &city_residential, &city_commercial, &city_industry}) {
		list->clear();
	}
	using enum building_desc_t::btype;
	for (const auto &[name, desc] : desc_table) {
		switch (desc->type) {
		case attraction_city:
			insert_sorted(attractions_city, desc, by_level);
			break;
		case attraction_land:
			insert_sorted(attractions_land, desc, by_level);
			break;
		case monument:
			insert_sorted(monuments, desc, by_level);
			break;
		case townhall:
			insert_sorted(townhalls, desc, by_level);
			break;
		case factory:
			break;
		case misc:
			if (strcmp(name, "MonorailGround") == 0) {
				elevated_foundation_desc = desc;
			}
			else {
				dbg->error(who, "unknown subtype %i of \"%s\" ignored", desc->type, name);
			}
			break;
		case headquarter:
			insert_sorted(headquarters, desc, by_headquarters_level);
			break;
		case harbour:
		case depot:
		case station:
		case station_extension:
		case flat_harbour:
			insert_sorted(station_building, desc, by_station_goods);
			break;
		case residential:
		case commercial:
		case industrial:
			if (desc->get_area() > MAX_CITY_BUILDING_AREA) {
				dbg->fatal(who, "maximum city building size is 3x3 but %s is %ix%i", name, desc->size.x, desc->size.y);
			}
			// Only grows here; reset() sets it back to 1.
			largest_city_building_area = std::max<sint16>(largest_city_building_area, desc->get_area());
			insert_sorted(desc->type == residential ? city_residential
			        : desc->type == commercial      ? city_commercial
			                                        : city_industry,
			    desc, by_level);
			break;
		default:
			dbg->error(who, "unknown subtype %i of \"%s\" ignored", desc->type, name);
		}
	}
	for (const auto &special : special_buildings) {
		if (!*special.desc) {
			dbg->message("warn_missing_objects", "Object %s not found, feature disabled", special.name);
		}
	}
	return true;
}

const building_desc_t *hausbauer_t::get_desc(const char *name)
{
	return find_by_name(desc_table, name);
}

tool_t *hausbauer_t::get_builder(const building_desc_t *desc)
{
	for (const builder_t &b : builders()) {
		if (b.desc == desc) {
			return b.tool.get();
		}
	}
	return nullptr;
}

void hausbauer_t::new_world()
{
	// A copy, because build() takes monuments out and remove() puts them back while `monuments`
	// stays whole. It needs the lists made by successfully_loaded().
	unbuilt_monuments.clear();
	for (const building_desc_t *desc : monuments) {
		unbuilt_monuments.append(desc);
	}
}

namespace {

// Wraps ready cluster bits in the form that city_site_t wants. It keeps the address and not the
// number, so the number must outlive the search; the callers below pass their own parameter, which
// does.
hausbauer_t::cluster_source_t given(const uint32 &clusters)
{
	return {[](const void *site) { return *static_cast<const uint32 *>(site); }, &clusters};
}

} // namespace

const building_desc_t *hausbauer_t::get_residential(
    sint32 level, uint16 time, climate cl, uint32 clusters, koord minsize, koord maxsize)
{
	return get_city_building_from_list(city_residential, level, {time, cl, given(clusters), minsize, maxsize});
}

const building_desc_t *hausbauer_t::get_commercial(
    sint32 level, uint16 time, climate cl, uint32 clusters, koord minsize, koord maxsize)
{
	return get_city_building_from_list(city_commercial, level, {time, cl, given(clusters), minsize, maxsize});
}

const building_desc_t *hausbauer_t::get_industrial(
    sint32 level, uint16 time, climate cl, uint32 clusters, koord minsize, koord maxsize)
{
	return get_city_building_from_list(city_industry, level, {time, cl, given(clusters), minsize, maxsize});
}

const building_desc_t *hausbauer_t::get_city_building(
    building_desc_t::btype kind, sint32 level, const city_site_t &site)
{
	using enum building_desc_t::btype;
	// Any kind other than commercial and industrial reads the residential list.
	const vector_tpl<const building_desc_t *> &list = kind == commercial ? city_commercial
	    : kind == industrial                                             ? city_industry
	                                                                     : city_residential;
	return get_city_building_from_list(list, level, site);
}

const building_desc_t *hausbauer_t::get_special(
    uint32 bev, building_desc_t::btype kind, uint16 time, bool ignore_retire, climate cl)
{
	const vector_tpl<const building_desc_t *> *list = kind == building_desc_t::townhall ? &townhalls
	    : kind == building_desc_t::attraction_city                                      ? &attractions_city
	                                                                                    : nullptr;
	if (!list) {
		return nullptr;
	}
	// Asked twice for every new citizen of a growing town, nearly always in vain: a list is made only for a choice
	// among several.
	const auto due = [&](const building_desc_t &d) {
		// Equal, not at least: an entry for 5000 is due at 5000 and no longer at 5001, so a caller
		// that skips a number misses it.
		return d.extra_data == bev && in_climate(d, cl) && available(d, time, ignore_retire);
	};
	const building_desc_t *only = nullptr;
	uint32 count = 0;
	for (const building_desc_t *d : *list) {
		if (due(*d)) {
			only = count == 0 ? d : only;
			count++;
		}
	}
	// A single due building is taken whatever its chance and without a draw; among several the
	// chances are the weights.
	if (count < 2) {
		return only;
	}
	weighted_vector_tpl<const building_desc_t *> candidates(count);
	for (const building_desc_t *d : *list) {
		if (due(*d)) {
			candidates.append(d, d->chance);
		}
	}
	return pick(candidates);
}

const building_desc_t *hausbauer_t::get_headquarters(sint32 level, uint16 time)
{
	// The cast below would turn a negative level into a large number.
	if (level < 0) {
		return nullptr;
	}
	// Sorted by headquarters level, then level and name, so the first available entry is the one
	// of the lowest building level.
	for (const building_desc_t *d : headquarters) {
		if (d->extra_data == uint32(level) && available(*d, time)) {
			return d;
		}
	}
	return nullptr;
}

const building_desc_t *hausbauer_t::get_random_desc(
    const vector_tpl<const building_desc_t *> &list, uint16 time, bool ignore_retire, climate cl)
{
	weighted_vector_tpl<const building_desc_t *> candidates(16);
	for (const building_desc_t *d : list) {
		if (d->chance > 0 && in_climate(*d, cl) && available(*d, time, ignore_retire)) {
			candidates.append(d, d->chance);
		}
	}
	return pick(candidates);
}

const building_desc_t *hausbauer_t::get_random_station(
    building_desc_t::btype kind, waytype_t wt, uint16 time, uint8 enables)
{
	if (wt < 0) {
		return nullptr;
	}
	weighted_vector_tpl<const building_desc_t *> candidates(16);
	for (const building_desc_t *d : station_building) {
		if (d->type == kind && d->extra_data == uint32(wt) && (enables == 0 || (d->enables & enables)) &&
		    d->can_be_built_aboveground() && available(*d, time)) {
			// The greater level times area, the smaller the weight, but at least 1 so that each
			// stays possible: level 1 on 2 tiles weighs 14, level 5 on 4 tiles weighs 1.
			candidates.append(d, uint32(std::max<sint32>(16 - d->level * d->get_area(), 1)));
		}
	}
	// Drawn also for a single candidate, so that the random sequence does not depend on the pak set's count.
	return candidates.empty() ? nullptr : candidates.at_weight(velrand(candidates.get_sum_weight()));
}

const vector_tpl<const building_desc_t *> *hausbauer_t::get_list(building_desc_t::btype kind)
{
	using enum building_desc_t::btype;
	switch (kind) {
	case attraction_city:
		return &attractions_city;
	case attraction_land:
		return &attractions_land;
	case monument:
		return &unbuilt_monuments;
	case townhall:
		return &townhalls;
	case headquarter:
		return &headquarters;
	default:
		// The station kinds share one list, so a caller that wants one kind must still test the
		// type of each entry.
		return is_station_kind(kind) ? &station_building : nullptr;
	}
}

const vector_tpl<const building_desc_t *> *hausbauer_t::get_citybuilding_list(building_desc_t::btype kind)
{
	using enum building_desc_t::btype;
	switch (kind) {
	case residential:
		return &city_residential;
	case commercial:
		return &city_commercial;
	case industrial:
		return &city_industry;
	default:
		return nullptr;
	}
}

void hausbauer_t::fill_menu(tool_selector_t *tool_selector, building_desc_t::btype kind, waytype_t wt, sint16)
{
	using enum building_desc_t::btype;
	const karte_t *world = karte_t::world;
	// A scenario can forbid the station or depot tool for a way type, and the toolbar then gets
	// nothing. Headquarters are not asked about here.
	if (world && world->get_scenario() && is_station_kind(kind)) {
		const uint16 id = kind == depot ? TOOL_BUILD_DEPOT : TOOL_BUILD_STATION;
		if (!world->get_scenario()->is_tool_allowed(world->get_active_player(), id, wt)) {
			return;
		}
	}
	dbg->message("hausbauer_t::fill_menu()", "maximum %i", station_building.get_count());
	const uint16 time = builder_tools::timeline_date();
	for (const building_desc_t *d : kind == headquarter ? headquarters : station_building) {
		tool_t *tool = get_builder(d);
		// station_building mixes types and way types, so each entry is tested for both; a
		// descriptor without a tool is left out.
		if (d->type == kind && tool && (kind == headquarter || d->extra_data == uint32(wt)) && available(*d, time)) {
			tool_selector->add_tool_selector(tool);
		}
	}
}

void hausbauer_t::forget_builders()
{
	// release() gives up the tools without deleting them. Clearing the list with the tools still
	// in it would delete them here, and the registry would then delete them a second time.
	for (builder_t &builder : builders()) {
		(void)builder.tool.release();
	}
	builders().clear();
}

void hausbauer_t::reset()
{
	// The registry lets go of each pointer before clear() destroys the tools behind them.
	for (const builder_t &b : builders()) {
		tool_t::general_tool.remove(b.tool.get());
	}
	builders().clear();
	desc_table.clear();
	for (auto *list : {&attractions_land, &attractions_city, &townhalls, &monuments, &headquarters, &station_building,
	         &unbuilt_monuments, &city_residential, &city_commercial, &city_industry}) {
		list->clear();
	}
	elevated_foundation_desc = nullptr;
	largest_city_building_area = 1;
}

const building_tile_desc_t *hausbauer_t::find_tile(const char *name, sint32 index)
{
	const building_desc_t *desc = get_desc(name);
	if (!desc || index < 0 || desc->get_tile_count() == 0) {
		return nullptr;
	}
	const size_t count = desc->get_tile_count();
	if (static_cast<size_t>(index) >= count) {
		// An index of 7 in a building of 4 tiles gives tile 3. The test above has ruled out a
		// negative index and a count of 0, which the cast and the remainder could not take.
		const sint32 folded = static_cast<sint32>(static_cast<size_t>(index) % count);
		dbg->message("gebaeude_t::rdwr()", "%s using tile %i instead of %i", name, folded, index);
		index = folded;
	}
	return desc->get_child<building_tile_desc_t>(building_desc_t::FIRST_TILE + static_cast<size_t>(index));
}
