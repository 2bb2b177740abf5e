/*
 * Checks that a viewport scales an offset to screen pixels from its x alone and uses the result
 * for both axes.
 */
#include <gtest/gtest.h>

#include "display/velgraph16.h"
#include "display/viewport.h"
#include "support/flat_world.h"
#include "world/world_support.h"

namespace {

TEST(Viewport, AnOffsetScalesItsXForBothAxes)
{
	karte_t world;
	settings_t sets = env_t::default_settings;
	sets.size_x = sets.size_y = 8;
	world.init(&sets, flat_grid(sets).data());
	viewport_t *view = world.get_viewport();
	view->metrics_updated();
	// An x of 32 gives t / 2 twice; the y of -16 beside it changes nothing.
	const sint16 t = tile_raster_width;
	// The cursor's drawing adds its y offset itself.
	for (const auto &[v, expected] : {std::pair{koord(64, 0), scr_coord(t, t)}, {koord(0, 64), scr_coord(0, 0)},
	         {koord(32, -16), scr_coord(t / 2, t / 2)}, {koord(-64, 32), scr_coord(-t, -t)}}) {
		EXPECT_EQ(view->scale_offset(v), expected) << v.x << "," << v.y;
	}
}

} // namespace
