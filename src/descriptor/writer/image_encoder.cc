/*
 * Turns rows of pixel codes into a run-length coded image: it finds the box around the pixels,
 * codes each row of the box into one list of words, and allocates the image once their number is
 * known.
 */
#include "descriptor/writer/image_encoder.h"

#include <algorithm>
#include <cassert>

#include "display/image_format.h"

namespace {

void set_bounding_box(image_t &image, std::span<const PIXVAL> pixels, size_t width)
{
	sint32 left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
	for (size_t i = 0; i < pixels.size(); i++) {
		if (pixels[i] != CLEAR_PIXEL) {
			left = std::min<sint32>(left, i % width);
			right = std::max<sint32>(right, i % width);
			// Rows are scanned from the top, so the last pixel found sets the bottom.
			bottom = i / width;
			top = std::min(top, bottom);
		}
	}
	// Without any pixel `right` is still -1, and the image keeps the box it was created with.
	if (right >= 0) {
		image.x = left;
		image.y = top;
		image.w = right - left + 1;
		image.h = bottom - top + 1;
	}
}

} // namespace

std::unique_ptr<image_t> encode_image(std::span<const PIXVAL> pixels, size_t width, bool zoomable)
{
	assert(width > 0 && width <= RUN_LENGTH_MASK && pixels.size() % width == 0 &&
	    pixels.size() / width <= RUN_LENGTH_MASK);
	auto image = std::make_unique<image_t>();
	image->zoomable = zoomable;
	set_bounding_box(*image, pixels, width);

	std::vector<PIXVAL> words;
	for (sint32 row = image->y; row < image->y + image->h; row++) {
		encode_image_line(pixels.subspan(row * width + image->x, image->w), CLEAR_PIXEL, 0, words);
	}
	image->alloc(words.size());
	std::ranges::copy(words, image->data);
	return image;
}
