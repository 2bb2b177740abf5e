#include "gui/minimap.h"

#include <algorithm>

#include "dataobj/environment.h"
#include "display/velcolor.h"
#include "velworld.h"

namespace {

/// Palette indices: five of water, deep to shallow, then 31 of land, low to high.
constexpr uint8 map_type_color[36] = {97, 99, 19, 21, 23, 160, 161, 162, 163, 164, 165, 166, 167, 205, 206, 207, 172,
    174, 159, 158, 157, 156, 154, 115, 114, 113, 112, 216, 217, 218, 219, 220, 221, 222, 223, 224};

} // namespace

PIXVAL minimap_t::calc_height_color(sint16 height, sint16 groundwater)
{
	const settings_t &sets = karte_t::world ? karte_t::world->get_settings() : env_t::default_settings;
	const sint32 top = std::max<sint32>(1, sets.world_maximum_height);
	sint32 d = height - groundwater;
	if (d > 0) {
		d = (d * 31 + top - 1) / top;
	}
	return color_idx_to_rgb(map_type_color[std::clamp<sint32>(d + 4, 0, 35)]);
}
