/*
 * Works out what follows from a building's type, level and size: costs, way type, tiles and
 * checksum. The tiles are children numbered layout by layout and, within a layout, row by row.
 * get_tile computes that number, while get_layout and get_offset take a tile's index apart again,
 * for which its building pointer must be set. Odd layouts swap width and depth, so bounds come
 * from get_size for the layout in question.
 */
#include "descriptor/building_desc.h"

#include <cassert>

#include "dataobj/settings.h"
#include "network/checksum.h"
#include "veldebug.h"

namespace {

sint64 choose_by_waytype(uint32 waytype, sint64 road, sint64 rail, sint64 water, sint64 air)
{
	switch (waytype) {
	case road_wt:
		return road;
	case track_wt:
	case monorail_wt:
	case maglev_wt:
	case tram_wt:
	case narrowgauge_wt:
		return rail;
	case water_wt:
		return water;
	case air_wt:
		return air;
	default:
		return 0;
	}
}

} // namespace

uint8 building_tile_desc_t::get_layout() const
{
	return index / building->get_area();
}

koord building_tile_desc_t::get_offset() const
{
	// In a building of 2 by 3 tiles, index 9 lies in layout 1, which is 3 wide and 2 deep: x is 9
	// % 3 = 0 and y is 9 / 3 % 2 = 1. The last remainder drops the rows of earlier layouts.
	const koord size = building->get_size(get_layout());
	return koord(index % size.x, index / size.x % size.y);
}

bool building_desc_t::is_connected_with_town() const
{
	return is_city_building() || type == monument || type == townhall || type == headquarter;
}

uint16 building_desc_t::get_mail_level() const
{
	return type == commercial ? level * 2 : type == industrial ? level / 2 : level;
}

waytype_t building_desc_t::get_finance_waytype() const
{
	// For other types extra_data has other meanings, such as a population, so the type is checked
	// before it is read as a way type.
	if (type == depot || type == station || type == station_extension) {
		return static_cast<waytype_t>(extra_data);
	}
	return type == harbour || type == flat_harbour ? water_wt : ignore_wt;
}

sint64 building_desc_t::get_cost_from_settings(const settings_t &settings) const
{
	switch (type) {
	case headquarter:
		return level * settings.cost_multiply_headquarter;
	case harbour:
	case flat_harbour:
		return level * settings.cost_multiply_dock;
	case depot:
		return choose_by_waytype(extra_data, settings.cost_depot_road, settings.cost_depot_rail,
		    settings.cost_depot_ship, settings.cost_depot_air);
	case station:
		// A station without a way type is charged like an extension.
		if (extra_data != ignore_wt) {
			return level *
			    choose_by_waytype(extra_data, settings.cost_multiply_roadstop, settings.cost_multiply_station,
			        settings.cost_multiply_dock, settings.cost_multiply_airterminal);
		}
		[[fallthrough]];
	case station_extension:
		return level * settings.cost_multiply_post;
	default:
		return level * settings.cost_multiply_remove_haus;
	}
}

sint64 building_desc_t::get_price(const settings_t &settings) const
{
	// Costs from the settings change their sign here; the building's own price is returned as
	// stored.
	return price == COST_FROM_SETTINGS ? -get_cost_from_settings(settings) : price;
}

sint64 building_desc_t::get_maintenance(const settings_t &settings) const
{
	return maintenance == COST_FROM_SETTINGS ? sint64(level) * settings.maintenance_building : maintenance;
}

uint8 building_desc_t::adjust_layout(uint8 layout) const
{
	// Even steps keep a layout odd or even, and with it the orientation. With 2 layouts, 7 becomes
	// 3 and then 1. With a single layout, 1 becomes 0 only for a square building; otherwise it
	// stays 1, which get_tile refuses.
	for (const uint8 step : {4, 2}) {
		if (layout >= step && layouts <= step) {
			layout -= step;
		}
	}
	return layout == 1 && layouts == 1 && size.x == size.y ? 0 : layout;
}

const building_tile_desc_t *building_desc_t::get_tile(uint8 layout, sint16 x, sint16 y) const
{
	layout = adjust_layout(layout);
	const koord bounds = get_size(layout);
	if (layout >= layouts || x < 0 || y < 0 || x >= bounds.x || y >= bounds.y) {
		dbg->fatal("building_desc_t::get_tile()",
		    "invalid request for l=%d, x=%d, y=%d on building %s (l=%d, x=%d, y=%d)", layout, x, y, get_name(), layouts,
		    size.x, size.y);
	}
	const auto *tile = get_child<building_tile_desc_t>(FIRST_TILE + layout * get_area() + y * bounds.x + x);
	assert(tile);
	return tile;
}

const skin_desc_t &building_desc_t::get_cursor() const
{
	// When an illegal number of layouts was cut, the tiles of the dropped ones come first.
	size_t child = FIRST_TILE + get_tile_count();
	while (get_child<building_tile_desc_t>(child)) {
		child++;
	}
	return get_child_or_empty<skin_desc_t>(child);
}

void building_desc_t::calc_checksum(checksum_t *checksum) const
{
	obj_desc_timelined_t::calc_checksum(checksum);
	checksum->input_all(static_cast<uint8>(type), animation_time, extra_data, size.x, size.y, static_cast<uint8>(flags),
	    level, layouts, enables, chance, static_cast<uint8>(allowed_climates), maintenance, price, capacity,
	    allow_underground);
	for (uint8 layout = 0; layout < layouts; layout++) {
		const koord bounds = get_size(layout);
		for (sint16 x = 0; x < bounds.x; x++) {
			for (sint16 y = 0; y < bounds.y; y++) {
				// Only the first phase and season are looked at, and a tile without an image there
				// adds nothing.
				if (get_tile(layout, x, y)->has_image()) {
					checksum->input(static_cast<sint16>(layout + x + y));
				}
			}
		}
	}
}
