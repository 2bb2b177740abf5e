// Screen colours and the 256 colour indices.
#pragma once

#include "veltypes.h"

/// A pixel of the back buffer (5-6-5 bits, or 5-5-5 on a 15-bit screen), or a word of image data.
using PIXVAL = uint16;
/// A screen colour in the low 16 bits, combined with one TRANSPARENT*_FLAG and perhaps OUTLINE_FLAG.
using FLAGGED_PIXVAL = uint32;

/// Fill the image's shape with the colour instead of blending the image itself.
constexpr FLAGGED_PIXVAL OUTLINE_FLAG = 1 << 19;
constexpr int TRANSPARENT_SHIFT = 21;
/// The share of the image or outline colour in percent; the rest is background.
constexpr FLAGGED_PIXVAL TRANSPARENT25_FLAG = 1 << TRANSPARENT_SHIFT;
constexpr FLAGGED_PIXVAL TRANSPARENT50_FLAG = 2 << TRANSPARENT_SHIFT;
constexpr FLAGGED_PIXVAL TRANSPARENT75_FLAG = 3 << TRANSPARENT_SHIFT;
constexpr FLAGGED_PIXVAL TRANSPARENT_FLAGS = 3 << TRANSPARENT_SHIFT;

// Colour indices: 28 ranges of eight shades (darkest first), then the lights, then black.
constexpr int SHADE_COUNT = 8;
constexpr int SPECIAL_COLOR_COUNT = 224;
constexpr int LIGHT_COUNT = 15;

constexpr uint8 COL_WHITE = 215;
constexpr uint8 COL_DARK_GREY = 229;
constexpr uint8 COL_LIGHT_GREY = 233;
constexpr uint8 COL_BLACK = 240;

/// The light colours as 0xRRGGBB, by day and at full night. The configuration may replace the first LIGHT_COUNT.
inline uint32 display_day_lights[LIGHT_COUNT + 1] = {0x57656F, 0x7F9BF1, 0xFFFF53, 0xFF211D, 0x01DD01, 0x6B6B6B,
    0x9B9B9B, 0xB3B3B3, 0xC9C9C9, 0xDFDFDF, 0xE3E3FF, 0xC1B1D1, 0x4D4D4D, 0xE100E1, 0x0101FF, 0x000000};
inline uint32 display_night_lights[LIGHT_COUNT + 1] = {0xD3C380, 0x80C3D3, 0xFFFF53, 0xFF211D, 0x01DD01, 0x6B6B6B,
    0x9B9B9B, 0xB3B3B3, 0xC9C9C9, 0xDFDFDF, 0xFFFFE3, 0xD3C380, 0xD3C380, 0xE100E1, 0x0101FF, 0x001000};

/// The screen colour of a colour index (its low 8 bits) by day. Valid once the display is open.
PIXVAL color_idx_to_rgb(uint16 index);
/// The lowest index that has this screen colour, or 0.
uint8 color_rgb_to_idx(PIXVAL color);
/// The colour of an index as 0xRRGGBB.
uint32 get_color_rgb(uint8 index);
/// The screen colour of 0xRRGGBB.
PIXVAL rgb_to_system_color(uint32 rgb);
/// Derives the screen colours of env_t from its 24-bit colour settings.
void env_t_rgb_to_system_colors();
