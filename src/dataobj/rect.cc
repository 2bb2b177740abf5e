/*
 * Intersects two tile rectangles and cuts one around another, with mask() supplying the overlap
 * that fragment_difference() cuts around.
 */
#include "dataobj/rect.h"

#include <algorithm>

void rect_t::mask(const rect_t &other)
{
	const koord corner(std::max(origin.x, other.origin.x), std::max(origin.y, other.origin.y));
	const sint32 width = std::min(right(), other.right()) - corner.x;
	const sint32 height = std::min(bottom(), other.bottom()) - corner.y;
	*this = width > 0 && height > 0 ? rect_t(corner, width, height) : rect_t();
}

size_t rect_t::fragment_difference(const rect_t &other, rect_t *out, size_t) const
{
	rect_t inner = *this;
	inner.mask(other);
	if (inner == *this) {
		return 0;
	}
	if (inner.has_no_area()) {
		out[0] = *this;
		return 1;
	}

	// Top and bottom span the full width, left and right only the height of the overlap, so no
	// tile is written twice. A 10 by 10 square at 0,0 without the 4 by 4 at 3,3 gives 10 by 3, 3
	// by 4, 3 by 4 and 10 by 3.
	const rect_t bands[MAX_FRAGMENTS] = {
	    {origin, koord(size.x, inner.origin.y - origin.y)},
	    {koord(origin.x, inner.origin.y), koord(inner.origin.x - origin.x, inner.size.y)},
	    {koord(inner.right(), inner.origin.y), koord(right() - inner.right(), inner.size.y)},
	    {koord(origin.x, inner.bottom()), koord(size.x, bottom() - inner.bottom())},
	};
	const auto has_tiles = [](const rect_t &band) { return band.size.x > 0 && band.size.y > 0; };
	return std::ranges::copy_if(bands, out, has_tiles).out - out;
}
