/*
 * Turns clicks on the map into houses, factories, supply chains and links between factories. The
 * placing tools read a packed parameter whose character 0 is the climate switch and character 1
 * the rotation. Their work picks a descriptor, by name or at random, tries to build it and then
 * charges the player who used the tool; the city chain goes straight from descriptor to builder,
 * while the others first choose a layout and test the site. Work returns null after building and a
 * string, possibly empty, when it gave up.
 */
#include "veltool_factory_place.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bauer/fabrikbauer.h"
#include "bauer/hausbauer.h"
#include "boden/grund.h"
#include "dataobj/translator.h"
#include "display/viewport.h"
#include "network/memory_rw.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "utils/plainstring.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "velfab.h"
#include "velplan.h"
#include "velworld.h"

namespace {

constexpr const char *NO_GROUND = "No suitable ground!";

// Null and empty count alike as no parameter, which switches the tools from a named building or
// factory to a random one.
bool has_param(const char *param)
{
	return param && *param;
}

/// The character at position i, or 0 past the end.
char param_at(const char *param, size_t i)
{
	// The 0 for a missing character differs from '1', 'A' and '#', so callers can compare without
	// a length test of their own.
	return param && strlen(param) > i ? param[i] : 0;
}

// Wraps the digit into the valid layouts: '6' with 4 layouts gives 6 % 4 = 2. A layout count of 0
// is treated as 1 to avoid dividing by zero, and the unsigned difference keeps characters below
// '0' from giving a negative layout.
uint8 layout_from(char c, uint8 layouts)
{
	return uint8(unsigned(c - '0') % std::max<uint8>(layouts, 1));
}

uint16 timeline_date(const karte_t *world)
{
	return world->get_settings().use_timeline & 1 ? uint16(world->get_current_month()) : 0;
}

// Turns the climate number into a one-bit mask, so climate 3 becomes 1 << 3 = 8. A square off the
// map restricts nothing.
climate_bits climate_bits_at(const karte_t *world, koord k)
{
	const planquadrat_t *plan = world->access(k);
	return plan ? climate_bits(1u << plan->get_climate()) : ALL_CLIMATES;
}

bool interactive_here(uint8 flags)
{
	return (flags & tool_t::WFL_LOCAL) && !(flags & tool_t::WFL_SCRIPT);
}

} // namespace

// Houses

tool_build_house_t::tool_build_house_t() : two_click_kartenboden_tool_t(GENERAL_TOOL | 22)
{
	one_click = true;
}

// Sends the buildings by name, because descriptor pointers mean nothing in another process. A name
// that find_tile does not know is dropped, so the loaded list can be shorter than the count.
void tool_build_house_t::rdwr_custom_data(memory_rw_t *packet)
{
	two_click_kartenboden_tool_t::rdwr_custom_data(packet);
	uint32 count = building_list.get_count();
	packet->rdwr_long(count);
	if (packet->is_loading()) {
		building_list.clear();
	}
	// The count comes from a peer: the names are read one by one and end with the packet.
	for (uint32 i = 0; i < count && !packet->is_overflow(); i++) {
		plainstring name;
		if (packet->is_saving()) {
			name = building_list[i]->get_name();
		}
		packet->rdwr_str(name);
		if (packet->is_loading() && name.c_str()) {
			if (const building_tile_desc_t *tile = hausbauer_t::find_tile(name.c_str(), 0)) {
				building_list.append(tile->building);
			}
		}
	}
}

const char *tool_build_house_t::get_tooltip(const player_t *) const
{
	return translator::translate("Built random attraction");
}

// Sizes the cursor to the named building in its chosen layout, for local use outside scripts.
// Since exit also runs through here, both selecting and leaving the tool restore one-click mode.
bool tool_build_house_t::init(player_t *player)
{
	if (interactive_here(flags) && has_param(default_param)) {
		// The name starts after the two switch characters: "0ATower" looks up "Tower". The minimum
		// keeps the pointer inside a parameter of one character.
		if (const building_tile_desc_t *tile =
		        hausbauer_t::find_tile(default_param + std::min<size_t>(2, strlen(default_param)), 0)) {
			const building_desc_t *desc = tile->building;
			cursor_area = desc->get_size(layout_from(param_at(default_param, 1), desc->layouts));
		}
	}
	one_click = true;
	return two_click_kartenboden_tool_t::init(player);
}

// Copies the pointers, not the descriptors, so these must outlive the tool's use of them. Work
// draws from this list only when the tool also has a parameter.
void tool_build_house_t::set_buildings(const vector_tpl<const building_desc_t *> &list)
{
	building_list.clear();
	for (const building_desc_t *desc : list) {
		building_list.append(desc);
	}
}

const char *tool_build_house_t::work(player_t *player, koord pos)
{
	karte_t *world = karte_t::world;
	const grund_t *gr = world->lookup_surface(pos);
	if (!gr) {
		return "";
	}
	const building_desc_t *desc = nullptr;
	if (has_param(default_param)) {
		if (!building_list.empty()) {
			desc = building_list[velrand(building_list.get_count())];
		}
		else if (const building_tile_desc_t *tile =
		             hausbauer_t::find_tile(default_param + std::min<size_t>(2, strlen(default_param)), 0)) {
			desc = tile->building;
		}
	}
	else {
		const planquadrat_t *plan = world->access(pos);
		desc = hausbauer_t::get_random_desc(
		    hausbauer_t::attractions_land, timeline_date(world), false, plan->get_climate());
	}
	if (!desc) {
		return "";
	}
	const uint8 layouts = std::max<uint8>(desc->layouts, 1);
	const char rot = param_at(default_param, 1);
	const bool attraction =
	    desc->get_type() == building_desc_t::attraction_city || desc->get_type() == building_desc_t::attraction_land;
	sint32 layout;
	// An attraction has no street to face here, so 'A' means a random layout for it, just like
	// '#'. Other buildings with 'A' ask the city code for an orientation, and a negative answer
	// refuses the site.
	if (!has_param(default_param) || rot == '#' || (rot == 'A' && attraction)) {
		layout = sint32(velrand(layouts));
	}
	else if (rot == 'A') {
		layout = stadt_t::orient_city_building(pos, desc, desc->get_size(0));
		if (layout < 0) {
			return NO_GROUND;
		}
	}
	else {
		layout = layout_from(rot, layouts);
	}
	// A leading '1' sets all eight climate bits and so overrides the climates of the descriptor.
	const climate_bits climates = param_at(default_param, 0) == '1' ? climate_bits(255) : desc->allowed_climates;
	koord size = desc->get_size(uint8(layout));
	if (!world->square_is_free(pos, size.x, size.y, nullptr, climates)) {
		// A digit is a fixed wish and is not turned. Otherwise the next layout gets one try,
		// wrapping around: layout 3 of 4 becomes 0. Square buildings skip this, as turning leaves
		// their footprint the same.
		const bool fixed = has_param(default_param) && rot != 'A' && rot != '#';
		if (desc->size.x == desc->size.y || layouts < 2 || fixed) {
			return NO_GROUND;
		}
		layout = (layout + 1) % layouts;
		size = desc->get_size(uint8(layout));
		if (!world->square_is_free(pos, size.x, size.y, nullptr, climates)) {
			return NO_GROUND;
		}
	}
	const building_desc_t::btype type = desc->get_type();
	const bool city_building = type == building_desc_t::residential || type == building_desc_t::commercial ||
	    type == building_desc_t::industrial;
	// City buildings get no owner; everything else goes to the public player, whoever clicked.
	player_t *owner = city_building ? nullptr : world->get_public_player();
	gebaeude_t *gb = hausbauer_t::build(owner, gr->get_pos(), layout, desc, nullptr);
	if (!gb) {
		return NO_GROUND;
	}
	// This takes in every type but the two attractions, not just the three city building types.
	// Without a city on the map the building stays unattached.
	if (!attraction) {
		if (stadt_t *city = world->find_nearest_city(pos)) {
			city->add_gebaeude_to_stadt(gb, false);
		}
	}
	// The player using the tool pays, not the owner. The price counts per tile: a 2 by 3 building
	// at 1000 books -6000. Widening the first factor makes the whole product 64 bits wide.
	player_t::book_construction_costs(player,
	    -(sint64(desc->size.x) * desc->size.y * desc->get_price(world->get_settings())), pos, gb->get_waytype());
	return nullptr;
}

void tool_build_house_t::mark_tiles(player_t *, const koord3d &start, const koord3d &end)
{
	mark_rectangle(start.get_2d(), end.get_2d());
}

const char *tool_build_house_t::do_work(player_t *player, const koord3d &start, const koord3d &end)
{
	// A Ctrl click without an end sets the first corner of a rectangle instead of building. The
	// flag must be cleared after init, which sets it to true again.
	if (end == koord3d::invalid && one_click && (flags & WFL_CTRL)) {
		init(player);
		one_click = false;
		koord3d at = start;
		start_at(at);
		return nullptr;
	}
	one_click = true;
	karte_t *world = karte_t::world;
	if (end == koord3d::invalid) {
		return world->lookup_surface(start.get_2d()) ? work(player, start.get_2d()) : nullptr;
	}
	const sint16 dx = end.x >= start.x ? 1 : -1, dy = end.y >= start.y ? 1 : -1;
	const char *result = nullptr;
	// The end test follows the work, so both corners are included and the loop runs in either
	// direction: from 5 to 3 it visits 5, 4, 3.
	for (sint16 x = start.x;; x = sint16(x + dx)) {
		for (sint16 y = start.y;; y = sint16(y + dy)) {
			if (world->lookup_surface(koord(x, y))) {
				const char *r = work(player, koord(x, y));
				// Keeps the first non-empty refusal, even when other squares were built. Null or
				// an empty string gives way to the result of the next square.
				if (!result || !*result) {
					result = r;
				}
			}
			if (y == end.y) {
				break;
			}
		}
		if (x == end.x) {
			break;
		}
	}
	return result;
}

// Factories

sint32 tool_factory_base_t::get_production(const char *param)
{
	if (!has_param(param)) {
		return -1;
	}
	// The parameter may come from another machine: a number out of range neither overflows nor turns negative.
	const sint64 n = strlen(param) > 2 ? std::clamp<sint64>(strtoll(param + 2, nullptr, 10), 0, INT32_MAX) : 0;
	const uint32 s = karte_t::world->get_ticks_per_world_month_shift();
	// A shift of 18 leaves the number unchanged. With 20, 120 becomes 120 >> 2 = 30; with 16 it
	// becomes 120 << 2 = 480. The number has at most 31 bits, so the left shift fits into 64 bits
	// before the final clamp.
	const sint64 scaled = s < 18 ? n << std::min<uint32>(18 - s, 31) : n >> std::min<uint32>(s - 18, 63);
	return sint32(std::min<sint64>(scaled, INT32_MAX));
}

const factory_desc_t *tool_factory_base_t::get_desc(const char *param)
{
	if (!param || strlen(param) < 2) {
		return nullptr;
	}
	// The search skips the two switch characters, and all after the first comma is the name,
	// further commas included.
	const char *comma = strchr(param + 2, ',');
	return factory_builder_t::get_desc(comma ? comma + 1 : "");
}

bool tool_factory_base_t::init(player_t *)
{
	// An unknown factory name makes the selection fail here, but just for local use outside
	// scripts; other callers get true and meet the missing descriptor in work.
	if (interactive_here(flags) && has_param(default_param)) {
		const factory_desc_t *desc = get_desc(default_param);
		if (!desc) {
			return false;
		}
		const building_desc_t *building = desc->get_building();
		cursor_area = building->get_size(layout_from(param_at(default_param, 1), building->layouts));
	}
	return true;
}

namespace {

/// The descriptor a factory tool builds at the square: the named one, or a random consumer for its climate.
const factory_desc_t *choose_factory(const char *param, koord pos)
{
	karte_t *world = karte_t::world;
	if (has_param(param)) {
		return tool_factory_base_t::get_desc(param);
	}
	return factory_builder_t::get_random_consumer(false, climate_bits_at(world, pos), timeline_date(world));
}

/// Tests the site for the layout, and once the other layout when the parameter lets the tool choose. Null, or
/// the refusal.
const char *fit_factory(const factory_desc_t *desc, const char *param, koord pos, uint8 &layout)
{
	karte_t *world = karte_t::world;
	const building_desc_t *building = desc->get_building();
	const uint8 layouts = std::max<uint8>(building->layouts, 1);
	const climate_bits climates = param_at(param, 0) == '1' ? climate_bits(255) : building->allowed_climates;
	const auto fits = [&](uint8 l) {
		const koord size = building->get_size(l);
		// Water factories are tested for water alone, so the climate switch has no effect on them
		// here.
		return desc->placement == factory_desc_t::water ? world->is_water(pos, size)
		                                                : world->square_is_free(pos, size.x, size.y, nullptr, climates);
	};
	if (fits(layout)) {
		return nullptr;
	}
	// Without a parameter or with '#' the tool may turn the factory; any other rotation character
	// is binding.
	if (building->size.x == building->size.y || layouts < 2 || (has_param(param) && param_at(param, 1) != '#')) {
		return NO_GROUND;
	}
	// Writes through the reference, so the caller builds with the layout that was tested last.
	layout = uint8((layout + 1) % layouts);
	return fits(layout) ? nullptr : NO_GROUND;
}

void after_founding(player_t *player, koord3d view, sint32 count)
{
	karte_t *world = karte_t::world;
	if (viewport_t *viewport = world->get_viewport()) {
		viewport->change_world_position(view);
	}
	// Charges the founding cost once per factory built, with the sign the setting has.
	player_t::book_construction_costs(
	    player, sint64(count) * world->get_settings().cost_multiply_found_industry, view.get_2d(), ignore_wt);
	// Goes through the whole factory list after the build, so that older factories can also gain
	// suppliers.
	if (world->get_settings().crossconnect_factories) {
		for (fabrik_t *fab : world->get_fab_list()) {
			fab->add_all_suppliers();
		}
	}
}

} // namespace

const char *tool_build_factory_t::get_tooltip(const player_t *) const
{
	return translator::translate("Build city market");
}

const char *tool_build_factory_t::work(player_t *player, koord3d k)
{
	karte_t *world = karte_t::world;
	const grund_t *gr = world->lookup_surface(k.get_2d());
	if (!gr) {
		return "";
	}
	const factory_desc_t *desc = choose_factory(default_param, k.get_2d());
	if (!desc) {
		return "";
	}
	const uint8 layouts = std::max<uint8>(desc->get_building()->layouts, 1);
	const char rot = param_at(default_param, 1);
	uint8 layout = !has_param(default_param) || rot == '#' ? uint8(velrand(layouts)) : layout_from(rot, layouts);
	if (const char *refusal = fit_factory(desc, default_param, k.get_2d(), layout)) {
		return refusal;
	}
	if (!factory_builder_t::build_factory(
	        nullptr, desc, get_production(default_param), layout, gr->get_pos(), world->get_public_player())) {
		return NO_GROUND;
	}
	after_founding(player, k, 1);
	return nullptr;
}

const char *tool_build_land_chain_t::get_tooltip(const player_t *) const
{
	return translator::translate("Build land consumer");
}

const char *tool_build_land_chain_t::work(player_t *player, koord3d k)
{
	karte_t *world = karte_t::world;
	const grund_t *gr = world->lookup_surface(k.get_2d());
	if (!gr) {
		return "";
	}
	const factory_desc_t *desc = choose_factory(default_param, k.get_2d());
	if (!desc) {
		return "";
	}
	const uint8 layouts = std::max<uint8>(desc->get_building()->layouts, 1);
	const char rot = param_at(default_param, 1);
	// The last layout is never drawn.
	uint8 layout =
	    !has_param(default_param) || rot == '#' ? uint8(velrand(uint32(layouts - 1))) : layout_from(rot, layouts);
	if (const char *refusal = fit_factory(desc, default_param, k.get_2d(), layout)) {
		return refusal;
	}
	koord3d site = gr->get_pos();
	// The site is passed by pointer and may be moved by the builder, which is why the view and the
	// booking use it afterwards instead of the click. The result counts the factories to charge
	// for.
	const int n = factory_builder_t::build_link(nullptr, desc, get_production(default_param), layout, &site,
	    world->get_public_player(), 10000, param_at(default_param, 0) == '1');
	if (n < 1) {
		return NO_GROUND;
	}
	after_founding(player, site, n);
	return nullptr;
}

const char *tool_city_chain_t::get_tooltip(const player_t *) const
{
	return translator::translate("Build city market");
}

const char *tool_city_chain_t::work(player_t *player, koord3d k)
{
	karte_t *world = karte_t::world;
	const grund_t *gr = world->lookup_surface(k.get_2d());
	if (!gr) {
		return "";
	}
	const factory_desc_t *desc = choose_factory(default_param, k.get_2d());
	if (!desc) {
		return "";
	}
	koord3d site = gr->get_pos();
	// Always passes layout 0 and makes no site test beforehand; the rotation character is not
	// read.
	const int n = factory_builder_t::build_link(nullptr, desc, get_production(default_param), 0, &site,
	    world->get_public_player(), 10000, param_at(default_param, 0) == '1');
	if (n < 1) {
		return NO_GROUND;
	}
	after_founding(player, site, n);
	return nullptr;
}

// Links

const char *tool_link_factory_t::get_tooltip(const player_t *) const
{
	return translator::translate("Connect factory");
}

// The start is not compared, so picking the same factory twice passes here and is turned down in
// do_work.
uint8 tool_link_factory_t::is_valid_pos(player_t *, const koord3d &pos, const char *&error, const koord3d &)
{
	if (fabrik_t::get_fab(pos.get_2d())) {
		return VALID_TWO;
	}
	error = "";
	return 0;
}

const char *tool_link_factory_t::do_work(player_t *, const koord3d &start, const koord3d &end)
{
	fabrik_t *a = fabrik_t::get_fab(start.get_2d());
	fabrik_t *b = end == koord3d::invalid ? nullptr : fabrik_t::get_fab(end.get_2d());
	if (!a || !b || a == b) {
		return "";
	}
	// Either factory may be the supplier, so the link is removed in both directions and on both
	// sides.
	if (flags & WFL_CTRL) {
		b->rem_supplier(a->get_pos().get_2d());
		b->rem_lieferziel(a->get_pos().get_2d());
		a->rem_supplier(b->get_pos().get_2d());
		a->rem_lieferziel(b->get_pos().get_2d());
		return nullptr;
	}
	// The first factory is tried as supplier of the second, and the reverse only if that fails.
	// The order of the clicks therefore matters only when both directions are possible.
	if (b->add_supplier(a) || a->add_supplier(b)) {
		return nullptr;
	}
	return "";
}
