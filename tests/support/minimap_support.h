// The minimap of an open map window in tests: the whole world drawn into its pixel cache.
#pragma once

#include "gui/minimap.h"

/// Draws the whole world in the display mode, as an open map window keeps it; `pixel` reads a tile's colour.
struct open_minimap_t {
	explicit open_minimap_t(uint32 mode) : map(minimap_t::get_instance())
	{
		map->init();
		map->set_display_mode(mode);
		map->calc_map_size();
		map->set_wanted(scr_coord(0, 0), map->get_size());
		map->calc_map();
	}

	PIXVAL pixel(sint16 x, sint16 y) const
	{
		return map->get_pixel_cache()[size_t(y) * size_t(map->get_cache_size().w) + size_t(x)];
	}

	minimap_t *const map;
};
