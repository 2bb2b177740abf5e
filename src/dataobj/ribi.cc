/*
 * Computes the property flags of each slope number at compile time from its four corner heights,
 * so that the slope queries are plain table lookups.
 */
#include "dataobj/ribi.h"

namespace {

constexpr uint32 flags_of(slope_t::type slope)
{
	// These two carry no flag, although they have a double step.
	if (slope == 33 || slope == 34) {
		return 0;
	}
	const uint8 sw = slope_t::corner_sw(slope), se = slope_t::corner_se(slope);
	const uint8 ne = slope_t::corner_ne(slope), nw = slope_t::corner_nw(slope);
	const bool way_ns = sw == se && nw == ne;
	const bool way_ew = sw == nw && se == ne;

	uint32 flags = 0;
	if (std::max({sw, se, ne, nw}) == 2 && slope != slope_t::max_number) {
		flags |= slope_t::doubles;
	}
	if (way_ns) {
		flags |= slope_t::way_ns;
	}
	if (way_ew) {
		flags |= slope_t::way_ew;
	}
	// A level tile such as 0 or 40 passes both tests; 36 has equal corners along its south and
	// north sides alone, so it counts as single.
	if (way_ns != way_ew) {
		flags |= slope_t::single;
	}
	if (std::min({sw, se, ne, nw}) > 0) {
		flags |= slope_t::all_up;
	}
	return flags;
}

} // namespace

constinit const std::array<uint32, slope_t::max_number + 1> slope_t::flags = make_table<max_number + 1>(flags_of);
