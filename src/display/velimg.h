#pragma once

#include "veltypes.h"

/// An index into the renderer's image table.
using image_id = uint32;
constexpr image_id IMG_EMPTY = 0xFFFFFFFF;
