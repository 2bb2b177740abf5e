// The zoom levels and the resampling of images.
#include <algorithm>
#include <cstdio>

#include "display/velgraph16_images.h"

namespace {

struct zoom_level_t {
	int num, den;

	/// Rounds toward zero.
	int scale(int value) const { return value * num / den; }
};

constexpr zoom_level_t zoom_levels[MAX_ZOOM_FACTOR + 1] = {
    {2, 1}, {3, 2}, {4, 3}, {1, 1}, {3, 4}, {5, 8}, {1, 2}, {3, 8}, {1, 4}, {1, 8}};
constexpr int MAX_DEN = 8;
constexpr int MIN_TILE_WIDTH = 5;

int zoom_factor = ZOOM_NEUTRAL;

/// The colour that stands for transparency among resampled pixels.
constexpr PIXVAL KEY = 0x73FE;

/// An unpacked pixel, or the sum of up to MAX_DEN * MAX_DEN of them, in fields of 12 bits. 0 is an empty pixel.
using cell_t = uint64;
enum cell_field_t { BLUE = 0, GREEN = 12, RED = 24, PIXELS = 36, SPECIAL_PIXELS = 48 };

uint32 field(cell_t cell, cell_field_t which)
{
	return cell >> which & 0xFFF;
}

cell_t unpack(PIXVAL code)
{
	return cell_t(RGB555.blue(code)) << BLUE | cell_t(RGB555.green(code)) << GREEN | cell_t(RGB555.red(code)) << RED |
	    cell_t(1) << PIXELS | cell_t(code >= PLAYER_CODE_BASE) << SPECIAL_PIXELS;
}

/// Player colours, lights and alpha codes cannot be averaged.
bool has_special(cell_t cell)
{
	return field(cell, SPECIAL_PIXELS) != 0;
}

/// The code of a single pixel.
PIXVAL pack(cell_t cell)
{
	const PIXVAL color = RGB555.pack(field(cell, RED), field(cell, GREEN), field(cell, BLUE));
	return cell == 0 ? KEY : has_special(cell) ? color | PLAYER_CODE_BASE : color;
}

/// The mean of a sum of ordinary colours.
PIXVAL average(cell_t sum)
{
	const uint32 count = field(sum, PIXELS);
	return count == 0 ? KEY : RGB555.pack(field(sum, RED) / count, field(sum, GREEN) / count, field(sum, BLUE) / count);
}

/// An unpacked image inside an empty margin that is as wide as sampling can reach.
class grid_t {
public:
	static constexpr int MARGIN = 2 * MAX_DEN;
	const int w, h, pitch;

	grid_t(const scr_rect &box, const PIXVAL *data, std::vector<cell_t> &buffer)
	    : w(box.w), h(box.h), pitch(w + 2 * MARGIN)
	{
		buffer.assign(size_t(pitch) * (h + 2 * MARGIN), 0);
		origin = &buffer[MARGIN * pitch + MARGIN];
		for (int y = 0; y < h; y++) {
			data = for_each_run(data, [&](int x, const PIXVAL *codes, int count) {
				std::transform(codes, codes + count, origin + y * pitch + x, unpack);
			});
		}
	}

	const cell_t *row(int y) const { return origin + y * pitch; }

private:
	cell_t *origin;
};

/// The first of the den x den samples that is special. There must be one.
PIXVAL first_special(const cell_t *const *rows, const int *columns, int den)
{
	for (;; rows++) {
		for (int i = 0; i < den; i++) {
			if (const cell_t sample = (*rows)[columns[i]]; has_special(sample)) {
				return pack(sample);
			}
		}
	}
}

/// Every output pixel is the mean of den x den samples. `phase` is what rounding took off the image's offset.
void supersample(const grid_t &grid, zoom_level_t zoom, scr_coord phase, scr_size size, zoom_buffers_t &buffers)
{
	const int den = zoom.den;
	buffers.sample_columns.resize(size.w * den);
	for (int i = 0; i < size.w * den; i++) {
		buffers.sample_columns[i] = (i - phase.x) / zoom.num + grid_t::MARGIN;
	}
	std::vector<cell_t> &sums = buffers.column_sums;
	PIXVAL *out = buffers.pixels.data();
	for (int y = 0; y < size.h; y++) {
		// The sample rows are added up first, so that a pixel costs den additions instead of den * den.
		const cell_t *rows[MAX_DEN];
		sums.assign(grid.pitch, 0);
		for (int i = 0; i < den; i++) {
			rows[i] = grid.row((y * den - phase.y + i) / zoom.num) - grid_t::MARGIN;
			std::transform(sums.begin(), sums.end(), rows[i], sums.begin(), std::plus());
		}
		for (int x = 0; x < size.w; x++) {
			const int *columns = &buffers.sample_columns[x * den];
			cell_t sum = 0;
			for (int i = 0; i < den; i++) {
				sum += sums[columns[i]];
			}
			*out++ = has_special(sum) ? first_special(rows, columns, den) : average(sum);
		}
	}
}

/// The quarter of a doubled pixel that faces two neighbours and the pixel diagonally opposite.
/// Corners that stick out are cut off, and notches are filled.
PIXVAL smooth_corner(cell_t pixel, cell_t beside, cell_t above_or_below, cell_t opposite)
{
	if (pixel != 0) {
		return (beside | above_or_below | opposite) == 0 ? KEY : pack(pixel);
	}
	if (beside == 0 || above_or_below == 0 || opposite == 0) {
		return KEY;
	}
	if (has_special(beside | above_or_below)) {
		return pack(has_special(beside) ? beside : above_or_below);
	}
	return average(beside + above_or_below);
}

void double_size(const grid_t &grid, PIXVAL *pixels)
{
	const int width = 2 * grid.w;
	const int last_row = 2 * grid.h - 1;
	const auto out = [&](int y, int x) -> PIXVAL & { return pixels[y * width + x]; };

	for (int x = 0; x < width; x++) {
		out(0, x) = pack(grid.row(0)[x / 2]);
		out(last_row, x) = pack(grid.row(grid.h - 1)[x / 2]);
	}
	for (int y = 1; y < last_row; y += 2) {
		const cell_t *upper = grid.row(y / 2);
		const cell_t *lower = grid.row(y / 2 + 1);
		for (const int x : {0, width - 1}) {
			out(y, x) = pack(upper[x / 2]);
			out(y + 1, x) = pack(lower[x / 2]);
		}
		for (int x = 1; x < width - 1; x += 2, upper++, lower++) {
			// The last quarter of an isolated pixel stays.
			const bool isolated =
			    upper[0] != 0 && x > 1 && out(y, x - 1) == KEY && out(y - 1, x - 1) == KEY && out(y - 1, x - 2) == KEY;
			out(y, x) = isolated ? pack(upper[0]) : smooth_corner(upper[0], upper[1], lower[0], lower[1]);
			out(y, x + 1) = smooth_corner(upper[1], upper[0], lower[1], lower[0]);
			out(y + 1, x) = smooth_corner(lower[0], lower[1], upper[0], upper[1]);
			out(y + 1, x + 1) = smooth_corner(lower[1], lower[0], upper[1], upper[0]);
		}
	}
}

bool step_zoom(int step)
{
	const int level = zoom_factor + step;
	set_zoom_factor_safe(level);
	return level >= 0 && level <= MAX_ZOOM_FACTOR;
}

} // namespace

scr_rect zoom_image(
    const scr_rect &box, const PIXVAL *data, int level, zoom_buffers_t &buffers, std::vector<PIXVAL> &target)
{
	const zoom_level_t zoom = zoom_levels[level];
	const scr_coord offset(zoom.scale(box.x), zoom.scale(box.y));
	target.clear();
	if (zoom.scale(box.w) < 1 || zoom.scale(box.h) < 1) {
		return {offset, {zoom.scale(box.w), 0}};
	}

	const auto scale_padded = [&](int length) { return (length + zoom.den - 1) / zoom.den * zoom.num; };
	const scr_size size(scale_padded(box.w), scale_padded(box.h));
	const grid_t grid(box, data, buffers.grid);
	buffers.pixels.resize(size_t(size.w) * size.h);
	if (level == 0) {
		double_size(grid, buffers.pixels.data());
	}
	else {
		supersample(grid, zoom, {box.x * zoom.num % zoom.den, box.y * zoom.num % zoom.den}, size, buffers);
	}
	for (int y = 0; y < size.h; y++) {
		encode_image_line({&buffers.pixels[y * size.w], size_t(size.w)}, KEY, size.w, target);
	}
	return {offset, size};
}

int zoom_level_for_width(scr_coord_val base_width, scr_coord_val width)
{
	for (int level = 0; level <= MAX_ZOOM_FACTOR; level++) {
		if (zoom_levels[level].scale(base_width) <= width) {
			return level;
		}
	}
	return -1;
}

sint16 display_set_base_raster_width(sint16 width)
{
	const sint16 previous = base_tile_raster_width;
	base_tile_raster_width = width;
	tile_raster_width = zoom_levels[zoom_factor].scale(width);
	return previous;
}

int get_zoom_factor()
{
	return zoom_factor;
}

void set_zoom_factor(int level)
{
	const zoom_level_t zoom = zoom_levels[level];
	if (zoom.scale(base_tile_raster_width) < MIN_TILE_WIDTH) {
		return;
	}
	zoom_factor = level;
	tile_raster_width = zoom.scale(base_tile_raster_width);
	fprintf(stderr, "set_zoom_factor() : set %d (%i/%i)\n", level, zoom.num, zoom.den);
	invalidate_zoomed_images();
}

void set_zoom_factor_safe(int level)
{
	if (level >= 0 && level <= MAX_ZOOM_FACTOR) {
		set_zoom_factor(level);
	}
}

bool zoom_factor_up()
{
	return step_zoom(-1);
}

bool zoom_factor_down()
{
	return step_zoom(1);
}
