/*
 * Maps column and row to one flat array_tpl, with both at() methods going through index(), which
 * checks the coordinates.
 */
#pragma once

#include "tpl/array_tpl.h"

/// A two-dimensional array, stored row by row. The elements start out zeroed.
template <class T>
class array2d_tpl {
public:
	array2d_tpl() = default;
	// Widened first, as the product of two uint16 is computed as int and could overflow.
	array2d_tpl(uint16 width, uint16 height) : width(width), height(height), cells(uint32(width) * height) {}
	array2d_tpl(const array2d_tpl &) = default;

	array2d_tpl &operator=(const array2d_tpl &other)
	{
		if (!cells.empty() && width != other.width && height != other.height) {
			dbg->error("array2d_tpl<T>::=()", "source has different size!");
		}
		width = other.width;
		height = other.height;
		cells = other.cells;
		return *this;
	}

	uint16 get_width() const { return width; }
	uint16 get_height() const { return height; }

	void fill(const T &value) { std::fill(cells.begin(), cells.end(), value); }

	T &at(uint32 x, uint32 y) { return cells.begin()[index(x, y)]; }
	const T &at(uint32 x, uint32 y) const { return cells.begin()[index(x, y)]; }

private:
	uint32 index(uint32 x, uint32 y) const
	{
		// Each coordinate is checked by itself: with width 5, (5,0) would otherwise land on the
		// cell of (0,1). A valid (2,3) gives 3 * 5 + 2 = 17.
		if (x >= width || y >= height) {
			dbg->fatal("array2d_tpl<T>::at()", "index out of bounds: (%d,%d) not in (0..%d, 0..%d)", x, y, width - 1,
			    height - 1);
		}
		return y * width + x;
	}

	uint16 width = 0;
	uint16 height = 0;
	array_tpl<T> cells;
};
