#pragma once

#include "tpl/array_tpl.h"
#include "tpl/vector_tpl.h"

/// A two-dimensional array that stores only its non-zero cells, in compressed rows.
template <class T>
class sparse_tpl {
public:
	sparse_tpl(uint16 width, uint16 height) : width(width), row_starts(height + 1) {}

	uint16 get_width() const { return width; }
	uint16 get_height() const { return static_cast<uint16>(row_starts.get_count() - 1); }
	/// The number of non-zero cells.
	uint32 get_count() const { return values.get_count(); }

	void clear()
	{
		values.clear();
		columns.clear();
		std::fill(row_starts.begin(), row_starts.end(), 0);
	}

	/// Zero for a cell that is not stored or lies outside the array.
	T get(uint32 x, uint32 y) const
	{
		if (!is_inside(x, y)) {
			return T();
		}
		const auto [index, stored] = locate(x, y);
		return stored ? values[index] : T();
	}

	/// Zero removes the cell. Cells outside the array are ignored.
	void set(uint32 x, uint32 y, T value)
	{
		if (!is_inside(x, y)) {
			return;
		}
		const auto [index, stored] = locate(x, y);
		if (value == T()) {
			if (stored) {
				values.remove_at(index);
				columns.remove_at(index);
				shift_rows_below(y, -1);
			}
		}
		else if (stored) {
			values[index] = value;
		}
		else {
			values.insert_at(index, value);
			columns.insert_at(index, static_cast<uint16>(x));
			shift_rows_below(y, 1);
		}
	}

private:
	bool is_inside(uint32 x, uint32 y) const { return x < width && y < get_height(); }

	/// The index at which a cell is or belongs, and whether it is there.
	std::pair<uint32, bool> locate(uint32 x, uint32 y) const
	{
		const uint16 *row_end = columns.begin() + row_starts[y + 1];
		const uint16 *found = std::lower_bound(columns.begin() + row_starts[y], row_end, x);
		return {static_cast<uint32>(found - columns.begin()), found != row_end && *found == x};
	}

	void shift_rows_below(uint32 y, sint32 amount)
	{
		std::for_each(row_starts.begin() + y + 1, row_starts.end(), [amount](uint32 &start) { start += amount; });
	}

	uint16 width;
	array_tpl<uint32> row_starts;
	vector_tpl<T> values;
	vector_tpl<uint16> columns;
};
