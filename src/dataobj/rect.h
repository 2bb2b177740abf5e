#pragma once

#include "dataobj/koord.h"

/// A rectangle of tiles.
class rect_t {
public:
	static constexpr size_t MAX_FRAGMENTS = 4;

	koord origin;
	koord size;

	constexpr rect_t() = default;
	constexpr rect_t(koord origin, koord size) : origin(origin), size(size) {}
	constexpr rect_t(koord origin, sint16 width, sint16 height) : origin(origin), size(width, height) {}

	/// Becomes the intersection with `other`; all zero when they do not overlap.
	void mask(const rect_t &other);

	/// Writes the bands of this rectangle outside `other` (top, left, right, bottom) and returns their number.
	/// `out` must hold MAX_FRAGMENTS rectangles, whatever the capacity says.
	size_t fragment_difference(const rect_t &other, rect_t *out, size_t capacity = MAX_FRAGMENTS) const;

	bool has_no_area() const { return size == koord(); }
	void discard_area() { size = koord(); }

	bool operator==(const rect_t &) const = default;

private:
	sint32 right() const { return origin.x + size.x; }
	sint32 bottom() const { return origin.y + size.y; }
};
