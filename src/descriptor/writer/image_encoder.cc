#include "descriptor/writer/image_encoder.h"

#include <algorithm>
#include <cassert>

#include "display/image_format.h"

namespace {

bool is_visible(PIXVAL pixel)
{
	return pixel != CLEAR_PIXEL;
}

bool is_alpha(PIXVAL pixel)
{
	return pixel >= ALPHA_CODE_BASE;
}

void encode_line(std::span<const PIXVAL> line, std::vector<PIXVAL> &words)
{
	auto position = line.begin();
	for (auto run = std::ranges::find_if(line, is_visible); run != line.end();
	     run = std::find_if(position, line.end(), is_visible)) {
		const auto run_end = std::find_if(
		    run, line.end(), [=](PIXVAL pixel) { return !is_visible(pixel) || is_alpha(pixel) != is_alpha(*run); });
		const bool touches_last_run = run == position && position != line.begin();
		words.push_back(touches_last_run ? NO_GAP : run - position);
		words.push_back((run_end - run) | (is_alpha(*run) ? SPECIAL_RUN : 0));
		words.insert(words.end(), run, run_end);
		position = run_end;
	}
	if (position == line.begin()) {
		// Every line has at least one run.
		words.insert(words.end(), {0, 0});
	}
	words.push_back(0);
}

void set_bounding_box(image_t &image, std::span<const PIXVAL> pixels, size_t width)
{
	sint32 left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
	for (size_t i = 0; i < pixels.size(); i++) {
		if (is_visible(pixels[i])) {
			left = std::min<sint32>(left, i % width);
			right = std::max<sint32>(right, i % width);
			bottom = i / width;
			top = std::min(top, bottom);
		}
	}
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
		encode_line(pixels.subspan(row * width + image->x, image->w), words);
	}
	image->alloc(words.size());
	std::ranges::copy(words, image->data);
	return image;
}
