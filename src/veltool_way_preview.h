// What the previews of the way-building tools show on each tile.
#pragma once

#include "dataobj/ribi.h"
#include "display/velimg.h"

class way_desc_t;

/// The image a preview of the way shows on a ground of that way slope for the directions: diagonal for a bend when
/// the way has such images, a single slope's for a double slope without double-slope images.
image_id way_preview_image(const way_desc_t *d, slope_t::type slope, ribi_t::ribi dir);
