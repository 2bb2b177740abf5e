// The minimap: as far as the previews of new maps colour their heights.
#pragma once

#include "display/velgraph16.h"
#include "veltypes.h"

class minimap_t {
public:
	/// Water from deep to shallow up to the ground-water level, then land from low to high, reaching the highest
	/// colour at the world's maximum height above the water.
	static PIXVAL calc_height_color(sint16 height, sint16 groundwater);
};
