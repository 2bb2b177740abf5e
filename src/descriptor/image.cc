/*
 * Makes new images from existing ones, each with its own data and no image number yet. Turns and
 * flips all go through copy_rearranged(), which copies the whole image first and then overwrites
 * the pixels, relying on rows of equal length.
 */
#include "descriptor/image.h"

#include <algorithm>
#include <cassert>

namespace {

/// Swaps rows and columns if asked, after mirroring the source's rows and columns.
std::unique_ptr<image_t> copy_rearranged(const image_t &source, bool transpose, bool mirror_rows, bool mirror_columns)
{
	const size_t size = source.w;
	const size_t row_words = size + 3;
	assert(source.w == source.h && source.len >= size * row_words);
	const auto word_of = [=](size_t row, size_t column) { return row * row_words + 2 + column; };

	auto copy = image_t::copy_image(source);
	for (size_t row = 0; row < size; row++) {
		for (size_t column = 0; column < size; column++) {
			// Skip, length and end words stay as copied; they are the same in every row, so moving
			// pixels alone keeps the data valid.
			copy->data[transpose ? word_of(column, row) : word_of(row, column)] =
			    source.data[word_of(mirror_rows ? size - 1 - row : row, mirror_columns ? size - 1 - column : column)];
		}
	}
	return copy;
}

} // namespace

bool image_t::has_same_content(const image_t &other) const
{
	return x == other.x && y == other.y && w == other.w && h == other.h && zoomable == other.zoomable &&
	    std::equal(data, data + len, other.data, other.data + other.len);
}

std::unique_ptr<image_t> image_t::copy_image(const image_t &other)
{
	auto copy = std::make_unique<image_t>();
	copy->x = other.x;
	copy->y = other.y;
	copy->w = other.w;
	copy->h = other.h;
	copy->zoomable = other.zoomable;
	copy->alloc(other.len);
	std::copy_n(other.data, other.len, copy->data);
	return copy;
}

std::unique_ptr<image_t> image_t::create_single_pixel()
{
	auto image = std::make_unique<image_t>();
	image->w = image->h = 1;
	// The zero words read as an empty run and the end of the row, so nothing is drawn.
	image->alloc(4);
	return image;
}

std::unique_ptr<image_t> image_t::copy_rotate(sint16 angle) const
{
	assert(angle == 0 || (w == h && x == 0 && y == 0));
	if (angle != 90 && angle != 180 && angle != 270) {
		return copy_image(*this);
	}
	// At 90 degrees rows and columns swap and the columns are mirrored: in a square of 64, pixel
	// (row 0, column 63) moves to (0, 0).
	return copy_rearranged(*this, angle != 180, angle != 90, angle != 270);
}

std::unique_ptr<image_t> image_t::copy_flipvertical() const
{
	return copy_rearranged(*this, false, true, false);
}

std::unique_ptr<image_t> image_t::copy_fliphorizontal() const
{
	return copy_rearranged(*this, false, false, true);
}
