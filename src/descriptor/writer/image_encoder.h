#pragma once

#include <span>

#include "descriptor/image.h"

/// In the input of encode_image(): no pixel. It is none of the pixel codes of display/image_format.h.
constexpr PIXVAL CLEAR_PIXEL = 0xFFFF;

/// Run-length codes whole rows of `width` pixel codes. The box of the image is the smallest around its pixels, with
/// its offset in the rows; without pixels the image is empty. Neither side may be longer than 32767.
std::unique_ptr<image_t> encode_image(std::span<const PIXVAL> pixels, size_t width, bool zoomable = true);
