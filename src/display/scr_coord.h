// Positions, sizes and rectangles in screen pixels.
#pragma once

#include "veltypes.h"

class loadsave_t;

using scr_coord_val = sint32;

class scr_coord {
public:
	scr_coord_val x = 0;
	scr_coord_val y = 0;

	constexpr scr_coord() = default;
	constexpr scr_coord(scr_coord_val x, scr_coord_val y) : x(x), y(y) {}

	// An ordinary value that equality compares field by field: (-1, 5) is not equal to it.
	static const scr_coord invalid;

	void rdwr(loadsave_t *file);

	constexpr bool operator==(const scr_coord &) const = default;
	constexpr scr_coord operator+(scr_coord other) const { return {x + other.x, y + other.y}; }
	constexpr scr_coord operator-(scr_coord other) const { return {x - other.x, y - other.y}; }
	constexpr scr_coord &operator+=(scr_coord other) { return *this = *this + other; }
	constexpr scr_coord &operator-=(scr_coord other) { return *this = *this - other; }
};

class scr_size {
public:
	scr_coord_val w = 0;
	scr_coord_val h = 0;

	constexpr scr_size() = default;
	constexpr scr_size(scr_coord_val w, scr_coord_val h) : w(w), h(h) {}

	/// No size given.
	static const scr_size invalid;
	/// What layouts read as unlimited.
	static const scr_size inf;

	void rdwr(loadsave_t *file);

	constexpr bool operator==(const scr_size &) const = default;
	constexpr scr_size operator+(scr_size other) const { return {w + other.w, h + other.h}; }
	// Nothing is clamped: (3, 3) - (5, 1) gives (-2, 2), so callers must expect negative sizes.
	constexpr scr_size operator-(scr_size other) const { return {w - other.w, h - other.h}; }
};

// Position and size are stored, and the far edges are computed from them. With x = 10 and w = 5
// the columns are 10 to 14 and get_right() is 15; with w = 0 get_right() equals x.
class scr_rect {
public:
	scr_coord_val x = 0;
	scr_coord_val y = 0;
	scr_coord_val w = 0;
	scr_coord_val h = 0;

	constexpr scr_rect() = default;
	constexpr scr_rect(scr_coord_val x, scr_coord_val y, scr_coord_val w, scr_coord_val h) : x(x), y(y), w(w), h(h) {}
	constexpr scr_rect(scr_coord pos, scr_size size) : scr_rect(pos.x, pos.y, size.w, size.h) {}

	/// The first column and row beyond the rectangle.
	constexpr scr_coord_val get_right() const { return x + w; }
	constexpr scr_coord_val get_bottom() const { return y + h; }

	constexpr bool operator==(const scr_rect &) const = default;
};

// These stand after the classes because a constexpr object needs its complete type, which a class
// is not inside its own body. inline lets several source files include the definitions.
inline constexpr scr_coord scr_coord::invalid(-1, -1);
inline constexpr scr_size scr_size::invalid(-1, -1);
// Adding a positive width or height to this overflows a signed integer, so compare with it before
// doing sums.
inline constexpr scr_size scr_size::inf(INT32_MAX, INT32_MAX);
